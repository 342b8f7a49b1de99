// The interface's own random stream: screens never draw the race's stream,
// so what a menu shows cannot change a race. Seeded when the UI starts.
#pragma once
#include "platform/types.h"

void UIRandSeed(u32 seed);
// A number in 0..n-1 (0 for n 0).
u32 UIRand32(u32 n);
