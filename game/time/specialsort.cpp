// Quicksort of float-keyed records (the slipstream update sorts cars by
// distance with it). Two variants, for 8- and 16-byte records.
#include "game/time/specialsort.h"

#include <cstring>

namespace {

template <u32 Size>
struct Record {
  u8 bytes[Size];
};

template <u32 Size>
float Key(const Record<Size>& r) {
  float k;
  std::memcpy(&k, r.bytes, sizeof k);
  return k;
}

template <u32 Size>
void Swap(Record<Size>* r, u32 i, u32 j) {
  const Record<Size> t = r[i];
  r[i] = r[j];
  r[j] = t;
}

template <u32 Size>
void Sort(Record<Size>* r, u32 count) {
  if (count < 2) return;
  if (count < 10) {
    // Equal keys keep their order.
    for (u32 i = 1; i < count; ++i) {
      const Record<Size> item = r[i];
      const float key = Key(item);
      u32 j = i;
      while (j > 0 && Key(r[j - 1]) > key) {
        r[j] = r[j - 1];
        --j;
      }
      r[j] = item;
    }
    return;
  }
  Swap(r, 0, (count - 1) / 2);
  const float pivot = Key(r[0]);
  u32 boundary = 0;
  for (u32 i = 1; i < count; ++i) {
    // Smaller keys and keys that are not numbers go left.
    if (!(Key(r[i]) >= pivot)) Swap(r, ++boundary, i);
  }
  Swap(r, 0, boundary);
  if (boundary >= 2) Sort(r, boundary);
  if (count - 1 - boundary > 0) Sort(r + boundary + 1, count - 1 - boundary);
}

}  // namespace

void SpecialQuickSort(void* records, u32 count, u32 recordSize) {
  if (recordSize == 8) {
    Sort(static_cast<Record<8>*>(records), count);
  } else {
    Sort(static_cast<Record<16>*>(records), count);
  }
}
