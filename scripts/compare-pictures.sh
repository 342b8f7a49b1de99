#!/usr/bin/env bash
# Demo-race pictures of every sample track, drawn by the reference
# rasterizer: two runs of the release build and one of the sanitizer build
# must write the same frames, byte for byte. Both builds read the release
# build's disc, so only the program differs.
#
#   scripts/compare-pictures.sh [--frames N] [--races "1 2 3"] [--jobs J] [--gl] [--keep]
#
# N is the number of main-loop frames of each run (the demo starts at frame
# 60 and its green flag falls near frame 500; default 600). Races 1, 2 and 3
# are the superspeedway, the road course and the short oval. J runs go at
# once (default 3). --gl draws with GL instead: the same check with another
# rasterizer, fast enough for long windows. Pictures go to
# build/compare-pictures-reference/ (or -gl/) and are removed when they
# agree, unless --keep is given. Exit 0 when every picture agrees.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=600
jobs=3
pictures=reference
races="1 2 3"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames=$2; shift 2 ;;
    --races) races=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --gl) pictures=gl; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare-pictures: unknown option $1" >&2; exit 2 ;;
  esac
done
release=$root/build/release/veltra
sanitize=$root/build/test/veltra
disc=$root/build/release/disc
for f in "$release" "$sanitize"; do
  [ -x "$f" ] || { echo "compare-pictures: $f is not built" >&2; exit 2; }
done
[ -d "$disc" ] || { echo "compare-pictures: $disc is not built" >&2; exit 2; }
out=$root/build/compare-pictures-$pictures
rm -rf "$out"
mkdir -p "$out"
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ $pictures = reference ]; then export VELTRA_PICTURES=reference; else unset VELTRA_PICTURES; fi

# run EXE NAME RACE: one demo race's pictures into $out/NAME/RACE.
run() {
  local dir=$out/$2/race$3
  mkdir -p "$dir"
  printf '1 plug 0 pad\n20 popup 0\n40 popup 0\n60 test demo %s\n' "$3" >"$out/$2-race$3.script"
  if ! env -u DISPLAY -u WAYLAND_DISPLAY "$1" --virtual --disc "$disc" --frames "$frames" \
      --script "$out/$2-race$3.script" --dump "$dir" >"$out/$2-race$3.log" 2>&1; then
    echo "compare-pictures: $2 race $3 failed (see $out/$2-race$3.log)" >&2
    return 1
  fi
}
export -f run
export out disc frames

# Every run first (the slow sanitizer runs started first), then the checks.
for race in $races; do echo "$sanitize sanitize $race"; done >"$out/runs"
for race in $races; do echo "$release release-a $race"; echo "$release release-b $race"; done >>"$out/runs"
xargs -P "$jobs" -L 1 bash -c 'run "$0" "$1" "$2"' <"$out/runs" || true

status=0
for race in $races; do
  a=$out/release-a/race$race
  n=$(find "$a" -name 'frame_*.png' | wc -l)
  bad=0
  for other in release-b sanitize; do
    b=$out/$other/race$race
    if ! diff <(cd "$a" && ls) <(cd "$b" && ls) >/dev/null; then
      echo "race $race: $other presented other frames than release-a"
      bad=1
      continue
    fi
    for f in "$a"/frame_*.png; do
      if ! cmp -s "$f" "$b/$(basename "$f")"; then
        echo "race $race: $(basename "$f") differs in $other"
        bad=1
      fi
    done
  done
  if [ $bad = 0 ]; then
    echo "race $race: $n pictures agree ($pictures; release twice, sanitizer once)"
  else
    status=1
  fi
done
if [ $status = 0 ] && [ $keep = 0 ]; then rm -rf "$out"; fi
exit $status
