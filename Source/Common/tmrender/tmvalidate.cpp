// Checks a relocated chunk the way its readers walk it: every count and
// address must stay inside the image. Relocation checks each record as it
// goes, but the records of a damaged image may overlap and a later one may
// overwrite an earlier; this pass sees the final state.
#include <algorithm>
#include <cstring>

#include "Source/Common/tmrender/tmrender_local.h"

namespace tmr {
namespace {

// Walks a relocated chunk the way its readers will and answers whether the arrays, strings and
// records it points to lie inside the image. ChunkIsSound builds a Check holding the image bounds,
// tests the chunk body, then picks a walker by chunk ID. The walkers share one rule: a count is
// read only after the bytes holding it have passed, and the array it sizes is tested before its
// elements are read. The first failed test ends the walk with false, and nothing is written to the
// image.
struct Check {
  const TMRelocImage_t* im;
  uintptr_t lo, hi;
  // [addr, addr + len) inside the image, aligned; a null address only for
  // an empty block.
  bool In(u32 addr, u64 len, u32 align = 1) const {
    if (!addr) return len == 0;
    // An empty block at a non-null address must still lie in range, though it may sit exactly at
    // hi. The length is 64-bit because callers multiply counts by record sizes: 0x10000000 records
    // of 16 bytes would wrap to 0 in 32 bits and pass.
    return addr >= lo && addr + len <= hi && addr % align == 0;
  }
  bool Str(u32 addr) const {
    // The search stops at hi, so a string whose terminator would fall past the image is refused;
    // null counts as no string.
    return !addr || (addr >= lo && addr < hi && std::memchr(Ptr(addr), 0, hi - addr));
  }
  // A null skeleton fails the first test, since address 0 is accepted only for length 0.
  bool Skeleton(const TMSkeleton_t* s) const {
    if (!In(u32(reinterpret_cast<uintptr_t>(s)), 20, 4)) return false;
    const u64 n = s->NumBones;
    // Three arrays run per bone, so 10 bones need 160, 160 and 60 bytes. The scale is a single
    // optional record of 12 bytes.
    return In(s->pNames.raw, n * 16) && In(s->pBones.raw, n * 16, 4) && In(s->pRefAngles.raw, n * 6, 2) &&
           In(s->pScale.raw, s->pScale.raw ? 12 : 0, 4);
  }
};

bool Geometry(const Check& k, const TMGeometry_t* h) {
  if (!k.In(h->pGeom.raw, u64(h->nGeom) * 24, 4) || !k.In(h->pChannels.raw, u64(h->nChannels) * 12, 4)) return false;
  for (u32 i = 0; i < h->nChannels; ++i) {
    const TMChannel_T& c = h->pChannels.get()[i];
    // The vectors are Stride bytes apart and the test reaches the first byte of the last one: 10
    // vectors with stride 12 need 9 * 12 + 1 = 109 bytes.
    if (c.pData && !k.In(c.pData.raw, c.nVectors ? u64(c.nVectors - 1) * c.Stride + 1 : 0)) return false;
  }
  for (u32 i = 0; i < h->nGeom; ++i) {
    const TMGeom_T& g = h->pGeom.get()[i];
    if (g.pDisplayList && !k.In(g.pDisplayList.raw, u64(g.dlSize) * 32, 32)) return false;
    if (g.nChannels > TM_MAX_GEOM_CHANNELS || u32(g.iChannel) + g.nChannels > h->nChannels) return false;
    // Entry i needs nTargets further entries behind it in the same array: with 5 entries, entry 3
    // may have one target but not two.
    if (i + g.nTargets >= h->nGeom || g.FmtAttribute > TM_MAX_VERTEX_FORMATS) return false;
  }
  // Two steps, because the first 4 bytes must pass before nPatches can be read to size the rest.
  return !h->pPatchList || (k.In(h->pPatchList.raw, 4, 4) && k.In(h->pPatchList.raw, 4 + u64(h->pPatchList->nPatches) * 12));
}

bool Swap(const Check& k, const TMSGHeader_t* h) {
  if (!k.In(h->pSGNodes.raw, u64(h->numSGNodes) * 20, 4)) return false;
  for (u32 i = 0; i < h->numSGNodes; ++i) {
    const TMSGNode_t& n = h->pSGNodes.get()[i];
    if (!n.nStates) continue;
    if (!h->pSGStates || !k.In(h->pSGStates.raw + 20u * n.iState, u64(n.nStates) * 20, 4)) return false;
    for (u32 s = 0; s < n.nStates; ++s) {
      const TMSGState_t& st = h->pSGStates.get()[n.iState + s];
      // Both counts start at the same iGeomRef, so testing the larger one covers both runs.
      const u32 most = std::max<u32>(st.nGeomRefs, st.nOrigGeomRefs);
      if (most && (!h->pSGGeomRefs || !k.In(h->pSGGeomRefs.raw + 2u * st.iGeomRef, u64(most) * 2, 2))) return false;
    }
  }
  return true;
}

bool Instances(const Check& k, const TMInstanceDefHeader_t* h) {
  // Negative counts must be refused first: u64(-1) * 4 added to an address wraps to just below it
  // and would pass the upper bound in Check::In.
  if (h->nGeoms < 0) return false;
  if (!h->nGeoms) return true;
  if (!k.In(h->pNode.raw, u64(h->nGeoms) * 4, 4) || !k.In(h->pInstanceIDs.raw, 8, 4)) return false;
  const TMInstanceID_T* ids = h->pInstanceIDs;
  if (ids->nIDs < 0 || !k.In(ids->pInstanceDefRef.raw, u64(ids->nIDs) * 2, 2)) return false;
  s32 nDefs = 0;
  // The number of definitions is taken from the highest reference: references 0, 2, 1 give nDefs
  // 3, so pDef must hold 48 bytes.
  for (s32 i = 0; i < ids->nIDs; ++i) nDefs = std::max<s32>(nDefs, ids->pInstanceDefRef.get()[i] + 1);
  if (!k.In(h->pDef.raw, u64(nDefs) * 16, 4)) return false;
  for (s32 i = 0; i < h->nGeoms; ++i) {
    const TMInstanceNode_T& n = h->pNode.get()[i];
    if (n.nBeginInstance > n.nEndInstance || n.nEndInstance > ids->nIDs) return false;
  }
  return k.Skeleton(h->pSkeleton);
}

bool Regions(const Check& k, const TMInstanceRegionHeader_t* h, u32 length) {
  // The region pointers sit in the body itself, after 12 bytes, so the chunk length bounds them:
  // 20 bytes hold two.
  if (h->nLODS < 0 || h->nRegions < 0 || 12 + u64(h->nRegions) * 4 > length) return false;
  if (!k.In(h->pLODRefs.raw, u64(h->nLODS) * 64, 4)) return false;
  for (s32 i = 0; i < h->nLODS; ++i)
    for (u32 r = 0; r < 4; ++r) {
      const TMLodRefs_T& l = h->pLODRefs.get()[i];
      // A null list is tested with length 0 and passes here; the next test then refuses it if its
      // count is not 0.
      if (l.nRefs[r] < 0 || !k.In(l.pInstanceRefs[r].raw, u64(l.pInstanceRefs[r] ? l.nRefs[r] : 0) * 4, 2)) return false;
      if (l.nRefs[r] && !l.pInstanceRefs[r]) return false;
    }
  for (s32 i = 0; i < h->nRegions; ++i) {
    const u32 r = h->pRegion[i].raw;
    if (r && (!k.In(r, 36, 4) || h->pRegion[i]->nRefs < 0 || !k.In(r, 36 + u64(h->pRegion[i]->nRefs) * 4))) return false;
  }
  return true;
}

bool MorphAnims(const Check& k, const TMMorphAnimHeader_t* h, u32 length) {
  if (4 + u64(h->nAnims) * 4 > length) return false;
  for (u32 i = 0; i < h->nAnims; ++i) {
    const u32 a = h->pAnims[i].raw;
    if (!a) continue;
    if (!k.In(a, 4, 4) || !k.In(a, 4 + u64(h->pAnims[i]->nFrames) * 4)) return false;
    for (u32 f = 0; f < h->pAnims[i]->nFrames; ++f) {
      const u32 fr = h->pAnims[i]->pFrames[f].raw;
      if (fr && (!k.In(fr, 4, 4) || !k.In(fr, 4 + u64(h->pAnims[i]->pFrames[f]->nActiveTargets) * 4))) return false;
    }
  }
  return true;
}

}  // namespace

bool ChunkIsSound(const TMModelResChunkHdr_t& c, const TMRelocImage_t* im) {
  const Check k{im, reinterpret_cast<uintptr_t>(im->pBase) + im->Floor, reinterpret_cast<uintptr_t>(im->pBase) + im->Size};
  if (!k.In(c.pChunkData.raw, c.Length, 4)) return false;
  const void* b = c.pChunkData.get();
  const u32 len = c.Length;
  // A body shorter than its fixed part is read past its end: disabled.
  switch (c.ChunkID) {
    case TMChunkId("Info"): return std::memchr(b, 0, len) != nullptr;
    case TMChunkId("Lite"): {
      if (len < 16) return false;
      auto* h = static_cast<const TMLightChunk_t*>(b);
      return k.In(h->pOpticDefs.raw, u64(h->nOpticDefs) * 24, 4) && k.In(h->pLightDefs.raw, u64(h->nLightDefs) * 104, 4);
    }
    case TMChunkId("Matl"): {
      if (len < 8) return false;
      auto* h = static_cast<const TMMaterialDefList_T*>(b);
      if (!k.In(h->pMaterialDefs.raw, u64(h->nMaterialDefs) * 48, 4)) return false;
      for (u32 i = 0; i < h->nMaterialDefs; ++i) {
        const TMMaterialDef_T& d = h->pMaterialDefs.get()[i];
        if (!k.Str(d.pName.raw) || !k.Str(d.pShaderName.raw)) return false;
        // pTextureNames is an array inside the definition, so its count must be capped before the
        // loop indexes it.
        if (d.nTextureNames < 0 || d.nTextureNames > s16(TM_MAX_MATERIAL_TEXTURES) || d.nConstantInputs < 0) return false;
        for (s32 t = 0; t < d.nTextureNames; ++t)
          if (!k.Str(d.pTextureNames[t].raw)) return false;
        if (!k.In(d.pConstants.raw, u64(d.nConstantInputs) * 4, 4)) return false;
      }
      return true;
    }
    case TMChunkId("Skel"): return len >= 20 && k.Skeleton(static_cast<const TMSkeleton_t*>(b));
    case TMChunkId("Geom"): return len >= 24 && Geometry(k, static_cast<const TMGeometry_t*>(b));
    case TMChunkId("Extn"): {
      if (len < 8) return false;
      auto* h = static_cast<const TMExtentsDefList_t*>(b);
      return k.In(h->pExtentDefs.raw, u64(h->nExtentDefs) * 32, 4);
    }
    case TMChunkId("Swap"): return len >= 16 && Swap(k, static_cast<const TMSGHeader_t*>(b));
    case TMChunkId("Clst"): {
      if (len < 8) return false;
      auto* h = static_cast<const TMClusterList_t*>(b);
      return k.In(h->pClusters.raw, u64(h->nClusters) * 4, 4);
    }
    case TMChunkId("Txfm"): {
      if (len < 4) return false;
      auto* h = static_cast<const TMTexXFormList_t*>(b);
      if (4 + u64(h->nTextureXformsDefs) * 24 > len) return false;
      for (u32 i = 0; i < h->nTextureXformsDefs; ++i)
        if (!k.Str(h->Defs[i].Name.raw)) return false;
      return true;
    }
    case TMChunkId("Inst"): return len >= 20 && Instances(k, static_cast<const TMInstanceDefHeader_t*>(b));
    case TMChunkId("Rint"): return len >= 12 && Regions(k, static_cast<const TMInstanceRegionHeader_t*>(b), len);
    case TMChunkId("DInf"): {
      if (len < 16) return false;
      auto* h = static_cast<const TMDebugInfoHeader_t*>(b);
      return k.In(h->pGeomInfoList.raw, u64(h->uGeomInfoCount) * 36, 4) &&
             k.In(h->pFadeGroupsList.raw, u64(h->uFadeGroupsCount) * 32, 4);
    }
    case TMChunkId("MAnm"): return len >= 4 && MorphAnims(k, static_cast<const TMMorphAnimHeader_t*>(b), len);
    // An unlisted chunk ID passes on the strength of its body range alone.
    default: return true;
  }
}

}  // namespace tmr
