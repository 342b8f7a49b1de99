// Golden pictures of the lights over the optics pools, reference rasterizer
// and GL, seen through a perspective camera: the pace car's roof bar at
// fixed times after it is turned on, a production car braking by day and at
// night, and the night short oval's lamp glows with the crowd's camera
// flashes lit (the flash stream seeded).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/render/cameraflash.h"
#include "game/render/carlights.h"
#include "game/render/carobj.h"
#include "game/render/lltracklight.h"
#include "game/render/optics_local.h"
#include "game/render/pacelights.h"
#include "game/render/poll.h"
#include "game/render/presrand.h"
#include "game/render/shaders.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "support/engine_state.h"
#include "support/tmrender_rig.h"
#include "trackgen/trackgen.h"
#include "trackgen/trackgen_render.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 128, kH = 96;
constexpr GXColor kNight = {8, 10, 24, 255};

class LightsGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    ASSERT_EQ(TestMainHeapUp(0x1000000), 0u);
    MathInit();
    Up(8, 8, 8);
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    ShadersInit();
    ASSERT_EQ(MatInit(1), 0u);
    ASSERT_EQ(MatNewStack(0, 16), 0u);
    MatSetStack(0);
    MatMakeUnit();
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
    _gmData = GameManagerData_t{};
    std::memset(cars_, 0, sizeof cars_);
    std::memset(phys_, 0, sizeof phys_);
    for (s32 i = 0; i < CAR_MAX; ++i) {
      cars_[i].iCarIndex = i;
      cars_[i].cPlayerIndex = CAR_PLAYER_AI;
      cars_[i].pPhysObj = &phys_[i];
      MatMakeUnitMatrix(&phys_[i].mOrientation);
      cars_[i].render.uPaletteSlot = CAROBJ_NO_SLOT;
      cars_[i].render.uFlags = CAROBJ_VISIBLE;
      setup_[i] = {};
      setup_[i].uCarModel = 12;
      physics_[i] = {};
      input_[i] = {};
      cars_[i].pSetup = &setup_[i];
      cars_[i].pPhysics = &physics_[i];
      cars_[i].pInput = &input_[i];
    }
    cars = cars_;
    gameData.uTime = 0;
    up_ = true;
  }
  void TearDown() override {
    cars = nullptr;
    if (!up_) return;
    CarLightsC::Destroy();
    PaceLightsShutdown();
    CameraFlashShutdown();
    LLTracklightUninstallTextures();
    PTrack_pHdr = nullptr;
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
    MathShutdown();
    MemShutdown();
  }
  // A camera at eye looking along +y, pitched down by `pitch` radians, 60
  // degrees wide: the current matrix, the projection and the optics'
  // projection-camera product.
  void Camera(Vec3_t eye, f32 pitch, f32 nearZ, f32 farZ) {
    const f32 c = std::cos(pitch), s = std::sin(pitch);
    // Rows: right, up and back (the view looks down -z).
    const f32 r[3][3] = {{1, 0, 0}, {0, s, c}, {0, -c, s}};
    Mat_t cam;
    MatMakeUnitMatrix(&cam);
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) cam.m[i * 4 + k] = r[i][k];
      cam.m[i * 4 + 3] = -(r[i][0] * eye.vx + r[i][1] * eye.vy + r[i][2] * eye.vz);
    }
    MatLoad(&cam);
    f32(&p)[4][4] = proj_;
    const f32 hw = nearZ * 0.57735f, hh = hw * f32(kH) / f32(kW);
    MTXFrustum(p, hh, -hh, -hw, hw, nearZ, farZ);
    Mat_t proj;
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) proj.m[i * 4 + k] = p[i][k];
    Mat_t pc;
    MatMulMatrices4x4(&pc, &proj, &cam);
    MatSetSlot(VPT_SLOT_PROJ_CAMERA, &pc);
  }
  // Every effect seen and fully faded in, so a picture needs no history.
  static void AllSeen() {
    for (u32 i = 0; i < NumOpticalEffects; ++i)
      if (OpticalEffect_T* e = pOpticalEffectList[i]) {
        e->uFlickerPeriod = 0;
        for (OpticsSlot_T& s : e->aSlot) {
          s.fFade = 1.0f, s.bVisible = 1, s.bLastPollState = 0;
          if (s.pPoll) s.pPoll->bActive = 0;
        }
      }
  }
  Pixels Draw(plat::gx::Backend* b, const std::function<void()>& scene) {
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    const u32 rect[4] = {0, 0, kW, kH};
    b->Clear(rect, kNight, 0xFFFFFF, true, true, true);
    GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
    GXSetScissor(0, 0, kW, kH);
    TMRenderBeginViewport();
    GXSetProjection(proj_, GX_PERSPECTIVE);  // GXInit put the default back
    scene();
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }
  Pixels Golden(const std::string& name, const std::function<void()>& scene) {
    Pixels ref = Draw(ref_.get(), scene);
    EXPECT_EQ(ref, Draw(ref_.get(), scene)) << name;
    if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs(name, ref, ref, kW, kH);
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      plat::gx::SetBackend(nullptr);
      return ref;
    }
    Pixels gl = Draw(gl_, scene);
    plat::gx::SetBackend(nullptr);
    gxgold::ExpectAlike(name, ref, gl, kW, kH);
    return ref;
  }
  // The optics of the one viewport, every effect seen.
  static void DrawOptics() {
    AllSeen();
    OpticsDrawEffects(0, 0);
  }
  static u32 Lit(const Pixels& p, u32 x0, u32 y0, u32 x1, u32 y1) {
    u32 n = 0;
    for (u32 y = y0; y < y1; ++y)
      for (u32 x = x0; x < x1; ++x) {
        const u8* q = &p[(size_t(y) * kW + x) * 4];
        n += u32(q[0]) + q[1] + q[2] > u32(kNight.r) + kNight.g + kNight.b + 60;
      }
    return n;
  }
  static u32 White(const Pixels& p) {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] > 150 && p[i + 1] > 150 && p[i + 2] > 150;
    return n;
  }
  // How much red the picture holds over the night's.
  static u32 Red(const Pixels& p) {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += u32(std::max(0, p[i] - p[i + 1] - (kNight.r - kNight.g)));
    return n;
  }
  Car_t cars_[CAR_MAX];
  PhysObj_t phys_[CAR_MAX];
  CarSetup_t setup_[CAR_MAX];
  CarPhysics_t physics_[CAR_MAX];
  CarInput_t input_[CAR_MAX];
  f32 proj_[4][4] = {};
  bool up_ = false;
};

