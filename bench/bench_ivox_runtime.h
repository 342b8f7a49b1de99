// The vector-UI runtime on an engine heap, as the host layer runs it, for
// the runtime's benchmarks: up for the life of the object.
#pragma once
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "platform/memmap.h"
#include "ui/runtime/ivox.h"

namespace benchivox {

constexpr u32 kHeapId = 0x40;

inline void* Alloc(unsigned int size) { return MemHAllocMem(kHeapId, size, 0, 0); }
inline void Free(void* p) { MemFree(p); }
inline void FreeSize(void* p, unsigned int) { MemFree(p); }

struct RuntimeUp {
  RuntimeUp() {
    plat::MemMapInit();
    MemInit(nullptr);
    MemDebugSetup(0, nullptr);
    MemHeapDef_t def{};
    std::memcpy(def.HeapName, "BENCH", 6);
    def.HeapID = kHeapId;
    def.HeapAddr = plat::kMainRamBase;
    def.HeapSize = plat::kMainRamSize;
    def.BlockAlign = 16;
    MemInitHeap(&def);
    gIvoxFuncs.pfnMemAlloc = Alloc;
    gIvoxFuncs.pfnMemFree = Free;
    gIvoxFuncs.pfnMemFreeSize = FreeSize;
    IvoxInitialize(nullptr);
  }
  ~RuntimeUp() {
    IvoxShutdown(0);
    MemShutdown();
  }
};

}  // namespace benchivox
