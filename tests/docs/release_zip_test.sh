#!/usr/bin/env bash
# The release as a user gets it: scripts/release, run in a fresh clone of the current commit
# (so its refusal of a dirty tree is tried too), packs the given Quorvel.exe (the windows
# preset's, so that the test needs no second build); the zip holds exactly the program, the
# guides in Markdown and HTML with every picture they show, the licence and SHA256SUMS; the
# sums hold; and the Quorvel.exe unpacked from the zip starts under Wine and shows its window.
# Usage: release_zip_test.sh <Quorvel.exe> <quorvel_start_check.exe> <work folder>
set -uo pipefail
exe=$1 start_check=$2 work=$3
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
git clone -q --shared "$root" "$work/tree" || { echo "FAIL: cannot clone $root" >&2; exit 1; }
tree="$work/tree"

# A stray file makes the tree dirty: no zip.
touch "$tree/stray.txt"
if "$tree/scripts/release" --exe "$exe" --out "$work/dist" >"$work/dirty.log" 2>&1; then
  fail "scripts/release packed a tree with an untracked file"
fi
grep -q "uncommitted changes or untracked files" "$work/dirty.log" ||
  fail "the refusal does not say why: $(cat "$work/dirty.log")"
[ -z "$(ls -A "$work/dist" 2>/dev/null)" ] || fail "a refused release left files in dist"
rm "$tree/stray.txt"

# Signing needs scripts/sign-update; without it the option fails and says so.
if [ ! -e "$tree/scripts/sign-update" ]; then
  echo "not a key" >"$work/maker.pem"
  if "$tree/scripts/release" --exe "$exe" --out "$work/dist" --key "$work/maker.pem" \
    --url http://127.0.0.1/Quorvel.exe >"$work/nosign.log" 2>&1; then
    fail "--key succeeded without scripts/sign-update"
  fi
  grep -q "scripts/sign-update is not in this tree" "$work/nosign.log" ||
    fail "--key without scripts/sign-update does not say why: $(cat "$work/nosign.log")"
fi

if ! "$tree/scripts/release" --exe "$exe" --out "$work/dist" >"$work/release.log" 2>&1; then
  cat "$work/release.log" >&2
  echo "FAIL: scripts/release failed" >&2
  exit 1
fi
cat "$work/release.log"
zips=("$work"/dist/Quorvel-*.zip)
[ "${#zips[@]}" -eq 1 ] && [ -f "${zips[0]}" ] || { echo "FAIL: no single zip in dist" >&2; exit 1; }
zip_file=${zips[0]}
name=$(basename "$zip_file" .zip)
[[ "$name" =~ ^Quorvel-[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "zip name $name has no version"

# Exactly these files: the pictures are those the two guides show.
pictures=$(grep -ohE '\]\(images/[^)]+\)' "$root/docs/guide.ja.md" "$root/docs/guide.en.md" |
  sed 's/^](//; s/)$//' | sort -u)
[ "$(echo "$pictures" | wc -l)" -ge 8 ] || fail "the guides show too few pictures"
expected=$( (printf '%s\n' Quorvel.exe LICENSE SHA256SUMS guide.ja.md guide.en.md guide.ja.html \
  guide.en.html; echo "$pictures") | sed "s|^|$name/|" | LC_ALL=C sort)
listed=$(unzip -Z1 "$zip_file" | grep -v '/$' | LC_ALL=C sort)
[ "$listed" = "$expected" ] || fail "the zip holds other files than expected:
$(diff <(echo "$expected") <(echo "$listed"))"

unzip -q "$zip_file" -d "$work/unpacked" || fail "the zip does not unpack"
unpacked="$work/unpacked/$name"
cmp -s "$exe" "$unpacked/Quorvel.exe" || fail "Quorvel.exe in the zip is not the program packed"
(cd "$unpacked" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"
summed=$(cut -c67- "$unpacked/SHA256SUMS" | LC_ALL=C sort)
files=$(cd "$unpacked" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)
[ "$summed" = "$files" ] || fail "SHA256SUMS does not list every file of the zip"
grep -q "Permission is hereby granted" "$unpacked/LICENSE" || fail "LICENSE is not the licence"

# The HTML guides: rendered tables, every picture they show present, links between them.
for html in guide.ja.html guide.en.html; do
  grep -q '<table' "$unpacked/$html" || fail "$html has no table"
  grep -q '\$SlashFileExPath' "$unpacked/$html" || fail "$html lacks the placeholder table"
  for src in $(grep -oE 'src="[^"]+"' "$unpacked/$html" | sed 's/^src="//; s/"$//'); do
    [ -f "$unpacked/$src" ] || fail "$html shows $src, which the zip lacks"
  done
  [ "$(grep -c '<img' "$unpacked/$html")" -ge 8 ] || fail "$html shows too few pictures"
  grep -q 'href="guide\.[a-z]*\.md' "$unpacked/$html" && fail "$html links a Markdown guide"
done
grep -q '<h1[^>]*>Quorvel 使い方ガイド</h1>' "$unpacked/guide.ja.html" ||
  fail "guide.ja.html does not open with its Japanese title"

# The program from the zip starts and shows its window.
"$root/scripts/wine-exec" "$start_check" "$unpacked/Quorvel.exe" </dev/null ||
  fail "the Quorvel.exe from the zip did not start and show its window"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "release zip: all checks passed"
