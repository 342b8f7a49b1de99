// Engine, drivetrain, transmission, fuel and engine damage.
//
// [SECTION] Drivetrain pass and engine torque
// [SECTION] Wheels and rpm
// [SECTION] Transmission
// [SECTION] Fuel and engine damage
#include <cstring>

#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/race/eventqueue.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/world/cardamage.h"
#include "game/world/cardyn.h"
#include "game/world/carphys_local.h"
#include "game/world/ptrack_query.h"

using namespace carphys;

namespace {
// Advances each selected car's engine speed, gear, fuel and engine health for one physics tick.
// The pass first updates rpm with one of two models: cars in the player state spin four wheels
// from torque and read rpm back from the driven pair, the others derive rpm from road speed. Gear,
// fuel and engine wear then run on alternate ticks and read that fresh rpm, so the model has to
// come first. State passes between the steps through the car's physics record, mainly fRpm, cGear,
// fThrottle and uCoastCounter.
constexpr f32 kRpmMin = 2000.0f;
constexpr f32 kRpmMax = 10000.0f;
constexpr f32 kRadPerSecToRpm = 9.5492744f;
// Equals the 720 * 0.011367885 in the computer cars' rpm formula; the two must stay equal, or
// shift decisions would predict a different rpm from the one the car gets.
constexpr f32 kRoadToRpm = 8.1848774f;
// 1/3600: turns a per-second-squared quantity into one per tick squared, at 60 ticks a second.
constexpr f32 kPerTick2 = 0.0002777778f;
constexpr u16 kEventDamageBody = 8;
constexpr u16 kEventCarParticles = 21;
constexpr s32 kZoneEngine = 15;
constexpr s32 kZoneFuel = 16;

// Ratio of gears 1..4 and 5 (reverse); 0 in neutral.
f32 GearRatio(const CarSetup_t* s, s32 gear) {
  // Any gear outside 1..5 gives 0, so neutral passes no torque and predicts no rpm.
  if (gear >= 1 && gear <= 4) return s->afGearRatios[gear - 1];
  if (gear == 5) return s->fReverseRatio;
  return 0.0f;
}

void PostDamage(Car_t* car, s32 zone, f32 level) {
  struct {
    u32 car;
    s32 zone;
    f32 level;
  } payload{CarToSlot(car), zone, level};
  // The size given to the queue is a literal 12, so the struct must stay free of padding and extra
  // fields.
  static_assert(sizeof payload == 12);
  EQEnqueueEvent(12, kEventDamageBody, &payload, 0);
}
}  // namespace

// ---- [SECTION] Drivetrain pass and engine torque -------------------------------------------------------
void _CarPhysUpdateDriveTrain(s32 count, u64 mask) {
  for (s32 i = 0; i < count; ++i) {
    if (!(mask >> i & 1)) continue;
    Car_t* car = &cars[i];
    CarPhysics_t* S = car->pPhysics;
    const f32 r0 = S->fRpm;
    if (State(car) == kStatePlayer) _CarPhysUpdateDriveTrainPlayer(car);
    else _CarPhysUpdateDriveTrainAI(car);
    // Counts consecutive ticks of closed-throttle rpm loss. One tick without a big enough drop, or
    // with throttle at 0.1 or more, starts the count again.
    if (S->fRpm < r0 - Params(car).fCoastRpmDrop && S->fThrottle < 0.1f) S->uCoastCounter = u8(S->uCoastCounter + 1);
    else S->uCoastCounter = 0;
    // Even and odd car slots take turns, which spreads the cost and runs these three at 30 Hz per
    // car. Their counters and rates are tuned for that, so calling them each tick would double
    // fuel use and halve shift times.
    if (i % 2 == _CarPhys_iIdx30Hz) {
      _CarPhysUpdateTrannyGear(car);
      _CarPhysUpdateFuel(car);
      _CarPhysUpdateEngineDamage(car);
    }
  }
}

f32 _CarPhysComputeEngineTorque(Car_t* car) { return EngineTorque(car); }

