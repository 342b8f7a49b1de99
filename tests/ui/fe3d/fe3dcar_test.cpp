// The front-end lights, the car renderer's rules and drawing sequences, the
// car object's paint loads, and the trophy object; with the meshes and
// trophies the disc writers give.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/matrix/matrix.h"
#include "cargen/cargen.h"
#include "propgen/propgen.h"
#include "fe3d_fixture.h"
#include "tmodel/tmodel.h"
#include "ui/customcar/fecarskinmgr.h"
#include "ui/fe3d/fe3dcarobj.h"
#include "ui/fe3d/fe3dtrophy.h"
#include "ui/fe3d/uiscarobj.h"
#include "ui/fe3d/uislight.h"

namespace {

using Journal = std::vector<std::string>;

// Draws run through a journal of text lines that the renderer fills, and the tests compare those
// lines instead of pixels. Lights and slots are set through free functions rather than held by the
// test object, so SetUp puts the lights, models, alphas and darken flags of slots 0 to 3 back to
// known values before a test body runs. Draw makes a journal, while Nodes and Has read it.
class FE3DCar : public fe3dtest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    UISLightRestoreDefaults();
    for (s32 s = 0; s < 4; ++s) {
      UISCarObjSetModel(s, 0);
      UISCarObjSetAlpha(s, 255);
      UISCarObjSetDarken(s, 0);
    }
  }
  // The journal is detached before returning, since the renderer would otherwise keep a pointer to
  // a local vector. Model and alpha stay set in the slot afterwards. The darken flag is not
  // touched, so one set by the caller applies to the drawing.
  static Journal Draw(s32 slot, s32 model, u8 custom = 0, u8 alpha = 255) {
    Journal j;
    UISCarObjSetModel(slot, model);
    UISCarObjSetAlpha(slot, alpha);
    UISCarObjSetJournal(&j);
    UISCarObjCustomDrawCar(slot, custom);
    UISCarObjSetJournal(nullptr);
    return j;
  }
  // The node numbers drawn, in order ("tyre N" counts as node N).
  static std::vector<s32> Nodes(const Journal& j) {
    std::vector<s32> out;
    for (const std::string& l : j) {
      int n = 0;
      // A line that starts with neither word converts nothing and is skipped, so "tyre 18" adds 18
      // while "shadow 1" adds no entry.
      if (std::sscanf(l.c_str(), "node %d", &n) == 1 || std::sscanf(l.c_str(), "tyre %d", &n) == 1) out.push_back(n);
    }
    return out;
  }
  // Whole lines are compared, so "k1 50" is not found in a longer line that merely contains it.
  static bool Has(const Journal& j, const std::string& line) {
    for (const std::string& l : j)
      if (l == line) return true;
    return false;
  }
};

// ---- lights ---------------------------------------------------------------------------------
TEST_F(FE3DCar, ColoursCrossAsFloatsWhereOneIsLevel128) {
  // A level is stored as a byte at 128 to the unit, truncated and clamped. 2.5 would be 320, stops
  // at 255 and reads back as 255 / 128 = 1.9921875; 0.0039 is 0.4992 of a level and becomes 0.
  // Negative input and NaN also give 0.
  const struct {
    f32 in, back;
  } kCases[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {2.5f, 1.9921875f}, {1.9921875f, 1.9921875f}, {-1.0f, 0.0f},
                {0.0039f, 0.0f}, {std::nanf(""), 0.0f}};
  for (const auto& c : kCases) {
    // Index 0 goes through a light's own colour, 3 and 9 through the shared ambient colour; both
    // paths must convert alike.
    for (u32 light : {0u, 3u, 9u}) {
      const Vec3_t in = {c.in, c.in, c.in};
      UISLightSetRGB(light, &in);
      Vec3_t out;
      UISLightGetRGB(light, &out);
      // Exact comparison works here because multiples of 1/128 have an exact float form.
      EXPECT_EQ(out.vx, c.back) << c.in << " light " << light;
    }
  }
  // Light 3 and above are the ambient colour of the first record.
  const Vec3_t half = {0.5f, 0.25f, 0.125f};
  // Three different channels show that none are swapped: 0.5, 0.25 and 0.125 times 128 are 64, 32
  // and 16.
  UISLightSetRGB(3, &half);
  EXPECT_EQ(UISLightGetLightParm(0)->Ambient[0], 64);
  EXPECT_EQ(UISLightGetLightParm(0)->Ambient[1], 32);
  EXPECT_EQ(UISLightGetLightParm(0)->Ambient[2], 16);
}

