#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60).
set -euo pipefail

# The longest input worth trying for each format: room for the largest real
# file of the format (or the harness's own limit, whichever is smaller).
max_len() {
  case "$1" in
    fuzz_ivox_classes | fuzz_ivox_input | fuzz_ivox_savedinput | fuzz_qkl | fuzz_script | fuzz_silog | \
      fuzz_spchbank | fuzz_timestretch | fuzz_vmv_stage | fuzz_qdb_stmt | fuzz_fe3d_messages) echo 1024 ;;
    fuzz_animfile | fuzz_animtex | fuzz_animplay | fuzz_gx_displaylist | fuzz_gx_texture | fuzz_ivox_strings | \
      fuzz_spchdb | fuzz_font | fuzz_partparm | fuzz_vui_project | fuzz_fenra_props) echo 4096 ;;
    fuzz_animextn | fuzz_bigfile | fuzz_charskel | fuzz_chunkstream | fuzz_ivox_objects | fuzz_kmv | fuzz_movie | fuzz_ptrack | \
      fuzz_rawtex | fuzz_seqfile | fuzz_texfile | fuzz_vmv_image | fuzz_vmv_interp | fuzz_vormsys | \
      fuzz_vui_assets | fuzz_axvoice | fuzz_blockspeech | fuzz_sndbank | fuzz_sndpatch | fuzz_savefile) echo 8192 ;;
    fuzz_resfile) echo 16384 ;;
    fuzz_cameras_dat | fuzz_dmgcfg | fuzz_sndstream | fuzz_vmvc | fuzz_vmv_script) echo 32768 ;;
    fuzz_aemsbank | fuzz_gcmp_huff | fuzz_gcmp_lzh | fuzz_gcmp_lzm | fuzz_qdb_image | fuzz_xadec | fuzz_uigfmv) echo 65536 ;;
    fuzz_cardimage | fuzz_gcmp_none | fuzz_gcmp_rle | fuzz_tmodel | fuzz_tk_rend) echo 131072 ;;
    fuzz_aispeeds | fuzz_track_shadow) echo 262144 ;;
    *) echo 16384 ;;
  esac
}

usage() {
  cat <<'EOF'
Usage: scripts/fuzz.sh [SECONDS] [FILTER]
       scripts/fuzz.sh --help

Builds the libFuzzer targets under fuzz/ with clang (build/fuzz, AddressSanitizer
and UBSan) and runs every target whose name contains FILTER for SECONDS seconds
each (default 60), one after the other, on a copy of its seeds in
build/fuzz/corpus/<target>.

A run stops at the first finding: a sanitizer report (undefined behaviour
included), a crash, a leak, or an input that takes longer than the timeout
(FUZZ_TIMEOUT seconds, default 5). Inputs are at most the length given for the
target's format below. The finding's input is left in the working folder as
crash-*, leak-* or timeout-*; add it to fuzz/corpus/<target>/ once it is fixed.

Environment: FUZZ_TIMEOUT (seconds per input), FUZZ_ARGS (more libFuzzer flags).

Targets and their longest input in bytes:
EOF
  local f name
  for f in "$(dirname "$0")"/../fuzz/fuzz_*.cpp; do
    name=$(basename "$f" .cpp)
    printf '  %-26s %s\n' "$name" "$(max_len "$name")"
  done
}

case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
  -*)
    usage >&2
    exit 2
    ;;
esac
secs=${1:-60}
filter=${2:-}
if ! [[ "$secs" =~ ^[0-9]+$ ]]; then
  usage >&2
  exit 2
fi
timeout=${FUZZ_TIMEOUT:-5}

cd "$(dirname "$0")/.."
VELTRA_FUZZ_DEPS=1 scripts/deps.sh
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRA_TESTS=OFF -DVELTRA_FUZZ=ON >/dev/null
cmake --build build/fuzz
# Undefined behaviour already ends the process (the build does not recover);
# the stack trace shows where.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for f in build/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  len=$(max_len "$name")
  echo "== $name ($secs s, inputs up to $len bytes, timeout $timeout s)"
  # shellcheck disable=SC2086
  "$f" -max_total_time="$secs" -timeout="$timeout" -max_len="$len" -print_final_stats=0 ${FUZZ_ARGS:-} "$corpus"
done
