#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the core library instrumented as
# well, so the fuzzer learns from the parsers) and runs every target for a
# bounded time from its committed seeds in fuzz/corpus/<target>.
#   OSTRELL_FUZZ_SECONDS     seconds per target (default 20)
#   OSTRELL_FUZZ_JOBS        targets run at once (default 2)
#   OSTRELL_FUZZ_BUILD_DIR   build folder (default build-fuzz)
#   OSTRELL_FUZZ_NO_SEEDS=1  start from an empty corpus
# The corpus a run grows lives in a temporary folder and is thrown away. A
# finding fails the run; its input and log are kept and their folder named.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build=${OSTRELL_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${OSTRELL_FUZZ_SECONDS:-20}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths are taken relative to the clone, so every clone on this machine
  # shares the cache, wherever it is.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DOSTRELL_BUILD_FUZZ=ON \
  -DOSTRELL_BUILD_GUI=OFF -DOSTRELL_BUILD_TESTS=OFF -DOSTRELL_BUILD_BENCH=OFF >/dev/null
targets=()
for source in fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build" -j2 --target "${targets[@]}"

work=$(mktemp -d)

# One target: its summary line on success; on a finding, its log's tail and a
# non-zero status.
fuzz_one() {
  local target=$1
  local corpus="$work/$target"
  mkdir -p "$corpus"
  local seeds=()
  if [ "${OSTRELL_FUZZ_NO_SEEDS:-0}" != 1 ] && [ -d "fuzz/corpus/$target" ]; then
    seeds=("fuzz/corpus/$target")
  fi
  local log="$work/$target.log"
  # Qt 5.15's JSON parser leaks the first value of a repeated key inside
  # QtCore (an unnamed internal frame, so no suppression can name it); leak
  # checks stay on for every other target and in the sanitizer test suite.
  local asan_options=abort_on_error=1
  case "$target" in
    fuzz_check_service_reply | fuzz_config_file) asan_options+=:detect_leaks=0 ;;
  esac
  # New inputs go to the first folder only: the committed seeds are read, never written.
  if ASAN_OPTIONS=$asan_options UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$work/$target-" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    local done_line edges runs inputs from
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE ' "$log" | tail -n 1 || true)
    edges=$(sed -nE 's/.* cov: ([0-9]+) .*/\1/p' <<<"$done_line")
    runs=$(sed -nE 's/^stat::number_of_executed_units: +([0-9]+)/\1/p' "$log")
    inputs=$(sed -nE 's/.* corp: ([0-9]+)\/.*/\1/p' <<<"$done_line")
    from=$([ ${#seeds[@]} = 0 ] && echo "without seeds" || echo "from seeds")
    echo "fuzz: $target: cov: ${edges:-?} edges, ${runs:-?} runs, ${inputs:-?} inputs, ${seconds} s $from"
  else
    echo "fuzz: $target failed; its input and log are in $work" >&2
    tail -n 40 "$log" >&2
    return 1
  fi
}

# Targets run side by side, one per core (OSTRELL_FUZZ_JOBS, default 2).
jobs=${OSTRELL_FUZZ_JOBS:-2}
failed=0
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

if [ "$failed" = 0 ]; then
  rm -rf "$work"
fi
exit "$failed"
