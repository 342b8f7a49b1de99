// The trophy room on the sample database: every trophy a race of the sample
// awards ('ECAR'.'DIHT') has a place on a wall, and the room names it by its
// race and track, so a won race trophy is never missing from the room.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "support/db_engine.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgseason.h"

namespace {

class TrophyRoomSample : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestSampleDbImage(); }
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x100000));
    ASSERT_TRUE(TestSampleDbLoad());
    AbsentResetAll();
    flowManager.Init();
  }
  void TearDown() override {
    flowManager.Shutdown();
    AbsentClearAnswers();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
};

// The wall a trophy stands on, -1 for none.
s32 WallOf(s32 trophy) {
  for (s32 wall = 0; wall < kTrophyWalls; ++wall)
    for (s32 row = 0; row < TrophyWallRows(wall); ++row)
      for (s32 shelf = 0; shelf < kTrophyShelves; ++shelf) {
        s32 places[kTrophyShelfPlaces];
        TrophyShelf(wall, row, shelf, places);
        for (s32 id : places)
          if (id == trophy) return wall;
      }
  return -1;
}
bool OnAWall(s32 trophy) { return WallOf(trophy) >= 0; }

TEST_F(TrophyRoomSample, EveryRaceTrophyOfTheSampleHasAPlaceAndATitle) {
  std::set<s32> trophies;
  for (s32 race = 0; race < 256; ++race) {
    s32 trophy = -1;
    if (QDbCompilePerformOp(nullptr, "select 'DIHT' into \x82 from 'ECAR' where 'DIAR' = \x82", &trophy, race) ==
            QDB_ERROR_NONE &&
        trophy >= 0)
      trophies.insert(trophy);
  }
  ASSERT_FALSE(trophies.empty()) << "the sample's races carry no trophy";
  for (s32 trophy : trophies) {
    SCOPED_TRACE(trophy);
    EXPECT_TRUE(OnAWall(trophy));
    FenraMessage in, out;
    in.AddInt(trophy);
    ASSERT_EQ(MsgTrophyRoom(1, in, &out), 1);
    ASSERT_NE(out.GetText(0), nullptr);
    ASSERT_NE(out.GetText(1), nullptr);
    EXPECT_STRNE(out.GetText(0), " ") << "the track's name";
    EXPECT_STRNE(out.GetText(1), " ") << "the race's name";
  }
}

// A race's trophy stands on its own series' wall (one wall a series, 0-3),
// so every wall shows the trophies of its series' sample races; the showroom
// series (4) has no wall of its own and borrows wall 2's places.
TEST_F(TrophyRoomSample, EverySeriesRacesTrophiesStandOnItsOwnWall) {
  s32 racesOnWall[kTrophyWalls] = {};
  for (s32 race = 0; race < 256; ++race) {
    s32 trophy = -1;
    s8 series = -1;
    if (QDbCompilePerformOp(nullptr, "select 'DIHT' into \x82 and 'SRES' into \x80 from 'ECAR' where 'DIAR' = \x82",
                            &trophy, &series, race) != QDB_ERROR_NONE)
      continue;
    SCOPED_TRACE(race);
    const s32 wall = WallOf(trophy);
    ASSERT_GE(wall, 0) << "trophy " << trophy;
    EXPECT_EQ(wall, series < kTrophyWalls ? series : 2) << "trophy " << trophy << " of series " << int(series);
    ++racesOnWall[wall];
  }
  for (s32 wall = 0; wall < kTrophyWalls; ++wall) EXPECT_GT(racesOnWall[wall], 0) << "wall " << wall << " is bare";
}

}  // namespace
