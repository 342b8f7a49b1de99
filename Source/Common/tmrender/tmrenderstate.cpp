// Model render state: frame and viewport set-up, binding of models,
// material lists, materials, shaders and texture transforms with redundant
// changes suppressed, and geometry drawing.
//
// [SECTION] life and frame  [SECTION] binding  [SECTION] texture transforms
// [SECTION] drawing  [SECTION] viewport records
#include <algorithm>
#include <strings.h>
#include <cstring>

#include "Source/Common/char/char.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender_local.h"

// Keeps one global record of what is bound, so that several bind calls can skip work when the new
// value equals the recorded one. A draw starts from a bound model and material list: DrawGeom
// binds the geometry's material, which brings in its shader, textures and constants, then builds a
// channel list and calls the display list. TMRenderInit comes first, and TMRenderBeginFrame
// forgets old bindings before a frame. Code that changes graphics state elsewhere must also reset
// the matching field here.
TMRenderState_T TMRender_State;

namespace {

TMTexture_t g_DefaultTexture;
TMTexture_t* g_pDefaultTexture;
bool g_bStarted;
// Each entry is the transform index loaded in that texture matrix slot: -2 means unknown, -1 means
// identity, and 0 or more is an index into the bound list.
s32 g_TexMtxLoaded[4] = {-2, -2, -2, -2};
TMTexXFormList_t* g_pSelectedXformList;
TMInstanceDefHeader_t* g_pSelectedInstances;

void ForgetTexMtx() { std::fill_n(g_TexMtxLoaded, 4, -2); }

}  // namespace

void tmr::RenderForgetMaterial(const TMMaterial_t* pMaterial) {
  if (TMRender_State.pMaterial == pMaterial) TMRender_State.pMaterial = nullptr;
}

void tmr::RenderForgetShader(const TMShader_T* pShader) {
  if (TMRender_State.pPixelShader == pShader) TMRender_State.pPixelShader = nullptr;
  for (u32 i = 0; i < TM_MAX_VTX_SHADERS; ++i)
    if (TMRender_State.pVtxShader[i] == pShader) TMRender_State.pVtxShader[i] = nullptr;
}

// ---- [SECTION] life and frame --------------------------------------------------------------
void TMRenderInit() {
  tmr::LLRenderMakeDefaultTexture(&g_DefaultTexture);
  g_pDefaultTexture = &g_DefaultTexture;
  TMRender_State = {};
  TMRenderReset();
  TMRender_State.GeomFmtAttribute = -1;
  ForgetTexMtx();
  g_bStarted = true;
}

// The default texture is emptied before the white texels are freed, so it doesn't keep pointing at
// released memory.
void TMRenderShutdown() {
  TMTextureTexDelete(&g_DefaultTexture);
  g_DefaultTexture = {};
  g_pDefaultTexture = nullptr;
  g_bStarted = false;
  tmr::LLRenderFreeWhiteTexels();
  TMRenderDisable32BitIndirectCluts();
}

void TMRenderDisable32BitIndirectCluts() { tmr::LLRenderFreeHostCluts(); }

void TMRenderSetDefaultTexture(TMTexture_t* pTexture) {
  g_pDefaultTexture = pTexture ? pTexture : (g_bStarted ? &g_DefaultTexture : nullptr);
}
TMTexture_t* TMRenderGetDefaultTexture() { return g_pDefaultTexture; }

// Only the record changes: the old shader's pUnbindFunc isn't called and no blend mode is sent.
// With BlendMode at TMRENDER_BLEND_CUSTOM, the next request for another mode goes through.
void TMRenderReset() {
  TMRenderBindModel(nullptr);
  TMRenderBindMaterialList(nullptr);
  TMRender_State.pMaterialBindFnc = nullptr;
  TMRender_State.pMaterial = nullptr;
  TMRender_State.pPixelShader = nullptr;
  TMRender_State.nVtxShaders = 0;
  TMRender_State.BlendMode = TMRENDER_BLEND_CUSTOM;
}

