#!/usr/bin/env bash
# Stops a peer started by a test fixture: the process whose id is in the given file.
pidfile=$1
[ -f "$pidfile" ] || exit 0
pid=$(cat "$pidfile")
# The server leads a process group of its own (with the children that serve its clients).
kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -9 -- "-$pid" 2>/dev/null || kill -9 "$pid" 2>/dev/null
rm -f "$pidfile"
exit 0
