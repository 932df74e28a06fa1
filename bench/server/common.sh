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

# free_port: a TCP port that is free on 127.0.0.1 now.
free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# start_nginx name server-block: nginx on its own prefix ($work/<name>), in
# the foreground, with this server block; its pid in $nginx_pid and $pids.
start_nginx() { # name server-block
    mkdir -p "$work/$1/logs"
    cat >"$work/$1/nginx.conf" <<CONF
worker_processes auto;
worker_rlimit_nofile 16384;
pid $work/$1/nginx.pid;
error_log $work/$1/error.log;
events { worker_connections 8192; }
http {
    default_type text/html;
    access_log off;
    client_body_temp_path $work/$1/body;
    proxy_temp_path $work/$1/proxy;
    fastcgi_temp_path $work/$1/fastcgi;
    uwsgi_temp_path $work/$1/uwsgi;
    scgi_temp_path $work/$1/scgi;
    $2
}
CONF
    nginx -p "$work/$1" -c "$work/$1/nginx.conf" -e "$work/$1/error.log" -g 'daemon off;' &
    nginx_pid=$!
    pids+=("$nginx_pid")
}

# wait_for url: until something answers there, 10 s at most.
wait_for() { # url
    for _ in $(seq 100); do
        curl -s -o /dev/null "$1" && return 0
        sleep 0.1
    done
    echo "nothing answers at $1" >&2
    exit 1
}
