#!/bin/sh
# A tree whose listing takes several seconds (150,000 small files in 1,500 folders), for the
# tests of a long drop. Made once per build folder: it is the same every time.
set -eu
root=$1
[ -f "$root.complete" ] && [ -d "$root" ] && exit 0
rm -rf "$root" "$root.complete"
python3 - "$root" <<'PY'
import os, sys
root = sys.argv[1]
for folder in range(1500):
    path = os.path.join(root, "d%04d" % folder)
    os.makedirs(path)
    for name in range(100):
        with open(os.path.join(path, "file%03d.txt" % name), "wb") as f:
            f.write(b"x")
PY
touch "$root.complete"
