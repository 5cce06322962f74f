#!/usr/bin/env bash
# Builds real CVS working copies with the cvs command, for the listing tests:
#   wc         trunk: main.c at 1.2, README and sub/util.c at 1.1.1.1 (import), logo.png (-kb)
#   wc-branch  checkout of branch fix-1, main.c changed there (1.2.2.1, sticky Tfix-1)
#   wc-tag     checkout of the plain tag rel-1 (sticky Trel-1)
#   wc-date    checkout at a sticky date (D2099.01.10.00.00.00)
#   wc-sjis    Shift-JIS names: folder ソ (83 5C) holding 表.c (95 5C 2E 63), a file named
#              "$FileExt.txt" and a dot file. cvs writes the names' Shift-JIS bytes into
#              Entries; the files are then renamed to UTF-8 so that Wine (ja_JP.UTF-8) shows
#              them under their Shift-JIS names, as Windows would.
# Usage: make_cvs_working_copies.sh <output folder>   (the folder is made anew)
set -euo pipefail

out=${1:?output folder}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
export CVSROOT="$out/repo"
export CVS_RSH=false
# The sticky date below is written to Entries in UTC; keep it the date we ask for.
export TZ=UTC
cvs() { command cvs -f -Q "$@"; }

cvs init

mkdir "$out/import" && cd "$out/import"
printf 'int main(void) { return 0; }\n' >main.c
printf 'notes\n' >README
mkdir sub
printf 'int util;\n' >sub/util.c
cvs import -m "first import" proj vendor start

cd "$out"
cvs checkout -d wc proj
cd wc
printf '/* second revision */\n' >>main.c
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' >logo.png
cvs add -kb logo.png
cvs commit -m "second revision, binary logo"
cvs tag rel-1
cvs tag -b fix-1

cd "$out"
cvs checkout -r fix-1 -d wc-branch proj
cd wc-branch
printf '/* branch change */\n' >>main.c
cvs commit -m "change on fix-1"

cd "$out"
cvs checkout -r rel-1 -d wc-tag proj
cvs checkout -D "2099-01-10 00:00:00" -d wc-date proj

mkdir "$out/import-sjis" && cd "$out/import-sjis"
so=$'\x83\x5c'       # ソ in Shift-JIS
hyou=$'\x95\x5c.c'   # 表.c in Shift-JIS
mkdir "$so"
printf 'int hyou;\n' >"$so/$hyou"
printf 'literal name\n' >'$FileExt.txt'
printf 'dot file\n' >.hidden
cvs import -m "shift-jis names" sjis vendor start

cd "$out"
cvs checkout -d wc-sjis sjis
mv "wc-sjis/$so/$hyou" "wc-sjis/$so/表.c"
mv "wc-sjis/$so" "wc-sjis/ソ"

rm -rf "$out/import" "$out/import-sjis"
touch "$out/ready"
