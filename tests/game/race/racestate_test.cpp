// Race state: the race type through the game-info table, session stepping at
// transitions, the heat-race flag, green-flag ticks, race stages and the
// statistics reset, on a live database built from a readable source.
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sort/sort.h"
#include "dbbuild/dbbuild.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/allstar.h"
#include "game/race/inputmgr_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate_local.h"
#include "qdbstmt/qdbstmt.h"
#include "game/race/racesim_local.h"
#include "race_fixture.h"
#include "support/db_engine.h"
#include "support/interface_stage.h"

namespace {

// The smallest database these tests can run on. FNIG holds a single row whose PYTR is the stored
// race type; it starts at 5 so that a test can tell an untouched row from one a transition has
// written. TTSR has two rows and SRRD one, so that emptying them shows up in a row count.
const char* const kSource = R"(
table FNIG 1
col LPMN uint 8
col LLPN uint 8
col PYTR uint 8
row 0 0 5
table TTSR 4
col VALU int 32
row 1
row 2
table SRRD 4
col VALU int 32
row 3
)";

// Each test gets its own freshly loaded database, so a race type written by one test can't reach
// the next. The two static helpers read the tables directly instead of through the race state,
// which lets a test compare what is stored with what the getters report.
class RaceState : public ::testing::Test {
 protected:
  // The order matters: the database engine must be up before DB_VRDB is created, and the image is
  // loaded into that database before it becomes the default. A failed ASSERT ends the setup at
  // once, and the test body is then not run.
  void SetUp() override {
    AbsentResetAll();
    AbsentClearAnswers();
    ASSERT_TRUE(TestGameDbUp(0x400000));
    SortInit();
    std::vector<u8> image;
    std::string error;
    ASSERT_TRUE(dbbuild::BuildImage(kSource, &image, &error)) << error;
    ASSERT_EQ(QDbCreate(DB_VRDB, 0xB4000), QDB_ERROR_NONE);
    ASSERT_EQ(QDbExtLoadFromMemory(DB_VRDB, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE), QDB_ERROR_NONE);
    // The statements here name their tables without a database, so they depend on this default.
    ASSERT_EQ(QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr), QDB_ERROR_NONE);
    _gmData = GameManagerData_t{};
    GameSetGameMode(-1);
    // Brings the race state down, so that a test starts with no race type and no race stage.
    RSShutdown();
  }
  // The race state goes down first, while the database that holds its type is still up; the memory
  // goes last.
  void TearDown() override {
    RSShutdown();
    SortShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdown();
  }
  static u8 StoredType() {
    // No test expects 0xEE, so a select that delivers nothing fails the comparison instead of
    // passing by accident.
    u8 t = 0xEE;
    QDbCompilePerformOp(nullptr, QDbStmt("select 'PYTR' into :u8 from 'FNIG'").c_str(), &t);
    return t;
  }
  // Counts the rows of a table by opening a cursor on it and taking rowsAffected. An empty table
  // gives 0, but so does a failed query, so a test that expects 0 should first see the count it
  // started with.
  static u32 Rows(const char* table) {
    QDbReturn_t ret{};
    QDbExprCursor_t c{};
    const std::string sql = std::string("declare :cursor cursor for select * from '") + table + "'";
    const QDbErrorE e = QDbCompilePerformOp(&ret, QDbStmt(sql).c_str(), &c);
    // The cursor is destroyed after a select without rows too; after other errors it is left
    // alone.
    if (e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
    return e == QDB_ERROR_NONE ? ret.rowsAffected : 0;
  }
};

