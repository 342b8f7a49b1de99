// The lightning challenge run: start, field, placement, start lap, scripted
// events, task judging and the end.
#include <cstdio>
#include <cstring>
#include <string>

#include "game/ai/ai.h"
#include "game/ai/aicore.h"
#include "game/ai/aievents.h"
#include "game/ai/aimaneuver.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/allstar.h"
#include "game/modes/lightning.h"
#include "game/modes/lightning_local.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/racemodes.h"
#include "game/modes/scenario.h"
#include "game/modes/stylepoints.h"
#include "game/race/gauges.h"
#include "game/race/quickcaution.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/effects.h"
#include "game/replay/racerecord.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"

using namespace lightning;

namespace {
// Runs one scripted race challenge from setup to payout, over the definition that Def() returns
// and the exit state held in these globals. ScenarioInit builds the definition and sets the game
// mode, ScenarioSelectCars fills the car slots, and LightningPreGreenStart links, places and
// advances the cars before switching the challenge on. While it is active, AI and player cars draw
// their events from the same scan, and ScenarioMonitorTasks judges the tasks. A failed task or an
// expunged player makes ScenarioEndImmediately return 1; ScenarioStartExitTimer and
// ScenarioTransition then time the way out. ScenarioReportResult judges once more and records a
// first win.
f32 g_challengeTimer = 0.0f;
// Game time in seconds at which the exit may happen; 0 means no exit is armed, which is what
// ScenarioTransition tests first.
f32 g_exitTimer = 0.0f;
// Stays set after the timer has been used up, so the exit can't be armed a second time until
// ScenarioReset clears it.
u8 g_exitStarted = 0;
u8 g_expunge = 0;
// Type of the task that failed, or -1. ScenarioReset leaves it alone, so ScenarioInit has to clear
// it for a new challenge.
s32 g_expungeReason = -1;

// Run fills the marks in a statement from its arguments in text order, so an argument list must
// follow the statement's wording, results and conditions alike.
constexpr auto kSqlAllAi = modesdb::Tokenise("update 'PMRC' set 'DILP' = -1");
constexpr auto kSqlAiOut = modesdb::Tokenise("update 'PMRC' set 'DILP' = -2 where 'DILP' = -1");
constexpr auto kSqlSlotPaint =
    modesdb::Tokenise("update 'PMRC' set 'DILP' = \x82 and 'NTSC' = \x82 where 'DIRC' = \x82");
constexpr auto kSqlSlot = modesdb::Tokenise("update 'PMRC' set 'DILP' = \x82 where 'DIRC' = \x82");
constexpr auto kSqlPaceCars = modesdb::Tokenise("declare \x8A cursor for select * from 'SRAC' where 'PYTC' = 4");
constexpr auto kSqlFetchDirc = modesdb::Tokenise("fetch next \x8A 'DIRC' into \x82");
constexpr auto kSqlGameInfo = modesdb::Tokenise("update 'FNIG' set 'PYTR' = 5 and 'LPMN' = 1 and 'LLPN' = 1");
constexpr auto kSqlBase = modesdb::Tokenise("select 'MITP' into \x86 from 'GSQD' where 'DHPT' = \x82 and 'SRES' = \x82");
constexpr auto kSqlTask =
    modesdb::Tokenise("select '1STC' into \x82 and '1VTC' into \x86 from 'LAHC' where 'DILC' = \x82");
constexpr auto kSqlTask2 =
    modesdb::Tokenise("select '2STC' into \x82 and '2VTC' into \x86 from 'LAHC' where 'DILC' = \x82");
constexpr auto kSqlTask3 =
    modesdb::Tokenise("select '3STC' into \x82 and '3VTC' into \x86 from 'LAHC' where 'DILC' = \x82");
constexpr auto kSqlTask4 =
    modesdb::Tokenise("select '4STC' into \x82 and '4VTC' into \x86 from 'LAHC' where 'DILC' = \x82");
constexpr auto kSqlTask5 =
    modesdb::Tokenise("select '5STC' into \x82 and '5VTC' into \x86 from 'LAHC' where 'DILC' = \x82");
constexpr auto kSqlTier = modesdb::Tokenise("declare \x8A cursor for select * from 'LAHC' where 'TLSC' = \x82");
constexpr auto kSqlFetchTier = modesdb::Tokenise("fetch next \x8A 'DILC' into \x82 and 'LBHC' into \x82");
constexpr auto kSqlWon = modesdb::Tokenise("select count(*) into \x85 from 'SRHC' where 'DILC' = \x82");
constexpr auto kSqlOpenTier = modesdb::Tokenise("update 'LAHC' set 'LBHC' = 1 where 'TLSC' = \x82");
constexpr auto kSqlAddWin = modesdb::Tokenise("insert into 'SRHC' set 'DILC' = \x82");

// Null for a missing definition car as well as for one not linked to a race car, so callers need
// one test only.
Car_t* CarOf(const ScenarioDefCar_t* k) { return k && k->carIndex >= 0 ? CarGetByIndex(k->carIndex) : nullptr; }
s32 PlayerIndex() {
  const ScenarioDefCar_t* k = ScenarioDefGetPlayerCar();
  return k ? k->carIndex : -1;
}
// uTime counts milliseconds; every timer in these globals is kept in seconds.
f32 Now() { return f32(gameData.uTime) * 0.001f; }

void SpeechEvent(const ScenarioEvent_t& e) {
  NSpeechPlayLightningEvent(s32(e.value1), s32(e.value2), ScenarioDefGetChallengeID());
}
void TireWear(Car_t* car, const ScenarioEvent_t& e) {
  // Called for AI and player cars alike, and either may come without a car or tires.
  if (!car || !car->pTires) return;
  // Wheel order FL, FR, RL, RR: the left side takes the first value, the right the second.
  const f32 left = 1.0f - e.value1 / 100.0f, right = 1.0f - e.value2 / 100.0f;
  // The values are percentages worn while fCondition is what remains: a first value of 20 leaves
  // both left tires at 0.8. The condition is set outright, not lowered from its present level.
  car->pTires[0].fCondition = left;
  car->pTires[2].fCondition = left;
  car->pTires[1].fCondition = right;
  car->pTires[3].fCondition = right;
}
void ForceCaution(ScenarioDefCar_t* k, ScenarioEvent_t& e) {
  ScenarioDef_t* d = Def();
  d->cautionEventPending = 1;
  // An unlinked car has no lap to read, so the last checked lap is then kept.
  d->lastLapDownLapChecked = k->carIndex >= 0 ? Field().lapNum(k->carIndex) : d->lastLapDownLapChecked;
  d->forcedCautionOccurred = 1;
  if (Car_t* car = CarOf(k)) RMOForceCaution(car, 0);
  // The scan returns the event again for as long as it is pending, so without this mark the
  // caution would be forced on each pass.
  e.done = 1;
}
f32 CarPosition(const ScenarioDefCar_t* k) {
  // Same scale as an event's start and end: lap 12 at half distance is 12.5. The car must be
  // linked, since the index goes to the field functions unchecked.
  return f32(Field().lapNum(k->carIndex)) + Field().lapFraction(k->carIndex);
}
}  // namespace

