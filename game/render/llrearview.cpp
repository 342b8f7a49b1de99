// The rear-view mirror's backdrop: before the scene is drawn into the mirror
// a dark gradient panel, a few pixels larger than the mirror on every side,
// frames it and puts its depth back to the far end. The mirror's other hooks
// (create, destroy, set-up) live with the viewport manager and do nothing.
#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "game/render/llframebuffer.h"
#include "platform/gx.h"

// Corner colours, bottom-left black to top-right lightest.
const GXColor _LLRV_BorderClr[4] = {{0, 0, 0, 255}, {20, 20, 20, 255}, {60, 60, 60, 255}, {40, 40, 40, 255}};

namespace {
// Clip-space corners, just in front of the far plane.
constexpr f32 kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
constexpr f32 kZ = -0.000125f;
// The border: three pixels left and right, two above and below.
constexpr s32 kBorderX = 3, kBorderY = 2;
// Clip space passed through: type, then x scale and offset, y scale and
// offset, z scale and offset.
constexpr f32 kPassThrough[7] = {f32(GX_ORTHOGRAPHIC), 1, 0, 1, 0, 1, 0};

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void LLRearViewMirrorClearVpt() {
  VptViewportHdr_t* v = VptGetCurrentViewport();
  if (!v) return;
  const s32 x = s32(v->PosX), y = s32(v->PosY), w = s32(v->ScaleSizeX), h = s32(v->ScaleSizeY);
  if (x < 0 || y < 0 || w <= 0 || h <= 0) return;
  // Widened in signed arithmetic and kept on the screen: a mirror at the
  // screen's edge must not wrap to a huge box.
  const s32 sw = s32(GlibGetScreenWidth()), sh = s32(GlibGetScreenHeight());
  const s32 left = Clamp(x - kBorderX, 0, sw), top = Clamp(y - kBorderY, 0, sh);
  const s32 right = Clamp(x + w + kBorderX, 0, sw), bottom = Clamp(y + h + kBorderY, 0, sh);
  if (right <= left || bottom <= top) return;

  GlibSetScissor(u32(left), u32(right - left), u32(top), u32(bottom - top));
  TMRenderBindShader(nullptr);
  TMRenderBindShader(TMShaderLibGetShader("ComColorNL"));
  TMRenderSetZMode(1, GX_ALWAYS, 1);
  Mat_t unit;
  MatMakeUnitMatrix(&unit);
  TMXform(0, &unit);

  f32 vp[6];
  GXGetViewportv(vp);
  GXSetViewport(f32(left), f32(top), f32(right - left), f32(bottom - top), vp[4], vp[5]);
  f32 proj[7];
  GXGetProjectionv(proj);
  GXSetProjectionv(kPassThrough);

  // The quad winds against the front faces: whatever culling the last draw
  // left must not take it away.
  GXSetCullMode(GX_CULL_NONE);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (u32 i = 0; i < 4; ++i) {
    GXPosition3f32(kCorners[i][0], kCorners[i][1], kZ);
    const GXColor& c = _LLRV_BorderClr[i];
    GXColor4u8(c.r, c.g, c.b, c.a);
  }
  GXEnd();

  GXSetProjectionv(proj);
  GXSetViewport(vp[0], vp[1], vp[2], vp[3], vp[4], vp[5]);
  GlibSetScissor(u32(x), u32(w), u32(y), u32(h));
  TMRenderSetZMode(1, GX_LEQUAL, 1);
}
