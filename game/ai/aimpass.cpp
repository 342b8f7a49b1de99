// Pass: overtaking the car ahead. The evaluation finds a target among the
// cars just ahead, lets ten rules close the inside, the outside or both, and
// picks a side; the execution puts the car on the lane for that side and
// steers it beside the target.
//
// Record: iTargetCar the target, afData[0] the side (1 inside, 2 outside),
// afData[1] the target's edge on that side.
#include <cmath>

#include "game/ai/aiservices.h"
#include "game/ai/aim_local.h"
#include "game/ai/aimneeds.h"
#include "game/race/racestate.h"

using namespace aim;

namespace {
// Finds a car worth overtaking, chooses a side and steers past it. The evaluation walks the cars
// ahead, starts with both sides permitted, and lets the target search and then the rules take
// sides away; it writes the record only when a side is left. The execution relies on that record
// for target, side and edge, so it does nothing without a valid target. It also stamps the time of
// the pass, which a later evaluation reads to space out new attempts.
constexpr u32 kInside = 1, kOutside = 2;

struct AIMPPermit_t {
  u8 bInside;
  u8 bOutside;
};

// The amount by which the handicap speed lies below the line speed, or 0 without AI data. The
// target checks and the flanker rule compare it between two cars to judge which is held back more.
f32 LineSpeedMargin(const Car_t* c) {
  const AICarData_t* d = AICarGetData(c);
  return d ? d->Speed.fLineSpeed - d->Speed.fHandicapSpeed : 0.0f;
}

f32 _AIMPGetDesiredCurbClearance(const Car_t* car) {
  f32 q = AICarGetData(car)->fDrvAggression;
  q = q < 0.5f ? 0.5f : (q > 1.0f ? 1.0f : q);
  // Maps aggression 0.5 to 1.0 onto a clearance of a quarter to a half car width. An aggression of
  // 0.75 gives 2.34375, and values below 0.5 count as 0.5.
  return 1.5625f + (q - 0.5f) * (3.125f - 1.5625f) / 0.5f;
}

// ---- rules ----
void _AIMPRegainingControlRule(Car_t* car, Car_t*, AIMPPermit_t* p) {
  if (AICarGetData(car)->bRegainControl) p->bInside = p->bOutside = 0;
}
void _AIMPStartRestartRule(Car_t* car, Car_t*, AIMPPermit_t* p) {
  const s32 i = car->iCarIndex;
  if (RMOGetCarAILap(i) <= 1.0f || LineChangeHeldOff(car) || RMOGetCarLastCautionLap(i) == RMOGetLapNum(i))
    p->bInside = p->bOutside = 0;
}
void _AIMPPittingRule(Car_t* car, Car_t*, AIMPPermit_t* p) {
  if (AICarGetData(car)->bPitting) p->bInside = p->bOutside = 0;
}
void _AIMPLocationRule(Car_t* car, Car_t* t, AIMPPermit_t* p) {
  const s32 i = car->iCarIndex;
  const bool ok = CurType(car) == 1 && RMOGetCarInExtent(i) >= RMOGetCarInnerCurbInOut(i) &&
                  RMOGetCarOutExtent(i) <= RMOGetCarOuterCurbInOut(i) && RMOGetCarIsOnRoad(t->iCarIndex);
  if (!ok) p->bInside = p->bOutside = 0;
}
void _AIMPAntiScissoringRule(Car_t* car, Car_t* t, AIMPPermit_t* p) {
  // A car already wholly to one side of the target may not cross behind it to pass on the other.
  // If its reference offset lies between the target's edges, both sides stay open.
  const f32 r = RefInOut(car);
  if (r >= RMOGetCarOutExtent(t->iCarIndex)) p->bInside = 0;
  else if (r <= RMOGetCarInExtent(t->iCarIndex)) p->bOutside = 0;
}
void _AIMPStartPassRule(Car_t* car, Car_t* t, AIMPPermit_t* p) {
  const AICarData_t* d = AICarGetData(car);
  // A pass already under way on the same target is exempt from the wait; otherwise its own fresh
  // time stamp would end it after one step.
  if (d->PrevManeuver.eManeuver == AIM_PASS && d->PrevManeuver.iTargetCar == t->iCarIndex) return;
  // With a modifier of 1 the wait runs from 4 at full aggression to 8 at none, and an aggression
  // of 0.5 gives 6.
  const f32 wait = (4.0f + 4.0f * (1.0f - d->fDrvAggression)) * AI_Globals.fPassingModifier;
  if (Now() - GetStatic(car).fLastPassTime < wait) p->bInside = p->bOutside = 0;
}
void _AIMPTargetToCurbDistanceRule(Car_t* car, Car_t* t, AIMPPermit_t* p) {
  const s32 j = t->iCarIndex;
  // Room for one car width plus the clearance on both sides of it: 9.375 for a cautious driver,
  // 12.5 for the most aggressive.
  const f32 need = 2.0f * _AIMPGetDesiredCurbClearance(car) + 6.25f;
  if (RMOGetCarInExtent(j) < RMOGetCarInnerCurbInOut(j) + need) p->bInside = 0;
  if (RMOGetCarOutExtent(j) > RMOGetCarOuterCurbInOut(j) - need) p->bOutside = 0;
}
void _AIMPElbowRoomRule(Car_t* car, Car_t* t, AIMPPermit_t* p) {
  const s32 i = car->iCarIndex, j = t->iCarIndex;
  // The gap between the target's edge and the flank on that side must hold two car widths, one for
  // the passer and one to spare.
  if (RMOGetCarInExtent(j) - 6.25f < RMOTrafficGetInsideFlankInOut(i) + 6.25f) p->bInside = 0;
  if (RMOTrafficGetOutsideFlankInOut(i) - 6.25f < RMOGetCarOutExtent(j) + 6.25f) p->bOutside = 0;
}
void _AIMPFlankerSpeedRule(Car_t*, Car_t* t, AIMPPermit_t* p) {
  for (const bool inside : {true, false}) {
    const Car_t* f = inside ? RMOTrafficGetRearInsideFlanker(t->iCarIndex) : RMOTrafficGetRearOutsideFlanker(t->iCarIndex);
    if (!f || !RMOGetCarIsOnRoad(f->iCarIndex)) continue;
    // The side is closed only if the target beats the rear flanker both in margin and in present
    // speed, since that flanker would then stay in the way.
    if (LineSpeedMargin(t) > LineSpeedMargin(f) && TrackSpeed(t) > TrackSpeed(f)) {
      if (inside) p->bInside = 0;
      else p->bOutside = 0;
    }
  }
}
void _AIMPYellowFlagRule(Car_t*, Car_t*, AIMPPermit_t* p) {
  if (Yellow()) p->bInside = p->bOutside = 0;
}

using Rule = void (*)(Car_t*, Car_t*, AIMPPermit_t*);
// Rules only clear permits and none reads what another left, so their order changes how soon the
// evaluation gives up, not its result.
constexpr Rule _AIMP_aRules[10] = {
    _AIMPRegainingControlRule, _AIMPStartRestartRule,        _AIMPPittingRule,    _AIMPLocationRule,
    _AIMPAntiScissoringRule,   _AIMPStartPassRule,           _AIMPTargetToCurbDistanceRule,
    _AIMPElbowRoomRule,        _AIMPFlankerSpeedRule,        _AIMPYellowFlagRule,
};

// Whether other may be passed; inRange tells whether it lies within reach.
bool _AIMPIsValidTarget(const Car_t* car, const Car_t* other, bool followUp, bool* inRange) {
  const s32 i = car->iCarIndex, j = other->iCarIndex;
  const AIManeuver_t& prev = AICarGetData(car)->PrevManeuver;
  const bool continuing = prev.eManeuver == AIM_PASS && prev.iTargetCar == j;
  // A pass under way keeps its target out to 48.6 feet although a new one needs 32.4, so it does
  // not flicker on and off at the limit. Looking past another passing car extends both distances.
  const f32 limit = continuing ? (followUp ? 81.0f : 48.6f) : (followUp ? 76.95f : 32.4f);
  const f32 dist = FeetAhead(car, other);
  *inRange = dist <= limit && dist > 0.0f;
  // The range has already been reported at this point, so the search can step over a pace car or a
  // car in the pits and still look at the next one.
  if (IsPace(other) || RMOGetCarIsInPits(i) != RMOGetCarIsInPits(j)) return false;
  if (!*inRange) return false;
  if (!IsHuman(other)) {
    // A computer car on a type 2 line counts only if one of its edges falls within the passer's
    // flank corridor, widened by half a car. On other lines it must be in error, no more than 0.6
    // faster than the passer, or have at least the passer's margin. Human targets skip these
    // tests.
    if (CurType(other) == 2) {
      const f32 lo = RMOTrafficGetInsideFlankInOut(i) - AIM_HALF_WIDTH;
      const f32 hi = RMOTrafficGetOutsideFlankInOut(i) + AIM_HALF_WIDTH;
      const f32 o = RMOGetCarOutExtent(j), n = RMOGetCarInExtent(j);
      if (!((o >= lo && o <= hi) || (n >= lo && n <= hi))) return false;
    } else if (!(AIErrorIsActive(other) || TrackSpeed(car) >= TrackSpeed(other) - 0.6f ||
                 LineSpeedMargin(other) >= LineSpeedMargin(car))) {
      return false;
    }
  }
  return !RMOTrafficIsCarOnFlank(i, j);
}

Car_t* _AIMPGetTarget(Car_t* car, AIMPPermit_t* permit) {
  Car_t* target = nullptr;
  Car_t* c = RMOTrafficGetCarAhead(car->iCarIndex);
  for (s32 n = 0; c && c != car && n < RMO_MAX_CARS; ++n, c = RMOTrafficGetCarAhead(c->iCarIndex)) {
    bool inRange = false;
    if (_AIMPIsValidTarget(car, c, false, &inRange)) {
      target = c;
      break;
    }
    // The walk ends at the first car out of reach, while a car in reach but unsuitable is stepped
    // over.
    if (!inRange) return nullptr;
  }
  if (!target) return nullptr;
  const AICarData_t* td = AICarGetData(target);
  if (IsHuman(target) || !td || td->CurManeuver.eManeuver != AIM_PASS) return target;
  // If the target is itself passing a computer car, try to pass that one too, behind the target
  // and on the same side. The other side is closed before the rules run, so they can only confirm
  // this side or refuse the pass.
  Car_t* t2 = TargetOf(td->CurManeuver);
  if (!t2 || t2 == car || IsHuman(t2)) return target;
  const AICarData_t* d2 = AICarGetData(t2);
  bool inRange = false;
  if (d2 && d2->CurManeuver.eManeuver != AIM_PASS && _AIMPIsValidTarget(car, t2, true, &inRange)) {
    if (u32(td->CurManeuver.afData[0]) == kOutside) permit->bInside = 0;
    else permit->bOutside = 0;
    return t2;
  }
  return target;
}

void _AIMPSetData(AIManeuver_t* m, const Car_t* target, u32 side) {
  m->eManeuver = AIM_PASS;
  m->iTargetCar = target->iCarIndex;
  m->afData[0] = f32(side);
  m->afData[1] = side == kInside ? RMOGetCarInExtent(target->iCarIndex) : RMOGetCarOutExtent(target->iCarIndex);
}

// Looks up the lane beside the target's: for a target on lane 2 that is 1 inside and 2 outside.
// With two lanes or fewer the side alone decides, and an index outside the table gives lane 0.
u8 LaneForComputer(u32 side, s32 j) {
  static constexpr u8 kIn[6] = {1, 3, 1, 3, 3, 4}, kOut[6] = {2, 2, 2, 4, 5, 5};
  if (AI_Globals.uNumFastLanes <= 2) return side == kInside ? 1 : 2;
  if (j < 0 || j > 5) return 0;
  return side == kInside ? kIn[j] : kOut[j];
}

u8 LaneForPlayer(u32 side, const Car_t* target) {
  const u32 N = AI_Globals.uNumFastLanes;
  const s32 j = target->iCarIndex;
  // Counts the cars abreast, the target included, up to the number of lanes. With five lanes, a
  // target with one flanker gives 2, hence lane 3 inside or 5 outside; four abreast give lane 0.
  u32 n = RMOTrafficGetNumInsideFlankers(j) + RMOTrafficGetNumOutsideFlankers(j) + 1;
  if (n > N) n = N;
  if (N <= 2 || n == 1) return side == kInside ? 1 : 2;
  if (n == 2 || n == 3) return side == kInside ? 3 : 5;
  return 0;
}
}  // namespace

