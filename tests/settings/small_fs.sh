#!/bin/sh
# CTest fixture for the tests of saves on a small filesystem: a tmpfs of 16 KiB that the test
# can fill up, or one of other sizes given as mount options.
#   small_fs.sh mount DIR [OPTIONS] | small_fs.sh unmount DIR
# Mounting needs root; without it the folder stays a plain one and the test skips itself.
dir=$2
options=${3:-size=16k}
case "$1" in
  mount)
    mkdir -p "$dir"
    mountpoint -q "$dir" && umount "$dir"
    mount -t tmpfs -o "$options" tmpfs "$dir" ||
      echo "small_fs.sh: could not mount a tmpfs on $dir" >&2
    ;;
  unmount)
    if mountpoint -q "$dir"; then umount "$dir" || umount -l "$dir"; fi
    rm -rf "$dir"
    ;;
esac
exit 0
