/*
 * Checks the season standings handler: the driver count, single rows, the champion and the player
 * slot added during a season. Every test loads the same tables and talks to the handler through
 * one helper that returns its result and leaves the reply in out. The replies depend on the
 * current year in TDES and on whether the season flow group has been started, so tests change
 * those before sending.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "support/db_engine.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"

namespace {

// Series 0 of 2004: three drivers who started races (ranked 2, 1, 3 in
// table order, 25 and 40 points behind the leader), one who never started;
// series 1 has nobody. Player 1 (slot 0) drives car 1 (driver 11).
constexpr char kSource[] = R"(table TDES 1
col RAEY uint 16
row 2004
table SSRD 16
col DIRD int 32
col SRES int 8
col RAEY int 32
col KNRC int 32
col TNPC int 32
col RTSR int 32
row 11 0 2004 2 125 3
row 10 0 2004 1 150 3
row 12 0 2004 3 110 2
row 13 0 2004 4 0 0
row 10 0 2003 1 900 30
table RVRD 16
col DIRD int 32
col MANF string 128
col MANL string 128
row 10 "Tamsin" "Orlay"
row 11 "Corvin" "Hallowick"
row 12 "Ilsa" "Pennock"
row 13 "Bram" "Ostler"
table PMRC 16
col DIRC uint 16
col DIRD int 32
col DILP int 8
row 0 10 -2
row 1 11 0
row 2 12 -2
table SRAC 16
col DIRC uint 16
col SRES int 8
row 0 0
row 1 0
row 2 0
table NIWC 8
col DIRD int 32
col RAEY int 32
col SRES int 8
row 12 2003 0
)";

class Standings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x100000));
    ASSERT_TRUE(TestDbLoadSource(kSource));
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
  // Clearing both messages lets each reply be read from field 0 and its field count be checked
  // exactly.
  u8 Send(u16 message, std::vector<int> ints = {}) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    return MsgSeasonStandings(message, in, &out);
  }
  FenraMessage in, out;
};

TEST_F(Standings, RowsByRankWithTheGapToTheLeader) {
  ASSERT_EQ(Send(1, {0}), 1);
  EXPECT_EQ(out.GetIntField(0), 3) << "the driver who never started is left out";
  Send(1, {1});
  EXPECT_EQ(out.GetIntField(0), 0);
  struct Row {
    int row, rank;
    const char* name;
    int points, behind;
  };
  // Row 0 is driver 10, second in the table but ranked 1. Gaps are the driver's points minus the
  // leader's: 125 - 150 = -25 and 110 - 150 = -40. Driver 10's 900 points belong to 2003 and must
  // not count. Row 3 is blank because driver 13 has RTSR 0.
  const Row rows[] = {{0, 1, "Tamsin Orlay", 150, 0},
                      {1, 2, "Corvin Hallowick", 125, -25},
                      {2, 3, "Ilsa Pennock", 110, -40},
                      // Rows the standings lack answer a blank row.
                      {3, 0, "", 0, 0},
                      {-1, 0, "", 0, 0},
                      {-200, 0, "", 0, 0}};
  for (const Row& r : rows) {
    ASSERT_EQ(Send(0, {r.row, 0}), 1) << r.row;
    ASSERT_EQ(out.GetNumFields(), 4u) << "outside a season or career no mode field";
    EXPECT_EQ(out.GetIntField(0), r.rank) << r.row;
    EXPECT_EQ(std::string(out.GetText(1)), r.name) << r.row;
    EXPECT_EQ(out.GetIntField(2), r.points) << r.row;
    EXPECT_EQ(out.GetIntField(3), r.behind) << r.row;
  }
  EXPECT_EQ(Send(3), 0);
}

TEST_F(Standings, InASeasonEachRowCarriesItsPlayerSlot) {
  // Starting this group is what adds the fifth field; the previous test gets four without it.
  ASSERT_TRUE(flowManager.GetGroup(FG_SEASON)->Start(FS_SEASON_MANAGEMENT));
  // Row 1 is driver 11, whose PMRC entry has DILP 0; the other two drivers have -2. Row 7 does not
  // exist and answers -2 as well. The first element names std::pair so that the braced list has a
  // type to deduce.
  for (auto [row, slot] : {std::pair{0, -2}, {1, 0}, {2, -2}, {7, -2}}) {
    Send(0, {row, 0});
    ASSERT_EQ(out.GetNumFields(), 5u) << row;
    EXPECT_EQ(out.GetIntField(4), slot) << row;
  }
}

TEST_F(Standings, TheChampionOfTheCurrentYearOnly) {
  // The only NIWC row is for 2003 while TDES says 2004, so the reply is -1 with an empty name.
  Send(2, {0});
  EXPECT_EQ(out.GetIntField(0), -1) << "2003's champion is not this year's";
  EXPECT_EQ(std::string(out.GetText(1)), "");
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "insert into 'NIWC' set 'DIRD' = 11 and 'RAEY' = 2004 and 'SRES' = 0"),
            QDB_ERROR_NONE);
  // The same message now finds the row just inserted, so the champion is looked up afresh for each
  // request.
  Send(2, {0});
  EXPECT_EQ(out.GetIntField(0), 11);
  EXPECT_EQ(std::string(out.GetText(1)), "Corvin Hallowick");
}

}  // namespace
