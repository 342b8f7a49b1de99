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
