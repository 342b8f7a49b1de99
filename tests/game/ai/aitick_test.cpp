// The AI tick: round-robin scheduling and state buckets, the lead player,
// returning cars, and the state machine's dispatch and state changes.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "game/ai/aiservices.h"
#include "game/flow/gsflowstages.h"
#include "game/race/quickcaution_local.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "support/interface_stage.h"

namespace {

// Each test sets race monitor values, car data or AI globals, runs one step of the tick and reads
// back the schedule, the globals or the car's data. AIChooseCarsToUpdate carries its place from
// tick to tick in iLastUpdatedCar, lists the chosen cars in apUpdate and files them by state in
// apBucket, in rows that end at a null pointer. AIStateProcesses and AIStateTransitions then work
// on those rows. Tests that go through AIUpdate put AIInit before it and AIShutdown after it. A
// test that installs a flow stage query or an interface stage takes it out again at its end, since
// both live outside the fixture.
class AITick : public AICoreTest {
 protected:
  // Only cars below n are active.
  void ActiveCars(s32 n) {
    for (s32 i = 0; i < CAR_MAX; ++i) RMOSetCarActive(i, i < n ? 1 : 0);
  }
};

TEST_F(AITick, EveryCarOfAFullFieldGetsADecisionUpdateEvery7Or8Ticks) {
  ActiveCars(43);
  _gmData.numCars = 43;
  // The search starts at the car after this one, so -1 makes car 0 the first choice.
  AI_Globals.iLastUpdatedCar = -1;
  std::map<s32, std::vector<s32>> when;
  for (s32 tick = 0; tick < 200; ++tick) {
    AISchedule_t s;
    AIChooseCarsToUpdate(&s);
    std::set<Car_t*> seen;
    for (s32 k = 0; k < AI_UPDATES_PER_TICK; ++k) {
      ASSERT_NE(s.apUpdate[k], nullptr);
      EXPECT_TRUE(seen.insert(s.apUpdate[k]).second);
      when[s.apUpdate[k]->iCarIndex].push_back(tick);
      EXPECT_EQ(AICarGetData(s.apUpdate[k])->iUpdateSlot, k);
    }
  }
  ASSERT_EQ(when.size(), 43u);
  for (auto& [car, ticks] : when)
    for (size_t i = 1; i < ticks.size(); ++i) {
      // Six cars a tick over a field of 43 is one round in 7.17 ticks. Car 0 is choice 0, 43, 86
      // and so on, which puts it in ticks 0, 7, 14, 21, 28, 35 and then 43: five or six gaps of 7,
      // then one of 8.
      const s32 gap = ticks[i] - ticks[i - 1];
      EXPECT_TRUE(gap == 7 || gap == 8) << "car " << car << " gap " << gap;
    }
}

TEST_F(AITick, FewCarsAreEachChosenOncePerTickInRoundRobinOrder) {
  ActiveCars(0);
  RMOSetCarActive(4, 1);
  RMOSetCarActive(9, 1);
  RMOSetCarActive(20, 1);
  // The search goes on from car 10, finds 20, wraps round to 4 and comes last to 9 itself. It ends
  // after one full round, so no car is taken twice to fill the other places, and the last car
  // chosen is again 9.
  AI_Globals.iLastUpdatedCar = 9;
  AISchedule_t s;
  AIChooseCarsToUpdate(&s);
  ASSERT_EQ(s.apUpdate[0], &cars[20]);
  EXPECT_EQ(s.apUpdate[1], &cars[4]);
  EXPECT_EQ(s.apUpdate[2], &cars[9]);
  EXPECT_EQ(s.apUpdate[3], nullptr);
  EXPECT_EQ(AI_Globals.iLastUpdatedCar, 9);
  // A car that was not chosen has slot -1, so a slot left from an earlier tick can't be taken for
  // a current one.
  EXPECT_EQ(AICarGetData(&cars[5])->iUpdateSlot, -1);
}

TEST_F(AITick, NoSchedulableCarLeavesTheScheduleEmptyAndTheRoundRobinWhereItWas) {
  ActiveCars(0);
  AI_Globals.iLastUpdatedCar = 17;
  AISchedule_t s;
  AIChooseCarsToUpdate(&s);
  EXPECT_EQ(s.apUpdate[0], nullptr);
  for (auto& row : s.apBucket) EXPECT_EQ(row[0], nullptr);
  EXPECT_EQ(AI_Globals.iLastUpdatedCar, 17);
}

TEST_F(AITick, ACarThatIsNotSimulatedIsScheduledOnlyInProxyState) {
  ActiveCars(0);
  RMOSetCarActive(3, 1);
  // With this controller kind the car is not simulated here, so an active car in an ordinary state
  // is still refused. Only the state differs between the two checks.
  cars[3].iControllerKind = 2;
  RMOSetCarState(3, AI_STATE_RACE);
  EXPECT_EQ(AICarIsSchedulable(3), 0);
  RMOSetCarState(3, AI_STATE_REMOTEAICONTROL);
  EXPECT_EQ(AICarIsSchedulable(3), 1);
}

TEST_F(AITick, BucketsHoldTheChosenCarsByStateInChosenOrder) {
  ActiveCars(8);
  _gmData.numCars = 8;
  // Even cars are pit driving and odd ones racing. One tick takes only cars 0 to 5 of the eight,
  // so each row gets three cars (0, 2, 4 and 1, 3, 5) and a null in its fourth place; cars 6 and 7
  // wait for the next tick.
  for (s32 i = 0; i < 8; ++i) RMOSetCarState(i, i % 2 ? AI_STATE_RACE : AI_STATE_PITDRIVING);
  AI_Globals.iLastUpdatedCar = -1;
  AISchedule_t s;
  AIChooseCarsToUpdate(&s);
  EXPECT_EQ(s.apBucket[AI_STATE_PITDRIVING][0], &cars[0]);
  EXPECT_EQ(s.apBucket[AI_STATE_PITDRIVING][1], &cars[2]);
  EXPECT_EQ(s.apBucket[AI_STATE_PITDRIVING][2], &cars[4]);
  EXPECT_EQ(s.apBucket[AI_STATE_PITDRIVING][3], nullptr);
  EXPECT_EQ(s.apBucket[AI_STATE_RACE][2], &cars[5]);
  EXPECT_EQ(s.apBucket[AI_STATE_RACE][3], nullptr);
}

TEST_F(AITick, InitForgetsTheLeadPlayerAndARaceWithoutPlayersHasNone) {
  AI_Globals.pLeadPlayerCar = &cars[3];
  AIInit();
  EXPECT_EQ(AI_Globals.pLeadPlayerCar, nullptr);
  EXPECT_EQ(AI_Globals.iLastUpdatedCar, -1);
  EXPECT_FLOAT_EQ(AI_Globals.fPassingModifier, 1.0f);
  _gmData.numPlayers = 0;
  AIUpdate();
  EXPECT_EQ(AI_Globals.pLeadPlayerCar, nullptr);
  AIShutdown();
  EXPECT_EQ(AI_Globals.bOn, 0);
}

TEST_F(AITick, TheBestPlacedHumanIsTheLeadPlayerAndKeptWhenNoneQualifies) {
  AIInit();
  _gmData.numPlayers = 2;
  cars[0].cPlayerIndex = 0;
  cars[1].cPlayerIndex = 1;
  // The lower position is the better one, so car 1 in place 5 beats car 0 in place 12.
  RMOSetRacePosition(0, 12);
  RMOSetRacePosition(1, 5);
  AIUpdate();
  EXPECT_EQ(AI_Globals.pLeadPlayerCar, &cars[1]);
  // Race state -1 rules both humans out. The old lead player stays, so code that reads the pointer
  // does not lose its car in the middle of a race.
  RMOSetCarRaceState(0, -1);
  RMOSetCarRaceState(1, -1);
  AIUpdate();
  EXPECT_EQ(AI_Globals.pLeadPlayerCar, &cars[1]);
  AIShutdown();
}

TEST_F(AITick, ACarLapsDownByAFifthOfTheRaceReturnsWithFloatDivision) {
  AIInit();
  _gmData.numLaps = 4;
  RSSetRaceFlag(0);
  RSSetFlowStageQuery([] { return int(FS_RACE_RACE); });
  CarLeader = &cars[0];
  RMOSetLapNum(0, 3);
  // One lap down of four is above the limit of a fifth, but in whole numbers 1 / 4 is 0 and the
  // car would never come back. The car must also be out of the players' sight, which the next line
  // sets.
  RMOSetLapNum(7, 2);
  RMOSetCarSeenByPlayer(7, 0);
  AICarGetData(&cars[7])->bWillReturnToRace = 1;
  AbsentClearJournal();
  AIUpdate();  // 1 lap down of 4 is 0.25 of the race
  EXPECT_EQ(AICarGetData(&cars[7])->bReturnedToRace, 1);
  EXPECT_EQ(AICarGetData(&cars[7])->bWillReturnToRace, 0);
  AIShutdown();
  RSSetFlowStageQuery(nullptr);
}

// A computer car the race monitor reports stuck leaves the race under a
// yellow with laps as under green, a pacing one too (the monitor flags it only
// when it holds up the line); pacing to the green or seen by a player it
// stays. In a quick caution's stages only a pacing car leaves, seen or not.
TEST_F(AITick, AStuckCarIsTakenOutUnderAYellowAsUnderGreenAndWhilePacing) {
  struct Case {
    const char* what;
    s32 flag, state;
    u8 seen, out;
    int stage = FS_RACE_RACE;
  };
  const Case cases[] = {
      {"racing under green", RS_FLAG_GREEN, AI_STATE_RACE, 0, 1},
      {"racing under a yellow", RS_FLAG_YELLOW, AI_STATE_RACE, 0, 1},
      {"pacing under a yellow", RS_FLAG_YELLOW, AI_STATE_PACE, 0, 1},
      {"pacing to the green", RS_FLAG_GREEN, AI_STATE_PACE, 0, 0},
      {"pacing under a yellow in a player's sight", RS_FLAG_YELLOW, AI_STATE_PACE, 1, 0},
      {"waiting in its stall under a yellow", RS_FLAG_YELLOW, AI_STATE_PITWAIT, 0, 0},
      {"pacing in a caution's pit phase", RS_FLAG_YELLOW, AI_STATE_PACE, 0, 1, FS_RACE_QC_PITTING},
      {"pacing to a restart", RS_FLAG_YELLOW, AI_STATE_PACE, 0, 1, FS_RACE_QC_RESTART},
      {"pacing in a caution's pit phase in a player's sight", RS_FLAG_YELLOW, AI_STATE_PACE, 1, 1, FS_RACE_QC_PITTING},
      {"cooling down in a caution's first stage", RS_FLAG_YELLOW, AI_STATE_COOLDOWN, 0, 0, FS_RACE_QC_COOLDOWN},
      {"racing in a caution's pit phase", RS_FLAG_YELLOW, AI_STATE_RACE, 0, 0, FS_RACE_QC_PITTING},
  };
  // The query is a plain function pointer, so its lambda can't capture a local; a static can be
  // read without a capture.
  static int stage = FS_RACE_RACE;
  RSSetFlowStageQuery([] { return stage; });
  const u8 laps = _QC_Data.cautionLaps;
  _QC_Data.cautionLaps = 3;  // a caution run behind the pace car
  _gmData.numPlayers = 0;
  _gmData.numLaps = 50;
  for (const Case& c : cases) {
    stage = c.stage;
    // The same seed for each case keeps a random choice from depending on the cases before it.
    InitRand(7);
    AIInit();
    // With car 7 as the only active car it is sure to be chosen in the single tick that follows.
    ActiveCars(0);
    RMOSetCarActive(7, 1);
    RSSetRaceFlag(c.flag);
    RMOSetCarState(7, c.state);
    RMOSetCarIsStuck(7, 1);
    RMOSetCarSeenByPlayer(7, c.seen);
    AICarGetData(&cars[7])->bOutOfRace = 0;
    AIUpdate();
    EXPECT_EQ(AICarGetData(&cars[7])->bOutOfRace, c.out) << c.what;
    // A car taken out ends up in the pit wait state. The stall case begins in that state, so it is
    // expected there although the car was not taken out.
    EXPECT_EQ(RMOGetCarState(7) == AI_STATE_PITWAIT, c.out || c.state == AI_STATE_PITWAIT) << c.what;
    AIShutdown();
    DeInitRand();
  }
  stage = FS_RACE_RACE;
  _QC_Data.cautionLaps = laps;
  RSSetRaceFlag(RS_FLAG_GREEN);
  RSSetFlowStageQuery(nullptr);
}

// ---- state machine ---------------------------------------------------------------
TEST_F(AITick, FromStateZeroOnlyTheNewStatesEnterRuns) {
  AICarInitData(&cars[5]);
  // A speed other than 0 shows below that Enter really stopped the car.
  cars[5].ai.fTargetSpeed = 50.0f;
  AIStateChange(&cars[5], AI_STATE_PRERACE);
  // The pre-race Enter ran: stopped on the pre-race line.
  EXPECT_EQ(cars[5].ai.pCurLine->loc.line.type, 18);
  EXPECT_EQ(cars[5].ai.fTargetSpeed, 0.0f);
  EXPECT_EQ(RMOGetCarState(5), AI_STATE_PRERACE);
}

TEST_F(AITick, RaceToRaceClearsStateDataButKeepsTheManoeuvre) {
  AIStateChange(&cars[6], AI_STATE_RACE);
  AICarData_t* d = AICarGetData(&cars[6]);
  d->CurManeuver.eManeuver = AIM_PASS;
  d->CurManeuver.iTargetCar = 12;
  // Two marks past the entry time, which fills the first four bytes, show that the rest of the
  // state data is cleared too.
  d->StateData.aData[5] = 7;
  d->StateData.aData[71] = 9;
  d->bRegainControl = 1;
  const u32 before = TIMEGetTime();
  AIStateChange(&cars[6], AI_STATE_RACE);
  // Exit and Enter of Race both ran: the regain flag cleared, a new entry time.
  EXPECT_EQ(d->bRegainControl, 0);
  u32 entry = 0;
  std::memcpy(&entry, d->StateData.aData, sizeof entry);
  EXPECT_GE(entry, before);
  EXPECT_EQ(d->PrevManeuver.eManeuver, -1);
  EXPECT_EQ(d->StateData.aData[5], 0);
  EXPECT_EQ(d->StateData.aData[71], 0);
  EXPECT_EQ(d->StateData.eState, AI_STATE_RACE);
  EXPECT_EQ(d->CurManeuver.eManeuver, AIM_PASS);
  // Set again so that the change to another state has something to clear: leaving Race for pit
  // driving drops the current manoeuvre as well, unlike Race to Race.
  d->PrevManeuver.eManeuver = AIM_DRIVE;
  d->Speed.fSpeedHandicap = -3.0f;
  AIStateChange(&cars[6], AI_STATE_PITDRIVING);
  EXPECT_EQ(d->CurManeuver.eManeuver, -1);
  EXPECT_EQ(d->PrevManeuver.eManeuver, -1);
  EXPECT_EQ(d->Speed.fSpeedHandicap, 0.0f);
  EXPECT_EQ(RMOGetCarState(6), AI_STATE_PITDRIVING);
}

TEST_F(AITick, RaceWeekendSkipsCoolDownExecuteAndGroupsPreRaceCars) {
  struct Case {
    u32 weekend;
    int groupCalls, coolDownExecutes, coolDownTransitions, preRaceExecutes;
  };
  // The group execute asks for one pit decision per car of its rows.
  const Case cases[] = {{0, 0, 1, 1, 1}, {1, 1, 0, 1, 0}};
  _rsRaceState.raceType = RS_RACETYPE_QUALIFY;
  for (const Case& c : cases) {
    TestSetInterfaceStage(c.weekend ? FS_INTERFACE_RACEWEEKEND : -1);
    // The braces null all rows, so each one ends after the single car put in it.
    AISchedule_t s{};
    s.apBucket[AI_STATE_COOLDOWN][0] = &cars[1];
    s.apBucket[AI_STATE_PRERACE][0] = &cars[2];
    // A damaged engine makes any pit decision taken a repair stop.
    r->damage[1].fEngine = r->damage[2].fEngine = 0.5f;
    AICarGetDataByIndex(1)->bPitting = AICarGetDataByIndex(2)->bPitting = 0;
    // Seen through their effects: cool-down copies the manoeuvre record and,
    // out of fuel at a standstill, its transition retires a computer car; a
    // qualifying pre-race execute holds the car at 0.
    AICarData_t* d = AICarGetData(&cars[1]);
    d->CurManeuver.eManeuver = AIM_PASS;
    d->PrevManeuver.eManeuver = -1;
    r->damage[1].fFuelUsed = 1.0f;
    d->bOutOfRace = 0;
    cars[2].ai.fTargetSpeed = 50.0f;
    AbsentClearJournal();
    AIStateProcesses(s.apBucket);
    // Read before the transitions run, so that the copied manoeuvre can only come from the execute
    // step.
    const int executed = d->PrevManeuver.eManeuver == AIM_PASS ? 1 : 0;
    AIStateTransitions(s.apBucket);
    const std::vector<std::string> calls = JournalCalls();
    // The sum counts the cars for which a stop was decided. On a race weekend only the pre-race
    // row goes through the group execute, so it is 1.
    EXPECT_EQ(AICarGetDataByIndex(1)->bPitting + AICarGetDataByIndex(2)->bPitting, c.groupCalls) << c.weekend;
    EXPECT_EQ(executed, c.coolDownExecutes) << c.weekend;
    EXPECT_EQ(d->bOutOfRace, c.coolDownTransitions) << c.weekend;
    if (c.preRaceExecutes) {
      EXPECT_EQ(cars[2].ai.fTargetSpeed, 0.0f) << c.weekend;
    }
  }
  TestSetInterfaceStage(-1);
}

}  // namespace
