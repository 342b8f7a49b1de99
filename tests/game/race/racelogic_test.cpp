// Race logic over a kinematic field: laps, flags and finishes of a race, the
// running order, the post-race exit, the demo race, the crossing test and
// the practice lap records.
#include <cmath>

#include "game/flow/gsflow.h"
#include "game/time/gamerand.h"

#include "game/modes/allstar.h"
#include "game/modes/allstar_local.h"
#include "racelogic_fixture.h"
#include "game/ai/aicore.h"
#include "game/race/quickcaution_local.h"

namespace {

using RaceLogic = RaceLogicTest;

// A five-lap race of six cars at different speeds with one local player: the
// white flag at the leader's lap 5, the checkered at its lap 6, every other
// car finished at its next crossing, laps led summing to the race's laps,
// PostRace once the player is out and the next stage 10 s after it.
// The player's car 0 is driven through its controls by a test driver once
// race logic has handed it to the player.
u32 g_driven = 0;
void HoldThrottle(Car_t*, CarInput_t* controls) {
  ++g_driven;
  controls->fThrottle = 0.8f;
  controls->fBrake = 0.0f;
}

TEST_F(RaceLogic, ARaceRunsFromGreenToTheCheckeredFlagAndTheExitTimer) {
  constexpr s32 kLaps = 5;
  Field(6, 1, RS_RACETYPE_RACE, kLaps);
  const f32 speeds[6] = {0.0f, 2.6f, 2.2f, 2.9f, 2.5f, 2.0f};
  for (s32 i = 0; i < 6; ++i) {
    r->speed[i] = speeds[i];
    RMOSetCarState(i, RL_AI_PRERACE);
  }
  g_driven = 0;
  driver = HoldThrottle;  // 0.8 x 3.0 ft a tick
  RaceLogicInit();
  _RLGenerateFlagEvent(nullptr, RS_FLAG_GREEN, 0, 0);
  rec.Dispatch([](s32 c) { return RMOGetLapTime(c); });
  u32 postRaceTick = 0, nextStageTick = 0;
  for (s32 n = 0; n < 200000 && !nextStageTick; ++n) {
    Tick(RaceLogicUpdateRace);
    if (!postRaceTick && !g_rlStages.empty() && g_rlStages.back() == 40) postRaceTick = tick;
    if (postRaceTick && g_rlStages.back() != 40) nextStageTick = tick;
  }
  ASSERT_NE(postRaceTick, 0u);
  ASSERT_NE(nextStageTick, 0u);
  // The exit timer runs 10 s of game time from the player's finish.
  EXPECT_NEAR(f32(nextStageTick - postRaceTick), 600.0f, 2.0f);
  EXPECT_EQ(g_rlStages, (std::vector<int>{40, 24}));

  const std::vector<RLEvent> flags = rec.Of(EQ_Flag);
  ASSERT_EQ(flags.size(), 4u);  // green, white, checkered, none at the end of race logic
  EXPECT_EQ(flags[3].a, RS_FLAG_NONE);
  EXPECT_EQ(flags[1].a, RS_FLAG_WHITE);
  EXPECT_EQ(flags[1].c, 14) << "race logic's own flags carry its cause";
  EXPECT_EQ(flags[1].b, kLaps);
  EXPECT_EQ(flags[2].a, RS_FLAG_CHECKERED);
  EXPECT_EQ(flags[2].b, kLaps + 1);
  const s32 winner = flags[2].car;
  EXPECT_EQ(winner, 3) << "the fastest car wins";
  EXPECT_EQ(RMOGetRacePosition(winner), 0);
  EXPECT_EQ(RMOGetRaceFinishPosition(winner), 0);

  // Every car finished: the winner with the distance, the others at their
  // first crossing after the checkered flag.
  std::vector<f32> finish(6);
  for (s32 i = 0; i < 6; ++i) {
    finish[i] = RMOGetRaceFinishTime(i);
    EXPECT_GT(finish[i], 0.0f) << i;
    EXPECT_EQ(RMOGetCarRaceState(i), RS_STAGE_POSTRACE) << i;
    if (i == winner) {
      EXPECT_EQ(RMOGetAmtRaceCompleted(i), f32(kLaps));
    } else {
      // The race exit's partial simulation closes the lap numbers off at
      // the laps completed.
      EXPECT_EQ(RMOGetAmtRaceCompleted(i), f32(RMOGetLapNum(i))) << i;
      EXPECT_GT(finish[i], finish[winner]) << i;
    }
  }
  // The finishing order follows the finish times among cars with equal laps.
  for (s32 i = 0; i < 6; ++i)
    for (s32 j = 0; j < 6; ++j) {
      if (RMOGetAmtRaceCompleted(i) == RMOGetAmtRaceCompleted(j) && finish[i] < finish[j]) {
        EXPECT_LT(RMOGetRacePosition(i), RMOGetRacePosition(j)) << i << " " << j;
      }
    }
  u32 led = 0;
  for (s32 i = 0; i < 6; ++i) led += RMOLapsLeadGetCount(u8(i));
  EXPECT_EQ(led, u32(kLaps));
  EXPECT_TRUE(RLOutOfRace(&r->car[0]));
  // The player drove the race on the controls and the AI took the car back
  // at the finish; the computer cars raced.
  EXPECT_GT(g_driven, 100u);
  EXPECT_EQ(RMOGetCarState(0), RL_AI_POSTRACE);
  EXPECT_EQ(RMOGetCarState(1), RL_AI_RACE);
}

TEST_F(RaceLogic, CarsCrossingInOneTickAreKeptApartByTheirPreviousPositions) {
  Field(3, 0, RS_RACETYPE_RACE, 4);
  // Cars 1 and 2 run side by side; car 2 held the better position.
  RMOSetRacePosition(0, 0);
  RMOSetRacePosition(1, 2);
  RMOSetRacePosition(2, 1);
  const f32 t = RLGameTime();
  for (s32 c = 1; c <= 2; ++c) {
    RMOSetLapNum(c, 2);
    RMOSetLapStartTime(c, t - 30.0f);
    RMOSetRaceStartTime(c, t - 60.0f);
    Fractions(c, 0.9f, 0.1f);
  }
  _RLProcessLapLogic(&r->car[1], t);
  _RLProcessLapLogic(&r->car[2], t);
  EXPECT_NEAR(RMOGetLapTime(2), 30.001f, 1e-3f);
  EXPECT_NEAR(RMOGetLapTime(1) - RMOGetLapTime(2), 0.001f, 1e-4f);
  // After the checkered flag the same holds for the finish times.
  RSSetRaceFlag(RS_FLAG_CHECKERED);
  for (s32 c = 1; c <= 2; ++c) Fractions(c, 0.9f, 0.1f);
  _RLProcessLapLogic(&r->car[1], t + 30.0f);
  _RLProcessLapLogic(&r->car[2], t + 30.0f);
  EXPECT_NEAR(RMOGetRaceFinishTime(1) - RMOGetRaceFinishTime(2), 0.001f, 1e-3f);
  EXPECT_EQ(RMOGetAmtRaceCompleted(1), 3.0f);
  RLSetCarPlace(t + 30.0f);
  EXPECT_LT(RMOGetRacePosition(2), RMOGetRacePosition(1));
}

TEST_F(RaceLogic, TheCrossingTestTellsLapsBackwardCrossingsAndZeroLapCautions) {
  Field(2, 0, RS_RACETYPE_RACE, 10);
  struct Case {
    f32 p, c;
    s16 lap;
    s32 flag;
    u8 zeroLaps;
    s32 expect;
  } cases[] = {
      {0.76f, 0.24f, 3, RS_FLAG_GREEN, 0, 1},   {0.75f, 0.25f, 3, RS_FLAG_GREEN, 0, 1},
      {0.74f, 0.24f, 3, RS_FLAG_GREEN, 0, 0},   {0.76f, 0.26f, 3, RS_FLAG_GREEN, 0, 0},
      {0.24f, 0.76f, 3, RS_FLAG_GREEN, 0, -1},  {0.24f, 0.76f, 0, RS_FLAG_GREEN, 0, 0},
      {0.50f, 0.60f, 3, RS_FLAG_GREEN, 0, 0},   {0.76f, 0.24f, 3, RS_FLAG_YELLOW, 1, 2},
      {0.76f, 0.24f, 3, RS_FLAG_YELLOW, 0, 1},  {0.76f, 0.24f, 3, RS_FLAG_GREEN, 1, 1},
  };
  CarLeader = &r->car[0];
  for (const Case& k : cases) {
    AbsentClearAnswers();
    _QC_Data.cautionLaps = k.zeroLaps ? 0 : 4;
    RSSetRaceFlag(k.flag);
    RMOSetLapNum(0, k.lap);
    Fractions(0, k.p, k.c);
    EXPECT_EQ(_RLCarStartsNewLap(&r->car[0]), k.expect) << k.p << " -> " << k.c << " lap " << k.lap;
  }
  // Under a zero-lap caution a car behind a leader that has no caution order
  // still completes its lap; once the leader has one, it does not.
  _QC_Data.cautionLaps = 0;
  RSSetRaceFlag(RS_FLAG_YELLOW);
  RMOSetLapNum(1, 3);
  Fractions(1, 0.8f, 0.1f);
  EXPECT_EQ(_RLCarStartsNewLap(&r->car[1]), 1);
  RMOSetCarCautionOrder(0, 1);
  EXPECT_EQ(_RLCarStartsNewLap(&r->car[1]), 2);
  // A car taken out of the game never crosses.
  AICarGetDataByIndex(1)->bOutOfRace = 1;
  EXPECT_EQ(_RLCarStartsNewLap(&r->car[1]), 0);
  AICarGetDataByIndex(1)->bOutOfRace = 0;
}

TEST_F(RaceLogic, ABackwardCrossingTakesTheNextLapAway) {
  Field(1, 0, RS_RACETYPE_RACE, 10);
  RMOSetLapNum(0, 3);
  RMOSetRaceStartTime(0, 1.0f);
  const f32 t = RLGameTime();
  // Over the line backwards: the lap is marked, the distance drops a lap.
  Fractions(0, 0.2f, 0.8f);
  _RLProcessLapLogic(&r->car[0], t);
  EXPECT_EQ(RMOGetFinishedLapWrongWayOnce(0), 1);
  EXPECT_EQ(RMOGetAmtRaceCompleted(0), 2.0f);
  // Forward over it again: no lap counted, the mark cleared.
  Fractions(0, 0.8f, 0.2f);
  _RLProcessLapLogic(&r->car[0], t + 1.0f);
  EXPECT_EQ(RMOGetLapNum(0), 3);
  EXPECT_EQ(RMOGetFinishedLapWrongWayOnce(0), 0);
  EXPECT_TRUE(rec.Of(EQ_CrossLine).empty());
  // The next crossing counts again.
  Fractions(0, 0.8f, 0.2f);
  _RLProcessLapLogic(&r->car[0], t + 40.0f);
  EXPECT_EQ(RMOGetLapNum(0), 4);
  EXPECT_EQ(rec.Of(EQ_CrossLine).size(), 1u);
}

// Fault mended: a restart that keeps the history can leave a car at lap 0
// with a race start time; its next crossing divided by a lap count of 0.
TEST_F(RaceLogic, ACrossingFromLapZeroWithAStartTimeAveragesNothing) {
  Field(1, 0, RS_RACETYPE_RACE, 10);
  RMOSetRaceStartTime(0, 0.5f);
  RMOSetAvgLapTime(0, 31.0f);
  Fractions(0, 0.9f, 0.1f);
  _RLProcessLapLogic(&r->car[0], RLGameTime());
  EXPECT_EQ(RMOGetLapNum(0), 1);
  EXPECT_TRUE(std::isfinite(RMOGetAvgLapTime(0)));
  EXPECT_EQ(RMOGetAvgLapTime(0), 31.0f);
}

TEST_F(RaceLogic, NoFlagIsPostedInPracticeOrHappyHour) {
  for (s32 type : {RS_RACETYPE_PRACTICE, RS_RACETYPE_HAPPYHOUR}) {
    Field(2, 0, type, 1);
    CarLeader = &r->car[0];
    RMOSetLapNum(0, 1);
    RMOSetRaceStartTime(0, 1.0f);
    Fractions(0, 0.9f, 0.1f);
    _RLProcessLapLogic(&r->car[0], RLGameTime());
    EXPECT_EQ(RMOGetLapNum(0), 2);
    _RLGenerateFlagEvent(nullptr, RS_FLAG_GREEN, 0, 0);
  }
  EXPECT_TRUE(rec.Of(EQ_Flag).empty());
}

TEST_F(RaceLogic, ThePlaceSortRanksDistanceThenFinishThenLapFraction) {
  struct Case {
    RLPlaceRecord_t a, b;
    s32 sign;
  } cases[] = {
      {{nullptr, 0, 3.5f, 0.0f, 0.5f}, {nullptr, 0, 3.4f, 0.0f, 0.9f}, 1},
      {{nullptr, 0, 3.0f, 90.0f, 0.0f}, {nullptr, 0, 3.0f, 0.0f, 0.9f}, 1},
      {{nullptr, 0, 3.0f, 90.0f, 0.0f}, {nullptr, 0, 3.0f, 91.0f, 0.0f}, 1},
      {{nullptr, 0, 3.0f, 0.0f, 0.6f}, {nullptr, 0, 3.0f, 0.0f, 0.5f}, 1},
      {{nullptr, 0, 3.0f, 0.0f, 0.5f}, {nullptr, 0, 3.0f, 0.0f, 0.5f}, 0},
  };
  for (Case& k : cases) {
    RLPlaceRecord_t* pa = &k.a;
    RLPlaceRecord_t* pb = &k.b;
    EXPECT_EQ(_CarPlaceCompare(&pa, &pb), k.sign);
    EXPECT_EQ(_CarPlaceCompare(&pb, &pa), -k.sign);
  }
}

TEST_F(RaceLogic, ThePlaceSortPostsChangePlaceAndSetsTheLeader) {
  Field(3, 0, RS_RACETYPE_RACE, 10);
  RMOSetAmtRaceCompleted(0, 1.2f);
  RMOSetAmtRaceCompleted(1, 1.5f);
  RMOSetAmtRaceCompleted(2, 0.9f);
  RLSetCarPlace(5.0f);
  EXPECT_EQ(RMOGetRacePosition(1), 0);
  EXPECT_EQ(RMOGetRacePosition(0), 1);
  EXPECT_EQ(RMOGetRacePosition(2), 2);
  EXPECT_EQ(CarGetLeader(), &r->car[1]);
  const std::vector<RLEvent> changes = rec.Of(EQ_ChangePlace);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].car, 1);
  EXPECT_EQ(changes[0].b, 1);  // old place
  EXPECT_EQ(changes[0].c, 0);  // new place
  EXPECT_EQ(changes[1].car, 0);
}

