// Vector-UI runtime: what the game calls directly.
#pragma once
#include "platform/types.h"

// Seeds the runtime's random numbers.
void IvoxSeedRand(u32 seed);
// Calls a function of the running interface movie by its path.
void IvoxCallFunction(const char* path);
