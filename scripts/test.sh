#!/usr/bin/env bash
# One command on a fresh machine: installs what is missing, builds, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

build=${OSTRELL_BUILD_DIR:-$root/build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300

# The Windows console uploader: cross-build and run under wine.
if [ -f scripts/check-trosset-windows.sh ]; then
  bash scripts/check-trosset-windows.sh
fi