TEST_F(FE3DCar, DefaultLightsAndTheirDirections) {
  // Directions are listed unnormalised. The third light has a direction but black colour, so it
  // adds nothing until a colour is set.
  const struct {
    Vec3_t dir;
    u8 ambient, diffuse;
  } kWant[3] = {{{-100, -50, -60}, 32, 128}, {{100, -75, -150}, 0, 128}, {{60, -100, 100}, 0, 0}};
  for (u32 i = 0; i < 3; ++i) {
    const LightParms_t* l = UISLightGetLightParm(i);
    const Vec3_t& d = kWant[i].dir;
    // Stored directions have unit length. For the first light the length is the root of 16100,
    // about 126.9, so its x is about -0.788.
    const f32 len = std::sqrt(d.vx * d.vx + d.vy * d.vy + d.vz * d.vz);
    EXPECT_NEAR(l->Dir.vx, d.vx / len, 1e-6f) << i;
    EXPECT_NEAR(l->Dir.vy, d.vy / len, 1e-6f) << i;
    EXPECT_NEAR(l->Dir.vz, d.vz / len, 1e-6f) << i;
    EXPECT_EQ(l->Ambient[0], kWant[i].ambient) << i;
    EXPECT_EQ(l->Color[0], kWant[i].diffuse) << i;
    EXPECT_EQ(l->Specular[0], 0) << i;
  }
  EXPECT_EQ(UISLightGetLightParm(0)->Ambient[3], 255);
}

TEST_F(FE3DCar, HeroVillainPresetsByLevelAndZeroDirectionsStayZero) {
  // Level: ambient, light 0 and light 1 colours (x 128, truncated), light 0 direction.
  const struct {
    // The row is the preset expected for the level. Levels run from -3 to 3; 7 and -4 lie outside
    // and get the values of row 0.
    s32 level, row;
    u8 ambient, c0[3], c1[3];
    Vec3_t d0;
  } kCases[] = {
      {-3, -3, 38, {108, 6, 6}, {0, 0, 0}, {4.5f, -5, 2}},
      {-2, -2, 42, {83, 6, 6}, {0, 0, 0}, {-4, 1, -0.05f}},
      {-1, -1, 48, {83, 32, 32}, {0, 0, 0}, {-4, 1, -0.05f}},
      {0, 0, 55, {12, 25, 44}, {19, 32, 38}, {1.5f, 4.5f, 1}},
      {1, 1, 55, {38, 57, 83}, {32, 51, 76}, {1.5f, 4.5f, 1}},
      {2, 2, 58, {25, 44, 108}, {19, 38, 102}, {1.5f, 4.5f, 1}},
      {3, 3, 64, {0, 38, 128}, {0, 25, 128}, {1.5f, 4.5f, 1}},
      {7, 0, 55, {12, 25, 44}, {19, 32, 38}, {1.5f, 4.5f, 1}},
      {-4, 0, 55, {12, 25, 44}, {19, 32, 38}, {1.5f, 4.5f, 1}},
  };
  for (const auto& c : kCases) {
    // The defaults give light 2 a nonzero direction, so the zeros checked below must have been
    // written by the preset and cannot be left over from the previous case.
    UISLightRestoreDefaults();
    FE3DHeroVillainLighting_SetLevel(c.level);
    const LightParms_t* l0 = UISLightGetLightParm(0);
    const LightParms_t* l1 = UISLightGetLightParm(1);
    const LightParms_t* l2 = UISLightGetLightParm(2);
    EXPECT_EQ(l0->Ambient[0], c.ambient) << c.level;
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_EQ(l0->Color[k], c.c0[k]) << c.level << " " << k;
      EXPECT_EQ(l1->Color[k], c.c1[k]) << c.level << " " << k;
      EXPECT_EQ(l2->Color[k], 0) << c.level;
    }
    const f32 len = std::sqrt(c.d0.vx * c.d0.vx + c.d0.vy * c.d0.vy + c.d0.vz * c.d0.vz);
    EXPECT_NEAR(l0->Dir.vx, c.d0.vx / len, 1e-6f) << c.level;
    EXPECT_NEAR(l0->Dir.vy, c.d0.vy / len, 1e-6f) << c.level;
    // Light 2 (and light 1 of the villain rows) have no direction: zero, not NaN.
    EXPECT_EQ(l2->Dir.vx, 0.0f);
    EXPECT_EQ(l2->Dir.vy, 0.0f);
    EXPECT_EQ(l2->Dir.vz, 0.0f);
    // The test goes by row and not by level, because level -4 is negative yet uses row 0, whose
    // second light is lit.
    if (c.row < 0) {
      EXPECT_EQ(l1->Dir.vy, 0.0f);
    }
  }
  // The car's copy of a zero light stays zero too.
  LightParms_t l;
  // The last case of the loop left light 2 without a direction. Normalising a zero vector would
  // divide by zero, hence the check that the copy is finite as well as zero.
  UISCarObjSlotLight(0, 2, &l);
  EXPECT_TRUE(std::isfinite(l.Dir.vx) && l.Dir.vx == 0.0f);
}

