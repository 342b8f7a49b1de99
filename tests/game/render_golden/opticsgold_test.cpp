// Golden pictures of the optics renderer with the sample disc's glow
// textures: the sun and its ten flares at the centre and near the edge of a
// day sky, the sun fading out while something passes before it and back in,
// and the flare in both halves of a two-player split; reference rasterizer
// and GL. The projection is a unit one: a point lands on the screen at its
// own x, y, with its z as depth.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/vptmanager.h"
#include "game/render/optics_local.h"
#include "game/render/poll.h"
#include "game/render/presrand.h"
#include "game/render/shaders.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "support/engine_state.h"
#include "support/tmrender_rig.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 128, kH = 96;
constexpr GXColor kSky = {70, 110, 170, 255};

class OpticsGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    ASSERT_EQ(TestMainHeapUp(0x1000000), 0u);
    Up(8, 8, 8);
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    ShadersInit();
    ASSERT_EQ(MatInit(1), 0u);
    ASSERT_EQ(MatNewStack(0, 16), 0u);
    MatSetStack(0);
    MatMakeUnit();
    Mat_t unit;
    MatMakeUnitMatrix(&unit);
    MatSetSlot(VPT_SLOT_PROJ_CAMERA, &unit);
    VptManagerSetAspectRatio(f32(kW) / f32(kH));
    PlatDvdSetRoot(TestDiscRoot());
    ASSERT_EQ(TestFilesUp(8), 0u);
    ASSERT_EQ(ResInit(8), 0u);
    ResManInit();
    ResManOpenResource(3);
    ASSERT_NE(ResManGetResource(3), nullptr) << "the sample disc's effect.dat";
    PollInit();
    OpticsInit(3);
    PresRandSeed(7);
  }
  void TearDown() override {
    OpticsShutdown();
    PollShutdown();
    ResManCloseResource(3);
    ResManInit();
    ResShutdown();
    FileShutdown();
    MatShutdown();
    TMRenderReset();
    ShadersShutdown();
    Down();
    MemShutdown();
  }
  // The sun and its flares, no flicker, fully faded in.
  OpticalEffect_T* Sun(Vec3_t at) {
    OpticalEffect_T* sun = OpticsAddEffect(&OPTICS_PARM_EFFECT_SUN);
    for (const OpticsSecondaryParmBlock& f : OPTICS_PARM_SECONDARY_FLARES) OpticsAddSecondary(sun, &f);
    sun->vPos = at;
    sun->uFlickerPeriod = 0;
    for (OpticsSlot_T& s : sun->aSlot) s.fFade = 1.0f, s.bVisible = 1;
    return sun;
  }
  // Draws viewports (type, y, height) over the sky; each scene step runs
  // once per backend with the same state, restored by `reset`.
  Pixels Draw(plat::gx::Backend* b, const std::vector<std::pair<s32, u32>>& vpts, const std::function<void()>& reset) {
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    const u32 rect[4] = {0, 0, kW, kH};
    b->Clear(rect, kSky, 0xFFFFFF, true, true, true);
    reset();
    const u32 h = vpts.size() > 1 ? kH / 2 : kH;
    for (size_t i = 0; i < vpts.size(); ++i) {
      GXSetViewport(0, f32(vpts[i].second), f32(kW), f32(h), 0, 1);
      GXSetScissor(0, vpts[i].second, kW, h);
      TMRenderBeginViewport();
      OpticsDrawEffects(u32(i), vpts[i].first);
    }
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }
  Pixels Golden(const std::string& name, const std::vector<std::pair<s32, u32>>& vpts, const std::function<void()>& reset) {
    Pixels ref = Draw(ref_.get(), vpts, reset);
    EXPECT_EQ(ref, Draw(ref_.get(), vpts, reset)) << name;
    if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs(name, ref, ref, kW, kH);
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      plat::gx::SetBackend(nullptr);
      return ref;
    }
    Pixels gl = Draw(gl_, vpts, reset);
    plat::gx::SetBackend(nullptr);
    gxgold::ExpectAlike(name, ref, gl, kW, kH);
    return ref;
  }
  static u32 Brightness(const Pixels& p, u32 x, u32 y) {
    const u8* q = &p[(size_t(y) * kW + x) * 4];
    return u32(q[0]) + q[1] + q[2];
  }
  static u32 Lit(const Pixels& p, u32 x0, u32 y0, u32 x1, u32 y1) {
    u32 n = 0;
    for (u32 y = y0; y < y1; ++y)
      for (u32 x = x0; x < x1; ++x) n += Brightness(p, x, y) > u32(kSky.r) + kSky.g + kSky.b + 30;
    return n;
  }
};

