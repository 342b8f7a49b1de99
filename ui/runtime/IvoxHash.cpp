// The property table: probe windows, stores, removal with tombstones, growth.
#include "ui/runtime/IvoxHash.h"

#include <cstring>
#include <utility>

#include "ui/runtime/IvoxValue.h"
#include "ui/runtime/Ivox_local.h"

namespace {
// Stores named values in an open-addressed table whose capacity is a power of two. A name's hash
// picks a home slot, and the name may sit only in a window of at most 17 slots around it; when
// that window is full the table doubles or refuses the name. Set makes the slots on first need,
// and a removed name leaves a tombstone so that probes go on past it. The names prototype and
// __proto__ live in two words outside the slots. Bit 0 of a stored word marks a collectable value,
// which splits teardown between DestroyGCPointers and ClearSlots.
constexpr u16 kPrototypeHash = 1689;
constexpr u16 kProtoHash = 27581;
// Recognised by address. A key with this same data would look like a removed slot, so Set, Unset
// and the lookups turn it away before searching.
const KivStringC::StringDataC* const kTombstone = &KivStringC::s_EmptyInternalData;

// The result must be a power of two because the home slot is hash & (capacity - 1); a request for
// 5 gives 8.
int RoundCapacity(int capacity) {
  int c = 2;
  while (c < capacity && c < IvoxNativeHash::kMaxCapacity) c *= 2;
  return c;
}

// The hash words may carry flags above the hash itself.
inline bool KeysEqual(const KivStringC::StringDataC* slot, const KivStringC* key) {
  const KivStringC::StringDataC* k = key->Data();
  if (slot == k) return true;
  if (u16(slot->m_uHash) != u16(k->m_uHash)) return false;
  if (slot->m_uSize != k->m_uSize) return Ivox_stricmp(slot->Text(), k->Text()) == 0;
  // Equal sizes: Ivox_stricmp's answer without the call (a NUL ends both).
  const char* a = slot->Text();
  const char* b = k->Text();
  for (u32 i = 0; i < k->m_uSize; ++i) {
    s32 x = static_cast<s8>(a[i]), y = static_cast<s8>(b[i]);
    if (x == y) {
      if (x == 0) return true;
      continue;
    }
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// Takes the reference before letting go of the old value: the two may be one.
// Strings and numbers are never collectable.
void StoreValue(uintptr_t* place, IvoxValue* v) {
  if (v) v->AddRefInline();
  IvoxValue* old = IvoxNativeHash::ConvertIvoxValue(*place);
  if (old) old->ReleaseInline();
  *place = v ? reinterpret_cast<uintptr_t>(v) | uintptr_t(!v->IsPlainDatum() && v->IsGarbageCollected() ? 1 : 0)
             : 0;
}
}  // namespace

// One bit for each 16-bit hash: hash 1689 is bit 25 of word 26. PlaceKey sets the bit and Unset
// leaves it, so a set bit does not prove that the name is still stored.
u64 gIvoxStoredHashes[65536 / 64];

bool IvoxIsPrototypeName(const KivStringC* key) {
  return key->Hash() == kPrototypeHash && Ivox_stricmp(key->c_str(), "prototype") == 0;
}
bool IvoxIsProtoName(const KivStringC* key) {
  return key->Hash() == kProtoHash && Ivox_stricmp(key->c_str(), "__proto__") == 0;
}

// No slots are made here. Set makes them for the first ordinary name, so a table holding only
// prototype and __proto__ has none.
IvoxNativeHash::IvoxNativeHash(int capacity) : m_iCapacity(RoundCapacity(capacity)) {}

void* IvoxNativeHash::operator new(std::size_t size) { return IvoxMemAlloc(u32(size)); }
void IvoxNativeHash::operator delete(void* p, std::size_t size) {
  if (p) IvoxMemFreeSize(p, u32(size));
}

void IvoxNativeHash::StoreWord(uintptr_t* word, IvoxValue* v) { StoreValue(word, v); }

void IvoxNativeHash::FirstAllocation() {
  const u32 bytes = u32(m_iCapacity) * u32(sizeof(IvoxHashItem));
  m_pItems = static_cast<IvoxHashItem*>(IvoxMemAlloc(bytes));
  Restamp();
  // A null key marks a slot that was never used, which is what ends a probe.
  std::memset(static_cast<void*>(m_pItems), 0, bytes);
}

// The window is cut or shifted at the table's ends. With 64 slots, home 20 gives 12 to 28, home 3
// gives 0 to 16 and home 60 gives 47 to 63; with 16 slots or fewer it is the whole table.
IvoxNativeHash::Window IvoxNativeHash::WindowOf(u16 hash) const {
  const int c = m_iCapacity;
  Window w;
  w.home = hash & (c - 1);
  if (w.home - 8 < 0) {
    w.low = 0;
    w.high = 16 < c ? 16 : c - 1;
  } else if (w.home + 8 > c - 1) {
    w.high = c - 1;
    w.low = c - 17 > 0 ? c - 17 : 0;
  } else {
    w.low = w.home - 8;
    w.high = w.home + 8;
  }
  return w;
}

namespace {
// A key found under another representation of the very same bytes takes
// the one asked with: a name read again and again (a function called by
// its name from the image) then matches by identity. Invisible otherwise.
IvoxHashItem* Adopt(IvoxHashItem* it, const KivStringC* key) {
  const KivStringC::StringDataC* k = key->Data();
  const KivStringC::StringDataC* old = it->key;
  // KeysEqual ignores case, so the bytes are compared again: asking for "foo" must not change the
  // spelling of a stored "Foo".
  if (old != k && old->m_uSize == k->m_uSize && std::memcmp(old->Text(), k->Text(), k->m_uSize) == 0) {
    KivStringC::RetainData(k);
    it->key = k;
    KivStringC::ReleaseData(old);
  }
  return it;
}
}  // namespace

// Probes in the order HashSet fills: home, upwards, then downwards. A null key ends the whole
// search, not just one direction, since HashSet would have used that slot before going further.
IvoxHashItem* IvoxNativeHash::HashFindKey(const KivStringC* key) const {
  if (!m_pItems) return nullptr;
  // Most names sit in their home slot: the window only when they do not.
  const u16 hash = key->Hash();
  IvoxHashItem* home = &m_pItems[hash & (m_iCapacity - 1)];
  if (!home->key) return nullptr;
  if (home->key != kTombstone && KeysEqual(home->key, key)) return Adopt(home, key);
  const Window w = WindowOf(hash);
  for (int i = w.home + 1; i <= w.high; ++i) {
    IvoxHashItem* it = &m_pItems[i];
    if (!it->key) return nullptr;
    if (it->key != kTombstone && KeysEqual(it->key, key)) return it;
  }
  for (int i = w.home - 1; i >= w.low; --i) {
    IvoxHashItem* it = &m_pItems[i];
    if (!it->key) return nullptr;
    if (it->key != kTombstone && KeysEqual(it->key, key)) return it;
  }
  return nullptr;
}

// A full window whose 17 names all share the new name's hash stays full
// however often the table doubles: those names always share one home.
bool IvoxNativeHash::WindowCannotPart(const Window& w, u16 hash) const {
  // A window cut short by a small table can still gain slots from doubling, so only a full-width
  // one is examined.
  if (w.high - w.low + 1 < kWindow) return false;
  for (int i = w.low; i <= w.high; ++i) {
    const IvoxHashItem& it = m_pItems[i];
    if (!it.IsLive() || u16(it.key->m_uHash) != hash) return false;
  }
  return true;
}

inline void IvoxNativeHash::PlaceKey(IvoxHashItem* it, const KivStringC* key, IvoxValue* value) {
  KivStringC::RetainData(key->Data());
  // Each tombstone holds a reference on the shared data, taken in Unset and given back when the
  // slot is used again.
  if (it->key == kTombstone) KivStringC::ReleaseData(kTombstone);
  it->key = key->Data();
  Restamp();
  const u16 h = key->Hash();
  gIvoxStoredHashes[h >> 6] |= u64(1) << (h & 63);
  it->value = 0;
  StoreValue(&it->value, value);
}

// Needs the slots to exist. Each round either stores, refuses or doubles the table and probes
// again, as the home and window change with the capacity.
bool IvoxNativeHash::HashSet(const KivStringC* key, IvoxValue* value) {
  for (;;) {
    const Window w = WindowOf(key->Hash());
    IvoxHashItem* free = nullptr;
    auto place = [&](IvoxHashItem* it) { PlaceKey(it, key, value); };
    // One slot of the walk: true when the store is done.
    auto visit = [&](IvoxHashItem* it) {
      if (!it->key) {
        place(it);
        return true;
      }
      if (it->key == kTombstone) {
        // Only remembered for now: the name may still sit further along, and storing here at once
        // would leave it in the table twice.
        if (!free) free = it;
        return false;
      }
      if (KeysEqual(it->key, key)) {
        StoreValue(&it->value, value);
        return true;
      }
      return false;
    };
    if (visit(&m_pItems[w.home])) return true;
    bool done = false;
    for (int i = w.home + 1; i <= w.high && !done; ++i) done = visit(&m_pItems[i]);
    for (int i = w.home - 1; i >= w.low && !done; --i) done = visit(&m_pItems[i]);
    if (done) return true;
    if (free) {
      place(free);
      return true;
    }
    // A refused value is not retained, and the false result passes out through Set. The report is
    // made once until ClearForReuse resets the flag.
    if (m_iCapacity >= kMaxCapacity || WindowCannotPart(w, key->Hash())) {
      if (!m_bRefusalReported) {
        m_bRefusalReported = true;
        IvoxReport("member \"%s\" refused: its probe window is full (%d slots)", key->c_str(), m_iCapacity);
      }
      return false;
    }
    Expand();
  }
}

// A null value removes the name. False comes back only when HashSet refuses the name.
bool IvoxNativeHash::Set(const KivStringC* key, IvoxValue* value) {
  if (!value) {
    Unset(key);
    return true;
  }
  if (key->Data() == kTombstone) return true;
  key->Hash();
  if (IvoxIsPrototypeName(key)) {
    StoreValue(&m_uPrototype, value);
    return true;
  }
  if (IvoxIsProtoName(key)) {
    StoreValue(&m_uProto, value);
    return true;
  }
  if (!m_pItems) FirstAllocation();
  // HashSet's first step inline: the home slot empty or holding this very key.
  IvoxHashItem* home = &m_pItems[key->Hash() & (m_iCapacity - 1)];
  if (home->key == key->Data()) {
    StoreValue(&home->value, value);
    return true;
  }
  // An empty home slot proves the name is absent, because every probe starts there, so no search
  // is needed.
  if (!home->key) {
    PlaceKey(home, key, value);
    return true;
  }
  return HashSet(key, value);
}

void IvoxNativeHash::SetIfNotExists(const KivStringC* key, IvoxValue* value) {
  if (!Lookup(key)) Set(key, value);
}

void IvoxNativeHash::Unset(const KivStringC* key) {
  if (key->Data() == kTombstone) return;
  key->Hash();
  if (IvoxHashItem* it = HashFindKey(key)) {
    const KivStringC::StringDataC* old = it->key;
    // A null here would hide other names. If A and B share home 5 and B went to slot 6, emptying
    // slot 5 would make a search for B stop at once.
    it->key = kTombstone;
    Restamp();
    KivStringC::RetainData(kTombstone);
    KivStringC::ReleaseData(old);
    IvoxValue* v = it->Value();
    // The slot is finished before the value is released, as the release may run code that looks at
    // the table.
    it->value = 0;
    if (v) v->Release();
    return;
  }
  uintptr_t* word = IvoxIsPrototypeName(key) ? &m_uPrototype : IvoxIsProtoName(key) ? &m_uProto : nullptr;
  if (word && *word) {
    IvoxValue* v = ConvertIvoxValue(*word);
    *word = 0;
    v->Release();
  }
}

// Searches the slots alone, so prototype and __proto__ are not found here even when they are set.
IvoxHashItem* IvoxNativeHash::FindItemSlow(const KivStringC* key) const {
  key->Hash();
  return key->Data() != kTombstone ? HashFindKey(key) : nullptr;
}

void IvoxNativeHash::StoreItemValue(IvoxHashItem* item, IvoxValue* value) { StoreValue(&item->value, value); }

IvoxValue* IvoxNativeHash::LookupSlow(const KivStringC* key) const {
  key->Hash();
  if (key->Data() != kTombstone)
    if (IvoxHashItem* it = HashFindKey(key)) return it->Value();
  if (IvoxIsPrototypeName(key)) return ConvertIvoxValue(m_uPrototype);
  if (IvoxIsProtoName(key)) return ConvertIvoxValue(m_uProto);
  return nullptr;
}

// Items come in slot order, not in the order they were stored, and the two special words are left
// out.
IvoxHashItem* IvoxNativeHash::getFirstItem() const {
  if (!m_pItems) return nullptr;
  for (int i = 0; i < m_iCapacity; ++i)
    if (m_pItems[i].IsLive()) return &m_pItems[i];
  return nullptr;
}

// The position comes from the pointer, so item must belong to the present slots; it may have been
// removed meanwhile, but growth replaces the array and ends the walk's validity.
IvoxHashItem* IvoxNativeHash::getNextItem(IvoxHashItem* item) const {
  if (!m_pItems || !item) return nullptr;
  for (int i = int(item - m_pItems) + 1; i < m_iCapacity; ++i)
    if (m_pItems[i].IsLive()) return &m_pItems[i];
  return nullptr;
}

int IvoxNativeHash::Count() const {
  int n = 0;
  for (IvoxHashItem* it = getFirstItem(); it; it = getNextItem(it)) ++n;
  return n;
}

// Collectable values must have gone through DestroyGCPointers first, since ClearSlots drops their
// words without releasing them. The capacity stays, so a later Set allocates the same size again.
void IvoxNativeHash::ClearData() {
  Restamp();
  ClearSlots();
  if (!m_pItems) return;
  if (!m_bOutsideSlots) IvoxMemFree(m_pItems);
  m_pItems = nullptr;
  m_bOutsideSlots = false;
}

// Keeps the slot array when the rounded capacity matches: a request for 10 reuses 16 slots, while
// a table grown to 32 gives its slots up and starts again at 16.
void IvoxNativeHash::ClearForReuse(int capacity) {
  Restamp();
  if (!m_pItems || m_iCapacity != RoundCapacity(capacity)) {
    DestroyGCPointers();
    ClearData();
    m_iCapacity = RoundCapacity(capacity);
    m_bRefusalReported = false;
    return;
  }
  // One pass over the kept slots: every value and key goes, collectable or not.
  for (uintptr_t* word : {&m_uProto, &m_uPrototype}) {
    if (*word) {
      IvoxValue* v = ConvertIvoxValue(*word);
      *word = 0;
      v->Release();
    }
  }
  for (IvoxHashItem* it = m_pItems; it != m_pItems + m_iCapacity; ++it) {
    const KivStringC::StringDataC* k = it->key;
    if (!k) continue;
    const uintptr_t value = it->value;
    it->key = nullptr;
    it->value = 0;
    if (k != kTombstone && value) {
      IvoxValue* v = ConvertIvoxValue(value);
      if (value & 1)
        v->Release();
      else
        v->ReleaseInline();
    }
    // Tombstones pass here too, giving back their reference on the shared data.
    KivStringC::ReleaseData(k);
  }
  m_bRefusalReported = false;
  Restamp();  // releases may have run code that looked at the table
}

// Keys and tombstones stay where they are, so storing the same names again finds their slots
// ready. The prototype and __proto__ words are not touched.
void IvoxNativeHash::ReleaseValuesKeepKeys() {
  if (!m_pItems) return;
  for (IvoxHashItem* it = m_pItems; it != m_pItems + m_iCapacity; ++it) {
    const uintptr_t value = it->value;
    if (!it->key || !value) continue;
    it->value = 0;
    IvoxValue* v = ConvertIvoxValue(value);
    if (value & 1)
      v->Release();
    else
      v->ReleaseInline();
  }
}

// Releases the values without the collectable bit and lets go of every key. Collectable prototype
// and __proto__ words stay in place for DestroyGCPointers.
void IvoxNativeHash::ClearSlots() {
  Restamp();
  for (uintptr_t* word : {&m_uProto, &m_uPrototype}) {
    if (*word && !(*word & 1)) {
      IvoxValue* v = ConvertIvoxValue(*word);
      *word = 0;
      v->Release();
    }
  }
  if (!m_pItems) return;
  for (int i = 0; i < m_iCapacity; ++i) {
    IvoxHashItem& it = m_pItems[i];
    if (!it.key) continue;
    if (it.key != kTombstone && it.value && !it.IsCollectable()) it.Value()->ReleaseInline();
    const KivStringC::StringDataC* k = it.key;
    it.key = nullptr;
    it.value = 0;
    KivStringC::ReleaseData(k);
  }
  Restamp();
}

// The collectable half of teardown: keys and plain values stay. Each word is zeroed before its
// release, so neither a release that leads back here nor a later ClearSlots meets the value again.
void IvoxNativeHash::DestroyGCPointers() {
  Restamp();
  for (uintptr_t* word : {&m_uProto, &m_uPrototype}) {
    if (*word & 1) {
      IvoxValue* v = ConvertIvoxValue(*word);
      *word = 0;
      v->Release();
    }
  }
  if (!m_pItems) return;
  for (int i = 0; i < m_iCapacity; ++i) {
    IvoxHashItem& it = m_pItems[i];
    if (it.IsLive() && it.IsCollectable()) {
      IvoxValue* v = it.Value();
      it.value = 0;
      v->Release();
    }
  }
}

// Index 0 is __proto__, 1 is prototype and slot n is n + 2, so index 5 reads slot 3. Empty slots
// and plain values give null, which callers must skip.
IvoxValue* IvoxNativeHash::GetGCPointer(int i) const {
  if (i == 0) return m_uProto & 1 ? ConvertIvoxValue(m_uProto) : nullptr;
  if (i == 1) return m_uPrototype & 1 ? ConvertIvoxValue(m_uPrototype) : nullptr;
  if (!m_pItems || i - 2 >= m_iCapacity) return nullptr;
  const IvoxHashItem& it = m_pItems[i - 2];
  return it.IsLive() && it.IsCollectable() ? it.Value() : nullptr;
}

// The new slots take their own references and key counts before the old
// ones are returned, so every count ends as it was.
void IvoxNativeHash::Expand() {
  IvoxNativeHash bigger(m_iCapacity * 2);
  bigger.FirstAllocation();
  for (int i = 0; i < m_iCapacity; ++i) {
    IvoxHashItem& it = m_pItems[i];
    // Tombstones are not carried over, so growth also clears the slots that removals left behind.
    if (!it.IsLive()) continue;
    KivStringC key = KivStringC::FromData(it.key);
    bigger.HashSet(&key, it.Value());
  }
  std::swap(m_iCapacity, bigger.m_iCapacity);
  std::swap(m_pItems, bigger.m_pItems);
  // The flag travels with its array, so that ClearData below knows whether the old slots are to be
  // freed.
  std::swap(m_bOutsideSlots, bigger.m_bOutsideSlots);
  Restamp();
  // After the swap, bigger holds the old slots. Collectable references must go first, because
  // ClearData would forget them.
  bigger.DestroyGCPointers();
  bigger.ClearData();
}
