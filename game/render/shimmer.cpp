// Heat shimmer: the grid, its per-millisecond wobble from camera 0's view,
// and the redraw of the frame's far part through it.
#include "game/render/shimmer.h"

#include <cmath>
#include <cstring>

#include "Source/Common/Camera/camera.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/camneeds.h"
#include "game/camera/vptmanager.h"
#include "game/race/racestate.h"
#include "game/render/effects.h"
#include "game/render/llframebuffer.h"
#include "game/render/motblur.h"
#include "game/render/presrand.h"
#include "game/time/gametime.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "platform/gx.h"

namespace {
// 32 x 32 gives 1024 vertices, and 31 strips of 64 give 1984 indices. The highest vertex number,
// 1023, fits the u16 indices.
constexpr u32 kNumVerts = kShimmerSide * kShimmerSide;
constexpr u32 kNumIndices = kShimmerStrips * kShimmerStripIndices;
constexpr f32 kDegStep = 1503.3347f;   // a 31st of a degree, in 24-bit angle units
constexpr f32 kDegHalf = 23301.69f;    // half a degree
// Both are fractions of the texture's width, as s runs from 0 to 1. The jitter's bound is twice
// the sine's, so noise can outweigh the regular wave.
constexpr f32 kWobble = 1.0f / 2048.0f;
constexpr f32 kJitter = 1.0f / 1024.0f;

// select 'KCRT'.'MIHS' into :u8 from 'KCRT' inner join 'FNIG' on 'KCRT'.'DIRT' = 'FNIG'.'DIRT'
constexpr char kSqlShimmer[] =
    "\x91 'KCRT'.'MIHS' \x97 \x83 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = 'FNIG'.'DIRT'";

u8 _Shimmer_bShimmerAllowed = 0;
u8 _LLShimmer_bEnabled = 0;
f32 _Shimmer_fFadeOutBegin = 0.0f;
f32 _Shimmer_fFadeOutEnd = 0.0f;
u32 _Shimmer_uPrevUpdateTime = 0;
// The grid belongs to this module: ShimmerInit allocates it and FreeGrid releases it. A null
// _pVerts makes updating and drawing do nothing.
ShimmerVertexT* _pVerts = nullptr;
u16* _pIndices = nullptr;
TMShader_T* _pShader = nullptr;

// Writes *vpt only when there is a viewport, so callers preset it to null. It can be set even when
// the camera returned is null.
CamHdr_t* Camera0(VptViewportHdr_t** vpt) {
  VptManagerStack_t* list[VPT_MAX_VIEWPORTS];
  const u32 n = VptManagerGetList(list, VPT_MAX_VIEWPORTS);
  if (!n || !list[0] || !list[0]->pViewport) return nullptr;
  *vpt = list[0]->pViewport;
  return VptManagerGetCurrentCamera(*vpt);
}

// Height of the camera over the track beneath it (over 0 without a track).
f32 CameraHeight(const Vec3_t& p) {
  f32 ground = 0.0f;
  if (PTrack_pHdr) {
    const Vec4_t at = {p.vx, p.vy, p.vz, 0.0f};
    PTrackLoc_t loc{};
    loc.kind = PTK_POLY_NONE;
    PtkBrutePointLoc(&at, &loc);
    ground = PtkGetAlt(&loc, &at);
  }
  return p.vz - ground;
}

// Nulls the pointers after freeing, so a second call does nothing. ShimmerInit relies on this to
// start a new race over an old grid.
void FreeGrid() {
  if (_pVerts) MemFree(_pVerts);
  if (_pIndices) MemFree(_pIndices);
  _pVerts = nullptr;
  _pIndices = nullptr;
}
}  // namespace

u8 ShimmerIsAllowed() { return _Shimmer_bShimmerAllowed; }
u8 LLShimmerIsEnabled() { return _LLShimmer_bEnabled; }
u32 ShimmerGetLastUpdateTime() { return _Shimmer_uPrevUpdateTime; }
void ShimmerAllowForTest(u8 allowed) { _Shimmer_bShimmerAllowed = allowed ? 1 : 0; }

