// Golden pictures of the cars: the generated bodies of every series and
// production shape at levels 0 and 3, by day and at night, and a ghost,
// drawn through the car pass on the reference rasterizer and the GL back
// end, each byte-identical across runs of the reference.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "Source/Common/AuxRam/auxram.h"
#include "Source/Common/glib/glib_local.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "cargen/cargen.h"
#include "dbbuild/dbbuild.h"
#include "dmgcfg/dmgcfg.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/render/carblend.h"
#include "game/render/carobj_local.h"
#include "game/race/respectind_local.h"
#include "game/render/carxform.h"
#include "game/render/damageconfig.h"
#include "game/render/light.h"
#include "game/render/shaders.h"
#include "game/render/vllight.h"
#include "game/world/car.h"
#include "game/world/bodydamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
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

class CarGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(CarGoldEngineUp(0x1000000, &fifo_));
    std::string why;
    gl_ = gxgold::SharedGl(&why);
    ref_ = std::make_unique<plat::gx::RefBackend>();
    std::memset(&car_, 0, sizeof car_);
    std::memset(&phys_, 0, sizeof phys_);
    car_.pPhysObj = &phys_;
    car_.pSetup = &setup_;
    car_.pInfo = &info_;
    car_.cPlayerIndex = CAR_PLAYER_AI;
    cars = &car_;
    _gmData.numCars = 1;
  }
  void TearDown() override {
    VptManagerSetSlotTypeForTest(1, 0);
    VptParmSetVpt(0);
    plat::gx::SetBackend(nullptr);
    cars = nullptr;
    _gmData.numCars = 0;
    LLCarObjShutdown();
    LLCarObjSetNight(0);
    CarGoldEngineDown();
  }
  // Sets the pass up for one car model, with the livery of texture id `tex`.
  void Up(s32 series, u32 model, bool night, s16 tex) {
    LLCarObjShutdown();
    LLCarObjSetNight(night ? 1 : 0);
    LLCarObjInit(&tex, 1, series, s32(model));
    setup_.uCarModel = model;
    car_.render.uPaletteSlot = 0;
    LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
    r.apSorted[0] = &car_;
    r.iNumSorted = 1;
    // Model space is world space: the car stands at the origin.
    MatMakeUnitMatrix(const_cast<Mat_t*>(LLCarXformGetCarMatrix(0)));
  }
  // The car seen from its left side, 26 ft away, lit from above the camera.
  Pixels Draw(plat::gx::Backend* b, u32 lod, u32 flags) {
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    const u32 rect[4] = {0, 0, kW, kH};
    b->Clear(rect, GXColor{20, 40, 60, 0}, 0xFFFFFF, true, true, true);
    GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
    GXSetScissor(0, 0, kW, kH);
    TMRenderBeginFrame();
    // The race frame's passes before the cars leave alpha blending on.
    TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
    f32 p[4][4];
    MTXFrustum(p, 0.3f, -0.3f, -0.4f, 0.4f, 1.0f, 200.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
    // The race's two lights as the light binding leaves them: far lights
    // with a specular power of 150 (a highlight only round the half angle).
    GXLightObj light{}, fill{};
    GXInitLightAttn(&light, 0.0f, 0.0f, 1.0f, 75.0f, 0.0f, -74.0f);
    GXInitLightColor(&light, GXColor{110, 110, 110, 255});
    GXInitSpecularDir(&light, 0.5f, -0.6f, -0.62f);
    GXLoadLightObjImm(&light, GX_LIGHT0);
    GXInitLightAttn(&fill, 0.0f, 0.0f, 1.0f, 75.0f, 0.0f, -74.0f);
    GXInitLightColor(&fill, GXColor{30, 30, 30, 255});
    GXInitSpecularDir(&fill, -0.6f, 0.3f, -0.74f);
    GXLoadLightObjImm(&fill, GX_LIGHT1);
    // Ambient alpha 0: the lit alpha is the specular highlight alone.
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{40, 40, 40, 0});
    // The same two lights as light sets, for a pass whose light binding
    // programs them itself.
    Light_CurParms[0] = {{0, 0, -1}, {-0.5f, 0.6f, 0.62f}, {40, 40, 40, 0}, {110, 110, 110, 255}, {0, 0, 0, 0}, 150.0f};
    Light_CurParms[1] = {{0, 0, -1}, {0.6f, -0.3f, 0.74f}, {40, 40, 40, 0}, {30, 30, 30, 255}, {0, 0, 0, 0}, 150.0f};
    Mat_t view;
    MatMakeUnitMatrix(&view);
    const f32 rows[12] = {0, 0, 1, 0, 0, 1, 0, -2.2f, -1, 0, 0, -26.0f};
    std::memcpy(view.m, rows, sizeof rows);
    MatPush();
    MatLoad(&view);
    VptParmSetVpt(vpt_);
    car_.render.auVis[vpt_] = 3;
    car_.render.auLod[vpt_] = lod;
    car_.render.uBestLod = lod;
    car_.render.uFlags = CAROBJ_VISIBLE | flags;
    if (victoryLane_)
      LLCarObjVicLaneRenderAll();
    else
      LLCarObjRenderAll();
    if (overlay_) overlay_();
    MatPop();
    TMRenderEndFrame();
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }
  Pixels Golden(const std::string& name, u32 lod, u32 flags = 0) {
    Pixels ref = Draw(ref_.get(), lod, flags);
    // Byte-identical across runs of the reference back end.
    EXPECT_EQ(Draw(ref_.get(), lod, flags), ref) << name;
    if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs(name, ref, ref, kW, kH);
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      return ref;
    }
    Pixels gl = Draw(gl_, lod, flags);
    plat::gx::SetBackend(nullptr);
    gxgold::ExpectAlike(name, ref, gl, kW, kH);
    return ref;
  }
  static const u8* At(const Pixels& p, u32 x, u32 y) { return &p[(size_t(y) * kW + x) * 4]; }
  // Pixels of the livery's red: the body shows its paint, not a washed-out white.
  static u32 RedPixels(const Pixels& p) {
    u32 n = 0;
    for (u32 y = 0; y < kH; ++y)
      for (u32 x = 0; x < kW; ++x)
        if (const u8* c = At(p, x, y); c[0] >= 0xC0 && c[1] <= 0x80 && c[2] <= 0x80) ++n;
    return n;
  }

  u32 vpt_ = 0;  // the viewport drawn (1: the rear-view mirror)
  std::function<void()> overlay_;  // drawn over the car, as the HUD draws
  bool victoryLane_ = false;  // the winner's pass under the studio lights
  u8* fifo_ = nullptr;
  plat::gx::GlBackend* gl_ = nullptr;
  std::unique_ptr<plat::gx::RefBackend> ref_;
  Car_t car_;
  PhysObj_t phys_;
  CarSetup_t setup_{};
  CarInfo_t info_{};
};

