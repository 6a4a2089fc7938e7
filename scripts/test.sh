#!/usr/bin/env bash
# One command on a fresh machine: installs what is missing, builds, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

# Every C++ file stays as .clang-format lays it out (scripts/format.sh applies it).
bash scripts/format.sh --check

# ccache keeps compiled objects across runs, so a second run after a small
# change rebuilds little.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths are taken relative to the clone, so every clone on this machine
  # shares the cache, wherever it is.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
fi

build=${OSTRELL_BUILD_DIR:-$root/build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j2

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j2 --timeout 300

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (skip with OSTRELL_SANITIZERS=0 for a quicker local run).
if [ "${OSTRELL_SANITIZERS:-1}" = 1 ]; then
  asan=${OSTRELL_ASAN_BUILD_DIR:-$root/build-asan}
  cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DOSTRELL_SANITIZE=ON -DOSTRELL_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build "$asan" -j2
  # Qt and the font libraries keep some allocations for the process's life.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$asan" --output-on-failure -j2 --timeout 600
fi

# The libFuzzer targets, each for a bounded time (OSTRELL_FUZZ_SECONDS, default
# 30; skip with OSTRELL_FUZZ=0).
if [ "${OSTRELL_FUZZ:-1}" = 1 ]; then
  bash scripts/fuzz.sh
fi

# The Windows console uploader: cross-build and run under wine.
if [ -f scripts/check-trosset-windows.sh ]; then
  bash scripts/check-trosset-windows.sh
fi
