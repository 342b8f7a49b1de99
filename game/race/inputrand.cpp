// Rumble and force-feedback random stream.
#include "game/race/inputrand.h"

namespace {
// Keeps one shared linear congruential state that each draw advances, so reseeding it with the
// same value repeats the same sequence.
u32 g_state = 0x2545F491u;
f32 Next() {
  g_state = g_state * 1664525u + 1013904223u;
  return f32(g_state >> 8) * (1.0f / 16777216.0f);
}
}  // namespace

void InputRandSeed(u32 seed) { g_state = seed; }
s32 InputRand32(s32 n) { return n <= 0 ? 0 : s32(Next() * f32(n)) % n; }
f32 InputRangeRandF(f32 lo, f32 hi) { return lo + (hi - lo) * Next(); }
