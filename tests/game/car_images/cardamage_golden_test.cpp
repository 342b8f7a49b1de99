// Golden pictures of car damage and car shadows: dents blended on a front
// corner of a stock car and a truck, scrape and tyre-mark ranges raised in
// the car's palette, day shadows at four headings and of a rolled car, and
// night shadows between two light poles; reference rasterizer against the
// GL back end, each byte-identical across runs of the reference.
#include <cstring>
#include <memory>
#include <string>

#include "Source/Common/AuxRam/auxram.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemonitor.h"
#include "game/render/carblend.h"
#include "game/render/carobj_local.h"
#include "game/render/carpdmg.h"
#include "game/render/carsdw.h"
#include "game/render/carxform.h"
#include "game/render/damageconfig.h"
#include "game/render/light.h"
#include "game/render/shaders.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"
#include "dmgcfg/dmgcfg.h"
#include "platform/dvd.h"
#include "platform/gx.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/memmap.h"
#include "platform/mtx.h"
#include "support/engine_state.h"
#include "game/car_images/car_gold_engine.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 128, kH = 96;
constexpr GXColor kGround{200, 200, 190, 0};

class CarDamageGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CarGoldEngineUp(0x1400000, &fifo_));
    const std::vector<u8> cfg = DamageConfigSerialise(dmgcfg::SampleConfig());
    ASSERT_TRUE(DamageConfigC::LoadFromMemory(cfg.data(), u32(cfg.size())));
    std::string why;
    gl_ = gxgold::SharedGl(&why);
    ref_ = std::make_unique<plat::gx::RefBackend>();
    std::memset(&car_, 0, sizeof car_);
    std::memset(&phys_, 0, sizeof phys_);
    std::memset(&bd_, 0, sizeof bd_);
    car_.pPhysObj = &phys_;
    car_.pSetup = &setup_;
    car_.pInfo = &info_;
    car_.pBodyDamage = &bd_;
    car_.pTrackLoc = &loc_;
    car_.cPlayerIndex = CAR_PLAYER_AI;
    cars = &car_;
    _gmData.numCars = 1;
  }
  void TearDown() override {
    VptParmSetVpt(0);
    plat::gx::SetBackend(nullptr);
    CarSdwShutdown();
    cars = nullptr;
    _gmData.numCars = 0;
    _CarObj_uNumCars = 0;
    _RMO_pCars = nullptr;
    LLCarObjShutdown();
    DamageConfigC::Unload();
    CarGoldEngineDown();
  }
  void Up(s32 series, u32 model) {
    LLCarObjShutdown();
    const s16 tex = 3;
    LLCarObjInit(&tex, 1, series, s32(model));
    setup_.uCarModel = model;
    car_.render.uPaletteSlot = 0;
    LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
    r.apSorted[0] = &car_;
    r.iNumSorted = 1;
    MatMakeUnitMatrix(const_cast<Mat_t*>(LLCarXformGetCarMatrix(0)));
  }
  void Frame(plat::gx::Backend* b, const f32 viewRows[12], GXColor clear) {
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    const u32 rect[4] = {0, 0, kW, kH};
    b->Clear(rect, clear, 0xFFFFFF, true, true, true);
    GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
    GXSetScissor(0, 0, kW, kH);
    TMRenderBeginFrame();
    f32 p[4][4];
    MTXFrustum(p, 0.3f, -0.3f, -0.4f, 0.4f, 1.0f, 200.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
    GXLightObj light{};
    GXInitLightAttn(&light, 0.0f, 0.0f, 1.0f, 75.0f, 0.0f, -74.0f);
    GXInitLightColor(&light, GXColor{110, 110, 110, 255});
    GXInitSpecularDir(&light, 0.5f, -0.6f, -0.62f);
    GXLoadLightObjImm(&light, GX_LIGHT0);
    GXLoadLightObjImm(&light, GX_LIGHT1);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{40, 40, 40, 0});
    Mat_t view;
    MatMakeUnitMatrix(&view);
    std::memcpy(view.m, viewRows, sizeof(f32) * 12);
    MatPush();
    MatLoad(&view);
    VptParmSetVpt(0);
  }
  Pixels Finish(plat::gx::Backend* b) {
    MatPop();
    TMRenderEndFrame();
    const u32 rect[4] = {0, 0, kW, kH};
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }
  // The car from the side the front-right corner faces, as the car pass draws it.
  Pixels DrawCar(plat::gx::Backend* b) {
    static const f32 side[12] = {0, 0, 1, 0, 0, 1, 0, -2.2f, -1, 0, 0, -26.0f};
    Frame(b, side, GXColor{20, 40, 60, 0});
    car_.render.auVis[0] = 3;
    car_.render.auLod[0] = 0;
    car_.render.uBestLod = 0;
    car_.render.uFlags = CAROBJ_VISIBLE;
    LLCarObjRenderAll();
    return Finish(b);
  }
  // The ground from 40 ft above, with the shadow pass.
  Pixels DrawShadows(plat::gx::Backend* b) {
    static const f32 above[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -40.0f};
    Frame(b, above, kGround);
    car_.render.auVis[0] = 3;
    CarSdwDrawAll();
    return Finish(b);
  }
  template <class F>
  Pixels Golden(const std::string& name, F draw) {
    Pixels ref = draw(ref_.get());
    EXPECT_EQ(draw(ref_.get()), ref) << name;
    if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs(name, ref, ref, kW, kH);
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      return ref;
    }
    Pixels gl = draw(gl_);
    plat::gx::SetBackend(nullptr);
    gxgold::ExpectAlike(name, ref, gl, kW, kH);
    return ref;
  }
  static const u8* At(const Pixels& p, u32 x, u32 y) { return &p[(size_t(y) * kW + x) * 4]; }
  static u32 Differ(const Pixels& a, const Pixels& b) {
    u32 n = 0;
    for (size_t i = 0; i < a.size(); i += 4) n += std::memcmp(&a[i], &b[i], 3) != 0;
    return n;
  }
  static u32 Darker(const Pixels& p) {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] + 20 < kGround.r;
    return n;
  }
  // The car on the ground (z = 0) at the origin with heading `deg`; rolled
  // turns it over on its side.
  void Place(f32 deg, bool rolled) {
    f32 s, c;
    MathSinCos(AngleT(deg / 360.0f * f32(MATH_ANGLE_ONETURN)), &s, &c);
    Mat_t& m = phys_.mOrientation;
    MatMakeUnitMatrix(&m);
    // Columns: X (right), Y (forward), Z (up).
    Vec3_t X{c, s, 0}, Y{-s, c, 0}, Z{0, 0, 1};
    // Rolled onto its side away from the light, its roof tilted down.
    if (rolled) X = {0.3f * c, 0.3f * s, 0.954f}, Z = {-0.954f * c, -0.954f * s, 0.3f};
    const Vec3_t* axes[3] = {&X, &Y, &Z};
    for (s32 col = 0; col < 3; ++col) {
      m.m[col] = axes[col]->vx, m.m[4 + col] = axes[col]->vy, m.m[8 + col] = axes[col]->vz;
    }
    m.m[3] = 0.0f, m.m[7] = 0.0f, m.m[11] = rolled ? 3.2f : 1.0f;
    phys_.vXAxis = {X.vx, X.vy, X.vz, 0};
    phys_.vYAxis = {Y.vx, Y.vy, Y.vz, 0};
    phys_.vZAxis = {Z.vx, Z.vy, Z.vz, 0};
    phys_.vPosition = {0, 0, m.m[11], 0};
    loc_.vGroundPlane = {0, 0, 1, 0};
  }
  void ShadowsUp(bool night) {
    Up(0, 0);
    Light_CurParms[0].Dir = {0.5f, 0.4f, -0.77f};
    CarSdwInit(0, 0);
    ASSERT_NE(CarSdw_Info.Draw.pModel, nullptr) << "the sample disc's shadow model";
    _CarObj_uNumCars = 1;
    if (night) {
      MemFree(CarSdw_Info.pDay);
      CarSdw_Info.pDay = nullptr;
      CarSdw_Info.pNight =
          static_cast<CarSdwNightRec_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(CarSdwNightRec_t) * CAR_MAX, 0, 0));
      CarSdw_Info.bNight = 1;
      CarSdw_Info.aRows[0] = {8, 30.0f};
      CarSdw_Info.aRows[1] = {8, 30.0f};
    }
  }

  u8* fifo_ = nullptr;
  plat::gx::GlBackend* gl_ = nullptr;
  std::unique_ptr<plat::gx::RefBackend> ref_;
  Car_t car_;
  PhysObj_t phys_;
  CarSetup_t setup_{};
  CarInfo_t info_{};
  CarBodyDamage_t bd_;
  CarTrackLoc_t loc_{};
};