// The all-star order (disqualified cars last) holds in the segment races 2
// and 3 throughout, and in the shootout and segment 1 once the segment is
// over: the PostRace stage or the race flow's "AllStar_AdvanceSegment" (29),
// not its pace break (30).
TEST_F(RaceLogic, ThePlaceSortTakesTheAllStarOrderWhereTheFormatAsks) {
  struct Case {
    s32 allStar;
    int flowStage;
    u8 allStarOrder;
  } cases[] = {
      {-1, 28, 0}, {-1, 40, 0}, {1, 28, 0}, {1, 29, 1}, {1, 30, 0}, {1, 40, 1}, {2, 28, 1}, {3, 30, 1}, {4, 40, 0},
  };
  for (const Case& k : cases) {
    Field(3, 1, RS_RACETYPE_RACE, 10);
    GameSetAllStarRaceType(k.allStar);
    g_rlFlowStage = k.flowStage;
    // Car 0 leads; disqualified, it falls to the back where the order holds.
    AllStarInit();
    RLSetCarPlace(5.0f);
    const s32 before = RMOGetRacePosition(0);
    AllStarSetCarDisqualified(1, 0);
    RLSetCarPlace(5.0f);
    EXPECT_EQ(RMOGetRacePosition(0), k.allStarOrder ? 2 : before) << k.allStar << " in " << k.flowStage;
    AllStarSetCarDisqualified(0, 0);
  }
  GameSetAllStarRaceType(-1);
  GameSetAllStarRaceType(-1);
}