namespace lightning {
f32& ChallengeTimer() { return g_challengeTimer; }

// The AI car's events into its manoeuvre's scenario data; 1 when any.
s32 CheckCarEvents(ScenarioDefCar_t* k, AIMScenarioData_t* s, Car_t* car) {
  s32 first = -1;
  // The scan marks passed events done and yields a run of n consecutive entries from first, so
  // done entries can appear in the loop below.
  const s32 n = ScanEvents(k, CarPosition(k), &first);
  if (n <= 0) return 0;
  // The flags are rebuilt from nothing on each call, but only once the scan has found something;
  // with no events the caller's data stays untouched.
  s->uEventFlags = 0;
  for (s32 i = 0; i < n; ++i) {
    ScenarioEvent_t& e = Def()->events[first + i];
    if (e.done) {
      // A finished traction loss still has to be reported, as 64, so that the effect can be ended.
      // Other finished events add nothing.
      if (e.type == 32) s->uEventFlags |= 64;
      continue;
    }
    // Event types are single bits, so events that overlap combine: types 1 and 32 together give
    // 33. The values go to separate fields and don't overwrite each other.
    s->uEventFlags |= u32(e.type);
    switch (e.type) {
      case 1: s->fTurn = e.value1; break;
      case 2: s->fAccelBrake = e.value1; break;
      case 32: s->fTractionLoss = e.value1; break;
      case 128: ForceCaution(k, e); break;
      case 256:
        SpeechEvent(e);
        e.done = 1;  // one play each
        break;
      case 512:
        TireWear(car, e);
        e.done = 1;
        break;
      default: break;
    }
  }
  return 1;
}

void PlayerCarEvents(ScenarioDefCar_t* k, Car_t* car) {
  s32 first = -1;
  const s32 n = ScanEvents(k, CarPosition(k), &first);
  for (s32 i = 0; i < n; ++i) {
    ScenarioEvent_t& e = Def()->events[first + i];
    // Done is tested inside the cases, not before the switch, because a finished type 32 still has
    // work to do. Types 1, 2 and 128 have no effect on the player's car here.
    switch (e.type) {
      case 32:
        // A finished event writes 0 to lift the loss; a running one writes the whole part of its
        // value, 40.7 giving 40. Entries are applied in order, so the last one to write the field
        // wins.
        if (car && car->pPhysics) car->pPhysics->uTractionLoss = e.done ? 0 : u8(s32(e.value1) & 0xFF);
        break;
      case 64:
        if (car && car->pPhysics) car->pPhysics->uTractionLoss = 0;
        break;
      case 256:
        if (!e.done) {
          SpeechEvent(e);
          e.done = 1;
        }
        break;
      case 512:
        if (!e.done) {
          TireWear(car, e);
          e.done = 1;
        }
        break;
      default: break;
    }
  }
}
}  // namespace lightning

