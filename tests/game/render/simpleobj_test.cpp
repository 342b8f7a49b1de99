// Simple objects: tower tops turn at their speed, banners are never chosen
// twice and a sixth plane tows none, objects no viewport sees are not
// drawn, and the generated simpobj.dat entries.
#include <set>

#include "game/render/simpleobj.h"
#include "game/world/ptrack.h"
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
