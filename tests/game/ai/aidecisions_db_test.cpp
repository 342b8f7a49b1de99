// The AI's decisions on the sample database: respect ratings loaded and
// stored back with their drift, the driver-error and breakdown planning
// inputs, the track's error profiles and the pit decision's fuel levels from
// the constants buffer.
#include <optional>
#include <string>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "ai_fixture.h"
#include "game/ai/aibreakdown.h"
#include "game/ai/aierrors.h"
#include "game/ai/aipitdecision.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/time/gamerand.h"
#include "qdbstmt/qdbstmt.h"
#include "support/db_engine.h"

namespace {

// The database is loaded once for the whole suite, so a row changed by one test is what the next
// one reads. Tests that run update statements therefore put the sample's values back at their end.
class AIDecisionsDb : public AICoreTest {
 protected:
  // A failed ASSERT leaves this function at once, so up becomes true only when every step has
  // passed. SetUp then stops each test if it is still false.
  static void SetUpTestSuite() {
    ASSERT_FALSE(TestSampleDbImage().empty());
    AICoreTest::SetUpTestSuite();
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    ASSERT_TRUE(TestSampleDbLoad());
    up = true;
  }
  // The layers go down from the top: the constants buffer and the SQL layer before the database
  // they work on. Nothing is shut down when the set-up stopped halfway.
  static void TearDownTestSuite() {
    if (up) {
      DBCShutdown();
      QDbSQLShutdown();
      QDbShutdown();
      QDbExtShutdown();
    }
    up = false;
    AICoreTest::TearDownTestSuite();
  }
  void SetUp() override {
    ASSERT_TRUE(up);
    AICoreTest::SetUp();
    // Drivers 100.. in cars 0..; car 0 is player 0's.
    for (s32 i = 0; i < CAR_MAX; ++i) r->info[i].iDriverId = 100 + i;
    cars[0].cPlayerIndex = 0;
    // This global points into the fixture's own cars, so TearDown has to clear it.
    gPlayerCars[0] = &cars[0];
    _gmData.numPlayers = 1;
    _rsRaceState.raceType = RS_RACETYPE_RACE;
  }
  // The ratings are released here even if the test has already done so, which lets a test end with
  // them still constructed.
  void TearDown() override {
    AIRPDestructor();
    gPlayerCars[0] = nullptr;
    GameSetGameMode(GAMEMODE_NONE);
    AICoreTest::TearDown();
  }
  // The arguments follow the order of the binds in the statement: a pointer for each "into", a
  // plain value for each "where". A pointer's type must be as wide as its bind, such as u8 for
  // :u8. The temporary QDbStmt lives until the call returns, so its text stays valid throughout.
  template <class... A>
  static QDbErrorE Run(const std::string& readable, A... args) {
    return QDbCompilePerformOp(nullptr, QDbStmt(readable).c_str(), args...);
  }
  // The stored rating of a driver toward player slot 0 and the one before it.
  static std::pair<s32, s32> SlotRow(s32 driver) {
    // PSER is the current rating and VERP the one before. A query that fails gives -1 for both,
    // which no u8 can hold, so it cannot pass for a stored pair.
    u8 now = 0, prev = 0;
    if (Run("select 'PSER' into :u8 and 'VERP' into :u8 from 'PRPA' where 'DIRD' = :i32 and 'DILP' = 0", &now, &prev,
            driver) != QDB_ERROR_NONE)
      return {-1, -1};
    return {now, prev};
  }
  // The rating that car a's driver holds toward car b's. The direction matters: 101 toward 102 is
  // 35 while 102 toward 101 is 40.
  static u8 Rating(s32 a, s32 b) { return AIRPGetRating(&cars[a], &cars[b]); }
  static inline bool up = false;
};

TEST_F(AIDecisionsDb, RatingsComeFromTheStoredRowsOfTheDriversInTheRace) {
  GameSetGameMode(GAMEMODE_SEASON);
  AIRPConstructor();
  ASSERT_EQ(AIRPIsEnabled(), 1);
  // Between two drivers (101 and 102 in cars 1 and 2, 103 toward 105).
  EXPECT_EQ(Rating(1, 2), 35);
  // The reverse pair has its own row, so 40 here does not follow from the 35 above.
  EXPECT_EQ(Rating(2, 1), 40);
  EXPECT_EQ(Rating(3, 5), 88);
  EXPECT_EQ(Rating(5, 3), 50);  // no row
  // Toward the player's slot, in a season.
  EXPECT_EQ(Rating(1, 0), 62);
  EXPECT_EQ(Rating(4, 0), 28);
  EXPECT_EQ(Rating(7, 0), 81);
  // Driver 102 has no row for the player's slot, so both the current and the previous rating start
  // at 50.
  EXPECT_EQ(Rating(2, 0), 50);
  EXPECT_EQ(AIRPGetPrevRating(&cars[1], &cars[0]), 62);
  EXPECT_EQ(AIRPGetPrevRating(&cars[1], &cars[2]), 35);
  EXPECT_EQ(AIRPGetPrevRating(&cars[2], &cars[0]), 50);
  AIRPDestructor();

  // A quick race reads the slot rows for the changes only.
  GameSetGameMode(GAMEMODE_QUICK_RACE);
  AIRPConstructor();
  // The stored 62 does not become the current rating here, which starts at 50, but it is still the
  // previous rating two lines down.
  EXPECT_EQ(Rating(1, 0), 50);
  EXPECT_EQ(Rating(1, 2), 35);
  EXPECT_EQ(AIRPGetPrevRating(&cars[1], &cars[0]), 62);
  // A driver who is not in the race reads nothing: 101 toward 102 with 102 out.
  AIRPDestructor();
  // With two racers only cars 0 and 1 take part. Driver 102 sits in car 2, so the stored 35 is not
  // loaded and the pair reads 50.
  _gmData.numRacers = 2;
  AIRPConstructor();
  EXPECT_EQ(Rating(1, 2), 50);
  _gmData.numRacers = 43;
}

// The average change weighs a rise twice and a fall once, and its divisor adds up the same
// weights. 101 rises by 18 and 104 by 2, 110 falls by 3 and 111 stays: (36 + 4 - 3) / (2 + 2 + 1)
// = 7.4. Cars without a change add nothing to either sum.
TEST_F(AIDecisionsDb, RatingsTowardThePlayerAreStoredWithTheDriftAndReadBack) {
  GameSetGameMode(GAMEMODE_CAREER);
  AIRPConstructor();
  ASSERT_EQ(AIRPIsEnabled(), 1);
  // 101 had 62 stored, 104 had 28; 110 and 111 have no row.
  _AIRP_aRatings[1][0] = 80;
  // The first index is the car that holds the rating and the second the car it is about, so row 4
  // is driver 104 toward the player in car 0.
  _AIRP_aRatings[4][0] = 30;
  _AIRP_aRatings[10][0] = 47;
  _AIRP_aRatings[11][0] = 50;
  // The change of the race, positive changes counting twice: (2 x 18 + 2 x 2 - 3) / 5.
  EXPECT_FLOAT_EQ(AIRPGetAverageRatingChange(0), (2.0f * 18.0f + 2.0f * 2.0f - 3.0f) / 5.0f);
  // Storing pulls each rating toward 50: 80 drops by 2 to 78, 30 rises by 5 to 35, and 47 stops at
  // 50 instead of reaching 52. The value stored until now moves to the previous column.
  AIRPUpdateDB();
  EXPECT_EQ(SlotRow(101), std::make_pair(78, 62));
  EXPECT_EQ(SlotRow(104), std::make_pair(35, 28));
  EXPECT_EQ(SlotRow(110), std::make_pair(50, 50));  // a new row: previous 50
  EXPECT_EQ(SlotRow(111), std::make_pair(50, 50));
  // Ratings between computer drivers are never stored.
  EXPECT_EQ(AIRPGetRatingDirectlyFromDb(101, 102), 35);
  AIRPDestructor();

  // The next race of the career starts from the stored values.
  AIRPConstructor();
  EXPECT_EQ(Rating(1, 0), 78);
  EXPECT_EQ(Rating(4, 0), 35);
  EXPECT_EQ(AIRPGetPrevRating(&cars[1], &cars[0]), 78);
  // The drift applies even without a change during the race: 78 is stored as 76 and becomes the
  // previous value.
  AIRPUpdateDB();
  EXPECT_EQ(SlotRow(101), std::make_pair(76, 78));
}

// The first driver holds the rating toward the second. 108 toward 106 has no row and reads 50,
// although the opposite pair has 12 stored.
TEST_F(AIDecisionsDb, ADriverPairRatingIsReadAndWrittenDirectly) {
  EXPECT_EQ(AIRPGetRatingDirectlyFromDb(106, 108), 12);
  EXPECT_EQ(AIRPGetRatingDirectlyFromDb(108, 106), 50);
  AIRPSetRatingDirectlyIntoDb(108, 106, 20);  // a new row
  AIRPSetRatingDirectlyIntoDb(106, 108, 70);  // the existing one
  EXPECT_EQ(AIRPGetRatingDirectlyFromDb(108, 106), 20);
  EXPECT_EQ(AIRPGetRatingDirectlyFromDb(106, 108), 70);
  u32 rows = 0;
  // One row proves that the write to an existing pair changed that row and did not add a second
  // one.
  ASSERT_EQ(Run("select count(*) into :u32 from 'SERD' where 'DIRD' = 106 and 'DIRO' = 108", &rows), QDB_ERROR_NONE);
  EXPECT_EQ(rows, 1u);
}

TEST_F(AIDecisionsDb, ErrorAndBreakdownInputsFollowTheRaceLengthAndTrack) {
  // The table has no row for 33 percent, so its inputs must be 0. It runs last so that values left
  // over from the 4 percent case would show.
  struct Case {
    u8 length;
    f32 bobbles, losses, breakdowns;
  } cases[] = {{25, 3.0f, 1.5f, 0.4f}, {100, 10.0f, 5.0f, 1.5f}, {4, 0.5f, 0.3f, 0.1f}, {33, 0.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    _gmData.raceLengthPct = c.length;
    AIErrorLoadInputs();
    AIBDLoadInputs();
    EXPECT_FLOAT_EQ(_AIE_afCountMean[AIERROR_BOBBLE], c.bobbles) << int(c.length);
    EXPECT_FLOAT_EQ(_AIE_afCountMean[AIERROR_LOSSOFCONTROL], c.losses) << int(c.length);
    EXPECT_FLOAT_EQ(_AIBD_fCountMean, c.breakdowns) << int(c.length);
  }
  // The last case left zeros behind, so the inputs are loaded again for full length before the
  // spreads are checked.
  _gmData.raceLengthPct = 100;
  AIErrorLoadInputs();
  EXPECT_FLOAT_EQ(_AIE_afCountSpread[AIERROR_BOBBLE], 3.0f);
  EXPECT_FLOAT_EQ(_AIE_afPerLapMean[AIERROR_BOBBLE], 1.5f);
  EXPECT_FLOAT_EQ(_AIE_afPerLapSpread[AIERROR_LOSSOFCONTROL], 0.5f);
  EXPECT_FLOAT_EQ(_AIE_fFrequencyScale, 1.0f);  // setting 1
  // The first sample track's profiles, in table order.
  ASSERT_EQ(_AIE_auProfileRows[AIERROR_BOBBLE], 2u);
  ASSERT_EQ(_AIE_auProfileRows[AIERROR_LOSSOFCONTROL], 2u);
  // The row counts are asserted before this line because it reads the second profile.
  const AIErrorProfile_t& b = _AIE_apProfile[AIERROR_BOBBLE][1];
  EXPECT_FLOAT_EQ(b.windowStart, 0.5f);
  EXPECT_FLOAT_EQ(b.windowEnd, 0.8f);
  EXPECT_FLOAT_EQ(b.share, 50.0f);
  EXPECT_FLOAT_EQ(b.duration, 0.8f);
  EXPECT_FLOAT_EQ(b.steering, 3.0f);
  EXPECT_FLOAT_EQ(_AIE_apProfile[AIERROR_LOSSOFCONTROL][0].steering, 8.0f);
  // The error-frequency setting picks its scale.
  ASSERT_EQ(Run("update 'SIAC' set 'IAFW' = 2"), QDB_ERROR_NONE);
  // The scale is read only when the inputs are loaded: setting 2 gives 1.5 where setting 1 gave
  // 1.0.
  AIErrorLoadInputs();
  EXPECT_FLOAT_EQ(_AIE_fFrequencyScale, 1.5f);
  ASSERT_EQ(Run("update 'SIAC' set 'IAFW' = 1"), QDB_ERROR_NONE);

  // A race of 20 laps at full length plans errors and breakdowns.
  _gmData.numLaps = 20;
  _gmData.numAI = 42;
  // Ratings below 1 are needed for a place in the lottery, since a driver rated 1 in both speed
  // and control gets no tickets.
  for (s32 i = 1; i < 43; ++i) AICarGetDataByIndex(i)->fDrvSpeed = AICarGetDataByIndex(i)->fDrvControl = 0.8f;
  for (s32 i = 1; i < 43; ++i) AICarGetDataByIndex(i)->fDrvDurability = 0.9f;
  u32 errors = 0, breakdowns = 0;
  // The counts are random, so five seeds are added up and the limits kept loose. With means of 10
  // bobbles and 5 losses of control, five races come to about 75 errors, far above 25.
  for (u32 seed = 1; seed <= 5; ++seed) {
    InitRand(seed);
    AIErrorConstructor();
    AIBDConstructor();
    errors += _AIE_uNumErrors;
    breakdowns += _AIBD_uNumBreakdowns;
    // A window end above 0 shows that the planned error was given a profile.
    for (u32 e = 0; e < _AIE_uNumErrors; ++e) EXPECT_GT(_AIE_aErrors[e].windowEnd, 0.0f);
    AIErrorDestructor();
    AIBDDestructor();
    DeInitRand();
  }
  EXPECT_GT(errors, 25u);
  EXPECT_GT(breakdowns, 0u);
}

// With a spread of 0 the planned count is exact: 4 bobbles and 2 losses of control make 6 in a
// race. A demo race plans 8 from the same two rows.
TEST_F(AIDecisionsDb, OnlyRacesAndDemoRacesPlanErrors) {
  // Four bobbles and two losses of control, without spread, at half length.
  ASSERT_EQ(Run("update 'REIA' set 'ENVA' = 4.0 and 'AVRE' = 0.0 where 'NLRS' = 50 and 'RORE' = 0"), QDB_ERROR_NONE);
  // ENVA is the mean count and AVRE its spread. NLRS picks the race length in percent and RORE the
  // kind, 0 for bobbles and 1 for losses of control.
  ASSERT_EQ(Run("update 'REIA' set 'ENVA' = 2.0 and 'AVRE' = 0.0 where 'NLRS' = 50 and 'RORE' = 1"), QDB_ERROR_NONE);
  _gmData.raceLengthPct = 50;
  _gmData.numLaps = 20;
  _gmData.numAI = 42;
  InitRand(7);
  struct Case {
    s32 raceType;
    u32 errors;
  } cases[] = {{RS_RACETYPE_RACE, 6},     {RS_RACETYPE_DEMO, 8},      {RS_RACETYPE_PRACTICE, 0},
               {RS_RACETYPE_QUALIFY, 0},  {RS_RACETYPE_LIGHTNING, 0}, {RS_RACETYPE_SPEEDZONE, 0}};
  for (const Case& c : cases) {
    _rsRaceState.raceType = c.raceType;
    AIErrorConstructor();
    EXPECT_EQ(_AIE_uNumErrors, c.errors) << c.raceType;
    // The plan is released in each pass, so the next count comes from its own race type alone.
    AIErrorDestructor();
  }
  DeInitRand();
  // The sample's means and spreads go back in, as the rows outlive this test.
  ASSERT_EQ(Run("update 'REIA' set 'ENVA' = 6.0 and 'AVRE' = 2.0 where 'NLRS' = 50 and 'RORE' = 0"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'REIA' set 'ENVA' = 3.0 and 'AVRE' = 1.5 where 'NLRS' = 50 and 'RORE' = 1"), QDB_ERROR_NONE);
}

// The same plan is made before, during and after the speed zone. The third pass shows that
// planning resumes once the zone is over.
TEST_F(AIDecisionsDb, NoErrorsOrBreakdownsWhileTheSpeedZoneRuns) {
  // Four bobbles, two losses of control and three breakdowns at half length.
  ASSERT_EQ(Run("update 'REIA' set 'ENVA' = 4.0 and 'AVRE' = 0.0 where 'NLRS' = 50 and 'RORE' = 0"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'REIA' set 'ENVA' = 2.0 and 'AVRE' = 0.0 where 'NLRS' = 50 and 'RORE' = 1"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'DBIA' set 'DBNA' = 3.0 and 'AVDB' = 0.0 where 'NLRS' = 50"), QDB_ERROR_NONE);
  _gmData.raceLengthPct = 50;
  _gmData.numLaps = 20;
  _gmData.numAI = 42;
  for (s32 i = 1; i < 43; ++i) AICarGetDataByIndex(i)->fDrvDurability = 0.5f;
  InitRand(7);
  for (bool zone : {false, true, false}) {
    // The scope object is built only for the middle pass. It is declared first in the pass, so it
    // outlives both destructor calls below and ends with the pass.
    std::optional<SpeedZoneGroupOn> on;
    if (zone) on.emplace();
    AIErrorConstructor();
    AIBDConstructor();
    EXPECT_EQ(_AIE_uNumErrors, zone ? 0u : 6u) << zone;
    EXPECT_EQ(_AIBD_uNumBreakdowns, zone ? 0u : 3u) << zone;
    AIErrorDestructor();
    AIBDDestructor();
  }
  DeInitRand();
  ASSERT_EQ(Run("update 'REIA' set 'ENVA' = 6.0 and 'AVRE' = 2.0 where 'NLRS' = 50 and 'RORE' = 0"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'REIA' set 'ENVA' = 3.0 and 'AVRE' = 1.5 where 'NLRS' = 50 and 'RORE' = 1"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'DBIA' set 'DBNA' = 0.8 and 'AVDB' = 0.8 where 'NLRS' = 50"), QDB_ERROR_NONE);
}

TEST_F(AIDecisionsDb, PitFuelLevelsComeFromTheConstantsBuffer) {
  // Levels travel from the table to the constants buffer in DBCRefresh and from there to the AI in
  // AIPDConstructor. After an update both calls are needed, in this order.
  ASSERT_EQ(DBCRefresh(), 0);
  AIPDConstructor();
  EXPECT_FLOAT_EQ(_AIPD_afWindowFuel[0], 0.7f);
  EXPECT_FLOAT_EQ(_AIPD_afMustPitFuel[0], 0.9f);
  EXPECT_FLOAT_EQ(_AIPD_afWindowFuel[1], 0.6f);
  EXPECT_FLOAT_EQ(_AIPD_afMustPitFuel[1], 0.85f);
  // At 8 percent the practice threshold comes from the second class, whose level is 0.6.
  _gmData.raceLengthPct = 8;
  EXPECT_FLOAT_EQ(AIPDGetWearThresholdForPractice(), 0.6f);
  EXPECT_FLOAT_EQ(_AIPD_fPitStrategyModifier, 1.0f);
  // The pit-abort level: the short races (4, 8, 12 percent) read the second
  // class, the others the first.
  for (const auto& [length, level] : {std::pair{4, 0.25f}, {8, 0.25f}, {12, 0.25f}, {25, 0.5f}, {50, 0.5f}, {100, 0.5f}}) {
    _gmData.raceLengthPct = u8(length);
    EXPECT_FLOAT_EQ(AIPDGetPitAbortFuel(), level) << length;
  }
  // The levels are the table's: a changed row is read at the next start.
  ASSERT_EQ(Run("update 'PFIA' set 'FLAB' = 0.3 where 'ORDR' = 1"), QDB_ERROR_NONE);
  ASSERT_EQ(DBCRefresh(), 0);
  AIPDConstructor();
  _gmData.raceLengthPct = 12;
  EXPECT_FLOAT_EQ(AIPDGetPitAbortFuel(), 0.3f);
  ASSERT_EQ(Run("update 'PFIA' set 'FLAB' = 0.25 where 'ORDR' = 1"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'PFIA' set 'FLWO' = 0.65 where 'ORDR' = 0"), QDB_ERROR_NONE);
  // The strategy setting picks the modifier: 1 gives 1.0 and 2 gives 1.2.
  ASSERT_EQ(Run("update 'SIAC' set 'IASP' = 2"), QDB_ERROR_NONE);
  ASSERT_EQ(DBCRefresh(), 0);
  AIPDConstructor();
  EXPECT_FLOAT_EQ(_AIPD_afWindowFuel[0], 0.65f);
  EXPECT_FLOAT_EQ(_AIPD_fPitStrategyModifier, 1.2f);
  ASSERT_EQ(Run("update 'PFIA' set 'FLWO' = 0.7 where 'ORDR' = 0"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'SIAC' set 'IASP' = 1"), QDB_ERROR_NONE);
  // Restoring the rows is not enough: the buffer would still hold 0.65 for the next test.
  ASSERT_EQ(DBCRefresh(), 0);
}

TEST_F(AIDecisionsDb, MissingFuelLevelsTakeTheSampleLevelsOneByOne) {
  // A level the constants leave 0 (or the whole buffer missing) takes the
  // sample's; the levels beside it keep the table's.
  ASSERT_EQ(Run("update 'PFIA' set 'FLWO' = 0.0 and 'WRPT' = 0.0 and 'FLAB' = 0.3 where 'ORDR' = 1"), QDB_ERROR_NONE);
  // In each class some levels are 0 and others differ from the sample, so a fallback that replaced
  // the whole row would be caught: FLMP 0 must read 0.9 while FLWO keeps 0.65.
  ASSERT_EQ(Run("update 'PFIA' set 'FLMP' = 0.0 and 'FLWO' = 0.65 and 'WRPT' = 0.5 where 'ORDR' = 0"), QDB_ERROR_NONE);
  ASSERT_EQ(DBCRefresh(), 0);
  struct Levels {
    f32 abort, mustPit, window, practice;
  };
  // The first three levels are read by class index, but the practice threshold depends on the race
  // length, so 100 percent stands for class 0 and 8 percent for class 1.
  auto check = [](s32 cls, Levels want, const char* what) {
    _gmData.raceLengthPct = cls == 0 ? 100 : 8;
    EXPECT_FLOAT_EQ(_AIPD_afPitAbortFuel[cls], want.abort) << what << cls;
    EXPECT_FLOAT_EQ(_AIPD_afMustPitFuel[cls], want.mustPit) << what << cls;
    EXPECT_FLOAT_EQ(_AIPD_afWindowFuel[cls], want.window) << what << cls;
    EXPECT_FLOAT_EQ(AIPDGetWearThresholdForPractice(), want.practice) << what << cls;
  };
  AIPDConstructor();
  check(0, {0.5f, 0.9f, 0.65f, 0.5f}, "zeros in the table, class ");
  check(1, {0.3f, 0.85f, 0.6f, 0.6f}, "zeros in the table, class ");
  // The table still holds the changed rows, but without the buffer they are not read: class 1's
  // abort level goes back from 0.3 to 0.25.
  ASSERT_EQ(DBCShutdown(), 0);
  AIPDConstructor();
  check(0, {0.5f, 0.9f, 0.7f, 0.6f}, "no constants, class ");
  check(1, {0.25f, 0.85f, 0.6f, 0.6f}, "no constants, class ");
  ASSERT_EQ(Run("update 'PFIA' set 'FLWO' = 0.6 and 'WRPT' = 0.6 and 'FLAB' = 0.25 where 'ORDR' = 1"), QDB_ERROR_NONE);
  ASSERT_EQ(Run("update 'PFIA' set 'FLMP' = 0.9 and 'FLWO' = 0.7 and 'WRPT' = 0.6 where 'ORDR' = 0"), QDB_ERROR_NONE);
  // This brings back the buffer that was shut down above, with the restored rows in it.
  ASSERT_EQ(DBCRefresh(), 0);
}

TEST_F(AIDecisionsDb, PracticeWearPerLapComesFromTheRaceRow) {
  // Race 5 gets a value of its own, because the other sample races read 0.02 and would not show
  // whether the race id picks the row. Race 500 has no row and takes the default.
  ASSERT_EQ(Run("update 'WPIA' set 'LPWT' = 0.035 where 'DIAR' = 5"), QDB_ERROR_NONE);
  struct Case {
    u16 race;
    f32 wear;
  } cases[] = {{5, 0.035f}, {6, 0.02f}, {188, 0.02f}, {500, AIPD_DEFAULT_PRACTICE_WEAR_PER_LAP}};
  for (const Case& c : cases) {
    _gmData.raceId = c.race;
    // An impossible value goes in first, so a result left from the pass before cannot pass as a
    // fresh one.
    _AIPD_fPerLapPracticeWear = -1.0f;
    AIPDConstructor();
    EXPECT_FLOAT_EQ(AIPDGetWearPerLapForPractice(), c.wear) << c.race;
  }
  ASSERT_EQ(Run("update 'WPIA' set 'LPWT' = 0.02 where 'DIAR' = 5"), QDB_ERROR_NONE);
  _gmData.raceId = 0;
}

}  // namespace
