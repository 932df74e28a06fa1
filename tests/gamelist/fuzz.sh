#!/bin/sh
# Builds the list reply fuzzer with libFuzzer and sanitizers and runs it.
# Usage: fuzz.sh [seconds=60] [work dir=/tmp/skarnel-fuzz-gamelist]
set -eu
seconds=${1:-60}
work=${2:-/tmp/skarnel-fuzz-gamelist}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
gamelist="$root/gamelist"
mkdir -p "$work/corpus"
"$here/../../scripts/install-deps.sh" clang-14 libclang-rt-14-dev

clang++-14 -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined \
    -I"$root" $(pkg-config --cflags Qt6Core) \
    "$here/fuzz_gamelist.cpp" "$gamelist/GameListReply.cpp" "$gamelist/GameIdText.cpp" \
    $(pkg-config --libs Qt6Core) -o "$work/fuzz_gamelist"

# A few seeds in the shape of real replies.
printf 'a 1 p 0 d<BR>b 2 q 1 two words<BR>' > "$work/corpus/seed1"
printf 'h1 7 p1<BR>h2 $1F p2 1 desc<BR>\n' > "$work/corpus/seed2"
printf '<BR><BR>x  y<BR>' > "$work/corpus/seed3"

cd "$work"
exec ./fuzz_gamelist -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    corpus 2>&1 | tail -n 25
