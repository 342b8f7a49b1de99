// Internals shared by the container module's files.
#pragma once
#include "Source/Common/ds/ds.h"

extern u8 _DS_ModuleActive;
extern u32 _DS_Alignment;

// Nodes hold pointers, so node and element addresses keep the host's pointer
// alignment whatever the module's alignment is.
inline constexpr u32 kDSPtrAlign = alignof(void*);

inline u32 DSAlignTo(u32 n, u32 align) { return (n + align - 1) & ~(align - 1); }
inline u32 DSHostAlign(u32 n) { return DSAlignTo(n, _DS_Alignment > kDSPtrAlign ? _DS_Alignment : kDSPtrAlign); }

// The kind's node header size; the element follows it.
inline u32 DSKindNodeSize(const DSListHdr_t* pList) { return DSList_Interface[pList->Type].NodeSize; }
inline DSGenericNode_t* DSNodeOf(const DSListHdr_t* pList, const void* pData) {
  return reinterpret_cast<DSGenericNode_t*>(const_cast<u8*>(static_cast<const u8*>(pData)) -
                                            DSKindNodeSize(pList));
}
inline void* DSElemOf(const DSListHdr_t* pList, const void* pNode) {
  return const_cast<u8*>(static_cast<const u8*>(pNode)) + DSKindNodeSize(pList);
}
