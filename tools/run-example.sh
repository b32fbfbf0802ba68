#!/usr/bin/env bash
# Installs what is missing, builds the library and runs the example program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DVELK_WERROR=ON >/dev/null
cmake --build build --target velk_example
build/bin/velk_example "$@"
