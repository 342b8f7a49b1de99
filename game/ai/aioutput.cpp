// AI output: the aim point becomes a steering value and the commanded speed
// becomes gear, throttle and brake in the car's physics record, for the car
// physics of the next tick. Also the weaving service, which no car starts.
#include <cmath>

#include "game/ai/aicore.h"
#include "game/ai/aiservices.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"

namespace {
// Turns the aim point and target speed chosen by the current manoeuvre into steering, gear,
// throttle and brake. AIOutput runs the sequence: it may hold the car before the green, caps the
// speed for damaged tyres, steers, picks the gear and then sets the pedals, so the later steps
// work with the capped speed. Steering and brake build on the value left in the physics record by
// the last update. The throttle limit is one setting shared by all cars.
constexpr f32 kDefaultMaxThrottle = 1.0f;
f32 _AIO_fMaxThrottle = kDefaultMaxThrottle;
constexpr f32 kOneMph = 1.4666667f;

bool IsLocalHuman(const Car_t* car) {
  return car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE && !car->iRemote;
}
bool SteadyManeuver(s32 m) { return m == AIM_DRIVE || m == AIM_PASS || m == AIM_MOVEASIDE || m == AIM_BLOCK; }

void SetGear(Car_t* car, s8 gear) {
  car->pPhysics->cGear = gear;
  // The input record gets the same gear so that the two do not disagree.
  if (car->pInput) car->pInput->iGear = gear;
}

// Small corrections on a steady racing line move the wheel slowly.
f32 _AIOSmoothSteering(const Car_t* car, f32 s) {
  const AICarData_t* d = AICarGetData(car);
  const s32 i = car->iCarIndex;
  if (!RMOGetCarIsOnRoad(i) || !AICarYawIsStable(car) || RMOGetCarState(i) != AI_STATE_RACE) return s;
  // Both the present and the previous manoeuvre must be steady, so the first update after a change
  // may still turn the wheel quickly.
  if (!SteadyManeuver(d->CurManeuver.eManeuver) || !SteadyManeuver(d->PrevManeuver.eManeuver)) return s;
  if (std::fabs(s) >= 0.3f) return s;
  if (AIErrorIsActive(car)) {
    const s32 type = AIErrorGetType(car);
    if (type == 0 || type == 1) return s;
  }
  const f32 cur = car->pPhysics->fSteering;
  // At most 0.005 per update: from 0.100 towards 0.150 the wheel goes to 0.105.
  if (s > cur + 0.005f) return cur + 0.005f;
  if (s < cur - 0.005f) return cur - 0.005f;
  return s;
}
}  // namespace

void AIOutputSetMaxThrottle(f32 value) { _AIO_fMaxThrottle = value; }
void AIOutputResetMaxThrottle() { _AIO_fMaxThrottle = kDefaultMaxThrottle; }
f32 AIOutputGetMaxThrottle() { return _AIO_fMaxThrottle; }

void AIOutputSteering(Car_t* car) {
  const AICarData_t* d = AICarGetData(car);
  if (!d || !car->pPhysObj || !car->pPhysics) return;
  const Vec4_t& p = car->pPhysObj->vPosition;
  f32 ux = d->vAimPoint.vx - p.vx, uy = d->vAimPoint.vy - p.vy;
  const f32 ul = std::sqrt(ux * ux + uy * uy);
  f32 ax = car->pPhysObj->vXAxis.vx, ay = car->pPhysObj->vXAxis.vy;
  const f32 al = std::sqrt(ax * ax + ay * ay);
  f32 theta = 0.0f;
  // An aim point on the car itself, or a car on its side, leaves the wheel straight.
  if (ul > 1e-6f && al > 1e-6f) {
    ux /= ul;
    uy /= ul;
    ax /= al;
    ay /= al;
    // Angle to the car's sideways axis less a quarter turn, so 0 is straight ahead. A point
    // straight behind gives 0 too, which lets a reversing car keep a straight wheel.
    const s32 units = (MathArcCos(ux * ax + uy * ay) - MATH_ANGLE_QUARTERTURN) & (MATH_ANGLE_ONETURN - 1);
    theta = f32(units) * 3.7450704e-7f;
    // The mask turned negative angles into nearly a full turn, and this brings them back. An aim
    // 30 degrees towards vXAxis gives 330, then -30, and a steering value of about 0.52.
    if (theta > 3.14159265f) theta -= 6.2831853f;
  }
  f32 s = -theta;
  if (s > 1.0f) s = 1.0f;
  if (s < -1.0f) s = -1.0f;
  s = _AIOSmoothSteering(car, s);
  car->pPhysics->fSteering = s;
  if (IsLocalHuman(car) && car->pInput) car->pInput->fSteering = s;
}

