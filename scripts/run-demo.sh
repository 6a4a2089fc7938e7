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
cmake --build "$build" -j2 --target Ostrell board-simulator check-service-simulator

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

# The check service of the Wireless page's checks, simulated on this machine:
# HTTPS on 127.0.0.1 with a certificate of a CA made for this run, and the
# internet probe. The simulated Pelorn's device is known with its last value
# on time, and the gateway A840411D2F8C4150 was heard 10 s ago.
service="$build/bin/check-service-simulator"
bash tools/check-service-simulator/make-certificates.sh "$work/certificates"
mkfifo "$work/service.ctl"
eval "exec $fd<>\"\$work/service.ctl\""
service_fd=$fd
fd=$((fd + 1))
export OSTRELL_CHECK_TOKEN=$(head -c 30 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 40)
"$service" --cert "$work/certificates/server.pem" --key "$work/certificates/server.key" \
  <"$work/service.ctl" >"$work/service.out" 2>"$work/service.err" &
pids+=($!)
for _ in $(seq 100); do
  if grep -q '^PROBE-PORT ' "$work/service.out" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if ! grep -q '^PROBE-PORT ' "$work/service.out" 2>/dev/null; then
  echo "run-demo: the simulated check service did not start:" >&2
  cat "$work/service.err" >&2
  exit 1
fi
printf 'device 0011223344556677 on-time\ngateway A840411D2F8C4150 10\n' >&"$service_fd"
export OSTRELL_CHECK_URL="https://127.0.0.1:$(sed -n 's/^HTTPS //p' "$work/service.out")/prod/iot/checkRoad"
export OSTRELL_PROBE_URL="http://127.0.0.1:$(sed -n 's/^PROBE-PORT //p' "$work/service.out")/"
export OSTRELL_CHECK_CA_FILE="$work/certificates/ca.pem"
echo "Simulated check service: $OSTRELL_CHECK_URL (gateway EUI to check: A840411D2F8C4150)"

echo "Simulated boards: PELORN / $work/board1-pelorn, CARVET / $work/board2-carvet"
echo "Select a board in the list and press Connect. Close the window to stop the demo."
"$ostrell" "$@"
