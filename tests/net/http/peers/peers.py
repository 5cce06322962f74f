#!/usr/bin/env python3
"""Starts and stops the network tests' servers on 127.0.0.1.

Usage: peers.py start|stop NAME DIR
Each server gets its configuration, documents and logs under DIR/NAME, runs in a process
group of its own, and is stopped through the process id recorded at start. Its ports are
chosen at start, never fixed, so that test runs of several checkouts on one machine keep
apart: DIR/NAME/ports holds one "name port" line for each ("port" for a server with one).
Servers of our own bind port 0 and write that file themselves once they listen; for the
others a free port is picked here just before the start (and picked again should another
process take it first). `start` returns once the server's own processes listen on its ports.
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
SERVERS = ("nginx", "nginx_tls", "pyhttp", "raw", "tinyproxy", "squid", "ntlm", "microsocks",
           "microsocks_auth", "perlsocks", "perlsocks_auth", "tcp_peer")
# The SOCKS servers' user and password.
SOCKS_USER, SOCKS_PASSWORD = "alice", "wonder"
PERL_SOCKS = os.path.join(HERE, "..", "..", "peers", "socks_server.pl")
TCP_PEER = os.path.join(HERE, "..", "..", "peers", "tcp_peer.py")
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


def free_ports(d, *names):
    """Ports free at this moment, one for each name, written to DIR/ports. Every socket is held
    until all are chosen, so no two names get the same port."""
    held = []
    try:
        for _ in names:
            s = socket.socket()
            held.append(s)
            s.bind(("127.0.0.1", 0))
        ports = {name: s.getsockname()[1] for name, s in zip(names, held)}
    finally:
        for s in held:
            s.close()
    write(ports_file(d), "".join(f"{n} {p}\n" for n, p in ports.items()))
    return ports


def ports_file(d):
    return os.path.join(d, "ports")


def nginx(d):
    www = os.path.join(d, "www")
    documents(www)
    os.makedirs(os.path.join(d, "logs"), exist_ok=True)
    os.makedirs(os.path.join(d, "put"), exist_ok=True)
    os.makedirs(os.path.join(d, "tmp"), exist_ok=True)
    os.system(f"chmod -R a+rwX {d}")  # the worker process runs unprivileged
    # alice:s3cret in the {PLAIN} form nginx reads directly.
    write(os.path.join(d, "htpasswd"), "alice:{PLAIN}s3cret\n")
    port = free_ports(d, "port")["port"]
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
    listen 127.0.0.1:{port};
    server_name localhost;
    root {www};
    location = /redirect {{ return 302 /small.txt; }}
    location = /redirect-absolute {{ return 302 http://127.0.0.1:{port}/page.html; }}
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
    """nginx over TLS, one port per certificate, and one in plain http that the TLS servers
    relocate to."""
    www = os.path.join(d, "www")
    documents(www)
    c = os.path.join(d, "certs")
    certificates(c)
    for sub in ("logs", "tmp"):
        os.makedirs(os.path.join(d, sub), exist_ok=True)
    os.system(f"chmod -R a+rwX {d}")
    ports = free_ports(d, "trusted", "expired", "wrong", "self", "tls10", "plain")

    def server(name, cert, extra=""):
        tls = f"""ssl;
    ssl_certificate {c}/{cert}.crt;
    ssl_certificate_key {c}/{cert}.key;""" if cert else ";"
        return f"""
  server {{
    listen 127.0.0.1:{ports[name]} {tls}
    {extra}
    root {www};
    location = /to-http {{ return 302 http://localhost:{ports['plain']}/small.txt; }}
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
            os.path.join(d, "www"), str(free_ports(d, "port")["port"])]


def raw(d):
    return [sys.executable, os.path.join(HERE, "raw_server.py"), ports_file(d)]


def tinyproxy(d):
    conf = f"""
Port {free_ports(d, "port")["port"]}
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
    # A second port that asks for no credentials.
    ports = free_ports(d, "port", "open")
    conf = f"""
http_port 127.0.0.1:{ports['port']}
http_port 127.0.0.1:{ports['open']} name=open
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
    return ["node", os.path.join(HERE, "ntlm_server.js"), ports_file(d)]


def microsocks(d):
    return ["microsocks", "-i", "127.0.0.1", "-p", str(free_ports(d, "port")["port"])]


def microsocks_auth(d):
    return ["microsocks", "-i", "127.0.0.1", "-p", str(free_ports(d, "port")["port"]),
            "-u", SOCKS_USER, "-P", SOCKS_PASSWORD]


def perlsocks(d):
    return ["perl", PERL_SOCKS, ports_file(d)]


def perlsocks_auth(d):
    return ["perl", PERL_SOCKS, ports_file(d), SOCKS_USER, SOCKS_PASSWORD]


def tcp_peer(d):
    return [sys.executable, TCP_PEER, ports_file(d)]


def listeners(ports):
    """The socket inodes listening on 127.0.0.1 at any of the ports, by port."""
    loopback = "%08X" % int.from_bytes(socket.inet_aton("127.0.0.1"), sys.byteorder)
    wanted = {f"{loopback}:{port:04X}": port for port in ports}
    found = {}
    with open("/proc/net/tcp") as f:
        for line in list(f)[1:]:
            fields = line.split()
            if fields[1] in wanted and fields[3] == "0A":  # 0A: listening
                found.setdefault(wanted[fields[1]], set()).add(fields[9])
    return found


def sockets_of_group(group):
    """The socket inodes open in the processes of a process group."""
    inodes = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.getpgid(int(pid)) != group:
                continue
            for fd in os.listdir(f"/proc/{pid}/fd"):
                target = os.readlink(f"/proc/{pid}/fd/{fd}")
                if target.startswith("socket:["):
                    inodes.add(target[len("socket:["):-1])
        except OSError:  # ended meanwhile
            pass
    return inodes


def listening(d, group):
    """Whether DIR/ports is there and the processes of the server's group listen on each of its
    ports (all but "refused", held bound without a listener so that connections are refused).
    A connection alone would not tell: another process may have taken a port picked here, and
    would answer in the server's stead."""
    try:
        with open(ports_file(d)) as f:
            ports = [int(p) for n, p in (line.split() for line in f if line.strip())
                     if n != "refused"]
    except FileNotFoundError:
        return False
    found = listeners(ports)
    if set(found) != set(ports):
        return False
    ours = sockets_of_group(group)
    return all(inodes & ours for inodes in found.values())


def start(name, d):
    stop(name, d)
    os.makedirs(d, exist_ok=True)
    # A port picked here can be taken by another process before the server binds it; the
    # server then ends or stays deaf, and gets new ports at the next try.
    for _ in range(3):
        command = globals()[name](d)
        picked_here = os.path.exists(ports_file(d))
        log = open(os.path.join(d, "server.log"), "ab")
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                   start_new_session=True, cwd=d)
        write(os.path.join(d, "pid"), str(process.pid))
        deadline = time.time() + 30
        while time.time() < deadline and process.poll() is None:
            if listening(d, process.pid):
                return
            time.sleep(0.2)
        if process.poll() is None:
            stop(name, d)
        else:
            # No pid file may outlive its process: a later stop would signal whatever
            # process group has taken the number over (seen: a test program's).
            os.remove(os.path.join(d, "pid"))
        if not picked_here:
            break
    stop(name, d)
    sys.exit(f"{name} did not listen on its ports; see {d}/server.log")


def stop(name, d):
    # Gone with the server: a test run without it fails for want of the file, not on a port
    # that someone else may hold by now.
    if os.path.exists(ports_file(d)):
        os.remove(ports_file(d))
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
    if len(sys.argv) != 4 or sys.argv[1] not in ("start", "stop") or sys.argv[2] not in SERVERS:
        sys.exit(__doc__)
    action, name, directory = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    (start if action == "start" else stop)(name, os.path.join(directory, name))