// ---- start and field ---------------------------------------------------------------
void ScenarioInit(s32 id) {
  // Has to come first: the player's car, the race id and the task count below are read from the
  // definition it builds.
  ScenarioDefSetupStruct(id);
  ScenarioReset();
  g_expungeReason = -1;
  ScenarioDef_t* d = Def();
  modesdb::Run(kSqlAllAi);
  // Follows the statement that sets all slots to -1; in the other order the player's slot 0 would
  // be wiped.
  if (const ScenarioDefCar_t* k = ScenarioDefGetPlayerCar()) modesdb::Run(kSqlSlot, 0, k->carId);
  GameSetGameMode(4);
  modesdb::Run(kSqlGameInfo);
  RSStartRaceType(5);
  if (d) GameSetRaceId(d->raceId);
  // Start of the challenge in game time, which other code reads through ChallengeTimer().
  g_challengeTimer = Now();
  std::fprintf(stderr, "lightning: challenge %d \"%s\", %d cars, %d tasks\n", int(id), d ? d->name : "",
               int(ScenarioDefGetNumCars()), int(ScenarioGetNumTasks()));
}

void ScenarioUnInit() { ScenarioDefKillStruct(); }

void ScenarioSelectCars() {
  ScenarioDef_t* d = Def();
  // Rows still at -1 since ScenarioInit drop to -2, which leaves -1 free to mark just the cars
  // chosen below.
  modesdb::Run(kSqlAiOut);
  if (!d) return;
  for (s32 k = 0; k < d->carCount; ++k) {
    const ScenarioDefCar_t& c = d->cars[k];
    // Slot, paint, then car id. The definition car whose scenario id is the player's gets slot 0,
    // the rest -1.
    modesdb::Run(kSqlSlotPaint, c.scenarioId == d->playerCar ? 0 : -1, s32(c.paint), c.carId);
  }
  modesdb::Cursor cur(kSqlPaceCars);
  s32 pace = 0;
  while (cur.Fetch(kSqlFetchDirc, &pace)) modesdb::Run(kSqlSlot, -1, pace);
  // One more than the definition's cars, for the pace car.
  GameSetNumSelectedCars(s8(d->carCount + 1));
}

