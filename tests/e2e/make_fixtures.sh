#!/bin/sh
# Files the end-to-end tests need from the Linux side: full.txt, a link to /dev/full, where
# every write fails with "disk full".
dir=$1
mkdir -p "$dir"
ln -sfn /dev/full "$dir/full.txt"
