// Golden pictures of the autograph backdrop from the sample disc: the garage
// with crowds of 2, 6 and 15 fans (the debug crowd size, a fixed seed), seen
// through the scene camera after the intro, reference rasterizer against GL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/aggarage.h"
#include "game/render/animintf.h"
#include "game/render/autograph.h"
#include "game/render/light.h"
#include "game/render/presrand.h"
#include "game/render/shaders.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "support/engine_state.h"
#include "support/tmrender_rig.h"
#include "ui/fe3d/autographhost.h"
#include "ui/fe3d/fe3dscene.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 96, kH = 64;
// Covered counts against this colour, so a scene pixel that happens to match it is taken as
// background.
constexpr GXColor kClear = {20, 40, 60, 0};

// Brings up the engine parts the backdrop needs. If an ASSERT in SetUp fails, the test body is
// skipped but TearDown still runs, so the shutdowns can meet a partly built state.
class CrowdGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    ASSERT_EQ(TestMainHeapUp(0x1000000), 0u);
    MathInit();
    PlatDvdSetRoot(TestDiscRoot());
    ASSERT_EQ(TestFilesUp(8), 0u);
    ResInit(8);
    Up(64, 512, 64);
    // The stock shaders and the library registry go down before ShadersInit brings in the game's
    // shaders.
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    ShadersInit();
    TMModelResAddChunkType(TMChunkId("Loca"), nullptr, 0);
    ASSERT_EQ(MatInit(1), 0u);
    // Uses the first stack number past the reserved ones, then makes it current and loads a unit
    // matrix.
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    ASSERT_EQ(TMClusterObjInit(8275, TMCLUSTEROBJ_SINGLEBUFFERED), 0u);
    LightInit(nullptr);
    DSInit();
    ASSERT_EQ(ObjInit(17), 0u);
    AutographAnimInit();
    ASSERT_NE(AnimIntf_Resource, nullptr);
  }
  void TearDown() override {
    AutographShutdown();
    // The debug size is a global, so it's put back to 0 to keep it from reaching later tests.
    _AutographGarage_uDbgCrowdSize = 0;
    AnimIntfShutdownAfterGame();
    ObjShutdown();
    DSShutdown();
    ResShutdown();
    TestFlowLeftoversDown();
    TMClusterObjShutdown();
    TMRenderReset();
    MatShutdown();
    CommonShShutdown();
    CarShShutdown();
    TrackShShutdown();
    Down();
  }
  // The backdrop with a crowd of n, seeded, 20 frames after the intro.
  Pixels Crowd(u32 n) {
    // The size and the seed have to be in place before AutographInit, so that equal arguments
    // build equal crowds.
    _AutographGarage_uDbgCrowdSize = n;
    PresRandSeed(102);
    AutographInit();
    for (u32 f = 0; f < 60 + 20; ++f) AutographProcess();
    EXPECT_EQ(_AG_uCurrentCrowdSize, n);
    // Called for each backend's drawing. The ticks stay outside it, so both backends draw the same
    // moment of the animation.
    auto scene = [&] {
      TMRenderBeginFrame();
      TMClusterObjResetMatrices();
      AutographHostLoadView(f32(kW) / f32(kH));
      // The directions are mirrored in x, lighting the crowd from both sides, and are set before
      // LightBind so that it sees them.
      Light_CurParms[0].ViewDir = {0.4f, -0.5f, -0.77f};
      Light_CurParms[1].ViewDir = {-0.4f, -0.5f, -0.77f};
      LightBind(-1.0f);
      TMRenderSetZMode(1, GX_LEQUAL, 1);
      AutographDraw();
      TMRenderEndFrame();
    };
    // The size is part of the name, so a second run with 6 fans is held to the same golden picture
    // as the first.
    const Pixels px = gxgold::GoldenScene(
        "autograph_crowd_" + std::to_string(n),
        [&](plat::gx::Backend* b) { return gxgold::DrawScene(b, fifo_, kW, kH, kClear, scene, TMRenderBeginViewport); },
        ref_.get(), gl_, kW, kH);
    // Lets the next Crowd call in the same test start from a fresh AutographInit.
    AutographShutdown();
    return px;
  }
  // Counts pixels, not channels: the || chain adds at most 1 for each four bytes, and alpha is
  // ignored. Both pictures must have the same size.
  static u32 Differ(const Pixels& a, const Pixels& b) {
    u32 d = 0;
    for (size_t i = 0; i < a.size(); i += 4) d += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return d;
  }
  static u32 Covered(const Pixels& p) {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] != kClear.r || p[i + 1] != kClear.g || p[i + 2] != kClear.b;
    return n;
  }
};

TEST_F(CrowdGold, TheGarageWithCrowdsOfTwoSixAndFifteen) {
  const Pixels two = Crowd(2), six = Crowd(6), fifteen = Crowd(15);
  // The garage fills the picture behind the crowd; each larger crowd shows more fans.
  EXPECT_GT(Covered(two), kW * kH / 2);
  // The picture has 96 x 64 = 6144 pixels, so 50 is under one percent: enough to show a change
  // without fixing its extent.
  EXPECT_GT(Differ(two, six), 50u);
  EXPECT_GT(Differ(six, fifteen), 50u);
  // The same seed gives the same crowd.
  EXPECT_EQ(Differ(Crowd(6), six), 0u);
}

}  // namespace