// ---- [SECTION] Wheels and rpm ---------------------------------------------------------------------------
void _CarPhysUpdateWheelSpeed(Car_t* car, CarTire_t* tire, f32 driveTorque, f32 brakeTorque, f32 inertia) {
  const VehiclePhysicsParameters_t& P = Params(car);
  f32& w = tire->fWheelSpeed;
  // Net torque is the drive less the reaction of the tire's grip. The clamp bounds the change of
  // one step, so a force spike cannot throw the wheel speed.
  w += Clamp((driveTorque - tire->fLongForce * kWheelRadius) / inertia, -P.fMaxWheelAccel, P.fMaxWheelAccel);
  const f32 r = brakeTorque + Abs(car->pPhysics->fSpeed) *
                                  (car->pSetup->fRollResist + SurfaceRollResist(tire->uSurface)) * 0.00032408335f;
  const f32 step = r / inertia;
  // Brakes and rolling resistance only pull the speed towards zero and stop there; without the Max
  // and Min a strong brake would spin the wheel backwards.
  if (w > 0.0f) w = Max(w - step, 0.0f);
  else if (w < 0.0f) w = Min(w + step, 0.0f);
  // A wheel bent this far drags, so it is locked whatever torque it got above.
  if (f32(tire->iWobble) >= kWobbleDragging * kAnglePerDegree) w = 0.0f;
}

void _CarPhysUpdateDriveTrainPlayer(Car_t* car) {
  const VehiclePhysicsParameters_t& P = Params(car);
  CarPhysics_t* S = car->pPhysics;
  CarTire_t* t = car->pTires;
  const CarSetup_t* setup = car->pSetup;
  const s32 gear = S->cGear;
  // 1. Limited-slip split.
  const f32 w2 = t[2].fWheelSpeed, w3 = t[3].fWheelSpeed;
  const f32 k = Min(Abs(w3 - w2), P.fDiffSlipScale) / P.fDiffSlipScale;
  // fDiffSplit is wheel 3's share of the torque and wheel 2 gets the rest. The share moves towards
  // the slower wheel, faster the more their speeds differ, and holds still when they match. At 0.7
  // wheel 2 gets 0.3; what fMaxDriveShare cuts from one wheel is not given to the other.
  if (Abs(w3) <= Abs(w2)) S->fDiffSplit = Min(S->fDiffSplit + P.fDiffLockRate * k, 1.0f);
  else S->fDiffSplit = Max(S->fDiffSplit - P.fDiffLockRate * k, 0.0f);
  // 2. Drive.
  f32 tw = 0.0f;
  if (gear != 0)
    tw = _CarPhysComputeEngineTorque(car) * GearRatio(setup, gear) * setup->fFinalDrive * kPerTick2 *
         UpgradeFactor(setup->acUpgrades[0]);
  f32 drive[4] = {0.0f, 0.0f, tw * Min(1.0f - S->fDiffSplit, P.fMaxDriveShare), tw * Min(S->fDiffSplit, P.fMaxDriveShare)};
  // 3. Brakes; a standing burnout leaves the rear unbraked.
  const f32 bt = S->fBrake * P.fBrakeTorque * kPerTick2;
  f32 brake[4] = {bt, bt, bt, bt};
  if (S->fThrottle > 0.95f && gear == 1) brake[2] = brake[3] = 0.0f;
  // 4. Wheels.
  for (int i = 0; i < 4; ++i) _CarPhysUpdateWheelSpeed(car, &t[i], drive[i], brake[i], _CarPhys_fWheelInertia[i]);
  // 5. rpm.
  f32 rpm;
  if (gear == 0) {
    rpm = S->fRpm - 200.0f;
  } else {
    // Takes the driven wheel nearer standstill, so one spinning tire does not raise the rpm.
    // Wheels rolling backwards have negative speeds, hence Max in reverse.
    const f32 w = gear == 5 ? Max(t[2].fWheelSpeed, t[3].fWheelSpeed) : Min(t[2].fWheelSpeed, t[3].fWheelSpeed);
    rpm = GearRatio(setup, gear) * setup->fFinalDrive * w * kRadPerSecToRpm;
  }
  // The clamp must come before the dead-engine test, or it would lift the 0 back to 2000.
  S->fRpm = Clamp(rpm, kRpmMin, kRpmMax);
  // 6. A dead engine does not turn, except on pit road.
  if (EngineOff(car) && State(car) != kStatePitDriving) S->fRpm = 0.0f;
}

