#include "game/render/presrand.h"

namespace {
u32 s_state = 0x2545F491u;
}

void PresRandSeed(u32 seed) {
  // Spread the seed's bits, so near seeds start far apart.
  u32 x = seed + 0x9E3779B9u;
  x = (x ^ (x >> 16)) * 0x85EBCA6Bu;
  x = (x ^ (x >> 13)) * 0xC2B2AE35u;
  x ^= x >> 16;
  s_state = x ? x : 0x2545F491u;
}

s32 PresRand32(s32 n) {
  if (n <= 0) return 0;
  // xorshift32, top bits scaled to the range.
  s_state ^= s_state << 13;
  s_state ^= s_state >> 17;
  s_state ^= s_state << 5;
  return s32((u64(s_state) * u64(n)) >> 32);
}

f32 PresRandF() {
  s_state ^= s_state << 13;
  s_state ^= s_state >> 17;
  s_state ^= s_state << 5;
  return f32(s_state >> 8) * (1.0f / 16777216.0f);
}
