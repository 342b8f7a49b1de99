// Pit manager: per-player pit records.
#pragma once
#include "platform/types.h"

// Sets up per-player pit records from the database.
void PitManagerInit();
// Clears player pit states.
void PitManagerExit();
// Resets one player's pit record.
void PitManagerResetPlayer(s32 localPlayer);
// Advances the pit timers by the game seconds given.
void PitManagerUpdate(f32 seconds);
// A local player's pit-stop state (4: the stop is being served).
s32 PitManagerGetPlayerState(s32 localPlayer);
// Unloads a player's pit-options and pit-now pop-ups.
void PitManagerUnloadPitOptions(s32 localPlayer);
void PitManagerUnloadPitNow(s32 localPlayer);
struct Car_t;
// Horizontal distance (ft) from the car to its stall; 1 when it is nearer
// than the range; the car of a stall (null none).
f32 PitManagerGetDistanceFromStall(Car_t* car);
u8 PitManagerCarIsNearStall(Car_t* car, f32 range);
Car_t* PitManagerGetCarByPitStall(s32 stall);
