#!/usr/bin/env python3
"""One hostile peer against an HTTP server on 127.0.0.1, and how long a normal
request from another address then takes.

  attack-probe.py PORT THUMB_PATH VIDEO_PATH VIDEO_SIZE [REQUESTS]

From 127.0.0.2: SILENT connections that never send a byte and DRIP
connections that send one byte of an endless request head every 2-5 s; a
connection the server closes is opened again. From 127.0.0.1, once the attack
is in place: REQUESTS thumbnail requests, then REQUESTS random 1 MiB ranges of
the video, one at a time, each on a fresh connection. Prints one line per kind:
"KIND p50_ms p99_ms failed dropped" (dropped: attack connections the server
closed or reset so far, each opened again at once).
A request that takes longer than TIMEOUT s counts as failed; after 3 failures
the kind stops, so a choked server cannot make the run last long.
"""
import random
import resource
import selectors
import socket
import sys
import threading
import time

SILENT = 1000
DRIP = 300
ATTACKER = "127.0.0.2"
TIMEOUT = 10.0
MIB = 1024 * 1024
DRIP_BYTES = b"GET / HTTP/1.1\r\nHost: x\r\n" + b"X-Slow: " + b"a" * 1000000


def raise_fd_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < hard:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


class Attack:
    """Keeps SILENT + DRIP connections from ATTACKER open until stopped."""

    def __init__(self, port):
        self.port = port
        self.sel = selectors.DefaultSelector()
        self.stop = threading.Event()
        self.conns = {}  # socket -> [kind, next drip time, bytes sent]
        self.dropped = 0
        self.thread = threading.Thread(target=self.run, daemon=True)

    def open(self, kind):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.bind((ATTACKER, 0))
            s.connect_ex(("127.0.0.1", self.port))
        except OSError:
            s.close()
            return
        self.conns[s] = [kind, time.monotonic() + random.uniform(2, 5), 0]
        self.sel.register(s, selectors.EVENT_READ)

    def drop(self, s):
        self.sel.unregister(s)
        kind = self.conns.pop(s)[0]
        s.close()
        return kind


    def run(self):
        for i in range(SILENT + DRIP):
            self.open("silent" if i < SILENT else "drip")
        while not self.stop.is_set():
            for key, _ in self.sel.select(timeout=0.2):
                s = key.fileobj
                try:
                    data = s.recv(65536)
                except (BlockingIOError, InterruptedError):
                    continue
                except OSError:
                    data = b""
                if not data:  # closed by the server: come back
                    self.dropped += 1
                    self.open(self.drop(s))
            now = time.monotonic()
            for s, state in list(self.conns.items()):
                if state[0] != "drip" or state[1] > now:
                    continue
                state[1] = now + random.uniform(2, 5)
                try:
                    s.send(DRIP_BYTES[state[2]:state[2] + 1])
                    state[2] += 1
                except (BlockingIOError, InterruptedError):
                    pass
                except OSError:
                    self.dropped += 1
                    self.open(self.drop(s))
        for s in list(self.conns):
            self.drop(s)


def fetch(port, path, byte_range=None):
    """One request on a fresh connection; returns (seconds, ok)."""
    start = time.monotonic()
    head = f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
    want_status, want_len = b"200", None
    if byte_range:
        head += f"Range: bytes={byte_range[0]}-{byte_range[1]}\r\n"
        want_status, want_len = b"206", byte_range[1] - byte_range[0] + 1
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as s:
            s.sendall((head + "\r\n").encode())
            chunks = []
            while True:
                if time.monotonic() - start > TIMEOUT:
                    return TIMEOUT, False
                chunk = s.recv(1 << 20)
                if not chunk:
                    break
                chunks.append(chunk)
    except OSError:
        return time.monotonic() - start, False
    data = b"".join(chunks)
    elapsed = time.monotonic() - start
    head_end = data.find(b"\r\n\r\n")
    ok = data.startswith(b"HTTP/1.1 " + want_status) and head_end > 0
    if ok and want_len is not None:
        ok = len(data) - head_end - 4 == want_len
    return elapsed, ok


def percentile(values, p):
    ordered = sorted(values)
    rank = max(0, min(len(ordered) - 1, int(round(p / 100 * len(ordered) + 0.5)) - 1))
    return ordered[rank]


def measure(kind, port, requests, make_request, attack):
    times, failed = [], 0
    for _ in range(requests):
        elapsed, ok = make_request()
        times.append(elapsed)
        if not ok:
            failed += 1
            if failed >= 3:
                break
    print(f"{kind} {percentile(times, 50) * 1000:.0f} {percentile(times, 99) * 1000:.0f} "
          f"{failed} {attack.dropped}", flush=True)


def main():
    port, thumb, video, size = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])
    requests = int(sys.argv[5]) if len(sys.argv) > 5 else 50
    raise_fd_limit()
    attack = Attack(port)
    attack.thread.start()
    time.sleep(8)  # every connection in place and a few drip bytes sent
    measure("thumbnail", port, requests, lambda: fetch(port, thumb), attack)

    def video_range():
        first = random.randrange(0, size - MIB)
        return fetch(port, video, (first, first + MIB - 1))

    measure("range", port, requests, video_range, attack)
    attack.stop.set()
    attack.thread.join()


if __name__ == "__main__":
    main()
