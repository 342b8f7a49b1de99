// The game's global random stream (a fast linear stream of the engine maths)
// and the draws built on it, plus an evenly spread random set.
#pragma once
#include "platform/types.h"

// The global stream, or null while none exists.
extern void* ThisRandomStream;
extern const f32 _StatLookupTable[21];

// Creates the global stream with that seed.
void InitRand(u32 seed);
// Deletes the global stream, if any.
void DeInitRand();
// Next value of the global stream, in [0, 0.9999999].
f32 PosRandF();
// A value from lo toward hi.
f32 RangeRandF(f32 lo, f32 hi);
// A whole number from 0 to n - 1 (0 when n is 0 or less).
s32 Rand32(s32 n);
// An approximately normal value: standard deviation spread, never farther
// than 3 x spread from mean.
f32 RandStat(f32 mean, f32 spread);
// Marks k of the n flags, spread evenly from a random start with a random
// stride; returns the number marked.
u16 RandGetSet(u8* flags, u16 n, u16 k);
u16 _GreatestCommonFactor(u16 a, u16 b);
