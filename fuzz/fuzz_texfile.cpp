// Feeds material texture files ("MMAP", "CMMP") to the texture-library loader
// and makes a generic image of every frame.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/tmrender/tmrender.h"
#include "fuzz_setup.h"
#include "gcmp/gcmptool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  static bool up = [] {
    gcmptool::SetUp();
    TexInit(MEM_HEAP_MAIN, 1, 1);
    TMTexLibRegistryInit(8);
    return true;
  }();
  (void)up;
  VELTRA_LSAN_ENABLE();
  if (size > (1u << 20)) return 0;
  u8* f = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(size + 1), MEM_FLAG_ALIGN32, 0));
  if (!f) return 0;
  std::memcpy(f, data, size);
  TMTexLib_t lib{};
  TMTexLibLoad(&lib, f, u32(size));
  TMTexLibRegister("fuzz", &lib);
  for (s32 i = 0; i < lib.nTexNodes; ++i) {
    TMTexLibGetTextureByTexNode(&lib.pTexNodes[i]);
    TMTexLibGetClutByTexNode(&lib.pTexNodes[i], 0);
  }
  TMTexLibGetTexture(nullptr, "fuzz/a");
  TMTexLibUnregister(&lib);
  // Every frame, checked against the image it fills.
  GlibTexture_t g{};
  if (TexCreate(f, u32(size), &g) == 0 || g.pTexData) {
    const u32 frames = size >= 40 ? TexGetNumMaterials(reinterpret_cast<TexMatTypeHdr_t*>(f)) : 0;
    for (u32 n = 0; n <= frames && n < 64; ++n) TexUpdateFrame(f, u32(size), &g, n);
  }
  TexDelete(&g);
  TMTexLibUnload(&lib);
  MemFree(f);
  return 0;
}
