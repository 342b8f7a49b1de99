// Car effects: the particle emitters each car carries.
#pragma once
#include "platform/types.h"

struct ParticleEmitter_t;

struct CarParticle_t {
  ParticleEmitter_t* pFuelTankFire;
  ParticleEmitter_t* pEngineFire;
  ParticleEmitter_t* pFuelTankSmoke;
  ParticleEmitter_t* pEngineSmoke;
  ParticleEmitter_t* pBlackSmoke;
  ParticleEmitter_t* pEngineFire2;
  ParticleEmitter_t* apTireSmoke[4];
  u8 auTireSmokeSurface[4];  // 16 none
  ParticleEmitter_t* apRubber[4];
  u8 auRubberSurface[4];     // 16 none
  ParticleEmitter_t* pDamageSmoke;  // filled by the corner-dust events
  ParticleEmitter_t* apShortLived[4];
  u32 auShortLivedTicks[4];
};

// Grime of every car: progress grime plus event grime, and event grime alone.
struct CarGrimeDef_t {
  s32 iUpdateIdx;
  s32 iProcessIdx;
  f32 afEventGrime[44];
  f32 afGrime[44];
};
extern CarGrimeDef_t _Car_GrimeDef;
extern const f32 _Car_fConstGrimeModifiers[6];
// Resets the grime of every car.
void CarGrimeReset();
// Adds collision grime to a car: more for a heavy (car-to-car) hit.
void CarIncrementGrimeForCollision(s32 carIndex, u8 heavy);
// Event grime of smoke, fire, drafting and a bad surface.
void CarIncrementGrimeForSmoke(s32 carIndex);
void CarIncrementGrimeForFire(s32 carIndex);
void CarIncrementGrimeForDraft(s32 carIndex);
void CarIncrementGrimeForCrappySurfType(s32 carIndex);
// Grime level 0..255 (all grime, and the event grime alone) and its setters.
u8 CarGetGrimeState(s32 carIndex);
void CarSetGrimeState(s32 carIndex, u8 level);
u8 CarGetNonTimeBasedGrimeState(s32 carIndex);
void CarSetNonTimeBasedGrimeState(s32 carIndex, u8 level);

struct Car_t;
// Effects decided from a car's tires and physics: skids, smoke, rubber.
void UpdateCarEffects(Car_t* car);
// The same with the replay-stage test already made (once a tick for the field).
void UpdateCarEffects(Car_t* car, bool replay);
// Particle emitters that follow the car: every tick and once in four.
void UpdateCarParticles60Hz(Car_t* car);
void UpdateCarParticles15Hz(Car_t* car);
// Opens the roof flaps of a car travelling backwards.
void CarUpdateFlaps(Car_t* car);
// Grime: the 15 Hz process, the next car to paint and the painting.
void CarProcessGrime();
s32 CarGetGrimeUpdateIdx();
void CarApplyGrime(s32 carIndex);
// Stops a tire's skid mark.
void BDStopSkid(Car_t* car, s32 tire);
// The tire smoke of a car pulling away from its stall, and its end.
void CarTurnOnFakeTireSmoke(Car_t* car);
void CarTurnOffFakeTireSmoke(Car_t* car);
