// The manoeuvres for trouble: Avoid steers round obstacles, Recover gets a
// stopped or stuck car going again, Turn-around turns a car that faces the
// wrong way, Stop-or-die takes a wrecked or failed car out of the lanes.
//
// [SECTION] Avoid
// [SECTION] Recover
// [SECTION] Turn-around
// [SECTION] Stop-or-die
#include <cmath>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/maths/maths.h"
#include "game/ai/aiservices.h"
#include "game/ai/aim_local.h"
#include "game/ai/aimneeds.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racestate.h"
#include "game/world/cardamage.h"
#include "game/world/physobj.h"

using namespace aim;

namespace {
// Decides when a car in trouble leaves normal driving and what it aims for instead. Each manoeuvre
// works in two steps: its Eval tests the car and fills an AIManeuver_t, then its Execute turns
// that record into a target speed, a lateral shift class and an aim point or target in/out. What
// must last between updates, such as a countdown, a start time or a recovery count, is carried
// from PrevManeuver into CurManeuver. Avoid also depends on the obstacle list that its Eval
// builds, so Eval has to run before Execute.
constexpr s32 kTurn = 1 << 24;
// Angles are whole numbers with 1 << 24 to the turn. Masking a difference with kTurn - 1 therefore
// wraps it into one turn, negative values included.
constexpr s32 kQuarterTurn = 1 << 22;

// afRefInOuts holds the inner apron, outer apron, inner wall and outer wall in that order, as
// in/outs that grow towards the outside.
f32 InWall(const Car_t* c) { return c->ai.afRefInOuts[2]; }
f32 OutWall(const Car_t* c) { return c->ai.afRefInOuts[3]; }
bool InPits(const Car_t* c) { return RMOGetCarIsInPits(c->iCarIndex) != 0; }
// The aim one tangent ahead (sign +1) or behind (-1) along a line.
Vec4_t AlongLine(const Car_t* c, const AILine_t* line, f32 sign) {
  // With no line the aim stays on the car's own position, which AIOutputSteering answers with a
  // straight wheel.
  Vec4_t p = Pos(c);
  if (line) {
    p.vx += sign * line->afTangent[0];
    p.vy += sign * line->afTangent[1];
  }
  return p;
}
void RecomputeCurrentLine(Car_t* car) {
  // Does nothing without a current line or a physics object. Otherwise the line's nearest point is
  // worked out again for where the car is now, which callers need after a line change and before
  // they read its heading or the car's in/out.
  if (!car->ai.pCurLine || !car->pPhysObj) return;
  const Vec4_t q = car->pPhysObj->vPosition;
  AILineCalcNearestPoint(car->iCarIndex, CurType(car), CurIndex(car), car->ai.pCurLine, &q);
}
}  // namespace

// ---- [SECTION] Avoid ------------------------------------------------------------------------
namespace {
AIOBPath_t PathOf(const AIManeuver_t& m) {
  AIOBPath_t p;
  // The path lives as raw bytes in the float array afData, so it is copied out rather than read
  // through a cast pointer. The assert below keeps it from outgrowing the array.
  std::memcpy(&p, m.afData, sizeof p);
  return p;
}
static_assert(sizeof(AIOBPath_t) <= sizeof(AIManeuver_t::afData));

void AvoidLine(Car_t* car) {
  if (car->ai.iLineType != AI_LINE_NONE) AILineAttemptLineChange(car, car->ai.iLineType, car->ai.uLineSubIndex);
}
void AvoidTarget(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  AIOBPath_t path{};
  // The search reads the list that AIOBProcess left in the car's update slot. A second car
  // processed on the same slot in between would replace those obstacles.
  AIOBFindPath(car, &path);
  std::memcpy(d->CurManeuver.afData, &path, sizeof path);
  // With no gap wide enough the car keeps its present in/out. The result is handed on relative to
  // the target line: a gap centre at 12 with the line at 5 gives 7.
  const f32 y = PathOf(d->CurManeuver).bNoPath ? RefInOut(car) : PathOf(d->CurManeuver).fInOut;
  AIMDriveCalcTargetInOut(car, y - d->fTargetLineInOut);
}
void AvoidSpeed(Car_t* car) {
  AIMRacingSpeedSelection(car);
  const f32 floor = car->ai.pRefLine ? AILineGetOptimalSpeed(&car->ai.pRefLine->loc) : 0.0f;
  // The line's optimal speed is a lower bound here: a racing choice of 90 with an optimal speed of
  // 120 becomes 120.
  car->ai.fTargetSpeed = std::fmax(car->ai.fTargetSpeed, floor);
}
}  // namespace

