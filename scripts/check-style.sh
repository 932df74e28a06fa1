#!/usr/bin/env bash
# Checks the style by machine, changing nothing:
#   - every C++ file in git is as the project's .clang-format writes it;
#   - the clang-tidy checks of .clang-tidy find nothing in the sources built
#     into build/ (its compile database).
#
#   scripts/check-style.sh [--format-only | --tidy-only] [build-dir]
#
# --format-only checks the format alone (seconds). --tidy-only runs clang-tidy
# alone (about eight minutes on two cores, over an existing build). CI runs
# both, the format before the tests and clang-tidy after the Linux build.
#
# Exits non-zero on any difference or finding, listing the files and the
# findings per check. To fix the format of a file: clang-format -i <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
format_only=0
tidy_only=0
if [ "${1:-}" = "--format-only" ]; then
    format_only=1
    shift
elif [ "${1:-}" = "--tidy-only" ]; then
    tidy_only=1
    shift
fi
build="${1:-build}"

# The installer runs only when a tool is missing.
tools=(clang-format)
[ "$format_only" -eq 1 ] || tools+=(clang-tidy run-clang-tidy)
for tool in "${tools[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        scripts/install-deps.sh clang-format clang-tidy
        break
    fi
done

status=0

if [ "$tidy_only" -eq 0 ]; then
    mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
    differing=()
    for file in "${sources[@]}"; do
        clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || differing+=("$file")
    done
    if [ ${#differing[@]} -gt 0 ]; then
        echo "clang-format: ${#differing[@]} of ${#sources[@]} files differ:"
        printf '  %s\n' "${differing[@]}"
        status=1
    else
        echo "clang-format: all ${#sources[@]} files as formatted"
    fi
fi

[ "$format_only" -eq 0 ] || exit "$status"

# The compile database comes with the build; configure it when missing.
if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
# Generated sources (moc, configured headers) must exist for the sources to parse.
cmake --build "$build" >/dev/null

command -v run-clang-tidy >/dev/null || { echo "clang-tidy: run-clang-tidy is missing" >&2; exit 1; }
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
# Only the project's own sources, never what the build generated.
run-clang-tidy -quiet -p "$build" -j "$(nproc)" \
    "^$root/(app|bench|common|gamelist|lobby|play|probe|router|server|session|tests|tools)/.*\.(c|cpp)$" \
    >"$log" 2>/dev/null || true
# Without colours, each finding once (a header's is reported by every file
# that includes it).
findings="$(sed -E 's/\x1b\[[0-9;]*m//g' "$log" \
    | grep -E '^/.*: (warning|error): .* \[[a-z0-9.,-]+\]$' | sort -u || true)"
if [ -n "$findings" ]; then
    echo "clang-tidy: $(printf '%s\n' "$findings" | wc -l) findings, per check:"
    printf '%s\n' "$findings" | sed -E 's/.*\[([^]]+)\]$/\1/' | sort | uniq -c | sort -rn
    echo
    printf '%s\n' "$findings"
    status=1
else
    echo "clang-tidy: no findings"
fi
exit $status
