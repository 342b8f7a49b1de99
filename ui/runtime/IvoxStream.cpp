// The stream walker: resolve and unresolve of action streams in place.
#include <bit>
#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/IvoxResolveCache.h"
#include "ui/runtime/IvoxValidate.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

using ivoximg::SetW;
using ivoximg::W;

namespace {
u32 Addr(const void* p) { return u32(reinterpret_cast<uintptr_t>(p)); }
u8* Ptr(u32 a) { return reinterpret_cast<u8*>(uintptr_t(a)); }
void Flush() {
  if (gpValuesToRelease && gpValuesToRelease->Count()) gpValuesToRelease->ReleaseValues();
}
// A pointer word: offset <-> address, 0 stays 0.
void Rewrite(u8* word, u32 image, bool resolve) {
  const u32 v = W(word);
  if (v) SetW(word, resolve ? v + image : v - image);
}

IvoxValue* NewItem(const u8* constants, u32 kind, u32 value) {
  switch (kind) {
    case IvoxVFT_String: return StringPool::GetFromPool(reinterpret_cast<const char*>(constants + value));
    case IvoxVFT_Register: return new IvoxRegister(int(value));
    case IvoxVFT_Boolean: return IvoxBoolean::Create(value != 0);
    case IvoxVFT_Float: {
      float f;
      std::memcpy(&f, &value, 4);
      return IvoxFloat::Create(f);
    }
    case IvoxVFT_Integer: return IvoxInteger::Create(s32(value));
    case IvoxVFT_Lookup: return new IvoxLookup(int(value));
    default: return gpUndefinedValue;
  }
}

// One push item with the file's cache. Strings hold a pool use instead of a
// reference; every other kind takes a reference. fresh counts the values
// made (queued for release until the next flush).
// *cached tells whether the cache holds the value.
inline IvoxValue* ResolveItem(const u8* constants, const u8* item, IvoxResolveCache* cache, u32* fresh,
                              bool* cached) {
  const u32 kind = W(item), value = W(item + 4);
  if (kind == IvoxVFT_String) {
    const u64 key = u64(IvoxVFT_String) << 32 | value;
    IvoxValue* v = cache->Find(key);
    *cached = true;
    if (v) {
      // One pool use more, as the pool's own lookup would count it.
      if (v->getGCRoot() < StringPool::kMaxUses) v->setGCRoot(v->getGCRoot() + 1);
    } else {
      ++*fresh;
      v = StringPool::GetFromPool(reinterpret_cast<const char*>(constants + value));
      *cached = cache->Add(key, v);
    }
    return v;
  }
  IvoxValue* v;
  *cached = false;
  if (kind >= IvoxVFT_Register && kind <= IvoxVFT_Lookup) {
    // Booleans take their truth, not their word, as the key.
    const u64 key = u64(kind) << 32 | (kind == IvoxVFT_Boolean ? u32(value != 0) : value);
    v = cache->Find(key);
    *cached = true;
    if (!v) {
      ++*fresh;
      v = NewItem(constants, kind, value);
      *cached = cache->Add(key, v);
    }
  } else {
    ++*fresh;
    v = NewItem(constants, kind, value);
  }
  v->AddRefInline();
  return v;
}

// SetW of a value's address, spelt so that it stays one byte swap.
inline void StoreAddr(u8* word, const IvoxValue* v) {
  if constexpr (std::endian::native == std::endian::little) {
    const u32 a = __builtin_bswap32(Addr(v));
    std::memcpy(word, &a, 4);
  } else {
    SetW(word, Addr(v));
  }
}

// A push item whose stored constant the memo does not hold: resolved as
// before, then memorised when the cache holds its value. Out of line, so
// the loop over hits keeps its pointers in registers.
__attribute__((noinline)) IvoxValue* ResolveMiss(const u8* constants, const u8* item, u64 stored,
                                                 IvoxResolveCache::Memo& memo, IvoxResolveCache* cache, u32* fresh) {
  bool cached;
  IvoxValue* v = ResolveItem(constants, item, cache, fresh, &cached);
  if (cached) {
    IvoxResolveCache::Settle(memo);
    memo = {stored, v, 0, W(item) == IvoxVFT_String};
  }
  return v;
}

// One push list resolved: table is the constant table's items, cache the
// file's (or null for a stream resolved on its own). Only made values are
// queued: the flushes after items 0, 16, 32, ... and after the list are left
// out when nothing was made since the last.
__attribute__((always_inline)) inline void ResolveItems(u8* list, u32 image, const u8* constants, const u8* table,
                                                        IvoxResolveCache* cache) {
  const u32 n = W(list);
  Rewrite(list + 4, image, true);
  u8* items = Ptr(W(list + 4));
  u32 fresh = 0;
  if (cache) {
    IvoxResolveCache::Memo* const memos = cache->Memos();
    for (u32 i = 0; i < n; ++i) {
      u8* word = items + 4 * i;
      const u8* item = table + W(word) * ivoximg::kConstItemSize;
      u64 stored;
      std::memcpy(&stored, item, 8);
      IvoxResolveCache::Memo& memo = memos[IvoxResolveCache::MemoIndex(stored)];
      if (__builtin_expect(memo.stored == stored, 1)) {
        ++memo.uses;
        StoreAddr(word, memo.value);
      } else {
        SetW(word, Addr(ResolveMiss(constants, item, stored, memo, cache, &fresh)));
      }
      if (i % 16 == 0 && fresh) {
        Flush();
        fresh = 0;
      }
    }
  } else {
    // One value per item.
    for (u32 i = 0; i < n; ++i) {
      u8* word = items + 4 * i;
      const u8* item = table + W(word) * ivoximg::kConstItemSize;
      IvoxValue* v = NewItem(constants, W(item), W(item + 4));
      SetW(word, Addr(v));
      if (!v->isString()) v->AddRefInline();
      if (i % 16 == 0) Flush();
    }
    fresh = n;
  }
  if (fresh) Flush();
}

void UnresolveItems(u8* list, u32 image, int* counter) {
  const u32 n = W(list);
  u8* items = Ptr(W(list + 4));
  for (u32 i = 0; i < n; ++i) {
    u8* word = items + 4 * i;
    auto* v = reinterpret_cast<IvoxValue*>(Ptr(W(word)));
    if (v->isString())
      StringPool::RemoveFromPool(static_cast<IvoxString*>(v));
    else
      v->Release();
    SetW(word, u32(*counter));
    ++*counter;
    if (i % 16 == 0) Flush();
  }
  Rewrite(list + 4, image, false);
}
}  // namespace

