// AI pacing states: PaceCarOut parks the pace car in its stall,
// PaceCarPacing drives it ahead of the field, Pace drives every other car in
// formation (two abreast or single file, following the car two places ahead
// or level with a partner) with a small random wander. Also the two
// formation set-ups.
#include <cmath>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/maths/fmodexact.h"
#include "game/ai/aimaneuver.h"
#include "game/ai/aiservices.h"
#include "game/ai/aistates.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/allstar.h"
#include "game/race/quickcaution.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/pitcrew.h"
#include "game/time/gamerand.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/physobj.h"
#include "game/world/track.h"

namespace {
// Formation data by car index, shared by the two set-ups that write it and the Pace state that
// reads it. The leader and partner are borrowed pointers, and each set-up rebuilds the whole
// table.
AISPaceInfo_t _AISPaceInfo[CAR_MAX];
// Lateral distance from the middle to one file; two cars abreast are therefore 12.5 apart.
constexpr f32 kSide = 6.25f;
constexpr f32 kGap = 32.4f;  // two car lengths

// Clears what the previous formation left. A car the set-up then skips has no leader or partner,
// and Pace drives it at line speed.
void ZeroInfo() {
  for (AISPaceInfo_t& r : _AISPaceInfo) r = AISPaceInfo_t{0.0f, 0, nullptr, nullptr};
}

// Chooses the order the grid is built from: the all-star order for those race types and stages,
// the starting order before the green flag, and the running order otherwise.
s32 _AISPaceStatePreRaceGetCarPosition(s32 i) {
  const s32 stage = RSGetRaceStage();
  const s32 allStar = GameGetAllStarRaceType();
  if (allStar == 2 || allStar == 3 || stage == RS_STAGE_ALLSTAR_RESTART || stage == RS_STAGE_ALLSTAR_SEGMENT)
    return AllStarGetTorvalePacePosition(s8(i));
  if (stage == RS_STAGE_PREGREEN) return RMOGetRaceStartPosition(i);
  return RMOGetRacePosition(i);
}

// A car without AI data counts as still in the race.
bool OutOfRace(s32 i) {
  const AICarData_t* d = AICarGetDataByIndex(i);
  return d && d->bOutOfRace == 1;
}
}  // namespace

// An index outside the table gives null, so callers have to test the result before use.
AISPaceInfo_t* AISPaceGetInfo(s32 car) { return car >= 0 && car < CAR_MAX ? &_AISPaceInfo[car] : nullptr; }

Car_t* AISPaceStateGetPartner(const Car_t* car) {
  const AISPaceInfo_t* r = car ? AISPaceGetInfo(car->iCarIndex) : nullptr;
  return r ? r->pPartner : nullptr;
}

// ---- [SECTION] Formations ---------------------------------------------------------------------
void AISPaceStateInitPreRaceLines() {
  ZeroInfo();
  if (!cars) return;
  s32 n = GameGetNumRacers();
  n = n < 0 ? 0 : (n > CAR_MAX ? CAR_MAX : n);
  // Mirrors the two files on clockwise tracks, so even positions keep the same side relative to
  // the direction of travel.
  const f32 s = TrackIsClockwise() ? -1.0f : 1.0f;
  s32 pos[CAR_MAX];
  for (s32 i = 0; i < n; ++i) pos[i] = _AISPaceStatePreRaceGetCarPosition(i);
  for (s32 i = 0; i < n; ++i) {
    // Positions pair up as 0 with 1, 2 with 3 and so on: 4 looks for 5, and 5 looks for 4. If
    // nobody holds the wanted position, the partner stays null.
    const s32 want = (pos[i] % 2 == 0) ? pos[i] + 1 : pos[i] - 1;
    for (s32 j = 0; j < n; ++j)
      if (pos[j] == want) {
        _AISPaceInfo[i].pPartner = &cars[j];
        break;
      }
  }
  for (s32 i = 0; i < n; ++i) {
    if (OutOfRace(i)) continue;
    AISPaceInfo_t& r = _AISPaceInfo[i];
    if (pos[i] % 2 == 0) {
      r.uBeside = 0;
      r.fLateralOffset = s * -kSide;
      // The leader is the nearest racer still in the race two, four, ...
      // places ahead; with none left, the pace car.
      r.pLeader = CarPace;
      // With position 6 and the car in position 4 out of the race, the search moves on to position
      // 2. For position 0 the loop does not run, so that car follows the pace car.
      for (s32 q = pos[i] - 2; q >= 0; q -= 2) {
        s32 found = -1;
        for (s32 j = 0; j < n && found < 0; ++j)
          if (!OutOfRace(j) && pos[j] == q) found = j;
        if (found >= 0) {
          r.pLeader = &cars[found];
          break;
        }
      }
    } else {
      // Odd positions get no leader; they keep level with the partner found above.
      r.uBeside = 1;
      r.fLateralOffset = s * kSide;
    }
  }
}

