#!/bin/sh
# no-leftover-processes.sh <build folder>
#
# Fails when a process started from a binary of the build folder (the lobby,
# the stand-in game, a test) still runs: no test may leave one behind. A
# process that is just ending gets a few seconds to go.
set -eu
build="$(realpath "$1")"

leftovers() {
    find /proc -mindepth 2 -maxdepth 2 -name exe -lname "$build/*" -printf '%h -> %l\n' 2>/dev/null
}

for _ in $(seq 100); do
    [ -z "$(leftovers)" ] && { echo "no process of $build runs"; exit 0; }
    sleep 0.1
done
echo "still running after the tests:" >&2
leftovers >&2
exit 1
