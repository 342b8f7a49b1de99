// AI states of the slow phases: CoolDown slows a car after a caution comes
// out, PostRace drives a finished car back to its stall (and gives the
// unfinished cars their times when the race ends under caution), QCPit is
// the pit visit during a quick caution.
#include <cmath>

#include "game/ai/aimaneuver.h"
#include "game/ai/aimneeds.h"
#include "game/ai/aiservices.h"
#include "game/ai/aistates.h"
#include "game/flow/gamemanager.h"
#include "game/race/eventqueue.h"
#include "game/race/gauges.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racelogic.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/track.h"

namespace {
// Acts for a local human whose repair flag is set. The pPlayerInfo test must come before the flag
// is read, because the flag array is reached through that pointer.
void RepairRequest(Car_t* car) {
  if (AISIsLocalHuman(car) && car->pPlayerInfo && car->pPlayerInfo->aFlags[RL_PI_REPAIR_REQUESTED])
    RaceLogicProcessLimitedRepair(car);
}
// A car without physics counts as standing still, so callers need no null test of their own.
f32 Speed(const Car_t* car) { return car->pPhysics ? car->pPhysics->fSpeed : 0.0f; }
}  // namespace

// ---- [SECTION] CoolDown -----------------------------------------------------------------------
void AISCoolDownStateEnter(Car_t* car, s32 from) {
  car->ai.iLineType = AI_LINE_NONE;
  // A car arriving from a pit state is first placed on line type 6 for its pit row, then asked to
  // change to a type 1 line. The lateral target is cleared so that no offset from the pit visit is
  // carried onto the track. Cars from other states keep their current line.
  if (from == AI_STATE_PITDRIVING || from == AI_STATE_QCPIT) {
    AILineSetCarOnLine(car, 6, u8(car->iPitRow));
    AILineAttemptLineChange(car, 1, 0);
    AICarGetData(car)->fTargetInOut = 0.0f;
  }
  RepairRequest(car);
}

void AISCoolDownStateTransition(Car_t* car) {
  const s32 i = car->iCarIndex;
  // With the fuel figure at exactly 1.0 and the speed below 1 in either direction, the car is
  // finished. An AI car is taken out; a local human is taken out when more than one plays locally,
  // and otherwise stays. The return applies in each case, so such a car does not change state
  // here.
  if (car->pDamage && car->pDamage->fFuelUsed == 1.0f && std::fabs(Speed(car)) < 1.0f) {
    if (AISIsLocalHuman(car)) {
      if (GameGetNumPlayersLocal() > 1) AICarTeleportOutOfGame(car, 0);
    } else if (car->cPlayerIndex == CAR_PLAYER_AI) {
      AICarTeleportOutOfGame(car, 0);
    }
    return;
  }
  const s32 flag = RSGetRaceFlag();
  // Green is tested before the stage and pit checks. A local human gets control back, and the
  // return keeps the later tests from running under this flag.
  if (flag == RS_FLAG_GREEN) {
    if (AISIsLocalHuman(car)) AIStateChange(car, AI_STATE_PLAYERCONTROL);
    return;
  }
  // Green has already returned above, so this covers the race stage under flags other than green
  // and yellow.
  if (RMOGetCarRaceState(i) == RS_STAGE_RACE && flag != RS_FLAG_YELLOW) {
    AIStateChange(car, AI_STATE_RACE);
    return;
  }
  // The pit check comes before the post-race check, so a car that qualifies for both goes to
  // PitDriving.
  if (AISCarShouldPitDrive(car)) {
    AIStateChange(car, AI_STATE_PITDRIVING);
    return;
  }
  if (RMOGetCarRaceState(i) == RS_STAGE_POSTRACE) AIStateChange(car, AI_STATE_POSTRACE);
}

// Pure arithmetic on speeds in feet per second and distances in feet. With pace 100, racing 250
// and a car halfway through the falling stretch, the result is 175; at distance 0 it is 250, and
// from D onwards it is 100. Order 1 gives D of about 0.393 of a lap, order 44 gives 0.1.
f32 _AISCoolDownSpeedLaw(f32 pace, f32 racing, f32 lapFeet, f32 distFeet, s32 order, s32 leaderOrder) {
  // A car placed ahead of the leader in the caution order catches up.
  if (order > 0 && (order < leaderOrder || leaderOrder == 0)) pace *= 1.5f;
  // Racing speed at the line falling to pace speed over 0.1 to 0.4 of a lap,
  // longer the nearer the front of the caution order.
  const f32 D = (0.1f + (0.4f - 0.1f) * f32(44 - order) * 0.0227273f) * lapFeet;
  // The test for D above zero protects the division when the lap length is zero; the plain pace
  // speed is returned then.
  if (D > 0.0f && distFeet <= D) return pace + (D - distFeet) * (racing - pace) / D;
  return pace;
}

