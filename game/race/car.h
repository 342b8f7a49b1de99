// Cars: the car records of a race, their physics, offsets and hanging parts.
#pragma once
#include "platform/types.h"
struct Car_t;

// Starts car physics.
void CarPhysInit();
// Stops car physics (does nothing).
void CarPhysShutdown();
// Does nothing.
void CarOffsetInit();
// Does nothing.
void CarOffsetShutdown();
// Clears the hanging-part animation state of all cars.
void CarAnimInit();
// Clears all cars' hanging-part state.
void CarAnimShutdown();
// Creates every car of the race from the database.
void CarInit();
// Marks the cars gone.
void CarShutdown();
// The two team colours (three bytes each) of a local player's car; untouched when the car does not exist.
void CarGetPlayerTeamColors(s32 localPlayer, u8* colorA, u8* colorB);
// The pit stall (0 to 42) of a car of the race.
s32 CarGetPitStall(s32 carIndex);
// The car of a local player, or null.
Car_t* CarGetPlayerCar(s32 localPlayer);
struct PhysObj_t;
struct PhysBB_t;
// One tick of every car's physics and controls.
void UpdateCars(s32 ticks);
// Turns the rendered wheels of a car by the ticks run.
void CarUpdateRenderWheels(Car_t* car, s32 ticks);
// Car facts that race control reads: the car's index in the car array, its
// driver id, whether a local human drives it (player index 0 to 3, not
// remote), its rigid body and bounding box.
s32 CarGetIndex(const Car_t* car);
s32 CarGetDriverId(const Car_t* car);
u8 CarIsHuman(const Car_t* car);
PhysObj_t* CarGetPhysObj(Car_t* car);
PhysBB_t* CarGetBoundingBox(Car_t* car);
// Moves a rigid body's centre of mass to its model position.
void PhysUpdateCenterOfMassFromModelPosition(PhysObj_t* body);
// Recomputes a rigid body's box corners.
void UpdateBoundingBox_Generic(PhysObj_t* body, PhysBB_t* box);
// The car of an index (0..43), null when the cars are not set up; the car
// leading the race, null when none; a car's player index (-2 not racing, -1
// computer, 0..3 local player) and type (4 the pace car).
Car_t* CarGetByIndex(s32 index);
Car_t* CarGetLeader();
s32 CarGetPlayerIndex(const Car_t* car);
s32 CarGetType(const Car_t* car);
// The body's velocity (feet per tick) and forward axis, and whether the
// car is in reverse gear; 0 when the car has no body.
u8 CarGetMotion(const Car_t* car, f32 velocity[3], f32 forward[3], u8* reverse);
// True when the car is driven from another machine.
u8 CarIsRemote(const Car_t* car);
// The body's position (feet); 0 when the car has no body.
u8 CarGetPosition(const Car_t* car, f32 position[3]);
// When the car is locked in a draft, 1 and the index of the car it follows.
u8 CarGetDraftLock(const Car_t* car, s32* leader);
// What the race monitor's yellow-flag check reads of a car: engine, tires,
// heading and motion against its reference line, and its AI line.
struct CarYellowFacts_t {
  f32 engineHealth;
  u8 engineRunning;
  u8 flatTireBits;
  u8 anyTireLoaded;
  u8 parked;              // AI motion model 1
  f32 forwardDotTangent;  // forward axis . reference tangent
  f32 motionDotTangent;   // velocity direction . reference tangent
  u8 onPitEntryLine;
  u8 crawlLineCheck;      // line type 1 or none, at a location of line type 1
  f32 aiTargetSpeed;      // ft/s
};
// 0 when the car has no such facts (not created).
u8 CarGetYellowFacts(const Car_t* car, CarYellowFacts_t* facts);
// Where a car is against its AI lines, for the race monitor's quarter-rate
// work: the surface under its first tire, its heading and its current AI
// line's direction (24-bit angles), that line's tangent and lateral axis,
// and whether it is drawn in a visible track slice.
struct CarLineFacts_t {
  s32 surface;
  s32 heading;
  s32 lineHeading;
  f32 tangent[2];
  f32 lateral[2];
  u8 visible;
};
// 0 when the car has no such facts (not created).
u8 CarGetLineFacts(const Car_t* car, CarLineFacts_t* facts);
