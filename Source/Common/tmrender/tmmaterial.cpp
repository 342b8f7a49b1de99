// Shaders, shader libraries, the stock set, materials with their pooled
// texture-state arrays, and per-model material lists.
//
// [SECTION] pools  [SECTION] shaders  [SECTION] libraries  [SECTION] stock
// [SECTION] materials  [SECTION] material lists
#include <algorithm>
#include <cstring>

#include "Source/Common/tmrender/tmrender_local.h"

// ---- [SECTION] pools -----------------------------------------------------------------------
namespace {

// Fixed-size nodes with a stack of free indices.
struct NodePool {
  u8* pNodes = nullptr;
  u32* pFree = nullptr;
  u32 nNodes = 0, nFree = 0, NodeSize = 0;

  // Sets up n zero-filled-on-use nodes of size bytes each. Any earlier nodes are freed first, so
  // pointers taken from the pool before become invalid. On failure the pool is left empty, and
  // Take returns null.
  bool Create(u32 n, u32 size) {
    Destroy();
    if (!n || !size) return false;
    pNodes = static_cast<u8*>(TMMemAllocArray(s32(n), s32(size)));
    pFree = static_cast<u32*>(TMMemAllocArray(s32(n), sizeof(u32)));
    if (!pNodes || !pFree) {
      Destroy();
      return false;
    }
    nNodes = nFree = n, NodeSize = size;
    // The stack is filled backwards so that node 0 comes out first: for n = 4 it holds 3, 2, 1, 0
    // and Take pops from the end.
    for (u32 i = 0; i < n; ++i) pFree[i] = n - 1 - i;
    return true;
  }
  void Destroy() {
    TMMemFreeArray(pNodes);
    TMMemFreeArray(pFree);
    *this = {};
  }
  // Nodes come out zeroed, which TMMaterialReset relies on when it looks at a new material's array
  // pointer and count. Null means the pool is used up.
  void* Take() {
    if (!nFree) return nullptr;
    u8* p = pNodes + size_t(pFree[--nFree]) * NodeSize;
    std::memset(p, 0, NodeSize);
    return p;
  }
  // True only for an address at the exact start of a node, not for one inside it.
  bool Owns(const void* p) const {
    const u8* b = static_cast<const u8*>(p);
    return pNodes && b >= pNodes && b < pNodes + size_t(nNodes) * NodeSize && (b - pNodes) % NodeSize == 0;
  }
  // Ignores foreign pointers, including null. The stack does not record which indices it already
  // holds, so a caller must give a node back just once.
  void Give(void* p) {
    if (!Owns(p) || nFree >= nNodes) return;
    pFree[nFree++] = u32((static_cast<u8*>(p) - pNodes) / NodeSize);
  }
};

NodePool g_ShaderPool;
NodePool g_MaterialPool;
NodePool g_TexStatePool[9];  // pool k: blocks of k+1 states, capacity k
TMRegistry_T g_ShaderLibRegistry;
TMShader_T* g_pNullShader;
TMShader_T* g_pSelectedShader;
TMMaterial_t* g_pSelectedMaterial;
TMShaderLib_T g_StockLib;
// Lives outside the shader pool, so the fallback shader takes no node and exists even when the
// pool is empty.
TMShader_T g_NullShaderNode;

}  // namespace

// ---- [SECTION] shaders ---------------------------------------------------------------------
u32 TMShaderParmGetSize(u32 ParmType) {
  // Size in 32-bit words, indexed by parameter type; types outside the table count as 0.
  static const u8 kWords[13] = {0, 2, 1, 1, 1, 1, 1, 2, 3, 4, 1, 1, 0};
  return ParmType < 13 ? kWords[ParmType] : 0;
}

namespace {
// Words of the constant data a parameter reads (a texture transform reads
// four floats whatever its size says).
u32 ConstWords(const TMShaderParm_T& p) {
  return p.ParmType == TMSHADERPARM_TEXXFORM ? 4 : TMShaderParmGetSize(p.ParmType);
}
}  // namespace

