// The property table of script objects: open addressing from member name to
// value, names compared without regard to ASCII case. The `__proto__` link
// and the `prototype` object live in two words of their own, outside the
// slots. The table holds one reference on every value it keeps and one count
// on every key representation.
//
// Each value word carries the collectable flag in bit 0, set when the value
// answered 1 to IsGarbageCollected as it was stored.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"
#include "ui/runtime/KivString.h"

class IvoxValue;

struct IvoxHashItem {
  // Null: never used. The shared empty representation: removed (a tombstone).
  const KivStringC::StringDataC* key;
  uintptr_t value;

  bool IsLive() const { return key && key != &KivStringC::s_EmptyInternalData; }
  const char* KeyText() const { return key->Text(); }
  KivStringC Key() const { return KivStringC::FromData(key); }
  IvoxValue* Value() const { return reinterpret_cast<IvoxValue*>(value & ~uintptr_t(1)); }
  bool IsCollectable() const { return value & 1; }
};

class IvoxNativeHash {
 public:
  // The longest probe window: the home slot and eight on either side.
  static constexpr int kWindow = 17;
  // Doubling stops here: past 65536 slots every 16-bit hash keeps its home.
  static constexpr int kMaxCapacity = 65536;

  // Capacities are rounded up to a power of two, at least 2; nothing is
  // allocated until the first ordinary member.
  explicit IvoxNativeHash(int capacity);
  ~IvoxNativeHash() { ClearAll(); }
  IvoxNativeHash(const IvoxNativeHash&) = delete;
  IvoxNativeHash& operator=(const IvoxNativeHash&) = delete;

  // Stores value under key (null value: Unset). An empty key is ignored.
  // Answers false when the member was refused: its probe window is full of
  // names no doubling can part (reported once per table).
  bool Set(const KivStringC* key, IvoxValue* value);
  bool Set(const KivStringC& key, IvoxValue* value) { return Set(&key, value); }
  void SetIfNotExists(const KivStringC* key, IvoxValue* value);
  void Unset(const KivStringC* key);
  void Unset(const KivStringC& key) { Unset(&key); }
  // The value of key (the two words answer `prototype` and `__proto__`), or
  // null.
  IvoxValue* Lookup(const KivStringC* key) const {
    if (IvoxHashItem* home = HomeIfSame(key)) return home->Value();
    return LookupSlow(key);
  }
  IvoxValue* Lookup(const KivStringC& key) const { return Lookup(&key); }

  // The slot that holds key among the ordinary members (never the two
  // words), or null; StoreItemValue replaces its value as Set would.
  IvoxHashItem* FindItem(const KivStringC* key) const {
    if (IvoxHashItem* home = HomeIfSame(key)) return home;
    return FindItemSlow(key);
  }
  void StoreItemValue(IvoxHashItem* item, IvoxValue* value);

  // The live slots in ascending slot order; null at the end.
  IvoxHashItem* getFirstItem() const;
  IvoxHashItem* getNextItem(IvoxHashItem* item) const;
  // The same walk inline, for hot loops that leave the table alone.
  template <class F>
  void ForEachLiveItem(F&& f) const {
    if (!m_pItems) return;
    for (const IvoxHashItem* it = m_pItems; it != m_pItems + m_iCapacity; ++it)
      if (it->IsLive()) f(*it);
  }

  // Let go of every non-collectable value and every key; free the slots.
  void ClearData();
  // DestroyGCPointers then ClearData, keeping the slots of a table still at
  // capacity (an empty table for reuse).
  void ClearForReuse(int capacity);
  void ClearAll() { ClearData(); }
  // Let go of every collectable value (keys stay).
  void DestroyGCPointers();
  int GetNumGCPointers() const { return m_pItems ? m_iCapacity + 2 : 2; }
  IvoxValue* GetGCPointer(int i) const;
  // Every value GetGCPointer gives, in the same order.
  void VisitGCPointers(void (*visit)(IvoxValue*)) const {
    if (m_uProto & 1) visit(ConvertIvoxValue(m_uProto));
    if (m_uPrototype & 1) visit(ConvertIvoxValue(m_uPrototype));
    if (!m_pItems) return;
    for (const IvoxHashItem* it = m_pItems; it != m_pItems + m_iCapacity; ++it)
      if ((it->value & 1) && it->IsLive()) visit(it->Value());
  }

