// Car drawing by its journal: which model, node, variant, slot, material and
// constant each car of the viewport issues.
#include <algorithm>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "car_fixture.h"
#include "game/camera/vptmanager.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/render/carblend.h"
#include "game/render/cardraw.h"
#include "game/render/vllight.h"
#include "game/render/carobj_local.h"
#include "game/render/carxform.h"
#include "game/render/light.h"
#include "game/world/bodydamage.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"

namespace {

class CarDrawTest : public CarRenderTest {
 protected:
  void SetUp() override {
    CarRenderTest::SetUp();
    _LLCarObj_RenderInfo = {};
    _LLCarObj_RenderInfo.iPool = -1;
    _LLCarObj_RenderInfo.bUp = 1;
    _LLCarObj_RenderInfo.bDrawDriver = _LLCarObj_RenderInfo.bDrawSeatDetail = 1;
    _SeriesRenderOpts = CarObjSeriesRenderOpts(0, 0);
    LLCarXformInit(CAR_MAX);
    for (s32 i = 0; i < CAR_MAX; ++i) {
      m_cars[i].pBodyDamage = &m_bd[i];
      m_cars[i].pDamage = &m_dmg[i];
      m_cars[i].pSetup = &m_setup[i];
      m_cars[i].pInfo = &m_info[i];
      m_setup[i].uCarModel = 0;
    }
    CarDrawSetJournal(&m_journal);
    FP_uNumFlyingParts = 0;
  }
  void TearDown() override {
    CarDrawSetJournal(nullptr);
    FP_uNumFlyingParts = 0;
    LLCarXformShutdown();
    _LLCarObj_RenderInfo = {};
    _rsRaceState.raceType = 0;
    CarRenderTest::TearDown();
  }
  // The cars given, visible in viewport 0 at the levels given.
  void Show(std::vector<std::pair<s32, u32>> carsAndLevels) {
    LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
    r.iNumSorted = 0;
    for (auto [i, lod] : carsAndLevels) {
      m_cars[i].render.auVis[0] = 3;
      m_cars[i].render.auLod[0] = lod;
      r.apSorted[r.iNumSorted++] = &m_cars[i];
    }
    Field(s32(carsAndLevels.size()), m_players);
  }
  std::vector<std::string> Draw() {
    m_journal.clear();
    CarObjRenderAll();
    return m_journal;
  }
  static bool Has(const std::vector<std::string>& j, const std::string& line) {
    return std::find(j.begin(), j.end(), line) != j.end();
  }
  static s32 Count(const std::vector<std::string>& j, const std::string& line) {
    return s32(std::count(j.begin(), j.end(), line));
  }
  // The lines between "car N" and the next car (or the end).
  static std::vector<std::string> OfCar(const std::vector<std::string>& j, s32 car) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : j) {
      if (l.rfind("car ", 0) == 0) in = l.rfind("car " + std::to_string(car) + " ", 0) == 0;
      if (in) out.push_back(l);
    }
    return out;
  }
  CarBodyDamage_t m_bd[CAR_MAX] = {};
  CarDamage_t m_dmg[CAR_MAX] = {};
  CarSetup_t m_setup[CAR_MAX] = {};
  CarInfo_t m_info[CAR_MAX] = {};
  std::vector<std::string> m_journal;
  s32 m_players = 0;
};

TEST_F(CarDrawTest, CarPassBindsTheLightsWithTheCarSpecularPower) {
  // The track's own power differs, so only the car pass's bind gives the
  // attenuation that power 150 gives.
  const f32 saved = Light_CurParms[0].SpecPower;
  Light_CurParms[0].SpecPower = 7.0f;
  LightBind(150.0f);
  const GXLightObj want = _Light_GXLightObj[0];
  LightBind(-1.0f);
  ASSERT_NE(want.k0, _Light_GXLightObj[0].k0);
  Show({{0, 0}, {1, 3}});
  Draw();
  const GXLightObj got = _Light_GXLightObj[0];
  Light_CurParms[0].SpecPower = saved;
  EXPECT_EQ(got.k0, want.k0);
  EXPECT_EQ(got.k1, want.k1);
  EXPECT_EQ(got.k2, want.k2);
}