void AISPaceStateInitCautionLines(u8 behindPaceCar) {
  ZeroInfo();
  const u8 np = QCGetNumPrimaryLineCars(), nl = QCGetNumLappedLineCars();
  f32 op = 0.0f, ol = 0.0f;
  // Two files are formed only when both queues hold cars, with opposite offsets. With a single
  // queue both offsets stay 0 and the field runs single file down the middle.
  if (np && nl) {
    const bool cw = TrackIsClockwise() != 0;
    op = cw ? -kSide : kSide;
    ol = -op;
  }
  // The longer queue sets the pace and the shorter one lines up beside it, with a tie going to the
  // primary queue. With 5 primary and 3 lapped cars, lapped cars 0 to 2 run level with primary
  // cars 0 to 2, so there is a place to pair with for each car in the shorter queue.
  const bool primaryLong = np >= nl;
  const u8 nLong = primaryLong ? np : nl, nShort = primaryLong ? nl : np;
  auto longCar = [&](u8 k) { return primaryLong ? QCGetPrimaryLineCar(k) : QCGetLappedLineCar(k); };
  auto shortCar = [&](u8 k) { return primaryLong ? QCGetLappedLineCar(k) : QCGetPrimaryLineCar(k); };
  const f32 oLong = primaryLong ? op : ol, oShort = primaryLong ? ol : op;
  Car_t* prev = behindPaceCar ? CarPace : nullptr;
  for (u8 k = 0; k < nLong; ++k) {
    Car_t* c = longCar(k);
    AISPaceInfo_t* r = c ? AISPaceGetInfo(c->iCarIndex) : nullptr;
    // A skipped entry does not become the previous car, so the next one follows the last valid car
    // and the chain has no gap.
    if (!r) continue;
    r->fLateralOffset = oLong;
    r->uBeside = 0;
    r->pLeader = prev;
    prev = c;
  }
  for (u8 k = 0; k < nShort; ++k) {
    Car_t* c = shortCar(k);
    AISPaceInfo_t* r = c ? AISPaceGetInfo(c->iCarIndex) : nullptr;
    if (!r) continue;
    r->fLateralOffset = oShort;
    r->uBeside = 1;
    r->pPartner = longCar(k);
  }
}

// ---- [SECTION] PaceCarOut ------------------------------------------------------------------------
void AISPaceCarExitStall(Car_t* car) {
  // Undoes the parking done by the PaceCarOut state: the car counts as racing again and gets
  // motion model 1 for the drive out.
  AICarData_t* d = AICarGetData(car);
  d->bOutOfRace = 0;
  car->ai.iLineType = 2;
  car->ai.uLineSubIndex = 0;
  car->ai.iMotionModel = 1;
  PaceCarTurnOnLights();
}

void AISPaceCarOutStateEnter(Car_t* car, s32) {
  AICarData_t* d = AICarGetData(car);
  PaceCarTurnOffLights();
  if (car->pPhysics) {
    car->pPhysics->cGear = 1;
    car->pPhysics->fRpm = 2000.0f;
  }
  const s32 stall = car->iPitStall;
  // The sign is tested before the conversion to unsigned, since a negative stall would turn into a
  // huge index. If the stall has no type 10 line, the car stays where it is but is still stopped
  // and marked out below.
  if (stall >= 0 && u32(stall) < PtkGetNumLines(10) && car->pPhysObj) {
    const Vec3_t* first = PtkGetFirstCV(10, u32(stall));
    const Vec3_t at = *first;
    const Orient3_t o{0, 0, BezGetYaw(PtkGetFirstSegCVs(10, u32(stall)), 0.0f)};
    PhysSetPositionAndOrientation(car->pPhysObj, &at, &o);
    CARSetOrientation(car, &o);
    CarPhysPutOnGroundAndSetPhysData(car, 0.0f);
    if (AILine_t* l = car->ai.pCurLine) {
      const Vec4_t p{at.vx, at.vy, at.vz, 0.0f};
      AILineCalcNearestPoint(car->iCarIndex, 10, stall, l, &p);
      // The nearest-point call receives the same line record, so the exact start of the stall line
      // is written after it. In the other order the call could replace these values.
      l->loc = LineLocId_t{LineId_t{10, u8(stall)}, 0, 0.0f};
      l->afPoint[0] = at.vx;
      l->afPoint[1] = at.vy;
      l->afPoint[2] = at.vz;
      l->fOffset = 0.0f;
    }
    const f32 lap = TrackGetLapPosition(car->iCarIndex, &at);
    // Current and previous lap position are set to the same value, so the jump to the stall does
    // not look like distance driven.
    RMOSetLapPctComplete(car->iCarIndex, lap);
    RMOSetPrevLapPctComplete(car->iCarIndex, lap);
  }
  d->bOutOfRace = 1;
  car->ai.fTargetSpeed = 0.0f;
  car->ai.iMotionModel = 0;
  AISSetTargetNone(car);
  d->bPitting = 0;
}

