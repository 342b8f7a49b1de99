#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan and runs every test, then
# runs the threaded modules' tests once more under ThreadSanitizer in a build
# of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Line tables are enough for the sanitizers' stack traces and build and link
# far faster than full debug information.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DVELTRA_SANITIZE=ON -DVELTRA_TESTS=ON >/dev/null
cmake --build build/test
# A fresh build has no timings, so ctest would start the long race and season
# tests last and wait on them; seed it with known costs so they start first.
mkdir -p build/test/Testing/Temporary
[ -s build/test/Testing/Temporary/CTestCostData.txt ] ||
  cp tests/ctest_costs.txt build/test/Testing/Temporary/CTestCostData.txt
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd build/test && ctest --output-on-failure -j"$(nproc)" "$@")
[ "${VELTRA_SKIP_TSAN:-0}" = 1 ] || scripts/tsan.sh
