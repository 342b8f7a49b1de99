// Fuzzes the time stretch: the input is a time-stretch data block (half
// segment length, frames covered, splice offsets); the first byte also picks
// the ratio (0.5 to 2.0) and the block sizes pulled. The stage must never
// read past its table or its buffers and must always hand out whole blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib.h"

namespace {
struct Source {
  SNDFILTERHDR hdr{};
  u32 pos = 0;
  static s32 Process(void* state, s32 n, f32*, f32* out, s32) {
    Source* s = static_cast<Source*>(state);
    if (n < 0 || n > 2378) __builtin_trap();
    for (s32 i = 0; i < n; ++i) out[i] = f32(s->pos++ & 0xFFFF);
    return 1;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  alignas(16) static u8 heap[1 << 18];
  static bool up = [] {
    SNDMEMI_init(heap, sizeof heap);
    return true;
  }();
  (void)up;
  if (size < 1) return 0;
  const s32 mult = 2048 + s32(data[0]) * 24;
  const s32 n = 16 + (data[0] & 0x3F) * 10;  // up to 646 frames
  std::vector<u8> block(data + 1, data + size);  // exactly the input
  TIMESTRETCHSTATE ts{};
  SFILTER_timestretchinit(&ts, block.empty() ? nullptr : block.data(), s32(block.size()), -1);
  SFILTER_timestretchsetratio(&ts, mult);
  Source src;
  src.hdr.process = Source::Process;
  ts.hdr.next = &src.hdr;
  static f32 scratch[4096], out[4096];
  for (s32 i = 0; i < 64; ++i)
    if (ts.hdr.process(&ts, n, scratch, out, 0) < 1) break;
  SFILTER_timestretchrestore(&ts);
  return 0;
}
