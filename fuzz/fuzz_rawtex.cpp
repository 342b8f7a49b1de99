// Feeds raw texture files ("RAW1") to the generic-image conversion: the
// image and every frame its chunks name.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Source/Common/IFF/iff.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "fuzz_setup.h"
#include "gcmp/gcmptool.h"
#include "platform/byteorder.h"

// Copies the input into an aligned heap block, converts it there, steps its frames, looks for a
// chunk and frees both, while the heap and texture module stay up between runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  static bool up = [] {
    gcmptool::SetUp();
    TexInit(MEM_HEAP_MAIN, 1, 1);
    return true;
  }();
  (void)up;
  VELTRA_LSAN_ENABLE();
  if (size > (1u << 20)) return 0;
  u8* f = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(size + 1), MEM_FLAG_ALIGN32, 0));
  if (!f) return 0;
  std::memcpy(f, data, size);
  GlibTexture_t g{};
  TexCreate(f, u32(size), &g);
  const u32 frames = size >= 8 ? plat::be16(f + 6) : 0;
  // The count is the input's own big-endian field, up to 65535, so 64 caps the work. A count of 2
  // asks for frames 0, 1 and 2.
  for (u32 n = 0; n <= frames && n < 64; ++n) TexUpdateFrame(f, u32(size), &g, n);
  if (size > 20) IffGetChunk(f + 20, f + size, plat::be32("IMGD"), plat::be32("ENDD"), 3);
  TexDelete(&g);
  MemFree(f);
  return 0;
}
