#!/bin/sh
# A stand-in for the upload script and its flash tool, for tests and the demo:
# takes the bootloader's port and the image, checks that both exist, and
# prints what the flash tool prints while it erases, writes and verifies.
#
#   UploadProgram.sh PORT IMAGE
#
# FAKE_FLASH_SCENARIO chooses how it goes:
#   success   (default) progress, "Verify successful", exit status 0
#   fail      progress, then exit status 1
#   noverify  progress and exit status 0, but no "Verify successful"
#   slow      as success, a second between steps
#   hang      never ends
#   child-hang  starts a "flash tool" in the background that ignores the
#             polite request to end (SIGTERM) and outlives the script, then
#             never ends itself
# FAKE_FLASH_PID_FILE, when set, gets the script's process id on its first
# line and, in child-hang, the background tool's on the second.
set -u

if [ $# -ne 2 ]; then
  echo "usage: UploadProgram.sh PORT IMAGE" >&2
  exit 2
fi
port=$1
image=$2
scenario=${FAKE_FLASH_SCENARIO:-success}
case $scenario in
  success | fail | noverify | slow | hang | child-hang) ;;
  *)
    echo "unknown FAKE_FLASH_SCENARIO: $scenario" >&2
    exit 2
    ;;
esac
if [ ! -e "$port" ]; then
  echo "No device found on $port" >&2
  exit 1
fi
if [ ! -f "$image" ]; then
  echo "Failed to open $image" >&2
  exit 1
fi

if [ -n "${FAKE_FLASH_PID_FILE:-}" ]; then
  echo $$ >"$FAKE_FLASH_PID_FILE"
fi

pause() {
  if [ "$scenario" = slow ]; then sleep 1; else sleep 0.05; fi
}

# Ten steps of a progress bar redrawn in place, as the flash tool does.
bar() {
  step=0
  filled=
  while [ $step -le 10 ]; do
    printf '\r[%-10s] %d%% (%d/%d pages)' "$filled" $((step * 10)) $((step * pages / 10)) "$pages"
    pause
    step=$((step + 1))
    filled="$filled="
  done
  printf '\n'
}

bytes=$(wc -c <"$image" | tr -d ' ')
pages=$(((bytes + 255) / 256))
echo "Atmel SMART device 0x10010005 found"
echo "Device       : ATSAMD21G18A"
echo "Erase flash"
echo "done in 0.1 seconds"
echo "Write $bytes bytes to flash ($pages pages)"
bar
if [ "$scenario" = child-hang ]; then
  # The tool's own loop: "sleep" inherits the ignored SIGTERM.
  (
    trap '' TERM
    while :; do sleep 1; done
  ) &
  if [ -n "${FAKE_FLASH_PID_FILE:-}" ]; then
    echo $! >>"$FAKE_FLASH_PID_FILE"
  fi
fi
if [ "$scenario" = hang ] || [ "$scenario" = child-hang ]; then
  # Short sleeps: when the script is stopped, no sleeper outlives it for long.
  while :; do sleep 1; done
fi
if [ "$scenario" = fail ]; then
  echo "SAM-BA operation failed" >&2
  exit 1
fi
echo "done in 0.5 seconds"
echo "Verify $bytes bytes of flash with checksum."
bar
if [ "$scenario" != noverify ]; then
  echo "Verify successful"
fi
echo "done in 0.2 seconds"
echo "CPU reset."
exit 0