// Links each definition car to the race's car of its car id.
void ScenarioAssosicateCars() {
  ScenarioDef_t* d = Def();
  if (!d) return;
  std::string line;
  for (s32 k = 0; k < d->carCount; ++k) {
    // Clearing first matters on a restart: a car with no match must end at -1, which the later
    // steps skip, and not keep an old index.
    d->cars[k].carIndex = -1;
    for (s32 i = 0; i < GameGetNumCars(); ++i) {
      Car_t* car = CarGetByIndex(i);
      if (car && car->pInfo && car->pInfo->iCarId == d->cars[k].carId) {
        d->cars[k].carIndex = i;
        break;
      }
    }
    line += ' ', line += std::to_string(d->cars[k].carId), line += '>', line += std::to_string(d->cars[k].carIndex);
  }
  std::fprintf(stderr, "lightning: cars (car id>index):%s of %d\n", line.c_str(), int(GameGetNumCars()));
}

void ScenarioSetInitialPositions() {
  const s32 cars = GameGetNumCars();
  // The pace car is taken out of driver control and stopped before the field is placed around it.
  if (CarPace) {
    RMOSetDriverControl(CarGetIndex(CarPace), -1);
    AICarInitData(CarPace);
    RMOSetCarTrackSpeed(CarGetIndex(CarPace), 0.0f);
  }
  for (s32 i = 0; i < cars; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car) continue;
    AICarInitData(car);
    const bool pace = car == CarPace;
    RMOInitRaceLogicData(car, s8(pace ? 0 : i), 2);
    if (pace) {
      PtkStartPos_t pos{};
      // Without a start position the pace car isn't moved, but it still gets its state below.
      if (PtkGetInitPos(0, 8, 1, &pos)) AICarTeleportToInitPos(car, &pos, 0, 0);
      AIStateChange(car, AI_STATE_PACECAROUT);
      continue;
    }
    ScenarioDefCar_t* k = nullptr;
    // Finds the definition by race index, so ScenarioAssosicateCars must have run before this.
    for (s32 j = 0; j < ScenarioDefGetNumCars(); ++j)
      if (ScenarioDefGetCarAtIndex(j)->carIndex == i) k = ScenarioDefGetCarAtIndex(j);
    if (!k) continue;  // a car without a definition keeps its place
    const f32 len = PtkGetLength(k->lineType, u32(k->lineIndex));
    LineLocId_t start{};
    start.line.type = k->lineType;
    start.line.index = u8(k->lineIndex);
    LineLocId_t at{};
    f32 travelled = 0.0f;
    // linePosition is a percentage of the line's length: 25 on a line of 4000 travels 1000 from
    // its start. The point reached supplies the segment and t for the teleport.
    LineTravel(&start, len * 0.01f * k->linePosition, &at, &travelled);
    // 0.6818182 is 3600 / 5280, feet per second to miles per hour. An optimal 220 ft/s becomes 150
    // mph, and an offset of 5 makes it 155.
    const f32 mph = AILineGetOptimalSpeed(&at) * 0.6818182f + f32(k->speedOffset);
    AICarTeleportRelativeToLine(car, k->lineType, k->lineIndex, at.segment, at.t, f32(k->lateralOffset), mph);
    car->ai.fTargetSpeed = mph;
    // Percentages point in two directions here. Tires, engine and radiator store what is left, so
    // 20 becomes 0.8; wheel damage and fuel used store the amount itself, so 20 becomes 0.2.
    if (car->pTires)
      for (s32 w = 0; w < 4; ++w) car->pTires[w].fCondition = 1.0f - f32(k->tireWear[w]) / 100.0f;
    if (car->pDamage) {
      for (s32 w = 0; w < 4; ++w) car->pDamage->afTire[w] = f32(k->wheelDamage[w]) / 100.0f;
      car->pDamage->fEngine = 1.0f - f32(k->engineDamage) / 100.0f;
      car->pDamage->fRadiator = 1.0f - f32(k->secondDamage) / 100.0f;
      car->pDamage->fFuelUsed = f32(k->fuelUsed) / 100.0f;
    }
    AIStateChange(car, AI_STATE_RACE);
    // Taken after the teleport, so previous and current lap fraction agree and the move doesn't
    // show as progress.
    RMOSetPrevLapPctComplete(i, RMOGetLapPctComplete(i));
  }
  // Placement also serves as a fresh start, so an exit or expulsion left from an earlier run is
  // cleared.
  ScenarioReset();
}

