#!/usr/bin/env bash
# Installs every build, test and demo dependency from Debian's packages.
# Safe to run again: packages already present are skipped.
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config git
  # A second run on the same machine rebuilds only what changed.
  ccache
  qtbase5-dev libqt5serialport5-dev libqt5svg5-dev qttools5-dev-tools
  libqcustomplot-dev
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev
  libjpeg-dev libharfbuzz-dev libfreetype-dev
  libxlsxwriter-dev libquazip1-qt5-dev
  libbenchmark-dev
  clang clang-format
  g++-mingw-w64-x86-64 wine wine64
  xvfb xauth
  # The start-up benchmark watches for the window on the X server itself.
  libxcb1-dev
  python3
  # dpkg-shlibdeps: the Debian package's dependencies (cpack -G DEB)
  dpkg-dev
  openssl
  # Calibration import: minizip reads the workbook; the tests make workbooks
  # with openpyxl and certificates with Ghostscript's ps2pdf.
  libminizip-dev python3-openpyxl ghostscript
  # The service token lives in the desktop keyring; the tests run a real
  # Secret Service (gnome-keyring inside a private D-Bus session).
  qtkeychain-qt5-dev gnome-keyring dbus dbus-x11 libsecret-tools
  # Batch reports: the PDF summary is rendered and read back in the tests.
  poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
