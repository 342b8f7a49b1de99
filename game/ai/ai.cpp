// The AI tick: start and stop of the AI, and once per race tick the work for
// every car plus the decision updates of at most six cars, chosen round
// robin and grouped by AI state.
//
// [SECTION] Globals and modifiers
// [SECTION] Start and stop
// [SECTION] Scheduling
// [SECTION] Tick
#include <cstring>

#include "game/ai/aicore.h"
#include "game/ai/aiservices.h"
#include "game/flow/gamemanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/ptrack.h"

// ---- [SECTION] Globals and modifiers ------------------------------------------------------
AIGlobals_t AI_Globals{};

namespace {
constexpr s32 kCarKindNotSimulated = 2;
constexpr s32 kMaxDraftLinks = 44;

bool IsHumanIndex(s8 player) { return player != CAR_PLAYER_AI && player != CAR_PLAYER_NONE; }
s32 NumCars() {
  const s32 n = GameGetNumCars();
  return n < 0 ? 0 : (n > CAR_MAX ? CAR_MAX : n);
}
s32 NumPlayers() {
  const s32 n = GameGetNumPlayers();
  return n < 0 ? 0 : (n > CAR_MAX ? CAR_MAX : n);
}
}  // namespace

f32 AISecondsBetweenUpdates() { return f32(AI_Globals.uNumActiveCars) * 0.0027777778f; }
void AIActivateSpeedModifierOverride(f32 value) {
  AI_Globals.fSpeedOverride = value;
  AI_Globals.bSpeedOverride = 1;
}
void AIDeactivateSpeedModifierOverride() {
  AI_Globals.fSpeedOverride = 0.0f;
  AI_Globals.bSpeedOverride = 0;
}
void AIActivateGlobalPassingModifier(f32 value) { AI_Globals.fPassingModifier = value; }
void AIDeactivateGlobalPassingModifier() { AI_Globals.fPassingModifier = 1.0f; }
void AIActivateGlobalBlockingModifier(f32 value) { AI_Globals.fBlockingModifier = value; }
void AIDeactivateGlobalBlockingModifier() { AI_Globals.fBlockingModifier = 1.0f; }

Car_t* AIGetReferenceCar() { return AI_Globals.pLeadPlayerCar; }

u8 AIGetLeaderChangedSoundSection() { return AI_Globals.bLeaderPastStartMark; }
void AISetLeaderChangedSoundSection(u8 on) { AI_Globals.bLeaderPastStartMark = on; }

// ---- [SECTION] Start and stop ------------------------------------------------------------------
void AIInit() {
  AI_Globals.bOn = 1;
  AI_Globals.iLastUpdatedCar = -1;
  AI_Globals.bLeaderPastStartMark = 0;
  // The lead player of an earlier race is not a car of this one.
  AI_Globals.pLeadPlayerCar = nullptr;
  AIReadTrackData();
  const f32 length = PTrack_pHdr ? PtkGetTrackLength() : 0.0f;
  AI_Globals.fLaneFactor = length > 0.0f ? 16.2f / length * 1.25f : 0.0f;
  for (f32& lap : AI_Globals.fLastWarningLap) lap = 0.0f;
  AIDeactivateSpeedModifierOverride();
  AIDeactivateGlobalPassingModifier();
  AIDeactivateGlobalBlockingModifier();
  AIMSetMaxRacingSpeedToAvoidLookahead(162.0f);
  AITHConstructor();
  AITrafficConstructor();
  AIErrorConstructor();
  AIBDConstructor();
  AIOBConstructor();
  AIPDConstructor();
  AIRPConstructor();
  AICLConstructor();
  AISCConstructor();
  AIEventObserverCreateAndRegister();
  AISPlayerResetPitEntries();
  if (GameGetGameMode() == 5) AIOutputSetMaxThrottle(1.5f);
  else AIOutputResetMaxThrottle();
}

void AIShutdown() {
  AIEventObserverUnregisterAndDestroy();
  AISCDestructor();
  AICLDestructor();
  AIRPDestructor();
  AIPDDestructor();
  AIOBDestructor();
  AIBDDestructor();
  AIErrorDestructor();
  AITrafficDestructor();
  AITHDestructor();
  AI_Globals.bOn = 0;
  AI_Globals.pLeadPlayerCar = nullptr;
}

// ---- [SECTION] Scheduling --------------------------------------------------------------------
u8 AICarIsSchedulable(s32 i) {
  if (!RMOGetCarActive(i)) return 0;
  const Car_t* car = CarGetByIndex(i);
  if (!car) return 0;
  return car->iControllerKind != kCarKindNotSimulated || RMOCarIsInProxyState(i) ? 1 : 0;
}

