// Car effects: which skids, smoke and rubber a car shows, the emitters that
// follow it, and the roof flaps. The drawing is the presentation's; this
// side only decides and switches.
#include "game/world/careffects.h"

#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/world/bodydamage.h"
#include "game/race/input.h"
#include "game/race/racestate.h"
#include "game/render/effects.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"

namespace {
// Decides per tire which skid marks, smoke and rubber a car should show, and switches emitters
// only when that differs from what is already on. The car's emitter pointers and the flag byte
// auSkid[2] are the memory between calls. Separate slower and faster updates make running emitters
// follow the car and add grime, while the fake smoke pair drives the rear tires directly. The roof
// flaps are eased open and shut by the car's backward speed.
constexpr u8 kSkidding = 1;
constexpr u8 kSlideSmoke = 2;
constexpr u8 kRubber = 4;
constexpr s8 kReverse = 5;
constexpr f32 kFlapStep = 10.0f;
constexpr f32 kFlapClose = 20.0f;
constexpr f32 kFlapMax = 90.0f;

f32 Min(f32 a, f32 b) { return a < b ? a : b; }

// A car without a damage record counts as having sound tires.
bool Blown(const Car_t* car, s32 tire) { return car->pDamage && (car->pDamage->uTireFlags >> tire & 1); }

Vec4_t Velocity60(const Car_t* car) {
  // Body velocity is in feet per tick; emitters are given feet per second.
  const Vec4_t& v = car->pPhysObj->vVelocity;
  return {v.vx * 60.0f, v.vy * 60.0f, v.vz * 60.0f, 0.0f};
}
}  // namespace

void UpdateCarEffects(Car_t* car) {
  if (!car || !car->pTires || !car->pParticles || !car->pPhysics) return;
  UpdateCarEffects(car, RSRaceStageIsReplay() != 0);
}

void UpdateCarEffects(Car_t* car, bool replay) {
  if (!car || !car->pTires || !car->pParticles || !car->pPhysics) return;
  // Parked and remote cars are left untouched, so their current marks and emitters stay as they
  // are.
  if (car->ai.iMotionModel == 1 || car->iRemote != 0) return;
  const CarPhysics_t* S = car->pPhysics;
  CarParticle_t* P = car->pParticles;
  const bool human = CarIsHuman(car) != 0;
  const bool reverse = S->cGear == kReverse;
  // The speeds are read once: the byte stores below could otherwise alias them.
  const f32 speedMag = S->fSpeedMag;
  // Sliding means under 98% of the speed points forward: at 100 ft/s in total, 97 forward slides
  // and 99 does not. Reversing makes fSpeed negative and would pass too, so hard throttle in
  // reverse is excluded.
  const bool sliding = speedMag * 60.0f * 0.98f > S->fSpeed && !(reverse && S->fThrottle >= 0.9f);
  // Slow is under 54 ft/s and fast over 20, so both hold in between.
  const bool slow = speedMag < 0.9f, fast = speedMag * 60.0f > 20.0f;
  u8 slideSmokeMask = 0;
  bool anySkid = false;
  for (s32 i = 0; i < 4; ++i) {
    CarTire_t& t = car->pTires[i];
    const bool rear = i >= 2;
    const bool skidding = t.afEffect[2] > 0.0f && t.fLoad > 0.0f;
    // Computer cars need far more effect than humans to count as burning out. Smoke already
    // running rules it out.
    const bool burnout = rear && !P->apTireSmoke[i] && slow && t.afEffect[0] > (human ? 0.001f : 0.499f) &&
                         t.fSkidIntensity > 6.0f;
    bool slideSmoke = rear && sliding && fast && t.afEffect[2] > 0.95f && t.fSkidIntensity > 6.0f;
    if (!P->apTireSmoke[i]) {
      if (reverse) slideSmoke = false;
    } else {
      // Running smoke must also still be alive and on the surface it began on. A change of surface
      // ends it, so that a later call can start smoke fit for the new one.
      slideSmoke = slideSmoke && P->auTireSmokeSurface[i] == u8(t.uSurface) &&
                   ParticleEmitterGetLifetime(P->apTireSmoke[i]) != 0 && !reverse;
    }
    bool rubber = burnout || slideSmoke;
    if (P->apRubber[i] && P->auRubberSurface[i] != u8(t.uSurface)) rubber = false;

    // Reads the flags of the last call, so it must come before auSkid[2] is rewritten below.
    const bool marking = (t.auSkid[2] & kSkidding) || GetTireSkiddingFlags(car->iCarIndex, i);
    if (skidding && !marking) BDStartSkid(car, i);
    else if (marking && !skidding) BDStopSkid(car, i);

    // A blown tire lays marks but shows no smoke or rubber.
    if (slideSmoke && !P->apTireSmoke[i]) {
      // In a replay no emitter is started or stopped here, though skid marks and flags still
      // update.
      if (!Blown(car, i) && !replay) BDTurnOnTireParticles(car, i);
    } else if (!slideSmoke && P->apTireSmoke[i] && !replay) {
      BDTurnOffTireParticles(car, i);
    }
    if (rubber && !P->apRubber[i]) {
      if (!Blown(car, i) && !replay) BDTurnOnTireParticlesPeel(car, i);
    } else if (!rubber && P->apRubber[i] && !replay) {
      BDTurnOffTireParticlesPeel(car, i);
    }
    // Stores what was wanted, not what runs: a blown tire can have the smoke bit set with no
    // emitter.
    t.auSkid[2] = u8((skidding ? kSkidding : 0) | (slideSmoke ? kSlideSmoke : 0) | (rubber ? kRubber : 0));
    if (slideSmoke) slideSmokeMask |= u8(1u << i);
    anySkid |= skidding;
  }
  if (!human) return;
  // 0xC is tires 2 and 3, so the speech needs both rear tires smoking.
  if (slideSmokeMask == 0xC) NSpeechPlayTireStatus(car, 64, 128);
  if (anySkid && GameGetGameMode() != 3) RumbleStartLarge(InputMgrGetChannelFromPlayer(car->cPlayerIndex), 105, 4);
}

