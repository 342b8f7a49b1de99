#!/usr/bin/env bash
# Builds the program and the sample disc, then runs veltra on it.
# Extra arguments go to veltra (e.g. --virtual --frames 300); veltra runs in
# the caller's folder, so relative paths in them work from anywhere.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
(
  cd "$root"
  scripts/deps.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRA_TESTS=OFF >/dev/null
  cmake --build build/release >&2
)
exec "$root/build/release/veltra" "$@"
