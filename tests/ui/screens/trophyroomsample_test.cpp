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

bool OnAWall(s32 trophy) {
  for (s32 wall = 0; wall < kTrophyWalls; ++wall)
    for (s32 row = 0; row < TrophyWallRows(wall); ++row)
      for (s32 shelf = 0; shelf < kTrophyShelves; ++shelf) {
        s32 places[kTrophyShelfPlaces];
        TrophyShelf(wall, row, shelf, places);
        for (s32 id : places)
          if (id == trophy) return true;
      }
  return false;
}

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

}  // namespace
