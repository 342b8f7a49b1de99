// Car decals over a database and a decal file of the test's own: the rookie
// reads, the decal id list's row limit, the victory-lane stage's one car, the
// decal libraries a race can meet and the created cars' bakes.
#include <string>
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
#include "game/render/artc.h"
#include "game/render/carobj_local.h"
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
  // A decal file of the test's own as resource file 2.
  void DecalFile(const std::vector<std::vector<texfile::Texture>>& libraries) {
    std::vector<resfile::Entry> entries;
    std::string why;
    for (size_t i = 0; i < libraries.size(); ++i) {
      resfile::Entry e{"lib" + std::to_string(i), {}, 0};
      ASSERT_TRUE(texfile::BuildMaterialFile(libraries[i], {}, &e.Data, &why)) << why;
      entries.push_back(std::move(e));
    }
    resfile::Options o;
    o.HashType = 0;
    std::vector<u8> bytes;
    ASSERT_TRUE(resfile::Build(entries, o, bytes, &why)) << why;
    const std::string dir = TestTempFolder("cardecal");
    ASSERT_TRUE(resfile::WriteFile(dir + "/cardata.dat", bytes));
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

}  // namespace
