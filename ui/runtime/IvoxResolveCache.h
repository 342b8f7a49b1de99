// Values made while one file resolves, shared by equal constants. Items and
// label numbers are immutable values, so one value (one reference per item)
// serves every item that names the same constant: a large movie makes a
// handful of values instead of one per push item. Lives only inside
// IvoxCharacterAnimation::resolve; a stream resolved on its own makes its
// values one by one as before.
#pragma once
#include "platform/types.h"

class IvoxValue;

class IvoxResolveCache {
 public:
  IvoxResolveCache();
  ~IvoxResolveCache();
  IvoxResolveCache(const IvoxResolveCache&) = delete;
  IvoxResolveCache& operator=(const IvoxResolveCache&) = delete;

  // The value stored under key, or null. Keys are (kind << 32) | word, never 0.
  IvoxValue* Find(u64 key) const;
  // Remembers a value (the cache holds no reference; the items do). A full
  // cache forgets nothing and takes nothing more.
  void Add(u64 key, IvoxValue* value);

  // The cache of the resolve in progress, or null.
  static IvoxResolveCache* Current() { return spCurrent; }

 private:
  static constexpr u32 kSlots = 2048;  // power of two
  static constexpr u32 kMaxUsed = kSlots / 4 * 3;
  struct Slot {
    u64 key;
    IvoxValue* value;
  };
  static u32 Home(u64 key) { return u32((key * 0x9E3779B97F4A7C15ull) >> 53) & (kSlots - 1); }
  Slot* m_slots;
  u32 m_used = 0;
  IvoxResolveCache* m_outer;
  static inline IvoxResolveCache* spCurrent = nullptr;
};
