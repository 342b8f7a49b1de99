// Golden pictures of the sky: for day, dusk and night the generated dome
// and cloud layer drawn behind the superspeedway's grid in the sky's far
// projection, the track in fog, reference rasterizer against GL.
#include "propgold_fixture.h"

namespace {

using gxgold::Pixels;
using propgold::kW;
using propgold::kH;
class SkyGold : public propgold::PropGold {};

// The mean colour of the picture's top rows (sky only).
std::array<f32, 3> SkyMean(const Pixels& p) {
  std::array<f32, 3> m{};
  u32 n = 0;
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < kW; ++x, ++n)
      for (int k = 0; k < 3; ++k) m[k] += p[(y * kW + x) * 4 + k];
  for (f32& v : m) v /= f32(n);
  return m;
}

TEST_F(SkyGold, DayDuskAndNightSkiesBehindTheGridInFog) {
  const trackgen::Params p = trackgen::SampleTracks()[1];
  LoadTrack(p);
  const trackgen::Geometry g(p);
  const trackgen::V3 at = g.Point(-60, 0), ahead = g.Point(300, 0);
  const Vec3_t eye{f32(at.x), f32(at.y), f32(at.z + 4)};
  const Vec3_t target{f32(ahead.x), f32(ahead.y), f32(ahead.z + 40)};
  _LLFog_Settings = {5, 1500.0f, 12000.0f, 200, 212, 228, 1, 1, 1};
  struct Case {
    u32 stage;
    const char* name;
  };
  std::array<f32, 3> mean[4];
  for (const Case& c : {Case{1, "day"}, Case{2, "dusk"}, Case{3, "night"}}) {
    EnvStandInSetup(c.stage == 3);
    LoadSky(c.stage);
    const Pixels px = Golden(std::string("sky_") + c.name, Scene(eye, target));
    mean[c.stage] = SkyMean(px);
    // The clear colour (magenta) shows nowhere above the horizon: the dome
    // covers the view.
    u32 magenta = 0;
    for (size_t i = 0; i < px.size() / 2; i += 4) magenta += px[i] == 255 && px[i + 1] == 0 && px[i + 2] == 255;
    EXPECT_EQ(magenta, 0u) << c.name;
  }
  // Day is blue, dusk red over blue, night dark.
  EXPECT_GT(mean[1][2], mean[1][0] + 30) << "day";
  EXPECT_GT(mean[2][0], mean[2][2]) << "dusk";
  EXPECT_LT(mean[3][0] + mean[3][1] + mean[3][2], 150.0f) << "night";
  EXPECT_GT(mean[1][0] + mean[1][1] + mean[1][2], 300.0f) << "day";
}

}  // namespace
