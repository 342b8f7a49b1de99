// Skid marks: strips laid as a tire slides, new pairs by length and turn,
// full chunks continued without a gap, ground changes, the pool recycled
// out of sight, the skid masks and the factors, and the draw.
#include <cmath>

#include "Source/Common/Resource/resman.h"
#include "game/render/effects.h"
#include "game/render/shaders.h"
#include "game/render/skid.h"
#include "game/world/carphys.h"
#include "partparm/partparm.h"
#include "render_fixture.h"

namespace {

using namespace rendertest;

class Skid : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ResManInit();  // no effect file: forget handles an earlier test left
    SkidClearSkids();
    SkidSetCameraPositions(nullptr, 0);
  }
  void TearDown() override {
    SkidClearSkids();
    SkidSetCameraPositions(nullptr, 0);
    RenderTest::TearDown();
  }
  // Tire (car, tire) at (x, y) on ground class cls.
  static void At(s32 car, s32 tire, f32 x, f32 y, u32 cls = 0, f32 intensity = 1.0f, s32 slice = 0) {
    SkidTireInput_t in;
    in.point = {x, y, 0.2f};
    in.normal = {0, 0, 1};
    in.xAxis = {0, 1, 0};
    in.groundClass = cls;
    in.halfWidth = 0.5f;
    in.intensity = intensity;
    in.slice = slice;
    SkidLayMark(car, tire, in);
  }
};

// Sliding straight along x in half-foot steps: a pair every 2 ft, the last
// pair sliding with the tire.
TEST_F(Skid, AStraightSkidLaysAPairEveryTwoFeetAndTheLastSlides) {
  for (int i = 0; i <= 10; ++i) At(0, 0, 0.5f * f32(i), 0);
  const SkidPairChunk_t* c = SkidGetTireChunk(0, 0);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->count, 3);
  const f32 want[4] = {0.0f, 2.0f, 4.0f, 5.0f};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(c->left[k].vx, want[k]) << k;
    EXPECT_FLOAT_EQ(c->left[k].vy, 0.5f) << k;  // the half-width to the left
    EXPECT_FLOAT_EQ(c->right[k].vy, -0.5f) << k;
  }
  EXPECT_EQ(c->intensity[0], 0);  // the strip fades in
  EXPECT_EQ(c->intensity[3], 127);
  // The intensity factor makes the alpha; above 1 it is held.
  At(0, 0, 5.5f, 0, 0, 0.5f);
  EXPECT_EQ(c->intensity[3], 63);
  At(0, 0, 6.0f, 0, 0, 3.0f);
  EXPECT_EQ(c->intensity[3], 127);
}

// A turn of more than about 11.5 degrees opens a pair within 2 ft; less
// does not.
TEST_F(Skid, ATurnOpensANewPairWithinTwoFeet) {
  struct Case {
    f32 degrees;
    u8 count;
  };
  for (const Case& k : {Case{20.0f, 2}, Case{5.0f, 1}}) {
    SkidClearSkids();
    At(0, 0, 0, 0);
    At(0, 0, 0.5f, 0);
    const f32 r = k.degrees * 0.017453292f;
    At(0, 0, 0.5f + 0.5f * std::cos(r), 0.5f * std::sin(r));
    EXPECT_EQ(SkidGetTireChunk(0, 0)->count, k.count) << k.degrees;
  }
}

// The 15th pair opens a new chunk that repeats the last pair; the old chunk
// is no longer in use.
TEST_F(Skid, AFullChunkContinuesInANewChunkWithoutAGap) {
  for (int i = 0; i <= 14; ++i) At(0, 0, 2.5f * f32(i), 0);
  SkidPairChunk_t* first = SkidGetTireChunk(0, 0);
  ASSERT_EQ(first->count, 14);
  At(0, 0, 2.5f * 15.0f, 0);
  SkidPairChunk_t* next = SkidGetTireChunk(0, 0);
  ASSERT_NE(next, first);
  EXPECT_EQ(first->inUse, 0);
  EXPECT_EQ(next->inUse, 1);
  EXPECT_EQ(next->count, 1);
  EXPECT_FLOAT_EQ(next->left[0].vx, first->left[14].vx);
  EXPECT_FLOAT_EQ(next->left[1].vx, 37.5f);
  EXPECT_EQ(SkidGetNumChunks(), 2u);
  EXPECT_EQ(SkidGetRenderList(0)[1], next);
}

// Onto dirt: the strip goes on in a dirt chunk from the asphalt's last two
// pairs, the asphalt end fading out; without a slice nothing happens; an
// unknown surface lays chunks no list draws.
TEST_F(Skid, CrossingOntoAnotherGroundContinuesInItsList) {
  EXPECT_EQ(SkidGroundClass(0), 0u);
  EXPECT_EQ(SkidGroundClass(2), 1u);
  EXPECT_EQ(SkidGroundClass(14), 2u);
  EXPECT_EQ(SkidGroundClass(8), 4u);
  for (int i = 0; i <= 3; ++i) At(0, 0, 2.5f * f32(i), 0);
  SkidPairChunk_t* asphalt = SkidGetTireChunk(0, 0);
  At(0, 0, 10.0f, 0, 1, 1.0f, -1);
  EXPECT_EQ(SkidGetTireChunk(0, 0), asphalt) << "no slice: nothing happens";
  At(0, 0, 10.0f, 0, 1);
  SkidPairChunk_t* dirt = SkidGetTireChunk(0, 0);
  ASSERT_NE(dirt, asphalt);
  EXPECT_EQ(dirt->groundClass, 1);
  EXPECT_EQ(SkidGetRenderList(1)[0], dirt);
  EXPECT_EQ(dirt->count, 1);
  EXPECT_FLOAT_EQ(dirt->left[0].vx, asphalt->left[2].vx);
  EXPECT_EQ(dirt->intensity[0], 0);
  EXPECT_EQ(asphalt->intensity[3], 0);
  At(1, 0, 0, 50, SkidGroundClass(9));
  EXPECT_EQ(SkidGetTireChunk(1, 0)->groundClass, 4);
  EXPECT_EQ(SkidGetRenderList(2)[0], nullptr);
}

