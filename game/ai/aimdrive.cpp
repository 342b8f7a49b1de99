// Drive, the default manoeuvre: keeps the car on a sensible lane (or on its
// way into the pits), gives it a lateral target inside the lane that
// respects flankers, curbs and walls, lets it wander a little so cars do not
// run nose to tail on one groove, and moves a slowed car towards an edge.
#include <cmath>
#include <cstring>

#include "game/ai/aimaneuver.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"

namespace {
// Drives a car one step in the default way: choose a lane, find the wanted offset from it, smooth
// and clamp that offset, then compute the aim point. The steps hand their results on through the
// car's line records and AI data, so the lane must be settled before the bezier position, and the
// target before the aim point. The single-car and the list entry run the same helpers; the list
// entry finishes one stage for the whole group before starting the next. In/out values grow
// towards the outside, so the lower limit is the inside one.
constexpr f32 kEdgeMargin = 4.6875f;  // three quarters of a car width

f32 CurInOut(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->fOffset : 0.0f; }
f32 RefInOut(const Car_t* c) { return c->ai.pRefLine ? c->ai.pRefLine->fOffset : 0.0f; }
s32 CurType(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->loc.line.type : AI_LINE_NONE; }
s32 CurIndex(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->loc.line.index : 0; }

// The Race state's hold-off: no line changes before its entry time.
bool LineChangeHeldOff(const Car_t* car) {
  // The start of the state data is read as a time only in the Race state, so this test has to come
  // before the copy.
  if (RMOGetCarState(car->iCarIndex) != AI_STATE_RACE) return false;
  u32 until = 0;
  std::memcpy(&until, AICarGetData(car)->StateData.aData, sizeof until);
  return TIMEGetTime() < until;
}

void ChangeIfMerging(Car_t* car, s32 w) {
  PtkTrackSectionInfo_t info{};
  RMOGetCarTrackSectionInfo(car->iCarIndex, &info);
  const s32 cur = CurIndex(car);
  bool merge = false;
  // Section 0 and sections 1 and 2 use different merge queries. For any other section the answer
  // stays false and the car keeps its lane.
  if (info.section == 1 || info.section == 2) merge = AILDoFastLinesMergeInTurn(info.section, cur, w) != 0;
  else if (info.section == 0) merge = AILDoFastLinesMerge(&info, cur, w) != 0;
  if (merge) AILineAttemptLineChange(car, 1, u8(w));
}

void _AIMDriveSelectLine(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  const s32 i = car->iCarIndex;
  const s32 state = RMOGetCarState(i);
  if (state == AI_STATE_PITDRIVING || LineChangeHeldOff(car)) return;
  const u8 room = AIMNeedToMakeRoom(car, AIM_DRIVE);
  // A line request standing on the car outranks the damage and pit choices below, and it is
  // attempted again on each call that gets this far.
  if (car->ai.iLineType != AI_LINE_NONE) {
    AILineAttemptLineChange(car, car->ai.iLineType, car->ai.uLineSubIndex);
    return;
  }
  const u8 road = u8(car->iPitRow);
  if (!d->bPitting) {
    // On a fast line with no one to make room for, the car changes only where the lanes merge. Off
    // the fast lines, or when room is needed, it attempts the change at once.
    if (CurType(car) == 1 && room == 0) AIMDriveDefaultLineSelection(car);
    else AILineAttemptLineChange(car, 1, u8(AISSelectFastLine(car)));
    return;
  }
  if (AICarIsSeriouslyDamaged(car)) {
    const CarDamage_t* dm = car->pDamage;
    // Mild damage needs an engine value strictly between 0.1 and 1.0 and the other parts whole.
    // Such a car first goes to the fast line for pitting and asks for a type 4 line only once it
    // has settled there; a worse one asks for type 4 directly.
    const bool mild = dm && dm->fEngine < 1.0f && dm->fEngine > 0.1f && dm->fRadiator == 1.0f && dm->uFuelCell != 0 &&
                      dm->uTireFlags == 0;
    if (mild) {
      if (CurType(car) == 2 || CurType(car) == 4) return;
      const s32 k = AISSelectFastLineForPitting(car);
      if (CurType(car) != 1 || CurIndex(car) != k) AILineSetCarOnLine(car, 1, u8(k));
      else if (AILineIsCarOnLine(i, 1.0f, 10.0f)) AILineAttemptLineChange(car, 4, road);
    } else if (CurType(car) != 4) {
      AILineAttemptLineChange(car, 4, road);
    }
    return;
  }
  if (CurType(car) == 3) return;
  const s32 k = AISSelectFastLineForPitting(car);
  PtkTrackSectionInfo_t info{};
  RMOGetCarTrackSectionInfo(i, &info);
  // The car lines up for the pits only past half a lap and in section 0. Before that it keeps
  // driving normally, changing where lanes merge.
  if (RMOGetLapPctComplete(i) <= 0.5f || info.section != 0) {
    AIMDriveDefaultLineSelection(car);
    return;
  }
  if (CurType(car) != 1 || CurIndex(car) != k) AILineSetCarOnLine(car, 1, u8(k));
  AILineAttemptLineChange(car, 3, road);
}

// The optimum offset of step 3/4: 0 unless the car must get out of the way.
f32 Optimum(Car_t* car, bool pitLine) {
  f32 opt = _AIMDriveCalcOptimumTargetInOut(car);
  // Zero means there is no need to get out of the way, which leaves room for the random wander.
  // Pit lines get no wander.
  if (opt == 0.0f && !pitLine) {
    AIManeuverComputeRandomLineOffset(car);
    opt = AICarGetData(car)->fManeuverTime1;
  }
  return opt;
}
}  // namespace

