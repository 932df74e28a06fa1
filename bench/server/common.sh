# Shared by the lobby benchmarks (sourced, with $here set to bench/server).

# find_lobby [path]: sets $lobby to the given skarnel-lobby, or to the first
# one built in a build folder of this checkout.
find_lobby() {
    lobby=${1:-}
    if [ -z "$lobby" ]; then
        for candidate in "$here"/../../build*/server/skarnel-lobby; do
            [ -x "$candidate" ] && lobby=$candidate && break
        done
    fi
    [ -x "$lobby" ] || { echo "usage: $0 path/to/skarnel-lobby" >&2; exit 2; }
}

# start_work: a scratch folder in $work; the processes whose ids are added to
# $pids are stopped, and the folder removed, when the script exits.
start_work() {
    work=$(mktemp -d)
    pids=()
    trap cleanup_work EXIT
}
cleanup_work() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}

# register_games base-url tokens-file: registers $games games in one curl run
# (one "<id> <token>" reply per line) and fails unless every one was accepted.
register_games() { # base-url tokens-file
    for i in $(seq "$games"); do
        printf 'url = "%s/add_game.php?ip_addr=10.%d.%d.%d&desc=Game%%20number%%20%d&pass=%d"\n' \
            "$1" $((i / 65536 % 256)) $((i / 256 % 256)) $((i % 256)) "$i" $((i % 2))
    done >"$work/add.curl"
    curl -s -K "$work/add.curl" -w '\n' >"$2"
    local live
    live=$(grep -cE '^[0-9]+ [0-9a-f]{32}$' "$2" || true)
    [ "$live" -eq "$games" ] || { echo "only $live of $games games registered" >&2; exit 1; }
}
