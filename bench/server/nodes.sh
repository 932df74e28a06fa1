#!/usr/bin/env bash
# Throughput of the lobby service on each store in one run: one node on
# SQLite, one node on Redis, two nodes on that Redis behind nginx, and nginx
# serving the same list bytes as a static file. wrk drives list requests and
# the mixed workload (mix.lua) against each, with the request-rate limits off;
# list requests also with them on, which costs a Redis node a round trip per
# request. The SQLite node's memory is sampled during its mix.
# Not run by ctest.
#
#   bench/server/nodes.sh [path/to/skarnel-lobby]
#
# Environment: GAMES (1000), DURATION seconds per run (10), SOAK seconds of
# the SQLite node's mix (60), CONNECTIONS (16), WRK_THREADS (2).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"
find_lobby "${1:-}"
"$here/../../scripts/install-deps.sh" wrk nginx-light curl python3 redis-server
for tool in wrk nginx curl python3 redis-server redis-cli; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

games=${GAMES:-1000}
duration=${DURATION:-10}
soak=${SOAK:-60}
connections=${CONNECTIONS:-16}
wrk_threads=${WRK_THREADS:-2}

start_work

# Every limit off, so that one loopback caller may hammer it. Sets $port
# (not printed: in a command substitution its pid would never reach $pids,
# and the lobby would outlive the run).
start_lobby() { # name store-options...
    local name=$1
    shift
    "$lobby" --port 0 --rate 0 --network-rate 0 --max-games-per-address 0 \
        --max-games-per-network 0 --max-games 1000000 "$@" \
        >"$work/$name.out" 2>/dev/null &
    pids+=($!)
    echo $! >"$work/$name.pid"
    for _ in $(seq 100); do
        grep -q '^listening on' "$work/$name.out" 2>/dev/null && break
        sleep 0.1
    done
    port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/$name.out")
    [ -n "$port" ] || { echo "lobby $name did not start" >&2; exit 1; }
}

