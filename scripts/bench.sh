#!/usr/bin/env bash
# Builds (optimised) and runs every benchmark program under bench/.
# Extra arguments go to each program, e.g. --benchmark_filter=Dump.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${OSTRELL_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2
export QT_QPA_PLATFORM=offscreen
for b in "$build"/bin/bench_*; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
