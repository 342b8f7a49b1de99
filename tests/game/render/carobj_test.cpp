// Car objects: decal slots, the marketing reel, the sorted list, part lists,
// blend scheduling, the decal cache and the rookie rules.
#include <cstring>
#include <vector>

#include "car_fixture.h"
#include "game/render/artc.h"
#include "game/render/carblend.h"
#include "game/render/carobj_local.h"
#include "game/render/trackshadow.h"
#include "game/world/bodydamage.h"
#include "game/world/carphys.h"
#include "platform/os.h"
#include "platform/ar.h"
#include "platform/interrupt.h"

namespace {

class CarObjTest : public CarRenderTest {
 protected:
  void SetUp() override {
    CarRenderTest::SetUp();
    _LLCarObj_RenderInfo = {};
    _LLCarObj_RenderInfo.iPool = -1;
    _LLCarObj_RenderInfo.bUp = 1;
    for (s32 i = 0; i < CAR_MAX; ++i) m_cars[i].pBodyDamage = &m_bd[i];
    std::memset(m_bd, 0, sizeof m_bd);
  }
  void TearDown() override {
    if (_LLCarObj_RenderInfo.iPool >= 0) ARTCReleasePool(_LLCarObj_RenderInfo.iPool);
    for (TMTexture_t* t : m_tex) ARTCFreeCopiedTexture(t);
    _LLCarObj_RenderInfo = {};
    _NumCarDecals = 0;
    GameSetGameMode(0);
    CarRenderTest::TearDown();
  }
  void Decals(std::vector<s16> ids) {
    _NumCarDecals = s32(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) _CarDecalResIDList[i] = ids[i];
    _LLCarObj_RenderInfo.iNumSlots = _NumCarDecals;
  }
  // A pool of n 64-byte decals, one per slot, slots 0..n-1.
  void Pool(s32 n) {
    LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
    r.iPool = ARTCCreatePool(64, u32(n), u32(n < 10 ? n : 10));
    ASSERT_GE(r.iPool, 0);
    for (s32 k = 0; k < n; ++k) {
      void* data = MemHAllocMem(MEM_HEAP_MAIN, 64, MEM_FLAG_ALIGN32, 0);
      std::memset(data, k, 64);
      TMTexture_t src{};
      TMTextureTexNew(&src, data, 8, 8, GX_TF_I8, 1, 64, nullptr);
      r.aSlots[k].iCacheIndex = ARTCAddTex(r.iPool, &src, nullptr, 0);
      r.aSlots[k].pLoTex = ARTCMakeCopyOfTexture(&src);
      m_tex.push_back(r.aSlots[k].pLoTex);
      r.aSlots[k].pLoTex = nullptr;
      MemFree(data);
    }
    r.iNumSlots = n;
  }
  // Waits until the transfer queue is empty and every completion has run
  // (a completion may start the next transfer).
  static void Settle() {
    do PlatDrainInterrupts();
    while (ARQPending());
  }
  CarBodyDamage_t m_bd[CAR_MAX];
  std::vector<TMTexture_t*> m_tex;
};

TEST_F(CarObjTest, SameDecalIdTwiceTakesTheNextFreeSlot) {
  Field(5);
  Decals({500, 500, 501, 502});
  const s16 paint[5] = {500, 500, 500, 501, 777};
  for (s32 i = 0; i < 5; ++i) m_cars[i].sPaintTexId = paint[i];
  CarObjLogicalRenderInit();
  EXPECT_EQ(m_cars[0].render.uPaletteSlot, 0u);
  EXPECT_EQ(m_cars[1].render.uPaletteSlot, 1u);
  EXPECT_EQ(m_cars[2].render.uPaletteSlot, CAROBJ_NO_SLOT);
  EXPECT_EQ(m_cars[3].render.uPaletteSlot, 2u);
  EXPECT_EQ(m_cars[4].render.uPaletteSlot, CAROBJ_NO_SLOT);
  // A car without a slot draws with the neutral set and has no palette row.
  EXPECT_EQ(_LLCarObjSlotOf(&m_cars[2]), &_LLCarObj_RenderInfo.NoSlot);
  EXPECT_EQ(_LLCarObjDriverClutOf(&m_cars[4]), nullptr);
  for (s32 i = 0; i < 5; ++i) {
    EXPECT_EQ(m_cars[i].render.uFlags, CAROBJ_VISIBLE | CAROBJ_BLEND | CAROBJ_REPAIR | CAROBJ_REBUILD);
    EXPECT_EQ(m_cars[i].render.afWheelSpin[1], 180.0f);
    EXPECT_EQ(m_cars[i].render.sQuadShadowTex, -1);
  }
  // A reset keeps the slots the others hold.
  CarObjReset();
  EXPECT_EQ(m_cars[1].render.uPaletteSlot, 1u);
  EXPECT_EQ(m_cars[2].render.uPaletteSlot, CAROBJ_NO_SLOT);
  EXPECT_EQ(CarObjGetNumRenderCars(), 5);
  CarObjLogicalRenderShutdown();
  EXPECT_EQ(m_cars[0].render.uFlags, 0u);
  EXPECT_EQ(CarObjGetNumRenderCars(), 0);
}

TEST_F(CarObjTest, MarketingReelGhostsComputerCarsHidesPaceCar) {
  Field(4, 1);
  CarInfo_t info[4] = {};
  for (s32 i = 0; i < 4; ++i) m_cars[i].pInfo = &info[i];
  info[3].iCarType = CAR_TYPE_PACE;
  // Car 1 is a human's from another machine: only local cars stay solid.
  m_cars[1].cPlayerIndex = 1;
  m_cars[1].iRemote = 1;
  GameSetGameMode(5);
  CarObjLogicalRenderInit();
  const u32 human = CAROBJ_VISIBLE | CAROBJ_FORCE_HILOD, ghost = human | CAROBJ_GHOST;
  const u32 mask = CAROBJ_VISIBLE | CAROBJ_FORCE_HILOD | CAROBJ_GHOST;
  EXPECT_EQ(m_cars[0].render.uFlags & mask, human);
  EXPECT_EQ(m_cars[1].render.uFlags & mask, ghost);
  EXPECT_EQ(m_cars[2].render.uFlags & mask, ghost);
  EXPECT_EQ(m_cars[3].render.uFlags & mask, u32(CAROBJ_FORCE_HILOD));
  EXPECT_FALSE(CarObjGetVisibility(&m_cars[3]));
}

TEST_F(CarObjTest, SortIsAscendingAndStableOnTies) {
  Field(6);
  const f32 cover[6] = {0.3f, 0.1f, 0.2f, 0.1f, 0.0f, 0.2f};
  for (s32 i = 0; i < 6; ++i) {
    m_cars[i].render.fMaxCoverage = cover[i];
    m_cars[i].render.uMaxVis = i == 4 ? 0 : 3;
  }
  m_cars[5].render.uFlags = CAROBJ_REBUILD;
  _LLCarObjSortCars();
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  ASSERT_EQ(r.iNumSorted, 5);
  const s32 want[5] = {1, 3, 2, 5, 0};
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(r.apSorted[i]->iCarIndex, want[i]);
  EXPECT_EQ(r.uFlags & 1u, 1u);
  // Next frame starts from this order: car 3 now ties car 2 and, inserted
  // first, stays ahead of it; car 0 goes out of view and loses its mark.
  m_cars[3].render.fMaxCoverage = 0.2f;
  m_cars[0].render.uMaxVis = 0;
  _LLCarObjSortCars();
  ASSERT_EQ(r.iNumSorted, 4);
  const s32 next[4] = {1, 3, 2, 5};
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(r.apSorted[i]->iCarIndex, next[i]);
  EXPECT_EQ(m_cars[0].render.uFlags & CAROBJ_SORTED, 0u);
  EXPECT_NE(m_cars[5].render.uFlags & CAROBJ_SORTED, 0u);
}

TEST_F(CarObjTest, PartListsFromZoneStates) {
  // The damaged variant is the model variant (the setup's damage-shape
  // index) + 1; the paint scheme's skin byte plays no part.
  Car_t& car = m_cars[0];
  CarInfo_t info{};
  info.uSkin = 7;
  car.pInfo = &info;
  CarSetup_t setup{};
  setup.uCarModel = 2;
  setup.uShapeIndex = 2;
  car.pSetup = &setup;
  m_bd[0].aiZoneState[1] = 1;  // broken
  m_bd[0].aiZoneState[4] = 2;  // gone
  car.render.uFlags = CAROBJ_REBUILD;
  _LLCarObjRebuildParts(&car);
  ASSERT_EQ(car.render.uNumBodyParts, 10);
  EXPECT_EQ(car.render.aBodyParts[1].cNode, 22);
  EXPECT_EQ(car.render.aBodyParts[1].cVariant, 3);
  EXPECT_EQ(car.render.aBodyParts[0].cVariant, 0);
  const s32 nodes[10] = {17, 22, 19, 24, 18, 21, 16, 15, 20, 23};
  for (s32 i = 0; i < 10; ++i) EXPECT_EQ(car.render.aBodyParts[i].cNode, nodes[i]);
  ASSERT_EQ(car.render.uNumOpenParts, 3);
  EXPECT_EQ(car.render.aOpenParts[0].cNode, 31);
  EXPECT_EQ(car.render.aOpenParts[2].cNode, 26);
  EXPECT_EQ(car.render.uFlags, u32(CAROBJ_DAMAGED));
  for (s32 z = 0; z < 11; ++z) EXPECT_EQ(CarObjMapDamageZoneToSGNode(&car, z), CarObj_ZoneToNode[z]);
  EXPECT_EQ(CarObjMapDamageZoneToSGNode(&car, 11), -1);
  // Shapes by model variant: 0-3 their own, an unset shape (4) the first.
  for (const auto& [shape, variant] : {std::pair{0u, 1}, {1u, 2}, {3u, 4}, {4u, 1}}) {
    setup.uShapeIndex = shape;
    car.render.uFlags = CAROBJ_REBUILD;
    _LLCarObjRebuildParts(&car);
    EXPECT_EQ(car.render.aBodyParts[1].cVariant, variant) << shape;
    EXPECT_EQ(car.render.aOpenParts[0].cVariant, 0) << shape;  // zone 3 intact
  }
}

TEST_F(CarObjTest, BlendSchedulingCapsComputerSynthesesAndDropsRepairedModels) {
  Field(6, 1);
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  LLCarBlendInit({nullptr, nullptr, 0}, false);
  for (s32 i = 0; i < 6; ++i) {
    m_cars[i].render.uFlags = CAROBJ_BLEND;
    ASSERT_TRUE(LLCarBlendAssign(&m_cars[i]));
    r.apSorted[i] = &m_cars[5 - i];
  }
  r.iNumSorted = 6;
  m_cars[5].render.uFlags |= CAROBJ_REPAIR;
  _LLCarObjBlendCars();
  // The player's car, then computer cars while at most two ran: three in all.
  EXPECT_EQ(m_cars[0].render.uFlags, u32(CAROBJ_DAMAGED));
  EXPECT_EQ(m_cars[5].render.uFlags, 0u);
  EXPECT_EQ(m_cars[5].render.pBlendModel, nullptr);
  EXPECT_EQ(m_cars[4].render.uFlags, u32(CAROBJ_DAMAGED));
  for (s32 i = 1; i <= 3; ++i) EXPECT_EQ(m_cars[i].render.uFlags, u32(CAROBJ_BLEND)) << i;
  // A pending repair of a computer car drops its model and flags.
  LLCarObjFullRepair(&m_cars[2]);
  EXPECT_EQ(r.uFlags & 2u, 2u);
  _LLCarObjBlendCars();
  EXPECT_EQ(m_cars[2].render.pBlendModel, nullptr);
  EXPECT_EQ(r.uFlags & 2u, 0u);
  LLCarBlendShutdown(false);
}

TEST_F(CarObjTest, TwelveCarsTenHighResolutionDecals) {
  Field(12);
  Pool(12);
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  for (s32 i = 0; i < 12; ++i) {
    m_cars[i].render.uPaletteSlot = u32(i);
    m_cars[i].render.uBestLod = 0;
    r.apSorted[i] = &m_cars[i];
  }
  r.iNumSorted = 12;
  for (int f = 0; f < 40; ++f) {
    _LLCarObjUpdateTexCache();
    Settle();
  }
  s32 hi = 0, lo = 0;
  for (s32 k = 0; k < 12; ++k) {
    if (r.aSlots[k].uDetail == 0) ++hi;
    if (r.aSlots[k].uDetail == 128) ++lo;
  }
  EXPECT_EQ(hi, 10);
  EXPECT_EQ(lo, 2);
  // The nearest cars (end of the list) earn the most: slots 0 and 1 lost.
  EXPECT_EQ(r.aSlots[0].uDetail, 128u);
  EXPECT_EQ(r.aSlots[11].uDetail, 0u);
  // Priority rule: decay 10, then (3 old + b + boost) / 4 with b = 10, 20, ...
  // and boost (5 - level) x 40, (boost + 10 n) x 4 for a featured car.
  ARTCResetPoolPriorities(r.iPool, 100);
  LLCarObjResetATexHiPri();
  LLCarObjAddATexHiPri(&m_cars[11]);
  m_cars[0].render.uBestLod = 3;
  _LLCarObjUpdateTexCache();
  EXPECT_EQ(ARTCGetTexPriority(r.iPool, 0), (3 * 90 + 10 + 2 * 40) / 4);
  EXPECT_EQ(ARTCGetTexPriority(r.iPool, 1), (3 * 90 + 20 + 5 * 40) / 4);
  EXPECT_EQ(ARTCGetTexPriority(r.iPool, 11), (3 * 90 + 120 + (5 * 40 + 10 * 12) * 4) / 4);
  Settle();
}

// The featured boost goes to the cameras' cars and to local humans' cars;
// a human's car from another machine earns only its level's share.
TEST_F(CarObjTest, DecalBoostForLocalHumansOnly) {
  Field(3, 1);
  Pool(3);
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  m_cars[1].cPlayerIndex = 1;
  m_cars[1].iRemote = 1;
  for (s32 i = 0; i < 3; ++i) {
    m_cars[i].render.uPaletteSlot = u32(i);
    m_cars[i].render.uBestLod = 2;
    r.apSorted[i] = &m_cars[i];
  }
  r.iNumSorted = 3;
  ARTCResetPoolPriorities(r.iPool, 100);
  LLCarObjResetATexHiPri();
  _LLCarObjUpdateTexCache();
  const s32 plain = 3 * 40, featured = (3 * 40 + 10 * 3) * 4;
  EXPECT_EQ(ARTCGetTexPriority(r.iPool, 0), (3 * 90 + 10 + featured) / 4);  // local
  EXPECT_EQ(ARTCGetTexPriority(r.iPool, 1), (3 * 90 + 20 + plain) / 4);     // remote
  EXPECT_EQ(ARTCGetTexPriority(r.iPool, 2), (3 * 90 + 30 + plain) / 4);     // computer
  Settle();
}

// Victory-lane frames update the winner alone: its transform, track-shadow
// parameters and part lists.
TEST_F(CarObjTest, VictoryLanePreSyncUpdatesTheWinnersShadow) {
  Field(3);
  TrackShadowInfo_t shadow{};
  TrackShadowInfoInit(&shadow);
  m_cars[2].pTrackShadow = &shadow;
  m_cars[2].render.sQuadShadowTex = 7;
  m_cars[2].render.sCurveShadowTex = 9;
  m_cars[2].render.uFlags = CAROBJ_REBUILD;
  _CarObj_pWinningCar = &m_cars[2];
  LLCarObjVicLanePreSyncSetup();
  _CarObj_pWinningCar = nullptr;
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  ASSERT_EQ(r.iNumSorted, 1);
  EXPECT_EQ(r.apSorted[0], &m_cars[2]);
  // No shadow under it on a track without shadows; the lists are rebuilt.
  EXPECT_EQ(m_cars[2].render.sQuadShadowTex, -1);
  EXPECT_EQ(m_cars[2].render.sCurveShadowTex, -1);
  EXPECT_EQ(m_cars[2].render.uFlags & CAROBJ_REBUILD, 0u);
  EXPECT_EQ(m_cars[2].render.uNumBodyParts, 11u);
  m_cars[2].pTrackShadow = nullptr;
}

TEST_F(CarObjTest, VictoryLaneCarGetsItsDecalOnceTransferred) {
  Field(12);
  Pool(12);  // decals 10 and 11 start in auxiliary RAM only
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  m_cars[11].render.uPaletteSlot = 11;
  r.apSorted[0] = &m_cars[11];
  r.iNumSorted = 1;
  ARQSetHold(true);
  _LLCarObjVicLaneUpdateTexCache();
  EXPECT_EQ(ARTCGetTexPriority(r.iPool, 11), 1000);
  EXPECT_EQ(ARTCGetTexPriority(r.iPool, 3), 0);
  EXPECT_EQ(r.aSlots[11].uDetail, 128u);
  ARQSetHold(false);
  Settle();
  _LLCarObjVicLaneUpdateTexCache();
  EXPECT_EQ(r.aSlots[11].uDetail, 0u);
}

TEST_F(CarObjTest, CreatedCarDetailFollowsLevelOnly) {
  Field(2);
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  Decals({-8, -1});
  for (s32 k = 0; k < 2; ++k) r.aSlots[k].iCacheIndex = -1;
  for (const u32 lod : {0u, 2u, 3u, 4u}) {
    for (s32 i = 0; i < 2; ++i) {
      m_cars[i].render.uPaletteSlot = u32(i);
      m_cars[i].render.uBestLod = lod;
      r.apSorted[i] = &m_cars[i];
    }
    r.iNumSorted = 2;
    _LLCarObjUpdateTexCache();
    for (s32 k = 0; k < 2; ++k) EXPECT_EQ(r.aSlots[k].uDetail, lod > 2 ? 128u : 0u) << lod;
  }
}

// The factory is stepped until it reports status 2 and once more; one that
// never does is given up on after 600 steps. Either way the car wears the
// template (nothing bakes a livery yet).
TEST_F(CarObjTest, BakeLoopStepsUntilDoneAndOnceMore) {
  static s32 steps = 0, doneAt = 0;
  struct Case {
    s32 doneAt;  // the step that first reports 2 (0: never)
    s32 calls;   // steps taken for one created car
  } const cases[] = {{1, 2}, {3, 4}, {600, 601}, {601, 600}, {0, 600}};
  for (const Case& c : cases) {
    steps = 0;
    doneAt = c.doneAt;
    CarObjSetBakeStep([] { return ++steps == doneAt ? s32(2) : s32(1); });
    const s16 decals[1] = {-6};
    _LLCarObjLoadCarDecals(decals, 1);
    CarObjSetBakeStep(nullptr);
    EXPECT_EQ(steps, c.calls) << c.doneAt;
    EXPECT_EQ(_LLCarObj_RenderInfo.aSlots[0].pLoTex, nullptr) << c.doneAt;
    EXPECT_EQ(_LLCarObj_RenderInfo.aSlots[0].iCacheIndex, -1) << c.doneAt;
  }
}

TEST_F(CarObjTest, BakeThatNeverFinishesGivesUpToTheTemplate) {
  static s32 steps = 0;
  steps = 0;
  CarObjSetBakeStep([] { return ++steps, s32(1); });  // never status 2
  const s16 decals[3] = {-8, -1, -300};
  _LLCarObjLoadCarDecals(decals, 3);
  CarObjSetBakeStep(nullptr);
  // Two created cars wait their bounded turn; entry -1 is no decal at all.
  EXPECT_EQ(steps, 2 * CAROBJ_BAKE_STEPS);
  LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  EXPECT_EQ(r.iNumSlots, 3);
  for (s32 k = 0; k < 3; ++k) {
    EXPECT_EQ(r.aSlots[k].iCacheIndex, -1);
    EXPECT_EQ(r.aSlots[k].pLoTex, nullptr);
  }
  EXPECT_EQ(r.iPool, -1);
}

TEST_F(CarObjTest, RookieStripeRules) {
  struct Case {
    CarObjRookieFacts_t f;
    bool lightning, quick, firstYear, stripe;
  } const cases[] = {
      {{4, -1, 2, 2025, 2025}, true, true, true, false},   // 1: production car
      {{0, -1, 2, 1999, 2025}, false, false, false, true}, // 2: status 2
      {{0, 0, -1, 1999, 2025}, false, false, false, true}, // 2: status -1
      {{0, -1, 0, 2025, 2025}, false, true, true, false},  // 3: computer car outside lightning
      {{0, -2, 0, 2025, 2025}, true, false, false, true},  // 3 then 5
      {{0, 1, 0, 2025, 2025}, false, false, false, false}, // 4: no group
      {{0, 1, 0, 2025, 2025}, false, true, false, true},   // 4: quick race
      {{0, 1, 0, 2025, 2025}, false, false, true, true},   // 4: first season year
      {{0, 1, 0, 2024, 2025}, true, true, true, false},    // 5: other year
  };
  for (const Case& c : cases)
    EXPECT_EQ(CarObjRookieStripeRule(c.f, c.lightning, c.quick, c.firstYear), c.stripe)
        << c.f.iCarType << " " << c.f.iPlayerIndex << " " << c.f.iDriverStatus << " " << c.f.iRookieYear;
}

TEST_F(CarObjTest, SeriesRenderOptions) {
  struct Case {
    s32 series, model;
    u32 body0, body4, under0, uni, tire, bits;
  } const cases[] = {
      {0, 0, 387, 383, 390, 457, 460, CAROBJ_OPT_UNDERSIDE},
      {1, 2, 387, 383, 390, 457, 460, CAROBJ_OPT_UNDERSIDE},
      {2, 4, 398, 402, 403, 471, 472, CAROBJ_OPT_UNDERSIDE},
      {3, 8, 407, 411, 412, 473, 474, CAROBJ_OPT_UNDERSIDE | CAROBJ_OPT_MATTE | CAROBJ_OPT_NOCULL_OPEN},
      {4, 10, 422, 424, 0, 477, 460, CAROBJ_OPT_MATTE},
      {4, 16, 452, 454, 0, 483, 460, CAROBJ_OPT_MATTE},
      {4, 3, 417, 419, 0, 475, 460, CAROBJ_OPT_MATTE},
  };
  for (const Case& c : cases) {
    const SeriesRenderOpts_t o = CarObjSeriesRenderOpts(c.series, c.model);
    EXPECT_EQ(o.auBody[0], c.body0) << c.series << " " << c.model;
    EXPECT_EQ(o.auBody[4], c.body4);
    EXPECT_EQ(o.auUnderside[0], c.under0);
    EXPECT_EQ(o.uUniversalTex, c.uni);
    EXPECT_EQ(o.uTireMarkTex, c.tire);
    EXPECT_EQ(o.uOptions, c.bits);
  }
  EXPECT_EQ(CarObjSeriesRenderOpts(4, 12).auBody[1], 432u);  // LOD 0 and 1 share a model
}

}  // namespace
