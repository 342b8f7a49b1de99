// Game manager on the sample database: set-ups by game mode and race type,
// look-up defaults, field sizes by players, field selection, qualifying,
// players and drivers, the race weekend's sessions, and the bad values it
// refuses or clamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sort/sort.h"
#include "game/modes/racemodes.h"
#include "dbbuild/dbbuild.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "platform/memmap.h"
#include "qdbstmt/qdbstmt.h"
#include "support/db_engine.h"

namespace {

std::vector<std::string> g_log;
void Capture(const char* line) { g_log.push_back(line); }
bool Logged(const char* part) {
  return std::any_of(g_log.begin(), g_log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class GameMgr : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_FALSE(TestSampleDbImage().empty()); }
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x400000));
    SortInit();
    ASSERT_TRUE(TestSampleDbLoad());
    AbsentResetAll();
    AbsentClearAnswers();
    InitRand(kSeed);
    g_log.clear();
    GSSetLogFunc(Capture);
    _gmData = GameManagerData_t{};
    GameSetGameMode(GAMEMODE_QUICK_RACE);
  }
  void TearDown() override {
    GameManagerShutdown();
    GameSetGameMode(GAMEMODE_NONE);
    GSSetLogFunc(nullptr);
    AbsentClearAnswers();
    DeInitRand();
    SortShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdown();
  }
  template <class... A>
  QDbErrorE Run(const std::string& readable, A... args) {
    return QDbCompilePerformOp(nullptr, QDbStmt(readable).c_str(), args...);
  }
  u32 Count(const std::string& where) {
    u32 n = 0;
    Run("select count(*) into :u32 from 'PMRC' where " + where, &n);
    return n;
  }
  // Sets the race, the player counts and the race length, then runs the set-up.
  void SetUpRace(u16 race, int players, int local, int lengthPct, int raceType) {
    ASSERT_EQ(Run("update 'FNIG' set 'DIAR' = :u32 and 'LPMN' = :u32 and 'LLPN' = :u32", u32(race), u32(players),
                  u32(local)),
              QDB_ERROR_NONE);
    ASSERT_EQ(Run("update 'LPGC' set 'NLRS' = :u32", u32(lengthPct)), QDB_ERROR_NONE);
    GameManagerInit();
    // Race state starts the weekend at its first session; the race type
    // under test follows as a race-type change does.
    if (RSGetRaceType() != raceType) {
      RSStartRaceType(raceType);
      GameManagerResetData();
    }
    ASSERT_EQ(RSGetRaceType(), raceType);
  }
  static constexpr u32 kSeed = 4711;
};

