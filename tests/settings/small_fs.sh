#!/bin/sh
# CTest fixture for save_full_disk_test: a 16 KiB tmpfs the test can fill up.
#   small_fs.sh mount DIR | small_fs.sh unmount DIR
# Mounting needs root; without it the folder stays a plain one and the test skips itself.
dir=$2
case "$1" in
  mount)
    mkdir -p "$dir"
    mountpoint -q "$dir" && umount "$dir"
    mount -t tmpfs -o size=16k tmpfs "$dir" ||
      echo "small_fs.sh: could not mount a tmpfs on $dir" >&2
    ;;
  unmount)
    if mountpoint -q "$dir"; then umount "$dir" || umount -l "$dir"; fi
    rm -rf "$dir"
    ;;
esac
exit 0
