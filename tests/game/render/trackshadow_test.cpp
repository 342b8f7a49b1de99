// Track shadows: the quad search with its lock, curve ranges across the
// line, the curve update's refusals, band folding, the height-shear texture
// and the curve palettes.
#include <cmath>

#include "game/render/light.h"
#include "game/render/trackshadow.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrackloc.h"
#include <gtest/gtest.h>

namespace {

PtkShadowQuad_t Quad(f32 ox, u8 texture) {
  PtkShadowQuad_t q{};
  q.u = {0.1f, 0};  // 10 ft along x
  q.shear[0] = 1;
  q.v = {0, 0.1f};  // 10 ft along y
  q.origin = {ox, 0};
  q.texture = texture;
  q.byte49 = 7;
  q.byte50 = 1;
  return q;
}

PtkShadowCurve_t Curve(f32 from, f32 to, u16 firstCV = 0) {
  PtkShadowCurve_t c{};
  c.firstCV = firstCV;
  c.numSegs = 1;
  c.numCVs = 3;
  c.texture = 3;
  c.startLap = s16(from * 32768);
  c.endLap = s16(to * 32768);
  return c;
}

class TrackShadow : public ::testing::Test {
 protected:
  void SetUp() override {
    track_.shadowOffset = 400;
    PtkShadowChunk_t& c = track_.shadow;
    c.quads = {Quad(0, 0), Quad(10, 1), Quad(100, 0)};
    c.numQuads = 3;
    // One straight fence along x, 100 ft, its lap range across the line.
    c.curves = {Curve(0.9f, 0.1f), Curve(0.2f, 0.4f)};
    c.numCurves = 2;
    c.cvs = {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}};
    c.cumLen = {100};
    c.poly = {0, 0, 100, 0, 0, 100};
    track_.slices.resize(1);
    PtkSlice_t& s = track_.slices[0];
    s.shadowQuad = 0, s.numShadowQuads = 3;
    s.shadowCurve = 0, s.numShadowCurves = 1;
    track_.numSlices = 1;
    PtkSetModel(&track_);
    car_.iCarIndex = 0;
    car_.pPhysObj = &phys_;
    car_.pTrackLoc = &loc_;
    car_.pTrackShadow = &info_;
    PtkLocSetSlice(&loc_.ground, &track_.slices[0]);
    TrackShadowInfoInit(&info_);
  }
  void TearDown() override { PtkSetModel(nullptr); }
  void At(f32 x, f32 y) {
    phys_.vPosition = {x, y, 0, 0};
    TrackShadowUpdateOneCar(&car_);
  }
  // Sun along (sx, sy) on the ground, and the shadow values.
  void Sun(f32 sx, f32 sy, f32 band, f32 reach) {
    Light_CurParms[0].Dir = {-sx, -sy, -0.5f};
    TrackShadowSetConstants(band, reach, 2.0f, 0, 0.5f);
  }
  ptrack_t track_;
  PhysObj_t phys_{};
  CarTrackLoc_t loc_{};
  TrackShadowInfo_t info_{};
  Car_t car_{};
};

TEST_F(TrackShadow, ALockedQuadHoldsWithinItsSlackThenTheSearchRuns) {
  EXPECT_EQ(info_.cQuad, -1);
  EXPECT_EQ(info_.cLockedQuad, -1);
  At(5, 5);
  EXPECT_EQ(info_.cLockedQuad, 0);
  EXPECT_EQ(info_.uQuad49, 7);
  EXPECT_EQ(info_.uQuad50, 1);
  At(10.1f, 5);  // 0.01 outside quad 0, inside quad 1: kept
  EXPECT_EQ(info_.cLockedQuad, 0);
  At(10.3f, 5);  // 0.03 outside: the search finds quad 1
  EXPECT_EQ(info_.cLockedQuad, 1);
  EXPECT_EQ(info_.cQuad, 1);
  LtkshadowUpdateCar(&car_);
  EXPECT_EQ(car_.render.sQuadShadowTex, 1) << "the locked quad's texture goes to the car record";
  // Away from every quad: none is locked, the nearest is current.
  At(150, 5);
  EXPECT_EQ(info_.cLockedQuad, -1);
  EXPECT_EQ(info_.cQuad, 2);
  LtkshadowUpdateCar(&car_);
  EXPECT_EQ(car_.render.sQuadShadowTex, -1);
  // The outside measure sums both axes.
  EXPECT_NEAR(TrackShadowQuadOutside(0, -1, 12), 0.3f, 1e-5f);
  EXPECT_EQ(TrackShadowQuadOutside(0, 5, 5), 0.0f);
}

TEST_F(TrackShadow, CurveRangesWrapAcrossTheLine) {
  struct Case {
    f32 f;
    s32 curve;
  };
  for (const Case& c : {Case{0.95f, 0}, Case{0.05f, 0}, Case{0.0f, 0}, Case{0.3f, 1}, Case{0.5f, -1}, Case{0.85f, -1}})
    EXPECT_EQ(TrackShadowNearestCurve(0, 1, c.f), c.curve) << c.f;
  EXPECT_EQ(TrackShadowNearestCurve(-1, 1, 0.05f), -1);  // the slice names none
}