s32 AIMAvoidManeuverEval(Car_t* car, AIManeuver_t* m) {
  // AIOBProcess is more than a test, as it also builds the obstacle list. It answers 0 when its
  // walk added no car, so walls and flanking cars alone do not start this manoeuvre.
  if (!AICarGetData(car) || !AIOBProcess(car)) return 0;
  m->eManeuver = AIM_AVOID;
  return 1;
}

void AIMAvoidManeuverExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  AvoidLine(car);
  AICarCalcTargetBezierPos(car);
  d->uLateralShiftClass = 2;
  AvoidTarget(car);
  AICarCalcAimPoint(car);
  AvoidSpeed(car);
}

void AIMAvoidManeuverExecuteMulti(Car_t* const* list) {
  // The list ends at the first null or at AIM_BUCKET_SIZE, whichever comes first. Each car in it
  // must have AI data, since the passes below use it without a test.
  s32 n = 0;
  while (n < AIM_BUCKET_SIZE && list[n]) ++n;
  // Each step runs for the whole bucket before the next one starts, in the order a single car
  // needs: line, target position, lateral target, aim point, speed.
  for (s32 k = 0; k < n; ++k) AvoidLine(list[k]);
  for (s32 k = 0; k < n; ++k) AICarCalcTargetBezierPos(list[k]);
  for (s32 k = 0; k < n; ++k) AvoidTarget(list[k]);
  for (s32 k = 0; k < n; ++k) AICarGetData(list[k])->uLateralShiftClass = 2;
  for (s32 k = 0; k < n; ++k) AICarCalcAimPoint(list[k]);
  for (s32 k = 0; k < n; ++k) AvoidSpeed(list[k]);
}

