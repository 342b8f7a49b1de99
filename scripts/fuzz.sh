#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60).
# Usage: scripts/fuzz.sh [SECONDS] [target-name-filter]
set -euo pipefail
cd "$(dirname "$0")/.."
VELTRA_FUZZ_DEPS=1 scripts/deps.sh
secs=${1:-60}
filter=${2:-}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_TESTS=OFF -DVELTRA_FUZZ=ON >/dev/null
cmake --build build/fuzz
for f in build/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  echo "== $name ($secs s)"
  "$f" -max_total_time="$secs" -print_final_stats=0 "$corpus"
done
