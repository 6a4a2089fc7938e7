#!/bin/sh
# Flashes a firmware image through a board's USB bootloader with bossac and
# verifies it; bossac prints "Verify successful" when the image reads back
# the same. Ostrell and ostrell-cli start it as: UploadProgram.sh PORT IMAGE
# bossac is taken from Bossac/1.9.1 beside this script, else from the PATH
# (Debian package bossa-cli).
set -eu
if [ "$#" -ne 2 ]; then
  echo "usage: $0 PORT IMAGE" >&2
  exit 2
fi
here=$(dirname "$0")
if [ -x "$here/Bossac/1.9.1/bossac" ]; then
  tool="$here/Bossac/1.9.1/bossac"
elif command -v bossac >/dev/null 2>&1; then
  tool=bossac
else
  echo "bossac not found: install the bossa-cli package or put bossac in $here/Bossac/1.9.1" >&2
  exit 127
fi
exec "$tool" --port="$1" -i -e -w -v "$2" --offset=0x2000 -R