TEST_F(FE3DCar, ADarkenedSlotIsLitByThirteenHundredthsAndNoSpecular) {
  const Vec3_t c = {1.9921875f, 1.0f, 0.5f};
  UISLightSetRGB(0, &c);
  // The getter returns a const record, so the cast is the way in for a nonzero specular; with the
  // default of 0, its removal by darkening would not show.
  const_cast<LightParms_t*>(UISLightGetLightParm(0))->Specular[0] = 90;
  LightParms_t lit, dark;
  // The copy taken before the flag is set serves as the reference: same slot, same light, full
  // strength.
  UISCarObjSlotLight(1, 0, &lit);
  UISCarObjSetDarken(1, 1);
  UISCarObjSlotLight(1, 0, &dark);
  EXPECT_EQ(lit.Color[0], 255);
  EXPECT_EQ(lit.Specular[0], 90);
  EXPECT_EQ(dark.Color[0], 33);  // 255 x 0.13
  EXPECT_EQ(dark.Color[1], 16);  // 128 x 0.13
  // 0.5 is stored as 64, and 64 x 0.13 = 8.32 truncates to 8.
  EXPECT_EQ(dark.Color[2], 8);
  EXPECT_EQ(dark.Specular[0], 0);
  // A darkened slot takes its ambient from the darkened light colour, not from the light's
  // ambient: the default 32 x 0.13 would have given 4, but 33 is expected.
  EXPECT_EQ(dark.Ambient[0], dark.Color[0]);
  EXPECT_EQ(dark.Ambient[1], dark.Color[1]);
  // Draw leaves the flag alone, so slot 1 is still dark here. Once it is cleared, the same call
  // shows the full 255 and the default ambient of 32.
  Journal j = Draw(1, 4);
  EXPECT_TRUE(Has(j, "light k33 a33")) << j.front();
  UISCarObjSetDarken(1, 0);
  j = Draw(1, 4);
  EXPECT_TRUE(Has(j, "light k255 a32")) << j.front();
}

