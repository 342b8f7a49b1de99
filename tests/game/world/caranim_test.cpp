// Hanging damaged parts: the per-model table, activation and its pools,
// the swing, kicks, ground scrapes and detachment into a flying part.
#include <cmath>
#include <cstring>
#include <map>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "damage_fixture.h"
#include "game/world/caranim.h"
#include "platform/gx_backend.h"
#include "ptrack_fixture.h"
#include "tmodel/tmodel.h"

namespace {
void RoutePartEvents(_VeltraEvent_t* e) {
  if (e->type == EQ_FlyingPart) HandleRaceEventFlyingPart(e);
  else if (e->type == EQ_DebrisPart) HandleRaceEventDebrisPart(e);
}

class CarAnimTest : public DamageTest {
 protected:
  void SetUp() override {
    DamageTest::SetUp();
    EQSetDispatchFunc(RoutePartEvents);
    FPInitFlyingParts();
    _CarInit = 1;  // the records are live: clearing parts restores their zones
  }
  void TearDown() override {
    _CarInit = 0;
    FPDestroyFlyingParts();
    DamageTest::TearDown();
  }
  // Activates the part of a row on car i by the row's centre.
  static CarAnimHIDPInfo_t* Hang(s32 i, s32 row) {
    const CarOffsetInfo_t& r = _CarOffset[row];
    const Vec3_t at = {r.centre[0], r.centre[1], r.centre[2]};
    return CarAnimTryActivateHIDPByColPt(&cars[i], &at);
  }
  // Car i moving forward with momentum squared m.
  static void Speed(s32 i, f32 m) {
    Place(i, f32(i) * 20.0f, 0.0f, 0.0f, 0.0f, 0.0f, std::sqrt(m) / kMass * 60.0f);
  }
};

// ---- [SECTION] Table and activation ---------------------------------------------------------------
TEST_F(CarAnimTest, RowsByModelGroupAndZone) {
  EXPECT_EQ(CarOffsetGetInfo(0, 3), &_CarOffset[0]);
  EXPECT_EQ(CarOffsetGetInfo(4, 7), &_CarOffset[17]);
  EXPECT_EQ(CarOffsetGetInfo(3, 3), nullptr);
  EXPECT_EQ(CarOffsetGetInfoByDamageZone(2, 4), &_CarOffset[11]);
  EXPECT_EQ(CarOffsetGetInfoByDamageZone(0, 8), nullptr);  // by contact point only
  // A model without rows never gets a part.
  MakeDamageCars(1, {3});
  const Vec3_t nose = {0.0f, 8.0f, 1.2f};
  EXPECT_EQ(CarAnimTryActivateHIDPByColPt(&cars[0], &nose), nullptr);
  EXPECT_FALSE(CarAnimCarHasHIDPs(&cars[0]));
}

TEST_F(CarAnimTest, APartStartsHangingByItsZoneOrTheNearestCentre) {
  MakeDamageCars(1);
  CarAnimHIDPInfo_t* hood = BDHandleHIDPStateChangesByZone(&cars[0], 9);
  ASSERT_NE(hood, nullptr);
  EXPECT_EQ(hood->pInfo, &_CarOffset[2]);
  EXPECT_EQ(Zone(0, 9), 76);
  EXPECT_EQ(cars[0].pBodyDamage->uHangingZones, 1u << 9);
  EXPECT_EQ(cars[0].pBodyDamage->aiZoneState[9], 1);  // hanging: broken, not gone
  EXPECT_EQ(CarAnimGetHIDPFromBDZone(&cars[0], 9), hood);
  EXPECT_EQ(CarAnimGetHIDPInfo(&cars[0], 5), hood);
  // A point far from every centre takes none; the nose's grill (row 0) is
  // picked by its contact point; the hood's centre then finds the nearest
  // group still free (row 1, 5.5 ft away).
  const Vec3_t far = {0.0f, 0.0f, 20.0f};
  EXPECT_EQ(CarAnimTryActivateHIDPByColPt(&cars[0], &far), nullptr);
  const Vec3_t nose = {-1.0f, 8.0f, 1.2f};
  CarAnimHIDPInfo_t* grill = CarAnimTryActivateHIDPByColPt(&cars[0], &nose);
  ASSERT_NE(grill, nullptr);
  EXPECT_EQ(grill->pInfo, &_CarOffset[0]);
  CarAnimHIDPInfo_t* side = BDHandleHIDPStateChangesByZone(&cars[0], 9);
  ASSERT_NE(side, nullptr);
  EXPECT_EQ(side->pInfo, &_CarOffset[1]);
  EXPECT_TRUE(CarAnimCarShouldDrawTrunkDetails(&cars[0]) == 0);
  // Cleared: zones back to intact, masks empty.
  CarAnimClearOneCar(&cars[0]);
  EXPECT_FALSE(CarAnimCarHasHIDPs(&cars[0]));
  EXPECT_EQ(cars[0].pBodyDamage->aiZoneState[9], 0);
  EXPECT_EQ(cars[0].pBodyDamage->uHangingZones, 0u);
}

TEST_F(CarAnimTest, PoolLimitsTenSharedAndFivePerPlayer) {
  MakeDamageCars(6, {0, 1, 2, 4, 0, 1});
  MakeHuman(0);
  // Computer cars 1..5 share ten parts.
  s32 taken = 0;
  for (s32 i = 1; i < 6; ++i)
    for (s32 row = 0; row < CAR_OFFSET_ROWS; ++row)
      if (_CarOffset[row].carModel == s32(cars[i].pSetup->uCarModel) && Hang(i, row)) ++taken;
  EXPECT_EQ(taken, 10);
  EXPECT_EQ(_CarAnim_Def.numAI, 10);
  // The player's own five.
  s32 mine = 0;
  for (s32 row = 0; row < 5; ++row) mine += Hang(0, row) != nullptr;
  EXPECT_EQ(mine, 5);
  _CarAnim_Def.numHuman[0] = 5;
  CarAnimClearOneCar(&cars[0]);
  EXPECT_EQ(_CarAnim_Def.numHuman[0], 0);
  // A cleared computer car gives its slots back, the others move down.
  const s32 before = _CarAnim_Def.numAI;
  CarAnimClearOneCar(&cars[1]);
  EXPECT_LT(_CarAnim_Def.numAI, before);
  for (s32 k = 0; k < _CarAnim_Def.numAI; ++k) EXPECT_NE(_CarAnim_Def.ai[k].pCar, &cars[1]);
}

// ---- [SECTION] Swing, kicks and detachment ------------------------------------------------------
TEST_F(CarAnimTest, TheSwingStaysWithinTheLimitsAndCoversThem) {
  MakeDamageCars(1);
  Speed(0, 280000.0f);
  CarAnimHIDPInfo_t* p = Hang(0, 1);  // y limits -8.61 .. 4.75, amplitude 1.0
  ASSERT_NE(p, nullptr);
  f32 lo = 1e9f, hi = -1e9f;
  for (int k = 0; k < 400; ++k) {
    CarAnimUpdate();
    lo = std::fmin(lo, p->angles[1]);
    hi = std::fmax(hi, p->angles[1]);
    ASSERT_GE(p->angles[1], -8.61f);
    ASSERT_LE(p->angles[1], 4.75f);
    EXPECT_EQ(p->angles[0], 0.0f);
  }
  EXPECT_LT(lo, -6.0f);
  EXPECT_GT(hi, 2.0f);
  // Standing still the amplitude ramp is 0: the part hangs in the middle.
  Speed(0, 0.0f);
  CarAnimUpdate();
  EXPECT_NEAR(p->angles[1], (-8.61f + 4.75f) * 0.5f, 1e-4f);
}

TEST_F(CarAnimTest, KicksOnlyAboutZWhichTheZeroLimitsClampAway) {
  MakeDamageCars(1);
  Speed(0, 200000.0f);
  CarAnimHIDPInfo_t* p = Hang(0, 3);  // z kicks 100..150
  ASSERT_NE(p, nullptr);
  bool kicked = false;
  for (int k = 0; k < 1000; ++k) {
    CarAnimUpdate();
    kicked |= p->lastKick[2] > 0.0f || p->kickAmplitude[2] > 0.0f;
    EXPECT_EQ(p->kickAmplitude[0], 0.0f);
    EXPECT_EQ(p->kickAmplitude[1], 0.0f);
  }
  EXPECT_TRUE(kicked);
}

TEST_F(CarAnimTest, APartComesOffAfterTheComputedNumberOfUpdates) {
  MakeDamageCars(1);
  Speed(0, 280000.0f);  // full amplitude ramp
  CarAnimHIDPInfo_t* hood = Hang(0, 2);  // zone 9, rate 0.0004
  ASSERT_NE(hood, nullptr);
  int expected = 0;
  for (f32 progress = 0.0f; progress < 1.0f; ++expected) progress = std::fmin(progress + 0.0004f, 1.0f);
  for (int k = 0; k < expected - 1; ++k) CarAnimUpdate();
  EXPECT_EQ(hood->flags & 1u, 0u);
  EXPECT_TRUE(events.parts.empty());
  CarAnimUpdate();
  EXPECT_EQ(hood->flags & 1u, 1u);
  ASSERT_EQ(events.parts.size(), 1u);
  EXPECT_EQ(events.parts[0].partType, 6u);  // model 0's zone 9
  EXPECT_EQ(cars[0].pBodyDamage->uDetachedZones, 1u << 9);
  EQProcessEvents();
  EXPECT_EQ(FP_NumFlyingParts(), 1);
  // Frozen: no further updates, no second part.
  const f32 at = hood->detachProgress;
  CarAnimUpdate();
  EXPECT_EQ(hood->detachProgress, at);
  // A restored car freezes its detached part again.
  CarAnimClearOneCar(&cars[0]);
  cars[0].pBodyDamage->uHangingZones = 1u << 9;
  cars[0].pBodyDamage->uDetachedZones = 1u << 9;
  CarAnimRefreshHIDPs(&cars[0]);
  CarAnimHIDPInfo_t* again = CarAnimGetHIDPFromBDZone(&cars[0], 9);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->flags & 1u, 1u);
  EXPECT_EQ(Zone(0, 9), 128);
}

