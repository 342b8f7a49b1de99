// Golden pictures of the mode screens on the sample database: the front-end
// root as the disc carries it, driven by pad keys, the screens answered by
// their real handlers: a new career's pages, the lightning browser and a
// briefing, the speed zone's levels, the season standings, the reward cards
// and a rank's style tasks. Rewritten only with VELTRA_REGEN_UI_GOLDEN=1;
// review the pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/career.h"
#include "game/modes/seasonmgr.h"
#include "stage_gold.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "ui/host/fenramessage.h"
#include "ui/host/gmhandler.h"
#include "ui/screens/msglightning.h"
#include "ui/screens/msgrewards.h"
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

// The mode screens' handlers; the others answer nothing.
bool Served(u32 handler) {
  for (u32 h : {1u, 3u, 5u, 6u, 9u, 12u, 17u, 18u, 21u, 25u, 26u, 29u, 33u, 35u, 36u, 39u, 49u, 62u, 67u, 69u, 71u,
                100u, 101u, 200u, 201u})
    if (h == handler) return true;
  return false;
}

class ModesDbGold : public StageGold {
 protected:
  static void SetUpTestSuite() { ASSERT_FALSE(TestSampleDbImage().empty()); }
  void SetUp() override {
    itf.m_uMaxSwappables = 8;
    itf.m_uMaxLibraries = 17;
    StageGold::SetUp();
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    ASSERT_TRUE(TestSampleDbLoad());
    // The modes' databases load from the disc's file.
    std::filesystem::copy_file(std::string(TestDiscRoot()) + "/gmodedb.dat", TestTempFolder("fenradraw") + "/gmodedb.dat",
                               std::filesystem::copy_options::overwrite_existing);
    flowManager.Init();
    itf.onMessage = [](u32 id, const FenraMessage& in, FenraMessage* out) {
      const u32 handler = id >> 16, message = id & 0xFFFF;
      // A career is started by hand (CareerDbGold), not by its flow group.
      if (handler == 1 && message == 7) return;
      // That career is the new one the hub shows, not one to continue.
      if (handler == 1 && message == 53) {
        if (out) out->AddInt(0);
        return;
      }
      if (out && Served(handler)) GMHandler(handler, u16(message), in, out);
    };
    Project({RootSource()});
    fenra->LoadAnimation("screens/temp/loader", "_level0");
    Run(3);
    Tap(IvoxInputType_PadStart);
  }
  void TearDown() override {
    MsgLightningSelectRelease();
    MsgStylePointsRelease();
    SeasonScreensRelease();
    CareerScreensRelease();
    StageGold::TearDown();
    flowManager.Shutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
  }
  void Back() { Tap(IvoxInputType(304)); }
  // A list's row from its top.
  void Open(int row) {
    for (int i = 0; i < row; ++i) Tap(IvoxInputType_Down);
    Tap(IvoxInputType_PadA);
  }
};

class CareerDbGold : public ModesDbGold {
 protected:
  void SetUp() override {
    ModesDbGold::SetUp();
    // The career starts as its flow module starts it. The flow group itself
    // stays down: its database module would raise a second database over
    // this one (and, finding no image in the rig, take the statement
    // compiler down with it).
    GameSetGameMode(2);
    ASSERT_EQ(DbUtilLoadGameModeDB(1), 0);
    SeasonMgrInit(1);
    CareerMgrInit();
    // Main menu: Career, the third row.
    Tap(IvoxInputType_Down);
    Tap(IvoxInputType_Down);
    Tap(IvoxInputType_PadA);
  }
  void TearDown() override {
    CareerMgrShutdown();
    SeasonMgrShutdown();
    GameSetGameMode(-1);
    ModesDbGold::TearDown();
  }
  void Page(int row) { Open(row); }
};

TEST_F(CareerDbGold, TheWeeksFirstEventContractsAndSponsors) {
  // The hub shows the series the new career races in: the lowest.
  EXPECT_EQ(CareerGetFESeries(), 3);
  Page(0);
  Tap(IvoxInputType_PadA);  // the week's first event
  EXPECT_GT(Drawn(Golden("fe_career_event")), 0u);
  Back();
  Back();
  Page(1);
  Golden("fe_career_contracts");
  Back();
  Page(1);
  Golden("fe_career_sponsors");
}

// Each picture takes seconds under the sanitizers: the other pages are long.
TEST_F(CareerDbGold, MerchandisePitCrewTuneUpAndTheAllStarFormat) {
  VELTRA_LONG_TEST();
  Page(4);
  const char* names[] = {"fe_career_merch", "fe_career_pitcrew", "fe_career_tuneup", "fe_career_revenue_driver",
                         "fe_career_allstar"};
  for (int i = 0; i < 5; ++i) {
    if (i > 0) Page(1);
    Golden(names[i]);
    Back();
  }
}

}  // namespace
}  // namespace fenradraw

namespace fenradraw {
namespace {

// The lightning browser on the lightning mode's database (as its flow
// module loads it), then the highlighted challenge's briefing.
TEST_F(ModesDbGold, TheLightningBrowserAndABriefing) {
  ASSERT_EQ(DbUtilLoadGameModeDB(0), 0);
  Open(3);
  Golden("fe_lightning_db");
  Tap(IvoxInputType_PadA);
  Golden("fe_lightning_briefing_db");
}

// The speed zone's first type's levels on the speed-zone mode's database;
// the season standings; the reward cards and rank 1's style tasks.
TEST_F(ModesDbGold, SpeedZoneLevelsStandingsRewardCardsAndStyleTasks) {
  VELTRA_LONG_TEST();
  ASSERT_EQ(DbUtilLoadGameModeDB(2), 0);
  Open(4);
  Open(0);
  Golden("fe_speedzone_levels_db");
  Back();
  Back();
  for (int i = 0; i < 3; ++i) Tap(IvoxInputType_Up);
  Open(0);  // Season
  Open(0);  // Standings
  Golden("fe_standings_db");
  Back();
  Back();
  Open(7);  // Extras
  Open(1);  // Reward Cards
  Golden("fe_plates_db");
  Back();
  Open(1);  // Style Tasks
  Open(0);  // Rank 1
  Golden("fe_style_tasks_db");
}

}  // namespace
}  // namespace fenradraw