TEST_F(CarDrawTest, LevelOneUsesTheLevelZeroBody) {
  Show({{0, 1}});
  const auto j = Draw();
  EXPECT_TRUE(Has(j, "model underside 1 v0"));
  EXPECT_TRUE(Has(j, "model body 1 v0"));  // universal parts of level 1
  EXPECT_TRUE(Has(j, "model body 0 v0"));  // the body of level 0
  EXPECT_TRUE(Has(j, "node 33 v0"));
  EXPECT_TRUE(Has(j, "mat DecalHi"));
  EXPECT_FALSE(Has(j, "node 1 v0"));
  // Level 2: the underside comes from the level-2 body's node 13.
  Show({{0, 2}});
  const auto j2 = Draw();
  EXPECT_TRUE(Has(j2, "model body 2 v0"));
  EXPECT_TRUE(Has(j2, "node 13 v0"));
  EXPECT_FALSE(Has(j2, "model underside 2 v0"));
}

TEST_F(CarDrawTest, BlendedCarAtLevelThreeDrawsThePlainBody) {
  LLCarBlendInit({nullptr, nullptr, 0}, false);
  ASSERT_TRUE(LLCarBlendAssign(&m_cars[0]));
  Show({{0, 3}});
  const auto j = Draw();
  EXPECT_FALSE(Has(j, "model blend 3 v0"));
  EXPECT_TRUE(Has(j, "model body 3 v0"));
  EXPECT_TRUE(Has(j, "node 35 v0"));
  EXPECT_TRUE(Has(j, "node 1 v0"));
  EXPECT_TRUE(Has(j, "k1 128"));
  EXPECT_TRUE(Has(j, "node 36 v0"));
  Show({{0, 2}});
  EXPECT_TRUE(Has(Draw(), "model blend 2 v0"));
  LLCarBlendShutdown(false);
}

// Models are bound with the car's model variant as their base (the setup's
// damage-shape index, not the paint scheme's skin byte); the per-variant
// nodes take it, the pace car and the low universal node do not.
TEST_F(CarDrawTest, ModelVariantIsTheDamageShape) {
  m_setup[0].uCarModel = 2;
  m_setup[0].uShapeIndex = 2;
  m_info[0].uSkin = 9;
  Show({{0, 0}});
  const auto j = Draw();
  for (const char* line : {"model underside 0 v2", "model body 0 v2", "node 9 v2", "node 37 v2"})
    EXPECT_TRUE(Has(j, line)) << line;
  EXPECT_FALSE(Has(j, "model body 0 v9"));
  Show({{0, 3}});
  const auto j3 = Draw();
  EXPECT_TRUE(Has(j3, "model body 3 v2"));
  EXPECT_TRUE(Has(j3, "node 35 v0"));
  // An unset shape (4) is the first.
  m_setup[0].uShapeIndex = 4;
  Show({{0, 0}});
  EXPECT_TRUE(Has(Draw(), "model body 0 v0"));
  m_setup[1].uCarModel = 3;
  m_setup[1].uShapeIndex = 3;
  Show({{1, 0}});
  EXPECT_TRUE(Has(Draw(), "model pace 0 v0"));
}

TEST_F(CarDrawTest, MirrorShaders) {
  TMShader_T shaders[7] = {};
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  for (s32 i = 0; i < 6; ++i) r.apShaders[i] = &shaders[i];
  TMMaterial_t mats[4] = {};
  for (s32 m = 0; m < 4; ++m) r.aSlots[0].apMat[m] = &mats[m];
  r.iNumSlots = 1;
  m_cars[0].render.uPaletteSlot = 0;
  Show({{0, 0}});
  _LLCarObjAssignShaders(false);
  EXPECT_EQ(mats[CAROBJ_MAT_DECALHI].pShader, &shaders[0]);
  EXPECT_EQ(mats[CAROBJ_MAT_DECALLO].pShader, &shaders[1]);
  EXPECT_EQ(mats[CAROBJ_MAT_WINHI].pShader, &shaders[2]);
  EXPECT_EQ(mats[CAROBJ_MAT_WINLO].pShader, &shaders[3]);
  _LLCarObjAssignShaders(true);
  EXPECT_EQ(mats[CAROBJ_MAT_DECALHI].pShader, &shaders[4]);
  EXPECT_EQ(mats[CAROBJ_MAT_WINHI].pShader, &shaders[4]);
  EXPECT_EQ(mats[CAROBJ_MAT_DECALLO].pShader, &shaders[5]);
  EXPECT_EQ(mats[CAROBJ_MAT_WINLO].pShader, &shaders[5]);
}