u32 TMShaderNew(TMShader_T* pShader, const TMShaderDef_T* pShaderDef) {
  *pShader = {};
  // The definition is kept by pointer, and so are its parameters, so it must outlive the shader.
  pShader->pShaderDef = pShaderDef;
  TMShaderSelect(pShader);
  if (!pShaderDef) return 1;
  // A missing table or a negative count is treated as no parameters.
  const s32 n = pShaderDef->Parms ? std::max(pShaderDef->nParms, 0) : 0;
  // A definition whose parameters reach past the texture states or the
  // constant words is refused: the shader stays empty.
  for (s32 i = 0; i < n; ++i) {
    const TMShaderParm_T& p = pShaderDef->Parms[i];
    if (p.ParmType > TMSHADERPARM_MAX) return 0;
    // Each parameter type is checked against its own limit. A transform at Address a needs a + 4
    // words to fit, even though its size is listed as less.
    if (p.ParmType == TMSHADERPARM_TEXSTATE ? p.iState >= TM_MAX_TEXSTATES
                                             : u32(p.Address) + ConstWords(p) > TM_MATERIAL_CONST_WORDS)
      return 0;
  }
  // Counting starts once the whole table has passed, so a refused definition leaves all counts at
  // zero.
  for (s32 i = 0; i < n; ++i) {
    const TMShaderParm_T& p = pShaderDef->Parms[i];
    if (p.ParmType == TMSHADERPARM_TEXSTATE) {
      // The highest index plus one, not the number of texture parameters: a single parameter on
      // state 3 makes the shader need four states.
      pShader->nTexStates = std::max<s32>(pShader->nTexStates, p.iState + 1);
      continue;
    }
    if (!pShader->pConstParms) pShader->pConstParms = &p;
    pShader->nData += s32(TMShaderParmGetSize(p.ParmType));
    ++pShader->nConstParms;
  }
  if (pShaderDef->Type == TMSHADERTYPE_VERTEX && pShader->nData > 0)
    pShader->pData = static_cast<u32*>(TMMemAllocArray(pShader->nData, sizeof(u32)));
  return 1;
}

// Releases what the shader holds but not the node itself, which its owner gives back or, for the
// static null shader, keeps. The renderer is told first, while the shader is still intact.
void TMShaderDelete(TMShader_T* pShader) {
  if (!pShader) return;
  tmr::RenderForgetShader(pShader);
  TMMemFreeArray(pShader->pData);
  pShader->pData = nullptr;
  if (g_pSelectedShader == pShader) g_pSelectedShader = nullptr;
}

void TMShaderSetBindFunc(TMShader_T* pShader, TMShaderFuncT pFunc) {
  if (pShader) pShader->pBindFunc = pFunc;
}
void TMShaderSetUnbindFunc(TMShader_T* pShader, TMShaderFuncT pFunc) {
  if (pShader) pShader->pUnbindFunc = pFunc;
}
void TMShaderSelect(TMShader_T* pShader) { g_pSelectedShader = pShader; }
TMShader_T* TMShaderGetSelected() { return g_pSelectedShader; }

// Finds a parameter by name. ParmType 0 matches a parameter of any type. The result points into
// the definition's own table.
const TMShaderParm_T* TMShaderDefGetParmByName(const TMShaderDef_T* pShaderDef, const char* pParmName, u32 ParmType) {
  if (!pShaderDef || !pShaderDef->Parms || !pParmName) return nullptr;
  for (s32 i = 0; i < pShaderDef->nParms; ++i) {
    const TMShaderParm_T& p = pShaderDef->Parms[i];
    // A stored name may fill its field with no terminator, so the compare stops at the field size.
    // The length test then turns down a longer name that merely starts with the same characters.
    if ((ParmType == 0 || p.ParmType == ParmType) && std::strncmp(p.Name, pParmName, sizeof p.Name) == 0 &&
        std::strlen(pParmName) < sizeof p.Name)
      return &p;
  }
  return nullptr;
}

// ---- [SECTION] libraries -------------------------------------------------------------------
void TMShaderLibRegistryInit(u32 MaxShaders, u32 MaxShaderLibs) {
  // Running the shutdown first lets the init be repeated with new sizes.
  TMShaderLibRegistryShutdown();
  TMRegistryAlloc(&g_ShaderLibRegistry, s32(MaxShaderLibs), 1, 1);
  g_ShaderPool.Create(MaxShaders, sizeof(TMShader_T));
}

