// A pointer stored in 32 bits, for fields of file images and byte-copied
// records. Everything such a field points at lives in the low console map.
// Values at or above 0xFF000000 are encoded indices, never addresses.
#pragma once
#include <cassert>
#include "platform/types.h"

template <class T>
struct Ptr32 {
  u32 raw = 0;

  Ptr32() = default;
  Ptr32(T* p) { set(p); }  // NOLINT: converts like the pointer it replaces

  static bool fits(const void* p) { return reinterpret_cast<uintptr_t>(p) <= 0xFFFFFFFFu; }
  void set(T* p) {
    assert(fits(p) && "pointer outside the 32-bit console map");
    raw = static_cast<u32>(reinterpret_cast<uintptr_t>(p));
  }
  T* get() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(raw)); }
  operator T*() const { return get(); }  // NOLINT
  T* operator->() const { return get(); }
  Ptr32& operator=(T* p) {
    set(p);
    return *this;
  }
  bool isIndex() const { return raw >= 0xFF000000u; }
};
static_assert(sizeof(Ptr32<int>) == 4);
