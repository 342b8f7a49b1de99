// Driving controls: steering, pedals and gears written into the player's
// car's control inputs, only while the car is under player control.
#include <cmath>

#include "game/race/input.h"
#include "game/race/inputmgr_local.h"
#include "game/race/racemonitor.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/cardamage.h"

// A rate per call at 30 frames a second: PSteer moves up to twice this (0.25), InputCenterWheel
// once (0.125, so eight calls from full lock to centre).
f32 gSteeringStep = 0.125f;
f32 gSteeringStepDigital = 0.3f;
f32 gJoySteeringCurveExponent = 4.0f;
f32 gTweak_DigitalThrottleSpring = 0.0625f;
f32 gTweak_DigitalBrakeSpring = 0.5f;

namespace {
// One slot per player, shared by up and down shifts. 0 means nothing is saved, which works because
// neutral is never stored here.
s32 savedGear[4];
u8 upShiftInProgress[4];
u8 downShiftInProgress[4];

constexpr s32 kPlayerControl = 3;
constexpr s32 kGearNeutral = 0;
// Reverse is numbered above the forward gears 1 to 4, so gear tests must name it rather than
// compare by order.
constexpr s32 kGearReverse = 5;
constexpr f32 kReverseSpeed = 13.636364f;

// The car of a player while it is under player control, else null.
Car_t* Driven(s8 player) {
  // The range test must come before the index, since a channel without a player yields -2. Callers
  // treat null as "do nothing".
  if (player < 0 || player > 3 || !cars) return nullptr;
  Car_t* car = &cars[player];
  if (!car->pInput || RMOGetCarState(car->iCarIndex) != kPlayerControl) return nullptr;
  return car;
}
// Scales per-call steps to the frame rate: 1.0 at 30, 0.5 at 60. A rate of zero counts as 30,
// which avoids the division.
f32 FrameScale() { return gameData.fFps > 0.0f ? 30.0f / gameData.fFps : 1.0f; }
bool Manual(const Car_t* car) { return car->pInfo && car->pInfo->setup.iTransmission == 1; }
f32 Speed(const Car_t* car) { return car->pPhysics ? car->pPhysics->fSpeed : 0.0f; }
// The channel's device is a wheel.
bool OnWheel(s8 player) {
  const s32 c = InputMgrGetChannelFromPlayer(player);
  return c != INPUT_NO_CHANNEL && InputMgrGetDevType(c) == PER_TYPE_WHEEL;
}
void PitRequest(Car_t* car) {
  if (car->pPlayerInfo && car->pPlayerInfo->aFlags[0]) car->pPlayerInfo->aFlags[1] = 1;
}
// Full effect comes at 0.4 of the button's travel: 0.2 gives 0.5, and 0.4 or more gives 1.0.
f32 ButtonValue(f32 v) { return v < 0.4f ? v * 2.5f : 1.0f; }
// The steering curve |x|^e by repeated single-precision products, so every
// host computes the same value (a library power need not). The exponent is
// a whole number of products (at most 32); a fraction of it is dropped.
f32 SteeringCurve(f32 x, f32 e) {
  f32 r = 1.0f;
  // An exponent below 1 leaves no products, so the result is 1 for every x, even 0; keep the tweak
  // at 1 or more.
  const s32 products = e > 32.0f ? 32 : e > 0.0f ? s32(e) : 0;
  for (s32 n = products; n > 0; --n) r = r * x;
  return r;
}
}  // namespace

void InputResetShifts() {
  for (s32 i = 0; i < 4; ++i) savedGear[i] = 0, upShiftInProgress[i] = downShiftInProgress[i] = 0;
}

