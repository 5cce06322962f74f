#!/usr/bin/env bash
# Runs a command with a name service of its own: a hosts file that maps the test names to
# 127.0.0.1 and a name-service switch that consults only that file, bind-mounted in a private
# mount namespace. The machine's own files stay untouched, and a name that is not in the hosts
# file is "not found" at once, without any query leaving the machine.
#   isolated_names.sh <work dir> <command> [args...]
set -euo pipefail
work=$1
shift
mkdir -p "$work"
cat >"$work/hosts" <<'HOSTS'
127.0.0.1 localhost
127.0.0.1 quorvel-peer.test
HOSTS
sed 's/^hosts:.*/hosts: files/' /etc/nsswitch.conf >"$work/nsswitch.conf"
grep -q '^hosts:' "$work/nsswitch.conf" || echo 'hosts: files' >>"$work/nsswitch.conf"
printf 'nameserver 127.0.0.1\n' >"$work/resolv.conf"
exec unshare -m bash -c 'for f in hosts nsswitch.conf resolv.conf; do
  mount --bind "$1/$f" "/etc/$f" || exit 1
done
shift
exec "$@"' _ "$work" "$@"
