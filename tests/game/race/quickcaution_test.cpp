// Quick cautions over a kinematic field: the stage walk of a caution with
// its entry work, the start rules, the caution line, the restart lines and
// their order, the lap-back car, the lap simulation and the pit phase.
#include <map>

#include "game/render/pitaction_local.h"
#include "game/ai/aicore.h"
#include "game/flow/gamemanager.h"
#include "game/world/bodydamage.h"
#include "game/time/gamerand.h"
#include "game/race/autodrive.h"
#include "game/race/quickcaution_local.h"
#include "game/race/raceresults.h"
#include "game/replay/racerecord.h"
#include "game/world/careffects.h"
#include "game/world/ptrackloc.h"
#include "ui/host/transition.h"
#include "ui/host/vui.h"

#include "racelogic_fixture.h"
#include "support/sound_trace.h"

namespace {

// Stage changes asked for by the sequence are taken at once, with the entry
// work the race flow group would run; the absent calls each entry made, and
// race audio's traced calls, are kept by stage.
std::map<int, std::vector<std::string>> g_entryCalls;
u8 QCTestRequest(int stage) {
  const int from = g_rlFlowStage;
  g_rlStages.push_back(stage);
  g_rlFlowStage = stage;
  AbsentClearJournal();
  SoundTrace().clear();
  const u32 timeouts = _PitActionCalls.ForceTimeout;
  QCTransition(from, stage);
  g_entryCalls[stage] = JournalCalls();
  for (u32 k = timeouts; k < _PitActionCalls.ForceTimeout; ++k) g_entryCalls[stage].push_back("PitActionForceTimeout");
  for (const std::string& c : SoundCalls()) g_entryCalls[stage].push_back(c);
  return 1;
}

class QuickCaution : public RaceLogicTest {
 protected:
  void SetUp() override {
    RaceLogicTest::SetUp();
    RLSetStageRequest(QCTestRequest);
    g_entryCalls.clear();
    TransitionReset();
    InitRand(3);
    QCSetCautionLapsOverride(4);
    QCSetPaceLapTimeOverride(30.0f);
    QCInit();
  }
  void TearDown() override {
    QCShutdown();
    std::memset(static_cast<void*>(&_QC_Data), 0, sizeof _QC_Data);
    _QC_bTransitioningToRestart = _QC_bButtonThrough = 0;
    // Nor the race's caution and flag.
    AILineClearCache();
    RMOSetNumCautionLaps(0);
    RMOSetCurrentCautionLap(0);
    _rsRaceState = RSRaceState_t{};
    _rsRaceState.flag = RS_FLAG_NONE;
    _rsRaceState.raceType = _rsRaceState.queuedRaceType = RS_RACETYPE_NONE;
    // The AI states the caution set are not left to later tests.
    for (s32 i = 0; i < CAR_MAX; ++i) std::memset(static_cast<void*>(AICarGetDataByIndex(i)), 0, sizeof(AICarData_t));
    QCSetCautionLapsOverride(-1);
    QCSetPaceLapTimeOverride(-1.0f);
    TransitionReset();
    DeInitRand();
    for (s32 i = 0; i < CAR_MAX; ++i) r->car[i].pTrackLoc = nullptr, r->car[i].pTires = nullptr, r->car[i].pModMom = nullptr;
    RaceLogicTest::TearDown();
  }
  // n racers (car 0 the local player) on lap `lap` of `laps`, in index
  // order, and a pace car after them.
  void Caution(s32 n, s32 lap, s32 laps) {
    Field(n + 1, 1, RS_RACETYPE_RACE, laps);
    _gmData.numRacers = s8(n);
    _gmData.numAI = s8(n - 1);
    _gmData.pitMode = 1;
    r->info[n].iCarType = CAR_TYPE_PACE;
    CarPace = &r->car[n];
    CarLeader = &r->car[0];
    for (s32 i = 0; i <= n; ++i) {
      r->car[i].pTrackLoc = &trackLoc[i];
      r->car[i].pTires = tires[i];
      r->car[i].pModMom = &modMom[i];
    }
    for (s32 i = 0; i < n; ++i) {
      Lap(i, lap);
      r->damage[i].fRadiator = 1.0f;
      RMOSetRacePosition(i, i);
      RMOUpdatePositionForLeaderboard(&r->car[i], u8(i));
      RMOSetCarState(i, i == 0 ? AI_STATE_PLAYERCONTROL : AI_STATE_RACE);
      RMOSetCarRaceState(i, 3);
    }
    RMOSetCarState(n, AI_STATE_PACECAROUT);
    RMOSetCarRaceState(n, 3);
    RSSetRaceFlag(RS_FLAG_YELLOW);
    QCTakeSnapshotOfField();
  }
  // A car's lap and its AI lap (laps down are read from the AI lap).
  static void Lap(s32 i, s32 lap) {
    RMOSetLapNum(i, s16(lap));
    RMOSetCarAILap(i, f32(lap) + RMOGetLapPctComplete(i));
  }
  CarTrackLoc_t trackLoc[CAR_MAX] = {};
  CarTire_t tires[CAR_MAX][4] = {};
  CarModMom_t modMom[CAR_MAX] = {};
  // Race ticks of the sequence until it is back at the green or `max` ticks
  // ran; a player's pit question is answered "no" at once.
  void Run(u32 max) {
    for (u32 k = 0; k < max; ++k) {
      ++tick;
      _RM_uActualTicks = tick;
      gameData.uTime += 17;
      if (g_rlFlowStage == FS_RACE_QC_PITTING && _QC_Data.pitQueries[0].asked) QCCancelPitQuery(&r->car[0]);
      if (g_rlFlowStage == FS_RACE_QC_RESTART) RacePreGreenExit();
      QCProcess(1);
      TransitionFrameEnd();
      if (g_rlFlowStage == FS_RACE_RACE && !g_rlStages.empty()) return;
      if (g_rlFlowStage == FS_RACE_POSTRACE) return;
    }
  }
};

// ---- the sequence ------------------------------------------------------------------------------

// The caution on lap 5 of 20: 28 -> 32 -> 33 -> 35 -> 36 -> 38 -> 28, each
// stage's entry work made, the race clock moved on by the simulated laps.
TEST_F(QuickCaution, AForcedCautionOnLapFiveWalksTheStagesBackToGreen) {
  SoundTraceScope sound;
  Caution(6, 5, 20);
  const u32 before = gameData.uTime;
  Run(20000);
  EXPECT_EQ(g_rlStages, (std::vector<int>{32, 33, 35, 36, 38, 28}));
  EXPECT_EQ(CountCalls(g_entryCalls[36], "NSpeechPlayCautionReordering"), 1);
  EXPECT_EQ(FP_NumFlyingParts(), 0);  // the restart's entry empties the pool
  EXPECT_EQ(CountCalls(g_entryCalls[28], "PitActionForceTimeout"), 1) << "the one human car";
  for (s32 i = 1; i < 6; ++i) EXPECT_EQ(RMOGetCarState(i), AI_STATE_RACE) << "computer cars race again";
  for (s32 i = 0; i < 6; ++i) {
    EXPECT_EQ(RMOGetCarCautionOrder(i), 0) << i;
    EXPECT_EQ(RMOGetCarCurrentCautionLap(i), 0) << i;
    EXPECT_EQ(r->info[i].uDamageAllowed, 1) << "damage back on at the green";
  }
  // Ticks ran 17 ms each; the rest is time travel of whole simulated laps.
  const u32 ran = (tick - 60) * 17;
  EXPECT_GE(gameData.uTime - before - ran, 4u * 30000u - 30000u) << "about the caution's laps at 30 s a lap";
  EXPECT_GE(RMOGetLapNum(0), 8) << "the caution's laps were counted";
  EXPECT_EQ(_QC_Data.yellowTicks, 0);
}

// A challenge's restart asked for while the pre-green stage is still being
// entered (the flow refuses: a change is queued) is asked again on the next
// tick, and only once it is taken is it done.
u8 RefuseStage(int) { return 0; }
TEST_F(QuickCaution, AChallengeRestartRefusedDuringThePreGreenIsAskedAgain) {
  Caution(3, 19, 25);
  RSSetRaceFlag(RS_FLAG_GREEN);
  g_rlFlowStage = FS_RACE_RACEPREGREEN;
  RLSetStageRequest(RefuseStage);
  QuickCautionRestartFromLightningChallenge();
  RLSetStageRequest(QCTestRequest);
  EXPECT_TRUE(g_rlStages.empty());
  QCProcess(1);
  EXPECT_EQ(g_rlStages, (std::vector<int>{FS_RACE_QC_POSTPIT_PACE}));
  g_rlFlowStage = FS_RACE_RACE;
  QCProcess(1);
  EXPECT_EQ(g_rlStages.size(), 1u) << "asked once more, not again";
}

// 179 ticks after the yellow the player still drives; at 180 the AI has the
// car and the cool-down begins (damage off from then on).
TEST_F(QuickCaution, ThePlayerKeepsTheCarFor180TicksAfterTheYellow) {
  Caution(4, 5, 20);
  for (s32 k = 0; k < 179; ++k) QCProcess(1);
  EXPECT_EQ(RMOGetCarState(0), AI_STATE_PLAYERCONTROL);
  EXPECT_TRUE(g_rlStages.empty());
  QCProcess(1);
  EXPECT_NE(RMOGetCarState(0), AI_STATE_PLAYERCONTROL);
  EXPECT_EQ(g_rlStages, (std::vector<int>{32}));
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(r->info[i].uDamageAllowed, 0) << i;
}

// A player's car in the pits holds the sequence back; a demo race (no local
// player) never starts it.
TEST_F(QuickCaution, APittingPlayerOrADemoRaceHoldsTheCautionBack) {
  Caution(4, 5, 20);
  RMOSetCarState(0, AI_STATE_PITWAIT);
  for (s32 k = 0; k < 400; ++k) QCProcess(1);
  EXPECT_TRUE(g_rlStages.empty());
  RMOSetCarState(0, AI_STATE_RACE);
  QCProcess(1);
  EXPECT_EQ(g_rlStages, (std::vector<int>{32}));

  g_rlStages.clear();
  g_rlFlowStage = FS_RACE_RACE;
  _gmData.numPlayers = _gmData.numPlayersLocal = 0;
  gPlayerCars[0] = nullptr;
  for (s32 k = 0; k < 400; ++k) QCProcess(1);
  EXPECT_TRUE(g_rlStages.empty());
}

// Skip in the cool-down ends it at once; other messages and channels of no
// player do nothing. Resuming into a stage repeats no entry work.
TEST_F(QuickCaution, SkipEndsTheCooldownAndResumeRepeatsNoEntryWork) {
  Caution(4, 5, 20);
  g_rlFlowStage = FS_RACE_QC_COOLDOWN;
  QCTransition(FS_RACE_RACE, FS_RACE_QC_COOLDOWN);
  QCProcess(1);
  EXPECT_TRUE(g_rlStages.empty()) << "5 s to go";
  QCCinematicStageInputHandler(0, 65, 1.0f);
  QCProcess(1);
  EXPECT_TRUE(g_rlStages.empty());
  QCCinematicStageInputHandler(0, 66, 1.0f);
  QCProcess(1);
  EXPECT_EQ(g_rlStages, (std::vector<int>{33}));
  EXPECT_EQ(TransitionGetState(), 1);

  const f32 timer = _QC_Data.stageTimer;
  gameData.uTime += 1000;
  QCTransition(FS_RACE_RESUME, FS_RACE_QC_PACECAR);
  EXPECT_EQ(_QC_Data.stageTimer, timer);
}

// A caution on the last laps ends the race under caution after the pit
// phase: two laps to go, four caution laps, full length, series 0.
TEST_F(QuickCaution, ACautionWithTwoLapsToGoFinishesUnderCaution) {
  Caution(5, 18, 20);
  _gmData.raceLengthPct = 100;
  Run(20000);
  ASSERT_GE(g_rlStages.size(), 4u);
  EXPECT_EQ(std::vector<int>(g_rlStages.begin(), g_rlStages.begin() + 4), (std::vector<int>{32, 33, 35, 39}));
  EXPECT_EQ(RSEndedOnCaution(), 1);
  EXPECT_EQ(r->info[0].uDamageAllowed, 0);
}

// A zero-lap caution: the clock does not jump and every car takes the race's
// caution lap.
TEST_F(QuickCaution, AZeroLapCautionRunsNoLaps) {
  QCSetCautionLapsOverride(0);
  QCInit();
  EXPECT_EQ(QCIsZeroLaps(), 1);
  Caution(4, 5, 20);
  const u32 before = gameData.uTime;
  Run(20000);
  EXPECT_EQ(g_rlStages, (std::vector<int>{32, 33, 35, 36, 38, 28}));
  EXPECT_EQ(gameData.uTime - before, (tick - 60) * 17) << "no time travel";
  EXPECT_EQ(RMOGetLapNum(1), 5);
}

// A caution runs the race table's caution laps (25 % races of the sample:
// 3 on the short oval, 2 on the superspeedway and the road course), and the
// results count them: the laps the line-ups credit without a crossing are
// the leader's laps at the green, not only those it crossed the line for.
TEST_F(QuickCaution, TheResultsCountTheCautionLapsTheTableGives) {
  const struct {
    const char* track;
    s32 cautionLaps;
  } kTracks[] = {{"short oval", 3}, {"superspeedway", 2}, {"road course", 2}};
  for (const auto& t : kTracks) {
    SCOPED_TRACE(t.track);
    QCSetCautionLapsOverride(t.cautionLaps);
    QCInit();
    g_rlStages.clear();
    Caution(6, 15, 50);
    RaceResultsBegin();
    RaceResultsCautionOut(3, 2);
    Run(20000);
    ASSERT_EQ(g_rlStages.back(), 28);
    RaceResultsGreen();
    EXPECT_EQ(RMOGetLapNum(0), 15 + t.cautionLaps) << "the race's own count";
    const std::vector<RaceResultCautionT>& y = RaceResultsCautions();
    ASSERT_EQ(y.size(), 1u);
    EXPECT_EQ(y[0].lap, 14);
    EXPECT_EQ(y[0].endLap - y[0].lap, t.cautionLaps) << "laps " << y[0].lap + 1 << "-" << y[0].endLap;
    RaceResultsAbandon();
    QCShutdown();
  }
}

// ---- caution line ------------------------------------------------------------------------------

// The leader first under caution: first caution car, order 1, the pace car's
// lap reset and the race's caution laps starting at 1.
TEST_F(QuickCaution, TheLeaderFirstUnderCautionHeadsTheLine) {
  Caution(4, 5, 20);
  Lap(4, 3);
  QCPutCarUnderCaution(&r->car[0], 0, 0, 0);
  EXPECT_EQ(_QC_Data.firstCautionCar, &r->car[0]);
  EXPECT_EQ(RMOGetCarCautionOrder(0), 1);
  EXPECT_EQ(RMOGetLapNum(4), 0);
  EXPECT_EQ(RMOGetNumCautionLaps(), 4);
  EXPECT_EQ(RMOGetCurrentCautionLap(), 1);
  EXPECT_EQ(RMOGetCarCurrentCautionLap(0), 1);
  // A pitting car crossing the line joins the line in its own AI state.
  RMOSetCarState(2, AI_STATE_PITDRIVING);
  QCCrossFinishLine(&r->car[2]);
  EXPECT_EQ(RMOGetCarState(2), AI_STATE_PITDRIVING);
  EXPECT_EQ(RMOGetCarCautionOrder(2), 2);
  EXPECT_EQ(RMOGetCarLapsCrossedUnderCaution(2), 1);
}

// The snapshot's lap-back car: the best-placed car at least one lap down, in
// series 0 only.
TEST_F(QuickCaution, TheLuckyDogIsTheBestPlacedLappedCar) {
  Caution(5, 10, 50);
  Lap(3, 9);
  Lap(4, 8);
  QCTakeSnapshotOfField();
  EXPECT_EQ(_QC_Data.luckyDog, &r->car[3]);
  EXPECT_EQ(_QC_Data.snapshotLapsDown[4], 2);
  _gmData.series = 1;
  QCTakeSnapshotOfField();
  EXPECT_EQ(_QC_Data.luckyDog, nullptr);
}

// Restart lines with 30 laps to go: the lead lap in the primary line, lapped
// cars in the lapped line, the illegal pit stop at the tail of the longer
// line, the lucky dog behind the rest of its line with a lap more; with 10
// to go one single file and no lap back; two blown tires go behind.
TEST_F(QuickCaution, RestartLinesFollowTheirRules) {
  Caution(8, 20, 50);
  for (s32 i : {5, 6, 7}) Lap(i, 19);
  QCTakeSnapshotOfField();
  ASSERT_EQ(_QC_Data.luckyDog, &r->car[5]);
  RMOSetCarCautionIllegalPitOrder(1, 1);
  r->damage[2].uTireFlags = 0x3;
  _QCCalculateRestartLines();
  // The illegal stop and then the lucky dog join the primary line while it is
  // no shorter than the lapped one; the dog behind every car but the
  // illegal stop, two blown tires behind everyone.
  std::vector<int> primary, lapped;
  for (u8 k = 0; k < QCGetNumPrimaryLineCars(); ++k) primary.push_back(CarGetIndex(QCGetPrimaryLineCar(k)));
  for (u8 k = 0; k < QCGetNumLappedLineCars(); ++k) lapped.push_back(CarGetIndex(QCGetLappedLineCar(k)));
  EXPECT_EQ(primary, (std::vector<int>{0, 3, 4, 5, 1, 2}));
  EXPECT_EQ(lapped, (std::vector<int>{6, 7}));

  const s16 dogLap = RMOGetLapNum(5);
  _QCPostPitPaceLineUp();
  EXPECT_EQ(RMOGetLapNum(5), dogLap + 1) << "the lucky dog has its lap back";

  for (s32 i = 0; i < 8; ++i) Lap(i, i >= 5 ? 39 : 40);
  _QCCalculateRestartLines();
  EXPECT_EQ(QCGetNumLappedLineCars(), 0);
  EXPECT_EQ(QCGetNumPrimaryLineCars(), 8);
  EXPECT_EQ(CarGetIndex(QCGetPrimaryLineCar(7)), 2) << "two blown tires last";
}

// A car that gained a lap after the yellow loses it again, one that lost a
// lap gets it back.
TEST_F(QuickCaution, TheFieldIsFrozenAtTheYellow) {
  Caution(4, 10, 50);
  Lap(3, 9);
  QCTakeSnapshotOfField();
  Lap(3, 10);  // passed the leader meanwhile
  Lap(2, 9);   // fell a lap down
  _QC_Data.primaryCount = 4;
  for (u8 k = 0; k < 4; ++k) _QC_Data.primaryLine[k] = k;
  _QCRearrangeFieldBasedOnSnapshot(4);
  EXPECT_EQ(RMOGetLapNum(3), 9);
  EXPECT_EQ(RMOGetLapNum(2), 10);
  EXPECT_EQ(_QC_Data.prePitOrderValid, 4);
}

// Series 2: the leader on lap laps - 1 puts every running car a lap back.
TEST_F(QuickCaution, GreenWhiteCheckeredKeepsTwoGreenLaps) {
  Caution(3, 19, 20);
  Lap(2, 18);
  _QCEnforceGreenWhiteCheckeredRule();
  EXPECT_EQ(RMOGetLapNum(0), 18);
  EXPECT_EQ(RMOGetLapNum(2), 17);
}

// ---- lap simulation ----------------------------------------------------------------------------

// 2.3 laps: two whole steps crossing the line back to the start fraction,
// then 0.3; negative laps advance nothing; the clock jumps by the furthest
// car's time in whole ms; a car on the last lap counts no lap; wear capped.
TEST_F(QuickCaution, LapSimulationStepsAndCaps) {
  Caution(4, 5, 20);
  f32 start[QC_MAX_CARS] = {}, end[QC_MAX_CARS] = {}, laps[QC_MAX_CARS] = {};
  start[0] = 0.2f, end[0] = 0.5f, laps[0] = 2.3f;
  start[1] = 0.8f, end[1] = 0.1f, laps[1] = 2.3f;
  start[2] = 0.4f, end[2] = 0.3f, laps[2] = -0.1f;
  start[3] = 0.5f, end[3] = 0.6f, laps[3] = 1.0f;
  Lap(3, 20);
  r->damage[0].afTire[0] = 0.49f;
  r->damage[0].fFuelUsed = 0.99f;
  _gmData.aiTireWearPerLap = 0.1f;
  _gmData.aiFuelWearPerLap = 0.1f;
  const u32 before = gameData.uTime;
  _QCSimulateLaps(start, end, laps, 0);
  EXPECT_EQ(RMOGetLapNum(0), 7) << "0.2 + 0.3 does not reach the line";
  EXPECT_EQ(RMOGetLapNum(1), 8) << "0.8 + 0.3 does";
  EXPECT_EQ(RMOGetCarLapsCrossedUnderCaution(1), 3);
  EXPECT_FLOAT_EQ(RMOGetLapPctComplete(0), 0.5f);
  EXPECT_EQ(RMOGetLapNum(2), 5);
  EXPECT_FLOAT_EQ(RMOGetLapPctComplete(2), 0.4f);
  EXPECT_EQ(RMOGetLapNum(3), 20) << "no lap past the race's laps";
  EXPECT_EQ(RMOGetCarLapsCrossedUnderCaution(3), 0);
  EXPECT_LE(r->damage[0].afTire[0], 0.5f);
  EXPECT_LE(r->damage[0].fFuelUsed, 1.0f);
  EXPECT_FLOAT_EQ(r->damage[2].afTire[0], 0.0f) << "no wear for negative laps";
  // Half a lap's fuel and tyre per lap run; the pit decision's count of
  // caution laps since the stop takes the laps rounded.
  EXPECT_FLOAT_EQ(r->damage[1].fFuelUsed, 2.3f * 0.1f * 0.5f);
  EXPECT_FLOAT_EQ(r->damage[1].afTire[3], 2.3f * 0.1f * 0.5f);
  const s32 sincePit[] = {2, 2, 0, 1};
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(AICarGetLapsSincePit(&r->car[i]), sincePit[i]) << "car " << i;
  // The game clock keeps whole ticks of the jump.
  EXPECT_NEAR(f64(gameData.uTime - before), 2.3 * 30.0 * 1000.0, 17.0) << "2.3 laps at 30 s";
}

// A recorded speed of 0 gives no pace lap time rather than an endless one.
TEST_F(QuickCaution, NoRecordedSpeedMeansNoTimeTravel) {
  QCSetPaceLapTimeOverride(-1.0f);
  EXPECT_EQ(_QCPaceLapTime(), 0.0f);
}

// ---- pitting -----------------------------------------------------------------------------------

// Three computer cars pit in positions 12, 5 and 20: pit orders 2, 1, 3.
TEST_F(QuickCaution, CautionPitOrdersFollowTheRunningOrder) {
  Caution(22, 10, 50);
  for (s32 i = 0; i < 22; ++i) RMOSetRacePosition(i, i);
  _QC_Data.pittingCount = 0;
  _QC_Data.pitsOpen = 1;
  for (s32 i : {12, 5, 20}) {
    RMOSetCarState(i, AI_STATE_QCPIT);
    AICarGetData(&r->car[i])->bPitting = 1;
    QCRemoveCarFromLine(&r->car[i]);
  }
  _QCSimulatePittingPostPitting();
  EXPECT_EQ(RMOGetCarCautionPitOrder(12), 2);
  EXPECT_EQ(RMOGetCarCautionPitOrder(5), 1);
  EXPECT_EQ(RMOGetCarCautionPitOrder(20), 3);
  EXPECT_EQ(AICarGetData(&r->car[5])->bPitting, 0) << "stop completed";
}

// A lapped car turning into the pits leaves the lapped line; the cars behind
// move up.
TEST_F(QuickCaution, APittingLappedCarLeavesItsLine) {
  Caution(5, 10, 50);
  _QC_Data.pitsOpen = 1;
  _QC_Data.lappedCount = 3;
  _QC_Data.lappedLine[0] = 2, _QC_Data.lappedLine[1] = 3, _QC_Data.lappedLine[2] = 4;
  QCRemoveCarFromLine(&r->car[3]);
  EXPECT_EQ(QCGetNumLappedLineCars(), 2);
  EXPECT_EQ(QCGetLappedLineCar(1), &r->car[4]);
  EXPECT_EQ(QCGetNumPittingCars(), 1);
  _QC_Data.pitsOpen = 0;
  QCRemoveCarFromLine(&r->car[4]);
  EXPECT_EQ(QCGetNumLappedLineCars(), 2) << "pits closed";
}

// A computer car waiting in its stall at the yellow: stop completed, put at
// the back of the caution line with an illegal pit order.
TEST_F(QuickCaution, ACarCaughtInItsStallRestartsAtTheTail) {
  Caution(4, 10, 50);
  RMOSetCarState(2, AI_STATE_PITWAIT);
  _QCSimulatePittingPostCooldown();
  EXPECT_EQ(RMOGetCarCautionIllegalPitOrder(2), 1);
  EXPECT_EQ(RMOGetCarCautionOrder(2), 1);
  EXPECT_EQ(RMOGetCarState(2), AI_STATE_COOLDOWN);
}

// A player past the question point when the phase begins is asked, but the
// question is not closed on him until he has crossed the line and passed
// the point again; the phase waits for the pit manager's answer.
TEST_F(QuickCaution, ThePitQuestionWaitsForTheLine) {
  SoundTraceScope sound;
  Caution(3, 10, 50);
  _QC_Data.pitQueries[0] = QCPitQuery_t{0, 1, 1};
  RMOSetLapPctComplete(0, 0.99f);
  Lap(0, 10);
  g_rlFlowStage = FS_RACE_QC_PITTING;
  _QCPittingLogic();
  EXPECT_EQ(_QC_Data.pitQueries[0].asked, 1);
  EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayPitsOpen"), 1);
  EXPECT_EQ(_QC_Data.pitQueries[0].pastQueryEnd, 1);
  EXPECT_EQ(_QC_Data.pittingDone, 0) << "waits for the answer";
  QCCancelPitQuery(&r->car[0]);
  EXPECT_EQ(_QC_Data.pitQueries[0].asked, 0);
  _QCPittingLogic();
  EXPECT_EQ(_QC_Data.pittingDone, 1);
}

// ---- second reading --------------------------------------------------------------------------

// Every car-particles event posted, with its car, on flag and type.
class ParticleEvents : public CEventObserver {
 public:
  ParticleEvents() { SetEventList(kTypes, 1); }
  void Notify(_VeltraEvent_t* e) override {
    RaceEventCarParticles_T p{};
    std::memcpy(&p, EQPayload(e), sizeof p);
    Car_t* car = EQCarFromSlot(p.car);
    seen.push_back({car ? CarGetIndex(car) : -1, p.on, p.particleType});
  }
  struct Seen {
    s32 car;
    u8 on;
    s32 type;
  };
  std::vector<Seen> seen;

