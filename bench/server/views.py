#!/usr/bin/env python3
"""Drives one running lobby for bench/server/views.sh and prints one line of
figures per phase.

    views.py PORT quiet SECONDS
        an honest caller (127.0.1.1) asks for the list every 100 ms
    views.py PORT mix SECONDS GAME_IDS_FILE
        the same, while callers of 127.0.10-13.0/24 join and leave games and
        send HEAD / and HEAD /skarnel/games.json, downloading nothing (their
        request rates apply)
    views.py PORT readers SECONDS GAME_IDS_FILE PID COUNT
        COUNT slow readers of the page (2 KiB receive window, 1 KiB read a
        second) while the list changes; prints the lobby's RSS at start,
        at its peak, and 12 s after the readers left

Loopback only; every flood is bounded by its count and its seconds.
PACE (environment, 200): requests a second from each attacking /24, far
above its rate (30) so that it is mostly refused, as an attacker would be.
"""
import multiprocessing
import os
import random
import socket
import sys
import threading
import time


PACE = float(os.environ.get("PACE", "200"))
# Which requests the attackers send: 0 join, 1 leave, 2 HEAD of the JSON, 3 HEAD /.
KINDS = os.environ.get("KINDS", "0123")


def exchange(port, source, request, read=True):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(10)
    try:
        s.bind((source, 0))
        s.connect(("127.0.0.1", port))
        s.sendall(request)
        status = b""
        while read:
            data = s.recv(65536)
            if not data:
                break
            if not status:
                status = data[9:12]
        return status
    except OSError:
        return b"err"
    finally:
        s.close()


def get(path):
    return b"GET %s HTTP/1.0\r\nHost: lobby\r\n\r\n" % path


def head(path):
    return b"HEAD %s HTTP/1.0\r\nHost: lobby\r\n\r\n" % path


def honest(port, seconds, latencies, failures):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        started = time.monotonic()
        status = exchange(port, "127.0.1.1", get(b"/skarnel/send_list.php"))
        took = time.monotonic() - started
        if status == b"200":
            latencies.append(took * 1000)
        else:
            failures.append(status)
        time.sleep(max(0.0, 0.1 - took))


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p / 100))] if ordered else float("nan")


def report(name, latencies, failures, extra=""):
    print("%s: n=%d failed=%d p50=%.1fms p99=%.1fms%s" % (
        name, len(latencies), len(failures), percentile(latencies, 50),
        percentile(latencies, 99), extra), flush=True)


def attacker(port, network, ids, end, counts, interval):
    rnd = random.Random(network)
    due = time.monotonic()
    while time.monotonic() < end:
        due += interval
        time.sleep(max(0.0, due - time.monotonic()))
        source = "127.0.%d.%d" % (network, rnd.randint(1, 250))
        kind = int(rnd.choice(KINDS))
        if kind == 0:
            request = get(b"/skarnel/check_game.php?game_id=%s" % rnd.choice(ids))
        elif kind == 1:
            request = get(b"/skarnel/stop_playing.php?game_id=%s" % rnd.choice(ids))
        elif kind == 2:
            request = head(b"/skarnel/games.json")
        else:
            request = head(b"/")
        exchange(port, source, request)
        counts[0] += 1


def read_ids(path):
    return [line.split()[0].encode() for line in open(path) if line.strip()]


def attacking_network(port, network, ids, seconds, total):
    end = time.monotonic() + seconds
    counts = [0]
    threads = [threading.Thread(target=attacker,
                                args=(port, network, ids, end, counts, 4.0 / PACE))
               for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    with total.get_lock():
        total.value += counts[0]


def mix(port, seconds, ids_file):
    ids = read_ids(ids_file)
    # A process per /24, so that the honest caller's timing shares no
    # interpreter lock with them.
    total = multiprocessing.Value("i", 0)
    attackers = [multiprocessing.Process(target=attacking_network,
                                         args=(port, 10 + n, ids, seconds, total))
                 for n in range(4)]
    for a in attackers:
        a.start()
    latencies, failures = [], []
    honest(port, seconds, latencies, failures)
    for a in attackers:
        a.join()
    report("mix", latencies, failures, " attack=%d req" % total.value)


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def readers(port, seconds, ids_file, pid, count):
    ids = read_ids(ids_file)
    start_rss = rss_kb(pid)
    socks = []
    for i in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2048)
        # Ten a caller, from two /24s, within the lobby's connection caps.
        s.bind(("127.0.%d.%d" % (20 + i // 200, i % 200 // 10 + 1), 0))
        s.connect(("127.0.0.1", port))
        s.sendall(get(b"/"))
        s.setblocking(False)
        socks.append(s)
        if i % 20 == 0:  # the list changes as they arrive
            exchange(port, "127.0.30.%d" % (i % 200 + 1),
                     get(b"/skarnel/check_game.php?game_id=%s" % random.choice(ids)))
    peak = rss_kb(pid)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for s in socks:
            try:
                s.recv(1024)
            except OSError:
                pass
        exchange(port, "127.0.30.%d" % random.randint(1, 250),
                 get(b"/skarnel/check_game.php?game_id=%s" % random.choice(ids)))
        peak = max(peak, rss_kb(pid))
        time.sleep(1)
    for s in socks:
        s.close()
    time.sleep(12)  # the lobby hands memory back within ten seconds
    print("readers: %d slow readers of the page, RSS %d -> peak %d -> %d KiB 12 s after they left"
          % (count, start_rss, peak, rss_kb(pid)), flush=True)


def main():
    port, phase, seconds = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
    if phase == "quiet":
        latencies, failures = [], []
        honest(port, seconds, latencies, failures)
        report("quiet", latencies, failures)
    elif phase == "mix":
        mix(port, seconds, sys.argv[4])
    elif phase == "readers":
        readers(port, seconds, sys.argv[4], int(sys.argv[5]), int(sys.argv[6]))


if __name__ == "__main__":
    main()
