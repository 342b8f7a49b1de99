// Named registries, name comparison, path splitting and the renderer's
// array allocation.
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender_local.h"

namespace {
// Undoes TMEncodeIndex: a name value of 0xFF000003 yields 3.
s32 Index(const void* p) { return s32(reinterpret_cast<uintptr_t>(p) - TM_ENCODED_INDEX); }
}  // namespace

void* TMMemAllocArray(s32 nElements, s32 ElementSize) {
  if (nElements < 1 || ElementSize < 1) return nullptr;
  // Widened before multiplying: 0x10000 elements of 0x10000 bytes would wrap to 0 in 32 bits and
  // pass the limit below.
  const u64 bytes = u64(nElements) * u64(ElementSize);
  if (bytes > 0xFFFFFFF0u) return nullptr;
  return MemHAllocMem(MEM_HEAP_DEFAULT, u32(bytes), 0, 0);
}

void TMMemFreeArray(void* pArray) {
  if (pArray) MemFree(pArray);
}

void TMRegistryAlloc(TMRegistry_T* pRegistry, s32 MaxEntries, u8 bCompact, u8 Depth) {
  pRegistry->pEntries = static_cast<TMRegEntry_T*>(TMMemAllocArray(MaxEntries, sizeof(TMRegEntry_T)));
  // A failed allocation leaves a capacity of 0, so the reset below touches nothing and later adds
  // and sets return 0.
  pRegistry->MaxEntries = pRegistry->pEntries ? MaxEntries : 0;
  pRegistry->bCompact = bCompact;
  pRegistry->Depth = Depth;
  TMRegistryReset(pRegistry);
}

// Frees only the table; the names and data its entries point to are left alone.
void TMRegistryFree(TMRegistry_T* pRegistry) {
  TMMemFreeArray(pRegistry->pEntries);
  pRegistry->pEntries = nullptr;
  pRegistry->MaxEntries = pRegistry->nEntries = 0;
}

void TMRegistryReset(TMRegistry_T* pRegistry) {
  for (s32 i = 0; i < pRegistry->MaxEntries; ++i) pRegistry->pEntries[i] = {};
  // A non-compact registry counts every slot as live, empty ones included, so its indices stay
  // fixed but TMRegistryAddEntry finds no room for a new name.
  pRegistry->nEntries = pRegistry->bCompact ? 0 : pRegistry->MaxEntries;
}

u32 TMRegistrySetEntry(TMRegistry_T* pRegistry, s32 iEntry, const char* pName, void* pData) {
  if (iEntry < 0 || iEntry >= pRegistry->MaxEntries) return 0;
  // Only the name pointer is stored, so the string must outlive the entry.
  pRegistry->pEntries[iEntry] = {pName, pData};
  return 1;
}

u32 TMRegistryAddEntry(TMRegistry_T* pRegistry, const char* pName, void* pData) {
  const s32 i = TMRegistryGetIndexByName(pRegistry, pName);
  // An encoded index comes back from the lookup unchecked, hence the upper bound here.
  if (i >= 0 && i < pRegistry->nEntries) {
    pRegistry->pEntries[i].pData = pData;
    return 1;
  }
  if (pRegistry->nEntries >= pRegistry->MaxEntries) return 0;
  pRegistry->pEntries[pRegistry->nEntries++] = {pName, pData};
  return 1;
}

s32 TMRegistryGetIndexByName(const TMRegistry_T* pRegistry, const char* pName) {
  // Returned without a range check or a look at the table; callers must check it against nEntries.
  if (TMIsEncodedIndex(pName)) return Index(pName);
  if (!pName) return -1;
  for (s32 i = 0; i < pRegistry->nEntries; ++i) {
    const char* n = pRegistry->pEntries[i].pName;
    // Encoded names are numbers, not addresses, and must not reach strcmp. Among duplicates the
    // lowest index wins.
    if (n && !TMIsEncodedIndex(n) && TMNameCompareExact(n, pName)) return i;
  }
  return -1;
}

// Null data matches the first slot holding null, which may be an empty one.
s32 TMRegistryGetIndexByData(const TMRegistry_T* pRegistry, const void* pData) {
  for (s32 i = 0; i < pRegistry->nEntries; ++i)
    if (pRegistry->pEntries[i].pData == pData) return i;
  return -1;
}