TEST_F(CarGolden, EveryBodyAtLevelsZeroAndThreeDayAndNight) {
  struct Case {
    s32 series;
    u32 model;
  } const cases[] = {{0, 0}, {2, 4}, {3, 8}, {4, 9}, {4, 10}, {4, 11}, {4, 12}, {4, 13}, {4, 14}, {4, 15}, {4, 16}};
  for (const Case& c : cases)
    for (const bool night : {false, true}) {
      Up(c.series, c.model, night, 3);
      for (const u32 lod : {0u, 3u}) {
        const std::string name = "car_s" + std::to_string(c.series) + "_m" + std::to_string(c.model) + "_l" +
                                 std::to_string(lod) + (night ? "_night" : "_day");
        const Pixels p = Golden(name, lod);
        // The car covers the middle of the picture; the corner is background.
        EXPECT_EQ(At(p, 0, 0)[0], 20) << name;
        EXPECT_NE(At(p, kW / 2, kH / 2 + 4)[0], 20) << name;
        EXPECT_GT(RedPixels(p), 40u) << name;
      }
    }
}

// The winner under the victory lane's lights: before their first step the
// key light and the ambient alone; once the camera-following light runs it
// adds its white from the camera's side. Both differ from the race's lights
// and keep the paint's red.
TEST_F(CarGolden, TheWinnerUnderTheVictoryLaneLights) {
  Up(0, 0, false, 3);
  const Pixels race = Golden("car_race_lights", 0);
  victoryLane_ = true;
  VLLightInit();
  const Pixels first = Golden("car_victorylane_first", 0);
  // The camera looks along -x at the car's side (its back row is the view's Z).
  Mat_t cam;
  MatMakeUnitMatrix(&cam);
  cam.m[8] = -1.0f, cam.m[10] = 0.0f;
  MatSetSlot(3, &cam);
  VLLightSetGenerateState(VLLIGHT_GEN_ACTIVE);
  VLLightProcess();
  const Pixels lit = Golden("car_victorylane_lit", 0);
  VLLightShutdown();
  victoryLane_ = false;
  auto sum = [](const Pixels& p) {
    u64 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] + p[i + 1] + p[i + 2];
    return n;
  };
  // The studio's dimmer key and ambient (64 and 48 against the race's 110
  // and 40): darker than on the track, the red still red.
  auto reddish = [](const Pixels& p) {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] >= 60 && p[i] > 2 * p[i + 1] && p[i] > 2 * p[i + 2];
    return n;
  };
  EXPECT_LT(sum(first), sum(race));
  EXPECT_GT(sum(lit), sum(first));  // the third light adds
  for (const Pixels* p : {&first, &lit}) {
    EXPECT_EQ(At(*p, 0, 0)[0], 20);
    EXPECT_GT(reddish(*p), 40u);
  }
}

