#!/usr/bin/env bash
# Lays out every tracked C++ file with .clang-format; --check only names the
# files that differ and fails if there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" != --check ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run --Werror "${files[@]}" 2>"$report"; then
  grep -oE '^[^:]+:[0-9]+:[0-9]+: error' "$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
  echo "run: bash scripts/format.sh" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format lays them out"
