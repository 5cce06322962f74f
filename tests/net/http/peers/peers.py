#!/usr/bin/env python3
"""Starts and stops the HTTP client tests' servers on 127.0.0.1.

Usage: peers.py start|stop NAME DIR
Each server gets its configuration, documents and logs under DIR/NAME, runs in a process
group of its own, and is stopped through the process id recorded at start. `start` returns
once the server accepts connections.
"""
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PORTS = {"nginx": 21400, "pyhttp": 21401, "raw": 21402, "tinyproxy": 21403, "squid": 21404,
         "ntlm": 21406, "microsocks": 21410, "microsocks_auth": 21411, "perlsocks": 21412,
         "perlsocks_auth": 21413}
# The SOCKS servers' user and password.
SOCKS_USER, SOCKS_PASSWORD = "alice", "wonder"
PERL_SOCKS = os.path.join(HERE, "..", "..", "peers", "socks_server.pl")
# Documents every web server of the tests serves.
SMALL = b"Quorvel test document\r\n" * 40


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)


def documents(root):
    write(os.path.join(root, "small.txt"), SMALL)
    write(os.path.join(root, "page.html"), b"<html><body>page</body></html>\n")
    # Sizes that are no multiple of the client's buffer, and one that is.
    pattern = bytes(range(256))
    write(os.path.join(root, "big.bin"), (pattern * (1_000_000 // 256 + 1))[:1_000_003])
    write(os.path.join(root, "exact.bin"), (pattern * 32)[:8190])
    write(os.path.join(root, "dir", "index.html"), b"<html>index</html>\n")
    write(os.path.join(root, "private", "secret.txt"), b"secret document\n")


def nginx(d):
    www = os.path.join(d, "www")
    documents(www)
    os.makedirs(os.path.join(d, "logs"), exist_ok=True)
    os.makedirs(os.path.join(d, "put"), exist_ok=True)
    os.makedirs(os.path.join(d, "tmp"), exist_ok=True)
    os.system(f"chmod -R a+rwX {d}")  # the worker process runs unprivileged
    # alice:s3cret in the {PLAIN} form nginx reads directly.
    write(os.path.join(d, "htpasswd"), "alice:{PLAIN}s3cret\n")
    conf = f"""
worker_processes 1;
error_log {d}/logs/error.log;
pid {d}/nginx.pid;
events {{ worker_connections 64; }}
http {{
  access_log {d}/logs/access.log;
  client_body_temp_path {d}/tmp;
  proxy_temp_path {d}/tmp;
  fastcgi_temp_path {d}/tmp;
  uwsgi_temp_path {d}/tmp;
  scgi_temp_path {d}/tmp;
  types {{ text/html html; text/plain txt; application/octet-stream bin exe; }}
  default_type application/octet-stream;
  keepalive_timeout 15;
  keepalive_requests 1000;
  sendfile on;
  server {{
    listen 127.0.0.1:{PORTS['nginx']};
    server_name localhost;
    root {www};
    location = /redirect {{ return 302 /small.txt; }}
    location = /redirect-absolute {{ return 302 http://127.0.0.1:{PORTS['nginx']}/page.html; }}
    location = /redirect-relative {{ return 302 dir/; }}
    location = /loop {{ return 302 /loop; }}
    location = /post-target {{ return 302 /small.txt; }}
    location /gz/ {{
      alias {www}/;
      gzip on; gzip_types text/plain; gzip_min_length 1; gzip_http_version 1.0;
    }}
    location /private/ {{ auth_basic "q"; auth_basic_user_file {d}/htpasswd; }}
    location /put/ {{
      alias {d}/put/;
      dav_methods PUT;
      create_full_put_path on;
    }}
  }}
}}
"""
    write(os.path.join(d, "nginx.conf"), conf)
    return ["nginx", "-p", d, "-c", os.path.join(d, "nginx.conf"), "-g", "daemon off;"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def certificates(c):
    """A test CA and the servers' certificates, made afresh: trusted (for localhost and
    127.0.0.1), expired, for another name, and one that signs itself."""
    os.makedirs(os.path.join(c, "newcerts"), exist_ok=True)
    write(os.path.join(c, "index.txt"), "")
    write(os.path.join(c, "serial"), "1000\n")
    write(os.path.join(c, "ca.cnf"), f"""
[ ca ]
default_ca = test_ca
[ test_ca ]
database = {c}/index.txt
new_certs_dir = {c}/newcerts
serial = {c}/serial
default_md = sha256
policy = any
copy_extensions = copy
unique_subject = no
[ any ]
commonName = supplied
""")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.crt",
            "-days", "30", "-subj", "/CN=Quorvel Test CA", "-addext",
            "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            cwd=c)
    leaves = {"good": ("localhost", "DNS:localhost,IP:127.0.0.1", None),
              "expired": ("localhost", "DNS:localhost,IP:127.0.0.1",
                          ("20200101000000Z", "20200301000000Z")),
              "wrong": ("wrong.example", "DNS:wrong.example", None)}
    for name, (cn, san, dates) in leaves.items():
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key", "-out",
                f"{name}.csr", "-subj", f"/CN={cn}", "-addext", f"subjectAltName={san}", "-addext",
                "extendedKeyUsage=serverAuth", cwd=c)
        start, end = dates or ("20250101000000Z", "20991231000000Z")
        openssl("ca", "-batch", "-config", "ca.cnf", "-cert", "ca.crt", "-keyfile", "ca.key",
                "-in", f"{name}.csr", "-out", f"{name}.crt", "-startdate", start, "-enddate", end,
                "-notext", cwd=c)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "self.key", "-out",
            "self.crt", "-days", "30", "-subj", "/CN=localhost", "-addext",
            "subjectAltName=DNS:localhost,IP:127.0.0.1", cwd=c)
    # The system's roots and ours, for a test that trusts our CA (bind-mounted over the
    # system's bundle in a mount namespace of its own).
    system = "/etc/ssl/certs/ca-certificates.crt"
    bundle = open(system).read() if os.path.exists(system) else ""
    write(os.path.join(c, "bundle.crt"), bundle + open(os.path.join(c, "ca.crt")).read())


def nginx_tls(d):
    """nginx over TLS, one port per certificate, the ports chosen now and written to
    DIR/ports as "name port" lines."""
    www = os.path.join(d, "www")
    documents(www)
    c = os.path.join(d, "certs")
    certificates(c)
    for sub in ("logs", "tmp"):
        os.makedirs(os.path.join(d, sub), exist_ok=True)
    os.system(f"chmod -R a+rwX {d}")
    ports = {name: free_port()
             for name in ("trusted", "expired", "wrong", "self", "tls10", "plain")}
    write(os.path.join(d, "ports"), "".join(f"{n} {p}\n" for n, p in ports.items()))
    plain = PORTS["nginx"]

    def server(name, cert, extra=""):
        tls = f"""ssl;
    ssl_certificate {c}/{cert}.crt;
    ssl_certificate_key {c}/{cert}.key;""" if cert else ";"
        return f"""
  server {{
    listen 127.0.0.1:{ports[name]} {tls}
    {extra}
    root {www};
    location = /to-http {{ return 302 http://localhost:{plain}/small.txt; }}
    location = /to-https {{ return 302 /small.txt; }}
  }}"""

    conf = f"""
worker_processes 1;
error_log {d}/logs/error.log;
pid {d}/nginx.pid;
events {{ worker_connections 64; }}
http {{
  access_log {d}/logs/access.log;
  client_body_temp_path {d}/tmp;
  proxy_temp_path {d}/tmp;
  fastcgi_temp_path {d}/tmp;
  uwsgi_temp_path {d}/tmp;
  scgi_temp_path {d}/tmp;
  types {{ text/html html; text/plain txt; application/octet-stream bin exe; }}
  default_type application/octet-stream;
  keepalive_timeout 15;
  sendfile on;
  ssl_protocols TLSv1.2 TLSv1.3;
{server("trusted", "good")}
{server("expired", "expired")}
{server("wrong", "wrong")}
{server("self", "self")}
{server("tls10", "good", "ssl_protocols TLSv1; ssl_ciphers DEFAULT@SECLEVEL=0;")}
{server("plain", None)}
}}
"""
    write(os.path.join(d, "nginx.conf"), conf)
    return ["nginx", "-p", d, "-c", os.path.join(d, "nginx.conf"), "-g", "daemon off;"]


def pyhttp(d):
    documents(os.path.join(d, "www"))
    return [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", "--directory",
            os.path.join(d, "www"), str(PORTS["pyhttp"])]


def raw(d):
    return [sys.executable, os.path.join(HERE, "raw_server.py"), str(PORTS["raw"])]


def tinyproxy(d):
    conf = f"""
Port {PORTS['tinyproxy']}
Listen 127.0.0.1
Timeout 30
MaxClients 20
LogLevel Info
LogFile "{d}/tinyproxy.log"
PidFile "{d}/tinyproxy.pid"
Allow 127.0.0.1
BasicAuth proxy pw
DisableViaHeader Yes
"""
    write(os.path.join(d, "tinyproxy.conf"), conf)
    return ["tinyproxy", "-d", "-c", os.path.join(d, "tinyproxy.conf")]


def squid(d):
    # basic_ncsa_auth reads htpasswd's MD5 hashes; squid runs its helpers unprivileged.
    os.makedirs(d, exist_ok=True)
    subprocess.run(["htpasswd", "-b", "-c", os.path.join(d, "passwd"), "proxy", "pw"],
                   check=True, stderr=subprocess.DEVNULL)
    for sub in ("logs", "cache"):
        os.makedirs(os.path.join(d, sub), exist_ok=True)
    # A second port, chosen now and written to DIR/ports, that asks for no credentials.
    open_port = free_port()
    write(os.path.join(d, "ports"), f"open {open_port}\n")
    conf = f"""
http_port 127.0.0.1:{PORTS['squid']}
http_port 127.0.0.1:{open_port} name=open
pid_filename {d}/squid.pid
cache_log {d}/logs/cache.log
access_log {d}/logs/access.log
coredump_dir {d}/cache
cache deny all
shutdown_lifetime 1 seconds
dns_v4_first on
auth_param ntlm program /usr/lib/squid/ntlm_fake_auth
auth_param ntlm children 2
auth_param basic program /usr/lib/squid/basic_ncsa_auth {d}/passwd
auth_param basic children 2
auth_param basic realm squid
acl open_port myportname open
http_access allow open_port
acl authed proxy_auth REQUIRED
http_access allow authed
http_access deny all
"""
    write(os.path.join(d, "squid.conf"), conf)
    os.system(f"chmod -R a+rwX {d}")
    return ["squid", "-N", "-f", os.path.join(d, "squid.conf")]


def ntlm(d):
    return ["node", os.path.join(HERE, "ntlm_server.js"), str(PORTS["ntlm"])]


def microsocks(d):
    return ["microsocks", "-i", "127.0.0.1", "-p", str(PORTS["microsocks"])]


def microsocks_auth(d):
    return ["microsocks", "-i", "127.0.0.1", "-p", str(PORTS["microsocks_auth"]),
            "-u", SOCKS_USER, "-P", SOCKS_PASSWORD]


def perlsocks(d):
    return ["perl", PERL_SOCKS, str(PORTS["perlsocks"])]


def perlsocks_auth(d):
    return ["perl", PERL_SOCKS, str(PORTS["perlsocks_auth"]), SOCKS_USER, SOCKS_PASSWORD]


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def port_of(name, d):
    """The fixed port of a server, or the first of those it chose at start."""
    if name in PORTS:
        return PORTS[name]
    return int(open(os.path.join(d, "ports")).read().split()[1])


def start(name, d):
    stop(name, d)
    os.makedirs(d, exist_ok=True)
    command = globals()[name](d)
    log = open(os.path.join(d, "server.log"), "ab")
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                               start_new_session=True, cwd=d)
    write(os.path.join(d, "pid"), str(process.pid))
    deadline = time.time() + 30
    while time.time() < deadline:
        if process.poll() is not None:
            # No pid file may outlive its process: a later stop would signal whatever
            # process group has taken the number over (seen: a test program's).
            os.remove(os.path.join(d, "pid"))
            sys.exit(f"{name} ended at start; see {d}/server.log")
        if accepts(port_of(name, d)):
            return
        time.sleep(0.2)
    stop(name, d)
    sys.exit(f"{name} did not accept connections on port {port_of(name, d)}")


def stop(name, d):
    pid_file = os.path.join(d, "pid")
    if not os.path.exists(pid_file):
        return
    pid = int(open(pid_file).read())
    os.remove(pid_file)
    try:
        os.killpg(pid, signal.SIGTERM)  # the group start() made: the server and its helpers
    except ProcessLookupError:
        return
    for _ in range(50):
        try:
            os.killpg(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("start", "stop") or sys.argv[2] not in list(PORTS) + ["nginx_tls"]:
        sys.exit(__doc__)
    action, name, directory = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    (start if action == "start" else stop)(name, os.path.join(directory, name))
