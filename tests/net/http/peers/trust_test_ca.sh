#!/usr/bin/env bash
# Runs a command that trusts the test CA: a bundle holding the system's roots and the test's CA
# is bind-mounted over the system's bundle (which Wine reads its roots from) in a private mount
# namespace; the machine's own file stays untouched.
#   trust_test_ca.sh <bundle> <command> [args...]
set -euo pipefail
bundle=$1
shift
exec unshare -m bash -c 'mount --bind "$1" /etc/ssl/certs/ca-certificates.crt || exit 1
shift
exec "$@"' _ "$bundle" "$@"