TEST_F(RaceLogic, PracticeLapRecordsKeepOneLapPerDriverInOrder) {
  Field(6, 0, RS_RACETYPE_PRACTICE, 10);
  for (PracticeLapRecord_t& p : _RL.practiceLaps) p = {-1, 9999.99f};
  const f32 laps[5] = {30.0f, 31.0f, 32.0f, 33.0f, 34.0f};
  for (s32 i = 0; i < 5; ++i) _RLUpdatePracticeLapRecords(&r->car[i], laps[i]);
  // Third to first: the two above move down one place.
  _RLUpdatePracticeLapRecords(&r->car[2], 29.5f);
  const s32 order[5] = {102, 100, 101, 103, 104};
  for (s32 s = 0; s < 5; ++s) EXPECT_EQ(_RL.practiceLaps[s].driverId, order[s]) << s;
  EXPECT_EQ(_RL.practiceLaps[0].lapTime, 29.5f);
  // A slower lap than the driver's record changes nothing.
  _RLUpdatePracticeLapRecords(&r->car[1], 35.0f);
  _RLUpdatePracticeLapRecords(&r->car[1], 31.5f);
  for (s32 s = 0; s < 5; ++s) EXPECT_EQ(_RL.practiceLaps[s].driverId, order[s]) << s;
  // A new driver who beats the last record pushes it out.
  _RLUpdatePracticeLapRecords(&r->car[5], 33.5f);
  EXPECT_EQ(_RL.practiceLaps[4].driverId, 105);
}

