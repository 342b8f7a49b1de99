// PROVISIONAL heap manager: a small stand-in with the final interface so that
// other modules can build and test before the real heap manager lands.
// The heap-manager work replaces this file whole.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "platform/memmap.h"

namespace {

// Marks a live header. MemFree clears it, so freeing the same block again before its space is
// reused gives MEM_ERR_BAD_ADDRESS.
constexpr u32 kMagic = 0x4D454D31;  // "MEM1"

// Sits directly before the user address. size runs from the user address to the end of the region,
// so it can exceed the request; regionStart lets MemFree give back the alignment padding too.
struct Hdr {
  u32 magic;
  u32 size;
  u32 heap;
  u32 regionStart;
};

// Covers [head, tail). Space from bump upward has not been handed out yet; below it a region is
// either live or listed in freeRegions, where neighbours are not merged.
struct Heap {
  u32 id;
  u32 head, tail, bump, minAlign;
  char label[16];
  std::vector<std::pair<u32, u32>> freeRegions;  // (start, length)
};

// Recursive because MemInit calls MemInitHeap, which can call MemHAllocMem, and each takes the
// lock again.
std::recursive_mutex g_lock;
std::vector<Heap> g_heaps;
u32 g_default = 0;

// Id 0 stands for the default heap and all ones for heap 1. The returned pointer goes stale once
// g_heaps gains or loses an element.
Heap* FindById(u32 id) {
  if (id == 0) id = g_default;
  if (id == 0xFFFFFFFFu) id = 1;
  for (auto& h : g_heaps)
    if (h.id == id) return &h;
  return nullptr;
}
Heap* FindByAddr(u32 a) {
  for (auto& h : g_heaps)
    if (a >= h.head && a < h.tail) return &h;
  return nullptr;
}
u32 AlignOf(u32 flags, u32 minAlign) {
  u32 a = 16;
  // Tested from the largest down, so flags 0x60 give 64, not 32.
  if (flags & 0x100) a = 256;
  else if (flags & 0x80) a = 128;
  else if (flags & 0x40) a = 64;
  else if (flags & 0x20) a = 32;
  return std::max(a, minAlign);
}

}  // namespace

u32 MemInit(const MemInitParms_t* parms) {
  plat::MemMapInit();
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_heaps.clear();
  g_default = 0;
  if (parms && parms->pMainHeapDef) return MemInitHeap(parms->pMainHeapDef);
  return 0;
}
u32 MemShutdown() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_heaps.clear();
  g_default = 0;
  return 0;
}
u32 MemInitHeap(const MemHeapDef_t* def) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  // Id 0 is let through because FindById would turn it into the default heap and report a clash.
  if (FindById(def->HeapID) && def->HeapID != 0) return MEM_ERR_ID_IN_USE;
  u32 addr = def->HeapAddr;
  // An address below 0x10000 is tried as a heap id first; if it names one, the new heap's range is
  // a block allocated from that parent.
  if (Heap* parent = (addr < 0x10000u ? FindById(addr) : nullptr)) {
    (void)parent;
    void* p = MemHAllocMem(addr, def->HeapSize, 0, 0);
    if (!p) return MEM_ERR_BAD_ADDRESS;
    addr = plat::MemMapAddr(p);
  }
  if ((addr & 15) || def->HeapSize < 256) return MEM_ERR_BAD_ADDRESS;
  Heap h{};
  h.id = def->HeapID;
  h.head = addr;
  h.tail = addr + def->HeapSize;
  h.bump = addr;
  // Rounds up to a multiple of 16, with 16 as the floor: 0 gives 16 and 20 gives 32.
  h.minAlign = std::max<u32>(16, (def->BlockAlign + 15u) & ~15u);
  g_heaps.push_back(h);
  if (g_default == 0) g_default = def->HeapID;
  return 0;
}
// Ids are compared as stored, so 0 does not mean the default heap here. An unknown id also returns
// 0.
u32 MemShutdownHeap(u32 ident) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (ident == 0xFFFFFFFFu) {
    g_heaps.clear();
    return 0;
  }
  g_heaps.erase(std::remove_if(g_heaps.begin(), g_heaps.end(), [&](const Heap& h) { return h.id == ident; }),
                g_heaps.end());
  return 0;
}
void* MemCustomHeap(u32, u32, u32, u32, u32, const MemHookT*) { return nullptr; }

