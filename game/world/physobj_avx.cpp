// The rigid bodies' orientation sub-steps sixteen at a time, in two 256-bit
// registers of eight bodies each (two independent chains of square roots and
// quotients, as the 128-bit path keeps two). Only the code below the target
// line is built for processors with AVX, and physobj.cpp asks the processor
// before calling in. The shared templates come in after that line, into this
// file's own anonymous namespace, so no copy built for AVX stands in for the
// plain files' ones.
#include <cmath>

#include "game/world/physobj.h"

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
bool PhysWideOrientAvailable() { return __builtin_cpu_supports("avx"); }
#pragma GCC target("avx")
#include <immintrin.h>

#include "game/world/physobj_orient.h"

namespace {
struct Lanes16 {
  __m256 a, b;
  Lanes16() = default;
  explicit Lanes16(f32 v) : a(_mm256_set1_ps(v)), b(_mm256_set1_ps(v)) {}
  Lanes16(__m256 x, __m256 y) : a(x), b(y) {}
};
inline Lanes16 operator+(Lanes16 x, Lanes16 y) { return {_mm256_add_ps(x.a, y.a), _mm256_add_ps(x.b, y.b)}; }
inline Lanes16 operator-(Lanes16 x, Lanes16 y) { return {_mm256_sub_ps(x.a, y.a), _mm256_sub_ps(x.b, y.b)}; }
inline Lanes16 operator*(Lanes16 x, Lanes16 y) { return {_mm256_mul_ps(x.a, y.a), _mm256_mul_ps(x.b, y.b)}; }
inline Lanes16 operator-(Lanes16 x) {
  const __m256 sign = _mm256_set1_ps(-0.0f);
  return {_mm256_xor_ps(x.a, sign), _mm256_xor_ps(x.b, sign)};
}
inline Lanes16 Sqrt(Lanes16 x) { return {_mm256_sqrt_ps(x.a), _mm256_sqrt_ps(x.b)}; }
// A lane whose length is not above 1e-7 (or is NaN) gets 0, as the scalar test.
inline __m256 InvOrZero8(__m256 s) {
  return _mm256_and_ps(_mm256_cmp_ps(s, _mm256_set1_ps(1e-7f), _CMP_GT_OQ), _mm256_div_ps(_mm256_set1_ps(1.0f), s));
}
inline Lanes16 InvOrZero(Lanes16 s) { return {InvOrZero8(s.a), InvOrZero8(s.b)}; }
}  // namespace

void PhysWideOrientSteps(PhysObj_t* const* bodies, s32 n, f32 dt) {
  // A last group of fewer than sixteen repeats its last body in the spare lanes.
  for (s32 i = 0; i < n; i += 16) {
    const s32 used = n - i < 16 ? n - i : 16;
    const PhysObj_t* g[16];
    for (int k = 0; k < 16; ++k) g[k] = bodies[i + (k < used ? k : used - 1)];
    const f32* ic[16];
    for (int k = 0; k < 16; ++k) ic[k] = Physics_Constants[g[k]->uType].afInvInertia;
    // Built straight from the bodies (narrow stores read back wide would stall).
    auto gather = [&](auto field) {
      return Lanes16(_mm256_setr_ps(field(0), field(1), field(2), field(3), field(4), field(5), field(6), field(7)),
                     _mm256_setr_ps(field(8), field(9), field(10), field(11), field(12), field(13), field(14),
                                    field(15)));
    };
    Lanes16 r[9], L[3], ii[3], w[3];
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
        r[3 * row + col] = gather([&](int k) { return g[k]->mOrientation.m[4 * row + col]; });
    L[0] = gather([&](int k) { return g[k]->vAngMomentum.vx; });
    L[1] = gather([&](int k) { return g[k]->vAngMomentum.vy; });
    L[2] = gather([&](int k) { return g[k]->vAngMomentum.vz; });
    for (int a = 0; a < 3; ++a) ii[a] = gather([&](int k) { return ic[k][a]; });
    OrientStepsT(r, L, ii, Lanes16(dt * 0.25f), w);
    alignas(32) f32 lanes[9 + 3][16];
    auto store = [&](int k, const Lanes16& v) {
      _mm256_store_ps(&lanes[k][0], v.a);
      _mm256_store_ps(&lanes[k][8], v.b);
    };
    for (int k = 0; k < 9; ++k) store(k, r[k]);
    for (int k = 0; k < 3; ++k) store(9 + k, w[k]);
    for (int k = 0; k < used; ++k) {
      PhysObj_t* b = bodies[i + k];
      f32* mm = b->mOrientation.m;
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) mm[4 * row + col] = lanes[3 * row + col][k];
      b->vAngVelocity = {lanes[9][k], lanes[10][k], lanes[11][k], 0.0f};
    }
  }
}
#else
// Without the wide registers the callers keep to the 128-bit path.
#include "game/world/physobj_orient.h"

bool PhysWideOrientAvailable() { return false; }
void PhysWideOrientSteps(PhysObj_t* const*, s32, f32) {}
#endif