// The demo race: the first finisher moves the flow to PostRace, and the run
// quits 20 s later; a stopped leader quits at once.
TEST_F(RaceLogic, TheDemoRaceEndsTwentySecondsAfterTheFirstFinish) {
  Field(4, 0, RS_RACETYPE_DEMO, 2);
  const f32 speeds[4] = {2.4f, 2.6f, 2.2f, 2.5f};
  for (s32 i = 0; i < 4; ++i) r->speed[i] = speeds[i];
  RaceLogicInit();
  u32 postRace = 0, quit = 0;
  for (s32 n = 0; n < 100000 && !quit; ++n) {
    Tick(RaceLogicUpdateDemo);
    if (!postRace && !g_rlStages.empty() && g_rlStages.back() == 40) postRace = tick;
    if (!g_rlStages.empty() && g_rlStages.back() == 47) quit = tick;
  }
  ASSERT_NE(postRace, 0u);
  ASSERT_NE(quit, 0u);
  EXPECT_NEAR(f32(quit - postRace), 1200.0f, 2.0f);
  const std::vector<RLEvent> flags = rec.Of(EQ_Flag);
  // Green at the start; the demo waves white to every car on its last lap;
  // the first checkered goes to the fastest car.
  ASSERT_GE(flags.size(), 3u);
  EXPECT_EQ(flags[0].a, RS_FLAG_GREEN);
  s32 firstCheckered = -1;
  for (const RLEvent& f : flags)
    if (f.a == RS_FLAG_CHECKERED && firstCheckered < 0) firstCheckered = f.car;
  EXPECT_EQ(firstCheckered, 1);
  EXPECT_EQ(RMOGetRacePosition(1), 0);
}

