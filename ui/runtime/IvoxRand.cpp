// The scripts' random numbers: an MT19937 of the runtime's own, apart from the
// game's random streams. Unseeded, it seeds itself with 4357 on first use.
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/ivox.h"

namespace {
constexpr int kN = 624;
constexpr int kM = 397;
u32 s_RandState[kN + 1];
u32* s_RandNext = s_RandState;
s32 s_RandLeft = -1;  // below 0 before the first seed

u32 Temper(u32 y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

u32 _randReloadMersenneTwister() {
  if (s_RandLeft < -1) IvoxSeedRand(4357);
  s_RandLeft = kN - 1;
  s_RandNext = s_RandState + 1;
  for (int k = 0; k < kN; ++k) {
    const u32 next = s_RandState[(k + 1) % kN];
    const u32 y = (s_RandState[k] & 0x80000000u) | (next & 0x7FFFFFFFu);
    s_RandState[k] = s_RandState[(k + kM) % kN] ^ (y >> 1) ^ ((next & 1u) ? 0x9908B0DFu : 0u);
  }
  return Temper(s_RandState[0]);
}
}  // namespace

// Seeds that differ only in bit 0 give the same numbers.
void IvoxSeedRand(u32 seed) {
  u32 x = seed | 1u;
  s_RandState[0] = x;
  for (int i = 1; i < kN; ++i) {
    x *= 69069u;
    s_RandState[i] = x;
  }
  s_RandLeft = 0;
}

u32 IvoxRand() {
  if (--s_RandLeft < 0) return _randReloadMersenneTwister();
  return Temper(*s_RandNext++);
}

void IvoxRandForgetSeed() {
  s_RandLeft = -1;
  s_RandNext = s_RandState;
}
