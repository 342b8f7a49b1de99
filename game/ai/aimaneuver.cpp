// Manoeuvre framework: the table of manoeuvres and their priority, the
// choice of one manoeuvre per car and decision update, the dispatch of the
// executions, and the services the manoeuvres and several states share.
//
// [SECTION] Records and table
// [SECTION] Selection and execution
// [SECTION] Box tests
// [SECTION] Lateral target services
#include <cmath>
#include <cstring>

#include "game/ai/aimaneuver.h"
#include "game/ai/aiservices.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/physobj.h"

// ---- [SECTION] Records and table ----------------------------------------------------------
void AIManeuverDataInit(AIManeuver_t* m) {
  if (!m) return;
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->eManeuver = -1;
  m->iTargetCar = -1;
}

void AIManeuverStaticDataInit(AIManeuverStaticT* m) {
  if (m) std::memset(static_cast<void*>(m), 0, sizeof *m);
}

// Indexed directly by manoeuvre number, so each row must stand at the place of its own number. A
// new manoeuvre also needs a place in maneuverOrder to be chosen.
const AIManeuverTableRow_t AI_ManeuverTable[AIM_NUM_MANEUVERS] = {
    {AIM_DRIVE, &AIMDriveManeuverEval, &AIMDriveManeuverExecute},
    {AIM_PIT, &AIMPitManeuverEval, &AIMPitManeuverExecute},
    {AIM_PASS, &AIMPassManeuverEval, &AIMPassManeuverExecute},
    {AIM_MOVEASIDE, &AIMMoveAsideManeuverEval, &AIMMoveAsideManeuverExecute},
    {AIM_SIDESWIPE, &AIMSideSwipeManeuverEval, &AIMSideSwipeManeuverExecute},
    {AIM_REAREND, &AIMRearEndManeuverEval, &AIMRearEndManeuverExecute},
    {AIM_QUARTERPANEL, &AIMQuarterPanelManeuverEval, &AIMQuarterPanelManeuverExecute},
    {AIM_BLOCK, &AIMBlockManeuverEval, &AIMBlockManeuverExecute},
    {AIM_AVOID, &AIMAvoidManeuverEval, &AIMAvoidManeuverExecute},
    {AIM_RECOVER, &AIMRecoverManeuverEval, &AIMRecoverManeuverExecute},
    {AIM_TURNAROUND, &AIMTurnAroundManeuverEval, &AIMTurnAroundManeuverExecute},
    {AIM_STOPORDIE, &AIMStopOrDieManeuverEval, &AIMStopOrDieManeuverExecute},
    {AIM_SCENARIOHIGH, &AIMScenarioHighEval, &AIMScenarioHighExecute},
    {AIM_SCENARIOLOW, &AIMScenarioLowEval, &AIMScenarioLowExecute},
};

// Asked from first to last. AIM_PIT is not listed, so this selection does not pick it, and the
// place left over holds the -1 that ends the loop.
const s32 maneuverOrder[AIM_NUM_MANEUVERS] = {
    AIM_SCENARIOHIGH, AIM_STOPORDIE, AIM_TURNAROUND, AIM_RECOVER, AIM_AVOID, AIM_SCENARIOLOW, AIM_BLOCK,
    AIM_QUARTERPANEL, AIM_REAREND,   AIM_SIDESWIPE,  AIM_MOVEASIDE, AIM_PASS, AIM_DRIVE,     -1,
};

