#!/usr/bin/env python3
"""Scripted HTTP(S) server for the update tests.

usage: reply_server.py ROOT LISTENER...
  LISTENER is CERT:KEY for an HTTPS port or "-" for a plain HTTP one.
Listens on 127.0.0.1 only, on ports chosen by the system, and prints them on
one line in the order given. For every request to PATH it answers with the
bytes of ROOT/PATH (status from ROOT/PATH.status, 200 by default; 404 when
the file is missing; a 301 to the address in ROOT/PATH.location when that
exists) and stores the raw request in ROOT/PATH.request and the
client's port in ROOT/PATH.peer.
Special path segments:
  hang      (anywhere in the path) reads the request and never answers
  truncate  (last) promises 20000 bytes, sends 5000 and closes the connection
  nolength  (last) sends 30000 bytes without a Content-Length, then closes
"""
import http.server
import os
import ssl
import sys
import threading
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def _local(self, suffix=""):
        path = self.path.split("?", 1)[0].lstrip("/")
        return os.path.join(self.root, path) + suffix

    def _handle(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        name = self._local()
        if os.path.isdir(os.path.dirname(name)):
            with open(name + ".request", "wb") as f:
                head = "".join("%s: %s\r\n" % item for item in self.headers.items())
                f.write(self.raw_requestline + head.encode("latin-1") + b"\r\n" + body)
            with open(name + ".peer", "w") as f:
                f.write(str(self.client_address[1]))
        segments = self.path.split("?", 1)[0].rstrip("/").split("/")
        last = segments[-1]
        if "hang" in segments:
            while True:
                time.sleep(60)
        if last == "truncate":
            self.send_response(200)
            self.send_header("Content-Length", "20000")
            self.end_headers()
            self.wfile.write(b"x" * 5000)
            self.wfile.flush()
            self.close_connection = True
            return
        if last == "nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"y" * 30000)
            self.wfile.flush()
            self.close_connection = True
            return
        if os.path.isfile(name + ".location"):
            with open(name + ".location") as f:
                location = f.read().strip()
            self.send_response(301)
            self.send_header("Location", location)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        status = 200
        if os.path.isfile(name + ".status"):
            with open(name + ".status") as f:
                status = int(f.read().strip())
        if os.path.isfile(name):
            with open(name, "rb") as f:
                reply = f.read()
        else:
            status, reply = 404, b"not found"
        self.send_response(status)
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    do_GET = _handle
    do_POST = _handle


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.context = context

    def get_request(self):
        sock, addr = super().get_request()
        if self.context is not None:
            # Handshake in the handler's thread, so a failing client cannot
            # block the listener.
            sock = self.context.wrap_socket(sock, server_side=True,
                                            do_handshake_on_connect=False)
        return sock, addr

    def handle_error(self, request, client_address):
        pass


def main():
    Handler.root = sys.argv[1]
    servers = []
    for listener in sys.argv[2:]:
        context = None
        if listener != "-":
            cert, key = listener.split(":", 1)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
        servers.append(Server(context))
    print(" ".join(str(s.server_address[1]) for s in servers), flush=True)
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    while True:
        time.sleep(3600)


if __name__ == "__main__":
    main()