void AIOutput(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d || !car->pPhysics || car->ai.iMotionModel == 1) return;
  CarPhysics_t* ph = car->pPhysics;
  if ((GameGetAllStarType() == 5 || GameGetGameMode() == 7) && RSGetRaceStage() == RS_STAGE_PREGREEN) {
    // Holds the car still until the green: first gear, full brake on the input and no speed.
    SetGear(car, 1);
    if (car->pInput) {
      car->pInput->fThrottle = 0.0f;
      car->pInput->fBrake = 1.0f;
    }
    CARZeroSpeed(car);
    return;
  }
  if (car->pInput) {
    car->pInput->fThrottle = 0.0f;
    car->pInput->fBrake = 0.0f;
  }
  // A reference, so the tyre cap below also changes the car's stored target speed.
  f32& target = car->ai.fTargetSpeed;
  if (car->pDamage && car->pDamage->uTireFlags != 0) {
    const u8 bits = car->pDamage->uTireFlags & 0x0F;
    const s32 flats = (bits & 1) + ((bits >> 1) & 1) + ((bits >> 2) & 1) + ((bits >> 3) & 1);
    // Two or more of the low four bits limit the car to 45 mph, fewer to 85, both in ft/s.
    const f32 cap = flats >= 2 ? 66.0f : 124.66667f;
    if (target > cap) target = cap;
  }
  if (d->CurManeuver.eManeuver != AIM_SCENARIOHIGH) AIOutputSteering(car);
  if (target < 0.0f) SetGear(car, 5);
  else if (ph->cGear == 5 || ph->cGear == 0) SetGear(car, 1);

  const f32 v = ph->fSpeed;
  const f32 diff = target - v;
  f32 throttle;
  // Rolling backwards faster than 1 mph, the car brakes to near rest before it drives forward. The
  // reverse case below mirrors this.
  if (target > 0.0f && v < -kOneMph) {
    ph->fBrake = 1.0f;
    ph->fThrottle = 0.0f;
    return;
  }
  if (target < 0.0f) {
    if (v > kOneMph) {
      ph->fBrake = 1.0f;
      ph->fThrottle = 0.0f;
      return;
    }
    // Reverse throttle fades as the speed nears the target: at -10 with a target of -30 it is
    // 0.67. The shared limit applies to forward driving.
    throttle = diff >= 0.0f ? 0.0f : 1.0f - v / target;
  } else {
    throttle = diff > 0.0f ? _AIO_fMaxThrottle : 0.0f;
    if (ph->cGear == 0) throttle = 0.0f;
  }
  ph->fThrottle = throttle;
  if (throttle != 0.0f) {
    ph->fBrake = 0.0f;
    return;
  }
  const bool pit = RMOGetCarState(car->iCarIndex) == AI_STATE_PITDRIVING;
  // First brake value and step per update, both stronger while pit driving.
  const f32 m = pit ? 0.75f : 0.1f, k = pit ? 0.5f : 0.01f;
  if (diff < 0.0f && target >= 0.0f) {
    // Less than 2 too fast just coasts, and 5 or more brakes fully. In between the brake builds
    // up: 0.1, 0.11, 0.12 on the track, or 0.75 and then 1 in the pits.
    if (diff > -2.0f) ph->fBrake = 0.0f;
    else if (diff <= -5.0f) ph->fBrake = 1.0f;
    else if (ph->fBrake < m) ph->fBrake = m;
    else ph->fBrake = std::fmin(1.0f, ph->fBrake + k);
  } else if (diff > 0.0f && target < 0.0f) {
    // Reversing faster than asked, for example -35 against -30, gets full brake.
    ph->fBrake = 1.0f;
  } else {
    ph->fBrake = 0.0f;
  }
}

// ---- weaving ----------------------------------------------------------------------------------------
// Weaving needs a car's weave phase to be 5 or 6, which nothing sets, so no
// car ever weaves; the service keeps only its per-car bookkeeping.
void AITHConstructor() {
  // Milliseconds to seconds.
  const f32 now = f32(gameData.uTime) * 0.001f;
  for (s32 i = 0; i < CAR_MAX; ++i) {
    AICarData_t* d = AICarGetDataByIndex(i);
    d->bWeaving = 0;
    d->fWeaveNextCheck = now;
    d->fWeaveEnd = now;
  }
}
void AITHDestructor() {}
void AITHProcess() {
  for (s32 i = 0; i < CAR_MAX; ++i) {
    AICarData_t* d = AICarGetDataByIndex(i);
    // Clears a flag whose phase does not support it.
    if (d->bWeaving && d->iWeavePhase != 5 && d->iWeavePhase != 6) d->bWeaving = 0;
  }
}