TEST_F(CarDamageGolden, FrontCornerDentsOfAStockCarAndATruck) {
  // Target 15 sits on the front corner facing the camera; weights 0, 0.5, 1.
  struct Case {
    s32 series;
    u32 model;
    const char* name;
  } const cases[] = {{0, 0, "stock"}, {2, 4, "truck"}};
  for (const Case& c : cases) {
    Up(c.series, c.model);
    ASSERT_TRUE(LLCarBlendAssign(&car_));
    Pixels shots[3];
    for (u32 k = 0; k < 3; ++k) {
      bd_.aTarget[15] = u8(64 * k);
      LLCarBlendSynthesize(&car_, true);
      shots[k] = Golden(std::string("dent_") + c.name + "_w" + std::to_string(k), [&](plat::gx::Backend* b) {
        return DrawCar(b);
      });
    }
    EXPECT_GT(Differ(shots[0], shots[1]), 10u) << c.name;
    EXPECT_GT(Differ(shots[1], shots[2]), 10u) << c.name;
    // A target the class shows on no channel leaves the body alone.
    LLCarBlendRemove(&car_, true);
  }
}

TEST_F(CarDamageGolden, ScrapesAndTyreMarksRaisedInTheCarsPalette) {
  Up(0, 0);
  LLCarPDmgResetPaletteEntries(0);
  const Pixels clean = Golden("marks_clean", [&](plat::gx::Backend* b) { return DrawCar(b); });
  for (s32 first : {128, 160, 192, 224}) LLCarPDmgApplyPaletteDamage(0, first, first + 31, 1.0f, 0);
  const Pixels scraped = Golden("marks_scraped", [&](plat::gx::Backend* b) { return DrawCar(b); });
  for (s32 first : {0, 32, 64, 96}) LLCarPDmgApplyPaletteDamage(0, first, first + 15, 1.0f, 0);
  const Pixels marked = Golden("marks_all", [&](plat::gx::Backend* b) { return DrawCar(b); });
  EXPECT_GT(Differ(clean, scraped), 20u);
  EXPECT_GT(Differ(scraped, marked), 40u);
  // Reset: the car is clean again.
  LLCarPDmgResetPaletteEntries(0);
  EXPECT_EQ(DrawCar(ref_.get()), clean);
}

