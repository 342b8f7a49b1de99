// Golden pictures of the track props over the day sky: pit road with the
// team banners and the boxes tinted in the teams' colours; reference
// rasterizer against GL.
#include "propgold_fixture.h"

#include "game/render/pitbnr.h"

namespace {

using gxgold::Pixels;

class PropGold : public propgold::PropGold {
 protected:
  void TearDown() override {
    LLPitBnrShutdown();
    propgold::PropGold::TearDown();
  }
  // Copies of the entries in the heap; their addresses and sizes.
  void InHeap(const std::vector<std::vector<u8>>& entries) {
    images_.clear();
    sizes_.clear();
    for (const auto& e : entries) {
      u8* p = e.empty() ? nullptr : Heap(e.size());
      if (p) std::memcpy(p, e.data(), e.size());
      images_.push_back(p);
      sizes_.push_back(u32(e.size()));
    }
  }
  static u32 Count(const Pixels& px, const std::function<bool(const u8*)>& f) {
    u32 n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += f(&px[i]);
    return n;
  }
  std::vector<void*> images_;
  std::vector<u32> sizes_;
};

Vec3_t At(const trackgen::V3& p, f32 up) { return {f32(p.x), f32(p.y), f32(p.z) + up}; }

// Pit road of the long oval from the pit lane: each stall's banner board and
// its boxes in its team's colours (red, green, blue, yellow in turn).
TEST_F(PropGold, PitRoadWithTeamBannersAndTintedBoxes) {
  const trackgen::Params p = trackgen::SampleTracks()[1];
  LoadTrack(p);
  EnvStandInSetup(0);
  LoadSky(1);
  _LLFog_Settings = {5, 1500.0f, 12000.0f, 200, 212, 228, 1, 1, 1};
  std::vector<std::vector<u8>> entries;
  std::string error;
  ASSERT_TRUE(propgen::PitBannerEntries(&entries, &error)) << error;
  InHeap(entries);
  LLPitBnrInit();
  const u8 teams[4][3] = {{220, 30, 30}, {30, 200, 40}, {40, 60, 230}, {240, 220, 30}};
  PitBnrResetParms();
  for (s32 s = 0; s < 20; ++s) {
    PitBnrParm_t& q = _PitBnr_PitBnrParms[s];
    q.uCarId = u32(s);
    q.sBanner = s16(3 * s);  // paint textures of the sample database
    std::memcpy(q.aPrimary, teams[s % 4], 3);
    const u8 white[3] = {250, 250, 250};
    std::memcpy(q.aSecondary, white, 3);
  }
  _PitBnr_NumPitBnrParms = 20;
  LLPitBnrLoadImages(_PitBnr_PitBnrParms, 20, images_.data(), sizes_.data(), u32(images_.size()));
  LLPitBnrSetupCustomBanners(_PitBnr_PitBnrParms, 20);
  ASSERT_NE(LLTrackObjGetPropInstance(43 + 5), nullptr);
  EXPECT_EQ(LLTrackObjGetPropInstance(43 + 5)->pMaterialOverRide.get(), LLPitBnrGetBoxMaterial(5));
  // From the pit lane across stalls 4 to 7.
  const trackgen::Geometry g(p);
  const Vec3_t eye = At(g.Point(g.StallStation(4), g.StallU() - g.si * 30.0), 5);
  const Vec3_t target = At(g.Point(g.StallStation(6), g.StallU()), 2);
  const Pixels px = Golden("pitroad_banners", Scene(eye, target));
  // Boxes of every team colour show.
  for (const auto& t : teams) {
    const u32 n = Count(px, [&](const u8* c) {
      auto near = [](u8 a, u8 b) { return std::abs(int(a) - int(b) * 215 / 255) < 40; };
      return near(c[0], t[0]) && near(c[1], t[1]) && near(c[2], t[2]);
    });
    EXPECT_GT(n, 2u) << int(t[0]) << " " << int(t[1]) << " " << int(t[2]);
  }
}

}  // namespace
