// Console layer of the loading screens: 2D frames, textured quads and the
// retrace callback that draws while the main thread loads.
#include <atomic>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/glib/glib.h"
#include "game/flow/loading.h"
#include "game/render/llframebuffer.h"
#include "platform/cache.h"
#include "platform/gx.h"
#include "platform/mtx.h"
#include "platform/os.h"

u8 _LLLoading_bPrepped = 0;

namespace {

TMShader_T* _LLLoading_pShader = nullptr;
// The projection found at the frame's begin: its type, then its six terms.
f32 _LLLoading_MatOldProj[7] = {};
LoadingPoly_t* _LLLoading_pAsyncPoly = nullptr;
void (*_LLLoading_pUpdateCallback)() = nullptr;
std::atomic<u8> _LLLoading_bCallbackDraws{0};
std::atomic<u32> _LLLoading_uCallbackFrames{0};

// The renderer's blend mode 2: alpha over what is drawn.
void BlendAlpha() { GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP); }

// The registered "ComOnePassNL" (texel times vertex colour), bound afresh:
// whatever drew before the quad may have changed the stages behind the
// renderer's back.
void BindShader() {
  TMRenderBindShader(nullptr);
  TMRenderBindShader(_LLLoading_pShader);
}

void SaveProjection() { GXGetProjectionv(_LLLoading_MatOldProj); }

void RestoreProjection() { GXSetProjectionv(_LLLoading_MatOldProj); }

