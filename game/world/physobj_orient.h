// The orientation sub-steps of the rigid body, written once for a lane type
// F: float for one body, or packed registers of several bodies side by side.
// Each lane does exactly the single-body operations in the same order
// (packed square roots, quotients, products and sums round as the scalar
// ones do), so a body integrates to the same bits alone or in a batch.
//
// Internal to each file that includes it (an anonymous namespace): the wide
// file is built for another instruction set, and its copies must not stand
// in for the plain file's.
#pragma once
#include <cmath>

#include "game/world/physobj.h"

namespace {
template <class F>
struct Col3 {
  F x, y, z;
};
inline f32 Sqrt(f32 v) { return sqrtf(v); }
inline f32 InvOrZero(f32 s) { return s > 1e-7f ? 1.0f / s : 0.0f; }

template <class F>
inline Col3<F> NormalisedT(const Col3<F>& v) {
  const F s = Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const F inv = InvOrZero(s);
  return {v.x * inv, v.y * inv, v.z * inv};
}
template <class F>
inline Col3<F> CrossedT(const Col3<F>& a, const Col3<F>& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// r is the rotation block by rows (r[3 * row + col]).
template <class F>
inline void OrthoNormalizeT(F* r) {
  const Col3<F> x = NormalisedT(Col3<F>{r[0], r[3], r[6]});
  const Col3<F> y = NormalisedT(CrossedT(Col3<F>{r[2], r[5], r[8]}, x));
  const Col3<F> z = NormalisedT(CrossedT(x, y));
  r[0] = x.x, r[3] = x.y, r[6] = x.z;
  r[1] = y.x, r[4] = y.y, r[7] = y.z;
  r[2] = z.x, r[5] = z.y, r[8] = z.z;
}
// Four steps of h each: angular velocity from the momentum through the
// current rotation (as PhysAngularMomentumToAngularVelocity), omega x r added
// to the rotation block, then re-orthonormalised. w is the last velocity.
template <class F>
inline void OrientStepsT(F* r, const F* L, const F* ii, F h, F* w) {
  for (int step = 0; step < 4; ++step) {
    const F b0 = (r[0] * L[0] + r[3] * L[1] + r[6] * L[2]) * ii[0];
    const F b1 = (r[1] * L[0] + r[4] * L[1] + r[7] * L[2]) * ii[1];
    const F b2 = (r[2] * L[0] + r[5] * L[1] + r[8] * L[2]) * ii[2];
    w[0] = r[0] * b0 + r[1] * b1 + r[2] * b2;
    w[1] = r[3] * b0 + r[4] * b1 + r[5] * b2;
    w[2] = r[6] * b0 + r[7] * b1 + r[8] * b2;
    const F wx = w[0] * h, wy = w[1] * h, wz = w[2] * h;
    const F zero = F(0.0f);
    const F omega[9] = {zero, -wz, wy, wz, zero, -wx, -wy, wx, zero};
    // omega x r, with the matrix product's own sums (the zero terms too).
    F p[9];
    for (int row = 0; row < 3; ++row) {
      const F* o = &omega[3 * row];
      for (int col = 0; col < 3; ++col) p[3 * row + col] = o[0] * r[col] + o[1] * r[3 + col] + o[2] * r[6 + col];
    }
    for (int k = 0; k < 9; ++k) r[k] = r[k] + p[k];
    OrthoNormalizeT(r);
  }
}

}  // namespace

// The sub-steps of n bodies sixteen at a time in 256-bit registers, rotation
// blocks and angular velocities written back; only where
// PhysWideOrientAvailable() says the processor has them.
bool PhysWideOrientAvailable();
void PhysWideOrientSteps(PhysObj_t* const* bodies, s32 n, f32 dt);
