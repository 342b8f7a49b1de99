/*
 * Checks curve evaluation and the polynomial root finder beneath it. Key lists are built in a test
 * heap, evaluated at chosen times and compared with values worked out by hand. Bezier keys need
 * the root finder, since their time is itself a cubic that must be inverted before the value cubic
 * can be evaluated. The finder is tested alone as well, on listed cases, on cubics built from
 * known roots, against a double-precision reference and on extreme coefficients. Random tests use
 * fixed seeds and print seed and case on failure, so a failing case can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Source/Common/Curve/curve.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"
#include "platform/memmap.h"

namespace {

// Keys live in the console map, as the sequencer's loaded data does.
class CurveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so that the definition whose address goes to MemInit outlives SetUp.
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000u, 0x100000u, 16, 0};
    MemInitParms_t parms{};
    parms.pMainHeapDef = &kMain;
    ASSERT_EQ(MemInit(&parms), 0u);
  }
  void TearDown() override { MemShutdown(); }

  // Copies the keys into the heap and wraps them in a list header. The extra 4 bytes keep the
  // request above zero for an empty list. The caller must free pCurves before the fixture shuts
  // the heap down.
  template <class Key>
  SeqCurveList_t List(u16 type, float start, float end, const std::vector<Key>& keys) {
    void* mem = MemAllocMem(u32(keys.size() * sizeof(Key)) + 4, 0, 0);
    if (!keys.empty()) std::memcpy(mem, keys.data(), keys.size() * sizeof(Key));
    SeqCurveList_t l{};
    l.CurveType = type;
    l.NumCurves = u16(keys.size());
    l.StartTime = start;
    l.EndTime = end;
    l.pCurves = mem;
    return l;
  }
};

// Takes time before value, whereas the struct stores value first. The coefficients a to d run from
// the cubic term down to the constant, in u = time - key time.
SeqHermiteCurve_t Hermite(float time, float value, float a, float b, float c, float d, u8 isStatic = 0,
                          u8 step = 0) {
  return SeqHermiteCurve_t{isStatic, step, 0, value, time, a, b, c, d};
}

// Coefficients run from the constant upward, so {-1, 0, 1} is x^2 - 1 and the degree is one less
// than their count. The output starts filled with -999 to make an unwritten root stand out, and is
// cut to the number found. On a negative result it is left at full length.
int Roots(std::vector<float> coeff, float lo, bool incLo, float hi, bool incHi, std::vector<float>* out) {
  out->assign(coeff.size() + 1, -999.0f);
  const int n = PolynomialCalculateRoots(coeff.data(), int(coeff.size()) - 1, lo, incLo, hi, incHi, out->data());
  if (n >= 0) out->resize(size_t(n));
  return n;
}

}  // namespace

TEST(CurveModule, InitAndShutdownReportTheirState) {
  // The result is ignored: this just puts the module into the inactive state, whatever ran before.
  CurveShutdown();
  EXPECT_EQ(CurveInit(), 0u);
  EXPECT_EQ(CurveInit(), CURVE_ERROR_MODACTIVE);
  EXPECT_EQ(SysGetLastError(), CURVE_ERROR_MODACTIVE);
  EXPECT_EQ(CurveShutdown(), 0u);
  EXPECT_EQ(CurveShutdown(), CURVE_ERROR_MODINACTIVE);
  EXPECT_EQ(SysGetLastError(), CURVE_ERROR_MODINACTIVE);
}

TEST_F(CurveTest, HermiteListPicksTheLastKeyAtOrBeforeTheTime) {
  // Key 0 from t=1: 2u + 5; key 1 from t=2: u^2 + 7 (static key 2 at t=2.5).
  SeqCurveList_t l = List<SeqHermiteCurve_t>(
      CURVE_TYPE_HERMITE, 1, 3,
      {Hermite(1, 100, 0, 0, 2, 5), Hermite(2, 200, 0, 1, 0, 7), Hermite(2.5f, 300, 1, 1, 1, 1, 1)});
  struct Case {
    float time;
    u8 loop;
    float expect;
  };
  // The list runs from 1 to 3, so a looping time wraps by 2 counted from 1: 4.5 is 3.5 past the
  // start, 3.5 modulo 2 is 1.5, and the time becomes 2.5. Within a key the offset counts from the
  // key's own time: at 2.25 key 1 has u = 0.25 and gives 0.0625 + 7.
  const Case cases[] = {
      {0.5f, 0, 100},  // before StartTime: the first key's Value, though not static
      {1.0f, 0, 5},     {1.5f, 0, 6},  {2.0f, 0, 7}, {2.25f, 0, 7.0625f},
      {2.75f, 0, 300},  // static key
      {3.5f, 0, 300},   // after EndTime without looping: the last key's Value
      {5.0f, 1, 5},     // 5 wraps to 1
      {4.5f, 1, 300},   // 4.5 wraps to 2.5: the static key
      {4.0f, 1, 7},     // 4 wraps to 2, counted from StartTime
      {3.5f, 1, 6},     // 3.5 wraps to 1.5
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(CurveListEvaluate(&l, c.time, c.loop), c.expect) << "t " << c.time << " loop " << int(c.loop);
  }
  MemFree(l.pCurves);
}

TEST_F(CurveTest, TimesBeforeTheFirstKeyUseTheFirstKey) {
  SeqCurveList_t l = List<SeqHermiteCurve_t>(CURVE_TYPE_HERMITE, 0, 10, {Hermite(2, 9, 0, 0, 1, 3)});
  // Time 1 is inside the list's range though before its first key, so the key's polynomial is
  // evaluated with a negative offset and its Value of 9 is not used.
  EXPECT_FLOAT_EQ(CurveListEvaluate(&l, 1.0f, 0), 2.0f);  // (1 - 2) + 3
  MemFree(l.pCurves);
}

TEST_F(CurveTest, ListsWithoutLengthOrKeysDoNotDivideByZero) {
  SeqCurveList_t zero = List<SeqHermiteCurve_t>(CURVE_TYPE_HERMITE, 2, 2, {Hermite(2, 4, 0, 0, 1, 1)});
  // Start and end are equal, so wrapping would take a remainder by zero. The result is the key's
  // Value of 4, not its polynomial, which would give 1 at the key's time.
  const float v = CurveListEvaluate(&zero, 7.0f, 1);
  EXPECT_EQ(v, 4.0f);
  SeqCurveList_t empty = List<SeqHermiteCurve_t>(CURVE_TYPE_HERMITE, 0, 1, {});
  EXPECT_EQ(CurveListEvaluate(&empty, 0.5f, 1), 0.0f);
  SeqCurveList_t other = List<SeqHermiteCurve_t>(CURVE_TYPE_HERMITE, 0, 1, {Hermite(0, 4, 0, 0, 0, 1)});
  // An unknown curve type evaluates to 0 even though the list has a valid key.
  other.CurveType = 7;
  EXPECT_EQ(CurveListEvaluate(&other, 0.5f, 0), 0.0f);
  MemFree(zero.pCurves);
  MemFree(empty.pCurves);
  MemFree(other.pCurves);
}

TEST_F(CurveTest, BezierKeysInvertTheTimeCubic) {
  // Time linear in s (A = 0, B = 1) and value 10 s: the value is 10 x.
  SeqBezierCurve_t lin{0, 0, 0, 55, 1, 3, 0, 1, 0, 0, 0, 10, 0, 0};
  SeqBezierCurve_t held{1, 0, 0, 55, 3, 4, 0, 1, 0, 0, 0, 10, 0, 0};
  SeqCurveList_t l = List<SeqBezierCurve_t>(CURVE_TYPE_BEZIER, 1, 4, {lin, held});
  EXPECT_FLOAT_EQ(CurveListEvaluate(&l, 1.0f, 0), 0.0f);
  // The first key spans 1 to 3, so x = (1.5 - 1) / 2 = 0.25 and the value is 2.5. At 3.5 the
  // second key is static and gives its held 55.
  EXPECT_NEAR(CurveListEvaluate(&l, 1.5f, 0), 2.5f, 1e-5f);
  EXPECT_NEAR(CurveListEvaluate(&l, 2.0f, 0), 5.0f, 1e-5f);
  EXPECT_FLOAT_EQ(CurveListEvaluate(&l, 3.5f, 0), 55.0f);
  MemFree(l.pCurves);
  for (float x : {0.0f, 0.1f, 0.37f, 0.5f, 0.9f, 1.0f})
    EXPECT_NEAR(CurveListCalculateBezier(x, 0, 1, 0, 1, 0, 0, 0, 10, 0, 0), 10 * x, 1e-5f) << x;
  // An eased time cubic 3s^2 - 2s^3 against a reference inversion.
  for (float s : {0.1f, 0.3f, 0.5f, 0.8f}) {
    const float t = 3 * s * s - 2 * s * s * s;
    // The value cubic is 1 + 2s, so the result shows directly which s the inversion found. For s =
    // 0.5 the time is 0.5 and the value 2.
    EXPECT_NEAR(CurveListCalculateBezier(t, 0, 1, 0, 0, 3, -2, 1, 2, 0, 0), 1 + 2 * s, 1e-4f) << s;
  }
  // A time cubic with no root in [0, 1] evaluates the value cubic at 0.
  EXPECT_EQ(CurveListCalculateBezier(0.5f, 0, 1, 5, 1, 0, 0, 7, 1, 1, 1), 7.0f);
  // The offset is 3 - 1 = 2, which makes the terms 1*8, 2*4, 3*2 and 4.
  EXPECT_EQ(CurveListCalculateHermite(3, 1, 1, 2, 3, 4), 8 + 8 + 6 + 4.0f);
}

TEST_F(CurveTest, PolynomialRootsOfTheListedCases) {
  std::vector<float> r;
  EXPECT_EQ(Roots({-1, 0, 1}, -2, true, 2, true, &r), 2);
  EXPECT_NEAR(r[0], -1, 1e-6f);
  EXPECT_NEAR(r[1], 1, 1e-6f);
  EXPECT_EQ(Roots({0, 0, 1}, -2, true, 2, true, &r), 1);  // double root, the derivative's
  EXPECT_NEAR(r[0], 0, 1e-6f);
  // With all coefficients zero, every x is a root, so -1 is reported instead of a count. A nonzero
  // constant has no roots and gives 0.
  EXPECT_EQ(Roots({0, 0, 0, 0}, -2, true, 2, true, &r), -1);
  EXPECT_EQ(Roots({1, 0, 0}, -2, true, 2, true, &r), 0);  // constant: no roots
  // A linear root exactly at the start counts only when the start is included.
  EXPECT_EQ(Roots({-1, 1}, 1, true, 3, true, &r), 1);
  EXPECT_EQ(r[0], 1.0f);
  EXPECT_EQ(Roots({-1, 1}, 1, false, 3, true, &r), 0);
  EXPECT_EQ(Roots({-3, 1}, 1, true, 3, true, &r), 1);
  EXPECT_EQ(Roots({-3, 1}, 1, true, 3, false, &r), 0);
  // Cubic roots at the ends of the interval.
  EXPECT_EQ(Roots({0, -1, 0, 1}, -1, true, 1, true, &r), 3);  // x^3 - x
  EXPECT_NEAR(r[0], -1, 1e-6f);
  EXPECT_NEAR(r[1], 0, 1e-6f);
  EXPECT_NEAR(r[2], 1, 1e-6f);
  EXPECT_EQ(Roots({0, -1, 0, 1}, -1, false, 1, false, &r), 1);
  EXPECT_NEAR(r[0], 0, 1e-6f);
  EXPECT_EQ(Roots({0, 0, 0, 0, 0, 1}, -1, true, 1, true, &r), 1);  // x^5
  // Degree 22 is above what the finder accepts. r holds a single float here, so the refusal has to
  // come before any coefficient is read.
  EXPECT_EQ(PolynomialCalculateRoots(r.data(), 22, 0, 1, 1, 1, r.data()), -1);
}

// Cubics built from known roots give those roots back.
TEST_F(CurveTest, RootsOfRandomCubicsMatchTheirKnownRoots) {
  const u32 seed = 0xC0B1Cu;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> root(-1.5, 2.5), scale(0.2, 50.0);
  int checked = 0;
  for (int i = 0; i < 3000; ++i) {
    double t[3] = {root(rng), root(rng), root(rng)};
    std::sort(t, t + 3);
    // Roots this close are nearly double, and rounding the coefficients to float can shift them by
    // more than the tolerance or merge them.
    if (t[1] - t[0] < 0.02 || t[2] - t[1] < 0.02) continue;
    const double k = (rng() & 1 ? 1 : -1) * scale(rng);
    // Multiplies out k(x - t0)(x - t1)(x - t2), constant term first. The random sign of k covers
    // cubics that rise and cubics that fall.
    const std::vector<float> c = {float(-k * t[0] * t[1] * t[2]), float(k * (t[0] * t[1] + t[0] * t[2] + t[1] * t[2])),
                                  float(-k * (t[0] + t[1] + t[2])), float(k)};
    std::vector<double> inside;
    bool nearEnd = false;
    for (double v : t) {
      // Rounding could push a root this near 0 or 1 across the end and change the expected count.
      if (std::fabs(v) < 1e-3 || std::fabs(v - 1) < 1e-3) nearEnd = true;
      if (v > 0 && v < 1) inside.push_back(v);
    }
    if (nearEnd) continue;
    std::vector<float> r;
    const int n = Roots(c, 0, true, 1, true, &r);
    ASSERT_EQ(n, int(inside.size())) << "seed " << seed << " case " << i;
    for (int j = 0; j < n; ++j) ASSERT_NEAR(r[size_t(j)], inside[size_t(j)], 2e-4) << "seed " << seed << " case " << i;
    ++checked;
  }
  // Guards against the filters above skipping so many cases that the test proves little.
  EXPECT_GT(checked, 2000);
}

// Random coefficients against a double-precision scan-and-bisect reference,
// where every root is simple and clear of the ends.
TEST_F(CurveTest, RootsOfRandomCubicsMatchADoublePrecisionReference) {
  const u32 seed = 917u;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coef(-10.0f, 10.0f);
  int checked = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::vector<float> c = {coef(rng), coef(rng), coef(rng), coef(rng)};
    // Works in double on the same float coefficients the finder gets, so both solve the same
    // polynomial.
    auto p = [&](double x) { return ((double(c[3]) * x + c[2]) * x + c[1]) * x + c[0]; };
    auto dp = [&](double x) { return (3.0 * c[3] * x + 2.0 * c[2]) * x + c[1]; };
    const double lo = -2, hi = 2;
    std::vector<double> ref;
    bool clean = true;
    const int steps = 4000;
    for (int s = 0; s < steps; ++s) {
      // The scan cuts -2 to 2 into 4000 steps of 0.001. A change of sign across a step brackets a
      // root, and the halving below keeps the half where the sign still changes.
      double a = lo + (hi - lo) * s / steps, b = lo + (hi - lo) * (s + 1) / steps;
      if ((p(a) < 0) == (p(b) < 0)) continue;
      for (int it = 0; it < 80; ++it) {
        const double m = 0.5 * (a + b);
        ((p(a) < 0) == (p(m) < 0) ? a : b) = m;
      }
      ref.push_back(0.5 * (a + b));
    }
    // A small slope at a root means a flat crossing, where a slight error in the value moves the
    // root a long way. Roots near the ends are left out because their count could go either way.
    for (double v : ref)
      if (std::fabs(dp(v)) < 0.5 || v - lo < 1e-3 || hi - v < 1e-3) clean = false;
    for (size_t j = 1; j < ref.size(); ++j)
      if (ref[j] - ref[j - 1] < 0.02) clean = false;
    if (!clean) continue;
    std::vector<float> r;
    const int n = Roots(c, float(lo), true, float(hi), true, &r);
    ASSERT_EQ(n, int(ref.size())) << "seed " << seed << " case " << i;
    for (int j = 0; j < n; ++j) ASSERT_NEAR(r[size_t(j)], ref[size_t(j)], 2e-4) << "seed " << seed << " case " << i;
    ++checked;
  }
  EXPECT_GT(checked, 1000);
}

// Extreme scales still end: Brent's method stops after a bounded number of
// steps, and every root it gives lies in the interval.
TEST_F(CurveTest, RootFindingEndsOnExtremeScales) {
  const u32 seed = 5150u;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coef(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-40, 30);
  for (int i = 0; i < 2000; ++i) {
    // Two to seven coefficients, hence degrees 1 to 6.
    std::vector<float> c(size_t(2 + i % 6));
    for (float& v : c) v = std::ldexp(coef(rng), exponent(rng));
    // The halved exponent gives an interval half-width between 2^-20 and 2^15.
    const float span = std::ldexp(1.0f, exponent(rng) / 2);
    std::vector<float> r;
    const int n = Roots(c, -span, true, span, true, &r);
    // A result of -1 passes as well, and the loop below then checks nothing. What matters is that
    // the call returns and that its roots stay within the interval, give or take 0.01 percent.
    ASSERT_LE(n, int(c.size())) << "seed " << seed << " case " << i;
    for (int j = 0; j < n; ++j) {
      ASSERT_GE(r[size_t(j)], -span * 1.0001f) << "seed " << seed << " case " << i;
      ASSERT_LE(r[size_t(j)], span * 1.0001f) << "seed " << seed << " case " << i;
    }
  }
}
