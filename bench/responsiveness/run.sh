#!/usr/bin/env bash
# Whether the client window answers its window manager, measured as a window
# manager measures "not responding": _NET_WM_PING round trips every 25 ms
# (wmping.c) while the client runs under Xvfb against a scripted lobby
# (lobby.py), in four scenarios:
#
#   idle     the window after its show sequence, nothing to do
#   refresh  a click on "Refresh game list"; the lobby lists 40 hosts, 20 of
#            which never answer an echo (routed into lo of a private network
#            namespace)
#   stall    a click on "Refresh game list"; the lobby reads the request and
#            never answers, until the client's read time-out
#   hosted   a click on "Host" starts the test game; it runs and the client
#            sends its keep-alive 30 s later, which the lobby answers after
#            a round trip of KEEPALIVE_DELAY_MS
#
# Prints the p99 and the longest round trip per client and scenario. Given
# several clients (main's build and a new one, say), it runs them in the same
# session and prints each one's figures as ratios against the first.
#
# Usage: bench/responsiveness/run.sh [label=]path/to/skarnelnet ...
#   e.g. run.sh before=/work/main/build/app/skarnelnet after=build/app/skarnelnet
# Environment: SCENARIOS ("idle refresh stall hosted"), IDLE_SECONDS (3),
# REFRESH_SECONDS (5), STALL_SECONDS (13), HOSTED_SECONDS (34),
# KEEPALIVE_DELAY_MS (300), TESTGAME (found beside the first client's build),
# TITLE ("SkarnelNet v.1.3"), SCREENSHOTS (a folder: each window half a second
# after its click is saved there as <client>-<scenario>.png), KEEP_WORK (keep
# the work folder with the lobby logs and every ping's round trip).
# Needs root, or unprivileged user namespaces, for the network namespace.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
project=$(cd "$here/../.." && pwd)

scenarios=${SCENARIOS:-idle refresh stall hosted}
title=${TITLE:-SkarnelNet v.1.3}
export IDLE_SECONDS=${IDLE_SECONDS:-3} REFRESH_SECONDS=${REFRESH_SECONDS:-5}
export STALL_SECONDS=${STALL_SECONDS:-13} HOSTED_SECONDS=${HOSTED_SECONDS:-34}
export KEEPALIVE_DELAY_MS=${KEEPALIVE_DELAY_MS:-300}

# Inside the namespace: runs every client through every scenario and writes
# one result line per run to $work/results.
inside() {
    work=$1
    shift
    # The silent hosts' network goes into lo, where nothing answers.
    ip link set lo up
    ip route add 10.78.0.0/24 dev lo
    echo "0 2147483647" >/proc/sys/net/ipv4/ping_group_range 2>/dev/null || true

    # Xvfb picks a free display and tells us; the clients reach it through
    # its Unix socket.
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$work/display")"

    # Clients take turns within each scenario, so a slow spell of the machine
    # weighs on all of them alike.
    for scenario in $scenarios; do
        for entry in "$@"; do
            run_scenario "${entry%%=*}" "${entry#*=}" "$scenario"
        done
    done
}

stop_pid() {
    local pid=$1
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

run_scenario() {
    local label=$1 client=$2 scenario=$3
    local dir="$work/$label-$scenario"
    mkdir -p "$dir/home" "$dir/config/SkarnelNet" "$dir/run" "$dir/tmp"
    chmod 700 "$dir/run"

    local list=empty seconds action expect
    case $scenario in
    idle) seconds=$IDLE_SECONDS action=none expect="" ;;
    refresh) list=hosts seconds=$REFRESH_SECONDS action=refresh expect=send_list.php ;;
    stall) list=stall seconds=$STALL_SECONDS action=refresh expect=send_list.php ;;
    hosted) seconds=$HOSTED_SECONDS action=host expect=refresh_game.php ;;
    *) echo "unknown scenario $scenario" >&2; exit 2 ;;
    esac

    python3 "$here/lobby.py" --port-file "$dir/port" --log "$dir/lobby.log" --title "$title" \
        --list "$list" --keepalive-delay-ms "$KEEPALIVE_DELAY_MS" &
    local lobby=$!
    for _ in $(seq 100); do
        [ -s "$dir/port" ] && break
        sleep 0.1
    done
    printf '[General]\nGamePath=%s\n' "$TESTGAME" >"$dir/config/SkarnelNet/SkarnelNet.ini"

    env -u WAYLAND_DISPLAY -u SESSION_MANAGER QT_QPA_PLATFORM=xcb \
        HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir/run" TMPDIR="$dir/tmp" \
        SKARNELNET_LOBBY_URL="http://127.0.0.1:$(cat "$dir/port")/skarnel/" \
        SKARNEL_TESTGAME_RECORD="$dir/game" SKARNEL_TESTGAME_SECONDS=$((HOSTED_SECONDS + 30)) \
        "$client" >"$dir/client.log" 2>&1 &
    local pid=$!

    local window
    window=$("$work/wmping" --title "$title" --find-only --find-seconds 30) || true
    local result
    if [ -z "$window" ]; then
        result="no_window=1"
    else
        sleep 1 # the show sequence's requests are over by now
        "$work/wmping" --title "$title" --seconds "$seconds" --samples "$dir/samples" \
            >"$dir/wmping.out" &
        local meter=$!
        sleep 0.3
        # Button centres in the window's fixed layout.
        case $action in
        refresh) xdotool mousemove --window "$window" 68 23 click 1 ;;
        host) xdotool mousemove --window "$window" 49 296 click 1 ;;
        esac
        if [ -n "${SCREENSHOTS:-}" ] && [ "$action" != none ]; then
            # What the user sees while the work runs.
            sleep 0.5
            import -window "$window" "$SCREENSHOTS/$label-$scenario.png" 2>/dev/null || true
        fi
        wait "$meter" || true
        result=$(cat "$dir/wmping.out")
        if [ -n "$expect" ] && ! grep -q " $expect\$" "$dir/lobby.log"; then
            result="$result missed=$expect"
        fi
    fi
    stop_pid "$pid"
    if [ -s "$dir/game" ]; then
        kill "$(sed -n 's/^pid://p' "$dir/game")" 2>/dev/null || true
    fi
    stop_pid "$lobby"
    echo "$scenario $label $result" >>"$work/results"
    echo "  $label $scenario: $result" >&2
}

