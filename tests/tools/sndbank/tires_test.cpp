// The event-module slot's tire and wind samples and the tables their
// graphs hold.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "aemsbank/aemsbank.h"
#include "aemsbank/aemscontacts.h"
#include "aemsbank/aemstires.h"

namespace {

using namespace aemsbank;

TEST(TireAndWindSounds, SamplesAreWholeFramesAndDistinct) {
  const sndbank::Bank b = TireAndWindSamples();
  ASSERT_EQ(b.patches.size(), size_t(kTireAndWindPatches));
  EXPECT_EQ(EventBankSamples().patches.size(),
            size_t(EventBankPatchBase()) + kTireAndWindPatches + kContactPatches);
  std::vector<std::vector<s16>> loops;
  for (u32 c = 0; c < kTerrainCodes; ++c) loops.push_back(TerrainLoop(c));
  for (u32 k = 0; k < kSkidKinds; ++k) loops.push_back(SkidLoop(k));
  for (u32 w = 0; w < kWindBands; ++w) loops.push_back(WindLoop(w));
  loops.push_back(DraftLoop());
  for (size_t i = 0; i < loops.size(); ++i) {
    EXPECT_EQ(loops[i].size() % 14, 0u) << i;
    for (size_t j = i + 1; j < loops.size(); ++j) EXPECT_NE(loops[i], loops[j]) << i << " " << j;
  }
  // The strip's loop holds whole periods of its buzz.
  EXPECT_EQ(std::fmod(f64(TerrainLoop(4).size()) * kRumbleStripHz / kTireRate, 1.0), 0.0);
  EXPECT_LE(BlowOut().size(), size_t(kTireRate) * 6 / 5);
}

TEST(TireAndWindSounds, TablesRiseWhereTheyShould) {
  // Rolling: silent at rest, full from 30 mph.
  EXPECT_EQ(TerrainSpeedGain(0), 0);
  EXPECT_LT(TerrainSpeedGain(29), 4096);
  EXPECT_EQ(TerrainSpeedGain(30), 4096);
  // Skids: level 0 to full, pitch 0.9 to 1.1 over the intensity.
  EXPECT_EQ(SkidGain(0), 0);
  EXPECT_EQ(SkidGain(127), 4096);
  EXPECT_NEAR(SkidPitch(0), 0.9 * 4096, 2);
  EXPECT_NEAR(SkidPitch(127), 1.1 * 4096, 2);
  // The blow-out: half level at strength 0, full at 255.
  EXPECT_EQ(BlowOutGain(0), 2048);
  EXPECT_EQ(BlowOutGain(255), 4096);
  // Wind: equal power between neighbouring bands, one band at its speed,
  // backwards as forwards; the pitch 0.8 at rest to 1.2 from 200 mph.
  for (s32 mph = 0; mph <= 255; mph += 5) {
    f64 p = 0;
    for (u32 w = 0; w < kWindBands; ++w) p += std::pow(WindBandWeight(w, mph) / 4096.0, 2);
    EXPECT_NEAR(p, 1.0, 0.002) << mph;
    EXPECT_EQ(WindBandWeight(1, mph), WindBandWeight(1, -mph));
  }
  for (u32 w = 0; w < kWindBands; ++w) EXPECT_EQ(WindBandWeight(w, kWindBandMph[w]), 4096);
  EXPECT_NEAR(WindPitch(0), 0.8 * 4096, 2);
  EXPECT_NEAR(WindPitch(-200), 1.2 * 4096, 2);
}

}  // namespace