 private:
  static inline EQEventType_e kTypes[1] = {EQ_CarParticles};
};

// A player's engine smoke comes back after the stop as it was: black smoke
// (type 10) when the black-smoke emitter was running, grey (11) otherwise;
// both smoke handles are let go, the engine fire's second emitter is not.
TEST_F(QuickCaution, EngineSmokeComesBackInItsOwnColour) {
  struct Case {
    bool black, fire2;
    s32 type;
  };
  static u8 emitter[3];
  auto handle = [](s32 k) { return reinterpret_cast<ParticleEmitter_t*>(&emitter[k]); };
  for (const Case& c : {Case{true, false, 10}, Case{false, true, 11}, Case{false, false, 11}, Case{true, true, 10}}) {
    SCOPED_TRACE(testing::Message() << "black " << c.black << " fire2 " << c.fire2);
    Caution(3, 10, 50);
    _gmData.damage = 2;
    CarParticle_t parts{};
    parts.pEngineSmoke = handle(0);
    parts.pBlackSmoke = c.black ? handle(1) : nullptr;
    parts.pEngineFire2 = c.fire2 ? handle(2) : nullptr;
    r->car[0].pParticles = &parts;
    QCSetPlayerEngineSmokeState(0, 1);
    ParticleEvents events;
    EQObserverRegister(&events, 1);
    _QCEngineSmokeForPlayer(0);
    EQObserverUnRegister(&events);
    r->car[0].pParticles = nullptr;
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0].car, 0);
    EXPECT_EQ(events.seen[0].on, 1);
    EXPECT_EQ(events.seen[0].type, c.type);
    EXPECT_EQ(parts.pEngineSmoke, nullptr);
    EXPECT_EQ(parts.pBlackSmoke, nullptr);
    EXPECT_EQ(parts.pEngineFire2, c.fire2 ? handle(2) : nullptr) << "the fire is no smoke";
  }
}

