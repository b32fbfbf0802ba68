#!/usr/bin/env bash
# Builds the analysis tests with ThreadSanitizer into build-tsan/ and runs the parallel contour
# generation tests (with polygons and the depression test) under it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=build-tsan
cmake -S . -B "$build" -G Ninja -DVELK_WERROR=ON -DVELK_TSAN=ON -DVELK_BUILD_BENCH=OFF -DVELK_BUILD_EXAMPLES=OFF \
    >/dev/null
cmake --build "$build" --target analysis_tests
# Randomised address-space layout can defeat the sanitizer's shadow mapping on recent kernels.
runner=()
command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null && runner=(setarch "$(uname -m)" -R)
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "${runner[@]}" "$build/bin/analysis_tests" \
    --gtest_filter='ContourGeneration.*Parallel*:ContourGeneration.ATask*:ContourGeneration.OutcomesAndStatuses*'
