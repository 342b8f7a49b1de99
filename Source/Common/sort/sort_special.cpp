// Quicksort specialised for records keyed by the f32 in their first four
// bytes, in two record sizes. Short ranges use an insertion sort.
#include <cstring>

#include "Source/Common/sort/sort.h"

namespace {

template <u32 N>
struct Record {
  f32 key;
  u32 words[N];
};

template <typename R>
void InsertionSort(R* r, u32 count) {
  for (u32 i = 1; i < count; ++i) {
    R cur = r[i];
    u32 j = i;
    // Equal keys keep their order.
    while (j > 0 && r[j - 1].key > cur.key) {
      r[j] = r[j - 1];
      --j;
    }
    r[j] = cur;
  }
}

template <typename R>
inline void Exchange(R* a, R* b) {
  R t = *a;
  *a = *b;
  *b = t;
}

// The smaller side is sorted by recursion and the larger by the loop, so the
// stack stays shallow; the sides are disjoint, so the result is unchanged.
template <typename R>
void QuickSortRecords(R* r, u32 count) {
  while (count >= 2) {
    if (count <= 9) {
      InsertionSort(r, count);
      return;
    }
    Exchange(&r[0], &r[(count - 1) / 2]);
    const f32 pivot = r[0].key;
    u32 boundary = 0;
    for (u32 i = 1; i < count; ++i) {
      if (!(r[i].key >= pivot)) {  // smaller, or not a number
        ++boundary;
        Exchange(&r[boundary], &r[i]);
      }
    }
    Exchange(&r[0], &r[boundary]);
    u32 left = boundary;
    u32 right = count - 1 - boundary;
    if (left <= right) {
      QuickSortRecords(r, left);
      r += boundary + 1;
      count = right;
    } else {
      QuickSortRecords(r + boundary + 1, right);
      count = left;
    }
  }
}

}  // namespace

void SpecialQuickSort(void* records, u32 count, u32 recordSize) {
  if (recordSize == 8)
    QuickSortRecords(static_cast<Record<1>*>(records), count);
  else
    QuickSortRecords(static_cast<Record<3>*>(records), count);
}