// ---- [SECTION] Selection and execution ------------------------------------------------------
void _AISRaceSelectManeuver(Car_t* const* row, AIMBuckets_t& buckets) {
  Car_t* work[AIM_BUCKET_SIZE] = {};
  s32 n = 0;
  // Works on a copy, so the caller's row stays whole. One slot is left free: even if all cars
  // choose the same manoeuvre, its bucket still ends with a null.
  for (s32 k = 0; row && row[k] && n < AIM_BUCKET_SIZE - 1; ++k) work[n++] = row[k];
  // All cars hand on their last manoeuvre and examine their targets before the first evaluation,
  // so evaluations can compare with PrevManeuver. Each car must have AI data.
  for (s32 k = 0; k < n; ++k) {
    AICarData_t* d = AICarGetData(work[k]);
    d->PrevManeuver = d->CurManeuver;
    AIMBExaminePotentialTargets(work[k]);
  }
  // A manoeuvre is offered to all cars still free before the next one down is tried. A car leaves
  // the list with its first yes, so it gets at most one.
  for (s32 o = 0; maneuverOrder[o] >= 0; ++o) {
    const s32 m = maneuverOrder[o];
    for (s32 k = 0; k < n;) {
      Car_t* car = work[k];
      AIManeuver_t scratch;
      AIManeuverDataInit(&scratch);
      // Cars of controller kind 2 are passed over and end in no bucket. So does a car that every
      // evaluation refuses; both keep the CurManeuver they came with.
      if (car->iControllerKind == 2 || !AI_ManeuverTable[m].pEval(car, &scratch)) {
        ++k;
        continue;
      }
      Car_t** bucket = buckets[m];
      s32 at = 0;
      while (bucket[at]) ++at;
      bucket[at] = car;
      AICarData_t* d = AICarGetData(car);
      scratch.eManeuver = m;
      d->CurManeuver = scratch;
      if (m != AIM_DRIVE) d->bRegainControl = 0;
      // Closes the gap and keeps the order. k does not move: with A, B, C and B taken at k = 1, C
      // slides to place 1 and is tested next.
      for (s32 j = k; j < n - 1; ++j) work[j] = work[j + 1];
      work[--n] = nullptr;
    }
  }
}

void AICarExecuteManeuverMulti(AIMBuckets_t& buckets) {
  for (s32 m = 0; m < AIM_NUM_MANEUVERS; ++m) {
    Car_t* const* row = buckets[m];
    if (!row[0]) continue;
    if (m == AIM_DRIVE) {
      AIMDriveManeuverExecuteMulti(row);
    } else if (m == AIM_AVOID) {
      AIMAvoidManeuverExecuteMulti(row);
    } else {
      for (s32 k = 0; k < AIM_BUCKET_SIZE && row[k]; ++k) AI_ManeuverTable[m].pExecute(row[k]);
    }
  }
}

void AICarExecuteManeuver(Car_t* car) {
  const AICarData_t* d = AICarGetData(car);
  if (!d) return;
  const s32 m = d->CurManeuver.eManeuver;
  if (m >= 0 && m < AIM_NUM_MANEUVERS) AI_ManeuverTable[m].pExecute(car);
}

void AISRaceStateExecute(Car_t* const* row) {
  AIMBuckets_t buckets;
  // The buckets must start as nulls, since the first null marks both the next free slot and the
  // end. Pit decisions are made for the whole row before any manoeuvre is selected.
  std::memset(static_cast<void*>(buckets), 0, sizeof buckets);
  for (s32 k = 0; row && k < AIM_BUCKET_SIZE && row[k]; ++k) AIPDMakePitDecision(row[k]);
  _AISRaceSelectManeuver(row, buckets);
  AICarExecuteManeuverMulti(buckets);
}

// ---- [SECTION] Box tests -------------------------------------------------------------------------
namespace {
f32 PlaneValue(const Vec4_t* plane, const Vec4_t& p) {
  return plane->vx * p.vx + plane->vy * p.vy + plane->vz * p.vz + plane->vw;
}
// A plane with the normal through the point, shifted along the normal.
Vec4_t PlaneThrough(const Vec4_t& normal, const Vec4_t& at, f32 shift) {
  // Makes the plane's value at the point -shift, so a unit normal puts the plane that far along
  // it: with normal +x, a point at x = 10 and shift 3, d is -13 and the value is 0 at x = 13.
  const f32 d = -(normal.vx * at.vx + normal.vy * at.vy + normal.vz * at.vz) - shift;
  return Vec4_t{normal.vx, normal.vy, normal.vz, d};
}
}  // namespace

