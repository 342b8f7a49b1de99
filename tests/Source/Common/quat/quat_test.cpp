/*
 * Checks the quaternion functions against the matrix functions, which act as the reference for
 * rotations built from the same Euler angles. The cases cover conversion both ways, products,
 * turning a vector and the poles of pitch. The fixture gives each test a fresh heap and a current
 * matrix stack, which the calls without a matrix argument work on. Random cases use fixed seeds so
 * failures repeat, and most results are compared within a tolerance because the two routes round
 * differently.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/quat/quat.h"
#include "platform/memmap.h"

namespace {

class QuatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000u, 0x100000u, 16, 0};
    MemInitParms_t parms{};
    parms.pMainHeapDef = &kMain;
    ASSERT_EQ(MemInit(&parms), 0u);
    MathInit();
    ASSERT_EQ(MatInit(3), 0u);
    ASSERT_EQ(MatNewStack(2, 8), 0u);
    MatSetStack(2);
  }
  // Shutdown runs in the reverse order of setup, so the matrix stacks go before the heap does.
  void TearDown() override {
    MatShutdown();
    MemShutdown();
  }
};

// Compares the 3x3 rotation part, where row 2, column 1 is element 9. A failed ASSERT returns from
// this helper only, so the calling test carries on with its next case.
void ExpectBlockNear(const Mat_t& a, const Mat_t& b, float tol, int caseNo) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(a.m[4 * r + c], b.m[4 * r + c], tol) << "case " << caseNo;
}

// q and -q are the same rotation.
void ExpectSameRotation(const Quat_t& a, const Quat_t& b, float tol) {
  // For unit quaternions the dot product is 1 or -1 when they describe the same rotation, hence
  // the absolute value.
  const float dot = a.vx * b.vx + a.vy * b.vy + a.vz * b.vz + a.vw * b.vw;
  EXPECT_NEAR(std::fabs(dot), 1.0f, tol);
}

}  // namespace

TEST_F(QuatTest, EulerQuaternionAgreesWithTheMatrix) {
  std::mt19937 rng(4242u);
  // A full turn is 0x1000000 units, so this range covers every angle from minus half a turn to
  // just under half a turn.
  std::uniform_int_distribution<s32> any(-0x800000, 0x7FFFFF);
  for (int i = 0; i < 1000; ++i) {
    const s32 x = any(rng), y = any(rng), z = any(rng);
    Quat_t q;
    QuatFromEuler(&q, z, y, x);
    Mat_t fromQuat;
    MatMakeUnitMatrix(&fromQuat);
    QuatToMatrix(&fromQuat, &q);
    MatMakeUnit();
    MatRotZYX(z, y, x);
    ExpectBlockNear(fromQuat, *MatGetCurMatrixPtr(), 2e-5f, i);

    // The trace branch runs down to a trace of 1e-7, where a small w
    // magnifies the matrix's rounding; compare where the trace is not small.
    const float* t = MatGetCurMatrixPtr()->m;
    // For a unit quaternion this sum equals 4w², so the limit of 0.1 leaves out cases with |w|
    // below about 0.16.
    if (t[0] + t[5] + t[10] + 1.0f > 0.1f) {
      Quat_t back;
      QuatFromMat(&back);
      ExpectSameRotation(back, q, 1e-4f);
    }
  }
}

TEST_F(QuatTest, ToMatrixWritesOnlyTheRotationBlock) {
  Mat_t m;
  // The 42 is a marker: elements outside the rotation block must still hold it afterwards.
  for (float& e : m.m) e = 42;
  const Quat_t q{0, 0, 0, 1};
  QuatToMatrix(&m, &q);
  EXPECT_EQ(m.m[0], 1);
  EXPECT_EQ(m.m[1], 0);
  EXPECT_EQ(m.m[3], 42);
  EXPECT_EQ(m.m[12], 42);
  EXPECT_EQ(m.m[15], 42);
}

// A half turn about one axis has diagonal sum 1 - 1 - 1 = -1, so the sum plus one is 0 and w is 0.
// The axis must then come from the diagonal entry that is 1, and its sign is free.
TEST_F(QuatTest, HalfTurnsWithZeroTraceUseTheLargestDiagonal) {
  struct Case {
    float d0, d1, d2;
    Quat_t expect;
  };
  const Case cases[] = {
      {1, -1, -1, {1, 0, 0, 0}},
      {-1, 1, -1, {0, 1, 0, 0}},
      {-1, -1, 1, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    Mat_t m;
    MatMakeUnitMatrix(&m);
    m.m[0] = c.d0, m.m[5] = c.d1, m.m[10] = c.d2;
    Quat_t q;
    QuatFromMatrix(&q, &m);
    EXPECT_EQ(std::fabs(q.vx), c.expect.vx);
    EXPECT_EQ(std::fabs(q.vy), c.expect.vy);
    EXPECT_EQ(std::fabs(q.vz), c.expect.vz);
    EXPECT_EQ(q.vw, 0.0f);
  }
}

TEST_F(QuatTest, ProductComposesRotations) {
  Quat_t a, b, ab;
  QuatFromEuler(&a, 0x123456, -0x54321, 0x2ABCDE);
  QuatFromEuler(&b, -0x300000, 0x111111, 0x50000);
  QuatMultiply(&ab, &a, &b);
  Mat_t ma, mb, mab, prod;
  MatMakeUnitMatrix(&ma), MatMakeUnitMatrix(&mb), MatMakeUnitMatrix(&mab);
  QuatToMatrix(&ma, &a);
  QuatToMatrix(&mb, &b);
  QuatToMatrix(&mab, &ab);
  MatMulMatrices4x4(&prod, &ma, &mb);
  ExpectBlockNear(mab, prod, 1e-5f, 0);
  // The expected values come from the earlier call with separate output, so overwriting an input
  // too early would show as a difference.
  QuatMultiply(&a, &a, &b);  // output may be an input
  EXPECT_EQ(a.vw, ab.vw);
  EXPECT_EQ(a.vx, ab.vx);
}

// A quarter turn about Z takes (1, 0, 2) to (0, 1, 2), and adding that to (10, 20, 30) gives (10,
// 21, 32).
TEST_F(QuatTest, TranslateAddsTheTurnedVector) {
  Quat_t q;
  QuatFromEuler(&q, 0x400000, 0, 0);  // +X to +Y
  Vec3_t dst{10, 20, 30};
  const Vec3_t src{1, 0, 2};
  QuatTranslate(&dst, &src, &q);
  EXPECT_NEAR(dst.vx, 10, 1e-5f);
  EXPECT_NEAR(dst.vy, 21, 1e-5f);
  EXPECT_NEAR(dst.vz, 32, 1e-5f);
}

TEST_F(QuatTest, EulerAnglesSurviveTheQuaternion) {
  std::mt19937 rng(31337u);
  std::uniform_int_distribution<s32> any(-0x800000, 0x7FFFFF), pitch(-0x3F0000, 0x3F0000);
  for (int i = 0; i < 1000; ++i) {
    const s32 x = any(rng), y = pitch(rng), z = any(rng);
    Quat_t q;
    QuatFromEuler(&q, z, y, x);
    Orient3_t o;
    QuatToEuler(&o, &q);
    ASSERT_LE(MathAngleDiff(o.vx, x), 64) << "seed 31337 case " << i;
    ASSERT_LE(MathAngleDiff(o.vy, y), 64) << "seed 31337 case " << i;
    ASSERT_LE(MathAngleDiff(o.vz, z), 64) << "seed 31337 case " << i;
  }
}

// At a quarter turn of pitch both forms put the whole turn into X, and the
// quaternion's answer must be the matrix's: Rx(x) after Ry(+-90) gives x.
TEST_F(QuatTest, GimbalLockAgreesWithTheMatrix) {
  int gimbalCases = 0;
  for (s32 pitchSign : {1, -1}) {
    for (s32 x = -0x7F0000; x < 0x800000; x += 0x8000) {
      Quat_t q;
      QuatFromEuler(&q, 0, pitchSign * 0x400000, x);
      // This is the sine of the pitch: with x at 0, w and vy are both √½ in size and it comes to 1
      // or -1.
      const float sy = -2.0f * (q.vx * q.vz - q.vw * q.vy);
      if (sy * sy < 1.0f) continue;  // rounding left it just off the pole
      ++gimbalCases;
      Mat_t m;
      MatMakeUnitMatrix(&m);
      QuatToMatrix(&m, &q);
      Orient3_t fromQuat, fromMatrix;
      QuatToEuler(&fromQuat, &q);
      MatGetRotFromMatrixZYX(&fromMatrix, &m);
      EXPECT_EQ(fromQuat.vx, fromMatrix.vx) << "x " << x;
      EXPECT_EQ(fromQuat.vy, fromMatrix.vy) << "x " << x;
      EXPECT_EQ(fromQuat.vz, 0);
      EXPECT_LE(MathAngleDiff(fromQuat.vx, x), 0x100) << "x " << x;
    }
  }
  // The skip above could pass over every case, so this demands that more than 10 of the 1020 tried
  // really reach the pole.
  EXPECT_GT(gimbalCases, 10);
}
