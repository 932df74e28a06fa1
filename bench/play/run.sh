#!/bin/sh
# How soon the end of a game is noticed: GameWatch against the old once-a-second
# check, measured in the same run, printed as a ratio.
# Usage: run.sh [path to bench_gamewatch]
set -eu
bin=${1:-${SKARNEL_BINARY_DIR:-build}/bench/play/bench_gamewatch}
"$bin" --benchmark_format=csv 2>/dev/null | python3 -c '
import csv, sys
rows = {r["name"].split("/")[0]: r for r in csv.DictReader(l for l in sys.stdin if l.count(",") > 3)}
watch, tick = rows["BM_GameWatch"], rows["BM_TickWatch"]
mean = lambda r: float(r["real_time"])
print("game end noticed after: GameWatch %.2f ms mean, %.2f ms at most" % (mean(watch), float(watch["max_ms"])))
print("                        once-a-second check %.1f ms mean, %.1f ms at most" % (mean(tick), float(tick["max_ms"])))
print("ratio GameWatch / once-a-second check: mean x%.4f, max x%.4f" % (
    mean(watch) / mean(tick), float(watch["max_ms"]) / float(tick["max_ms"])))
'
