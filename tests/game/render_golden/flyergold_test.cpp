// Golden pictures of the tall props over the day sky and the long oval: a
// scoring tower reading its lap and car numbers, and the blimp with a banner
// plane towing its banner; reference rasterizer against GL.
#include "propgold_fixture.h"

#include "game/ai/aicore.h"
#include "game/camera/vptmanager.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/render/light.h"
#include "game/render/propmat.h"
#include "game/render/scoringtower.h"
#include "game/render/simpleobj.h"
#include "game/world/ptrack.h"
#include "texfile/texfile.h"

namespace {

using gxgold::Pixels;

class FlyerGold : public propgold::PropGold {
 protected:
  void TearDown() override {
    LLScoringTowerShutdown();
    SimpleObjShutdown();
    AISpeedsUnloadBlob();
    PTrack_pHdr = savedTrack_;
    _rsRaceState.raceType = savedType_;
    propgold::PropGold::TearDown();
  }
  u8* Copy(const std::vector<u8>& b) {
    u8* p = Heap(b.size());
    std::memcpy(p, b.data(), b.size());
    return p;
  }
  // The lights as the race frame leaves them for the props.
  static void Lit() {
    LightBind(-1.0f);
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  }
  static u32 Count(const Pixels& px, bool (*f)(const u8*)) {
    u32 n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += f(&px[i]);
    return n;
  }
  // The long oval, its sky and the blimp and one banner plane launched on
  // their flight lines; banner != empty replaces every banner library.
  void LaunchFlyers(const std::vector<u8>& banner = {}) {
    LoadTrack(trackgen::SampleTracks()[1]);
    EnvStandInSetup(0);
    LoadSky(1);
    _LLFog_Settings = {5, 1500.0f, 12000.0f, 200, 212, 228, 1, 1, 1};
    trackgen::Params f;
    f.flights = {{13, 300, 400, 40}, {16, 250, 300, 90}};
    trackgen::Track t;
    std::string error;
    ASSERT_TRUE(trackgen::BuildModel(f, &trk_, &speeds_, &t, &error)) << error;
    ASSERT_TRUE(AISpeedsLoadBlob(speeds_.data(), u32(speeds_.size())));
    PTrack_pHdr = &trk_;
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    SimpleObjInit();
    LLSimpleObjShutdown();
    std::vector<std::vector<u8>> e;
    ASSERT_TRUE(propgen::SimpObjEntries(&e, &error)) << error;
    if (!banner.empty())
      for (u32 i = 98; i < 103 && i < e.size(); ++i) e[i] = banner;
    std::vector<void*> images;
    std::vector<u32> sizes;
    for (auto& b : e) {
      images.push_back(b.empty() ? nullptr : Copy(b));
      sizes.push_back(u32(b.size()));
    }
    LLSimpleObjInitImages(images.data(), sizes.data(), u32(images.size()));
  }
  // Object o at pos, its nose along world +y (yaw 0).
  static void Put(SimpleObj_t* o, Vec3_t pos) {
    o->pos = {pos.vx, pos.vy, pos.vz, 0};
    MatMakeUnitMatrix(&o->orientMat);
  }
  static void Flyers(const Mat_t& proj, const Mat_t& cam) {
    VptRenderViewport_t v{};
    v.projection = proj;
    v.camera = cam;
    const VptRenderViewport_t* list[1] = {&v};
    LLSimpleObjCull(list, 1);
    LLSimpleObjRenderAll();
  }
  ptrack_t* savedTrack_ = PTrack_pHdr;
  s32 savedType_ = _rsRaceState.raceType;
  ptrack_t trk_{};
  std::vector<u8> speeds_;
};

Vec3_t At(const trackgen::V3& p, f32 up) { return {f32(p.x), f32(p.y), f32(p.z) + up}; }

// A tower at the long oval's line seen from the track at the height of its
// top rows: lit digits show while the lap and rows hold numbers, none once
// everything is blank.
TEST_F(FlyerGold, ScoringTowerReadsTheLapAndTheRunningOrder) {
  const trackgen::Params p = trackgen::SampleTracks()[1];
  LoadTrack(p);
  EnvStandInSetup(0);
  LoadSky(1);
  _LLFog_Settings = {5, 1500.0f, 12000.0f, 200, 212, 228, 1, 1, 1};
  std::vector<u8> model, digits;
  std::string error;
  ASSERT_TRUE(tmodel::Build(propgen::ScoringTowerModel(), &model, &error)) << error;
  ASSERT_TRUE(propgen::DigitLibrary(false, &digits, &error)) << error;
  static ScoringTowerInfoT info;
  std::memset(&info, 0, sizeof info);
  info.uNumTowers = 1;
  info.uNumRows = kScoringTowerRows;
  const trackgen::Geometry g(p);
  // The tower faces the camera across the infield.
  const Vec3_t base = At(g.Point(300, g.U(g.halfW + 40)), 0);
  const trackgen::V3 near = g.Point(300, g.U(g.halfW + 10));
  const Vec3_t eye = At(near, base.vz - f32(near.z) + 282);
  const f32 yaw = std::atan2(eye.vx - base.vx, -(eye.vy - base.vy)) * 57.29578f;
  const s32 angles[3] = {0, 0, s32(yaw * 46603.38f) & 0xFFFFFF};
  ScoringTowerWorldMatrix(base, angles, &info.aWorld[0]);
  info.auBest[0] = 3;
  ScoringTowerNumberDigits(7, info.aiLap);
  const char* numbers[] = {"24", "9", "118"};
  for (u32 r = 0; r < kScoringTowerRows; ++r) ScoringTowerTextDigits(r < 3 ? numbers[r] : "", info.aiRows[r]);
  ScoringTowerBuildLists(&info);
  _ScoringTower_pInfo = &info;
  LLScoringTowerBindImages(&info, Copy(model), u32(model.size()), Copy(digits), u32(digits.size()));
  const Vec3_t target{base.vx, base.vy, eye.vz};
  auto tower = [](const Mat_t&, const Mat_t&) {
    Lit();
    LLScoringTowerDrawVisible();
  };
  // The day digits' amber (lit by the ambient light: the sun stands high
  // over the faces); a blank digit is near black.
  auto lit = [](const u8* c) { return c[0] > 90 && c[1] > 70 && c[2] < 50; };
  const Pixels px = Golden("tower_lap_rows", Scene(eye, target, tower));
  EXPECT_GT(Count(px, lit), 20u);
  // All blank: no lit segment anywhere.
  std::fill_n(info.aiLap, 3, kScoringTowerBlank);
  for (auto& row : info.aiRows) std::fill_n(row, 3, kScoringTowerBlank);
  ScoringTowerBuildLists(&info);
  const Pixels blank = Golden("tower_blank", Scene(eye, target, tower));
  EXPECT_EQ(Count(blank, lit), 0u);
  _ScoringTower_pInfo = nullptr;
}

// The blimp and a banner plane with its banner, over the long oval's
// backstretch, seen from the grid.
TEST_F(FlyerGold, BlimpAndBannerPlaneCrossTheSky) {
  LaunchFlyers();
  if (HasFatalFailure()) return;
  const trackgen::Params p = trackgen::SampleTracks()[1];
  SimpleObj_t* blimp = SimpleObjGetObjects(SIMPLEOBJ_BLIMP, nullptr);
  SimpleObj_t* plane = SimpleObjGetObjects(SIMPLEOBJ_BANNERPLANE, nullptr);
  ASSERT_NE(blimp, nullptr);
  ASSERT_NE(plane, nullptr);
  const trackgen::Geometry g(p);
  const Vec3_t eye = At(g.Point(-60, 0), 4);
  const Vec3_t target = At(g.Point(500, 0), 260);
  // Both flying across the view, the blimp high and far, the plane nearer.
  auto place = [&](SimpleObj_t* o, f32 along, f32 up, f32 side) {
    const Vec3_t d{target.vx - eye.vx, target.vy - eye.vy, 0};
    const f32 l = std::hypot(d.vx, d.vy);
    o->pos = {eye.vx + d.vx / l * along - d.vy / l * side, eye.vy + d.vy / l * along + d.vx / l * side, eye.vz + up, 0};
    // Flying from right to left across the view.
    const s32 yaw = s32(std::atan2(d.vy, d.vx) * 2670176.0f) & 0xFFFFFF;
    MatMakeUnitMatrix(&o->orientMat);
    PropMatRotZYX(&o->orientMat, yaw, 0, 0);
  };
  place(blimp, 2400, 900, 300);
  place(plane, 1200, 420, -150);
  const Pixels sky = Golden("flyers_none", Scene(eye, target));
  const Pixels px = Golden("flyers_blimp_plane", Scene(eye, target, Flyers));
  EXPECT_EQ(blimp->best, 3u);
  EXPECT_EQ(plane->best, 3u);
  u32 changed = 0;
  for (size_t i = 0; i < px.size(); i += 4) changed += std::memcmp(&px[i], &sky[i], 3) != 0;
  EXPECT_GT(changed, 30u) << "blimp, plane and banner over the sky";
}

// A banner reads the right way round and the right way up from both sides:
// a test banner black at the top left, red at the top right, white below.
TEST_F(FlyerGold, BannerReadsFromBothSides) {
  texfile::Texture tex;
  tex.Name = "banner";
  tex.Pixels.Width = 128, tex.Pixels.Height = 16;
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 128; ++x) {
      const bool top = y < 8, left = x < 64;
      const u8 r = top ? (left ? 0 : 230) : 240, g = top ? 0 : 240, b = top ? 0 : 240;
      tex.Pixels.Rgba.insert(tex.Pixels.Rgba.end(), {r, g, b, 255});
    }
  tex.Format = 6;
  std::vector<u8> lib;
  ASSERT_TRUE(texfile::BuildMaterialFile({tex}, {}, &lib, nullptr));
  LaunchFlyers(lib);
  if (HasFatalFailure()) return;
  SimpleObj_t* blimp = SimpleObjGetObjects(SIMPLEOBJ_BLIMP, nullptr);
  SimpleObj_t* plane = SimpleObjGetObjects(SIMPLEOBJ_BANNERPLANE, nullptr);
  ASSERT_NE(plane, nullptr);
  blimp->active = 0;
  // The plane flies along +y; its banner trails 300 ft behind it.
  const Vec3_t at{0.0f, 0.0f, 400.0f};
  Put(plane, {at.vx, at.vy + 300.0f, at.vz});
  for (const f32 side : {-1.0f, 1.0f}) {
    const Vec3_t eye{at.vx + side * 90.0f, at.vy, at.vz};
    const Pixels px = Golden(side < 0 ? "banner_left_side" : "banner_right_side", Scene(eye, at, Flyers));
    // In a left and a right column: the band of the top half's colour
    // (dark, red) has the lit white of the lower half (a neutral grey)
    // right under it and the sky, not the banner, right over it.
    auto dark = [](const u8* c) { return c[0] < 50 && c[1] < 50 && c[2] < 50; };
    auto red = [](const u8* c) { return c[0] > 70 && c[1] < 50 && c[2] < 50; };
    auto grey = [](const u8* c) {
      return c[0] > 60 && c[0] < 200 && std::abs(c[2] - c[0]) < 25 && std::abs(c[1] - c[0]) < 25;
    };
    auto check = [&](u32 x, bool (*top)(const u8*), const char* what) {
      auto at = [&](s32 y) { return &px[(size_t(y) * propgold::kW + x) * 4]; };
      s32 a = -1, b = -1;
      for (s32 y = 0; y < s32(propgold::kH); ++y)
        if (top(at(y))) {
          if (a < 0) a = y;
          b = y;
        }
      ASSERT_GT(b - a, 2) << side << ": no " << what << " band in column " << x;
      ASSERT_GE(a, 2);
      ASSERT_LT(b + 2, s32(propgold::kH));
      EXPECT_TRUE(grey(at(b + 2))) << side << ": under the " << what << " band, the banner is upside down";
      EXPECT_FALSE(grey(at(a - 2))) << side << ": over the " << what << " band, the banner is upside down";
    };
    check(propgold::kW / 4, dark, "dark");
    check(3 * propgold::kW / 4, red, "red");
    // The left column is the text's start: no red there.
    u32 redLeft = 0;
    for (u32 y = 0; y < propgold::kH; ++y) redLeft += red(&px[(size_t(y) * propgold::kW + propgold::kW / 4) * 4]);
    EXPECT_EQ(redLeft, 0u) << side << ": the banner is mirrored";
  }
}

