// The per-car passes' three-lane vectors against the scalar helpers they
// stand in for: the same bits for every input, special values included,
// since a race must come out the same either way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "game/world/carphys_local.h"
#include "game/world/physobj.h"

namespace {
using namespace carphys;

// Runs each three-lane operation and its scalar twin on the same inputs and compares raw bits,
// since float equality would take -0 for 0 and reject equal NaNs. The first test pairs up all the
// table's vectors through operations that keep no state. The second feeds one series of forces to
// a lane accumulator and to a plain body, whose sums must agree once the accumulator is stored.
u32 Bits(f32 x) {
  u32 u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
// The sevens make a lane that was never stored stand out.
Vec4_t Out(Lane3 a) {
  Vec4_t v{7.0f, 7.0f, 7.0f, 7.0f};
  L3Store(&v, a);
  return v;
}
void ExpectSame(const Vec4_t& a, const Vec4_t& b) {
  EXPECT_EQ(Bits(a.vx), Bits(b.vx));
  EXPECT_EQ(Bits(a.vy), Bits(b.vy));
  EXPECT_EQ(Bits(a.vz), Bits(b.vz));
}

constexpr f32 kInf = std::numeric_limits<f32>::infinity();
// Covers signed zeros, very large and tiny values, infinity and NaN. One row hides a NaN in the
// fourth float, which would spoil a dot product that let that lane in.
const Vec4_t kVectors[] = {
    {1.0f, 2.0f, 3.0f, 0.0f},
    {-0.0f, 0.0f, -0.0f, 5.0f},
    {1e-30f, -3e30f, 7.25f, -1.0f},
    {0.1f, 0.2f, 0.3f, std::nanf("")},
    {kInf, -2.0f, 0.5f, 0.0f},
    {std::nanf(""), 1.0f, -1.0f, 0.0f},
    {3.3333333f, -1.1f, 1e-38f, 2.0f},
};

TEST(CarLanes, DotCrossAndSumsGiveTheScalarBits) {
  for (const Vec4_t& a : kVectors)
    for (const Vec4_t& b : kVectors) {
      const f32 d = L3Dot(L3Load(a), L3Load(b)), e = Dot(a, b);
      EXPECT_EQ(Bits(d), Bits(e));
      ExpectSame(Out(L3Cross(L3Load(a), L3Load(b))), Cross(a, b));
      ExpectSame(Out(L3Add(L3Load(a), L3Load(b))), Add(a, b));
      ExpectSame(Out(L3Sub(L3Load(a), L3Load(b))), Sub(a, b));
      ExpectSame(Out(L3Scale(L3Load(a), b.vy)), Scale(a, b.vy));
    }
  // The fourth float is left as it was.
  Vec4_t v{1.0f, 2.0f, 3.0f, 4.5f};
  L3Store(&v, L3Set(-1.0f, -2.0f, -3.0f));
  EXPECT_EQ(v.vw, 4.5f);
  EXPECT_EQ(v.vz, -3.0f);
}

TEST(CarLanes, ForcesAndPointVelocityMatchTheBody) {
  PhysObj_t lanes{}, plain{};
  lanes.vCenterOfMass = plain.vCenterOfMass = {10.0f, -4.0f, 1.5f, 1.0f};
  lanes.vVelocity = plain.vVelocity = {0.3f, 1.7f, -0.01f, 0.0f};
  lanes.vAngVelocity = plain.vAngVelocity = {0.02f, -0.003f, 0.11f, 0.0f};
  // Nonzero starting sums: the results match only if forces already on the body are kept.
  lanes.vForce = plain.vForce = {0.5f, -0.25f, 3.0f, 9.0f};
  lanes.vTorque = plain.vTorque = {-1.0f, 0.0f, -0.0f, 8.0f};
  ForceSum3 acc(&lanes);
  for (const Vec4_t& p : kVectors) {
    for (const Vec4_t& f : kVectors) {
      // Sums build up over the loop, and one NaN would stick and mask later differences. In the
      // table, infinity and NaN among the first three floats occur only in x.
      if (std::isnan(f.vx) || std::isnan(p.vx) || std::isinf(p.vx) || std::isinf(f.vx)) continue;
      acc.Apply(L3Load(p), L3Load(f));
      ApplyForce_Generic(&plain, &p, &f);
    }
    Vec4_t v;
    GetPositionalVelocity_Generic(&plain, &p, &v);
    // Nothing accumulates here, so the infinite and NaN points are compared too.
    ExpectSame(Out(L3PointVelocity(&lanes, L3Load(p))), v);
  }
  acc.Store(&lanes);
  ExpectSame(lanes.vForce, plain.vForce);
  ExpectSame(lanes.vTorque, plain.vTorque);
  EXPECT_EQ(lanes.vForce.vw, 9.0f);
  EXPECT_EQ(lanes.vTorque.vw, 8.0f);
}

}  // namespace