// Gathers the inputs for the speed law in matching units: pace speed is converted from mph to feet
// per second and the track length from miles to feet. Without a leader the leader order is 0,
// which the law reads as a reason to speed up each car that has a caution order.
f32 _AISCoolDownGetOptimumSpeed(Car_t* car) {
  const s32 i = car->iCarIndex;
  const f32 p = AISpeedsGet(0, 0, 0, 0.0f) * AI_MPH_TO_FTPS;
  const s32 o = RMOGetCarCautionOrder(i);
  const s32 l = CarLeader ? RMOGetCarCautionOrder(CarLeader->iCarIndex) : 0;
  const f32 r = AILineGetOptimalSpeed(&car->ai.pCurLine->loc);
  const f32 L = TrackGetTrackLength() * 5280.0f;
  return _AISCoolDownSpeedLaw(p, r, L, RMOGetLapPctComplete(i) * L, o, l);
}

namespace {
void _AISCoolDownSelectLine(Car_t* car) {
  const u32 n = PtkGetNumLines(1);
  // Picks a lane index that exists for the number of type 1 lines: five or more give 4, three or
  // four give 2, fewer give 0.
  const u8 lane = n > 4 ? 4 : (n >= 3 ? 2 : 0);
  // The order is a priority. An explicit target wins over pitting, and pitting wins over driving
  // back on line. A pitting car with serious damage asks for line type 4 instead of 3. The type 2
  // line is requested on tracks that are not clockwise; elsewhere the car falls through to the
  // normal lane.
  if (AISTargetIsSet(car)) {
    AISAttemptTarget(car);
  } else if (AICarGetData(car)->bPitting) {
    if (AICarIsSeriouslyDamaged(car)) AILineAttemptLineChange(car, 4, u8(car->iPitRow));
    else AILineAttemptLineChange(car, 3, u8(car->iPitRow));
  } else if (RMOGetCarDrivingBackOnLine(car->iCarIndex) == 1 && !TrackIsClockwise()) {
    AILineAttemptLineChange(car, 2, 0);
  } else {
    AILineAttemptLineChange(car, 1, lane);
  }
}

void _AISCoolDownCalcTargetInOut(Car_t* car) {
  f32 v = 0.0f;
  if (AISCurLine(car).type == 1) {
    // The result is the line offset minus the car's lateral position, held within 6.25 of the
    // offset. With offset 2 and position 10, the raw value -8 becomes -4.25. On other line types
    // the target stays 0.
    const f32 off = car->ai.pCurLine->fOffset;
    v = off - car->ai.pCurLine->fInOut;
    if (v > off + 6.25f) v = off + 6.25f;
    if (v < off - 6.25f) v = off - 6.25f;
  }
  AIMDriveCalcTargetInOut(car, v);
}

void _AISCoolDownSelectSpeed(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  // This update has to run before the assignments below, which replace the line and handicap
  // speeds with the cool-down speed. The target may then drop further to avoid traffic, while the
  // top speed keeps the uncapped value.
  AIManeuverUpdateSpeed(car);
  const f32 s = _AISCoolDownGetOptimumSpeed(car);
  d->Speed.fLineSpeed = d->Speed.fHandicapSpeed = s;
  car->ai.fTopSpeed = s;
  car->ai.fTargetSpeed = std::fmin(s, AIMMaxRacingSpeedToAvoid(car));
}

}  // namespace

// Last resort for an AI car that recovery has not freed. If another car is within fLaneFactor of
// it, the car is taken out of the game; otherwise it is turned on the spot to face along its line.
void _AISCoolDownDrasticRecoveryExecute(Car_t* car) {
  const s32 n = GameGetNumCars();
  Car_t* c = RMOTrafficGetCarAhead(car->iCarIndex);
  // The walk is limited to the number of cars because the chain of cars ahead can lead round the
  // track and back to the start. The car itself and the pace car do not count as obstacles.
  for (s32 k = 0; k < n && c; ++k, c = RMOTrafficGetCarAhead(c->iCarIndex)) {
    if (c == car || c == CarPace) continue;
    if (std::fabs(RMOTrafficGetRelativeDist(u8(car->iCarIndex), u8(c->iCarIndex))) < AI_Globals.fLaneFactor) {
      AICarTeleportOutOfGame(car, 0);
      return;
    }
  }
  if (!car->pPhysObj) return;
  // Only the third angle is replaced by the line heading; the other two keep the car's present
  // attitude.
  const Orient3_t o{car->pPhysObj->oAngles.vx, car->pPhysObj->oAngles.vy, car->ai.pCurLine->iHeading};
  CARSetOrientation(car, &o);
}

void AISCoolDownStateExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  // Manoeuvres are tried in a fixed order: stop or die, turn around, recover, then drive. The
  // first of the first three to accept is stored as current, executed, and ends the call. The
  // scratch record is initialised again before each attempt, so a refused manoeuvre leaves no data
  // for the next.
  d->PrevManeuver = d->CurManeuver;
  AIManeuver_t m;
  AIManeuverDataInit(&m);
  if (AIMStopOrDieManeuverEval(car, &m)) {
    m.eManeuver = AIM_STOPORDIE;
    d->CurManeuver = m;
    AIMStopOrDieManeuverExecute(car);
    return;
  }
  AIManeuverDataInit(&m);
  if (AIMTurnAroundManeuverEval(car, &m)) {
    m.eManeuver = AIM_TURNAROUND;
    d->CurManeuver = m;
    AIMTurnAroundManeuverExecute(car);
    return;
  }
  AIManeuverDataInit(&m);
  if (AIMRecoverManeuverEval(car, &m)) {
    m.eManeuver = AIM_RECOVER;
    d->CurManeuver = m;
    // The drastic way out is kept for AI cars whose recovery count has passed 900. Human cars
    // continue with the ordinary recovery however long it takes.
    if (car->cPlayerIndex == CAR_PLAYER_AI && AIMGetRecoverData(&m).uCount > 900) _AISCoolDownDrasticRecoveryExecute(car);
    else AIMRecoverManeuverExecute(car);
    return;
  }
  AIManeuverDataInit(&m);
  if (AIMDriveManeuverEval(car, &m)) {
    m.eManeuver = AIM_DRIVE;
    d->CurManeuver = m;
  }
  else AIManeuverDataInit(&d->CurManeuver);
  // These steps run whether or not the drive manoeuvre accepted. The line is chosen first, then
  // the target position on it, the lateral offset and the aim point, so that the later steps work
  // from this tick's line and not the previous one.
  _AISCoolDownSelectLine(car);
  AICarCalcTargetBezierPos(car);
  AIMDriveSetSteeringUrgency(car);
  _AISCoolDownCalcTargetInOut(car);
  AICarCalcAimPoint(car);
  _AISCoolDownSelectSpeed(car);
}

void AISCoolDownStateExit(Car_t*, s32) {}

// ---- [SECTION] PostRace -------------------------------------------------------------------------
void AISPostRaceStateEnter(Car_t* car, s32) {
  AICarData_t* d = AICarGetData(car);
  // A car already in the pits is handed to PitDriving, and a human's running stop is aborted
  // first. There is no return here, so finish times are still given out below when the race ends
  // under caution.
  if (RMOGetCarIsInPits(car->iCarIndex)) {
    if (AISIsLocalHuman(car)) {
      GaugesMgr_AbortPit(car->cPlayerIndex);
      AIAbortPlayerPitStop(car);
    }
    d->bPitting = 0;
    AIStateChange(car, AI_STATE_PITDRIVING);
  }
  if (!RSRaceStageIsCaution()) return;
  // The race ends under caution: every racer without a time gets one, by
  // race position a millisecond apart, on the clock base of line crossings.
  const f32 now = AISGameSeconds();
  const s32 n = GameGetNumRacers();
  bool set = false;
  for (s32 i = 0; i < n && i < CAR_MAX; ++i) {
    // A finish time of zero marks a car that has not finished. Times already set are left alone,
    // which keeps the real finishers' results.
    if (RMOGetRaceFinishTime(i) != 0.0f) continue;
    set = true;
    Car_t* c = CarGetByIndex(i);
    if (c) RLSetOutOfRace(c, 1);
    const s32 pos = RMOGetRacePosition(i);
    // Position 3, for example, gets the current time plus 0.003 seconds, so the order of times
    // agrees with the race positions.
    RMOSetRaceFinishTime(i, now + f32(pos) * 0.001f);
    RMOSetRaceFinishPosition(i, pos);
    // The other unfinished cars are credited with one more lap; the car entering this state keeps
    // its own count.
    if (c != car) RMOSetLapNum(i, s16(RMOGetLapNum(i) + 1));
  }
  // The spread is added once, with the times: the next finished car finds
  // every time set and must not spread them again.
  if (set) RMOFudgeCautionFinishTimes();
}