TEST_F(CarAnimTest, ARateZeroPartHangsForEver) {
  MakeDamageCars(1, {1});
  Speed(0, 280000.0f);
  CarAnimHIDPInfo_t* p = Hang(0, 8);  // row 8: rate 0
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->pInfo, &_CarOffset[8]);
  for (int k = 0; k < 5000; ++k) CarAnimUpdate();
  EXPECT_EQ(p->detachProgress, 0.0f);
  EXPECT_EQ(p->flags, 0u);
  EXPECT_TRUE(events.parts.empty());
}

// ---- [SECTION] Ground scrapes ------------------------------------------------------------------
TEST_F(CarAnimTest, ADraggingPartSparksOnlyAbove16000) {
  TrackFixture f;
  const u16 a = f.Vert(-100, -100), b = f.Vert(100, -100), c = f.Vert(-100, 100), d = f.Vert(100, 100);
  f.Tri(1, 0, a, b, c);
  f.Tri(1, 0, b, d, c);
  static ptrack_t m;
  m = f.Load();
  PtkSetModel(&m);
  track = true;
  MakeDamageCars(1);
  struct Case {
    f32 m;
    bool sparks;
  } cases[] = {{16000.0f, false}, {16500.0f, true}};
  for (const Case& k : cases) {
    CarAnimClearOneCar(&cars[0]);
    Place(0, 50.0f, 50.0f, -0.5f, 0.0f, 0.0f, std::sqrt(k.m) / kMass * 60.0f);
    FollowTrack(0);
    CarAnimHIDPInfo_t* p = Hang(0, 3);  // the tip hangs about level with the car's origin
    ASSERT_NE(p, nullptr);
    events.Clear();
    CarAnimUpdate();
    EXPECT_EQ(Types(18, 1) > 0, k.sparks) << k.m;
    EXPECT_EQ(p->groundContact, k.sparks ? 1 : 0) << k.m;
  }
}