s32 AIMDriveManeuverEval(Car_t* car, AIManeuver_t* m) {
  AIManeuverDataInit(m);
  m->eManeuver = AIM_DRIVE;
  m->afData[0] = f32(RMOTrafficGetNumInsideFlankers(car->iCarIndex));
  m->afData[1] = f32(RMOTrafficGetNumOutsideFlankers(car->iCarIndex));
  return 1;
}

void AIMDriveSetSteeringUrgency(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (d) d->uLateralShiftClass = d->bRegainControl ? 4 : 0;
}

void AIMDriveDefaultLineSelection(Car_t* car) { ChangeIfMerging(car, AISSelectFastLine(car)); }

// Gives a nonzero offset only to a slow car that has a nonzero driver control or is regaining
// control. With a wanted speed of 100, 90 counts as fast enough and 89 as slow; without physics
// the speed counts as 0. The regain flag is dropped here, once speed, yaw and line position are
// all in order again.
f32 _AIMDriveCalcOptimumTargetInOut(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  const s32 i = car->iCarIndex;
  const f32 want = car->ai.fTargetSpeed;
  if ((RMOGetDriverControl(i) == 0 && !d->bRegainControl) || want <= 0.0f) return 0.0f;
  const f32 speed = car->pPhysics ? car->pPhysics->fSpeed : 0.0f;
  if (speed >= 0.9f * want) {
    if (AICarYawIsStable(car) && AILineIsCarOnLine(i, 1.0f, 10.0f)) d->bRegainControl = 0;
    return 0.0f;
  }
  const bool in = RMOTrafficGetInsideFlank(i) != nullptr;
  const bool out = RMOTrafficGetOutsideFlank(i) != nullptr;
  const f32 outside = d->fOutsideCurbInOut + AIM_HALF_WIDTH + kEdgeMargin;
  const f32 inside = d->fInsideCurbInOut - AIM_HALF_WIDTH - kEdgeMargin;
  f32 opt;
  if (in && out) return 0.0f;
  // A flanker on one side sends the car to the other. With none, it goes to the side its reference
  // offset already lies on, and an offset of exactly 0 counts as inside.
  if (in) opt = outside;
  else if (out) opt = inside;
  else opt = RefInOut(car) > 0.0f ? outside : inside;
  const f32 lo = d->fInsideApronInOut + kEdgeMargin, hi = d->fOutsideApronInOut - kEdgeMargin;
  return opt < lo ? lo : (opt > hi ? hi : opt);
}