void* MemHAllocMem(u32 ident, u32 size, u32 flags, u32 alignOffset) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  Heap* h = FindById(ident);
  if (!h) return nullptr;
  if (size == 0) size = 1;
  u32 align = AlignOf(flags, h->minAlign);
  // Leaves room for the header, then aligns user + alignOffset rather than user itself. With start
  // 0x1000, align 32 and offset 4, user begins at 0x1014 and becomes 0x1020 - 4 = 0x101C. Returns
  // 0 when the block does not fit.
  auto place = [&](u32 start, u32 end) -> u32 {
    u64 user = u64(start) + sizeof(Hdr) + alignOffset;
    user = (user + align - 1) / align * align - alignOffset;
    if (user + size > end) return 0;
    return u32(user);
  };
  for (size_t i = 0; i < h->freeRegions.size(); ++i) {
    auto [s, len] = h->freeRegions[i];
    // First fit, and the region is taken whole: 8 bytes from a 0x100-byte region at 0x1000 get
    // user 0x1010 and a recorded size of 0xF0. s and len are copies, so they outlive the erase.
    if (u32 user = place(s, s + len)) {
      h->freeRegions.erase(h->freeRegions.begin() + long(i));
      Hdr* hd = reinterpret_cast<Hdr*>(plat::MemMapPtr(user - sizeof(Hdr)));
      *hd = {kMagic, len - (user - s), h->id, s};
      return plat::MemMapPtr(user);
    }
  }
  u32 user = place(h->bump, h->tail);
  if (!user) return nullptr;
  // Rounding keeps bump on a 16-byte boundary: user 0x1010 with size 20 ends at 0x1030, recorded
  // as 32 bytes.
  u32 end = (user + size + 15u) & ~15u;
  Hdr* hd = reinterpret_cast<Hdr*>(plat::MemMapPtr(user - sizeof(Hdr)));
  *hd = {kMagic, end - user, h->id, h->bump};
  h->bump = end;
  return plat::MemMapPtr(user);
}
void* MemAllocMem(u32 size, u32 flags, u32 alignOffset) { return MemHAllocMem(0, size, flags, alignOffset); }