void AISPaceCarOutStateTransition(Car_t* car) {
  if (RSGetRaceStage() == RS_STAGE_QC_PACECAR) AIStateChange(car, AI_STATE_PITDRIVING);
}
void AISPaceCarOutStateExecute(Car_t*) {}
void AISPaceCarOutStateExit(Car_t*, s32) {}

// ---- [SECTION] PaceCarPacing --------------------------------------------------------------------
void AISPaceCarPacingStateEnter(Car_t* car, s32 from) {
  // A pace car coming from PitDriving still has the motion model of the stall exit and goes back
  // to 0. From other states the lights have to be switched on here; the stall exit does that by
  // itself.
  if (from == AI_STATE_PITDRIVING) car->ai.iMotionModel = 0;
  else PaceCarTurnOnLights();
  AICarGetData(car)->bOutOfRace = 0;
}

void AISPaceCarPacingStateExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (AISTargetIsSet(car)) {
    AISAttemptTarget(car);
  } else {
    const s32 stage = flowManager.GetActiveStage(FG_RACE);
    // Line type 2 is used under yellow during the race and pace car stages; otherwise the car
    // paces on line type 0.
    if (RSGetRaceFlag() == RS_FLAG_YELLOW && (stage == FS_RACE_RACE || stage == FS_RACE_QC_PACECAR))
      AILineAttemptLineChange(car, 2, 0);
    else
      AILineAttemptLineChange(car, 0, 0);
  }
  AICarCalcTargetBezierPos(car);
  AIMDriveSetSteeringUrgency(car);
  AIMDriveCalcTargetInOut(car, 0.0f);
  AICarCalcAimPoint(car);
  const f32 v = AILineGetOptimalSpeed(&car->ai.pCurLine->loc);
  d->Speed.fLineSpeed = v;
  // The pace car runs no manoeuvre selection; avoiding traffic is limited to this cap on its
  // speed.
  car->ai.fTargetSpeed = std::fmin(v, AIMMaxRacingSpeedToAvoid(car));
}

void AISPaceCarPacingStateTransition(Car_t*) {}
void AISPaceCarPacingStateExit(Car_t*, s32) {}

