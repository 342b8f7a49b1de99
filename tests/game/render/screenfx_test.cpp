// Full-screen effects and the driving-line ribbon: the motion blur's fan
// alphas, pauses and draw; the heat shimmer's permission, mesh, fade and
// once-a-millisecond wobble; the ribbon's window on its ring.
#include <cmath>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/camera/camneeds.h"
#include "game/camera/vptmanager.h"
#include "game/db/dbutil.h"
#include "game/race/racestate_local.h"
#include "game/render/effects.h"
#include "game/render/iblrender.h"
#include "game/render/motblur.h"
#include "game/render/shaders.h"
#include "game/render/shimmer.h"
#include "game/time/gametime.h"
#include "render_fixture.h"
#include "support/db_engine.h"

namespace {

using namespace rendertest;

class ScreenFx : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    CommonShInit();
    Rec().recordDraws = true;
  }
  void TearDown() override {
    Rec().recordDraws = false;
    Rec().draws.clear();
    CommonShShutdown();
    RenderTest::TearDown();
  }
};

// 128 is opaque (255); other values give the low byte of twice them.
TEST_F(ScreenFx, MotionBlurParametersGiveTheFanAlphas) {
  struct Case {
    u32 parm;
    u8 alpha;
  };
  for (const Case& c : {Case{128, 255}, Case{64, 128}, Case{200, 144}, Case{127, 254}, Case{0, 0}, Case{129, 2}})
    EXPECT_EQ(LLMotBlurAlphaOf(c.parm), c.alpha) << c.parm;
  const u32 block[8] = {128, 64, 200, 0, 1, 2, 3, 4};
  LLMotBlurSetParm(block);
  EXPECT_EQ(LLMotBlurGetAlphas()[0], 255);
  EXPECT_EQ(LLMotBlurGetAlphas()[2], 144);
  EXPECT_EQ(LLMotBlurGetAlphas()[7], 8);
}

// Started with the defaults the fan is fully transparent; switching on
// skips a frame, a pause skips its frames, and each drawn frame is one fan
// of eight vertices from the centre.
TEST_F(ScreenFx, MotionBlurSkipsPausedFramesAndDrawsOneFan) {
  LLMotBlurInit();
  EXPECT_EQ(LLMotBlurIsActive(), 1);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(LLMotBlurGetAlphas()[i], 0) << i;
  LLMotBlurDraw();
  EXPECT_TRUE(Rec().draws.empty()) << "disabled";
  LLMotBlurSetEnable(1);
  LLMotBlurDraw();
  EXPECT_TRUE(Rec().draws.empty()) << "the frame after switching on";
  LLMotBlurDraw();
  ASSERT_EQ(Rec().draws.size(), 1u);
  ASSERT_EQ(Lines("GXBegin").size(), 1u);
  EXPECT_EQ(Lines("GXBegin")[0], "GXBegin " + std::to_string(GX_TRIANGLEFAN) + " 0 8");
  LLMotBlurPause(2);
  Rec().ClearJournal();
  LLMotBlurDraw();
  LLMotBlurDraw();
  EXPECT_TRUE(Lines("GXBegin").empty());
  LLMotBlurDraw();
  EXPECT_EQ(Lines("GXBegin").size(), 1u);
  LLMotBlurShutdown();
  Rec().ClearJournal();
  LLMotBlurDraw();
  EXPECT_TRUE(Lines("GXBegin").empty()) << "shut down";
  LLMotBlurSetEnable(0);
}