void TMRegistryRemoveEntryByIndex(TMRegistry_T* pRegistry, s32 iEntry) {
  // Also absorbs the -1 of a failed lookup, so the by-name and by-data removals need no test of
  // their own.
  if (iEntry < 0 || iEntry >= pRegistry->nEntries) return;
  pRegistry->pEntries[iEntry] = {};
  if (pRegistry->bCompact) {
    // The last entry fills the hole; its old slot is left as it was.
    --pRegistry->nEntries;
    // Removing index 1 of 4 moves entry 3 to slot 1, so an index kept for the last entry goes
    // stale. Removing the last entry copies its cleared slot onto itself.
    pRegistry->pEntries[iEntry] = pRegistry->pEntries[pRegistry->nEntries];
  }
}

void TMRegistryRemoveEntryByData(TMRegistry_T* pRegistry, const void* pData) {
  TMRegistryRemoveEntryByIndex(pRegistry, TMRegistryGetIndexByData(pRegistry, pData));
}

void TMRegistryRemoveEntryByName(TMRegistry_T* pRegistry, const char* pName) {
  TMRegistryRemoveEntryByIndex(pRegistry, TMRegistryGetIndexByName(pRegistry, pName));
}

void* TMRegistryGetDataByIndex(const TMRegistry_T* pRegistry, s32 iEntry) {
  if (iEntry < 0 || iEntry >= pRegistry->nEntries) return nullptr;
  return pRegistry->pEntries[iEntry].pData;
}

void* TMRegistryGetDataByName(const TMRegistry_T* pRegistry, const char* pName) {
  return TMRegistryGetDataByIndex(pRegistry, TMRegistryGetIndexByName(pRegistry, pName));
}

s32 TMRegistryGetNumEntries(const TMRegistry_T* pRegistry) { return pRegistry->nEntries; }

void* TMRegistrySearch(const TMRegistry_T* pRegistry, const char* const* ppNames, s32 iName, s32 nNames) {
  if (!pRegistry || iName >= nNames) return nullptr;
  const char* name = ppNames[iName];
  // Depth 0 marks a leaf, where the name must match exactly.
  if (!pRegistry->Depth) return TMRegistryGetDataByName(pRegistry, name);
  for (s32 i = 0; i < pRegistry->nEntries; ++i) {
    const TMRegEntry_T& e = pRegistry->pEntries[i];
    if (!e.pName || TMIsEncodedIndex(e.pName) || !TMNameCompareWildcard(name, e.pName)) continue;
    // With a non-zero Depth, each pData must point to a TMRegistry_T. A miss moves on to the next
    // matching entry, so "*" tries every named library in table order.
    if (void* hit = TMRegistrySearch(static_cast<const TMRegistry_T*>(e.pData), ppNames, iName + 1, nNames))
      return hit;
  }
  return nullptr;
}

void* TMRegistrySearchPath(const TMRegistry_T* pRegistry, const char* pPath) {
  if (!pPath || TMIsEncodedIndex(pPath)) return nullptr;
  char alias[TM_NAME_PART], name[TM_NAME_PART];
  if (!TMNameSplitPath(pPath, alias, name)) return nullptr;
  const char* names[2] = {alias, name};
  return TMRegistrySearch(pRegistry, names, 0, 2);
}

u32 TMNameCompareExact(const char* pNameA, const char* pNameB) { return std::strcmp(pNameA, pNameB) == 0; }

u32 TMNameCompareWildcard(const char* pPattern, const char* pName) {
  while (*pPattern && *pPattern == *pName) ++pPattern, ++pName;
  if (*pPattern == *pName) return 1;  // both ended
  // "wood*" stops at the star against "woodland" and matches; the pattern is not read past that
  // star.
  return *pPattern == '*';
}

u32 TMNameSplitPath(const char* pPath, char* pAlias, char* pName) {
  pAlias[0] = pName[0] = 0;
  // Splits at the first slash: "a/b/c" gives alias "a" and name "b/c".
  const char* slash = std::strchr(pPath, '/');
  const char* name = slash ? slash + 1 : pPath;
  const size_t aliasLen = slash ? size_t(slash - pPath) : 1;
  const size_t nameLen = std::strlen(name);
  if (aliasLen >= TM_NAME_PART || nameLen >= TM_NAME_PART) return 0;  // names no entry
  if (slash) {
    std::memcpy(pAlias, pPath, aliasLen);
    pAlias[aliasLen] = 0;
  } else {
    // A bare name gets the alias "*", which makes TMRegistrySearch look in every named library.
    pAlias[0] = '*', pAlias[1] = 0;
  }
  std::memcpy(pName, name, nameLen + 1);
  return 1;
}