void TMShaderLibRegistryShutdown() {
  TMRegistryFree(&g_ShaderLibRegistry);
  g_ShaderLibRegistry = {};
  // Frees the memory of all pooled shaders at once. Libraries have to be freed before this,
  // because TMShaderLibFree still reads their shaders.
  g_ShaderPool.Destroy();
}

void TMShaderLibAlloc(TMShaderLib_T* pShaderLib, u32 MaxShaders) { TMRegistryAlloc(pShaderLib, s32(MaxShaders), 1, 0); }

// Takes down each shader before the registry that lists it. Materials still pointing at these
// shaders are not updated.
void TMShaderLibFree(TMShaderLib_T* pShaderLib) {
  for (s32 i = 0; i < pShaderLib->nEntries; ++i) {
    auto* s = static_cast<TMShader_T*>(pShaderLib->pEntries[i].pData);
    if (!s) continue;
    TMShaderDelete(s);
    g_ShaderPool.Give(s);
  }
  TMRegistryFree(pShaderLib);
}

// Takes a node from the shared pool, builds the shader and enters it under the definition's name.
// Null means a bad definition, no free node or a refused entry, and the node is back in the pool
// by then.
TMShader_T* TMShaderLibAddShader(TMShaderLib_T* pShaderLib, const TMShaderDef_T* pShaderDef, TMShaderFuncT pBindFunc) {
  if (!pShaderLib || !pShaderDef) return nullptr;
  // The registry keeps the name in place: it must end inside the field.
  if (!std::memchr(pShaderDef->Name, 0, sizeof pShaderDef->Name)) return nullptr;
  auto* s = static_cast<TMShader_T*>(g_ShaderPool.Take());
  if (!s) return nullptr;
  if (!TMShaderNew(s, pShaderDef) || !TMRegistryAddEntry(pShaderLib, pShaderDef->Name, s)) {
    // Also clears the selection that TMShaderNew made, so no one is left with a node that is about
    // to be reused.
    TMShaderDelete(s);
    g_ShaderPool.Give(s);
    return nullptr;
  }
  // Set after TMShaderNew, which wipes the whole shader record.
  s->pBindFunc = pBindFunc;
  return s;
}

// The returned pointer tells that the shader was found. Its node is already back in the pool, so
// it must not be used as a shader.
TMShader_T* TMShaderLibRemoveShader(TMShaderLib_T* pShaderLib, const char* pShaderName) {
  if (!pShaderLib || !pShaderName) return nullptr;
  auto* s = static_cast<TMShader_T*>(TMRegistryGetDataByName(pShaderLib, pShaderName));
  if (!s) return nullptr;
  TMRegistryRemoveEntryByName(pShaderLib, pShaderName);
  TMShaderDelete(s);
  g_ShaderPool.Give(s);
  return s;
}

void TMShaderLibRegister(const char* pAlias, TMShaderLib_T* pShaderLib) {
  if (pAlias && pShaderLib) TMRegistryAddEntry(&g_ShaderLibRegistry, pAlias, pShaderLib);
}
void TMShaderLibUnregister(const char* pAlias) {
  if (pAlias) TMRegistryRemoveEntryByName(&g_ShaderLibRegistry, pAlias);
}

// Looks up a path through the registered library aliases. A null path gives the null shader, so a
// material definition with no shader name still gets one.
TMShader_T* TMShaderLibGetShader(const char* pShaderPath) {
  if (!pShaderPath) return g_pNullShader;
  return static_cast<TMShader_T*>(TMRegistrySearchPath(&g_ShaderLibRegistry, pShaderPath));
}

void TMShaderLibSetNullShader(TMShader_T* pShader) { g_pNullShader = pShader; }