// The car is handed over as soon as it reaches a pit entry line or counts as in the pits; until
// then Execute keeps steering it there.
void AISPostRaceStateTransition(Car_t* car) {
  if (AILineIsPitEntryLineType(AISCurLine(car).type) || RMOGetCarIsInPits(car->iCarIndex))
    AIStateChange(car, AI_STATE_PITDRIVING);
}

void AISPostRaceStateExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  // Set again on each tick, so the car keeps heading for the pits for as long as this state runs.
  d->bPitting = 1;
  if (AISTargetIsSet(car)) {
    AISAttemptTarget(car);
  } else if (RSGetRaceType() == RS_RACETYPE_QUALIFY) {
    AILineAttemptLineChange(car, 1, u8(AISSelectFastLineForPitting(car)));
  } else if (!AILineIsPitEntryLineType(AISCurLine(car).type)) {
    // Damage selects line type 4 for AI cars only; a damaged human car still uses type 3.
    const bool damaged = car->cPlayerIndex == CAR_PLAYER_AI && AICarIsSeriouslyDamaged(car);
    AILineAttemptLineChange(car, damaged ? 4 : 3, u8(car->iPitRow));
  }
  if (AISCurLine(car).type == 1) AILineSetCarOnLine(car, 1, u8(AISSelectFastLineForPitting(car)));
  d->PrevManeuver = d->CurManeuver;
  AIManeuver_t m;
  bool chosen = false;
  // The first manoeuvre in this list that accepts wins, so stopping has priority over avoiding.
  // Drive is the fallback and its answer is ignored, which guarantees that a manoeuvre is stored
  // before the execute call.
  for (const s32 id : {AIM_STOPORDIE, AIM_TURNAROUND, AIM_RECOVER, AIM_AVOID}) {
    AIManeuverDataInit(&m);
    if (AI_ManeuverTable[id].pEval(car, &m)) {
      m.eManeuver = id;
      chosen = true;
      break;
    }
  }
  if (!chosen) {
    AIManeuverDataInit(&m);
    AIMDriveManeuverEval(car, &m);
    m.eManeuver = AIM_DRIVE;
  }
  d->CurManeuver = m;
  AICarExecuteManeuver(car);
}

void AISPostRaceStateExit(Car_t*, s32) {}

// ---- [SECTION] QCPit ------------------------------------------------------------------------------
void AISQCPitStateEnter(Car_t* car, s32 from) {
  AICarData_t* d = AICarGetData(car);
  AISSetTargetNone(car);
  d->fManeuverTime0 = d->fManeuverTime1 = 0.0f;
  d->bPitStopDone = 0;
  d->fTargetInOut = 0.0f;
  // There are two ways in. A car on its way to its stall has bPitting set and gets an end line to
  // stop on; a car coming back from PitWait is put on its exit line and has no end line.
  if (d->bPitting) {
    if (AISIsLocalHuman(car)) GaugesMgr_HideLetterBox(car->cPlayerIndex);
    AISClearApproachFlags(car);
    AISPostCarEvent(EQ_PitEnterRow, car);
    // The car must leave the caution queue before the formation is rebuilt, since the rebuild
    // reads that queue. Otherwise other cars would keep following a car that is now in the pits.
    QCRemoveCarFromLine(car);
    AISPaceStateInitCautionLines(1);
    const LineId_t cur = AISCurLine(car);
    const s32 stallLine = AILineGetStallLineIndex(&cur, car->iPitStall);
    d->EndLine = LineId_t{9, u8(stallLine < 0 ? car->iPitStall + 44 : stallLine)};
    AILineAttemptLineChange(car, d->EndLine.type, d->EndLine.index);
  } else if (from == AI_STATE_PITWAIT) {
    // Cars with a player index use the stall number itself as line index; the others use the range
    // starting at 44.
    const s32 line = AISHasPlayerIndex(car) ? car->iPitStall : car->iPitStall + 44;
    AILineSetCarOnLine(car, 10, u8(line));
    d->EndLine = LineId_t{AI_LINE_NONE, 0};
    AILineAttemptLineChange(car, 0, 0);
  }
}