void Set2DState() {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetZMode(GX_FALSE, GX_LEQUAL, GX_FALSE);
  GXSetCullMode(GX_CULL_NONE);
  BlendAlpha();
  f32 ortho[4][4];
  MTXOrtho(ortho, 0.0f, f32(GlibGetScreenHeight()), 0.0f, f32(GlibGetScreenWidth()), 1.0f, 2.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  const Mtx unit = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(unit, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  BindShader();
}

void Strip(const s32* pos, const f32* tex, const u8* c) {
  GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
  for (int i = 0; i < 4; ++i) {
    GXPosition3f32(f32(pos[i * 2]), f32(pos[i * 2 + 1]), -1.5f);
    GXColor4u8(c[0], c[1], c[2], c[3]);
    GXTexCoord2f32(tex[i * 2], tex[i * 2 + 1]);
  }
  GXEnd();
}

void DrawLastFrame() {
  LLFrameBufferBind();
  GXSetNumTexGens(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);  // after an untextured quad
  const s32 pos[8] = {0, 0, s32(GlibGetScreenWidth()), 0, 0, s32(GlibGetScreenHeight()), s32(GlibGetScreenWidth()),
                      s32(GlibGetScreenHeight())};
  const f32 tex[8] = {0, 0, 1, 0, 0, 1, 1, 1};
  const u8 white[4] = {255, 255, 255, 255};
  Strip(pos, tex, white);
  BlendAlpha();
}

// At every retrace while the main thread loads, on whichever thread takes
// the retrace; runs under the interrupt lock.
void _LLLoadingVSyncCallback() {
  if (!_LLLoading_bCallbackDraws.load() || !_LLLoading_pAsyncPoly) return;
  if (_LLLoading_pUpdateCallback) _LLLoading_pUpdateCallback();
  Set2DState();
  DrawLastFrame();
  LLLoadingRenderPoly(_LLLoading_pAsyncPoly);
  GXFlush();
  GXCopyDisp(GlibGetFrameBufferAddr(GlibGetFrame()), GX_FALSE);
  _LLLoading_uCallbackFrames.fetch_add(1);
}

void BeginAsync(LoadingPoly_t* pPoly, void (*update)()) {
  _LLLoading_pAsyncPoly = pPoly;
  _LLLoading_pUpdateCallback = update;
  LLLoadingRenderBegin();
  // From here the callback owns drawing; the main thread only loads. The
  // retrace may be taken on any thread, so the drawing may come from any.
  PlatGXDrawFromAnyThread(GX_TRUE);
  const OSIntrState s = OSDisableInterrupts();
  _LLLoading_bCallbackDraws = 1;
  GlibSetVsyncCallback(_LLLoadingVSyncCallback);
  OSRestoreInterrupts(s);
}

void EndAsync() {
  if (!_LLLoading_bCallbackDraws.load()) return;
  VIWaitForRetrace();
  const OSIntrState s = OSDisableInterrupts();
  _LLLoading_bCallbackDraws = 0;
  GlibRemoveVsyncCallback();
  OSRestoreInterrupts(s);
  PlatGXDrawFromAnyThread(GX_FALSE);
  LLLoadingRenderEnd();
  _LLLoading_pAsyncPoly = nullptr;
  _LLLoading_pUpdateCallback = nullptr;
}

}  // namespace

void LLLoadingInit(ResFileT*) {
  _LLLoading_pShader = TMShaderLibGetShader("ComOnePassNL");
  if (_LLLoading_bPrepped && GlibIsActive()) {
    // The last finished frame once more, so the screen holds while the load starts.
    LLLoadingRenderBegin();
    DrawLastFrame();
    LLLoadingRenderEnd();
  }
  _LLLoading_bPrepped = 0;
}

void LLLoadingShutdown() { _LLLoading_pShader = nullptr; }

u32 LLLoadingLoadTexture(LLTextureT* pOut, ResFileT* pFile, u32 index) {
  std::memset(pOut, 0, sizeof *pOut);
  if (!pFile || index >= ResGetNumResources(pFile)) return 0;
  const u32 size = ResGetSize(pFile, index);
  if (!size) return 0;
  void* data = ResLoad(pFile, index, MEM_HEAP_MAIN);
  if (!data) return 0;
  // New texels where older pictures may have lain: the graphics library reads them afresh.
  DCFlushRange(data, size);
  TMTexLibLoad(&pOut->TexLib, data, size);
  if (pOut->TexLib.nTextures < 1) {
    TMTexLibUnload(&pOut->TexLib);
    ResUnLoad(pFile, index);
    std::memset(pOut, 0, sizeof *pOut);
    return 0;
  }
  pOut->pTexture = &pOut->TexLib.pTextures[0];
  pOut->pClut = pOut->TexLib.nCluts > 0 ? &pOut->TexLib.pCluts[0] : nullptr;
  pOut->ResIndex = index;
  pOut->pData = data;
  TMTextureSetWrap(pOut->pTexture, GX_CLAMP, GX_CLAMP);
  return 1;
}

void LLLoadingUnloadTexture(ResFileT* pFile, LLTextureT* pTexture) {
  if (!pTexture->pData) return;
  TMTexLibUnload(&pTexture->TexLib);
  if (pFile) ResUnLoad(pFile, pTexture->ResIndex);
  std::memset(pTexture, 0, sizeof *pTexture);
}

void LLLoadingRenderBegin() {
  GlibSetUpRender();
  SaveProjection();
  Set2DState();
}

void LLLoadingRenderPoly(const LoadingPoly_t* p) {
  if (p->hasTexture && p->texture.pTexture) {
    if (p->texture.pClut) GXLoadTlut(&p->texture.pClut->Clut16Obj, GX_TLUT0);
    GXLoadTexObj(&p->texture.pTexture->TexObj, GX_TEXMAP0);
    GXSetNumTexGens(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  } else {
    GXSetNumTexGens(0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  }
  Strip(p->positions, p->texCoords, p->colour);
}

void LLLoadingRenderEnd() {
  // Shown without clearing (the end of the frame clears depth instead); the
  // caller's clearing holds again for the frames after the loading screen.
  const u8 clear = GlibGetClear();
  GlibSetClear(0);
  GlibFinishRender();
  GlibSwapBuffers();
  GlibSetClear(clear);
  LLFrameBufferCopyFrame(1);
  RestoreProjection();
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  BlendAlpha();
}

void LLLoadingBeginLoadingBar(LoadingPoly_t* pPoly) { BeginAsync(pPoly, LoadingUpdateLoadingBar); }
void LLLoadingEndLoadingBar() { EndAsync(); }
void LLLoadingBeginFade(LoadingPoly_t* pPoly) {
  LLFrameBufferCopyFrame(1);
  _LLLoading_pShader = TMShaderLibGetShader("ComOnePassNL");
  BeginAsync(pPoly, LoadingUpdateFade);
}
void LLLoadingEndFade() {
  EndAsync();
  _LLLoading_pShader = nullptr;
}

u8 LLLoadingCallbackDraws() { return _LLLoading_bCallbackDraws.load(); }
u32 LLLoadingCallbackFrames() { return _LLLoading_uCallbackFrames.load(); }
