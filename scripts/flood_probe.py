#!/usr/bin/env python3
"""Floods a running ZARN with connections that send no request, and measures
whether the screens' ping still gets through meanwhile.

Starts nothing itself: give it the address that serve mode prints
(http://127.0.0.1:PORT/?t=TOKEN), or host:port and --token.

  scripts/flood_probe.py http://127.0.0.1:8080/?t=0123...
  scripts/flood_probe.py 127.0.0.1:8080 --token 0123... --seconds 20

Two floods run in turn:
  slow   300 clients sending request headers one byte a second
  idle   2,000 connections that send nothing
Every flooding client connects again as soon as the server closes it.
Throughout each flood one keep-alive client posts /api/ping with the token a
few times a second, as the screens do. Its connection is made once the flood
has begun, so it has to find a place among the flood's; when the server
closes it, the next ping connects again. A second client posts each ping on a
connection of its own, as a screen does after its connection was lost.

Prints, per flood and client, the pings sent, those answered 200 and their
share. The goal is 99 % or more for the keep-alive client in both floods.
"""

import argparse
import errno
import http.client
import resource
import selectors
import socket
import struct
import sys
import threading
import time
import urllib.parse


def parse_target(text, token):
    if "://" not in text:
        text = "http://" + text
    url = urllib.parse.urlsplit(text)
    if not token:
        token = urllib.parse.parse_qs(url.query).get("t", [""])[0]
    if not url.hostname or not url.port:
        sys.exit("flood_probe: no host:port in " + text)
    if not token:
        sys.exit("flood_probe: no token (give the printed address with ?t=, or --token)")
    return url.hostname, url.port, token


def raise_fd_limit(want):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft >= want:
        return
    new = want if hard == resource.RLIM_INFINITY else min(want, hard)
    resource.setrlimit(resource.RLIMIT_NOFILE, (new, hard))
    if new < want:
        print(f"flood_probe: only {new} descriptors allowed; the idle flood is smaller", file=sys.stderr)


class Pinger:
    """Posts /api/ping at a steady rate and counts the answers."""

    def __init__(self, host, port, token, rate, keep_alive, timeout=2.0):
        self.host, self.port, self.token = host, port, token
        self.interval = 1.0 / rate
        self.keep_alive = keep_alive
        self.timeout = timeout
        self.sent = self.ok = 0
        self.other = {}  # status or failure -> count
        self.stop = threading.Event()
        self.conn = None

    def one(self):
        if self.conn is None:
            self.conn = http.client.HTTPConnection(self.host, self.port, timeout=self.timeout)
        headers = {"X-ZARN-Token": self.token, "Content-Type": "application/json"}
        if not self.keep_alive:
            headers["Connection"] = "close"
        try:
            self.conn.request("POST", "/api/ping", body=b"{}", headers=headers)
            res = self.conn.getresponse()
            res.read()
            what = res.status
            if res.will_close or not self.keep_alive:
                self.drop()
        except (OSError, http.client.HTTPException) as e:
            what = type(e).__name__
            self.drop()
        self.sent += 1
        if what == 200:
            self.ok += 1
        else:
            self.other[what] = self.other.get(what, 0) + 1

    def drop(self):
        if self.conn is not None:
            self.conn.close()
            self.conn = None

    def run(self):
        next_at = time.monotonic()
        while not self.stop.is_set():
            self.one()
            next_at += self.interval
            self.stop.wait(max(0.0, next_at - time.monotonic()))
        self.drop()


