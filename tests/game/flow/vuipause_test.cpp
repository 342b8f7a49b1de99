// The interface's pause hand-over read from the running game: the race
// group, the interface's stage, the race type and the pit manager's popups.
#include <gtest/gtest.h>

#include "support/engine_state.h"
#include "flow_down.h"

#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "game/flow/fmmodules.h"
#include "game/race/pitmanager.h"
#include "game/race/racestate.h"
#include "platform/memmap.h"
#include "ui/host/vui.h"

namespace {

class VuiPause : public ::testing::Test {
 protected:
  // The interface's pools take about 1.5 MB of the main heap.
  static void SetUpTestSuite() { TestMainHeapUp(0x800000); }
  static void TearDownTestSuite() { MemShutdown(); }
  void SetUp() override {
    TestUseEmptyDisc();
    AbsentResetAll();
    flowManager.Init();
  }
  void TearDown() override {
    PitManagerInit();
    TestFlowDown();
  }
};

TEST_F(VuiPause, StartGoesToTheRaceWhileAPitPopupWaits) {
  PitManagerInit();
  EXPECT_FALSE(VuiPauseState().raceStarted);
  flowManager.StartGroup(FG_RACE, FS_RACE_RACE);
  RSStartRaceType(RS_RACETYPE_RACE);
  RSTransition();
  ASSERT_EQ(RSGetRaceType(), RS_RACETYPE_RACE);
  VuiPauseStateT s = VuiPauseState();
  EXPECT_TRUE(s.raceStarted);
  EXPECT_FALSE(s.pitPopupPending);
  EXPECT_FALSE(VuiStartPausesRace(0, 1.0f, s));
  // Player 1's pit options come up: Start pauses the race.
  PitManagerLoadPitOptions(1);
  s = VuiPauseState();
  EXPECT_TRUE(s.pitPopupPending);
  EXPECT_TRUE(VuiStartPausesRace(0, 1.0f, s));
  // ... but not while the interface shows the pause already.
  flowManager.StartGroup(FG_INTERFACE, FS_INTERFACE_PAUSE);
  ASSERT_EQ(flowManager.GetActiveStage(FG_INTERFACE), FS_INTERFACE_PAUSE);
  EXPECT_TRUE(VuiPauseState().interfacePaused);
  EXPECT_FALSE(VuiStartPausesRace(0, 1.0f, VuiPauseState()));
}

}  // namespace
