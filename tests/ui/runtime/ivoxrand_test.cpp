/*
 * Checks IvoxRand against reference MT19937 output, after an explicit seed and after the seed is
 * forgotten, and checks that bit zero of a seed has no effect. The generator is shared by the
 * tests, so each one seeds it or forgets the seed before drawing.
 */
#include <gtest/gtest.h>

#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/ivox.h"

namespace {
// The published MT19937 output for seed 4357: values 1-10, 624, 625, 1000.
constexpr u32 kFirst[10] = {3510405877u, 4290933890u, 2191955339u, 564929546u,  152112058u,
                            4262624192u, 2687398418u, 268830360u,  1763988213u, 578848526u};
void ExpectReferenceSequence() {
  for (u32 want : kFirst) EXPECT_EQ(IvoxRand(), want);
  // Skips values 11 to 623, so the next call gives value 624.
  for (int i = 10; i < 623; ++i) IvoxRand();
  EXPECT_EQ(IvoxRand(), 730882493u);   // the last of the first state
  EXPECT_EQ(IvoxRand(), 2222118351u);  // the first after a reload
  for (int i = 625; i < 999; ++i) IvoxRand();
  EXPECT_EQ(IvoxRand(), 1309179303u);
}
}  // namespace

TEST(IvoxRandom, Seed4357GivesTheReferenceSequence) {
  IvoxSeedRand(4357);
  ExpectReferenceSequence();
}

TEST(IvoxRandom, AnUnseededGeneratorSeedsItselfWith4357) {
  IvoxRandForgetSeed();
  ExpectReferenceSequence();
}

TEST(IvoxRandom, SeedsDifferingOnlyInBitZeroAgree) {
  u32 a[700], b[700];
  IvoxSeedRand(4);
  for (u32& x : a) x = IvoxRand();
  IvoxSeedRand(5);
  for (u32& x : b) x = IvoxRand();
  for (int i = 0; i < 700; ++i) ASSERT_EQ(a[i], b[i]) << i;
  IvoxSeedRand(6);
  EXPECT_NE(IvoxRand(), a[0]);
}
