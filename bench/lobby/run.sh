#!/bin/sh
# The lobby client's time per request (on the kept connection, a small reply
# and a 1 MiB list; on a new connection each time), as a ratio against a bare
# blocking socket doing the same exchange in the same run: the wall time, and
# the CPU time of the client's thread, each as the median and the best round
# (the best is what a busy machine disturbs least). Given several
# builds (before and after a change, say), runs them in turn, REPEAT (3)
# rounds, and prints each one's medians and their ratio against the first.
# Usage: run.sh [label=]path/to/bench_lobbyclient ...
#   e.g. run.sh before=/tmp/old/build/bench/lobby/bench_lobbyclient after=build/bench/lobby/bench_lobbyclient
set -eu
[ $# -gt 0 ] || set -- "${SKARNEL_BINARY_DIR:-build}/bench/lobby/bench_lobbyclient"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rounds=${REPEAT:-3}
round=1
while [ "$round" -le "$rounds" ]; do
    for client in "$@"; do
        label=${client%%=*}
        [ "$label" != "$client" ] || label=$(basename "$(dirname "$(dirname "$(dirname "$client")")")")
        QT_QPA_PLATFORM=offscreen "${client#*=}" --benchmark_format=csv --benchmark_min_time=0.5 \
            2>/dev/null | sed "s/^/$label,/" >>"$work/results"
    done
    round=$((round + 1))
done
python3 - "$work/results" "$@" <<'PY'
import collections, statistics, sys
times = collections.defaultdict(list)
labels = []
for line in open(sys.argv[1]):
    label, rest = line.split(",", 1)
    fields = rest.split(",")
    if len(fields) < 4 or not fields[0].startswith('"BM_'):
        continue
    if label not in labels:
        labels.append(label)
    times[(label, fields[0].strip('"'))].append((float(fields[2]), float(fields[3])))
names = sorted({name for _, name in times}, key=lambda n: (n.split("/")[0] != "BM_BareSocket", n))
first = labels[0]
median = lambda label, name, i: statistics.median(t[i] for t in times[(label, name)])
best = lambda label, name, i: min(t[i] for t in times[(label, name)])
for title, pick in (("median", median), ("best", best)):
    print("%s us per request over %d rounds, wall (cpu); x = against %s"
          % (title, len(times[(first, names[0])]), first))
    for name in names:
        row = "  %-26s" % name
        for label in labels:
            wall, cpu = pick(label, name, 0), pick(label, name, 1)
            row += "  %s %8.1f (%7.1f)" % (label, wall, cpu)
            if label != first:
                row += " x%.3f (x%.3f)" % (wall / pick(first, name, 0), cpu / pick(first, name, 1))
        print(row)
for label in labels:
    for size in ("16", "1048576"):
        kept = median(label, "BM_KeptConnection/" + size, 0)
        bare = median(label, "BM_BareSocket/" + size, 0)
        print("%s: kept connection, %7s-byte reply: x%.2f the bare socket (wall)" % (label, size, kept / bare))
PY
