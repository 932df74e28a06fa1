#!/usr/bin/env python3
"""Holds idle and slow-trickling connections against a loopback server.

Each connection comes from its own 127.x.y.z address, as from another caller,
or with --one-network from the 247 addresses of one /24, as a single customer's
network of attackers. Idle ones connect and say nothing; trickling ones send a
request a byte a second and never finish it. A connection the server drops is
opened again, so the counts hold for the whole run. Prints how often the
server dropped them.

    slowclients.py PORT [--idle N] [--trickle N] [--seconds S] [--one-network]
"""
import argparse
import selectors
import socket
import time

REQUEST = (b"GET /skarnel/send_list.php HTTP/1.1\r\nHost: lobby\r\n"
           + b"".join(b"X-Slow-%d: %s\r\n" % (i, b"s" * 60) for i in range(40)))


def source(index, one_network=False):
    if one_network:
        return "127.200.0.%d" % (index % 247 + 1)
    return "127.%d.%d.%d" % (100 + index // 65025, index // 255 % 255, index % 255 + 1)


class Held:
    def __init__(self, port, index, trickle, one_network=False):
        self.port, self.index, self.trickle = port, index, trickle
        self.one_network = one_network
        self.sock = None
        self.sent = 0
        self.next_send = 0.0

    def open(self, selector):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind((source(self.index, self.one_network), 0))
        s.connect(("127.0.0.1", self.port))
        s.setblocking(False)
        self.sock, self.sent, self.next_send = s, 0, time.monotonic() + 1.0
        selector.register(s, selectors.EVENT_READ, self)

    def close(self, selector):
        selector.unregister(self.sock)
        self.sock.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("--idle", type=int, default=1000)
    parser.add_argument("--trickle", type=int, default=200)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--one-network", action="store_true")
    args = parser.parse_args()

    selector = selectors.DefaultSelector()
    held = [Held(args.port, i + 1, i >= args.idle, args.one_network)
            for i in range(args.idle + args.trickle)]
    for h in held:
        h.open(selector)
    dropped = {False: 0, True: 0}
    end = time.monotonic() + args.seconds
    while time.monotonic() < end:
        for key, _ in selector.select(timeout=0.1):
            h = key.data
            try:
                data = h.sock.recv(65536)
            except OSError:
                data = b""
            if not data:
                dropped[h.trickle] += 1
                h.close(selector)
                h.open(selector)
        now = time.monotonic()
        for h in held:
            if h.trickle and now >= h.next_send:
                try:
                    h.sock.send(REQUEST[h.sent % len(REQUEST):][:1])
                except OSError:
                    pass  # the read side sees the drop
                h.sent += 1
                h.next_send = now + 1.0
    print("held %d idle and %d trickling%s; dropped by the server and reopened: %d idle, %d trickling"
          % (args.idle, args.trickle, " from one /24" if args.one_network else "",
             dropped[False], dropped[True]))


if __name__ == "__main__":
    main()
