// The engine characters: loops of whole cycles and coding frames whose
// fundamental is the anchor's firing rate, weights that keep the power, a
// short pop, and ten characters that differ.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "aemsbank/engines.h"

namespace {

using namespace aemsbank;

// Normalised autocorrelation of a looped signal at a lag.
f64 Correlation(const std::vector<s16>& x, u32 lag) {
  f64 num = 0, e = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    num += f64(x[i]) * x[(i + lag) % x.size()];
    e += f64(x[i]) * x[i];
  }
  return e > 0 ? num / e : 0.0;
}

TEST(EngineCharacters, LoopsAreWholeCyclesAndFramesAtTheFiringRate) {
  for (u32 a = 0; a < kEngineAnchorCount; ++a) {
    const u32 n = EngineLoopLength(a);
    const u32 cycle = 2880000u / u32(kEngineAnchorRpm[a]);
    EXPECT_EQ(n % 14, 0u) << a;
    EXPECT_EQ(n % cycle, 0u) << a;
    EXPECT_GE(n, 9000u);
    EXPECT_LE(n, 17000u);
  }
  // Each loop repeats at its firing interval (rpm / 15 Hz) far more than at
  // half or one and a half of it, on and off load, open and muffled.
  for (u32 c : {0u, 3u, 9u})
    for (u32 a : {0u, 2u, 5u})
      for (u32 l = 0; l < 2; ++l)
        for (u32 t = 0; t < 2; ++t) {
          SCOPED_TRACE(testing::Message() << c << " " << a << " " << l << " " << t);
          const std::vector<s16> x = EngineLoop(c, a, l, t);
          ASSERT_EQ(x.size(), EngineLoopLength(a));
          const u32 firing = 2880000u / u32(kEngineAnchorRpm[a]) / 8;
          const f64 at = Correlation(x, firing);
          EXPECT_GT(at, 0.5);
          EXPECT_GT(at, Correlation(x, firing / 2) + 0.2);
          EXPECT_GT(at, Correlation(x, firing * 3 / 2) + 0.2);
        }
}

TEST(EngineCharacters, CharactersDifferAndPopsAreShort) {
  std::vector<std::vector<s16>> loops;
  for (u32 c = 0; c < kEngineCharacterCount; ++c) {
    loops.push_back(EngineLoop(c, 5, 0, 0));  // the shortest loop
    const std::vector<s16> pop = BackfirePop(c);
    EXPECT_GT(pop.size(), 0u);
    EXPECT_LE(pop.size(), size_t(kBackfirePopMax));
  }
  for (u32 a = 0; a < kEngineCharacterCount; ++a)
    for (u32 b = a + 1; b < kEngineCharacterCount; ++b) EXPECT_NE(loops[a], loops[b]) << a << " " << b;
  EXPECT_EQ(EngineCharacterBank(0).patches.size(), size_t(kEnginePatchCount));
  EXPECT_EQ(PlayerEngineSamples(0).patches.size(), size_t(kPackChorusPatchBase) + kEngineAnchorCount);
}

TEST(EngineCharacters, PackChorusLoopsAreSlowerAndBeat) {
  // Each chorus loop repeats at its anchor's loop length; its six engines
  // sound at the mean detune of the anchor's firing rate and beat against
  // each other, so it is less periodic than one engine.
  EXPECT_NEAR((kPackChorusDetune[0] + kPackChorusDetune[1] + kPackChorusDetune[2] + kPackChorusDetune[3] +
               kPackChorusDetune[4] + kPackChorusDetune[5]) / 6.0,
              kPackChorusCentre, 0.001);
  for (u32 a : {1u, 4u}) {
    const std::vector<s16> chorus = PackChorusLoop(a);
    ASSERT_EQ(chorus.size(), EngineLoopLength(a));
    const u32 firing = u32(2880000.0 / kEngineAnchorRpm[a] / 8.0 / kPackChorusCentre + 0.5);
    const f64 at = Correlation(chorus, firing);
    EXPECT_GT(at, 0.3) << a;
    EXPECT_GT(at, Correlation(chorus, firing / 2) + 0.1) << a;
    EXPECT_LT(at, Correlation(EngineLoop(1, a, 0, 1), 2880000u / u32(kEngineAnchorRpm[a]) / 8)) << a;
  }
  const std::vector<s16> rush = PassByRush();
  EXPECT_EQ(rush.size() % 14, 0u);
  EXPECT_LT(Correlation(rush, 72), 0.3);
}