// Queuing alone changes neither the table nor RSGetRaceType: the row keeps its 5 until
// RSTransition writes 1 and the getter follows.
TEST_F(RaceState, AQueuedTypeIsStoredAndReadBackOnlyAtTheTransition) {
  RSStartRaceType(RS_RACETYPE_QUALIFY);
  EXPECT_EQ(RSGetQueuedRaceType(), RS_RACETYPE_QUALIFY);
  EXPECT_EQ(RSGetRaceType(), RS_RACETYPE_NONE);
  EXPECT_EQ(StoredType(), 5);
  RSTransition();
  EXPECT_EQ(StoredType(), 1);
  EXPECT_EQ(RSGetRaceType(), RS_RACETYPE_QUALIFY);
  // A restart with nothing queued keeps the stored type.
  RSShutdown();
  RSRestart();
  RSTransition();
  EXPECT_EQ(StoredType(), 1);
  EXPECT_EQ(RSGetRaceType(), RS_RACETYPE_QUALIFY);
}

TEST_F(RaceState, InitSetsTheFirstRaceTypeByGameMode) {
  struct Case {
    s32 mode;
    u8 stored;
    bool weekendListBuilt;
  };
  const Case cases[] = {{3, 3, false}, {7, 3, false}, {4, 5, false}, {0, 0, true}, {2, 0, true}};
  for (const Case& c : cases) {
    // Puts the 5 back, so that a 3 or 0 found afterwards comes from this case's RSInit and not
    // from the case before.
    QDbCompilePerformOp(nullptr, QDbStmt("update 'FNIG' set 'PYTR' = 5").c_str());
    GameSetGameMode(c.mode);
    GameSetRaceSessions(RACESESSION_RACE);
    // Drops the session list of the previous case; otherwise a list left over could pass for one
    // RSInit built.
    RaceWeekendReset();
    AbsentClearJournal();
    // Raised on every channel first, so that the zeros checked below must have been written by
    // RSInit.
    for (InputInfo_t& info : _InputInfo) info.pitting = 1;
    RSInit();
    EXPECT_EQ(StoredType(), c.stored) << "mode " << c.mode;
    EXPECT_EQ(RSGetRaceType(), s32(c.stored)) << "mode " << c.mode;
    // Without practice the new weekend list starts with the race running.
    s32 sessions = 0;
    RaceWeekendGetSessionList(&sessions);
    EXPECT_EQ(sessions > 0, c.weekendListBuilt) << "mode " << c.mode;
    EXPECT_EQ(RaceWeekendGetSession(), c.weekendListBuilt ? RWSESSION_RACE_IN_PROGRESS : RWSESSION_NONE)
        << "mode " << c.mode;
    // Every channel's pitting ends.
    for (const InputInfo_t& info : _InputInfo) EXPECT_EQ(info.pitting, 0);
    EXPECT_EQ(RSGetRaceFlag(), RS_FLAG_NONE);
    RSShutdown();
  }
}

