#!/usr/bin/env bash
# Builds the program and the sample disc, then runs veltra on it.
# Extra arguments go to veltra (e.g. --virtual --frames 300).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRA_TESTS=OFF >/dev/null
cmake --build build/release
exec build/release/veltra "$@"
