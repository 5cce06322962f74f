#!/usr/bin/env python3
"""Answers that no real server gives on demand, one per request path, on 127.0.0.1.

Usage: raw_server.py PORTS_FILE. Listens on a port of the system's choice and writes
"port <number>" to PORTS_FILE once it does. Every answer is written as raw bytes; most close
the connection after it. /echo answers with the request header it received, so tests can read
what the client sent.
"""
import os
import select
import socket
import socketserver
import struct
import sys
import time

CHUNKED_BODY = (b"1A\r\n" + b"a" * 0x1A + b"\r\n" + b"10\r\n" + b"b" * 0x10 + b"\r\n0\r\n\r\n")
LONG_LINE = b"X-Long: " + b"L" * 9000


def pattern(size):
    """The bytes i % 251 for i below size: a body whose every piece is told apart."""
    return bytes(i % 251 for i in range(size))


# Chunks larger than the client's receive pieces, and a tiny one between them.
BIG_CHUNKS = (pattern(0x18000), pattern(3), pattern(0x20000))


def answer(method, path, header, body):
    """(bytes to send, then close?, extra action)"""
    if path == "/continue":
        return (b"HTTP/1.1 100 Continue\r\n\r\n"
                b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello")
    if path == "/chunked":
        return (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                CHUNKED_BODY)
    if path == "/chunked-caps":
        return (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nConnection: close\r\n\r\n" +
                CHUNKED_BODY)
    if path == "/chunked-big":
        return (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                b"".join(b"%x\r\n%s\r\n" % (len(c), c) for c in BIG_CHUNKS) + b"0\r\n\r\n")
    if path == "/overlong":  # more bytes than the length says, on a connection kept open
        return (b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + pattern(100000) +
                b"EXTRA BYTES AFTER THE DOCUMENT")
    if path == "/moved-empty":  # a bodiless relocation that does not say it closes, then closes
        return b"HTTP/1.1 302 Found\r\nLocation: /chunked\r\nContent-Length: 0\r\n\r\n"
    if path == "/kept":  # looks kept alive, but the server reads no further request
        return b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"
    if path == "/until-close":
        return b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + b"z" * 3000
    if path == "/head500":
        return b"HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n" + (
            b"" if method == "HEAD" else b"h" * 500)
    if path == "/204":
        return b"HTTP/1.1 204 No Content\r\n\r\n"
    if path == "/304":
        return b"HTTP/1.1 304 Not Modified\r\n\r\n"
    if path == "/short":
        return b"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + b"s" * 40
    if path == "/html":
        return b"<HTML><BODY>no header</BODY></HTML>\r\nline two\r\n"
    if path == "/long-header":
        return (b"HTTP/1.0 200 OK\r\n" + LONG_LINE + b"\r\nContent-Length: 5\r\n\r\nfive!")
    if path == "/range":
        return (b"HTTP/1.0 206 Partial Content\r\nContent-Range: bytes 10-19/100\r\n"
                b"Accept-Ranges: bytes\r\nContent-Length: 10\r\n\r\n0123456789")
    if path == "/cookie":
        return (b"HTTP/1.0 200 OK\r\nSet-Cookie: session=abc; path=/\r\n"
                b"Content-Length: 2\r\n\r\nok")
    if path == "/bad-status":
        return b"HTTP/1.1 2x0 Odd\r\nContent-Length: 2\r\n\r\nok"
    if path == "/basic":
        if header.get("authorization") == "Basic YWxpY2U6czNjcmV0":  # alice:s3cret
            return b"HTTP/1.0 200 OK\r\nContent-Length: 7\r\n\r\nwelcome"
        return (b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"q\"\r\n"
                b"Content-Length: 6\r\n\r\ndenied")
    # Broken chunked framing: never the end of a body.
    for name, size_line in (("zz", b"zz"), ("neg", b"-1"), ("empty", b""),
                            ("huge", b"FFFFFFFFFFFFFFFF")):
        if path == "/chunk-bad-" + name:
            return (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                    b"5\r\nfirst\r\n" + size_line + b"\r\nsecond\r\n0\r\n\r\n")
    if path == "/chunk-cut":  # the connection ends before the last chunk
        return (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                b"5\r\nfirst\r\n")
    if path == "/chunked-with-length":  # kept alive: the chunks, not the length, end the body
        return (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 10\r\n\r\n" +
                CHUNKED_BODY)
    if path == "/http2":
        return b"HTTP/2 200\r\ncontent-length: 2\r\n\r\nok"
    if path == "/icy":
        return b"ICY 200 OK\r\nicy-name: radio\r\n\r\nstream bytes"
    if path == "/http09":
        return b"just a body, without any status line\r\n"
    if path == "/ctl-header":
        return b"HTTP/1.0 200 OK\r\nX-Odd: a\x01b\r\nContent-Length: 2\r\n\r\nok"
    if path == "/cr-location":  # a bare CR inside the value
        return (b"HTTP/1.0 302 Found\r\nLocation: /echo\rX-Injected: 1\r\n"
                b"Content-Length: 0\r\n\r\n")
    if path == "/wide-header":  # under 100 lines, over 64 KiB
        return (b"HTTP/1.0 200 OK\r\n" + b"".join(b"X-W%d: %s\r\n" % (i, b"w" * 2000)
                                                   for i in range(40)) +
                b"Content-Length: 2\r\n\r\nok")
    if path == "/304-location":
        return b"HTTP/1.1 304 Not Modified\r\nLocation: /echo\r\nConnection: close\r\n\r\n"
    if path == "/300-location":
        return (b"HTTP/1.0 300 Multiple Choices\r\nLocation: /echo\r\n"
                b"Content-Length: 6\r\n\r\nchoose")
    if path == "/proxy-challenge":  # a server, not a proxy, asks for proxy credentials
        return (b"HTTP/1.0 407 Proxy Authentication Required\r\n"
                b"Proxy-Authenticate: Basic realm=\"p\"\r\nContent-Length: 0\r\n\r\n")
    if path == "/auth-move":  # Basic, then a relocation to another origin (another host name)
        if header.get("authorization") == "Basic YWxpY2U6czNjcmV0":
            target = header.get("x-move-to", "http://localhost:%d/echo" % PORT)
            return (b"HTTP/1.0 302 Found\r\nLocation: %s\r\nContent-Length: 0\r\n\r\n"
                    % target.encode())
        return (b"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"q\"\r\n"
                b"Content-Length: 0\r\n\r\n")
    if path == "/echo":
        return b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + header["raw"] + body
    return b"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"


# Answers after which the connection stays open for the next request.
KEPT_ALIVE = ("/chunked-with-length", "/after-chunks")


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        self.connection.settimeout(30)
        while self.handle_one() in KEPT_ALIVE:
            pass

    def reset(self):
        """Ends the connection with a reset instead of a close."""
        self.wfile.flush()
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()

    def handle_one(self):
        try:
            raw = b""
            line = self.rfile.readline(65536)
            if not line:
                return
            raw += line
            header = {}
            while True:
                h = self.rfile.readline(65536)
                if not h:
                    return
                raw += h
                if h in (b"\r\n", b"\n"):
                    break
                name, _, value = h.decode("latin-1").partition(":")
                header[name.strip().lower()] = value.strip()
            header["raw"] = raw
            body = b""
            length = int(header.get("content-length", "0") or 0)
            if length:
                body = self.rfile.read(length)
            method, path = line.decode("latin-1").split()[:2]
            path = path.split("?")[0]
            if path == "/after-chunks":
                self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nafter")
                self.wfile.flush()
                return path
            if path == "/reset-mid-body":  # a known length, then a reset half way
                self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                                 b"r" * 5000)
                time.sleep(0.2)
                self.reset()
                return path
            if path == "/endless-header":  # header lines for as long as the client reads
                self.wfile.write(b"HTTP/1.1 200 OK\r\n")
                for i in range(200000):
                    self.wfile.write(b"X-More-%d: %s\r\n" % (i, b"a" * 40))
                return path
            if path == "/silent":  # says nothing until the client gives up
                deadline = time.time() + 30
                while time.time() < deadline and self.rfile.read(1):
                    pass
                return
            if path == "/stall-after-header":  # a header and a little body, then nothing
                self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + b"s" * 100)
                self.wfile.flush()
                deadline = time.time() + 30
                while time.time() < deadline and self.rfile.read(1):
                    pass
                return
            if path == "/trickle":  # ten pieces a tenth of a second apart
                self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Length: 10000\r\n\r\n")
                for _ in range(10):
                    self.wfile.write(b"p" * 1000)
                    self.wfile.flush()
                    time.sleep(0.1)
                return
            if path == "/slow":  # a long body, trickled
                self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Length: 1000000\r\n\r\n")
                for _ in range(300):
                    self.wfile.write(b"t" * 1000)
                    self.wfile.flush()
                    time.sleep(0.1)
                return
            self.wfile.write(answer(method, path, header, body))
            self.wfile.flush()
            if path in KEPT_ALIVE:
                return path
            if path == "/kept":
                # The close comes once the client's next request has arrived, unread, however
                # long that takes: the client must send it on this connection and then go on
                # a new one.
                select.select([self.connection], [], [], 30)
            if path == "/head500" and method == "HEAD":
                time.sleep(2)  # the connection stays open: the client must not wait for a body
        except (OSError, ValueError):
            pass
        return None


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def report_ports(path, ports):
    """Writes "name port" lines whole or not at all: a reader that sees the file sees them all."""
    with open(path + ".new", "w") as f:
        f.write("".join(f"{name} {port}\n" for name, port in ports.items()))
    os.replace(path + ".new", path)


PORT = 0  # the port this server got, which the relocations to another origin name

if __name__ == "__main__":
    with Server(("127.0.0.1", 0), Handler) as server:
        PORT = server.server_address[1]
        report_ports(sys.argv[1], {"port": PORT})
        server.serve_forever()
