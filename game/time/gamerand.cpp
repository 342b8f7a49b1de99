// Global random numbers.
#include "game/time/gamerand.h"

#include <cmath>
#include <cstring>

#include "Source/Common/maths/maths.h"

void* ThisRandomStream = nullptr;

// The standard normal distribution at every 5 percent, ends cut at +-3.
const f32 _StatLookupTable[21] = {
    -3.0f,  -1.645f, -1.285f, -1.035f, -0.845f, -0.675f, -0.525f, -0.385f, -0.255f, -0.125f, 0.0f,
    0.125f, 0.255f,  0.385f,  0.525f,  0.675f,  0.845f,  1.035f,  1.285f,  1.645f,  3.0f,
};

void InitRand(u32 seed) { ThisRandomStream = MathNewRandomStream(MATH_RAND_FASTLINEAR, seed); }

void DeInitRand() {
  if (ThisRandomStream) MathDelRandomStream(ThisRandomStream);
  ThisRandomStream = nullptr;
}

f32 PosRandF() { return MathGetRandom(ThisRandomStream); }

// One fused multiply-add, as the console computes it.
f32 RangeRandF(f32 lo, f32 hi) { return fmaf(PosRandF(), hi - lo, lo); }

s32 Rand32(s32 n) {
  const s32 r = s32(PosRandF() * float(n));
  return r < n ? r : 0;
}

f32 RandStat(f32 mean, f32 spread) {
  const s32 i = Rand32(20);
  // Each bound's product and sum are rounded on their own (no fused multiply-add).
  const f32 lo = spread * _StatLookupTable[i] + mean;
  const f32 hi = spread * _StatLookupTable[i + 1] + mean;
  return RangeRandF(lo, hi);
}

u16 _GreatestCommonFactor(u16 a, u16 b) {
  while (b != 0) {
    const u16 r = u16(a % b);
    a = b;
    b = r;
  }
  return a;
}

u16 RandGetSet(u8* flags, u16 n, u16 k) {
  if (k >= n) {
    std::memset(flags, 1, n);
    return n;
  }
  std::memset(flags, 0, n);
  void* stream = MathNewRandomStream(MATH_RAND_FASTLINEAR, MathGetRandomSeed());
  // Without a stream nothing can be spread: report nothing marked.
  if (!stream) return 0;
  u32 position = MathGetRandomRange(stream, u32(n) - 1u);
  u16 stride = u16(MathGetRandomRange(stream, u32(n) - 2u) + 1u);
  // A walk of stride steps visits n / gcd(stride, n) places; shorten the
  // stride until that covers k.
  while (n / _GreatestCommonFactor(stride, n) < k) stride = u16(stride / _GreatestCommonFactor(stride, n));
  for (u32 i = 0; i < k; ++i) {
    flags[position] = 1;
    position = (position + stride) % n;
  }
  MathDelRandomStream(stream);
  return k;
}
