#!/usr/bin/env bash
# Throughput of the lobby service against nginx serving the same list bytes as
# a static file, measured in the same run; the latency of a normal client
# while 1,000 idle and 200 slow-trickling connections are held open against
# each, and while one /24's 247 addresses hold 5,000 idle connections (more
# than the lobby's table); and a mixed-traffic soak that watches the lobby's
# memory. Not run by ctest.
#
#   bench/server/run.sh [path/to/skarnel-lobby]
#
# Environment: GAMES (1000), DURATION seconds per list run (10), ROUNDS of
# lobby and nginx runs taken in turn, so that other load on the machine falls
# on both alike (3), SOAK seconds
# of mixed traffic (60), CONNECTIONS (16), WRK_THREADS (2), IDLE (1000) and
# TRICKLE (200) held connections, NETWORK_IDLE (5000) idle connections from
# one /24, SLOW seconds of each held run (10),
# BASELINE: another skarnel-lobby (an older build) to run the list and mixed
# workloads against as well.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
. "$here/common.sh"
find_lobby "${1:-}"
"$here/../../scripts/install-deps.sh" wrk nginx-light curl python3
for tool in wrk nginx curl python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

games=${GAMES:-1000}
duration=${DURATION:-10}
soak=${SOAK:-60}
connections=${CONNECTIONS:-16}
wrk_threads=${WRK_THREADS:-2}
idle=${IDLE:-1000}
trickle=${TRICKLE:-200}
slow=${SLOW:-10}
network_idle=${NETWORK_IDLE:-5000}
rounds=${ROUNDS:-3}
baseline=${BASELINE:-}
# Held connections, wrk's and the servers' own need descriptors.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

