// Optics renderer: projects each live effect into a viewport, decides whether
// it is seen (on screen, not behind scenery), fades and flickers it, queues a
// quad for it and its flares, and draws the queues one glow texture at a time
// as additive quads.
#include <cmath>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/vector/vector.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/vptmanager.h"
#include "game/render/effects.h"
#include "game/render/optics_local.h"
#include "game/render/poll.h"
#include "game/render/presrand.h"
#include "platform/gx.h"
#include "platform/mtx.h"

namespace {
// Turns the effect list into glow quads for one viewport per pass. A pass takes the camera from
// the viewport's matrix stack, empties the per-texture queues, projects the effects, lets Render
// advance fades and append items, and then draws the queues. That order matters, because queues,
// camera and billboard corners are file-wide state which the next pass overwrites. Fade and
// visibility are kept per effect and viewport slot. The main views also place depth polls, whose
// answers decide visibility in a later pass, while the mirror view goes by projection alone.
constexpr u32 kListSize = 200;
LLOpticsRenderItem _LLOptics_RenderList[OPTICS_RES_NUM][kListSize];
u32 _LLOptics_RenderListSize[OPTICS_RES_NUM] = {};
u32 _LLOptics_Dropped = 0;
Vec3_t _LLOptics_Points[4];
Mat_t _LLOptics_Camera;
constexpr Vec3_t _LLOptics_CenterScreen = {0, 0, 0};
TMShader_T* _LLOptics_pShader = nullptr;

struct CoordAdj {
  f32 offX, offY, scaleX, scaleY;
};
// Indexed by viewport type, scale before offset. For type 2, the upper half, y = -1 becomes -1 *
// 0.5 + 0.5 = 0 and y = 1 stays 1.
constexpr CoordAdj kCoordAdj[8] = {{0, 0, 1, 1},          {0, 0, 0, 0},         {0, 0.5f, 1, 0.5f},
                                   {0, -0.5f, 1, 0.5f},   {-0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f},
                                   {-0.5f, -0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f, 0.5f}};
CoordAdj _LLOptics_Adj = kCoordAdj[0];

void SetupCoordAdj(s32 type) { _LLOptics_Adj = type >= 0 && type < 8 ? kCoordAdj[type] : CoordAdj{0, 0, 0, 0}; }

// The slope is 1 / (2.5 - 1.3), so at 1.9 the factor is 1 - 0.6 * 0.8333 = 0.5. Limits beyond 1
// keep a glow alive when its centre has just left the viewport.
constexpr f32 kEdgeStart = 1.3f, kEdgeLimit = 2.5f, kEdgeSlope = 0.8333333f;

// Clip coordinates through m, as the engine's 4 x 4 product.
f32 Project(const Mat_t& m, Vec4_t* out, const Vec3_t* p) {
  // A result of 0 means rejected. The early rejections leave out untouched, so a caller has to
  // preset it or test the result first.
  const f32* a = m.m;
  const f32 X = a[0] * p->vx + a[1] * p->vy + a[2] * p->vz + a[3];
  const f32 Y = a[4] * p->vx + a[5] * p->vy + a[6] * p->vz + a[7];
  const f32 Z = a[8] * p->vx + a[9] * p->vy + a[10] * p->vz + a[11];
  const f32 W = a[12] * p->vx + a[13] * p->vy + a[14] * p->vz + a[15];
  // A point at or behind the eye plane has no screen position.
  if (!(W > 0.0f) || Z < -W) return 0.0f;
  const f32 x = X / W, y = Y / W;
  // Negating an in-range test rejects a NaN coordinate too.
  if (!(x >= -kEdgeLimit && x <= kEdgeLimit && y >= -kEdgeLimit && y <= kEdgeLimit)) return 0.0f;
  *out = {x, y, Z / W, 1.0f};
  const f32 m2 = std::fmax(std::fabs(x), std::fabs(y));
  if (m2 < kEdgeStart) return 1.0f;
  // At the limit the factor is 0 (rounding would leave a sliver above it).
  return m2 >= kEdgeLimit ? 0.0f : 1.0f - (m2 - kEdgeStart) * kEdgeSlope;
}

Vec4_t Whole(const Vec4_t& s) {
  return {s.vx * _LLOptics_Adj.scaleX + _LLOptics_Adj.offX, s.vy * _LLOptics_Adj.scaleY + _LLOptics_Adj.offY, s.vz, 1.0f};
}

// Hands out the next place in a queue without clearing it, so the caller must fill in the fields
// the drawing reads. A full queue counts the item as dropped.
LLOpticsRenderItem* Append(u32 type) {
  if (type >= OPTICS_RES_NUM) return nullptr;
  if (_LLOptics_RenderListSize[type] >= kListSize) {
    ++_LLOptics_Dropped;
    return nullptr;
  }
  return &_LLOptics_RenderList[type][_LLOptics_RenderListSize[type]++];
}

f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Moves the fade one step up or down by bVisible, which must still hold the poll's verdict or the
// previous pass's value. At a rate of 0.25 a dark effect needs four visible calls to reach full
// strength.
void Render(OpticalEffect_T* e, u32 slot, const Vec4_t& s) {
  OpticsSlot_T& st = e->aSlot[slot];
  st.fFade = Clamp(st.bVisible ? st.fFade + e->fFadeRate : st.fFade - e->fFadeRate, 0.0f, 1.0f);
  if (st.fFade < 1e-7f) return;
  OpticsElement_T* el = e->pFirst;
  if (!el) return;
  f32 d = 1.0f;
  if (e->uFacing == kOpticsFacingDirection) {
    const f32* c = _LLOptics_Camera.m;
    // The third camera row gives the direction's depth component in camera space, positive towards
    // the viewer. For a unit vector d runs from 0, side-on or turned away, to 1, facing the
    // camera.
    const f32 z = c[8] * e->vDir.vx + c[9] * e->vDir.vy + c[10] * e->vDir.vz;
    d = z > 0.0f ? z : 0.0f;
  }
  if (e->uFlickerPeriod) {
    // Counter and flickered alpha belong to the effect and its first element, not to the slot, and
    // the alpha holds until the period ends. An amplitude of 0.2 and a random 0.75 give 1 + 0.2 *
    // 0.5 = 1.1.
    if (++e->uFlickerCount >= e->uFlickerPeriod) {
      e->uFlickerCount = 0;
      el->afColor[3] = 1.0f + e->fFlickerAmp * (2.0f * PresPosRandF() - 1.0f);
    }
  }
  // Turned away, an effect keeps 0.34 of its alpha and 0.67 of its size; d = 0.5 gives 0.67 and
  // 0.835. Without a direction d is 1 and nothing is lost.
  const f32 alpha = Clamp(el->afColor[3] * (0.66f * d + 0.34f) * st.fFade, 0.0f, 1.0f);
  const f32 grow = 0.33f * d + 0.67f;
  if (LLOpticsRenderItem* it = Append(el->uType)) {
    it->afColor[0] = std::fmin(el->afColor[0], 1.0f);
    it->afColor[1] = std::fmin(el->afColor[1], 1.0f);
    it->afColor[2] = std::fmin(el->afColor[2], 1.0f);
    it->afColor[3] = alpha;
    it->fWidth = el->afSize[0] * grow;
    // Height keeps the element's shape; a zero width keeps the height's own scale.
    it->fHeight = el->afSize[0] != 0.0f ? el->afSize[1] * it->fWidth / el->afSize[0] : el->afSize[1] * grow;
    it->uDepthMode = e->uVisTest;
    if (e->uPlacement == kOpticsPlaceWorld) it->vPos = e->vPos, it->uWorld = 1;
    else it->vPos = {s.vx, s.vy, s.vz}, it->uWorld = 0;
  }
  for (u32 i = 0; i < e->uNumSecondaries && i < kOpticsMaxSecondaries; ++i) {
    const OpticsSecondary_T& sec = e->aSecondary[i];
    if (!sec.pElement) continue;
    LLOpticsRenderItem* it = Append(sec.pElement->uType);
    if (!it) continue;
    // Flares lie on the line from the effect through the screen centre: fAxisPos 0 is the effect,
    // 1 the centre, more than 1 the far side. From x = 0.6, a value of 1.5 gives 0.6 - 0.9 = -0.3.
    it->vPos = {s.vx + (_LLOptics_CenterScreen.vx - s.vx) * sec.fAxisPos,
                s.vy + (_LLOptics_CenterScreen.vy - s.vy) * sec.fAxisPos, s.vz};
    for (u32 k = 0; k < 3; ++k) it->afColor[k] = std::fmin(sec.pElement->afColor[k], 1.0f);
    it->afColor[3] = alpha;
    it->fWidth = it->fHeight = sec.pElement->afSize[0] * grow;
    it->uWorld = 0;
    it->uDepthMode = e->uVisTest;
  }
}

u8 Byte(f32 c) { return u8(s32(Clamp(c, 0.0f, 1.0f) * 255.0f)); }

// Depth writing stays off in both cases, so overlapping glows add up instead of hiding one
// another.
void ItemDepth(const LLOpticsRenderItem& it) {
  if (it.uDepthMode == kOpticsTestDepth) TMRenderSetZMode(1, GX_LEQUAL, 0);
  else TMRenderSetZMode(0, GX_LEQUAL, 0);
}

void DrawWorldList(const LLOpticsRenderItem* items, u32 n) {
  TMXform(GX_PNMTX0, &_LLOptics_Camera);
  GXSetCurrentMtx(GX_PNMTX0);
  // The corners are stored row by row; this order walks round the outline, where 0, 1, 2, 3 would
  // make the quad cross itself.
  static constexpr u32 kOrder[4] = {0, 1, 3, 2};
  static constexpr f32 kTex[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (u32 i = 0; i < n; ++i) {
    const LLOpticsRenderItem& it = items[i];
    ItemDepth(it);
    const u8 r = Byte(it.afColor[0]), g = Byte(it.afColor[1]), b = Byte(it.afColor[2]), a = Byte(it.afColor[3]);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (u32 k = 0; k < 4; ++k) {
      const Vec3_t& c = _LLOptics_Points[kOrder[k]];
      GXPosition3f32(it.vPos.vx + c.vx * it.fHeight * 0.5f, it.vPos.vy + c.vy * it.fWidth * 0.5f,
                     it.vPos.vz + c.vz * it.fWidth * 0.5f);
      GXColor4u8(r, g, b, a);
      GXTexCoord2f32(kTex[k][0], kTex[k][1]);
    }
    GXEnd();
  }
}

void DrawScreenList(LLOpticsRenderItem* items, u32 n, s32 type) {
  Mat_t unit;
  MatMakeUnitMatrix(&unit);
  TMXform(GX_PNMTX0, &unit);
  GXSetCurrentMtx(GX_PNMTX0);
  f32 saved[7];
  // Saved because a world list drawn after this one needs the viewport's projection back.
  GXGetProjectionv(saved);
  f32 ortho[4][4];
  MTXOrtho(ortho, 240.0f, -240.0f, -320.0f, 320.0f, 1.0f, 1250.0f);
  // Without the depth offset z = 250 becomes -250 / 1249, about -0.2, inside GX's clip range of -1
  // to 0. With it the quads would land near -1.2 and be clipped.
  ortho[0][3] = ortho[1][3] = ortho[2][3] = 0.0f;
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  // Corrects for the screen shape: an inverse aspect of 0.75 gives 1, and 0.5625 gives 0.75. The
  // half-height views need half the width again.
  f32 hwScale = 4.0f / 3.0f * VptManagerGetAspectRatioInv();
  if (type == 2 || type == 3) hwScale *= 0.5f;
  for (u32 i = 0; i < n; ++i) {
    LLOpticsRenderItem& it = items[i];
    ItemDepth(it);
    // Scaled in place, so 0.5 becomes 160. A filled list can be drawn just once, and whoever reads
    // it afterwards finds these units.
    it.vPos.vx *= 320.0f;
    it.vPos.vy *= 240.0f;
    const f32 X = it.vPos.vx, Y = it.vPos.vy, hw = it.fHeight * hwScale, hh = it.fWidth;
    const u8 r = Byte(it.afColor[0]), g = Byte(it.afColor[1]), b = Byte(it.afColor[2]), a = Byte(it.afColor[3]);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(X - hw, Y - hh, 250.0f);
    GXColor4u8(r, g, b, a);
    GXTexCoord2f32(0, 0);
    GXPosition3f32(X - hw, Y + hh, 250.0f);
    GXColor4u8(r, g, b, a);
    GXTexCoord2f32(0, 1);
    GXPosition3f32(X + hw, Y + hh, 250.0f);
    GXColor4u8(r, g, b, a);
    GXTexCoord2f32(1, 1);
    GXPosition3f32(X + hw, Y - hh, 250.0f);
    GXColor4u8(r, g, b, a);
    GXTexCoord2f32(1, 0);
    GXEnd();
  }
  GXSetProjectionv(saved);
}

void LLOpticsBeginDraw() {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  // Looked up each draw: the shader sets come and go with the race.
  _LLOptics_pShader = TMShaderLibGetShader("ComOnePassNL");
  // Bound afresh: earlier passes leave texture generators behind.
  TMRenderBindShader(nullptr);
  TMRenderBindShader(_LLOptics_pShader);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetCullMode(GX_CULL_NONE);
  TMRenderSetBlendMode(TMRENDER_BLEND_ADDALPHA);
  // Emptied here and not after drawing, so the accessors can still read the last pass.
  for (u32& n : _LLOptics_RenderListSize) n = 0;
  _LLOptics_Dropped = 0;
}

void LLOpticsEndDraw() { TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA); }

// Takes the camera off the viewport's stack and the billboard corners from it.
bool LLOpticsSetCameraTransform() {
  MatSetStack(VptGetMatrixStack());
  const Mat_t* top = MatGetCurMatrixPtr();
  if (!top) return false;
  _LLOptics_Camera = *top;
  const f32* m = top->m;
  // The first two camera rows are its right and up axes in world space, so corners made from their
  // sums and differences give quads parallel to the screen.
  const Vec3_t r = {m[0], m[1], m[2]}, u = {m[4], m[5], m[6]};
  _LLOptics_Points[0] = {-r.vx - u.vx, -r.vy - u.vy, -r.vz - u.vz};
  _LLOptics_Points[1] = {r.vx - u.vx, r.vy - u.vy, r.vz - u.vz};
  _LLOptics_Points[2] = {u.vx - r.vx, u.vy - r.vy, u.vz - r.vz};
  _LLOptics_Points[3] = {r.vx + u.vx, r.vy + u.vy, r.vz + u.vz};
  return true;
}

void LLOpticsBatchRenderOptics(s32 type) {
  for (u32 t = 0; t < OPTICS_RES_NUM; ++t) {
    const u32 n = _LLOptics_RenderListSize[t];
    const OpticsResource_T& res = OpticsResInfo[t];
    if (res.iRefCount <= 0 || !n || res.TexLib.nTextures <= 0 || !res.TexLib.pTextures) continue;
    TMRenderBindTexture(0, &res.TexLib.pTextures[0], nullptr);
    // The first item's kind selects the drawing for the whole queue, so a texture type must not
    // mix world and screen items.
    if (_LLOptics_RenderList[t][0].uWorld) DrawWorldList(_LLOptics_RenderList[t], n);
    else DrawScreenList(_LLOptics_RenderList[t], n, type);
    // ItemDepth left depth writing off; this turns it on again for whatever is drawn next.
    TMRenderSetZMode(1, GX_LEQUAL, 1);
  }
}

void LLOpticsDrawEffects(u32, s32 type) {
  // Per-slot state is indexed by the viewport type: creation prepares the
  // polls by type too.
  if (type < 0 || type >= s32(kOpticsSlots) || type == 1) return;
  const u32 slot = u32(type);
  SetupCoordAdj(type);
  if (!LLOpticsSetCameraTransform()) return;
  Mat_t pc;
  MatGetSlot(VPT_SLOT_PROJ_CAMERA, &pc);
  LLOpticsBeginDraw();
  for (u32 i = 0; i < NumOpticalEffects; ++i) {
    OpticalEffect_T* e = pOpticalEffectList[i];
    if (!e || !e->bInUse || !e->bOn) continue;
    OpticsSlot_T& st = e->aSlot[slot];
    Vec4_t s = {0, 0, 0, 1};
    const f32 edge = Project(pc, &s, &e->vPos);
    Vec4_t a = Whole(s);
    PollRequest* poll = st.pPoll;
    // A rejected projection has no screen position: no poll test this frame.
    if (poll && poll->bActive && edge > 0.0f) {
      // Clip depth runs from -1 at the near plane to 0 at the far one and is turned into a 24-bit
      // value: -0.5 gives 0.5 * 16777215, cut to 8388607, before the bias.
      const f32 z = Clamp(s.vz + 1.0f, 0.0f, 1.0f);
      const u32 depth = (u32(z * 16777215.0f) & 0xFFFFFFu) + e->uDepthBias;
      if (depth <= poll->uDepth && OpticsIsOnScreen(&a, type)) {
        st.bVisible = 1;
      } else {
        st.bVisible = 0;
        // On the first answer after an inactive poll a hidden effect goes dark at once; after that
        // it fades out in steps.
        if (!st.bLastPollState) st.fFade = 0.0f;
      }
    }
    if (edge > 0.0f) {
      Render(e, slot, s);
      // Set after Render has used the old value. It counts in the next pass unless an active poll
      // overrules it.
      st.bVisible = 1;
    } else {
      st.bVisible = 0;
    }
    if (poll) {
      // Noted before the state changes below, so the next pass knows whether this one had an
      // answer to read.
      st.bLastPollState = poll->bActive;
      if (edge != 0.0f) {
        // A centre off the viewport is still polled, pulled inside the whole screen's limits: for
        // type 0, x = 1.8 becomes 0.9999.
        if (!OpticsIsOnScreen(&a, type)) a.vx = Clamp(a.vx, -0.9999f, 0.9999f), a.vy = Clamp(a.vy, -0.9999f, 0.9999f);
        PollSetCoords(poll, a.vx, a.vy);
        PollSetActiveState(poll, 1);
      } else {
        PollSetActiveState(poll, 0);
      }
    }
  }
  LLOpticsBatchRenderOptics(type);
  LLOpticsEndDraw();
}

void LLOpticsDrawEffects_RearView(u32, s32 type) {
  if (type != 1) return;
  SetupCoordAdj(type);
  if (!LLOpticsSetCameraTransform()) return;
  Mat_t pc;
  MatGetSlot(VPT_SLOT_PROJ_CAMERA, &pc);
  LLOpticsBeginDraw();
  for (u32 i = 0; i < NumOpticalEffects; ++i) {
    OpticalEffect_T* e = pOpticalEffectList[i];
    if (!e || !e->bInUse || !e->bOn || e->uClass != OPTICS_CLASS_CAR_MIRROR) continue;
    // Slot 1 is the mirror's own and uses no poll. An effect that comes into view starts to
    // brighten one pass later, as Render sees the previous bVisible.
    OpticsSlot_T& st = e->aSlot[1];
    Vec4_t s = {0, 0, 0, 1};
    if (Project(pc, &s, &e->vPos) > 0.0f) {
      Render(e, 1, s);
      st.bVisible = 1;
    } else {
      st.bVisible = 0;
    }
  }
  LLOpticsBatchRenderOptics(type);
  LLOpticsEndDraw();
}
}  // namespace

