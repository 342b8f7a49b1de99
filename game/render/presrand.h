// The race presentation's own random stream: every draw of the pictures
// comes from it, so race results never depend on what is drawn.
#pragma once
#include "platform/types.h"

void PresRandSeed(u32 seed);
// A whole number from 0 to n - 1 (0 when n is 0 or less).
s32 PresRand32(s32 n);
// A value from 0 up to (not including) 1.
f32 PresRandF();
