#!/usr/bin/env python3
"""A tiny stand-in relay for checking talvora-loadgen itself, not the server.

Speaks just enough of the wire: Caps framing, Join (UserList..., Welcome,
Msgday to the joiner, Joined to the rest) and Message (to everyone). Plain
output leaves --gap-us between messages to one connection; --gap-us 0 writes
them back to back, which makes glued arrivals likely (a check that the
generator sees them); --split-every N cuts messages in two. Listens on 127.0.0.1 only and prints its port; takes the server's
options, so bench/run_load.sh can drive it (TALVORA_LOAD_SERVER=<this file>).
"""
import argparse
import heapq
import os
import selectors
import socket
import time

parser = argparse.ArgumentParser()
parser.add_argument("--name", default="Bench")
parser.add_argument("--motd", default="bench motd")
parser.add_argument("--headless", action="store_true", help="ignored (the server's switch)")
parser.add_argument("--port", type=int, default=0)
parser.add_argument("--gap-us", type=int, default=int(os.environ.get("TALVORA_PLAIN_GAP_US", "2000")))
parser.add_argument("--split-every", type=int, default=0,
                    help="write every Nth plain message in two pieces (checks split counting)")
parser.add_argument("--lifetime", type=float, default=600.0, help="exit after this many seconds")
args = parser.parse_args()

sel = selectors.DefaultSelector()
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", args.port))
listener.listen(1024)
listener.setblocking(False)
sel.register(listener, selectors.EVENT_READ)
print(f"listening on 127.0.0.1:{listener.getsockname()[1]}", flush=True)


class Conn:
    def __init__(self, sock):
        self.sock = sock
        self.framed = False
        self.inbuf = b""
        self.name = None
        self.queue = []        # plain messages waiting for their gap
        self.next_at = 0.0
        self.out = b""


conns = {}
users = []
timers = []  # (time, fd)
plain_sent = 0


def send(c, msg):
    if c.framed:
        c.out += msg + b"\0"
        flush(c)
    else:
        global plain_sent
        plain_sent += 1
        if args.split_every and plain_sent % args.split_every == 0:
            c.queue += [msg[:len(msg) // 2], msg[len(msg) // 2:]]
        else:
            c.queue.append(msg)
        drain_plain(c)


def flush(c):
    if c.out:
        try:
            n = c.sock.send(c.out)
            c.out = c.out[n:]
        except BlockingIOError:
            pass


def drain_plain(c):
    now = time.monotonic()
    while c.queue and now >= c.next_at:
        c.out += c.queue.pop(0)
        flush(c)
        c.next_at = now + args.gap_us / 1e6
        if args.gap_us > 0:
            break
    if c.queue:
        heapq.heappush(timers, (c.next_at, c.sock.fileno()))


def handle(c, msg):
    cmd, _, payload = msg.partition(b" ")
    if cmd == b"Caps" and payload == b"framing":
        c.sock.send(b"Caps framing\0")
        c.framed = True
    elif cmd == b"Join" and c.name is None:
        c.name = payload
        users.append(payload)
        for u in users:
            send(c, b"UserList " + u)
        send(c, b"Welcome " + args.name.encode())
        send(c, b"Msgday " + args.motd.encode())
        for o in list(conns.values()):
            if o is not c:
                send(o, b"Joined " + payload)
    elif cmd == b"Message" and c.name and payload.startswith(c.name + b":"):
        for o in list(conns.values()):
            send(o, msg)


end = time.monotonic() + args.lifetime
while time.monotonic() < end:
    timeout = 0.05
    if timers:
        timeout = max(0.0, min(timeout, timers[0][0] - time.monotonic()))
    for key, _ in sel.select(timeout):
        if key.fileobj is listener:
            for _ in range(256):
                try:
                    s, _ = listener.accept()
                except BlockingIOError:
                    break
                s.setblocking(False)
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                conns[s.fileno()] = Conn(s)
                sel.register(s, selectors.EVENT_READ)
            continue
        c = conns.get(key.fileobj.fileno())
        try:
            data = c.sock.recv(65536)
        except ConnectionError:
            data = b""
        if not data:
            sel.unregister(c.sock)
            del conns[c.sock.fileno()]
            c.sock.close()
            continue
        if c.framed:
            c.inbuf += data
            *pieces, c.inbuf = c.inbuf.split(b"\0")
            for p in pieces:
                if p:
                    handle(c, p)
        else:
            pieces = data.split(b"\0")
            for i, p in enumerate(pieces):
                if p:
                    handle(c, p)
                if c.framed and i + 1 < len(pieces):
                    # The rest of this read is already framed input.
                    c.inbuf = b"\0".join(pieces[i + 1:])
                    *more, c.inbuf = c.inbuf.split(b"\0")
                    for m in more:
                        if m:
                            handle(c, m)
                    break
    now = time.monotonic()
    while timers and timers[0][0] <= now:
        _, fd = heapq.heappop(timers)
        c = conns.get(fd)
        if c is not None:
            drain_plain(c)
    for c in conns.values():
        flush(c)
