// Fuzzes tagged patches and generic headers: the bounded check decides, and
// whatever it passes is read whole by the timbre parser and the stream
// description, every table it names included, inside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Source/Common/sndlib/sndlib_local.h"

namespace {

volatile u32 g_sink;

void Touch(const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  for (size_t i = 0; i < n; ++i) g_sink = g_sink + b[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  alignas(16) static u8 heap[65536];
  static bool up = [] {
    SNDMEMI_init(heap, sizeof heap);
    return true;
  }();
  (void)up;
  std::vector<u8> patch(data, data + size);  // exactly the input: reads past it are caught
  SNDPATCHBOUNDS bounds{patch.data(), patch.data() + patch.size(), 1u << 20, nullptr, 0, true};
  if (SNDI_validpatch(patch.data(), &bounds) < 0) return 0;
  const bool generic = size >= 4 && std::memcmp(patch.data(), "GSTR", 4) == 0;
  if (!generic) {
    const u8* p = patch.data() + 4;
    SNDIPATCHHEADER h;
    s32 more;
    do {
      more = SNDI_parsetimbre(&p, &h);
      // The player steps the default envelope's one point, whatever tag 9 says.
      const size_t envpoints = h.envelope == SND_defaultenvelope || !h.envpoints ? 1 : h.envpoints;
      Touch(h.envelope, envpoints * sizeof(SNDENVPOINT));
      if (h.volumecurve) Touch(h.volumecurve, 128);
      if (h.bendcurve) Touch(h.bendcurve, 128);
      if (h.volmod) Touch(h.volmod, h.volmodlength > h.volmodstart ? h.volmodlength : h.volmodstart);
      if (h.pitchmod) Touch(h.pitchmod, h.pitchmodlength);
      if (h.sampleaddr) Touch(h.sampleaddr, 4);
      for (s32 k = 0; k < 6; ++k) {
        if (h.coefs[k]) Touch(h.coefs[k], 40);
        if (h.loopcontext[k]) Touch(h.loopcontext[k], 6);
        if (h.tsdata[k]) Touch(h.tsdata[k], h.tsdatasize[k]);
      }
      for (s32 i = 0; i < h.userdatacount; ++i) Touch(h.userdata[i], size_t(h.userdatasize[i]));
      if (h.channels < 0 || h.channels > 6) __builtin_trap();
    } while (more);
  }
  SNDSAMPLEFORMAT f;
  SNDSAMPLEATTR a;
  SNDSAMPLEDESC d;
  u8 isGeneric = 0;
  SNDI_patchtohdr(patch.data(), patch.data(), &f, &a, &d, &isGeneric);
  for (const void* ts : a.ptsdata)
    if (ts) SNDMEMI_free(const_cast<void*>(ts));
  return 0;
}