  bool IsEmpty() const { return m_pItems == nullptr; }
  void FirstAllocation();
  // Instead of the first allocation: Capacity() zeroed slots that the caller
  // owns and frees after this table is gone (a table that grows moves to
  // slots of its own).
  void UseOutsideSlots(IvoxHashItem* slots) {
    m_pItems = slots;
    m_bOutsideSlots = true;
    Restamp();
  }
  // Lets go of outside slots that no member reached (names kept in the two
  // words, empty names), so the table reads as one that never allocated.
  void DropUnusedOutsideSlots() {
    if (!m_bOutsideSlots) return;
    for (int i = 0; i < m_iCapacity; ++i)
      if (m_pItems[i].key) return;
    m_pItems = nullptr;
    m_bOutsideSlots = false;
    Restamp();
  }
  void SetProtoGC(IvoxValue* v) { StoreWord(&m_uProto, v); }
  void SetPrototypeGC(IvoxValue* v) { StoreWord(&m_uPrototype, v); }
  IvoxValue* GetProto() const { return ConvertIvoxValue(m_uProto); }
  IvoxValue* GetPrototype() const { return ConvertIvoxValue(m_uPrototype); }
  static IvoxValue* ConvertIvoxValue(uintptr_t word) { return reinterpret_cast<IvoxValue*>(word & ~uintptr_t(1)); }
  void Expand();

  int Capacity() const { return m_iCapacity; }
  // Changes whenever a key comes, goes or moves to another slot (never for
  // a value alone). Every change draws the next value of one 64-bit
  // counter, so a table at the same address is never again seen with a
  // stamp seen before: a cache may keep a slot with the table's address and
  // stamp and trust that slot while both are unchanged.
  u64 Stamp() const { return m_uStamp; }
  // The key in slot i (null: never used), for tables whose layout a caller
  // knows (capacity past i).
  const KivStringC::StringDataC* HomeKey(u32 i) const { return m_pItems ? m_pItems[i].key : nullptr; }
  // Lets go of every value, collectable or not, and keeps the keys in their
  // slots (a frame kept for the same call's parameters).
  void ReleaseValuesKeepKeys();
  // Live members (not the two words).
  int Count() const;

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

 private:
  struct Window {
    int home, low, high;
  };
  Window WindowOf(u16 hash) const;
  IvoxHashItem* HashFindKey(const KivStringC* key) const;
  IvoxHashItem* FindItemSlow(const KivStringC* key) const;
  IvoxValue* LookupSlow(const KivStringC* key) const;
  // The common case of both, inline: the very key representation in its
  // home slot (hash flags sit above any capacity's mask).
  IvoxHashItem* HomeIfSame(const KivStringC* key) const {
    if (!m_pItems) return nullptr;
    const KivStringC::StringDataC* d = key->Data();
    if (!d->m_uHash || d == &KivStringC::s_EmptyInternalData) return nullptr;
    IvoxHashItem* home = &m_pItems[d->m_uHash & u32(m_iCapacity - 1)];
    return home->key == d ? home : nullptr;
  }
  // Answers false when the key was refused.
  bool HashSet(const KivStringC* key, IvoxValue* value);
  // Puts key and value into an empty or tombstone slot.
  void PlaceKey(IvoxHashItem* it, const KivStringC* key, IvoxValue* value);
  bool WindowCannotPart(const Window& w, u16 hash) const;
  // ClearData's releases (the words too), the slots kept.
  void ClearSlots();
  static void StoreWord(uintptr_t* word, IvoxValue* v);

  void Restamp() { m_uStamp = ++s_uStamps; }
  static inline u64 s_uStamps = 0;

  s32 m_iCapacity;
  bool m_bRefusalReported = false;
  bool m_bOutsideSlots = false;
  IvoxHashItem* m_pItems = nullptr;
  uintptr_t m_uProto = 0;
  uintptr_t m_uPrototype = 0;
  u64 m_uStamp = ++s_uStamps;
};

// A property table allocated on its own, for tables that are not part of a
// value (frame labels, class registrations, instance members).
class IvoxHash : public IvoxNativeHash {
 public:
  explicit IvoxHash(int capacity) : IvoxNativeHash(capacity) {}
};

// A script can make a `__proto__` cycle: every walk along the links stops
// after this many.
constexpr int kIvoxMaxChainLinks = 256;

// The two names kept in words, recognised by hash and text.
bool IvoxIsPrototypeName(const KivStringC* key);
bool IvoxIsProtoName(const KivStringC* key);
// False when no table has ever held a key of this hash, so that no lookup of
// a name with it can find anything (clip events look handlers up every frame).
extern u64 gIvoxStoredHashes[65536 / 64];
inline bool IvoxKeyHashEverStored(u16 hash) { return (gIvoxStoredHashes[hash >> 6] >> (hash & 63)) & 1; }
