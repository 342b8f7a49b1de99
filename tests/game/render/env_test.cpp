// The environment manager: day stages at their edges, the clock's steps,
// scale and window, the all-star end time, the sun's elevation, the forced
// step, the random draws it makes, nothing before it starts, and a session's
// own clock when a weekend moves on to it.
#include <cmath>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/race/racestate_local.h"
#include "game/render/effects.h"
#include "game/render/env.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "render_fixture.h"
#include "support/db_engine.h"



namespace {

using namespace rendertest;

TEST(EnvDayStage, EdgesOfTheStagesAndTheirFractions) {
  const struct {
    u32 t, stage;
    f32 fraction;
  } cases[] = {{23400, 0, 0.0f},       {28800, 0, 1.0f},         {28801, 1, 1.0f / 37100.0f},
               {65900, 2, 0.0f},       {71300, 2, 1.0f},         {71301, 3, 1.0f / 38500.0f},
               {0, 3, 15100.0f / 38500}, {23399, 3, 38499.0f / 38500}, {47350, 1, 18550.0f / 37100}};
  for (const auto& c : cases) {
    f32 f = -1;
    EXPECT_EQ(EnvCalcDayStage(c.t, &f), c.stage) << c.t;
    EXPECT_NEAR(f, c.fraction, 1e-6f) << c.t;
  }
  f32 f = -1;
  EnvCalcDayStage(90000, &f);  // past the next midnight: still 0 to 1
  EXPECT_LE(f, 1.0f);
}

TEST(EnvDayStage, NothingBeforeTheStart) {
  EXPECT_EQ(EnvGetCurrent(), nullptr);
  EnvProcess(1, 3);
  EXPECT_EQ(EnvGetCurrent(), nullptr);
}

class Env : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_TRUE(TestDbEngineUp(0x40000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    Window(71100, 81000);
    saved_ = _rsRaceState.raceType;
    savedLen_ = _gmData.raceLengthPct;
    Race(RS_RACETYPE_RACE, 4);
    gameData.uTime = 100000;
    InitRand(99);
  }
  void TearDown() override {
    EnvShutdown();
    AbsentClearAnswers();
    DeInitRand();
    _rsRaceState.raceType = saved_;
    _gmData.raceLengthPct = savedLen_;
    QDbDestroy(DB_VRDB);
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    RenderTest::TearDown();
  }
  // The track's window; the current race (7) with its special-format type.
  void Window(u32 start, u32 end, s32 allStarType = 0) {
    QDbDestroy(DB_VRDB);
    ASSERT_TRUE(TestDbLoadSource("table KCRT 4\ncol DIRT uint 8\ncol TSNE uint 32\ncol PSNE uint 32\ncol DANE float 32\n"
                                 "row 3 " + std::to_string(start) + " " + std::to_string(end) +
                                 " 250.0\ntable FNIG 1\ncol DIRT uint 8\ncol DIAR uint 16\nrow 3 7\n"
                                 "table ECAR 4\ncol DIAR uint 16\ncol YTSA int 8\nrow 7 " +
                                 std::to_string(allStarType) + "\n"));
  }
  static void Race(s32 type, u8 len) {
    _rsRaceState.raceType = type;
    _gmData.raceLengthPct = len;
  }
  // Frames of a third of msX3 each (50: 60 a second); the number of clock
  // steps seen.
  int Run(int frames, s32 msX3 = 50) {
    int steps = 0;
    u32 last = EnvGetCurrent()->uTimeOfDay;
    for (int i = 1; i <= frames; ++i) {
      clockX3_ += msX3;
      gameData.uTime = u32(clockX3_ / 3);
      EnvProcess(0, 1);
      steps += EnvGetCurrent()->uTimeOfDay != last;
      last = EnvGetCurrent()->uTimeOfDay;
    }
    return steps;
  }
  s64 clockX3_ = 300000;
  s32 saved_ = 0;
  u8 savedLen_ = 0;
};

TEST_F(Env, TheClockStepsAboutEvery61FramesByTheRaceLengthsScale) {
  const struct {
    s32 type;
    u8 len;
    u32 scale;
  } cases[] = {{RS_RACETYPE_RACE, 4, 10}, {RS_RACETYPE_RACE, 8, 8},    {RS_RACETYPE_RACE, 12, 5},
               {RS_RACETYPE_RACE, 25, 1}, {RS_RACETYPE_PRACTICE, 4, 1}, {RS_RACETYPE_DEMO, 4, 10}};
  for (const auto& c : cases) {
    Race(c.type, c.len);
    clockX3_ = 300000;
    gameData.uTime = 100000;
    EnvGameSetup();
    ASSERT_NE(EnvGetCurrent(), nullptr);
    EXPECT_EQ(EnvGetTimeScale(), c.scale) << c.len;
    EXPECT_EQ(EnvGetCurrent()->uTimeOfDay, 71100u);
    int first = 0;
    for (first = 1; first < 100 && Run(1) == 0; ++first) {
    }
    EXPECT_EQ(first, 61);
    EXPECT_EQ(EnvGetCurrent()->uTimeOfDay, 71100u + c.scale);
    EXPECT_EQ(Run(610), 10);  // one step in 61 frames: the remainder is dropped
    EnvShutdown();
  }
}

TEST_F(Env, TheWindowIsNeverLeftEitherWayAndAllStarRacesStandAtItsEnd) {
  EnvGameSetup();
  Run(600, 6000);  // 20 minutes of game time at 10 x: 12,000 s of day
  EXPECT_EQ(EnvGetCurrent()->uTimeOfDay, 81000u);
  EXPECT_EQ(EnvGetCurrent()->uDayStage, 3u);
  // A clock running backwards stops at the start, never wrapping past midnight
  // to the end.
  Run(600, -6000);
  EXPECT_EQ(EnvGetCurrent()->uTimeOfDay, 71100u);
  EnvShutdown();
  Window(71100, 81000, 1);
  EnvGameSetup();
  EXPECT_EQ(EnvGetCurrent()->uTimeOfDay, 81000u);
  Run(600);
  EXPECT_EQ(EnvGetCurrent()->uTimeOfDay, 81000u);
}

TEST_F(Env, SunElevationRunsFromMinus1To181AndForceStepsAtOnce) {
  const struct {
    u32 start;
    f32 elevation;
  } cases[] = {{20000, -1.0f}, {23400, -1.0f}, {47350, 90.0f}, {71300, 181.0f}, {80000, 181.0f}};
  for (const auto& c : cases) {
    Window(c.start, c.start);
    EnvGameSetup();
    EXPECT_NEAR(EnvGetCurrent()->fSunElevation, c.elevation, 1e-3f) << c.start;
    EXPECT_FLOAT_EQ(EnvGetCurrent()->fSunAzimuth, 250.0f);
    EnvShutdown();
  }
  Window(47350, 47350);
  EnvGameSetup();
  const Vec3_t up = EnvGetCurrent()->vSunDir;
  EXPECT_NEAR(up.vz, 1.0f, 1e-4f);
  // A change of the time within the same second shows only when forced.
  EnvProcess(0, 0);
  EnvGetCurrent()->uUpperLimit = 90000;
  EnvGetCurrent()->uTimeOfDay = 71300;
  EnvProcess(0, 0);
  EXPECT_NE(EnvGetCurrent()->uDayStage, 2u);
  EnvProcess(1, 0);
  EXPECT_EQ(EnvGetCurrent()->uDayStage, 2u);
  EXPECT_NEAR(EnvGetCurrent()->fSunElevation, 181.0f, 1e-3f);
}

TEST_F(Env, SetUpDrawsOnceAndEachFullStepDrawsSixForTheWind) {
  InitRand(5);
  f32 draws[13];
  for (f32& d : draws) d = PosRandF();
  InitRand(5);
  EnvGameSetup();
  EXPECT_EQ(PosRandF(), draws[1]);  // one draw discarded
  InitRand(5);
  EnvProcess(1, 0);
  EXPECT_EQ(PosRandF(), draws[6]);
  EnvGetCurrent()->bWindHold = 1;
  InitRand(5);
  EnvProcess(1, 0);
  EXPECT_EQ(PosRandF(), draws[0]);
  EXPECT_GE(EnvGetCurrent()->fWindSpeed, 0.0f);
  EXPECT_LE(EnvGetCurrent()->uWindDir, 0xFFFFFFu);
}

// A weekend is set up on its first session (practice, at game speed); the
// race session started later runs its own clock: back at the track's start
// time, ten times as fast at 4 %, with the wind kept and no draw made.
TEST_F(Env, TheSessionRacedRunsItsOwnClockWithoutDrawing) {
  Race(RS_RACETYPE_PRACTICE, 4);
  EnvGameSetup();
  EXPECT_EQ(EnvGetTimeScale(), 1u);
  EXPECT_EQ(Run(61 * 5), 5);
  EXPECT_EQ(EnvGetCurrent()->uTimeOfDay, 71105u);
  EnvGetCurrent()->fWindSpeed = 0.25f;
  EnvGetCurrent()->uWindDir = 0x123456;
  Race(RS_RACETYPE_RACE, 4);
  InitRand(5);
  const f32 next = PosRandF();
  InitRand(5);
  EnvSessionStart();
  EXPECT_EQ(PosRandF(), next);
  EXPECT_EQ(EnvGetTimeScale(), 10u);
  const EnvSettings_t* s = EnvGetCurrent();
  EXPECT_EQ(s->uTimeOfDay, 71100u);
  EXPECT_EQ(s->uLowerLimit, 71100u);
  EXPECT_EQ(s->uUpperLimit, 81000u);
  EXPECT_EQ(s->uDayStage, u32(ENV_STAGE_DUSK));
  EXPECT_NEAR(s->fSunElevation, (71100.0f - 23400.0f) / 47900.0f * 182.0f - 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(s->fWindSpeed, 0.25f);
  EXPECT_EQ(s->uWindDir, 0x123456u);
  // The clock starts from the session's start, not from the last set-up.
  int first = 0;
  for (first = 1; first < 100 && Run(1) == 0; ++first) {
  }
  EXPECT_EQ(first, 61);
  EXPECT_EQ(EnvGetCurrent()->uTimeOfDay, 71110u);
  // Back to a practice session: game speed again, from the start.
  Race(RS_RACETYPE_QUALIFY, 4);
  EnvSessionStart();
  EXPECT_EQ(EnvGetTimeScale(), 1u);
  EXPECT_EQ(EnvGetCurrent()->uTimeOfDay, 71100u);
  // An all-star race of type 1 stands at the window's end.
  Window(71100, 81000, 1);
  Race(RS_RACETYPE_RACE, 4);
  EnvSessionStart();
  EXPECT_EQ(EnvGetCurrent()->uTimeOfDay, 81000u);
}

TEST_F(Env, ASessionStartWithoutAnEnvironmentOrOnTheFixedRecordChangesNothing) {
  EnvSessionStart();
  EXPECT_EQ(EnvGetCurrent(), nullptr);
  EnvStandInSetup(1);
  EnvSessionStart();
  EXPECT_EQ(EnvGetCurrent()->uTimeOfDay, 75600u);
  EXPECT_EQ(EnvGetCurrent()->uUpperLimit, 75600u);
}

}  // namespace
