#!/usr/bin/env bash
# Runs the online update's end-to-end test inside a network and mount namespace of its own:
# loopback only, the update host's name mapped to 127.0.0.1 by a hosts file bind-mounted over
# /etc/hosts, nginx on 127.0.0.1 ports 80 and 443 (TLS, with a certificate made here by a CA
# of the test's own, trusted through a bundle bind-mounted over the system's), a small tmpfs for the full-disk case, and a Wine
# prefix (so a wineserver) of its own, since Wine's sockets are made by the wineserver: one
# outside the namespace would connect to the machine's loopback. The machine is left as it
# was; everything started here is stopped here.
#
#   run_update_e2e.sh <test program> <work folder>
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
host_name=update.zarnik.example

# A process namespace too: whatever this script leaves (killed by a time-out, say) ends with it.
if [ "${1:-}" != "--inside" ]; then
  exec unshare --mount --net --pid --fork --kill-child --mount-proc --propagation private \
    "$BASH" "${BASH_SOURCE[0]}" --inside "$@"
fi
shift
test_exe=$(realpath "$1")
work=$(realpath -m "$2")
shift 2

ip link set lo up || exit 1
rm -rf "$work"
mkdir -p "$work/www" "$work/full" "$work/nginx"
printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$host_name" >"$work/hosts"
mount --bind "$work/hosts" /etc/hosts || exit 1
# Names not in the hosts file are asked of 127.0.0.1, where nothing answers: a lookup never
# aims at another address.
printf 'nameserver 127.0.0.1\n' >"$work/resolv.conf"
mount --bind "$work/resolv.conf" /etc/resolv.conf || exit 1
# A CA and a certificate for the update host, made afresh; the system's roots and the CA are
# the bundle Wine reads (its wineserver, and so its root store, is this namespace's own).
certs=$work/certs
mkdir -p "$certs"
make_certs() {
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$certs/ca.key" -out "$certs/ca.crt" \
    -days 30 -subj "/CN=Quorvel Update Test CA" -addext basicConstraints=critical,CA:TRUE \
    -addext keyUsage=critical,keyCertSign,cRLSign &&
  openssl req -newkey rsa:2048 -nodes -keyout "$certs/host.key" -out "$certs/host.csr" \
    -subj "/CN=$host_name" &&
  printf 'subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\n' "$host_name" >"$certs/ext" &&
  openssl x509 -req -in "$certs/host.csr" -CA "$certs/ca.crt" -CAkey "$certs/ca.key" \
    -CAcreateserial -days 30 -extfile "$certs/ext" -out "$certs/host.crt"
}
make_certs >/dev/null 2>&1 || exit 1
cat /etc/ssl/certs/ca-certificates.crt "$certs/ca.crt" >"$certs/bundle.crt"
mount --bind "$certs/bundle.crt" /etc/ssl/certs/ca-certificates.crt || exit 1
# Room for the program and its download; the test fills the rest.
mount -t tmpfs -o size=16m tmpfs "$work/full" || exit 1

# The answer to HEAD loses its Content-Length while the flag file exists (a server-side
# include has no length known in advance).
cat >"$work/nginx.conf" <<CONF
daemon off;
user root;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  types { application/octet-stream exe zud bin; }
  default_type application/octet-stream;
  log_format brief '\$request_method \$uri \$status';
  access_log $work/access.log brief;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:80;
    listen 127.0.0.1:443 ssl;
    ssl_certificate $certs/host.crt;
    ssl_certificate_key $certs/host.key;
    server_name $host_name;
    root $work/www;
    location / {
      if (-f $work/www/no-length.flag) {
        ssi on;
      }
      ssi_types *;
    }
  }
}
CONF

# Wine in the namespace: a prefix of its own beside the bench's, on the display given.
export QUORVEL_WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}-update-e2e"
export QUORVEL_UPDATE_E2E_DIR="$work"
source "$root/scripts/wine-env.sh"
own_display=0
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  unset DISPLAY
  quorvel_start_display || exit 1
  own_display=1
fi
quorvel_prepare_prefix
nginx_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  /usr/lib/wine/wineserver -k >/dev/null 2>&1
  [ "$own_display" = 1 ] && quorvel_wine_stop
}
trap cleanup EXIT

rc=0
if [ -z "${QUORVEL_UPDATE_E2E_ONLY:-}" ]; then
  # First without the host's name: the lookup fails. The file is rewritten in place, so that
  # the bind mount keeps showing it.
  printf '127.0.0.1 localhost\n' >"$work/hosts"
  quorvel_wine "$test_exe" --gtest_filter='UpdateWithoutName.*' || rc=1
  printf '127.0.0.1 localhost\n127.0.0.1 %s\n' "$host_name" >"$work/hosts"
  # Then with nothing listening: the connection is refused.
  quorvel_wine "$test_exe" --gtest_filter='UpdateWithoutServer.*' || rc=1
fi

nginx -c "$work/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
for _ in $(seq 100); do
  (exec 3<>/dev/tcp/127.0.0.1/80) 2>/dev/null && break
  sleep 0.1
done
quorvel_wine "$test_exe" --gtest_filter="${QUORVEL_UPDATE_E2E_ONLY:--UpdateWithoutServer.*:UpdateWithoutName.*}" || rc=1
exit $rc
