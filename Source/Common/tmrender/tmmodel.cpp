// Models: binding a relocated image's chunks, clones, channel overrides,
// material remapping and swappable parts.
#include <algorithm>
#include <cstring>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender_local.h"

namespace {

// The built-in chunk types, in registration order.
struct BuiltinType {
  u32 Id;
  // A chunk is kept only when the version stored in the image equals this number; on a mismatch
  // TMModelResRelocate drops its data.
  u32 Version;
  // With null here the chunk's address is still resolved, but TMModelResRelocate leaves its
  // contents in stored byte order.
  TMRelocateFuncT Func;
};
const BuiltinType kBuiltinTypes[] = {
    {TMChunkId("Info"), 1, nullptr},
    {TMChunkId("Lite"), 0, TMLightDefRelocateChunk},
    {TMChunkId("Matl"), 1, TMMaterialDefRelocateChunk},
    {TMChunkId("Text"), 0, nullptr},  // relocated by the texture-library loader
    {TMChunkId("Skel"), 1, TMSkelRelocateChunk},
    {TMChunkId("Geom"), 2, TMGeomRelocateChunk},
    {TMChunkId("Extn"), 0, TMExtentsDefRelocateChunk},
    {TMChunkId("Swap"), 0, TMSwapRelocateChunk},
    {TMChunkId("Clst"), 0, TMClusterDefRelocateChunk},
    {TMChunkId("Txfm"), 1, TMTexXformRelocateChunk},
    {TMChunkId("Inst"), 1, TMInstanceDefRelocateChunk},
    {TMChunkId("Rint"), 1, TMInstanceRegionDefRelocateChunk},
    {TMChunkId("Fade"), 0, TMFadeRelocateChunk},  // only turned to host order
    {TMChunkId("DInf"), 1, TMDebugInfoRelocateChunk},
    {TMChunkId("MAnm"), 1, TMMorphAnimRelocate},
};

// The model field each chunk id binds to; null for ids without one.
void** FieldOf(TMModel_T* m, u32 id) {
  struct Bind {
    u32 Id;
    size_t Offset;
  };
  static const Bind kBinds[] = {
      {TMChunkId("Info"), offsetof(TMModel_T, pInfo)},
      {TMChunkId("Extn"), offsetof(TMModel_T, pExtentsDefList)},
      {TMChunkId("Geom"), offsetof(TMModel_T, pGeometry)},
      {TMChunkId("Clst"), offsetof(TMModel_T, pClusterList)},
      {TMChunkId("Swap"), offsetof(TMModel_T, pSGHeader)},
      {TMChunkId("Skel"), offsetof(TMModel_T, pSkeleton)},
      {TMChunkId("Matl"), offsetof(TMModel_T, pMatDefList)},
      {TMChunkId("Txfm"), offsetof(TMModel_T, pTexXFormDefList)},
      {TMChunkId("Inst"), offsetof(TMModel_T, pInstances)},
      {TMChunkId("Rint"), offsetof(TMModel_T, pInstanceRegionHeader)},
      {TMChunkId("Fade"), offsetof(TMModel_T, pFadeInfoList)},
      {TMChunkId("DInf"), offsetof(TMModel_T, pDebugInfo)},
  };
  for (const Bind& b : kBinds)
    if (b.Id == id) return reinterpret_cast<void**>(reinterpret_cast<u8*>(m) + b.Offset);
  // Lite, Text and MAnm end up here: they are registered chunk types without a model field.
  return nullptr;
}

}  // namespace

// Must run before an image is relocated, because relocation drops chunks of unregistered types.
// MaxChunkTypes has to cover the 15 built-in types plus those a caller adds later; entries beyond
// that number are not registered, and no error is reported from here.
void TMModelInit(u32 MaxChunkTypes) {
  TMModelResInit(MaxChunkTypes);
  for (const BuiltinType& t : kBuiltinTypes) TMModelResAddChunkType(t.Id, t.Func, t.Version);
}

void TMModelShutdown() { TMModelResShutdown(); }

void TMModelReset(TMModel_T* pModel) {
  // The info pointer survives the reset. The channel array is not freed by it, so a model that
  // owns one needs TMModelFreeChannels first.
  TMInfo_t* info = pModel->pInfo;
  *pModel = {};
  pModel->pInfo = info;
}

// Returns 1 when the image holds usable data for the id, even if no model field exists for it. A
// missing chunk leaves the field as it was.
u32 TMModelBindModelChunk(TMModel_T* pModel, TMHeader_t* pModelRes, u32 ChunkId) {
  void* body = TMModelResGetChunk(pModelRes, ChunkId, nullptr);
  if (!body) return 0;
  if (void** field = FieldOf(pModel, ChunkId)) *field = body;
  return 1;
}

void TMModelBindModelRes(TMModel_T* pModel, TMHeader_t* pModelRes) {
  // These two are cleared first because a missing chunk does not touch its field. The other fields
  // keep what an earlier image bound, so several images can be bound in turn to fill one model.
  pModel->pFadeInfoList = nullptr;
  pModel->pDebugInfo = nullptr;
  static const u32 kOrder[] = {TMChunkId("Info"), TMChunkId("Extn"), TMChunkId("Geom"), TMChunkId("Clst"),
                               TMChunkId("Swap"), TMChunkId("Skel"), TMChunkId("Matl"), TMChunkId("Txfm"),
                               TMChunkId("Inst"), TMChunkId("Rint"), TMChunkId("Fade"), TMChunkId("DInf")};
  for (u32 id : kOrder) TMModelBindModelChunk(pModel, pModelRes, id);
}

