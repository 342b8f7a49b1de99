/*
 * Checks the vector functions against hand-worked values and, for 3D rotation, against the matrix
 * library. Each test runs on a fixture that brings up the heap, the maths library and a selected
 * matrix stack, and takes them down again afterwards. Inputs are mostly small whole numbers, so
 * many results can be compared exactly; rounding is allowed for only where roots, angles or
 * rotations come in. Several calls pass one vector as both input and output, which the functions
 * have to support.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "platform/memmap.h"

namespace {

class VectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000u, 0x100000u, 16, 0};
    MemInitParms_t parms{};
    parms.pMainHeapDef = &kMain;
    ASSERT_EQ(MemInit(&parms), 0u);
    MathInit();
    ASSERT_EQ(MatInit(3), 0u);
    ASSERT_EQ(MatNewStack(2, 8), 0u);
    // The stack is made before it is selected. The rotation test's MatMakeUnit and MatRot calls
    // name no stack, so they work on the current one.
    MatSetStack(2);
  }
  void TearDown() override {
    MatShutdown();
    MemShutdown();
  }
};

// A tol of 0 demands equal components, since EXPECT_NEAR passes only while the difference is no
// greater than the tolerance.
void ExpectVecNear(const Vec3_t& a, const Vec3_t& b, float tol) {
  EXPECT_NEAR(a.vx, b.vx, tol);
  EXPECT_NEAR(a.vy, b.vy, tol);
  EXPECT_NEAR(a.vz, b.vz, tol);
}

}  // namespace

TEST_F(VectorTest, LengthsAndNormalisation) {
  const Vec3_t v{3, 4, 12};
  // 9 + 16 + 144 = 169, whose root is exactly 13, so no tolerance is needed.
  EXPECT_EQ(Vec3MagnitudeSqr(&v), 169.0f);
  EXPECT_EQ(Vec3Magnitude(&v), 13.0f);
  EXPECT_FLOAT_EQ(Vec3InvMagnitude(&v), 1.0f / 13.0f);
  Vec3_t n = v;
  Vec3Normalize(&n, &n);
  EXPECT_NEAR(Vec3Magnitude(&n), 1.0f, 1e-6f);
  // The square of 1e-8 still fits in a float, so the zero result for tiny comes from a cut-off on
  // short vectors, not from underflow.
  const Vec3_t zero{0, 0, 0}, tiny{1e-8f, 0, 0};
  Vec3Normalize(&n, &zero);
  ExpectVecNear(n, zero, 0);
  Vec3Normalize(&n, &tiny);
  ExpectVecNear(n, zero, 0);
  // A zero vector gives 0 here, not the infinity that a plain division would.
  EXPECT_EQ(Vec3InvMagnitude(&zero), 0.0f);

  const Vec2_t w{6, 8};
  EXPECT_EQ(Vec2Magnitude(&w), 10.0f);
  EXPECT_EQ(Vec2MagnitudeSqr(&w), 100.0f);
  Vec2_t u;
  // The length goes from 10 to 5, so (6, 8) becomes (3, 4).
  Vec2ScaleLength(&u, &w, 5);
  EXPECT_NEAR(u.vx, 3, 1e-6f);
  EXPECT_NEAR(u.vy, 4, 1e-6f);
  Vec2Normalize(&u, &w);
  EXPECT_NEAR(u.vx, 0.6f, 1e-6f);
}

TEST_F(VectorTest, LerpHitsBothEndsAndExtrapolates) {
  const Vec3_t src{1, 2, 3}, dst{3, 6, -1};
  struct Case {
    float pct;
    Vec3_t expect;
  };
  // The expected values are src + (dst - src) * pct with pct not clamped: at 2, x is 1 + 2 * 2 = 5
  // and z is 3 - 4 * 2 = -5.
  const Case cases[] = {{0, {1, 2, 3}}, {1, {3, 6, -1}}, {2, {5, 10, -5}}, {0.5f, {2, 4, 1}}, {-1, {-1, -2, 7}}};
  for (const Case& c : cases) {
    Vec3_t out;
    Vec3Lerp(&out, &dst, &src, c.pct);
    ExpectVecNear(out, c.expect, 0);
  }
  const Vec2_t s2{0, 10}, d2{10, 0};
  Vec2_t o2;
  Vec2Lerp(&o2, &d2, &s2, 0.25f);
  EXPECT_EQ(o2.vx, 2.5f);
  EXPECT_EQ(o2.vy, 7.5f);
}

TEST_F(VectorTest, ArithmeticAllowsTheOutputToBeAnInput) {
  Vec3_t a{1, 2, 3};
  const Vec3_t b{4, 5, 6};
  // The product must be finished before a is overwritten: y is 3 * 4 - 1 * 6 = 6, but with x
  // already replaced by -3 it would come out as 30.
  Vec3CrossProduct(&a, &a, &b);
  ExpectVecNear(a, {-3, 6, -3}, 0);
  a = {1, 2, 3};
  Vec3Add(&a, &a, &b);
  ExpectVecNear(a, {5, 7, 9}, 0);
  Vec3Sub(&a, &a, &b);
  ExpectVecNear(a, {1, 2, 3}, 0);
  // Adds the scaled vector to the first input: a + 2a = 3a.
  Vec3ScaleAcc(&a, &a, 2);
  ExpectVecNear(a, {3, 6, 9}, 0);
  Vec3Scale(&a, &a, 0.5f);
  ExpectVecNear(a, {1.5f, 3, 4.5f}, 0);
  EXPECT_EQ(Vec3DotProduct(&a, &b), 6 + 15 + 27.0f);
  const Vec4_t p{1, 2, 3, 4}, q{5, 6, 7, 8};
  EXPECT_EQ(Vec4DotProduct(&p, &q), 70.0f);
  Vec2_t c{1, 2};
  const Vec2_t d{4, 6};
  // Here the output is the second operand: (4, 6) - (1, 2) = (3, 4), and the checks below use this
  // new c.
  Vec2Sub(&c, &d, &c);
  EXPECT_EQ(Vec2DotProduct(&c, &c), 25.0f);
  EXPECT_EQ(Vec2Distance(&c, &d), std::sqrt(5.0f));
  EXPECT_EQ(Vec2DistanceSqr(&c, &d), 5.0f);
  EXPECT_EQ(Vec3Distance(&a, &a), 0.0f);
  EXPECT_EQ(Vec3DistanceSqr(&a, &b), 2.5f * 2.5f + 4 + 1.5f * 1.5f);
}

TEST_F(VectorTest, EqualUsesAStrictTolerance) {
  const Vec3_t a{1, 2, 3}, b{1.5f, 2, 3};
  EXPECT_TRUE(Vec3Equal(&a, &b, 0.6f));
  // The x values differ by exactly 0.5, so a tolerance of 0.5 must already fail.
  EXPECT_FALSE(Vec3Equal(&a, &b, 0.5f));
}

TEST_F(VectorTest, AngleBetweenVectors) {
  const Vec3_t x{2, 0, 0}, y{0, 3, 0}, nx{-1, 0, 0}, v{0.3f, 0.7f, 0.1f};
  // Angles are integers with 0x1000000 to the full turn, so a right angle is 0x400000. The lengths
  // 2 and 3 must not affect it.
  EXPECT_NEAR(Vec3GetAngle(&x, &y), 0x400000, 2);
  EXPECT_NEAR(Vec3GetAngle(&x, &nx), 0x800000, 2);
  // A vector against itself: the cosine may round past 1, still angle 0.
  EXPECT_LE(Vec3GetAngle(&v, &v), 0x100);
  EXPECT_GE(Vec3GetAngle(&v, &v), 0);
}

TEST_F(VectorTest, TwoDimensionalRotationTurnsXTowardY) {
  const Vec2_t x{1, 0};
  Vec2_t r;
  Vec2Rotate(&r, &x, 0x400000);
  EXPECT_NEAR(r.vx, 0, 1e-6f);
  EXPECT_NEAR(r.vy, 1, 1e-6f);
}

// Turning a vector directly agrees with turning it by the matrix built from
// the same angles.
TEST_F(VectorTest, VectorRotationEqualsMatrixRotation) {
  // The fixed seed lets a failing case be run again; the messages print it with the case number.
  std::mt19937 rng(77u);
  std::uniform_int_distribution<s32> any(-0x800000, 0x7FFFFF);
  std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
  for (int i = 0; i < 500; ++i) {
    const s32 x = any(rng), y = any(rng), z = any(rng);
    const Vec3_t v{coord(rng), coord(rng), coord(rng)};
    Vec3_t direct, viaMatrix;
    MatMakeUnit();
    MatRotZYX(z, y, x);
    Vec3RotateZYX(&direct, &v, z, y, x);
    Vec3Mat33Mul(&viaMatrix, &v);
    ASSERT_TRUE(Vec3Equal(&direct, &viaMatrix, 1e-3f)) << "seed 77 case " << i;
    // The matrix is reset first because the MatRot calls build on the current one. This half
    // composes three single-axis turns, where the first used one combined call.
    MatMakeUnit();
    MatRotX(x);
    MatRotY(y);
    MatRotZ(z);
    Vec3RotateXYZ(&direct, &v, x, y, z);
    Vec3Mat33Mul(&viaMatrix, &v);
    ASSERT_TRUE(Vec3Equal(&direct, &viaMatrix, 1e-3f)) << "seed 77 case " << i;
  }
}