// The green after a caution: cars retired meanwhile (a computer car retired
// in its stall has race state -1 with no out-of-race flag) and finished cars
// keep their race state; the others race again. The leader-past-start mark
// (the restart-speed flag) is cleared.
TEST_F(QuickCaution, TheGreenBringsNoRetiredCarBack) {
  Caution(5, 10, 50);
  RMOSetCarState(2, AI_STATE_PITWAIT);
  RMOSetCarRaceState(2, -1);
  ASSERT_EQ(AICarGetData(&r->car[2])->bOutOfRace, 0);
  RMOSetCarRaceState(3, 13);
  RMOSetCarRaceState(4, 10);
  AISetLeaderChangedSoundSection(1);
  g_rlFlowStage = FS_RACE_RACE;
  QCTransition(FS_RACE_QC_RESTART, FS_RACE_RACE);
  EXPECT_EQ(RMOGetCarRaceState(2), -1);
  EXPECT_EQ(AICarIsOutOfRace(2), 1) << "still out of the race";
  EXPECT_EQ(RMOGetCarRaceState(3), 13);
  EXPECT_EQ(RMOGetCarRaceState(4), 3);
  EXPECT_EQ(RMOGetCarRaceState(1), 3);
  EXPECT_EQ(AIGetLeaderChangedSoundSection(), 0);
}

