// Library heap: one fixed block, its bookkeeping kept at the block's top as
// records {offset, size} that grow downward and stay sorted by offset. Also
// the library's forward memory copy.
#include <cstring>

#include "Source/Common/sndlib/sndlib_local.h"

namespace {

// Serves the sound library with a first-fit heap in main memory, a forward copy and a pool of
// auxiliary RAM. Both allocators keep a table of used blocks sorted by position and find room by
// measuring the gaps between neighbours, so a free just removes an entry and adjoining free space
// needs no merging. The aux-RAM table lives in the heap, so SNDMEMI_init must come before
// SNDARAM_init, and SNDARAM_restore before SNDMEMI_restore. SNDARAM_setpool must also set the
// window before an aux-RAM allocation can succeed.
struct HeapRecord {
  s32 offset;
  s32 size;
};
struct HeapHeader {
  u8* base;
  HeapRecord* records;  // record 0; record i lives at records[i], i = 0, -1, ...
  s32 size;
  // Highest offset, counted from base, at which a block may end; each record in use lowers it by
  // 8.
  s32 limit;
  // Smallest distance seen between the end of a newly placed block and the limit; a free does not
  // raise it.
  s32 lowwater;
  s32 count;  // 0, -1, -2 ...
};

HeapHeader* g_heap = nullptr;

HeapRecord& Rec(s32 i) { return g_heap->records[i]; }

}  // namespace

void SNDMEMI_init(void* block, s32 size) {
  g_heap = static_cast<HeapHeader*>(block);
  u8* start = static_cast<u8*>(block);
  const uintptr_t end = reinterpret_cast<uintptr_t>(start + sizeof(HeapHeader));
  g_heap->base = reinterpret_cast<u8*>((end + 15) & ~uintptr_t(15));
  g_heap->records = reinterpret_cast<HeapRecord*>(start + size - 8);
  g_heap->size = size;
  g_heap->limit = size - 47;
  g_heap->lowwater = size - 15;
  g_heap->count = 0;
}

// Cuts a range so that it ends at the limit. An offset already past the limit leaves a negative
// size, which then fails the caller's size test.
void SNDMEMI_constrain(s32 offset, s32* size) {
  if (offset + *size > g_heap->limit) *size = g_heap->limit - offset;
}

// Takes the lowest gap that fits, else the space after the last block. The bytes are not cleared:
// a caller that needs zeros writes them itself, as SNDARAM_init does.
void* SNDMEMI_allocz(s32 size) {
  if (!g_heap || size < 0) return nullptr;
  // Even an empty block takes 16 bytes, so its address is its own.
  const s32 rounded = size == 0 ? 16 : (size + 15) & ~15;
  s32 at = 1;  // winning record index (1 = none yet)
  s32 offset = 0;
  const s32 n = -g_heap->count;  // records in use
  for (s32 k = 0; k < n && at == 1; ++k) {
    const s32 i = -k;
    const s32 from = k == 0 ? 0 : Rec(i + 1).offset + Rec(i + 1).size;
    s32 gap = Rec(i).offset - from;
    SNDMEMI_constrain(from, &gap);
    if (gap >= rounded) {
      at = i;
      offset = from;
    }
  }
  if (at == 1) {
    const s32 from = n == 0 ? 0 : Rec(-(n - 1)).offset + Rec(-(n - 1)).size;
    s32 gap = g_heap->limit - from;
    SNDMEMI_constrain(from, &gap);
    if (gap < rounded) return nullptr;
    at = -n;
    offset = from;
  } else {
    // Records from the winner on move one place further down the table.
    for (s32 j = -(n - 1); j <= at; ++j) Rec(j - 1) = Rec(j);
  }
  Rec(at) = {offset, rounded};
  g_heap->count -= 1;
  g_heap->limit -= 8;
  const s32 left = g_heap->limit - (offset + rounded);
  if (left < g_heap->lowwater) g_heap->lowwater = left;
  return g_heap->base + offset;
}

