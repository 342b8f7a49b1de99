#include "game/modes/lightning_local.h"
#include "game/modes/stylepoints.h"
#include "ui/screens/modescreen_fixture.h"
#include "ui/screens/msghandlers.h"

void MsgLightningResetForTest();

namespace {

// Tier 0: challenges 10, 11, 12 (ordered 3, 1, 2, so 11, 12, 10); tier 1
// one challenge (20); tier 2 two (30, 31); tier 3 none. 11 is won already;
// 12 is not yet available. Challenge 10's player drives car 7 (driver 70).
constexpr char kSource[] = R"(table LAHC 8
col DILC int 32
col MNHC string 288
col TLSC int 8
col LBHC int 8
col CBHC int 8
col ROHC int 16
col IRVC int 16
col BVHC int 16
col NICP int 8
col DIAR uint 16
col 1SDC string 256
col 2SDC string 256
col 3SDC string 256
col 4SDC string 256
col 5SDC string 256
col 6SDC string 256
row 10 "Late Charge" 0 1 1 3 1234 5 0 4 "Ten laps" "to go" "" "" "" "last"
row 11 "Restart Shootout" 0 1 1 1 200 6 0 4 "a" "" "" "" "" ""
row 12 "Desert Duel" 0 0 1 2 300 7 0 4 "b" "" "" "" "" ""
row 20 "Solo" 1 1 1 1 400 8 0 4 "c" "" "" "" "" ""
row 30 "Pair A" 2 1 1 1 500 9 0 4 "d" "" "" "" "" ""
row 31 "Pair B" 2 1 1 2 600 10 0 4 "e" "" "" "" "" ""
table SRHC 8
col DILC int 32
row 11
table CAHC 8
col DILC int 32
col DNIC int 8
col DIRC uint 16
row 10 0 7
table PMRC 8
col DIRC uint 16
col DIRD int 32
row 7 70
table RVRD 8
col DIRD int 32
col MANF string 128
col MANL string 128
row 70 "Tobin" "Ferrowcliff"
table ECAR 8
col DIAR uint 16
col MANR string 128
col DIRT int 32
col SRES int 8
row 4 "Saltmere 300" 7 1
table KCRT 4
col DIRT int 32
col MNRT string 128
row 7 "Saltmere Oval"
)";

class Lightning : public ModeScreenTest {
 protected:
  void SetUp() override {
    Up(kSource);
    MsgLightningResetForTest();
    Send(MsgLightningSelect, 1);
  }
  void TearDown() override {
    MsgLightningResetForTest();
    ModeScreenTest::TearDown();
  }
  // The pictures of the strip's three entries.
  std::vector<int> Strip() {
    std::vector<int> p;
    for (int e = 0; e < 3; ++e) {
      Send(MsgLightningSelect, 13, {e});
      p.push_back(out.GetIntField(0));
    }
    return p;
  }
};

TEST_F(Lightning, PagingWrapsBothWaysAndTheStripFollows) {
  // Tier 0 in order: 11 (picture 6), 12 (7), 10 (5).
  ASSERT_EQ(Send(MsgLightningSelect, 3, {0}), 1);
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(Strip(), (std::vector<int>{5, 6, 7}));
  Send(MsgLightningSelect, 3, {-1});  // left from row 0: the last row
  EXPECT_EQ(out.GetIntField(0), 2);
  EXPECT_EQ(Strip(), (std::vector<int>{7, 5, 6}));
  Send(MsgLightningSelect, 3, {1});  // right from the last row: row 0
  EXPECT_EQ(out.GetIntField(0), 0);
  // Won, locked and the highlighted challenge's page.
  Send(MsgLightningSelect, 13, {1});
  EXPECT_EQ(out.GetIntField(1), 1);  // 11 is won
  EXPECT_EQ(out.GetIntField(2), 0);
  Send(MsgLightningSelect, 13, {2});
  EXPECT_EQ(out.GetIntField(1), 0);
  EXPECT_EQ(out.GetIntField(2), 1);  // 12 is not available yet
  Send(MsgLightningSelect, 3, {-1});  // challenge 10
  Send(MsgLightningSelect, 14);
  ASSERT_EQ(out.GetNumFields(), 8u);
  EXPECT_EQ(out.GetIntField(0), 12);  // video 1234
  EXPECT_EQ(out.GetIntField(1), 34);
  EXPECT_EQ(Text(2), "Late Charge");
  EXPECT_EQ(Text(3), "Tobin Ferrowcliff");
  EXPECT_EQ(Text(4), "Saltmere 300");
  EXPECT_EQ(Text(5), "Saltmere Oval");
  EXPECT_EQ(out.GetIntField(6), 1);
  EXPECT_EQ(out.GetIntField(7), 70);
  Send(MsgLightningSelect, 12);
  ASSERT_EQ(out.GetNumFields(), 6u);
  EXPECT_EQ(Text(0), "Ten laps");
  EXPECT_EQ(Text(5), "last");
}

