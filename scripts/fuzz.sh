#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60), seeded with
# the test cartridges. Findings are written to build-fuzz/findings/.
# usage: scripts/fuzz.sh [SECONDS] [rom_loader|machine ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(rom_loader machine)
"$root/scripts/setup.sh"

# The seed cartridges come from the normal build.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)" >/dev/null
CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELOCANTH_FUZZ=ON -DVELOCANTH_GUI=OFF -DVELOCANTH_TESTS=OFF -DVELOCANTH_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" -j "$(nproc)" >/dev/null

seeds="$root/build-fuzz/seeds"
rm -rf "$seeds" && mkdir -p "$seeds/rom_loader" "$seeds/machine" "$root/build-fuzz/findings"
for rom in "$root"/build/fixtures/*.nes "$root"/build/demo.nes; do
  [ -f "$rom" ] || continue
  name="$(basename "$rom" .nes)"
  cp "$rom" "$seeds/rom_loader/$name"
  # The machine target takes four bytes of joypad input before the image.
  { printf '\x00\x08\x80\x01'; cat "$rom"; } > "$seeds/machine/$name"
done

for target in "${targets[@]}"; do
  corpus="$root/build-fuzz/corpus-$target"
  mkdir -p "$corpus"
  echo "== $target for $seconds s"
  "$root/build-fuzz/fuzz/fuzz_$target" "$corpus" "$seeds/$target" \
    -max_total_time="$seconds" -max_len=65600 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$root/build-fuzz/findings/$target-"
done