void ScenarioAdvanceToStartLap() {
  EnvProcess(1, 0);
  // If the query leaves this at 0, no time is skipped.
  f32 base = 0.0f;
  modesdb::Run(kSqlBase, &base, s32(TrackGetTrackPhysicalID()), GameGetActiveSeries());
  // Base lap time in seconds times the starting lap, in milliseconds: 45 s and lap 50 give
  // 2250000.
  const u32 t = u32(base * f32(ScenarioDefGetStartingLapNum()) * 1000.0f);
  // The replay starts where the challenge does, not at the skipped laps.
  RaceRecordSetRecordStartTime(u32(f32(gameData.uTime) * 0.06f));
  RaceManagerTimeTravel(s32(t));
  // Runs after the jump because it derives lap start times from the current game time.
  ScenarioSimulateLaps();
  EnvProcess(1, t);
  // Last, so that a caution restart finds the cars with their laps and times already set.
  if (ScenarioDefGetIsCautionRestart()) QuickCautionRestartFromLightningChallenge();
}

void ScenarioSimulateLaps() {
  ScenarioDef_t* d = Def();
  if (!d) return;
  f32 base = 0.0f;
  modesdb::Run(kSqlBase, &base, s32(TrackGetTrackPhysicalID()), GameGetActiveSeries());
  const f32 now = Now();
  for (s32 k = 0; k < d->carCount; ++k) {
    const ScenarioDefCar_t& c = d->cars[k];
    const s32 i = c.carIndex;
    if (i < 0) continue;
    RMOResetLapPctForTeleport(i);
    const f32 frac = RMOGetLapPctComplete(i);
    // lapOffset is unsigned, yet an offset of -1 works through the narrowing: stored as 65535,
    // with starting lap 50 it gives 65585, which becomes 49 as s16.
    RMOSetLapNum(i, s16(d->startingLap + c.lapOffset));
    const f32 lap = f32(RMOGetLapNum(i)) + frac;
    RMOSetCarAILap(i, lap);
    // Lap numbers start at 1, so a car a quarter into lap 50 has completed 49.25 laps.
    RMOSetAmtRaceCompleted(i, lap - 1.0f);
    RMOSetPrevLapPctComplete(i, frac);
    if (AICarData_t* a = AICarGetDataByIndex(i)) {
      // The old stop must be copied before the next line replaces it. Afterwards the car counts as
      // having stopped on the starting lap.
      a->uPrevPitStopLap = a->iPitStopLap;
      a->iPitStopLap = s16(d->startingLap);
    }
    // The current lap is made to look driven at base pace: with base 40 s and a quarter lap done,
    // 10 s have passed and the lap began 10 s ago.
    RMOSetLapTime(i, base * frac);
    RMOSetLapStartTime(i, now - base * frac);
    RMOSetFastestLapTime(i, base);
  }
  GaugesMgr_UpdateLap(0);
}

void ScenarioReset() {
  ScenarioDefResetStruct();
  g_expunge = 0;
  g_exitTimer = 0.0f;
  g_exitStarted = 0;
}

void LightningPreGreenStart() {
  // The order is fixed: placement needs the links, and the lap setup needs the cars on the track.
  // Activation comes last so that events and task judging, which both check it, stay off while
  // cars are being moved.
  ScenarioAssosicateCars();
  ScenarioSetInitialPositions();
  ScenarioAdvanceToStartLap();
  ScenarioSetActive(1);
}