u8* IvoxActionInterpreter::_skipOperand(u8 op, u8* pc) {
  const u32 at = Addr(pc) - 1;
  return pc + (IvoxOperandEnd(op, at) - at - 1);
}

namespace {
// Resolve and unresolve walk apart, each without the other's tests per
// operand.
template <bool kResolve>
void Walk(u8* stream, u8* imageStart, u8* constants, int* counter) {
  const u32 image = Addr(imageStart);
  u8* pc = stream;
  const u8* table = kResolve ? Ptr(W(constants + ivoximg::kConstItems)) : nullptr;
  IvoxResolveCache* const cache = kResolve ? IvoxResolveCache::Current() : nullptr;
  u32 items = 0;
  Flush();
  for (;;) {
    const u8 op = *pc++;
    if (op == 0) break;
    // The validator let no byte without an entry through.
    const auto kind = IvoxOperand(kIvoxOperandOf[op]);
    if (kind == IvoxOperand_None) continue;
    u8* o = IvoxOperandAligned(kind) ? Ptr((Addr(pc) + 3) & ~3u) : pc;
    switch (kind) {
      case IvoxOperand_Text:
      case IvoxOperand_BlockEnd: Rewrite(o, image, kResolve); break;
      case IvoxOperand_Text2:
        Rewrite(o, image, kResolve);
        Rewrite(o + 4, image, kResolve);
        break;
      case IvoxOperand_Items:
        // Only push items queue values: the flush after the opcode lives here.
        if (kResolve) {
          items += W(o);
          ResolveItems(o, image, constants, table, cache);
        } else {
          UnresolveItems(o, image, counter);
          Flush();
        }
        break;
      case IvoxOperand_Function: {
        Rewrite(o, image, kResolve);
        const u32 n = W(o + 4);
        if (kResolve) Rewrite(o + 8, image, true);
        u8* params = Ptr(W(o + 8));
        for (u32 i = 0; i < n; ++i) Rewrite(params + 4 * i, image, kResolve);
        if (!kResolve) {
          Rewrite(o + 8, image, false);
          SetW(o + 16, kIvoxStoredDictCount);
          SetW(o + 20, kIvoxStoredDict);
        }
        break;
      }
      default: break;
    }
    pc = o + IvoxOperandSize(kind);
  }
  if (kResolve) *counter += int(items);
}
}  // namespace

