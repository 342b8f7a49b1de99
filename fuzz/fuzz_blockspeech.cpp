// Fuzzes the block speech codec: any bytes decode to some frames (both codec
// versions, raw blocks included), through the decoder and its one-shot and
// looping stages, without reading past the input.
#include <cstddef>
#include <cstdint>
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
  if (size < 4) return 0;
  const s32 frames = s32(data[0] << 8 | data[1]) % 5000;
  const s32 version = data[2] & 7;
  const s32 step = (data[3] & 0x7F) * 5 + 1;
  std::vector<u8> coded(data + 4, data + size);  // exactly the input
  if (coded.empty()) return 0;
  f32 out[700], scratch[700];

  for (s32 v = 0; v <= 1; ++v) {
    Snd::CQuorvelBLKDecf* dec = new Snd::CQuorvelBLKDecf();
    if (!dec) return 0;
    dec->SetState({0, 0, 1});
    dec->SetCodecVersion(v);
    dec->Feed(coded.data(), u32(coded.size()), frames);
    while (dec->Decode(out, step) > 0) {
    }
    delete dec;
  }

  UNPACKINITPARAMS p{};
  p.data = coded.data();
  p.datasize = u32(coded.size());
  p.loopdata = coded.data();
  p.loopdatasize = u32(coded.size());
  p.frames = frames;
  p.loopstart = frames / 3;
  p.loopend = frames / 3 + step;
  p.version = version;
  p.output = 1;
  {
    UNPACKQUORVELF_STATE s{};
    SFILTER_unpackquorvelfinit(&s, &p);
    for (s32 i = 0; i < 40 && s.hdr.process(&s, 160, scratch, out, 0) > 0; ++i) {
    }
    s.hdr.restore(&s);
  }
  {
    UNPACKQUORVELLF_STATE s{};
    SFILTER_unpackquorvellfinit(&s, &p);
    for (s32 i = 0; i < 20; ++i) s.hdr.process(&s, 160, scratch, out, 0);
    s.hdr.restore(&s);
  }
  return 0;
}