// ---- renderer rules ---------------------------------------------------------------------------
TEST_F(FE3DCar, MeshesOfCarModelsAndAlphaThresholds) {
  // Indexed by car model. Models 0 to 2 share mesh 0 and 4 to 7 share mesh 1, then 8 to 16 have
  // one mesh apiece; 3, 17 and 18 map to 11.
  const s32 kMesh[] = {0, 0, 0, 11, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 11};
  for (s32 model = 0; model <= 18; ++model) EXPECT_EQ(_GetMeshIDFromCarModel(model), u32(kMesh[model])) << model;
  EXPECT_EQ(_GetMeshIDFromCarModel(-1), kUISCarNoMesh);
  // The reference is one below the alpha, held between 0 and 160. Alpha 0 must stay at 0 rather
  // than wrap to 255, and 161 is the first value to reach the upper limit.
  const struct {
    u8 alpha, ref;
  } kAlpha[] = {{0, 0}, {1, 0}, {100, 99}, {160, 159}, {161, 160}, {162, 160}, {255, 160}};
  for (const auto& a : kAlpha) EXPECT_EQ(UISCarObjAlphaRef(a.alpha), a.ref) << int(a.alpha);
  EXPECT_EQ(kUISCarMaxAlphaRef, 160u);
  EXPECT_EQ(kUISCarDarken, 0.13f);
  EXPECT_EQ(kUISCarInnerScale, 0.998f);
}

TEST_F(FE3DCar, BodySequencesByCarModel) {
  const std::vector<s32> kCup = {3, 4, 25, 5, 6, 0, 1, 2, 7, 12, 17, 13, 14, 15, 16, 18, 19, 11, 20, 21, 22, 26,
                                 24, 23, 8, 9};
  const std::vector<s32> kProd = {9, 37, 14, 0, 1, 17, 22, 19, 24, 25, 18, 21, 16, 15, 20, 23, 26, 31, 32, 28, 29};
  std::vector<s32> prodBlack = kProd;
  // The models with a black part draw one node more than the plain production body: 38 goes in at
  // index 17, between nodes 26 and 31. Order matters, as the whole list is compared.
  prodBlack.insert(prodBlack.begin() + 17, 38);
  const std::vector<s32> kModified = {1, 3, 0, 2};
  // The two flags tell whether the journal holds a "k0 black" line and a "k1 50" line; 50 is half
  // the alpha of 100 used for these draws.
  const struct {
    s32 model;
    const std::vector<s32>* nodes;
    bool black, half;
  } kCases[] = {{0, &kCup, false, false},        {2, &kCup, false, false},       {4, &kProd, false, false},
                {9, &prodBlack, true, false},    {12, &prodBlack, true, false},  {15, &prodBlack, true, false},
                {10, &prodBlack, true, true},    {11, &prodBlack, true, true},   {13, &prodBlack, true, true},
                {14, &prodBlack, true, true},    {16, &prodBlack, true, true},   {8, &kModified, false, false}};
  for (const auto& c : kCases) {
    // Alpha 100 lies below the threshold's upper limit, so the reference line reads 99. Slot 2
    // makes the paint material's number differ from the default 0.
    const Journal j = Draw(2, c.model, 0, 100);
    EXPECT_EQ(Nodes(j), *c.nodes) << c.model;
    EXPECT_EQ(Has(j, "k0 black"), c.black) << c.model;
    EXPECT_EQ(Has(j, "k1 50"), c.half) << c.model;
    EXPECT_TRUE(Has(j, "mat paint 2")) << c.model;
    EXPECT_EQ(Has(j, "alpharef 99"), c.model == 4 || c.model >= 9) << c.model;
    EXPECT_TRUE(Has(j, "shadow " + std::to_string(_GetMeshIDFromCarModel(c.model)))) << c.model;
  }
  // The cup car's culled wheel wells and shaped parts.
  const Journal cup = Draw(0, 1);
  EXPECT_TRUE(Has(cup, "cull front"));
  // The custom flag selects another paint material without adding or removing journal lines; for
  // slot 3 that is 3 + 4 = 7.
  EXPECT_EQ(Draw(3, 15, 1).size(), Draw(3, 15, 0).size());
  EXPECT_TRUE(Has(Draw(3, 15, 1), "mat paint 7")) << "custom paint is slot + 4";
}

