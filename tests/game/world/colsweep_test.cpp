// Broad phase: the sweep and prune against a brute-force overlap test over
// random motions with many exact ties, and the output rules.
#include <cstdio>
#include <random>
#include <tuple>

#include "collision_fixture.h"

namespace {
// Writes plan-view boxes straight into the corners of cars and part slots, runs the sweep, and
// compares its candidate pairs with a strict all-pairs test or a hand-written list. BruteForce and
// Output build the same tuples in the same order, so one vector comparison checks content and
// order together. The tests place their cars, call ColInitColSweepAndPrune, and only then run
// ColSweepAndPrune on moved boxes.
class SweepTest : public CollisionTest {
 protected:
  // Writes a plan-view box straight into a car's (or part slot's) corners.
  static void Box(PhysBB_t* bb, f32 x0, f32 x1, f32 y0, f32 y1) {
    // The bits of the corner index choose x, y and height, so corner 0 has the lowest x and corner
    // 1 the highest; the random test reads a part's extent back from these two.
    for (int i = 0; i < 8; ++i)
      bb->aCorners[i] = {(i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? 4.0f : 0.6f, 1.0f};
  }
  static void CarBox(s32 i, f32 x0, f32 x1, f32 y0, f32 y1) { Box(cars[i].pBB, x0, x1, y0, y1); }
  // The candidate pairs a plain all-pairs test finds, in output order.
  static std::vector<std::tuple<int, int, int>> BruteForce(s32 n, s32 parts) {
    auto ext = [](const PhysBB_t& bb, int axis, bool max) {
      f32 v = axis ? bb.aCorners[0].vy : bb.aCorners[0].vx;
      for (const Vec4_t& c : bb.aCorners) {
        const f32 w = axis ? c.vy : c.vx;
        v = max ? (w > v ? w : v) : (w < v ? w : v);
      }
      return v;
    };
    auto overlap = [&](const PhysBB_t& a, const PhysBB_t& b) {
      // Both comparisons are strict, so boxes that only touch do not overlap: 0..10 and 10..20
      // fail because 10 < 10 is false. The sweep must treat equal endpoints likewise.
      for (int axis = 0; axis < 2; ++axis)
        if (!(ext(a, axis, false) < ext(b, axis, true) && ext(b, axis, false) < ext(a, axis, true))) return false;
      return true;
    };
    std::vector<std::tuple<int, int, int>> out;
    // For each car, later cars come before part slots. The last field is 1 for a car and 0 for a
    // part, which tells car 5 from slot 5.
    for (s32 i = 0; i < n; ++i) {
      for (s32 j = i + 1; j < n; ++j)
        if (overlap(*cars[i].pBB, *cars[j].pBB)) out.emplace_back(i, j, 1);
      for (s32 s = 0; s < parts; ++s)
        if (overlap(*cars[i].pBB, FP_asFlyingParts[s].box)) out.emplace_back(i, s, 0);
    }
    return out;
  }
  static std::vector<std::tuple<int, int, int>> Output() {
    std::vector<std::tuple<int, int, int>> out;
    // The count can run past the array's capacity, so the second limit keeps the read inside
    // CspOutputPairs.
    for (s32 k = 0; k < CspNumOutputPairs && k < CSP_MAX_OUTPUT_PAIRS; ++k)
      out.emplace_back(CspOutputPairs[k].car, CspOutputPairs[k].other, CspOutputPairs[k].kind);
    return out;
  }
};

TEST_F(SweepTest, EqualsBruteForceOverRandomMotionsIncludingExactTies) {
  const u32 seed = 24017;
  std::mt19937 rng(seed);
  MakeCars(43);
  FP_uNumFlyingParts = 12;
  // Whole-foot boxes on a small field: endpoints meet exactly all the time.
  auto pick = [&](int lo, int hi) { return f32(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  std::vector<f32> x(43), y(43), w(43), l(43);
  for (s32 i = 0; i < 43; ++i) {
    x[i] = pick(0, 60);
    y[i] = pick(0, 60);
    w[i] = pick(2, 6);
    l[i] = pick(4, 16);
    // Mirror pairs: the same box reflected about x = 30.
    if (i % 2 == 1) {
      x[i] = 60.0f - x[i - 1] - w[i - 1];
      y[i] = y[i - 1];
      w[i] = w[i - 1];
      l[i] = l[i - 1];
    }
    CarBox(i, x[i], x[i] + w[i], y[i], y[i] + l[i]);
  }
  ColInitColSweepAndPrune();
  // Parts stay parked until they are launched into the field below.
  for (int step = 0; step < 400; ++step) {
    for (s32 i = 0; i < 43; ++i) {
      x[i] += pick(-2, 2);
      y[i] += pick(-2, 2);
      CarBox(i, x[i], x[i] + w[i], y[i], y[i] + l[i]);
    }
    if (step == 50)
      for (s32 s = 0; s < 12; s += 2) Box(&FP_asFlyingParts[s].box, f32(5 * s), f32(5 * s + 3), 20.0f, 23.0f);
    if (step > 50)
      for (s32 s = 0; s < 12; s += 2) {
        const f32 dx = pick(-1, 1);
        PhysBB_t& b = FP_asFlyingParts[s].box;
        // Both x values are computed before Box overwrites the corners, so the part keeps its 3 ft
        // width.
        Box(&b, b.aCorners[0].vx + dx, b.aCorners[1].vx + dx, 20.0f, 23.0f);
      }
    ColSweepAndPrune();
    ASSERT_EQ(Output(), BruteForce(43, 12)) << "seed " << seed << " step " << step;
  }
}

TEST_F(SweepTest, BoxesTouchingAtTheStartAndThenPartingAreNeverACandidate) {
  MakeCars(2);
  // Car 0's minimum equals car 1's maximum; car 0 is scanned first.
  CarBox(0, 10.0f, 20.0f, 0.0f, 10.0f);
  CarBox(1, 0.0f, 10.0f, 0.0f, 10.0f);
  ColInitColSweepAndPrune();
  ColSweepAndPrune();
  EXPECT_EQ(CspNumOutputPairs, 0);
  CarBox(0, 15.0f, 25.0f, 0.0f, 10.0f);
  ColSweepAndPrune();
  EXPECT_EQ(CspNumOutputPairs, 0);
  EXPECT_EQ(_auiPairTable[0 * CSP_NUM_OBJECTS + 1] & 1, 0);
  CarBox(0, 9.0f, 19.0f, 0.0f, 10.0f);
  ColSweepAndPrune();
  EXPECT_EQ(Output(), (std::vector<std::tuple<int, int, int>>{{0, 1, 1}}));
  CarBox(0, 10.0f, 20.0f, 0.0f, 10.0f);  // back to touching
  ColSweepAndPrune();
  EXPECT_EQ(CspNumOutputPairs, 0);
}

TEST_F(SweepTest, OutputRules) {
  // Neighbours overlap by one foot in x (0..6, 5..11, 10..16), so cars 0 and 2 never pair and both
  // car pairs involve car 1. Part slot 5 lies inside car 2 alone, so changes to car 1 leave {2, 5,
  // 0} in place.
  struct Case {
    const char* name;
    u8 collidable1, active1;
    s32 state1;
    s32 numParts;
    std::vector<std::tuple<int, int, int>> want;
  } cases[] = {
      {"all collide", 1, 1, 2, 6, {{0, 1, 1}, {1, 2, 1}, {2, 5, 0}}},
      {"car 1 not collidable: no car pairs, part pairs stay", 0, 1, 2, 6, {{2, 5, 0}}},
      {"car 1 inactive", 1, 0, 2, 6, {{2, 5, 0}}},
      {"car 1 inactive but pace car out", 1, 0, 8, 6, {{0, 1, 1}, {1, 2, 1}, {2, 5, 0}}},
      {"part slot 5 not in use", 1, 1, 2, 5, {{0, 1, 1}, {1, 2, 1}}},
  };
  for (const Case& c : cases) {
    MakeCars(3);
    CarBox(0, 0.0f, 6.0f, 0.0f, 16.0f);
    CarBox(1, 5.0f, 11.0f, 0.0f, 16.0f);
    CarBox(2, 10.0f, 16.0f, 0.0f, 16.0f);
    RMOSetCarCollidable(1, c.collidable1);
    RMOSetCarActive(1, c.active1);
    RMOSetCarState(1, c.state1);
    FP_uNumFlyingParts = u8(c.numParts);
    ColInitColSweepAndPrune();
    Box(&FP_asFlyingParts[5].box, 14.0f, 15.0f, 1.0f, 2.0f);
    ColSweepAndPrune();
    EXPECT_EQ(Output(), c.want) << c.name;
    CarFree(CAR_MAX);
    RMOSetCarState(1, 0);
  }
}

TEST_F(SweepTest, PairsPastTheOutputCapAreCountedButDropped) {
  MakeCars(43);
  for (s32 i = 0; i < 43; ++i) CarBox(i, 0.0f, 6.0f, f32(i) * 0.1f, 16.0f + f32(i) * 0.1f);
  ColInitColSweepAndPrune();
  ColSweepAndPrune();
  // The y shifts reach 4.2 ft against a 16 ft length, so all 903 pairs overlap.
  EXPECT_EQ(CspNumOutputPairs, 43 * 42 / 2);
  // The 756th stored pair: car 0 has 42, car 1 41, ... car 19 has 23.
  s32 k = 0, i = 0;
  while (k + (42 - i) <= 755) k += 42 - i++;
  // The loop leaves k as the number of pairs that belong to cars before i. Cars 0 to 24 account
  // for 750, so index 755 is car 25's sixth pair, with car 26 + 5 = 31.
  EXPECT_EQ(CspOutputPairs[755].car, i);
  EXPECT_EQ(CspOutputPairs[755].other, i + 1 + (755 - k));
}
}  // namespace