TEST_F(RaceLogic, TheDemoQuitsAtOnceWhenTheLeaderIsStuck) {
  Field(3, 0, RS_RACETYPE_DEMO, 5);
  for (s32 i = 0; i < 3; ++i) r->speed[i] = 2.0f;
  Tick(RaceLogicUpdateDemo);
  EXPECT_TRUE(g_rlStages.empty());
  RMOSetCarIsStuck(CarGetIndex(CarGetLeader()), 1);
  Tick(RaceLogicUpdateDemo);
  EXPECT_EQ(g_rlStages, std::vector<int>{47});
}

// Fault mended: with no local player only the demo may run. Any other run
// is refused at start-up and says why; "every local player is out" never
// holds for nobody, so no closing stage is ever asked for.
std::vector<std::string> g_log;
void KeepLog(const char* line) { g_log.push_back(line); }

TEST_F(RaceLogic, ARaceWithoutLocalPlayersIsRefusedAtStartUp) {
  InitRand(3);
  for (s32 type : {RS_RACETYPE_RACE, RS_RACETYPE_PRACTICE, RS_RACETYPE_QUALIFY}) {
    Field(3, 0, type, 5);
    g_rlStages.clear();
    g_log.clear();
    GSSetLogFunc(KeepLog);
    RaceLogicInit();
    GSSetLogFunc(nullptr);
    EXPECT_FALSE(RLAllLocalPlayersOut()) << type;
    EXPECT_TRUE(g_rlStages.empty()) << type;
    ASSERT_FALSE(g_log.empty()) << type;
    EXPECT_NE(g_log.back().find("needs a local player"), std::string::npos) << g_log.back();
    // Longer than any exit timer.
    for (s32 n = 0; n < 900; ++n) Tick(type == RS_RACETYPE_RACE ? RaceLogicUpdateRace : RaceLogicUpdatePracticeOrQualify);
    EXPECT_TRUE(g_rlStages.empty()) << type;
  }
  DeInitRand();
}