// ---- [SECTION] stock -----------------------------------------------------------------------
namespace {
constexpr TMShaderParm_T kBase{"base", TMSHADERPARM_TEXSTATE, 0, 0};
constexpr TMShaderParm_T kOnePassParms[] = {kBase};
constexpr TMShaderParm_T kOnePassTXParms[] = {kBase, {"texxform", TMSHADERPARM_TEXXFORM, 0, 0}};
constexpr TMShaderParm_T kTwoPassParms[] = {kBase, {"over", TMSHADERPARM_TEXSTATE, 0, 1}};
constexpr TMShaderParm_T kSpecParms[] = {kBase, {"scale", TMSHADERPARM_KONST, 0, 0}};

// Static definitions, since the shaders built from them keep pointers to them. Each count must
// match the length of its parameter array.
const TMShaderDef_T kNullDef{"NULL", TMSHADERTYPE_PIXEL, nullptr, 0, nullptr};
const TMShaderDef_T kFlatDef{"Flat", TMSHADERTYPE_PIXEL, nullptr, 0, nullptr};
const TMShaderDef_T kOnePassDef{"OnePass", TMSHADERTYPE_PIXEL, nullptr, 1, kOnePassParms};
const TMShaderDef_T kTwoPassDef{"TwoPass", TMSHADERTYPE_PIXEL, nullptr, 2, kTwoPassParms};
const TMShaderDef_T kSpecDef{"SpecularEnvMap", TMSHADERTYPE_PIXEL, nullptr, 2, kSpecParms};
const TMShaderDef_T kReplaceDef{"Replace", TMSHADERTYPE_PIXEL, nullptr, 1, kOnePassParms};
const TMShaderDef_T kOnePassTXDef{"OnePassTX", TMSHADERTYPE_PIXEL, nullptr, 2, kOnePassTXParms};
}  // namespace

// Needs TMShaderLibRegistryInit to have run, as the library's shaders come from that pool and the
// alias goes into that registry. The null shader is built first and stands apart from the
// library's own NULL entry.
void TMShaderStockInit() {
  TMShaderNew(&g_NullShaderNode, &kNullDef);
  g_NullShaderNode.pBindFunc = tmr::ShaderBindNull;
  TMShaderLibSetNullShader(&g_NullShaderNode);
  TMShaderLibAlloc(&g_StockLib, 16);
  TMShaderLibAddShader(&g_StockLib, &kNullDef, tmr::ShaderBindNull);
  TMShaderLibAddShader(&g_StockLib, &kFlatDef, tmr::ShaderBindNull);
  TMShaderLibAddShader(&g_StockLib, &kOnePassDef, tmr::ShaderBindOnePass);
  TMShaderLibAddShader(&g_StockLib, &kTwoPassDef, tmr::ShaderBindTwoPass);
  TMShaderLibAddShader(&g_StockLib, &kSpecDef, tmr::ShaderBindSpecularEnvMap);
  TMShaderLibAddShader(&g_StockLib, &kReplaceDef, tmr::ShaderBindReplace);
  TMShader_T* tx = TMShaderLibAddShader(&g_StockLib, &kOnePassTXDef, tmr::ShaderBindOnePass);
  // The setter ignores null, so a failed add above does no harm here.
  TMShaderSetUnbindFunc(tx, tmr::ShaderUnbindOnePassTX);
  TMShaderLibRegister("stock", &g_StockLib);
}

void TMShaderStockShutdown() {
  // The alias goes first, so no lookup can reach the library while it is being freed.
  TMShaderLibUnregister("stock");
  TMShaderLibFree(&g_StockLib);
  g_StockLib = {};
  TMShaderDelete(&g_NullShaderNode);
  TMShaderLibSetNullShader(nullptr);
}

