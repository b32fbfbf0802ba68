#!/usr/bin/env bash
# Builds the TIN, analysis and grid tests with ThreadSanitizer into build-tsan/ and runs the tests
# that read one surface from several threads: concurrent readers, and parallel contour generation
# with polygons and the depression test, on a TIN and on a grid. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build_dir=build-tsan
cmake -S . -B "$build_dir" -G Ninja -DVELK_WERROR=ON -DVELK_TSAN=ON -DVELK_BUILD_BENCH=OFF \
    -DVELK_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build_dir" --target tin_tests analysis_tests grid_tests VelkSurfaceRes
export TSAN_OPTIONS="halt_on_error=1 abort_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
"$build_dir/bin/tin_tests" --gtest_filter='TinConcurrentReads.*:TinStartIndex.Concurrent*'
"$build_dir/bin/analysis_tests" \
    --gtest_filter='ContourGeneration.*Parallel*:ContourGeneration.ATask*:ContourGeneration.OutcomesAndStatuses*'
"$build_dir/bin/grid_tests" --gtest_filter='GridContours.Parallel*:GridEnumerations.EveryReadWorks*'