TEST_F(RaceState, TheWeekendSessionOnlyMovesForward) {
  struct Case {
    const char* what;
    s32 queued;
    s32 session;
    s32 allStarType;
    u8 duelsDone;
    u8 simulating;
    s32 after;  // the session the transition leaves current
  };
  // Reading a row: happy hour queued (2) in qualifying (session 2) moves on to session 4, while
  // practice queued (0) in session 4 would mean going back to 1, so 4 stays. A queued race
  // normally leads to session 6, but with all-star type 3 and the duels not done it leads to 3.
  const Case cases[] = {
      {"practice from waiting", 0, 0, -1, 1, 0, 1},
      {"practice in happy hour stays", 0, 4, -1, 1, 0, 4},
      {"qualify from practice", 1, 1, -1, 1, 0, 2},
      {"happy hour from qualify", 2, 2, -1, 1, 0, 4},
      {"race from happy hour", 3, 4, -1, 1, 0, 6},
      {"race already running", 3, 6, -1, 1, 0, 6},
      {"race while simulating", 3, 4, -1, 1, 1, 4},
      {"race before the duels goes to the heat race", 3, 2, 3, 0, 0, 3},
      {"race after the duels", 3, 3, 3, 1, 0, 6},
      {"speed zone moves nothing", 7, 2, -1, 1, 0, 2},
  };
  for (const Case& c : cases) {
    AbsentClearAnswers();
    // All five sessions are in the weekend, so where a case ends up is decided by the transition
    // and not by a session missing from the list.
    GameSetRaceSessions(RACESESSION_PRACTICE | RACESESSION_QUALIFY | RACESESSION_HEAT | RACESESSION_HAPPY_HOUR |
                        RACESESSION_RACE);
    RaceWeekendInitSessionList();
    RaceWeekendSetSessionImmediate(c.session);
    ASSERT_EQ(RaceWeekendGetSession(), c.session) << c.what;
    _gmData.allStarType = s32(c.allStarType);
    AllStarSetSorvicComplete(u8(c.duelsDone));
    _RSIM_bSimulationStarted = u8(c.simulating);
    RSStartRaceType(c.queued);
    RSTransition();
    EXPECT_EQ(RaceWeekendGetSession(), c.after) << c.what;
    EXPECT_EQ(RSGetRaceType(), c.queued) << c.what;
    // A second transition with nothing pending changes nothing.
    RaceWeekendSetSessionImmediate(c.session);
    RSTransition();
    EXPECT_EQ(RaceWeekendGetSession(), c.session) << c.what;
  }
  _RSIM_bSimulationStarted = 0;
}

// A race queued with all-star type 3 and the duels not done is the heat race. Entering it leaves
// the flag at 0; only the following transition to happy hour raises it.
TEST_F(RaceState, HappyHourAfterTheHeatRaceRaisesTheResetFlag) {
  _gmData.allStarType = 3;
  AbsentSetAnswer("AllStarSorvicComplete", 0);
  RSStartRaceType(RS_RACETYPE_RACE);
  RSTransition();
  EXPECT_EQ(RS_bWeWereInTheSorvic125GoingIntoHappyHourPleaseMakeSureToResetTheRaceLogicOtherwiseBadThingsWillHappen, 0);
  RSStartRaceType(RS_RACETYPE_HAPPYHOUR);
  RSTransition();
  EXPECT_EQ(RS_bWeWereInTheSorvic125GoingIntoHappyHourPleaseMakeSureToResetTheRaceLogicOtherwiseBadThingsWillHappen, 1);
  // The flag is a global, so the test lowers it again for whatever runs next.
  RS_bWeWereInTheSorvic125GoingIntoHappyHourPleaseMakeSureToResetTheRaceLogicOtherwiseBadThingsWillHappen = 0;
}

TEST_F(RaceState, TheRaceStartKeepsTheFirstGreenFlagUntilClearedWithZero) {
  struct Step {
    u32 set;
    u32 green;
    u32 start;
  };
  // Each step builds on the one before. 500 sets both times, 2400 moves only the green flag and
  // leaves the start at 500, and 0 clears both, so that 3000 counts as a first green again.
  const Step steps[] = {{0, 0, 0}, {500, 500, 500}, {2400, 2400, 500}, {0, 0, 0}, {3000, 3000, 3000}};
  for (const Step& s : steps) {
    RSSetGreenFlagTime(s.set);
    EXPECT_EQ(RSGetGreenFlagTime(), s.green) << s.set;
    EXPECT_EQ(RSGetRaceStartTime(), s.start) << s.set;
  }
}