// ---- [SECTION] materials -------------------------------------------------------------------
namespace {

// No texture, no palette, and -1 for no texture matrix.
constexpr TMTexState_T kEmptyState{nullptr, nullptr, -1};

// Gives the material an array fitted to its shader's texture-state count.
void FitTexStates(TMMaterial_t* m) {
  // The clamp matches the pools, which go up to a capacity of 8. A material without a shader needs
  // no array.
  const s32 n = m->pShader ? std::clamp<s32>(m->pShader->nTexStates, 0, 8) : 0;
  // iNumTexStates holds the capacity of the array, which can be larger than the shader's count.
  if (n == m->iNumTexStates) return;
  TMTexState_T* array = nullptr;
  s32 cap = 0;
  if (n > 0) {
    // Starts with the pool of the exact size and moves up when one is empty. If a shader needs 2
    // states and pool 2 is used up, a block from pool 3 is taken and the capacity becomes 3.
    for (s32 k = n; k <= 8 && !array; ++k)
      if ((array = static_cast<TMTexState_T*>(g_TexStatePool[k].Take()))) cap = k;
    // No pool has room: the material keeps what it has; binding treats
    // states past its capacity as empty.
    if (!array) return;
    std::fill_n(array, cap, kEmptyState);
  }
  if (m->TexState) {
    // States that exist both before and after survive a change of shader; new ones stay empty.
    if (array) std::copy_n(m->TexState, std::min(m->iNumTexStates, n), array);
    const s32 old = m->iNumTexStates;
    // The old capacity names the pool that owns the block. Changing iNumTexStates anywhere else
    // would send the block to the wrong pool.
    if (old >= 0 && old <= 8) g_TexStatePool[old].Give(m->TexState);
  }
  m->TexState = array;
  m->iNumTexStates = cap;
}

// Texture state named by a reference: an encoded index or a texture
// parameter of the shader; -1 for none or one past the array.
s32 StateOfRef(const TMMaterial_t* m, const char* pParmRef) {
  s32 idx = -1;
  // A reference can be a small number disguised as a pointer. It must be recognised before
  // anything reads it as a string.
  if (TMIsEncodedIndex(pParmRef)) {
    idx = s32(reinterpret_cast<uintptr_t>(pParmRef) - TM_ENCODED_INDEX);
  } else if (m->pShader) {
    const TMShaderParm_T* p = TMShaderDefGetParmByName(m->pShader->pShaderDef, pParmRef, TMSHADERPARM_TEXSTATE);
    if (p) idx = p->iState;
  }
  // The index is checked against the real capacity, which can be below what the shader asks for
  // when the pools ran out.
  return idx >= 0 && idx < m->iNumTexStates ? idx : -1;
}

}  // namespace

// Takes nine counts, one for each pool, and a zero leaves that pool empty. Texture-state arrays of
// existing materials become invalid, because the old pools are destroyed first.
void TMMaterialInit(const u32* pTexStateNodes) {
  for (u32 k = 0; k < 9; ++k) {
    g_TexStatePool[k].Destroy();
    if (pTexStateNodes && pTexStateNodes[k]) g_TexStatePool[k].Create(pTexStateNodes[k], (k + 1) * sizeof(TMTexState_T));
  }
}

void TMMaterialShutdown() {
  for (NodePool& p : g_TexStatePool) p.Destroy();
}

u32 TMMaterialTexStatePoolFree(u32 k) { return k < 9 ? g_TexStatePool[k].nFree : 0; }

void TMMaterialSelect(TMMaterial_t* pMaterial) { g_pSelectedMaterial = pMaterial; }
TMMaterial_t* TMMaterialGetSelected() { return g_pSelectedMaterial; }

void TMMaterialReset(TMMaterial_t* m) {
  if (!m) return;
  m->pMaterialDef = nullptr;
  // With the null shader, which has no texture parameters, the fit below returns the old array to
  // its pool. TMMaterialListFree depends on this. RefCount is not touched.
  m->pShader = g_pNullShader;
  FitTexStates(m);
  for (s32 i = 0; m->TexState && i < m->iNumTexStates; ++i) m->TexState[i] = kEmptyState;
  std::fill_n(m->ConstData, TM_MATERIAL_CONST_WORDS, 0u);
}

// Copies the definition, shader, constants and texture states, while each material keeps an array
// of its own.
void TMMaterialCopy(TMMaterial_t* pDest, const TMMaterial_t* pSrc) {
  if (!pDest || !pSrc || pDest == pSrc) return;
  // The copy's own array goes back first; its reference count stays its own.
  if (pDest->TexState && pDest->iNumTexStates >= 0 && pDest->iNumTexStates <= 8)
    g_TexStatePool[pDest->iNumTexStates].Give(pDest->TexState);
  const s32 refs = pDest->RefCount;
  *pDest = *pSrc;
  pDest->RefCount = refs;
  // After the struct copy this pointer is the source's array. It must be cleared before the fit,
  // which would otherwise give the source's block back to the pool.
  pDest->TexState = nullptr;
  pDest->iNumTexStates = 0;
  FitTexStates(pDest);
  if (pDest->TexState && pSrc->TexState)
    std::copy_n(pSrc->TexState, std::min(pSrc->iNumTexStates, pDest->iNumTexStates), pDest->TexState);
}

