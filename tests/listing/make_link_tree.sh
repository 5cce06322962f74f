#!/bin/bash
# Folders linked to themselves, to a parent, twice to one folder and to a folder elsewhere,
# made with Unix symbolic links, which Wine shows as folder links (reparse points).
set -euo pipefail
root=$1
rm -rf "$root"
mkdir -p "$root"/self "$root"/p/sub "$root"/t "$root"/x "$root"/y/deep
cd "$root"
touch self/a.c p/g.c p/sub/f.c t/t.c x/x.c y/deep/d.c
ln -s "$root/self" self/me
ln -s "$root/p" p/sub/up
ln -s "$root/x" t/a
ln -s "$root/x" t/b
ln -s "$root/y/deep" t/e
