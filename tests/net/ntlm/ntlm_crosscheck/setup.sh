#!/usr/bin/env bash
# Installs the pinned reference NTLM implementation (see package-lock.json) into
# node_modules/ beside this script. Does nothing when the installed tree already matches the
# lock file, so it can run before every test run.
set -euo pipefail
cd "$(dirname "$0")"

command -v npm >/dev/null || { echo "ntlm_crosscheck: npm not found (Debian package npm)" >&2; exit 1; }

stamp=node_modules/.quorvel-lock.sha256
wanted=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ -f $stamp && $(cat "$stamp") == "$wanted" && -f node_modules/httpntlm/package.json ]]; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
echo "$wanted" >"$stamp"
