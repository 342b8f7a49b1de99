#!/usr/bin/env bash
# Runs the test binaries of the threaded modules (host platform, voice library, heap, files,
# resources, streams, memory cards, sound library) and the front-end skin loader's tests under
# ThreadSanitizer, in build/tsan.
# Only those binaries are built there.
set -euo pipefail
cd "$(dirname "$0")/.."
tests=(test_platform test_platform_ax test_Source_Common_Memory test_Source_Common_fileio test_Source_Common_Resource
       test_Source_Common_stream test_Source_Common_MemoryCard test_Source_Common_sndlib)
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DVELTRA_TSAN=ON -DVELTRA_TESTS=ON >/dev/null
cmake --build build/tsan --target "${tests[@]}" test_ui_customcar
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
export VELTRA_DISC="$PWD/build/tsan/disc"
status=0
for t in "${tests[@]}"; do
  echo "== $t (ThreadSanitizer)"
  build/tsan/"$t" --gtest_brief=1 || status=1
done
# The skin loader's completions arrive on the disc thread.
echo "== test_ui_customcar skins (ThreadSanitizer)"
build/tsan/test_ui_customcar --gtest_brief=1 --gtest_filter='*Skin*' || status=1
exit $status