// The pace car seen from behind and above, 30 ft back: its nine lights at
// 0, 305, 510 and 815 ms after the first update. The roof bar's flashing
// pairs swap at 0.3 s, and the head lights come on at 0.5 s.
TEST_F(LightsGold, PaceCarBarAtFixedTimesAfterTurnOn) {
  PaceLightsInit();
  PaceCarInitLights(&cars_[43]);
  PaceCarTurnOnLights();
  Camera({0, -30, 12}, 0.3f, 1.0f, 500.0f);
  const u32 t0 = 100000;
  std::vector<Pixels> frames;
  for (const u32 ms : {0u, 305u, 510u, 815u}) {
    gameData.uTime = t0 + ms;
    PaceCarUpdateLights();
    frames.push_back(Golden("lights_pace_" + std::to_string(ms), DrawOptics));
    EXPECT_GT(Red(frames.back()), 0u) << ms;
  }
  EXPECT_NE(frames[0], frames[1]) << "the bar's flashing pairs swap";
  EXPECT_NE(frames[0], frames[2]) << "the head lights come on";
  EXPECT_NE(frames[1], frames[3]) << "the same bar with the head lights on";
}

// A production car (model 12) from behind, braking: by day only its brake
// lights, brighter when braking; at night the head lights as well and the
// brake lights larger.
TEST_F(LightsGold, ProductionCarBrakingByDayAndAtNight) {
  _gmData.numRacers = 1;
  Camera({0, -25, 6}, 0.15f, 1.0f, 500.0f);
  CarLightsC::CreateFor(12, false);
  physics_[0].fBrake = 0.0f;
  CarLightsC::s_pInstance->Update();
  const Pixels dayCoast = Golden("lights_car_day_coast", DrawOptics);
  physics_[0].fBrake = 1.0f;
  CarLightsC::s_pInstance->Update();
  const Pixels dayBrake = Golden("lights_car_day_brake", DrawOptics);
  EXPECT_GT(Red(dayBrake), Red(dayCoast) + 200) << "brake lights come on";
  CarLightsC::Destroy();
  CarLightsC::CreateFor(12, true);
  physics_[0].fBrake = 0.0f;
  CarLightsC::s_pInstance->Update();
  const Pixels nightCoast = Golden("lights_car_night_coast", DrawOptics);
  physics_[0].fBrake = 1.0f;
  CarLightsC::s_pInstance->Update();
  const Pixels nightBrake = Golden("lights_car_night_brake", DrawOptics);
  EXPECT_GT(Red(nightCoast), Red(dayCoast)) << "tail lights glow at night";
  EXPECT_GT(Red(nightBrake), Red(nightCoast)) << "and grow while braking";
  EXPECT_EQ(White(dayBrake), 0u) << "no head lights by day";
  EXPECT_GT(White(nightBrake), 4u) << "white head lights at night";
}