// Uses whatever product the matrix slot holds, so the viewport must be set up first.
f32 OpticsWorldToScreenUnit(Vec4_t* out, const Vec3_t* pos) {
  Mat_t pc;
  MatGetSlot(VPT_SLOT_PROJ_CAMERA, &pc);
  return out && pos ? Project(pc, out, pos) : 0.0f;
}

// Expects whole-screen coordinates, as Whole makes them. Split views leave a margin of 0.05 along
// the dividing lines, so x = 0.03 is off screen for type 5. The limits themselves count as
// outside, and type 1 is refused.
u8 OpticsIsOnScreen(const Vec4_t* p, s32 type) {
  const f32 x = p->vx, y = p->vy;
  auto in = [](f32 v, f32 lo, f32 hi) { return v > lo && v < hi; };
  switch (type) {
    case 0: return in(x, -1, 1) && in(y, -1, 1);
    case 2: return in(x, -1, 1) && in(y, 0.05f, 1);
    case 3: return in(x, -1, 1) && in(y, -1, -0.05f);
    case 4: return in(x, -1, -0.05f) && in(y, 0.05f, 1);
    case 5: return in(x, 0.05f, 1) && in(y, 0.05f, 1);
    case 6: return in(x, -1, -0.05f) && in(y, -1, -0.05f);
    case 7: return in(x, 0.05f, 1) && in(y, -1, -0.05f);
    default: return 0;
  }
}

void OpticsDrawEffects(u32 vpt, s32 type) { LLOpticsDrawEffects(vpt, type); }
void OpticsDrawEffects_RearView(u32 vpt, s32 type) { LLOpticsDrawEffects_RearView(vpt, type); }
u32 LLOpticsGetDroppedItems() { return _LLOptics_Dropped; }
// Points into the live queue, which the next pass refills.
const LLOpticsRenderItem* LLOpticsGetRenderList(u32 type, u32* count) {
  if (count) *count = type < OPTICS_RES_NUM ? _LLOptics_RenderListSize[type] : 0;
  return type < OPTICS_RES_NUM ? _LLOptics_RenderList[type] : nullptr;
}
