#!/usr/bin/env bash
# Cross-builds Trosset.exe with mingw-w64 and runs its dialogue under wine, with
# no board attached and the answers fed on stdin. Exits non-zero on any mismatch.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-mingw

fail() {
  echo "check-trosset-windows: FAILED: $*" >&2
  exit 1
}

for tool in x86_64-w64-mingw32-g++ wine wineserver timeout; do
  command -v "$tool" >/dev/null || fail "$tool not found (run scripts/install-deps.sh)"
done

echo "check-trosset-windows: cross-building Trosset.exe"
cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DOSTRELL_BUILD_TROSSET_ONLY=ON -DOSTRELL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target Trosset -j2 >/dev/null
exe=$build/bin/Trosset.exe
[ -f "$exe" ] || fail "$exe was not built"

# A throwaway prefix, headless and quiet; no Mono/Gecko installers on first start.
export WINEPREFIX=$build/wineprefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

stop_wineserver() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wineserver EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "check-trosset-windows: creating the wine prefix (slow the first time)"
  timeout 600 wine wineboot --init >/dev/null 2>&1 || fail "wineboot --init did not finish"
  timeout 300 wineserver -w || fail "wine prefix set-up did not settle"
fi

# run <folder> <answer> : runs Trosset.exe copied into <folder>; sets out, err and status.
run() {
  local dir=$1 answer=$2
  cp "$exe" "$dir/Trosset.exe"
  set +e
  (cd "$dir" && printf '%s\n' "$answer" | timeout 180 wine Trosset.exe >stdout.txt 2>stderr.txt)
  status=$?
  set -e
  [ "$status" -ne 124 ] || fail "Trosset.exe (answer '$answer') did not end within 180 s"
  out=$(tr -d '\r' <"$dir/stdout.txt")
  err=$(tr -d '\r' <"$dir/stderr.txt")
}

show() {
  echo "--- stdout ---"
  printf '%s\n' "$out"
  echo "--- stderr ---"
  printf '%s\n' "$err"
  echo "--- exit status $status ---"
}

menu="No known board have been detected. Please select one
[P] Pelorn
[S] Sumbra
[C] Carvet"

rundir=$build/wine-run
rm -rf "$rundir"

# An invalid letter cancels at once: status 1 and no final pause.
mkdir -p "$rundir/invalid"
run "$rundir/invalid" x
expected="$menu
Invalid Letter. Cancel upload"
if [ "$status" -ne 1 ] || [ "$out" != "$expected" ]; then
  show
  fail "answer 'x': expected the menu, \"Invalid Letter. Cancel upload\" and status 1"
fi
echo "check-trosset-windows: answer 'x' -> Invalid Letter, status 1: ok"

# Pelorn with no image next to the program: the no-file line, then the final pause.
mkdir -p "$rundir/no-image"
run "$rundir/no-image" p
expected="$menu
No file was found for Pelorn. Please add a file with the board name inside.


Press Enter to exit..."
if [ "$status" -ne 0 ] || [[ "$out" != "$expected"* ]]; then
  show
  fail "answer 'p' without image: expected the no-file line, the final pause and status 0"
fi
echo "check-trosset-windows: answer 'p' without image -> No file was found for Pelorn, status 0: ok"

# Sumbra with an image (and a folder that only looks like one): three bootloader
# tries find nothing, then the relaunch advice and the final pause. Wine's pause
# prompt ends without a line end when stdin is spent, so lines may follow it.
mkdir -p "$rundir/no-bootloader/Sumbra_x.bin"
printf 'image' >"$rundir/no-bootloader/Sumbra.bin"
printf 'image' >"$rundir/no-bootloader/sumbra_1.bin"
run "$rundir/no-bootloader" s
retries=$(grep -c 'No bootloader detected, maybe your double is too slow. Retry$' <<<"$out" || true)
asks=$(grep -c 'Please double click on reset button, a red light should turn on. Press Enter after that...' \
  <<<"$out" || true)
if [ "$status" -ne 0 ] || [ "$retries" -ne 3 ] || [ "$asks" -ne 3 ] ||
  ! grep -q '^No bootloader detected, maybe your double is too slow. Please relauch program$' <<<"$out" ||
  ! grep -q 'Press Enter to exit\.\.\.' <<<"$out" || grep -q 'No file was found' <<<"$out"; then
  show
  fail "answer 's' with an image: expected three bootloader tries, the relaunch line and status 0"
fi
echo "check-trosset-windows: answer 's' with an image, no bootloader -> three tries, status 0: ok"

echo "check-trosset-windows: PASSED"
