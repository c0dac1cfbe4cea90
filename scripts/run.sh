#!/usr/bin/env bash
# Installs what is missing, builds a Release build and starts the program on ROM
# (the bundled demo cartridge when none is named). Without a display it runs the
# cartridge headless for a few seconds' worth of frames and writes a screenshot.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target velocanth velocanth-headless demo_nes >/dev/null
rom="${1:-$root/build/demo.nes}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): running the cartridge headless."
  shot="$root/build/screenshot-headless.bmp"
  "$root/build/velocanth-headless" "$rom" --frames 300 --screenshot "$shot"
  echo "Screenshot of the last frame: $shot"
else
  exec "$root/build/velocanth" "$rom"
fi