// Changes the shader of the selected material and refits its array. Textures bound before the
// change stay in the states that still exist.
void TMMaterialBindShader(TMShader_T* pShader) {
  if (!g_pSelectedMaterial || !pShader) return;
  g_pSelectedMaterial->pShader = pShader;
  FitTexStates(g_pSelectedMaterial);
}

void TMMaterialBindShaderRef(const char* pShaderName) {
  if (TMShader_T* s = TMShaderLibGetShader(pShaderName)) TMMaterialBindShader(s);
}

// An index of -1, as StateOfRef returns for an unknown name, is dropped here, so
// TMMaterialBindTextureClut passes it on unchecked.
void TMMaterialStateBindTextureClut(s32 idxState, TMTexture_t* pTexture, TMClut_t* pClut) {
  TMMaterial_t* m = g_pSelectedMaterial;
  if (!m || idxState < 0 || idxState >= m->iNumTexStates) return;
  m->TexState[idxState].pTexture = pTexture;
  m->TexState[idxState].pClut = pClut;
}

void TMMaterialBindTextureClut(const char* pParmRef, TMTexture_t* pTexture, TMClut_t* pClut) {
  if (!g_pSelectedMaterial) return;
  TMMaterialStateBindTextureClut(StateOfRef(g_pSelectedMaterial, pParmRef), pTexture, pClut);
}

// Replaces the palette and leaves the texture of that state as it was.
void TMMaterialBindClut(const char* pParmRef, TMClut_t* pClut) {
  TMMaterial_t* m = g_pSelectedMaterial;
  if (!m) return;
  const s32 i = StateOfRef(m, pParmRef);
  if (i >= 0) m->TexState[i].pClut = pClut;
}

void TMMaterialSetConst1u32(const char* pParmRef, u32 Value) {
  TMMaterial_t* m = g_pSelectedMaterial;
  if (!m || !m->pShader) return;
  // Type 0 accepts a parameter of any type, so the address test below is what keeps the write
  // inside the constant words.
  const TMShaderParm_T* p = TMShaderDefGetParmByName(m->pShader->pShaderDef, pParmRef, 0);
  if (p && p->Address < TM_MATERIAL_CONST_WORDS) m->ConstData[p->Address] = Value;
}

// Fills the selected material from a loaded definition: shader first, then textures, palettes and
// texture matrices looked up by path. The definition is kept by pointer and must outlive the
// material's use of it.
void TMMaterialSetMatDef(const TMMaterialDef_T* pMaterialDef) {
  TMMaterial_t* m = g_pSelectedMaterial;
  if (!m || !pMaterialDef) return;
  // Has to come before the loop, because binding the shader sets the number of states the loop may
  // write.
  TMMaterialBindShaderRef(pMaterialDef->pShaderName.get());
  // The file's texture count may exceed the array: only states it has.
  const s32 n = std::min<s32>({pMaterialDef->nTextureNames, m->iNumTexStates, s32(TM_MAX_MATERIAL_TEXTURES)});
  for (s32 i = 0; i < n; ++i) {
    const char* path = pMaterialDef->pTextureNames[i].get();
    TMTexState_T& st = m->TexState[i];
    // A null path empties the state, so nothing from an earlier definition is left in it.
    st.pTexture = path ? TMTexLibGetTexture(nullptr, path) : nullptr;
    st.pClut = path ? TMTexLibGetClut(nullptr, path, 0) : nullptr;
    st.TexMatRef = path ? TMTexXformFind(path) : -1;
  }
  m->pMaterialDef = pMaterialDef;
}

// ---- [SECTION] material lists --------------------------------------------------------------
void TMMaterialListInit(u32 nMaterialNodes) {
  // Creating the pool frees the old nodes, so a selection from before would dangle.
  g_pSelectedMaterial = nullptr;
  g_MaterialPool.Create(nMaterialNodes, sizeof(TMMaterial_t));
}

void TMMaterialListShutdown() {
  g_pSelectedMaterial = nullptr;
  g_MaterialPool.Destroy();
}

