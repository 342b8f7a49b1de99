// Animation files: relocation, then every record the players read.
#include "fuzz_anim_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  animfuzz::Up();
  if (size > (1u << 20)) return 0;
  u8* img = animfuzz::Copy(data, size);
  if (!img) return 0;
  animfuzz::Range(img, size);
  auto* f = reinterpret_cast<AnimFileFormat_t*>(img);
  if (AnimFileRelocate(f, u32(size)) == 0) {
    animfuzz::WalkFile(f);
    AnimFileRelocate(f, u32(size));  // again: nothing changes
    animfuzz::WalkFile(f);
  }
  MemFree(img);
  return 0;
}