u32 MemFree(void* addr) {
  if (!addr) return 0;
  std::lock_guard<std::recursive_mutex> g(g_lock);
  Heap* h = FindByAddr(plat::MemMapAddr(addr));
  if (!h) return 0;
  Hdr* hd = reinterpret_cast<Hdr*>(static_cast<u8*>(addr) - sizeof(Hdr));
  if (hd->magic != kMagic) return MEM_ERR_BAD_ADDRESS;
  hd->magic = 0;
  u32 user = plat::MemMapAddr(addr);
  h->freeRegions.push_back({hd->regionStart, user + hd->size - hd->regionStart});
  return 0;
}
// Unlike C realloc, a null addr yields null. A block whose recorded size already suffices stays in
// place, and when growth fails the old block is freed as well, so the caller must drop it.
void* MemHReallocMem(u32 ident, void* addr, u32 newSize, u32 flags, u32 alignOffset) {
  if (!addr) return nullptr;
  u32 old = MemGetSizeByAddr(0, addr);
  if (old >= newSize) return addr;
  void* n = MemHAllocMem(ident, newSize, flags, alignOffset);
  if (!n) {
    MemFree(addr);
    return nullptr;
  }
  std::memcpy(n, addr, old);
  MemFree(addr);
  return n;
}
void* MemReallocMem(void* addr, u32 newSize, u32 flags, u32 alignOffset) {
  return MemHReallocMem(0, addr, newSize, flags, alignOffset);
}
u32 MemGetSizeByAddr(u32, const void* addr) {
  const Hdr* hd = reinterpret_cast<const Hdr*>(static_cast<const u8*>(addr) - sizeof(Hdr));
  return hd->magic == kMagic ? hd->size : 0;
}
// Counts only the untouched space above bump, not freeRegions; the next header and padding also
// come out of it.
u32 MemGetLargestFree(u32 ident) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  Heap* h = FindById(ident);
  return h ? h->tail - h->bump : 0;
}
u32 MemHeapActive(u32 ident) { return FindById(ident) ? 1 : 0; }
u32 MemFindUnusedHeap() {
  // id & (id - 1) is zero for powers of two, so the candidates run 3, 5, 6, 7, 9.
  for (u32 id = 3;; ++id)
    if ((id & (id - 1)) && !FindById(id)) return id;
}
u32 MemSetDefaultHeap(u32 ident) {
  g_default = ident;
  return 0;
}
void MemCopy(void* dst, const void* src, s32 size) {
  // A negative size must not reach size_t, where it would become huge.
  if (size > 0) std::memmove(dst, src, size_t(size));
}
void MemSetGroupLabel(u32 ident, const char* text) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  for (auto& h : g_heaps) {
    if (ident == 0xFFFFFFFFu || h.id == ident) {
      std::snprintf(h.label, sizeof h.label, "%.15s", text ? text : "");
    }
  }
}
void MemPushGroupLabel(u32) {}
void MemPopGroupLabel(u32) {}
void MemGetGroupLabelByAddr(const void*, char* out, u32 maxLen) {
  if (maxLen) out[0] = 0;
}
void MemDebugSetup(u32, MemPrintFunc) {}
u32 MemCheckSentinelAll(u32) { return 0; }
u32 MemCheckSentinel(u32, const void*) { return 0; }
void MemHeapBreakdown(u32, u32, const char*) {}
u32 MemGetMemLL(u32) { return 0; }
void MemFreeMemLL(u32) {}
// Repeats the pattern with its high byte first: fillSize 2 and value 0x1234 write 12 34 12 34.
// Above 4, fillValue is the address of the pattern bytes. Sizes 0 and 3 write nothing.
u32 MemFill(void* buffer, u32 bufferSize, uintptr_t fillValue, u32 fillSize) {
  u8* b = static_cast<u8*>(buffer);
  for (u32 i = 0; i < bufferSize; ++i) {
    switch (fillSize) {
      case 1: b[i] = u8(fillValue); break;
      case 2: b[i] = u8(fillValue >> (8 * (1 - i % 2))); break;
      case 4: b[i] = u8(fillValue >> (8 * (3 - i % 4))); break;
      default:
        if (fillSize > 4) b[i] = reinterpret_cast<const u8*>(fillValue)[i % fillSize];
        break;
    }
  }
  return 0;
}
u32 MemInitExternHeap(u32, u32, u32, u32, u32, u32) { return 0; }
u32 AuxRamInit() { return 0x4000; }
void AuxRamUpload(u32 aramAddr, const void* mainAddr, u32 length) {
  std::memcpy(plat::AuxRamBuffer() + aramAddr, mainAddr, length);
}
void AuxRamDownload(void* mainAddr, u32 aramAddr, u32 length) {
  std::memcpy(mainAddr, plat::AuxRamBuffer() + aramAddr, length);
}

void* operator new(std::size_t size, u32 flags) { return MemAllocMem(u32(size), flags, 0); }
void* operator new[](std::size_t size, u32 flags) { return MemAllocMem(u32(size), flags, 0); }
void* operator new(std::size_t size, u32 heapId, u32 flags) { return MemHAllocMem(heapId, u32(size), flags, 0); }
void* operator new[](std::size_t size, u32 heapId, u32 flags) {
  return MemHAllocMem(heapId, u32(size), flags, 0);
}