// ---- [SECTION] Drawing --------------------------------------------------------------------------
// A bound model whose swap node 34 has 72 states, state k drawing geometry k
// alone; the geometries are told apart by the position array each submits.
class PartModel {
 public:
  PartModel() {
    EXPECT_TRUE(MemHeapActive(MEM_HEAP_MAIN));
    TMModelInit(17);
    TMRenderInit();
    tmodel::Model m;
    for (int k = 0; k < 72; ++k) {
      tmodel::Geometry g;
      tmodel::Channel pos;
      pos.Attr = GX_VA_POS, pos.Type = GX_F32;
      pos.Values = {f32(k), 0, 0, f32(k) + 1, 0, 0, f32(k), 1, 0};
      g.Channels = {pos};
      g.Corners = {0, 1, 2};
      g.Material = -1;
      m.Geoms.push_back(g);
    }
    for (int n = 0; n < 34; ++n) m.Swaps.push_back({"n" + std::to_string(n), {{"s", {}}}});
    tmodel::SwapNode parts{"parts", {}};
    for (u16 k = 0; k < 72; ++k) parts.States.push_back({"s" + std::to_string(k), {k}});
    m.Swaps.push_back(parts);
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
    auto* h = static_cast<TMHeader_t*>(MemHAllocMem(MEM_HEAP_MAIN, u32(bytes.size()), MEM_FLAG_ALIGN32, 0));
    image_ = h;
    EXPECT_NE(h, nullptr);
    if (!h) return;
    std::memcpy(h, bytes.data(), bytes.size());
    TMModelResRelocate(h, u32(bytes.size()));
    TMModelBindModelRes(&model_, h);
    TMRenderBindModel(&model_);
    Rec().journalCalls = true;
    for (u32 k = 0; model_.pGeometry && k < model_.pGeometry->nGeom; ++k) {
      Rec().ClearJournal();
      TMRenderGeomPtr(&model_.pGeometry->pGeom.get()[k]);
      for (const std::string& c : Rec().calls)
        if (c.rfind("GXSetArray 9 ", 0) == 0) byArray_[c] = s32(k);
    }
    Rec().ClearJournal();
  }
  ~PartModel() {
    Rec().journalCalls = false;
    Rec().ClearJournal();
    TMRenderBindModel(nullptr);
    TMRenderShutdown();
    TMModelShutdown();
    if (image_) MemFree(image_);
  }
  // The states of node 34 drawn since the last call, in order.
  std::vector<s32> Drawn() {
    std::vector<s32> out;
    for (const std::string& c : Rec().calls)
      if (c.rfind("GXSetArray 9 ", 0) == 0) out.push_back(byArray_.count(c) ? byArray_[c] : -1);
    Rec().ClearJournal();
    return out;
  }
  size_t Geometries() const { return byArray_.size(); }