// ---- [SECTION] Recover ------------------------------------------------------------------------
namespace {
// The saved-point mode (started by a wall hit) is reached within these.
constexpr f32 gMinRecoverFDist = 20.0f;
constexpr f32 gMinRecvoerSDist = 3.25f;
AIMRecoverData_t GetRecover(const AIManeuver_t& m) { return AIMGetRecoverData(&m); }
void PutRecover(AIManeuver_t& m, const AIMRecoverData_t& r) { AIMSetRecoverData(&m, r); }

s32 RelativeYaw(const Car_t* car) {
  if (!car->pPhysObj || !car->ai.pRefLine) return 0;
  // Yaw of the car against the reference line, from 0 up to one full turn. Without a physics
  // object or a line it is 0, which lies outside the windows used by both wall tests.
  return (car->pPhysObj->oAngles.vz - (car->ai.pRefLine->iHeading - kQuarterTurn)) & (kTurn - 1);
}
bool YawIn(const Car_t* car, s32 lo, s32 hi) {
  const s32 y = RelativeYaw(car);
  return y >= lo && y <= hi;
}
// The outside-wall test: 1 pressed against it, 2 turned towards it, 0 not.
s32 OutsideWallTest(const Car_t* car, bool pitWindow) {
  const s32 i = car->iCarIndex;
  // A wall more than a car length outwards of the car's in/out cannot block it, whatever its yaw.
  if (!(OutWall(car) < RefInOut(car) + AIM_CAR_LENGTH)) return 0;
  if (OutWall(car) < RMOGetCarOutExtent(i) && !PitState(State(car)) && !AICarIsFacingInside(car)) return 1;
  // In degrees the windows are 210 to 330 for the pits and 200 to 340 elsewhere, so a car in the
  // pits must be turned further towards the wall to count.
  const bool yaw = pitWindow ? YawIn(car, 9786711, 15379114) : YawIn(car, 9320677, 15845148);
  return yaw ? 2 : 0;
}
s32 InsideWallTest(const Car_t* car, bool pitWindow) {
  const s32 i = car->iCarIndex;
  // Mirror of the outside test: the windows now lie in the first half turn, 20 to 160 degrees
  // outside the pits and a narrower range within them.
  if (!(InWall(car) > RefInOut(car) - AIM_CAR_LENGTH)) return 0;
  if (InWall(car) > RMOGetCarInExtent(i) && !PitState(State(car)) && AICarIsFacingInside(car)) return 1;
  const bool yaw = pitWindow ? YawIn(car, 1398102, 6524472) : YawIn(car, 932068, 7456539);
  return yaw ? 2 : 0;
}

void _AIMRecoverIsCarBlocking(const Car_t* car, Car_t* c, AIMRecoverData_t* r) {
  // Answer 2 sets bit 2, which later makes the car stand still. Answer 1 sets bit 1, which starts
  // the recovery, but a blocker that is faster along the track is ignored because it clears the
  // way itself. iBlocker keeps the last car that matched.
  const u8 b = AIManeuverIsCarBlocked(car, c);
  if (b == 2) {
    r->iBlocker = c->iCarIndex;
    r->uFlags |= 2;
  } else if (b == 1 && TrackSpeed(c) <= TrackSpeed(car)) {
    r->iBlocker = c->iCarIndex;
    r->uFlags |= 1;
  }
}

f32 Dist2D(const Car_t* a, const Car_t* b) {
  const Vec4_t p = Pos(a), q = Pos(b);
  return std::sqrt((p.vx - q.vx) * (p.vx - q.vx) + (p.vy - q.vy) * (p.vy - q.vy));
}

bool _AIMRecoverIsCarBlockedByCar(Car_t* car, AIMRecoverData_t* r) {
  const s32 i = car->iCarIndex;
  r->iBlocker = -1;
  const bool inPits = InPits(car);
  s32 limit = GameGetNumCars();
  // The count bounds the walk below, so an odd number of cars falls back to the array size and the
  // loop still ends.
  if (limit <= 0 || limit > CAR_MAX) limit = CAR_MAX;
  Car_t* c = RMOTrafficGetCarAhead(i);
  for (s32 n = 0; c && c != car && n < limit; ++n, c = RMOTrafficGetCarAhead(c->iCarIndex)) {
    const s32 j = c->iCarIndex;
    if (std::fabs(RMOTrafficGetRelativeDist(u8(i), u8(j))) > AI_Globals.fLaneFactor) continue;
    if (std::fabs(RefInOut(c) - RefInOut(car)) > 24.3f || IsPace(c) || AICarIsOutOfRace(j)) continue;
    const AICarData_t* cd = AICarGetData(c);
    const bool atRest = c->ai.iMotionModel == 1 && PhysSpeed(c) == 0.0f;
    // In the pits a car that is itself recovering is passed over unless it is at rest, so two cars
    // backing out do not hold each other up.
    if (inPits && cd && cd->CurManeuver.eManeuver == AIM_RECOVER && !atRest) continue;
    _AIMRecoverIsCarBlocking(car, c, r);
    // Once both bits are set, further cars can add nothing.
    if ((r->uFlags & 3) == 3) break;
  }
  // The walk skips the pace car, so it is tried here separately, in the pits and with no other
  // blocker found.
  if (inPits && r->iBlocker < 0 && CarPace && CarPace != car && Dist2D(car, CarPace) < 24.3f &&
      std::fabs(RefInOut(CarPace) - RefInOut(car)) < 24.3f)
    _AIMRecoverIsCarBlocking(car, CarPace, r);
  return (r->uFlags & 1) != 0;
}

bool _AIMRecoverIsCarBlockedByWall(Car_t* car, AIMRecoverData_t* r) {
  const bool pits = InPits(car);
  // The outside wall comes first, and the inside wall is tested just when the outside one is out
  // of reach. The value 5 is blocked (1) plus outside wall (4), and 9 is blocked plus inside wall
  // (8).
  if (OutWall(car) < RefInOut(car) + AIM_CAR_LENGTH) {
    if (OutsideWallTest(car, pits)) r->uFlags |= 5;
  } else if (InsideWallTest(car, pits)) {
    r->uFlags |= 9;
  }
  return (r->uFlags & 1) != 0;
}

bool _AIMRecoverShouldCarContinue(Car_t* car, const AIMRecoverData_t& prev, AIMRecoverData_t* next) {
  const bool pitWindow = PitState(State(car));
  bool yes = false;
  if (prev.bToPoint && car->pPhysObj) {
    const Vec4_t p = Pos(car);
    const f32 dx = prev.vPoint.vx - p.vx, dy = prev.vPoint.vy - p.vy, dz = prev.vPoint.vz - p.vz;
    const Vec4_t& fwd = car->pPhysObj->vYAxis;
    const Vec4_t& lat = car->pPhysObj->vXAxis;
    // The way to the saved point is projected on the car's own axes. A point 12 ahead and 1 to the
    // side keeps the manoeuvre going, while one 2 behind ends it because the car has passed it by
    // more than 1.5.
    const f32 ahead = dx * fwd.vx + dy * fwd.vy + dz * fwd.vz;
    const f32 side = dx * lat.vx + dy * lat.vy + dz * lat.vz;
    if (ahead > gMinRecoverFDist || ahead < -1.5f || side > gMinRecvoerSDist) {
      // Out of reach: the point is given up, so a later record cannot inherit it.
      next->bToPoint = 0;
      return false;
    }
    next->bToPoint = 1;
    next->uFlags = 1;
    yes = true;
  }
  // The cause noted last time is the one tested again. The wall bits must come before bit 1,
  // because 5 and 9 contain bit 1 as well and would otherwise be taken for a blocking car.
  if (prev.uFlags & 4) {
    const s32 t = OutsideWallTest(car, pitWindow);
    if (t) next->uFlags |= 5;
    // Being pressed against the wall still sets the flags, but just the yaw answer (2) prolongs
    // the manoeuvre by itself.
    yes = t == 2;
  } else if (prev.uFlags & 8) {
    const s32 t = InsideWallTest(car, pitWindow);
    if (t) next->uFlags |= 9;
    yes = t == 2;
  } else if (prev.uFlags & 1) {
    Car_t* b = prev.iBlocker >= 0 ? CarGetByIndex(prev.iBlocker) : nullptr;
    if (b && Dist2D(car, b) < 32.4f && std::fabs(RefInOut(b) - RefInOut(car)) < 24.3f &&
        AIManeuverIsCarBlocked(car, b) == 1) {
      next->uFlags = 1;
      yes = true;
    }
  }
  // Counts 0, 1 and 2 continue even if the obstacle is gone, which keeps the manoeuvre from
  // flickering on and off. A saved point out of reach has already returned above and gets no such
  // grace.
  return prev.uCount <= 2 || yes;
}

bool _AIMRecoverShouldStop(Car_t* car, const AIMRecoverData_t& r) {
  const s32 i = car->iCarIndex;
  if (car->pPhysObj) {
    const Vec4_t& v = car->pPhysObj->vVelocity;
    // Squared speed against 1: a car still rolling is told to stop, whichever way it moves.
    if (v.vx * v.vx + v.vy * v.vy + v.vz * v.vz > 1.0f) return true;
  }
  if (r.uFlags & 2) return true;
  f32 lo = RMOGetCarInExtent(i), hi = RMOGetCarOutExtent(i);
  // Next to a wall, the band searched for approaching traffic is widened by a car length on that
  // wall's side.
  if (r.uFlags & 4) hi += AIM_CAR_LENGTH;
  if (r.uFlags & 8) lo -= AIM_CAR_LENGTH;
  const bool onRoad = RMOGetCarIsOnRoad(i) != 0;
  Car_t* c = RMOTrafficGetCarBehind(i);
  for (s32 n = 0; c && c != car && n < CAR_MAX; ++n, c = RMOTrafficGetCarBehind(c->iCarIndex)) {
    const s32 j = c->iCarIndex;
    f32 lap = RMOGetLapPctComplete(j) - RMOGetLapPctComplete(i);
    // Wraps the lap difference to within half a lap. With the other car at 0.98 and this one at
    // 0.02, 0.96 becomes -0.04, so it counts as just behind across the line.
    lap -= std::floor(lap + 0.5f);
    // Going backwards through the order, the first car that is really ahead means that nobody
    // behind is left to check.
    if (RMOTrafficGetRelativeDist(u8(i), u8(j)) > 0.0f && lap > 0.0f) return false;
    if (RMOGetCarState(j) == AI_STATE_PITWAIT) continue;
    if (RMOGetCarInExtent(j) > hi || RMOGetCarOutExtent(j) < lo) continue;
    if (onRoad && !RMOGetCarIsOnRoad(j)) continue;
    if (!onRoad && (RefInOut(c) < 0.0f) != (RefInOut(car) < 0.0f)) continue;
    if (InPits(c) != InPits(car)) continue;
    const f32 gap = -FeetAhead(car, c) - AIM_CAR_LENGTH;
    const f32 closing = TrackSpeed(c) - TrackSpeed(car);
    // Equal speeds would divide by zero, so they count as no approach. A car 100 back closing at
    // 50 arrives in 2 seconds and holds this one still; closing at 30 it needs 3.3 and does not.
    const f32 time = closing == 0.0f ? INFINITY : gap / closing;
    if (gap <= 162.0f && time <= 2.5f) return true;
  }
  return false;
}
}  // namespace

