#!/usr/bin/env bash
# Installs what is missing, builds, starts the bundled lobby on 127.0.0.1
# (unless SKARNELNET_LOBBY_URL names another one, or a lobby already listens
# on its port) and runs the client. The lobby started here stops with the client.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh

port="${SKARNEL_LOBBY_PORT:-8661}"
lobby_pid=""
stop_lobby() { [ -n "$lobby_pid" ] && kill "$lobby_pid" 2>/dev/null && wait "$lobby_pid" 2>/dev/null; true; }
trap stop_lobby EXIT INT TERM

lobby_listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

if [ -z "${SKARNELNET_LOBBY_URL:-}" ]; then
    export SKARNELNET_LOBBY_URL="http://127.0.0.1:$port/skarnel/"
    if ! lobby_listening; then
        data="${XDG_DATA_HOME:-$HOME/.local/share}/skarnelnet"
        mkdir -p "$data"
        build/server/skarnel-lobby --listen 127.0.0.1 --port "$port" --db "$data/lobby.db" \
            2>>"$data/lobby.log" >/dev/null &
        lobby_pid=$!
        for _ in $(seq 50); do lobby_listening && break; sleep 0.1; done
        lobby_listening || { echo "The lobby did not start; see $data/lobby.log" >&2; exit 1; }
    fi
fi

build/app/skarnelnet
