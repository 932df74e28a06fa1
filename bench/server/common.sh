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
