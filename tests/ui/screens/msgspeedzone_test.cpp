/*
 * Runs the speed zone selection and results message handlers against a small game database and
 * checks the fields they write back. Each test loads the same tables, sends numbered messages with
 * integer arguments through one helper, and reads the reply by field index. What a reply holds
 * depends on shared state: the tables, the global SZScenario_pObj and the flow manager's groups.
 * Tests that need a loaded challenge create the scenario object themselves after set-up, and
 * tear-down frees it, so the next test starts without one.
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
#include "game/modes/scenariorules.h"
#include "game/modes/szscenario.h"
#include "support/db_engine.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"

namespace {

// Two types: passing (points, levels 0 and 1) and time attack (time, one
// level, played: 27.5 s for silver). Races 3 and 9 at two tracks.
constexpr char kSource[] = R"(table CSZS 8
col ISZS int 32
col DIAR uint 16
col DINS int 32
col YTPS int 32
col LKSS uint 8
col LUPS uint 8
col TLGS int 32
col LVGS float 32
col LVSS float 32
col LVBS float 32
row 0 3 100 0 0 1 0 400.0 250.0 150.0
row 5 3 105 0 1 0 0 300.0 200.0 100.0
row 2 9 102 2 0 1 1 28.0 32.0 40.0
table SRZS 8
col ISZS int 32
col SBRS float 32
col DEMS uint 8
row 2 27.5 2
table ITZS 4
col YTPS int 32
col 1SDC string 256
col 2SDC string 256
col 3SDC string 256
row 0 "Pass them" "all" "cleanly"
row 2 "One lap" "flat out" " "
table YTSE 4
col LAVE int 32
col SIDE string 256
row 0 "Passing"
row 2 "Time Attack"
row 4 "Testing"
table ECAR 4
col DIAR uint 16
col DIRT int 32
col SRES int 8
col YTSA int 8
row 3 1 0 0
row 9 2 3 6
table FNIG 1
col DIAR uint 16
row 3
table PMRS 4
col DINS int 32
col LRNS int 32
col IRNS int 32
row 2 1 0
table KCRT 4
col DIRT int 32
col MNRT string 256
col YTIC string 256
row 1 "Oval Park Speedway" "Saltmere"
row 2 "Capital Road Course" "Ferrowby"
)";

class SpeedZoneScreens : public ::testing::Test {
 protected:
  // The source tables need a running database, so the order matters. A failed ASSERT returns from
  // here at once; gtest then skips the test body but still runs TearDown.
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x100000));
    ASSERT_TRUE(TestDbLoadSource(kSource));
    AbsentResetAll();
    flowManager.Init();
  }
  void TearDown() override {
    // Deleting null does nothing, so tests that made no scenario can pass through here, as can one
    // stopped halfway by an ASSERT. Clearing the global keeps the next test from reading a freed
    // object.
    delete SZScenario_pObj;
    SZScenario_pObj = nullptr;
    flowManager.Shutdown();
    AbsentClearAnswers();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  // Both messages are cleared first, so field indices count from 0 in each reply and no field of
  // an earlier reply can satisfy a later check. The return value is the handler's own: 1 for an
  // answered message, 0 for a number it does not know.
  template <typename F>
  u8 Send(F handler, u16 message, std::vector<int> ints = {}) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    return handler(message, in, &out);
  }
  // Wrapping the text in std::string makes EXPECT_EQ compare characters instead of pointers.
  std::string Text(u32 i) const { return out.GetText(i); }
  FenraMessage in, out;
};

TEST_F(SpeedZoneScreens, CardsShowTheBestResultOrThatNoneWasMade) {
  ASSERT_EQ(Send(MsgSpeedZoneSelect, 0, {0}), 1);
  EXPECT_EQ(out.GetIntField(0), 2);
  // The first two members are the arguments sent; the others are the expected reply. Reply fields
  // 1 and 2 are not compared.
  struct Card {
    int type, level;
    const char *line1, *best;
    int unlocked, goal, medal;
    const char *track, *city;
    int series;
  };
  // Traced for {2, 0}: the CSZS row with YTPS 2 and LKSS 0 has ISZS 2 and race 9. SRZS row 2 gives
  // 27.5 and medal 2, and race 9 in ECAR gives track 2 and series 3. Neither type 0 row has an
  // SRZS entry, hence "No Points" and medal 0.
  const Card cards[] = {
      {0, 0, "Pass them", "No Points", 1, 0, 0, "Oval Park Speedway", "Saltmere", 0},
      {0, 1, "Pass them", "No Points", 0, 0, 0, "Oval Park Speedway", "Saltmere", 0},  // level 0 has no medal
      {2, 0, "One lap", "27.500", 1, 1, 2, "Capital Road Course", "Ferrowby", 3},
  };
  for (const Card& c : cards) {
    ASSERT_EQ(Send(MsgSpeedZoneSelect, 1, {c.type, c.level}), 1);
    ASSERT_EQ(out.GetNumFields(), 10u);
    EXPECT_EQ(Text(0), c.line1) << c.type << "/" << c.level;
    EXPECT_EQ(out.GetIntField(3), c.unlocked) << c.type << "/" << c.level;
    EXPECT_EQ(out.GetIntField(4), c.goal);
    EXPECT_EQ(Text(5), c.best);
    EXPECT_EQ(out.GetIntField(6), c.medal);
    EXPECT_EQ(Text(7), c.track);
    EXPECT_EQ(Text(8), c.city);
    EXPECT_EQ(out.GetIntField(9), c.series);
  }
  // The last card described is remembered.
  Send(MsgSpeedZoneSelect, 6);
  // These two values are the type and level of the last entry in cards, so reordering that array
  // changes them.
  EXPECT_EQ(out.GetIntField(0), 2);
  EXPECT_EQ(out.GetIntField(1), 0);
  // A time-based challenge never played shows no time.
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "delete from 'SRZS'"), QDB_ERROR_NONE);
  Send(MsgSpeedZoneSelect, 1, {2, 0});
  EXPECT_EQ(Text(5), "--:--.---");
  EXPECT_EQ(Send(MsgSpeedZoneSelect, 7), 0);
}

TEST_F(SpeedZoneScreens, ResultsScoreTitleAndStylePoints) {
  // The handler finds the challenge through this global. The reference s names the same object, so
  // each change made in the loop below is visible to the next Send.
  SZScenario_pObj = new SZScenarioC();
  SZScenarioC& s = *SZScenario_pObj;
  struct Case {
    int type, level, goal, points;
    float time;
    int medal;
    const char *title, *score;
    int style;
  };
  // Levels are stored from 0 and shown from 1. A value of -999 stands for a failed attempt and is
  // shown as dashes, in the form that fits the goal type. Type 2 with level 2 has no CSZS row, so
  // its title and style points have to come from the scenario object and the type name.
  const Case cases[] = {
      {0, 1, 0, 260, 0.0f, 2, "Passing - Level 2", "260 Points", 100},  // silver 50 x level type 1 + 1
      {0, 0, 0, -999, 0.0f, 0, "Passing - Level 1", "---", 0},          // a failed challenge
      {2, 0, 1, 0, -999.0f, 0, "Time Attack - Level 1", "--:--.---", 0},
      {2, 2, 1, 0, 27.25f, 3, "Time Attack - Level 3", "27.250", 300},  // gold 100 x 3
      {4, 0, 1, 0, 21.0f, 3, "Testing - Level 1", "21.000", 0},         // testing earns nothing
  };
  for (const Case& c : cases) {
    s.m_iType = c.type, s.m_uLevel = u32(c.level), s.m_iGoalType = c.goal;
    s.m_iPoints = c.points, s.m_fTime = c.time, s.m_iMedal = c.medal;
    ASSERT_EQ(Send(MsgSpeedZoneResults, 0), 1);
    ASSERT_EQ(out.GetNumFields(), 6u);
    EXPECT_EQ(out.GetIntField(0), c.medal) << c.title;
    EXPECT_EQ(Text(1), c.title);
    EXPECT_EQ(Text(2), c.score) << c.title;
    // Goal type 0 counts points and sets this flag; goal type 1 counts time and clears it.
    EXPECT_EQ(out.GetIntField(3), c.goal == 0 ? 1 : 0);
    EXPECT_EQ(out.GetIntField(4), c.style) << c.title;
  }
  // The testing session's laps: always five texts.
  Send(MsgSpeedZoneResults, 3);
  EXPECT_EQ(out.GetNumFields(), 5u);
  EXPECT_EQ(Send(MsgSpeedZoneResults, 4), 0);
}

TEST_F(SpeedZoneScreens, LeavingQueuesTheRaceQuitAndTheSpeedZoneSetUp) {
  ASSERT_TRUE(flowManager.GetGroup(FG_RACE)->Start(FS_RACE_RACE));
  ASSERT_TRUE(flowManager.GetGroup(FG_SPEED_ZONE)->Start(FS_SPEEDZONE_RACE));
  // Both groups were started above, and the message only has to queue their next stages. The
  // checks read the queue, so the flow manager need not be updated here.
  Send(MsgSpeedZoneResults, 2);
  EXPECT_EQ(flowManager.GetQueuedTransition(FG_RACE), FS_RACE_QUIT);
  EXPECT_EQ(flowManager.GetQueuedTransition(FG_SPEED_ZONE), FS_SPEEDZONE_SETUP);
}

// The loaded challenge's briefing: its one end condition padded to three
// texts, and the testing flag from the race's all-star type (6), which the
// format being run never reaches.
TEST_F(SpeedZoneScreens, BriefingPadsTheEndConditionsAndKnowsATestingSession) {
  SZScenario_pObj = new SZScenarioC();
  SZScenarioC& s = *SZScenario_pObj;
  // Id 2 picks the CSZS row with race 9, which supplies the track name and the 28.000 and 40.000
  // limits checked below.
  s.m_iType = 2, s.m_uLevel = 0, s.m_iSpeedZoneId = 2, s.m_iGoalType = 1;
  s.m_pRuleMgr = new ScenarioRuleMgrC(2);  // one rule: taking damage ends it
  ASSERT_EQ(Send(MsgSpeedZoneSelect, 4), 1);
  ASSERT_EQ(out.GetNumFields(), 14u);
  EXPECT_EQ(Text(0), "Time Attack");
  EXPECT_EQ(out.GetIntField(1), 1);
  EXPECT_EQ(out.GetIntField(2), 9);
  EXPECT_EQ(Text(3), "Capital Road Course");
  EXPECT_EQ(Text(7), "28.000");
  EXPECT_EQ(Text(9), "40.000");
  EXPECT_EQ(Text(10), "Taking damage");
  EXPECT_EQ(Text(11), " ");
  EXPECT_EQ(Text(12), " ");
  EXPECT_EQ(out.GetFieldType(13), FENRA_FIELD_BOOL);
  // The flag follows the race in FNIG, not the challenge's own race. Race 9 has YTSA 6, yet the
  // answer is 0 because FNIG holds race 3, whose YTSA is 0.
  EXPECT_EQ(out.GetBoolField(13), 0) << "race 3 is a normal race";

  struct Case {
    int race;
    u8 testing;
  };
  // Going to race 9 and back to race 3 shows that the flag is worked out again for each message
  // and does not stick once set.
  for (const Case c : {Case{9, 1}, Case{3, 0}}) {
    ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'FNIG' set 'DIAR' = \x82", c.race), QDB_ERROR_NONE);
    Send(MsgSpeedZoneSelect, 4);
    EXPECT_EQ(out.GetBoolField(13), c.testing) << c.race;
    s.m_iMedal = 1;
    Send(MsgSpeedZoneResults, 0);
    ASSERT_EQ(out.GetNumFields(), 6u);
    EXPECT_EQ(out.GetBoolField(5), c.testing) << c.race;
  }
  // Without a loaded challenge the results still say whether it was testing.
  ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'FNIG' set 'DIAR' = 9"), QDB_ERROR_NONE);
  // The pointer must be cleared along with the delete: the handlers look at it next, and TearDown
  // deletes it again.
  delete SZScenario_pObj;
  SZScenario_pObj = nullptr;
  Send(MsgSpeedZoneResults, 0);
  EXPECT_EQ(out.GetBoolField(5), 1);
  Send(MsgSpeedZoneSelect, 4);
  ASSERT_EQ(out.GetNumFields(), 14u);
  // With no scenario the briefing keeps its 14 fields. The first end condition turns blank, while
  // the testing flag still comes from race 9 in FNIG.
  EXPECT_EQ(Text(10), " ");
  EXPECT_EQ(out.GetBoolField(13), 1);
}

}  // namespace