work=$(mktemp -d)
lobby_pid=""
nginx_pid=""
baseline_pid=""
cleanup() {
    [ -n "$lobby_pid" ] && kill "$lobby_pid" 2>/dev/null && wait "$lobby_pid" 2>/dev/null
    [ -n "$baseline_pid" ] && kill "$baseline_pid" 2>/dev/null && wait "$baseline_pid" 2>/dev/null
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT


# Builds from before the per-network limits lack their options. grep reads
# the whole help: with -q it would stop early, and pipefail would take the
# help's broken pipe for a missing option.
network_limits_off() { # binary
    "$1" --help 2>/dev/null | grep -- '--network-rate' >/dev/null &&
        echo --network-rate 0 --max-games-per-network 0 || true
}
# The lobby, its limits raised so that one loopback caller may hammer it.
start_lobby() { # binary output-file [options...]
    local binary=$1 out=$2
    shift 2
    "$binary" --port 0 --db "$work/$(basename "$out").db" --rate 0 --max-games-per-address 0 \
        --max-games 1000000 "$@" $(network_limits_off "$binary") >"$out" 2>/dev/null &
    started_pid=$!
    for _ in $(seq 100); do
        grep -q '^listening on' "$out" 2>/dev/null && break
        sleep 0.1
    done
    started_port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$out")
    [ -n "$started_port" ] || { echo "$binary did not start" >&2; exit 1; }
}
start_lobby "$lobby" "$work/lobby.out"
lobby_pid=$started_pid
lobby_port=$started_port
base="http://127.0.0.1:$lobby_port/skarnel"

register_games "$base" "$work/tokens"

# nginx on its own prefix and config, in the foreground, serving the same bytes.
mkdir -p "$work/www/skarnel"
curl -s "$base/send_list.php" -o "$work/www/skarnel/send_list.php"
chmod -R a+rX "$work"
nginx_port=$(free_port)
start_nginx nginx "server { listen 127.0.0.1:$nginx_port; root $work/www; }"
wait_for "http://127.0.0.1:$nginx_port/skarnel/send_list.php"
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
for r in $(seq "$rounds"); do
    run_wrk "lobby-list-$r" "$base/send_list.php" "$duration"
    run_wrk "nginx-list-$r" "http://127.0.0.1:$nginx_port/skarnel/send_list.php" "$duration"
done

# A normal client (a new connection per request, as the program makes them)
# while idle and trickling connections are held open against the same server.
held_run() { # name port url [slowclients options...]
    local name=$1 port=$2 url=$3
    shift 3
    [ $# -gt 0 ] || set -- --idle "$idle" --trickle "$trickle"
    python3 "$here/slowclients.py" "$port" "$@" --seconds $((slow + 4)) >"$work/$name.held" &
    local held_pid=$!
    sleep 3
    wrk -t1 -c2 -d"${slow}s" --latency -H "Connection: close" "$url" >"$work/$name.wrk"
    wait "$held_pid"
}
one_network=(--idle "$network_idle" --trickle 0 --one-network)
echo "held: $idle idle and $trickle trickling connections, $slow s per run"
for r in $(seq "$rounds"); do
    held_run "lobby-held-$r" "$lobby_port" "$base/send_list.php"
    held_run "nginx-held-$r" "$nginx_port" "http://127.0.0.1:$nginx_port/skarnel/send_list.php"
done
echo "network: $network_idle idle connections from one /24, $slow s per run"
for r in $(seq "$rounds"); do
    held_run "lobby-net-$r" "$lobby_port" "$base/send_list.php" "${one_network[@]}"
    held_run "nginx-net-$r" "$nginx_port" "http://127.0.0.1:$nginx_port/skarnel/send_list.php" \
        "${one_network[@]}"
done
kill "$nginx_pid" && wait "$nginx_pid" 2>/dev/null || true
nginx_pid=""

if [ -n "$baseline" ]; then
    # The older build on the same games, with a worker per connection if it has them.
    start_lobby "$baseline" "$work/baseline.out" --threads $((connections * 2))
    baseline_pid=$started_pid
    register_games "http://127.0.0.1:$started_port/skarnel" "$work/baseline-tokens"
    run_wrk baseline-list "http://127.0.0.1:$started_port/skarnel/send_list.php" "$duration"
    held_run baseline-held "$started_port" "http://127.0.0.1:$started_port/skarnel/send_list.php"
    held_run baseline-net "$started_port" "http://127.0.0.1:$started_port/skarnel/send_list.php" \
        "${one_network[@]}"
    LOBBY_TOKENS="$work/baseline-tokens" wrk -t"$wrk_threads" -c"$connections" -d"${duration}s" \
        --latency -s "$here/mix.lua" "http://127.0.0.1:$started_port/skarnel/send_list.php" \
        >"$work/baseline-mix.wrk"
    kill "$baseline_pid" && wait "$baseline_pid" 2>/dev/null || true
    baseline_pid=""
    run_wrk lobby-mix-short "$base/send_list.php" "$duration" "$here/mix.lua"
fi

# The soak: mixed requests while the lobby's memory is sampled.
rss_samples=()
run_wrk lobby-mix "$base/send_list.php" "$soak" "$here/mix.lua" &
wrk_pid=$!
while kill -0 "$wrk_pid" 2>/dev/null; do
    sleep 5
    rss_samples+=("$(rss_kb)")
done
wait "$wrk_pid"

printf '\n%-16s %12s %8s %8s %8s %8s\n' run req/s p50 p90 p99 errors
runs=""
for r in $(seq "$rounds"); do runs="$runs lobby-list-$r nginx-list-$r"; done
for r in $(seq "$rounds"); do runs="$runs lobby-held-$r nginx-held-$r"; done
for r in $(seq "$rounds"); do runs="$runs lobby-net-$r nginx-net-$r"; done
runs="$runs lobby-mix"
[ -n "$baseline" ] && runs="$runs baseline-list baseline-held baseline-net lobby-mix-short baseline-mix"
for name in $runs; do
    printf '%-16s %12s %8s %8s %8s %8s\n' "${name}" "$(rate "$name")" \
        "$(percentile "$name" 50%)" "$(percentile "$name" 90%)" "$(percentile "$name" 99%)" \
        "$(errors "$name")"
done
for r in $(seq "$rounds"); do
    for name in "lobby-held-$r" "nginx-held-$r" "lobby-net-$r" "nginx-net-$r"; do
        echo "$name: $(cat "$work/$name.held")"
    done
done
grep -h 'lobby refusals' "$work/lobby-mix.wrk" || true
mean_rate() { # prefix
    for r in $(seq "$rounds"); do rate "$1-$r"; done | awk '{ s += $1 } END { printf "%.0f", s / NR }'
}
# wrk writes "1.23ms" or "456.00us"; the median round, in ms.
median_p99() { # prefix
    for r in $(seq "$rounds"); do percentile "$1-$r" 99%; done |
        awk '/us$/ { print $1 / 1000; next } /ms$/ { print $1 + 0; next } /s$/ { print $1 * 1000 }' |
        sort -n | awk '{ v[NR] = $1 } END { printf "%.2fms", v[int((NR + 1) / 2)] }'
}
lobby_rate=$(mean_rate lobby-list)
nginx_rate=$(mean_rate nginx-list)
echo "list rate over $rounds rounds, lobby $lobby_rate / nginx $nginx_rate:" \
    "$(awk -v a="$lobby_rate" -v b="$nginx_rate" 'BEGIN { printf "%.2f", a / b }') (target >= 1.00)"
echo "p99 of a normal client among held connections, median round: lobby $(median_p99 lobby-held)," \
    "nginx $(median_p99 nginx-held) (target: lobby within 50ms)"
echo "p99 of a normal client among one /24's idle connections, median round:" \
    "lobby $(median_p99 lobby-net), nginx $(median_p99 nginx-net) (target: lobby within 50ms)"
if [ -n "$baseline" ]; then
    echo "p99 of a normal client, baseline: held $(percentile baseline-held 99%)," \
        "one /24 $(percentile baseline-net 99%)"
    echo "list rate, lobby / baseline: $(awk -v a="$lobby_rate" -v b="$(rate baseline-list)" \
        'BEGIN { printf "%.2f", a / b }')"
    echo "mix rate, lobby / baseline: $(awk -v a="$(rate lobby-mix-short)" \
        -v b="$(rate baseline-mix)" 'BEGIN { printf "%.2f", a / b }')"
fi
echo "lobby RSS during the mix, every 5 s (KiB): ${rss_samples[*]}"
first=${rss_samples[0]}
last=${rss_samples[${#rss_samples[@]}-1]}
echo "RSS last / first: $(awk -v a="$last" -v b="$first" 'BEGIN { printf "%.2f", a / b }')"
