// Track-light glows of a night track.
#include "game/render/lltracklight.h"

#include <cmath>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/vector/vector.h"
#include "game/render/optics.h"
#include "game/render/trackobj.h"
#include "game/world/ptrack.h"
#include "platform/gx.h"

namespace {
// Draws one additive, camera-facing quad for each glow point the track header lists. Install picks
// the glow texture, borrowing it from the optics or loading a private copy, and fills a heap table
// of texture coordinates; Render returns at once while either is absent. Render moves each lamp
// into view space itself and spreads the quad there, so it needs the camera on the matrix stack.
// Uninstall gives back what Install took and clears the pointers, which switches Render off again.
constexpr u32 kNoRes = 0xFFFFFFFFu;
constexpr u32 kEffectFile = 3;  // effect.dat
constexpr u32 kGlowType = 5;    // the optics' light-glow texture

TMTexLib_t _LLTracklight_TexLib{};
// Entry number of the privately loaded copy; kNoRes means the texture is borrowed or absent, so
// Uninstall has no resource to give back.
u32 _LLTracklight_uTexRes = kNoRes;
TMTexture_t* _LLTracklight_pLightGlowTex = nullptr;
TMShader_T* _LLTracklight_pShader = nullptr;
Mat_t _LLTracklight_UnitMatrix{};
// Texture coordinates by index, read by the graphics library from the main heap.
f32* _LLTracklight_TexCoord = nullptr;
constexpr f32 kTexCoord[8] = {0, 0, 0, 1, 1, 0, 1, 1};
}  // namespace

void LLTracklightInstallTextures() {
  // The effect file is read only when the optics have no glow library. A borrowed texture stays
  // theirs: the pointer kept here reaches into their library and holds only while that stays
  // loaded.
  TMTexLib_t* lib = LLOpticsGetTexLib(kGlowType);
  if (!lib) {
    ResFileT* f = ResManGetResource(kEffectFile);
    void* res = f && kTrackLightGlowRes < ResGetNumResources(f) && ResGetSize(f, kTrackLightGlowRes)
                    ? ResLoad(f, kTrackLightGlowRes, MEM_HEAP_MAIN)
                    : nullptr;
    if (res) {
      _LLTracklight_TexLib = {};
      TMTexLibLoad(&_LLTracklight_TexLib, res, ResGetSize(f, kTrackLightGlowRes));
      _LLTracklight_uTexRes = kTrackLightGlowRes;
      lib = &_LLTracklight_TexLib;
    }
  }
  _LLTracklight_pLightGlowTex = lib && lib->nTextures > 0 ? &lib->pTextures[0] : nullptr;
  MatMakeUnitMatrix(&_LLTracklight_UnitMatrix);
  _LLTracklight_pShader = TMShaderLibGetShader("ComOnePassNL");
  if (!_LLTracklight_TexCoord) {
    _LLTracklight_TexCoord = static_cast<f32*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof kTexCoord, MEM_FLAG_ALIGN32, 0));
    if (_LLTracklight_TexCoord)
      for (u32 i = 0; i < 8; ++i) _LLTracklight_TexCoord[i] = kTexCoord[i];
  }
}

void LLTracklightUninstallTextures() {
  if (_LLTracklight_uTexRes != kNoRes) {
    // The library goes before the resource data it was built from. A borrowed one never gets here,
    // since the entry number is then kNoRes.
    TMTexLibUnload(&_LLTracklight_TexLib);
    if (ResFileT* f = ResManGetResource(kEffectFile)) ResUnLoad(f, _LLTracklight_uTexRes);
    _LLTracklight_TexLib = {};
    _LLTracklight_uTexRes = kNoRes;
  }
  _LLTracklight_pLightGlowTex = nullptr;
  _LLTracklight_pShader = nullptr;
  if (_LLTracklight_TexCoord) MemFree(_LLTracklight_TexCoord);
  _LLTracklight_TexCoord = nullptr;
}

void LLTracklightRender() {
  const ptrack_t* t = PTrack_pHdr;
  // Leaves before any graphics state is touched.
  if (!t || t->glows.empty() || !_LLTracklight_pLightGlowTex || !_LLTracklight_TexCoord) return;
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_INDEX8);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetArray(GX_VA_TEX0, _LLTracklight_TexCoord, 8);
  // The shader bound afresh and the coordinates straight from the vertices:
  // the track passes before leave texture matrices and generators behind the
  // renderer's back. The quads face the camera either way round.
  TMRenderBindShader(nullptr);
  TMRenderBindShader(_LLTracklight_pShader);
  TMRenderBindTexture(0, _LLTracklight_pLightGlowTex, nullptr);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetCullMode(GX_CULL_NONE);
  TMRenderSetBlendMode(TMRENDER_BLEND_ADDALPHA);
  // Depth is tested but not written: geometry in front hides a glow, while overlapping glows do
  // not cut each other out and add up.
  TMRenderSetZMode(1, GX_LEQUAL, 0);
  TMRenderSetZRange(0.0f, 0.9999f);
  // The lamps go into view space through the camera on the stack; the draw
  // then takes them through a unit matrix.
  TMXform(GX_PNMTX0, &_LLTracklight_UnitMatrix);
  GXSetCurrentMtx(GX_PNMTX0);
  const u32 n = u32(t->glows.size());
  for (u32 first = 0; first < n; first += kTrackLightGlowsPerDraw) {
    // The last draw takes the remainder: 20,000 lamps go out as 16,383 and then 3,617. A full draw
    // sends 65,532 vertices, just inside the u16 range.
    const u32 count = n - first < kTrackLightGlowsPerDraw ? n - first : kTrackLightGlowsPerDraw;
    GXBegin(GX_QUADS, GX_VTXFMT0, u16(4 * count));
    for (u32 i = first; i < first + count; ++i) {
      Vec3_t p;
      Vec3Mat34Mul(&p, &t->glows[i]);
      // The absolute value keeps the width positive whatever the sign of the view depth. At depth
      // 600 the half width is 600 * 0.05 = 30; at 3,000 the product 150 is capped to 75.
      const f32 nearHalf = std::fabs(p.vz) * kTrackLightGlowNearShare;
      const f32 h = nearHalf < kTrackLightGlowHalfSize ? nearHalf : kTrackLightGlowHalfSize;
      GXPosition3f32(p.vx - h, p.vy - h, p.vz);
      GXColor4u8(255, 255, 255, 255);
      // The indices turn the image by a quarter: the bottom edge reads s = 1, the top edge s = 0,
      // and t runs from left to right.
      GXTexCoord1x8(2);
      GXPosition3f32(p.vx + h, p.vy - h, p.vz);
      GXColor4u8(255, 255, 255, 255);
      GXTexCoord1x8(3);
      GXPosition3f32(p.vx + h, p.vy + h, p.vz);
      GXColor4u8(255, 255, 255, 255);
      GXTexCoord1x8(1);
      GXPosition3f32(p.vx - h, p.vy + h, p.vz);
      GXColor4u8(255, 255, 255, 255);
      GXTexCoord1x8(0);
    }
    GXEnd();
  }
  TMRenderSetZRange(0.0f, 1.0f);
  TMRenderSetZMode(1, GX_LEQUAL, 1);
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
}

const TMTexture_t* LLTracklightGetTexture() { return _LLTracklight_pLightGlowTex; }
u32 LLTracklightGetOwnRes() { return _LLTracklight_uTexRes; }