TEST_F(CarDrawTest, MirrorViewportDrawsWithMirrorShaders) {
  TMShader_T shaders[6] = {};
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  for (s32 i = 0; i < 6; ++i) r.apShaders[i] = &shaders[i];
  TMMaterial_t mats[4] = {};
  for (s32 m = 0; m < 4; ++m) r.aSlots[0].apMat[m] = &mats[m];
  r.iNumSlots = 1;
  m_cars[0].render.uPaletteSlot = 0;
  // Viewport 1 is the rear-view mirror; the car is seen there at level 2.
  VptManagerSetSlotTypeForTest(1, VPT_MIRROR);
  VptParmSetVpt(1);
  m_cars[0].render.auVis[1] = 3;
  m_cars[0].render.auLod[1] = 2;
  Show({});
  r.apSorted[0] = &m_cars[0];
  r.iNumSorted = 1;
  Field(1);
  auto j = Draw();
  VptManagerSetSlotTypeForTest(1, 0);
  VptParmSetVpt(0);
  ASSERT_FALSE(j.empty());
  EXPECT_EQ(j[0], "shaders mirror");
  EXPECT_TRUE(Has(j, "car 0 lod 2"));
  EXPECT_TRUE(Has(j, "mat DecalHi"));
  EXPECT_TRUE(Has(j, "mat WinHi"));
  EXPECT_EQ(mats[CAROBJ_MAT_DECALHI].pShader, &shaders[4]);
  EXPECT_EQ(mats[CAROBJ_MAT_WINHI].pShader, &shaders[4]);
  EXPECT_EQ(mats[CAROBJ_MAT_DECALLO].pShader, &shaders[5]);
  EXPECT_EQ(mats[CAROBJ_MAT_WINLO].pShader, &shaders[5]);
  // The main viewport gives the cars their own shaders back.
  Show({{0, 2}});
  j = Draw();
  EXPECT_EQ(j[0], "shaders normal");
  EXPECT_EQ(mats[CAROBJ_MAT_DECALHI].pShader, &shaders[0]);
  EXPECT_EQ(mats[CAROBJ_MAT_WINLO].pShader, &shaders[3]);
}