void _CarPhysUpdateDriveTrainAI(Car_t* car) {
  const VehiclePhysicsParameters_t& P = Params(car);
  CarPhysics_t* S = car->pPhysics;
  const CarTire_t* t = car->pTires;
  const f32 r0 = S->fRpm;
  f32 rpm;
  if (S->cGear == 0) {
    // Neutral has no road speed to follow: the throttle adds up to 200 rpm a tick, and a closed
    // one takes 200 away.
    rpm = S->fThrottle > 0.01f ? r0 + S->fThrottle * 200.0f : r0 - 200.0f;
  } else {
    const f32 ratio = GearRatio(car->pSetup, S->cGear);
    const f32 road = Max(S->fSpeed * ratio * car->pSetup->fFinalDrive * 720.0f * 0.011367885f, 2000.0f);
    const f32 freeRev = r0 + S->fThrottle * 200.0f;
    // Wheelspin blends road rpm with free revving. With both skid levels 0.5 at full throttle s is
    // 0.5, so road rpm 5000 and a last rpm of 6000 (free 6200) give 5600, before the rate limit
    // below.
    const f32 s = (t[2].fSkidLevel + t[3].fSkidLevel) * S->fThrottle * 0.5f;
    rpm = Abs(road * (1.0f - s) + freeRev * s);
  }
  rpm = Clamp(rpm, r0 - P.fAIRpmRate, r0 + P.fAIRpmRate);
  S->fRpm = Clamp(rpm, kRpmMin, kRpmMax);
}

// ---- [SECTION] Transmission -----------------------------------------------------------------------------------
void _CarPhysUpdateTrannyGear(Car_t* car) {
  CarPhysics_t* S = car->pPhysics;
  const CarSetup_t* setup = car->pSetup;
  const s32 st = State(car);
  // A shift sits in neutral until the countdown ends, then the pending gear engages. A countdown
  // of 4 lasts four calls, about 0.13 s.
  if (S->cShiftCountdown > 0) {
    S->cShiftCountdown = s8(S->cShiftCountdown - 1);
    if (S->cShiftCountdown == 0) {
      S->cGear = S->cPendingGear;
      S->cPendingGear = 0;
    }
  }
  if (S->uShiftLockout > 0) S->uShiftLockout = u8(S->uShiftLockout - 1);
  // With this setting the driver's input picks the gear. The return skips all automatic shifting
  // and replaces a pending gear engaged just above.
  if (PlayerState(st) && car->pInfo->setup.iTransmission == 1) {
    S->cGear = s8(car->pInput->iGear & 0xFF);
    return;
  }
  const s32 gear = S->cGear;
  const f32 up = gear >= 1 && gear <= 4 ? f32(setup->auUpshift[gear - 1]) : 0.0f;
  const f32 down = gear >= 1 && gear <= 4 ? f32(setup->auDownshift[gear - 1]) : 0.0f;
  const f32 mph = S->fSpeed * kFtPerSecToMph;
  const bool shifting = S->cShiftCountdown > 0;
  bool wantUp = false, wantDown = false;
  if (RSGetRaceFlag() == 1 && !PlayerState(st) && car->ai.fTargetSpeed < 115.0f * kMphToFtPerSec) {
    // Predicts the rpm another gear would give at this road speed, free of the wheelspin and
    // clamping that fRpm carries.
    const auto r = [&](s32 g) { return S->fSpeed * GearRatio(setup, g) * setup->fFinalDrive * kRoadToRpm; };
    if (S->fRpm > 4500.0f && gear <= 3 && !shifting) {
      // Aims for 4500 rpm, with an 800 rpm margin against hunting. From 6000 with 4200 in the next
      // gear, 300 + 800 is below 1500, so it shifts up.
      wantUp = r(gear + 1) > 4500.0f || Abs(r(gear + 1) - 4500.0f) + 800.0f < Abs(r(gear) - 4500.0f);
    } else if (S->fRpm < 4500.0f && gear > 1 && gear != 5 && !shifting) {
      // Shifts down if the lower gear still stays under 4500 or lands over 800 rpm nearer to it:
      // from 3000 to 5000, 500 + 800 is below 1500.
      wantDown = !(r(gear - 1) >= 4500.0f && Abs(r(gear - 1) - 4500.0f) + 800.0f >= Abs(r(gear) - 4500.0f));
    }
  } else {
    wantUp = mph > up && gear < 4 && !shifting;
    wantDown = mph < down && gear > 1 && gear != 5 && !shifting;
  }
  if (wantUp) {
    // For 90 calls (3 s) after a downshift an upshift is refused unless rpm passes 8000;
    // successive upshifts are not held back.
    if (S->fRpm > 8000.0f || S->uShiftLockout == 0 || S->uLastShiftUp) {
      s8 countdown = 4;
      if (st == kStatePlayer) {
        if (gear == 1) countdown = 10;
        else if (gear == 2) countdown = 6;
      }
      S->cShiftCountdown = countdown;
      S->cPendingGear = s8(gear + 1);
      S->cGear = 0;
      S->uShiftLockout = 90;
      S->uLastShiftUp = 1;
    }
  } else if (wantDown) {
    // The mirror rule: a downshift soon after an upshift waits, unless rpm has dropped under 1700.
    if (!(S->fRpm >= 1700.0f && S->uShiftLockout > 0 && S->uLastShiftUp)) {
      S->cShiftCountdown = 5;
      S->cPendingGear = s8(gear - 1);
      S->cGear = 0;
      S->uShiftLockout = 90;
      S->uLastShiftUp = 0;
    }
  }
  // Mirrors the gear into the low byte of the input word and keeps the other bits. Neutral is
  // skipped, so the input holds the last real gear during a shift.
  if (S->cGear != 0) car->pInput->iGear = (car->pInput->iGear & ~0xFF) | (S->cGear & 0xFF);
}

