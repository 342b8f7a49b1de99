#!/usr/bin/env bash
# Builds the benchmarks (release) and runs every one of them; each prints our
# time, the reference's and their ratio with its goal. A benchmark that fails
# or runs past BENCH_TIMEOUT seconds (default 900) is reported and the run goes
# on. At the end: every line that names a goal, by benchmark, and the failures.
# Arguments go to every benchmark (google-benchmark options).
set -uo pipefail
cd "$(dirname "$0")/.."
VELTRA_BENCH_DEPS=1 scripts/deps.sh || exit 1
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTRA_TESTS=OFF -DVELTRA_BENCH=ON >/dev/null || exit 1
cmake --build build/bench -j"${BENCH_BUILD_JOBS:-3}" || exit 1
# The benchmarks that read the sample disc find it here.
export VELTRA_DISC="$PWD/build/bench/disc"
# Races run side by side: half the machine's cores, at least one.
jobs=$(($(nproc) / 2))
[ "$jobs" -ge 1 ] || jobs=1
logs=$(mktemp -d)
failed=()
started=$(date +%s)
for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  name=$(basename "$b")
  extra=()
  [ "$name" = bench_racing ] && extra=(--jobs "$jobs")
  echo "== $name"
  t0=$(date +%s)
  timeout "${BENCH_TIMEOUT:-900}" "$b" "${extra[@]}" "$@" 2>&1 | tee "$logs/$name.txt"
  rc=${PIPESTATUS[0]}
  echo "== $name: exit $rc after $(($(date +%s) - t0)) s"
  if [ "$rc" = 124 ]; then
    failed+=("$name: stopped after ${BENCH_TIMEOUT:-900} s")
  elif [ "$rc" != 0 ]; then
    failed+=("$name: exit $rc")
  fi
done
echo
echo "== goals"
for f in "$logs"/*.txt; do
  name=$(basename "$f" .txt)
  grep -i "goal" "$f" | grep -v "^BM_\|^-\|^Benchmark" | sed "s/^/$name: /"
done
echo
echo "== $((${#failed[@]})) failed, the whole run took $(($(date +%s) - started)) s"
for f in "${failed[@]}"; do echo "  $f"; done
rm -rf "$logs"
[ ${#failed[@]} -eq 0 ]