namespace {
// The next schedulable car after `from`, scanning at most n cars with wrap; -1 when none.
s32 NextSchedulable(s32 from, s32 n) {
  for (s32 k = 1; k <= n; ++k) {
    const s32 c = (from + k) % n;
    if (AICarIsSchedulable(c)) return c;
  }
  return -1;
}
}  // namespace

void AIChooseCarsToUpdate(AISchedule_t* sch) {
  std::memset(sch, 0, sizeof *sch);
  const s32 n = NumCars();
  for (s32 i = 0; i < CAR_MAX; ++i) AICarGetDataByIndex(i)->iUpdateSlot = -1;
  if (n == 0) return;
  const s32 start = AI_Globals.iLastUpdatedCar < 0 ? n - 1 : AI_Globals.iLastUpdatedCar % n;
  s32 c = NextSchedulable(start, n);
  if (c < 0) return;
  const s32 first = c;
  for (s32 k = 0; k < AI_UPDATES_PER_TICK; ++k) {
    AI_Globals.iLastUpdatedCar = c;
    Car_t* car = CarGetByIndex(c);
    AICarGetDataByIndex(c)->iUpdateSlot = k;
    sch->apUpdate[k] = car;
    const s32 state = RMOGetCarState(c);
    if (state >= 0 && state < AI_NUM_STATES) {
      Car_t** row = sch->apBucket[state];
      s32 at = 0;
      while (row[at]) ++at;
      row[at] = car;
    }
    c = NextSchedulable(c, n);
    if (c < 0 || c == first) break;
  }
}

// ---- [SECTION] Tick ----------------------------------------------------------------------------
namespace {
void DraftFlags(s32 n) {
  for (s32 i = 0; i < n; ++i) {
    AICarData_t* d = AICarGetDataByIndex(i);
    d->bDraftingHuman = 0;
    d->bInHumanDraftTrain = 0;
  }
  for (s32 i = 0; i < n; ++i) {
    const Car_t* car = CarGetByIndex(i);
    if (!car || !car->pPhysics || car->pPhysics->uDraftLeader == 255) continue;
    const Car_t* ahead = CarGetByIndex(car->pPhysics->uDraftLeader);
    if (ahead && IsHumanIndex(ahead->cPlayerIndex)) AICarGetDataByIndex(i)->bDraftingHuman = 1;
  }
  const s32 players = NumPlayers();
  for (s32 p = 0; p < players && p < n; ++p) {
    const Car_t* car = CarGetByIndex(p);
    for (s32 link = 0; car && car->pPhysics && link < kMaxDraftLinks; ++link) {
      const u8 lead = car->pPhysics->uDraftLeader;
      if (lead == 255 || lead >= CAR_MAX) break;
      car = CarGetByIndex(lead);
      if (!car) break;
      AICarGetDataByIndex(lead)->bInHumanDraftTrain = 1;
    }
  }
}

void LeadPlayer() {
  s32 best = GameGetNumRacers() - 1;
  const s32 players = NumPlayers();
  for (s32 p = 0; p < players; ++p) {
    Car_t* car = CarGetByIndex(p);
    if (!car || RMOGetCarRaceState(p) == -1 || !IsHumanIndex(car->cPlayerIndex)) continue;
    const s32 pos = RMOGetRacePosition(p);
    if (pos <= best) {
      AI_Globals.pLeadPlayerCar = car;
      best = pos;
    }
  }
}

bool KeepsStuckCar(s32 state) {
  switch (state) {
    case AI_STATE_PRERACE:
    case AI_STATE_PLAYERCONTROL:
    case AI_STATE_PLAYERREMOTECONTROL:
    case AI_STATE_PITWAIT:
    case AI_STATE_POSTRACE:
    case AI_STATE_PACECAROUT: return true;
    // The race monitor flags a pacing car under a yellow only when it stands
    // while the car it follows pulls away.
    case AI_STATE_PACE: return RSGetRaceFlag() != RS_FLAG_YELLOW;
    default: return false;
  }
}

void StuckCars(s32 n) {
  // In a quick caution's stages the field is put in line and driven behind
  // the pace car; only a pacing car that holds up the cars behind it leaves.
  const bool caution = QCStageIsQuickCaution();
  if (!caution && RSGetRaceFlag() == 1 && QCIsZeroLaps()) return;
  // A player's car the computer drives in the race state has nobody to get
  // it going again: stuck there (a dead engine at the pit exit, say), it is
  // taken out as a computer car would be, even in its player's sight, or
  // the race would wait for it for good and the cars behind it with it.
  if (!caution)
    for (s32 i = 0; i < NumPlayers() && i < n; ++i) {
      Car_t* car = CarGetByIndex(i);
      if (!car || !RMOGetCarActive(i) || !IsHumanIndex(car->cPlayerIndex) || car->iRemote != 0) continue;
      if (RMOGetCarState(i) != AI_STATE_RACE || !RMOGetCarIsStuck(i) || RSGetRaceStage() != RS_STAGE_RACE) continue;
      // Out as the referee takes out a player's car in a race.
      RLSetOutOfRace(car, 1);
      RMOSetRaceFinishTime(i, f32(gameData.uTime) * 0.001f);
      AICarTeleportOutOfGame(car, 0);
    }
  for (s32 i = NumPlayers(); i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || !RMOGetCarActive(i) || car == CarPace || (car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE))
      continue;
    const s32 state = RMOGetCarState(i);
    if ((caution ? state != AI_STATE_PACE : KeepsStuckCar(state)) || !RMOGetCarIsStuck(i)) continue;
    // The line cannot pass a pacing car, so in a quick caution it leaves even
    // in a player's sight.
    if (car->cPlayerIndex != CAR_PLAYER_AI || (!caution && RMOGetCarSeenByPlayer(i))) continue;
    AICarTeleportOutOfGame(car, AICarWillRaceForPoints(car));
  }
}

