// Shader sets: registration of the libraries, the stage and channel helpers
// the bind functions share, and the render-state reset for full-screen quads.
#include "game/render/shaders.h"

#include "Source/Common/tmrender/tmrender.h"
#include "game/render/shaders_local.h"

namespace shd {

void SetStages(const StageT* pStages, u32 n, u32 first) {
  for (u32 i = 0; i < n; ++i) {
    const StageT& s = pStages[i];
    const GXTevStageID id = GXTevStageID(first + i);
    GXSetTevOrder(id, GXTexCoordID(s.coord), s.map, GXChannelID(s.chan));
    const CombT& c = s.c;
    const CombT& a = s.a;
    GXSetTevColorIn(id, GXTevColorArg(c.in[0]), GXTevColorArg(c.in[1]), GXTevColorArg(c.in[2]), GXTevColorArg(c.in[3]));
    GXSetTevColorOp(id, GXTevOp(c.op), GXTevBias(c.bias), GXTevScale(c.scale), c.clamp, GXTevRegID(c.out));
    GXSetTevAlphaIn(id, GXTevAlphaArg(a.in[0]), GXTevAlphaArg(a.in[1]), GXTevAlphaArg(a.in[2]), GXTevAlphaArg(a.in[3]));
    GXSetTevAlphaOp(id, GXTevOp(a.op), GXTevBias(a.bias), GXTevScale(a.scale), a.clamp, GXTevRegID(a.out));
    // A skipped selection survives from the shader bound before, so a swap mode set here must be
    // put back by that shader's unbind. A leftover constant selection matters only to a stage that
    // reads the konst input.
    if (s.kc != kKeep) GXSetTevKColorSel(id, GXTevKColorSel(s.kc));
    if (s.ka != kKeep) GXSetTevKAlphaSel(id, GXTevKAlphaSel(s.ka));
    if (s.texSwap != kKeep) GXSetTevSwapMode(id, GX_TEV_SWAP0, GXTevSwapSel(s.texSwap));
  }
}

// The array length is not the channel count: GX_COLOR0 and GX_ALPHA0 take two entries but belong
// to one channel, so Chans passes the count separately.
void SetChans(const ChanT* pChans, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    const ChanT& c = pChans[i];
    GXSetChanCtrl(GXChannelID(c.chan), c.enable, GXColorSrc(c.ambSrc), GXColorSrc(c.matSrc), c.lights,
                  GXDiffuseFn(c.diffFn), GXAttnFn(c.attnFn));
  }
}

void SetGens(const GenT* pGens, u32 n) {
  GXSetNumTexGens(u8(n));
  for (u32 i = 0; i < n; ++i)
    GXSetTexCoordGen2(GXTexCoordID(i), GXTexGenType(pGens[i].func), GXTexGenSrc(pGens[i].src), pGens[i].mtx, GX_FALSE,
                      GX_PTIDENTITY);
}

// The stage keeps the texture and coordinate SetStages gives it; the 8-bit indirect sample, scaled
// by indirect matrix 0, shifts that coordinate. coord must be a generator the shader has set.
void WarpStage(u32 stage, u32 coord, u32 map) {
  GXSetNumIndStages(1);
  GXSetIndTexOrder(GX_INDTEXSTAGE0, GXTexCoordID(coord), GXTexMapID(map));
  GXSetTevIndirect(GXTevStageID(stage), GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF,
                   GX_FALSE, GX_FALSE, GX_ITBA_OFF);
}

void UnwarpStage(u32 stage) {
  GXSetTevDirect(GXTevStageID(stage));
  GXSetNumIndStages(0);
  // Shaders that set no generators use coordinate 0, which keeps the function the last bind gave
  // it.
  GXSetNumTexGens(1);
}

void LibInit(TMShaderLib_T* pLib, const char* pAlias, const ShaderEntryT* pEntries, u32 n, TMShader_T** ppKept) {
  TMShaderLibAlloc(pLib, n);
  for (u32 i = 0; i < n; ++i) {
    TMShader_T* s = TMShaderLibAddShader(pLib, pEntries[i].pDef, pEntries[i].pBind);
    // A null from the add is tolerated: no unbind is set and ppKept receives the null.
    if (s && pEntries[i].pUnbind) TMShaderSetUnbindFunc(s, pEntries[i].pUnbind);
    if (ppKept) ppKept[i] = s;
  }
  // Registered last, once the shaders are in the library.
  TMShaderLibRegister(pAlias, pLib);
}

void LibShutdown(TMShaderLib_T* pLib, const char* pAlias, const ShaderEntryT* pEntries, u32 n, TMShader_T** ppKept) {
  TMShaderLibUnregister(pAlias);
  for (u32 i = 0; i < n; ++i) {
    TMShaderLibRemoveShader(pLib, pEntries[i].pDef->Name);
    if (ppKept) ppKept[i] = nullptr;
  }
  TMShaderLibFree(pLib);
  *pLib = {};
}

}  // namespace shd

void ShadersInit() {
  // The registry has to exist before a library registers. 61 slots less 10 common, 16 car and 19
  // track shaders leave 16 for the stock library.
  TMShaderLibRegistryInit(kShaderRegistryShaders, kShaderRegistryLibs);
  TMShaderStockInit();
  CommonShInit();
  CarShInit();
  TrackShInit();
}

void ShadersShutdown() {
  TrackShShutdown();
  CarShShutdown();
  CommonShShutdown();
  TMShaderStockShutdown();
  TMShaderLibRegistryShutdown();
}

void RenderstReset() {
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
  GXSetNumTexGens(1);
  GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
  GXSetCullMode(GX_CULL_NONE);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetZCompLoc(GX_TRUE);
  // Both comparisons pass, so alpha rejects no pixel and the depth test can run before texturing,
  // as set above.
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GXSetClipMode(GX_CLIP_ENABLE);
}