// ---- set-up ------------------------------------------------------------------
TEST_F(GameMgr, SetUpByModeRaceTypeAndSpecialFormat) {
  struct Case {
    const char* what;
    s32 mode;
    u16 race;
    int length;
    int raceType;
    s32 allStar;       // the race's all-star type (-1: not checked)
    int laps, totalLaps, selected, allStarRace, pit, yellow, difficulty;
  };
  // Race 18 (top series) runs 200 laps, race 62 (shootout) 100, race 85
  // (modified-class) 100; the sample settings are difficulty 1, pits and yellows on.
  const Case cases[] = {
      {"quick race", 0, 18, 25, 3, -1, 50, 0, 44, -1, 1, 1, 1},
      {"practice", 0, 18, 25, 0, -1, 1, 0, 44, -1, 1, 0, 1},
      {"qualifying", 0, 18, 25, 1, -1, 2, 0, 44, -1, 1, 0, 1},
      {"happy hour", 0, 18, 100, 2, -1, 1, 0, 44, -1, 1, 0, 1},
      {"demo", 3, 18, 25, 4, -1, 10, 0, 44, -1, 0, 0, 1},
      {"prologue", 7, 18, 25, 3, -1, 200, 0, 3, -1, 1, 1, 0},
      {"modified-class", 0, 85, 50, 3, -1, 50, 0, 30, -1, 0, 0, 1},
      // The special formats pick their fields from the sample's rows: the
      // shootout fills to 19, the player sits out the open (eligible for the
      // all-star race), the all-star race starts with segment 1's 12 of 25
      // laps, the player's duel takes every second qualifier.
      {"shootout short", 0, 62, 4, 3, 2, 12, 0, 20, 0, 1, 1, 1},
      {"shootout long", 0, 62, 50, 3, 2, 50, 0, 20, 0, 1, 1, 1},
      {"open quarter", 0, 61, 12, 3, 4, 25, 0, 3, 4, 1, 1, 1},
      {"all-star quarter", 0, 60, 8, 3, 1, 12, 25, 22, 1, 1, 1, 1},
      {"duels short", 0, 0, 8, 3, 3, 6, 0, 12, 5, 1, 1, 1},
      {"duels half", 0, 0, 50, 3, 3, 25, 0, 12, 5, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AbsentClearAnswers();
    _gmData = GameManagerData_t{};
    GameSetGameMode(c.mode);
    SetUpRace(c.race, 1, 1, c.length, c.raceType);
    if (c.allStar >= 0) {
      EXPECT_EQ(AllStarGetCurRaceAllStarType(), c.allStar);
    }
    EXPECT_EQ(GameGetNumLaps(), c.laps);
    EXPECT_EQ(GameGetTotalLaps(), c.totalLaps);
    EXPECT_EQ(GameGetNumSelectedCars(), c.selected);
    EXPECT_EQ(GameGetAllStarRaceType(), c.allStarRace);
    EXPECT_EQ(GameGetPitMode(), c.pit);
    EXPECT_EQ(GameUseYellowFlags(), c.yellow);
    EXPECT_EQ(GameGetDifficultySetting(), c.difficulty);
    EXPECT_EQ(GameGetRaceId(), c.race);
    EXPECT_EQ(GameIsStarted(), 1);
    GameManagerShutdown();
  }
  EXPECT_TRUE(Logged("game: set-up mode"));
}

// A weekend is set up at its first session; the set-up line tells the laps
// its race will run (race 18 runs 200 laps in full).
TEST_F(GameMgr, TheSetUpLineTellsTheRaceLapsOfAWeekend) {
  struct Case {
    int length, override;
    const char* says;
  } cases[] = {{25, 0, " laps 50 length 25%"}, {100, 0, " laps 200 length 100%"}, {25, 7, " laps 7 length 25%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    g_log.clear();
    GameSetLapsOverride(c.override);
    GameSetRaceSessions(RACESESSION_PRACTICE | RACESESSION_QUALIFY | RACESESSION_RACE);
    SetUpRace(18, 1, 1, c.length, 0);
    EXPECT_EQ(GameGetNumLaps(), 1);  // practice
    EXPECT_TRUE(Logged(c.says)) << (g_log.empty() ? std::string() : g_log.front());
    GameManagerShutdown();
  }
  GameSetLapsOverride(0);
  // A weekend without a race tells its session's laps.
  g_log.clear();
  GameSetRaceSessions(RACESESSION_PRACTICE);
  SetUpRace(18, 1, 1, 25, 0);
  EXPECT_TRUE(Logged(" laps 1 length 25%"));
}

TEST_F(GameMgr, LookUpsWithoutARowGiveTheDefaults) {
  struct Case {
    u16 race;
    s32 series, allStar;
  } cases[] = {{18, 0, 0}, {60, 0, 1}, {61, 0, 4}, {62, 0, 2}, {0, 0, 3}, {41, 1, 0},
               {84, 1, 0}, {63, 2, 0}, {188, 2, 0}, {85, 3, 0}, {100, 4, 0}, {999, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(GameGetSeriesFromRaceId(c.race), c.series) << c.race;
    EXPECT_EQ(GameGetAllStarTypeFromRaceId(c.race), c.allStar) << c.race;
  }
  EXPECT_EQ(GameGetMaxNumRacersForSeriesPointsRace(0), 43);
  EXPECT_EQ(GameGetMaxNumRacersForSeriesPointsRace(3), 29);
  EXPECT_EQ(GameGetMaxNumRacersForSeriesPointsRace(9), 43);
  // Rates of a length that has no column keep the previous race's values.
  SetUpRace(18, 1, 1, 25, 3);
  const f32 wear = GameGetTireWear();
  EXPECT_GT(wear, 0.0f);
  EXPECT_FLOAT_EQ(GameGetGrimeModifier(), 0.5f);
  Run("update 'LPGC' set 'NLRS' = 7");
  GameManagerResetData();
  EXPECT_EQ(GameGetRaceLength(), 7);
  EXPECT_FLOAT_EQ(GameGetTireWear(), wear);
}

TEST_F(GameMgr, FieldSizeFollowsPlayersAndTheSeriesLimit) {
  struct Case {
    int players, local, aiInMultiplayer, seriesMax, selected;
  } cases[] = {
      {1, 1, 1, 43, 44}, {1, 1, 1, 20, 21}, {1, 1, 1, 1, 2},  {2, 2, 1, 43, 20}, {2, 2, 1, 9, 10},
      {3, 3, 1, 43, 10}, {4, 4, 1, 43, 10}, {4, 4, 1, 5, 6},  {2, 2, 0, 43, 3},  {4, 4, 0, 43, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.players << " players, ai " << c.aiInMultiplayer << ", max " << c.seriesMax);
    Run("update 'LESR' set 'RMUN' = :i32 where 'SRES' = 0", c.seriesMax);
    Run("update 'LPGC' set 'CIAM' = :u32", u32(c.aiInMultiplayer));
    SetUpRace(18, c.players, c.local, 25, 3);
    EXPECT_EQ(_gmData.maxSelectedCars, c.selected);
    EXPECT_EQ(GameGetNumSelectedCars(), c.selected);
    // The pace car and the AI cars are the selected cars that are not players.
    EXPECT_EQ(Count("'DILP' = -1"), u32(c.selected - c.players));
    if (c.aiInMultiplayer || c.players < 2) {
      EXPECT_EQ(GameGetNumRacers(), c.selected - 1);
      EXPECT_EQ(GameGetNumAI(), c.selected - 1 - c.players);
    } else {
      EXPECT_EQ(GameGetNumAI(), 0);
      EXPECT_EQ(GameGetNumRacers(), c.players);
    }
    GameManagerShutdown();
  }
}

TEST_F(GameMgr, SelectedFieldTakesEachCarNumberOnceAndKeepsLegendsOut) {
  for (int field : {1, 2, 10, 30, 43}) {
    for (int players = 1; players <= 4; ++players) {
      SCOPED_TRACE(testing::Message() << "field " << field << ", " << players << " players");
      Run("update 'LESR' set 'RMUN' = :i32 where 'SRES' = 0", field);
      SetUpRace(18, players, 1, 25, 3);
      // The players and the pace car are in the field whatever its limit.
      const int want = std::max(std::min(field + 1, 44), players + 1);
      EXPECT_EQ(GameGetNumSelectedCars(), want);
      // Legend cars (36-39) are not unlocked, so they never race; the cars
      // that share their numbers may.
      EXPECT_EQ(Count("'DILP' = -1 and 'DIRC' >= 36 and 'DIRC' <= 39"), 0u);
      EXPECT_EQ(Count("'DILP' = -1 and 'DIRC' = 250"), 1u);  // the pace car
      GameManagerShutdown();
    }
  }
}

TEST_F(GameMgr, SetNumRacersClampsAndCountsOutOfRangeAreRefused) {
  SetUpRace(18, 1, 1, 25, 3);
  GameSetNumRacers(60);
  EXPECT_EQ(GameGetNumRacers(), 43);
  EXPECT_EQ(GameGetNumCars(), 44);
  _gmData.numPlayers = 3;
  GameSetNumRacers(2);
  EXPECT_EQ(GameGetNumAI(), -1);
  // A player outside 0..3 reads and writes camera shake entry 0 and is refused elsewhere.
  GameSetCameraShakeEnabled(-1, 0);
  EXPECT_EQ(GameIsCameraShakeEnabled(0), 0);
  GameSetCameraShakeEnabled(0, 1);
  EXPECT_EQ(GameIsCameraShakeEnabled(-1), 1);
  GameSetAutoBrakeControl(1, 9);
  EXPECT_TRUE(Logged("auto-brake for player 9 refused"));
  EXPECT_EQ(GameIsAutoBrakeEnabled(9), 0);
}

TEST_F(GameMgr, BadDatabaseValuesAreClampedWithALoggedError) {
  struct Case {
    const char* what;
    const char* statement;
    const char* logged;
  } cases[] = {
      // An assist level beyond the four-entry table.
      {"assist level", "update 'SAEC' set 'HTAS' = 7 where 'DILP' = 0", "assist level 7 is outside"},
      // A points-race limit that a byte would wrap.
      {"series limit", "update 'LESR' set 'RMUN' = 300 where 'SRES' = 0", "allows 300 racers"},
      // Nine players cannot index the four car limits.
      {"player count", "update 'FNIG' set 'LPMN' = 9 and 'LLPN' = 2", "players cannot index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh database each case: the image does not fit twice in its memory.
    QDbTblDefaultDbPop();
    QDbDestroy(DB_VRDB);
    ASSERT_TRUE(TestSampleDbLoad());
    g_log.clear();
    ASSERT_EQ(Run("update 'LPGC' set 'ISSA' = 3"), QDB_ERROR_NONE);
    ASSERT_EQ(Run(c.statement), QDB_ERROR_NONE);
    GameManagerInit();
    RSStartRaceType(3);
    GameManagerResetData();
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_LE(GameGetNumSelectedCars(), 44);
    EXPECT_EQ(GameIsAutoBrakeEnabled(0), 0);
    GameManagerShutdown();
  }
  // A special format's field stays within the field (its selector caps it).
  SetUpRace(62, 1, 1, 25, 3);
  EXPECT_LE(GameGetNumSelectedCars(), 44);
  EXPECT_FALSE(Logged("special-format cars"));
}

TEST_F(GameMgr, OpenSlotForThePlayerEndsWhenTheSeriesAllowsNoRacers) {
  for (s32 d = 0; d < 5; ++d) Run("insert into 'SQRD' set 'SRES' = 1 and 'DIRD' = :i32 and 'TPAL' = :i32", 500 + d, 30000 + d);
  Run("update 'LESR' set 'RMUN' = 3 where 'SRES' = 1");
  _GameSQAIC_EnsureOpenSlotForPlayer(1);
  EXPECT_EQ(QualifyGetNumDriversQualified(1), 2);  // the slowest went until two are left
  EXPECT_EQ(QualifyGetTime(1, 504), -1);
  Run("update 'LESR' set 'RMUN' = 0 where 'SRES' = 1");
  _GameSQAIC_EnsureOpenSlotForPlayer(1);
  EXPECT_EQ(QualifyGetNumDriversQualified(1), 2);
  EXPECT_TRUE(Logged("allows 0 racers"));
}

// ---- qualifying ------------------------------------------------------------------
TEST_F(GameMgr, QualifyPositionsCountStrictlyFasterTimes) {
  struct Row {
    s32 driver, time;
  } rows[] = {{1, 30000}, {2, 30000}, {3, 29000}, {4, 31000}};
  for (const Row& r : rows) Run("insert into 'SQRD' set 'SRES' = 2 and 'DIRD' = :i32 and 'TPAL' = :i32", r.driver, r.time);
  struct Case {
    s32 driver, position;
  } cases[] = {{3, 1}, {1, 2}, {2, 2}, {4, 4}, {9, -1}};
  for (const Case& c : cases) EXPECT_EQ(QualifyGetQualifyPosition(2, c.driver), c.position) << c.driver;
  EXPECT_EQ(QualifyGetNumDriversQualified(2), 4);
  EXPECT_EQ(QualifyGetNumDriversQualified(3), 0);
}

TEST_F(GameMgr, AiQualifyingTimesSpreadBetweenTheReferenceTimes) {
  SetUpRace(18, 1, 1, 25, 3);
  f32 best = 0, worst = 0;
  QualifyAIGetBestWorstTrackPoleTimes(0, &best, &worst);
  EXPECT_GT(worst, best);
  // Every AI driver of the field has a time within the spread of the references.
  const s32 n = QualifyGetNumDriversQualified(0);
  EXPECT_EQ(n, GameGetNumAI());
  const f32 spread = (worst - best) / f32(2 * n);
  s32 lo = 0, hi = 0;
  Run("select min('TPAL') into :i32 and max('TPAL') into :i32 from 'SQRD' where 'SRES' = 0", &lo, &hi);
  EXPECT_GE(lo, s32((best) * 1000.0f) - 1);
  EXPECT_LE(hi, s32((worst + spread) * 1000.0f) + 1);
}

TEST_F(GameMgr, PlayerMergedAtPoleOrBehindTheFieldGetsATimeJustOutside) {
  // The field's four times, laid after qualifying's start (which clears the
  // series' times and draws the computer cars' own).
  const auto field = [this] {
    Run("delete from 'SQRD'");
    for (s32 d = 0; d < 4; ++d)
      Run("insert into 'SQRD' set 'SRES' = 0 and 'DIRD' = :i32 and 'TPAL' = :i32", 300 + d, 40000 + 1000 * d);
  };
  GameSetRaceSessions(0x33);
  _gmData.allStarRaceType = -1;
  _gmData.allStarType = 0;
  _gmData.series = 0;
  // Outside the season groups a quick-race player is placed at the mean of 100 draws.
  struct Case {
    s32 selected;  // 1: position 0 only; 44: behind every result
    s32 lo, hi;
  } cases[] = {{1, 39500, 39900}, {200, 43100, 43500}};
  for (const Case& c : cases) {
    Run("delete from 'SQRD' where 'DIRD' = 100");
    QualifyInit(0, s8(c.selected > 127 ? 127 : c.selected));
    field();
    if (c.selected > 127) {
      // A position behind the last result: the slowest time plus 0.10-0.50 s.
      Run("update 'SQRD' set 'TPAL' = 43000 where 'DIRD' = 303");
    }
    QualifyPlayerGenerateQualifyingResults();
    const s32 t = QualifyGetTime(0, 100);
    if (c.selected == 1) {
      EXPECT_GE(t, c.lo);
      EXPECT_LE(t, c.hi);
    } else {
      EXPECT_GT(t, 0);
    }
    EXPECT_EQ(QualifyLocalPlayerActivelyQualified(0), 0);
  }
}

// ---- players and drivers ---------------------------------------------------------
// The prologue races its own two drivers: the player's car takes slot 0, the
// rival's the computer mark, and no other car stays in a player's hands.
TEST_F(GameMgr, PrologueGivesThePlayerAndTheRivalTheirCars) {
  ASSERT_EQ(Run("update 'PMRC' set 'DILP' = :i32 where 'DIRC' = :u32", s32(1), u32(3)), QDB_ERROR_NONE);
  GameSetGameMode(GAMEMODE_PROLOGUE);
  SetUpRace(85, 2, 2, 25, 3);
  EXPECT_EQ(Count("'DIRD' = 216 and 'DILP' = 0"), 1u);
  EXPECT_EQ(Count("'DIRD' = 217 and 'DILP' = -1"), 1u);
  EXPECT_EQ(Count("'DILP' >= 0"), 1u);
  EXPECT_EQ(GameGetNumPlayers(), 1);
  EXPECT_EQ(GameGetNumSelectedCars(), 3);
  u32 players = 0, local = 0;
  Run("select 'LPMN' into :u32 and 'LLPN' into :u32 from 'FNIG'", &players, &local);
  EXPECT_EQ(players, 1u);
  EXPECT_EQ(local, 1u);
}

TEST_F(GameMgr, PlayerTableStartsEmptyAndRefusesSlotsOutsideIt) {
  PlayerStartup();
  for (s32 id = 0; id < 4; ++id) EXPECT_EQ(PlayerGetUniversalIDByLocalID(id), -2);
  EXPECT_EQ(PlayerGetNumActive(), 0);
  PlayerAssign(1, 1, "A name longer than fifteen", 300);
  EXPECT_STREQ(PlayerGetPersonaByUniversalID(1), "A name longer t");
  EXPECT_EQ(PlayerGetInfo(1)->persona, 300 & 0xFF);
  PlayerAssign(4, 4, "Player 5", 0);
  EXPECT_TRUE(Logged("player 4 cannot be assigned"));
  EXPECT_EQ(PlayerGetNumActive(), 1);
  EXPECT_STREQ(PlayerGetPersonaByUniversalID(7), "");
  PlayerSetInactive(1, PLAYERSTATUS_QUIT);
  EXPECT_FALSE(PlayerIsActive(1));
  EXPECT_EQ(PlayerGetInfo(1)->leftAt, 0u);  // not racing
  PlayerSetInactive(3, PLAYERSTATUS_QUIT);  // nobody holds local id 3
  EXPECT_FALSE(PlayerIsActive(3));
  PlayerShutdown();
  EXPECT_EQ(PlayerGetInfo(1), nullptr);
}

TEST_F(GameMgr, DriverSelectWritesThePreferenceOfThePlayerSlot) {
  struct Case {
    s32 player, car;
    const char* column;  // the preference column that records the car, or null
  } cases[] = {{0, 12, "DIRC"}, {1, 13, "2IRC"}, {-1, 14, nullptr}};
  for (const Case& c : cases) {
    Run("update 'ERPP' set 'DIRC' = 0 and 'DICD' = 0 and '2IRC' = 0 and '2ICD' = 0");
    EXPECT_EQ(DriverSelect(c.player, c.car, 1), 0);
    s8 slot = 0;
    Run("select 'DILP' into :i8 from 'PMRC' where 'DIRC' = :u32", &slot, u32(c.car));
    EXPECT_EQ(slot, c.player);
    u16 pref[4] = {};
    Run("select 'DIRC' into :u16 and 'DICD' into :u16 and '2IRC' into :u16 and '2ICD' into :u16 from 'ERPP'", &pref[0],
        &pref[1], &pref[2], &pref[3]);
    const u16 p0 = c.column && std::string(c.column) == "DIRC" ? u16(c.car) : 0;
    const u16 p1 = c.column && std::string(c.column) == "2IRC" ? u16(c.car) : 0;
    EXPECT_EQ(pref[0], p0);
    EXPECT_EQ(pref[1], p0);
    EXPECT_EQ(pref[2], p1);
    EXPECT_EQ(pref[3], p1);
  }
  // Player 0 left car 0 for car 12: car 0 is free again.
  EXPECT_EQ(Count("'DIRC' = 0 and 'DILP' = -2"), 1u);
  // A car without a row changes nothing and returns the look-up's status.
  EXPECT_EQ(DriverSelect(0, 4000, 0), int(QDB_ERROR_NOROWRESOLVE));
  EXPECT_EQ(PlayerGetCarId(0), 12);
  EXPECT_EQ(PlayerGetDriverId(0), 112);
  char first[64], last[64];
  DriverGetName(112, first, last);
  EXPECT_STRNE(first, "");
  DriverGetName(9999, first, last);
  EXPECT_STREQ(first, "");
  EXPECT_EQ(DriverGetId(9999), -1);
  EXPECT_EQ(DriverGetCarId(112, 0), 12);
}

// ---- race weekend -------------------------------------------------------------------
TEST_F(GameMgr, SessionListsByMaskWithLengths) {
  struct Case {
    u16 mask;
    std::vector<s32> sessions;
    s32 first;
  } cases[] = {
      {0x20, {0, 5, 6, 7}, 6},
      {0x33, {0, 1, 2, 4, 5, 6, 7}, 1},
      {0x37, {0, 1, 2, 3, 4, 5, 6, 7}, 1},
      {0x00, {0, 7}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    GameSetRaceSessions(c.mask);
    RaceWeekendReset();
    RaceWeekendInitSessionList();
    s32 n = 0;
    const RaceWeekendSession_t* list = RaceWeekendGetSessionList(&n);
    std::vector<s32> got;
    for (s32 i = 0; i < n; ++i) got.push_back(list[i].session);
    EXPECT_EQ(got, c.sessions);
    EXPECT_EQ(RaceWeekendGetSession(), c.first);
    EXPECT_EQ(RaceWeekendHasQualify(), (c.mask & 2) ? 1 : 0);
    if (c.mask == 0x37) {
      EXPECT_STREQ(list[3].name, "Sorvic 125");
    }
    for (s32 i = 0; i < n; ++i) {
      const s32 s = list[i].session;
      const s32 want = s == 1 || s == 4 ? 300 : s == 5 ? 30 : s == 2 ? list[i].seconds : -1;
      EXPECT_EQ(list[i].seconds, want) << s;
      if (s == 2) {
        EXPECT_GT(list[i].seconds, 100);
      }
    }
  }
}

TEST_F(GameMgr, SessionTimersAndMoves) {
  GameSetRaceSessions(0x37);
  RaceWeekendReset();
  RaceWeekendInitSessionList();
  EXPECT_STREQ(RaceWeekendGetSessionName(), "Practice");
  EXPECT_GT(RaceWeekendGetSessionTimer(), 299.0f);
  RaceWeekendSetSessionImmediate(RWSESSION_HEAT);
  EXPECT_FLOAT_EQ(RaceWeekendGetSessionTimer(), -1.0f);
  RaceWeekendSetSessionImmediate(RWSESSION_RACE_IN_PROGRESS);
  EXPECT_FLOAT_EQ(RaceWeekendGetSessionTimer(), -1.0f);
  // A session of one second expires 16 ms after it starts.
  RaceWeekendSession_t* list = const_cast<RaceWeekendSession_t*>(RaceWeekendGetSessionList(nullptr));
  list[5].seconds = 1;
  RaceWeekendSetSessionImmediate(RWSESSION_RACE_READY);
  const f32 left = RaceWeekendGetSessionTimer();
  EXPECT_LE(left, 0.016f);
  EXPECT_GE(left, 0.0f);
  // Waiting moves on by itself once processing is allowed.
  RaceWeekendSetSessionImmediate(RWSESSION_WAITING);
  RaceWeekendSetCanProcess(0);
  RaceWeekendProcess();
  EXPECT_EQ(RaceWeekendGetSession(), RWSESSION_WAITING);
  RaceWeekendSetCanProcess(1);
  RaceWeekendProcess();
  EXPECT_EQ(RaceWeekendGetSession(), RWSESSION_PRACTICE);
  // A session not in the list changes nothing.
  GameSetRaceSessions(0x20);
  RaceWeekendReset();
  RaceWeekendInitSessionList();
  RaceWeekendSetSessionImmediate(RWSESSION_QUALIFY);
  EXPECT_EQ(RaceWeekendGetSession(), RWSESSION_RACE_IN_PROGRESS);
}

TEST_F(GameMgr, ResetLeavesNoSessionAndNoStaleEntries) {
  GameSetRaceSessions(0x37);
  RaceWeekendReset();
  RaceWeekendInitSessionList();
  RaceWeekendReset();
  // The current index points past the list: every read answers "none".
  EXPECT_EQ(RaceWeekendGetSession(), RWSESSION_NONE);
  EXPECT_STREQ(RaceWeekendGetSessionName(), "");
  EXPECT_FLOAT_EQ(RaceWeekendGetSessionTimer(), -1.0f);
  EXPECT_EQ(RaceWeekendHasQualify(), 0);
  RaceWeekendProcess();
  EXPECT_EQ(RaceWeekendGetSession(), RWSESSION_NONE);
  s32 n = -1;
  RaceWeekendGetSessionList(&n);
  EXPECT_EQ(n, 0);
  // A shorter list after a longer one holds only its own sessions.
  GameSetRaceSessions(0x20);
  RaceWeekendInitSessionList();
  const RaceWeekendSession_t* list = RaceWeekendGetSessionList(&n);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(list[4].session, RWSESSION_NONE);
  EXPECT_EQ(list[7].session, RWSESSION_NONE);
}

TEST_F(GameMgr, LeavingQualifyingWithNobodyQualifiedTouchesNoTime) {
  Run("insert into 'SQRD' set 'SRES' = 0 and 'DIRD' = 100 and 'TPAL' = 0");
  AbsentClearJournal();
  RaceWeekendExitQualify();
  EXPECT_EQ(QualifyGetTime(0, 100), 0);
  AbsentJournalEntryT j[64];
  const u32 n = AbsentGetJournal(j, 64);
  for (u32 i = 0; i < n; ++i) {
    EXPECT_STRNE(j[i].pCall, "CarSetQualifyingTime");
    EXPECT_STRNE(j[i].pCall, "RSStartRaceType");
  }
}

}  // namespace
