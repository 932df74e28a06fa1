#!/usr/bin/env bash
# The operator's views under load, on the lobby alone as the README shows it
# first: an honest caller's list requests (one every 100 ms, from its own
# /24) while callers of four other /24s join and leave games and ask for
# HEAD / and HEAD /skarnel/games.json, PACE (200) requests a second each,
# far above their request rates; then 400 slow readers of the page while the list
# changes, with the lobby's memory before, at its peak and after they left.
# With BASELINE (another skarnel-lobby, e.g. an older build) the same runs
# against it on a copy of the same games, in the same run. Not run by ctest.
#
#   bench/server/views.sh [path/to/skarnel-lobby]
#
# Environment: GAMES (10000, each with a description of 50 emoji),
# QUIET and MIX seconds (10, 15), READERS (400) for READ seconds (20),
# BASELINE.
# Targets: under the mix, the honest caller's p50 within 2 x its quiet p50
# and its p99 < 100 ms; the readers' memory given back once they left.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"
find_lobby "${1:-}"
"$here/../../scripts/install-deps.sh" curl python3
games=${GAMES:-10000}
quiet=${QUIET:-10}
mix=${MIX:-15}
readers=${READERS:-400}
read_seconds=${READ:-20}
baseline=${BASELINE:-}
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
start_work

# run_lobby binary db [options...]: starts it in the background; sets $pid and $port.
run_lobby() {
    local binary=$1 db=$2 out
    shift 2
    out=$(mktemp -p "$work")
    "$binary" --port 0 --db "$db" --expiry 3600 "$@" >"$out" 2>/dev/null &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do
        grep -q '^listening on' "$out" && break
        sleep 0.1
    done
    port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$out")
    [ -n "$port" ] || { echo "$binary did not start" >&2; exit 1; }
}
stop_lobby() { kill "$pid" && wait "$pid" 2>/dev/null || true; }

# The games, registered once without limits, then served by every lobby
# from a copy of the same file.
run_lobby "$lobby" "$work/games.db" --rate 0 --network-rate 0 --max-games 0 \
    --max-games-per-address 0 --max-games-per-network 0
emoji=$(printf '%%F0%%9F%%8E%%AE%.0s' $(seq 50))
for i in $(seq "$games"); do
    printf 'url = "http://127.0.0.1:%d/skarnel/add_game.php?ip_addr=10.%d.%d.%d&desc=%s&pass=0"\n' \
        "$port" $((i / 65536 % 256)) $((i / 256 % 256)) $((i % 256)) "$emoji"
done >"$work/add.curl"
curl -s -K "$work/add.curl" -w '\n' | grep -E '^[0-9]+ ' >"$work/ids"
[ "$(wc -l <"$work/ids")" -eq "$games" ] || { echo "not every game registered" >&2; exit 1; }
list_bytes=$(curl -s "http://127.0.0.1:$port/skarnel/send_list.php" | wc -c)
page_bytes=$(curl -s "http://127.0.0.1:$port/" | wc -c)
stop_lobby

measure() { # name binary
    local name=$1 binary=$2
    cp "$work/games.db" "$work/$name.db"
    run_lobby "$binary" "$work/$name.db"
    python3 "$here/views.py" "$port" quiet "$quiet" >"$work/$name.quiet"
    python3 "$here/views.py" "$port" mix "$mix" "$work/ids" >"$work/$name.mix"
    python3 "$here/views.py" "$port" readers "$read_seconds" "$work/ids" "$pid" "$readers" \
        >"$work/$name.readers"
    stop_lobby
}
measure lobby "$lobby"
[ -n "$baseline" ] && measure baseline "$baseline"

field() { sed -n "s/.* $2=\([0-9.]*\).*/\1/p" "$1"; }
echo "$games games: list $list_bytes bytes, page $page_bytes bytes"
for name in lobby ${baseline:+baseline}; do
    cat "$work/$name.quiet" "$work/$name.mix" "$work/$name.readers" | sed "s/^/$name /"
    q50=$(field "$work/$name.quiet" p50)
    m50=$(field "$work/$name.mix" p50)
    m99=$(field "$work/$name.mix" p99)
    echo "$name: send_list p50 under the mix / quiet: $(awk -v a="$m50" -v b="$q50" \
        'BEGIN { printf "%.2f", a / b }') (target <= 2.00); p99 under the mix ${m99} ms" \
        "(target < 100)"
done
