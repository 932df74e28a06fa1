#!/usr/bin/env bash
# The lobby under two attacks, beside nginx serving the same list bytes in the
# same run, each in a network namespace of its own (lo at MTU 1500, as over
# Ethernet; every 127.x.y.z and 2001:db8::/32 address another caller). Needs
# root (unshare). Not run by ctest.
#
#   bench/server/attacks.sh [path/to/skarnel-lobby]
#
# Non-readers: RATE (1100) new connections a second from NETWORKS (160) /24s,
# each sending the list request with a 2 KiB receive window and never reading,
# for FLOOD seconds (20), while an honest caller from another /24 asks for the
# list every 100 ms. Target: the honest caller fails <= 1 %, its p99 < 100 ms.
#
# Churn: CALLERS (109000) new callers in CHURN seconds (45), each refused once
# (a fifth of them from one IPv6 /64); the honest caller is measured before,
# and for HONEST seconds (20) from AFTER seconds (60) past the churn's start,
# when its first refusals' minute is over. Target: the honest caller's p50 and
# p99 stay within 2 x of before; the lobby's memory and log stay bounded.
#
# GAMES (10000) games with 50-emoji descriptions; BASELINE: another
# skarnel-lobby (an older build) to run both attacks against as well.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${SKARNEL_ATTACKS_NAMESPACE:-}" ]; then
    [ "$(id -u)" -eq 0 ] || { echo "needs root for a network namespace" >&2; exit 2; }
    exec env SKARNEL_ATTACKS_NAMESPACE=1 unshare -n "$0" "$@"
fi
# shellcheck source=common.sh
. "$here/common.sh"
find_lobby "${1:-}"
command -v nginx >/dev/null || "$here/../../scripts/install-deps.sh" nginx-light
command -v python3 >/dev/null || "$here/../../scripts/install-deps.sh" python3

games=${GAMES:-10000}
rate=${RATE:-1100}
networks=${NETWORKS:-160}
flood=${FLOOD:-20}
callers=${CALLERS:-109000}
churn=${CHURN:-45}
after=${AFTER:-60}
honest=${HONEST:-20}
baseline=${BASELINE:-}
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

ip link set lo up
ip link set lo mtu 1500
ip -6 route add local 2001:db8::/32 dev lo

start_work
attack() { python3 "$here/attacks.py" "$@"; }

start_lobby() { # name binary
    "$2" --port 0 --listen :: --db "$work/$1.db" --rate 0 --network-rate 0 \
        --max-games-per-address 0 --max-games-per-network 0 --max-games 1000000 \
        >"$work/$1.out" 2>"$work/$1.log" &
    pids+=($!)
    started_pid=$!
    for _ in $(seq 100); do
        grep -q '^listening on' "$work/$1.out" 2>/dev/null && break
        sleep 0.1
    done
    started_port=$(sed -n 's/^listening on .*:\([0-9]*\)$/\1/p' "$work/$1.out")
    [ -n "$started_port" ] || { echo "$2 did not start" >&2; exit 1; }
    attack register "$started_port" "$games"
}
stop() { kill "$1" 2>/dev/null && wait "$1" 2>/dev/null || true; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

serve_list() { # list-file: nginx serving it as the list, on $nginx_port
    mkdir -p "$work/www/skarnel"
    cp "$1" "$work/www/skarnel/send_list.php"
    chmod -R a+rX "$work"
    nginx_port=$(free_port)
    start_nginx nginx "server { listen 127.0.0.1:$nginx_port; listen [::1]:$nginx_port; root $work/www; }"
    wait_for "http://127.0.0.1:$nginx_port/skarnel/send_list.php"
}

# Both attacks against one server: name port [pid whose memory and log to watch].
run_attacks() {
    local name=$1 port=$2 pid=${3:-}
    echo "$name: quiet: $(attack honest "$port" /skarnel/send_list.php 5)"
    attack nonreaders "$port" "$rate" "$networks" $((flood + 3)) >"$work/$name.nonreaders" &
    local flood_pid=$!
    sleep 3
    echo "$name: non-readers: $(attack honest "$port" /skarnel/send_list.php "$flood")"
    wait "$flood_pid"
    echo "$name: $(cat "$work/$name.nonreaders")"
    sleep 6 # the held connections go

    local rss_before="" log_before=0
    [ -n "$pid" ] && rss_before=$(rss_kb "$pid") && log_before=$(stat -c %s "$work/$name.log")
    echo "$name: before the churn: $(attack honest "$port" /skarnel/send_list.php 5)"
    attack churn "$port" "$callers" "$churn" >"$work/$name.churn" &
    local churn_pid=$!
    sleep "$after"
    wait "$churn_pid"
    echo "$name: $(cat "$work/$name.churn")"
    echo "$name: ${after} s after the churn began: $(attack honest "$port" /skarnel/send_list.php "$honest")"
    if [ -n "$pid" ]; then
        echo "$name: RSS $rss_before -> $(rss_kb "$pid") KiB, log +$(($(stat -c %s "$work/$name.log") - log_before)) bytes"
    fi
}

start_lobby lobby "$lobby"
lobby_pid=$started_pid
lobby_port=$started_port
curl -s "http://127.0.0.1:$lobby_port/skarnel/send_list.php" -o "$work/list"
echo "$games games, list of $(stat -c %s "$work/list") bytes"
serve_list "$work/list"
run_attacks nginx "$nginx_port"
stop "$nginx_pid"
run_attacks lobby "$lobby_port" "$lobby_pid"
stop "$lobby_pid"
if [ -n "$baseline" ]; then
    start_lobby baseline "$baseline"
    run_attacks baseline "$started_port" "$started_pid"
    stop "$started_pid"
fi
echo "targets: under non-readers the honest caller fails <= 1 % and p99 < 100 ms;"
echo "         after the churn its p50 and p99 stay within 2 x of before, memory and log bounded"
