#!/bin/sh
# A tree whose listing takes many seconds from few files: nine levels of 100 files, each level
# with three folder links (Unix symbolic links, which Wine shows as folder links) to the next.
# A link to a folder that is not on the way down is walked, so the levels below are listed
# through every path: 100 * (1 + 3 + ... + 3^8) = 984,100 lines.
set -eu
root=$1
rm -rf "$root"
level=0
while [ $level -lt 9 ]; do
  dir="$root/level$level"
  mkdir -p "$dir"
  i=0
  while [ $i -lt 100 ]; do
    : >"$dir/file$i.txt"
    i=$((i + 1))
  done
  if [ $level -lt 8 ]; then
    for link in a b c; do ln -s "$root/level$((level + 1))" "$dir/$link"; done
  fi
  level=$((level + 1))
done
