// The engine a car picture needs: heaps, maths, the model, texture and
// material layers, the shaders and the sample disc's cardata.dat in resource
// slot 2. Shared by the car golden tests.
#pragma once
#include <gtest/gtest.h>

#include "Source/Common/AuxRam/auxram.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/shaders.h"
#include "platform/dvd.h"
#include "platform/gx.h"
#include "platform/memmap.h"
#include "support/engine_state.h"

// Brings the engine up with a main heap of `mainHeapSize` bytes; gives the
// graphics FIFO (0x10000 bytes). Call with ASSERT_NO_FATAL_FAILURE.
inline void CarGoldEngineUp(u32 mainHeapSize, u8** fifo) {
  MemInitParms_t mp{};
  MemInit(&mp);
  static MemHeapDef_t main = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0, 256, 10};
  main.HeapSize = mainHeapSize;
  ASSERT_EQ(MemInitHeap(&main), 0u);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  const u32 first = AuxRamInit();
  MemInitExternHeap(MEM_HEAP_AUXRAM, MEM_HEAP_MAIN, first + 256, 0x400000, 128, 32);
  MathInit();
  ASSERT_EQ(MatInit(3), 0u);
  ASSERT_EQ(MatNewStack(2, 16), 0u);
  MatSetStack(2);
  *fifo = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, 0x10000, MEM_FLAG_ALIGN32, 0));
  GXInit(*fifo, 0x10000);
  TMModelInit(17);
  TMTexLibRegistryInit(16);
  TMTexLibRegistryReset();
  TMRenderInit();
  TMMaterialListInit(400);
  const u32 pools[9] = {0, 200, 0, 200, 200, 0, 200, 200, 200};
  TMMaterialInit(pools);
  ShadersInit();
  PlatDvdSetRoot(TestDiscRoot());
  ASSERT_EQ(TestFilesUp(16), 0u);
  ResInit(8);
  ResManInit();
  ResManOpenResource(2, "cardata.dat");
  ASSERT_NE(ResManGetResource(2), nullptr) << "the sample disc's cardata.dat";
}

// Takes down what CarGoldEngineUp brought up.
inline void CarGoldEngineDown() {
  ResManCloseResource(2);
  ResShutdown();
  TestFlowLeftoversDown();
  ShadersShutdown();
  TMMaterialShutdown();
  TMMaterialListShutdown();
  TMRenderShutdown();
  TMTexLibRegistryShutdown();
  TMModelShutdown();
  MatShutdown();
  MathShutdown();
  MemShutdown();
}