s32 AIMRecoverManeuverEval(Car_t* car, AIManeuver_t* m) {
  const AICarData_t* d = AICarGetData(car);
  if (!d || car->ai.iMotionModel == 1) return 0;
  const bool wasRecovering = d->PrevManeuver.eManeuver == AIM_RECOVER;
  const AIMRecoverData_t prev = GetRecover(d->PrevManeuver);
  // The copy keeps the count and saved point of the last update, while the flags are found afresh.
  AIMRecoverData_t r = prev;
  r.uFlags = 0;
  if (!wasRecovering) r.uCount = 0;
  // The lambda captures r by reference, so the record stored holds the flags, count and blocker as
  // they stand at the moment of the call.
  auto applies = [&]() {
    m->eManeuver = AIM_RECOVER;
    m->bHoldAim = 1;
    m->iTargetCar = r.iBlocker;
    PutRecover(*m, r);
    return 1;
  };
  if (wasRecovering && _AIMRecoverShouldCarContinue(car, prev, &r)) {
    ++r.uCount;
    return applies();
  }
  // The speed limit applies to starting a recovery. One that continues has already returned above,
  // whatever its speed.
  const f32 slow = PitState(State(car)) ? 5.0f : 25.0f;
  if (CARGetSpeed(car) > slow) return 0;
  const bool byCar = _AIMRecoverIsCarBlockedByCar(car, &r);
  if (r.uFlags == 3) return applies();
  // Both tests run before the results are joined, so that the wall bits are recorded even when a
  // car already blocks the way.
  const bool byWall = _AIMRecoverIsCarBlockedByWall(car, &r);
  if (byCar || byWall) return applies();
  return 0;
}

void AIMRecoverManeuverExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  const s32 state = State(car);
  const bool pitState = PitState(state);
  AIMRecoverData_t r = GetRecover(d->CurManeuver);
  if (!pitState && !AILineIsPitEntryLineType(CurType(car))) AILineAttemptLineChange(car, 1, u8(AISSelectFastLine(car)));
  // The count grows by one per continued update, so after 300 of them the car is turned to the
  // line's heading by force. The line is recomputed first so that the heading fits the car's
  // present position.
  if ((pitState || (state == AI_STATE_COOLDOWN && IsHuman(car))) && r.uCount > 299) {
    RecomputeCurrentLine(car);
    if (car->ai.pCurLine) {
      const Orient3_t o{0, 0, car->ai.pCurLine->iHeading};
      CARSetOrientation(car, &o);
    }
    r.uCount = 0;
    // r is a copy, so the cleared count must be written back or the car would be turned again on
    // the next update.
    PutRecover(d->CurManeuver, r);
  }
  const bool pits = InPits(car);
  const AILine_t* line = pits && CurType(car) == 11 ? car->ai.pCurLine : car->ai.pRefLine;
  if (_AIMRecoverShouldStop(car, r)) {
    car->ai.fTargetSpeed = 0.0f;
    d->uLateralShiftClass = 0;
    d->vAimPoint = AlongLine(car, line, 1.0f);
    return;
  }
  d->uLateralShiftClass = 4;
  if (r.bToPoint && car->pPhysObj) {
    const Vec4_t& fwd = car->pPhysObj->vYAxis;
    // Once the car points within 90 degrees of the saved direction it drives forward along the
    // reference line; before that it backs up.
    if (r.vDir.vx * fwd.vx + r.vDir.vy * fwd.vy + r.vDir.vz * fwd.vz > 0.0f) {
      car->ai.fTargetSpeed = 15.0f;
      d->vAimPoint = AlongLine(car, car->ai.pRefLine, 1.0f);
    } else {
      // Reverse, turned 15 degrees towards the side the car sits on.
      car->ai.fTargetSpeed = -15.0f;
      f32 sn, cs;
      MathSinCos(CurInOut(car) >= 0.0f ? 699050 : -699050, &sn, &cs);
      const Vec4_t p = Pos(car);
      d->vAimPoint = p;
      // The forward axis is turned by the angle and subtracted, which puts the aim behind the car.
      // With forward (1, 0) and a positive angle the offset is about (-0.97, -0.26).
      d->vAimPoint.vx = p.vx - (fwd.vx * cs - fwd.vy * sn);
      d->vAimPoint.vy = p.vy - (fwd.vx * sn + fwd.vy * cs);
    }
    return;
  }
  // A negative target speed means reverse to AIOutput. The value outside the pits is 20 mph in
  // ft/s.
  car->ai.fTargetSpeed = pits ? -15.0f : -29.333334f;
  const s32 i = car->iCarIndex;
  // A car reaching past a wall steers for its target position; otherwise it backs straight along
  // the line.
  if (!pitState && (RMOGetCarInExtent(i) < InWall(car) || RMOGetCarOutExtent(i) > OutWall(car)))
    d->vAimPoint = d->vTargetPos;
  else
    d->vAimPoint = AlongLine(car, line, -1.0f);
}

