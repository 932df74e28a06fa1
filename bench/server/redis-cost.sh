#!/usr/bin/env bash
# What each lobby request costs a shared Redis: commands run (the script call
# and the commands inside it) and bytes sent each way, per request, with the
# given number of live games. For sizing a Redis for many nodes. Not run by
# ctest.
#
#   bench/server/redis-cost.sh [path/to/skarnel-lobby]
#
# Environment: GAMES (1000), REQUESTS per endpoint (500).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"
find_lobby "${1:-}"
"$here/../../scripts/install-deps.sh" curl redis-server

games=${GAMES:-1000}
requests=${REQUESTS:-500}
start_work

socket="$work/redis.sock"
redis-server --port 0 --unixsocket "$socket" --unixsocketperm 700 --dir "$work" --save '' \
    --appendonly no --daemonize no --logfile "$work/redis.log" &
pids+=($!)
for _ in $(seq 100); do redis-cli -s "$socket" ping >/dev/null 2>&1 && break; sleep 0.1; done
r() { redis-cli -s "$socket" "$@"; }

# Default request-rate limits, so every request pays its admission check;
# no game limits, so that one caller may register them all.
# Games must not lapse while the measurement runs.
"$lobby" --port 0 --redis "$socket" --expiry 3600 --max-games 0 --max-games-per-address 0 --max-games-per-network 0 \
    --rate 1000000 --burst 1000000 --network-rate 1000000 --network-burst 1000000 \
    >"$work/lobby.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do grep -q '^listening on' "$work/lobby.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/lobby.out")
base="http://127.0.0.1:$port/skarnel"

for i in $(seq "$games"); do
    printf 'url = "%s/add_game.php?ip_addr=10.%d.%d.%d&desc=Game%%20number%%20%d&pass=0"\n' \
        "$base" $((i / 65536 % 256)) $((i / 256 % 256)) $((i % 256)) "$i"
done >"$work/add.curl"
curl -s -K "$work/add.curl" -w '\n' >"$work/tokens"
read -r id token < <(tail -n 1 "$work/tokens")

stat() { # commands so far, bytes in, bytes out, microseconds inside scripts
    local commands micros
    commands=$(r info commandstats | sed -n 's/^cmdstat_.*:calls=\([0-9]*\),.*/\1/p' |
        awk '{ n += $1 } END { print n + 0 }')
    # A script's time includes that of the commands it runs.
    micros=$(r info commandstats | sed -n 's/^cmdstat_eval\(sha\)\{0,1\}:.*,usec=\([0-9]*\),.*/\2/p' |
        awk '{ n += $1 } END { print n + 0 }')
    r info stats | tr -d '\r' | awk -F: -v c="$commands" -v u="$micros" '
        /^total_net_input_bytes/ { i = $2 } /^total_net_output_bytes/ { o = $2 }
        END { print c, i, o, u }'
}
cost() { # count curl-config; prints commands, bytes in, bytes out, script µs per request
    r config resetstat >/dev/null
    local before after
    before=$(stat)
    curl -s -K "$2"
    after=$(stat)
    # The stat calls themselves (three INFO) are taken out.
    echo "$before $after" | awk -v n="$1" '{ printf "%.1f %.0f %.0f %.1f\n",
        ($5 - $1 - 3) / n, ($6 - $2) / n, ($7 - $3) / n, ($8 - $4) / n }'
}
show() { # name commands in out micros
    printf '%-44s %8s %9s %10s %9s\n' "$1" "$2" "$3" "$4" "$5"
}
urls() { # url...; one curl config line pair per url
    for url in "$@"; do printf 'url = "%s"\noutput = /dev/null\n' "$url"; done
}
repeat() { # url count
    for _ in $(seq "$2"); do urls "$1"; done
}

show "$games live games; per request:" commands "bytes in" "bytes out" "script µs"
repeat "$base/ip.php" "$requests" >"$work/ip.curl"
show "rate check alone (ip.php, version.php)" $(cost "$requests" "$work/ip.curl")
repeat "$base/refresh_game.php?game_id=$id&md5sum=$token" "$requests" >"$work/refresh.curl"
show "refresh_game.php" $(cost "$requests" "$work/refresh.curl")
repeat "$base/check_game.php?game_id=$id" "$requests" >"$work/check.curl"
show "check_game.php (a caller already in)" $(cost "$requests" "$work/check.curl")
repeat "$base/add_game.php?ip_addr=10.9.9.9&desc=cost&pass=0" "$requests" >"$work/more.curl"
show "add_game.php" $(cost "$requests" "$work/more.curl")
sed '/^output/d' "$work/more.curl" | curl -s -K - -w '\n' >"$work/more.tokens"
while read -r gid gtoken; do
    urls "$base/remove_host.php?game_id=$gid&md5sum=$gtoken"
done <"$work/more.tokens" >"$work/remove.curl"
show "remove_host.php" $(cost "$requests" "$work/remove.curl")
# Joins and leaves from one caller, each changing the list: alone, and each
# followed by a list, which then is read afresh from Redis.
for _ in $(seq 20); do
    urls "$base/check_game.php?game_id=$id" "$base/stop_playing.php?game_id=$id"
done >"$work/changes.curl"
read -r change_commands change_in change_out change_micros < <(cost 40 "$work/changes.curl")
show "check_game.php, stop_playing.php (a change)" "$change_commands" "$change_in" \
    "$change_out" "$change_micros"
for _ in $(seq 20); do
    urls "$base/check_game.php?game_id=$id" "$base/send_list.php" \
        "$base/stop_playing.php?game_id=$id" "$base/send_list.php"
done >"$work/changed.curl"
read -r both_commands both_in both_out both_micros < <(cost 40 "$work/changed.curl")
show "send_list.php, rendered afresh" \
    $(awk -v a="$both_commands" -v b="$change_commands" 'BEGIN { printf "%.1f", a - b }') \
    $((both_in - change_in)) $((both_out - change_out)) \
    $(awk -v a="$both_micros" -v b="$change_micros" 'BEGIN { printf "%.1f", a - b }')
repeat "$base/send_list.php" "$requests" >"$work/list.curl"
show "send_list.php, from the node's cache" $(cost "$requests" "$work/list.curl")
echo "list reply: $(curl -s "$base/send_list.php" | wc -c) bytes;" \
    "Redis memory: $(r info memory | tr -d '\r' | sed -n 's/^used_memory_human://p')" \
    "for $games games"
