// Fuzz target: the track model loader on arbitrary entries. A blob is either
// refused with the bad-blob code or parsed, processed within the list limits
// and written back to bytes that parse to the same model again; its shadow
// curves answer from inside their tables. A model that parses then lights
// its crowd areas with camera flashes and draws its lamp glows.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "fuzz_setup.h"
#include "game/render/cameraflash.h"
#include "game/render/lltracklight.h"
#include "game/render/optics_local.h"
#include "game/world/ptrack.h"
#include "platform/gx.h"

namespace {
u8 s_glowTexels[4 * 4 * 4] __attribute__((aligned(32)));
TMTexture_t s_glowTex{};
TMTexLib_t s_glowLib{};

void SetUpOnce() {
  static bool done = [] {
    FuzzMemUp(0x200000);
    MathInit();
    MatInit(3);
    MatNewStack(2, 16);
    MatSetStack(2);
    GXInitTexObj(&s_glowTex.TexObj, s_glowTexels, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, 0);
    s_glowTex.uWidth = s_glowTex.uHeight = 4;
    s_glowLib.nTextures = 1;
    s_glowLib.pTextures = &s_glowTex;
    // The glow texture as optics hold it while a lamp effect is alive.
    OpticsResInfo[OPTICS_RES_LIGHT_GLOW] = {3, kOpticsFirstResource + OPTICS_RES_LIGHT_GLOW, nullptr, 1, s_glowLib};
    return true;
  }();
  (void)done;
}

// Flashes over the crowd areas for two seconds of a night race, and one
// frame of glows.
void LightTheModel(ptrack_t* m) {
  VELTRA_LSAN_DISABLE();
  SetUpOnce();
  VELTRA_LSAN_ENABLE();
  ptrack_t* const was = PTrack_pHdr;
  PTrack_pHdr = m;
  CameraFlashInit();
  CameraFlashSeed(7);
  CameraFlashTakePictures();
  for (u32 f = 0; f < 120; ++f) CameraFlashStep(1000 + f * 17, 1);
  CameraFlashShutdown();
  LLTracklightInstallTextures();
  MatPushUnit();
  LLTracklightRender();
  MatPop();
  LLTracklightUninstallTextures();
  PTrack_pHdr = was;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so any read past the entry is caught.
  std::vector<u8> blob(data, data + size);
  ptrack_t m;
  const u32 err = PtkParseBlob(blob.data(), u32(blob.size()), &m);
  if (err != 0) {
    if (err != PTK_ERR_BAD_BLOB) std::abort();
    return 0;
  }
  const std::vector<u8> again = PtkSerialiseBlob(m);
  ptrack_t m2;
  if (PtkParseBlob(again.data(), u32(again.size()), &m2) != 0 || PtkSerialiseBlob(m2) != again) std::abort();
  // Shadow curves answer within their tables for every segment and one past.
  const PtkShadowChunk_t& c = m.shadow;
  for (u32 k = 0; k < c.curves.size(); ++k)
    for (u32 s = 0; s <= c.curves[k].numSegs; ++s) {
      (void)PtkShadowGetPartialSegLength(&c, k, s, 0.5f);
      (void)PtkShadowGetLengthFromStart(&c, k, f32(s) + 0.5f);
      const Vec4_t* block = PtkGetShadowSegCoeffs(&c, k, s);
      if (block && (block < c.coeff.data() || block + 4 > c.coeff.data() + c.coeff.size())) std::abort();
    }
  const u32 p = PtkProcessModel(&m);
  if (p != 0 && p != PTK_ERR_BAD_BLOB) std::abort();
  LightTheModel(&m);
  return 0;
}
