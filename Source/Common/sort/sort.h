// Sort module ("SORT.LIB"): sorts arrays of fixed-size elements in place with
// a caller's compare function, by a registered method chosen per call.
#pragma once
#include "platform/types.h"

enum SortType_t : u32 {
  SORT_TYPE_BUBBLE = 0,
  SORT_TYPE_QUICK = 1,
  SORT_TYPE_NUMTYPES = 2,
};

enum SortErrCode_t : u32 {
  SORT_ERROR_SORTACTIVE = 0x170001,
  SORT_ERROR_SORTINACTIVE = 0x170002,
};

// Flags of a sort call.
enum : u32 {
  SORT_FLAG_ASCENDING = 1,  // clear: descending
};

// Negative: a goes before b in ascending order.
using SortCompareFunc_t = s32 (*)(void* a, void* b);
using SortSwapFunc_t = void (*)(void* a, void* b);
using SortFunc_t = void (*)(void* pArray, u32 NumEl, u32 SizeOfEl, SortCompareFunc_t pCompareFunc,
                            SortSwapFunc_t pSwapFunc, void* pSortParam, u32 flags);

struct SortInterface_t {
  SortFunc_t pSortFunc;
  u8 Active;
};

extern SortInterface_t _Sort_Interface[SORT_TYPE_NUMTYPES];
extern u8 _Sort_ModuleActive;

// Registers bubble sort (type 0) and quicksort (type 1). Returns 0, or
// SORT_ERROR_SORTACTIVE; recorded as the last error.
u32 SortInit();
// Returns 0, or SORT_ERROR_SORTINACTIVE; recorded as the last error.
u32 SortShutdown();
void SortAddSortType(u32 SortType, SortFunc_t pSortFunc);
void SortInitBubbleModule();
void SortInitQuickModule();

// Sorts with the method registered as SortType; a type that is out of range
// or not registered leaves the array as it is. Without a swap function 4-byte
// elements are exchanged as words, others through a buffer from heap 1.
void SortArray(u32 SortType, void* pArray, u32 NumEl, u32 SizeOfEl, SortCompareFunc_t pCompareFunc,
               SortSwapFunc_t pSwapFunc = nullptr, void* pSortParam = nullptr, u32 flags = SORT_FLAG_ASCENDING);
