#!/usr/bin/env bash
# GET of 256 MiB over http and over https from nginx on 127.0.0.1 (ports chosen at start,
# certificates made by openssl): curl natively, then THttpCli and WinHTTP under Wine
# (https_bench.exe, the test's CA trusted in a mount namespace of its own); prints the times
# and ratios.
# Usage: bench/net/run_https_bench.sh [BUILD_DIR]   (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build/windows}
work=$build/bench/net/https_run
peers=$root/tests/net/http/peers/peers.py
size=$((256 * 1024 * 1024))

mkdir -p "$work"
python3 "$peers" start nginx_tls "$work"
trap 'python3 "$peers" stop nginx_tls "$work"; rm -f "$work/out.bin" "$work/nginx_tls/www/big256.bin"' EXIT
head -c $size /dev/urandom >"$work/nginx_tls/www/big256.bin"
port() { awk -v n="$1" '$1 == n { print $2 }' "$work/nginx_tls/ports"; }
http_port=$(port plain)
https_port=$(port trusted)

best() {
  local best=1e9 t
  for _ in 1 2; do
    t=$(curl -s --cacert "$work/nginx_tls/certs/ca.crt" -o "$work/out.bin" -w '%{time_total}' "$1")
    [ "$(stat -c %s "$work/out.bin")" -eq $size ] || { echo "curl: short document" >&2; exit 1; }
    best=$(python3 -c "print(min($t, $best))")
  done
  echo "$best"
}
curl_http=$(best "http://localhost:$http_port/big256.bin")
curl_https=$(best "https://localhost:$https_port/big256.bin")

out=$(winepath -w "$work/out.bin" 2>/dev/null || echo 'Z:'"${work//\//\\}"'\out.bin')
"$root/tests/net/http/peers/trust_test_ca.sh" "$work/nginx_tls/certs/bundle.crt" \
  "$root/scripts/wine-exec" "$build/bench/net/https_bench.exe" "$http_port" "$https_port" \
  /big256.bin $size "$out" "$curl_http" "$curl_https"