// ---- events -------------------------------------------------------------------------
s32 ScenarioCheckForEvent(Car_t* car, AIManeuver_t* m) {
  if (!car || !m || !ScenarioIsActive() || car == CarPace) return 0;
  ScenarioDefCar_t* k = nullptr;
  for (s32 j = 0; j < ScenarioDefGetNumCars(); ++j)
    if (ScenarioDefGetCarAtIndex(j)->carIndex == CarGetIndex(car)) k = ScenarioDefGetCarAtIndex(j);
  if (!k) return 0;
  AIMScenarioData_t s;
  // Works on a copy, so a manoeuvre without events keeps its data unchanged. afData must be at
  // least as large as the struct, and fields no event sets carry over from the manoeuvre.
  std::memcpy(&s, m->afData, sizeof s);
  if (!CheckCarEvents(k, &s, car)) return 0;
  std::memcpy(m->afData, &s, sizeof s);
  // Takes over whatever manoeuvre the car had, even when the events found are all finished ones.
  m->eManeuver = AIM_SCENARIOHIGH;
  return 1;
}

void ScenarioUpdatePlayerEvents() {
  if (!ScenarioIsActive()) return;
  ScenarioDefCar_t* k = ScenarioDefGetPlayerCar();
  // The index test is needed because the position lookup doesn't check it.
  if (!k || k->carIndex < 0) return;
  PlayerCarEvents(k, CarGetByIndex(k->carIndex));
}

// ---- tasks and the end -----------------------------------------------------------------
void ScenarioMonitorTasks() {
  ScenarioDef_t* d = Def();
  if (!d || !d->active) return;
  const ScenarioDefCar_t* partner = ScenarioDefGetPartnerCar();
  bool all = true;
  for (ScenarioTask_t& t : d->tasks) {
    // A final verdict isn't judged again. Without a partner car the index passed is -1.
    if (t.type != -1 && !t.final) JudgeTask(&t, PlayerIndex(), partner ? partner->carIndex : -1, d->totalLaps,
                                            d->carCount);
  }
  // The win is worked out anew on each call: statuses 1, 1, 0 give no win, and a task that falls
  // back from met withdraws one. A challenge with no tasks can't be won.
  for (s32 t = 0; t < d->taskCount; ++t) all = all && d->tasks[t].status == 1;
  d->playerWon = all && d->taskCount > 0 ? 1 : 0;
}

u8 ScenarioEndImmediately() {
  if (!modesdb::GroupStarted(FG_LIGHTNING)) return 0;
  // Tested before the tasks, so once the exit has begun the fail text isn't put up again.
  if (g_expunge) return 1;
  ScenarioDef_t* d = Def();
  if (!d) return 0;
  for (const ScenarioTask_t& t : d->tasks) {
    // The first failed task in definition order decides both the text and the recorded reason;
    // later failures aren't looked at.
    if (t.type == -1 || t.status != 2) continue;
    GaugesMgr_PrimaryText(0, FailText(t.type), 9999);
    GaugesMgr_SetVisibility(0, 0);
    g_expungeReason = t.type;
    std::fprintf(stderr, "lightning: task %d failed: \"%s\"\n", int(t.type), FailText(t.type));
    return 1;
  }
  return 0;
}

void ScenarioStartExitTimer() {
  // May be called repeatedly; only the first call sets the time, so the five seconds can't be
  // pushed back.
  if (g_exitStarted) return;
  g_exitStarted = 1;
  g_exitTimer = Now() + 5.0f;
  const s32 p = PlayerIndex();
  if (Car_t* car = p >= 0 ? CarGetByIndex(p) : nullptr) {
    RMOSetCarRaceState(p, 13);
    AIStateChange(car, AI_STATE_RACE);
    if (car) car->iControllerKind = 0;
  }
  // Uses the reason ScenarioEndImmediately stored; it is -1 if the player was expunged without a
  // failed task.
  NSpeechPlayLightningDisqualify(g_expungeReason);
  g_expunge = 1;
}

