#!/usr/bin/env python3
"""TCP peers for the network tests, all on 127.0.0.1, one port per behaviour.

    tcp_peer.py PORTS_FILE   serves until stopped (tests/net/http/peers/peers.py starts it)

Every port is the system's choice; once all listen, PORTS_FILE gets one "name port" line each:
  echo         sends back every byte it receives, until the client closes
  silent       accepts and never reads or writes (a peer whose buffers fill up)
  burst        sends BURST_BYTES of a known pattern at once, then closes
  reset        accepts and resets the connection at once
  close-after  reads CLOSE_AFTER bytes, then closes
  socks5-tail  a scripted SOCKS 5 server (no authentication) whose connect reply is followed
               by the bytes "abc" in the same write; then it echoes
  socks5-drip  the same, but every byte of its replies goes out in a write of its own
  refused      bound but not listening, so connections are refused; held bound, no other
               process can start listening there while the tests run
"""
import time
import os
import socket
import socketserver
import struct
import sys
import threading

BURST_BYTES = 200_000
CLOSE_AFTER = 10


def pattern(n):
    return bytes((i * 7 + 3) & 0xFF for i in range(n))


class Echo(socketserver.BaseRequestHandler):
    def handle(self):
        while True:
            data = self.request.recv(65536)
            if not data:
                return
            self.request.sendall(data)


class Silent(socketserver.BaseRequestHandler):
    def handle(self):
        # Holds the connection open without reading until the peer process is stopped.
        self.server.stop.wait(600)


class Burst(socketserver.BaseRequestHandler):
    def handle(self):
        self.request.sendall(pattern(BURST_BYTES))
        self.request.shutdown(socket.SHUT_WR)
        # Keep the socket open until the client closes, so the close is graceful on our side.
        while self.request.recv(65536):
            pass


class Reset(socketserver.BaseRequestHandler):
    def handle(self):
        self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.request.close()


class CloseAfter(socketserver.BaseRequestHandler):
    def handle(self):
        got = 0
        while got < CLOSE_AFTER:
            data = self.request.recv(CLOSE_AFTER - got)
            if not data:
                break
            got += len(data)


def recv_exactly(sock, n):
    data = b""
    while len(data) < n:
        more = sock.recv(n - len(data))
        if not more:
            raise ConnectionError("closed")
        data += more
    return data


class Socks5Scripted(socketserver.BaseRequestHandler):
    drip = False

    def write(self, data):
        if not self.drip:
            self.request.sendall(data)
            return
        for i in range(len(data)):
            self.request.sendall(data[i:i + 1])
            time.sleep(0.02)

    def handle(self):
        try:
            greeting = recv_exactly(self.request, 2)
            recv_exactly(self.request, greeting[1])
            self.write(b"\x05\x00")
            head = recv_exactly(self.request, 5)
            recv_exactly(self.request, head[4] + 2)
            reply = b"\x05\x00\x00\x01\x7f\x00\x00\x01\x12\x34"
            if self.drip:
                self.write(reply)
            else:
                self.request.sendall(reply + b"abc")
            while True:
                data = self.request.recv(65536)
                if not data:
                    return
                self.request.sendall(data)
        except ConnectionError:
            return


class Socks5Drip(Socks5Scripted):
    drip = True


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


HANDLERS = {"echo": Echo, "silent": Silent, "burst": Burst, "reset": Reset,
            "close-after": CloseAfter, "socks5-tail": Socks5Scripted, "socks5-drip": Socks5Drip}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    stop = threading.Event()
    servers = {}
    for name, handler in HANDLERS.items():
        servers[name] = Server(("127.0.0.1", 0), handler)
        servers[name].stop = stop
    refused = socket.socket()
    refused.bind(("127.0.0.1", 0))

    ports = {name: server.server_address[1] for name, server in servers.items()}
    ports["refused"] = refused.getsockname()[1]
    # Written whole or not at all: a reader that sees the file sees every port.
    with open(sys.argv[1] + ".new", "w") as f:
        f.write("".join(f"{name} {port}\n" for name, port in ports.items()))
    os.replace(sys.argv[1] + ".new", sys.argv[1])

    threads = [threading.Thread(target=s.serve_forever, daemon=True) for s in servers.values()]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return 0


if __name__ == "__main__":
    sys.exit(main())
