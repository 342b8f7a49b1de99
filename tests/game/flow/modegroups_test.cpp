// Mode-group rules that need no running flow: the speed-zone exit, the
// career's front-end series and the start-up check of the stage changes the
// game makes against the transition tables.
#include <gtest/gtest.h>

#include "ui/customcar/bakeable.h"

#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "game/flow/fggroups.h"
#include "game/flow/gsflow.h"
#include "game/modes/career.h"
#include "game/modes/scenario.h"
#include "game/modes/szscenario.h"
#include "game/time/gametime.h"
#include "platform/memmap.h"
#include "ui/screens/createadriver.h"

namespace {

class ModeGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    AbsentResetAll();
    AbsentClearAnswers();
  }
  void TearDown() override {
    AbsentClearAnswers();
    gameData = GameData_t{};
  }
};

// Either end of the scenario counts, and the exit time is read on the game
// clock alone.
TEST_F(ModeGroups, SpeedZoneLeavesOnceItsScenarioIsOverAndTheExitTimeHasPassed) {
  struct Case {
    const char* what;
    u32 finished, endNow, exitTime, gameTime;
    bool leaves;
  } cases[] = {
      {"running", 0, 0, 0, 10000, false},
      {"finished, exit time passed", 1, 0, 9000, 9001, true},
      {"finished, exit time not yet", 1, 0, 9000, 9000, false},
      {"ended at once, exit time passed", 0, 1, 9000, 12000, true},
      {"both", 1, 1, 100, 101, true},
      {"ended at once, before its exit time", 0, 1, 9000, 500, false},
  };
  SZScenarioC scenario;
  for (const Case& c : cases) {
    scenario.m_bFinished = u8(c.finished);
    scenario.m_bEndImmediately = u8(c.endNow);
    scenario.SetExitTime(c.exitTime);
    gameData.uTime = c.gameTime;
    EXPECT_EQ(SpeedZoneShouldExit(&scenario), c.leaves) << c.what;
  }
  // No scenario loaded: nothing to leave.
  gameData.uTime = 100000;
  EXPECT_FALSE(SpeedZoneShouldExit(nullptr));
}

TEST_F(ModeGroups, CareerFrontEndSeriesIsKeptAndPassedToTheScreens) {
  for (s32 series : {3, 0, 4}) {
    CareerSetFESeries(series);
    EXPECT_EQ(CareerGetFESeries(), series);
    EXPECT_EQ(_CreateADriverGetInfo()->series, u32(series));
    EXPECT_EQ(_CreateADriverGetInfo()->seriesSet, 1);
    EXPECT_EQ(BakeableCarC::GetSeriesAll(), series);
  }
}

}  // namespace

namespace {
std::vector<std::string> g_lines;
void Capture(const char* line) { g_lines.push_back(line); }

// Every change the game queues is in its group's table, the three the race
// group makes besides its catalogue among them: the weekend going on from the
// victory-lane quit, the demo ended during its intro, and start pressed in the
// celebration.
TEST(QueuedChanges, EveryChangeTheGameMakesIsInItsTable) {
  MemInit(nullptr);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 128, 10};
  ASSERT_EQ(MemInitHeap(&kMain), 0u);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  GSFlowManagerC manager;
  manager.Init();
  g_lines.clear();
  GSSetLogFunc(Capture);
  EXPECT_EQ(GSCheckQueuedTransitions(manager), 0u);
  GSSetLogFunc(nullptr);
  FlowGroupC* race = manager.GetGroup(FG_RACE);
  ASSERT_NE(race, nullptr);
  const int kAdded[][2] = {{45, 18}, {26, 47}, {41, 24}};
  for (const auto& t : kAdded) EXPECT_TRUE(GSTransitionListed(race->GSGetTransitionList(), t[0], t[1])) << t[0] << " -> " << t[1];
  manager.Shutdown();
  MemShutdown();
  EXPECT_TRUE(g_lines.empty()) << g_lines.front();
}
}  // namespace