// The night short oval from high above its infield: the generator's lamp
// glows round the track and, four seconds after a green flag, the crowd's
// camera flashes on the grandstands.
TEST_F(LightsGold, NightShortOvalWithLampGlowsAndCrowdFlashes) {
  const trackgen::Params p = trackgen::SampleTracks()[0];
  ASSERT_TRUE(p.night) << "the short oval races at night";
  ptrack_t track;
  trackgen::AddGlowsAndCrowd(p, &track);
  ASSERT_FALSE(track.glows.empty());
  ASSERT_FALSE(track.crowd.empty());
  track.numCrowd = u32(track.crowd.size());
  PTrack_pHdr = &track;
  // Frame every glow and crowd corner.
  f32 lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  auto widen = [&](const Vec3_t& v) {
    lo[0] = std::min(lo[0], v.vx), hi[0] = std::max(hi[0], v.vx);
    lo[1] = std::min(lo[1], v.vy), hi[1] = std::max(hi[1], v.vy);
  };
  for (const Vec3_t& g : track.glows) widen(g);
  for (const PtkCrowdQuad_t& q : track.crowd)
    for (const Vec3_t& c : q.corner) widen(c);
  const f32 half = std::max((hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f * f32(kW) / f32(kH)) + 200.0f;
  const f32 height = half / 0.57735f;
  Camera({(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, height}, 1.5707964f, 10.0f, height + 2000.0f);
  CameraFlashInit();
  CameraFlashSeed(4321);
  LLTracklightInstallTextures();
  ASSERT_NE(LLTracklightGetTexture(), nullptr);
  const Pixels glows = Golden("lights_oval_glows", [] { LLTracklightRender(); });
  EXPECT_GT(Lit(glows, 0, 0, kW, kH), 20u) << "lamp glows round the track";
  const u32 t0 = 300000;
  gameData.uTime = t0;
  CameraFlashTakePictures();
  for (u32 f = 0; f <= 4 * 60; ++f) CameraFlashStep(t0 + f * 50 / 3, 1);
  ASSERT_GT(CameraFlashGetNumActive(), 0);
  const Pixels flashes = Golden("lights_oval_flashes", [] {
    LLTracklightRender();
    DrawOptics();
  });
  EXPECT_GT(Lit(flashes, 0, 0, kW, kH), Lit(glows, 0, 0, kW, kH)) << "flashes light the stands";
}

}  // namespace
