// A main heap (id 1) for tests of modules that allocate.
#pragma once
#include <gtest/gtest.h>

#include "Source/Common/Memory/mem.h"
#include "platform/memmap.h"

inline void StartTestHeaps() {
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {{'M', 'A', 'I', 'N'}, MEM_HEAP_MAIN, plat::kMainRamBase, 0x800000u, 32, 0};
  MemInitParms_t parms{};
  parms.pMainHeapDef = &kMain;
  ASSERT_EQ(MemInit(&parms), 0u);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
}

inline void StopTestHeaps() { MemShutdown(); }