if [ "${1:-}" = "--inside" ]; then
    shift
    inside "$@"
    exit 0
fi

[ $# -ge 1 ] || { sed -n '2,31p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
extra=()
if [ -n "${SCREENSHOTS:-}" ]; then
    mkdir -p "$SCREENSHOTS"
    SCREENSHOTS=$(cd "$SCREENSHOTS" && pwd)
    export SCREENSHOTS
    extra=(imagemagick)
fi
"$project/scripts/install-deps.sh" xvfb xdotool libxcb1-dev pkg-config iproute2 python3 "${extra[@]}"

clients=()
n=0
for argument in "$@"; do
    n=$((n + 1))
    if [[ $argument == *=* ]]; then
        label=${argument%%=*}
        path=${argument#*=}
    else
        label="client$n"
        path=$argument
    fi
    [ -x "$path" ] || { echo "not an executable: $path" >&2; exit 2; }
    clients+=("$label=$(cd "$(dirname "$path")" && pwd)/$(basename "$path")")
done
if [ -z "${TESTGAME:-}" ]; then
    first=${clients[0]#*=}
    TESTGAME=$(dirname "$(dirname "$first")")/tools/skarnel-testgame
fi
[ -x "$TESTGAME" ] || { echo "no test game at $TESTGAME; set TESTGAME" >&2; exit 2; }
export TESTGAME title scenarios

work=$(mktemp -d)
[ -z "${KEEP_WORK:-}" ] || echo "work folder: $work" >&2
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
cc -O2 -Wall -Wextra -o "$work/wmping" "$here/wmping.c" $(pkg-config --cflags --libs xcb)
: >"$work/results"

# A network namespace of our own: root makes a plain one, anyone else a user
# namespace that maps them to root inside it.
unshare_flags=(-n)
[ "$(id -u)" -eq 0 ] || unshare_flags=(-r -n)
echo "Measuring (${scenarios// /, }) for: ${clients[*]%%=*}" >&2
unshare "${unshare_flags[@]}" -- "$0" --inside "$work" "${clients[@]}"

python3 - "$work/results" <<'PY'
import sys
rows = []
for line in open(sys.argv[1]):
    scenario, label, *fields = line.split()
    values = dict(f.split("=", 1) for f in fields)
    rows.append((scenario, label, values))
labels = list(dict.fromkeys(label for _, label, _ in rows))
scenarios = list(dict.fromkeys(s for s, _, _ in rows))
table = {(s, l): v for s, l, v in rows}
print("%-8s %-10s %7s %9s %10s %10s  %s" % ("scenario", "client", "pings", "answered", "p99 ms", "max ms", "note"))
for s in scenarios:
    for l in labels:
        v = table.get((s, l), {})
        note = " ".join("%s=%s" % (k, x) for k, x in v.items()
                        if k not in ("pings", "answered", "p50_ms", "p99_ms", "max_ms"))
        print("%-8s %-10s %7s %9s %10s %10s  %s" % (s, l, v.get("pings", "-"), v.get("answered", "-"),
              v.get("p99_ms", "-"), v.get("max_ms", "-"), note))
if len(labels) > 1:
    base = labels[0]
    print("\nratios against %s (lower is better):" % base)
    for s in scenarios:
        b = table.get((s, base), {})
        for l in labels[1:]:
            v = table.get((s, l), {})
            try:
                print("%-8s %-10s p99 x%.3f  max x%.3f" % (s, l,
                      float(v["p99_ms"]) / float(b["p99_ms"]), float(v["max_ms"]) / float(b["max_ms"])))
            except (KeyError, ZeroDivisionError):
                print("%-8s %-10s n/a" % (s, l))
PY
