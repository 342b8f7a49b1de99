// The `pitstop` script word: a local player's own stop in a race nobody
// drives. The computer drives the player's car from the green, brings it in
// on the chosen lap for four tires and as much fuel as the car takes, and
// the stall serves it as the player's stop: the player's crew acts it out,
// the player's options are applied, and the computer drives on after it.
//
//   pitstop PLAYER LAP     player 0-3, lap 1-9999
//   pitstop off
#pragma once
#include "platform/types.h"

struct Car_t;

void PitScriptRegister();
void PitScriptReset();
// The car's scripted stop is due on this lap (asked by the pit decision).
bool PitScriptStopDue(const Car_t* car, s32 lap);
// The decision is taken: the player's options become four tires and fuel.
void PitScriptTake(Car_t* car);
// From the decision to the pit exit the stop is the player's own, although
// the computer drives the car.
bool PitScriptOwnStop(const Car_t* car);
// The car left the pit row: the scripted stop is over.
void PitScriptEnd(const Car_t* car);
// 0 armed, 1 taken, 2 over; -1 when no stop is asked for.
s32 PitScriptPhase();
