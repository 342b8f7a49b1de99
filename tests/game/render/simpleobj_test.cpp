// Simple objects: tower tops turn at their speed, banners are never chosen
// twice and a sixth plane tows none, objects no viewport sees are not
// drawn, and the generated simpobj.dat entries.
#include <set>

#include <cmath>

#include "game/ai/aicore.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/camera/vptmanager.h"
#include "game/render/simpleobj.h"
#include "platform/mtx.h"
#include "game/world/ptrack.h"
#include "trackgen/trackgen.h"
#include "propgen/propgen.h"
#include "render_fixture.h"

namespace {

using namespace rendertest;

class SimpleObj : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    saved_ = PTrack_pHdr;
    PTrack_pHdr = &trk_;
  }
  void TearDown() override {
    SimpleObjShutdown();
    PTrack_pHdr = saved_;
    RenderTest::TearDown();
  }
  ptrack_t trk_{};
  ptrack_t* saved_ = nullptr;
};

// A tower top at 1.5 degrees a tick turns a quarter turn in 60 ticks; its
// stored angles take effect with the first step.
TEST_F(SimpleObj, TowerTopTurnsNinetyDegreesInSixtyTicks) {
  trk_.objects = {{3, {0, 0, 0}, {0, 0, 0}, 0}, {0, {10, 20, 300}, {0, 0, 90}, 1.5f}, {0, {0, 0, 0}, {0, 0, 0}, 0.5f}};
  trk_.numObjects = 3;
  SimpleObjInit();
  u32 n = 0;
  SimpleObj_t* tops = SimpleObjGetObjects(SIMPLEOBJ_TOWERTOP, &n);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(tops[0].motion, 1u);
  EXPECT_EQ(tops[0].pos.vz, 300.0f);
  EXPECT_EQ(tops[0].orient.vz, s32(90.0f * 46603.38f));
  EXPECT_EQ(tops[0].orientMat.m[0], 1.0f);  // identity until the first step
  const s32 start = tops[0].orient.vz;
  SimpleObjUpdate(60);
  EXPECT_EQ(tops[0].orient.vz, (start + 0x400000) & 0xFFFFFF);
  EXPECT_NEAR(tops[0].orientMat.m[0], -1.0f, 1e-5f);  // 90 + 90 degrees
  SimpleObjUpdate(600);  // wraps within 24 bits
  EXPECT_GE(tops[0].orient.vz, 0);
  EXPECT_LT(tops[0].orient.vz, 0x1000000);
  // A restart puts every object back where it was launched.
  SimpleObjReset();
  EXPECT_EQ(tops[0].orient.vz, start);
  u32 flyers = 0;
  SimpleObjGetObjects(SIMPLEOBJ_BLIMP, &flyers);
  EXPECT_EQ(flyers, 0u);  // no flight lines
  // No viewport sees it: nothing is drawn.
  Rec().ClearJournal();
  LLSimpleObjClipUpdate();
  EXPECT_EQ(tops[0].best, 0u);
  LLSimpleObjRenderAll();
  EXPECT_EQ(Count("GXCallDisplayList"), 0);
}

// A generated track with its flight lines and their speeds loaded.
class SimpleObjFlights : public SimpleObj {
 protected:
  void TearDown() override {
    SimpleObjShutdown();
    AISpeedsUnloadBlob();
    _rsRaceState.raceType = savedType_;
    SimpleObj::TearDown();
  }
  void Fly(std::vector<trackgen::FlightLine> flights, s32 raceType) {
    trackgen::Params p;
    p.flights = std::move(flights);
    trackgen::Track info;
    std::string error;
    ASSERT_TRUE(trackgen::BuildModel(p, &trk_, &speeds_, &info, &error)) << error;
    ASSERT_TRUE(AISpeedsLoadBlob(speeds_.data(), u32(speeds_.size())));
    _rsRaceState.raceType = raceType;
    SimpleObjInit();
  }
  std::vector<u8> speeds_;
  s32 savedType_ = _rsRaceState.raceType;
};

