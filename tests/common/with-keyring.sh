#!/bin/sh
# Runs one test program with a Secret Service of its own: a private session
# bus with gnome-keyring-daemon on it, unlocked, its keyring and the settings
# file in a scratch folder, so the user's own keyring is never touched.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/data" "$scratch/config"
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
dbus-run-session -- sh -c '
  printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  OSTRELL_TEST_KEYRING=1 "$@"' sh "$@"