TEST_F(FE3DCar, ModelsWithoutABodyDrawOnlyTheirShadowOrNothing) {
  // These models share mesh 1 with model 4, which is why a shadow is drawn although no body
  // sequence exists for them.
  for (s32 model : {5, 6, 7}) {
    const Journal j = Draw(0, model);
    EXPECT_TRUE(Nodes(j).empty()) << model;
    EXPECT_TRUE(Has(j, "shadow 1")) << model;
  }
  for (s32 model : {3, -1, 17, 300}) {
    const Journal j = Draw(0, model);
    EXPECT_TRUE(Nodes(j).empty()) << model;
    // With position 0, rfind can match at the start of the line alone, so this is a prefix test.
    // Other journal lines are allowed here.
    for (const std::string& l : j) EXPECT_NE(l.rfind("shadow", 0), 0u) << model;
  }
  // Slots outside 0..3 are refused: nothing drawn, nothing stored.
  EXPECT_TRUE(Draw(4, 4).empty());
  EXPECT_TRUE(Draw(-1, 4).empty());
  const Vec3_t p = {1, 2, 3};
  UISCarObjSetPosition(4, &p);
  // The nines show that the getter writes zeros for a refused slot and does not leave the caller's
  // vector untouched.
  Vec3_t out = {9, 9, 9};
  UISCarObjGetPosition(4, &out);
  EXPECT_EQ(out.vx, 0.0f);
  EXPECT_EQ(UISCarObjGetAlpha(7), 255);
}

// The node lists drawn must name nodes the disc's meshes have, each with geometry.
TEST_F(FE3DCar, EveryDrawnNodeIsInItsMesh) {
  const struct {
    s32 model;
  } kModels[] = {{0}, {4}, {8}, {9}, {10}, {11}, {12}, {13}, {14}, {15}, {16}};
  for (const auto& c : kModels) {
    const u32 mesh = _GetMeshIDFromCarModel(c.model);
    const u32 base = kUISCarMeshRes[mesh].uBase;
    tmodel::Model m;
    // The starting values 9 and true are the opposite of what is checked below, so the lookup must
    // really have filled them in.
    u32 fe = 0, model = 0, lod = 9;
    bool under = true;
    // A mesh resource is either a front-end mesh of its own or a car's body. In the second case it
    // must be the most detailed level, 0, and not the underside.
    if (cargen::FrontEndMeshOfResource(base, &fe)) {
      m = cargen::FrontEndModel(fe);
    } else {
      ASSERT_TRUE(cargen::ModelOfResource(base, &model, &lod, &under)) << base;
      EXPECT_EQ(lod, 0u) << base;
      EXPECT_FALSE(under);
      m = cargen::BodyModel(model, lod);
    }
    for (s32 n : Nodes(Draw(0, c.model))) {
      // These are fatal checks because the next lines index with the same numbers: first the node,
      // then its first state.
      ASSERT_LT(size_t(n), m.Swaps.size()) << "model " << c.model << " node " << n;
      ASSERT_FALSE(m.Swaps[size_t(n)].States.empty());
      EXPECT_FALSE(m.Swaps[size_t(n)].States[0].Geoms.empty()) << "model " << c.model << " node " << n;
    }
  }
}

// ---- the car object -----------------------------------------------------------------------------
TEST_F(FE3DCar, ResourceIdsAreSkinsBelowThreeHundredMillion) {
  u16 skin = 0;
  s32 model = 0;
  // 299999999 is 0x11E1A2FF, and the skin is its low 16 bits, 0xA2FF. 300000000 is the first id
  // refused.
  EXPECT_TRUE(FE3DCarObj_LoadTextureC::InterpretResourceId(299999999, &skin, &model));
  EXPECT_EQ(skin, 0xA2FF);
  EXPECT_EQ(model, -1) << "no 'KSRC' row: no model, no body";
  EXPECT_FALSE(FE3DCarObj_LoadTextureC::InterpretResourceId(300000000, &skin, &model));
  EXPECT_FALSE(FE3DCarObj_LoadTextureC::InterpretResourceId(0x7FFFFFFF, &skin, &model));
  // A skin of the sample's schemes: the model of its car.
  EXPECT_TRUE(FE3DCarObj_LoadTextureC::InterpretResourceId(0x10000, &skin, &model));
  // 0x10000 has zero in its low 16 bits, so it names skin 0.
  EXPECT_EQ(skin, 0);
  EXPECT_GE(model, 0);
  EXPECT_LE(model, 16);
}

