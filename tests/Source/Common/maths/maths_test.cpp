/*
 * Checks the maths module against the C library, against sequences recomputed in plain integer
 * arithmetic, and, for the batched calls, bit for bit against the single ones. Angles are integers
 * with 0x1000000 to the turn, so small helpers turn them into radians and measure distances across
 * the wrap. The module stays started from one test to the next, and the fixture accepts finding it
 * up. The random-stream tests add a fresh heap around each test, while the remainder test uses no
 * fixture at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/fmodexact.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/system/sys.h"
#include "platform/memmap.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A turn is 2^24 units, so 0x400000 comes out as a quarter turn, pi / 2.
double AngleToRad(s64 a) { return double(a) * kTwoPi / 16777216.0; }

// Signed distance between two angles across the wrap.
s32 Wrapped(s64 d) {
  // The remainder keeps the sign of d, so one correction either way is enough to bring it within
  // half a turn. A difference of 0xFFFFFC becomes -4.
  d %= 0x1000000;
  if (d > 0x800000) d -= 0x1000000;
  if (d < -0x800000) d += 0x1000000;
  return s32(d);
}

class MathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No TearDown stops the module, so later tests find it already running. That is the only
    // refusal accepted here.
    if (MathInit() != 0) {
      ASSERT_EQ(SysGetLastError(), MATH_ERROR_MATHACTIVE);
    }
  }
};

class RandomTest : public MathTest {
 protected:
  void SetUp() override {
    MathTest::SetUp();
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000u, 0x400000u, 16, 0};
    MemInitParms_t parms{};
    parms.pMainHeapDef = &kMain;
    ASSERT_EQ(MemInit(&parms), 0u);
  }
  // The heap goes down after each test, so that the next SetUp can start it again. The tests
  // delete their streams before this.
  void TearDown() override { MemShutdown(); }
};

}  // namespace

TEST(MathModule, InitAndShutdownReportTheirState) {
  // The result is ignored because an earlier test may or may not have left the module running.
  MathShutdown();
  EXPECT_EQ(MathInit(), 0u);
  EXPECT_EQ(MathInit(), MATH_ERROR_MATHACTIVE);
  EXPECT_EQ(SysGetLastError(), MATH_ERROR_MATHACTIVE);
  EXPECT_EQ(MathShutdown(), 0u);
  EXPECT_EQ(MathShutdown(), MATH_ERROR_MATHINACTIVE);
  EXPECT_EQ(SysGetLastError(), MATH_ERROR_MATHINACTIVE);
  EXPECT_EQ(MathInit(), 0u);
}

// These are the terms of the sine series for an angle in half turns, pi^n / n! for odd n with
// alternating signs. Entry 7 is the term of degree 15 and is negative, while entry 8 is not a term
// of the series.
TEST_F(MathTest, TaylorTableHoldsSignedPowersOfPiOverFactorials) {
  EXPECT_FLOAT_EQ(_Math_Taylor[0], 3.1415927f);
  EXPECT_FLOAT_EQ(_Math_Taylor[1], -powf(3.1415927f, 3) / 6.0f);
  EXPECT_FLOAT_EQ(_Math_Taylor[2], powf(3.1415927f, 5) / 120.0f);
  EXPECT_LT(_Math_Taylor[7], 0.0f);
  EXPECT_EQ(_Math_Taylor[8], 1.0f / 256.0f);
}

TEST_F(MathTest, SineAndCosineAtTheQuarterTurns) {
  EXPECT_EQ(MathSin(0x400000), 1.0f);
  EXPECT_EQ(MathCos(0), 1.0f);
  // The zero crossings are only near zero because the polynomial rounds. The peaks, in contrast,
  // must be exact.
  EXPECT_NEAR(MathSin(0x800000), 0.0f, 1e-5f);
  EXPECT_EQ(MathSin(0x400000 + 0x1000000), MathSin(0x400000));
  EXPECT_EQ(MathSin(-0x400000), -1.0f);
  float s, c;
  MathSinCos(0x400000, &s, &c);
  EXPECT_EQ(s, 1.0f);
  EXPECT_NEAR(c, 0.0f, 1e-6f);
}

// The degree-15 polynomial stays within 2e-6 of the C library at every angle.
TEST_F(MathTest, SineAndCosineStayNearTheLibraryOverAllAngles) {
  double worstSin = 0, worstCos = 0;
  // Every third angle is tried, about 5.6 million of them, and the worst error of the whole sweep
  // is kept.
  for (s32 a = 0; a < 0x1000000; a += 3) {
    const double r = AngleToRad(a);
    worstSin = std::max(worstSin, std::fabs(double(MathSin(a)) - std::sin(r)));
    worstCos = std::max(worstCos, std::fabs(double(MathCos(a)) - std::cos(r)));
  }
  EXPECT_LT(worstSin, 2e-6);
  EXPECT_LT(worstCos, 2e-6);
}

TEST_F(MathTest, SinCosVec4TakesThreeAngles) {
  const s32 angles[4] = {0, 0x400000, 0x800000, 0x200000};
  // No sine or cosine can be 9, so an element that was not written is easy to tell.
  float s[4] = {9, 9, 9, 9}, c[4] = {9, 9, 9, 9};
  MathSinCosVec4(angles, s, c);
  EXPECT_EQ(s[1], 1.0f);
  EXPECT_EQ(c[0], 1.0f);
  EXPECT_NEAR(c[2], -1.0f, 1e-6f);
  EXPECT_EQ(s[3], 9.0f);  // the fourth is left alone
}

TEST_F(MathTest, SixteenBitSineCosineIsDegreeElevenAccurate) {
  // Here a turn has 65536 units, and the loop runs from minus half a turn to just under plus half.
  // The shorter polynomial is allowed a much larger error than the 24-bit one.
  for (s32 a16 = -32768; a16 < 32768; a16 += 7) {
    float s, c;
    _MathSinCos16(a16, _Math_Taylor, &s, &c);
    const double r = double(a16) * kTwoPi / 65536.0;
    ASSERT_NEAR(s, std::sin(r), 5e-4) << a16;
    ASSERT_NEAR(c, std::cos(r), 5e-4) << a16;
  }
}

TEST_F(MathTest, TangentAndArcCosine) {
  EXPECT_NEAR(MathTan(0x200000), 1.0f, 1e-5f);
  EXPECT_EQ(MathArcCos(1.0f), 0);
  // Two units of angle are about 7.5e-7 radians.
  EXPECT_NEAR(MathArcCos(0.0f), 0x400000, 2);
  EXPECT_NEAR(MathArcCos(-1.0f), 0x800000, 2);
  // Rounding past +-1 is taken as +-1 instead of giving NaN.
  EXPECT_EQ(MathArcCos(1.0000001f), 0);
  EXPECT_NEAR(MathArcCos(-1.0000001f), 0x800000, 2);
  // The calls ending in f work in radians instead of angle units.
  EXPECT_NEAR(MathArcCosf(0.0f), 1.5707964f, 1e-6f);
  EXPECT_NEAR(MathSinf(1.0f), std::sin(1.0), 1e-6);
}

TEST_F(MathTest, ArcTan2OnTheAxes) {
  struct Case {
    float y, x;
    s32 expect;
  };
  // The result range includes -0x800000 but not +0x800000, so half a turn, at y 0 and x -1, is
  // expected as the negative value.
  const Case cases[] = {
      {1, 0, 0x400000}, {0, -1, -0x800000}, {-1, 0, -0x400000}, {0, 1, 0}, {1, 1, 0x200000}, {-1, -1, -0x600000},
  };
  for (const Case& c : cases) {
    const s32 got = MathArcTan2(c.y, c.x);
    // The difference is wrapped first, so that an answer just on the other side of half a turn
    // counts as close.
    EXPECT_LE(std::abs(Wrapped(s64(got) - c.expect)), 4) << c.y << "," << c.x << " gave " << got;
    EXPECT_GE(got, -0x800000);
    EXPECT_LT(got, 0x800000);
  }
}

TEST_F(MathTest, ArcTan2OfTheOriginIsZero) {
  EXPECT_EQ(MathArcTan2(0.0f, 0.0f), 0);
  // This departs from the C library, whose atan2 gives minus pi for two negative zeros.
  EXPECT_EQ(MathArcTan2(-0.0f, -0.0f), 0);
}

// Within 5 units (2e-6 radians) of atan2 all the way round, at any radius.
TEST_F(MathTest, ArcTan2StaysNearTheLibraryOverAllAngles) {
  s32 worst = 0;
  for (s32 a = -0x800000; a < 0x800000; a += 5) {
    const double r = AngleToRad(a);
    for (double radius : {1e-3, 1.0, 1e4}) {
      const float x = float(radius * std::cos(r)), y = float(radius * std::sin(r));
      // The reference is taken from the rounded x and y, not from r, so the error of storing them
      // as floats is not charged to the function.
      const double ref = std::atan2(double(y), double(x)) * 16777216.0 / kTwoPi;
      const s32 d = std::abs(Wrapped(s64(MathArcTan2(y, x)) - s64(std::llround(ref))));
      worst = std::max(worst, d);
    }
  }
  EXPECT_LE(worst, 5);
}

namespace {
// Comparing bit patterns tells 0 from -0, which == on floats does not.
u32 Bits(float f) {
  u32 u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
}  // namespace

// The batched sines run the same operations lane for lane: every angle gives
// the very bits of MathSin and MathCos, whatever the high byte holds.
TEST_F(MathTest, BatchedSineAndCosineEqualTheSingleCallsAtEveryAngle) {
  for (s32 high : {0, 0x37, -1}) {
    // Each step fills three lanes with neighbouring angles, so a step of 3 visits every angle. The
    // last start is 0xFFFFFF, whose other two lanes run just past the turn.
    const s32 step = high == 0 ? 3 : 3 * 101;  // every angle once, then a sample with the high byte set
    for (s32 a = 0; a < 0x1000000; a += step) {
      // The shift is done unsigned because high may be negative. For -1 it gives 0xFF000000, which
      // makes the whole angle negative.
      const s32 h = s32(u32(high) << 24);
      const s32 ang[3] = {a | h, (a + 1) | h, (a + 2) | h};
      float s[3], c[3];
      MathSinCosVec4(ang, s, c);
      for (int i = 0; i < 3; ++i) {
        float s1, c1;
        MathSinCos(ang[i], &s1, &c1);
        const u32 ws = Bits(MathSin(ang[i])), wc = Bits(MathCos(ang[i]));
        if (Bits(s1) != ws || Bits(c1) != wc || Bits(s[i]) != ws || Bits(c[i]) != wc)
          FAIL() << "angle " << ang[i] << ": " << s1 << " " << c1 << " " << s[i] << " " << c[i];
      }
    }
  }
}

// Four pairs at once give each pair's MathArcTan2: special values in every
// combination, points round the circle at radii from tiny to huge, and
// random bit patterns (NaNs, infinities and subnormals among them).
TEST_F(MathTest, BatchedArcTan2EqualsTheSingleCall) {
  // Each pair is stored as y, then x, in the order the function takes them.
  std::vector<std::pair<float, float>> pairs;
  const float specials[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1.17549435e-38f, -1.17549435e-38f, 1.0f, -1.0f,
                            0.5f, -2.0f, 3.4028235e38f, -3.4028235e38f, INFINITY, -INFINITY, NAN, -NAN};
  for (float y : specials)
    for (float x : specials) pairs.push_back({y, x});
  for (s32 a = -0x800000; a < 0x800000; a += 97) {
    const double r = AngleToRad(a);
    for (double radius : {1e-30, 1e-3, 1.0, 1e4, 1e30}) {
      const float x = float(radius * std::cos(r)), y = float(radius * std::sin(r));
      pairs.push_back({y, x});
      // Equal and opposite values put the ratio at exactly 1 or -1, where an arc tangent that
      // swaps its operands has to choose a side.
      pairs.push_back({y, y});
      pairs.push_back({-y, y});
    }
  }
  const u32 seed = 62;
  u32 state = seed;
  // A fixed seed makes a failure repeatable, and the message prints it. The product wraps modulo
  // 2^32.
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int i = 0; i < 400000; ++i) {
    u32 by = next(), bx = next();
    // With independent exponents one value mostly dwarfs the other. Every second pair therefore
    // keeps the sign and fraction of y but borrows the exponent of x.
    if (i & 1) by = (by & 0x807FFFFFu) | (bx & 0x7F800000u);  // alike exponents now and then
    float y, x;
    std::memcpy(&y, &by, sizeof y);
    std::memcpy(&x, &bx, sizeof x);
    pairs.push_back({y, x});
  }
  while (pairs.size() % 4 != 0) pairs.push_back({0.0f, 0.0f});
  // The padding above made the count a multiple of four, so the last group does not read past the
  // end.
  for (size_t i = 0; i < pairs.size(); i += 4) {
    float y[4], x[4];
    for (int k = 0; k < 4; ++k) y[k] = pairs[i + k].first, x[k] = pairs[i + k].second;
    AngleT out[4];
    MathArcTan2Vec4(out, y, x);
    for (int k = 0; k < 4; ++k)
      if (out[k] != MathArcTan2(y[k], x[k]))
        FAIL() << "seed " << seed << " pair " << i + k << ": " << y[k] << ", " << x[k] << " gave " << out[k];
  }
}

TEST_F(MathTest, InversesCutOffSmallValues) {
  // Negative and very small inputs give 0, where plain division would give a negative or huge
  // result. MathInverse(1e-7f) is 0 and not about ten million.
  EXPECT_EQ(MathInverse(-4.0f), 0.0f);
  EXPECT_EQ(MathInverse(1e-7f), 0.0f);
  EXPECT_EQ(MathInverse(4.0f), 0.25f);
  EXPECT_EQ(MathInvSqrt(4.0f), 0.5f);
  EXPECT_EQ(MathInvSqrt(1e-14f), 0.0f);
  EXPECT_EQ(MathInvSqrt(0.0f), 0.0f);
  EXPECT_EQ(MathInvSqrt(-1.0f), 0.0f);
}

// The race's remainders must be the library's bits: every divisor the game
// uses over a dense sweep of all float patterns (the whole 2^32 ran once by
// hand), other divisors, signed zeros, exact multiples and the values just
// either side of them, where the rounded quotient is one off.
TEST(FmodExact, GivesTheLibrarysBitsEverywhere) {
  auto bits = [](float f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  // Two NaNs count as equal whatever their payload. Anything else, the sign of zero included, must
  // match to the bit.
  auto same = [&](float x, float y) {
    const float a = FmodExact(x, y), b = std::fmod(x, y);
    return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b));
  };
  const float divisors[] = {1.0f, 0.14285715f, 0.032258064f, 360.0f, 0.5f, 3.3f, 1e-40f, 7e30f, -2.5f, 0.0f, INFINITY, NAN};
  u32 bad = 0;
  for (float y : divisors) {
    // The counter has 64 bits because a 32-bit one would wrap before passing the limit and the
    // loop would not end. The stride leaves about 524,000 patterns for each divisor.
    for (u64 i = 0; i <= 0xFFFFFFFFull; i += 8191) {
      const u32 u = u32(i);
      float x;
      std::memcpy(&x, &u, 4);
      // All mismatches are counted, but only the first five are printed, as one error could
      // otherwise flood the log.
      if (!same(x, y) && bad++ < 5) ADD_FAILURE() << "x " << x << " y " << y;
    }
    for (float k : {0.0f, 1.0f, 2.0f, 3.0f, 7.0f, 31.0f, 1000.0f, 1048575.0f, 1048576.0f, 5e6f}) {
      // The product is a multiple of the divisor up to rounding, and nextafter gives its two
      // neighbours. The list of factors includes both 2^20 - 1 and 2^20.
      const float m = k * y;
      for (float x : {m, std::nextafter(m, 0.0f), std::nextafter(m, INFINITY), -m, -0.0f, INFINITY, -INFINITY, NAN})
        if (!same(x, y) && bad++ < 5) ADD_FAILURE() << "x " << x << " y " << y;
    }
  }
  EXPECT_EQ(bad, 0u);
}

TEST_F(MathTest, AngleDiffTakesTheShortWay) {
  struct Case {
    s32 a, b, expect;
  };
  // The result has no sign and is at most half a turn. From 0x10 to 0xFFFFF0 the direct way is
  // 0xFFFFE0, so the way across zero, 0x20, is taken.
  const Case cases[] = {
      {0x10, 0xFFFFF0, 0x20},  {0xFFFFF0, 0x10, 0x20}, {0, 0x800000, 0x800000}, {0x100, 0x100, 0},
      {0x1000010, 0x10, 0},    {-0x10, 0x10, 0x20},    {0x300000, 0x100000, 0x200000},
  };
  for (const Case& c : cases) EXPECT_EQ(MathAngleDiff(c.a, c.b), c.expect) << c.a << " " << c.b;
}

TEST_F(MathTest, RLerpCrossesZeroTheShortWayAndRejectsBadPercent) {
  struct Case {
    s32 src, dst;
    float pct;
    s32 expect;
    u32 error;
  };
  // From 0xFFFF00 to 0x100 the short way is 0x200, so half of it reaches 0x1000000, which is
  // reduced to 0. A percentage outside 0 to 1 gives the nearer end and reports an error.
  const Case cases[] = {
      {0xFFFF00, 0x000100, 0.5f, 0, 0},
      {0xFFFF00, 0x000100, 1.5f, 0x000100, MATH_ERROR_INPUTINVALID},
      {0xFFFF00, 0x000100, -0.5f, 0xFFFF00, MATH_ERROR_INPUTINVALID},
      {0x000100, 0xFFFF00, 0.5f, 0, 0},
      {0x000100, 0xFFFF00, 0.0f, 0x000100, 0},
      {0x000100, 0xFFFF00, 1.0f, 0xFFFF00, 0},
      {0, 0x200000, 0.25f, 0x80000, 0},
  };
  for (const Case& c : cases) {
    // The odd starting value shows that a successful call sets the last error back to 0.
    SysSetLastErrorFunc(12345);
    EXPECT_EQ(MathRLerp(c.src, c.dst, c.pct), c.expect) << c.src << "->" << c.dst << " @" << c.pct;
    EXPECT_EQ(SysGetLastError(), c.error);
  }
}

TEST_F(MathTest, OrientLerpTakesTheShortWayWithoutReducing) {
  struct Case {
    s32 dst, src;
    float pct;
    s32 expect;
  };
  // Halfway between 0xFFFF00 and 0x100 stays 0x1000000 here, where MathRLerp would give 0. In the
  // cases across zero the lower angle is raised by a turn, so the result can lie past a full turn.
  const Case cases[] = {
      {0x000100, 0xFFFF00, 0.5f, 0x1000000},  // across zero, one turn up
      {0x000100, 0xFFFF00, 0.0f, 0xFFFF00},
      {0x000100, 0xFFFF00, 1.0f, 0x1000100},
      {0xFFFF00, 0x000100, 0.5f, 0x1000000},
      {0x800000, 0, 0.5f, 0x400000},  // half a turn goes the direct way
      {0x200000, 0x100000, 0.5f, 0x180000},
  };
  for (const Case& c : cases) {
    s32 out = 0;
    OrientLerpAngle(&out, c.dst, c.src, c.pct);
    EXPECT_EQ(out, c.expect) << c.src << "->" << c.dst << " @" << c.pct;
  }
  Orient3_t a{0x100, 0x200000, 0xFFFF00}, b{0x300, 0x400000, 0x100};
  // The output is also the source, so each component must be read before it is overwritten.
  Orient3Lerp(&a, &b, &a, 0.5f);
  EXPECT_EQ(a.vx, 0x200);
  EXPECT_EQ(a.vy, 0x300000);
  EXPECT_EQ(a.vz, 0x1000000);
  Orient3Add(&a, &a, &b);
  // The sum is not reduced either: 0x1000000 + 0x100 stays above one turn.
  EXPECT_EQ(a.vz, 0x1000100);
}

// ---- random streams ---------------------------------------------------------------

TEST_F(RandomTest, FastLinearFirstValuesForSeedZero) {
  void* s = MathNewRandomStream(MATH_RAND_FASTLINEAR, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(static_cast<MathRandHeader_t*>(s)->StreamType, u32(MATH_RAND_FASTLINEAR));
  u32 idum = 0;
  for (int i = 0; i < 5; ++i) {
    // The state wraps modulo 2^32 and is scaled by 2^-32. From state 0 the first value is
    // 1013904223 / 2^32, about 0.236.
    idum = idum * 1664525u + 1013904223u;
    EXPECT_EQ(MathGetRandom(s), float(idum) * 0x1p-32f) << i;
  }
  MathDelRandomStream(s);
  // A new stream with the same seed must start over and not go on from the deleted one.
  s = MathNewRandomStream(MATH_RAND_FASTLINEAR, 0);
  EXPECT_EQ(MathGetRandom(s), float(1013904223u) * 0x1p-32f);
  MathDelRandomStream(s);
}

// The minimal standard sequence from seed 1, by plain 64-bit arithmetic.
TEST_F(RandomTest, SlowLinearFirstValuesForSeedZero) {
  // The sequence starts from 1, so seed 0 is taken as 1. A state of 0 would stay 0 under
  // multiplication.
  std::vector<s64> x(1, 1);
  // The product stays below 2^46 and fits in 64 bits. Sixty values are enough, since the highest
  // one read is x[50].
  for (int i = 0; i < 60; ++i) x.push_back(x.back() * 16807 % 2147483647);
  ASSERT_EQ(x[1], 16807);
  ASSERT_EQ(x[3], 1622650073);
  // Reset: iv[j] = x[40 - j], iy = idum = x[40].
  std::vector<s64> iv(32);
  for (int j = 0; j < 32; ++j) iv[j] = x[40 - j];
  s64 iy = x[40];
  void* s = MathNewRandomStream(MATH_RAND_SLOWLINEAR, 0);
  ASSERT_NE(s, nullptr);
  for (int n = 41; n < 51; ++n) {
    // The value is below 2^31, so the shift leaves 0 to 31, an index into the table. That entry is
    // returned and the next value of the sequence takes its place.
    const int j = int(iy >> 26);
    iy = iv[j];
    iv[j] = x[n];
    // The factor is slightly below 1 / 2^31, which keeps the largest value under 1.
    EXPECT_EQ(MathGetRandom(s), float(iy) * 4.6563958e-10f) << n;
  }
  MathDelRandomStream(s);
}

// Knuth's subtractive generator written out over 64-bit integers.
TEST_F(RandomTest, SubtractiveFirstValuesForSeedZero) {
  const s64 big = 1000000000;
  s64 ma[56] = {};
  s64 mj = (161803398 - 1) % big, mk = 1;
  ma[55] = mj;
  for (int i = 1; i <= 54; ++i) {
    // Because 21 and 55 share no factor, this visits slots 1 to 54 once each in scattered order.
    // Slot 55 already holds the seed value.
    const int ii = 21 * i % 55;
    ma[ii] = mk;
    // The remainder of a negative difference is negative in C++, so big is added and the remainder
    // taken again.
    mk = ((mj - mk) % big + big) % big;
    mj = ma[ii];
  }
  // Four passes mix the table before the first draw. The second index, 1 + (i + 30) % 55, stays
  // within 1 to 55, so slot 0 is not used.
  for (int p = 0; p < 4; ++p)
    for (int i = 1; i <= 55; ++i) ma[i] = ((ma[i] - ma[1 + (i + 30) % 55]) % big + big) % big;
  // The two positions keep their distance of 31 slots. Both advance before use, so the first draw
  // takes slots 1 and 32, and slot 55 is followed by 1.
  int inext = 0, inextp = 31;
  void* s = MathNewRandomStream(MATH_RAND_SUBTRACTIVE, 0);
  ASSERT_NE(s, nullptr);
  for (int n = 0; n < 80; ++n) {  // past one trip round the table
    inext = inext % 55 + 1;
    inextp = inextp % 55 + 1;
    ma[inext] = ((ma[inext] - ma[inextp]) % big + big) % big;
    EXPECT_EQ(MathGetRandom(s), std::min(float(ma[inext]) * 1e-9f, 0.9999999f)) << n;
  }
  MathDelRandomStream(s);
}

TEST_F(RandomTest, EveryKindStaysBelowOneAndRepeatsForASeed) {
  for (u32 type = 0; type < MATH_RAND_NUMTYPES; ++type) {
    // The seeds include the extremes and both sides of the sign bit, where a stream that treats
    // its seed as signed could go negative.
    for (u32 seed : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 161803398u + 0x80000000u}) {
      void* a = MathNewRandomStream(MathRandType_t(type), seed);
      void* b = MathNewRandomStream(MathRandType_t(type), seed);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      for (int i = 0; i < 2000; ++i) {
        const float v = MathGetRandom(a);
        ASSERT_GE(v, 0.0f) << type << " seed " << seed;
        // The upper bound is the limit that the streams clamp to, so a draw may equal it but must
        // not round up to 1.
        ASSERT_LE(v, 0.9999999f) << type << " seed " << seed;
        ASSERT_EQ(v, MathGetRandom(b));
      }
      MathDelRandomStream(a);
      MathDelRandomStream(b);
    }
  }
}

TEST_F(RandomTest, RangeDrawsStayInRange) {
  void* s = MathNewRandomStream(MATH_RAND_FASTLINEAR, 42);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(MathGetRandomRange(s, 1), 0u);
    // A range of 0 gives 0, as a range of 1 does, so a caller with an empty range still gets a
    // number.
    EXPECT_EQ(MathGetRandomRange(s, 0), 0u);
    EXPECT_LT(MathGetRandomRange(s, 7), 7u);
  }
  // The largest fast linear value still maps below the range.
  u32 inv = 1664525u;  // inverse of the multiplier mod 2^32, by Newton's iteration
  // An odd number is its own inverse modulo 8, so the start has three correct bits. Each step
  // doubles them: 6, 12, 24, then more than the 32 needed.
  for (int i = 0; i < 5; ++i) inv *= 2u - 1664525u * inv;
  static_cast<MathRandFastLinear_t*>(s)->idum = (0xFFFFFFFFu - 1013904223u) * inv;  // next idum is 2^32 - 1
  // As a float, 2^32 - 1 rounds up to 2^32, so scaling alone would give 1.0. The clamp is what
  // keeps the result below it.
  EXPECT_EQ(MathGetRandom(s), 0.9999999f);
  MathDelRandomStream(s);
}

TEST_F(RandomTest, CopyTakesTheWholeStateOfTheSameKindOnly) {
  void* a = MathNewRandomStream(MATH_RAND_SUBTRACTIVE, 7);
  void* b = MathNewRandomStream(MATH_RAND_SUBTRACTIVE, 99);
  void* c = MathNewRandomStream(MATH_RAND_SLOWLINEAR, 7);
  // Ten draws move the source off its starting state, so copying only the seed would not be enough
  // to pass.
  for (int i = 0; i < 10; ++i) MathGetRandom(a);
  EXPECT_EQ(MathCopyRandomStream(b, a), 0u);
  // A hundred draws go round the table of 55 more than once, so each slot has to have been copied.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(MathGetRandom(a), MathGetRandom(b));
  // The two kinds keep different state, so a copy between them is refused.
  EXPECT_EQ(MathCopyRandomStream(c, a), MATH_ERROR_INPUTINVALID);
  EXPECT_EQ(SysGetLastError(), MATH_ERROR_INPUTINVALID);
  MathDelRandomStream(a);
  MathDelRandomStream(b);
  MathDelRandomStream(c);
}