void TMModelClone(TMModel_T* pNewModel, const TMModel_T* pOldModel) {
  *pNewModel = *pOldModel;
  // The clone shares the image data but not the override array; sharing that too would let two
  // models free the same memory.
  pNewModel->ppChannelData = nullptr;
}

void TMModelAllocChannels(TMModel_T* pModel) {
  if (!pModel->pGeometry || !pModel->pGeometry->nChannels) return;
  // The count may differ from the last call, so the old array is dropped rather than reused.
  TMModelFreeChannels(pModel);
  pModel->ppChannelData = static_cast<void**>(TMMemAllocArray(s32(pModel->pGeometry->nChannels), sizeof(void*)));
  // Starts with no overrides; if the allocation gave null, the reset does nothing.
  TMModelResetChannels(pModel);
}

void TMModelResetChannels(TMModel_T* pModel) {
  // The length comes from the geometry bound now, so geometry with more channels must not be bound
  // between allocation and reset.
  if (pModel->ppChannelData && pModel->pGeometry)
    std::fill_n(pModel->ppChannelData, pModel->pGeometry->nChannels, nullptr);
}

void TMModelFreeChannels(TMModel_T* pModel) {
  TMMemFreeArray(pModel->ppChannelData);
  pModel->ppChannelData = nullptr;
}

// Gives the first match when names repeat, and -1 when nothing matches.
s32 TMMaterialDefGetIndexByName(const TMMaterialDefList_T* pList, const char* pName) {
  if (!pList || !pName) return -1;
  for (u32 i = 0; i < pList->nMaterialDefs; ++i) {
    const char* n = pList->pMaterialDefs.get()[i].pName.get();
    if (n && TMNameCompareExact(n, pName)) return s32(i);
  }
  return -1;
}

void TMGeometryRemapMaterials(TMGeometry_t* pGeometry, const s32* pRemap, s32 nRemap) {
  if (!pGeometry) return;
  for (u32 i = 0; i < pGeometry->nGeom; ++i) {
    s16& m = pGeometry->pGeom.get()[i].iMaterial;
    // With a remap of {2, -1}, materials 0, 1 and 5 become 2, -1 and -1: an index outside the
    // table counts as no material.
    m = (m >= 0 && m < nRemap) ? s16(pRemap[m]) : s16(-1);
  }
}

void TMModelRemapMaterials(TMModel_T* pModel, TMMaterialDefList_T* pNewMatDefs) {
  // The old list is needed to translate indices through names, so the model's pointer is replaced
  // last. Geometry is rewritten in place, which clones sharing it will see as well.
  const TMMaterialDefList_T* old = pModel->pMatDefList;
  const s32 n = old ? s32(old->nMaterialDefs) : 0;
  s32* remap = n ? static_cast<s32*>(TMMemAllocArray(n, sizeof(s32))) : nullptr;
  for (s32 i = 0; remap && i < n; ++i)
    remap[i] = TMMaterialDefGetIndexByName(pNewMatDefs, old->pMaterialDefs.get()[i].pName.get());
  // Without a table, the count of 0 turns every geometry's material into -1.
  TMGeometryRemapMaterials(pModel->pGeometry, remap, remap ? n : 0);
  TMMemFreeArray(remap);
  pModel->pMatDefList = pNewMatDefs;
}

TMSGNode_t* TMSwapGetNode(TMSGHeader_t* pSGHeader, u32 iSGNode) {
  if (!pSGHeader || iSGNode >= pSGHeader->numSGNodes) return nullptr;
  return &pSGHeader->pSGNodes.get()[iSGNode];
}

TMSGState_t* TMSwapGetState(TMSGHeader_t* pSGHeader, u32 iSGNode, u32 iSGState) {
  TMSGNode_t* node = TMSwapGetNode(pSGHeader, iSGNode);
  if (!node || iSGState >= node->nStates) return nullptr;
  // Nodes index one common state array: with iState 4, state 2 of the node is entry 6. Swap
  // relocation has already checked that the node's range fits.
  return &pSGHeader->pSGStates.get()[node->iState + iSGState];
}

u32 TMSwapGetGeomRefs(TMSGHeader_t* pSGHeader, u16* pGeomRef, u32 Capacity, u32 iSGNode, u32 iSGState) {
  TMSGState_t* st = TMSwapGetState(pSGHeader, iSGNode, iSGState);
  // A model without geometry references has no list to offset into.
  if (!st || !pGeomRef || !pSGHeader->pSGGeomRefs) return 0;
  // A caller may shorten nGeomRefs; never past what relocation found.
  const u32 n = std::min<u32>({st->nGeomRefs, st->nOrigGeomRefs, Capacity});
  if (!n) return 0;
  std::copy_n(pSGHeader->pSGGeomRefs.get() + st->iGeomRef, n, pGeomRef);
  return n;
}

void TMXform(u32 slot, const Mat_t* pMatrix) {
  if (!pMatrix) pMatrix = MatGetCurMatrixPtr();
  if (!pMatrix) return;
  const auto* m = reinterpret_cast<const f32(*)[4]>(pMatrix->m);
  // Position and normal matrices are taken from the same source and go to the same slot, so a
  // vertex's one matrix index selects both.
  GXLoadPosMtxImm(m, slot);
  GXLoadNrmMtxImm(m, slot);
}

TMClipBBox_t* TMExtentsDefGetExtent(TMExtentsDefList_t* pList, s32 iExtent) {
  if (!pList || !pList->nExtentDefs) return nullptr;
  // -1 asks for the last extent; other values outside the list give null.
  if (iExtent == -1) iExtent = s32(pList->nExtentDefs - 1);
  if (iExtent < 0 || u32(iExtent) >= pList->nExtentDefs) return nullptr;
  return &pList->pExtentDefs.get()[iExtent];
}
