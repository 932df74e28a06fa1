#!/usr/bin/env bash
# Builds and runs the ping benchmark: the batch probe, a loop of single pings
# and fping on the same hosts, printed as ratios against fping.
# Usage: bench/probe/run.sh [build-dir] [benchmark options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"
shift || true

scripts/install-deps.sh fping

[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target bench_ping -j2
# The benchmark makes its own network namespace, which takes root.
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
exec $sudo "$build/bench/probe/bench_ping" "$@"