void ReturningCars(s32 n) {
  const Car_t* leader = CarGetLeader();
  const s32 laps = GameGetNumLaps();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || !AICarGetDataByIndex(i)->bWillReturnToRace) continue;
    const s16 down = s16(s32(leader ? RMOGetLapNum(leader->iCarIndex) : 0) - s32(RMOGetLapNum(i)));
    // A race without laps has nothing to come back to.
    if (laps <= 0) continue;
    if (f32(down) / f32(laps) >= 0.2f && RSGetRaceFlag() == 0 && RSGetRaceStage() == RS_STAGE_RACE &&
        !RMOGetCarSeenByPlayer(i))
      AICarReturnToRace(car);
  }
}

bool SpeedManeuver(s32 m) { return m == AIM_DRIVE || m == AIM_PASS || m == AIM_MOVEASIDE || m == AIM_BLOCK; }
}  // namespace

void AIUpdate() {
  if (!AI_Globals.bOn || !cars) return;
  const s32 n = NumCars();
  u32 active = 0;
  for (s32 i = 0; i < n; ++i) active += AICarIsSchedulable(i);
  AI_Globals.uNumActiveCars = u8(active);
  DraftFlags(n);
  LeadPlayer();
  StuckCars(n);
  ReturningCars(n);
  AISchedule_t sch;
  AIChooseCarsToUpdate(&sch);
  RMOTrafficUpdate(sch.apUpdate);
  AILineCalcNearestPointsOnCurrentLines();
  AIStateProcesses(sch.apBucket);
  AIStateTransitions(sch.apBucket);
  AIErrorUpdate();
  AIBDUpdate();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    const AICarData_t* d = AICarGetDataByIndex(i);
    if (!car || !RMOGetCarActive(i) || car->ai.iMotionModel != 0 || d->iUpdateSlot != -1) continue;
    const s32 s = RMOGetCarState(i);
    if (s == AI_STATE_PLAYERCONTROL || s == AI_STATE_PLAYERREMOTECONTROL || d->CurManeuver.bHoldAim) continue;
    AICarCalcAimPoint(car);
  }
  for (s32 k = 0; k < AI_UPDATES_PER_TICK && sch.apUpdate[k]; ++k) {
    Car_t* car = sch.apUpdate[k];
    if (car->ai.iMotionModel != 0) continue;
    const s32 s = RMOGetCarState(car->iCarIndex);
    if ((s == AI_STATE_RACE || s == AI_STATE_POSTRACE) && SpeedManeuver(AICarGetData(car)->CurManeuver.eManeuver))
      AIMRacingSpeedSelection(car);
    else if (s == AI_STATE_PREGREENQUALIFY)
      AISPregreenQualifyStateUpdateSpeed(car);
  }
  AIErrorUpdateSpeeds();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || !RMOGetCarActive(i) || car->ai.iMotionModel != 0) continue;
    const s32 s = RMOGetCarState(i);
    if (s == AI_STATE_PLAYERCONTROL || s == AI_STATE_PLAYERREMOTECONTROL) continue;
    AIOutput(car);
  }
  AIErrorUpdateSteering();
  AITHProcess();
  AICLProcess();
  for (s32 i = 0; i < n; ++i) AICarGetDataByIndex(i)->ePrevState = u32(RMOGetCarState(i));
}
