// Golden pictures of the optics renderer with the sample disc's glow
// textures: the sun and its ten flares at the centre and near the edge of a
// day sky, the sun fading out while something passes before it and back in,
// and the flare in both halves of a two-player split; reference rasterizer
// and GL. The first scenes use a unit projection (a point lands on the
// screen at its own x, y, with its z as depth); the long oval's scenes put
// the sun where that track's time and azimuth do, seen through a driver's
// perspective camera.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/vptmanager.h"
#include "game/db/dbutil.h"
#include "game/render/effects.h"
#include "game/render/env.h"
#include "game/render/optics_local.h"
#include "game/render/poll.h"
#include "game/render/presrand.h"
#include "game/render/shaders.h"
#include "game/render/skyobj.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/tmrender_rig.h"
#include "trackgen/trackgen.h"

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
  // Twenty frames of the sun's draw, its poll reading `depth` for the first
  // ten and the far plane after; every fifth frame (from the fifth) is a
  // golden picture. Returns those pictures' light over the sky.
  std::vector<u32> Pass(OpticalEffect_T* sun, const std::string& name, u32 depth) {
    PollRequest* poll = sun->aSlot[0].pPoll;
    EXPECT_NE(poll, nullptr);
    std::vector<u32> lit;
    if (!poll) return lit;
    for (int frame = 0; frame < 20; ++frame) {
      const bool covered = frame < 10;
      const auto state = [&] {
        poll->bActive = 1;
        poll->uDepth = covered ? depth : 0xFFFFFFu;
        sun->aSlot[0].bLastPollState = 1;
      };
      if (frame % 5 == 4) {
        const f32 before = sun->aSlot[0].fFade;
        const u8 vis = sun->aSlot[0].bVisible;
        const auto reset = [&] {
          state();
          sun->aSlot[0].fFade = before, sun->aSlot[0].bVisible = vis;
        };
        const Pixels p = Golden(name + std::to_string(frame), {{0, 0}}, reset);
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
    return lit;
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
  const std::vector<u32> lit = Pass(sun, "optics_sun_pass_", 0x200000u);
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

// ---- the long oval's sun ------------------------------------------------------------------------

namespace {

// The long oval's environment from its generated track row (start and end
// times, sun azimuth), the clock at the race's end, and a driver's camera
// 4 ft above the front stretch looking at the sun or off it: the sun and its
// flares where the race puts them.
class LongOvalSun : public OpticsGold {
 protected:
  void SetUp() override {
    OpticsGold::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TestDbEngineUp(0x40000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    const trackgen::Params p = trackgen::SampleTracks()[1];
    ASSERT_EQ(p.name, "Capital Superspeedway");
    // The race ends at the window's end: the afternoon sun, low enough to
    // look at from the track.
    ASSERT_TRUE(TestDbLoadSource("table KCRT 4\ncol DIRT uint 8\ncol TSNE uint 32\ncol PSNE uint 32\ncol DANE float 32\n"
                                 "row 1 " + std::to_string(p.endTime) + " " + std::to_string(p.endTime) + " " +
                                 std::to_string(p.sunAzimuth) + "\ntable FNIG 1\ncol DIRT uint 8\nrow 1\n"));
    InitRand(5);
    gameData.uTime = 100000;
    EnvGameSetup();
    EnvProcess(1, 1);
    const EnvSettings_t* env = EnvGetCurrent();
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(env->uDayStage, u32(ENV_STAGE_DAY));
    sunDir_ = env->vSunDir;
    ASSERT_GT(sunDir_.vz, 0.2f) << "the sun is up";
    ASSERT_LT(sunDir_.vz, 0.9f) << "and not overhead";
    sun_ = Sun({sunDir_.vx * kSkySunDistance, sunDir_.vy * kSkySunDistance, sunDir_.vz * kSkySunDistance});
  }
  void TearDown() override {
    EnvShutdown();
    DeInitRand();
    QDbDestroy(DB_VRDB);
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    OpticsGold::TearDown();
  }
  // Looks from the driver's eye along the sun's direction turned by yaw and
  // pitch (radians): the current matrix and the optics' projection-camera
  // product of a 60-degree lens.
  void Aim(f32 yaw, f32 pitch) {
    const f32 az = std::atan2(sunDir_.vy, sunDir_.vx) + yaw;
    const f32 el = std::asin(sunDir_.vz) + pitch;
    const Vec3_t d = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)};
    Vec3_t r = {d.vy, -d.vx, 0};  // d x up
    const f32 rl = std::sqrt(r.vx * r.vx + r.vy * r.vy);
    r = {r.vx / rl, r.vy / rl, 0};
    const Vec3_t u = {r.vy * d.vz - r.vz * d.vy, r.vz * d.vx - r.vx * d.vz, r.vx * d.vy - r.vy * d.vx};
    const Vec3_t eye = {0, 0, 4};
    const Vec3_t rows[3] = {r, u, {-d.vx, -d.vy, -d.vz}};
    Mat_t cam;
    MatMakeUnitMatrix(&cam);
    for (int i = 0; i < 3; ++i) {
      cam.m[i * 4 + 0] = rows[i].vx, cam.m[i * 4 + 1] = rows[i].vy, cam.m[i * 4 + 2] = rows[i].vz;
      cam.m[i * 4 + 3] = -(rows[i].vx * eye.vx + rows[i].vy * eye.vy + rows[i].vz * eye.vz);
    }
    MatLoad(&cam);
    f32 p[4][4];
    const f32 hw = 0.57735f, hh = hw * f32(kH) / f32(kW);
    MTXFrustum(p, hh, -hh, -hw, hw, 1.0f, 50000.0f);
    Mat_t proj;
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) proj.m[i * 4 + k] = p[i][k];
    Mat_t pc;
    MatMulMatrices4x4(&pc, &proj, &cam);
    MatSetSlot(VPT_SLOT_PROJ_CAMERA, &pc);
  }
  void Seen() {
    for (OpticsSlot_T& s : sun_->aSlot) {
      s.fFade = 1.0f, s.bVisible = 1, s.bLastPollState = 0;
      if (s.pPoll) s.pPoll->bActive = 0;
    }
  }
  // Where the sun lands on the screen, -1..1 (x right, y up).
  Vec4_t SunOnScreen() {
    Vec4_t s = {0, 0, 0, 1};
    OpticsWorldToScreenUnit(&s, &sun_->vPos);
    return s;
  }
  Vec3_t sunDir_{};
  OpticalEffect_T* sun_ = nullptr;
};

// Pixel (x, y) of the picture for a screen point, rows from the top.
std::pair<u32, u32> Pixel(const Vec4_t& s) {
  return {u32((s.vx + 1.0f) * 0.5f * f32(kW)), u32((1.0f - s.vy) * 0.5f * f32(kH))};
}

TEST_F(LongOvalSun, SunAndFlaresCentredAndNearTheEdge) {
  const auto keep = [this] { Seen(); };
  Aim(0, 0);
  const Vec4_t c = SunOnScreen();
  EXPECT_NEAR(c.vx, 0.0f, 1e-3f);
  EXPECT_NEAR(c.vy, 0.0f, 1e-3f);
  const Pixels centre = Golden("optics_oval_sun_centre", {{0, 0}}, keep);
  EXPECT_GT(Brightness(centre, kW / 2, kH / 2), Brightness(centre, 2, 2) + 200);
  // Turned 30 degrees off the sun, and a little under it: the sun near the
  // right edge, its flares strung out through the centre to the left.
  Aim(0.524f, -0.15f);
  const Vec4_t e = SunOnScreen();
  EXPECT_GT(e.vx, 0.6f);
  EXPECT_LT(e.vx, 1.0f);
  const Pixels edge = Golden("optics_oval_sun_edge", {{0, 0}}, keep);
  const auto [sx, sy] = Pixel(e);
  EXPECT_GT(Brightness(edge, sx, std::min(sy, kH - 1)), Brightness(edge, 2, kH - 3) + 150);
  EXPECT_GT(Lit(edge, 0, 0, kW / 2, kH), 0u) << "flares past the centre";
}

// A car 30 ft ahead crosses the sun: while its depth covers the sun's point
// the sun fades out within ten frames; once it has passed the sun fades back.
TEST_F(LongOvalSun, ACarPassingBeforeTheSunFadesItOutAndIn) {
  Aim(0, 0);
  // The depth a car body 30 ft ahead leaves at the sun's pixel: its clip
  // depth through the same projection, as the buffer stores it.
  Vec4_t car = {0, 0, 0, 1};
  const Vec3_t at = {sunDir_.vx * 30.0f, sunDir_.vy * 30.0f, 4.0f + sunDir_.vz * 30.0f};
  ASSERT_GT(OpticsWorldToScreenUnit(&car, &at), 0.0f);
  const u32 carDepth = u32(std::fmin(std::fmax(car.vz + 1.0f, 0.0f), 1.0f) * 16777215.0f);
  // Fading at frame 4, gone at 9, back in part at 14, whole at 19.
  const std::vector<u32> lit = Pass(sun_, "optics_oval_sun_pass_", carDepth);
  ASSERT_EQ(lit.size(), 4u);
  EXPECT_GT(lit[0], 0u);
  EXPECT_EQ(lit[1], 0u);
  EXPECT_GT(lit[2], 0u);
  EXPECT_GT(lit[3], lit[2]);
}

TEST_F(LongOvalSun, TheFlareInBothHalvesOfATwoPlayerSplit) {
  Aim(-0.25f, -0.1f);
  const Pixels p = Golden("optics_oval_split", {{2, 0}, {3, kH / 2}}, [this] { Seen(); });
  EXPECT_GT(Lit(p, 0, 0, kW, kH / 2), 0u);
  EXPECT_GT(Lit(p, 0, kH / 2, kW, kH), 0u);
}

}  // namespace