// The restart on an oval in a race: every line car's racing speed and
// target speed are half as much again as without the boost, so the pace
// state, which starts at the racing speed, keeps it.
TEST_F(QuickCaution, TheRestartBoostReachesTheRacingSpeed) {
  std::vector<u8> speeds;
  {
    trackgen::Track info;
    std::string error;
    ptrack_t generated;
    ASSERT_TRUE(trackgen::BuildModel(trackgen::SampleTracks()[0], &generated, &speeds, &info, &error)) << error;
  }
  ASSERT_TRUE(AISpeedsLoadBlob(speeds.data(), u32(speeds.size())));
  ASSERT_EQ(TrackGetTrackType(), 0);
  auto lineUp = [&](s32 type, f32* line, f32* target) {
    Caution(4, 10, 50);
    // The same line places each time (the snap moves the current line).
    for (s32 i = 0; i <= 4; ++i) r->cur[i] = AILine_t{};
    _rsRaceState.raceType = type;
    _QCCalculateRestartLines();
    ASSERT_EQ(QCGetNumPrimaryLineCars(), 4);
    _QCRestartLineUp();
    for (s32 i = 0; i < 4; ++i) {
      line[i] = AICarGetData(&r->car[i])->Speed.fLineSpeed;
      target[i] = r->car[i].ai.fTargetSpeed;
    }
  };
  f32 line[4], target[4], line0[4], target0[4];
  lineUp(RS_RACETYPE_SPECIAL, line0, target0);
  lineUp(RS_RACETYPE_RACE, line, target);
  AISpeedsUnloadBlob();
  for (s32 i = 0; i < 4; ++i) {
    ASSERT_GT(line0[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(line[i], line0[i] * 1.5f) << i;
    EXPECT_FLOAT_EQ(target[i], target0[i] * 1.5f) << i;
  }
}

// A lucky dog that is back on the lead lap by the restart is in a line once.
TEST_F(QuickCaution, TheLuckyDogIsLinedUpOnce) {
  Caution(5, 20, 50);
  Lap(4, 19);
  QCTakeSnapshotOfField();
  ASSERT_EQ(_QC_Data.luckyDog, &r->car[4]);
  Lap(4, 20);
  _QCCalculateRestartLines();
  s32 times = 0;
  for (u8 k = 0; k < QCGetNumPrimaryLineCars(); ++k) times += QCGetPrimaryLineCar(k) == &r->car[4];
  for (u8 k = 0; k < QCGetNumLappedLineCars(); ++k) times += QCGetLappedLineCar(k) == &r->car[4];
  EXPECT_EQ(times, 1);
  EXPECT_EQ(QCGetNumPrimaryLineCars() + QCGetNumLappedLineCars(), 5);
  EXPECT_EQ(QCGetPrimaryLineCar(u8(QCGetNumPrimaryLineCars() - 1)), &r->car[4]) << "behind the rest of its line";
}

// Cancelling a player's pit question always tidies the player's pit input,
// HUD and pop-up, asked or not.
TEST_F(QuickCaution, CancellingAPitQuestionAlwaysTidiesUp) {
  Caution(3, 10, 50);
  for (u8 asked : {1, 0}) {
    _QC_Data.pitQueries[0] = QCPitQuery_t{asked, 1, 1};
    GaugesMgr_EditPlayerState(0)->pitting = 1;
    QCCancelPitQuery(&r->car[0]);
    EXPECT_EQ(GaugesMgr_PlayerIsPitting(0), 0) << int(asked);
    EXPECT_EQ(_QC_Data.pitQueries[0].asked, 0);
    EXPECT_EQ(_QC_Data.pitQueries[0].eligible, asked ? 0 : 1) << "an unasked slot keeps its record";
  }
  GaugesMgr_EditPlayerState(0)->pitting = 1;
  QCCancelPitQuery(&r->car[1]);
  EXPECT_EQ(GaugesMgr_PlayerIsPitting(0), 1) << "a computer car has no pit HUD";
}

// The three rules of laps to simulate, per car: the base is end - start;
// out-of-race cars get none.
TEST_F(QuickCaution, LapsToSimulateFollowTheirRules) {
  Caution(5, 10, 50);
  AICarGetData(&r->car[4])->bOutOfRace = 1;
  f32 start[QC_MAX_CARS] = {}, end[QC_MAX_CARS] = {}, laps[QC_MAX_CARS] = {};
  const f32 st[6] = {0.5f, 0.6f, 0.6f, 0.4f, 0.2f, 0.5f}, en[6] = {0.7f, 0.65f, 0.9f, 0.3f, 0.4f, 0.55f};
  for (s32 i = 0; i < 6; ++i) start[i] = st[i], end[i] = en[i];
  auto base = [&](s32 i) { return end[i] - start[i]; };
  _QC_Data.firstCautionCar = &r->car[0];

  // Before pitting, the first caution car not counting from the next
  // crossing: cars on an earlier caution lap than it run one more.
  RMOSetCarCurrentCautionLap(0, 2);
  RMOSetCarCurrentCautionLap(1, 1);
  RMOSetCarCurrentCautionLap(2, 2);
  RMOSetCarCurrentCautionLap(3, 3);
  _QCCalculateLapsToSimBeforePitting(start, end, laps);
  EXPECT_FLOAT_EQ(laps[0], base(0));
  EXPECT_FLOAT_EQ(laps[1], base(1) + 1.0f);
  EXPECT_FLOAT_EQ(laps[2], base(2));
  EXPECT_FLOAT_EQ(laps[3], base(3));
  EXPECT_EQ(laps[4], 0.0f) << "out of the race";

  // ... counting from the next crossing: one more for everyone, and one
  // more again for a car past it that counts from its next crossing too.
  _QC_Data.countsFromNextCrossing[0] = 1;
  _QC_Data.countsFromNextCrossing[1] = 1;
  _QC_Data.countsFromNextCrossing[3] = 1;
  _QCCalculateLapsToSimBeforePitting(start, end, laps);
  EXPECT_FLOAT_EQ(laps[0], base(0) + 1.0f);
  EXPECT_FLOAT_EQ(laps[1], base(1) + 2.0f);
  EXPECT_FLOAT_EQ(laps[2], base(2) + 1.0f) << "does not count from its next crossing";
  EXPECT_FLOAT_EQ(laps[3], base(3) + 1.0f) << "behind the first caution car";
  QCSetCautionLapsOverride(0);
  QCInit();
  _QC_Data.firstCautionCar = &r->car[0];
  _QC_Data.countsFromNextCrossing[0] = _QC_Data.countsFromNextCrossing[1] = 1;
  _QCCalculateLapsToSimBeforePitting(start, end, laps);
  EXPECT_FLOAT_EQ(laps[0], base(0)) << "a zero-lap caution adds no lap for all";
  EXPECT_FLOAT_EQ(laps[1], base(1) + 1.0f);

  // After pitting: a car past the pace car but behind it on caution laps
  // runs one more; all run the extra laps. A zero-lap caution takes the
  // simple rule with no extra.
  CarLeader = &r->car[3];
  RMOSetCarCurrentCautionLap(5, 2);
  _QCCalculateLapsToSimAfterPitting(3.0f, start, end, laps);
  EXPECT_FLOAT_EQ(laps[1], base(1) + 2.0f) << "zero-lap: simple rule, two caution laps behind the leader, no extra";
  QCSetCautionLapsOverride(4);
  QCInit();
  _QCCalculateLapsToSimAfterPitting(3.0f, start, end, laps);
  EXPECT_FLOAT_EQ(laps[1], base(1) + 1.0f + 3.0f) << "1 + 0.6 is short of 2 + 0.5";
  EXPECT_FLOAT_EQ(laps[2], base(2) + 3.0f) << "2 + 0.6 is not";
  EXPECT_FLOAT_EQ(laps[3], base(3) + 3.0f) << "not past the pace car";
  EXPECT_EQ(laps[4], 0.0f);

  // Simple transition: the caution laps the car is behind the leader, plus
  // the extra.
  _QCCalculateLapsToSimForSimpleTransition(1.5f, start, end, laps);
  EXPECT_FLOAT_EQ(laps[0], base(0) + 1.0f + 1.5f);
  EXPECT_FLOAT_EQ(laps[1], base(1) + 2.0f + 1.5f);
  EXPECT_FLOAT_EQ(laps[3], base(3) + 0.0f + 1.5f);
  EXPECT_EQ(laps[4], 0.0f);
}

// A crash on the highlight reel: the pace-car stage goes on to the replay,
// whose entry marks every car as having been under caution; when the replay
// ends the pit phase puts the cars back where the pace-car stage left them,
// and the caution runs on to the green.
TEST_F(QuickCaution, AWreckReplayComesBetweenThePaceCarAndThePits) {
  Caution(6, 5, 20);
  chunkHeaders[4].uSamples = 12;  // a crash reel was kept
  Run(2000);
  ASSERT_EQ(g_rlStages, (std::vector<int>{32, 33, 34}));
  for (s32 i = 0; i < 6; ++i) EXPECT_EQ(RMOGetWasUnderCaution(i), 1) << i;
  // Cars moved meanwhile are put back on the reference line (at the saved
  // fractions) and then lined up single file for the pit phase, in line order.
  for (s32 i = 0; i < 6; ++i) r->cur[i].loc = LineLocId_t{LineId_t{1, 0}, 0, 0.0f};
  QCQueueTransitionAfterWreckReplay();
  EXPECT_EQ(g_rlStages.back(), FS_RACE_QC_PITTING);
  for (s32 i = 0; i < 6; ++i) EXPECT_EQ(r->cur[i].loc.line.type, 0) << i;
  for (u8 k = 1; k < _QC_Data.primaryCount; ++k) {
    const LineLocId_t& a = r->cur[_QC_Data.primaryLine[k - 1]].loc;
    const LineLocId_t& b = r->cur[_QC_Data.primaryLine[k]].loc;
    f32 gap = PtkGetLapPos(a.segment, a.t) - PtkGetLapPos(b.segment, b.t);
    if (gap < -0.5f) gap += 1.0f;
    EXPECT_GT(gap, 0.0f) << "line place " << int(k);
  }
  Run(20000);
  EXPECT_EQ(g_rlStages, (std::vector<int>{32, 33, 34, 35, 36, 38, 28}));
  chunkHeaders[4].uSamples = 0;
}

// After the replay: the finish under caution on the last lap, except at race
// lengths 4 and 8 % and in series 2; otherwise the pit phase.
TEST_F(QuickCaution, AfterTheWreckReplayTheLastLapFinishes) {
  struct Case {
    s32 lap;
    u8 length;
    s32 series;
    int want;
  };
  for (const Case& c : {Case{20, 100, 0, FS_RACE_QC_FINISH}, Case{20, 4, 0, FS_RACE_QC_PITTING},
                        Case{20, 8, 0, FS_RACE_QC_PITTING}, Case{20, 12, 0, FS_RACE_QC_FINISH},
                        Case{20, 100, 2, FS_RACE_QC_PITTING}, Case{19, 100, 0, FS_RACE_QC_PITTING}}) {
    SCOPED_TRACE(testing::Message() << "lap " << c.lap << " length " << int(c.length) << " series " << c.series);
    Caution(4, c.lap, 20);
    _gmData.raceLengthPct = c.length;
    _gmData.series = c.series;
    _QCGetCurrentLapPercents(_QC_Data.savedLapFractions);
    g_rlStages.clear();
    g_rlFlowStage = FS_RACE_QC_WRECKREPLAY;
    QCQueueTransitionAfterWreckReplay();
    EXPECT_EQ(g_rlStages, (std::vector<int>{c.want}));
  }
}

// The finish straight after the replay: the field is frozen at the yellow
// (a lap won back since is taken again) and lined up by the snapshot's
// order, not by the running order since.
TEST_F(QuickCaution, AFinishAfterTheReplayLinesUpBySnapshot) {
  Caution(5, 20, 20);
  _gmData.raceLengthPct = 100;
  Lap(4, 19);
  QCTakeSnapshotOfField();
  _QC_Data.luckyDog = nullptr;
  for (s32 i = 0; i < 5; ++i) RMOSetRacePosition(i, 4 - i);
  Lap(4, 20);
  _QCGetCurrentLapPercents(_QC_Data.savedLapFractions);
  g_rlFlowStage = FS_RACE_QC_WRECKREPLAY;
  QCQueueTransitionAfterWreckReplay();
  ASSERT_EQ(g_rlStages, (std::vector<int>{FS_RACE_QC_FINISH}));
  EXPECT_EQ(RSEndedOnCaution(), 1);
  EXPECT_EQ(RMOGetLapNum(4), 19) << "the lap gained since the yellow is undone";
  std::vector<int> order;
  for (u8 k = 0; k < QCGetNumPrimaryLineCars(); ++k) order.push_back(CarGetIndex(QCGetPrimaryLineCar(k)));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(RMOGetCarState(i), AI_STATE_PACE) << i;
}

// By position: a car past half its lap is placed later; nearer the line it
// takes the place after the cars ahead of it on the lap, and the cars behind
// move down one.
TEST_F(QuickCaution, PuttingACarUnderCautionByPosition) {
  Caution(5, 10, 50);
  const f32 fr[5] = {0.4f, 0.3f, 0.1f, 0.35f, 0.7f};
  for (s32 i = 0; i < 5; ++i) RMOSetLapPctComplete(i, fr[i]);
  RMOSetCarCautionOrder(0, 1);
  RMOSetCarCautionOrder(1, 2);
  RMOSetCarCautionOrder(2, 3);
  QCPutCarUnderCaution(&r->car[4], 0, 1, 0);
  EXPECT_EQ(RMOGetCarCautionOrder(4), 0) << "past half the lap";
  QCPutCarUnderCaution(&r->car[3], 0, 1, 0);
  EXPECT_EQ(RMOGetCarCautionOrder(3), 2);
  EXPECT_EQ(RMOGetCarCautionOrder(0), 1);
  EXPECT_EQ(RMOGetCarCautionOrder(1), 3);
  EXPECT_EQ(RMOGetCarCautionOrder(2), 4);
  EXPECT_EQ(RMOGetCarState(3), AI_STATE_RACE) << "no state change asked";
}

// The pit-phase line starts at the first caution car and runs on through
// the caution line, the cars ahead of it at the end (order + 44); two blown
// tires go to the back.
TEST_F(QuickCaution, ThePitPhaseLineStartsAtTheFirstCautionCar) {
  Caution(5, 10, 50);
  const u8 orders[5] = {3, 4, 1, 2, 5};
  for (s32 i = 0; i < 5; ++i) RMOSetCarCautionOrder(i, orders[i]);
  _QC_Data.firstCautionCar = &r->car[1];
  _QCTeleportToPitting();
  auto line = [] {
    std::vector<int> v;
    for (u8 k = 0; k < QCGetNumPrimaryLineCars(); ++k) v.push_back(CarGetIndex(QCGetPrimaryLineCar(k)));
    return v;
  };
  EXPECT_EQ(line(), (std::vector<int>{1, 4, 2, 3, 0}));
  EXPECT_EQ(_QC_Data.prePitOrderValid, 5);
  EXPECT_EQ(RMOGetCarState(5), AI_STATE_PACECARPACING);
  r->damage[4].uTireFlags = 0x5;
  _QCTeleportToPitting();
  EXPECT_EQ(line(), (std::vector<int>{1, 2, 3, 0, 4}));
  EXPECT_EQ(std::vector<int>(_QC_Data.prePitPaceOrder, _QC_Data.prePitPaceOrder + 5), line());
}

// In the last laps the restart order reads the laps down taken when the pit
// phase began: a car a lap down then restarts behind cars on the lead lap
// then, whatever its laps down now; a stop puts a car behind those that
// did not stop.
TEST_F(QuickCaution, LastLapsRestartOrderUsesThePrePitLapsDown) {
  Caution(4, 45, 50);
  _QC_Data.luckyDog = nullptr;
  _QC_Data.prePitOrderValid = 4;
  for (u8 k = 0; k < 4; ++k) _QC_Data.prePitPaceOrder[k] = k;
  _QC_Data.prePitLapsDown[1] = 1;
  Lap(3, 44);
  RMOSetCarCautionPitOrder(2, 1);
  _QCCalculateRestartLines();
  std::vector<int> order;
  for (u8 k = 0; k < QCGetNumPrimaryLineCars(); ++k) order.push_back(CarGetIndex(QCGetPrimaryLineCar(k)));
  EXPECT_EQ(QCGetNumLappedLineCars(), 0);
  EXPECT_EQ(order, (std::vector<int>{0, 3, 2, 1}));
}

// All-star lines: by race position, alternately lapped (1st, 3rd, ...) and
// primary; illegal stops left out and added at the end, going on with the
// alternation.
TEST_F(QuickCaution, AllStarLinesAlternateWithIllegalStopsLast) {
  Caution(6, 10, 50);
  GameSetAllStarRaceType(2);  // a segment race
  RMOSetCarCautionIllegalPitOrder(2, 1);
  _QCCalculateRestartLines();
  GameSetAllStarRaceType(-1);
  std::vector<int> primary, lapped;
  for (u8 k = 0; k < QCGetNumPrimaryLineCars(); ++k) primary.push_back(CarGetIndex(QCGetPrimaryLineCar(k)));
  for (u8 k = 0; k < QCGetNumLappedLineCars(); ++k) lapped.push_back(CarGetIndex(QCGetLappedLineCar(k)));
  EXPECT_EQ(lapped, (std::vector<int>{0, 3, 5}));
  EXPECT_EQ(primary, (std::vector<int>{1, 4, 2}));
}

// A player who lets the question close has "no" answered for him (event 15,
// answer 0, his car); the pit manager's handling closes the question and the
// phase may end.
TEST_F(QuickCaution, APlayerPastTheQueryEndIsAnsweredNo) {
  struct PitNows : public CEventObserver {
    PitNows() { SetEventList(kTypes, 1); }
    void Notify(_VeltraEvent_t* e) override {
      const u8* p = EQPayload(e);
      seen.push_back({p[0], p[1]});
    }
    std::vector<std::pair<u8, u8>> seen;
    EQEventType_e kTypes[1] = {EQ_PitNow};
  } events;
  Caution(3, 10, 50);
  ASSERT_LT(TrackGetPitQueryEnd(), 0.99f);
  _QC_Data.pitQueries[0] = QCPitQuery_t{1, 1, 0};
  RMOSetLapPctComplete(0, 0.99f);
  g_rlFlowStage = FS_RACE_QC_PITTING;
  EQObserverRegister(&events, 1);
  _QCPittingLogic();
  EQObserverUnRegister(&events);
  ASSERT_EQ(events.seen.size(), 1u);
  EXPECT_EQ(events.seen[0], (std::pair<u8, u8>{0, 0}));
  EXPECT_EQ(_QC_Data.pittingDone, 0);
  EQProcessEvents();
  EXPECT_EQ(_QC_Data.pitQueries[0].asked, 0);
  _QCPittingLogic();
  EXPECT_EQ(_QC_Data.pittingDone, 1);
}

// A player's car the computer drives has nobody to press the button: the
// decision the phase made for it is posted at once, even short of the query
// end (a car stuck there would hold the phase for ever). One that pits holds
// no phase either: its stop is completed at the phase's end with the
// computer cars'. A finished car waiting in its stall holds no phase.
TEST_F(QuickCaution, AComputerDrivenPlayerCarAnswersAtOnceAndAFinishedCarHoldsNoPhase) {
  SoundTraceScope sound;
  struct PitNows : public CEventObserver {
    PitNows() { SetEventList(kTypes, 1); }
    void Notify(_VeltraEvent_t* e) override {
      const u8* p = EQPayload(e);
      seen.push_back({p[0], p[1]});
    }
    std::vector<std::pair<u8, u8>> seen;
    EQEventType_e kTypes[1] = {EQ_PitNow};
  } events;
  Caution(3, 10, 50);
  _QC_Data.pittingDone = 0;
  RaceAutoDriveSet(0);
  _QC_Data.pitQueries[0] = QCPitQuery_t{0, 1, 0};
  RMOSetLapPctComplete(0, TrackGetPitQueryEnd() * 0.5f);
  g_rlFlowStage = FS_RACE_QC_PITTING;
  EQObserverRegister(&events, 1);
  _QCPittingLogic();
  EQObserverUnRegister(&events);
  RaceAutoDriveClear();
  EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayPitsOpen"), 0) << "no question put";
  ASSERT_EQ(events.seen.size(), 1u);
  EXPECT_EQ(events.seen[0], (std::pair<u8, u8>{0, 0}));
  EXPECT_EQ(_QC_Data.pittingDone, 0);
  EQProcessEvents();
  EXPECT_EQ(_QC_Data.pitQueries[0].asked, 0);
  _QCPittingLogic();
  EXPECT_EQ(_QC_Data.pittingDone, 1);
  // The phase decided it pits: the answer is yes, the phase still ends, and
  // the stop is made with the computer cars' at its end.
  Caution(3, 10, 50);
  _QC_Data.pittingDone = 0;
  RaceAutoDriveSet(0);
  _QC_Data.pitQueries[0] = QCPitQuery_t{0, 1, 0};
  RMOSetLapPctComplete(0, TrackGetPitQueryEnd() * 0.5f);
  for (s32 i = 0; i < 3; ++i) RMOSetCarState(i, AI_STATE_PACE);
  _QC_Data.primaryCount = 3;
  for (u8 k = 0; k < 3; ++k) _QC_Data.primaryLine[k] = k;
  _QC_Data.pittingCount = 0;
  AICarGetData(&r->car[0])->bPitting = 1;
  AICarGetData(&r->car[0])->uPitServiceFlags = 18;
  events.seen.clear();
  EQObserverRegister(&events, 1);
  _QCPittingLogic();
  EQObserverUnRegister(&events);
  ASSERT_EQ(events.seen.size(), 1u);
  EXPECT_EQ(events.seen[0], (std::pair<u8, u8>{1, 0}));
  EQProcessEvents();
  _QCPittingLogic();
  EXPECT_EQ(_QC_Data.pittingDone, 1) << "a pitting car the computer drives holds no phase";
  _QCSimulatePittingPostPitting();
  RaceAutoDriveClear();
  EXPECT_EQ(AICarGetData(&r->car[0])->bPitting, 0) << "its stop is made";
  ASSERT_EQ(_QC_Data.pittingCount, 1);
  EXPECT_EQ(_QC_Data.pittingList[0], 0);
  // The player took the chequered flag and waits in the stall.
  Caution(3, 10, 50);
  _QC_Data.pittingDone = 0;
  _QC_Data.pitQueries[0] = QCPitQuery_t{};
  RMOSetCarIsInPits(0, 1);
  g_rlFlowStage = FS_RACE_QC_PITTING;
  _QCPittingLogic();
  EXPECT_EQ(_QC_Data.pittingDone, 0) << "a car in its stall holds the phase";
  RMOSetCarRaceState(0, RS_STAGE_POSTRACE);
  _QCPittingLogic();
  EXPECT_EQ(_QC_Data.pittingDone, 1);
  RMOSetCarIsInPits(0, 0);
}

// End of the pace-car stage: wrecked computer cars leave the race; the
// walk back from the line puts the others under caution, the best placed
// heading the caution, but not a seriously damaged computer car or one in
// its stall, whose stops are completed and which go to the tail with an
// illegal pit order; a seriously damaged player car is walked as usual.
TEST_F(QuickCaution, OutOfThePaceCarStage) {
  Caution(6, 10, 50);
  r->damage[2].fEngine = 0.0f;       // wrecked
  r->damage[3].fRadiator = 0.5f;     // seriously damaged
  r->damage[0].fRadiator = 0.5f;     // the player's, seriously damaged too
  RMOSetCarState(5, AI_STATE_PITWAIT);
  RMOSetRacePosition(1, 0);
  RMOSetRacePosition(0, 1);
  RMOTrafficInit();
  RMOTrafficSort();
  _QCTransitionOutOfPaceCar();
  EXPECT_EQ(AICarIsOutOfRace(2), 1);
  EXPECT_EQ(RMOGetCarCautionOrder(2), 0);
  EXPECT_EQ(_QC_Data.firstCautionCar, &r->car[1]);
  EXPECT_EQ(RMOGetCarCautionOrder(0), 1);
  EXPECT_EQ(RMOGetCarCautionOrder(1), 2);
  EXPECT_EQ(RMOGetCarCautionOrder(4), 3);
  EXPECT_EQ(RMOGetCarCautionOrder(5), 4);
  EXPECT_EQ(RMOGetCarCautionOrder(3), 5);
  EXPECT_EQ(RMOGetCarCautionIllegalPitOrder(5), 1);
  EXPECT_EQ(RMOGetCarCautionIllegalPitOrder(3), 2);
  EXPECT_EQ(RMOGetCarCautionIllegalPitOrder(0), 0);
  for (s32 i : {0, 1, 3, 4, 5}) EXPECT_EQ(RMOGetCarState(i), AI_STATE_COOLDOWN) << i;
}

}  // namespace