class Flood:
    """Many non-blocking client connections, each connecting again when closed.

    With trickle set, each sends one more byte of an endless request header
    every second; otherwise it sends nothing."""

    HEADER = b"POST /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + b"a" * 4096

    def __init__(self, host, port, clients, trickle):
        self.addr = (host, port)
        self.clients = clients
        self.trickle = trickle
        self.sel = selectors.DefaultSelector()
        self.socks = {}  # socket -> [connected, bytes sent, next byte due]
        self.connects = self.closes = self.failures = 0
        self.stop = threading.Event()

    def open_one(self):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        # Closing resets rather than lingering in TIME_WAIT, which would run
        # the loopback out of ports within seconds.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        err = s.connect_ex(self.addr)
        if err not in (0, errno.EINPROGRESS):
            self.failures += 1
            s.close()
            return False
        self.connects += 1
        self.socks[s] = [False, 0, 0.0]
        self.sel.register(s, selectors.EVENT_WRITE)
        return True

    def close_one(self, s):
        self.sel.unregister(s)
        del self.socks[s]
        s.close()
        self.closes += 1

    def on_event(self, s, mask):
        state = self.socks[s]
        if not state[0]:
            if s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR):
                self.failures += 1
                self.close_one(s)
                return
            state[0] = True
            state[2] = time.monotonic()
            self.sel.modify(s, selectors.EVENT_READ)
            return
        # Readable: an answer (503, 408) or the close; either way it is done.
        try:
            s.recv(4096)
        except OSError:
            pass
        self.close_one(s)

    def tick(self, now):
        for s, state in list(self.socks.items()):
            if not state[0] or state[2] > now:
                continue
            try:
                s.send(self.HEADER[state[1] % len(self.HEADER):][:1])
                state[1] += 1
                state[2] = now + 1.0
            except BlockingIOError:
                pass
            except OSError:
                self.close_one(s)

    def run(self):
        while not self.stop.is_set():
            # Connections come in batches so one flood does not take the
            # whole loop; the missing ones are made up on the next rounds.
            missing = self.clients - len(self.socks)
            for _ in range(min(missing, 200)):
                if not self.open_one():
                    break
            for key, mask in self.sel.select(timeout=0.02):
                if key.fileobj in self.socks:
                    self.on_event(key.fileobj, mask)
            if self.trickle:
                self.tick(time.monotonic())
        for s in list(self.socks):
            self.close_one(s)
        self.sel.close()


def run_flood(name, host, port, token, clients, trickle, seconds, rate):
    flood = Flood(host, port, clients, trickle)
    ft = threading.Thread(target=flood.run, daemon=True)
    ft.start()
    # The flood takes every place first; the screens come afterwards.
    time.sleep(min(3.0, seconds / 4))
    kept = Pinger(host, port, token, rate, keep_alive=True)
    fresh = Pinger(host, port, token, max(1.0, rate / 2), keep_alive=False)
    threads = [threading.Thread(target=p.run, daemon=True) for p in (kept, fresh)]
    for t in threads:
        t.start()
    time.sleep(seconds)
    for p in (kept, fresh):
        p.stop.set()
    for t in threads:
        t.join()
    flood.stop.set()
    ft.join()
    print(f"flood {name}: {clients} clients, {flood.connects} connections made, "
          f"{flood.closes} closed, {flood.failures} failed to connect")
    for label, p in (("keep-alive ping", kept), ("new-connection ping", fresh)):
        share = 100.0 * p.ok / p.sent if p.sent else 0.0
        rest = ", ".join(f"{k}: {v}" for k, v in sorted(p.other.items(), key=str))
        print(f"  {label:20s} sent {p.sent:5d}  answered 200 {p.ok:5d}  share {share:6.2f} %"
              + (f"  (otherwise {rest})" if rest else ""))
    sys.stdout.flush()
    return kept


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("address", help="the address serve mode prints, or host:port")
    ap.add_argument("--token", default="", help="the token, when the address has no ?t=")
    ap.add_argument("--seconds", type=float, default=20, help="pinging time per flood (default 20)")
    ap.add_argument("--rate", type=float, default=4, help="keep-alive pings a second (default 4)")
    ap.add_argument("--slow", type=int, default=300, help="clients of the slow-header flood")
    ap.add_argument("--idle", type=int, default=2000, help="clients of the idle flood")
    args = ap.parse_args()
    host, port, token = parse_target(args.address, args.token)
    raise_fd_limit(args.idle + args.slow + 256)
    soft = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
    idle = min(args.idle, max(0, soft - 64))

    # The server answers at all before anything is measured.
    probe = Pinger(host, port, token, 1, keep_alive=False)
    probe.one()
    if probe.ok != 1:
        sys.exit(f"flood_probe: {host}:{port} does not answer the ping: {probe.other}")

    results = [
        run_flood("slow headers", host, port, token, args.slow, True, args.seconds, args.rate),
        run_flood("idle reconnecting", host, port, token, idle, False, args.seconds, args.rate),
    ]
    good = all(p.sent and p.ok / p.sent >= 0.99 for p in results)
    print("goal of 99 % for the keep-alive ping:", "met" if good else "NOT met")
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
