#!/usr/bin/env bash
# Installs what the build needs beyond a bare Debian, quietly and only when missing.
set -euo pipefail
need=()
have() { dpkg -s "$1" >/dev/null 2>&1; }
for p in cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libsqlite3-dev libpng-dev libsdl2-dev libepoxy-dev libegl-dev libgl1-mesa-dri pkg-config libfreetype-dev fonts-dejavu-core espeak-ng; do
  have "$p" || need+=("$p")
done
if [ "${VELTRA_BENCH_DEPS:-0}" = 1 ]; then
  # libimagequant and libgd: the references of the custom car bake's benchmarks only.
  for p in liblua5.4-dev libavcodec-dev libimagequant-dev libgd-dev pkg-config; do have "$p" || need+=("$p"); done
fi
if [ "${VELTRA_FUZZ_DEPS:-0}" = 1 ]; then
  for p in clang libclang-rt-14-dev; do have "$p" || need+=("$p"); done
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi
