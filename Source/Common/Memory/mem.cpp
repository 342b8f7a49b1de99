// Heap manager: heaps as chains of blocks with headers and end marks, free
// blocks in a size-ordered binary tree.
//
// [SECTION] Module state and lookups
// [SECTION] Poisoning
// [SECTION] Block helpers and the free tree
// [SECTION] Carving
// [SECTION] Module init and shutdown
// [SECTION] Heap creation and shutdown
// [SECTION] Allocation, free and reallocation
// [SECTION] Queries, copy and labels
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/single_threaded.h>

#if defined(VELTRA_HEAP_POISON)
#include <sanitizer/asan_interface.h>
#endif

#include "Source/Common/Memory/mem_local.h"
#include "platform/memmap.h"
#include "platform/os.h"

// ---- [SECTION] Module state and lookups ----------------------------------------

MemHeapT* _Mem_pHeapList = nullptr;
MemPrintFunc _Mem_pPrint = nullptr;
u32 _Mem_uHeapDebug = 0;
u32 _Mem_uConsistCheck = 0;
u32 _Mem_uMemoryFill = 128;
u32 _Mem_bForceLabel = 0;
u32 _Mem_bSentinel = 0;
u32 _Mem_bBreakdown = 0;

namespace {

constexpr u32 kMaxTopHeaps = 16;
constexpr u8 kNoFill = 128;

struct MemAddrT {
  u32 uHead;
  u32 uTail;
  u32 Ident;
  MemHeapT* pHeap;
};

bool g_active = false;
u32 g_defaultHeap = 0;
u32 g_initHeap = 0;
u32 g_serial = 0;
MemAddrT g_addrTable[kMaxTopHeaps];
u32 g_addrCount = 0;
// The heaps found last by id and by address; both forgotten whenever the
// heap list changes.
MemHeapT* g_lastById = nullptr;
MemHeapT* g_lastByAddr = nullptr;

void RebuildAddrTable() {
  g_lastById = g_lastByAddr = nullptr;
  g_addrCount = 0;
  for (MemHeapT* h = _Mem_pHeapList; h; h = h->pNext) {
    if (h->pParent || g_addrCount == kMaxTopHeaps) continue;
    g_addrTable[g_addrCount++] = {h->uHeadAddr, h->uTailAddr, h->Ident, h};
  }
  std::sort(g_addrTable, g_addrTable + g_addrCount,
            [](const MemAddrT& a, const MemAddrT& b) { return a.uHead < b.uHead; });
}

u32 CountTopHeaps() {
  u32 n = 0;
  for (MemHeapT* h = _Mem_pHeapList; h; h = h->pNext) n += h->pParent ? 0 : 1;
  return n;
}

bool Overlaps(u32 addr, u32 size) {
  for (MemHeapT* h = _Mem_pHeapList; h; h = h->pNext) {
    if (u64(addr) < h->uTailAddr && u64(addr) + size > h->uHeadAddr) return true;
  }
  return false;
}

inline u32 RoundUp(u32 v, u32 a) { return (v + a - 1) / a * a; }
// v mod a without a division for the usual power-of-two alignments.
inline u64 ModAlign(u64 v, u32 a) { return (a & (a - 1)) == 0 ? v & (a - 1) : v % a; }
inline MemBlockT* Blk(u32 b) { return MemRec<MemBlockT>(b); }
inline MemFreeT* Node(u32 b) { return MemRec<MemFreeT>(b + 12); }
inline u16& HeaderLen(u32 regionStart) { return *MemRec<u16>(regionStart); }
inline u32& Word(u32 addr) { return *MemRec<u32>(addr); }

}  // namespace

// The heap lock, recursive per thread. Taking it free costs one atomic
// exchange; only a thread that finds it held goes to the host and waits on a
// semaphore, which the owner signals when it lets go with someone waiting (a
// wait or signal is where the virtual clock hands over, as with a contended
// mutex). A signal that finds the waiter already in costs it a retry only.
namespace {
struct HeapLock {
  std::atomic<const void*> owner{nullptr};
  std::atomic<u32> waiters{0};
  u32 depth = 0;  // the owner's alone
  OSSemaphore* wake = nullptr;
};
HeapLock g_lock;
thread_local char t_lockTag;  // its address names the thread

void LockSlow(const void* self) {
  g_lock.waiters.fetch_add(1);
  for (const void* none = nullptr; !g_lock.owner.compare_exchange_strong(none, self); none = nullptr)
    OSWaitSemaphore(g_lock.wake);
  g_lock.waiters.fetch_sub(1, std::memory_order_relaxed);
}
}  // namespace

// While the process has one thread nobody can contend, so the lock is taken
// and released with plain stores, as the C library's allocator does. A thread
// created while the heap is held still finds it held and waits; the release
// after that goes the full way.
[[gnu::always_inline]] inline void LockEnter(const void* self = &t_lockTag) {
  if (g_lock.owner.load(std::memory_order_relaxed) == self) {
    ++g_lock.depth;
    return;
  }
  if (__libc_single_threaded) {
    g_lock.owner.store(self, std::memory_order_relaxed);
  } else {
    const void* none = nullptr;
    if (!g_lock.owner.compare_exchange_strong(none, self, std::memory_order_acquire, std::memory_order_relaxed))
      LockSlow(self);
  }
  g_lock.depth = 1;
}

[[gnu::always_inline]] inline void LockLeave(const void* self = &t_lockTag) {
  // Unbalanced, or not the owner's: nothing of the caller's is held.
  if (g_lock.owner.load(std::memory_order_relaxed) != self) return;
  if (--g_lock.depth) return;
  if (__libc_single_threaded) {
    g_lock.owner.store(nullptr, std::memory_order_relaxed);
    return;
  }
  // Release and then look for waiters, both in one total order with a
  // waiter's count and retry, so a wake is never lost.
  g_lock.owner.store(nullptr);
  if (g_lock.waiters.load()) OSSignalSemaphore(g_lock.wake);
}

MemLock::MemLock() { LockEnter(); }
MemLock::~MemLock() { LockLeave(); }

namespace {
// The same lock, inlined into allocation and free.
struct HeapHold {
  const void* self = &t_lockTag;  // the thread's tag, found once
  HeapHold() { LockEnter(self); }
  ~HeapHold() { LockLeave(self); }
  HeapHold(const HeapHold&) = delete;
  HeapHold& operator=(const HeapHold&) = delete;
};
}  // namespace

bool _MemIsActive() { return g_active; }

MemHeapT* _FindHeapById(u32 ident) {
  if (ident == 0) ident = g_defaultHeap;
  if (ident == 0xFFFFFFFFu) ident = 1;
  if (g_lastById && g_lastById->Ident == ident) return g_lastById;
  for (MemHeapT* h = _Mem_pHeapList; h; h = h->pNext)
    if (h->Ident == ident) return g_lastById = h;
  return nullptr;
}

namespace {
MemHeapT* FindExactId(u32 ident) {
  for (MemHeapT* h = _Mem_pHeapList; h; h = h->pNext)
    if (h->Ident == ident) return h;
  return nullptr;
}
}  // namespace

MemHeapT* _FindHeapByAddr(uintptr_t addr) {
  if (addr > 0xFFFFFFFFu || g_addrCount == 0) return nullptr;
  u32 a = u32(addr);
  // A heap without sub-heaps is the answer for every address inside it.
  if (MemHeapT* last = g_lastByAddr; last && a >= last->uHeadAddr && a < last->uTailAddr) return last;
  u32 lo = 0, hi = g_addrCount;
  while (lo < hi) {
    u32 mid = (lo + hi) / 2;
    if (g_addrTable[mid].uHead <= a)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0) return nullptr;
  MemHeapT* top = g_addrTable[lo - 1].pHeap;
  if (a >= top->uTailAddr) return nullptr;
  // Sub-heaps hang off their parent's child chain; the innermost one wins.
  if (!top->pChild) return g_lastByAddr = top;
  MemHeapT* best = top;
  for (MemHeapT* c = top->pChild; c; c = c->pChild) {
    if (a >= c->uHeadAddr && a < c->uTailAddr && c->uHeapSize < best->uHeapSize) best = c;
  }
  return best;
}

// ---- [SECTION] Poisoning ------------------------------------------------------------

namespace {
#if defined(VELTRA_HEAP_POISON)
// The top-level heaps' ranges while they may hold poison, so that a restart
// of the module that forgets its heaps can clear it.
struct PoisonedRange {
  u32 addr, size;
};
PoisonedRange g_poisoned[kMaxTopHeaps];
u32 g_poisonedCount = 0;
bool g_poisoning = true;

void TrackPoisoned(u32 addr, u32 size) {
  if (g_poisonedCount < kMaxTopHeaps) g_poisoned[g_poisonedCount++] = {addr, size};
}
void ForgetPoisoned(u32 addr) {
  for (u32 i = 0; i < g_poisonedCount; ++i)
    if (g_poisoned[i].addr == addr) {
      g_poisoned[i] = g_poisoned[--g_poisonedCount];
      return;
    }
}
void UnpoisonTracked() {
  for (u32 i = 0; i < g_poisonedCount; ++i) _MemUnpoison(g_poisoned[i].addr, g_poisoned[i].size);
}
void ClearPoisoned() {
  UnpoisonTracked();
  g_poisonedCount = 0;
}
#else
inline void TrackPoisoned(u32, u32) {}
inline void ForgetPoisoned(u32) {}
inline void ClearPoisoned() {}
#endif

// memset on bytes that are poisoned and stay so (the sanitizer's memset
// checks whatever file calls it).
inline void SetHidden(u32 addr, int value, u32 size) {
  _MemUnpoison(addr, size);
  std::memset(MemAt(addr), value, size);
  _MemPoison(addr, size);
}
}  // namespace

#if defined(VELTRA_HEAP_POISON)
void _MemPoison(u32 addr, u32 size) {
  if (g_poisoning && size) __asan_poison_memory_region(MemAt(addr), size);
}
void _MemUnpoison(u32 addr, u32 size) {
  if (size) __asan_unpoison_memory_region(MemAt(addr), size);
}
void _MemSetPoisoning(bool on) {
  if (!on) UnpoisonTracked();
  g_poisoning = on;
}
#else
void _MemSetPoisoning(bool) {}
#endif

// ---- [SECTION] Block helpers and the free tree -----------------------------------

u32 _MemUserSize(u32 b) { return Blk(b)->pMark - (b + 12); }
u32 _MemRegionStart(u32 b) { return b + 12 - u32(u16(Blk(b)->iSize)); }
u32 _MemRegionLength(u32 b) { return Blk(b)->pMark - _MemRegionStart(b) + 4; }
u32 _MemNextBlock(u32 b) {
  u32 mark = Blk(b)->pMark;
  return mark + HeaderLen(mark + 4) - 8;
}
u32 _MemPrevBlock(u32 b) { return Word(_MemRegionStart(b) - 4) - 8; }

bool _MemBlockValid(u32 b) {
  if (b % 4 || !plat::MemMapContains(b, 12)) return false;
  s32 L = Blk(b)->iSize;
  if (L < 12 || L > 512 || L % 4) return false;
  u32 mark = Blk(b)->pMark;
  if (mark % 4 || mark < b + 12 || !plat::MemMapContains(mark, 4)) return false;
  return Word(mark) == b + 8;
}

namespace {

// All ones when c holds. Which way a comparison of keys or a link test goes
// follows the random order of frees, so the hot choices below select with
// masks instead of mispredicting half their branches.
inline u32 Mask(bool c) { return 0u - u32(c); }
template <class T>
inline T* SelectPtr(bool c, T* a, T* b) {
  const uintptr_t m = uintptr_t(0) - uintptr_t(c);
  return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(a) & m) | (reinterpret_cast<uintptr_t>(b) & ~m));
}

// Tree order as one number: size, then node address.
inline u64 NodeKey(u32 size, u32 node) { return u64(size) << 32 | node; }

// The free tree is a plain unbalanced search tree whose nodes sit in the free
// blocks, scattered over the heap; walking down it costs a dependent load per
// level. Beside it every ordinary heap keeps an order index in host memory:
// the tree's keys bucketed by size (one bucket per 16-byte size below 64 KiB,
// one sorted bucket for the rest) with a bitmap of the non-empty buckets. It
// names a new node's in-order neighbours, one of which is its leaf parent, a
// removed node's successor and the first node of best fit, so no operation
// walks the tree, yet the tree keeps exactly the shape the plain insertions
// and removals give it.
constexpr u32 kBigClass = 4095;
constexpr u32 kClassWords = (kBigClass + 1 + 63) / 64;

// A bucket keeps its keys in descending order, so that best fit, which takes
// a bucket's smallest key, removes its last entry. Positions (OrderPos) count
// in ascending order. The keys sit inside their buffer with room at both
// ends, and an insertion or removal moves the shorter side: blocks freed in
// address order (a pool emptied, a list torn down) then cost no shifting
// whichever way the addresses run.
struct SizeClass {
  u64* keys;  // descending NodeKey, inside [buf, buf + cap)
  u32 n, cap;
  u64* buf;
  u64 least, most;  // the end keys, while n is not 0: best fit reads no further
  u64 At(u32 i) const { return keys[n - 1 - i]; }  // i-th smallest
};

struct OrderIndex {
  MemHeapT* heap;  // null: unused
  SizeClass* cls;  // kBigClass + 1 buckets
  u64 bits[kClassWords];
  u64 summary;     // bit w: bits[w] is not zero
  u64 top;         // the largest key, 0 when there is none
};
static_assert(kClassWords <= 64);

OrderIndex* g_orders = nullptr;
u32 g_orderCount = 0;
OrderIndex* g_orderLast = nullptr;  // the index used last, or null

template <class T>
T* Grow(T* p, size_t n) {
  auto* q = static_cast<T*>(std::realloc(p, n * sizeof(T)));
  if (!q) std::abort();  // the host is out of memory
  return q;
}

OrderIndex& OrderOfSlow(MemHeapT* h) {
  u32 spare = g_orderCount;
  for (u32 i = 0; i < g_orderCount; ++i) {
    if (g_orders[i].heap == h) return *(g_orderLast = &g_orders[i]);
    if (!g_orders[i].heap && spare == g_orderCount) spare = i;
  }
  if (spare == g_orderCount) {
    u32 count = std::max<u32>(4, g_orderCount * 2);
    g_orders = Grow(g_orders, count);
    for (u32 i = g_orderCount; i < count; ++i) g_orders[i] = OrderIndex{};
    g_orderCount = count;
  }
  OrderIndex& x = *(g_orderLast = &g_orders[spare]);
  x.heap = h;
  if (!x.cls) {
    x.cls = static_cast<SizeClass*>(std::calloc(kBigClass + 1, sizeof(SizeClass)));
    if (!x.cls) std::abort();
  }
  for (u32 c = 0; c <= kBigClass; ++c) {
    x.cls[c].n = 0;
    x.cls[c].keys = x.cls[c].buf + x.cls[c].cap / 2;
  }
  std::memset(x.bits, 0, sizeof x.bits);
  x.summary = 0;
  x.top = 0;
  return x;
}

inline OrderIndex& OrderOf(MemHeapT* h) {
  if (g_orderLast && g_orderLast->heap == h) [[likely]]
    return *g_orderLast;
  return OrderOfSlow(h);
}

// Forgets heap h's index (its tree is new or gone); null forgets every heap.
void OrderRelease(MemHeapT* h) {
  for (u32 i = 0; i < g_orderCount; ++i)
    if (g_orders[i].heap && (!h || g_orders[i].heap == h)) g_orders[i].heap = nullptr;
}

// Gives every index's memory back to the host (module shutdown).
void OrderFreeAll() {
  for (u32 i = 0; i < g_orderCount; ++i) {
    if (g_orders[i].cls)
      for (u32 c = 0; c <= kBigClass; ++c) std::free(g_orders[i].cls[c].buf);
    std::free(g_orders[i].cls);
  }
  std::free(g_orders);
  g_orders = nullptr;
  g_orderCount = 0;
  g_orderLast = nullptr;
}

inline u32 ClassOf(u32 size) { return std::min(size / 16, kBigClass); }
inline u32 NodeOfKey(u64 k) { return u32(k); }

// First non-empty bucket at or above c, or kBigClass + 1.
u32 NextClass(const OrderIndex& x, u32 c) {
  if (c > kBigClass) return kBigClass + 1;
  u32 w = c / 64;
  u64 m = x.bits[w] & (~0ull << (c % 64));
  if (m) return w * 64 + u32(__builtin_ctzll(m));
  u64 s = w + 1 < 64 ? x.summary & (~0ull << (w + 1)) : 0;
  if (!s) return kBigClass + 1;
  w = u32(__builtin_ctzll(s));
  return w * 64 + u32(__builtin_ctzll(x.bits[w]));
}

// Last non-empty bucket at or below c (c may be -1 as ~0u), or ~0u.
u32 PrevClass(const OrderIndex& x, u32 c) {
  if (c == ~0u) return ~0u;
  u32 w = c / 64;
  u64 m = x.bits[w] & (~0ull >> (63 - c % 64));
  if (m) return w * 64 + 63 - u32(__builtin_clzll(m));
  u64 s = w ? x.summary & (~0ull >> (64 - w)) : 0;
  if (!s) return ~0u;
  w = 63 - u32(__builtin_clzll(s));
  return w * 64 + 63 - u32(__builtin_clzll(x.bits[w]));
}

// Count of keys below k. The keys are random, so the halving steps select
// without branches rather than mispredict half the time.
[[gnu::always_inline]] inline u32 LowerBound(const SizeClass& sc, u64 k) {
  // Descending keys: those not below k come first. Each round tests seven
  // keys at once, which load side by side, and keeps the eighth of the range
  // where the test turns; a halving search would wait for each load in turn.
  const u64* keys = sc.keys;
  u32 notBelow = 0, len = sc.n;
  while (len > 8) {
    const u32 step = len / 8;
    u32 hits = 0;
    for (u32 j = 1; j < 8; ++j) hits += keys[notBelow + j * step - 1] >= k ? 1 : 0;
    notBelow += hits * step;
    len = hits == 7 ? len - 7 * step : step;
  }
  u32 hits = 0;
  for (u32 j = 0; j < len; ++j) hits += keys[notBelow + j] >= k ? 1 : 0;
  return sc.n - notBelow - hits;
}

// Position of the first key not below k: bucket and index, or bucket
// kBigClass + 1 when there is none.
struct OrderPos {
  u32 c, i;
};

[[gnu::always_inline]] inline OrderPos OrderFind(const OrderIndex& x, u64 k) {
  u32 c = ClassOf(u32(k >> 32));
  const SizeClass& sc = x.cls[c];
  // A request off the 16-byte grid starts in a bucket that mostly holds
  // only smaller sizes: skip the search when its largest key is below.
  if (sc.n && sc.most >= k) return {c, sc.least >= k ? 0 : LowerBound(sc, k)};
  return {NextClass(x, c + 1), 0};
}

// The node's entry found by address alone: its size field was written over
// while it was free (a stray write the plain removal, using links only, would
// not have noticed either).
OrderPos OrderFindNode(const OrderIndex& x, u32 node) {
  for (u32 c = NextClass(x, 0); c <= kBigClass; c = NextClass(x, c + 1))
    for (u32 i = 0; i < x.cls[c].n; ++i)
      if (NodeOfKey(x.cls[c].At(i)) == node) return {c, i};
  return {kBigClass + 1, 0};
}

inline u64 KeyAt(const OrderIndex& x, OrderPos p) {
  if (p.c > kBigClass) return 0;
  return p.i ? x.cls[p.c].At(p.i) : x.cls[p.c].least;
}

OrderPos OrderNext(const OrderIndex& x, OrderPos p) {
  if (p.i + 1 < x.cls[p.c].n) return {p.c, p.i + 1};
  return {NextClass(x, p.c + 1), 0};
}

// A new buffer twice the keys' count with the keys in its middle.
void Recentre(SizeClass& sc) {
  const u32 cap = std::max<u32>(8, sc.n * 2);
  auto* buf = static_cast<u64*>(std::malloc(cap * sizeof(u64)));
  if (!buf) std::abort();  // the host is out of memory
  u64* keys = buf + (cap - sc.n) / 2;
  if (sc.n) std::memcpy(keys, sc.keys, sc.n * sizeof(u64));
  std::free(sc.buf);
  sc.buf = buf;
  sc.keys = keys;
  sc.cap = cap;
}

// Overlapping move of n keys. A bucket of one popular size (a pool's blocks)
// holds thousands: the block move; the usual few go word by word.
[[gnu::always_inline]] inline void MoveKeys(u64* to, const u64* from, u32 n) {
  if (n > 8) {
    std::memmove(to, from, n * sizeof(u64));
  } else if (to < from) {
    for (u32 j = 0; j < n; ++j) to[j] = from[j];
  } else {
    for (u32 j = n; j > 0; --j) to[j - 1] = from[j - 1];
  }
}

void OrderInsertAt(OrderIndex& x, u32 c, u32 i, u64 k) {
  SizeClass& sc = x.cls[c];
  const u32 at = sc.n - i;  // the larger keys stay in front
  // No room on the side that moves (never any without a buffer): recentre.
  if (at < i ? sc.keys == sc.buf : sc.keys + sc.n == sc.buf + sc.cap) Recentre(sc);
  if (at < i && sc.keys > sc.buf) {
    --sc.keys;
    MoveKeys(sc.keys, sc.keys + 1, at);
  } else {
    MoveKeys(sc.keys + at + 1, sc.keys + at, sc.n - at);
  }
  sc.keys[at] = k;
  if (k > x.top) x.top = k;
  // Written as selections, not masks: the compiler turned the masked pair
  // into a vector blend of more instructions.
  sc.least = i == 0 ? k : sc.least;
  sc.most = at == 0 ? k : sc.most;
  if (sc.n++ == 0) {
    x.bits[c / 64] |= 1ull << (c % 64);
    x.summary |= 1ull << (c / 64);
  }
}

// OrderInsertAt for an empty bucket.
[[gnu::always_inline]] inline void OrderInsertFirst(OrderIndex& x, u32 c, u64 k) {
  SizeClass& sc = x.cls[c];
  if (sc.keys == sc.buf + sc.cap) Recentre(sc);
  sc.keys[0] = k;
  if (k > x.top) x.top = k;
  sc.least = sc.most = k;
  sc.n = 1;
  x.bits[c / 64] |= 1ull << (c % 64);
  x.summary |= 1ull << (c / 64);
}

void OrderErase(OrderIndex& x, OrderPos p) {
  SizeClass& sc = x.cls[p.c];
  if (sc.n == 1) {
    // The bucket's only key.
    const bool wasTop = sc.least == x.top;
    sc.n = 0;
    sc.least = sc.most = 0;
    x.bits[p.c / 64] &= ~(1ull << (p.c % 64));
    if (!x.bits[p.c / 64]) x.summary &= ~(1ull << (p.c / 64));
    if (wasTop) {
      const u32 c = PrevClass(x, kBigClass);
      x.top = c == ~0u ? 0 : x.cls[c].most;
    }
    return;
  }
  const u32 e = sc.n - 1 - p.i;  // the entry's place in the descending array
  const bool wasTop = sc.keys[e] == x.top;
  if (e < p.i) {
    MoveKeys(sc.keys + 1, sc.keys, e);
    ++sc.keys;
  } else {
    MoveKeys(sc.keys + e, sc.keys + e + 1, sc.n - 1 - e);
  }
  if (--sc.n == 0) {
    sc.least = sc.most = 0;
    x.bits[p.c / 64] &= ~(1ull << (p.c % 64));
    if (!x.bits[p.c / 64]) x.summary &= ~(1ull << (p.c / 64));
  } else {
    if (p.i == 0) sc.least = sc.At(0);
    if (e == 0) sc.most = sc.keys[0];
  }
  if (wasTop) {
    const u32 c = PrevClass(x, kBigClass);
    x.top = c == ~0u ? 0 : x.cls[c].most;
  }
}

// Written instead of a missing node, so that linking needs no branch.
MemFreeT g_spareNode;

// A null link is prefetched too: cheaper than a branch, and harmless.
inline void Prefetch(u32 addr) { __builtin_prefetch(MemAt(addr), 1); }

// Tree links hold user-area addresses (node addresses); block = node - 12.
// Plain insertion ends at the new node's predecessor when that has no pMore
// child, else at its successor, whose pLess is then free.
[[gnu::always_inline]] inline void TreeInsert(MemHeapT* h, OrderIndex& x, u32 b, u32 userSize) {
  u32 n = b + 12;
  MemFreeT* f = Node(b);
  f->iSize = userSize;
  f->pLess = f->pMore = 0;
  const u64 k = NodeKey(f->iSize, n);
  const u32 c = ClassOf(f->iSize);
  const SizeClass& sc = x.cls[c];
  u32 pred = 0, succ = 0;
  if (sc.n == 0) {
    // Most sizes are alone in their bucket: the neighbours are the end keys
    // of the buckets around it, and the key goes in on its own.
    if (u32 pc = PrevClass(x, c - 1); pc != ~0u) pred = NodeOfKey(x.cls[pc].most);
    if (u32 nc = NextClass(x, c + 1); nc <= kBigClass) succ = NodeOfKey(x.cls[nc].least);
    Prefetch(pred);
    Prefetch(succ);
    OrderInsertFirst(x, c, k);
  } else {
    u32 i;
    if (sc.n <= 2) {
      // Up to two keys: the end keys are all of them.
      i = u32(k > sc.least) + u32(sc.n == 2 && k > sc.most);
      if (i) pred = NodeOfKey(i == 1 ? sc.least : sc.most);
      if (i < sc.n) succ = NodeOfKey(i == 0 ? sc.least : sc.most);
    } else {
      i = LowerBound(sc, k);
      if (i) pred = NodeOfKey(sc.At(i - 1));
      if (i < sc.n) succ = NodeOfKey(sc.At(i));
    }
    if (!i) {
      if (u32 pc = PrevClass(x, c - 1); pc != ~0u) pred = NodeOfKey(x.cls[pc].most);
    }
    if (i == sc.n) {
      if (u32 nc = NextClass(x, c + 1); nc <= kBigClass) succ = NodeOfKey(x.cls[nc].least);
    }
    Prefetch(pred);
    Prefetch(succ);
    OrderInsertAt(x, c, i, k);
  }
  // The parent: the predecessor when its pMore is free, else the successor
  // (or the anchor of an empty tree).
  u32 parent = MemAddrOf(&h->FreeList);
  u32* slot = &h->FreeList.pMore;
  if (succ) {
    parent = succ;
    slot = &MemRec<MemFreeT>(succ)->pLess;
  }
  MemFreeT* pn = pred ? MemRec<MemFreeT>(pred) : &g_spareNode;
  const bool toPred = pred && !pn->pMore;
  parent = (pred & Mask(toPred)) | (parent & ~Mask(toPred));
  slot = SelectPtr(toPred, &pn->pMore, slot);
  *slot = n;
  f->pParent = parent;
}

// at, when given, is the node's place in the order index.
[[gnu::always_inline]] inline void TreeRemove(OrderIndex& x, u32 b, const OrderPos* known) {
  u32 n = b + 12;
  MemFreeT* f = Node(b);
  // The nodes around this one lie anywhere in the heap: start loading them
  // together rather than one after another.
  Prefetch(f->pParent);
  Prefetch(f->pLess);
  Prefetch(f->pMore);
  OrderPos at;
  if (known) {
    at = *known;  // read from the index for this very node
  } else {
    at = OrderFind(x, NodeKey(f->iSize, n));
    if (at.c > kBigClass || NodeOfKey(KeyAt(x, at)) != n) at = OrderFindNode(x, n);
  }
  u32 repl = f->pLess | f->pMore;  // with one child at most
  if (f->pLess && f->pMore) {
    // The successor: the leftmost node of the pMore side.
    u32 s = 0;
    if (at.c <= kBigClass) {
      s = NodeOfKey(KeyAt(x, OrderNext(x, at)));
      Prefetch(s);
    } else {  // not indexed, so not really in the tree: follow its links as they are
      s = f->pMore;
      while (MemRec<MemFreeT>(s)->pLess) s = MemRec<MemFreeT>(s)->pLess;
    }
    MemFreeT* sn = MemRec<MemFreeT>(s);
    if (s != f->pMore) {
      MemRec<MemFreeT>(sn->pParent)->pLess = sn->pMore;
      if (sn->pMore) MemRec<MemFreeT>(sn->pMore)->pParent = sn->pParent;
      sn->pMore = f->pMore;
      MemRec<MemFreeT>(f->pMore)->pParent = s;
    }
    sn->pLess = f->pLess;
    MemRec<MemFreeT>(f->pLess)->pParent = s;
    repl = s;
  }
  if (at.c <= kBigClass) OrderErase(x, at);
  MemFreeT* p = MemRec<MemFreeT>(f->pParent);  // the anchor's pLess is always 0
  *SelectPtr(p->pLess == n, &p->pLess, &p->pMore) = repl;
  SelectPtr(repl != 0, MemRec<MemFreeT>(repl), &g_spareNode)->pParent = f->pParent;
}

// Block b, whose header ends its region at endMark, joins the free tree. The
// hot callers hand over the end mark they just wrote rather than read it
// back, and keep the free counters themselves: a carve or a free that merges
// would otherwise take a count and bytes off only to add them back.
void FreeLink(MemHeapT* h, OrderIndex& x, u32 b, u32 endMark) {
  Blk(b)->iKind = MEM_KIND_FREE;
  TreeInsert(h, x, b, endMark - (b + 12));
}

// The free counters after count nodes joined and bytes of regions came free.
inline void FreeCounted(MemHeapT* h, u32 count, u32 bytes) {
  if ((h->uFreeCountCur += count) > h->uFreeCountMax) h->uFreeCountMax = h->uFreeCountCur;
  h->uFreeBytesCur += bytes;
}

void FreeAdd(MemHeapT* h, OrderIndex& x, u32 b, u32 regionStart, u32 endMark) {
  FreeLink(h, x, b, endMark);
  FreeCounted(h, 1, endMark - regionStart + 4);
}

[[gnu::always_inline]] inline void FreeAdd(MemHeapT* h, OrderIndex& x, u32 b) {
  FreeAdd(h, x, b, _MemRegionStart(b), Blk(b)->pMark);
}

void FreeUnlink(OrderIndex& x, u32 b, const OrderPos* at = nullptr) { TreeRemove(x, b, at); }

void FreeDel(MemHeapT* h, OrderIndex& x, u32 b, const OrderPos* at = nullptr) {
  FreeUnlink(x, b, at);
  h->uFreeCountCur--;
  h->uFreeBytesCur -= _MemRegionLength(b);
}

inline u32 LargestFree(const OrderIndex& x) { return u32(x.top >> 32); }

// Header length for a region at r whose user area must be 16-aligned.
u32 RestHeaderLength(u32 r, u32 D) {
  u32 L = D + 12;
  u32 rem = (r + L) % 16;
  if (rem) {
    u32 pad = 16 - rem;
    if (D == 0 && pad < 2) pad += 16;
    L += pad;
  }
  return L;
}

void WriteBlock(MemHeapT* h, u32 regionStart, u32 L, u8 kind, u32 mark) {
  // Header lengths are whole words; the usual short padding is zeroed word by
  // word rather than through a call.
  u32 b = regionStart + L - 12;
  if (L <= 12 + 16) {
    for (u32 w = regionStart; w < b; w += 4) Word(w) = 0;
  } else {
    SetHidden(regionStart, 0, L - 12);
  }
  MemBlockT* k = Blk(b);
  k->iSize = s16(L);
  k->iKind = kind;
  k->iSpare = 0;
  k->pHeap = MemAddrOf(h);
  k->pMark = mark;
  HeaderLen(regionStart) = u16(L);
  Word(mark) = b + 8;
}

// True when heap h fills, keeps debug records or checks itself: the three
// settings sit side by side, so one load tests them.
static_assert(offsetof(MemHeapT, iConsistCheck) == offsetof(MemHeapT, iDebugHeader) + 2 &&
              offsetof(MemHeapT, uMemoryFill) == offsetof(MemHeapT, iDebugHeader) + 3);
inline bool HasOptions(const MemHeapT* h) {
  // The plain settings laid out as the record holds them, whatever the byte order.
  struct {
    s16 debug;
    u8 check, fill;
  } plainSet{0, 0, kNoFill};
  u32 w, none;
  std::memcpy(&w, &h->iDebugHeader, 4);
  std::memcpy(&none, &plainSet, 4);
  return w != none;
}

// Fills bytes that are not handed out (any more).
void FillBytes(MemHeapT* h, u32 from, u32 to) {
  if (h->uMemoryFill != kNoFill && to > from) SetHidden(from, h->uMemoryFill, to - from);
}

u32 ReleaseOf(MemHeapT* h, u32 b) {
  return h->iDebugHeader ? MemRec<MemDebugT>(_MemRegionStart(b))->uReleaseCur : 0;
}

// Sets a used block's release size (user size + 16) and follows the totals.
void SetRelease(MemHeapT* h, u32 b) {
  if (!h->iDebugHeader) return;
  MemDebugT* d = MemRec<MemDebugT>(_MemRegionStart(b));
  h->uReleaseCur -= d->uReleaseCur;
  d->uReleaseCur = _MemUserSize(b) + 16;
  h->uReleaseCur += d->uReleaseCur;
  h->uReleaseMax = std::max(h->uReleaseMax, h->uReleaseCur);
}

// ---- [SECTION] Carving ----------------------------------------------------------

// The header and end mark of block b, which lies inside heap h on a word
// boundary; the memory map holds the heap's bytes, so only they are read.
[[gnu::always_inline]] inline bool HeaderValidIn(const MemHeapT* h, u32 b) {
  s32 L = Blk(b)->iSize;
  if (L < 12 || L > 512 || L % 4) return false;
  u32 mark = Blk(b)->pMark;
  if (mark % 4 || mark < b + 12) return false;
  if (u64(mark) + 4 <= h->uTailAddr) return Word(mark) == b + 8;
  return _MemBlockValid(b);
}

// _MemBlockValid for a block of heap h.
[[gnu::always_inline]] inline bool BlockValidIn(const MemHeapT* h, u32 b) {
  if (b >= h->uHeadAddr && u64(b) + 12 <= h->uTailAddr) {
    if (b % 4) return false;
    return HeaderValidIn(h, b);
  }
  return _MemBlockValid(b);
}

// A carved block of regionLen bytes is in use. The peaks rarely move: tested,
// not selected, which also keeps the compiler from packing the four counters
// into a vector.
inline void UsedCounted(MemHeapT* h, u32 regionLen) {
  const u32 count = ++h->uUsedCountCur, bytes = h->uUsedBytesCur += regionLen;
  if (count > h->uUsedCountMax) h->uUsedCountMax = count;
  if (bytes > h->uUsedBytesMax) h->uUsedBytesMax = bytes;
}

// Carves a block of S user bytes from the start of block b's region, so that
// user + O is a multiple of A, and counts it. Returns the new block or 0. at,
// when given, is b's place in the order index: b is then a node this heap
// placed, inside it and aligned, and only its header and end mark, which a
// stray write may have hit, are checked.
[[gnu::always_inline]] inline u32 CarveFrontAt(MemHeapT* h, OrderIndex& x, u32 b, u32 A, u32 O, u32 S,
                                               const OrderPos* at, u32 D) {
  A = RoundUp(std::max<u32>(A, 16), 16);
  S = RoundUp(std::max<u32>(S, 16), 16);
  if (at ? !HeaderValidIn(h, b) : !BlockValidIn(h, b)) return 0;
  MemBlockT* k = Blk(b);
  u32 R = _MemRegionStart(b);
  u32 endMark = k->pMark;
  u32 regionLen = endMark - R + 4;
  u32 rem = u32(ModAlign(u64(R) + D + 12 + O, A));
  u32 pad = 0;
  if (rem) {
    pad = A - rem;
    if (D == 0 && pad < 2) pad += A;
  }
  u32 L = D + pad + 12;
  if (u64(L) + S + 4 > regionLen) return 0;
  u32 user = R + L;
  u32 mark = user + S;
  // Whether a rest is left follows the sizes asked for: decided once, with
  // the choices made by masks.
  const u32 restR = mark + 4;
  const u32 restL = RestHeaderLength(restR, D);
  const bool hasRest = (restR < endMark) & (u64(restR) + restL + 16 <= endMark);
  mark = (mark & Mask(hasRest)) | (endMark & ~Mask(hasRest));
  Prefetch(mark);  // the new end mark and the rest's header: written after the relinking
  const bool wasFree = k->iKind == MEM_KIND_FREE;
  if (wasFree) FreeUnlink(x, b, at);
  WriteBlock(h, R, L, MEM_KIND_USED, mark);
  UsedCounted(h, mark - R + 4);
  if (hasRest) {
    WriteBlock(h, restR, restL, MEM_KIND_FREE, endMark);
    FreeLink(h, x, restR + restL - 12, endMark);
    // The carved node's count and bytes go, the rest's come.
    FreeCounted(h, 1 - u32(wasFree), (endMark - restR + 4) - (regionLen & Mask(wasFree)));
  } else if (wasFree) {
    h->uFreeCountCur--;
    h->uFreeBytesCur -= regionLen;
  }
  return user - 12;
}

// Best fit inlines it with at given; the walks of the first fits call it.
u32 CarveFront(MemHeapT* h, OrderIndex& x, u32 b, u32 A, u32 O, u32 S) {
  return CarveFrontAt(h, x, b, A, O, S, nullptr, u32(h->iDebugHeader));
}

// Best fit: the first node in (size, address) order at least as large as the
// request, then its in-order successors until one takes it. On failure
// nothing moved, so the position still holds. D is the heap's debug record
// length: a constant where the caller knows it.
[[gnu::always_inline]] inline u32 BestFit(MemHeapT* h, OrderIndex& x, u32 A, u32 O, u32 S, u32 D) {
  for (OrderPos p = OrderFind(x, NodeKey(S, 0)); p.c <= kBigClass; p = OrderNext(x, p)) {
    // The key gives the end mark's place too: load it with the header.
    const u64 k = KeyAt(x, p);
    Prefetch(NodeOfKey(k) + u32(k >> 32));
    if (u32 b = CarveFrontAt(h, x, NodeOfKey(k) - 12, A, O, S, &p, D)) return b;
  }
  return 0;
}

// Carves from the end of free block b's region (first fit from the high end):
// the highest user pointer with user + O a multiple of A.
u32 CarveBack(MemHeapT* h, u32 b, u32 A, u32 O, u32 S) {
  u32 A2 = RoundUp(std::max<u32>(A, 16), 16);
  u32 S2 = RoundUp(std::max<u32>(S, 16), 16);
  if (!BlockValidIn(h, b)) return 0;
  MemBlockT* k = Blk(b);
  u32 R = _MemRegionStart(b);
  u32 endMark = k->pMark;
  u32 D = u32(h->iDebugHeader);
  u32 L = D ? D + 12 : 16;
  if (endMark < S2) return 0;
  u64 t = u64(endMark - S2) + O;
  t -= ModAlign(t, A2);
  if (t < O) return 0;
  u32 user = u32(t - O);
  if (u64(user) < u64(R) + L) return 0;
  u32 newR = user - L;
  u32 frontUser = b + 12;
  u32 frontMark = newR - 4;
  OrderIndex& x = OrderOf(h);
  if (newR < 4 || frontMark < frontUser + 16) return CarveFront(h, x, b, A, O, S);
  FreeDel(h, x, b);
  WriteBlock(h, newR, L, MEM_KIND_USED, endMark);
  UsedCounted(h, endMark - newR + 4);
  k->pMark = frontMark;
  Word(frontMark) = b + 8;
  FreeAdd(h, x, b);
  return user - 12;
}

void CopyText(char* dst, const char* src, size_t cap) {
  std::memset(dst, 0, cap);
  if (src) std::strncpy(dst, src, cap - 1);
}

void FillDebugRecord(MemHeapT* h, u32 b, const char* caller, const char* module, const char* group) {
  MemDebugT* d = MemRec<MemDebugT>(_MemRegionStart(b));
  _MemUnpoison(MemAddrOf(d), sizeof *d);
  d->iSpare = 0;
  d->uTimeStamp = ++g_serial;
  d->uReleaseCur = 0;
  CopyText(d->pStrCaller, caller, sizeof d->pStrCaller);
  CopyText(d->pStrModule, module, sizeof d->pStrModule);
  CopyText(d->pStrGroup, group, sizeof d->pStrGroup);
  std::memset(d->pDivider, '*', sizeof d->pDivider);
  d->iAudit = h->iAuditValue;
  _MemPoison(MemAddrOf(d), sizeof *d);
  SetRelease(h, b);
}

}  // namespace

// ---- [SECTION] Module init and shutdown ------------------------------------------

u32 MemInit(const MemInitParms_t* parms) {
  plat::MemMapInit();
  if (!g_lock.wake) g_lock.wake = OSCreateSemaphore(0);
  ClearPoisoned();  // heaps forgotten without a shutdown
  _Mem_pHeapList = nullptr;
  OrderRelease(nullptr);
  g_addrCount = 0;
  g_lastById = g_lastByAddr = nullptr;
  g_defaultHeap = 0;
  g_initHeap = 0;
  _Mem_pPrint = nullptr;
  g_active = true;
  if (parms && parms->pMainHeapDef) {
    u32 err = MemInitHeap(parms->pMainHeapDef);
    if (err) return err;
    g_initHeap = parms->pMainHeapDef->HeapID;
  }
  return 0;
}