u8 AIManeuverDoesBBoxBreakPlane(const Car_t* car, const Vec4_t* plane, u8 sidesOnly) {
  if (!car || !car->pBB || !plane) return 0;
  // Pairs of box corners, each pair one edge. sidesOnly skips the first two. An edge is cut only
  // if its ends lie strictly on opposite sides of the plane.
  static constexpr s32 kEdges[4][2] = {{5, 7}, {3, 1}, {7, 3}, {1, 5}};
  for (s32 e = sidesOnly ? 2 : 0; e < 4; ++e) {
    const f32 a = PlaneValue(plane, car->pBB->aCorners[kEdges[e][0]]);
    const f32 b = PlaneValue(plane, car->pBB->aCorners[kEdges[e][1]]);
    if ((a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f)) return 1;
  }
  return 0;
}

u8 AIManeuverIsCarBlocked(const Car_t* car, const Car_t* other) {
  if (!car || !other || !car->pPhysObj || !other->pPhysObj) return 0;
  const PhysObj_t& b = *car->pPhysObj;
  // Two planes along the car, half a width to each side: the other's box must cut one of them to
  // count. The result is then 1 if its centre lies on the positive side of the Y axis, else 2.
  const Vec4_t left = PlaneThrough(b.vXAxis, b.vPosition, AIM_HALF_WIDTH);
  const Vec4_t right = PlaneThrough(b.vXAxis, b.vPosition, -AIM_HALF_WIDTH);
  if (!AIManeuverDoesBBoxBreakPlane(other, &left, 0) && !AIManeuverDoesBBoxBreakPlane(other, &right, 0)) return 0;
  const Vec4_t front = PlaneThrough(b.vYAxis, b.vPosition, 0.0f);
  return PlaneValue(&front, other->pPhysObj->vPosition) <= 0.0f ? 2 : 1;
}

u8 AIManeuverIsCarFlanked(const Car_t* car, const Car_t* other) {
  if (!car || !other || !car->pPhysObj || !other->pPhysObj) return 0;
  const PhysObj_t& b = *car->pPhysObj;
  // Cross planes through the middle and half a car length to either end; the other's box must cut
  // one. The answer then tells its side: 8 if its centre is towards positive X, else 4.
  const Vec4_t planes[3] = {PlaneThrough(b.vYAxis, b.vPosition, 0.0f),
                            PlaneThrough(b.vYAxis, b.vPosition, AIM_CAR_LENGTH * 0.5f),
                            PlaneThrough(b.vYAxis, b.vPosition, -AIM_CAR_LENGTH * 0.5f)};
  bool broken = false;
  for (const Vec4_t& p : planes) broken = broken || AIManeuverDoesBBoxBreakPlane(other, &p, 1);
  if (!broken) return 0;
  const Vec4_t side = PlaneThrough(b.vXAxis, b.vPosition, 0.0f);
  return PlaneValue(&side, other->pPhysObj->vPosition) <= 0.0f ? 4 : 8;
}

// The race monitor asks by car index.
s32 AIManeuverIsCarFlanked(s32 a, s32 b) {
  return AIManeuverIsCarFlanked(static_cast<const Car_t*>(CarGetByIndex(a)), CarGetByIndex(b));
}

// The flank window is the lane factor: cars within two and a half car
// lengths either way are checked.
f32 AIGetFlankWindow() { return AI_Globals.fLaneFactor; }