TEST_F(OpticsGold, SunAndFlaresAtTheCentreAndNearTheEdge) {
  OpticalEffect_T* sun = Sun({0, 0, -0.5f});
  const auto keep = [sun] {
    for (OpticsSlot_T& s : sun->aSlot) {
      s.fFade = 1.0f, s.bVisible = 1, s.bLastPollState = 0;
      if (s.pPoll) s.pPoll->bActive = 0;  // no depth read back: seen
    }
  };
  const Pixels centre = Golden("optics_sun_centre", {{0, 0}}, keep);
  EXPECT_GT(Brightness(centre, kW / 2, kH / 2), Brightness(centre, 2, 2) + 200);
  sun->vPos = {0.75f, 0.6f, -0.5f};  // up and to the right
  const Pixels edge = Golden("optics_sun_edge", {{0, 0}}, keep);
  // The sun sits up right; flares past the centre light the lower left.
  EXPECT_GT(Lit(edge, kW * 3 / 4, 0, kW, kH / 3), 0u);
  EXPECT_GT(Lit(edge, 0, kH / 2, kW / 2, kH), Lit(centre, 0, kH * 3 / 4, kW / 4, kH));
}

TEST_F(OpticsGold, TheSunFadesOutBehindAPassingCarAndBackIn) {
  OpticalEffect_T* sun = Sun({0, 0, -0.5f});
  PollRequest* poll = sun->aSlot[0].pPoll;
  ASSERT_NE(poll, nullptr);
  // Frames of the draw: the car covers the sun (its depth read back nearer
  // than the sun's) for ten frames, then moves on.
  std::vector<u32> lit;
  for (int frame = 0; frame < 20; ++frame) {
    const bool covered = frame < 10;
    const auto state = [&] {
      poll->bActive = 1;
      poll->uDepth = covered ? 0x200000u : 0xFFFFFFu;
      sun->aSlot[0].bLastPollState = 1;
    };
    if (frame % 5 == 4) {
      const f32 before = sun->aSlot[0].fFade;
      const u8 vis = sun->aSlot[0].bVisible;
      const auto reset = [&] {
        state();
        sun->aSlot[0].fFade = before, sun->aSlot[0].bVisible = vis;
      };
      const Pixels p = Golden("optics_sun_pass_" + std::to_string(frame), {{0, 0}}, reset);
      u32 sum = 0;
      for (u32 y = 0; y < kH; ++y)
        for (u32 x = 0; x < kW; ++x) sum += Brightness(p, x, y) - (kSky.r + kSky.g + kSky.b);
      lit.push_back(sum);
    } else {
      plat::gx::SetBackend(ref_.get());
      state();
      OpticsDrawEffects(0, 0);
      plat::gx::SetBackend(nullptr);
    }
  }
  // Fading: half out after five frames, gone after ten, half back, whole.
  ASSERT_EQ(lit.size(), 4u);
  EXPECT_GT(lit[0], 0u);
  EXPECT_EQ(lit[1], 0u);
  EXPECT_GT(lit[2], 0u);
  EXPECT_GT(lit[3], lit[2]);
}

TEST_F(OpticsGold, TheFlareInBothHalvesOfASplitScreen) {
  OpticalEffect_T* sun = Sun({0.5f, 0.3f, -0.5f});
  const auto keep = [sun] {
    for (OpticsSlot_T& s : sun->aSlot) {
      s.fFade = 1.0f, s.bVisible = 1, s.bLastPollState = 0;
      if (s.pPoll) s.pPoll->bActive = 0;  // no depth read back: seen
    }
  };
  const Pixels p = Golden("optics_split", {{2, 0}, {3, kH / 2}}, keep);
  EXPECT_GT(Lit(p, 0, 0, kW, kH / 2), 0u);
  EXPECT_GT(Lit(p, 0, kH / 2, kW, kH), 0u);
}

}  // namespace