u32 MemShutdown() {
  if (!g_active) return 0;
  MemRouteOperators(0);
  if (g_initHeap && FindExactId(g_initHeap)) MemShutdownHeap(g_initHeap);
  while (_Mem_pHeapList) MemShutdownHeap(_Mem_pHeapList->Ident);
  g_active = false;
  g_defaultHeap = 0;
  g_initHeap = 0;
  OrderFreeAll();
  return 0;
}

// ---- [SECTION] Heap creation and shutdown ----------------------------------------

u32 MemInitHeap(const MemHeapDef_t* def) {
  if (!g_active || !def) return MEM_ERR_BAD_ADDRESS;
  MemLock lock;
  if (FindExactId(def->HeapID)) return MEM_ERR_ID_IN_USE;
  u32 addr = def->HeapAddr, size = def->HeapSize;
  bool kernel = false;
  MemHeapT* parent = nullptr;
  void* parentBlock = nullptr;
  if (addr == 0xFFFFFFFFu) {
    kernel = true;
    addr = MemGetMemLL(size);
    if (!addr) size = 0;
  } else if ((parent = _FindHeapById(addr)) != nullptr) {
    parentBlock = MemHAllocMem(parent->Ident, size, 0, 0);
    addr = MemAddrOf(parentBlock);
    if (!parentBlock) size = 0;
  } else if (Overlaps(addr, size)) {
    size = 0;
  }
  // The tail's end mark needs a 16-byte end; memory must be ours to write.
  size &= ~15u;
  bool usable = addr % 16 == 0 && size >= 256 && plat::MemMapContains(addr, size) &&
                (parent || CountTopHeaps() < kMaxTopHeaps);
  if (!usable) {
    if (parentBlock) MemFree(parentBlock);
    if (kernel && addr) MemFreeMemLL(addr);
    return MEM_ERR_BAD_ADDRESS;
  }

  const u32 end = addr + size;
  const u32 D = _Mem_uHeapDebug;
  _MemUnpoison(addr, size);  // an earlier heap may have left some
  plat::MemMapZero(addr, size);
  u32 headL = RestHeaderLength(addr, D);
  u32 recordUser = addr + headL;
  u32 headMark = recordUser + RoundUp(sizeof(MemHeapT), 16);
  u32 tailR = end - 16;
  if (u64(headMark) + 4 > tailR) {
    if (parentBlock) MemFree(parentBlock);
    if (kernel) MemFreeMemLL(addr);
    return MEM_ERR_NO_FIRST_BLOCK;
  }
  u32 freeR = headMark + 4;
  u32 freeL = RestHeaderLength(freeR, D);
  bool hasFree = u64(freeR) + freeL + 16 <= tailR - 4;
  if (!hasFree) headMark = tailR - 4;

  MemHeapT* h = new (MemAt(recordUser)) MemHeapT{};
  h->Ident = def->HeapID;
  h->pSelf = h;
  h->uHeadAddr = addr;
  h->uTailAddr = end;
  h->uHeapSize = size;
  h->uMinAlign = RoundUp(std::max<u32>(def->BlockAlign, 1), 16);
  h->uMaxBlockSize = size;
  h->uReleaseLim = 0x7FFFFFFF;
  h->iDebugHeader = s16(D);
  h->iConsistCheck = u8(_Mem_uConsistCheck ? 1 : 0);
  h->uMemoryFill = u8(_Mem_uMemoryFill);
  h->bFromKernel = kernel ? 1 : 0;
  std::memcpy(h->pHeapName, def->HeapName, sizeof h->pHeapName);

  WriteBlock(h, tailR, 12, MEM_KIND_TAIL, end - 4);
  // WriteBlock zeroes the header bytes, which for the HEAD lie before the record.
  WriteBlock(h, addr, headL, MEM_KIND_HEAD, headMark);
  Blk(recordUser - 12)->iKind = MEM_KIND_HEAD;
  if (D) FillDebugRecord(h, recordUser - 12, "memory.lib", "HEAD BLOCK", "HEAD BLOCK");
  OrderRelease(h);
  if (hasFree) {
    WriteBlock(h, freeR, freeL, MEM_KIND_FREE, tailR - 4);
    FreeAdd(h, OrderOf(h), freeR + freeL - 12);
  }
  h->uUsedBytesCur = size - h->uFreeBytesCur;
  h->uUsedBytesMax = h->uUsedBytesCur;
  // Nothing is handed out but the heap's own record.
  _MemPoison(addr, size);
  _MemUnpoison(recordUser, headMark - recordUser);
  if (!parent) TrackPoisoned(addr, size);

  h->pNext = _Mem_pHeapList;
  _Mem_pHeapList = h;
  if (parent) {
    h->pParent = parent;
    h->pChild = parent->pChild;
    parent->pChild = h;
  }
  RebuildAddrTable();
  if (g_defaultHeap == 0) g_defaultHeap = h->Ident;
  return 0;
}

void* MemCustomHeap(u32 ident, u32 host, u32 addr, u32 size, u32 stateBytes, const MemHookT* hooks) {
  if (!g_active || !hooks) return nullptr;
  MemLock lock;
  if (FindExactId(ident) || Overlaps(addr, size) || CountTopHeaps() >= kMaxTopHeaps) return nullptr;
  stateBytes = std::max<u32>(stateBytes, 1);
  void* mem = MemHAllocMem(host, u32(sizeof(MemHeapT)) + stateBytes, 0, 0);
  if (!mem) return nullptr;
  std::memset(mem, 0, sizeof(MemHeapT) + stateBytes);
  MemHeapT* h = new (mem) MemHeapT{};
  h->Ident = ident;
  h->pSelf = h;
  h->uHeadAddr = addr;
  h->uTailAddr = addr + size;
  h->uHeapSize = size;
  h->iDebugHeader = s16(_Mem_uHeapDebug);
  h->iConsistCheck = u8(_Mem_uConsistCheck ? 1 : 0);
  h->uMemoryFill = kNoFill;
  h->pCustomHook = hooks;
  h->pNext = _Mem_pHeapList;
  _Mem_pHeapList = h;
  RebuildAddrTable();
  return _MemCustomState(h);
}

namespace {

void Unlink(MemHeapT* h) {
  for (MemHeapT** pp = &_Mem_pHeapList; *pp; pp = &(*pp)->pNext) {
    if (*pp == h) {
      *pp = h->pNext;
      break;
    }
  }
  if (h->pParent) {
    for (MemHeapT** pp = &h->pParent->pChild; *pp; pp = &(*pp)->pChild) {
      if (*pp == h) {
        *pp = h->pChild;
        break;
      }
    }
  }
}

// True when heap c lives in h's memory: a sub-heap of h, or a custom heap
// whose record h holds.
bool LivesIn(MemHeapT* c, MemHeapT* h) {
  return c->pParent == h || (c->pCustomHook && _FindHeapByAddr(reinterpret_cast<uintptr_t>(c)) == h);
}

void ShutdownOne(MemHeapT* h) {
  // Heaps that live inside this one go first: their memory is about to vanish.
  for (bool again = true; again;) {
    again = false;
    for (MemHeapT* c = _Mem_pHeapList; c; c = c->pNext) {
      if (c != h && LivesIn(c, h)) {
        ShutdownOne(c);
        again = true;
        break;
      }
    }
  }
  Unlink(h);
  if (h->pCustomHook) {
    h->pCustomHook->DestroyHeap(_MemCustomState(h));
    RebuildAddrTable();
    MemFree(h);
    return;
  }
  MemHeapT* parent = h->pParent;
  u32 head = h->uHeadAddr, size = h->uHeapSize;
  bool kernel = h->bFromKernel;
  OrderRelease(h);
  _MemUnpoison(head, size);
  if (!parent) ForgetPoisoned(head);
  if (h->uMemoryFill != kNoFill) std::memset(MemAt(head), h->uMemoryFill, size);
  RebuildAddrTable();
  if (parent) MemFree(MemRec<void>(head));
  if (kernel) MemFreeMemLL(head);
}

}  // namespace