// ---- [SECTION] Lateral target services ---------------------------------------------------------
namespace {
f32 CurInOut(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->fOffset : 0.0f; }
f32 RefInOut(const Car_t* c) { return c->ai.pRefLine ? c->ai.pRefLine->fOffset : 0.0f; }
s32 CurType(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->loc.line.type : AI_LINE_NONE; }
s32 CurIndex(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->loc.line.index : 0; }
s32 SectionKind(const Car_t* c) {
  PtkTrackSectionInfo_t info{};
  RMOGetCarTrackSectionInfo(c->iCarIndex, &info);
  return info.section;
}
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Which lane pairs meet: +1 the other car comes in from the inside, -1 from
// the outside, 0 not at all.
s32 MergeSide(s32 kind, s32 a, s32 b) {
  // Swapping a and b flips the sign: for kind 3, lane 1 has lane 3 coming from the inside (1),
  // while lane 3 has lane 1 coming from the outside (-1). Kinds 4 and 5 mirror this.
  if (kind == 3 || kind == 6) {
    switch (a) {
      case 0: return (b == 1 || b == 3 || b == 4) ? 1 : 0;
      case 1: return b == 0 ? -1 : (b == 3 ? 1 : 0);
      case 2: return b == 4 ? 1 : 0;
      case 3: return (b == 0 || b == 1) ? -1 : 0;
      case 4: return (b == 0 || b == 2) ? -1 : 0;
      default: return 0;
    }
  }
  if (kind == 4 || kind == 5) {
    switch (a) {
      case 0: return (b == 2 || b == 4 || b == 5) ? -1 : 0;
      case 1: return b == 4 ? -1 : 0;
      case 2: return b == 0 ? 1 : (b == 5 ? -1 : 0);
      case 4: return (b == 0 || b == 1) ? 1 : 0;
      case 5: return (b == 0 || b == 2) ? 1 : 0;
      default: return 0;
    }
  }
  return 0;
}
}  // namespace

bool _AIMWillCarAheadMerge(const Car_t* car, const Car_t* ahead) {
  if (CurType(car) != 1 || CurType(ahead) != 1) return false;
  const s32 a = CurIndex(car), b = CurIndex(ahead);
  if (a == b) return true;
  const s32 side = MergeSide(SectionKind(car), a, b);
  if (side == 0) return false;
  // The lane numbers only say that the lanes meet; the car ahead must also be on the matching side
  // now. Equal offsets count as neither.
  const bool inside = RefInOut(ahead) < RefInOut(car);
  const bool outside = RefInOut(ahead) > RefInOut(car);
  return side > 0 ? inside : outside;
}

void AIManeuverLimitTargetInOut(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  const s32 i = car->iCarIndex;
  const f32 L = RMOGetCarState(i) == AI_STATE_POSTRACE ? 1.0f : AI_Globals.fTargetInOutDeltaLimit;
  const f32 cur = CurInOut(car);
  // Limits the step first: with L = 3, an offset of 2 and a target of 10, the target becomes 5.
  // The clearance limits follow and so have the last word.
  d->fTargetInOut = cur + Clamp(d->fTargetInOut - cur, -L, L);
  f32 in, out;
  if (RSGetRaceType() == 1 && !RMOGetCarIsOnRoad(i)) {
    in = car->ai.afRefInOuts[2];
    out = car->ai.afRefInOuts[3];
  } else {
    in = d->fInsideCurbInOut;
    out = d->fOutsideCurbInOut;
  }
  const f32 lo = in + AI_Globals.fInsideWallClearance + AIM_HALF_WIDTH;
  const f32 hi = out - AI_Globals.fOutsideWallClearance - AIM_HALF_WIDTH;
  d->fTargetInOut = d->fTargetInOut < lo ? lo : std::fmin(d->fTargetInOut, hi);
}

void AIManeuverComputeRandomLineOffset(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  const s32 i = car->iCarIndex;
  const f32 dt = AISecondsBetweenUpdates();
  const f32 old = d->fManeuverTime0;
  f32 goal = old;
  // Without the random stream (a set-up outside a race) the goal stands.
  if (ThisRandomStream && PosRandF() < dt * 0.1f) goal = RangeRandF(-5.25f, 5.25f);
  // fManeuverTime0 holds the random goal and fManeuverTime1 the offset that creeps towards it;
  // both must last between updates.
  d->fManeuverTime0 = goal;
  const f32 line = RefInOut(car) - CurInOut(car);
  f32 o;
  if (d->bPitting == 1) o = 0.0f;
  else if (line < RMOGetCarInnerCurbInOut(i) + 12.5f) o = std::fmax(goal, 0.0f);
  else if (line > RMOGetCarOuterCurbInOut(i) - 12.5f) o = std::fmin(goal, 0.0f);
  else o = goal + (goal - old);
  const s32 kind = SectionKind(car);
  if (kind == 4 || kind == 5) o = std::fmin(o, 2.0f);
  else if (kind == 3 || kind == 6) o = std::fmax(o, -2.0f);
  // At most 0.3 a second: with dt = 0.1 the offset moves by no more than 0.03 an update, which
  // spreads a new goal over many updates.
  const f32 step = dt * 0.3f;
  d->fManeuverTime1 += Clamp(o - d->fManeuverTime1, -step, step);
}

