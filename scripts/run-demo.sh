#!/usr/bin/env bash
# Opens Ostrell with four simulated boards in its device list: two Pelorns
# (PCB 3.7), a Carvet (PCB 4.2) and a Sumbra (PCB 5.0), each on a
# pseudo-terminal. Installs what is missing and builds first. Boards really
# attached show up as well.
#
#   scripts/run-demo.sh [arguments for Ostrell]
#   scripts/run-demo.sh commission [arguments for ostrell-cli commission]
#
# The second form commissions the four boards at once from the command line
# instead (no display needed), with a configuration file per kind made for
# the demo; e.g. scripts/run-demo.sh commission --check --report /tmp/batch
#
# Environment: OSTRELL_BUILD_DIR (default: build). Closing Ostrell (or Ctrl-C)
# stops the simulated boards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# Ostrell is a desktop program; say so now rather than fail after the build
# with a Qt platform error. An explicit QT_QPA_PLATFORM (e.g. offscreen) is
# the caller's choice and is respected.
commission=0
if [ "${1:-}" = commission ]; then
  commission=1
  shift
fi
if [ $commission -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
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
# Every program the README's examples use next, ostrell-cli included.
cmake --build "$build" -j2 --target Ostrell ostrell-cli Trosset board-simulator check-service-simulator

simulator="$build/bin/board-simulator"
ostrell="$build/bin/Ostrell"
cli="$build/bin/ostrell-cli"
[ $commission -eq 1 ] && ostrell=$cli
for exe in "$simulator" "$ostrell" "$cli" "$build/bin/Trosset" "$build/bin/check-service-simulator"; do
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

# start_board <name> <kind> <pcb> [simulator options]: the board's port is
# $work/<name>. Its control input is a FIFO this script holds open, so the
# simulator also ends if this script is killed outright.
fd=3
start_board() {
  local name=$1 kind=$2 pcb=$3
  shift 3
  mkfifo "$work/$name.ctl"
  eval "exec $fd<>\"\$work/\$name.ctl\""
  "$simulator" --kind "$kind" --pcb "$pcb" --link "$work/$name" --quiet "$@" \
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
start_board board1-pelorn PELORN 3.7 --bootloader-link "$work/bootloader"
start_board board2-carvet CARVET 4.2 --dev-eui 70B3D57ED0000002
start_board board3-pelorn PELORN 3.7 --dev-eui 70B3D57ED0000003
start_board board4-sumbra SUMBRA 5.0 --dev-eui 70B3D57ED0000004
export OSTRELL_VIRTUAL_PORTS="$work/board1-pelorn=239A:800C;$work/board2-carvet=239A:800E"
OSTRELL_VIRTUAL_PORTS+=";$work/board3-pelorn=239A:800C;$work/board4-sumbra=239A:800A"
# The joins and test uplinks of the batch answer at once.
for name in board1-pelorn board2-carvet board3-pelorn board4-sumbra; do
  echo "wireless ok 0" >"$work/$name.ctl"
done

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
printf 'device 70B3D57ED000000%s on-time\n' 2 3 4 >&"$service_fd"
export OSTRELL_CHECK_URL="https://127.0.0.1:$(sed -n 's/^HTTPS //p' "$work/service.out")/prod/iot/checkRoad"
export OSTRELL_PROBE_URL="http://127.0.0.1:$(sed -n 's/^PROBE-PORT //p' "$work/service.out")/"
export OSTRELL_CHECK_CA_FILE="$work/certificates/ca.pem"
echo "Simulated check service: $OSTRELL_CHECK_URL (gateway EUI to check: A840411D2F8C4150)"

echo "Simulated boards: PELORN / $work/board1-pelorn, CARVET / $work/board2-carvet,"
echo "  PELORN / $work/board3-pelorn, SUMBRA / $work/board4-sumbra"


# Firmware update: images and the stand-in upload script in the programs
# folder next to Ostrell (taken away again at the end), the Pelorn's
# bootloader among the ports, and a slow flash so its progress shows. The
# double press on the Pelorn's reset button is a line typed here.
programs="$build/bin/addOns/programs"
demo_images=(Pelorn_main_37_v1.3-2-9f3c1aa.bin Pelorn_main_37_v1.1-0-1b2c3d4.bin Pelorn_main_36_v2.0-0-0.bin
  Carvet_main_42_v1.4-0-5e6f7a8.bin)
mkdir -p "$programs"
demo_files=()
for image in "${demo_images[@]}"; do
  if [ ! -e "$programs/$image" ]; then
    head -c 40000 /dev/urandom >"$programs/$image"
    demo_files+=("$programs/$image")
  fi
done
if [ ! -e "$programs/UploadProgram.sh" ]; then
  cp tools/fake-flash/UploadProgram.sh "$programs/UploadProgram.sh"
  demo_files+=("$programs/UploadProgram.sh")
fi
remove_demo_files() {
  rm -f "${demo_files[@]}"
  cleanup
}
trap remove_demo_files EXIT
export OSTRELL_VIRTUAL_PORTS="$OSTRELL_VIRTUAL_PORTS;$work/bootloader=2341:004D"
export FAKE_FLASH_SCENARIO=${FAKE_FLASH_SCENARIO:-slow}

if [ $commission -eq 1 ]; then
  # A configuration file per kind, as Save config writes them.
  channel() {
    printf '{"configNumber":-1,"channel":%s,"type":2,"rawUnit":%s,"category":0,"powerSupply":%s,' "$1" "$2" "$3"
    printf '"conversionType":%s,"conversionUnit":%s,' "$4" "$5"
    printf '"equation":{"a":"0","b":"0","c":"0","d":"0"},"extraParameters":[]}'
  }
  config_file() { # kind pcb period channels...
    local kind=$1 pcb=$2 period=$3
    shift 3
    local IFS=,
    printf '{"format":"Ostrell board configuration","formatVersion":1,"boardKind":"%s",' "$kind"
    printf '"pcbRevision":"%s","acquisitionPeriodMinutes":%s,"channels":[%s]}\n' "$pcb" "$period" "$*"
  }
  config_file PELORN 3.7 60 "$(channel 1 6 4 0 6)" "$(channel 2 6 4 0 6)" >"$work/bridge-pelorn.json"
  config_file CARVET 4.2 120 "$(channel 1 4 0 3 7)" >"$work/bridge-carvet.json"
  echo "Configuration files: $work/bridge-pelorn.json, $work/bridge-carvet.json"
  echo "Firmware images (for --programs): $programs"
  status=0
  "$cli" commission --config "PELORN=$work/bridge-pelorn.json" --config "CARVET=$work/bridge-carvet.json" "$@" ||
    status=$?
  exit $status
fi

echo "Select a board in the list and press Connect. Close the window to stop the demo."
echo "Update program: the Pelorn runs firmware 1.2; $programs holds 1.3 for it."
echo "  type b and Enter here to press the Pelorn's reset button twice (it enters its bootloader)"
echo "  type r and Enter to bring it back from the bootloader, running 1.3"
"$ostrell" "$@" &
ostrell_pid=$!
pids+=("$ostrell_pid")
while kill -0 "$ostrell_pid" 2>/dev/null; do
  status=0
  read -r -t 1 line || status=$?
  # A time-out (status above 128) reads again; with no input left, just wait.
  if [ "$status" -ne 0 ]; then
    [ "$status" -gt 128 ] || sleep 1
    continue
  fi
  case $line in
    b) echo "bootloader enter" >"$work/board1-pelorn.ctl" && echo "run-demo: the Pelorn is in its bootloader" ;;
    r) echo "bootloader leave v1.3-2-9f3c1aa" >"$work/board1-pelorn.ctl" &&
      echo "run-demo: the Pelorn is back (1.3); Refresh list, then Connect" ;;
    *) echo "run-demo: type b (bootloader) or r (back from it)" ;;
  esac
done
wait "$ostrell_pid"