u32 MemShutdownHeap(u32 ident) {
  if (!g_active) return MEM_ERR_BAD_ADDRESS;
  MemLock lock;
  if (ident == 0xFFFFFFFFu) {
    while (_Mem_pHeapList) ShutdownOne(_Mem_pHeapList);
    return 0;
  }
  MemHeapT* h = _FindHeapById(ident);
  if (!h) return MEM_ERR_BAD_ADDRESS;
  ShutdownOne(h);
  return 0;
}

// ---- [SECTION] Allocation, free and reallocation ---------------------------------

namespace {

// The highest alignment flag wins; the flags are the alignments themselves.
u32 AlignOfFlags(u32 flags) {
  const u32 f = flags & (MEM_FLAG_ALIGN32 | MEM_FLAG_ALIGN64 | MEM_FLAG_ALIGN128 | MEM_FLAG_ALIGN256);
  return f ? 1u << (31 - __builtin_clz(f)) : 16;
}

const char* CurrentLabel(MemHeapT* h) { return h->pGroupLabels[std::min<u32>(h->uCurrentLabel, 5)]; }

// Best fit for any request, out of the usual request's way.
[[gnu::noinline]] u32 BestFitAny(MemHeapT* h, OrderIndex& x, u32 A, u32 O, u32 S) {
  return BestFit(h, x, A, O, S, u32(h->iDebugHeader));
}

// First fit from the low or the high end: walks the blocks in address order.
[[gnu::noinline]] u32 FirstFit(MemHeapT* h, OrderIndex& x, u32 flags, u32 align, u32 offset, u32 size) {
  u32 head = MemAddrOf(h) - 12, tail = h->uTailAddr - 16;
  if (flags & MEM_FLAG_FIRSTFIT_LOW) {
    // The carved block replaces cur, so the walk stops before stepping on.
    for (u32 cur = _MemNextBlock(head); cur != tail; cur = _MemNextBlock(cur)) {
      if (Blk(cur)->iKind != MEM_KIND_FREE || _MemUserSize(cur) < size) continue;
      if (u32 b = CarveFront(h, x, cur, align, offset, size)) return b;
    }
  } else {
    for (u32 cur = _MemPrevBlock(tail); cur != head; cur = _MemPrevBlock(cur)) {
      if (Blk(cur)->iKind != MEM_KIND_FREE || _MemUserSize(cur) < size) continue;
      if (u32 b = CarveBack(h, cur, align, offset, size)) return b;
    }
  }
  return 0;
}

void* AllocInternal(u32 ident, u32 size, u32 flags, u32 offset) {
  if (!g_active) return nullptr;
  HeapHold lock;
  MemHeapT* h = _FindHeapById(ident);
  if (!h) return nullptr;
  if (size > h->uHeapSize) {
    if (h->ErrorCall) h->ErrorCall(h->Ident, size);
    return nullptr;
  }
  if (size == 0) size = 1;
  if (h->pCustomHook) {
    u32 r = h->pCustomHook->Alloc(_MemCustomState(h), size, flags, CurrentLabel(h), "", "", 0);
    if (!r && h->ErrorCall) h->ErrorCall(h->Ident, size);
    return MemRec<void>(r);
  }
  // Block headers and end marks are word-sized: an offset must keep them aligned.
  if (offset % 4) return nullptr;
  // Fill, debug records and checks: one test for all of them.
  const bool plain = !HasOptions(h);
  if (!plain && h->iConsistCheck) _MemVerifyHeap(h);

  u32 align = std::max(AlignOfFlags(flags), h->uMinAlign);
  // Blocks are compared with the request itself: a free block off the 16-byte
  // grid (placed with an offset) below the rounded size may still be carved.
  u32 b = 0;
  OrderIndex& x = OrderOf(h);
  if (flags & (MEM_FLAG_FIRSTFIT_LOW | MEM_FLAG_FIRSTFIT_HIGH)) {
    b = FirstFit(h, x, flags, align, offset, size);
  } else if (plain && align == 16 && offset == 0) {
    // The usual request: no debug record, the grid's alignment, no offset;
    // the carving's alignment arithmetic folds away.
    b = BestFit(h, x, 16, 0, size, 0);
  } else {
    b = BestFitAny(h, x, align, offset, size);
  }
  if (!b) {
    if (_Mem_bBreakdown) _MemBreakdown(h, 16 | 2, nullptr, size);
    if (h->ErrorCall) h->ErrorCall(h->Ident, size);
    return nullptr;
  }
  if (const u32 largest = LargestFree(x); largest < h->uMaxBlockSize) h->uMaxBlockSize = largest;
  h->uNumberAllocations++;
  if (!plain && h->iDebugHeader) FillDebugRecord(h, b, " (0)", "", CurrentLabel(h));
  _MemUnpoison(b + 12, Blk(b)->pMark - (b + 12));
  return MemRec<void>(b + 12);
}

// Splits the tail of used block b off as a free block when it is big enough.
void ShrinkInPlace(MemHeapT* h, u32 b, u32 newSize) {
  u32 S = RoundUp(std::max<u32>(newSize, 16), 16);
  u32 user = b + 12, endMark = Blk(b)->pMark;
  u32 mark = user + S;
  if (u64(mark) + 32 > endMark) return;
  u32 restR = mark + 4;
  u32 D = u32(h->iDebugHeader);
  u32 restL = RestHeaderLength(restR, D);
  if (u64(restR) + restL + 16 > endMark) return;
  Blk(b)->pMark = mark;
  Word(mark) = b + 8;
  _MemPoison(mark, endMark - mark);  // the new end mark and the rest
  WriteBlock(h, restR, restL, MEM_KIND_FREE, endMark);
  u32 rest = restR + restL - 12;
  FillBytes(h, rest + 12, endMark);
  h->uUsedBytesCur -= _MemRegionLength(rest);
  FreeAdd(h, OrderOf(h), rest);
  SetRelease(h, b);
}

// The used block of h at user address a, or 0 with *err set.
[[gnu::always_inline]] inline u32 UsedBlockOf(MemHeapT* h, u32 a, u32* err) {
  u32 b = a - 12;
  if (a % 4 || !BlockValidIn(h, b) || Blk(b)->iKind != MEM_KIND_USED) {
    *err = MEM_ERR_BAD_ADDRESS;
    return 0;
  }
  if (Blk(b)->pHeap != MemAddrOf(h)) {
    *err = MEM_ERR_OTHER_HEAP;
    return 0;
  }
  return b;
}

}  // namespace

void* MemAllocMem(u32 size, u32 flags, u32 alignOffset) { return AllocInternal(0, size, flags, alignOffset); }

void* MemHAllocMem(u32 ident, u32 size, u32 flags, u32 alignOffset) {
  return AllocInternal(ident, size, flags, alignOffset);
}

u32 MemFree(void* addr) {
  if (!addr) return 0;
  if (!g_active) return MEM_ERR_BAD_ADDRESS;
  HeapHold lock;
  const uintptr_t where = reinterpret_cast<uintptr_t>(addr);
  MemHeapT* h = g_lastByAddr;  // most frees go to the heap of the one before
  if (!h || where < h->uHeadAddr || where >= h->uTailAddr) h = _FindHeapByAddr(where);
  if (!h) return MEM_ERR_BAD_ADDRESS;
  u32 a = MemAddrOf(addr);
  if (h->pCustomHook) return h->pCustomHook->Free(_MemCustomState(h), a) == 0 ? 0u : u32(MEM_ERR_BAD_ADDRESS);
  u32 err = 0;
  u32 b = UsedBlockOf(h, a, &err);
  if (!b) return err;
  // Fill, debug records and checks: one test for all of them.
  const bool plain = !HasOptions(h);
  if (!plain && h->iConsistCheck) {
    _MemVerifyBlock(h, a);
    _MemVerifyHeap(h);
  }
  // Both neighbours may merge: load the one before while the one after is
  // read. The region's start and end mark stay in hand to the end.
  u32 start = _MemRegionStart(b), mark = Blk(b)->pMark;
  _MemPoison(a, mark - a);
  Prefetch(Word(start - 4) - 8);
  OrderIndex& x = OrderOf(h);
  const u32 freed = mark - start + 4;
  h->uUsedCountCur--;
  h->uUsedBytesCur -= freed;
  h->uNumberFrees++;
  if (!plain) {
    h->uReleaseCur -= ReleaseOf(h, b);
    FillBytes(h, a, mark);
  }

  // The free counters: the merged neighbours' nodes and bytes go, the whole
  // region's come; as the removals and the insertion would leave them.
  u32 count = 1, bytes = 0;
  u32 next = mark + HeaderLen(mark + 4) - 8;
  if (Blk(next)->iKind == MEM_KIND_FREE) {
    const u32 nextMark = Blk(next)->pMark;
    bytes -= nextMark - _MemRegionStart(next) + 4;
    FreeUnlink(x, next);
    count--;
    Blk(b)->pMark = nextMark;
    Word(nextMark) = b + 8;
    if (!plain) FillBytes(h, mark, next + 12 + sizeof(MemFreeT));
    mark = nextMark;
  }
  u32 prev = Word(start - 4) - 8;
  if (Blk(prev)->iKind == MEM_KIND_FREE) {
    const u32 prevStart = _MemRegionStart(prev), oldMark = Blk(prev)->pMark;
    bytes -= oldMark - prevStart + 4;
    FreeUnlink(x, prev);
    count--;
    Blk(prev)->pMark = mark;
    Word(mark) = prev + 8;
    if (!plain) FillBytes(h, oldMark, b + 12);
    b = prev;
    start = _MemRegionStart(prev);
  }
  if (!plain && h->iDebugHeader) {
    MemDebugT* d = MemRec<MemDebugT>(start);
    SetHidden(MemAddrOf(d->pDivider), '*', sizeof d->pDivider);
    d->pStrCaller[0] = d->pStrModule[0] = d->pStrGroup[0] = '*';
    d->uReleaseCur = 0;
  }
  FreeLink(h, x, b, mark);
  FreeCounted(h, count, bytes + (mark - start + 4));
  return 0;
}

