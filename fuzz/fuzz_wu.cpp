// Fuzzes the colour quantiser and the remap: random pixels of a random
// shape, any colour count, with and without an inverse table.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "fuzz/fuzz_setup.h"
#include "ui/customcar/wuquant.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMainHeapOnce(0x1000000);
  if (size < 4 || size > (1 << 16)) return 0;
  const s32 K = s32(data[0]) + 1;
  const u32 w = 1 + data[1] % 64;
  const u32 n = u32(size - 3) / 4;
  const u32 h = n / w;
  if (!h) return 0;
  const u8* px = data + 3;
  const bool inverse = data[2] & 1;
  if (!WU_init()) return 0;
  WU_setdata(px, w * 4, w, h);
  WuInverseTable_t* inv = nullptr;
  s32 count = 0;
  u32* pal = WU_shutdown(K, inverse ? &inv : nullptr, &count, data[2]);
  if (!pal) return 0;
  if (count < 1 || count > K) __builtin_trap();
  std::vector<u8> out(size_t(w) * h);
  CRAPI_remap(out.data(), pal, px, u16(K), w, s32(w), s32(h), inv);
  for (u8 v : out)
    if (v >= K) __builtin_trap();
  MemFree(pal);
  MemFree(inv);
  return 0;
}
