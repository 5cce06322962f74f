#!/usr/bin/env bash
# GET of 256 MiB from nginx on 127.0.0.1 (its port chosen at start): curl natively, then
# THttpCli and a plain Winsock loop under Wine (http_bench.exe), all in one run; prints the
# times and ratios.
# Usage: bench/net/run_http_bench.sh [BUILD_DIR]   (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/windows}
work=$build/bench/net/run
peers=$root/tests/net/http/peers/peers.py
size=$((256 * 1024 * 1024))

mkdir -p "$work"
python3 "$peers" start nginx "$work"
trap 'python3 "$peers" stop nginx "$work"; rm -f "$work/out.bin"' EXIT
www=$work/nginx/www
head -c $size /dev/urandom >"$www/big256.bin"
head -c $((16 * 1024 * 1024)) /dev/urandom >"$www/big16.bin"
port=$(awk '$1 == "port" { print $2 }' "$work/nginx/ports")

best=
for _ in 1 2 3; do
  t=$(curl -s -o "$work/out.bin" -w '%{time_total}' "http://127.0.0.1:$port/big256.bin")
  [ "$(stat -c %s "$work/out.bin")" -eq $size ] || { echo "curl: short document"; exit 1; }
  best=$(python3 -c "print(min(float('$t'), float('${best:-1e9}')))")
done

"$root/scripts/wine-exec" "$build/bench/net/http_bench.exe" "$port" /big256.bin $size \
  /big16.bin "$(winepath -w "$work/out.bin" 2>/dev/null || echo 'Z:'"${work//\//\\}"'\out.bin')" "$best"
