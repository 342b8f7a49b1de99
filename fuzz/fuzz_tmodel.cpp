// Feeds model images to the relocation, binds them to a model and walks every
// chunk the way the renderer reads it: whatever relocation leaves must lie
// inside the image. Then binds the material list, draws every geometry,
// blends every geometry with targets and draws the blended model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/tmrender/tmrender.h"
#include "fuzz_setup.h"
#include "gcmp/gcmptool.h"

namespace {

const u8* g_lo;
const u8* g_hi;
volatile u32 g_sink;

// Touches [p, p+n): the sanitizer reports a read outside the heap block, and
// this check a read outside the image.
void Touch(const void* p, size_t n) {
  if (!n) return;
  const u8* b = static_cast<const u8*>(p);
  if (b < g_lo || b + n > g_hi) std::abort();
  g_sink = g_sink + b[0] + b[n - 1];
}
void Str(const char* s) {
  if (!s) return;
  Touch(s, std::strlen(s) + 1);
}

void Skeleton(const TMSkeleton_t* s) {
  if (!s) return;
  Touch(s, sizeof *s);
  if (!s->NumBones) return;
  Touch(s->pNames.get(), s->NumBones * 16);
  Touch(s->pBones.get(), s->NumBones * sizeof(CharBone_t));
  Touch(s->pRefAngles.get(), s->NumBones * sizeof(CharRefAngle_t));
  if (s->pScale) Touch(s->pScale.get(), 12);
}

// Draws the model with its materials, blends it, and draws it again.
void Draw(TMModel_T* m) {
  TMModelAllocChannels(m);
  TMMaterialList_t list{};
  TMTexXformSelect(m->pTexXFormDefList);
  TMMaterialListAllocDefs(&list, m->pMatDefList);
  TMTexXformSelect(nullptr);
  TMRenderBeginFrame();
  TMRenderBindModel(m);
  TMRenderBindMaterialList(&list);
  TMRenderGeomAll();
  if (m->pSGHeader)
    for (u32 n = 0; n < m->pSGHeader->numSGNodes && n < 16; ++n) TMRenderGeomNode(n, 0);
  TMBuffer_T buf;
  TMBufferNew(&buf, 0x8000, 32);
  static const u16 kWeights[6] = {4096, 4096, 2048, 0, 1, 65535};
  TMBlendBegin(&buf);
  TMBlendBindModel(m);
  TMBlendSetWeights(kWeights, 6);
  TMBlendSetMaxActiveTargets(3);
  TMBlendGeomAll();
  TMBlendEnd();
  TMRenderBindModelBase(m, 1);
  TMRenderGeomAll();
  TMRenderEndFrame();
  TMRenderReset();
  TMBufferDelete(&buf);
  TMMaterialListFree(&list);
  TMModelFreeChannels(m);
}

void Walk(TMHeader_t* h) {
  TMModel_T m{};
  TMModelBindModelRes(&m, h);
  if (m.pInfo) Str(m.pInfo->ExportName);
  if (const TMGeometry_t* g = m.pGeometry) {
    for (u32 i = 0; i < g->nChannels; ++i) {
      const TMChannel_T& c = g->pChannels.get()[i];
      if (c.pData) Touch(c.pData.get(), c.nVectors ? size_t(c.nVectors - 1) * c.Stride + 1 : 0);
    }
    for (u32 i = 0; i < g->nGeom; ++i) {
      const TMGeom_T& G = g->pGeom.get()[i];
      if (G.pDisplayList) Touch(G.pDisplayList.get(), G.dlSize * 32u);
      if (G.nChannels > 8 || G.iChannel + G.nChannels > g->nChannels) std::abort();
      if (i + G.nTargets >= g->nGeom) std::abort();
    }
    if (g->pPatchList) Touch(g->pPatchList.get(), 4 + g->pPatchList->nPatches * 12);
  }
  if (m.pMatDefList)
    for (u32 i = 0; i < m.pMatDefList->nMaterialDefs; ++i) {
      const TMMaterialDef_T& d = m.pMatDefList->pMaterialDefs.get()[i];
      Str(d.pName);
      Str(d.pShaderName);
      for (s32 t = 0; t < d.nTextureNames; ++t) Str(d.pTextureNames[t]);
      if (d.nConstantInputs) Touch(d.pConstants.get(), d.nConstantInputs * 4u);
    }
  Skeleton(m.pSkeleton);
  if (m.pExtentsDefList && m.pExtentsDefList->nExtentDefs) Touch(TMExtentsDefGetExtent(m.pExtentsDefList, -1), 32);
  if (m.pSGHeader)
    for (u32 n = 0; n < m.pSGHeader->numSGNodes; ++n) {
      u16 refs[64];
      const TMSGNode_t* node = TMSwapGetNode(m.pSGHeader, n);
      for (u32 s = 0; node && s < node->nStates; ++s) TMSwapGetGeomRefs(m.pSGHeader, refs, 64, n, s);
    }
  if (m.pClusterList && m.pClusterList->nClusters) Touch(m.pClusterList->pClusters.get(), m.pClusterList->nClusters * 4);
  if (m.pTexXFormDefList)
    for (u32 i = 0; i < m.pTexXFormDefList->nTextureXformsDefs; ++i) Str(m.pTexXFormDefList->Defs[i].Name);
  if (const TMInstanceDefHeader_t* in = m.pInstances; in && in->nGeoms) {
    Touch(in->pNode.get(), in->nGeoms * 4u);
    const TMInstanceID_T* ids = in->pInstanceIDs;
    Touch(ids->pInstanceDefRef.get(), ids->nIDs * 2u);
    for (s32 i = 0; i < in->nGeoms; ++i) {
      const TMInstanceNode_T& nd = in->pNode.get()[i];
      for (u32 k = nd.nBeginInstance; k < nd.nEndInstance; ++k) {
        const s16 d = ids->pInstanceDefRef.get()[k];
        if (d >= 0) Touch(&in->pDef.get()[d], 16);
      }
    }
    Skeleton(in->pSkeleton);
  }
  if (const TMInstanceRegionHeader_t* r = m.pInstanceRegionHeader) {
    for (s32 i = 0; i < r->nLODS; ++i)
      for (u32 k = 0; k < 4; ++k)
        if (r->pLODRefs.get()[i].nRefs[k]) Touch(r->pLODRefs.get()[i].pInstanceRefs[k].get(), r->pLODRefs.get()[i].nRefs[k] * 4u);
    for (s32 i = 0; i < r->nRegions; ++i)
      if (r->pRegion[i]) Touch(r->pRegion[i].get(), 36 + r->pRegion[i]->nRefs * 4u);
  }
  if (const TMDebugInfoHeader_t* d = m.pDebugInfo) {
    if (d->uGeomInfoCount) Touch(d->pGeomInfoList.get(), d->uGeomInfoCount * 36);
    if (d->uFadeGroupsCount) Touch(d->pFadeGroupsList.get(), d->uFadeGroupsCount * 32);
  }
  if (auto* a = static_cast<TMMorphAnimHeader_t*>(TMModelResGetChunk(h, TMChunkId("MAnm"), nullptr)))
    for (u32 i = 0; i < a->nAnims; ++i)
      if (const TMMorphAnim_t* an = a->pAnims[i])
        for (u32 f = 0; f < an->nFrames; ++f)
          if (an->pFrames[f]) Touch(an->pFrames[f].get(), 4 + an->pFrames[f]->nActiveTargets * 4);
  TMModelResChunkHdr_t* text = nullptr;
  TMTexLib_t lib{};
  if (void* t = TMModelResGetChunk(h, TMChunkId("Text"), &text)) {
    TMTexLibLoad(&lib, t, text->Length);
    TMTexLibRegister("model", &lib);
  }
  Draw(&m);
  if (lib.pTextures || lib.pTexNodes) {
    TMTexLibUnregister(&lib);
    TMTexLibUnload(&lib);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  static bool up = [] {
    gcmptool::SetUp();
    TMModelInit(17);
    TMModelResAddChunkType(TMChunkId("Loca"), nullptr, 0);
    void* fifo = MemHAllocMem(MEM_HEAP_MAIN, 0x10000, MEM_FLAG_ALIGN32, 0);
    GXInit(fifo, 0x10000);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    TMMaterialListInit(2000);
    static const u32 kTexStateNodes[9] = {0, 0, 0, 0, 2000, 0, 0, 0, 256};
    TMMaterialInit(kTexStateNodes);
    TMShaderLibRegistryInit(61, 4);
    TMShaderStockInit();
    return true;
  }();
  (void)up;
  VELTRA_LSAN_ENABLE();
  if (size > (1u << 20)) return 0;
  u8* img = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(size + 1), MEM_FLAG_ALIGN32, 0));
  if (!img) return 0;
  std::memcpy(img, data, size);
  g_lo = img;
  g_hi = img + size;
  auto* h = reinterpret_cast<TMHeader_t*>(img);
  TMModelResRelocate(h, u32(size));
  if (size >= sizeof(TMHeader_t)) {
    Walk(h);
    TMModelResRelocate(h, u32(size));  // again: nothing changes
    Walk(h);
  }
  MemFree(img);
  return 0;
}
