#!/usr/bin/env bash
# The most a socket may ask the system to hold unread (net.core.rmem_max), raised for the tests
# that need a large backlog in the system and put back afterwards.
#   receive_buffer_limit.sh raise <state file> <bytes>   at least <bytes>; the old value is kept
#   receive_buffer_limit.sh restore <state file>         the kept value back, if one was kept
set -eu
key=net.core.rmem_max
case "$1" in
  raise)
    state=$2 needed=$3
    current=$(sysctl -n "$key")
    rm -f "$state"
    if [ "$current" -lt "$needed" ]; then
      echo "$current" >"$state"
      # Needs root: without it the tests would not see the situation they are named for.
      sysctl -q -w "$key=$needed"
    fi
    echo "$key: $(sysctl -n "$key") (was $current)"
    ;;
  restore)
    state=$2
    [ -f "$state" ] || exit 0
    sysctl -q -w "$key=$(cat "$state")"
    rm -f "$state"
    echo "$key: $(sysctl -n "$key")"
    ;;
  *)
    echo "usage: $0 raise <state file> <bytes> | restore <state file>" >&2
    exit 2
    ;;
esac