// ---- steering ------------------------------------------------------------------------
void PTurnRight(s8 player) {
  if (Car_t* car = Driven(player)) {
    // At 30 frames a second, full lock from centre takes four calls: 0.3, 0.6, 0.9, then clamped
    // to 1.0.
    const f32 s = car->pInput->fSteering + gSteeringStepDigital * FrameScale();
    car->pInput->fSteering = s > 1.0f ? 1.0f : s;
  }
}
void PTurnLeft(s8 player) {
  if (Car_t* car = Driven(player)) {
    const f32 s = car->pInput->fSteering - gSteeringStepDigital * FrameScale();
    car->pInput->fSteering = s < -1.0f ? -1.0f : s;
  }
}
void PSteer(s8 player, f32 x) {
  Car_t* car = Driven(player);
  if (!car) return;
  // A wheel's position is used directly, with neither the curve nor the rate limit below.
  if (OnWheel(player)) {
    car->pInput->fSteering = x;
    return;
  }
  // The curve softens small movements: with exponent 4, half stick asks for 0.0625 of full lock.
  f32 target = SteeringCurve(std::fabs(x), gJoySteeringCurveExponent);
  if (target > 1.0f) target = 1.0f;
  const f32 step = 2.0f * gSteeringStep * FrameScale();
  f32& steer = car->pInput->fSteering;
  if (x >= 0.0f) {
    const f32 moved = steer + step;
    // Only movement towards the stick's side is limited. At 30 frames a second with target 0.0625,
    // steering at -0.8 moves to -0.55, but steering at 0.8 drops to 0.0625 at once.
    steer = target < moved ? target : moved;
  } else {
    target = -target;
    const f32 moved = steer - step;
    steer = target > moved ? target : moved;
  }
}
void InputCenterWheel(s8 player) {
  Car_t* car = Driven(player);
  if (!car) return;
  f32& steer = car->pInput->fSteering;
  const f32 step = gSteeringStep * FrameScale();
  // Stopping at exactly zero keeps the last step from overshooting and swinging from side to side.
  if (steer > 0.0f) steer = steer - step > 0.0f ? steer - step : 0.0f;
  else if (steer < 0.0f) steer = steer + step < 0.0f ? steer + step : 0.0f;
}

// ---- pedals --------------------------------------------------------------------------
void InputCenterPower(s8 player) {
  Car_t* car = Driven(player);
  if (!car) return;
  CarInput_t& in = *car->pInput;
  // These springs work per call and are not scaled by frame rate: full throttle fades in 16 calls,
  // full brake in two.
  if (in.fThrottle > 0.0f) in.fThrottle = in.fThrottle - gTweak_DigitalThrottleSpring > 0.0f ? in.fThrottle - gTweak_DigitalThrottleSpring : 0.0f;
  if (in.fBrake > 0.0f) in.fBrake = in.fBrake - gTweak_DigitalBrakeSpring > 0.0f ? in.fBrake - gTweak_DigitalBrakeSpring : 0.0f;
}
void PAnalogBrake(s8 player, f32 v) {
  if (Car_t* car = Driven(player)) car->pInput->fBrake = v;
}
void PAnalogAccelerate(s8 player, f32 v) {
  Car_t* car = Driven(player);
  if (!car) return;
  if (!Manual(car)) {
    // Input and physics gears both leave reverse, otherwise the throttle would drive an automatic
    // car backwards.
    if (car->pInput->iGear == kGearReverse) car->pInput->iGear = 1;
    if (car->pPhysics && car->pPhysics->cGear == kGearReverse) car->pPhysics->cGear = 1;
  }
  car->pInput->fThrottle = v;
}
void PAnalogReverse(s8 player, f32 v) {
  Car_t* car = Driven(player);
  if (!car) return;
  const s32 physGear = car->pPhysics ? car->pPhysics->cGear : 0;
  // A car still under throttle outside reverse brakes first. Without throttle, or already in
  // reverse, it drives backwards up to kReverseSpeed and brakes above it.
  if (physGear != kGearReverse && car->pInput->fThrottle > 0.0f) {
    car->pInput->fBrake = v;
  } else if (Speed(car) <= kReverseSpeed) {
    if (car->pPhysics) car->pPhysics->cGear = kGearReverse;
    car->pInput->iGear = kGearReverse;
    car->pInput->fThrottle = v;
  } else {
    car->pInput->fBrake = v;
  }
}
void PAnalogButtonAccelerate(s8 player, f32 v) { PAnalogAccelerate(player, ButtonValue(v)); }
void PAnalogButtonBrake(s8 player, f32 v) { PAnalogBrake(player, ButtonValue(v)); }
void PAnalogButtonReverse(s8 player, f32 v) { PAnalogReverse(player, ButtonValue(v)); }