void ShimmerInit() {
  FreeGrid();
  // Stays 0 unless the query writes it, which leaves shimmer off.
  u8 column = 0;
  _Shimmer_bShimmerAllowed = 0;
  if (RSGetRaceType() == RS_RACETYPE_DEMO) {
    QDbCompilePerformOp(nullptr, kSqlShimmer, &column);
    _Shimmer_bShimmerAllowed = column ? 1 : 0;
  }
  if (_Shimmer_bShimmerAllowed) {
    _pVerts = static_cast<ShimmerVertexT*>(
        MemHAllocMem(MEM_HEAP_MAIN, kNumVerts * sizeof(ShimmerVertexT), MEM_FLAG_ALIGN32, 0));
    _pIndices = static_cast<u16*>(MemHAllocMem(MEM_HEAP_MAIN, kNumIndices * sizeof(u16), MEM_FLAG_ALIGN32, 0));
    if (!_pVerts || !_pIndices) {
      // No room for the grid: the race goes without shimmer.
      FreeGrid();
      _Shimmer_bShimmerAllowed = 0;
    }
  }
  if (_Shimmer_bShimmerAllowed) {
    for (u32 r = 0; r < kShimmerSide; ++r)
      for (u32 c = 0; c < kShimmerSide; ++c) {
        ShimmerVertexT& v = _pVerts[r * kShimmerSide + c];
        // Column 31 gives exactly 1.0, so the grid spans the whole frame. x stays fixed and is the
        // rest value that s returns to on each update.
        v.x = v.s = f32(c) / 31.0f;
        v.y = v.t = f32(r) / 31.0f;
        v.z = kShimmerDepth;
        v.r = v.g = v.b = v.a = 255;
      }
    for (u32 r = 0; r < kShimmerStrips; ++r)
      for (u32 c = 0; c < kShimmerSide; ++c) {
        // Strip r alternates between row r and the row after it: strip 0 runs 0, 32, 1, 33 up to
        // 31, 63.
        _pIndices[r * kShimmerStripIndices + 2 * c] = u16(kShimmerSide * r + c);
        _pIndices[r * kShimmerStripIndices + 2 * c + 1] = u16(kShimmerSide * (r + 1) + c);
      }
    // Counts the unwobbled grid as current, so the first update waits until the game clock moves.
    _Shimmer_uPrevUpdateTime = gameData.uTime;
  }
  LLShimmerInit();
}

void ShimmerShutdown() {
  // Turns the effect and its quarter buffer off before the grid it draws from is freed.
  LLShimmerShutdown();
  FreeGrid();
  _Shimmer_bShimmerAllowed = 0;
}

void ShimmerSetEnable(u8 on) {
  if (_Shimmer_bShimmerAllowed) LLShimmerSetEnable(on);
}

void ShimmerGetMesh(u32* strips, u32* perStrip, const u16** indices, const ShimmerVertexT** vertices) {
  // Tests the grid as well as the flag, because ShimmerAllowForTest can set the flag with nothing
  // allocated.
  const bool on = _Shimmer_bShimmerAllowed && _pVerts;
  if (strips) *strips = on ? kShimmerStrips : 0;
  if (perStrip) *perStrip = on ? kShimmerStripIndices : 0;
  if (indices) *indices = on ? _pIndices : nullptr;
  if (vertices) *vertices = on ? _pVerts : nullptr;
}

void ShimmerUpdate() {
  if (!_pVerts || gameData.uTime == _Shimmer_uPrevUpdateTime) return;
  VptViewportHdr_t* vpt = nullptr;
  const CamHdr_t* cam = Camera0(&vpt);
  if (!cam) return;
  const ShimmerView_t view = {cam->Fovy, cam->Aspect, cam->Angle.vx, cam->Angle.vz, cam->ObjHdr.Pos};
  ShimmerUpdateView(&view);
}

