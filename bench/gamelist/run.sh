#!/bin/sh
# Runs the game list benchmark and prints each figure as a ratio against the
# bare work on the same data measured in the same run: loading against a plain
# split of the reply, each column's sort against a plain stable sort of its texts.
# Usage: run.sh <path to bench_gamelist>
set -eu
bin=${1:-${SKARNEL_BINARY_DIR:-build}/bench/gamelist/bench_gamelist}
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
