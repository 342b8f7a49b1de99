// External heap: a custom heap over memory the processor cannot address (the
// auxiliary RAM), described by a compact map kept in main memory.
//
// The map lists the range from uAddrBase upward without gaps, in address
// order: a block size with bit 31 set for a free block; 0xFFFFFFFF ends it.
#include <cstring>

#include "Source/Common/Memory/mem_local.h"

namespace {

constexpr u32 kFree = 0x80000000u;
constexpr u32 kEnd = 0xFFFFFFFFu;

inline MemExternHeapT* Ext(void* state) { return static_cast<MemExternHeapT*>(state); }
inline u32 SizeOf(u32 entry) { return entry & ~kFree; }

// Index of the entry that starts at addr, or -1.
s32 EntryAt(const MemExternHeapT* x, u32 addr) {
  // Without this test the subtraction below would wrap.
  if (addr < x->uAddrBase) return -1;
  u32 rel = addr - x->uAddrBase;
  u32 i = 0;
  for (; rel != 0; ++i) {
    if (i + 1 >= x->uSlotsCur || x->pMemMap[i] == kEnd) return -1;
    u32 s = SizeOf(x->pMemMap[i]);
    // The address lies inside this block, not at its start. With blocks of 0x100 and 0x200, offset
    // 0x100 gives index 1 while offset 0x80 ends here.
    if (s > rel) return -1;
    rel -= s;
  }
  return x->pMemMap[i] == kEnd ? -1 : s32(i);
}

s32 ExtDestroyHeap(void*) { return 0; }
s32 ExtDisplayHeap(void*, u32, MemPrintFunc) { return 0; }

s32 ExtVerifyHeap(void* state, MemPrintFunc) {
  MemExternHeapT* x = Ext(state);
  // 64 bits wide, so that damaged entries cannot wrap round to the expected total.
  u64 sum = 0;
  u32 i = 0;
  for (; i < x->uSlotsMax && x->pMemMap[i] != kEnd; ++i) sum += SizeOf(x->pMemMap[i]);
  if (sum != x->uAddrSize || i >= x->uSlotsMax) {
    MemHeapBreakdown(x->Ident, 32, "MEMEXTERN: memory map corrupted");
    return -1;
  }
  return 0;
}

s32 ExtVerifyAddr(void* state, u32 addr, MemPrintFunc) {
  MemExternHeapT* x = Ext(state);
  s32 i = EntryAt(x, addr);
  return i >= 0 && !(x->pMemMap[i] & kFree) ? 0 : -1;
}

// Kind 1 is the total free space, possibly in pieces; kind 3 is the largest single free block, or
// 0 if there is none.
s32 ExtHeapInfo(void* state, s32 kind) {
  MemExternHeapT* x = Ext(state);
  switch (kind) {
    case 1:
      return s32(x->uAddrSize - x->uUsedBytesCur);
    case 2:
      return s32(x->uUsedBytesCur);
    case 3: {
      // As unsigned numbers every free entry ranks above every used one.
      u32 best = 0;
      for (u32 i = 0; x->pMemMap[i] != kEnd; ++i)
        if (x->pMemMap[i] > best) best = x->pMemMap[i];
      return (best & kFree) ? s32(SizeOf(best)) : 0;
    }
    default:
      return -1;
  }
}

// Best fit: takes the smallest free block that holds the rounded size, the lowest address winning
// a tie. Returns 0 when none fits.
u32 ExtAlloc(void* state, u32 size, u32, const char*, const char*, const char*, s32) {
  MemExternHeapT* x = Ext(state);
  u32* map = x->pMemMap;
  // Rounds up to a multiple of uAddrAlign, with size 0 treated as 1: 100 bytes at alignment 32
  // become 128.
  u64 rounded = (u64(size ? size : 1) - 1 + x->uAddrAlign) / x->uAddrAlign * x->uAddrAlign;
  if (rounded >= kFree) return 0;
  u32 key = u32(rounded) | kFree;
  u32 i = 0, off = 0;
  // Used blocks and free ones that are too small all rank below key. The end marker is the largest
  // u32, so it stops the scan without an index test.
  for (; map[i] < key; ++i) off += SizeOf(map[i]);
  if (map[i] == kEnd) return 0;
  u32 best = i, bestOff = off;
  off += SizeOf(map[i]);
  for (u32 j = i + 1; map[j] != kEnd; ++j) {
    if (map[j] >= key && map[j] < map[best]) {
      best = j;
      bestOff = off;
    }
    off += SizeOf(map[j]);
  }
  u32 chosen = SizeOf(map[best]);
  // Splitting needs a spare map slot and a rest of at least 256 bytes: 512 out of 1024 splits,
  // while 800 out of 1024 takes the whole block. The memmove carries the end marker along.
  if (x->uSlotsCur < x->uSlotsMax && chosen - u32(rounded) >= 256) {
    std::memmove(&map[best + 2], &map[best + 1], (x->uSlotsCur - best - 1) * sizeof(u32));
    map[best] = u32(rounded);
    map[best + 1] = (chosen - u32(rounded)) | kFree;
    x->uSlotsCur++;
  } else {
    map[best] = chosen;  // a rest under 256 bytes stays inside the allocation
  }
  x->uUsedCountCur++;
  // Adds the size really taken, the same figure ExtFree later subtracts.
  x->uUsedBytesCur += map[best];
  return x->uAddrBase + bestOff;
}

s32 ExtFree(void* state, u32 addr) {
  MemExternHeapT* x = Ext(state);
  u32* map = x->pMemMap;
  s32 at = EntryAt(x, addr);
  if (at < 0 || (map[at] & kFree)) return -1;
  u32 i = u32(at);
  x->uUsedCountCur--;
  x->uUsedBytesCur -= map[i];
  map[i] |= kFree;
  // The end marker also has bit 31 set, so it must be ruled out before the free test. Merging the
  // next block first lets the previous one absorb both: free 0x100, freed 0x80 and free 0x200
  // become one free 0x380.
  if (map[i + 1] != kEnd && (map[i + 1] & kFree)) {
    map[i] = (SizeOf(map[i]) + SizeOf(map[i + 1])) | kFree;
    map[i + 1] = 0;
  }
  if (i > 0 && (map[i - 1] & kFree)) {
    map[i - 1] = (SizeOf(map[i - 1]) + SizeOf(map[i])) | kFree;
    map[i] = 0;
  }
  // Drop the emptied entries (0 is never a live entry).
  u32 n = 0;
  for (u32 j = 0; map[j] != kEnd; ++j)
    if (map[j]) map[n++] = map[j];
  map[n] = kEnd;
  x->uSlotsCur = n + 1;
  return 0;
}

u32 ExtResize(void*, u32, u32, u32) { return 0; }

s32 ExtSizeof(void* state, u32 addr) {
  MemExternHeapT* x = Ext(state);
  s32 i = EntryAt(x, addr);
  return i >= 0 && !(x->pMemMap[i] & kFree) ? s32(x->pMemMap[i]) : -1;
}

}  // namespace

