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
