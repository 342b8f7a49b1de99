// Body damage and flying parts.
#pragma once
#include "game/world/car.h"
#include "game/world/ptrack.h"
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

// A detached part flying free: a rigid body of its own, in the pool of 12.
struct FlyingPart_t {
  PhysObj_t body;
  PhysBB_t box;            // world corners, refreshed by the collision pass
  CarRender_t render;      // the owning car's look at launch
  u8 uPartType;            // also the body's type
  u8 uSlot;
  u8 uCarIndex;
  u8 uNoContactTicks;      // cars pass through the part while not 0
  Vec3_t vLaunchPos;
  PTrackLoc_t ground;
  PTrackLoc_t wall;
  s32 iLaunchLap;
  PtkTri_t* pGroundTri;
};
inline constexpr s32 FP_MAX_FLYING_PARTS = 12;
// The pool; slots 0..FP_NumFlyingParts()-1 are in use.
extern FlyingPart_t FP_asFlyingParts[FP_MAX_FLYING_PARTS];
// Damage to a car hit by a part: point in the car's body frame, the impulse
// vector and the strength.
void FPDamageCarFromPartImpact(FlyingPart_t* part, Car_t* car, const Vec4_t* point, const Vec4_t* impulse,
                               f32* strength);

// Payload of race event 21 CarParticles; producers fill only the fields
// their particle type needs.
struct RaceEventCarParticles_T {
  u32 car = 0;         // EQCarToSlot
  u8 tire = 0;         // tire index, or the nearest tire of a collision
  u8 surface = 0;
  u8 on = 0;
  u8 zone = 0;
  f32 point[3] = {};   // car body frame
  f32 intensity = 0.0f;
  s32 particleType = 0;
};
static_assert(sizeof(RaceEventCarParticles_T) == 28);

// True when an axle of the car is bent enough to matter to the AI.
u8 BDAnyAxleIsSignificantlyBent(Car_t* car);
