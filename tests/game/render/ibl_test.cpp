// The driving-line assist: the ribbon built along a generated track's fast
// line, the drawn stretch (its half-width rule and the wrap across the
// line), the look-ahead past the last segment, the colour ramp and its
// smoothing, and a track without a fast line.
#include <cmath>
#include <string>
#include <vector>

#include "game/ai/aicore.h"
#include "game/camera/vptmanager.h"
#include "game/render/ibl.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "render_fixture.h"
#include "support/sample_tracks.h"
#include "trackgen/trackgen.h"

namespace {

using namespace rendertest;

class IBL : public RenderTest {
 protected:
  // The sample superspeedway (a long line) loaded with its recorded speeds.
  void LoadTrack(u32 which = 1) {
    const trackgen::Track& t = TestSampleTracks()[which];
    ASSERT_EQ(PtkLoadFromMemory(t.phys.data(), u32(t.phys.size())), 0u);
    speeds_ = t.speeds;
    ASSERT_TRUE(AISpeedsLoadBlob(speeds_.data(), u32(speeds_.size())));
    loaded_ = true;
  }
  void TearDown() override {
    IBLShutdown();
    if (loaded_) {
      AISpeedsUnloadBlob();
      PtkFreeModel();
    }
    RenderTest::TearDown();
  }
  std::vector<u8> speeds_;
  bool loaded_ = false;
};

// Ten pairs a segment, 3 ft apart and level across a flat-banked surface,
// 0.4 ft above the ground, following the fast line's Bezier chain.
TEST_F(IBL, RibbonFollowsTheFastLineTenPairsASegment) {
  LoadTrack(0);  // the flat short oval
  IBLInit();
  u32 n = 0;
  const IBLVertexPairT* pairs = nullptr;
  IBLGetData(&n, &pairs);
  const u32 segs = PtkGetNumFastLineBezierSegments();
  ASSERT_GT(segs, 8u);
  ASSERT_EQ(n, 10 * segs);
  ASSERT_NE(pairs, nullptr);
  const Vec3_t* cv = PtkGetFastLineControlPointArray();
  for (u32 s : {0u, segs / 2, segs - 1})
    for (u32 i : {0u, 5u}) {
      const IBLVertexPairT& p = pairs[s * 10 + i];
      const f32 t = 0.1f * f32(i), u = 1 - t;
      const f32 x = u * u * cv[2 * s].vx + 2 * t * u * cv[2 * s + 1].vx + t * t * cv[2 * s + 2].vx;
      const f32 y = u * u * cv[2 * s].vy + 2 * t * u * cv[2 * s + 1].vy + t * t * cv[2 * s + 2].vy;
      EXPECT_NEAR((p.left.vx + p.right.vx) / 2, x, 1e-3f) << s << " " << i;
      EXPECT_NEAR((p.left.vy + p.right.vy) / 2, y, 1e-3f) << s << " " << i;
      const f32 dx = p.left.vx - p.right.vx, dy = p.left.vy - p.right.vy, dz = p.left.vz - p.right.vz;
      EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 2 * kIBLHalfWidth, 1e-3f);
      Vec4_t mid{x, y, 0, 1};
      PTrackLoc_t loc{};
      loc.kind = 3;
      PtkBrutePointLoc(&mid, &loc);
      ASSERT_NE(loc.kind, 3);
      EXPECT_NEAR((p.left.vz + p.right.vz) / 2, PtkGetAlt(&loc, &mid) + kIBLLift, 0.05f);
    }
  IBLShutdown();
  IBLGetData(&n, &pairs);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(pairs, nullptr);
}

