#!/usr/bin/env bash
# Runs the module host on copies of the module and the engine in a folder without libVelkSurfaceRes.so:
# the engine must start without it and its texts must then fail to load.
set -euo pipefail
host=$1 module=$2 engine=$3
folder=$(mktemp -d "${TMPDIR:-/tmp}/velk-module.XXXXXX")
trap 'rm -rf "$folder"' EXIT
cp "$module" "$folder/"
cp -P "$(dirname "$engine")"/libVelkSurface.so* "$folder/"
"$host" "$folder/$(basename "$module")" no-texts
