#!/usr/bin/env bash
# Throughput of the lobby service against nginx serving the same list bytes as
# a static file, measured in the same run, plus a mixed-traffic soak that
# watches the lobby's memory. Not run by ctest.
#
#   bench/server/run.sh [path/to/skarnel-lobby]
#
# Environment: GAMES (1000), DURATION seconds per list run (10), SOAK seconds
# of mixed traffic (60), CONNECTIONS (16), WRK_THREADS (2).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
lobby=${1:-}
if [ -z "$lobby" ]; then
    for candidate in "$here"/../../build*/server/skarnel-lobby; do
        [ -x "$candidate" ] && lobby=$candidate && break
    done
fi
[ -x "$lobby" ] || { echo "usage: $0 path/to/skarnel-lobby" >&2; exit 2; }
"$here/../../scripts/install-deps.sh" wrk nginx-light curl python3
for tool in wrk nginx curl python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

games=${GAMES:-1000}
duration=${DURATION:-10}
soak=${SOAK:-60}
connections=${CONNECTIONS:-16}
wrk_threads=${WRK_THREADS:-2}

work=$(mktemp -d)
lobby_pid=""
nginx_pid=""
cleanup() {
    [ -n "$lobby_pid" ] && kill "$lobby_pid" 2>/dev/null && wait "$lobby_pid" 2>/dev/null
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The lobby, its limits raised so that one loopback caller may hammer it.
# Every connection holds a worker thread, so there are more threads than connections.
"$lobby" --port 0 --db "$work/lobby.db" --rate 0 --max-games-per-address 0 \
    --max-games 1000000 --threads $((connections * 2)) >"$work/lobby.out" 2>/dev/null &
lobby_pid=$!
for _ in $(seq 100); do
    grep -q '^listening on' "$work/lobby.out" 2>/dev/null && break
    sleep 0.1
done
lobby_port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/lobby.out")
[ -n "$lobby_port" ] || { echo "lobby did not start" >&2; exit 1; }
base="http://127.0.0.1:$lobby_port/skarnel"

# Register the games in one curl run, one reply per line.
for i in $(seq "$games"); do
    printf 'url = "%s/add_game.php?ip_addr=10.%d.%d.%d&desc=Game%%20number%%20%d&pass=%d"\n' \
        "$base" $((i / 65536 % 256)) $((i / 256 % 256)) $((i % 256)) "$i" $((i % 2))
done >"$work/add.curl"
curl -s -K "$work/add.curl" -w '\n' >"$work/tokens"
live=$(grep -cE '^[0-9]+ [0-9a-f]{32}$' "$work/tokens" || true)
[ "$live" -eq "$games" ] || { echo "only $live of $games games registered" >&2; exit 1; }

# nginx on its own prefix and config, in the foreground, serving the same bytes.
mkdir -p "$work/www/skarnel" "$work/nginx/logs"
curl -s "$base/send_list.php" -o "$work/www/skarnel/send_list.php"
chmod -R a+rX "$work"
nginx_port=$(free_port)
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
    default_type text/html;
    access_log /dev/null;
    client_body_temp_path $work/nginx/body;
    proxy_temp_path $work/nginx/proxy;
    fastcgi_temp_path $work/nginx/fastcgi;
    uwsgi_temp_path $work/nginx/uwsgi;
    scgi_temp_path $work/nginx/scgi;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/www;
    }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -e "$work/nginx/error.log" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$nginx_port/skarnel/send_list.php" && break
    sleep 0.1
done
cmp -s <(curl -s "http://127.0.0.1:$nginx_port/skarnel/send_list.php") \
    <(curl -s "$base/send_list.php") || { echo "nginx and lobby serve different lists" >&2; exit 1; }
list_bytes=$(stat -c %s "$work/www/skarnel/send_list.php")

run_wrk() { # name url seconds [script]
    local name=$1 url=$2 seconds=$3 script=${4:-}
    local args=(-t"$wrk_threads" -c"$connections" -d"${seconds}s" --latency)
    [ -n "$script" ] && args+=(-s "$script")
    LOBBY_TOKENS="$work/tokens" wrk "${args[@]}" "$url" >"$work/$name.wrk"
}
rate() { awk '/^Requests\/sec:/ { print $2 }' "$work/$1.wrk"; }
percentile() { awk -v p="$2" '$1 == p { print $2 }' "$work/$1.wrk"; }
errors() {
    awk '/Non-2xx/ { n += $NF } /Socket errors/ { gsub(/,/, ""); n += $4 + $6 + $8 + $10 }
         END { print n + 0 }' "$work/$1.wrk"
}
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$lobby_pid/status"; }

echo "list of $games games, $list_bytes bytes; $connections connections, $duration s per run"
run_wrk lobby-list "$base/send_list.php" "$duration"
run_wrk nginx-list "http://127.0.0.1:$nginx_port/skarnel/send_list.php" "$duration"
kill "$nginx_pid" && wait "$nginx_pid" 2>/dev/null || true
nginx_pid=""

# The soak: mixed requests while the lobby's memory is sampled.
rss_samples=()
run_wrk lobby-mix "$base/send_list.php" "$soak" "$here/mix.lua" &
wrk_pid=$!
while kill -0 "$wrk_pid" 2>/dev/null; do
    sleep 5
    rss_samples+=("$(rss_kb)")
done
wait "$wrk_pid"

printf '\n%-10s %12s %8s %8s %8s %8s\n' run req/s p50 p90 p99 errors
for name in lobby-list nginx-list lobby-mix; do
    printf '%-10s %12s %8s %8s %8s %8s\n' "${name}" "$(rate "$name")" \
        "$(percentile "$name" 50%)" "$(percentile "$name" 90%)" "$(percentile "$name" 99%)" \
        "$(errors "$name")"
done
grep -h 'lobby refusals' "$work/lobby-mix.wrk" || true
ratio=$(awk -v a="$(rate lobby-list)" -v b="$(rate nginx-list)" 'BEGIN { printf "%.2f", a / b }')
echo "list rate, lobby / nginx: $ratio (target >= 0.50)"
echo "lobby RSS during the mix, every 5 s (KiB): ${rss_samples[*]}"
first=${rss_samples[0]}
last=${rss_samples[${#rss_samples[@]}-1]}
echo "RSS last / first: $(awk -v a="$last" -v b="$first" 'BEGIN { printf "%.2f", a / b }')"
