#!/bin/sh
# Runs the game list benchmark and prints each figure as a ratio against the
# bare work on the same data measured in the same run: a filter keystroke
# through the sort/filter proxy against a plain substring scan of the same
# strings (also with a table view on the proxy, drawn offscreen), a sort
# against a plain stable sort of the same texts with the same collation
# (C: code points; en_US: ICU).
# Usage: run.sh [path to bench_gamelist]
set -eu
bin=${1:-${SKARNEL_BINARY_DIR:-build}/bench/gamelist/bench_gamelist}
"$bin" --benchmark_format=csv 2>/dev/null | python3 -c '
import csv, sys
rows = {r["name"]: (float(r["real_time"]), float(r["cpu_time"]))
        for r in csv.DictReader(l for l in sys.stdin if l.count(",") > 3)}
columns = {-1: "none", 0: "IP", 1: "PING", 2: "Game_ID", 5: "Description"}
locales = ["C", "en_US"]
print("proxy figures: wall ms (cpu ms); the goal is a 10000-row keystroke under 16 ms")
for n in (1000, 10000):
    t = rows["BM_PingsArrive/%d" % n]
    print("%d ping results arriving one by one (sorted by PING, unreachable hidden): %.2f ms (%.2f), %.1f us each"
          % (n, t[0], t[1], 1000 * t[0] / n))
for n in (10000, 100000):
    scan = rows["BM_BareScan/%d/0/0" % n]
    print("bare substring scan of %d rows: %.2f ms (%.2f)" % (n, scan[0], scan[1]))
    for c in (-1, 1, 5):
        for l in ((0,) if c < 0 else (0, 1)):
            t = rows["BM_ProxyFilter/%d/%d/%d" % (n, c, l)]
            goal = "  under 16 ms" if n == 10000 and t[0] < 16 else ("  OVER 16 ms" if n == 10000 else "")
            print("  filter keystroke, %d rows, sorted by %-11s %-5s: %7.2f ms (%7.2f), %5.2fx the scan%s"
                  % (n, columns[c], locales[l] if c >= 0 else "", t[0], t[1], t[0] / scan[0], goal))
    for c in (-1, 1):
        t = rows["BM_ViewFilter/%d/%d/0" % (n, c)]
        goal = "  under 16 ms" if n == 10000 and t[0] < 16 else ("  OVER 16 ms" if n == 10000 else "")
        print("  the same with a table view and its repaint, sorted by %-5s: %7.2f ms (%7.2f), %5.2fx the scan%s"
              % (columns[c], t[0], t[1], t[0] / scan[0], goal))
    for c in (0, 1, 2, 5):
        for l in (0, 1):
            t = rows["BM_ProxySort/%d/%d/%d" % (n, c, l)]
            b = rows["BM_BareStableSort/%d/%d/%d" % (n, c, l)]
            print("  sort %d rows by %-11s %-5s: %8.2f ms (%8.2f), %5.2fx a bare stable sort (%.2f ms)"
                  % (n, columns[c], locales[l], t[0], t[1], t[0] / b[0], b[0]))
'
