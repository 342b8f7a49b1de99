// Body damage and flying parts.
#pragma once
#include "platform/types.h"

// Does nothing.
void BDInit();
// Does nothing.
void BDShutdown();
// Clears the flying-part pool and numbers its slots.
void FPInitFlyingParts();
// Clears the flying-part pool.
void FPDestroyFlyingParts();
// Moves the flying parts by the ticks given.
void FPUpdateFlyingParts(f32 ticks);
// Advances the repairs of the players' bodies.
void BDUpdatePlayerRepairs();
struct Car_t;
// Flying parts in the air or on the track, and the car a part came off.
s32 FP_NumFlyingParts();
Car_t* FPGetCarFromFlyingPart(s32 part);
