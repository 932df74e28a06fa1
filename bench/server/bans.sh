#!/usr/bin/env bash
# A large ban file against the lobby alone: the cost of one lookup (in
# process, bench_bans), check_game's time for a caller who is not banned
# with no bans and with 100,000 in force, the time a SIGHUP takes to put
# 100,000 entries in force while $GAMES games are open, all of them of a
# banned caller (so every one leaves the list), and how soon SIGTERM ends the
# lobby when it comes in the middle of such a reload. With BASELINE (another
# skarnel-lobby, e.g. an older build) the lobby runs are repeated on it in
# the same run. Not run by ctest.
#
#   bench/server/bans.sh [path/to/skarnel-lobby]
#
# Environment: GAMES (10000), ENTRIES (100000), BASELINE.
# Targets: a lookup < 5 us, a reload < 2 s, the stop as quick as without bans.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"
find_lobby "${1:-}"
"$here/../../scripts/install-deps.sh" curl python3
games=${GAMES:-10000}
entries=${ENTRIES:-100000}
baseline=${BASELINE:-}
start_work

bench_bans=$(dirname "$lobby")/../bench/server/bench_bans
[ -x "$bench_bans" ] && "$bench_bans" 2>/dev/null

# Entries that ban nobody who calls here, then the callers of the games.
awk -v n="$entries" 'BEGIN {
    for (i = 0; i < n - 1; i++) {
        if (i % 2) printf "10.%d.%d.%d Cheating.\n", int(i / 65536) % 256, int(i / 256) % 256, i % 256
        else printf "2001:db8:%x:%x::/64\n", int(i / 65536), i % 65536
    }
    print "127.0.0.1 Registered too many games."
}' >"$work/bans"
: >"$work/none"

now_ms() { date +%s%3N; }
# median_ms url: the median of 40 requests' times, in ms.
median_ms() {
    for _ in $(seq 40); do curl -s -o /dev/null -w '%{time_total}\n' --interface 127.0.5.5 "$1"; done |
        sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] * 1000 }'
}

measure() { # name binary
    local name=$1 binary=$2 out pid port base
    out="$work/$name.log"
    cp "$work/none" "$work/$name.bans"
    "$binary" --port 0 --db "$work/$name.db" --rate 0 --network-rate 0 --max-games 0 \
        --max-games-per-address 0 --max-games-per-network 0 --ban-file "$work/$name.bans" \
        >"$out.stdout" 2>"$out" &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 100); do grep -q '^listening on' "$out.stdout" && break; sleep 0.1; done
    port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$out.stdout")
    base="http://127.0.0.1:$port/skarnel"
    register_games "$base" "$work/$name.tokens"
    local id
    id=$(head -1 "$work/$name.tokens" | cut -d' ' -f1)
    local without with reload_ms stop_ms start
    without=$(median_ms "$base/check_game.php?game_id=$id")

    cp "$work/bans" "$work/$name.bans"
    start=$(now_ms)
    kill -HUP "$pid"
    while ! grep -q ": $entries in force" "$out"; do
        sleep 0.01
        [ $(($(now_ms) - start)) -lt 600000 ] || { echo "$name: no reload in 600 s" >&2; break; }
    done
    reload_ms=$(($(now_ms) - start))
    with=$(median_ms "$base/check_game.php?game_id=$(sed -n '$p' "$work/$name.tokens" | cut -d' ' -f1)")
    local listed
    listed=$(curl -s "$base/send_list.php" | grep -o '<BR>' | wc -l || true)

    # The bans lifted and the games back, then a reload cut short by SIGTERM.
    : >"$work/$name.bans"
    kill -HUP "$pid"
    while ! grep -q ": 0 in force" "$out"; do sleep 0.01; done
    register_games "$base" "$work/$name.tokens2"
    cp "$work/bans" "$work/$name.bans"
    start=$(now_ms)
    kill -HUP "$pid"
    sleep 0.05
    kill -TERM "$pid"
    while kill -0 "$pid" 2>/dev/null; do
        sleep 0.01
        [ $(($(now_ms) - start)) -lt 600000 ] || { kill -KILL "$pid"; break; }
    done
    wait "$pid" 2>/dev/null || true
    stop_ms=$(($(now_ms) - start))
    echo "$name: check_game ${without} ms without bans, ${with} ms with $entries;" \
        "reload with $games games ${reload_ms} ms ($listed listed after);" \
        "SIGTERM 50 ms into a reload ended the lobby after ${stop_ms} ms"
}
echo "$entries ban entries, $games games"
measure lobby "$lobby"
[ -n "$baseline" ] && measure baseline "$baseline"
echo "targets: a lookup < 5 us; a reload < 2 s; SIGTERM acted on at once"
