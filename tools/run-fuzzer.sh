#!/usr/bin/env bash
# Builds the stream reader fuzzers with clang and runs them side by side for a bounded time, each over its
# seed corpus. Each fuzzer logs into build-fuzz/fuzz-<target>.log; the log of one that finds something is shown.
# Usage: tools/run-fuzzer.sh [seconds] [tin|grid ...]   (defaults 60 and tin)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("${@:-tin}")
for target in "${targets[@]}"; do
    case "$target" in
    tin | grid) ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
    esac
done
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVELK_BUILD_FUZZERS=ON -DVELK_BUILD_TESTS=OFF \
    -DVELK_BUILD_BENCH=OFF -DVELK_BUILD_EXAMPLES=OFF >/dev/null
fuzzers=()
for target in "${targets[@]}"; do fuzzers+=("velk_${target}_stream_fuzzer"); done
cmake --build "$build" --target "${fuzzers[@]}"

pids=()
for target in "${targets[@]}"; do
    # A grid file costs a 64 KiB block for every record that starts one, so its inputs stay small.
    max_len=65536
    [ "$target" = grid ] && max_len=16384
    work="$build/fuzz-corpus-$target"
    mkdir -p "$work"
    "$build/bin/velk_${target}_stream_fuzzer" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=512 \
        -max_len="$max_len" "$work" "tests/fuzz/corpus/${target}_stream" > "$build/fuzz-$target.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    log="$build/fuzz-${targets[$i]}.log"
    if wait "${pids[$i]}"; then
        echo "${targets[$i]} fuzzer: $(grep -c '' "$log") log lines, no finding"
    else
        tail -n 60 "$log"
        echo "${targets[$i]} fuzzer: finding or failure (log above)"
        failed=1
    fi
done
exit "$failed"
