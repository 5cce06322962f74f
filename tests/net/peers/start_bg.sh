#!/usr/bin/env bash
# Starts a server in the background for a test fixture and returns once it listens.
#   start_bg.sh <pid file> <port> <command> [args...]
# The pid file names the server's process, which stop_pid.sh ends.
set -uo pipefail
pidfile=$1
port=$2
shift 2
setsid "$@" </dev/null >/dev/null 2>&1 &
echo $! >"$pidfile"
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && exit 0
  kill -0 "$(cat "$pidfile")" 2>/dev/null || { echo "server on $port ended at start" >&2; exit 1; }
  sleep 0.1
done
echo "server on $port does not listen" >&2
exit 1
