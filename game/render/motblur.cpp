// Motion blur: the copy of the last frame drawn over the new one through a
// fan from the centre to the edges, its vertex alphas set per camera type.
#include "game/render/motblur.h"

#include "Source/Common/tmrender/tmrender.h"
#include "game/camera/camneeds.h"
#include "game/render/effects.h"
#include "game/render/llframebuffer.h"
#include "game/render/shaders.h"
#include "platform/gx.h"
#include "platform/mtx.h"

namespace {
// Texture coordinates of the fan: the centre, the left edge bottom to top,
// the right edge top to bottom, closing at the bottom-left corner.
constexpr f32 kVertexDef[kMotBlurVerts][2] = {{0.5f, 0.5f}, {0, 1}, {0, 0.5f}, {0, 0},
                                              {1, 0},       {1, 0.5f}, {1, 1}, {0, 1}};
// Halfway between the near and far planes of 1 and 2 that LLMotBlurDraw sets; the view looks down
// negative z, hence the sign. A depth outside -1 to -2 would leave the fan outside the projection.
constexpr f32 kDepth = -1.5f;
// All zeros give alpha 0 at every vertex, so the fan stays invisible until LLMotBlurSetParm gets
// other values.
constexpr u32 kDefaultParm[kMotBlurVerts] = {};

u8 _LLMotBlur_Alpha[kMotBlurVerts];
f32 _LLMotBlur_Vertex[kMotBlurVerts][3];
s32 _LLMotBlur_iPauseFrames = 0;
u8 _LLMotBlur_bEnable = 0;
u8 _LLMotBlur_bActive = 0;
TMShader_T* _pShader = nullptr;
}  // namespace

// Overwrites the projection and position matrix 0 without saving them, so a caller that needs the
// old projection must save it first, as LLMotBlurDraw does.
void LLScreenFxBegin(TMShader_T* shader, f32 top, f32 bottom, f32 nearZ, f32 farZ) {
  f32 ortho[4][4];
  MTXOrtho(ortho, top, bottom, 0.0f, 1.0f, nearZ, farZ);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  const f32 unit[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(unit, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  TMRenderBindShader(nullptr);
  TMRenderBindShader(shader);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  LLFrameBufferBind();
}

// Opaque needs its own case because 128 doubled is 256, which wraps to 0 in a byte. Below it 64
// gives 128 and 127 gives 254; above it the value wraps, so 200 gives 144.
u8 LLMotBlurAlphaOf(u32 parm) { return parm == kMotBlurOpaque ? 255 : u8(parm * 2); }
const u8* LLMotBlurGetAlphas() { return _LLMotBlur_Alpha; }
u8 LLMotBlurIsEnabled() { return _LLMotBlur_bEnable; }
u8 LLMotBlurIsActive() { return _LLMotBlur_bActive; }
s32 LLMotBlurGetPauseFrames() { return _LLMotBlur_iPauseFrames; }

// Reads eight values, one per fan vertex; a null block keeps the current alphas.
void LLMotBlurSetParm(const u32 block[8]) {
  if (!block) return;
  for (u32 i = 0; i < kMotBlurVerts; ++i) _LLMotBlur_Alpha[i] = LLMotBlurAlphaOf(block[i]);
}

void LLMotBlurInit() {
  _LLMotBlur_iPauseFrames = 0;
  _LLMotBlur_bEnable = 0;
  for (u32 i = 0; i < kMotBlurVerts; ++i) {
    _LLMotBlur_Vertex[i][0] = kVertexDef[i][0];
    // Texture rows run downwards while the projection has y 1 at the top, so y is flipped:
    // coordinate (0, 1) becomes position (0, 0), the bottom-left corner.
    _LLMotBlur_Vertex[i][1] = 1.0f - kVertexDef[i][1];
    _LLMotBlur_Vertex[i][2] = kDepth;
  }
  LLMotBlurSetParm(kDefaultParm);
  _pShader = TMShaderLibGetShader("ComOnePassNL");
  _LLMotBlur_bActive = 1;
}

void LLMotBlurShutdown() {
  _LLMotBlur_bActive = 0;
  _pShader = nullptr;
}

// Replaces any pause still running with one frame, so the first draw after enabling only counts
// down and the second one shows the blur.
void LLMotBlurSetEnable(u8 on) {
  _LLMotBlur_iPauseFrames = 1;
  _LLMotBlur_bEnable = on ? 1 : 0;
}

void LLMotBlurPause(s32 frames) { _LLMotBlur_iPauseFrames = frames; }

void LLMotBlurDraw() {
  if (!_LLMotBlur_bEnable || !_LLMotBlur_bActive || !_pShader) return;
  // Pause frames are counted in draw calls, and only while the blur is enabled and active.
  if (_LLMotBlur_iPauseFrames > 0) {
    --_LLMotBlur_iPauseFrames;
    return;
  }
  RenderstReset();
  TMRenderBindMaterialList(nullptr);
  TMRenderBindMaterial(nullptr);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  TMRenderSetZMode(0, GX_ALWAYS, 0);
  GXSetClipMode(GX_CLIP_DISABLE);
  f32 saved[7];
  // LLScreenFxBegin replaces the projection, so it is kept here and put back after the fan.
  GXGetProjectionv(saved);
  LLScreenFxBegin(_pShader, 1.0f, 0.0f, 1.0f, 2.0f);
  GXBegin(GX_TRIANGLEFAN, GX_VTXFMT0, u16(kMotBlurVerts));
  for (u32 i = 0; i < kMotBlurVerts; ++i) {
    GXPosition3f32(_LLMotBlur_Vertex[i][0], _LLMotBlur_Vertex[i][1], _LLMotBlur_Vertex[i][2]);
    // The last vertex repeats the corner of vertex 1 but has its own alpha; the two should match,
    // or a seam shows along that diagonal.
    GXColor4u8(255, 255, 255, _LLMotBlur_Alpha[i]);
    GXTexCoord2f32(kVertexDef[i][0], kVertexDef[i][1]);
  }
  GXEnd();
  GXFlush();
  GXSetProjectionv(saved);
  // Sets fixed depth and clip states rather than those in force before the call.
  TMRenderSetZMode(1, GX_LEQUAL, 1);
  GXSetClipMode(GX_CLIP_ENABLE);
}