TEST_F(CarGolden, NightSetUsesNightShadersAndTextures) {
  for (const bool night : {false, true}) {
    Up(0, 0, night, 3);
    const LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
    EXPECT_EQ(r.apShaders[0], TMShaderLibGetShader(night ? "CarNtDecalL" : "CarDecalL"));
    EXPECT_EQ(r.apShaders[5], TMShaderLibGetShader(night ? "CarNtLowRVL" : "CarLowRVL"));
    EXPECT_NE(r.apShaders[0], nullptr);
    EXPECT_EQ(r.pTireShader, TMShaderLibGetShader("CarTireL"));
    EXPECT_EQ(_LLCarObj_uCommonTexResNames[5], night ? 463u : 462u);
    EXPECT_EQ(_LLCarObj_uCommonTexResNames[6], night ? 469u : 468u);
    const TMMaterial_t* hi = r.aSlots[0].apMat[CAROBJ_MAT_DECALHI];
    ASSERT_NE(hi, nullptr);
    ASSERT_NE(hi->pMaterialDef, nullptr);
    EXPECT_STREQ(hi->pMaterialDef->pShaderName.get(), night ? "CarNtDecalL" : "CarDecalL");
    const TMMaterial_t* winHi = r.aSlots[0].apMat[CAROBJ_MAT_WINHI];
    EXPECT_EQ(winHi->pMaterialDef->nTextureNames, night ? 6 : 7);
    EXPECT_STREQ(r.aSlots[0].apMat[CAROBJ_MAT_DECALLO]->pMaterialDef->pTextureNames[2].get(),
                 night ? "ENVMAPWIN" : "ENVMAP");
    // The livery library at texture id 3 has both forms: its high form went
    // into the pool and its low copy is bound.
    EXPECT_EQ(r.aSlots[0].iCacheIndex, 0);
    EXPECT_NE(r.aSlots[0].pLoTex, nullptr);
  }
}

TEST_F(CarGolden, PaintedNumberOnTheDoor) {
  // The stock body seen from its left: the door carries the number in black
  // on a white disc over the red paint. Each probe: a digit stroke, the disc
  // beside it and the paint above the disc.
  struct Probe {
    u32 lod;
    bool night;
    u32 x, strokeY, discY, paintY;
  } const probes[] = {
      {0, false, 64, 54, 48, 46},
      {0, true, 64, 54, 48, 46},
      {3, false, 64, 49, 40, 34},
      {3, true, 64, 49, 40, 34},
  };
  for (const Probe& pr : probes) {
    Up(0, 0, pr.night, 3);
    const std::string name = "car_number_l" + std::to_string(pr.lod) + (pr.night ? "_night" : "_day");
    const Pixels p = Golden(name, pr.lod);
    const u8* stroke = At(p, pr.x, pr.strokeY);
    const u8* disc = At(p, pr.x, pr.discY);
    const u8* paint = At(p, pr.x, pr.paintY);
    for (s32 c = 0; c < 3; ++c) {
      EXPECT_LT(stroke[c], 0x60) << name << " stroke channel " << c;
      EXPECT_GE(disc[c], 0xE0) << name << " disc channel " << c;
    }
    EXPECT_GE(paint[0], 0xD0) << name;
    EXPECT_LE(paint[1], 0x70) << name;
    EXPECT_LE(paint[2], 0x70) << name;
  }
}