// ---- [SECTION] Fuel and engine damage ----------------------------------------------------------------------------
namespace {
// Fuel a car burns per foot at race pace per unit of rate: the update below
// 30 times a second, in top gear of the sample gearing (final drive 4.11 at
// 33.6 rpm per ft/s) at a throttle term of 0.875.
constexpr f32 kRacePaceFuelPerFoot = 2.0f * 1e-6f * 30.0f * 33.64f * 0.875f;

// The race's rate is one number for every track, so a human's tank would last
// fewer laps the longer the lap, and fewer on a track raced in a lower gear;
// it is scaled so that at race pace the tank lasts the computer cars' laps on
// this track, in whatever gear the pace takes.
f32 FuelRate(const Car_t* car) {
  const f32 rate = GameGetFuelRate();
  if (IsComputer(car) || rate <= 0.0f) return rate;
  const f32 perLap = GameGetAIFuelWearPerLap();
  const f32 feet = PtkGetTrackLength();
  if (perLap <= 0.0f || feet <= 0.0f) return rate;
  const s32 gear = car->pPhysics->cGear;
  const f32 top = GearRatio(car->pSetup, 4);
  // A lower gear turns the engine more per foot, so g grows above 1 and the rate shrinks to match.
  // Neutral and reverse count as top gear.
  const f32 g = gear >= 1 && gear <= 4 && top > 0.0f ? GearRatio(car->pSetup, gear) / top : 1.0f;
  // For 0.02 of a tank per lap on 13200 ft in top gear: 0.001766 * 13200 = 23.3, so the rate is
  // about 0.00086, and a lap at race pace burns 0.02 again. The constant mirrors the formula in
  // _CarPhysUpdateFuel; change both together.
  return perLap / (kRacePaceFuelPerFoot * feet * (g > 0.0f ? g : 1.0f));
}
}  // namespace

void _CarPhysUpdateFuel(Car_t* car) {
  CarDamage_t* D = car->pDamage;
  const CarPhysics_t* S = car->pPhysics;
  const s32 st = State(car);
  if (D->fFuelUsed >= 1.0f || st == kStatePreRace || st == kStatePaceCarPacing || st == kStatePace) return;
  const f32 old = D->fFuelUsed;
  f32 used = old;
  if (CarPhysIsWearEnabled())
    used += 2.0f * FuelRate(car) * S->fRpm * (0.5f + 0.5f * S->fThrottle) * 1e-6f *
            UpgradeFactor(car->pSetup->acUpgrades[6]);
  // In other states the tank stops just short of empty, so the car cannot run dry there; a value
  // already above 0.996 is pulled back to it.
  const f32 cap = (st == kStatePlayer || (IsComputer(car) && st == kStateRace)) ? 1.0f : 0.996f;
  if (used > cap) used = cap;
  D->fFuelUsed = used;
  static constexpr f32 kMarks[4] = {0.5f, 0.75f, 0.85f, 2.0f};
  // The cap assigns exactly 1.0, so the equality test is reliable and the empty event goes out
  // once.
  bool post = used == 1.0f && old != 1.0f;
  for (int m = 0; m < 3; ++m)
    if (old < kMarks[m] && used > kMarks[m] && used < kMarks[m + 1]) post = true;
  if (post) PostDamage(car, kZoneFuel, used);
}

void CarPhysDamageEngine(Car_t* car, f32 level) {
  // Announces the new level and applies it, so listeners and the car's own record get the same
  // value.
  PostDamage(car, kZoneEngine, level);
  SetPhysicsDamage(car, kZoneEngine, level);
}

