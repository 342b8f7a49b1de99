// Fuzzes the voice engine with arbitrary voice settings and sample bytes:
// addresses anywhere in the 32-bit space, either format, any ratio, loop and
// ramp, both output modes. Every read of sample data must stay inside
// auxiliary RAM (the engine reads it through one bounds-checked accessor) and
// every frame must finish.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ax.h"
#include "platform/axsink.h"
#include "platform/memmap.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  template <class T>
  T Take() {
    T v{};
    const size_t k = n < sizeof v ? n : sizeof v;
    std::memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = [] {
    plat::MemMapInit();
    return true;
  }();
  (void)up;
  Reader in{data, size};
  AXInit();
  AXSetMode(in.Take<u8>() & 1 ? AX_MODE_SURROUND : AX_MODE_STEREO);
  const u32 voices = in.Take<u8>() % 8 + 1;
  for (u32 i = 0; i < voices; ++i) {
    AXVPB* v = AXAcquireVoice(in.Take<u8>() % 33, nullptr, 0);
    if (!v) continue;
    AXSetVoiceSrcType(v, in.Take<u8>() % 3);
    AXPBADPCM a = in.Take<AXPBADPCM>();
    AXSetVoiceAdpcm(v, &a);
    AXPBADPCMLOOP l = in.Take<AXPBADPCMLOOP>();
    AXSetVoiceAdpcmLoop(v, &l);
    AXPBADDR addr = in.Take<AXPBADDR>();
    addr.format = in.Take<u8>() & 1 ? AX_PB_FORMAT_ADPCM : AX_PB_FORMAT_PCM16;
    AXSetVoiceAddr(v, &addr);
    AXSetVoiceSrcRatio(v, in.Take<f32>());
    if (in.Take<u8>() & 1) v->pb.ratio = in.Take<u32>();  // written straight in, any value
    v->pb.mix = in.Take<AXPBMIX>();
    v->pb.ve = in.Take<AXPBVE>();
    v->pb.mixerCtrl = in.Take<u32>();
    v->sync = AX_SYNC_USER_MIX | AX_SYNC_USER_MIXCTRL | AX_SYNC_USER_VE;
    AXSetVoiceState(v, AX_PB_STATE_RUN);
  }
  // What is left is sample data, at the start and at the very end of aux RAM.
  if (in.n > (1u << 20)) in.n = 1u << 20;
  const size_t half = in.n / 2;
  u8* aux = plat::AuxRamBuffer();
  std::memcpy(aux, in.p, half);
  std::memcpy(aux + plat::kAuxRamSize - (in.n - half), in.p + half, in.n - half);
  s16 out[AX_FRAME_SAMPLES * 4];
  for (int f = 0; f < 3; ++f) {
    const u32 ch = PlatAudioRunFrame(out);
    if (ch != 2 && ch != 4) __builtin_trap();
  }
  AXQuit();
  return 0;
}
