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
  ParticleEmitter_t* pDamageSmoke;
  ParticleEmitter_t* apShortLived[4];
  u32 auShortLivedTicks[4];
};

// Resets the grime of every car.
void CarGrimeReset();
// Adds collision grime to a car: more for a heavy (car-to-car) hit.
void CarIncrementGrimeForCollision(s32 carIndex, u8 heavy);

struct Car_t;
// Effects decided from a car's tires and physics: skids, smoke, rubber.
void UpdateCarEffects(Car_t* car);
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
// Stops the tire smoke shown while a car stands revving in its stall.
void CarTurnOffFakeTireSmoke(Car_t* car);
