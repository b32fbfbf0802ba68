#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
# With VELK_SANITIZE=ON it builds into build-sanitize/ with AddressSanitizer and UBSan instead, without the
# benchmarks it would not run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
sanitize=${VELK_SANITIZE:-OFF}
build_dir=build
bench=ON
if [ "$sanitize" = ON ]; then build_dir=build-sanitize; bench=OFF; fi
cmake -S . -B "$build_dir" -G Ninja -DVELK_WERROR=ON -DVELK_SANITIZE="$sanitize" -DVELK_BUILD_BENCH="$bench" >/dev/null
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