TEST_F(FE3DCar, ACarWhosePaintNeverArrivedDrawsNothing) {
  // The manager is created before the car objects and destroyed after them; the inner blocks end
  // their lifetimes before the last line.
  FECarSkinMgrC::Create();
  {
    FE3DCarObj car;
    car.SetId(0);
    Journal j;
    UISCarObjSetJournal(&j);
    car.Render();
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(car.IsModelLoaded(), 0);
    // Skins past the manager's table are refused: never loaded.
    for (s32 res : {387, 299999999}) {
      car.StartLoadingModel(res);
      EXPECT_EQ(car.IsModelLoaded(), 0) << res;
      // Asking to use a model that was refused must leave the car without one, so the render that
      // follows adds nothing to the journal.
      car.UseLoadedModel();
      car.Render();
    }
    EXPECT_TRUE(j.empty());
    UISCarObjSetJournal(nullptr);
  }
  {
    // Ids outside 0..3 touch neither the renderer's slots nor the manager.
    FE3DCarObj car;
    car.SetId(4);
    const Vec3_t p = {5, 5, 5};
    car.SetPosition(&p);
    // Left unset on purpose of the check: the zero must come from GetPosition, not from the 5
    // passed in above.
    Vec3_t out;
    car.GetPosition(&out);
    EXPECT_EQ(out.vx, 0.0f);
    car.StartLoadingModel(3);
    // The refused load leaves the loader's player id at -2 instead of taking the car's id 4.
    EXPECT_EQ(car.Loader().GetPlayerId(), -2);
    EXPECT_EQ(car.GetScale(), 1.0f);
  }
  FECarSkinMgrC::Destroy();
}

// ---- trophies ----------------------------------------------------------------------------------
TEST_F(FE3DCar, TrophiesArePlacedOneRightAndReportOneMore) {
  // Setting adds 1 to x and reading adds 1 again, so 0 comes back as 2. A position read from a
  // trophy is therefore not the one to set it with.
  FE3DTrophyObj t;
  const Vec3_t zero = {0, 0, 0};
  t.SetPosition(&zero);
  Vec3_t out;
  t.GetPosition(&out);
  EXPECT_EQ(out.vx, 2.0f);
  EXPECT_EQ(out.vy, 0.0f);
  EXPECT_EQ(kFE3DTrophyXOffset, 1.0f);
  // Resources: the 'KLMT' row's, 0 for no row.
  EXPECT_EQ(UISTrophyResourceOf(6), 1u);
  EXPECT_EQ(UISTrophyResourceOf(84), 3u);
  // A negative id and an unknown positive one give the same 0, which callers can tell apart from
  // the row resources 1 and 3 above.
  EXPECT_EQ(UISTrophyResourceOf(-5), 0u);
  EXPECT_EQ(UISTrophyResourceOf(123456), 0u);
  EXPECT_EQ(kUISTrophyCount, 72u);
}

TEST_F(FE3DCar, TheDiscsTrophiesHaveTheirMaterials) {
  std::vector<std::vector<u8>> models, textures;
  std::string why;
  ASSERT_TRUE(propgen::TrophyEntries(&models, &textures, &why)) << why;
  // The counts are fatal checks because the last loop indexes the textures up to kUISTrophyCount.
  ASSERT_EQ(models.size(), size_t(kUISTrophyCount));
  ASSERT_EQ(textures.size(), size_t(kUISTrophyCount));
  // A set ignores the order and repeats of materials, so just the names matter.
  std::set<std::string> names;
  for (const tmodel::Material& m : propgen::TrophyModel(1).Materials) names.insert(m.Name);
  EXPECT_EQ(names, (std::set<std::string>{"TrophyM", "TransM", "shadowM"}));
  for (u32 i = 0; i < kUISTrophyCount; ++i) EXPECT_FALSE(textures[i].empty()) << i;
}

}  // namespace