s32 AIMPassManeuverEval(Car_t* car, AIManeuver_t* m) {
  AICarData_t* d = AICarGetData(car);
  if (!d || RMOGetCarIsInPits(car->iCarIndex) || d->bPitting) return 0;
  AIMPPermit_t permit{1, 1};
  Car_t* target = _AIMPGetTarget(car, &permit);
  if (!target) return 0;
  for (Rule rule : _AIMP_aRules) {
    rule(car, target, &permit);
    if (!permit.bInside && !permit.bOutside) return 0;
  }
  u32 side;
  bool first;
  // The preferred side is the inside, or the outside on a clockwise track; the other is taken only
  // when the rules closed the preferred one. At least one is open here, as the loop returns
  // otherwise.
  if (!TrackIsClockwise()) {
    side = permit.bInside ? kInside : kOutside;
    first = permit.bInside != 0;
  } else {
    side = permit.bOutside ? kOutside : kInside;
    first = permit.bOutside != 0;
  }
  _AIMPSetData(m, target, side);
  // The call is made only when the previous manoeuvre was not a pass, so a pass carried on from
  // step to step is not announced again here.
  if (d->PrevManeuver.eManeuver != AIM_PASS && IsLocalHuman(target) && !Yellow()) {
    u32 flags = 0x104;
    if (TrackGetTrackType() != 3) flags |= side == kInside ? 0x22 : 0x11;
    flags |= first ? 0x40 : 0x80;
    const f32 ahead = RMOGetAmtRaceCompleted(car->iCarIndex) - RMOGetAmtRaceCompleted(target->iCarIndex);
    if (car == CarLeader && ahead > 0.9f && ahead < 2.0f) NSpeechPlayGainer(car, target, 1, flags);
    else if (ahead < 0.9f) NSpeechPlayGainer(car, target, 2, flags);
  }
  return 1;
}

