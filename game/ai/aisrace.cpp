// AI states before and during green-flag running: PreRace holds a car on the
// pre-race line until it reaches the reference line, Race is normal racing
// (its group execute lives with the manoeuvre framework), PregreenQualify
// drives the single-car lap before the green. Also the small helpers the
// other state files share.
#include "Source/Common/FlowMan/flowman.h"
#include "game/ai/aimaneuver.h"
#include "game/ai/aiservices.h"
#include "game/ai/aistates.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/eventqueue.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/cardamage.h"
#include "game/world/track.h"

// ---- [SECTION] Shared helpers ----------------------------------------------------------------
f32 AISGameSeconds() { return f32(gameData.uTime) * 0.001f; }
// 60 ticks a second: 1000 ms gives 60.
u32 AISNowTicks() { return u32(f32(gameData.uTime) * 0.06f); }

void AISPostCarEvent(u16 type, const Car_t* car) {
  // The event carries the car's slot number, not a pointer to the car.
  const u32 slot = EQCarToSlot(car);
  EQEnqueueEvent(sizeof slot, type, &slot, 0);
}

// An entry line is enough by itself, even before the race monitor counts the car as in the pits.
// On an exit line, a car in the pits qualifies just when its row has a free wall.
bool AISCarShouldPitDrive(const Car_t* car) {
  const s32 type = AISCurLine(car).type;
  if (AILineIsPitEntryLineType(type)) return true;
  if (!RMOGetCarIsInPits(car->iCarIndex)) return false;
  return !AILineIsPitExitLineType(type) || TrackPitRowHasFreeWall(u32(car->iPitRow)) != 0;
}

// ---- [SECTION] PreRace -----------------------------------------------------------------------
void AISPreRaceStateEnter(Car_t* car, s32) {
  // Qualifying keeps the line and speed the car already has.
  if (RSGetRaceType() == RS_RACETYPE_QUALIFY) return;
  car->ai.fTargetSpeed = 0.0f;
  AILineSetCarOnLine(car, 18, 0);
}

void AISPreRaceStateExecute(Car_t* car) {
  if (RSGetRaceType() == RS_RACETYPE_QUALIFY) {
    car->ai.fTargetSpeed = 0.0f;
    return;
  }
  AICarCalcTargetBezierPos(car);
  AICarCalcAimPoint(car);
  if (AILineAttemptLineChange(car, 0, 0)) {
    // Read after the line change, so it is the speed of the line just joined. Target and line
    // speed both get it, so the next state starts with matching values.
    const f32 v = AILineGetOptimalSpeed(&car->ai.pCurLine->loc);
    car->ai.fTargetSpeed = v;
    AICarGetData(car)->Speed.fLineSpeed = v;
    AIStateChange(car, car == CarPace ? AI_STATE_PACECARPACING : AI_STATE_PACE);
    return;
  }
  car->ai.fTargetSpeed = 0.0f;
}

void AISPreRaceStateTransition(Car_t*) {}
void AISPreRaceStateExit(Car_t*, s32) {}

// ---- [SECTION] Race --------------------------------------------------------------------------
void AISRaceStateEnter(Car_t* car, s32) {
  AICarData_t* d = AICarGetData(car);
  u32 entry = TIMEGetTime();
  const s32 mode = GameGetGameMode();
  // In modes 4 and 6 the stamp lies four seconds ahead, so a plain unsigned "now minus entry"
  // would wrap until then.
  if (mode == 4 || mode == 6) entry += 4000;
  AISStateData<AISRaceData_t>(car)->uEntryTime = entry;
  // A car already on a line of type 1 keeps it, whichever index it has.
  if (AISCurLine(car).type != 1) AILineAttemptLineChange(car, 1, u8(AISSelectFastLine(car)));
  AIManeuverUpdateSpeed(car);
  d->bRegainControl = 0;
}