TEST_F(Lightning, OneTwoAndNoChallengesInATier) {
  Send(MsgLightningSelect, 4, {1});
  Send(MsgLightningSelect, 3, {0});
  EXPECT_EQ(Strip(), (std::vector<int>{8, 8, 8}));  // one: all three show it
  Send(MsgLightningSelect, 4, {2});
  Send(MsgLightningSelect, 3, {0});
  EXPECT_EQ(Strip(), (std::vector<int>{10, 9, 10}));  // two: both sides the other
  Send(MsgLightningSelect, 3, {1});
  EXPECT_EQ(Strip(), (std::vector<int>{9, 10, 9}));
  // No challenges: an empty strip, locked, and nothing highlighted.
  Send(MsgLightningSelect, 4, {3});
  ASSERT_EQ(Send(MsgLightningSelect, 3, {1}), 1);
  EXPECT_EQ(out.GetIntField(0), 0);
  for (int e = 0; e < 3; ++e) {
    Send(MsgLightningSelect, 13, {e});
    EXPECT_EQ(out.GetIntField(0), 0);
    EXPECT_EQ(out.GetIntField(2), 1);
  }
  Send(MsgLightningSelect, 14);
  EXPECT_EQ(Text(2), "");
  EXPECT_EQ(out.GetIntField(6), -1);
  // Tiers outside 0..3 keep the tier in view; strip entries outside 0..2
  // answer an empty entry.
  for (int tier : {4, -1, 255}) {
    Send(MsgLightningSelect, 4, {tier});
    Send(MsgLightningSelect, 0);
    EXPECT_EQ(out.GetIntField(0), 3) << tier;
  }
  Send(MsgLightningSelect, 13, {3});
  EXPECT_EQ(out.GetNumFields(), 5u);
  EXPECT_EQ(out.GetIntField(2), 1);
  EXPECT_EQ(Send(MsgLightningSelect, 8), 0);
  EXPECT_EQ(Send(MsgLightningSelect, 17), 0);
}

TEST_F(Lightning, ASecondWinEarnsNothingAndRecordsNothing) {
  StylePointsManagerC::Create();
  ScenarioInit(10);
  ScenarioDefSetPlayerWins(1);
  ASSERT_EQ(Send(MsgLightningResults, 3), 1);
  ASSERT_EQ(out.GetNumFields(), 3u);
  EXPECT_EQ(out.GetIntField(0), 1);
  const int first = out.GetIntField(1);
  EXPECT_GT(first, 0);
  EXPECT_EQ(out.GetIntField(2), 0);
  const s32 total = StylePointsManagerC::Instance()->TotalPoints();
  Send(MsgLightningResults, 3);
  EXPECT_EQ(out.GetIntField(1), 0);
  EXPECT_EQ(StylePointsManagerC::Instance()->TotalPoints(), total);
  u32 rows = 0;
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "select count(*) into \x85 from 'SRHC'", &rows), QDB_ERROR_NONE);
  EXPECT_EQ(rows, 2u);
  // A loss reports the earlier wins.
  ScenarioDefSetPlayerWins(0);
  Send(MsgLightningResults, 3);
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(out.GetIntField(2), 1);
  ScenarioUnInit();
  StylePointsManagerC::Destroy();
}

}  // namespace