f32 Dist(const Vec4_t& a, const Vec4_t& b) { return std::hypot(a.vx - b.vx, a.vy - b.vy, a.vz - b.vz); }

// Two blimp lines launch two blimps, each at 0.3 times its line's recorded
// speed for the first step; later steps take the line's speed again.
TEST_F(SimpleObjFlights, TwoBlimpsStartAtThreeTenthsOfTheirLinesSpeed) {
  Fly({{13, 300, 400, 40}, {13, 600, 500, 90}}, RS_RACETYPE_RACE);
  u32 n = 0;
  SimpleObj_t* blimps = SimpleObjGetObjects(SIMPLEOBJ_BLIMP, &n);
  ASSERT_EQ(n, 2u);
  const f32 mph[2] = {40.0f, 90.0f};
  Vec4_t start[2];
  for (u32 i = 0; i < 2; ++i) {
    const SimpleObj_t& b = blimps[i];
    EXPECT_EQ(b.active, 1);
    EXPECT_EQ(b.motion, 0u);
    EXPECT_EQ(b.line.line.index, i);
    EXPECT_FLOAT_EQ(b.speed, mph[i] * 1.4666667f * 0.3f) << i;
    EXPECT_NEAR(b.pos.vz, 400.0f + 100.0f * f32(i), 40.0f) << i;
    start[i] = b.pos;
  }
  SimpleObjUpdate(60);  // one second
  Vec4_t second[2];
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_NEAR(Dist(blimps[i].pos, start[i]), mph[i] * 1.4666667f * 0.3f, 0.5f) << i;
    EXPECT_FLOAT_EQ(blimps[i].speed, mph[i] * 1.4666667f) << i;
    second[i] = blimps[i].pos;
  }
  SimpleObjUpdate(60);
  for (u32 i = 0; i < 2; ++i) EXPECT_NEAR(Dist(blimps[i].pos, second[i]), mph[i] * 1.4666667f, 1.0f) << i;
  // A restart launches them again at the reduced speed.
  SimpleObjReset();
  EXPECT_FLOAT_EQ(blimps[1].speed, 90.0f * 1.4666667f * 0.3f);
}

// Outside the race itself the second flyer and the banner planes are there
// but neither move nor draw; the blimp flies in every session.
TEST_F(SimpleObjFlights, PracticeKeepsPlanesStillAndUndrawn) {
  for (const s32 type : {RS_RACETYPE_PRACTICE, RS_RACETYPE_QUALIFY, RS_RACETYPE_RACE}) {
    SimpleObjShutdown();
    AISpeedsUnloadBlob();
    Fly({{13, 300, 400, 40}, {15, 500, 800, 120}, {16, 250, 300, 90}, {16, 400, 350, 100}}, type);
    const bool race = type == RS_RACETYPE_RACE;
    u32 flyers = 0, planes = 0;
    SimpleObj_t* f = SimpleObjGetObjects(SIMPLEOBJ_FLYER, &flyers);
    SimpleObj_t* p = SimpleObjGetObjects(SIMPLEOBJ_BANNERPLANE, &planes);
    ASSERT_EQ(flyers, 1u);
    ASSERT_EQ(planes, 2u);
    const Vec4_t before[3] = {f[0].pos, p[0].pos, p[1].pos};
    SimpleObj_t* blimp = SimpleObjGetObjects(SIMPLEOBJ_BLIMP, nullptr);
    const Vec4_t blimpBefore = blimp->pos;
    SimpleObjUpdate(30);
    EXPECT_GT(Dist(blimp->pos, blimpBefore), 1.0f) << type;
    const SimpleObj_t* objs[3] = {&f[0], &p[0], &p[1]};
    for (u32 k = 0; k < 3; ++k) {
      EXPECT_EQ(objs[k]->active, race ? 1 : 0) << type << " " << k;
      EXPECT_EQ(Dist(objs[k]->pos, before[k]) > 1.0f, race) << type << " " << k;
    }
    if (!race) {
      LLSimpleObjClipUpdate();
      for (u32 k = 0; k < 3; ++k) EXPECT_EQ(objs[k]->best, 0u) << type << " " << k;
    }
  }
}