 private:
  static plat::gx::RecordingBackend& Rec() { return plat::gx::DefaultRecorder(); }
  void* image_ = nullptr;
  TMModel_T model_{};
  std::map<std::string, s32> byArray_;
};

TEST_F(CarAnimTest, DrawingShowsTheGroupsPiecesAndSkipsTheMovingPieceOfAFrozenPart) {
  MakeDamageCars(1);
  cars[0].pSetup->uShapeIndex = 1;
  CarAnimHIDPInfo_t* hood = Hang(0, 2);  // group 5, zone 9
  CarAnimHIDPInfo_t* trunk = Hang(0, 4);  // group 7, zone 3
  ASSERT_NE(hood, nullptr);
  ASSERT_NE(trunk, nullptr);
  ASSERT_EQ(trunk->pInfo, &_CarOffset[3]);  // same centre as row 4: the first row wins
  PartModel parts;
  ASSERT_EQ(parts.Geometries(), 72u);
  LLCarAnimDrawHIDPsForCar(&cars[0], 0);
  // Piece p of group g: 15 x shape + 3 x (g - 3) + p.
  EXPECT_EQ(parts.Drawn(), (std::vector<s32>{23, 21, 22, 26, 24, 25}));
  // The body leaves out a node a hanging part draws: the hood's zone 9 is
  // body node 20, the trunk row's zones 5, 2 and 4 nodes 18, 19 and 25; the
  // roof's zone 10 (node 23) hangs nowhere.
  for (s32 node : {20, 18, 19, 25}) EXPECT_TRUE(CarAnimSGNodeInUse(&cars[0], node)) << node;
  EXPECT_FALSE(CarAnimSGNodeInUse(&cars[0], 23));
  EXPECT_FALSE(CarAnimSGNodeInUse(&cars[0], 108));
  hood->flags = 1;
  LLCarAnimDrawHIDPsForCar(&cars[0], 1);
  EXPECT_EQ(parts.Drawn(), (std::vector<s32>{23, 21}));
}

// ---- [SECTION] Independence from the picture ------------------------------------------------------
TEST_F(CarAnimTest, WhetherACarIsInViewChangesNoRandomNumbers) {
  struct Run {
    u32 race, hanging;
    f32 progress;
  };
  auto run = [&](u32 inView) {
    MakeDamageCars(3);
    CarAnimInit();
    InitRand(77);
    for (s32 i = 0; i < 3; ++i) {
      cars[i].render.uInView = inView;
      Speed(i, 150000.0f);
      Hang(i, 3);
      Hang(i, 2);
    }
    for (int k = 0; k < 1000; ++k) CarAnimUpdate();
    return Run{static_cast<MathRandFastLinear_t*>(ThisRandomStream)->idum,
               static_cast<MathRandFastLinear_t*>(CarAnimRandomStream())->idum, _CarAnim_Def.ai[0].detachProgress};
  };
  const Run headless = run(0);
  const Run drawn = run(1);
  EXPECT_EQ(headless.race, drawn.race);
  EXPECT_EQ(headless.hanging, drawn.hanging);
  EXPECT_EQ(headless.progress, drawn.progress);
  InitRand(77);
  EXPECT_EQ(static_cast<MathRandFastLinear_t*>(ThisRandomStream)->idum, headless.race) << "no race draws at all";
}
}  // namespace
