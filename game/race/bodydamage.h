// Body damage and flying parts.
#pragma once
#include "platform/types.h"

// Does nothing.
void BDInit();
// Does nothing.
void BDShutdown();
// Clears the flying-part pool and numbers its slots.
void FPInitFlyingParts();
// Clears the flying-part pool.
void FPDestroyFlyingParts();

struct Car_t;

// Visible body damage of one car.
struct CarBodyDamage_t {
  u8 aTarget[63];       // body blend targets, 0..128
  u8 aUnderside[12];
  u8 aZone[15];
  u16 uHangingZones;
  u16 uDetachedZones;
  s32 aiZoneState[15];  // 0 intact, 1 broken, 2 gone
  u8 aPaletteEffects[8];
  u8 uRepairMorph;
  u8 uRepairFloor;
  u8 uRepairStep;
};

// Resets a car's body damage for its model.
void BDInitCar(Car_t* car, u8 keep);
// Moves the flying parts by the ticks given.
void FPUpdateFlyingParts(f32 ticks);
// Advances the repairs of the players' bodies.
void BDUpdatePlayerRepairs();
struct Car_t;
// Flying parts in the air or on the track, and the car a part came off.
s32 FP_NumFlyingParts();
Car_t* FPGetCarFromFlyingPart(s32 part);

// True when an axle of the car is bent enough to matter to the AI.
u8 BDAnyAxleIsSignificantlyBent(Car_t* car);
