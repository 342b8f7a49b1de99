// Shared set-up of the input tests: the main heap, empty host ports, and the
// peripheral manager with the game's parameters and both drivers.
#pragma once
#include <gtest/gtest.h>

#include "Source/Common/Input/context.h"
#include "Source/Common/Input/periph.h"
#include "Source/Common/Input/remap.h"
#include "Source/Common/Memory/mem.h"
#include "Source/NGC/Input/lgwheel.h"
#include "Source/NGC/Input/llperiph.h"
#include "platform/input.h"
#include "platform/memmap.h"

class InputEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    MemInit(nullptr);
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x200000, 128, 10};
    MemInitHeap(&kMain);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
  }
  static void TearDownTestSuite() { MemShutdown(); }
  void SetUp() override {
    PlatInputReset();
    LGReset();
  }
  void TearDown() override {
    if (PerIsActive()) PerShutdown();
    LGReset();
    PlatInputReset();
  }
  static u32 Seq(u32) { return 7; }
  // Starts the manager (after the test plugged what it wants in).
  void StartManager() {
    LGInit();
    static const PerDriverStruct_t* const drivers[] = {&PerDriver_LGWheelDriver, &PerDriver_JoyDriver, nullptr};
    static PerInitParms_t parms;
    parms = {4, 16, 16, Seq, drivers, nullptr};
    ASSERT_EQ(PerInit(&parms), 0u);
  }
  // One retrace's pad reading with a given (already clamped) record on port 0.
  static void PadReads(const PADStatus& s, u32 port = 0) {
    std::memset(padStatus, 0, sizeof padStatus);
    for (PADStatus& p : padStatus) p.err = PAD_ERR_NO_CONTROLLER;
    padStatus[port] = s;
  }
  static const s8* Axes(u32 device) { return PerDataAxes(PerGetDevicePacket(device)); }
};