// Four segments a side on lines over 7,000 ft, else six; a line of at most
// twice that draws (segments - 1) / 2 a side; the stretch wraps across the
// start/finish line.
TEST_F(IBL, DrawRangeHalfWidthsAndWrap) {
  struct Case {
    u32 seg, n;
    f32 len;
    u32 first, end;
  };
  const Case cases[] = {
      {50, 100, 7001.0f, 46, 55},  // long line: 4 a side
      {50, 100, 7000.0f, 44, 57},  // not longer than 7,000 ft: 6 a side
      {0, 8, 9000.0f, 5, 4},       // 8 segments on a long line: 3 a side, wrapping
      {4, 9, 9000.0f, 0, 0},       // 9 segments: 4 a side again, end wraps to 0
      {6, 12, 3000.0f, 1, 0},      // 12 on a short line: 5 a side
      {6, 13, 3000.0f, 0, 0},      // 13: 6 a side
      {98, 100, 3000.0f, 92, 5},   // across the line
      {1, 100, 3000.0f, 95, 8},    // behind the line
      {0, 1, 3000.0f, 0, 0},       // a single segment
  };
  for (const Case& c : cases) {
    u32 first = 99, end = 99;
    IBLDrawRangeFor(c.seg, c.n, c.len, &first, &end);
    EXPECT_EQ(first, c.first) << c.seg << "/" << c.n << " " << c.len;
    EXPECT_EQ(end, c.end) << c.seg << "/" << c.n << " " << c.len;
  }
  u32 first = 7, end = 7;
  IBLDrawRangeFor(0, 0, 1000.0f, &first, &end);
  EXPECT_EQ(first + end, 0u) << "no line, nothing";
}

// What reaches the ribbon renderer: a stretch draws its segments and the
// first pair of the end segment; when the stretch is the whole lap (2h + 1
// segments, first equal to end) the ring is drawn whole and closed, not as
// one pair (a strip of two vertices draws nothing).
TEST_F(IBL, WholeLapStretchDrawsTheClosedRing) {
  VptManagerSetSlotTypeForTest(0, VPT_FULL);
  VptParmSetVpt(0);
  struct Case {
    u32 seg, n;
    f32 len;
    std::vector<int> verts;  // per strip
  };
  const Case cases[] = {
      {4, 9, 9000.0f, {180, 4}},   // long line of 9: 4 a side, the whole lap
      {6, 13, 3000.0f, {260, 4}},  // short line of 13: 6 a side, the whole lap
      {0, 1, 3000.0f, {20, 4}},    // a single segment
      {0, 8, 9000.0f, {142}},      // 8: 3 a side, 7 segments and the closing pair
      {50, 100, 7001.0f, {182}},   // 4 a side: 9 segments and the closing pair
      {98, 100, 3000.0f, {262}},   // 6 a side across the line
  };
  for (const Case& c : cases) {
    std::vector<IBLPair_t> ring(size_t(c.n) * kIBLPairsPerSeg);
    LLIBLSetRing(ring.data(), u32(ring.size()));
    u32 first = 0, end = 0;
    IBLDrawRangeFor(c.seg, c.n, c.len, &first, &end);
    Rec().ClearJournal();
    _IBLRenderStretch(0, first, end, c.n);
    const std::vector<std::string> begins = Lines("GXBegin");
    ASSERT_EQ(begins.size(), c.verts.size()) << c.seg << "/" << c.n;
    for (size_t i = 0; i < begins.size(); ++i)
      EXPECT_EQ(begins[i], "GXBegin " + std::to_string(GX_TRIANGLESTRIP) + " 0 " + std::to_string(c.verts[i]))
          << c.seg << "/" << c.n;
  }
  Rec().ClearJournal();
  _IBLRenderStretch(0, 9, 0, 9);  // outside the line
  _IBLRenderStretch(0, 0, 0, 0);  // no line
  EXPECT_EQ(Count("GXBegin"), 0);
  LLIBLSetRing(nullptr, 0);
}

// The look-ahead walks 0.85 s of travel plus what is covered of the segment,
// and past the last segment continues from segment 0; however fast the
// car, the walk stops after one lap.
TEST_F(IBL, LookAheadWrapsPastTheLastSegmentAndIsBounded) {
  LoadTrack();
  IBLInit();
  const u32 n = PtkGetNumFastLineBezierSegments();
  const f32 last = PtkGetSegLength(1, 0, n - 1), first = PtkGetSegLength(1, 0, 0);
  // From the middle of the last segment: half of it and a third of the first.
  const f32 speed = (last / 2 + first / 3) / 0.85f;
  u32 seg = 99;
  f32 t = -1;
  IBLLookAhead(n - 1, 0.5f, speed, &seg, &t);
  EXPECT_EQ(seg, 0u);
  EXPECT_NEAR(PtkGetPartialSegLength(1, 0, 0, t), first / 3, 1.0f);
  IBLLookAhead(3, 0.0f, 0.0f, &seg, &t);
  EXPECT_EQ(seg, 3u);
  EXPECT_NEAR(t, 0.0f, 1e-4f);
  IBLLookAhead(3, 0.0f, 1.0e12f, &seg, &t);  // far beyond a lap
  EXPECT_LT(seg, n);
  EXPECT_GE(t, 0.0f);
  EXPECT_LE(t, 1.0f);
}

