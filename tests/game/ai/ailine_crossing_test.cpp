// The nearest point on a line where the road passes over itself: on the
// generator's figure-eight road course a car on the lower road under the
// deck, or on the deck above it, finds its own level.
#include <cmath>
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "trackgen/trackgen.h"

namespace {

class AILineCrossing : public AICoreTest {
 protected:
  void SetUp() override {
    AICoreTest::SetUp();
    static ptrack_t model;
    static bool built = false;
    if (!built) {
      trackgen::Track info;
      std::string error;
      ptrack_t generated;
      std::vector<u8> speeds;
      ASSERT_TRUE(trackgen::BuildModel(trackgen::SampleTracks()[2], &generated, &speeds, &info, &error)) << error;
      const std::vector<u8> file = PtkSerialiseBlob(generated);
      ASSERT_EQ(PtkParseBlob(file.data(), u32(file.size()), &model, &error), 0u) << error;
      ASSERT_EQ(PtkProcessModel(&model, &error), 0u) << error;
      built = true;
    }
    PtkSetModel(&model);
    AILineClearCache();
  }
};

TEST_F(AILineCrossing, EveryPointOfTheFastLineFindsItselfAtItsOwnLevel) {
  const u32 segs = PtkGetNumLineSegs(1, 0);
  ASSERT_GT(segs, 4u);
  const f32 length = PtkGetLength(1, 0);
  f32 highest = 0.0f, lowest = 0.0f, worst = 0.0f;
  for (f32 pos = 0.0f; pos < length; pos += 5.0f) {
    LineLocId_t start{LineId_t{1, 0}, 0, 0.0f}, at;
    f32 moved = 0.0f;
    LineTravel(&start, pos, &at, &moved);
    Vec3_t p;
    LineGetPos(&at, &p);
    highest = std::fmax(highest, p.vz);
    lowest = std::fmin(lowest, p.vz);
    const Vec4_t point{p.vx, p.vy, p.vz, 0.0f};
    AILine_t full{};
    AILineCalcNearestPoint(CAR_MAX, 1, 0, &full, &point);  // the full search, no cache
    const f32 dx = full.afPoint[0] - p.vx, dy = full.afPoint[1] - p.vy, dz = full.afPoint[2] - p.vz;
    const f32 err = std::sqrt(dx * dx + dy * dy + dz * dz);
    worst = std::fmax(worst, err);
    ASSERT_LT(err, 1.0f) << "at " << pos << " ft of " << length << " (height " << p.vz << ")";
  }
  // The line does climb over itself.
  EXPECT_GT(highest - lowest, 20.0f);
  EXPECT_LT(worst, 1.0f);
}

}  // namespace
