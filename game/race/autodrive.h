// The computer at the wheel of local players' cars: from the green on, a
// chosen player's car is taken from its player whenever it races under the
// player's control (the green after a caution gives it back), so a player's
// race runs to its results with nobody at the controls.
#pragma once
#include "platform/types.h"

struct Car_t;

// The local players (0-3) whose cars the computer drives: all of them with
// player -1. Kept for later races until cleared.
void RaceAutoDriveSet(s32 player);
void RaceAutoDriveClear();
// Bit p set: the computer drives local player p's car.
u32 RaceAutoDriveMask();
// A local player's car the computer drives: it decides its pit stops and
// answers the pit question as the computer cars do.
bool RaceAutoDriveCar(const Car_t* car);
// Takes the chosen cars from their players while the race group is in its
// racing stage (main thread, once a frame before the flow groups run).
void RaceAutoDriveFrame();
