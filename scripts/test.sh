#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a Release build,
# once more, desktop frontend included, under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The sanitizer build holds the Qt frontend too; its tests run offscreen. Leaks that the
# system's libraries keep until exit are suppressed by name (tests/lsan.supp). Holding Tab is
# checked against the wall clock, which an unoptimised, instrumented build cannot keep up with.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELOCANTH_SANITIZE=ON -DVELOCANTH_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -E '^EmulationMenu\.HoldingTabRunsTheGameUnpaced$'
