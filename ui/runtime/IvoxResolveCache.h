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
  IvoxValue* Find(u64 key) const {
    for (u32 i = Home(key);; i = (i + 1) & (kSlots - 1)) {
      if (m_slots[i].key == key) return m_slots[i].value;
      if (m_slots[i].key == 0) return nullptr;
    }
  }
  // Remembers a value (the cache holds no reference; the items do). A full
  // cache forgets nothing and takes nothing more: answers whether it took it.
  bool Add(u64 key, IvoxValue* value);

  // Push items by their stored constant (kind and value word as stored, the
  // validator lets no kind 0 through, so an empty entry matches nothing): a
  // hit is the cached value, its uses counted here and handed to the value
  // when the entry is replaced or the cache goes, so a repeated item is a
  // table read and a store. A string's uses are pool uses, another kind's
  // references; both only add up, so counting them late ends the same.
  struct Memo {
    u64 stored;
    IvoxValue* value;
    u32 uses;
    u32 string;
  };
  Memo* Memos() { return m_memo; }
  static u32 MemoIndex(u64 stored) { return u32((stored * 0x9E3779B97F4A7C15ull) >> (64 - kMemoBits)); }
  static void Settle(Memo& m);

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
  static constexpr u32 kMemoBits = 8;
  Slot* m_slots;
  Memo* m_memo;
  u32 m_used = 0;
  IvoxResolveCache* m_outer;
  static inline IvoxResolveCache* spCurrent = nullptr;
};