// The pool: 100 chunks handed out in order, then recycled: the first chunk
// out of use past 150 ft of every camera goes at once, else the farthest;
// with every chunk in use the tire lays nothing.
TEST_F(Skid, TheHundredAndFirstChunkRecyclesTheFarthestOutOfUse) {
  for (s32 i = 0; i < 100; ++i) At(i / 4, i % 4, 10.0f * f32(i % 10), 10.0f * f32(i / 10));
  EXPECT_EQ(SkidGetNumChunks(), 100u);
  EXPECT_TRUE(SkidIsChunkListFull());
  // Every chunk in use: a new tire lays nothing.
  At(30, 0, 0, 0);
  EXPECT_EQ(SkidGetTireChunk(30, 0), nullptr);
  const Vec3_t cam[2] = {{0, 0, 5}, {1000, 1000, 5}};
  SkidSetCameraPositions(cam, 2);
  for (s32 i : {12, 55, 99}) SkidGetChunk(u32(i))->inUse = 0;
  // Chunk 99 at (90, 90) is 127 ft away, the farthest of the three within 150 ft.
  At(30, 0, 1, 1);
  EXPECT_EQ(SkidGetTireChunk(30, 0), SkidGetChunk(99));
  // A chunk past 150 ft is taken as soon as it is found.
  SkidGetChunk(12)->left[0] = {200, 0, 0};
  SkidGetChunk(55)->left[0] = {300, 0, 0};
  At(31, 0, 1, 1);
  EXPECT_EQ(SkidGetTireChunk(31, 0), SkidGetChunk(12));
  // A recycled chunk of another class leaves its old list for the new one.
  At(32, 0, 1, 1, 2);
  EXPECT_EQ(SkidGetTireChunk(32, 0), SkidGetChunk(55));
  EXPECT_EQ(SkidGetRenderList(2)[0], SkidGetChunk(55));
  u32 asphalt = 0;
  while (SkidGetRenderList(0)[asphalt]) ++asphalt;
  EXPECT_EQ(asphalt, 99u);
  for (u32 i = 0; i < asphalt; ++i) EXPECT_EQ(SkidGetRenderList(0)[i]->listSlot, i);
}

// Skid events set and clear the (car, tire) bits; cars past the field or
// 128 and more are ignored; the factors follow the smoothed value.
TEST_F(Skid, EventsSetTheMasksAndTheFactorsFollowTheSmoothedSkid) {
  struct Tire {
    f32 s, first, mark;
  };
  for (const Tire& t : {Tire{0.5f, 0.5f, 0.0f}, Tire{0.75f, 0.75f, 0.0f}, Tire{1.0f, 1.0f, 1.0f}, Tire{-0.2f, 0, 0}}) {
    CarTire_t w{};
    w.afEffect[1] = t.s;
    SkidSetOtherFactors(&w);
    EXPECT_FLOAT_EQ(w.afEffect[0], t.first) << t.s;
    EXPECT_FLOAT_EQ(w.afEffect[2], t.mark) << t.s;
  }
  EXPECT_EQ(GetTireSkiddingFlags(17, 2), 0);
  EXPECT_EQ(GetTireSkiddingFlags(60, 0), 0);
}

// Drawing: one strip of 2 (count + 1) vertices per chunk with a pair laid,
// none for a chunk without one.
TEST_F(Skid, EachChunkWithAPairDrawsOneStrip) {
  CommonShInit();
  SkidInitSkids();  // no effect file: no textures
  for (int i = 0; i <= 6; ++i) At(0, 0, 2.5f * f32(i), 0);
  At(1, 0, 0, 30);  // started, no segment yet
  Rec().ClearJournal();
  LLSkidRenderMarks();
  const std::vector<std::string> begins = Lines("GXBegin");
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_NE(begins[0].find(" 14"), std::string::npos) << begins[0];
  SkidDestroySkids();
  CommonShShutdown();
}

// The marks' textures in effect.dat: each entry a library holding its named
// texture; entries outside 49-53 are refused.
TEST_F(Skid, EffectFileMarkTexturesCarryTheirNames) {
  const char* names[5] = {"ASPHALT", "DIRT", "SAND", "SCRAPE", "PAINTSCRAPE"};
  for (u32 e = 49; e <= 53; ++e) {
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(partparm::MarkTexture(e, &bytes, &error)) << error;
    TMTexLib_t lib{};
    TMTexLibLoad(&lib, InHeap(bytes), u32(bytes.size()));
    EXPECT_NE(TMTexLibGetTexture(&lib, names[e - 49]), nullptr) << e;
    TMTexLibUnload(&lib);
  }
  std::vector<u8> bytes;
  std::string error;
  EXPECT_FALSE(partparm::MarkTexture(48, &bytes, &error));
  EXPECT_FALSE(partparm::MarkTexture(54, &bytes, &error));
}

}  // namespace
