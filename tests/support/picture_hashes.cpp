/*
 * Folds words of the display buffer, or bytes of a file, into 64-bit hashes by xor and multiply,
 * so order counts.
 */
#include "support/picture_hashes.h"

#include <fstream>
#include <iterator>

#include "platform/hostalloc.h"
#include "platform/vi.h"
#include "platform/vipresent.h"

namespace {
constexpr u64 kFnvStart = 1469598103934665603ull, kFnvPrime = 1099511628211ull;
}  // namespace

void TestPictureHashesT::Take() {
  const u32 now = PlatVideoFramesPresented();
  // No new picture, no entry; several presented between two calls give one.
  if (now == presented) return;
  presented = now;
  // The shown buffer's bytes stand for the picture (a blanked display: 0).
  u64 h = 0;
  const VIRenderMode* mode = VIGetRenderMode();
  const void* xfb = VIGetCurrentFrameBuffer();
  if (mode && xfb && !VIGetBlack()) {
    // Two bytes a pixel, eight a word: 640 by 480 makes 76800 words.
    const size_t words = size_t(mode->fbWidth) * mode->xfbHeight * 2 / 8;
    const u64* p = static_cast<const u64*>(xfb);
    h = kFnvStart;
    for (size_t i = 0; i < words; ++i) h = (h ^ p[i]) * kFnvPrime;
  }
  plat::HostAllocScope host;
  hashes.push_back(h);
}

u64 TestFileHash(const std::string& path) {
  plat::HostAllocScope host;
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  u64 h = kFnvStart;
  // The u8 cast stops bytes from 0x80 up sign-extending into the high bits.
  for (std::istreambuf_iterator<char> i(in), end; i != end; ++i) h = (h ^ u8(*i)) * kFnvPrime;
  return h;
}
