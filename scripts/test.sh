#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#
#   scripts/test.sh [--linux | --sanitize | --windows] [ctest arguments...]
#
# Without a choice, all three passes run one after the other (what CI runs),
# with the style checks (scripts/check-style.sh) around the first: the format
# before it, clang-tidy over its build after it.
#
# --linux builds into build and runs the tests there.
#
# --sanitize builds into build-asan with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the tests there. Any sanitizer report,
# also one from a program a test starts (the lobby, the stand-in game), fails
# the run.
#
# --windows cross-builds the Windows client, its tests and its installer
# (scripts/build-windows.sh) and runs them under Wine: in a private Wine
# prefix made for the run, with one wineserver kept up for all of them, in a
# network namespace of their own where 10.78.0.0/24 is routed into lo and
# never answers (tests/windows/support/SilentNetwork.h). Where no namespace
# can be had, the cases that need it skip.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
--linux | --sanitize | --windows | --windows-tests) ;;
*)
    scripts/check-style.sh --format-only
    scripts/test.sh --linux "$@"
    scripts/check-style.sh --tidy-only build
    scripts/test.sh --sanitize "$@"
    exec scripts/test.sh --windows "$@"
    ;;
esac

sanitize=0
if [ "${1:-}" = "--linux" ]; then
    shift
elif [ "${1:-}" = "--sanitize" ]; then
    sanitize=1
    shift
fi

# The Wine half runs inside the namespace --windows made, after the build.
[ "${1:-}" = "--windows-tests" ] || scripts/install-deps.sh

if [ "${1:-}" = "--windows" ]; then
    shift
    scripts/build-windows.sh
    # Wine sends ICMP echoes from its own service processes: the namespace
    # must hold the wineserver and everything it starts.
    netns=(unshare --net)
    [ "$(id -u)" -eq 0 ] || netns=(unshare --map-root-user --net)
    if "${netns[@]}" true 2>/dev/null; then
        exec "${netns[@]}" env SKARNEL_WINE_NETNS=1 "$0" --windows-tests "$@"
    fi
    echo "test.sh: no network namespace here; the cases that need a silent host skip" >&2
    exec "$0" --windows-tests "$@"
fi

if [ "${1:-}" = "--windows-tests" ]; then
    shift
    if [ "${SKARNEL_WINE_NETNS:-}" = 1 ]; then
        ip link set lo up
        ip route add 10.78.0.0/24 dev lo
        export SKARNEL_SILENT_NETWORK=1
    fi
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
fi

if [ "$sanitize" -eq 0 ]; then
    scripts/build.sh
    ctest --test-dir build --output-on-failure "$@"
    exit 0
fi

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
[ -f build-asan/build.ninja ] || cmake -S . -B build-asan -G Ninja \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags"
cmake --build build-asan

reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:log_path=$reports/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
status=0
ctest --test-dir build-asan --output-on-failure "$@" || status=$?
if grep -qsE "ERROR: |runtime error" "$reports"/*; then
    echo "Sanitizer reports:" >&2
    cat "$reports"/* >&2
    status=1
fi
exit "$status"
