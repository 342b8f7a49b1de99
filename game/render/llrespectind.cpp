// The respect markers' quad renderer: the three batch textures and each
// racer's number plate from the in-race number library, the mapping of
// screen units onto the frame's pixels, and one textured quad per call in an
// orthographic projection over the screen, tested against the world's depth
// but not writing it.
#include <cstring>

#include "Source/Common/glib/glib.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/flow/gamemanager.h"
#include "game/race/respectind_local.h"
#include "game/world/car.h"
#include "platform/gx.h"
#include "platform/mtx.h"
#include "ui/host/vui.h"

namespace {
constexpr u16 kLibrary = 3;
constexpr s32 kCars = 44;
// Texture numbers below 3 pick a batch texture; from 100 upward they pick a car's plate, so 107 is
// the plate of car 7 and 143 the last one.
constexpr s32 kNumberBase = 100;
constexpr s32 kBatchItems[3] = {204, 205, 206};
// Just inside the near plane of the projection below: in front of the whole
// world, so the less-or-equal test passes wherever the markers are.
constexpr f32 kDepth = -1.001f;

TMTexLib_t* _LLRespectInd_apTextures[kCars] = {};
// Library item held for each car, or -1 for none. LLRespectIndShutdown unloads by this table, not
// by the texture pointers, so an item whose texture never arrived is still given back.
s32 _LLRespectInd_aItems[kCars];
TMTexLib_t* _LLRespectInd_apBatchTextures[3] = {};
// Set only by LLRespectIndInit, once the batch items have been requested from the library. While
// it is 0 the batch pointers belong to a caller and are neither looked up again nor unloaded.
u8 _LLRespectInd_bBatchLoaded = 0;
u8 _LLRespectInd_bInit = 0;
f32 _LLRespectInd_fXScale = 0.0f, _LLRespectInd_fXOffset = 0.0f;
f32 _LLRespectInd_fYScale = 0.0f, _LLRespectInd_fYOffset = 0.0f;
TMShader_T* _LLRespectInd_pShader = nullptr;
// The four corners' texture coordinates: top left, top right, bottom right,
// bottom left (v down the texture as y down the screen).
constexpr f32 _LLPassInd_TexCoord[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
LLRespectIndQuadLogT _LLRespectInd_pLog = nullptr;

// Only forgets the pointers and items. Whatever the library holds has to be unloaded before this,
// since the item numbers needed for that are lost here.
void ResetTables() {
  for (s32 i = 0; i < kCars; ++i) _LLRespectInd_apTextures[i] = nullptr, _LLRespectInd_aItems[i] = -1;
  for (TMTexLib_t*& t : _LLRespectInd_apBatchTextures) t = nullptr;
  _LLRespectInd_bBatchLoaded = 0;
}

void MapScreen() {
  const f32 w = f32(GlibGetScreenWidth()), h = f32(GlibGetScreenHeight());
  _LLRespectInd_fXScale = w * 0.5f;
  _LLRespectInd_fXOffset = w * 0.5f;
  _LLRespectInd_fYScale = -h * 0.5f;
  _LLRespectInd_fYOffset = h * 0.5f;
}

TMTexture_t* FirstTexture(TMTexLib_t* lib) { return lib && lib->nTextures > 0 ? &lib->pTextures[0] : nullptr; }
TMClut_t* FirstClut(TMTexLib_t* lib) { return lib && lib->nCluts > 0 ? &lib->pCluts[0] : nullptr; }

// The texture of a quad; a library item still loading is asked again.
TMTexLib_t* TextureOf(s32 texture) {
  if (texture >= 0 && texture < 3) {
    TMTexLib_t*& t = _LLRespectInd_apBatchTextures[texture];
    // The reference writes the answer back into the table, so the lookup stops once a texture has
    // come in.
    if (!t && _LLRespectInd_bBatchLoaded) t = VuiGetLibraryItem(kLibrary, kBatchItems[texture]);
    return t;
  }
  const s32 car = texture - kNumberBase;
  if (car < 0 || car >= kCars) return nullptr;
  // An item of -1 stops the lookup: a car without a plate, or with one handed in by a caller, is
  // never looked up in the library.
  if (!_LLRespectInd_apTextures[car] && _LLRespectInd_aItems[car] >= 0)
    _LLRespectInd_apTextures[car] = VuiGetLibraryItem(kLibrary, _LLRespectInd_aItems[car]);
  return _LLRespectInd_apTextures[car];
}

// Sets all the state one quad needs. savedProj must have room for the seven values that End hands
// back to GX, and lib must hold at least one texture, which LLRespectIndDrawQuad checks first.
void Begin(TMTexLib_t* lib, f32* savedProj) {
  TMRenderBindMaterialList(nullptr);
  TMRenderBindMaterial(nullptr);
  TMRenderBindShader(nullptr);
  TMRenderBindShader(_LLRespectInd_pShader);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetCullMode(GX_CULL_NONE);
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
  TMRenderSetZMode(1, GX_LEQUAL, 0);
  // The corners are already in pixels, so the position matrix must leave them as they are.
  const Mtx unit = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(unit, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXGetProjectionv(savedProj);
  f32 ortho[4][4];
  // Top is 0 and bottom the screen height, which makes y grow downwards as in the pixel mapping.
  MTXOrtho(ortho, 0.0f, f32(GlibGetScreenHeight()), 0.0f, f32(GlibGetScreenWidth()), 1.0f, 2.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  TMTexture_t* tex = FirstTexture(lib);
  TMTextureSetWrap(tex, GX_CLAMP, GX_CLAMP);
  TMRenderBindTexture(0, tex, FirstClut(lib));
}

// Puts back the projection, the texture slot and depth writing. Blend mode, culling, shader and
// vertex layout stay as Begin set them, so the next draw has to set its own.
void End(const f32* savedProj) {
  GXSetProjectionv(savedProj);
  TMRenderBindTexture(0, nullptr, nullptr);
  TMRenderSetZMode(1, GX_LEQUAL, 1);
}
}  // namespace

void LLRespectIndInit() {
  ResetTables();
  MapScreen();
  s32 n = cars ? GameGetNumCars() : 0;
  // The tables have 44 places; cars beyond that get no plate.
  if (n > kCars) n = kCars;
  for (s32 i = 0; i < n; ++i) {
    if (!cars[i].pInfo) continue;
    const s32 item = cars[i].pInfo->uNumberId;
    VuiLoadLibraryItem(kLibrary, item);
    // Noted even when the lookup below returns null, so that TextureOf can ask again and the
    // shutdown can unload.
    _LLRespectInd_aItems[i] = item;
    _LLRespectInd_apTextures[i] = VuiGetLibraryItem(kLibrary, item);
  }
  for (s32 b = 0; b < 3; ++b) {
    VuiLoadLibraryItem(kLibrary, kBatchItems[b]);
    _LLRespectInd_apBatchTextures[b] = VuiGetLibraryItem(kLibrary, kBatchItems[b]);
  }
  _LLRespectInd_bBatchLoaded = 1;
  _LLRespectInd_pShader = TMShaderLibGetShader("ComOnePassNL");
  _LLRespectInd_bInit = 1;
}

void LLRespectIndShutdown() {
  if (!_LLRespectInd_bInit) return;
  for (s32 i = 0; i < kCars; ++i)
    if (_LLRespectInd_aItems[i] >= 0) VuiUnloadLibraryItem(kLibrary, _LLRespectInd_aItems[i]);
  if (_LLRespectInd_bBatchLoaded)
    for (s32 item : kBatchItems) VuiUnloadLibraryItem(kLibrary, item);
  ResetTables();
  _LLRespectInd_pShader = nullptr;
  _LLRespectInd_bInit = 0;
}

// Uses the caller's textures in place of the library's. Items stay at -1 and the batch flag at 0,
// so a later shutdown drops the pointers without unloading anything. A null array leaves its quads
// without a texture.
void LLRespectIndBindTextures(TMTexLib_t* const batches[3], TMTexLib_t* const numbers[44]) {
  LLRespectIndShutdown();
  // Needed although the shutdown resets too: that returns early when nothing was set up, and the
  // item table then still holds its initial zeros, which would pass for library item 0.
  ResetTables();
  for (s32 b = 0; b < 3; ++b) _LLRespectInd_apBatchTextures[b] = batches ? batches[b] : nullptr;
  for (s32 i = 0; i < kCars; ++i) _LLRespectInd_apTextures[i] = numbers ? numbers[i] : nullptr;
  MapScreen();
  _LLRespectInd_pShader = TMShaderLibGetShader("ComOnePassNL");
  _LLRespectInd_bInit = 1;
}

void LLRespectIndSetQuadLog(LLRespectIndQuadLogT log) { _LLRespectInd_pLog = log; }

// x and y are the centre, w and h half the size, all in units of half a screen. On a 640 wide
// screen w = 0.1 gives pw = 32, a quad 64 pixels wide.
void LLRespectIndDrawQuad(s32 texture, const u8 rgba[4], f32 x, f32 y, f32 w, f32 h) {
  if (!_LLRespectInd_bInit) return;
  const f32 px = x * _LLRespectInd_fXScale + _LLRespectInd_fXOffset;
  const f32 py = y * _LLRespectInd_fYScale + _LLRespectInd_fYOffset;
  // The y scale is negative for the flip, so it is negated here to keep the height positive.
  const f32 pw = w * _LLRespectInd_fXScale, ph = h * -_LLRespectInd_fYScale;
  // Called before the texture check, so the log also gets quads that are not drawn.
  if (_LLRespectInd_pLog) _LLRespectInd_pLog(texture, rgba, px, py, pw, ph);
  TMTexLib_t* lib = TextureOf(texture);
  if (!FirstTexture(lib) || !PlatGXDrawsPictures()) return;
  f32 saved[7];
  Begin(lib, saved);
  // Same corner order as the texture coordinate table; the two are read with one index.
  const f32 corners[4][2] = {{px - pw, py - ph}, {px + pw, py - ph}, {px + pw, py + ph}, {px - pw, py + ph}};
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (u32 i = 0; i < 4; ++i) {
    GXPosition3f32(corners[i][0], corners[i][1], kDepth);
    GXColor4u8(rgba[0], rgba[1], rgba[2], rgba[3]);
    GXTexCoord2f32(_LLPassInd_TexCoord[i][0], _LLPassInd_TexCoord[i][1]);
  }
  GXEnd();
  End(saved);
}
