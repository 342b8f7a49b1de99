/*
 * Checks the matrix stack engine by running small products whose results are known and comparing
 * them element by element. A fixture brings up the heap, the maths module and the stacks in that
 * order, and the tests then work through the shared current stack: loads, turns and scales change
 * its top matrix in place, pushes and pops move the top, and the vector calls read it. Matrices
 * are row-major with the translation in elements 3, 7 and 11, and angles are integers with
 * 0x400000 for a quarter turn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/system/sys.h"
#include "platform/memmap.h"

namespace {

// The engine as the "Matrix" flow module leaves it: eleven stacks, stacks 1
// and 2 of eight matrices, stack 2 current.
class MatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000u, 0x400000u, 16, 0};
    MemInitParms_t parms{};
    parms.pMainHeapDef = &kMain;
    ASSERT_EQ(MemInit(&parms), 0u);
    MathInit();
    ASSERT_EQ(MatInit(3), 0u);
    ASSERT_EQ(MatNewStack(1, 8), 0u);
    ASSERT_EQ(MatNewStack(2, 8), 0u);
    MatSetStack(2);
  }
  void TearDown() override {
    MatShutdown();
    MemShutdown();
  }
};

void ExpectMatNear(const Mat_t& a, const Mat_t& b, float tol, const char* what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << what << " element " << i;
}

Mat_t Unit() {
  Mat_t m;
  MatMakeUnitMatrix(&m);
  return m;
}

// With base 1 the elements run 1, 0.25, -0.5, 1.75 and so on. They are multiples of a quarter,
// which floats hold exactly, so copies and simple scalings can be compared with no tolerance.
Mat_t Sample(float base) {
  Mat_t m;
  for (int i = 0; i < 12; ++i) m.m[i] = base + float(i) * 0.25f - float(i % 3);
  m.m[12] = 0, m.m[13] = 0, m.m[14] = 0, m.m[15] = 1;
  return m;
}

s32 AngleGap(s32 a, s32 b) { return MathAngleDiff(a, b); }

}  // namespace

// Runs without the fixture because the module has to be down at first: MatShutdown must fail
// before MatInit has succeeded. Each refusal is both returned and kept for SysGetLastError.
TEST(MatrixModule, InitAndShutdownReportTheirState) {
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000u, 0x100000u, 16, 0};
  MemInitParms_t parms{};
  parms.pMainHeapDef = &kMain;
  ASSERT_EQ(MemInit(&parms), 0u);
  EXPECT_EQ(MatShutdown(), MAT_ERROR_MATINACTIVE);
  EXPECT_EQ(SysGetLastError(), MAT_ERROR_MATINACTIVE);
  EXPECT_EQ(MatInit(3), 0u);
  EXPECT_EQ(_Mat_NumStacks, 11u);
  EXPECT_EQ(MatInit(3), MAT_ERROR_MATACTIVE);
  EXPECT_EQ(SysGetLastError(), MAT_ERROR_MATACTIVE);
  EXPECT_EQ(MatShutdown(), 0u);
  MemShutdown();
}

TEST_F(MatrixTest, StackTableLookUpAndBadIndices) {
  EXPECT_NE(MatGetStackPtrFromIndex(10), nullptr);
  EXPECT_EQ(MatGetStackPtrFromIndex(11), nullptr);
  EXPECT_NE(MatNewStack(11, 4), 0u);
  EXPECT_NE(MatDelStack(11), 0u);
  MatStack_t* s = MatGetStackPtrFromIndex(2);
  EXPECT_EQ(s->NumElements, 8u);
  EXPECT_EQ(s->TopOfStack, 0u);
  ExpectMatNear(*MatGetCurMatrixPtr(), Unit(), 0, "bottom");
  // Stack 3 is in the table but never got matrices from MatNewStack, so it can be made current and
  // then has no top to hand out.
  MatSetStack(3);
  EXPECT_EQ(MatGetCurMatrixPtr(), nullptr);  // no matrices yet
  // Deleting empties the table entry rather than removing it, so the index can still be looked up.
  EXPECT_EQ(MatDelStack(1), 0u);
  EXPECT_EQ(MatGetStackPtrFromIndex(1)->pStack, nullptr);
  EXPECT_EQ(MatGetStackPtrFromIndex(1)->NumElements, 0u);
}

TEST_F(MatrixTest, PushThenPopRestoresThePreviousTop) {
  const Mat_t a = Sample(1.0f);
  MatLoad(&a);
  MatPush();
  EXPECT_EQ(MatGetStackPtrFromIndex(2)->TopOfStack, 1u);
  ExpectMatNear(*MatGetCurMatrixPtr(), a, 0, "copy pushed");
  // The turn and the shift change only the copy at depth 1. The two pops below drop the unit
  // matrix at depth 2 and then this copy, which uncovers the untouched a.
  MatRotZ(0x123456);
  const Vec3_t shift{1, 2, 3};
  MatTranslate(&shift);
  MatPushUnit();
  ExpectMatNear(*MatGetCurMatrixPtr(), Unit(), 0, "unit pushed");
  MatPop();
  MatPop();
  ExpectMatNear(*MatGetCurMatrixPtr(), a, 0, "restored");
  Mat_t out;
  MatStore(&out);
  ExpectMatNear(out, a, 0, "stored");
  // The bottom still holds a here, so the unit matrix found afterwards shows that a reset reloads
  // it as well as moving the top back.
  MatResetStack();
  EXPECT_EQ(MatGetStackPtrFromIndex(2)->TopOfStack, 0u);
  ExpectMatNear(*MatGetCurMatrixPtr(), Unit(), 0, "reset");
}

TEST_F(MatrixTest, AffineProductAllowsAliasingAndKeepsTheBottomRow) {
  const Mat_t a = Sample(1.0f), b = Sample(-2.0f);
  Mat_t full;
  MatMulMatrices4x4(&full, &a, &b);
  Mat_t dst = a;
  // The affine product writes twelve elements only; odd values planted in the bottom row show that
  // it is left alone.
  dst.m[12] = 7, dst.m[13] = 8, dst.m[14] = 9, dst.m[15] = 10;
  MatMulMatrices(&dst, &dst, &b);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(dst.m[i], full.m[i]) << i;
  EXPECT_EQ(dst.m[12], 7);
  EXPECT_EQ(dst.m[15], 10);
  Mat_t c = b;
  MatMulMatrices4x4(&c, &a, &c);
  ExpectMatNear(c, full, 0, "4x4 aliasing");
  MatLoad(&a);
  MatCat(&b);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(MatGetCurMatrixPtr()->m[i], full.m[i]) << i;
}

TEST_F(MatrixTest, EulerAnglesSurviveTheMatrix) {
  std::mt19937 rng(20240611u);
  // Pitch stays within 0x3F0000, about 88.6 degrees, because at a quarter turn x and z act about
  // the same axis and cannot be told apart.
  std::uniform_int_distribution<s32> any(-0x800000, 0x7FFFFF), pitch(-0x3F0000, 0x3F0000);
  for (int i = 0; i < 2000; ++i) {
    const s32 x = any(rng), y = pitch(rng), z = any(rng);
    MatMakeUnit();
    MatRotZYX(z, y, x);
    Orient3_t o;
    MatGetRotFromMatrixZYX(&o, MatGetCurMatrixPtr());
    // A full turn is 0x1000000, so 64 units are about 0.0014 degrees.
    ASSERT_LE(AngleGap(o.vx, x), 64) << "seed 20240611 case " << i;
    ASSERT_LE(AngleGap(o.vy, y), 64) << "seed 20240611 case " << i;
    ASSERT_LE(AngleGap(o.vz, z), 64) << "seed 20240611 case " << i;
  }
}

TEST_F(MatrixTest, GimbalLockPutsTheWholeTurnIntoX) {
  for (s32 y : {0x400000, -0x400000}) {
    Mat_t m = Unit();
    // Ry(+-90) Rx(30 degrees), written exactly so that cy is 0.
    const float s = 0.5f, c = std::sqrt(3.0f) / 2, sy = y > 0 ? 1.0f : -1.0f;
    // Elements 0, 4, 9 and 10 carry the factor cos(y) and vanish. Only x - z, or x + z for the
    // negative pitch, is left in 1, 2, 5 and 6, and the extraction settles this by giving z as 0.
    // The expected 0x155555 is a twelfth of a full turn.
    m.m[0] = 0, m.m[1] = sy * s, m.m[2] = sy * c;
    m.m[4] = 0, m.m[5] = c, m.m[6] = -s;
    m.m[8] = -sy, m.m[9] = 0, m.m[10] = 0;
    Orient3_t o;
    MatGetRotFromMatrixZYX(&o, &m);
    EXPECT_LE(AngleGap(o.vx, 0x155555), 8);
    EXPECT_LE(AngleGap(o.vy, y), 8);
    EXPECT_EQ(o.vz, 0);
  }
}

TEST_F(MatrixTest, RotationsTurnTheAxesTheRightWay) {
  // A positive quarter turn about Z takes +X to +Y.
  MatRotZ(0x400000);
  Vec3_t v{1, 0, 0};
  Vec3Mat33Mul(&v, &v);
  EXPECT_NEAR(v.vx, 0, 1e-6f);
  EXPECT_NEAR(v.vy, 1, 1e-6f);
  MatMakeUnit();
  MatRotX(0x400000);  // +Y to +Z
  v = {0, 1, 0};
  Vec3Mat33Mul(&v, &v);
  EXPECT_NEAR(v.vz, 1, 1e-6f);
  MatMakeUnit();
  MatRotY(0x400000);  // +Z to +X
  v = {0, 0, 1};
  Vec3Mat33Mul(&v, &v);
  EXPECT_NEAR(v.vx, 1, 1e-6f);
}

TEST_F(MatrixTest, AxisRotationMatchesTheAxisTurnsAndKeepsTranslation) {
  const Vec3_t t{5, 6, 7};
  struct Case {
    Vec3_t axis;
    void (*turn)(AngleT);
  };
  const Case cases[] = {{{1, 0, 0}, MatRotX}, {{0, 1, 0}, MatRotY}, {{0, 0, 1}, MatRotZ}};
  for (const Case& c : cases) {
    MatMakeUnit();
    // With a turn already in place, the side on which the next one is multiplied matters for the Y
    // and Z axes.
    MatRotX(0x111111);
    MatTranslate(&t);
    Mat_t start;
    MatStore(&start);
    MatRotAxis(&c.axis, 0x234567);
    Mat_t byAxis;
    MatStore(&byAxis);
    MatLoad(&start);
    c.turn(0x234567);
    ExpectMatNear(byAxis, *MatGetCurMatrixPtr(), 2e-6f, "axis");
    // Exact, because a rotation multiplied on the right does not enter the translation column.
    EXPECT_EQ(byAxis.m[3], start.m[3]);
    EXPECT_EQ(byAxis.m[7], start.m[7]);
    EXPECT_EQ(byAxis.m[11], start.m[11]);
  }
}

TEST_F(MatrixTest, TranslateScaleTransposeAndPosition) {
  MatRotZ(0x400000);
  const Vec3_t t{1, 2, 3};
  MatTranslate(&t);  // the offset is turned by the rotation already there
  Vec3_t pos;
  MatGetPos(&pos);
  // A quarter turn about Z sends (x, y) to (-y, x), so (1, 2, 3) lands at (-2, 1, 3). The point
  // (1, 0, 0) below turns to (0, 1, 0) and then moves to (-2, 2, 3).
  EXPECT_NEAR(pos.vx, -2, 1e-5f);
  EXPECT_NEAR(pos.vy, 1, 1e-5f);
  EXPECT_NEAR(pos.vz, 3, 1e-5f);
  Vec3_t p{1, 0, 0};
  Vec3Mat34Mul(&p, &p);
  EXPECT_NEAR(p.vx, -2, 1e-5f);
  EXPECT_NEAR(p.vy, 2, 1e-5f);

  Mat_t m = Sample(1.0f);
  MatLoad(&m);
  // The factor follows the element's column here: 2, 3 and 4 for columns 0, 1 and 2. MatScaleCol
  // picks it by row instead, so element 1 in row 0 is doubled and element 8 in row 2 is multiplied
  // by 4.
  MatScaleRow(2, 3, 4);
  // MatLoad writes into the current top, so this one pointer sees each later load, as long as
  // nothing is pushed or popped.
  const Mat_t* top = MatGetCurMatrixPtr();
  EXPECT_EQ(top->m[4], m.m[4] * 2);
  EXPECT_EQ(top->m[9], m.m[9] * 3);
  EXPECT_EQ(top->m[2], m.m[2] * 4);
  EXPECT_EQ(top->m[3], m.m[3]);
  MatLoad(&m);
  MatScaleCol(2, 3, 4);
  EXPECT_EQ(top->m[1], m.m[1] * 2);
  EXPECT_EQ(top->m[6], m.m[6] * 3);
  EXPECT_EQ(top->m[8], m.m[8] * 4);
  MatLoad(&m);
  MatScale(2);
  EXPECT_EQ(top->m[10], m.m[10] * 2);
  EXPECT_EQ(top->m[7], m.m[7]);
  MatLoad(&m);
  MatTranspose();
  EXPECT_EQ(top->m[1], m.m[4]);
  EXPECT_EQ(top->m[8], m.m[2]);
  EXPECT_EQ(top->m[3], m.m[3]);
}

TEST_F(MatrixTest, SlotsCopyLoadStoreAndConcatenate) {
  const Mat_t a = Sample(1.0f), b = Sample(3.0f);
  MatSetSlot(15, &a);
  Mat_t out;
  MatGetSlot(15, &out);
  ExpectMatNear(out, a, 0, "slot copy");
  MatLoadSlot(15);
  ExpectMatNear(*MatGetCurMatrixPtr(), a, 0, "load");
  MatLoad(&b);
  MatStoreSlot(0);
  MatGetSlot(0, &out);
  ExpectMatNear(out, b, 0, "store");
  Mat_t ab;
  MatMulMatrices4x4(&ab, &b, &a);
  // The slot goes on the right: the top b becomes b times a.
  MatCatSlot(15);
  ExpectMatNear(*MatGetCurMatrixPtr(), ab, 0, "cat");
}

TEST_F(MatrixTest, FourVectorUsesTheWholeMatrix) {
  Mat_t m;
  for (int i = 0; i < 16; ++i) m.m[i] = float(i + 1);
  MatLoad(&m);
  Vec4_t v{1, 1, 1, 2};
  Vec4Mat44Mul(&v, &v);
  // Row 0 is 1 to 4 and gives 1 + 2 + 3 + 4 x 2 = 14. Row 3 is 13 to 16 and gives 74, so the
  // bottom row is multiplied too.
  EXPECT_EQ(v.vx, 1 + 2 + 3 + 8);
  EXPECT_EQ(v.vw, 13 + 14 + 15 + 32);
}
