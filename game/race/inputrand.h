// The random stream of rumble and wheel forces: their own, so that whether a
// controller rumbles never changes a race.
#pragma once
#include "platform/types.h"

void InputRandSeed(u32 seed);
// A whole number from 0 to n - 1 (0 when n is 0 or less).
s32 InputRand32(s32 n);
// A value from lo toward hi.
f32 InputRangeRandF(f32 lo, f32 hi);