void AISQCPitStateTransition(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  const bool inPits = RMOGetCarIsInPits(car->iCarIndex) != 0;
  // The abort flag holds the car in this state until it is actually in the pits. Clearing it there
  // lets the test below end the visit once the car has left.
  if (d->bPitStopAborted && inPits) d->bPitStopAborted = 0;
  if (!inPits && !d->bPitting && !d->bPitStopAborted) {
    if (AISHasPlayerIndex(car)) AISPostCarEvent(EQ_PitExitRow, car);
    // The car goes back to the ground with its current target speed before CoolDown takes over, so
    // it rejoins moving at pit exit speed.
    CarPhysPutOnGroundAndSetPhysData(car, car->ai.fTargetSpeed);
    AIStateChange(car, AI_STATE_COOLDOWN);
    return;
  }
  if (AISCurLine(car).type == 9 && AILineIsCarAtEndOfLine(car) && d->bPitting)
    AIStateChange(car, AISIsPaceCar(car) ? AI_STATE_PACECAROUT : AI_STATE_PITWAIT);
}

namespace {
// Speed falls linearly with distance: 44 at 35 feet, 22 at 17.5. Below about 11.9 feet the floor
// of 15 takes over, so the car does not creep and a full stop has to be set separately.
f32 Approach(f32 d) { return std::fmax(44.0f * d / 35.0f, 15.0f); }

// True when a car belonging to either adjacent stall is near it, still moving and still in the
// race. Stalls without a car are skipped.
bool NeighbourArriving(Car_t* car) {
  for (s32 s : {car->iPitStall + 1, car->iPitStall - 1}) {
    Car_t* c = PitManagerGetCarByPitStall(s);
    if (c && PitManagerCarIsNearStall(c, 32.4f) && c->ai.fTargetSpeed > 0.0f && !AICarIsOutOfRace(c->iCarIndex))
      return true;
  }
  return false;
}

}  // namespace

void _AISQCPitDrivingSpeedSelection(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  AIManeuverUpdateSpeed(car);
  car->ai.fTargetSpeed = d->Speed.fLineSpeed;
  const f32 dist = PitManagerGetDistanceFromStall(car);
  // Leaving the stall. At distance 0 the car waits while a neighbour is pulling in, then starts at
  // 15 with tyre smoke. Once it has moved, its speed grows with the distance from the stall.
  if (car->ai.iMotionModel == 1 && !d->bPitting) {
    if (dist == 0.0f) {
      if (NeighbourArriving(car)) {
        car->ai.fTargetSpeed = 0.0f;
      } else {
        CarTurnOnFakeTireSmoke(car);
        car->ai.fTargetSpeed = 15.0f;
      }
    } else {
      car->ai.fTargetSpeed = Approach(dist);
    }
  } else if (car->ai.iMotionModel == 1) {
    const LineId_t cur = AISCurLine(car);
    // On the end line the car stops at the end, and within 35 feet it slows down and marks the
    // stop as done. Further away it keeps the line speed set above.
    if (cur.type == d->EndLine.type && cur.index == d->EndLine.index) {
      if (AILineIsCarAtEndOfLine(car)) {
        car->ai.fTargetSpeed = 0.0f;
      } else if (dist < 35.0f) {
        d->bPitStopDone = 1;
        car->ai.fTargetSpeed = Approach(dist);
      }
    }
  } else {
    car->ai.fTargetSpeed = std::fmin(d->Speed.fLineSpeed, AIMMaxPitDrivingSpeedToAvoid(car, nullptr));
  }
}

void AISQCPitStateExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  d->PrevManeuver = d->CurManeuver;
  AIManeuverDataInit(&d->CurManeuver);
  _AISQCPitSelectLine(car);
  // On the entry line but not yet in the pits, this state steers the car itself with a zero
  // lateral target. In the other cases the routine shared with pit driving does the work.
  if (!RMOGetCarIsInPits(car->iCarIndex) && AILineIsPitEntryLineType(AISCurLine(car).type)) {
    AICarCalcTargetBezierPos(car);
    d->uLateralShiftClass = 2;
    d->fTargetInOut = 0.0f;
    AICarCalcAimPoint(car);
    _AISQCPitDrivingSpeedSelection(car);
    AISPitDrivingHandleStallEntry(car);
    return;
  }
  AISPitDrivingRecoverOrPit(car);
}

void AISQCPitStateExit(Car_t* car, s32) {
  AICarData_t* d = AICarGetData(car);
  // With bPitting still set, the car is going on to its stall, so the motion model and the end
  // line must survive for the next state. The cleanup below is for a visit that is over.
  if (d->bPitting) return;
  if (car->ai.iMotionModel == 1) {
    car->ai.iMotionModel = 0;
    CarTurnOffFakeTireSmoke(car);
  }
  car->aPitFlags[AIS_PF_TOO_FAST] = 0;
  d->EndLine = LineId_t{AI_LINE_NONE, 0};
}