// The sample database's primary paint texture of a car (-1 none).
s32 SamplePrimaryTexture(u32 car) {
  std::istringstream in(dbbuild::kVeltraSource);
  std::string line;
  bool ksrc = false;
  while (std::getline(in, line)) {
    if (line.rfind("table ", 0) == 0) ksrc = line.rfind("table KSRC ", 0) == 0;
    if (!ksrc || line.rfind("row ", 0) != 0) continue;
    std::istringstream r(line.substr(4));
    u32 id = 0, type = 0, year = 0, scheme = 0, tex = 0;
    if (r >> id >> type >> year >> scheme >> tex && id == car && type == 0) return s32(tex);
  }
  return -1;
}

// The first production car of the sample (car 146) wears a livery of its own
// from the sample disc, not the template: its number reads on the door (the
// stock body's probes) and its production body differs from the template's.
TEST_F(CarGolden, ProductionCarWearsItsOwnNumberedLivery) {
  const s32 tex = SamplePrimaryTexture(146);
  ASSERT_GE(tex, 0);
  Up(0, 0, false, s16(tex));
  EXPECT_EQ(_LLCarObj_RenderInfo.aSlots[0].iCacheIndex, 0);
  EXPECT_NE(_LLCarObj_RenderInfo.aSlots[0].pLoTex, nullptr);
  const Pixels p = Golden("car_number_production_livery", 0);
  // Digit strokes (dark in every channel) on the disc round the door's probe.
  u32 strokes = 0;
  for (u32 y = 50; y <= 58; ++y)
    for (u32 x = 54; x <= 74; ++x) {
      const u8* q = At(p, x, y);
      strokes += q[0] < 0x60 && q[1] < 0x60 && q[2] < 0x60;
    }
  EXPECT_GT(strokes, 6u);
  for (s32 c = 0; c < 3; ++c) EXPECT_GE(At(p, 64, 48)[c], 0xE0) << "disc channel " << c;
  plat::gx::SetBackend(nullptr);
  Up(4, 10, false, s16(tex));
  EXPECT_EQ(_LLCarObj_RenderInfo.aSlots[0].iCacheIndex, 0);
  const Pixels own = Draw(ref_.get(), 0, 0);
  plat::gx::SetBackend(nullptr);
  Up(4, 10, false, s16(cargen::kDecalTemplate));
  EXPECT_NE(Draw(ref_.get(), 0, 0), own);
}

TEST_F(CarGolden, UnshadowedCarGetsClearShadowTextures) {
  Up(0, 0, false, 3);
  const LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  const TMTexture_t* clear = _LLCarObjClearShadowTex();
  ASSERT_NE(clear, nullptr);
  // Clear and without warp: every texel zero, in memory the graphics library reads.
  const auto* texels = static_cast<const u8*>(clear->TexObj.image);
  ASSERT_TRUE(plat::MemMapContains(plat::MemMapAddr(texels), clear->uDataSize));
  for (u32 i = 0; i < clear->uDataSize; ++i) EXPECT_EQ(texels[i], 0) << i;
  for (const CarObjDecalSlot_t* slot : {&r.aSlots[0], &r.NoSlot}) {
    for (const s32 m : {CAROBJ_MAT_DECALHI, CAROBJ_MAT_WINHI})
      for (s32 state = 1; state <= 3; ++state) EXPECT_EQ(slot->apMat[m]->TexState[state].pTexture, clear) << m;
    // The low materials have the quad shadow only; their later states stay maps.
    for (const s32 m : {CAROBJ_MAT_DECALLO, CAROBJ_MAT_WINLO}) {
      EXPECT_EQ(slot->apMat[m]->TexState[1].pTexture, clear) << m;
      EXPECT_NE(slot->apMat[m]->TexState[2].pTexture, clear) << m;
      EXPECT_NE(slot->apMat[m]->TexState[2].pTexture, nullptr) << m;
    }
  }
  LLCarObjShutdown();
  EXPECT_EQ(_LLCarObjClearShadowTex(), nullptr);
}

TEST_F(CarGolden, DecalIdOfALoadedBodyIsNoLivery) {
  // A paint-scheme id on a fixed id (a database the disc does not match):
  // 387 is the stock body of level 0, loaded before the decals.
  Up(0, 0, false, 387);
  const LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  EXPECT_EQ(r.aSlots[0].iCacheIndex, -1);
  EXPECT_EQ(r.aSlots[0].pLoTex, nullptr);
  ASSERT_NE(r.apBodyRes[0], nullptr);
  EXPECT_EQ(ResIsLoaded(ResManGetResource(2), 387), 1u);  // still the body's
  const Pixels p = Golden("car_template_livery", 0);
  EXPECT_NE(At(p, kW / 2, kH / 2 + 4)[0], 20);
}