TEST(EngineCharacters, AFieldCarIsOpenNearAndMuffledFar) {
  // Open to 40 ft, muffled from 600 ft, the muffled loop 40 % down by 1,000 ft.
  EXPECT_EQ(FieldToneWeight(0, 0), 4096);
  EXPECT_EQ(FieldToneWeight(0, 40), 4096);
  EXPECT_EQ(FieldToneWeight(1, 40), 0);
  EXPECT_GT(FieldToneWeight(1, 60), 0);
  EXPECT_LT(FieldToneWeight(0, 580), 4096 / 10);
  EXPECT_EQ(FieldToneWeight(0, 600), 0);
  EXPECT_EQ(FieldToneWeight(1, 1000), s32(std::lround(0.6 * 4096)));
  EXPECT_EQ(FieldToneWeight(1, 5000), s32(std::lround(0.6 * 4096)));
  // Equal power across the crossing, before the distance's own loss.
  const f64 w0 = FieldToneWeight(0, 320), w1 = FieldToneWeight(1, 320) / (1.0 - 0.4 * 280.0 / 960.0);
  EXPECT_NEAR((w0 * w0 + w1 * w1) / (4096.0 * 4096.0), 1.0, 0.01);
}

TEST(EngineCharacters, WeightsKeepThePower) {
  auto power = [](s32 a, s32 b) { return (f64(a) * a + f64(b) * b) / (4096.0 * 4096.0); };
  for (s32 rpm = 0; rpm <= 11000; rpm += 50) {
    f64 p = 0;
    u32 sounding = 0;
    for (u32 a = 0; a < kEngineAnchorCount; ++a) {
      const s32 w = EngineAnchorWeight(a, rpm);
      p += f64(w) * w / (4096.0 * 4096.0);
      sounding += w > 0;
    }
    EXPECT_NEAR(p, 1.0, 0.002) << rpm;
    EXPECT_LE(sounding, 2u) << rpm;
  }
  EXPECT_EQ(EngineAnchorWeight(2, 3200), 4096);
  EXPECT_EQ(EngineAnchorWeight(1, 3200), 0);
  EXPECT_EQ(EngineAnchorWeight(0, 0), 4096);
  EXPECT_EQ(EngineAnchorWeight(5, 11000), 4096);
  for (s32 t = 16383; t <= 32767; t += 512) EXPECT_NEAR(power(EngineLoadWeight(0, t), EngineLoadWeight(1, t)), 1.0, 0.002);
  EXPECT_EQ(EngineLoadWeight(0, 32767), 4096);
  EXPECT_EQ(EngineLoadWeight(1, 16383), 4096);
  for (s32 p = 0; p <= 1024; p += 16) EXPECT_NEAR(power(EngineToneWeight(0, p), EngineToneWeight(1, p)), 1.0, 0.002);
  // Outside views open, the cockpit (350) mostly muffled.
  EXPECT_EQ(EngineToneWeight(0, 1024), 4096);
  EXPECT_GT(EngineToneWeight(1, 350), 4000);
}

TEST(EngineCharacters, BankPairsNameTheCharacters) {
  const struct {
    u32 index;
    s32 character;
  } cases[] = {{0, 0}, {1, 0}, {7, 1}, {8, 1}, {14, 4}, {17, 5}, {18, 5}, {26, 9}, {2, -1}, {15, -1}, {16, -1}, {27, -1}};
  for (const auto& k : cases) EXPECT_EQ(EngineCharacterOfBank(k.index), k.character) << k.index;
}

}  // namespace