u8 ScenarioTransition() {
  if (g_exitTimer == 0.0f || Now() < g_exitTimer) return 0;
  // The timer stays armed while a transition is queued, so the answer is only postponed to a later
  // call.
  if (flowManager.IsInitialized() && flowManager.GetNumQueuedTransitions() > 0) return 0;
  // Disarming here is what makes the function return 1 once.
  g_exitTimer = 0.0f;
  return 1;
}

// Mode 4 is the one ScenarioInit sets. Pits are closed to the player unless the challenge has a
// caution event.
u8 ScenarioForbidsPlayerPits() { return GameGetGameMode() == 4 && !ScenarioDefGetDoesCautionEventExist() ? 1 : 0; }

void ScenarioExpungePlayer() { g_expunge = 1; }
s32 ScenarioGetExpungeCause() { return g_expungeReason; }
s32 ScenarioGetTaskStatus(s32 task) { return ScenarioDefGetTaskStatus(task); }
u8 ScenarioDidPlayerWin() { return ScenarioDefDidPlayerWin(); }
s32 ScenarioGetNumTasks() { return Def() ? Def()->taskCount : 0; }
s32 ScenarioGetNumCars() { return ScenarioDefGetNumCars(); }
s32 ScenarioGetTotalLaps() { return ScenarioDefGetTotalLaps(); }
s32 ScenarioGetChallengeID() { return ScenarioDefGetChallengeID(); }
s32 ScenarioGetDifficulty() { return ScenarioDefGetDifficulty(); }
s32 ScenarioGetAllStarRaceType() {
  // With no definition the type is 0, which ends as -1 below.
  const s32 type = Def() ? AllStarGetTypeByRaceId(Def()->raceId) : 0;
  return type == 2 ? 0 : type == 1 ? 3 : -1;
}

// ---- texts and tiers ------------------------------------------------------------------
namespace {
const char* Ordinal(s32 n, char* buf, u32 room) {
  const char* suffix = "th";
  // 11 to 13 keep "th" in every hundred: 111 gives 111th, while 21 gives 21st and 102 gives 102nd.
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  std::snprintf(buf, room, "%d%s", int(n), suffix);
  return buf;
}
}  // namespace

void ScenarioFormatTask(s32 challengeId, s32 task, char* out, u32 room) {
  if (!out || room == 0) return;
  out[0] = 0;
  // Stays -1 if the query yields nothing, and FormatTaskText turns that into a single space.
  s32 type = -1;
  f32 value = 0.0f;
  const char* sql[5] = {kSqlTask, kSqlTask2, kSqlTask3, kSqlTask4, kSqlTask5};
  if (task < 0 || task > 4) {
    std::snprintf(out, room, " ");
    return;
  }
  modesdb::Run(sql[task], &type, &value, challengeId);
  FormatTaskText(type, value, out, room);
}