// A created car whose livery no bake patched wears its own copy of the
// template through the created cars' materials (their "DECALHI" read from
// the car's library): drawn like the template livery.
TEST_F(CarGolden, CreatedCarWithoutABakeDrawsTheTemplate) {
  Up(0, 0, false, 387);
  const Pixels templ = Draw(ref_.get(), 0, 0);
  plat::gx::SetBackend(nullptr);
  Up(0, 0, false, ~s16(5));
  const LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  ASSERT_EQ(r.aSlots[0].uCustom, 1u);
  const CarObjCustomCar_t& c = r.aCustom[0];
  EXPECT_EQ(c.iCarId, 5);
  TMTexture_t* decal = TMTexLibGetTexture(const_cast<TMTexLib_t*>(&c.DecalLib), "DECALHI");
  ASSERT_NE(decal, nullptr);
  for (s32 m : {CAROBJ_MAT_DECALHI, CAROBJ_MAT_DECALLO, CAROBJ_MAT_WINHI, CAROBJ_MAT_WINLO}) {
    const TMMaterial_t* mat = r.aSlots[0].apMat[m];
    ASSERT_NE(mat, nullptr);
    ASSERT_NE(mat->TexState, nullptr);
    EXPECT_EQ(mat->TexState[0].pTexture, decal) << m;
  }
  EXPECT_EQ(Golden("car_created_template", 0), templ);
}

TEST_F(CarGolden, GhostAtBothLevels) {
  Up(0, 0, false, 3);
  for (const u32 lod : {0u, 3u}) {
    const Pixels ghost = Golden("car_ghost_l" + std::to_string(lod), lod, CAROBJ_GHOST);
    EXPECT_NE(At(ghost, kW / 2, kH / 2 + 4)[0], 20) << lod;
  }
}

TEST_F(CarGolden, MirrorShadersDayAndNight) {
  // The rear-view mirror's viewport binds the mirror shaders into the car's
  // materials; the main view gets its own back.
  VptManagerSetSlotTypeForTest(1, VPT_MIRROR);
  for (const bool night : {false, true}) {
    Up(0, 0, night, 3);
    const LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
    for (const u32 lod : {2u, 3u}) {
      const std::string name = std::string("car_mirror_l") + std::to_string(lod) + (night ? "_night" : "_day");
      vpt_ = 1;
      const Pixels mirror = Golden(name, lod);
      EXPECT_EQ(r.aSlots[0].apMat[CAROBJ_MAT_DECALHI]->pShader, r.apShaders[4]) << name;
      EXPECT_EQ(r.aSlots[0].apMat[CAROBJ_MAT_DECALLO]->pShader, r.apShaders[5]) << name;
      EXPECT_EQ(At(mirror, 0, 0)[0], 20) << name;
      EXPECT_NE(At(mirror, kW / 2, kH / 2 + 4)[0], 20) << name;
      EXPECT_GT(RedPixels(mirror), 40u) << name;
      vpt_ = 0;
      const Pixels main = Draw(ref_.get(), lod, 0);
      plat::gx::SetBackend(nullptr);
      EXPECT_EQ(r.aSlots[0].apMat[CAROBJ_MAT_DECALHI]->pShader, r.apShaders[0]) << name;
      // The mirror's shaders leave the environment maps out: another picture.
      EXPECT_NE(mirror, main) << name;
    }
  }
}

