#!/usr/bin/env bash
# Runs the Windows build's tests (build-win64, made by scripts/build-windows.sh)
# under Wine, then checks its installer:
#
#   tests/windows/run.sh [ctest arguments...]
#
# in a private Wine prefix made for the run, with one wineserver kept up for
# all of them, in a network namespace of their own where 10.78.0.0/24 is
# routed into lo and never answers (tests/support/SilentNetwork_win.cpp).
# Where no namespace can be had, the cases that need it skip.
# scripts/test.sh --windows builds and then runs this.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here/../.."

# Wine sends ICMP echoes from its own service processes: the namespace must
# hold the wineserver and everything it starts, so the whole run goes in.
case "${SKARNEL_WINE_NETNS:-}" in
1)
    ip link set lo up
    ip route add 10.78.0.0/24 dev lo
    export SKARNEL_SILENT_NETWORK=1
    ;;
0) ;;
*)
    netns=(unshare --net)
    [ "$(id -u)" -eq 0 ] || netns=(unshare --map-root-user --net)
    if "${netns[@]}" true 2>/dev/null; then
        exec "${netns[@]}" env SKARNEL_WINE_NETNS=1 "$here/run.sh" "$@"
    fi
    echo "run.sh: no network namespace here; the cases that need a silent host skip" >&2
    export SKARNEL_WINE_NETNS=0
    ;;
esac

prefix="$(mktemp -d "${TMPDIR:-/tmp}/skarnel-wine.XXXXXX")"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
finish() {
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
    rm -rf "$prefix"
}
trap finish EXIT
"$wineserver" -p
"$wine" wineboot -i >/dev/null 2>&1
# Windows without a display: Wine's null driver (the tests run offscreen),
# taken up by the desktop process only when Wine starts anew.
"$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
"$wineserver" -k
"$wineserver" -w
# A cold Wine start costs seconds, a warm one a fraction: one server for
# all, warmed up before the first test.
"$wineserver" -p
timeout 120 "$wine" cmd /c exit >/dev/null 2>&1 || timeout 120 "$wine" cmd /c exit >/dev/null 2>&1
status=0
ctest --test-dir build-win64 --output-on-failure "$@" || status=$?
tests/windows/check-installer.sh dist/SkarnelNet-*-setup.exe || status=1
exit "$status"
