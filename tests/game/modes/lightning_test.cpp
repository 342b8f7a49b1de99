// Lightning challenges on a stub field: the definition's bounds, the restart
// lap, the event scan, task judgements, fail texts, task texts, tiers and the
// one result row a win writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/ai/aimaneuver.h"
#include "game/modes/lightning.h"
#include "game/modes/lightning_local.h"
#include "game/modes/scenario.h"
#include "season_fixture.h"

namespace {
using namespace lightning;

// The stub field: per car, lap, fraction, distance, positions and states.
struct StubCar {
  // The defaults describe a healthy running car: lap 1, not finished (finish is -1), on the road,
  // and at speed 100, well above the 24 that the task cases treat as crawling. position and finish
  // count from zero, so 1 means second place.
  s16 lap = 1;
  f32 fraction = 0.0f, distance = 0.0f, speed = 100.0f;
  s32 position = 0, finish = -1, state = 2, lapsDown = 0;
  u8 damaged = 0, offRoad = 0;
};
// The stub's functions capture nothing, so what they read has to be global. They index this array
// directly, which limits the car numbers a test may link or pass to 0 to 7.
StubCar g_cars[8];
s32 g_draftCar = -1;
// The clock starts at 100 and not at zero because the share draft task stores its start time in
// ChallengeTimer, which SetUp clears to 0; a stored 100 can then be told from an untouched timer.
f32 g_now = 100.0f;
// The entries fill FieldT by position, so their order must follow its members. Position, finish,
// state and laps down have the same signature, and two of them swapped would still compile.
const FieldT kStub = {
    [](s32 c) { return g_cars[c].lap; },      [](s32 c) { return g_cars[c].fraction; },
    [](s32 c) { return g_cars[c].distance; }, [](s32 c) { return g_cars[c].position; },
    [](s32 c) { return g_cars[c].finish; },   [](s32 c) { return g_cars[c].damaged; },
    [](s32 c) { return g_cars[c].offRoad; },  [](s32 c) { return g_cars[c].speed; },
    [](s32 c) { return g_cars[c].state; },    [](s32 c) { return g_cars[c].lapsDown; },
    [] { return g_draftCar; },                [](s32) { return u8(0); },
    [] { return g_now; },
};

ChallengeRowT Challenge(s32 start, s32 laps, u8 restart, s32 cars) {
  ChallengeRowT c{};
  c.id = 7;
  std::strcpy(c.name, "Stub Challenge");
  c.difficulty = 2;
  c.playerCar = 0;
  c.startingLap = start;
  c.totalLaps = laps;
  c.cautionRestart = restart;
  c.carCount = cars;
  // Zero is a real task type ("Pass car #"), so the zeroed row would otherwise hold a task in each
  // slot; -1 marks a slot as empty.
  for (s32& t : c.taskType) t = -1;
  return c;
}
// A car has three numbers: the scenario id, by which events and playerCar name it; the car id,
// which look-ups return; and the race car index, which is unset here and comes from Link.
CarRowT Car(s32 id, s32 carId) {
  CarRowT r{};
  r.scenarioId = id;
  r.carId = carId;
  return r;
}

class Lightning : public ::testing::Test {
 protected:
  // TaskJudgements also calls this before each of its cases, so it must restore everything a case
  // can change and be harmless when repeated.
  void SetUp() override {
    for (StubCar& c : g_cars) c = StubCar{};
    g_draftCar = -1;
    g_now = 100.0f;
    ChallengeTimer() = 0.0f;
    SetField(&kStub);
  }
  void TearDown() override {
    // The definition outlives a test object. Left in place, it would break the next test that
    // expects no challenge, such as the one that reads -1 for the challenge id.
    ScenarioDefKillStruct();
    SetField(nullptr);
  }
  // Links scenario car k to race car k, as the pre-green association does.
  void Link() {
    // Call this after BuildDefinition, since it walks the cars of the current definition; a
    // rebuilt definition has to be linked again.
    for (s32 k = 0; k < ScenarioDefGetNumCars(); ++k) ScenarioDefGetCarAtIndex(k)->carIndex = k;
  }
};

TEST_F(Lightning, ARestartChallengeStartsALapEarlyAndNoDefinitionReadsMinusOne) {
  EXPECT_EQ(ScenarioDefGetChallengeID(), -1);
  const CarRowT cars[] = {Car(0, 3), Car(1, 4)};
  BuildDefinition(Challenge(20, 30, 1, 2), cars, 2, nullptr, 0);
  EXPECT_EQ(ScenarioDefGetChallengeID(), 7);
  EXPECT_EQ(ScenarioDefGetStartingLapNum(), 19);
  EXPECT_EQ(ScenarioDefGetLastLapDownLapChecked(), 19);
  EXPECT_EQ(ScenarioDefGetIsCautionRestart(), 1);
  // Building over a live definition replaces it. Without the restart flag the starting lap stays
  // 20 instead of 20 - 1 = 19.
  BuildDefinition(Challenge(20, 30, 0, 2), cars, 2, nullptr, 0);
  EXPECT_EQ(ScenarioDefGetStartingLapNum(), 20);
}

TEST_F(Lightning, CarRowsBeyondTheCountAreLeftOutAndLookUpsAreBounded) {
  const CarRowT cars[] = {Car(0, 3), Car(1, 4), Car(2, 5), Car(3, 6)};
  // An event row gives the scenario id, the start and end of its stretch, the event flag and two
  // values. The stretch is in laps plus fraction, so 1.0 to 2.0 is the whole of lap 1.
  const EventRowT events[] = {{3, 1.0f, 2.0f, 2, 10.0f, 0.0f}, {1, 1.0f, 2.0f, 128, 0.0f, 0.0f}};
  BuildDefinition(Challenge(1, 5, 0, 2), cars, 4, events, 2);
  EXPECT_EQ(ScenarioDefGetNumCars(), 2);
  s32 id = 0;
  // The 9 shows that a failed look-up writes its output: the flag must come back as 0, not be left
  // alone.
  u8 player = 9;
  ScenarioDefGetCarInfo(5, &id, &player);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(player, 0);
  ScenarioDefGetCarInfo(-1, &id, &player);
  EXPECT_EQ(id, -1);
  ScenarioDefGetCarInfo(0, &id, &player);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(player, 1);
  EXPECT_EQ(ScenarioDefGetCarAtIndex(2), nullptr);
  EXPECT_EQ(ScenarioDefGetPartnerCar()->carId, 4);
  // Car 3's events have no car; car 1's forced caution marks the challenge.
  EXPECT_EQ(ScenarioDefGetCarWithScenarioID(1)->eventCount, 1);
  EXPECT_EQ(ScenarioDefGetDoesCautionEventExist(), 1);
  // A count above the field is clamped, not written past it.
  std::vector<CarRowT> many;
  for (s32 k = 0; k < 60; ++k) many.push_back(Car(k, k));
  BuildDefinition(Challenge(1, 5, 0, 90), many.data(), 60, nullptr, 0);
  EXPECT_EQ(ScenarioDefGetNumCars(), kMaxCars);
}

// Slots read 9, 2, -1, 5: the count stops at the first -1 and gives 2.
TEST_F(Lightning, TheTaskCountIsTheLeadingTasksOnly) {
  ChallengeRowT c = Challenge(1, 5, 0, 1);
  c.taskType[0] = 9;
  c.taskType[1] = 2;
  c.taskType[3] = 5;  // after a gap: not counted
  const CarRowT cars[] = {Car(0, 3)};
  BuildDefinition(c, cars, 1, nullptr, 0);
  EXPECT_EQ(ScenarioGetNumTasks(), 2);
}

TEST_F(Lightning, EventsBehindTheCarAreDoneWithoutActingButATractionLossStillRestores) {
  const CarRowT cars[] = {Car(0, 3), Car(1, 4)};
  const EventRowT events[] = {
      {1, 1.10f, 1.20f, 32, 70.0f, 0.0f},  // wholly behind: done, restore flag
      {1, 1.15f, 1.30f, 1, 0.5f, 0.0f},    // wholly behind: done, no turn
      {1, 1.40f, 1.60f, 2, 55.0f, 0.0f},   // covers the car: acts
      {1, 1.70f, 1.90f, 1, -0.2f, 0.0f},   // ahead: stops the walk
  };
  BuildDefinition(Challenge(1, 5, 0, 2), cars, 2, events, 4);
  Link();
  g_cars[1].lap = 1;
  // Lap 1 plus 0.5 puts the car at 1.5, the point the four stretches above are measured against.
  g_cars[1].fraction = 0.5f;
  AIMScenarioData_t s{};
  ASSERT_EQ(CheckCarEvents(ScenarioDefGetCarAtIndex(1), &s, nullptr), 1);
  // The traction loss that was passed (32) reports the restore flag 64 instead of itself, and the
  // event under way adds its own 2. The values of the passed events, 70 and 0.5, must not reach
  // the output.
  EXPECT_EQ(s.uEventFlags, 64u | 2u);
  EXPECT_EQ(s.fAccelBrake, 55.0f);
  EXPECT_EQ(s.fTurn, 0.0f);
  EXPECT_EQ(s.fTractionLoss, 0.0f);
  const ScenarioEvent_t* ev = Def()->events;
  EXPECT_EQ(ev[0].done, 1);
  EXPECT_EQ(ev[1].done, 1);
  // An event under way stays open, so it can act again on the next scan; it is done once the car
  // has passed its end.
  EXPECT_EQ(ev[2].done, 0);
  EXPECT_EQ(ev[3].done, 0);
  // Past everything: the rest are done, and a later scan walks nothing.
  g_cars[1].lap = 2;
  // The car is now at 2.0, beyond the last end of 1.90.
  g_cars[1].fraction = 0.0f;
  CheckCarEvents(ScenarioDefGetCarAtIndex(1), &s, nullptr);
  EXPECT_EQ(ev[3].done, 1);
  EXPECT_EQ(CheckCarEvents(ScenarioDefGetCarAtIndex(1), &s, nullptr), 0);
}

TEST_F(Lightning, ASpeechEventPlaysOnceAndACautionEventForcesOnce) {
  const CarRowT cars[] = {Car(0, 3), Car(1, 4)};
  // Both stretches run from 1.0 to 3.0, so the car is inside them at 1.5 and again at 1.6. The
  // silence of the second scan therefore comes from the events having acted, not from the car
  // having left them.
  const EventRowT events[] = {{1, 1.0f, 3.0f, 256, 12.0f, 1.0f}, {1, 1.0f, 3.0f, 128, 0.0f, 0.0f}};
  BuildDefinition(Challenge(1, 5, 0, 2), cars, 2, events, 2);
  Link();
  g_cars[1].lap = 1;
  g_cars[1].fraction = 0.5f;
  AIMScenarioData_t s{};
  ASSERT_EQ(CheckCarEvents(ScenarioDefGetCarAtIndex(1), &s, nullptr), 1);
  EXPECT_EQ(s.uEventFlags, 256u | 128u);
  EXPECT_EQ(ScenarioDefGetIsCautionEventPending(), 1);
  EXPECT_EQ(ScenarioDefGetHasForceCautionEventOccurred(), 1);
  EXPECT_EQ(ScenarioDefGetLastLapDownLapChecked(), 1);
  g_cars[1].fraction = 0.6f;
  // Cleared so that the flags checked below can come from the second scan alone.
  s = {};
  EXPECT_EQ(CheckCarEvents(ScenarioDefGetCarAtIndex(1), &s, nullptr), 0);
  EXPECT_EQ(s.uEventFlags, 0u);
}

TEST_F(Lightning, LapDownTaskFailsAtTheNextNewLapWithTheLostLapText) {
  // Without a restart, lap 19 is both the starting lap and the last lap checked. Two laps down
  // breaks the limit of 1 at once, yet the task stays undecided until the car reaches lap 20.
  ChallengeRowT c = Challenge(19, 30, 0, 2);
  c.taskType[0] = 9;
  c.taskValue[0] = 3.0f;
  c.taskType[1] = 13;
  c.taskValue[1] = 1.0f;
  const CarRowT cars[] = {Car(0, 3), Car(1, 4)};
  BuildDefinition(c, cars, 2, nullptr, 0);
  Link();
  ScenarioSetActive(1);
  g_cars[0].state = 3;  // the player drives
  g_cars[0].lapsDown = 2;
  g_cars[0].lap = 19;  // not a new lap yet
  ScenarioMonitorTasks();
  EXPECT_EQ(ScenarioDefGetTaskStatus(1), 0);
  g_cars[0].lap = 20;
  ScenarioMonitorTasks();
  EXPECT_EQ(ScenarioDefGetTaskStatus(1), 2);
  EXPECT_EQ(ScenarioDefGetTasks()[1].final, 1);
  EXPECT_EQ(ScenarioDefGetTaskStatus(0), 0);  // the finish is still to come
  EXPECT_STREQ(FailText(13), "Failed  -  Lost Lap");
  EXPECT_EQ(ScenarioDidPlayerWin(), 0);
}

// Status 0 is undecided, 1 met and 2 failed; final says the judgement is closed. A task that must
// hold throughout gives 1 with final 0 while it holds, and 2 with final 1 once broken. A missed
// finishing place closes with status 0, not 2.
TEST_F(Lightning, TaskJudgements) {
  struct Case {
    const char* what;
    s32 type;
    f32 value;
    void (*set)();
    s32 status;
    u8 final;
  };
  // The race is 10 laps, so at distance 9.5 the finish is not judged yet. Places count from zero:
  // for a value of 2, position 1 still holds and position 2 fails. The ally is judged by running
  // position while finish is -1, but a set finish outweighs it: finish 3 misses the top three even
  // with position 0.
  const Case cases[] = {
      {"damage", 2, 0, [] { g_cars[0].damaged = 1; }, 2, 1},
      {"no damage", 2, 0, [] {}, 1, 0},
      {"off the road", 5, 0, [] { g_cars[0].offRoad = 1; }, 2, 1},
      {"race not over", 9, 3, [] { g_cars[0].distance = 9.5f; }, 0, 0},
      {"finished 2nd of 3", 9, 3, [] { g_cars[0].distance = 10.0f; g_cars[0].finish = 1; }, 1, 1},
      {"finished 4th: never failed", 9, 3, [] { g_cars[0].distance = 10.0f; g_cars[0].finish = 3; }, 0, 1},
      {"out of contention", 10, 2, [] { g_cars[0].position = 2; }, 2, 1},
      {"in contention", 10, 2, [] { g_cars[0].position = 1; }, 1, 0},
      {"player crawling", 11, 0, [] { g_cars[0].speed = 24.0f; }, 2, 1},
      {"AI car pacing", 11, 0, [] { g_cars[2].state = 10; }, 2, 1},
      {"AI car behind the field's count", 11, 0, [] { g_cars[5].state = 10; }, 1, 0},
      {"ally 2nd", 12, 3, [] { g_cars[0].distance = 10.0f; g_cars[1].position = 1; }, 1, 1},
      {"ally 3rd", 12, 3, [] { g_cars[0].distance = 10.0f; g_cars[1].finish = 3; g_cars[1].position = 0; }, 0, 1},
  };
  for (const Case& c : cases) {
    SetUp();
    const CarRowT cars[] = {Car(0, 3), Car(1, 4), Car(2, 5)};
    BuildDefinition(Challenge(1, 10, 0, 3), cars, 3, nullptr, 0);
    Link();
    c.set();
    ScenarioTask_t t{c.type, c.value, 0, 0};
    // The arguments after the task are the player's race car, the ally's, the laps of the race and
    // the field size. With a size of 3, car 2 is examined and car 5 is ignored.
    JudgeTask(&t, 0, 1, 10, 3);
    EXPECT_EQ(t.status, c.status) << c.what;
    EXPECT_EQ(t.final, c.final) << c.what;
  }
}

TEST_F(Lightning, ShareDraftMustBeFoundWithinTenSeconds) {
  const CarRowT cars[] = {Car(0, 3), Car(1, 4)};
  BuildDefinition(Challenge(1, 10, 0, 2), cars, 2, nullptr, 0);
  // The first judging stores the time, 100. At 110, exactly ten seconds on with no draft car, the
  // task still holds. At 130 it holds with draft car 4, but fails for good with 9.
  ScenarioTask_t t{14, 4.0f, 0, 0};
  JudgeTask(&t, 0, 1, 10, 2);
  EXPECT_EQ(ChallengeTimer(), 100.0f);
  EXPECT_EQ(t.status, 1);
  g_now = 110.0f;
  JudgeTask(&t, 0, 1, 10, 2);
  EXPECT_EQ(t.status, 1);
  g_draftCar = 4;
  g_now = 130.0f;
  JudgeTask(&t, 0, 1, 10, 2);
  EXPECT_EQ(t.status, 1);
  g_draftCar = 9;
  JudgeTask(&t, 0, 1, 10, 2);
  EXPECT_EQ(t.status, 2);
  EXPECT_EQ(t.final, 1);
}

TEST(LightningTexts, TaskAndFailTexts) {
  struct Case {
    s32 type;
    f32 value;
    const char* text;
  };
  // The cases cover the wording's edges: 12th against 22nd, no "or better" for first place,
  // singular and plural, 21.456 rounded to 21.46, and 125 seconds as 2:05 with a padded zero. An
  // unknown type gives a single space, not an empty string.
  const Case cases[] = {
      {0, 12, "Pass car #12"},          {1, 3, "Pass point 3"},
      {2, 0, "No car damage"},          {3, 0, "Don't hit the wall"},
      {4, 0, "Don't be passed"},        {5, 0, "Stay on the track"},
      {6, 21.456f, "Complete lap in 21.46s"}, {7, 125, "Complete race in 2:05"},
      {8, 1, "Gain a position"},        {8, 3, "Gain 3 positions"},
      {9, 1, "Finish 1st"},             {9, 3, "Finish 3rd or better"},
      {9, 12, "Finish 12th or better"}, {9, 22, "Finish 22nd or better"},
      {10, 1, "Stay as the leader"},    {10, 2, "Stay above 2nd"},
      {11, 0, "No reckless driving"},   {12, 1, "Ally Must Finish 1st"},
      {12, 2, "Ally Must Finish 2nd or better"}, {13, 0, "Stay on lead lap"},
      {13, 1, "Stay above 1 lap down"}, {13, 2, "Stay above 2 laps down"},
      {14, 0, "Maintain share draft"},  {15, 0, " "},
      {-1, 0, " "},
  };
  for (const Case& c : cases) {
    char out[64];
    FormatTaskText(c.type, c.value, out, sizeof out);
    EXPECT_STREQ(out, c.text) << c.type;
  }
  struct Fail {
    s32 type;
    const char* text;
  };
  // Type 9 has an empty text, in keeping with a missed finish that is never judged as failed.
  for (const Fail& f : {Fail{10, "Failed  -  Out of Contention"}, Fail{2, "Failed  -  Damage"},
                        Fail{5, "Failed  -  Left Racing Surface"}, Fail{11, "Failed  -  Reckless Driving"},
                        Fail{13, "Failed  -  Lost Lap"}, Fail{14, "Failed  -  Maintaining Share Draft"},
                        Fail{9, ""}, Fail{0, ""}})
    EXPECT_STREQ(FailText(f.type), f.text) << f.type;
}

TEST(LightningTiers, HalfATierOpensTheNext) {
  struct Case {
    s32 total, won;
    bool opens;
  };
  // Half is rounded down: a tier of 5 needs 2 wins, one of 4 also 2, and one of 6 needs 3.
  for (const Case& c : {Case{5, 2, true}, Case{5, 1, false}, Case{4, 2, true}, Case{4, 1, false}, Case{6, 3, true},
                        Case{6, 2, false}})
    EXPECT_EQ(TierOpensNext(c.total, c.won), c.opens) << c.total << " " << c.won;
}

class LightningDb : public seasontest::SeasonDb {};

// Tier 0 has five challenges, already open; tier 1 has two and tier 2 one, all closed. SRHC starts
// without rows, so its count is the number of wins written.
const char kTiers[] = R"(table LAHC 16
col DILC int 32
col TLSC int 8
col LBHC int 8
row 0 0 1
row 1 0 1
row 2 0 1
row 3 0 1
row 4 0 1
row 5 1 0
row 6 1 0
row 7 2 0
table SRHC 16
col DILC int 32
)";

