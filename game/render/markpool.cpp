// The skid marks' and wall scuffs' shared pool, texture and draw helpers.
#include "game/render/markpool.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/matrix/matrix.h"
#include "game/camera/vptmanager.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "platform/gx.h"

namespace {
// Shared helpers for marks on the track: camera positions for distance tests, textures from the
// effect file, one counted coordinate table and the draw set-up. MarkCameraPositions fills the
// four entries that MarkNearestCameraDist2 reads. A draw needs MarkTexCoordTable called
// beforehand, since MarkBeginDraw points the graphics library at that table; the caller's texture
// and vertices go between MarkBeginDraw and MarkEndDraw.
constexpr u32 kEffectFile = 3;  // effect.dat
constexpr f32 kTexCoord[8] = {0, 0, 0, 1, 1, 0, 1, 1};
Vec3_t _aCamOverride[4];
u32 _uNumCamOverride = 0;
f32* _pTexCoord = nullptr;
u32 _uTexCoordUsers = 0;
}  // namespace

void MarkSetCameraPositions(const Vec3_t* positions, u32 count) {
  _uNumCamOverride = positions ? (count < 4 ? count : 4) : 0;
  for (u32 i = 0; i < _uNumCamOverride; ++i) _aCamOverride[i] = positions[i];
}

// Returns the number of real cameras and pads the array with the first, so two positions A and B
// come out as A, B, A, A. With no camera it returns 0 and leaves the array unwritten. Positions
// set by MarkSetCameraPositions replace those of the viewports.
u32 MarkCameraPositions(Vec3_t out[4]) {
  if (_uNumCamOverride) {
    for (u32 i = 0; i < 4; ++i) out[i] = _aCamOverride[i < _uNumCamOverride ? i : 0];
    return _uNumCamOverride;
  }
  VptManagerStack_t* list[VPT_MAX_VIEWPORTS];
  const u32 n = VptManagerGetList(list, VPT_MAX_VIEWPORTS);
  u32 got = 0;
  for (u32 i = 0; i < n && got < 4; ++i) {
    const Vec3_t* p = list[i] ? VptManagerGetCurrentCameraPosition(list[i]->pViewport) : nullptr;
    if (p) out[got++] = *p;
  }
  for (u32 i = got; i < 4 && got; ++i) out[i] = out[0];
  return got;
}

// 0xFFFF stands for no slice; it and a failed lookup both give class 0.
u32 MarkSliceClass(u16 slice) {
  const PtkSlice_t* s = slice == 0xFFFF ? nullptr : PtkGetSlice(slice);
  return s ? PtkIsSliceVisible(s) : 0u;
}

// Works on vx and vy alone and returns the square: offsets of 3 and 4 give 25, so a limit compared
// with it must be squared too.
f32 MarkNearestCameraDist2(const Vec3_t& p, const Vec3_t cams[4]) {
  f32 nearest = 0.0f;
  for (u32 i = 0; i < 4; ++i) {
    const f32 dx = p.vx - cams[i].vx, dy = p.vy - cams[i].vy;
    const f32 d = dx * dx + dy * dy;
    if (i == 0 || d < nearest) nearest = d;
  }
  return nearest;
}

void MarkTextureLoad(MarkTexture_t* t, u32 res, const char* name) {
  *t = {};
  t->res = res;
  ResFileT* f = ResManGetResource(kEffectFile);
  const u32 size = f && res < ResGetNumResources(f) ? ResGetSize(f, res) : 0;
  void* img = size ? ResLoad(f, res, MEM_HEAP_MAIN) : nullptr;
  if (!img) return;
  TMTexLibLoad(&t->lib, img, size);
  // Set even if the name is not found in the library, so that MarkTextureUnload still returns the
  // resource.
  t->loaded = true;
  t->tex = TMTexLibGetTexture(&t->lib, name);
  t->clut = TMTexLibGetClut(&t->lib, name, 0);
}

void MarkTextureUnload(MarkTexture_t* t) {
  if (t->loaded) {
    TMTexLibUnload(&t->lib);
    if (ResFileT* f = ResManGetResource(kEffectFile)) ResUnLoad(f, t->res);
  }
  *t = {};
}

f32* MarkTexCoordTable() {
  if (!_pTexCoord) {
    _pTexCoord = static_cast<f32*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof kTexCoord, MEM_FLAG_ALIGN32, 0));
    if (!_pTexCoord) return nullptr;
    std::memcpy(_pTexCoord, kTexCoord, sizeof kTexCoord);
  }
  ++_uTexCoordUsers;
  return _pTexCoord;
}

// With two users the first release only lowers the count and the second frees the table; a further
// call finds a null pointer and does nothing.
void MarkTexCoordRelease() {
  if (_uTexCoordUsers && --_uTexCoordUsers) return;
  if (_pTexCoord) MemFree(_pTexCoord);
  _pTexCoord = nullptr;
}

// Takes its position matrix from the matrix stack, so the camera must be there already. Vertices
// follow as float position, RGBA bytes and an 8-bit index from 0 to 3.
void MarkBeginDraw(TMShader_T* shader, f32 far) {
  Mat_t mv;
  MatStore(&mv);
  TMRenderBindMaterialList(nullptr);
  TMRenderBindMaterial(nullptr);
  // The shader bound afresh and the coordinates straight from the vertices:
  // the track passes leave texture matrices and generators behind.
  TMRenderBindShader(nullptr);
  TMRenderBindShader(shader);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetCullMode(GX_CULL_NONE);
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
  TMXform(GX_PNMTX0, &mv);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_INDEX8);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetArray(GX_VA_TEX0, _pTexCoord, 8);
  TMRenderSetZMode(1, GX_LEQUAL, 0);
  TMRenderSetZRange(0.0f, far);
}

// Full depth range and depth writing come back; alpha blending and disabled culling stay as
// MarkBeginDraw set them.
void MarkEndDraw() {
  TMRenderBindTexture(0, nullptr, nullptr);
  TMRenderSetZRange(0.0f, 1.0f);
  TMRenderSetZMode(1, GX_LEQUAL, 1);
}