namespace {
// A pacing pace car or a cooling-down car ahead on this lap.
bool CautionLeaderAhead(const Car_t* car) {
  // Walks forward from car to car, for at most the number of other cars, and ends on null or on
  // coming back to this car.
  const s32 i = car->iCarIndex;
  const f32 mine = RMOGetLapPctComplete(i);
  const s32 n = GameGetNumCars() - 1;
  Car_t* c = RMOTrafficGetCarAhead(i);
  for (s32 k = 0; k < n && c && c != car; ++k, c = RMOTrafficGetCarAhead(c->iCarIndex)) {
    // Less lap progress than this car means the walk has crossed the start of the lap. With this
    // car at 0.6, cars at 0.7 and 0.9 are looked at and one at 0.1 ends the search.
    if (RMOGetLapPctComplete(c->iCarIndex) < mine) break;
    const s32 s = RMOGetCarState(c->iCarIndex);
    if (s == AI_STATE_PACECARPACING || s == AI_STATE_COOLDOWN) return true;
  }
  return false;
}
}  // namespace

// Pit driving comes first, then the end of the race; the handover and caution checks after them
// are for local humans alone.
void AISRaceStateTransition(Car_t* car) {
  const s32 i = car->iCarIndex;
  if (AISCarShouldPitDrive(car)) {
    AIStateChange(car, AI_STATE_PITDRIVING);
    return;
  }
  if (RMOGetCarRaceState(i) == RS_STAGE_POSTRACE) {
    AIStateChange(car, AI_STATE_POSTRACE);
    return;
  }
  if (!AISIsLocalHuman(car)) return;
  const s32 flag = RSGetRaceFlag();
  const s32 type = RSGetRaceType();
  // Under the yellow or the black flag the AI keeps the car.
  if (car->iControllerKind != 1 && !RSRaceTypeIsDemo() && flag != RS_FLAG_YELLOW && flag != RS_FLAG_BLACK &&
      !CarIsWrecked(car)) {
    bool give = true;
    // In these two race types the AI keeps the car before the green, during an all-star restart
    // and throughout a race weekend.
    if (type == RS_RACETYPE_LIGHTNING || type == RS_RACETYPE_SPEEDZONE) {
      const s32 stage = RSGetRaceStage();
      give = stage != RS_STAGE_PREGREEN && stage != RS_STAGE_ALLSTAR_RESTART && !RSRaceTypeIsRaceWeekend();
    }
    if (give) {
      AIStateChange(car, AI_STATE_PLAYERCONTROL);
      car->iControllerKind = 1;
      return;
    }
  }
  // Catches a human's car that has no caution order yet. The walk through the traffic stands last,
  // so it is skipped when a cheaper test already fails.
  if (flag == RS_FLAG_YELLOW && RMOGetCarCautionOrder(i) == 0 && RMOGetCarState(i) != AI_STATE_PITDRIVING &&
      !CarIsWreckedOrOutOfGas(car) && CautionLeaderAhead(car))
    AIStateChange(car, AI_STATE_COOLDOWN);
}

void AISRaceStateExit(Car_t* car, s32) { AICarGetData(car)->bRegainControl = 0; }

// ---- [SECTION] PregreenQualify -----------------------------------------------------------------
void AISPregreenQualifyStateEnter(Car_t* car, s32) { AISPregreenQualifyStateExecute(car); }

void AISPregreenQualifyStateExecute(Car_t* car) {
  AICarGetData(car)->fTargetInOut = 0.0f;
  AICarCalcAimPoint(car);
  AISPregreenQualifyStateUpdateSpeed(car);
}

// The career factor applies to the offset too: 200 plus 5 gives 205, cut to 184.5.
void AISPregreenQualifyStateUpdateSpeed(Car_t* car) {
  AIManeuverUpdateSpeed(car);
  f32 v = AICarGetData(car)->Speed.fLineSpeed + TrackGetQualifySpeedOffset();
  if (flowManager.IsGroupStarted(FG_CAREER)) v *= 0.9f;
  car->ai.fTargetSpeed = v;
}

void AISPregreenQualifyStateTransition(Car_t* car) {
  // Leaving the pre-green stage for whatever stage hands the car to the player.
  if (RSGetRaceStage() == RS_STAGE_PREGREEN) return;
  AIStateChange(car, AI_STATE_PLAYERCONTROL);
  car->iControllerKind = 1;
}

void AISPregreenQualifyStateExit(Car_t*, s32) {}
