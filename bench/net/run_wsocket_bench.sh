#!/usr/bin/env bash
# TWSocket against blocking Winsock loops, 1 GiB each way (wsocket_bench.exe), run twice: with
# the program and the wineserver held on one CPU, then where the system places them.
#
# Every socket call and every message a Wine program fetches is a round trip to the wineserver.
# On this kind of virtual machine a round trip whose two ends sit on different CPUs costs about
# four times one on the same CPU (a blocking loop takes 1 GiB in about 1 s on one CPU, in about
# 4 s with the server held on the other), and unpinned runs land on either arrangement or
# between them, so their times vary by half. On one CPU the ratio says what each loop costs in
# work; unpinned, what a program gets without help.
#
# Usage: bench/net/run_wsocket_bench.sh [MIB [RUNS]]   (defaults 1024 and 5, as the program's)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bench=$root/build/windows/bench/net/wsocket_bench.exe
source "$root/scripts/wine-env.sh"

quorvel_start_display || exit 1
quorvel_prepare_prefix
cpu=$(($(nproc) - 1))
# A server that runs already for this prefix could not be moved; leave it alone.
if ! taskset -c "$cpu" /usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null; then
  echo "a wineserver runs for $WINEPREFIX already; stop it first" >&2
  [ -n "${QUORVEL_XVFB_PID:-}" ] && kill "$QUORVEL_XVFB_PID"
  exit 1
fi
trap quorvel_wine_stop EXIT
quorvel_wine cmd /c exit >/dev/null 2>&1 </dev/null

echo "== the program and the wineserver on CPU $cpu ($(date -u +%T) UTC, load $(cut -d' ' -f1-3 /proc/loadavg))"
taskset -c "$cpu" "$WINELOADER" "$bench" "$@"

/usr/lib/wine/wineserver -k
/usr/lib/wine/wineserver -w
/usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null
quorvel_wine cmd /c exit >/dev/null 2>&1 </dev/null
echo "== where the system places them ($(date -u +%T) UTC, load $(cut -d' ' -f1-3 /proc/loadavg))"
"$WINELOADER" "$bench" "$@"