class Shimmer : public ScreenFx {
 protected:
  void SetUp() override {
    ScreenFx::SetUp();
    ASSERT_TRUE(TestDbEngineUp(0x40000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    saved_ = _rsRaceState.raceType;
    gameData.uTime = 5000;
  }
  void TearDown() override {
    ShimmerShutdown();
    _rsRaceState.raceType = saved_;
    QDbDestroy(DB_VRDB);
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    ScreenFx::TearDown();
  }
  void Start(s32 raceType, int column) {
    ShimmerShutdown();
    QDbDestroy(DB_VRDB);
    ASSERT_TRUE(TestDbLoadSource("table KCRT 4\ncol DIRT uint 8\ncol MIHS uint 8\nrow 1 " + std::to_string(column) +
                                 "\ntable FNIG 1\ncol DIRT uint 8\nrow 1\n"));
    _rsRaceState.raceType = raceType;
    ShimmerInit();
  }
  static const ShimmerVertexT& V(u32 r, u32 c) {
    const ShimmerVertexT* v = nullptr;
    ShimmerGetMesh(nullptr, nullptr, nullptr, &v);
    return v[r * kShimmerSide + c];
  }
  s32 saved_ = 0;
};

// Only demo races on a track whose column asks for it shimmer; otherwise
// the switch does nothing and the mesh is empty.
TEST_F(Shimmer, OnlyDemoRacesOnTracksThatAskForItShimmer) {
  struct Case {
    s32 raceType;
    int column;
    bool allowed;
  };
  for (const Case& k : {Case{RS_RACETYPE_DEMO, 1, true}, Case{RS_RACETYPE_RACE, 1, false},
                        Case{RS_RACETYPE_PRACTICE, 1, false}, Case{RS_RACETYPE_DEMO, 0, false}}) {
    Start(k.raceType, k.column);
    EXPECT_EQ(ShimmerIsAllowed(), k.allowed ? 1 : 0) << k.raceType << " " << k.column;
    ShimmerSetEnable(1);
    EXPECT_EQ(LLShimmerIsEnabled(), k.allowed ? 1 : 0);
    u32 strips = 99, per = 99;
    const u16* idx = nullptr;
    const ShimmerVertexT* v = nullptr;
    ShimmerGetMesh(&strips, &per, &idx, &v);
    EXPECT_EQ(strips, k.allowed ? 31u : 0u);
    EXPECT_EQ(per, k.allowed ? 64u : 0u);
    EXPECT_EQ(idx != nullptr, k.allowed);
    EXPECT_EQ(v != nullptr, k.allowed);
    ShimmerSetEnable(0);
  }
}

// The grid: 32 x 32 vertices at 7980 ft, white and opaque; strip r pairs
// row r with row r + 1.
TEST_F(Shimmer, TheGridAndItsStrips) {
  Start(RS_RACETYPE_DEMO, 1);
  const u16* idx = nullptr;
  ShimmerGetMesh(nullptr, nullptr, &idx, nullptr);
  ASSERT_NE(idx, nullptr);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 32);
  EXPECT_EQ(idx[64 * 30 + 63], 31 * 32 + 31);
  EXPECT_FLOAT_EQ(V(31, 31).x, 1.0f);
  EXPECT_FLOAT_EQ(V(5, 10).y, 5.0f / 31.0f);
  EXPECT_FLOAT_EQ(V(5, 10).z, -7980.0f);
  EXPECT_FLOAT_EQ(V(5, 10).s, V(5, 10).x);
  EXPECT_EQ(V(5, 10).a, 255);
}

// Rows above the horizon fade out; rows below it wobble; the border never
// moves; two updates in one game millisecond update once.
TEST_F(Shimmer, TheWobbleFadesAboveTheHorizonAndRunsOnceAMillisecond) {
  Start(RS_RACETYPE_DEMO, 1);
  // Level (a quarter turn down from straight up), 20 ft up (no track: the
  // ground at 0), 60 degrees by 4:3.
  const ShimmerView_t view = {60.0f, 4.0f / 3.0f, -0x400000, 0, {0, 0, 20.0f}};
  gameData.uTime = 5001;
  ShimmerUpdateView(&view);
  EXPECT_EQ(ShimmerGetLastUpdateTime(), 5001u);
  // The fade begins at the horizon: rows looking up are gone.
  EXPECT_EQ(V(1, 10).a, 0);
  EXPECT_EQ(V(30, 10).a, 255);
  // Row 15 looks 0.968 degrees up: sine 0.01689, a third into the 0 to 0.05
  // fade.
  EXPECT_NEAR(V(15, 10).a, 168, 1);
  EXPECT_FLOAT_EQ(V(15, 10).s, V(15, 10).x) << "a fading row does not wobble";
  EXPECT_NE(V(30, 10).s, V(30, 10).x);
  EXPECT_LE(std::fabs(V(30, 10).s - V(30, 10).x), 1.0f / 2048 + 1.0f / 1024 + 1e-6f);
  for (u32 c = 0; c < 32; ++c) {
    EXPECT_FLOAT_EQ(V(0, c).s, V(0, c).x);
    EXPECT_EQ(V(31, c).a, 255);
  }
  EXPECT_FLOAT_EQ(V(10, 0).s, 0.0f);
  const f32 before = V(30, 10).s;
  ShimmerUpdateView(&view);
  EXPECT_EQ(V(30, 10).s, before) << "the same millisecond: no second update";
  gameData.uTime = 5002;
  ShimmerUpdateView(&view);
  EXPECT_NE(V(30, 10).s, before);
}

class Ribbon : public ScreenFx {
 protected:
  void SetUp() override {
    ScreenFx::SetUp();
    for (u32 i = 0; i < 100; ++i) ring_[i] = {{f32(i), 1, 0}, {f32(i), -1, 0}};
    LLIBLSetRing(ring_, 100);
    const u8 colour[4] = {255, 200, 0, 160};
    LLIBLSetColor(1, colour);
    VptManagerSetSlotTypeForTest(0, VPT_BOTTOM_HALF);  // player 1's
    VptParmSetVpt(0);
  }
  void TearDown() override {
    LLIBLSetRing(nullptr, 0);
    VptManagerSetSlotTypeForTest(0, VPT_FULL);
    ScreenFx::TearDown();
  }
  IBLPair_t ring_[100];
};

// 95 to 4 on a ring of 100 wraps: 10 pairs, 20 vertices in the player's
// colour; another player's viewport or a window off the ring draws nothing.
TEST_F(Ribbon, AWrappingWindowDrawsItsPairsInThePlayersViewportOnly) {
  struct Case {
    u32 first, last, pairs;
  };
  for (const Case& k : {Case{95, 4, 10}, Case{0, 99, 100}, Case{7, 7, 1}, Case{99, 0, 2}, Case{5, 100, 0},
                        Case{100, 3, 0}})
    EXPECT_EQ(LLIBLNumPairs(100, k.first, k.last), k.pairs) << k.first << " " << k.last;
  LLIBLRender(1, 95, 4);
  ASSERT_EQ(Rec().draws.size(), 1u);
  ASSERT_EQ(Lines("GXBegin").size(), 1u);
  EXPECT_EQ(Lines("GXBegin")[0], "GXBegin " + std::to_string(GX_TRIANGLESTRIP) + " 0 20");
  const auto& v = Rec().draws[0].vertices;
  ASSERT_EQ(v.size(), 20u);
  Rec().ClearJournal();
  LLIBLRender(0, 95, 4);
  LLIBLRender(1, 95, 100);
  EXPECT_TRUE(Lines("GXBegin").empty());
}

}  // namespace