namespace {
// A computer car on a fast line is passed on the lane beside its own; any
// other car (a player's, or a computer car off the fast lines, such as a
// damaged one crawling on the slow line) on the lane for passing a player,
// which may run where that car is, so the passer keeps off its edge.
bool PassedOnComputerLane(const Car_t* target) { return target->cPlayerIndex == CAR_PLAYER_AI && CurType(target) == 1; }

void _AIMPSelectLine(Car_t* car, Car_t* target, u32 side) {
  const u8 lane = PassedOnComputerLane(target) ? LaneForComputer(side, CurIndex(target)) : LaneForPlayer(side, target);
  AILineSetCarOnLine(car, 1, lane);
}

void _AIMPSteering(Car_t* car, Car_t* target, u32 side) {
  const AICarData_t* d = AICarGetData(car);
  AICarCalcTargetBezierPos(car);
  f32 opt;
  if (!PassedOnComputerLane(target) && car->ai.pCurLine) {
    const LineLocId_t& at = car->ai.pCurLine->loc;
    // The smoothed offset is measured from the lane, so the lane's own in/out is taken off the
    // target's edge. Inside with edge 10 and lane 5, the raw offset is 10 - 6.25 - 5 = -1.25. With
    // the lane at 2 it is 1.75, and the limit at 0 keeps the car from being steered back towards
    // the target.
    const f32 L = PtkGetLineInOut(at.line.type, at.line.index, at.segment, at.t);
    const f32 edge = d->CurManeuver.afData[1];
    if (side == kInside) opt = std::fmin(AIMSmoothOptimumInOut(car, edge - 6.25f - L), 0.0f);
    else opt = std::fmax(AIMSmoothOptimumInOut(car, edge + 6.25f - L), 0.0f);
  } else {
    opt = AIMSmoothOptimumInOut(car, 0.0f);
  }
  AIMDriveCalcTargetInOut(car, opt);
  AICarCalcAimPoint(car);
}
}  // namespace

void AIMPassManeuverExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  Car_t* target = d ? TargetOf(d->CurManeuver) : nullptr;
  if (!target) return;
  const u32 side = u32(d->CurManeuver.afData[0]);
  _AIMPSelectLine(car, target, side);
  _AIMPSteering(car, target, side);
  if (car == CarLeader && IsLocalHuman(target) && !Yellow() &&
      RMOGetAmtRaceCompleted(car->iCarIndex) - RMOGetAmtRaceCompleted(target->iCarIndex) > 0.9f)
    NSpeechPlayGainer(car, target, 1, 0x104);
  // The stamp is renewed on each executed step, so the wait for a new target counts from the end
  // of a pass, not from its start. The copy has to be put back for the new time to count.
  Static_t s = GetStatic(car);
  s.fLastPassTime = Now();
  PutStatic(car, s);
}