// Two local players: the run goes on until the second one is out too.
TEST_F(RaceLogic, WithTwoPlayersPostRaceWaitsForTheSecond) {
  Field(4, 2, RS_RACETYPE_RACE, 3);
  const f32 speeds[4] = {2.9f, 1.2f, 2.2f, 2.0f};
  for (s32 i = 0; i < 4; ++i) r->speed[i] = speeds[i];
  RaceLogicInit();
  _RLGenerateFlagEvent(nullptr, RS_FLAG_GREEN, 0, 0);
  rec.Dispatch([](s32 c) { return RMOGetLapTime(c); });
  u32 firstOut = 0, postRace = 0;
  for (s32 n = 0; n < 100000 && !postRace; ++n) {
    Tick(RaceLogicUpdateRace);
    if (!firstOut && RLOutOfRace(&r->car[0])) firstOut = tick;
    if (!g_rlStages.empty() && g_rlStages.back() == 40) postRace = tick;
  }
  ASSERT_NE(firstOut, 0u);
  ASSERT_NE(postRace, 0u);
  EXPECT_GT(postRace, firstOut + 60) << "the slow player was still racing";
  EXPECT_TRUE(RLOutOfRace(&r->car[1]));
  EXPECT_FALSE(RLOutOfRace(&r->car[0]) && !RLOutOfRace(&r->car[1]));
}

// Pressing accept after the race ends the post-race wait before the exit time.
TEST_F(RaceLogic, AcceptAfterTheRaceEndsThePostRaceWaitEarly) {
  Field(3, 1, RS_RACETYPE_RACE, 2);
  const f32 speeds[3] = {2.9f, 2.2f, 2.0f};
  for (s32 i = 0; i < 3; ++i) r->speed[i] = speeds[i];
  RaceLogicInit();
  _RLGenerateFlagEvent(nullptr, RS_FLAG_GREEN, 0, 0);
  rec.Dispatch([](s32 c) { return RMOGetLapTime(c); });
  for (s32 n = 0; n < 100000 && (g_rlStages.empty() || g_rlStages.back() != 40); ++n) Tick(RaceLogicUpdateRace);
  ASSERT_EQ(g_rlStages, std::vector<int>{40});
  const f32 exitAt = _RL.exitTime;
  // Well before the exit time: waiting.
  for (s32 n = 0; n < 200; ++n) Tick(RaceLogicUpdateRace);
  ASSERT_LT(RLGameTime(), exitAt);
  EXPECT_EQ(g_rlStages, std::vector<int>{40});
  RaceLogicSetAdvanceToPostRace(1);
  Tick(RaceLogicUpdateRace);
  EXPECT_EQ(g_rlStages, (std::vector<int>{40, 24}));
  EXPECT_LT(RLGameTime(), exitAt);
  // The mark lasts until race logic ends.
  RaceLogicExit();
  EXPECT_EQ(_RL.advanceToPostRace, 0);
}

}  // namespace

namespace {

// Qualifying: 0.6 s after the start the wave-in releases the players' cars;
// the run closes 3 s after the player is out, and the results come 4 s later.
TEST_F(RaceLogic, QualifyingWavesTheCarOutAndClosesAfterThePlayerIsOut) {
  InitRand(3);
  Field(3, 1, RS_RACETYPE_QUALIFY, 2);
  RaceLogicInit();
  const u32 start = tick;
  u32 released = 0;
  for (s32 n = 0; n < 120 && !released; ++n) {
    Tick(RaceLogicUpdatePracticeOrQualify);
    if (AICarGetData(&r->car[0])->StateData.eState == 5) released = tick;
  }
  // Three steps of 0.2 s, each taken once the game clock is past its time.
  EXPECT_GE(released - start, 36u);
  EXPECT_LE(released - start, 40u);
  // The player's run ends.
  RLSetOutOfRace(&r->car[0], 1);
  const u32 out = tick;
  u32 postRace = 0, quit = 0;
  for (s32 n = 0; n < 2000 && !quit; ++n) {
    Tick(RaceLogicUpdatePracticeOrQualify);
    if (!postRace && !g_rlStages.empty() && g_rlStages.back() == 40) postRace = tick;
    if (!g_rlStages.empty() && g_rlStages.back() == 47) quit = tick;
  }
  EXPECT_NEAR(f32(postRace - out), 180.0f, 2.0f);
  EXPECT_NEAR(f32(quit - postRace), 240.0f, 2.0f);
  EXPECT_EQ(g_rlStages, (std::vector<int>{40, 47}));
  DeInitRand();
}

}  // namespace