TEST_F(CarDamageGolden, DayShadowsAtFourHeadingsAndARolledCar) {
  ShadowsUp(false);
  Pixels shots[4];
  for (u32 h = 0; h < 4; ++h) {
    Place(90.0f * f32(h), false);
    shots[h] = Golden("shadow_day_h" + std::to_string(h * 90), [&](plat::gx::Backend* b) { return DrawShadows(b); });
    // Under the car is in shadow; the corner is bare ground.
    EXPECT_LT(At(shots[h], kW / 2, kH / 2)[0], kGround.r - 20) << h;
    EXPECT_EQ(At(shots[h], 0, 0)[0], kGround.r) << h;
    EXPECT_GT(Darker(shots[h]), 300u) << h;
  }
  // The footprint is symmetric and the light the same: turned half round,
  // the car's other templates lay the same shadow; a quarter turn does not.
  EXPECT_GT(Differ(shots[0], shots[1]), 100u);
  EXPECT_EQ(Differ(shots[0], shots[2]), 0u);
  EXPECT_EQ(Differ(shots[1], shots[3]), 0u);
  // A rolled car throws only its flipped bottom shadow.
  Place(0.0f, true);
  const Pixels rolled = Golden("shadow_day_rolled", [&](plat::gx::Backend* b) { return DrawShadows(b); });
  ASSERT_GE(CarSdw_Info.iNumRecs, 1);
  EXPECT_EQ(CarSdw_Info.pDay[0].uMainAlpha, 0);
  EXPECT_EQ(CarSdw_Info.pDay[0].uFadeAlpha, 0);
  EXPECT_EQ(CarSdw_Info.pDay[0].uBotTemplate, 7);
  EXPECT_EQ(CarSdw_Info.pDay[0].uBotAlpha, 240);
  EXPECT_GT(Darker(rolled), 50u);
  EXPECT_GT(Differ(rolled, shots[0]), 100u);
}

TEST_F(CarDamageGolden, NightShadowsBetweenTwoPoles) {
  ShadowsUp(true);
  static RMOCar_t rmo[RMO_MAX_CARS];
  std::memset(static_cast<void*>(rmo), 0, sizeof rmo);
  _RMO_pCars = rmo;
  Place(0.0f, false);
  rmo[0].aiLap = 2.03125f;  // 16.25 poles: a quarter of the way between two
  const Pixels between = Golden("shadow_night_between", [&](plat::gx::Backend* b) { return DrawShadows(b); });
  ASSERT_EQ(CarSdw_Info.iNumRecs, 1);
  EXPECT_EQ(CarSdw_Info.pNight[0].auAlpha[1], CarSdw_Info.pNight[0].auAlpha[2]);
  EXPECT_GT(Darker(between), 300u);
  rmo[0].aiLap = 2.0f;  // at a pole
  const Pixels atPole = Golden("shadow_night_pole", [&](plat::gx::Backend* b) { return DrawShadows(b); });
  EXPECT_GT(Differ(between, atPole), 50u);
}

}  // namespace