TEST_F(CarDrawTest, TwoPlayerQualifyingShowsOthersAsGhosts) {
  m_players = 2;
  m_info[3].iCarType = CAR_TYPE_PACE;
  Show({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  _rsRaceState.raceType = 1;
  const auto j = Draw();
  // Viewport 0 is player 0's: everyone else is translucent, and keeps no ghost flag.
  EXPECT_EQ(OfCar(j, 0)[1], "k1 255");
  for (s32 c : {1, 2, 3}) {
    EXPECT_EQ(OfCar(j, c)[1], "k1 96") << c;
    EXPECT_EQ(m_cars[c].render.uFlags & CAROBJ_GHOST, 0u);
  }
  // Ghosts have no spinning tyre overlay.
  EXPECT_FALSE(Has(OfCar(j, 1), "node 0 v1"));
  EXPECT_TRUE(Has(OfCar(j, 0), "node 0 v1"));
  EXPECT_TRUE(Has(OfCar(j, 3), "model pace 0 v0"));
  _rsRaceState.raceType = 0;
  EXPECT_EQ(OfCar(Draw(), 1)[1], "k1 255");
}

TEST_F(CarDrawTest, DamageFadeWeighsTheDamageMapAndKeepsTheCarOpaque) {
  // Zone 1 half damaged: its panel takes the damage map at twice the zone's
  // damage; the other panels and the shell take none and the car's alpha
  // stays 255 throughout (under the frame's alpha blending a 0 would hide
  // them). A ghost has no fade.
  m_bd[0].aZone[1] = 40;
  m_bd[0].aiZoneState[1] = 1;
  LLCarObjDmgRebuildParts(&m_cars[0]);
  _LLCarObjRebuildParts(&m_cars[0]);
  Show({{0, 0}});
  const auto j = OfCar(Draw(), 0);
  const auto at = [&](const std::string& l) { return std::find(j.begin(), j.end(), l) - j.begin(); };
  EXPECT_EQ(j[size_t(at("k1 damage 80")) + 1], "node 22 v1");
  EXPECT_LT(at("k1 damage 80"), at("node 33 v0"));
  EXPECT_EQ(j[size_t(at("node 33 v0")) - 1], "k1 damage 0");
  // From the first panel to the shell no constant sets the car's alpha.
  const auto first = std::find_if(j.begin(), j.end(), [](const std::string& l) { return l.rfind("k1 damage", 0) == 0; });
  for (auto l = first; l != j.begin() + at("node 33 v0"); ++l)
    EXPECT_FALSE(l->rfind("k1 ", 0) == 0 && l->rfind("k1 damage", 0) != 0) << *l;
  m_cars[0].render.uFlags |= CAROBJ_GHOST;
  const auto ghost = OfCar(Draw(), 0);
  EXPECT_EQ(std::count_if(ghost.begin(), ghost.end(), [](const std::string& l) { return l.rfind("k1 damage", 0) == 0; }),
            0);
}

TEST_F(CarDrawTest, TyreVariants) {
  m_dmg[0].uTireFlags = 1u << 1;  // tyre 1 blown
  m_bd[0].aiZoneState[11 + 2] = 2;  // tyre 2 gone
  Show({{0, 0}});
  const auto j = Draw();
  std::vector<std::string> tyres;
  for (size_t i = 0; i + 1 < j.size(); ++i)
    if (j[i].rfind("slot ", 0) == 0 && j[i + 1].rfind("node 0 ", 0) == 0) tyres.push_back(j[i] + " " + j[i + 1]);
  EXPECT_EQ(tyres, (std::vector<std::string>{"slot 3 node 0 v0", "slot 6 node 0 v2", "slot 12 node 0 v0",
                                             "slot 3 node 0 v1", "slot 6 node 0 v3", "slot 12 node 0 v1"}));
}

TEST_F(CarDrawTest, ElevenFlyingPartsInTwoBatches) {
  Show({});
  for (s32 i = 0; i < 12; ++i) {
    FP_asFlyingParts[i] = {};
    MatMakeUnitMatrix(&FP_asFlyingParts[i].body.mOrientation);
    FP_asFlyingParts[i].uPartType = u8(i);
    FP_asFlyingParts[i].uCarIndex = 0;
  }
  FP_asFlyingParts[5].uPartType = 21;  // past the table: skipped
  FP_uNumFlyingParts = 12;
  const auto j = Draw();
  EXPECT_EQ(CarDrawGetFlyingBatches(), 2);
  s32 parts = 0;
  for (const std::string& l : j)
    if (l.rfind("node 34 ", 0) == 0 || l.rfind("node 15 ", 0) == 0 || l.rfind("node 16 ", 0) == 0 ||
        l.rfind("node 17 ", 0) == 0 || l.rfind("node 20 ", 0) == 0)
      ++parts;
  EXPECT_EQ(parts, 11);
  // The second batch reuses the first slots.
  EXPECT_EQ(Count(j, "slot 0"), 4);  // part 1 of each batch, the batches' and the pass's reset
  EXPECT_EQ(Count(j, "slot 27"), 1);
  FP_uNumFlyingParts = 10;
  Draw();
  EXPECT_EQ(CarDrawGetFlyingBatches(), 1);
}

// The victory lane: its own lights for the winning car instead of the race
// lights, no driver or seat detail (both drawn again afterwards), and no
// flying parts.
TEST_F(CarDrawTest, VictoryLanePassUsesItsLightsAndLeavesOutDriverSeatAndFlyingParts) {
  Show({{0, 0}});
  for (s32 i = 0; i < 2; ++i) {
    FP_asFlyingParts[i] = {};
    MatMakeUnitMatrix(&FP_asFlyingParts[i].body.mOrientation);
    FP_asFlyingParts[i].uCarIndex = 0;
  }
  FP_uNumFlyingParts = 2;
  VLLightInit();
  KeyLightObj = GXLightObj{};
  m_journal.clear();
  LLCarObjVicLaneRenderAll();
  const auto j = m_journal;
  // The studio key light was bound (its colour is the victory lane's).
  EXPECT_EQ(KeyLightObj.color.r, 64);
  VLLightShutdown();
  EXPECT_FALSE(Has(j, "node 2 v0"));
  EXPECT_FALSE(Has(j, "node 37 v0"));
  EXPECT_TRUE(Has(j, "node 33 v0"));
  EXPECT_EQ(_LLCarObj_RenderInfo.bDrawDriver, 1);
  EXPECT_EQ(_LLCarObj_RenderInfo.bDrawSeatDetail, 1);
  // The race pass draws the driver, the seat and the parts.
  const auto race = Draw();
  EXPECT_TRUE(Has(race, "node 2 v0"));
  EXPECT_TRUE(Has(race, "node 37 v0"));
  EXPECT_EQ(CarDrawGetFlyingBatches(), 1);
  // Each flying part sets its own opaque constant: two more than the lane.
  EXPECT_EQ(Count(race, "k1 255") - Count(j, "k1 255"), 2);
}

}  // namespace