void FormatTaskText(s32 type, f32 value, char* out, u32 room) {
  // Fractions are dropped for all texts but the lap time, which prints the value itself.
  const s32 n = s32(value);
  char ord[16];
  switch (type) {
    case 0: std::snprintf(out, room, "Pass car #%d", int(n)); break;
    case 1: std::snprintf(out, room, "Pass point %d", int(n)); break;
    case 2: std::snprintf(out, room, "No car damage"); break;
    case 3: std::snprintf(out, room, "Don't hit the wall"); break;
    case 4: std::snprintf(out, room, "Don't be passed"); break;
    case 5: std::snprintf(out, room, "Stay on the track"); break;
    case 6: std::snprintf(out, room, "Complete lap in %.2fs", double(value)); break;
    case 7: {
      char t[16];
      // Negative times are shown as 0:00; 125 seconds become 2:05.
      const s32 secs = n < 0 ? 0 : n;
      std::snprintf(t, sizeof t, "%d:%02d", int(secs / 60), int(secs % 60));
      std::snprintf(out, room, "Complete race in %s", t);
      break;
    }
    case 8:
      if (n == 1) std::snprintf(out, room, "Gain a position");
      else std::snprintf(out, room, "Gain %d positions", int(n));
      break;
    case 9:
      if (n == 1) std::snprintf(out, room, "Finish 1st");
      else std::snprintf(out, room, "Finish %s or better", Ordinal(n, ord, sizeof ord));
      break;
    case 10:
      if (n == 1) std::snprintf(out, room, "Stay as the leader");
      else std::snprintf(out, room, "Stay above %s", Ordinal(n, ord, sizeof ord));
      break;
    case 11: std::snprintf(out, room, "No reckless driving"); break;
    case 12:
      if (n == 1) std::snprintf(out, room, "Ally Must Finish 1st");
      else std::snprintf(out, room, "Ally Must Finish %s or better", Ordinal(n, ord, sizeof ord));
      break;
    case 13:
      if (n == 0) std::snprintf(out, room, "Stay on lead lap");
      else if (n == 1) std::snprintf(out, room, "Stay above %d lap down", int(n));
      else std::snprintf(out, room, "Stay above %d laps down", int(n));
      break;
    case 14: std::snprintf(out, room, "Maintain share draft"); break;
    default: std::snprintf(out, room, " "); break;
  }
}

s32 ScenarioUpdateCurrentChallengeAvailability() {
  s32 opened = -1;
  // Tier t decides about tier t + 1, so the last pass can open tier 3.
  for (s32 t = 0; t < 3; ++t) {
    s32 total = 0, won = 0;
    {
      // The inner scope ends the cursor before the next tier is read.
      modesdb::Cursor c(kSqlTier, t);
      s32 id = 0, avail = 0;
      while (c.Fetch(kSqlFetchTier, &id, &avail)) {
        ++total;
        u32 n = 0;
        modesdb::Run(kSqlWon, &n, id);
        if (n > 0) ++won;
      }
    }
    if (!TierOpensNext(total, won)) continue;
    bool closed = false;
    {
      modesdb::Cursor c(kSqlTier, t + 1);
      s32 id = 0, avail = 0;
      while (c.Fetch(kSqlFetchTier, &id, &avail))
        if (avail == 0) closed = true;
    }
    // Only a tier that still held a closed challenge counts as newly opened, although the update
    // runs either way. Tiers rise, so the highest one is returned, or -1 for none.
    if (closed) opened = t + 1;
    modesdb::Run(kSqlOpenTier, t + 1);
  }
  return opened;
}

u8 ScenarioReportResult() {
  ScenarioMonitorTasks();  // the last judgement, at the finish
  const s32 id = ScenarioGetChallengeID();
  if (id < 0) return 0;
  std::string states;
  for (s32 t = 0; t < ScenarioGetNumTasks(); ++t)
    states += ' ', states += std::to_string(Def()->tasks[t].type), states += ':', states += std::to_string(Def()->tasks[t].status);
  std::fprintf(stderr, "lightning: challenge %d result: %s; tasks (type:status)%s; active %d\n", int(id),
               ScenarioDidPlayerWin() ? "won" : "not won", states.c_str(), int(ScenarioIsActive()));
  if (!ScenarioDidPlayerWin()) return 0;
  u32 n = 0;
  modesdb::Run(kSqlWon, &n, id);
  if (n > 0) return 0;  // won before: neither written nor paid again
  // The row has to exist before availability is updated below, because that counts wins from this
  // table.
  modesdb::Run(kSqlAddWin, id);
  if (StylePointsManagerC* points = StylePointsManagerC::Instance()) points->AwardLightningChallengeComplete(id);
  ScenarioUpdateCurrentChallengeAvailability();
  std::fprintf(stderr, "lightning: challenge %d won\n", int(id));
  return 1;
}

void ScenarioRecordWin(s32 challengeId) {
  u32 n = 0;
  modesdb::Run(kSqlWon, &n, challengeId);
  // Writes the row under the same test as ScenarioReportResult, but pays no points and opens no
  // tier.
  if (n == 0) modesdb::Run(kSqlAddWin, challengeId);
}