run_wrk() { # name url seconds tokens-file [script]
    local name=$1 url=$2 seconds=$3 tokens=$4 script=${5:-}
    local args=(-t"$wrk_threads" -c"$connections" -d"${seconds}s" --latency)
    [ -n "$script" ] && args+=(-s "$script")
    LOBBY_TOKENS="$tokens" wrk "${args[@]}" "$url" >"$work/$name.wrk"
}
rate() { awk '/^Requests\/sec:/ { print $2 }' "$work/$1.wrk"; }
percentile() { awk -v p="$2" '$1 == p { print $2 }' "$work/$1.wrk"; }
errors() {
    awk '/Non-2xx/ { n += $NF } /Socket errors/ { gsub(/,/, ""); n += $4 + $6 + $8 + $10 }
         END { print n + 0 }' "$work/$1.wrk"
}
refusals() { sed -n 's/^lobby refusals: //p' "$work/$1.wrk"; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# The Redis of the Redis nodes, configured as the README advises: an
# append-only file synced every second.
mkdir -p "$work/redis"
redis-server --port 0 --unixsocket "$work/redis/redis.sock" --unixsocketperm 700 \
    --dir "$work/redis" --save '' --appendonly yes --appendfsync everysec \
    --daemonize no --logfile "$work/redis/redis.log" &
pids+=($!)
for _ in $(seq 100); do
    redis-cli -s "$work/redis/redis.sock" ping >/dev/null 2>&1 && break
    sleep 0.1
done

start_lobby sqlite --db "$work/lobby.db"
sqlite_port=$port
start_lobby redis --redis "$work/redis/redis.sock"
redis_port=$port
start_lobby second --redis "$work/redis/redis.sock"
second_port=$port
# Request rates on (set too high to refuse anyone): each request then costs
# the Redis node a shared rate check, and the SQLite node a local one.
rated=(--rate 1000000 --burst 1000000 --network-rate 1000000 --network-burst 1000000)
start_lobby rated --redis "$work/redis/redis.sock" "${rated[@]}"
rated_port=$port
start_lobby sqlite-rated --db "$work/rated.db" "${rated[@]}"
sqlite_rated_port=$port
sqlite_base="http://127.0.0.1:$sqlite_port/skarnel"
redis_base="http://127.0.0.1:$redis_port/skarnel"
register_games "$sqlite_base" "$work/sqlite.tokens"
register_games "$redis_base" "$work/redis.tokens"
register_games "http://127.0.0.1:$sqlite_rated_port/skarnel" "$work/sqlite-rated.tokens"

# The same list bytes from each lobby (ids and descriptions follow the same
# order in both stores), served by nginx as a static file.
mkdir -p "$work/www/skarnel"
curl -s "$sqlite_base/send_list.php" -o "$work/www/skarnel/send_list.php"
cmp -s "$work/www/skarnel/send_list.php" <(curl -s "$redis_base/send_list.php") ||
    { echo "the SQLite and Redis nodes list different bytes" >&2; exit 1; }
chmod -R a+rX "$work"
static_port=$(free_port)
start_nginx static "server { listen 127.0.0.1:$static_port; root $work/www; }"
balancer_port=$(free_port)
start_nginx balancer "
    upstream lobby {
        server 127.0.0.1:$redis_port max_fails=0;
        server 127.0.0.1:$second_port max_fails=0;
        keepalive 64;
    }
    server {
        listen 127.0.0.1:$balancer_port;
        location /skarnel/ {
            proxy_pass http://lobby;
            proxy_http_version 1.1;
            proxy_set_header Connection \"\";
            proxy_buffers 32 16k;
            proxy_max_temp_file_size 0;
        }
    }"
static_url="http://127.0.0.1:$static_port/skarnel/send_list.php"
pair_base="http://127.0.0.1:$balancer_port/skarnel"
wait_for "$static_url"
wait_for "$pair_base/send_list.php"
cmp -s "$work/www/skarnel/send_list.php" <(curl -s "$pair_base/send_list.php") ||
    { echo "the balanced nodes list different bytes" >&2; exit 1; }
list_bytes=$(stat -c %s "$work/www/skarnel/send_list.php")

echo "list of $games games, $list_bytes bytes; $connections connections, $duration s per run"
run_wrk sqlite-list "$sqlite_base/send_list.php" "$duration" "$work/sqlite.tokens"
run_wrk redis-list "$redis_base/send_list.php" "$duration" "$work/redis.tokens"
run_wrk pair-list "$pair_base/send_list.php" "$duration" "$work/redis.tokens"
run_wrk sqlite-rated "http://127.0.0.1:$sqlite_rated_port/skarnel/send_list.php" "$duration" \
    "$work/sqlite-rated.tokens"
run_wrk redis-rated "http://127.0.0.1:$rated_port/skarnel/send_list.php" "$duration" \
    "$work/redis.tokens"
run_wrk nginx-list "$static_url" "$duration" "$work/redis.tokens"
run_wrk redis-mix "$redis_base/send_list.php" "$duration" "$work/redis.tokens" "$here/mix.lua"
run_wrk pair-mix "$pair_base/send_list.php" "$duration" "$work/redis.tokens" "$here/mix.lua"

# The SQLite node's mix doubles as the soak that watches its memory.
sqlite_pid=$(cat "$work/sqlite.pid")
rss_samples=()
run_wrk sqlite-mix "$sqlite_base/send_list.php" "$soak" "$work/sqlite.tokens" "$here/mix.lua" &
wrk_pid=$!
while kill -0 "$wrk_pid" 2>/dev/null; do
    sleep 5
    rss_samples+=("$(rss_kb "$sqlite_pid")")
done
wait "$wrk_pid"

printf '\n%-12s %10s %8s %8s %8s %7s %9s\n' run req/s p50 p90 p99 errors refusals
for name in sqlite-list redis-list pair-list nginx-list sqlite-rated redis-rated sqlite-mix \
    redis-mix pair-mix; do
    printf '%-12s %10s %8s %8s %8s %7s %9s\n' "$name" "$(rate "$name")" \
        "$(percentile "$name" 50%)" "$(percentile "$name" 90%)" "$(percentile "$name" 99%)" \
        "$(errors "$name")" "$(refusals "$name")"
done
ratio() { awk -v a="$(rate "$1")" -v b="$(rate "$2")" 'BEGIN { printf "%.2f", a / b }'; }
echo
echo "list, SQLite node / nginx:      $(ratio sqlite-list nginx-list)"
echo "list, Redis node / SQLite node: $(ratio redis-list sqlite-list) (target >= 0.80)"
echo "mix,  Redis node / SQLite node: $(ratio redis-mix sqlite-mix) (target >= 0.50)"
echo "list with request rates on, Redis node / SQLite node: $(ratio redis-rated sqlite-rated)"
echo "list, two Redis nodes behind nginx / SQLite node: $(ratio pair-list sqlite-list)"
echo "mix,  two Redis nodes behind nginx / SQLite node: $(ratio pair-mix sqlite-mix)"
echo "SQLite node RSS during its mix, every 5 s (KiB): ${rss_samples[*]}"
first=${rss_samples[0]}
last=${rss_samples[${#rss_samples[@]}-1]}
echo "RSS last / first: $(awk -v a="$last" -v b="$first" 'BEGIN { printf "%.2f", a / b }')"
echo "Redis memory after the runs: $(redis-cli -s "$work/redis/redis.sock" info memory |
    sed -n 's/^used_memory_human:\(.*\)\r$/\1/p')"