// The reset has to come first, so that the blend mode and shader requests after it are compared
// with a fresh record and not dropped as repeats of last frame's.
void TMRenderBeginFrame() {
  TMRenderReset();
  TMRenderSetBlendMode(TMRENDER_BLEND_NONE);
  tmr::LLRenderBeginFrame();
  TMClusterObjResetMatrices();
  TMRenderBindShader(nullptr);
}

void TMRenderEndFrame() {}

void TMRenderSetBlendMode(u32 Mode) {
  if (Mode == TMRender_State.BlendMode) return;
  tmr::LLRenderSetBlendMode(Mode);
  TMRender_State.BlendMode = Mode;
}

void TMRenderVptPrepare(u32, TMViewport_t*) {}
void TMRenderSetVptMask(u32 Mask) { TMRender_State.iVptMask = Mask; }
void TMRenderBindCameraInfo(TMViewportCamInfo_t* pCamaraInfo, u32 uVpt) {
  if (uVpt < 4) TMRender_State.pCamInfos[uVpt] = pCamaraInfo;
}

// ---- [SECTION] binding ---------------------------------------------------------------------
void TMRenderBindModel(TMModel_T* pModel) {
  TMRenderState_T& s = TMRender_State;
  if (!pModel) {
    s.pGeometry = nullptr, s.pSGHeader = nullptr, s.ppChannelData = nullptr, s.pInstances = nullptr;
    s.pInstanceRegionHeader = nullptr, s.pFadeInfoList = nullptr, s.pExtentsDefList = nullptr;
    s.pSkeleton = nullptr;
    s.GeomFmtAttribute = -1;
    TMRenderBindTexXformList(nullptr);
    s.uGeomBaseOffset = 0;
    return;
  }
  // Another geometry may use the same format number for a different layout, so the recorded format
  // survives only a rebind of the same geometry.
  if (pModel->pGeometry != s.pGeometry) s.GeomFmtAttribute = -1;
  s.pGeometry = pModel->pGeometry;
  s.pSGHeader = pModel->pSGHeader;
  s.ppChannelData = pModel->ppChannelData;
  s.pInstances = pModel->pInstances;
  s.pInstanceRegionHeader = pModel->pInstanceRegionHeader;
  s.pFadeInfoList = pModel->pFadeInfoList;
  s.pExtentsDefList = pModel->pExtentsDefList;
  s.pSkeleton = pModel->pSkeleton;
  TMRenderBindTexXformList(pModel->pTexXFormDefList);
  s.uGeomBaseOffset = 0;
}

void TMRenderBindModelBase(TMModel_T* pModel, u32 uBase) {
  TMRenderBindModel(pModel);
  TMRender_State.uGeomBaseOffset = uBase;
}

void TMRenderBindMaterialList(TMMaterialList_t* pMaterialList) { TMRender_State.pMaterialList = pMaterialList; }

void TMRenderBindMaterialIndex(s32 iMaterial) {
  if (!TMRender_State.pMaterialList) return;
  TMRenderBindMaterial(TMMaterialListGetMaterial(TMRender_State.pMaterialList, iMaterial));
}

void TMRenderBindShader(TMShader_T* pPixelShader) {
  TMRenderState_T& s = TMRender_State;
  if (!pPixelShader) pPixelShader = TMShaderLibGetShader(nullptr);
  if (pPixelShader == s.pPixelShader) return;
  // Cleared before the new shader's pBindFunc runs, so that function can install a material hook
  // through TMRenderBindMaterialBindFunc and have it last. The old shader is unbound while it is
  // still the recorded one.
  s.pMaterialBindFnc = nullptr;
  TMShader_T* old = s.pPixelShader;
  if (old && old->pUnbindFunc) old->pUnbindFunc(old);
  // Loading the code block has nothing to do on this platform.
  if (pPixelShader && pPixelShader->pBindFunc) pPixelShader->pBindFunc(pPixelShader);
  s.pPixelShader = pPixelShader;
}

void TMRenderBindMaterialBindFunc(TMMaterialBindFncT pFnc) { TMRender_State.pMaterialBindFnc = pFnc; }

