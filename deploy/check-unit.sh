#!/bin/sh
# check-unit.sh verify|command <unit file> <default settings file> <lobby executable>
#
# verify:  the lobby's systemd unit is well formed (systemd-analyze verify,
#          on a copy whose ExecStart names the lobby just built); exit 77
#          (skipped) without systemd-analyze.
# command: the lobby accepts the command line that the unit builds from the
#          default settings: run with it (on a free port, with a scratch
#          database) the lobby listens on the default address.
set -eu
mode="$1" unit="$2" defaults="$3" lobby="$4"
if [ "$mode" = verify ] && ! command -v systemd-analyze >/dev/null; then
    echo "systemd-analyze not found: skipped"
    exit 77
fi

scratch="$(mktemp -d)"
lobby_pid=""
cleanup() {
    [ -z "$lobby_pid" ] || kill "$lobby_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

if [ "$mode" = verify ]; then
    # Documentation= names a man page that is not installed here.
    sed "s|/usr/bin/skarnel-lobby|$lobby|" "$unit" >"$scratch/skarnel-lobby.service"
    systemd-analyze verify --man=no "$scratch/skarnel-lobby.service"
    echo "unit verified"
    exit 0
fi

exec_start="$(sed -n 's/^ExecStart=//p' "$unit")"
[ -n "$exec_start" ] || { echo "no ExecStart in $unit" >&2; exit 1; }
case "$exec_start" in
/usr/bin/skarnel-lobby\ *) ;;
*) echo "ExecStart does not start /usr/bin/skarnel-lobby: $exec_start" >&2; exit 1 ;;
esac
# shellcheck source=/dev/null
. "$(realpath "$defaults")"
expected_listen="$LISTEN"
# shellcheck disable=SC2034 # read by the eval below
PORT=0
command_line="$(printf '%s\n' "$exec_start" \
    | sed -e "s|^/usr/bin/skarnel-lobby|\"\$lobby\"|" -e "s|/var/lib/skarnel-lobby/|$scratch/|g")"
# exec: the job is the lobby itself, so that the clean-up ends it and no
# shell is left in between to be killed in its place.
eval "exec $command_line" >"$scratch/out" 2>"$scratch/err" &
lobby_pid=$!
for _ in $(seq 100); do
    grep -q "^listening on " "$scratch/out" && break
    kill -0 "$lobby_pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q "^listening on $expected_listen:" "$scratch/out"; then
    echo "the lobby did not listen on $expected_listen with: $exec_start" >&2
    cat "$scratch/out" "$scratch/err" >&2
    exit 1
fi
[ -e "$scratch/lobby.db" ] || { echo "no database at the unit's path" >&2; exit 1; }
echo "the unit's command line runs the lobby: $(cat "$scratch/out")"
