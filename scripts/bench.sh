#!/usr/bin/env bash
# Builds the benchmarks (release) and runs them; each prints our time, the
# reference's and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
VELTRA_BENCH_DEPS=1 scripts/deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRA_TESTS=OFF -DVELTRA_BENCH=ON >/dev/null
cmake --build build/bench
for b in build/bench/bench_*; do [ -x "$b" ] && "$b" "$@"; done