void AIMDriveCalcTargetInOut(Car_t* car, f32 opt) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  const s32 i = car->iCarIndex;
  d->uLateralShiftClass = 1;
  if (RSGetRaceType() == 1 || LineChangeHeldOff(car)) {
    d->fTargetInOut = 0.0f;
    AIManeuverLimitTargetInOut(car);
    return;
  }
  const f32 delta = CurInOut(car) - RefInOut(car);
  // The limits work on opt less delta, and delta is added back at the end, so an offset that meets
  // no limit comes out as opt. With opt 0 and delta 2, t starts at -2 and the target is 0.
  f32 t = opt - delta;
  const f32 iF = RMOTrafficGetInsideFlankInOut(i), oF = RMOTrafficGetOutsideFlankInOut(i);
  const f32 cLo = RMOGetCarInnerCurbInOut(i) + AIM_HALF_WIDTH, cHi = RMOGetCarOuterCurbInOut(i) - AIM_HALF_WIDTH;
  const f32 wLo = car->ai.afRefInOuts[2] + AIM_HALF_WIDTH + kEdgeMargin;
  const f32 wHi = car->ai.afRefInOuts[3] - AIM_HALF_WIDTH - kEdgeMargin;
  // 12.5 is two car widths: with that much between the flankers the target keeps one width from
  // each. With less it takes the middle, so flanks at -4 and 6 give 1. Crossed flank values leave
  // no gap to split, hence the reference offset.
  if (oF - iF >= 12.5f) {
    t = std::fmin(t, oF - 6.25f);
    t = std::fmax(t, iF + 6.25f);
  } else if (oF < iF) {
    t = RefInOut(car);
  } else {
    t = iF + (oF - iF) * 0.5f;
  }
  const s32 type = CurType(car);
  if (!AILineIsPitLineType(type)) {
    const f32 ref = RefInOut(car);
    if (!d->bRegainControl && d->CurManeuver.eManeuver != AIM_AVOID) {
      // The half widths cancel, so the test asks whether the reference offset is on the road side
      // of the curb. A car whose reference already lies beyond the curb is not pulled back by this
      // limit.
      if (ref + AIM_HALF_WIDTH >= cLo && t < cLo) {
        t = cLo;
        d->uLateralShiftClass = 2;
      }
      if (ref - AIM_HALF_WIDTH <= cHi && t > cHi) {
        t = cHi;
        d->uLateralShiftClass = 2;
      }
    }
    // The walls are applied after the curbs, so where both limits bite the wall has the last word.
    if (type != 2) {
      if (t < wLo) {
        t = wLo;
        d->uLateralShiftClass = 2;
      } else if (t > wHi) {
        t = wHi;
        d->uLateralShiftClass = 2;
      }
    }
  }
  d->fTargetInOut = t + delta;
}

void AIMDriveManeuverExecute(Car_t* car) {
  _AIMDriveSelectLine(car);
  AICarCalcTargetBezierPos(car);
  const bool pit = AILineIsPitLineType(CurType(car));
  f32 opt = Optimum(car, pit);
  opt = AIMSmoothOptimumInOut(car, opt);
  AIMDriveCalcTargetInOut(car, opt);
  AICarCalcAimPoint(car);
}

void AIMDriveManeuverExecuteMulti(Car_t* const* list) {
  // Every car chooses its lane before any of them computes a target.
  f32 opt[AIM_BUCKET_SIZE] = {};
  s32 n = 0;
  while (n < AIM_BUCKET_SIZE && list[n]) ++n;
  for (s32 k = 0; k < n; ++k) _AIMDriveSelectLine(list[k]);
  for (s32 k = 0; k < n; ++k) AICarCalcTargetBezierPos(list[k]);
  for (s32 k = 0; k < n; ++k) opt[k] = Optimum(list[k], AILineIsPitLineType(CurType(list[k])));
  for (s32 k = 0; k < n; ++k) AIMDriveCalcTargetInOut(list[k], AIMSmoothOptimumInOut(list[k], opt[k]));
  for (s32 k = 0; k < n; ++k) AICarCalcAimPoint(list[k]);
}
