// Shared set-up of the car-render tests: heaps, auxiliary RAM, maths and the
// matrix stack, and a field of car records owned by the test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "Source/Common/AuxRam/auxram.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/flow/gamemanager.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "platform/memmap.h"

// Brings up the engine parts the car-render tests need, in order of dependence: memory, auxiliary
// RAM, maths and matrices. It then points the global car list at records owned by the fixture.
// Derived fixtures call this SetUp first and this TearDown last, so their own parts go while the
// heaps still exist.
class CarRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AbsentResetAll();
    AbsentClearAnswers();
    _gmData = GameManagerData_t{};
    MemInitParms_t mp{};
    MemInit(&mp);
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0xA00000, 256, 10};
    ASSERT_EQ(MemInitHeap(&kMain), 0u);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    const u32 first = AuxRamInit();
    MemInitExternHeap(MEM_HEAP_AUXRAM, MEM_HEAP_MAIN, first + 256, 0x400000, 128, 32);
    MathInit();
    ASSERT_EQ(MatInit(3), 0u);
    ASSERT_EQ(MatNewStack(2, 16), 0u);
    MatSetStack(2);
    std::memset(m_cars, 0, sizeof m_cars);
    std::memset(m_phys, 0, sizeof m_phys);
    for (s32 i = 0; i < CAR_MAX; ++i) {
      m_cars[i].iCarIndex = i;
      m_cars[i].cPlayerIndex = CAR_PLAYER_AI;
      m_cars[i].pPhysObj = &m_phys[i];
      MatMakeUnitMatrix(&m_phys[i].mOrientation);
      // Zero would be a real slot, so the cleared record needs an explicit "none".
      m_cars[i].render.uPaletteSlot = CAROBJ_NO_SLOT;
    }
    cars = m_cars;
    for (Car_t*& p : gPlayerCars) p = nullptr;
    // A failed ASSERT returns before this line but TearDown still runs, and then skips the
    // shutdowns.
    m_up = true;
  }
  void TearDown() override {
    cars = nullptr;
    for (Car_t*& p : gPlayerCars) p = nullptr;
    if (!m_up) return;
    MatShutdown();
    MathShutdown();
    MemShutdown();
    AbsentClearAnswers();
    AbsentResetAll();
  }
  // The first `players` cars become players 0, 1 and so on; the others keep the computer index
  // from SetUp.
  void Field(s32 n, s32 players = 0) {
    _gmData.numCars = s8(n);
    _gmData.numPlayers = s8(players);
    _gmData.numPlayersLocal = s8(players);
    for (s32 p = 0; p < players; ++p) {
      m_cars[p].cPlayerIndex = s8(p);
      gPlayerCars[p] = &m_cars[p];
    }
  }
  Car_t m_cars[CAR_MAX];
  PhysObj_t m_phys[CAR_MAX];
  bool m_up = false;
};
