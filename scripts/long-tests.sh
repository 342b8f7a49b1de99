#!/usr/bin/env bash
# Runs the long races and seasons that the every-run suite skips (thirty-lap
# and fifty-lap races, whole seasons twice, every race-invariant case), in the
# sanitizer test build. Arguments go to ctest, e.g. -R RaceInvariant.
set -euo pipefail
cd "$(dirname "$0")/.."
export VELTRA_LONG_TESTS=1
VELTRA_SKIP_TSAN=1 exec scripts/test.sh "$@"