// Works in view angles: each inner row has an elevation, whose sine sets the row's alpha, and each
// column has a heading, which sets the wave's phase. A second call in the same millisecond returns
// early, so the random jitter is not drawn again.
void ShimmerUpdateView(const ShimmerView_t* view) {
  if (!_pVerts || !view || gameData.uTime == _Shimmer_uPrevUpdateTime) return;
  const f32 F = view->fovy, a = view->aspect;
  // R is the angle between rows and H is half the view. At 60 degrees R is 90200 and H is 1398101,
  // so the rows run from H down to H - 31 * R = -1398099, about 30 degrees either side of the
  // centre.
  const s32 R = s32(F * kDegStep), H = s32(F * kDegHalf);
  const s32 Q = s32(F * a * kDegStep), W = s32(F * a * kDegHalf);
  // Serves as a fraction of a turn: 1250 ms gives 0.25. The wrap from 999 to 0 completes a whole
  // turn, so the wave does not jump.
  const f32 f = f32(gameData.uTime % 1000) * 0.001f;
  const f32 h = CameraHeight(view->pos);
  const f32 dz = 20.0f - h;
  // Sine of the angle from the camera to a point 200 away and 20 above the ground. From a height
  // of 10, dz is 10 and the result about 0.05; from above 20 it turns negative.
  _Shimmer_fFadeOutBegin = dz / std::sqrt(200.0f * 200.0f + dz * dz);
  _Shimmer_fFadeOutEnd = _Shimmer_fFadeOutBegin + 0.05f;
  const f32 b = _Shimmer_fFadeOutBegin, e = _Shimmer_fFadeOutEnd;
  const s32 pitch = view->pitch, yaw = view->yaw;
  // The outer rows and columns are left at rest, so the edges of the frame do not pull in samples
  // from beyond it.
  for (u32 r = 1; r < kShimmerSide - 1; ++r) {
    // 0x400000 is a quarter turn, so a pitch of minus a quarter turn puts the centre of the view
    // level.
    const f32 sr = MathSin(AngleT(H - (pitch + 0x400000) - s32(r) * R));
    // Opaque up to b, gone from e, linear between. With b = 0 and e = 0.05, a sine of 0.025 gives
    // about 127.
    const u8 A = sr <= b ? 255 : sr >= e ? 0 : u8(s32((e - sr) / (e - b) * 255.0f));
    for (u32 c = 1; c < kShimmerSide - 1; ++c) {
      ShimmerVertexT& v = _pVerts[r * kShimmerSide + c];
      // Starts again from x, so offsets never add up from one update to the next.
      v.s = v.x;
      if (A == 255) {
        // The sum is in turns, at most about 14 either way, so scaling by 2^24 stays well inside
        // an s32. Adding the yaw ties the wave to the heading instead of the screen column.
        const f32 turns = 9.0f * MathSin(AngleT(-yaw - W + s32(c) * Q)) + f + 4.0f * sr;
        const AngleT phase = AngleT(s32(turns * 16777216.0f));
        v.s += MathSin(phase) * kWobble + PresRangeRandF(-kJitter, kJitter);
      }
      v.a = A;
    }
  }
  _Shimmer_uPrevUpdateTime = gameData.uTime;
}

void LLShimmerInit() { _pShader = TMShaderLibGetShader("ComOnePassNL"); }

void LLShimmerShutdown() {
  LLShimmerSetEnable(0);
  _pShader = nullptr;
}

void LLShimmerSetEnable(u8 on) {
  _LLShimmer_bEnabled = on ? 1 : 0;
  LLFrameBufferSetQuarterBufferActive(_LLShimmer_bEnabled);
}

void LLShimmerRender() {
  // All early exits come before the quarter buffer is made active, so the closing call at the end
  // is always reached once it is.
  if (!_LLShimmer_bEnabled || !LLFrameBufferQuarterBufferActive() || !_pVerts || !_pShader) return;
  LLFrameBufferSetActiveQuarter(1);
  LLFrameBufferCopyFrame(0);
  ShimmerUpdate();
  VptViewportHdr_t* vpt = nullptr;
  Camera0(&vpt);
  const f32 nearZ = vpt ? vpt->NearPlane : 1.0f, farZ = vpt ? vpt->FarPlane : 10000.0f;
  // Depth is tested but not written: nearer scenery hides the grid at kShimmerDepth, and the grid
  // leaves no depth behind.
  TMRenderSetZMode(1, GX_LEQUAL, 0);
  // Drops pixels with alpha 0, the rows above the fade.
  GXSetAlphaCompare(GX_GREATER, 0, GX_AOP_AND, GX_GREATER, 0);
  // Whatever culling the scene left must not take the grid away.
  GXSetCullMode(GX_CULL_NONE);
  TMRenderBindMaterialList(nullptr);
  TMRenderBindMaterial(nullptr);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
  GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
  GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  const u8* base = reinterpret_cast<const u8*>(_pVerts);
  // One index fetches all three attributes from the interleaved vertex: position at byte 0, s and
  // t at 12, colour at 20, with a stride of 24. A change to ShimmerVertexT must be matched here.
  GXSetArray(GX_VA_POS, base, sizeof(ShimmerVertexT));
  GXSetArray(GX_VA_TEX0, base + 12, sizeof(ShimmerVertexT));
  GXSetArray(GX_VA_CLR0, base + 20, sizeof(ShimmerVertexT));
  f32 saved[7];
  // Taken before LLScreenFxBegin so that the scene's projection can be put back after the strips.
  GXGetProjectionv(saved);
  LLScreenFxBegin(_pShader, 0.0f, 1.0f, nearZ, farZ);
  for (u32 s = 0; s < kShimmerStrips; ++s) {
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, u16(kShimmerStripIndices));
    for (u32 k = 0; k < kShimmerStripIndices; ++k) {
      const u16 i = _pIndices[s * kShimmerStripIndices + k];
      GXPosition1x16(i);
      GXColor1x16(i);
      GXTexCoord1x16(i);
    }
    GXEnd();
  }
  GXSetProjectionv(saved);
  // Turns depth writes back on and lets every alpha through again for what is drawn next.
  TMRenderSetZMode(1, GX_LEQUAL, 1);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  LLFrameBufferSetActiveQuarter(0);
}