f32 AIMSmoothOptimumInOut(const Car_t* car, f32 opt) {
  const AICarData_t* d = AICarGetData(car);
  if (!d || !car->ai.pCurLine || CurType(car) != 1 || d->bRegainControl) return opt;
  const s32 i = car->iCarIndex;
  const f32 cur = CurInOut(car);
  // With the car's edge within 1 ft of a curb, or over it, and the optimum leading back, the
  // smoothing is skipped so that the full correction is asked for.
  if (RMOGetCarInExtent(i) < RMOGetCarInnerCurbInOut(i) + 1.0f && cur < opt) return opt;
  if (RMOGetCarOutExtent(i) > RMOGetCarOuterCurbInOut(i) - 1.0f && cur > opt) return opt;
  const f32 lim = AI_Globals.fTargetInOutDeltaLimit;
  f32 v = cur - Clamp((cur - opt) * 0.3f, -lim, lim);
  const f32 speed = car->pPhysics ? car->pPhysics->fSpeed : 0.0f;
  LineLocId_t at = car->ai.pCurLine->loc;
  f32 travelled = 0.0f;
  // The curb limits below are read where the car will be after a short travel that grows with
  // speed, not where it is now.
  LineTravel(&car->ai.pCurLine->loc, speed * 0.12222223f, &at, &travelled);
  const f32 lo = PtkGetInsideAICurbInOutRelativeToLine(at.line.type, at.line.index, at.segment, at.t) + AIM_HALF_WIDTH;
  const f32 hi =
      PtkGetOutsideAICurbInOutRelativeToLine(at.line.type, at.line.index, at.segment, at.t) - AIM_HALF_WIDTH;
  v = v < lo ? lo : (v > hi ? hi : v);
  return v;
}

u8 AIMNeedToMakeRoom(const Car_t* car, s32 m) {
  const AICarData_t* d = AICarGetData(car);
  if (!d) return 0;
  const s32 i = car->iCarIndex;
  const AIManeuver_t& p = d->PrevManeuver;
  u8 room;
  // For a continued manoeuvre, afData[0] and afData[1] must hold the inside and outside flanker
  // counts from the update before.
  if (p.eManeuver == m) {
    const u32 wasIn = u32(p.afData[0]), wasOut = u32(p.afData[1]);
    const u32 nIn = RMOTrafficGetNumInsideFlankers(i), nOut = RMOTrafficGetNumOutsideFlankers(i);
    const s32 lane = CurType(car) == 1 ? CurIndex(car) : -1;
    // A new flanker asks for room, unless he is the first on that side and the lane already leaves
    // a place there: lanes 2, 4 and 5 have one inside, lanes 1, 3 and 4 one outside.
    if (nIn > wasIn) room = (nIn == 1 && (lane == 2 || lane == 4 || lane == 5)) ? 0 : 1;
    else if (nOut <= wasOut) room = 0;
    else room = (nOut == 1 && (lane == 1 || lane == 3 || lane == 4)) ? 0 : 1;
  } else {
    room = (p.eManeuver == AIM_PASS || p.eManeuver == AIM_BLOCK) ? 0 : 1;
  }
  // Overrides a no from above: a car still regaining control, its yaw stable again but more than
  // half a width off its line, needs room.
  if (AICarYawIsStable(car) && d->bRegainControl) {
    const f32 cur = CurInOut(car);
    if (cur < -AIM_HALF_WIDTH || cur > AIM_HALF_WIDTH) room = 1;
  }
  return room;
}