// A blimp and a banner plane in view are drawn with the plane's banner; out
// of view nothing is.
TEST_F(SimpleObjFlights, ObjectsInViewDrawAndCulledOnesDoNot) {
  Fly({{13, 300, 400, 40}, {16, 250, 300, 90}}, RS_RACETYPE_RACE);
  LLSimpleObjShutdown();
  std::vector<std::vector<u8>> e;
  std::string error;
  ASSERT_TRUE(propgen::SimpObjEntries(&e, &error)) << error;
  std::vector<void*> images;
  std::vector<u32> sizes;
  for (auto& b : e) {
    images.push_back(b.empty() ? nullptr : InHeap(b));
    sizes.push_back(u32(b.size()));
  }
  LLSimpleObjInitImages(images.data(), sizes.data(), u32(images.size()));
  SimpleObj_t* blimp = SimpleObjGetObjects(SIMPLEOBJ_BLIMP, nullptr);
  SimpleObj_t* plane = SimpleObjGetObjects(SIMPLEOBJ_BANNERPLANE, nullptr);
  blimp->pos = {0, 1000, 200, 0};
  plane->pos = {0, 600, 100, 0};
  VptRenderViewport_t v{};
  MatMakeUnitMatrix(&v.camera);
  // Looking along +y from the origin: camera rows x, z, -y.
  v.camera.m[5] = 0, v.camera.m[6] = 1, v.camera.m[9] = -1, v.camera.m[10] = 0;
  f32 proj[4][4];
  MTXFrustum(proj, 2.2f, -2.2f, -2.9f, 2.9f, 5.0f, 20000.0f);
  std::memcpy(v.projection.m, proj, sizeof proj);
  const VptRenderViewport_t* list[1] = {&v};
  LLSimpleObjCull(list, 1);
  EXPECT_EQ(blimp->best, 3u);
  EXPECT_EQ(plane->best, 3u);
  Rec().ClearJournal();
  LLSimpleObjRenderAll();
  const int seen = Count("GXCallDisplayList") + Count("GXBegin");
  EXPECT_GE(seen, 3) << "blimp, plane and banner";
  // Turned round, the camera sees none of them.
  v.camera.m[6] = -1, v.camera.m[9] = 1;
  LLSimpleObjCull(list, 1);
  EXPECT_EQ(blimp->best, 0u);
  EXPECT_EQ(plane->best, 0u);
  Rec().ClearJournal();
  LLSimpleObjRenderAll();
  EXPECT_EQ(Count("GXCallDisplayList") + Count("GXBegin"), 0);
}

TEST(SimpleObjBanners, FiveDifferentBannersThenNone) {
  for (int round = 0; round < 20; ++round) {
    SimpleObjClearBanners();
    std::set<s32> seen;
    for (int i = 0; i < 5; ++i) {
      const s32 id = SimpleObjRandomlySelectBannerID();
      EXPECT_GE(id, 98);
      EXPECT_LE(id, 102);
      seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(SimpleObjRandomlySelectBannerID(), -1) << "a sixth plane tows no banner";
  }
}

TEST(PropgenSimpObj, EntriesAtTheirNumbers) {
  std::vector<std::vector<u8>> e;
  std::string error;
  ASSERT_TRUE(propgen::SimpObjEntries(&e, &error)) << error;
  ASSERT_EQ(e.size(), 103u);
  for (u32 i : {0u, 2u, 4u, 6u, 92u}) EXPECT_EQ(std::string(e[i].begin(), e[i].begin() + 4), "TMdl") << i;
  for (u32 i : {1u, 3u, 5u, 7u, 98u, 99u, 100u, 101u, 102u}) EXPECT_FALSE(e[i].empty()) << i;
  EXPECT_TRUE(e[50].empty());
}

}  // namespace
