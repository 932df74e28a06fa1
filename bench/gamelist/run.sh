#!/bin/sh
# Runs the game list benchmarks and prints each figure as a ratio against the
# bare work on the same data measured in the same run.
#  - the old table: loading against a plain split of the reply, each column's
#    sort against a plain stable sort of its texts;
#  - the sort/filter proxy: a filter keystroke against a plain substring scan
#    of the same strings, a sort against a plain stable sort of the same
#    texts with the same collation (C: code points; en_US: ICU); a keystroke
#    also with a table view on the proxy, drawn offscreen.
# Usage: run.sh [path to bench_gamelist] (bench_gamelistproxy is looked for beside it)
set -eu
bin=${1:-${SKARNEL_BINARY_DIR:-build}/bench/gamelist/bench_gamelist}
proxy=$(dirname "$bin")/bench_gamelistproxy
"$bin" --benchmark_format=csv 2>/dev/null | python3 -c '
import csv, sys
rows = {r["name"]: float(r["real_time"]) for r in csv.DictReader(l for l in sys.stdin if l.count(",") > 3)}
fields = ["IP", "PING", "Game_ID", "Players", "Password", "Description"]
print("load 10000 records: %.3f ms, %.2fx the bare split (%.3f ms)" % (
    rows["BM_Load"], rows["BM_Load"] / rows["BM_BareSplit"], rows["BM_BareSplit"]))
for i, f in enumerate(fields):
    s, b = rows["BM_Sort/%d" % i], rows["BM_BareStableSort/%d" % i]
    print("sort %-12s %.3f ms, %.2fx a bare stable sort (%.3f ms)" % (f + ":", s, s / b, b))
'
[ -x "$proxy" ] || exit 0
"$proxy" --benchmark_format=csv 2>/dev/null | python3 -c '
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