u32 TMMaterialListPoolFree() { return g_MaterialPool.nFree; }

// Slots start as null, and TMMaterialListSelect creates their materials on first use. If the
// allocation fails the list has length 0.
void TMMaterialListAlloc(TMMaterialList_t* pMaterialList, u32 nMaterials) {
  pMaterialList->ppMaterials =
      nMaterials ? static_cast<TMMaterial_t**>(TMMemAllocArray(s32(nMaterials), sizeof(TMMaterial_t*))) : nullptr;
  pMaterialList->nMaterials = pMaterialList->ppMaterials ? nMaterials : 0;
  if (pMaterialList->ppMaterials) std::fill_n(pMaterialList->ppMaterials, nMaterials, nullptr);
}

void TMMaterialListAllocDefs(TMMaterialList_t* pMaterialList, const TMMaterialDefList_T* pMatDefList) {
  TMMaterialListAlloc(pMaterialList, pMatDefList ? pMatDefList->nMaterialDefs : 0);
  TMMaterialListSetMatDefs(pMaterialList, pMatDefList);
}

// Selects a material for the TMMaterial calls that follow, creating it if its slot is empty.
void TMMaterialListSelect(TMMaterialList_t* pMaterialList, s32 iMaterial) {
  // Cleared before the checks, so after a bad index the following calls do nothing instead of
  // changing the previous material.
  g_pSelectedMaterial = nullptr;
  if (!pMaterialList || iMaterial < 0 || u32(iMaterial) >= pMaterialList->nMaterials) return;
  TMMaterial_t*& slot = pMaterialList->ppMaterials[iMaterial];
  if (!slot) {
    auto* m = static_cast<TMMaterial_t*>(g_MaterialPool.Take());
    if (!m) return;  // pool exhausted: nothing selected
    // The reset gives the new material the null shader. The count of 1 after it stands for this
    // list's slot.
    TMMaterialReset(m);
    m->RefCount = 1;
    slot = m;
  }
  g_pSelectedMaterial = slot;
}

void TMMaterialListSetMatDefs(TMMaterialList_t* pMaterialList, const TMMaterialDefList_T* pMaterialDefList) {
  if (pMaterialList && pMaterialDefList && pMaterialDefList->pMaterialDefs) {
    const u32 n = std::min(pMaterialList->nMaterials, pMaterialDefList->nMaterialDefs);
    for (u32 i = 0; i < n; ++i) {
      TMMaterialListSelect(pMaterialList, s32(i));
      // When the pool is exhausted nothing is selected and this call returns without effect, so
      // the slot stays null.
      TMMaterialSetMatDef(&pMaterialDefList->pMaterialDefs.get()[i]);
    }
  }
  // Ends with nothing selected, whatever was selected before the call.
  g_pSelectedMaterial = nullptr;
}

// Unlike the select call, this creates nothing: a slot not yet used returns null.
TMMaterial_t* TMMaterialListGetMaterial(const TMMaterialList_t* pMaterialList, s32 iMaterial) {
  if (!pMaterialList || iMaterial < 0 || u32(iMaterial) >= pMaterialList->nMaterials) return nullptr;
  return pMaterialList->ppMaterials[iMaterial];
}

// Drops this list's reference to each material and takes down those with no reference left, then
// frees the slot array.
void TMMaterialListFree(TMMaterialList_t* pMaterialList) {
  if (!pMaterialList) return;
  for (u32 i = 0; i < pMaterialList->nMaterials; ++i) {
    TMMaterial_t* m = pMaterialList->ppMaterials[i];
    // A material shared with another owner drops from 2 to 1 and is kept.
    if (!m || --m->RefCount >= 1) continue;
    if (g_pSelectedMaterial == m) g_pSelectedMaterial = nullptr;
    // The renderer lets go of the material while its contents are still valid, before the reset
    // and the return to the pool.
    tmr::RenderForgetMaterial(m);
    // Called for its side effect of sending the texture-state array back to its pool; giving back
    // the material node alone would lose that block.
    TMMaterialReset(m);
    m->pShader = nullptr;
    g_MaterialPool.Give(m);
  }
  TMMemFreeArray(pMaterialList->ppMaterials);
  *pMaterialList = {};
}
