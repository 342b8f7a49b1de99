// AI drivers.
#pragma once
#include "platform/types.h"

// Starts the AI.
void AIInit();
// Stops the AI.
void AIShutdown();
// Loads the recorded line speeds ("ai_spds.dat").
void AISpeedsConstructor();
// Unloads the line speeds and closes their file.
void AISpeedsDestructor();
struct Car_t;
// Prepares the AI's per-car data for n cars.
void AICarInit(s32 n);
// Releases the AI's per-car data.
void AICarShutdown();
// Resets a car's AI data for a new placement.
void AICarInitData(Car_t* car);
// Resets a car's driver data (simulated races).
void AIInitDriverData(Car_t* car);
// Tells the AI where the car now is.
void AIUpdateCarPosition(Car_t* car);