// The mapping can't be turned round: four flow stages give race stage 3 and two give 20. Intros,
// menus and several transitions have no race stage and give -1, as does flow stage 0.
TEST_F(RaceState, RaceStagesFollowTheRaceFlowStage) {
  struct Row {
    int flowStage;
    s32 stage;
  };
  const Row rows[] = {
      {FS_RACE_RACEPREGREEN, 2},   {FS_RACE_RACEWEEKEND, 3},     {FS_RACE_TRANSITIONTORACEWEEKEND, 3},
      {FS_RACE_TRANSITIONTORACE, 3}, {FS_RACE_RACE, 3},          {FS_RACE_QC_COOLDOWN, 5},
      {FS_RACE_QC_PACECAR, 6},     {FS_RACE_QC_PITTING, 7},      {FS_RACE_QC_POSTPIT_PACE, 8},
      {FS_RACE_QC_OUT_OF_FUEL, 9}, {FS_RACE_QC_RESTART, 10},     {FS_RACE_QC_FINISH, 11},
      {FS_RACE_QC_WRECKREPLAY, 12}, {FS_RACE_POSTRACE, 13},      {FS_RACE_CELEBRATION, 14},
      {FS_RACE_VICTORYLANE, 15},   {FS_RACE_REPLAY, 16},         {FS_RACE_MARKETING, 17},
      {FS_RACE_PAUSE, 18},         {FS_RACE_ALLSTAR_RESTART, 19}, {FS_RACE_ALLSTAR_ADVANCESEGMENT, 20},
      {FS_RACE_ALLSTAR_PACE_BREAK, 20}, {FS_RACE_BLACKFLAG_COOLDOWN, 21}, {FS_RACE_BLACKFLAG_MENU, 22},
      {FS_RACE_RACEINTRO, -1},     {FS_RACE_TRANSITIONTOPREGREEN, -1}, {FS_RACE_TRANSITIONFROMPRACTICE, -1},
      {FS_RACE_TRANSITIONTOVICTORYLANE, -1}, {FS_RACE_POSTRACEMENU, -1}, {FS_RACE_QUIT, -1},
      {FS_RACE_RESUME, -1},        {FS_RACE_RESTART, -1},        {0, -1},
  };
  for (const Row& r : rows) EXPECT_EQ(RSRaceStageOfFlowStage(r.flowStage), r.stage) << r.flowStage;
  // Down, the race state has no stage at all.
  EXPECT_EQ(RSGetRaceStage(), -1);
  // Without a stage, both queries must answer no.
  EXPECT_FALSE(RSRaceStageIsCaution());
  EXPECT_FALSE(RSRaceStageIsReplay());
}

// The two mode queries must be exact opposites. Whether a race is interactive depends on two
// things, tested one at a time: the race type, then the interface stage.
TEST_F(RaceState, ModeQueries) {
  struct Case {
    s32 mode;
    u8 single;
  };
  const Case cases[] = {{0, 1}, {3, 1}, {1, 0}, {2, 0}, {8, 0}};
  for (const Case& c : cases) {
    GameSetGameMode(c.mode);
    EXPECT_EQ(RSGameModeHasSingleRace(), c.single) << c.mode;
    EXPECT_EQ(RSGameModeHasMultipleRaces(), 1 - c.single) << c.mode;
  }
  RSStartRaceType(RS_RACETYPE_DEMO);
  RSTransition();
  EXPECT_TRUE(RSRaceTypeIsDemo());
  EXPECT_FALSE(RSRaceIsInteractive());
  RSStartRaceType(RS_RACETYPE_RACE);
  RSTransition();
  EXPECT_TRUE(RSRaceIsInteractive());
  // The race type is still RACE here, so the interface stage alone turns the answer to no.
  TestSetInterfaceStage(FS_INTERFACE_RACEWEEKEND);
  EXPECT_FALSE(RSRaceIsInteractive());
  TestSetInterfaceStage(-1);
}

TEST_F(RaceState, TheStatisticsManagerEmptiesTheRaceStatistics) {
  // These counts prove that the queries work and the tables hold rows, so the zeros after
  // StatMgrInit mean that it emptied them.
  ASSERT_EQ(Rows("TTSR"), 2u);
  ASSERT_EQ(Rows("SRRD"), 1u);
  StatMgrInit();
  EXPECT_EQ(Rows("TTSR"), 0u);
  EXPECT_EQ(Rows("SRRD"), 0u);
  StatMgrShutdown();
}

}  // namespace