// The blimp seen broadside is an airship, not a box: its hull narrows to
// the nose and the tail.
TEST_F(FlyerGold, BlimpHullNarrowsToItsEnds) {
  LaunchFlyers();
  if (HasFatalFailure()) return;
  SimpleObj_t* blimp = SimpleObjGetObjects(SIMPLEOBJ_BLIMP, nullptr);
  SimpleObj_t* plane = SimpleObjGetObjects(SIMPLEOBJ_BANNERPLANE, nullptr);
  ASSERT_NE(blimp, nullptr);
  if (plane) plane->active = 0;
  const Vec3_t at{0.0f, 0.0f, 500.0f};
  Put(blimp, at);
  const Vec3_t eye{at.vx - 700.0f, at.vy, at.vz};
  const Pixels sky = Golden("blimp_sky", Scene(eye, at));
  const Pixels px = Golden("blimp_broadside", Scene(eye, at, Flyers));
  // Height of the blimp in a screen column.
  auto height = [&](u32 x) {
    u32 n = 0;
    for (u32 y = 0; y < propgold::kH; ++y) {
      const size_t i = (size_t(y) * propgold::kW + x) * 4;
      n += std::memcmp(&px[i], &sky[i], 3) != 0;
    }
    return n;
  };
  // 600 ft long at 700 ft: the hull spans about 27 of the 64 columns.
  const u32 mid = propgold::kW / 2, nose = mid - 11, tail = mid + 11;
  EXPECT_GT(height(mid), 4u);
  EXPECT_LT(height(nose), height(mid));
  EXPECT_LT(height(tail), height(mid));
}

}  // namespace