TEST_F(LightningDb, TwoWinsOfATierOfFiveOpenTheNextAndAWinIsWrittenOnce) {
  Load(kTiers);
  ScenarioRecordWin(0);
  // One win of five is below the two needed, so the call returns -1 and just the five rows of tier
  // 0 stay open.
  EXPECT_EQ(ScenarioUpdateCurrentChallengeAvailability(), -1);
  EXPECT_EQ(Count("LAHC", "'LBHC' = 1"), 5u);
  ScenarioRecordWin(3);
  // The repeated win adds no row. Otherwise winning one challenge twice could open a tier.
  ScenarioRecordWin(3);
  EXPECT_EQ(Count("SRHC"), 2u);
  // The return value is the tier just opened. Tier 2 stays closed because tier 1 has no wins yet.
  EXPECT_EQ(ScenarioUpdateCurrentChallengeAvailability(), 1);
  EXPECT_EQ(Count("LAHC", "'TLSC' = 1 and 'LBHC' = 1"), 2u);
  EXPECT_EQ(Count("LAHC", "'TLSC' = 2 and 'LBHC' = 1"), 0u);
  // Opened already: nothing newly opened.
  EXPECT_EQ(ScenarioUpdateCurrentChallengeAvailability(), -1);
}

TEST_F(LightningDb, AWinIsReportedOnceAndALossNever) {
  Load(kTiers);
  ChallengeRowT c{};
  c.id = 6;
  // With a count of zero the definition can be built from null car and event rows; reporting needs
  // only the challenge id and the win flag.
  c.carCount = 0;
  for (s32& t : c.taskType) t = -1;
  BuildDefinition(c, nullptr, 0, nullptr, 0);
  EXPECT_EQ(ScenarioReportResult(), 0);  // not won
  ScenarioDefSetPlayerWins(1);
  EXPECT_EQ(ScenarioReportResult(), 1);
  // The win flag is still set here, so the 0 shows that a win already reported is not reported or
  // written again.
  EXPECT_EQ(ScenarioReportResult(), 0);
  EXPECT_EQ(Count("SRHC", "'DILC' = 6"), 1u);
  ScenarioDefKillStruct();
  EXPECT_EQ(ScenarioReportResult(), 0);  // no challenge
}
}  // namespace