// Compares pointers only: a material edited in place and bound again sends nothing unless null or
// another material was bound in between.
void TMRenderBindMaterial(TMMaterial_t* pMaterial) {
  TMRenderState_T& s = TMRender_State;
  if (pMaterial == s.pMaterial) return;
  if (!pMaterial) {
    TMRenderBindShader(nullptr);
    s.pMaterial = nullptr;
    return;
  }
  TMShader_T* sh = pMaterial->pShader;
  TMRenderBindShader(sh);
  // A hook replaces the whole default path, so it must load textures and constants itself.
  if (s.pMaterialBindFnc) {
    s.pMaterialBindFnc(pMaterial);
    s.pMaterial = pMaterial;
    return;
  }
  if (sh) {
    const s32 n = std::min<s32>(sh->nTexStates, TM_MAX_TEXSTATES);
    for (s32 i = 0; i < n; ++i) {
      // States past the array's capacity bind as empty.
      const bool have = pMaterial->TexState && i < pMaterial->iNumTexStates;
      TMRenderBindTexture(u32(i), have ? pMaterial->TexState[i].pTexture : nullptr,
                          have ? pMaterial->TexState[i].pClut : nullptr);
    }
    const TMShaderParm_T* p = sh->pConstParms;
    // Texture entries share the parameter array but don't count towards nConstParms, so i moves
    // only on constants. With nConstParms 2 and entries texture, A, B, p visits three entries and
    // the loop ends after B.
    for (s32 i = 0; p && i < sh->nConstParms; ++p) {
      if (p->ParmType == TMSHADERPARM_TEXSTATE) continue;
      tmr::LLRenderApplyConst(*p, pMaterial->ConstData);
      ++i;
    }
  }
  s.pMaterial = pMaterial;
}

void TMRenderBindClusterObj(TMClusterObj_t* pClusterObj) {
  TMRender_State.pClusterObj = pClusterObj;
  if (!pClusterObj) return;
  GXSetArray(GX_POS_MTX_ARRAY, pClusterObj->pMatrices, 48);
  GXSetArray(GX_NRM_MTX_ARRAY, pClusterObj->pMatrices, 16);
}

// ---- [SECTION] texture transforms ----------------------------------------------------------
void TMRenderBindTexXformList(TMTexXFormList_t* pList) {
  TMRender_State.pTexXFormDefList = pList;
  // An index from the old list means another transform in the new one, so every slot must load
  // again.
  ForgetTexMtx();
}

void TMRenderBindTexXForm(const TMMaterial_t* pMaterial, u32 idxTextureRef) {
  if (!pMaterial || idxTextureRef >= 4) return;
  const s32 ref = pMaterial->TexState && s32(idxTextureRef) < pMaterial->iNumTexStates
                      ? pMaterial->TexState[idxTextureRef].TexMatRef
                      : -1;
  const TMTexXFormList_t* list = TMRender_State.pTexXFormDefList;
  const bool inList = list && ref >= 0 && u32(ref) < list->nTextureXformsDefs;
  // A missing list, a negative reference and one past the end all become -1. With 3 transforms,
  // reference 2 loads Defs[2], while reference 5 loads scale 1 and offset 0.
  const s32 key = inList ? ref : -1;
  if (g_TexMtxLoaded[idxTextureRef] == key) return;
  g_TexMtxLoaded[idxTextureRef] = key;
  if (!inList) {
    tmr::LLRenderLoadTexMtx(idxTextureRef, 1, 1, 0, 0);
    return;
  }
  const TMTextureXformsDef_t& d = list->Defs[ref];
  tmr::LLRenderLoadTexMtx(idxTextureRef, d.Scale.vx, d.Scale.vy, d.Offset.vx, d.Offset.vy);
}

void TMTexXformSelect(TMTexXFormList_t* pList) { g_pSelectedXformList = pList; }