TEST_F(TrackShadow, CurveShadowNeedsTheSunAcrossTheFenceAReachAndABand) {
  struct Case {
    f32 sx, sy, band, reach;
    bool shadow;
  };
  // The fence runs along x; its normal points to -y.
  const Case cases[] = {
      {0, -1, 50, 25, true},  {1, 0, 50, 25, false}, {1, 0.0005f, 50, 25, false}, {0, 1, 50, 25, false},
      {0, -1, 0, 25, false},  {0, -1, 50, 0, false},
  };
  phys_.vPosition = {50, -10, 0, 0};
  for (const Case& c : cases) {
    Sun(c.sx, c.sy, c.band, c.reach);
    info_.cCurve = -1;
    LtkshadowUpdateCar(&car_);
    EXPECT_EQ(info_.cCurve >= 0, c.shadow) << c.sx << " " << c.sy << " " << c.band << " " << c.reach;
    EXPECT_EQ(LtkshadowGetCar(&car_)->uCurveTex, c.shadow ? 3 : 0xFFFF);
    EXPECT_EQ(car_.render.sCurveShadowTex, c.shadow ? 3 : -1) << "the car record carries the index";
  }
  // Half way along the one-segment fence: segment 0 plus its parameter.
  EXPECT_NEAR(info_.fCurvePos, 0.5f, 0.01f);
  // Too far from the fence for the reach.
  Sun(0, -1, 50, 25);
  phys_.vPosition = {50, -60, 0, 0};
  TrackShadowCurveInfoUpdate(&car_);
  EXPECT_EQ(info_.cCurve, -1);
  // A curve whose control points lie past the chunk's is ignored.
  track_.shadow.curves[0].firstCV = 2;
  phys_.vPosition = {50, -10, 0, 0};
  TrackShadowCurveInfoUpdate(&car_);
  EXPECT_EQ(info_.cCurve, -1);
}

TEST(TrackShadowRules, BandFoldingKeepsOneBandBelowTwo) {
  const struct {
    f32 l, band, out;
  } cases[] = {{230, 50, 30}, {150, 50, 150}, {99, 50, 99}, {450, 50, 50}, {230, 0, 230}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(TrackShadowFoldLength(c.l, c.band), c.out) << c.l << " " << c.band;
  // A damaged length table: quotients past the integers still fold (no
  // conversion out of range); past every float the length stays.
  EXPECT_TRUE(std::isfinite(TrackShadowFoldLength(1e12f, 50)));
  EXPECT_EQ(TrackShadowFoldLength(3e38f, 1e-3f), 3e38f);
  EXPECT_EQ(TrackShadowFoldLength(-1e12f, 50), -1e12f);
}

TEST(TrackShadowRules, HeightShearRampIsClampedAt255) {
  // Sun at the horizon (c = 0) and h 6: x g / 32 would reach 297 at x = 31.
  Light_CurParms[0].Dir = {1, 0, 0};
  TrackShadowSetConstants(50, 25, 9.0f, 0, 0.5f);
  EXPECT_EQ(_TrackShadow_Constants.fHeight, 6.0f);
  EXPECT_EQ(_TrackShadow_Constants.fCosElev, 0.0f);
  EXPECT_EQ(_TrackShadow_Constants.fReachLimitSqr, 42.25f * 42.25f);
  EXPECT_EQ(TrackShadowShearIntensity(0), 0);
  EXPECT_EQ(TrackShadowShearIntensity(10), 95);
  EXPECT_EQ(TrackShadowShearIntensity(31), 255);
  // Texel (31, 0) in the 4x4 tiles: alpha 0, then the intensity.
  const u8* t = TrackShadowGetShearTexels();
  EXPECT_EQ(t[230], 0);
  EXPECT_EQ(t[231], 255);
  // A fixed sun uses 0.7 for the elevation cosine.
  TrackShadowSetConstants(50, 25, 6.0f, 1, 0.5f);
  EXPECT_EQ(_TrackShadow_Constants.fCosElev, 0.7f);
  EXPECT_EQ(TrackShadowShearIntensity(31), 89);
}

TEST(TrackShadowRules, CurvePalettesBecomeRgb5a3) {
  auto gr = [](u32 g, u32 r) { return u16(g << 8 | r); };
  auto ab = [](u32 a, u32 b) { return u16(a << 8 | b); };
  EXPECT_EQ(TrackShadowRgb5a3(gr(0, 255), ab(255, 0)), 0xFC00);
  EXPECT_EQ(TrackShadowRgb5a3(gr(255, 255), ab(224, 255)), 0xFFFF);
  EXPECT_EQ(TrackShadowRgb5a3(gr(255, 255), ab(223, 255)), 0x6FFF);
  EXPECT_EQ(TrackShadowRgb5a3(gr(0, 0), ab(0, 0)), 0x0000);
}

}  // namespace
