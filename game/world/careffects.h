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

struct Car_t;
// Stops the tire smoke shown while a car stands revving in its stall.
void CarTurnOffFakeTireSmoke(Car_t* car);
