// Car decals over a database and a decal file of the test's own: the rookie
// reads, the decal id list's row limit, the victory-lane stage's one car, the
// decal libraries a race can meet and the created cars' bakes.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "car_fixture.h"
#include "cargen/cargen.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racestate_local.h"
#include "game/render/artc.h"
#include "ui/customcar/bakeable.h"
#include "game/render/carlights.h"
#include "game/render/carobj_local.h"
#include "game/render/carxform.h"
#include "game/render/pacelights.h"
#include "game/render/victorylane.h"
#include "platform/dvd.h"
#include "resfile/resfile.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "texfile/texfile.h"

namespace {

class CarDecalTest : public CarRenderTest {
 protected:
  void SetUp() override {
    CarRenderTest::SetUp();
    _LLCarObj_RenderInfo = {};
    _LLCarObj_RenderInfo.iPool = -1;
    _LLCarObj_RenderInfo.bUp = 1;
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    m_db = true;
  }
  void TearDown() override {
    if (m_files) {
      ResManCloseResource(2);
      ResShutdown();
      TestFlowLeftoversDown();
    }
    for (s32 k = 0; k < CAROBJ_MAX_CARS; ++k) {
      ARTCFreeCopiedTexture(_LLCarObj_RenderInfo.aSlots[k].pLoTex);
      ARTCFreeCopiedClut(_LLCarObj_RenderInfo.aSlots[k].pLoClut);
    }
    if (_LLCarObj_RenderInfo.iPool >= 0) ARTCReleasePool(_LLCarObj_RenderInfo.iPool);
    _LLCarObj_RenderInfo = {};
    _NumCarDecals = 0;
    if (m_flow) flowManager.Shutdown();
    if (m_db) {
      QDbSQLShutdown();
      QDbShutdown();
      QDbExtShutdown();
      MemShutdownHeap(MEM_HEAP_DB);
    }
    CarRenderTest::TearDown();
  }
  // Drivers: car c has driver status, rookie year and texture 10 + c; the
  // texture's scheme year and rookie index come from the rows given.
  struct Driver {
    s32 player, status, rookieYear, carType, texYear, rookieIndex;
  };
  static std::string Source(const std::vector<Driver>& drivers, s32 extraRows = 0) {
    std::string pmrc, srac, ksrc, kskr;
    const s32 n = s32(drivers.size()) + extraRows;
    for (s32 c = 0; c < n; ++c) {
      const Driver d = c < s32(drivers.size()) ? drivers[size_t(c)] : Driver{-1, 0, 0, 0, 2000, -1};
      const std::string id = std::to_string(c), tex = std::to_string(10 + c);
      pmrc += "row " + id + " " + std::to_string(100 + c) + " " + std::to_string(d.player) + " 0 " +
              std::to_string(d.status) + " " + std::to_string(d.rookieYear) + "\n";
      srac += "row " + id + " " + std::to_string(d.carType) + "\n";
      ksrc += "row " + id + " 0 " + std::to_string(d.texYear) + " " + tex + "\n";
      if (d.rookieIndex >= 0) kskr += "row " + tex + " " + std::to_string(d.rookieIndex) + "\n";
    }
    return "table PMRC 64\ncol DIRC uint 16\ncol DIRD int 32\ncol DILP int 8\ncol NTSC uint 8\ncol TTSD int 8\n"
           "col RYKR int 16\n" + pmrc + "table SRAC 64\ncol DIRC uint 16\ncol PYTC uint 8\n" + srac +
           "table KSRC 64\ncol DIRC uint 16\ncol NXTC uint 8\ncol YKSC uint 16\ncol DITC uint 16\n" + ksrc +
           "table KSKR 16\ncol DITC uint 16\ncol XDNR int 16\n" + kskr;
  }
  void StartGroup(s32 group, s32 stage) {
    if (!flowManager.IsInitialized()) {
      flowManager.Init();
      m_flow = true;
    }
    if (FlowGroupC* g = flowManager.GetGroup(group)) g->Start(stage);
  }
  // A resource file of texture libraries at the ids given (the others empty).
  static void LibraryFile(const std::string& path, const std::vector<std::pair<u32, std::vector<texfile::Texture>>>& libs) {
    u32 n = 0;
    for (const auto& [id, lib] : libs) n = std::max(n, id + 1);
    std::vector<resfile::Entry> entries(n);
    std::string why;
    for (u32 i = 0; i < n; ++i) entries[i].Label = "e" + std::to_string(i);
    for (const auto& [id, lib] : libs) ASSERT_TRUE(texfile::BuildMaterialFile(lib, {}, &entries[id].Data, &why)) << why;
    resfile::Options o;
    o.HashType = 0;
    std::vector<u8> bytes;
    ASSERT_TRUE(resfile::Build(entries, o, bytes, &why)) << why;
    ASSERT_TRUE(resfile::WriteFile(path, bytes));
  }
  // A decal file of the test's own as resource file 2 (and, when given, the
  // banner template's car-parts file beside it, not opened).
  void DecalFile(const std::vector<std::vector<texfile::Texture>>& libraries,
                 std::vector<std::pair<u32, std::vector<texfile::Texture>>> more = {},
                 const std::vector<texfile::Texture>& banner = {}) {
    for (size_t i = 0; i < libraries.size(); ++i) more.emplace_back(u32(i), libraries[i]);
    const std::string dir = TestTempFolder("cardecal");
    LibraryFile(dir + "/cardata.dat", more);
    if (!banner.empty()) LibraryFile(dir + "/carparts.dat", {{CAROBJ_BANNER_TEMPLATE, banner}});
    PlatDvdSetRoot(dir.c_str());
    ASSERT_EQ(TestFilesUp(16), 0u);
    ResInit(8);
    ResManInit();
    ResManOpenResource(2, "cardata.dat");
    ASSERT_NE(ResManGetResource(2), nullptr);
    m_files = true;
  }
  static texfile::Texture Tex(const char* name, u32 w, u32 h) {
    texfile::Texture t;
    t.Name = name;
    cargen::Scheme s;
    s.TexId = 5, s.Number = 12;
    t.Pixels = cargen::LiveryImage(s, w, h);
    t.Format = 9;  // C8
    return t;
  }
  bool m_db = false, m_flow = false, m_files = false;
};

TEST_F(CarDecalTest, RookieStripeFromTheDatabase) {
  // Rules in order: 1 car type 4; 2 status 2 or -1; 3 a computer car only in
  // a lightning challenge; 4 a player's car only in a quick race, a lightning
  // challenge or a season's first year; 5 the rookie year is the texture's.
  const std::vector<Driver> drivers = {
      {-1, 2, 2001, 4, 2001, 0},   // 0: car type 4
      {-1, 2, 1990, 0, 2001, 1},   // 1: status 2
      {0, -1, 1990, 0, 2001, 2},   // 2: status -1
      {-1, 0, 2001, 0, 2001, 3},   // 3: computer car, no lightning group
      {1, 0, 2001, 0, 2001, 4},    // 4: player's car, no group
      {1, 0, 2000, 0, 2001, -1},   // 5: player's car, other year
  };
  ASSERT_TRUE(TestDbLoadSource(Source(drivers)));
  auto stripes = [&] {
    std::string out;
    for (s32 c = 0; c < s32(drivers.size()); ++c) out += CarObjShouldCarHaveRookieStripe(c, 10 + c) ? '1' : '0';
    return out;
  };
  EXPECT_EQ(stripes(), "011000");
  StartGroup(FG_QUICK_RACE, FS_QUICKRACE_RACE_SETUP);
  EXPECT_EQ(stripes(), "011010");  // rule 4 lets the player's car through; rule 5 decides
  StartGroup(FG_LIGHTNING, FS_LIGHTNING_SCENARIO_SETUP);
  EXPECT_EQ(stripes(), "011110");  // and rule 3 the computer car
  // A car the database does not know wears none.
  EXPECT_FALSE(CarObjShouldCarHaveRookieStripe(40, 10));
  // The striped copy is 484 + the texture's rookie index; no index, no copy.
  EXPECT_EQ(CarObjConvertTexIDToRookieStripeTexID(12), 484 + 2);
  EXPECT_EQ(CarObjConvertTexIDToRookieStripeTexID(14), 484 + 4);
  EXPECT_EQ(CarObjConvertTexIDToRookieStripeTexID(15), 15);
  EXPECT_EQ(CarObjConvertTexIDToRookieStripeTexID(700), 700);
}

TEST_F(CarDecalTest, FortyFifthRowHasNoDecalSlot) {
  // 46 drivers, car 1 a rookie with a striped copy: the list keeps 44 rows
  // in database order and takes the striped id.
  std::vector<Driver> drivers = {{-1, 0, 0, 0, 2000, -1}, {-1, 2, 0, 0, 2000, 7}};
  ASSERT_TRUE(TestDbLoadSource(Source(drivers, 44)));
  _GetCarDecalsFromDB();
  ASSERT_EQ(_NumCarDecals, CAROBJ_MAX_CARS);
  EXPECT_EQ(_CarDecalResIDList[0], 10);
  EXPECT_EQ(_CarDecalResIDList[1], 484 + 7);
  EXPECT_EQ(_CarDecalResIDList[43], 10 + 43);
}

TEST_F(CarDecalTest, VictoryLaneStageHandlesOneCar) {
  Field(5);
  StartGroup(FG_RACE, FS_RACE_VICTORYLANE);
  CarObjLogicalRenderInit();
  // The winning car alone is handled (none is set up yet): no other car is touched.
  EXPECT_EQ(CarObjGetNumRenderCars(), 1);
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(m_cars[i].render.uFlags, 0u) << i;
  CarObjLogicalRenderShutdown();
  EXPECT_EQ(CarObjGetNumRenderCars(), 0);
  // Any other stage of the race group handles the field.
  StartGroup(FG_RACE, FS_RACE_VICTORYLANE - 1);
  CarObjLogicalRenderInit();
  EXPECT_EQ(CarObjGetNumRenderCars(), 5);
  EXPECT_EQ(m_cars[4].render.uFlags & CAROBJ_VISIBLE, u32(CAROBJ_VISIBLE));
  CarObjLogicalRenderShutdown();
}

// Production series: the car lights are made for the race and for the
// victory lane's winner alike, and go with the shutdown; other series have
// none. The pace car's lights are set up (dark) at its init and every reset.
TEST_F(CarDecalTest, ProductionLightsInEveryStageAndPaceLightsAtEveryInit) {
  Field(5);
  CarInfo_t info[5] = {};
  for (s32 i = 0; i < 5; ++i) m_cars[i].pInfo = &info[i];
  info[4].iCarType = CAR_TYPE_PACE;
  const s32 savedSeries = _gmData.series;
  for (const s32 series : {4, 0}) {
    _gmData.series = series;
    ASSERT_EQ(GameGetActiveSeries(), series);
    for (const s32 stage : {s32(FS_RACE_VICTORYLANE), s32(FS_RACE_VICTORYLANE - 1)}) {
      StartGroup(FG_RACE, stage);
      PaceCarTurnOnLights();
      CarObjLogicalRenderInit();
      EXPECT_EQ(CarLightsC::s_pInstance != nullptr, series == 4) << series << " " << stage;
      // The victory lane handles no pace car: its bar stays as it was.
      EXPECT_EQ(PaceLightsAreOn(), stage == FS_RACE_VICTORYLANE ? 1 : 0) << stage;
      if (stage != FS_RACE_VICTORYLANE) {
        PaceCarTurnOnLights();
        CarObjReset();
        EXPECT_EQ(PaceLightsAreOn(), 0);
      }
      CarObjLogicalRenderShutdown();
      EXPECT_EQ(CarLightsC::s_pInstance, nullptr);
    }
  }
  _gmData.series = savedSeries;
  PaceLightsShutdown();
}

// The scroll interval stored is twice the database's value, which is at
// least 5; without the table the least.
TEST_F(CarDecalTest, EnvScrollIntervalFromTheDatabase) {
  struct Case {
    const char* row;  // nullptr: no table
    u32 stored;
  } const cases[] = {{nullptr, 10}, {"0", 10}, {"4", 10}, {"5", 10}, {"6", 12}, {"9", 18}, {"255", 510}};
  for (const Case& c : cases) {
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    const std::string src = std::string("table XTRA 1\ncol DIRC uint 16\nrow 1\n") +
                            (c.row ? std::string("table CSVE 1\ncol TNIS uint 8\nrow ") + c.row + "\n" : "");
    ASSERT_TRUE(TestDbLoadSource(src));
    EXPECT_EQ(CarObjReadEnvScrollIntervals(), c.stored) << (c.row ? c.row : "none");
  }
  // Set up with the race: 15,840 ft with 9 (n = 18): k = floor(15840 / 6 / 18) = 146, S = 15840 / (147 x 18).
  EXPECT_NEAR(LLCarXformScrollSegment(15840.0f, 18), 15840.0f / (147.0f * 18.0f), 1e-3f);
}

// In the victory lane the list holds the shown driver's car alone, found by
// the keys the ceremony gives (player slot and driver id).
TEST_F(CarDecalTest, VictoryLaneListHoldsTheShownDriverAlone) {
  const std::vector<Driver> drivers = {{-1, 0, 0, 0, 2000, -1}, {0, 0, 0, 0, 2000, -1}, {-1, 0, 0, 0, 2000, -1}};
  ASSERT_TRUE(TestDbLoadSource(Source(drivers)));
  _rsInit = 1;
  RSSetFlowStageQuery([] { return int(FS_RACE_VICTORYLANE); });
  struct Case {
    s32 player, driver;
    std::vector<s16> list;
  } const cases[] = {{-1, 102, {12}}, {0, 101, {11}}, {0, 102, {}}, {-2, -1, {}}};
  // The ceremony shows player 0's car: its slot and driver are the keys
  // (-2: no car shown, the keys 255 and -1).
  CarInfo_t info{};
  for (const Case& c : cases) {
    info.iDriverId = c.driver;
    m_cars[0].pInfo = &info;
    m_cars[0].cPlayerIndex = s8(c.player);
    gPlayerCars[0] = c.player == -2 ? nullptr : &m_cars[0];
    VictoryLaneForceScene(0);
    _GetCarDecalsFromDB();
    EXPECT_EQ(std::vector<s16>(_CarDecalResIDList, _CarDecalResIDList + _NumCarDecals), c.list) << c.driver;
  }
  VictoryLaneResetCanPlay();
  gPlayerCars[0] = nullptr;
  m_cars[0].pInfo = nullptr;
  // Any other stage: the race's field.
  RSSetFlowStageQuery([] { return int(FS_RACE_VICTORYLANE - 1); });
  _GetCarDecalsFromDB();
  EXPECT_EQ(_NumCarDecals, 3);
  RSSetFlowStageQuery(nullptr);
  _rsInit = 0;
}

TEST_F(CarDecalTest, DecalLibrariesAndCreatedCars) {
  DecalFile({
      {Tex("DECALHI", 128, 64), Tex("DECALLO", 32, 16)},  // 0: both forms
      {Tex("DECALHI", 128, 64)},                          // 1: no low form
      {Tex("DECALLO", 32, 16)},                           // 2: no high form
      {Tex("DECALHI", 256, 128), Tex("DECALLO", 32, 16)}, // 3: high form larger than the pool entry
      {Tex("OTHER", 16, 16)},                             // 4: neither
  });
  static s32 steps = 0;
  steps = 0;
  CarObjSetBakeStep([] { return ++steps, s32(1); });  // never done
  // Five created cars (car ids 1-5) among the libraries, and an id past the file.
  const s16 decals[11] = {0, -2, 1, -3, 2, -4, 3, -5, 4, -6, 40};
  _LLCarObjLoadCarDecals(decals, 11);
  CarObjSetBakeStep(nullptr);
  // Four created cars wait their bounded turn; the fifth wears the template at once.
  EXPECT_EQ(steps, CAROBJ_MAX_CREATED * CAROBJ_BAKE_STEPS);
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  ASSERT_GE(r.iPool, 0);
  struct Case {
    s32 slot;
    bool pooled;
    u32 loWidth;  // 0: no low copy (the template)
  } const cases[] = {
      {0, true, 32}, {2, true, 128}, {4, false, 32}, {6, false, 32}, {8, false, 0},
      {1, false, 0}, {3, false, 0},  {9, false, 0},  {10, false, 0},
  };
  for (const Case& c : cases) {
    const CarObjDecalSlot_t& s = r.aSlots[c.slot];
    EXPECT_EQ(s.iCacheIndex >= 0, c.pooled) << c.slot;
    EXPECT_EQ(s.pLoTex ? s.pLoTex->uWidth : 0u, c.loWidth) << c.slot;
  }
}

// Created cars wear copies of the decal and banner templates, each in a
// buffer of its own that a bake would patch; the bake service is asked for
// each car in turn and, when it bakes nothing, the copies stay.
TEST_F(CarDecalTest, CreatedCarsWearTemplateCopiesTheBakeWouldPatch) {
  DecalFile({{Tex("DECALHI", 128, 64), Tex("DECALLO", 32, 16)}},
            {{CAROBJ_DECAL_TEMPLATE, {Tex("DECALHI", 64, 32)}}}, {Tex("PITBNR", 32, 16)});
  const s16 decals[4] = {0, ~s16(5), ~s16(7), 0};
  testing::internal::CaptureStderr();
  _LLCarObjLoadCarDecals(decals, 4);
  testing::internal::GetCapturedStderr();
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  // No local player owns cars 5 and 7: the bakes run to their end, bake
  // nothing, and the service is down again afterwards.
  EXPECT_EQ(BakingFactoryC::GetInstance(), nullptr);
  EXPECT_EQ(BakeableCarC::AllInit(), 0);
  EXPECT_EQ(BakeableCarC::GetMode(), s32(BAKEMODE_NONE));
  // Slots 1 and 2 are the created cars: no cache entry, no low copy; their
  // own libraries hold the template's livery, their banners the banner's.
  for (s32 k : {1, 2}) {
    const CarObjDecalSlot_t& slot = r.aSlots[k];
    ASSERT_EQ(slot.uCustom, u32(k)) << k;
    EXPECT_EQ(slot.iCacheIndex, -1);
    EXPECT_EQ(slot.pLoTex, nullptr);
    const CarObjCustomCar_t& c = r.aCustom[k - 1];
    EXPECT_EQ(c.iCarId, k == 1 ? 5 : 7);
    TMTexture_t* decal = TMTexLibGetTexture(const_cast<TMTexLib_t*>(&c.DecalLib), "DECALHI");
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->uWidth, 64u);
    // The texels live in the car's own buffer, not in the loaded resource.
    const u8* texels = static_cast<const u8*>(TMTextureGetRawTexData(decal, nullptr, nullptr, nullptr));
    const u8* buf = static_cast<const u8*>(c.pDecal);
    EXPECT_TRUE(texels >= buf && texels < buf + c.uDecalSize);
    ASSERT_NE(LLCarObjGetCustomBnrTex(c.iCarId), nullptr);
    EXPECT_EQ(LLCarObjGetCustomBnrTex(c.iCarId)->uWidth, 32u);
    EXPECT_EQ(_LLCarObj_CustomPitBnrs[k].iCarId, c.iCarId);
  }
  EXPECT_EQ(r.aSlots[0].uCustom, 0u);
  EXPECT_EQ(r.aSlots[3].uCustom, 0u);
  EXPECT_GE(r.aSlots[3].iCacheIndex, 0);
  EXPECT_EQ(LLCarObjGetCustomBnrTex(0), nullptr);
  EXPECT_EQ(LLCarObjGetCustomBnrTex(6), nullptr);
  // The templates went back; the car-parts file opened for the banner is closed again.
  EXPECT_FALSE(ResIsLoaded(ResManGetResource(2), CAROBJ_DECAL_TEMPLATE));
  EXPECT_TRUE(!ResManGetResource(0) || ResGetOpenCount(ResManGetResource(0)) == 0);
  // The bake's targets leave a file as it was when nothing is baked; only a
  // created car of the database would bake.
  CarObjCustomCar_t& first = r.aCustom[0];
  std::vector<u8> before(static_cast<u8*>(first.pDecal), static_cast<u8*>(first.pDecal) + first.uDecalSize);
  auto* hdr = static_cast<TexMatTypeHdr_t*>(first.pDecal);
  EXPECT_EQ(LLCarObjCustomBuildDecal(5, hdr, first.uDecalSize), hdr);
  EXPECT_EQ(LLCarObjCustomBuildPitBnr(5, hdr, first.uDecalSize), hdr);
  EXPECT_EQ(LLCarObjCustomBuildDecal(5, nullptr, 0), nullptr);
  EXPECT_EQ(std::vector<u8>(static_cast<u8*>(first.pDecal), static_cast<u8*>(first.pDecal) + first.uDecalSize), before);
  void* buf = LLCarObjCustomAllocateDecal(100);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buf) % 32, 0u);
  MemFree(buf);
  EXPECT_EQ(LLCarObjCustomAllocateDecal(0), nullptr);

  // The victory lane keeps the winner's slot (a created car's) as slot 0
  // with its banner; the other created car's buffers and banner go.
  Car_t& win = m_cars[0];
  win.render.uPaletteSlot = 2;
  LLCarObjVicLanePreShutdown(&win);
  EXPECT_EQ(win.render.uPaletteSlot, 0u);
  EXPECT_EQ(r.iNumSlots, 1);
  EXPECT_EQ(r.aSlots[0].uCustom, 2u);
  EXPECT_EQ(_LLCarObj_CustomPitBnrs[0].iCarId, 7);
  EXPECT_EQ(LLCarObjGetCustomBnrTex(7), _LLCarObj_CustomPitBnrs[0].pTex);
  EXPECT_EQ(LLCarObjGetCustomBnrTex(5), nullptr);
  EXPECT_EQ(r.aCustom[0].pDecal, nullptr);
  EXPECT_EQ(r.aCustom[0].iCarId, -1);
  for (CarObjCustomCar_t& c : r.aCustom) _LLCarObjFreeCustomCar(c);
  // Freeing the winner's car takes its banner entry with it: no later pit
  // row may show a texture that is gone.
  EXPECT_EQ(LLCarObjGetCustomBnrTex(7), nullptr);
  EXPECT_EQ(_LLCarObj_CustomPitBnrs[0].iCarId, -1);
}

}  // namespace
