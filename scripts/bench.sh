#!/usr/bin/env bash
# Builds a Release build and runs every benchmark, then measures the headless runner's frame
# rate on the two benchmark cartridges against its targets (one thread, no pacing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
for b in "$build"/bench/bench_*; do
  if [ -f "$b" ] && [ -x "$b" ]; then "$b"; fi
done
# Frames per second each cartridge must reach: one whose background never changes, and one
# that rewrites a name-table byte (a whole background redraw) every frame.
declare -A target=([bench_static]=8000 [bench_nametable]=2500)
status=0
for name in bench_static bench_nametable; do
  stats=$("$build/velocanth-headless" "$build/fixtures/$name.nes" --frames 20000 --stats 2>&1 >/dev/null | tail -n 1)
  fps=$(sed -n 's/.*frames per second: \([0-9.]*\).*/\1/p' <<<"$stats")
  verdict=$(awk -v fps="$fps" -v goal="${target[$name]}" 'BEGIN { print (fps >= goal) ? "ok" : "BELOW TARGET" }')
  echo "$name.nes: $stats (target ${target[$name]}: $verdict)"
  [ "$verdict" = ok ] || status=1
done
exit $status