// Works on the list chosen by TMTexXformSelect, not the bound one. Searching from the end makes
// the last of several equal names win.
s32 TMTexXformFind(const char* pName) {
  const TMTexXFormList_t* l = g_pSelectedXformList;
  if (!l || !pName) return -1;
  for (s32 i = s32(l->nTextureXformsDefs) - 1; i >= 0; --i) {
    const char* n = l->Defs[i].Name.get();
    if (n && strcasecmp(n, pName) == 0) return i;
  }
  return -1;
}

void TMInstanceSelect(TMInstanceDefHeader_t* pSelect) { g_pSelectedInstances = pSelect; }

// Acts on the instances chosen by TMInstanceSelect. The ID is turned into a definition index
// through pInstanceDefRef, with the last node's nEndInstance as the upper limit.
void TMInstanceBindMaterialByInstID(s32 InstID, void* pMaterial) {
  const TMInstanceDefHeader_t* h = g_pSelectedInstances;
  if (!h || h->nGeoms < 1 || !h->pNode || !h->pDef || !h->pInstanceIDs) return;
  const TMInstanceID_T* ids = h->pInstanceIDs.get();
  if (InstID < 0 || InstID >= ids->nIDs || !ids->pInstanceDefRef) return;
  const s32 d = ids->pInstanceDefRef.get()[InstID];
  if (d < 0 || d >= s32(h->pNode.get()[h->nGeoms - 1].nEndInstance)) return;
  h->pDef.get()[d].pMaterialOverRide = pMaterial;
}

// ---- [SECTION] drawing ---------------------------------------------------------------------
void TMChannelListBuild(TMChannelList_T* pList, const TMGeom_T* pGeom, const TMChannel_T* pChannels,
                        void* const* ppChannelData) {
  const u32 n = pChannels ? std::min<u32>(pGeom->nChannels, TM_MAX_GEOM_CHANNELS) : 0;
  pList->nChannels = n;
  // 255 fills all slots as a marker, and DrawGeom then overwrites only those it wants to override.
  std::fill_n(pList->Type, TM_MAX_GEOM_CHANNELS, u8(255));
  std::fill_n(pList->Stride, TM_MAX_GEOM_CHANNELS, u8(255));
  std::fill_n(pList->Frac, TM_MAX_GEOM_CHANNELS, u8(255));
  for (u32 k = 0; k < n; ++k) {
    // Both arrays are indexed across the whole body: with iChannel 6, k 2 reads entry 8 of
    // pChannels and of ppChannelData.
    const u32 idx = pGeom->iChannel + k;
    const TMChannel_T* c = &pChannels[idx];
    pList->pChannels[k] = c;
    const void* over = ppChannelData ? ppChannelData[idx] : nullptr;
    pList->pData[k] = over ? over : c->pData.get();
  }
}

