#!/bin/sh
# Builds the TIN reader fuzzer with clang and runs it for a bounded time over the seed corpus.
# Usage: tools/run-fuzzer.sh [seconds]   (default 60)
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVELK_BUILD_FUZZERS=ON -DVELK_BUILD_TESTS=OFF \
    -DVELK_BUILD_BENCH=OFF -DVELK_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target velk_tin_stream_fuzzer
work="$build/fuzz-corpus"
mkdir -p "$work"
"$build/bin/velk_tin_stream_fuzzer" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=512 \
    -max_len=65536 "$work" tests/fuzz/corpus/tin_stream
