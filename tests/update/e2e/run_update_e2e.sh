#!/usr/bin/env bash
# Runs the online update's end-to-end test inside a network and mount namespace of its own:
# loopback only, the update host's name mapped to 127.0.0.1 by a hosts file bind-mounted over
# /etc/hosts, nginx on 127.0.0.1 ports 80 and 443 (TLS, with a certificate made here by a CA
# of the test's own, trusted through a bundle bind-mounted over the system's), a small tmpfs for the full-disk case, and a Wine
# prefix (so a wineserver) of its own, since Wine's sockets are made by the wineserver: one
# outside the namespace would connect to the machine's loopback. The machine is left as it
# was; everything started here is stopped here.
#
# The descriptions the server gives are signed here, by openssl and scripts/sign-update, with
# the test key the build trusts (tests/update/keys) or with another; a raw Python server on
# port 8081 answers HEAD and then stalls a GET after its header.
#
#   run_update_e2e.sh <test program> <work folder> <old Quorvel.exe> <new Quorvel.exe>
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
old_exe=$(realpath "$3")
new_exe=$(realpath "$4")
shift 4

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

# Signed descriptions, one per case (infos/<case>.zud).
key=$root/tests/update/keys/TEST-ONLY-update-signing.pem
infos=$work/infos
mkdir -p "$infos"
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/other.pem" 2>/dev/null || exit 1
base=http://$host_name/software/zarnik
new_url=$base/v2.0.1/Quorvel.exe
sign() { "$root/scripts/sign-update" --test "$@"; }
# The description of given values, signed by the test key.
sign_values() {  # ver url hash sha256 size
  printf 'Ver=%s\r\nUrl=%s\r\nHash=%s\r\nSha256=%s\r\nSize=%s\r\n' "$@" >"$work/values"
  printf '[UpDate]\r\n'
  cat "$work/values"
  printf 'Sig=%s\r\n' "$(openssl dgst -sha256 -sign "$key" "$work/values" | openssl base64 -A)"
}
sign "$key" "$new_exe" "$new_url" >"$infos/good.zud" || exit 1
sign "$key" "$new_exe" "$base/moved/Quorvel.exe" >"$infos/moved.zud" || exit 1
sign "$key" "$new_exe" "http://$host_name:8081/stall/Quorvel.exe" >"$infos/stall.zud" || exit 1
sign "$key" "$new_exe" "$base/long/Quorvel.exe" >"$infos/long.zud" || exit 1
sign "$key" "$old_exe" "$new_url" >"$infos/same.zud" || exit 1
sign "$work/other.pem" "$new_exe" "$new_url" >"$infos/other-key.zud" || exit 1
grep -v '^Sig=' "$infos/good.zud" >"$infos/unsigned.zud"
sed "s|^Url=.*|Url=$base/evil/Quorvel.exe\r|" "$infos/good.zud" >"$infos/edited.zud"
sign_values 2.0.0.99 "$new_url" "$(openssl dgst -md5 -r "$old_exe" | cut -c1-32)" \
  "$(openssl dgst -sha256 -r "$old_exe" | cut -c1-64)" "$(stat -c %s "$old_exe")" >"$infos/older.zud"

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
    # A relocation with a page of its own, to the program.
    location /software/zarnik/moved/ {
      return 302 http://$host_name/software/zarnik/v2.0.1/Quorvel.exe;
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
stall_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  [ -n "$stall_pid" ] && kill "$stall_pid" 2>/dev/null && wait "$stall_pid" 2>/dev/null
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
# HEAD gets the program's length; GET gets the header and a little of the body, then silence.
python3 - "$(stat -c %s "$new_exe")" <<'PY' &
import socket, sys, threading, time
size = int(sys.argv[1])
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 8081))
server.listen(8)
def serve(conn):
    with conn:
        request = b""
        while b"\r\n\r\n" not in request:
            piece = conn.recv(4096)
            if not piece:
                return
            request += piece
        head = b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % size
        if request.startswith(b"HEAD"):
            conn.sendall(head)
            return
        conn.sendall(head + b"M" * 1000)
        time.sleep(60)
while True:
    conn, _ = server.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
PY
stall_pid=$!
for port in 80 8081; do
  for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
    sleep 0.1
  done
done
quorvel_wine "$test_exe" --gtest_filter="${QUORVEL_UPDATE_E2E_ONLY:--UpdateWithoutServer.*:UpdateWithoutName.*}" || rc=1
exit $rc