TEST_F(CarGolden, DentedShellDrawsTheBlendOfItsTarget) {
  // The stock body's shell carries a dent target for each of the class's 63
  // blend channels. Blending channel 18 (the target at the middle of the
  // side facing the camera) moves the shell's vertices round that target
  // inwards and leaves the others; the drawing takes the blended copy.
  Up(0, 0, false, 3);
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  const TMGeometry_t* body = r.aBody[0].pGeometry;
  ASSERT_NE(body, nullptr);
  s32 shell = -1;
  for (u32 i = 0; i < body->nGeom; ++i)
    if (body->pGeom.get()[i].nTargets) shell = s32(i);
  ASSERT_GE(shell, 0);
  const TMGeom_T& g = body->pGeom.get()[shell];
  ASSERT_EQ(g.nTargets, 62);
  const Pixels plain = Draw(ref_.get(), 0, 0);
  plat::gx::SetBackend(nullptr);
  // The car's blend record holds the copy the drawing takes.
  ASSERT_TRUE(LLCarBlendAssign(&car_));
  ASSERT_NE(LLCarBlendGetBody(&car_, 0), nullptr);
  TMModel_T& copy = *LLCarBlendGetBody(&car_, 0);
  ASSERT_EQ(copy.pGeometry, r.aBody[0].pGeometry);
  TMBuffer_T buf{};
  TMBufferNew(&buf, 51200, 32);
  u16 weights[63] = {};
  weights[18] = 4096;
  TMBlendBegin(&buf);
  TMBlendBindModel(&copy);
  TMBlendSetBaseGeom(0);
  TMBlendSetWeights(weights, 63);
  EXPECT_GE(TMBlendGeomAll(), 1u);
  TMBlendEnd();
  const TMChannel_T& pos = body->pChannels.get()[g.iChannel];
  const auto* before = reinterpret_cast<const s16*>(pos.pData.get());
  const auto* after = static_cast<const s16*>(copy.ppChannelData[g.iChannel]);
  ASSERT_NE(after, nullptr);
  // Target 18 sits at the car frame's (3.1, 0, 1.6): model (-3.1, 1.6, 0).
  const f32 scale = 1.0f / f32(1 << pos.Frac);
  u32 moved = 0, far = 0;
  for (u32 v = 0; v < pos.nVectors; ++v) {
    const f32 x = f32(before[3 * v]) * scale, y = f32(before[3 * v + 1]) * scale, z = f32(before[3 * v + 2]) * scale;
    const bool changed = before[3 * v] != after[3 * v] || before[3 * v + 1] != after[3 * v + 1] ||
                         before[3 * v + 2] != after[3 * v + 2];
    const f32 d = std::sqrt((x + 3.1f) * (x + 3.1f) + (y - 1.6f) * (y - 1.6f) + z * z);
    if (changed) {
      ++moved;
      EXPECT_GT(after[3 * v], before[3 * v]) << v;  // inwards from the left side
      EXPECT_LT(d, 3.2f) << v;
    } else if (d > 3.2f) {
      ++far;
    }
  }
  EXPECT_GT(moved, 3u);
  EXPECT_GT(far, 50u);
  const Pixels dented = Golden("car_dented_l0", 0);
  LLCarBlendRemove(&car_, true);
  EXPECT_NE(dented, plain);
  EXPECT_GT(RedPixels(dented), 40u);
  TMBufferDelete(&buf);
}

// Each stock damage shape draws its own shell (the hood and tail fall
// further from shape to shape), and a car blends where it is drawn: the
// blended copy of an undamaged car draws as the plain body of its shape and
// a dent shows on it, whatever the paint scheme's skin byte says.
TEST_F(CarGolden, StockShapesDrawAndBlendTheirOwnShell) {
  const std::vector<u8> cfg = DamageConfigSerialise(dmgcfg::SampleConfig());
  ASSERT_TRUE(DamageConfigC::LoadFromMemory(cfg.data(), u32(cfg.size())));
  CarBodyDamage_t bd{};
  car_.pBodyDamage = &bd;
  info_.uSkin = 4;
  Pixels shapes[3];
  for (u32 shape = 0; shape < 3; ++shape) {
    Up(0, shape, false, 3);
    setup_.uShapeIndex = shape;
    shapes[shape] = Golden("car_shape" + std::to_string(shape) + "_l0", 0);
    BDInitCar(&car_, 0);  // the shape's selector target at full
    ASSERT_TRUE(LLCarBlendAssign(&car_));
    LLCarBlendSynthesize(&car_, true);
    EXPECT_EQ(Draw(ref_.get(), 0, 0), shapes[shape]) << shape;
    bd.aTarget[18] = 128;
    LLCarBlendSynthesize(&car_, true);
    EXPECT_NE(Draw(ref_.get(), 0, 0), shapes[shape]) << shape;
    plat::gx::SetBackend(nullptr);
    LLCarBlendRemove(&car_, true);
  }
  EXPECT_NE(shapes[1], shapes[0]);
  EXPECT_NE(shapes[2], shapes[1]);
  car_.pBodyDamage = nullptr;
  DamageConfigC::Unload();
}

