#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60), seeded with
# the test cartridges and with save states of the demo. Findings are written to
# build-fuzz/findings/.
# usage: scripts/fuzz.sh [SECONDS] [rom_loader|machine|state_loader|accurate_machine|accurate_state|accurate_boards|archive ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(rom_loader machine state_loader accurate_machine accurate_state accurate_boards archive)
# The longest input each target is given; a name not listed is refused before anything is built.
declare -A max_len=([rom_loader]=65600 [machine]=65600 [state_loader]=262144 [accurate_machine]=65600
  [accurate_state]=401 [accurate_boards]=4112 [archive]=65600)
# Edits of several fields at once from the start, not one at first as the length would grow.
declare -A extra=([accurate_state]=-len_control=0)
for target in "${targets[@]}"; do
  [ -n "${max_len[$target]:-}" ] || { echo "fuzz.sh: no fuzz target named $target" >&2; exit 2; }
done
"$root/scripts/setup.sh"

# The seed cartridges come from the normal build.
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)" >/dev/null
CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELOCANTH_FUZZ=ON -DVELOCANTH_GUI=OFF -DVELOCANTH_TESTS=OFF -DVELOCANTH_BENCH=OFF >/dev/null
cmake --build "$root/build-fuzz" -j "$(nproc)" >/dev/null

seeds="$root/build-fuzz/seeds"
rm -rf "$seeds" && mkdir -p "$seeds/rom_loader" "$seeds/machine" "$seeds/state_loader" "$seeds/accurate_machine" \
  "$seeds/accurate_state" "$seeds/accurate_boards" "$seeds/archive" "$root/build-fuzz/findings"
for rom in "$root"/build/fixtures/*.nes "$root"/build/demo.nes; do
  [ -f "$rom" ] || continue
  name="$(basename "$rom" .nes)"
  cp "$rom" "$seeds/rom_loader/$name"
  # The machine target takes four bytes of joypad input before the image.
  { printf '\x00\x08\x80\x01'; cat "$rom"; } > "$seeds/machine/$name"
  # The accurate machine's target takes one byte more: the frames of its save and Reset.
  { printf '\x00\x08\x80\x01\x11'; cat "$rom"; } > "$seeds/accurate_machine/$name"
  # The archive target starts from compressed cartridges.
  gzip -c "$rom" > "$seeds/archive/$name.gz"
done
# The accurate state target takes the choice of state, then edits of its fields.
for base in 0 1 2; do
  printf "\\x0$base" > "$seeds/accurate_state/plain-$base"
  printf "\\x0$base\\x01\\x01\\x20\\x00\\x00\\x00\\x00\\x00\\x00\\x00" > "$seeds/accurate_state/step-$base"
done

# The boards target takes a header (byte 15 odd: the mapper is board number byte 15 / 2 of its
# list), then writes of four bytes: the address less $4020, the value and the pause after it.
bytes() { for byte in "$@"; do printf "\\x$(printf %02x "$byte")"; done; }
write() { bytes $(($1 - 0x4020 & 0xFF)) $(($1 - 0x4020 >> 8)) "$2" "$3"; }
{ write 0x6000 0x42 0x10; write 0x8000 0x80 0x10; write 0x8000 0x06 0x08; write 0x8001 0x01 0x08
  write 0xA000 0x01 0x20; write 0xC000 0x10 0x20; write 0xC001 0x00 0x20; write 0xE001 0x00 0x00
  for bit in 1 0 1 1 0; do write 0xE000 $bit 0x30; done; write 0x8000 0x03 0x00; write 0xE000 0x00 0x80
} > "$seeds/board-writes"
# 32 KB of PRG ROM and 8 KB of CHR ROM for the first board (NROM), 64 KB and 16 KB for the rest.
for board in $(seq 0 25); do
  { printf 'NES\x1a'; bytes $((board ? 4 : 2)) $((board ? 2 : 1)) 0 0 0 0 0 0 0 0 0 $((board * 2 + 1))
    cat "$seeds/board-writes"; } > "$seeds/accurate_boards/board-$board"
done

# The state loader takes one byte (1: make the state's checksum and cartridge right) before
# a state of the demo, with its sound: on the title screen, and in play.
printf '0 -\n100 Start\n103 -\n150 Right+A\n' > "$seeds/input.txt"
for frames in 0 60 200; do
  state="$seeds/demo-$frames.state"
  "$root/build/velocanth-headless" "$root/build/demo.nes" --input "$seeds/input.txt" \
    --frames "$frames" --save-state "$frames:$state" --audio "$seeds/demo-$frames.wav"
  for mode in 0 1; do
    { printf "\\x0$mode"; cat "$state"; } > "$seeds/state_loader/demo-$frames-$mode"
  done
done

for target in "${targets[@]}"; do
  corpus="$root/build-fuzz/corpus-$target"
  mkdir -p "$corpus"
  echo "== $target for $seconds s"
  "$root/build-fuzz/fuzz/fuzz_$target" "$corpus" "$seeds/$target" \
    -max_total_time="$seconds" -timeout=30 -max_len="${max_len[$target]}" ${extra[$target]:-} -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$root/build-fuzz/findings/$target-"
done
