#!/usr/bin/env bash
# Runs every test cartridge (*.nes) in the given folders on the accurate machine, as
# velocanth-headless --test-result, and prints each one's result and the totals.
# usage: scripts/test-roms.sh [--frames N] [--machine NAME] FOLDER...   (needs a build in build/)
set -uo pipefail
cd "$(dirname "$0")/.."
runner=build/velocanth-headless
frames=3600
machine=accurate
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames=$2; shift 2 ;;
    --machine) machine=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ] || [ ! -x "$runner" ]; then
  echo "usage: scripts/test-roms.sh [--frames N] [--machine NAME] FOLDER... (after a build in build/)" >&2
  exit 2
fi
passed=0
total=0
for folder in "$@"; do
  for rom in "$folder"/*.nes; do
    [ -e "$rom" ] || continue
    result=$("$runner" "$rom" --machine "$machine" --frames "$frames" --test-result 2>&1 | tail -n 1)
    total=$((total + 1))
    [ "$result" = "result: passed" ] && passed=$((passed + 1))
    printf '%-60s %s\n' "$rom" "${result#result: }"
  done
done
echo "$passed passed, $((total - passed)) failed"
