// Maths: tables, angles and random streams.
#pragma once
#include "platform/types.h"

// Builds the maths tables.
u32 MathInit();
// Frees the maths tables.
u32 MathShutdown();
// A seed from the time base.
u32 MathGetRandomSeed();