// Target = recorded mph x 1.4666667 + 5 ft/s; 0.06818182 a ft/s, clamped.
TEST_F(IBL, RampAgainstTheRecordedSpeed) {
  struct Case {
    f32 speed, mph, value;
  };
  const Case cases[] = {
      {146.66667f + 5.0f, 100.0f, 0.0f},               // 5 ft/s over: the middle (yellow)
      {146.66667f + 5.0f + 7.3333333f, 100.0f, 0.5f},  // 5 mph more: half way to red
      {146.66667f + 5.0f - 7.3333333f, 100.0f, -0.5f},
      {400.0f, 100.0f, 1.0f},
      {0.0f, 100.0f, -1.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(_IBLRampColorFor(c.speed, c.mph), c.value, 1e-4f) << c.speed;
}

// s = 0.075 x value + 0.925 x s; green above red below the middle, alpha 64.
// Turning on resets to green; turning on in a race keeps the smoothing.
TEST_F(IBL, SmoothingSettlesAndEnablingResetsOrKeepsIt) {
  IBLSetEnable(0, 1);
  EXPECT_EQ(IBLGetPlayerData(0)->fColor, -1.0f);
  EXPECT_EQ(IBLGetPlayerData(0)->bEnabled, 1);
  u8 c[4];
  _IBLConvertColor(0, 1.0f, c);  // -0.85: R 255 - 216.75
  EXPECT_EQ(c[0], 38);
  EXPECT_EQ(c[1], 255);
  EXPECT_EQ(c[2], 0);
  EXPECT_EQ(c[3], 64);
  for (int i = 0; i < 400; ++i) _IBLConvertColor(0, 0.0f, c);
  EXPECT_EQ(c[0], 255) << "settled yellow";
  EXPECT_EQ(c[1], 255);
  for (int i = 0; i < 400; ++i) _IBLConvertColor(0, 1.0f, c);
  EXPECT_EQ(c[0], 255);
  EXPECT_LE(c[1], 1) << "settled red";
  const f32 kept = IBLGetPlayerData(0)->fColor;
  IBLSetEnable(0, 0);
  IBLSetEnableInGame(0, 1);  // no line loaded: computes green once, smoothing kept
  EXPECT_NEAR(IBLGetPlayerData(0)->fColor, 0.075f * -1.0f + 0.925f * kept, 1e-5f);
  IBLSetEnable(0, 0);
  IBLSetEnable(0, 1);
  EXPECT_EQ(IBLGetPlayerData(0)->fColor, -1.0f);
  IBLSetEnable(-1, 1);
  IBLSetEnable(4, 1);
  EXPECT_EQ(IBLGetPlayerData(4), nullptr);
}

// Starting the module clears only the enabled flags: the green set at game
// reset, or a settled colour, carries into the race.
TEST_F(IBL, InitClearsOnlyTheEnabledFlags) {
  IBLSetEnable(0, 1);
  IBLSetEnable(1, 1);
  u8 c[4];
  for (int i = 0; i < 50; ++i) _IBLConvertColor(1, 1.0f, c);
  const f32 settled = IBLGetPlayerData(1)->fColor;
  IBLInit();
  for (s32 p = 0; p < 4; ++p) EXPECT_EQ(IBLGetPlayerData(p)->bEnabled, 0) << p;
  EXPECT_EQ(IBLGetPlayerData(0)->fColor, -1.0f) << "reset's green kept";
  EXPECT_EQ(IBLGetPlayerData(1)->fColor, settled);
}

// Without a loaded track or without a fast line the ribbon is empty and the
// renderer gets nothing.
TEST_F(IBL, NoFastLineDrawsNothing) {
  IBLInit();
  u32 n = 9;
  const IBLVertexPairT* pairs = nullptr;
  IBLGetData(&n, &pairs);
  EXPECT_EQ(n, 0u);
  IBLSetEnable(0, 1);
  IBLRender();
  EXPECT_EQ(Count("GXBegin"), 0);
  u32 first = 5, end = 5;
  _IBLCalcDrawRange(&first, &end, 0);
  EXPECT_EQ(first + end, 0u);
}

}  // namespace