// ---- [SECTION] Turn-around ---------------------------------------------------------------------
namespace {
s32 Countdown(const AIManeuver_t& m) { return s32(m.afData[1]); }

void _AIMTurnAroundManeuverClean(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  const s32 i = car->iCarIndex;
  d->uLateralShiftClass = 4;
  const bool f = AICarIsFacingInside(car) != 0;
  const Vec4_t lat = car->pPhysObj ? car->pPhysObj->vXAxis : Vec4_t{};
  const f32 mid = (InWall(car) + OutWall(car)) * 0.5f;
  f32 sign;     // along +v or -v
  bool forward;
  // Negative means the car is in the outer half. With walls at -30 and 30, a car at 20 whose outer
  // side is at 28 has 2 left, so if it faces inside it pulls forward, away from the wall. With
  // more room it backs up instead.
  if (mid - RefInOut(car) < 0.0f) {
    if (OutWall(car) - RMOGetCarOutExtent(i) < 3.0f && f) sign = 1.0f, forward = true;
    else if (f) sign = -1.0f, forward = false;
    else sign = 1.0f, forward = false;
  } else {
    if (RMOGetCarInExtent(i) - InWall(car) > 3.0f) sign = 1.0f, forward = false;
    else if (!f) sign = -1.0f, forward = true;
    else sign = -1.0f, forward = false;
  }
  Vec4_t p = Pos(car);
  // The aim lies 10 to one side along the car's sideways axis, which asks for a hard turn.
  p.vx += lat.vx * 10.0f * sign;
  p.vy += lat.vy * 10.0f * sign;
  p.vz += lat.vz * 10.0f * sign;
  d->vAimPoint = p;
  car->ai.fTargetSpeed = forward ? 29.333334f : -29.333334f;
}
}  // namespace

