// Fuzzes sample banks through the sound library on the host voice engine in
// the virtual clock: the bank is checked against its size, registered (its
// samples moved to aux RAM and its timbres resolved), every patch is played
// at a few keys, a few audio frames run, and the bank is removed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/ax.h"
#include "platform/axsink.h"
#include "platform/interrupt.h"
#include "platform/os.h"

namespace {

alignas(32) u8 g_heap[204800];

bool Up() {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  Snd::outputmode = Snd::kOutputStereo;
  Snd::Memory::SetHeap(Snd::kDeviceCpu, g_heap, sizeof g_heap);
  Snd::System::Init(0);
  return Snd::System::IsInited();
}

void RunFrames(u32 frames) {
  const u64 target = PlatAudioFrames() + frames;
  while (PlatAudioFrames() < target) OSYieldThread();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = Up();
  if (!up) __builtin_trap();
  // Exactly the input: a read past the bank is caught.
  std::vector<u8> bank(data, data + size);
  s32 h = -1;
  if (SNDbankadd(&h, reinterpret_cast<BANKVER5*>(bank.data()), u32(bank.size())) < 0) return 0;
  const u32 count = bank.size() >= 8 ? u32(bank[6] << 8 | bank[7]) : 0;
  SNDSYS_entercritical();
  for (u32 i = 0; i < count && i < 64; ++i) {
    for (s8 key : {0, 60, 127}) {
      SNDPLAYOPTS o;
      SNDplaysetdef(&o);
      o.keynum = key;
      SNDBANK_play(h, s32(i), &o);
    }
  }
  SNDSYS_leavecritical();
  RunFrames(3);
  if (SNDbankremove(h) != 0) __builtin_trap();
  return 0;
}