namespace {

void DrawGeom(TMGeom_T* g) {
  TMRenderState_T& s = TMRender_State;
  const TMGeometry_t* body = s.pGeometry;
  TMRenderBindMaterialIndex(g->iMaterial);
  // A base offset names a later record of the same group (a morph target or
  // variant); one past the group or the array draws the geometry's own.
  const TMGeom_T* src = g;
  const TMGeom_T* first = body->pGeom.get();
  const u32 b = s.uGeomBaseOffset;
  // Only the channels come from src; material, flags, format and display list stay those of g.
  // With 12 geometries and nTargets 3, index 9 at offset 2 uses record 11, while index 10 would
  // reach 12 and keeps its own.
  if (b > 0 && g->nTargets >= b && first && g >= first && u64(g - first) + b < body->nGeom) src = g + b;
  // Channels past the body's array cannot be drawn.
  const bool channelsOk = body->pChannels && u32(src->iChannel) + src->nChannels <= body->nChannels;
  TMChannelList_T list;
  TMChannelListBuild(&list, src, channelsOk ? body->pChannels.get() : nullptr, s.ppChannelData);
  if (s.nVtxShaders) {
    for (u32 i = 0; i < s.nVtxShaders && i < TM_MAX_VTX_SHADERS; ++i)
      if (TMShader_T* v = s.pVtxShader[i]; v && v->pProcessFunc) v->pProcessFunc(v, g, &list);
    return;
  }
  // Blended positions are described as three 4-byte floats, hence stride 12, through the list's
  // overrides; the channel record stays unchanged.
  if (g->Flags & TMGEOM_FLAG_BLENDSHAPE)
    for (u32 k = 0; k < list.nChannels; ++k)
      if (list.pChannels[k]->Attr == GX_VA_POS && list.pChannels[k]->Type == GX_S16) list.Type[k] = GX_F32, list.Stride[k] = 12;
  // Format 0 never counts as a repeat. Two geometries with format 5 in a row go through
  // TMChannelListSubmit_DFA, then TMChannelListSubmit_A.
  if (s32(g->FmtAttribute) != s.GeomFmtAttribute || g->FmtAttribute == 0) {
    TMChannelListSubmit_DFA(&list);
    if (g->Flags & TMGEOM_FLAG_SKINNED) GXSetVtxDesc(GX_VA_PNMTXIDX, GX_DIRECT);
    if (g->FmtAttribute) s.GeomFmtAttribute = g->FmtAttribute;
  } else {
    TMChannelListSubmit_A(&list);
  }
  // dlSize counts blocks of 32 bytes, so 10 means 320 bytes.
  if (g->pDisplayList && g->dlSize) GXCallDisplayList(g->pDisplayList.get(), u32(g->dlSize) * 32);
  // Skinned vertices pick their matrix through an index in the stream, so the current matrix is
  // set back for geometry without one.
  if (g->Flags & TMGEOM_FLAG_SKINNED) GXSetCurrentMtx(GX_PNMTX0);
}

}  // namespace

void TMRenderGeomPtr(TMGeom_T* pGeom) {
  if (!TMRender_State.pGeometry || !pGeom) return;
  DrawGeom(pGeom);
}

void TMRenderGeomAll() {
  const TMGeometry_t* body = TMRender_State.pGeometry;
  if (!body || !body->pGeom) return;
  for (u32 i = 0; i < body->nGeom; ++i) DrawGeom(&body->pGeom.get()[i]);
}

void TMRenderGeomList(const u16* pGeomRefs, u32 n) {
  const TMGeometry_t* body = TMRender_State.pGeometry;
  if (!body || !body->pGeom || !pGeomRefs) return;
  for (u32 i = 0; i < n; ++i)
    if (pGeomRefs[i] < body->nGeom) DrawGeom(&body->pGeom.get()[pGeomRefs[i]]);
}

void TMRenderGeomNode(u32 iSGNode, u32 iSGState) {
  TMSGHeader_t* h = TMRender_State.pSGHeader;
  if (!h || !TMRender_State.pGeometry) return;
  const TMSGState_t* st = TMSwapGetState(h, iSGNode, iSGState);
  if (!st || !h->pSGGeomRefs) return;
  // A caller may shorten nGeomRefs; never past what relocation found.
  TMRenderGeomList(h->pSGGeomRefs.get() + st->iGeomRef, std::min<u32>(st->nGeomRefs, st->nOrigGeomRefs));
}

// ---- [SECTION] viewport records ------------------------------------------------------------
TMViewport_t* TMViewportNew(const TMViewport_t* pSetup) {
  auto* v = static_cast<TMViewport_t*>(TMMemAllocArray(1, sizeof(TMViewport_t)));
  if (v) *v = pSetup ? *pSetup : TMViewport_t{};
  return v;
}

// Takes whatever matrix slots 2 and 3 hold at the time of the call, so both must be set up first.
void TMViewportMatrices(TMViewport_t* pViewport) {
  if (!pViewport) return;
  Mat_t m;
  MatGetSlot(2, &m);
  std::memcpy(pViewport->Projection, m.m, sizeof m.m);
  MatGetSlot(3, &m);
  std::memcpy(pViewport->Camera, m.m, sizeof m.m);
}

void TMViewportDelete(TMViewport_t* pViewport) { TMMemFreeArray(pViewport); }
