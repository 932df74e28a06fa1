#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#
#   scripts/test.sh [--quick | --linux | --sanitize | --windows] [ctest arguments...]
#
# Without a choice, all three passes below run one after the other (what CI
# runs), with the style checks (scripts/check-style.sh) around the first: the
# format before it, clang-tidy over its build after it.
#
# --quick builds into build and runs the tests there, and nothing more: no
# package is installed and no style is checked. The loop while developing.
#
# --linux does the same after installing what is missing.
#
# --sanitize builds into build-asan with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the tests there. Any sanitizer report,
# also one from a program a test starts (the lobby, the stand-in game), fails
# the run.
#
# --windows cross-builds the Windows client, its tests and its installer
# (scripts/build-windows.sh) and runs them under Wine (tests/windows/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-}"
case "$mode" in
--quick | --linux | --sanitize | --windows) shift ;;
*)
    scripts/check-style.sh --format-only
    scripts/test.sh --linux "$@"
    scripts/check-style.sh --tidy-only build
    scripts/test.sh --sanitize "$@"
    exec scripts/test.sh --windows "$@"
    ;;
esac

if [ "$mode" = "--windows" ]; then
    scripts/build-windows.sh # installs what it needs
    exec tests/windows/run.sh "$@"
fi

[ "$mode" = "--quick" ] || scripts/install-deps.sh

if [ "$mode" != "--sanitize" ]; then
    scripts/build.sh
    exec ctest --test-dir build --output-on-failure "$@"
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
