// Conversions, the constant tables, the random generator, lists and reads.
#include <gtest/gtest.h>

#include <cmath>

#include "Source/Common/sndlib/sndlib_local.h"

namespace {

// In detuning 4096 means unchanged and 1,200 cents double it, so 2,400 give 16,384. For iSNDsin a
// turn has 1,024 steps and the peak is 65,535: step 128 is 45 degrees, and 1,280 wraps to 256.
TEST(SndConvert, DetuneAndSineMatchTheirDefinitions) {
  struct Case {
    s32 cents, ratio;
  };
  for (const Case& c : {Case{0, 4096}, Case{1200, 8192}, Case{-1200, 2048}, Case{2400, 16384}, Case{-2400, 1024}}) {
    EXPECT_EQ(iSNDdetunetolinear(c.cents), c.ratio) << c.cents;
  }
  // Between octaves the result is approximate: 700 cents should give about 6,137, and 12 units of
  // error are allowed.
  EXPECT_NEAR(iSNDdetunetolinear(700), 4096 * std::pow(2.0, 700 / 1200.0), 12);
  EXPECT_NEAR(iSNDdetunetolinear(-500), 4096 * std::pow(2.0, -500 / 1200.0), 12);
  struct SinCase {
    s32 angle, value;
  };
  for (const SinCase& c : {SinCase{0, 0}, SinCase{256, 65535}, SinCase{512, 0}, SinCase{768, -65535},
                           SinCase{128, 46340}, SinCase{1024 + 256, 65535}}) {
    EXPECT_EQ(iSNDsin(c.angle), c.value) << c.angle;
  }
  // 7.0 lies beyond a full turn of about 6.28, so it also checks the wrap.
  for (f32 x : {0.1f, 0.7f, 1.5f, 7.0f}) {  // the series serve the first quarter turn
    EXPECT_NEAR(SNDI_sin(x), std::sin(x), 2e-3) << x;
    EXPECT_NEAR(SNDI_cos(x), std::cos(x), 2e-3) << x;
  }
}

TEST(SndConvert, HighDetunesSaturateAndNegativeAnglesWrap) {
  // Past the highest pitch a voice takes, the ratio stays at the clamp, never wraps negative.
  for (s32 cents : {4800, 6000, 22800, 24000, 100000, 2147483647}) EXPECT_EQ(iSNDdetunetolinear(cents), 0xFFFF) << cents;
  EXPECT_EQ(iSNDdetunetolinear(3600), 32768);
  EXPECT_GT(iSNDdetunetolinear(4799), 60000);
  struct SinCase {
    s32 angle, value;
  };
  for (const SinCase& c : {SinCase{-1, -s32(sndsintbl[1])}, SinCase{-128, -46340}, SinCase{-256, -65535},
                           SinCase{-512, 0}, SinCase{-768, 65535}, SinCase{-1024, 0}}) {
    EXPECT_EQ(iSNDsin(c.angle), c.value) << c.angle;
    // Adding a whole turn to a negative angle must not change the result.
    EXPECT_EQ(iSNDsin(c.angle), iSNDsin(c.angle + 1024)) << c.angle;
  }
}

TEST(SndConvert, ConstantTablesFollowTheirFormulas) {
  // Each entry is the fraction of an octave above 256: entry 127 is 256 * 2^0.5 = 362.04, cut to
  // 362, less 256, so 106.
  for (int i = 0; i < 255; ++i)
    EXPECT_EQ(sndcents[i], int(std::floor(256.0 * std::pow(2.0, (i + 1) / 256.0))) - 256) << i;
  // The formula would give 256 here; the table stops at 255.
  EXPECT_EQ(sndcents[255], 255);
  // One quarter turn with both ends, hence 257 entries. The last would be 65,536 and is held to
  // 65,535.
  for (int i = 0; i <= 256; ++i)
    EXPECT_EQ(sndsintbl[i], std::min(65535, int(std::floor(65536.0 * std::sin(i * M_PI / 512))))) << i;
  // Surround balance: the known rows, and equal power everywhere else.
  struct Row {
    int row;
    u16 l, r, ls, rs;
  };
  for (const Row& k : {Row{0, 23170, 23170, 0, 0}, Row{32, 0, 32767, 0, 0}, Row{64, 0, 23170, 11357, 20196},
                       Row{128, 0, 0, 23170, 23170}, Row{192, 23170, 0, 20196, 11357}, Row{224, 32768, 0, 0, 0}}) {
    const u16* g = SNDDRV_surroundbalances[k.row];
    EXPECT_EQ(g[0], k.l) << k.row;
    EXPECT_EQ(g[1], k.r) << k.row;
    EXPECT_EQ(g[2], k.ls) << k.row;
    EXPECT_EQ(g[3], k.rs) << k.row;
  }
  // The squares of the four gains must add up to the same power in each direction: row 0 has
  // 23,170 twice, whose root sum is about 32,767.
  for (int row = 0; row < 256; ++row) {
    double e = 0;
    for (int c = 0; c < 4; ++c) e += double(SNDDRV_surroundbalances[row][c]) * SNDDRV_surroundbalances[row][c];
    EXPECT_NEAR(std::sqrt(e), 32767.0, 8.0) << row;
  }
  // Pan 0 is 270 degrees, 64 is straight ahead at 0, and 127 falls one unit short of 90 degrees.
  EXPECT_EQ(sndpantoazimuthtab[0], 49152);
  EXPECT_EQ(sndpantoazimuthtab[64], 0);
  EXPECT_EQ(sndpantoazimuthtab[127], 16383);
}

TEST(SndRandom, SeedsRepeatAndRangesStayInside) {
  SNDI_randomseed(5);
  const u32 a = iSNDrandom(), b = iSNDrandom();
  SNDI_randomseed(5);
  EXPECT_EQ(iSNDrandom(), a);
  EXPECT_EQ(iSNDrandom(), b);
  EXPECT_NE(a, b);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(randrange(0), 0);
    const s32 r = randrange(100000);
    // A range of 100,000 is cut to 65,536 either way, while 50 is used as it stands.
    EXPECT_GE(r, -65536);
    EXPECT_LE(r, 65536);
    const s32 s = randrange(50);
    EXPECT_GE(s, -50);
    EXPECT_LE(s, 50);
  }
}

