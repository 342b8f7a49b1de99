// Sort module: the registry of sort methods, bubble sort and quicksort.
//
// [SECTION] Module
// [SECTION] Exchanging elements
// [SECTION] Bubble sort
// [SECTION] Quicksort
#include "Source/Common/sort/sort.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"

SortInterface_t _Sort_Interface[SORT_TYPE_NUMTYPES];
u8 _Sort_ModuleActive = 0;

// ---------------------------------------------------------------------------
// [SECTION] Module
// ---------------------------------------------------------------------------
u32 SortInit() {
  if (_Sort_ModuleActive) return SysSetLastErrorFunc(SORT_ERROR_SORTACTIVE);
  std::memset(_Sort_Interface, 0, sizeof _Sort_Interface);
  SortInitBubbleModule();
  SortInitQuickModule();
  _Sort_ModuleActive = 1;
  return SysSetLastErrorFunc(0);
}

u32 SortShutdown() {
  if (!_Sort_ModuleActive) return SysSetLastErrorFunc(SORT_ERROR_SORTINACTIVE);
  _Sort_ModuleActive = 0;
  return SysSetLastErrorFunc(0);
}

void SortAddSortType(u32 SortType, SortFunc_t pSortFunc) {
  if (SortType >= SORT_TYPE_NUMTYPES) return;
  _Sort_Interface[SortType].pSortFunc = pSortFunc;
  _Sort_Interface[SortType].Active = 1;
}

void SortArray(u32 SortType, void* pArray, u32 NumEl, u32 SizeOfEl, SortCompareFunc_t pCompareFunc,
               SortSwapFunc_t pSwapFunc, void* pSortParam, u32 flags) {
  if (SortType >= SORT_TYPE_NUMTYPES) return;
  const SortInterface_t& e = _Sort_Interface[SortType];
  if (!e.Active || !e.pSortFunc) return;
  e.pSortFunc(pArray, NumEl, SizeOfEl, pCompareFunc, pSwapFunc, pSortParam, flags);
}

// ---------------------------------------------------------------------------
// [SECTION] Exchanging elements
// ---------------------------------------------------------------------------
namespace {

// Exchanges two elements with the caller's function, as words, or through a
// buffer of one element from heap 1 taken for the whole call.
class Exchanger {
 public:
  Exchanger(u32 numEl, u32 size, SortSwapFunc_t swap) : size_(size), swap_(swap) {
    if (!swap_ && size_ != 4 && numEl >= 2) tmp_ = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, size_, 0, 0));
  }
  ~Exchanger() {
    if (tmp_) MemFree(tmp_);
  }
  Exchanger(const Exchanger&) = delete;
  Exchanger& operator=(const Exchanger&) = delete;

  void operator()(u8* a, u8* b) const {
    if (swap_) {
      swap_(a, b);
    } else if (size_ == 4) {
      u32 x, y;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      std::memcpy(a, &y, 4);
      std::memcpy(b, &x, 4);
    } else if (tmp_) {
      std::memcpy(tmp_, a, size_);
      std::memcpy(a, b, size_);
      std::memcpy(b, tmp_, size_);
    } else {
      // No buffer to be had: exchange byte by byte.
      for (u32 i = 0; i < size_; ++i) {
        u8 t = a[i];
        a[i] = b[i];
        b[i] = t;
      }
    }
  }

 private:
  u32 size_;
  SortSwapFunc_t swap_;
  u8* tmp_ = nullptr;
};

// ---------------------------------------------------------------------------
// [SECTION] Bubble sort
// ---------------------------------------------------------------------------
void _SortBubbleSort(void* pArray, u32 NumEl, u32 SizeOfEl, SortCompareFunc_t pCompareFunc,
                     SortSwapFunc_t pSwapFunc, void*, u32 flags) {
  if (NumEl < 2) return;
  Exchanger exchange(NumEl, SizeOfEl, pSwapFunc);
  u8* base = static_cast<u8*>(pArray);
  const bool ascending = flags & SORT_FLAG_ASCENDING;
  for (u32 k = 0; k < NumEl; ++k) {
    bool exchanged = false;
    for (u32 j = 0; j + 1 < NumEl - k; ++j) {
      u8* a = base + j * SizeOfEl;
      u8* b = a + SizeOfEl;
      bool outOfOrder = ascending ? pCompareFunc(b, a) < 0 : pCompareFunc(a, b) < 0;
      if (outOfOrder) {
        exchange(a, b);
        exchanged = true;
      }
    }
    if (!exchanged) break;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] Quicksort
// ---------------------------------------------------------------------------
struct QuickCall {
  u32 size;
  SortCompareFunc_t compare;
  const Exchanger& exchange;
  bool ascending;
};

// The middle element is the pivot; elements that belong before it gather at
// the front. The smaller side is sorted by recursion and the larger by the
// loop, so equal or presorted input cannot run the stack out; the two sides
// are disjoint, so the result is the same in either order.
void QuickRange(const QuickCall& c, u8* base, u32 n) {
  while (n > 1) {
    u32 mid = (n - 1) / 2;
    if (mid != 0) c.exchange(base, base + mid * c.size);
    u32 low = 0;
    for (u32 i = 1; i < n; ++i) {
      u8* e = base + i * c.size;
      bool before = c.ascending ? c.compare(e, base) < 0 : c.compare(base, e) < 0;
      if (before) {
        ++low;
        if (low != i) c.exchange(base + low * c.size, e);
      }
    }
    if (low != 0) c.exchange(base, base + low * c.size);
    u32 left = low;
    u32 right = n - 1 - low;
    u8* rightBase = base + (low + 1) * c.size;
    if (left <= right) {
      QuickRange(c, base, left);
      base = rightBase;
      n = right;
    } else {
      QuickRange(c, rightBase, right);
      n = left;
    }
  }
}

void _SortQuickSort(void* pArray, u32 NumEl, u32 SizeOfEl, SortCompareFunc_t pCompareFunc, SortSwapFunc_t pSwapFunc,
                    void*, u32 flags) {
  if (NumEl < 2) return;
  Exchanger exchange(NumEl, SizeOfEl, pSwapFunc);
  QuickCall c{SizeOfEl, pCompareFunc, exchange, (flags & SORT_FLAG_ASCENDING) != 0};
  QuickRange(c, static_cast<u8*>(pArray), NumEl);
}

}  // namespace

void SortInitBubbleModule() { SortAddSortType(SORT_TYPE_BUBBLE, _SortBubbleSort); }
void SortInitQuickModule() { SortAddSortType(SORT_TYPE_QUICK, _SortQuickSort); }