void PPower(s8 player, f32 v) {
  Car_t* car = Driven(player);
  if (!car) return;
  CarInput_t& in = *car->pInput;
  const f32 speed = Speed(car);
  if (car->pPhysics && car->pPhysics->fRpm == 0.0f && in.iGear == kGearReverse) in.iGear = 1;
  if (Manual(car)) {
    // A manual gearbox only splits the axis by sign: -0.6 gives no throttle and 0.6 brake.
    in.fThrottle = v > 0.0f ? v : 0.0f;
    in.fBrake = v > 0.0f ? 0.0f : -v;
  } else {
    if (!car->pDamage || car->pDamage->fEngine != 0.0f) {
      // Pushing forward leaves reverse at any speed, while pulling back selects it only from
      // neutral or 1st once the car has stopped. An engine value of zero blocks both changes.
      if (v > 0.0f && in.iGear == kGearReverse) in.iGear = 1;
      else if (v < 0.0f && (in.iGear == 0 || in.iGear == 1) && speed <= 0.0f) in.iGear = kGearReverse;
    }
    if (in.iGear == kGearReverse) {
      // In reverse the axis swaps roles, so pulling back to -0.7 gives 0.7 throttle.
      in.fThrottle = -v;
      in.fBrake = 0.0f;
    } else if (v <= 0.0f) {
      in.fThrottle = 0.0f;
      in.fBrake = -v;
    } else if (speed >= 0.0f) {
      in.fThrottle = v;
      in.fBrake = 0.0f;
    } else {
      in.fThrottle = 0.0f;
      // The car is rolling backwards in a forward gear, so pushing forward brakes until the speed
      // reaches zero.
      in.fBrake = v;
    }
  }
  if (v < 0.0f) PitRequest(car);
  // The chosen gear reaches the physics here. An automatic waits for its shift countdown to end; a
  // manual changes at once.
  if (RMOGetCarState(car->iCarIndex) == kPlayerControl && car->pPhysics &&
      (Manual(car) || car->pPhysics->cShiftCountdown == 0))
    car->pPhysics->cGear = s8(in.iGear);
}

// ---- gears --------------------------------------------------------------------------
void PShiftUpNeutral(s8 player) {
  Car_t* car = Driven(player);
  if (!car || car->pInput->iGear == kGearNeutral) return;
  // First half of a shift, which PShiftUp completes: 2nd is saved, the car sits in neutral, then
  // 3rd engages. The flag is set even where no gear is saved, as in 4th.
  upShiftInProgress[player] = 1;
  if (!Manual(car)) return;
  const s32 g = car->pInput->iGear;
  if ((g >= 1 && g <= 3) || g == kGearReverse) {
    savedGear[player] = g;
    car->pInput->iGear = kGearNeutral;
  }
}
void PShiftUp(s8 player) {
  Car_t* car = Driven(player);
  if (!car || !upShiftInProgress[player]) return;
  // Clearing the flag first makes each completion count once, even when the gear stays as it is.
  upShiftInProgress[player] = 0;
  const s32 saved = savedGear[player];
  CarInput_t& in = *car->pInput;
  // From neutral with nothing saved, either gearbox takes 1st.
  if (saved == 0 && in.iGear == kGearNeutral) {
    in.iGear = 1;
    return;
  }
  if (!Manual(car)) return;
  if (saved >= 1 && saved <= 3) in.iGear = saved + 1;
  else if (saved == kGearReverse) in.iGear = 1;
  savedGear[player] = 0;
}
void PShiftDownNeutral(s8 player) {
  Car_t* car = Driven(player);
  if (!car || car->pInput->iGear == kGearNeutral) return;
  downShiftInProgress[player] = 1;
  if (!Manual(car)) return;
  const s32 g = car->pInput->iGear;
  // Reverse is left out because nothing lies below it; 1st is included because PShiftDown takes it
  // to reverse.
  if (g >= 1 && g <= 4) {
    savedGear[player] = g;
    car->pInput->iGear = kGearNeutral;
  }
}
void PShiftDown(s8 player) {
  Car_t* car = Driven(player);
  if (!car || !downShiftInProgress[player]) return;
  downShiftInProgress[player] = 0;
  if (!Manual(car)) return;
  const s32 saved = savedGear[player];
  if (saved >= 2 && saved <= 4) car->pInput->iGear = saved - 1;
  else if (saved == 1) car->pInput->iGear = kGearReverse;
  // Forgetting the gear stops a later shift from acting on an old value.
  savedGear[player] = 0;
}