// Matches only the exact address of a block in use; null and unknown addresses are ignored.
void SNDMEMI_free(void* p) {
  if (!g_heap || !p) return;
  const s64 offset = static_cast<u8*>(p) - g_heap->base;
  const s32 n = -g_heap->count;
  for (s32 k = 0; k < n; ++k) {
    if (Rec(-k).offset != offset) continue;
    // Closes the hole so the records stay contiguous and sorted; freeing the last record moves
    // nothing.
    for (s32 j = -k; j > -(n - 1); --j) Rec(j) = Rec(j - 1);
    g_heap->count += 1;
    g_heap->limit += 8;
    return;
  }
}

// Peak use in percent. With a size of 1024, one 100-byte request takes 112 bytes, the limit falls
// from 977 to 969 and the low water becomes 857, so the result is 167 * 100 / 1024 = 16.
s32 SNDMEM_gethighwater() {
  if (!g_heap || g_heap->size <= 0) return 0;
  return s32((s64(g_heap->size) - g_heap->lowwater) * 100 / g_heap->size);
}

s32 SNDMEMI_restore() {
  // The peak is read from the header, so this must happen before the pointer is dropped.
  const s32 peak = SNDMEM_gethighwater();
  g_heap = nullptr;
  return peak;
}

s32 SNDmemlimits(s32 base, s32 end) {
  SNDSYS_entercritical();
  const s32 r = SNDPLATFORM_memlimits(base, end);
  SNDSYS_leavecritical();
  return r;
}

// ---- copy ------------------------------------------------------------------

namespace Snd::Util {

// Chooses the widest unit the alignment difference allows; forward only.
void MemCpy(void* dst, const void* src, s32 length) {
  if (length <= 0 || dst == src) return;
  u8* d = static_cast<u8*>(dst);
  const u8* s = static_cast<const u8*>(src);
  const uintptr_t diff = (reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s)) & 3;
  auto bytes = [&](s32 n) {
    for (s32 i = 0; i < n; ++i) *d++ = *s++;
    length -= n;
  };
  // With an odd difference the two pointers are never even together, so only single bytes will do.
  if (diff & 1) {
    while (length >= 4) bytes(4);
    bytes(length);
    return;
  }
  // Here one leading byte at most makes both pointers even, but they never share a 4-byte
  // boundary.
  if (diff == 2) {
    if (reinterpret_cast<uintptr_t>(s) & 1) bytes(1);
    while (length >= 8) {
      std::memcpy(d, s, 8);
      d += 8, s += 8, length -= 8;
    }
    while (length >= 2) {
      std::memcpy(d, s, 2);
      d += 2, s += 2, length -= 2;
    }
    bytes(length);
    return;
  }
  // Equal alignment: up to 3 bytes bring both pointers to a 4-byte boundary. For 20 bytes from an
  // address ending in 1, the steps are 1, 2, 16 and 1.
  if ((reinterpret_cast<uintptr_t>(s) & 1) && length > 0) bytes(1);
  if ((reinterpret_cast<uintptr_t>(s) & 2) && length >= 2) {
    std::memcpy(d, s, 2);
    d += 2, s += 2, length -= 2;
  }
  while (length >= 16) {
    std::memcpy(d, s, 16);
    d += 16, s += 16, length -= 16;
  }
  while (length >= 4) {
    std::memcpy(d, s, 4);
    d += 4, s += 4, length -= 4;
  }
  if (length >= 2) {
    std::memcpy(d, s, 2);
    d += 2, s += 2, length -= 2;
  }
  bytes(length);
}

}  // namespace Snd::Util

namespace Snd::Coda {
MemCpyFn gpMemCpy = nullptr;
void System::SetMemCpy(MemCpyFn fn) { gpMemCpy = fn; }
}  // namespace Snd::Coda

// ---- auxiliary-RAM pool ------------------------------------------------------
// Addresses and sizes in 32-byte units; a sorted table of the blocks in use.