TEST(SndLists, PushPopRemoveKeepTheLinks) {
  SNDLINKLIST l;
  SNDLINKI_init(&l);
  EXPECT_EQ(SNDLINKI_pop(&l), nullptr);
  EXPECT_EQ(l.count, 0);
  SNDLINKNODE n[4];
  SNDLINKI_pushtail(&l, &n[1]);
  // Pushed at the head after n[1], so the order is n[0], n[1], n[2], n[3].
  SNDLINKI_push(&l, &n[0]);
  SNDLINKI_pushtail(&l, &n[2]);
  SNDLINKI_pushtail(&l, &n[3]);
  SNDLINKI_remove(&l, &n[2]);
  EXPECT_EQ(l.count, 3);
  EXPECT_EQ(n[1].next, &n[3]);
  EXPECT_EQ(n[3].prev, &n[1]);
  // Removing the last node must move the tail back to the one before it.
  SNDLINKI_remove(&l, &n[3]);
  EXPECT_EQ(l.tail, &n[1]);
  EXPECT_EQ(SNDLINKI_pop(&l), &n[0]);
  EXPECT_EQ(SNDLINKI_pop(&l), &n[1]);
  EXPECT_EQ(SNDLINKI_pop(&l), nullptr);
  EXPECT_EQ(l.head, nullptr);
  EXPECT_EQ(l.tail, nullptr);
}

TEST(SndRead, BigEndianValuesAreSignExtendedUpToThreeBytes) {
  const u8 a[] = {0xFF, 0xFE};
  const u8 b[] = {0xFF, 0xFF, 0xFF, 0xFE};
  const u8 c[] = {0x80, 0x00, 0x01};
  EXPECT_EQ(SNDI_getb(a, 2), -2);
  EXPECT_EQ(u32(SNDI_getb(b, 4)), 0xFFFFFFFEu);
  // 0x800001 has its top bit set: 8,388,609 less 2^24 is -8,388,607.
  EXPECT_EQ(SNDI_getb(c, 3), -8388607);
  EXPECT_EQ(SNDI_getb(a, 1), -1);
  // No bytes give 0 and nothing is read.
  EXPECT_EQ(SNDI_getb(a, 0), 0);
}

}  // namespace
