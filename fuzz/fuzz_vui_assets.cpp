// Fuzzes what the UI host layer reads of a movie file and of FONTS.DAT. The
// first byte chooses: 0 an asset table (the second byte is the movie file's
// resource count), 1 a render unit (parsed, then textured coordinates made
// against a texture of the input's size), 2 a texture asset (a texture-file
// image through the renderer's texture library), 3 the FONTS.DAT font list,
// written as the disc's FONTS.DAT and opened through the font loader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "fuzz_setup.h"
#include "resfile/resfile.h"
#include "ui/host/fenra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  static std::string root;
  static bool up = [] {
    FuzzMemUp(0x800000);
    root = FuzzDiscUp("/tmp/fuzz_vui_assets_XXXXXX");
    ResInit(16);
    return true;
  }();
  (void)up;
  VELTRA_LSAN_ENABLE();
  if (size < 1 || size > (1u << 20)) return 0;
  const u8 kind = data[0] & 3;
  const u8* body = data + 1;
  const u32 n = u32(size - 1);
  if (kind == 0) {
    if (n < 1) return 0;
    FenraCheckAssetTable(body + 1, n - 1, body[0]);
    return 0;
  }
  u8* block = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, n + 32, MEM_FLAG_ALIGN32, 0));
  if (!block) return 0;
  std::memcpy(block, body, n);
  if (kind == 1) {
    if (FenraRenderUnit* u = FenraRenderUnit::Create(1, block, n)) {
      for (u32 c = 0; c < u->m_uNumChunks; ++c)
        for (u32 s = 0; s < u->m_pChunks[c].m_uNumStyles; ++s) u->SynthesizeTexCoord(&u->m_pChunks[c].m_pStyles[s]);
      FenraDelete(static_cast<FenraAsset*>(u));
    }
  } else if (kind == 2) {
    auto* t = FenraNew<FenraTextureNGC>(2, block, n);
    if (t) {
      (void)t->Width();
      FenraDelete(t);
    }
  } else {
    std::vector<u8> file;
    std::string error;
    resfile::Options opt;
    opt.Compress = false;
    if (resfile::Build({{"list", std::vector<u8>(body, body + n), 0}, {"f1", {}, 0}, {"f2", {}, 0}}, opt, file,
                       &error) &&
        resfile::WriteFile(root + "/FONTS.DAT", file)) {
      FenraFonts fonts;
      fonts.Init();
      u16 index = 0;
      for (u16 i = 0; i < fonts.m_uNumFonts; ++i) fonts.FindFont(fonts.m_pFonts[i].m_strName, fonts.m_pFonts[i].m_uSize, &index);
      fonts.Exit();
    }
  }
  MemFree(block);
  return 0;
}
