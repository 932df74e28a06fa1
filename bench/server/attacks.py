#!/usr/bin/env python3
"""Attackers and one honest caller against a server on loopback, for
bench/server/attacks.sh. Run inside a network namespace where every
127.x.y.z and every 2001:db8::/32 address is another caller.

  attacks.py register PORT GAMES                  games with 50-emoji descriptions
  attacks.py nonreaders PORT RATE NETWORKS SECONDS  whole requests, 2 KiB window, never read
  attacks.py churn PORT CALLERS SECONDS           one refused request per new caller
  attacks.py honest PORT PATH SECONDS             one request every 100 ms from 127.0.250.7
"""
import collections
import socket
import struct
import sys
import time

LIST = b"GET /skarnel/send_list.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"


def connect(port, source, family=socket.AF_INET, receive_buffer=0):
    sock = socket.socket(family, socket.SOCK_STREAM)
    if receive_buffer:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    if family == socket.AF_INET6:
        sock.setsockopt(socket.SOL_IP, 15, 1)  # IP_FREEBIND: routed to lo, not assigned
        sock.bind((source, 0))
        sock.connect(("::1", port))
    else:
        sock.bind((source, 0))
        sock.connect(("127.0.0.1", port))
    return sock


def reset(sock):
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


def register(port, games):
    desc = "%F0%9F%8E%AE" * 50
    sock = connect(port, "127.0.0.1")
    sock.settimeout(30)
    batch = 200
    for start in range(0, games, batch):
        count = min(batch, games - start)
        request = b"".join(
            b"GET /skarnel/add_game.php?ip_addr=10.%d.%d.%d&desc=%s&pass=0 HTTP/1.1\r\n"
            b"Host: 127.0.0.1\r\n\r\n" % ((i >> 16) & 255, (i >> 8) & 255, i & 255, desc.encode())
            for i in range(start, start + count))
        sock.sendall(request)
        seen = b""
        while seen.count(b"HTTP/1.1 200") < count:
            data = sock.recv(65536)
            if not data:
                sys.exit("the server closed while games were registered")
            seen += data
    sock.close()


def nonreaders(port, rate, networks, seconds):
    """New connections at `rate` a second from `networks` /24s, each sending the
    list request with a 2 KiB receive window and never reading; each is held
    10 s at most, as a patient attacker's would be."""
    held = collections.deque()
    start = time.monotonic()
    sent = failed = 0
    while time.monotonic() - start < seconds:
        due = start + sent / rate
        now = time.monotonic()
        if due > now:
            time.sleep(due - now)
        n = sent % (networks * 200)
        source = "127.1.%d.%d" % (n % networks, 1 + n // networks)
        try:
            sock = connect(port, source, receive_buffer=2048)
            sock.sendall(LIST)
            held.append((time.monotonic(), sock))
        except OSError:
            failed += 1
        sent += 1
        while held and time.monotonic() - held[0][0] > 10:
            reset(held.popleft()[1])
    for _, sock in held:
        reset(sock)
    print("nonreaders: %d connections, %d could not send" % (sent, failed))


def churn(port, callers, seconds):
    """`callers` new callers in `seconds`, each with one request the server
    refuses (a POST); a fifth of them from one IPv6 /64."""
    start = time.monotonic()
    for i in range(callers):
        due = start + i * seconds / callers
        now = time.monotonic()
        if due > now:
            time.sleep(due - now)
        if i % 5 == 0:
            source, family = "2001:db8:1:1::%x:%x" % (i >> 16, i & 0xFFFF), socket.AF_INET6
        else:
            source, family = "127.%d.%d.%d" % (2 + (i >> 16) % 200, (i >> 8) & 255, 1 + i % 250), \
                socket.AF_INET
        try:
            sock = connect(port, source, family)
            sock.settimeout(5)
            sock.sendall(b"POST /skarnel/version.php HTTP/1.0\r\nHost: x\r\n\r\n")
            while sock.recv(4096):
                pass
            sock.close()
        except OSError:
            pass
    print("churn: %d callers in %.1f s" % (callers, time.monotonic() - start))


def honest(port, path, seconds):
    """One request every 100 ms on a new connection; a reply must be whole."""
    request = b"GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" % path.encode()
    times, failures = [], 0
    start = time.monotonic()
    n = 0
    while time.monotonic() - start < seconds:
        due = start + n * 0.1
        n += 1
        now = time.monotonic()
        if due > now:
            time.sleep(due - now)
        began = time.monotonic()
        try:
            sock = connect(port, "127.0.250.7")
            sock.settimeout(10)
            sock.sendall(request)
            reply = b""
            while True:
                data = sock.recv(262144)
                if not data:
                    break
                reply += data
            sock.close()
            head, _, body = reply.partition(b"\r\n\r\n")
            length = [l for l in head.split(b"\r\n") if l.lower().startswith(b"content-length:")]
            if not head.startswith(b"HTTP/1.1 200") or not length or \
                    int(length[0].split(b":")[1]) != len(body):
                failures += 1
                continue
        except OSError:
            failures += 1
            continue
        times.append((time.monotonic() - began) * 1000)
    times.sort()

    def at(p):
        return times[min(len(times) - 1, int(p * len(times)))] if times else float("nan")
    print("honest: %d requests, %.1f %% failed, p50 %.1f ms, p99 %.1f ms"
          % (n, 100.0 * failures / max(1, n), at(0.5), at(0.99)))


if __name__ == "__main__":
    what, port = sys.argv[1], int(sys.argv[2])
    if what == "register":
        register(port, int(sys.argv[3]))
    elif what == "nonreaders":
        nonreaders(port, float(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]))
    elif what == "churn":
        churn(port, int(sys.argv[3]), float(sys.argv[4]))
    elif what == "honest":
        honest(port, sys.argv[3], float(sys.argv[4]))
    else:
        sys.exit(__doc__)