// A respect marker over the car, as the HUD draws it for the draft partner
// just ahead: the partner's light green glow, the ally's green badge, the
// tile in the car's colour and its number plate from the sample disc's
// in-race number library, in front of the car whatever its depth.
TEST_F(CarGolden, RespectMarkerOverTheCar) {
  ResFileT* lib = ResOpenDevice("DRIVSNUM.DAT", 44);
  ASSERT_NE(lib, nullptr) << "the sample disc's DRIVSNUM.DAT";
  TMTexLib_t texs[4] = {};
  const u32 items[4] = {204, 205, 206, 24};
  void* data[4] = {};
  for (u32 i = 0; i < 4; ++i) {
    data[i] = ResLoad(lib, items[i], 0);
    ASSERT_NE(data[i], nullptr) << items[i];
    TMTexLibLoad(&texs[i], data[i], ResGetSize(lib, items[i]));
    ASSERT_GT(texs[i].nTextures, 0) << items[i];
  }
  TMTexLib_t* const batches[3] = {&texs[0], &texs[1], &texs[2]};
  TMTexLib_t* numbers[44] = {};
  numbers[5] = &texs[3];
  const GlibLLInitBlock_t saved = _Glib_LLInfo;
  _Glib_LLInfo.ScreenWidth = kW;
  _Glib_LLInfo.ScreenHeight = kH;
  LLRespectIndBindTextures(batches, numbers);
  // The marker's passes at full size (scale 1), 4:3.
  overlay_ = [] {
    const f32 x = 0.0f, y = 0.3f, aspectInv = 0.75f;
    const u8 glow[4] = {114, 255, 114, 255}, badge[4] = {0, 114, 0, 255}, tile[4] = {255, 0, 0, 255},
             white[4] = {255, 255, 255, 255};
    LLRespectIndDrawQuad(RESPECTIND_BATCH_HIGHLIGHT, glow, x, y + 0.084f, 0.13f * aspectInv, 0.11f);
    LLRespectIndDrawQuad(RESPECTIND_BATCH_BADGE, badge, x, y + 0.084f, 0.09f * aspectInv, 0.08f);
    LLRespectIndDrawQuad(RESPECTIND_BATCH_TILE, tile, x, y + 0.1f, 0.072f * aspectInv, 0.0528f);
    LLRespectIndDrawQuad(105, white, x, y + 0.1f, 0.072f * aspectInv, 0.0528f);
  };
  Up(0, 0, false, 3);
  const Pixels p = Golden("respect_marker", 0);
  overlay_ = nullptr;
  const Pixels bare = Golden("respect_marker_bare", 0);
  // The marker sits round (0, 0.384) in screen units, at most 0.11 tall and
  // 0.0975 wide each way: every changed pixel is inside that box, and the
  // glow and the badge show round the plate.
  const f32 cx = kW / 2.0f, cy = kH / 2.0f - 0.384f * kH / 2.0f;
  const f32 hw = 0.0975f * kW / 2.0f + 1.0f, hh = 0.11f * kH / 2.0f + 1.0f;
  u32 glowPx = 0, badgePx = 0, changed = 0, outside = 0;
  for (u32 y = 0; y < kH; ++y)
    for (u32 x = 0; x < kW; ++x) {
      const u8* c = At(p, x, y);
      if (std::memcmp(c, At(bare, x, y), 4) == 0) continue;
      ++changed;
      outside += std::fabs(f32(x) + 0.5f - cx) > hw || std::fabs(f32(y) + 0.5f - cy) > hh;
      glowPx += c[1] >= 0xA0 && c[1] > c[0] + 60 && c[1] > c[2] + 60;
      badgePx += c[1] >= 0x50 && c[1] < 0xA0 && c[0] < 0x30 && c[2] < 0x30;
    }
  EXPECT_GE(changed, 60u);
  EXPECT_EQ(outside, 0u);
  EXPECT_GE(glowPx, 2u);
  EXPECT_GE(badgePx, 2u);
  EXPECT_GT(RedPixels(p), 200u) << "the car is still there";
  LLRespectIndShutdown();
  _Glib_LLInfo = saved;
  for (u32 i = 0; i < 4; ++i) {
    TMTexLibUnload(&texs[i]);
    ResUnLoad(lib, items[i]);
  }
  ResClose(lib);
}

}  // namespace