namespace {
struct AramBlock {
  u32 start, size;
};
struct AramState {
  u16 count, capacity;
  // The window: winstart is its first unit, winend is one past its last.
  u32 winstart, winend;
  AramBlock* blocks;
};
AramState sndaram{};
}  // namespace

s32 SNDARAM_init(u32 capacity) {
  SNDSYS_entercritical();
  sndaram.blocks = static_cast<AramBlock*>(SNDMEMI_allocz(s32(capacity * sizeof(AramBlock))));
  s32 r = 0;
  if (sndaram.blocks) {
    std::memset(sndaram.blocks, 0, capacity * sizeof(AramBlock));
    sndaram.capacity = u16(capacity);
  } else {
    sndaram.capacity = 0;
    r = SND_ERR_NOVOICE;
  }
  sndaram.count = 0;
  SNDSYS_leavecritical();
  return r;
}

void SNDARAM_setpool(u32 base, u32 size) {
  // Unit 0 stays out of the pool because SNDARAM_alloc returns 0 for failure. The start rounds up
  // and the end down: base 0 with 1024 bytes gives units 1 to 31.
  const u32 b = base < 32 ? 32 : base;
  sndaram.winstart = (b + 31) / 32;
  sndaram.winend = u32((u64(base) + size) / 32);
}

void SNDARAM_constrain(u32* start, s32* size) {
  if (*start < sndaram.winstart) {
    *size -= s32(sndaram.winstart - *start);
    *start = sndaram.winstart;
  }
  if (s64(*start) + *size > s64(sndaram.winend)) *size = s32(s64(sndaram.winend) - *start);
}

u32 SNDARAM_alloc(u32 bytes) {
  if (!sndaram.blocks || sndaram.count >= sndaram.capacity) return 0;
  const u32 units = u32((u64(bytes) + 31) / 32);
  s32 at = -1;
  u32 start = 0;
  for (u32 i = 0; i < sndaram.count && at < 0; ++i) {
    u32 from = i == 0 ? sndaram.winstart : sndaram.blocks[i - 1].start + sndaram.blocks[i - 1].size;
    const u32 to = sndaram.blocks[i].start;
    s32 gap = s32(s64(to) - from);
    // The window may have been moved up past the first block, as SNDARAM_setpool leaves the table
    // alone.
    if (gap < 0) continue;
    SNDARAM_constrain(&from, &gap);
    if (gap > 0 && u32(gap) >= units) {
      at = s32(i);
      start = from;
    }
  }
  if (at < 0) {
    u32 from = sndaram.count == 0 ? sndaram.winstart
                                  : sndaram.blocks[sndaram.count - 1].start + sndaram.blocks[sndaram.count - 1].size;
    s32 gap = s32(s64(sndaram.winend) - from);
    SNDARAM_constrain(&from, &gap);
    // The sign is tested first, since a negative gap cast to u32 would look huge.
    if (gap < 0 || units > u32(gap)) return 0;
    at = sndaram.count;
    start = from;
  } else {
    // Moves from the end so no entry is overwritten; the capacity test at the top ensures room for
    // one more.
    for (s32 j = sndaram.count; j > at; --j) sndaram.blocks[j] = sndaram.blocks[j - 1];
  }
  sndaram.blocks[at] = {start, units};
  ++sndaram.count;
  return start * 32;
}

void SNDARAM_free(u32 address) {
  if (!sndaram.blocks) return;
  const u32 unit = address / 32;
  for (u32 i = 0; i < sndaram.count; ++i) {
    if (sndaram.blocks[i].start != unit) continue;
    for (u32 j = i; j + 1 < sndaram.count; ++j) sndaram.blocks[j] = sndaram.blocks[j + 1];
    --sndaram.count;
    return;
  }
}

void SNDARAM_restore() {
  SNDSYS_entercritical();
  if (sndaram.blocks) SNDMEMI_free(sndaram.blocks);
  // The window is cleared too, so a new start needs SNDARAM_setpool again.
  sndaram = AramState{};
  SNDSYS_leavecritical();
}
