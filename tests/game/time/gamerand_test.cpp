/*
 * Checks the random-number module against one shared stream, ThisRandomStream. The fixture sets up
 * the memory heap, then the stream, and teardown takes them down in reverse order. A test that
 * needs the same sequence twice calls DeInitRand and InitRand with the same seed, which replays
 * the draws. The draw tests check exact values or bounds, and the rest check the common-factor
 * helper and the flag picker.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "game/time/gamerand.h"
#include "platform/memmap.h"

namespace {

class GameRandom : public ::testing::Test {
 protected:
  void SetUp() override {
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000u, 0x100000u, 16, 0};
    MemInitParms_t parms{};
    parms.pMainHeapDef = &kMain;
    ASSERT_EQ(MemInit(&parms), 0u);
    InitRand(0);
    ASSERT_NE(ThisRandomStream, nullptr);
  }
  void TearDown() override {
    DeInitRand();
    MemShutdown();
  }
};


}  // namespace

TEST_F(GameRandom, GlobalStreamIsTheFastLinearStream) {
  EXPECT_EQ(PosRandF(), float(1013904223u) * 0x1p-32f);
  DeInitRand();
  EXPECT_EQ(ThisRandomStream, nullptr);
  DeInitRand();  // twice is harmless
  InitRand(0);
  // Seeding with 0 again restarts the sequence, so this is the first draw once more: 1013904223 /
  // 2^32 is about 0.23607, times 1000 is 236.07, cut to 236.
  EXPECT_EQ(Rand32(1000), s32(float(1013904223u) * 0x1p-32f * 1000.0f));
}

TEST_F(GameRandom, IntegerDrawsStayBelowN) {
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(Rand32(1), 0);
    EXPECT_EQ(Rand32(0), 0);
    const s32 r = Rand32(3);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 3);
  }
}

TEST_F(GameRandom, RangeAndStatisticalDrawsStayInBounds) {
  for (int i = 0; i < 5000; ++i) {
    const float r = RangeRandF(-2.0f, 6.0f);
    EXPECT_GE(r, -2.0f);
    EXPECT_LT(r, 6.0f);
    // The bounds lie three spreads from the mean: 10 - 3 x 2 = 4 and 10 + 3 x 2 = 16.
    const float s = RandStat(10.0f, 2.0f);
    EXPECT_GE(s, 4.0f);
    EXPECT_LE(s, 16.0f);
  }
  // Half the table's bins lie below the mean.
  int below = 0;
  for (int i = 0; i < 4000; ++i) below += RandStat(0.0f, 1.0f) < 0.0f;
  EXPECT_NEAR(below, 2000, 200);
}

TEST_F(GameRandom, StatisticalBoundsRoundTheProductAndTheSumEachOnTheirOwn) {
  // A mean and spread whose bounds a fused multiply-add would round
  // differently in some bins.
  const f32 mean = 0.8f, spread = 0.8f;
  int differs = 0;
  for (u32 seed = 1; seed <= 400; ++seed) {
    DeInitRand();
    InitRand(seed);
    const f32 stat = RandStat(mean, spread);
    DeInitRand();
    InitRand(seed);
    // The replay splits RandStat into its two draws: the first picks bin 0 to 19, the second a
    // place inside it. Reading i + 1 needs 21 table entries.
    const s32 i = Rand32(20);
    const f32 product0 = spread * _StatLookupTable[i];
    const f32 product1 = spread * _StatLookupTable[i + 1];
    const f32 lo = product0 + mean, hi = product1 + mean;
    EXPECT_EQ(stat, RangeRandF(lo, hi)) << seed;
    differs += std::fmaf(spread, _StatLookupTable[i], mean) != lo || std::fmaf(spread, _StatLookupTable[i + 1], mean) != hi;
  }
  // The draws above do reach bins where the two roundings part.
  EXPECT_GT(differs, 0);
}

TEST_F(GameRandom, GreatestCommonFactor) {
  EXPECT_EQ(_GreatestCommonFactor(12, 18), 6);
  EXPECT_EQ(_GreatestCommonFactor(7, 0), 7);
  EXPECT_EQ(_GreatestCommonFactor(0, 5), 5);
  EXPECT_EQ(_GreatestCommonFactor(17, 5), 1);
}

TEST_F(GameRandom, RandomSetMarksExactlyKSpreadEvenly) {
  // The filler 7 is neither flag value, so a byte that RandGetSet skips or writes past n shows up.
  std::vector<u8> flags(64, 7);
  EXPECT_EQ(RandGetSet(flags.data(), 10, 10), 10);
  EXPECT_EQ(std::count(flags.begin(), flags.begin() + 10, 1), 10);
  EXPECT_EQ(flags[10], 7);
  EXPECT_EQ(RandGetSet(flags.data(), 10, 12), 10);
  EXPECT_EQ(RandGetSet(flags.data(), 10, 0), 0);
  EXPECT_EQ(std::count(flags.begin(), flags.begin() + 10, 0), 10);
  for (u16 n = 2; n <= 40; ++n) {
    for (u16 k = 1; k < n; ++k) {
      std::fill(flags.begin(), flags.end(), 7);
      ASSERT_EQ(RandGetSet(flags.data(), n, k), k);
      ASSERT_EQ(std::count(flags.begin(), flags.begin() + n, 1), k) << n << " " << k;
      ASSERT_EQ(std::count(flags.begin(), flags.begin() + n, 0), n - k) << n << " " << k;
      ASSERT_EQ(flags[n], 7);
    }
  }
}
