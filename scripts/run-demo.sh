#!/usr/bin/env bash
# Opens Ostrell with two simulated boards in its device list: a Pelorn
# (PCB 3.7) and a Carvet (PCB 4.2), each on a pseudo-terminal. Installs what
# is missing and builds first. Boards really attached show up as well.
#
#   scripts/run-demo.sh [arguments for Ostrell]
#
# Environment: OSTRELL_BUILD_DIR (default: build). Closing Ostrell (or Ctrl-C)
# stops the simulated boards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Ostrell is a desktop program; say so now rather than fail after the build
# with a Qt platform error. An explicit QT_QPA_PLATFORM (e.g. offscreen) is
# the caller's choice and is respected.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'EOF'
run-demo: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).
Ostrell is a desktop program and needs a graphical session to show its window.
Run this command from a desktop terminal, or over SSH with X forwarding (ssh -X).
EOF
  exit 1
fi

bash scripts/install-deps.sh

build=${OSTRELL_BUILD_DIR:-$root/build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target Ostrell board-simulator

simulator="$build/bin/board-simulator"
ostrell="$build/bin/Ostrell"
for exe in "$simulator" "$ostrell"; do
  if [ ! -x "$exe" ]; then
    echo "run-demo: $exe was not built" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ostrell-demo.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# start_board <name> <kind> <pcb>: the board's port is $work/<name>. Its
# control input is a FIFO this script holds open, so the simulator also ends
# if this script is killed outright.
fd=3
start_board() {
  local name=$1 kind=$2 pcb=$3
  mkfifo "$work/$name.ctl"
  eval "exec $fd<>\"\$work/\$name.ctl\""
  "$simulator" --kind "$kind" --pcb "$pcb" --link "$work/$name" --quiet \
    <"$work/$name.ctl" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  fd=$((fd + 1))
  for _ in $(seq 100); do
    if grep -q '^PTY ' "$work/$name.out" 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  echo "run-demo: the simulated $kind board did not start:" >&2
  cat "$work/$name.err" >&2
  exit 1
}

# Names sort Pelorn first, so it is the board selected at start.
start_board board1-pelorn PELORN 3.7
start_board board2-carvet CARVET 4.2
export OSTRELL_VIRTUAL_PORTS="$work/board1-pelorn=239A:800C;$work/board2-carvet=239A:800E"

echo "Simulated boards: PELORN / $work/board1-pelorn, CARVET / $work/board2-carvet"
echo "Select a board in the list and press Connect. Close the window to stop the demo."
"$ostrell" "$@"