// ---- [SECTION] Pace -------------------------------------------------------------------------------
namespace {
// Moves v towards a fresh random value in [-range, range] by at most 1 ft.
f32 Wander(f32 v, f32 range) {
  // From 0.5 with a fresh value of 3, the step of 2.5 is cut to 1 and the result is 1.5. Since the
  // move is towards a value inside the range, a start inside it stays inside.
  const f32 want = RangeRandF(-range, range);
  const f32 step = want - v;
  return v + (step > 1.0f ? 1.0f : (step < -1.0f ? -1.0f : step));
}

// Straight-line distance, not distance along the track. Both cars must have a physics object; the
// caller tests this.
f32 Dist(const Car_t* a, const Car_t* b) {
  const Vec4_t& p = a->pPhysObj->vPosition;
  const Vec4_t& q = b->pPhysObj->vPosition;
  const f32 dx = p.vx - q.vx, dy = p.vy - q.vy, dz = p.vz - q.vz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
}  // namespace

void AISPaceStateEnter(Car_t* car, s32) {
  AICarData_t* d = AICarGetData(car);
  AISPaceData_t* pd = AISStateData<AISPaceData_t>(car);
  const AISPaceInfo_t* r = AISPaceGetInfo(car->iCarIndex);
  car->ai.fTargetSpeed = d->Speed.fLineSpeed;
  d->fTargetInOut = r ? r->fLateralOffset : 0.0f;
  const u32 now = AISNowTicks();
  // The random start and interval give each car its own rhythm, so the field does not shift in
  // unison. The intervals are at least 60 ticks.
  pd->uLastLateral = now + u32(Rand32(300));
  pd->uLastGap = now + u32(Rand32(300));
  pd->uLateralInterval = u32(Rand32(240)) + 60;
  pd->uGapInterval = u32(Rand32(240)) + 60;
  AISSetTargetNone(car);
  if (!QCIsTransitioningToRestart()) AILineAttemptLineChange(car, 0, 0);
}

void AISPaceStateExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  AISPaceData_t* pd = AISStateData<AISPaceData_t>(car);
  const AISPaceInfo_t zero{0.0f, 0, nullptr, nullptr};
  const AISPaceInfo_t& r = AISPaceGetInfo(car->iCarIndex) ? *AISPaceGetInfo(car->iCarIndex) : zero;
  // Checked before any steering: a pitting car that has reached a pit entry line leaves the
  // formation at once, to QCPit under caution and to PitDriving otherwise.
  if (!AISIsPaceCar(car) && d->bPitting && AILineIsPitEntryLineType(AISCurLine(car).type)) {
    AIStateChange(car, RSRaceStageIsCaution() ? AI_STATE_QCPIT : AI_STATE_PITDRIVING);
    return;
  }
  const u32 now = AISNowTicks();
  if (now > pd->uLastLateral + pd->uLateralInterval) {
    pd->uLastLateral = now;
    // When the interval is over, the offset changes in about 3 of 10 cases, and the gap below in
    // about half. Otherwise the old value stays until the next interval.
    if (RangeRandF(0.0f, 1.0f) < 0.3f) pd->fLateralWander = Wander(pd->fLateralWander, 1.5625f);
  }
  if (now > pd->uLastGap + pd->uGapInterval) {
    pd->uLastGap = now;
    if (RangeRandF(0.0f, 1.0f) < 0.5f) pd->fGapWander = Wander(pd->fGapWander, 4.05f);
  }
  if (AISTargetIsSet(car)) AISAttemptTarget(car);
  else if (d->bPitting) AILineAttemptLineChange(car, 5, u8(car->iPitRow));
  AICarCalcTargetBezierPos(car);
  const s32 stage = RSGetRaceStage();
  // A weaving car is pushed out to at least 8.25 on its own side. Offset 6.25 with wander 1 makes
  // 7.25, which is raised to 8.25; on the other side the limit is -8.25.
  if (stage == RS_STAGE_ALLSTAR_SEGMENT && d->bWeaving) {
    const f32 v = r.fLateralOffset + pd->fLateralWander;
    d->fTargetInOut = r.fLateralOffset >= 0.0f ? std::fmax(v, 8.25f) : std::fmin(v, -8.25f);
  } else if (stage == RS_STAGE_ALLSTAR_RESTART || stage == RS_STAGE_ALLSTAR_SEGMENT) {
    d->fTargetInOut = r.fLateralOffset + pd->fLateralWander;
  } else if (stage == RS_STAGE_PREGREEN || stage == RS_STAGE_QC_RESTART) {
    d->fTargetInOut = 0.0f;
  } else {
    d->fTargetInOut = r.fLateralOffset;
  }
  AICarCalcAimPoint(car);
  AIManeuverUpdateSpeed(car);
  const f32 line = d->Speed.fLineSpeed;
  f32 v;
  if (r.uBeside == 0) {
    const f32 dist = r.pLeader && r.pLeader->pPhysObj && car->pPhysObj ? Dist(car, r.pLeader) : 0.0f;
    const f32 g = kGap + pd->fGapWander;
    // Ahead of a start, the car right behind the pace car drives at line speed instead of
    // regulating its gap.
    const bool paceLead = r.pLeader == CarPace && (stage == RS_STAGE_PREGREEN || stage == RS_STAGE_ALLSTAR_RESTART);
    // Half of the gap error is added to the line speed. With no wander the wanted gap is 32.4: at
    // 52.4 the car drives 10 faster, at 22.4 it drives 5 slower.
    v = !r.pLeader || paceLead ? line : line + 0.5f * (dist - g);
  } else {
    f32 e = 0.0f;
    if (r.pPartner) {
      // The lap difference is reduced to the shorter way round: 0.96 of a lap becomes -0.04, so a
      // partner just across the line is not taken for one almost a lap away. A positive value
      // means the partner is ahead.
      e = FmodExact(RMOGetCarAILap(r.pPartner->iCarIndex) - RMOGetCarAILap(car->iCarIndex), 1.0f);
      if (e > 0.5f) e -= 1.0f;
      else if (e < -0.5f) e += 1.0f;
      e *= PtkGetTrackLength();
    }
    // Before a start the car settles where the partner is 2 ahead, so it does not lead its row. At
    // other stages it aims for level, shifted by the gap wander.
    if (stage == RS_STAGE_PREGREEN || stage == RS_STAGE_ALLSTAR_RESTART) v = line + 0.5f * (e - 2.0f);
    else v = line + 0.5f * (e + pd->fGapWander);
  }
  car->ai.fTargetSpeed = std::fmin(v, AIMMaxRacingSpeedToAvoid(car));
}

void AISPaceStateTransition(Car_t* car) {
  // Pace ends when the race stage begins; a local human gets control back and other cars start
  // racing.
  if (RSGetRaceStage() != RS_STAGE_RACE) return;
  AIStateChange(car, AISIsLocalHuman(car) ? AI_STATE_PLAYERCONTROL : AI_STATE_RACE);
}

void AISPaceStateExit(Car_t*, s32) {}
