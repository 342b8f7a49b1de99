// The vector-UI runtime's host for its fuzz targets: an engine heap behind
// the runtime's allocator with a count of live blocks, so a target can
// check that every block went back, and a silent debug print.
#pragma once
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "platform/memmap.h"
#include "ui/runtime/KivString.h"
#include "ui/runtime/ivox.h"

namespace fuzzivox {

constexpr u32 kHeapId = 0x40;
inline long g_live = 0;

inline void* Alloc(unsigned int size) {
  void* p = MemHAllocMem(kHeapId, size, 0, 0);
  if (p) ++g_live;
  return p;
}
inline void Free(void* p) {
  --g_live;
  MemFree(p);
}
inline void FreeSize(void* p, unsigned int) { Free(p); }
inline void Print(const char*, ...) {}

// Memory manager, an 8 MiB heap named `name` and the runtime's callbacks.
inline bool HostUp(const char* name) {
  plat::MemMapInit();
  MemInit(nullptr);
  static MemHeapDef_t def = {"", kHeapId, plat::kMainRamBase + 0x200000, 8u << 20, 16, 10};
  std::strncpy(def.HeapName, name, sizeof def.HeapName - 1);
  MemInitHeap(&def);
  gIvoxFuncs.pfnMemAlloc = Alloc;
  gIvoxFuncs.pfnMemFree = Free;
  gIvoxFuncs.pfnMemFreeSize = FreeSize;
  gIvoxFuncs.pfnDebugPrint = Print;
  KivStringC::sIvoxCallbacks = &gIvoxFuncs;
  return true;
}

}  // namespace fuzzivox