void UpdateCarParticles60Hz(Car_t* car) {
  if (!car || !car->pPhysObj || !car->pParticles) return;
  const Vec4_t v = Velocity60(car);
  SparksSystemUpdateAll(car->iCarIndex, &v);
  CarParticle_t* P = car->pParticles;
  const Vec4_t half = {v.vx * 0.5f, v.vy * 0.5f, v.vz * 0.5f, 0.0f};
  for (s32 i = 0; i < 4; ++i) {
    if (!P->apShortLived[i]) continue;
    // A count of N gives N velocity updates at half the car's speed; the next call drops the
    // pointer without switching the emitter off.
    if (P->auShortLivedTicks[i] > 0) {
      ParticleEmitterSetVelocity(P->apShortLived[i], &half);
      --P->auShortLivedTicks[i];
    } else {
      P->apShortLived[i] = nullptr;
      P->auShortLivedTicks[i] = 0;
    }
  }
}

void UpdateCarParticles15Hz(Car_t* car) {
  if (!car || !car->pPhysObj || !car->pParticles) return;
  const Vec4_t v = Velocity60(car);
  CarParticle_t* P = car->pParticles;
  const s32 stage = RSGetRaceStage();
  // In these two stages the fuel and engine smoke keeps its last velocity, but still adds grime
  // below.
  if (stage != 12 && stage != 16) {
    if (P->pFuelTankSmoke) ParticleEmitterSetVelocity(P->pFuelTankSmoke, &v);
    if (P->pEngineSmoke) ParticleEmitterSetVelocity(P->pEngineSmoke, &v);
  }
  if (P->pDamageSmoke) ParticleEmitterSetVelocity(P->pDamageSmoke, &v);
  const s32 k = car->iCarIndex;
  if (P->pFuelTankFire || P->pEngineFire) CarIncrementGrimeForFire(k);
  if (P->pFuelTankSmoke || P->pEngineSmoke) CarIncrementGrimeForSmoke(k);
  if (P->pDamageSmoke) CarIncrementGrimeForSmoke(k);
  // Tire smoke adds grime once per call however many tires smoke, hence the break.
  for (ParticleEmitter_t* e : P->apTireSmoke)
    if (e) {
      CarIncrementGrimeForSmoke(k);
      break;
    }
}

void CarTurnOnFakeTireSmoke(Car_t* car) {
  if (!car || !car->pTires) return;
  // Holds a human's smoke back until the last 2 s of the fake rev: with the end at 12.0 s, nothing
  // starts before 10.0.
  if (CarIsHuman(car) && car->fFakeRevEndTime > f32(gameData.uTime) * 0.001f + 2.0f) return;
  for (s32 i = 2; i < 4; ++i) {
    if (!Blown(car, i)) BDTurnOnTireParticlesPeel(car, i);
    // 0.8 clears both effect limits of the burnout test in UpdateCarEffects; it is set on a blown
    // tire too, which gets no emitter.
    car->pTires[i].afEffect[0] = 0.8f;
    car->pTires[i].afEffect[1] = 0.8f;
  }
}

void CarTurnOffFakeTireSmoke(Car_t* car) {
  if (!car || !car->pTires) return;
  for (s32 i = 2; i < 4; ++i) {
    // Has no blown test, so a tire that blew after its smoke began is switched off as well.
    BDTurnOffTireParticlesPeel(car, i);
    car->pTires[i].afEffect[0] = 0.0f;
    car->pTires[i].afEffect[1] = 0.0f;
  }
}

void CarUpdateFlaps(Car_t* car) {
  if (!car || !car->pPhysics) return;
  CarRender_t& r = car->render;
  // afRoofFlap[1] is the first flap (flag bit 1), [0] the second (bit 0).
  if (car->pPhysics->fSpeed < -65.0f) {
    // Opens 10 degrees a call. The first flap passes 45 on the fifth call (50), and the second
    // starts in that same call.
    r.afRoofFlap[1] = Min(r.afRoofFlap[1] + kFlapStep, kFlapMax);
    r.uFlags |= 2u;
    if (r.afRoofFlap[1] > 45.0f) {
      r.afRoofFlap[0] = Min(r.afRoofFlap[0] + kFlapStep, kFlapMax);
      r.uFlags |= 1u;
    }
    return;
  }
  for (s32 f = 0; f < 2; ++f) {
    // Closes 20 degrees a call, so a flap at 90 is shut on the fifth. Its flag clears only at 0,
    // so it stays marked while still moving.
    r.afRoofFlap[f] -= kFlapClose;
    if (r.afRoofFlap[f] <= 0.0f) {
      r.afRoofFlap[f] = 0.0f;
      r.uFlags &= ~(1u << f);
    }
  }
}