void* MemReallocMem(void* addr, u32 newSize, u32 flags, u32 alignOffset) {
  return MemHReallocMem(0, addr, newSize, flags, alignOffset);
}

void* MemHReallocMem(u32 ident, void* addr, u32 newSize, u32 flags, u32 alignOffset) {
  if (!addr || !g_active) return nullptr;
  MemLock lock;
  MemHeapT* h = _FindHeapByAddr(reinterpret_cast<uintptr_t>(addr));
  if (!h) return nullptr;
  u32 a = MemAddrOf(addr);
  if (h->pCustomHook) return MemRec<void>(h->pCustomHook->Resize(_MemCustomState(h), a, newSize, flags));
  u32 err = 0;
  u32 b = UsedBlockOf(h, a, &err);
  if (!b) return nullptr;
  u32 oldSize = _MemUserSize(b);
  u32 next = _MemNextBlock(b);
  if (Blk(next)->iKind == MEM_KIND_FREE) {
    u32 nextLen = _MemRegionLength(next);
    FreeDel(h, OrderOf(h), next);
    u32 oldMark = Blk(b)->pMark;
    Blk(b)->pMark = Blk(next)->pMark;
    Word(Blk(b)->pMark) = b + 8;
    _MemUnpoison(oldMark, Blk(b)->pMark - oldMark);  // handed out with the block
    std::memset(MemAt(oldMark), 0, next + 12 - oldMark);
    h->uUsedBytesCur += nextLen;
    h->uUsedBytesMax = std::max(h->uUsedBytesMax, h->uUsedBytesCur);
    SetRelease(h, b);
  }
  if (_MemUserSize(b) < newSize) {
    void* moved = AllocInternal(ident, newSize, flags, alignOffset);
    if (!moved) {
      // The caller keeps the block; hand back what was absorbed.
      ShrinkInPlace(h, b, oldSize);
      return nullptr;
    }
    MemCopy(moved, addr, s32(oldSize));
    MemFree(addr);
    return moved;
  }
  ShrinkInPlace(h, b, newSize);
  return addr;
}

// ---- [SECTION] Queries, copy and labels -------------------------------------------

u32 MemGetSizeByAddr(u32, const void* addr) {
  if (!addr || !g_active) return 0;
  MemLock lock;
  MemHeapT* h = _FindHeapByAddr(reinterpret_cast<uintptr_t>(addr));
  if (!h) return 0;
  u32 a = MemAddrOf(addr);
  if (h->pCustomHook) {
    s32 r = h->pCustomHook->Sizeof(_MemCustomState(h), a);
    return r < 0 ? 0 : u32(r);
  }
  u32 err = 0;
  u32 b = UsedBlockOf(h, a, &err);
  return b ? _MemUserSize(b) : 0;
}

u32 MemGetLargestFree(u32 ident) {
  if (!g_active) return 0;
  MemLock lock;
  MemHeapT* h = _FindHeapById(ident);
  if (!h) return 0;
  if (h->pCustomHook) {
    s32 r = h->pCustomHook->HeapInfo(_MemCustomState(h), 3);
    return r < 0 ? 0 : u32(r);
  }
  return LargestFree(OrderOf(h));
}

u32 MemHeapActive(u32 ident) { return g_active && _FindHeapById(ident) ? 1 : 0; }

u32 MemFindUnusedHeap() {
  for (u32 id = 3;; ++id) {
    if ((id & (id - 1)) != 0 && !FindExactId(id)) return id;
  }
}

u32 MemSetDefaultHeap(u32 ident) {
  g_defaultHeap = ident;
  return 0;
}

void MemCopy(void* dst, const void* src, s32 size) {
  if (size <= 0) return;
  MemHeapT* hd = g_active ? _FindHeapByAddr(reinterpret_cast<uintptr_t>(dst)) : nullptr;
  MemHeapT* hs = g_active ? _FindHeapByAddr(reinterpret_cast<uintptr_t>(src)) : nullptr;
  bool dExt = hd && hd->pCustomHook, sExt = hs && hs->pCustomHook;
  if (!dExt && !sExt) {
    std::memmove(dst, src, size_t(size));
    return;
  }
  MemHeapT* ext = dExt ? hd : hs;
  if (dExt && sExt && hd != hs) return;
  if (ext->Copier) ext->Copier(dst, dExt, src, sExt, size);
}

void MemSetGroupLabel(u32 ident, const char* text) {
  auto set = [text](MemHeapT* h) { CopyText(h->pGroupLabels[std::min<u32>(h->uCurrentLabel, 5)], text, 16); };
  if (ident == 0xFFFFFFFFu) {
    for (MemHeapT* h = _Mem_pHeapList; h; h = h->pNext) set(h);
  } else if (MemHeapT* h = _FindHeapById(ident)) {
    set(h);
  }
}

void MemPushGroupLabel(u32 ident) {
  MemHeapT* h = _FindHeapById(ident);
  if (!h || h->uCurrentLabel >= 5) return;
  h->uCurrentLabel++;
  std::memcpy(h->pGroupLabels[h->uCurrentLabel], h->pGroupLabels[h->uCurrentLabel - 1], 16);
}

void MemPopGroupLabel(u32 ident) {
  MemHeapT* h = _FindHeapById(ident);
  if (h && h->uCurrentLabel > 0) h->uCurrentLabel--;
}

void MemGetGroupLabelByAddr(const void* addr, char* out, u32 maxLen) {
  if (!addr || !out || !maxLen || !g_active) return;
  MemLock lock;
  MemHeapT* h = _FindHeapByAddr(reinterpret_cast<uintptr_t>(addr));
  if (!h || h->pCustomHook || !h->iDebugHeader) return;
  u32 b = MemAddrOf(addr) - 12;
  if (!_MemBlockValid(b)) return;
  const MemDebugT* d = MemRec<MemDebugT>(_MemRegionStart(b));
  u32 n = 0;
  for (; n + 1 < maxLen && n < sizeof d->pStrGroup && d->pStrGroup[n]; ++n) out[n] = d->pStrGroup[n];
  out[n] = 0;
}

void _MemSetHeapName(u32 ident, const char* name) {
  if (MemHeapT* h = FindExactId(ident)) std::memcpy(h->pHeapName, name, sizeof h->pHeapName);
}

bool _MemOperatorAlloc(std::size_t size, void** out) {
  if (!g_active) return false;
  MemLock lock;
  if (!g_active || !_FindHeapById(0) || size > 0xFFFFFFFFu) return false;
  *out = AllocInternal(0, u32(size), 0, 0);
  return true;
}

bool _MemOperatorFree(void* p) {
  if (!g_active) return false;
  MemLock lock;
  if (!g_active || !_FindHeapByAddr(reinterpret_cast<uintptr_t>(p))) return false;
  MemFree(p);
  return true;
}
