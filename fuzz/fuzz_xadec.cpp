// Fuzzes the XA-style ADPCM decoder and its one-shot and looping stages: the
// input is the coded data; its first bytes choose frame counts, loop points,
// the codec version and the sizes of the decode calls. Reads stay inside the
// input whatever it holds, and a long decode equals one made block by block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  alignas(16) static u8 heap[1 << 18];
  static bool up = [] {
    SNDMEMI_init(heap, sizeof heap);
    return true;
  }();
  (void)up;
  if (size < 6) return 0;
  const u32 frames = u32(data[0] << 8 | data[1]) % 4000;
  const s32 loopstart = s32(data[2] << 4) % 2000;
  const s32 loopend = loopstart + s32(data[3] << 2);
  const s32 version = data[4] & 3;
  const u8 step = u8(data[5] | 1);
  std::vector<u8> coded(data + 6, data + size);  // exactly the input
  f32 out[700];

  Snd::CKivXABLKDecf* dec = new Snd::CKivXABLKDecf();
  if (!dec) return 0;
  dec->Feed(coded.empty() ? out : static_cast<const void*>(coded.data()), u32(coded.size()), s32(frames));
  while (dec->Decode(out, step) > 0) {
  }
  delete dec;

  // A long decode (cut into pieces decoded side by side) gives exactly the
  // samples of one block at a time.
  {
    const s32 n = s32(frames) * 8;
    std::vector<f32> whole(size_t(n) + 28), blocks(size_t(n) + 28);
    Snd::CKivXABLKDecf a, b;
    const void* d = coded.empty() ? out : static_cast<const void*>(coded.data());
    a.Feed(d, u32(coded.size()), n);
    b.Feed(d, u32(coded.size()), n);
    a.Decode(whole.data(), n);
    for (s32 at = 0; at < n; at += 28) b.Decode(blocks.data() + at, n - at < 28 ? n - at : 28);
    if (std::memcmp(whole.data(), blocks.data(), sizeof(f32) * size_t(n)) != 0) __builtin_trap();
  }

  UNPACKINITPARAMS p{};
  p.data = coded.data();
  p.datasize = u32(coded.size());
  p.loopdata = coded.data();
  p.loopdatasize = u32(coded.size());
  p.frames = s32(frames);
  p.loopstart = loopstart;
  p.loopend = loopend;
  p.version = version + 1;
  p.output = 1;
  f32 scratch[700];
  {
    UNPACKXAF_STATE s{};
    SFILTER_unpackxafinit(&s, &p);
    for (s32 i = 0; i < 40 && s.hdr.process(&s, 160, scratch, out, 0) > 0; ++i) {
    }
    s.hdr.restore(&s);
  }
  {
    UNPACKXALF_STATE s{};
    SFILTER_unpackxalfinit(&s, &p);
    for (s32 i = 0; i < 40; ++i) s.hdr.process(&s, step, scratch, out, 0);
    s.hdr.restore(&s);
  }
  return 0;
}
