#!/usr/bin/env bash
# Builds a Release build and runs every benchmark, then the headless runner's frame rate
# on the fixture cartridges.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)" >/dev/null
for b in "$root"/build/bench/bench_*; do
  [ -x "$b" ] && "$b"
done
for rom in "$root"/build/fixtures/bench_*.nes; do
  [ -f "$rom" ] || continue
  printf '%s: ' "$(basename "$rom")"
  "$root/build/velocanth-headless" "$rom" --frames 20000 --stats 2>&1 >/dev/null | tail -n 1
done
