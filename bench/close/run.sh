#!/usr/bin/env bash
# How long the client takes to end after a close request with nothing hosted:
# the client runs under Xvfb (with openbox) against the bundled lobby, and
# tests/support/close_request.cpp sends WM_DELETE_WINDOW as soon as the window
# shows; the time runs from that request to the process's end. Given several
# clients (main's build and a new one, say), each is measured in the same
# session, and the figures after the first are also printed as ratios to it.
#
# Usage: bench/close/run.sh [label=]path/to/skarnelnet ...
#   e.g. run.sh before=/work/main/build/app/skarnelnet after=build/app/skarnelnet
# Environment: RUNS (10), TITLE ("SkarnelNet v.1.3"), BUILD (build: where the
# lobby and the close-request helper are).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD:-build}"
runs="${RUNS:-10}"
title="${TITLE:-SkarnelNet v.1.3}"
request="$build/tests/app/skarnel-close-request"
[ $# -gt 0 ] || { echo "usage: $0 [label=]path/to/skarnelnet ..." >&2; exit 2; }
[ -x "$request" ] || { echo "build $request first" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/skarnel-close.XXXXXX")"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)
"$request" --window-manager

port=$((20000 + RANDOM % 20000))
"$build/server/skarnel-lobby" --listen 127.0.0.1 --port "$port" --db "$work/lobby.db" \
    >"$work/lobby.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.05; done

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
export SKARNELNET_LOBBY_URL="http://127.0.0.1:$port/skarnel/" QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

first=""
for argument in "$@"; do
    label="${argument%%=*}"; client="${argument#*=}"
    [ "$label" != "$argument" ] || label="$(basename "$(dirname "$(dirname "$client")")")"
    times=()
    for _ in $(seq "$runs"); do
        "$client" >/dev/null 2>&1 &
        pid=$!
        "$request" "$title" >/dev/null
        start=$(date +%s%N)
        while kill -0 "$pid" 2>/dev/null; do sleep 0.002; done
        wait "$pid" || true
        times+=($(( ($(date +%s%N) - start) / 1000000 )))
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
    longest=$(printf '%s\n' "${times[@]}" | sort -n | tail -1)
    line="$label: exit after close median ${median} ms, longest ${longest} ms ($runs runs)"
    if [ -z "$first" ]; then
        first=$median
    else
        line+=", median $(awk -v a="$median" -v b="$first" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')x the first"
    fi
    echo "$line"
done
