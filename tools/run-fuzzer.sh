#!/bin/sh
# Builds a stream reader fuzzer with clang and runs it for a bounded time over its seed corpus.
# Usage: tools/run-fuzzer.sh [seconds] [tin|grid]   (defaults 60 and tin)
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-60}"
target="${2:-tin}"
case "$target" in
tin) max_len=65536 ;;
# A grid file costs a 64 KiB block for every record that starts one, so inputs stay small.
grid) max_len=16384 ;;
*) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVELK_BUILD_FUZZERS=ON -DVELK_BUILD_TESTS=OFF \
    -DVELK_BUILD_BENCH=OFF -DVELK_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target "velk_${target}_stream_fuzzer"
work="$build/fuzz-corpus-$target"
mkdir -p "$work"
"$build/bin/velk_${target}_stream_fuzzer" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=512 \
    -max_len="$max_len" "$work" "tests/fuzz/corpus/${target}_stream"