void IvoxActionInterpreter::resolveStream(u8* stream, u8* imageStart, u8* constants, int* counter) {
  _parseStream(stream, imageStart, constants, counter);
}
void IvoxActionInterpreter::unresolveStream(u8* stream, u8* imageStart, int* counter) {
  _parseStream(stream, imageStart, nullptr, counter);
}

const u32* IvoxActionInterpreter::resolvePlanned(const u32* plan, const u32* planEnd, u8* imageStart, u8* constants,
                                                 int* counter) {
  const u32 image = Addr(imageStart);
  const u8* table = Ptr(W(constants + ivoximg::kConstItems));
  IvoxResolveCache* const cache = IvoxResolveCache::Current();
  u32 items = 0;
  while (plan != planEnd) {
    const u32 e = *plan++;
    u8* at = imageStart + (e & ~3u);
    if ((e & 3) == IvoxPlan_Pointer) {
      Rewrite(at, image, true);
    } else if ((e & 3) == IvoxPlan_Items) {
      items += W(at);
      ResolveItems(at, image, constants, table, cache);
    } else {
      break;
    }
  }
  *counter += int(items);
  return plan;
}

void IvoxActionInterpreter::_parseStream(u8* stream, u8* imageStart, u8* constants, int* counter) {
  if (constants)
    Walk<true>(stream, imageStart, constants, counter);
  else
    Walk<false>(stream, imageStart, nullptr, counter);
}

// ---------------------------------------------------------------------------
// The resolve cache
// ---------------------------------------------------------------------------
// The slots and the memo share one block.
constexpr u32 kCacheBlock = 2048 * 16 + (1u << 8) * 24;
IvoxResolveCache::IvoxResolveCache()
    : m_slots(static_cast<Slot*>(IvoxMemAlloc(kCacheBlock))), m_memo(reinterpret_cast<Memo*>(m_slots + kSlots)),
      m_outer(spCurrent) {
  static_assert(kSlots * sizeof(Slot) + (1u << kMemoBits) * sizeof(Memo) == kCacheBlock);
  std::memset(static_cast<void*>(m_slots), 0, kCacheBlock);
  spCurrent = this;
}
IvoxResolveCache::~IvoxResolveCache() {
  for (u32 i = 0; i < 1u << kMemoBits; ++i) Settle(m_memo[i]);
  spCurrent = m_outer;
  IvoxMemFreeSize(m_slots, kCacheBlock);
}
void IvoxResolveCache::Settle(Memo& m) {
  if (!m.uses) return;
  IvoxValue* v = m.value;
  if (m.string) {
    const u32 uses = u32(v->getGCRoot()) + m.uses;
    v->setGCRoot(int(uses < u32(StringPool::kMaxUses) ? uses : u32(StringPool::kMaxUses)));
  } else if (v->HasBaseCounting()) {
    v->setRefCount(v->getRefCount() + m.uses);
  } else {
    for (u32 i = 0; i < m.uses; ++i) v->AddRef();
  }
  m.uses = 0;
}
bool IvoxResolveCache::Add(u64 key, IvoxValue* value) {
  if (m_used >= kMaxUsed) return false;
  u32 i = Home(key);
  while (m_slots[i].key != 0 && m_slots[i].key != key) i = (i + 1) & (kSlots - 1);
  if (m_slots[i].key == 0) ++m_used;
  m_slots[i] = {key, value};
  return true;
}