s32 AIMTurnAroundManeuverEval(Car_t* car, AIManeuver_t* m) {
  const AICarData_t* d = AICarGetData(car);
  if (!d || !AICarIsFacingWrongWay(car)) return 0;
  m->eManeuver = AIM_TURNAROUND;
  m->bHoldAim = 1;
  const bool cont = d->PrevManeuver.eManeuver == AIM_TURNAROUND;
  const Vec4_t p = Pos(car), a = d->vAimPoint;
  const f32 far = (p.vx - a.vx) * (p.vx - a.vx) + (p.vy - a.vy) * (p.vy - a.vy) + (p.vz - a.vz) * (p.vz - a.vz);
  // The value 10 asks Execute to aim afresh. It is set on the first update or when the car is more
  // than 20 from its last aim (400 is that distance squared).
  m->afData[1] = (!cont || far > 400.0f) ? 10.0f : 0.0f;
  // Once the braking flag has dropped to 0 it stays 0 for the rest of the manoeuvre. Otherwise the
  // speed gained while turning would make the car brake again.
  const bool stopped = cont && d->PrevManeuver.afData[0] == 0.0f;
  m->afData[0] = (!stopped && std::fabs(PhysSpeed(car)) > AI_MPH_TO_FTPS) ? 1.0f : 0.0f;
  return 1;
}

void AIMTurnAroundManeuverExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  AILineAttemptLineChange(car, 1, u8(AISSelectFastLine(car)));
  AIManeuver_t& m = d->CurManeuver;
  if (m.afData[0] != 0.0f) {
    d->vAimPoint = AlongLine(car, car->ai.pRefLine, -1.0f);
    car->ai.fTargetSpeed = 0.0f;
    d->uLateralShiftClass = 4;
    return;
  }
  // A fresh start or a car far from its aim re-aims now; otherwise the
  // countdown of the previous update runs on.
  const s32 p = Countdown(m) == 10 ? 10 : Countdown(d->PrevManeuver);
  if (p == 10) {
    _AIMTurnAroundManeuverClean(car);
    m.afData[1] = 9.0f;
  } else {
    // After an aim the stored values run 9, 8, down to 0, then 10, and that 10 triggers the next
    // aim. An undisturbed turn therefore picks a new direction on every eleventh update.
    m.afData[1] = p <= 0 ? 10.0f : f32(p - 1);
  }
}

// ---- [SECTION] Stop-or-die ---------------------------------------------------------------------
s32 AIMStopOrDieManeuverEval(Car_t* car, AIManeuver_t* m) {
  const AICarData_t* d = AICarGetData(car);
  if (!d) return 0;
  const bool dry = car->pDamage && car->pDamage->fFuelUsed == 1.0f && !flowManager.IsGroupStarted(FG_LIGHTNING);
  if (!CarIsWrecked(car) && !dry) return 0;
  // A car that is not AI driven is left alone while a player controls it. In other states it must
  // be on fire, or the damage setting must be 2.
  if (car->cPlayerIndex != CAR_PLAYER_AI) {
    const s32 s = State(car);
    if (s == AI_STATE_PLAYERCONTROL || s == AI_STATE_PLAYERREMOTECONTROL) return 0;
    if (!CarIsOnFire(car) && GameGetDamageSetting() != 2) return 0;
  }
  m->eManeuver = AIM_STOPORDIE;
  // The start time is kept while the manoeuvre goes on. Taking Now() each time would keep the wait
  // in Execute from ever running out.
  m->afData[0] = d->PrevManeuver.eManeuver == AIM_STOPORDIE ? d->PrevManeuver.afData[0] : Now();
  return 1;
}

void AIMStopOrDieManeuverExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  const s32 i = car->iCarIndex;
  if (!IsHuman(car) && InPits(car)) {
    d->uLateralShiftClass = 1;
    d->bPitting = 1;
    d->fTargetInOut = 0.0f;
    AILineSetCarOnLine(car, 9, u8(car->iPitStall));
    return;
  }
  // Removal needs all of these at once: a yellow, an AI car, no player seeing it, and more than 10
  // since the start. A car that failed at 100 can go just after 110.
  if (Yellow() && car->cPlayerIndex == CAR_PLAYER_AI && !RMOGetCarSeenByPlayer(i) &&
      Now() - d->CurManeuver.afData[0] > 10.0f) {
    AICarTeleportOutOfGame(car, 0);
    return;
  }
  if (CurType(car) != 2) {
    AILineAttemptLineChange(car, 2, 0);
    // Refreshes the nearest point on the new line, since CurInOut is read further down to place
    // the target.
    RecomputeCurrentLine(car);
  }
  const f32 inApron = car->ai.afRefInOuts[0], outApron = car->ai.afRefInOuts[1];
  const f32 inExt = RMOGetCarInExtent(i), outExt = RMOGetCarOutExtent(i);
  // True while the car overlaps the band between the aprons and keeps more than 1 clear of both
  // walls. Once it has left the band, or is that close to a wall, it stops where it is.
  const bool inBand =
      outExt > inApron && inExt > InWall(car) + 1.0f && inExt < outApron && outExt < OutWall(car) - 1.0f;
  if (!inBand) {
    car->ai.fTargetSpeed = 0.0f;
    return;
  }
  AICarCalcTargetBezierPos(car);
  // L is the line's own in/out on the track. With the car at 12 on the track and 4 from the line,
  // L is 8, and taking it off turns a track position into an offset from the line.
  const f32 L = RefInOut(car) - CurInOut(car);
  const f32 inT = InWall(car) + AIM_HALF_WIDTH - L, outT = OutWall(car) - AIM_HALF_WIDTH - L;
  const bool roomIn = inApron >= InWall(car) + 6.25f, roomOut = outApron <= OutWall(car) - 6.25f;
  const f32 innerCurb = RMOGetCarInnerCurbInOut(i), outerCurb = RMOGetCarOuterCurbInOut(i);
  auto nearerInside = [&](f32 v) { return std::fabs(v - innerCurb) <= std::fabs(outerCurb - v); };
  f32 t;
  // A side has room if at least 6.25 lies between apron and wall. With room on both, the curb
  // nearer to the car decides; with none, the curb nearer to the line does. Ties go inside.
  if (roomIn && roomOut) t = nearerInside(RefInOut(car)) ? inT : outT;
  else if (roomIn) t = inT;
  else if (roomOut) t = outT;
  else t = nearerInside(L) ? inT : outT;
  // The flank limits are track in/outs; the target is measured from the line.
  if (RMOTrafficGetInsideFlank(i)) t = std::fmax(t, RMOTrafficGetInsideFlankInOut(i) + AIM_HALF_WIDTH - L);
  // Applied after the inside flank, so if the two limits leave too little room, the outside one
  // wins.
  if (RMOTrafficGetOutsideFlank(i)) t = std::fmin(t, RMOTrafficGetOutsideFlankInOut(i) - AIM_HALF_WIDTH - L);
  d->fTargetInOut = t;
  d->uLateralShiftClass = 4;
  car->ai.fTargetSpeed = 100.0f;
  AICarCalcAimPoint(car);
}