const MemHookT _Mem_HookList = {ExtDestroyHeap, ExtDisplayHeap, ExtVerifyHeap, ExtVerifyAddr, ExtHeapInfo,
                                ExtAlloc,       ExtFree,        ExtResize,     ExtSizeof};

u32 MemInitExternHeap(u32 heapIdent, u32 hostIdent, u32 addrBase, u32 addrSize, u32 maxBlocks, u32 addrAlign,
                      const MemHeapDef_t* def) {
  // Sizes carry the free flag in bit 31.
  if (addrSize >= kFree || addrSize == 0) return MEM_ERR_BAD_ADDRESS;
  // Each block gets two map slots, with at least 8 blocks assumed: maxBlocks 3 still gives 16
  // slots.
  u32 limit = maxBlocks > 8 ? maxBlocks : 8;
  u32 stateBytes = u32(sizeof(MemExternHeapT)) + 2 * limit * u32(sizeof(u32));
  void* state = MemCustomHeap(heapIdent, hostIdent, addrBase, addrSize, stateBytes, &_Mem_HookList);
  // Null does not say why the heap was refused, so an active heap of that id is taken as the
  // cause.
  if (!state) return MemHeapActive(heapIdent) ? MEM_ERR_ID_IN_USE : MEM_ERR_BAD_ADDRESS;
  std::memset(state, 0, stateBytes);
  MemExternHeapT* x = Ext(state);
  x->Ident = heapIdent;
  x->cAllocStyle = 'b';
  x->uAddrBase = addrBase;
  x->uAddrSize = addrSize;
  // ExtAlloc divides by this, so it must not be zero.
  x->uAddrAlign = addrAlign ? addrAlign : 1;
  // One free block spanning the whole range, plus the end marker, which uSlotsCur counts too.
  x->uSlotsCur = 2;
  x->uSlotsMax = 2 * limit;
  x->pMemMap = reinterpret_cast<u32*>(x + 1);
  x->pMemMap[0] = addrSize | kFree;
  x->pMemMap[1] = kEnd;
  if (def) _MemSetHeapName(heapIdent, def->HeapName);
  return 0;
}
