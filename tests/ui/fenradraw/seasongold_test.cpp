// Golden pictures of the season and career-status screens: the front-end
// root as the disc carries it, driven by pad keys, its season and career
// screens answered by their real handlers on the sample database with a
// season's rows added (three races booked, a trophy won, a retirement).
// Rewritten only with VELTRA_REGEN_UI_GOLDEN=1; review the pictures.
#include <gtest/gtest.h>

#include <string>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/trophymgr.h"
#include "stage_gold.h"
#include "support/db_engine.h"
#include "support/long_tests.h"
#include "ui/host/fenramessage.h"
#include "ui/host/gmhandler.h"
#include "ui/screens/msgseason.h"
#include "vuiproj/vuiproj.h"

namespace fenradraw {
namespace {

std::string RootSource() {
  for (const auto& group : vuiproj::FrontEndGroups())
    for (const std::string& movie : group.second)
      if (movie.find("movie \"screens/temp/loader\"") == 0) return movie;
  return "";
}

// The handlers these screens read; the others answer nothing.
bool Served(u32 handler) {
  for (u32 h : {9u, 12u, 17u, 25u, 26u, 33u, 36u, 62u, 67u, 69u, 101u})
    if (h == handler) return true;
  return false;
}

class SeasonGold : public StageGold {
 protected:
  static void SetUpTestSuite() { ASSERT_FALSE(TestSampleDbImage().empty()); }
  void SetUp() override {
    itf.m_uMaxSwappables = 8;
    itf.m_uMaxLibraries = 17;
    StageGold::SetUp();
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    ASSERT_TRUE(TestSampleDbLoad());
    flowManager.Init();
    Book(3, 0), Book(7, 1), Book(11, 3);
    bDbUseCareerTrophyTable = 1;
    ASSERT_EQ(QDbCompilePerformOp(nullptr, "insert into 'PRTC' set 'DIHT' = 102 and 'RAEY' = 2004 and 'TNOM' = 5 "
                                           "and 'YYAD' = 30"),
              QDB_ERROR_NONE);
    s32 driver = -1, car = -1;
    QDbCompilePerformOp(nullptr, "select 'DIRD' into \x82 and 'DIRC' into \x82 from 'PMRC' where 'DIRC' = 2", &driver,
                        &car);
    SMNumRetiredDrivers = 1;
    SMRetiredDrivers[0] = {driver, car, -1};
    itf.onMessage = [](u32 id, const FenraMessage& in, FenraMessage* out) {
      if (out && Served(id >> 16)) GMHandler(id >> 16, u16(id & 0xFFFF), in, out);
    };
    Project({RootSource()});
    fenra->LoadAnimation("screens/temp/loader", "_level0");
    Run(3);
    Tap(IvoxInputType_PadStart);
  }
  void TearDown() override {
    SMNumRetiredDrivers = 0;
    SMRetiredDrivers[0] = SMRetireeT{};
    bDbUseCareerTrophyTable = 0;
    SeasonScreensRelease();
    CareerScreensRelease();
    StageGold::TearDown();
    flowManager.Shutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
  }
  static void Book(u16 race, u8 week) {
    SeasonAppointmentT a{};
    a.raceId = race, a.sessions = 32, a.week = week, a.day = 6;
    SeasonScheduleC::AddAppointment(&a);
  }
  void Open(int mainRow, int hubRow) {
    for (int i = 0; i < mainRow; ++i) Tap(IvoxInputType_Down);
    Tap(IvoxInputType_PadA);
    for (int i = 0; i < hubRow; ++i) Tap(IvoxInputType_Down);
    Tap(IvoxInputType_PadA);
  }
  void Back() { Tap(IvoxInputType(304)); }
  // From the main menu's Season row: Career, then the career hub's last
  // row, Career Status.
  void OpenStatus() {
    Tap(IvoxInputType_Down);
    Tap(IvoxInputType_PadA);
    for (int i = 0; i < 9; ++i) Tap(IvoxInputType_Down);
    Tap(IvoxInputType_PadA);
  }
};

TEST_F(SeasonGold, CalendarAndCustomSchedule) {
  Open(1, 1);
  EXPECT_GT(Drawn(Golden("fe_season_calendar")), 0u);
  Back();
  Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);
  Golden("fe_season_custom");
}

TEST_F(SeasonGold, PlayoffSetupAndGameStatus) {
  Open(1, 3);
  Golden("fe_season_playoff");
  Back();
  Back();
  OpenStatus();
  Tap(IvoxInputType_PadA);  // Game Status
  Golden("fe_career_status");
}

// Each picture takes seconds under the sanitizers: the other screens are long.
TEST_F(SeasonGold, PlayoffStandingsSimulationAndTheOtherCareerScreens) {
  VELTRA_LONG_TEST();
  Open(1, 4);
  Golden("fe_season_playoff_standings");
  Back();
  Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);
  Golden("fe_season_simulation");
  Back();
  Back();
  OpenStatus();
  const char* names[] = {"fe_career_trophies", "fe_career_raceshop", "fe_career_silly", "fe_career_stats",
                         "fe_career_rivals"};
  for (int row = 1; row <= 5; ++row) {
    Tap(IvoxInputType_Down);
    Tap(IvoxInputType_PadA);
    if (row == 1) Tap(IvoxInputType_PadA);  // the first wall
    Golden(names[row - 1]);
    Back();
    if (row == 1) Back();
  }
}

}  // namespace
}  // namespace fenradraw
