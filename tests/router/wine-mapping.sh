#!/usr/bin/env bash
# The Windows build's port mapping, under Wine, through the test router:
# router_probe.exe maps a TCP port from the home namespace (by UPnP: miniupnpd
# runs with NAT-PMP off), the outside host connects to 203.0.113.1 and
# reaches it, and the probe removes the mapping. Then host_probe.exe hosts
# the Windows stand-in game with that port through the client's HostSession:
# the router forwards it before the game starts, the outside host reaches
# the game, and the game's end takes the forwarding away.
#
#   wine-mapping.sh <router_probe.exe> <miniupnpd cache folder> <host_probe.exe> <stand-in game.exe>
#
# Wine opens its sockets in its wineserver, so a wineserver of its own (in a
# private prefix) runs inside the home namespace. Exits 77 (skipped) where no
# namespace can be made. Needs SKARNEL_QT_BIN, as cmake/wine-run.sh does.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
probe=$1
cache=$2
host_probe=$3
game=$4

if [ "${SKARNEL_ROUTER_HOME:-}" != 1 ]; then
    if [ "$(id -u)" -ne 0 ] || ! unshare --net true 2>/dev/null; then
        echo "no network namespace can be made here: skipped"
        exit 77
    fi
    miniupnpd="$("$here/test-router.sh" build "$cache")"
    exec unshare --net --fork env SKARNEL_ROUTER_HOME=1 SKARNEL_MINIUPNPD="$miniupnpd" "$0" "$@"
fi

# In the home namespace from here on. The router's and the outside host's
# namespaces are held by processes that end with this script, however it ends.
router_script="$here/test-router.sh"
folder="$(mktemp -d "${TMPDIR:-/tmp}/skarnel-wine-router.XXXXXX")"
pids=()
finish() {
    WINEPREFIX="$folder/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
    [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$folder"
}
trap finish EXIT
setpriv --pdeathsig KILL unshare --net sleep 600 &
router=$!
pids+=("$router")
setpriv --pdeathsig KILL unshare --net sleep 600 &
outside=$!
pids+=("$outside")
# Until both have their namespace.
for pid in "$router" "$outside"; do
    for _ in $(seq 50); do
        [ "$(readlink "/proc/$pid/ns/net")" != "$(readlink /proc/$$/ns/net)" ] && break
        sleep 0.1
    done
done
"$router_script" up $$ "$router" "$outside"
"$router_script" config "$router" "$folder" no yes
setpriv --pdeathsig KILL "$router_script" serve "$router" "$SKARNEL_MINIUPNPD" "$folder" >"$folder/miniupnpd.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do
    grep -q 'HTTP listening on port' "$folder/miniupnpd.log" && break
    sleep 0.1
done

export WINEPREFIX="$folder/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1

fail() {
    echo "FAIL: $*" >&2
    cat "$folder/miniupnpd.log" >&2
    exit 1
}
# A "mapped" or "forwarded" line: by UPnP, by the router, to port 7777
# outside, and the router's rule that forwards it here.
expect_forwarded() { # what line
    local protocol by external taken rules
    read -r _ protocol by external taken <<<"$2"
    [ "$protocol $by $external" = "upnp 192.0.2.1 203.0.113.1:7777" ] || fail "$1 as: $2"
    echo "$1 in $taken ms"
    rules="$("$router_script" mappings "$router")"
    echo "router: $rules"
    grep -qF 'dport 7777 dnat ip to 192.0.2.10:7777' <<<"$rules" || fail "no forwarding rule on the router"
}

coproc PROBE { sh "$here/../../cmake/wine-run.sh" "$probe" 7777/tcp 2>&1; }
pids+=("$PROBE_PID")
steps=()
while read -r -t 60 line <&"${PROBE[0]}"; do
    line="${line%$'\r'}"
    echo "router_probe: $line"
    case "$line" in
    mapped*)
        steps+=(mapped)
        expect_forwarded mapped "$line"
        nsenter --target "$outside" --net bash -c 'exec 3<>/dev/tcp/203.0.113.1/7777 && echo hello >&3' \
            || fail "the outside host could not connect to 203.0.113.1:7777"
        ;;
    "reached from 203.0.113.50") steps+=(reached) ;;
    "removed 0")
        steps+=(removed)
        break
        ;;
    *) fail "unexpected: $line" ;;
    esac
done
[ "${steps[*]}" = "mapped reached removed" ] || fail "steps seen: ${steps[*]}"
[ -z "$("$router_script" mappings "$router")" ] || fail "the rule is still on the router"
echo "mapped, reached from outside and removed under Wine"

# The same through the client's host session, with the stand-in game
# listening on the port; its stop file is how the player quits.
stop_file="$folder/stop"
coproc HOST {
    SKARNEL_TESTGAME_LISTEN=7777/tcp SKARNEL_TESTGAME_STOP_FILE="Z:${stop_file//\//\\}" \
        sh "$here/../../cmake/wine-run.sh" "$host_probe" "Z:$game" 7777/tcp 2>&1
}
pids+=("$HOST_PID")
steps=()
while read -r -t 60 line <&"${HOST[0]}"; do
    line="${line%$'\r'}"
    echo "host_probe: $line"
    case "$line" in
    forwarded*)
        steps+=(forwarded)
        expect_forwarded forwarded "$line"
        ;;
    hosting)
        steps+=(hosting)
        # The stand-in takes the connection and closes it: the read ends
        # in order, where a port nobody listens on refuses it. Under Wine the
        # game opens its port a while after it was started.
        reached=
        for _ in $(seq 150); do
            if nsenter --target "$outside" --net timeout 5 bash -c \
                'exec 3<>/dev/tcp/203.0.113.1/7777 && cat <&3 >/dev/null' 2>/dev/null; then
                reached=1
                break
            fi
            sleep 0.2
        done
        [ -n "$reached" ] || fail "the outside host did not reach the game through 203.0.113.1:7777"
        : >"$stop_file"
        ;;
    removed)
        steps+=(removed)
        break
        ;;
    "not forwarded"* | failed | "timed out") fail "host_probe: $line" ;;
    *) ;; # the stand-in's own line
    esac
done
[ "${steps[*]}" = "forwarded hosting removed" ] || fail "host steps seen: ${steps[*]}"
[ -z "$("$router_script" mappings "$router")" ] || fail "the game's rule is still on the router"
echo "hosted through the router, reached from outside and removed under Wine"