void _CarPhysUpdateEngineDamage(Car_t* car) {
  const VehiclePhysicsParameters_t& P = Params(car);
  CarPhysics_t* S = car->pPhysics;
  // Health is read once, so a call lowers the engine by one stage at most.
  const f32 H = car->pDamage->fEngine;
  // 1. Backfire after a long coast.
  if (S->uCoastCounter > P.uBackfireCoastTicks) {
    const s32 model = s32(car->pSetup->uCarModel);
    // The random draw comes first, so it is consumed even when the rpm or model test then fails.
    if (u32(Rand32(100)) < P.uBackfireChance && S->fRpm > P.fBackfireRpm && model != -1 && model != 3 && model <= 8) {
      u8 payload[28] = {};
      const u32 slot = CarToSlot(car);
      std::memcpy(payload, &slot, 4);
      payload[6] = 1;
      const s32 effect = 19;
      std::memcpy(payload + 24, &effect, 4);
      EQEnqueueEvent(28, kEventCarParticles, payload, 0);
    }
    // Cleared whether or not it fired: a coast must build up again for another chance.
    S->uCoastCounter = 0;
  }
  // 2. Over-revving.
  if (S->fRpm <= H * 10000.0f * 0.94f || (H > 0.0f && H < 0.2f) || car->pInfo->uDamageAllowed != 1) {
    // The limit shrinks with health: 9400 rpm at 1.0, 8460 at 0.9. Health between 0 and 0.2 is
    // exempt, so an engine set to 0.01 stays there.
    S->uOverRev = 0;
  } else if (GameGetDamageSetting() != 0 || car->cPlayerIndex == CAR_PLAYER_AI) {
    // Adding 2 at 30 Hz counts 60 Hz ticks, so 300 is about 5 s of unbroken over-revving. Health
    // steps 1.0, 0.9, 0.81, 0.01, with the count restarted at each stage; an active AIBD skips the
    // first wait.
    S->uOverRev = u16(S->uOverRev + 2);
    if (H == 1.0f && (S->uOverRev > 300 || AIBDIsActive(car))) {
      CarPhysDamageEngine(car, 0.9f);
      S->uOverRev = 0;
    } else if (S->uOverRev > 500 && H >= 0.9f) {
      CarPhysDamageEngine(car, 0.81f);
      S->uOverRev = 0;
    } else if (S->uOverRev > 550 && H >= 0.81f) {
      CarPhysDamageEngine(car, 0.01f);
      S->uOverRev = 0;
    }
  } else {
    S->uOverRev = 0;
  }
  // 3. A player standing still hears about it every 3 s or so.
  if (State(car) == kStatePlayer && RSGetRaceFlag() != 1 && car->pDamage->fEngine != 0.01f) {
    if (S->fSpeed < 4.4f) {
      // Stops at 1 so that subtracting 2 cannot wrap the byte. Reversing counts as standing still,
      // since its speed is negative.
      if (S->uStopTimer > 1) {
        S->uStopTimer = u8(S->uStopTimer - 2);
      } else {
        NSpeechPlayCamper(car);
        S->uStopTimer = 180;
      }
    } else {
      S->uStopTimer = 180;
    }
  }
}

f32 GetEngineStrain(Car_t* car) {
  const VehiclePhysicsParameters_t& P = Params(car);
  const CarPhysics_t* S = car->pPhysics;
  const bool human = CarIsHuman(car) != 0;
  f32 t = S->fThrottle;
  if (human) t = PlayerState(State(car)) ? car->pInput->fThrottle : 0.5f;
  const f32 rpm = S->fRpm;
  if (rpm <= 2000.0f) return 0.0f;
  // Computer cars get a base strain that rises with rpm from 0 at 2000 to 0.4 at 10000.
  const f32 b = human ? 0.0f : Clamp((rpm - 2000.0f) * 0.000125f, 0.0f, 1.0f) * 0.4f;
  const f32 denom = P.fStrainTorqueRef - P.fTorqueCurve[0];
  // Places the torque on a scale from the curve's first entry (0) to the reference (1); a flat
  // scale gives 0 instead of dividing by zero.
  const f32 c = denom != 0.0f ? (CurveAt(P, rpm) - P.fTorqueCurve[0]) / denom : 0.0f;
  // Wheelspin and drafting ease the load, down to 0.3. With no skid, a draft strength of 0 gives
  // 1.0 and 2 gives 0.5.
  const f32 l = Max((1.0f - (car->pTires[2].fSkidLevel + car->pTires[3].fSkidLevel) * t * 0.5f) * 0.25f *
                        (4.0f - S->fDraftStrength),
                    0.3f);
  // Strain falls as torque nears the reference: full throttle with c and l at 1 gives 0.5, or
  // 0.625 in first and fourth.
  f32 s = Sqrt(t) * (1.5f - c) * l;
  if (S->cGear == 1 || S->cGear == 4) s *= 1.25f;
  return Clamp(s + b, 0.0f, 1.0f);
}
