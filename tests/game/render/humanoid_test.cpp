// The generated humanoid: its rig through the skeleton loader, and every
// motion decoded by the game to its authored pose, raw and compressed.
#include <gtest/gtest.h>

#include <set>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/char/char.h"
#include "animfile/humanoid.h"
#include "game/render/animintf.h"
#include "game/render/motobj.h"

namespace {

// Rig and motion tests share this fixture. The relocation hook is installed after the base set-up
// and cleared before the base tear-down, so it does not outlast a test.
class Humanoid : public animtest::AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    AnimFileSetCustomRelocateFunc(AnimExtnRelocateFile);
  }
  void TearDown() override {
    AnimFileSetCustomRelocateFunc(nullptr);
    for (u8* p : held_) MemFree(p);
    AnimTest::TearDown();
  }
  // Moves file bytes into a heap block and records it, so the caller gets a pointer that stays
  // good until TearDown frees it and must not free it itself.
  u8* Held(const std::vector<u8>& b) {
    held_.push_back(animtest::InHeap(b));
    return held_.back();
  }
  std::vector<u8*> held_;
};

TEST_F(Humanoid, TheRigLoadsAndStandsBetweenFiveAndAHalfAndSixAndAHalfFeet) {
  const std::vector<animfile::Joint> joints = animfile::HumanoidSkeleton();
  EXPECT_GE(joints.size(), 22u);
  EXPECT_LE(joints.size(), 26u);
  std::set<std::string> names;
  for (const animfile::Joint& j : joints) names.insert(j.Name);
  // The set drops duplicates, so equal sizes prove that each joint name is unique and a lookup by
  // name has one answer.
  EXPECT_EQ(names.size(), joints.size());
  const std::vector<u8> bytes = animfile::BuildSkeleton(774, joints);
  auto* s = reinterpret_cast<CharSkel_t*>(Held(bytes));
  ASSERT_EQ(CharRelocateSkeleton(s, u32(bytes.size())), 0u);
  ASSERT_EQ(s->NumJoints, joints.size());
  // Each joint's height from the loaded bones (Y up, offsets from the parent).
  std::vector<f32> y(s->NumJoints);
  f32 lo = 1e9f, hi = -1e9f;
  // One pass is enough only because a parent comes before its children: a later parent would still
  // read as 0 here. A negative parent marks a root, which adds nothing.
  for (u32 i = 0; i < s->NumJoints; ++i) {
    const s32 p = s->Bones[i].iParent;
    y[i] = s->Bones[i].Pos.vy + (p >= 0 ? y[p] : 0.0f);
    lo = std::min(lo, y[i]), hi = std::max(hi, y[i]);
  }
  EXPECT_NEAR(lo, 0.0f, 0.05f);  // the soles on the ground
  EXPECT_GE(hi - lo, 5.5f);
  EXPECT_LE(hi - lo, 6.5f);
  EXPECT_NEAR(animfile::HumanoidHeight(), hi - lo, 0.01f);
  for (const char* n : {"hips", "head", "hand_l", "hand_r", "foot_l", "foot_r"})
    EXPECT_GE(CharSkelGetJointByName(s, n), 0) << n;
}

// Variant 0 is raw, 1 compressed with one table for the file, 2 compressed with a table per state.
// Each frame of each motion goes through all three.
TEST_F(Humanoid, EveryMotionDecodesToItsPoseRawAndCompressedInBothLayouts) {
  const u32 joints = u32(animfile::HumanoidSkeleton().size());
  s16 buf[LLMOT_MAX_JOINTS * 3];
  for (u32 mi = 0; mi < animfile::kNumMotions; ++mi) {
    const auto m = animfile::Motion(mi);
    for (u32 variant = 0; variant < 3; ++variant) {
      const bool compressed = variant > 0, perState = variant == 2;
      SCOPED_TRACE(std::string(animfile::MotionName(m)) + (compressed ? " compressed" : " raw") +
                   (perState ? " per state" : ""));
      const std::vector<u8> bytes = animfile::Build(animfile::MotionFile(1, {m}, compressed, perState));
      auto* f = reinterpret_cast<AnimFileFormat_t*>(Held(bytes));
      ASSERT_EQ(AnimFileRelocate(f, u32(bytes.size())), 0u);
      u32 cmp = f->pCompressInfo;
      // In the per-state layout the table offset is taken from the first state's entry, replacing
      // the file-level one. Raw files must end up with 0.
      if (perState) cmp = f->pCompressPerStateList.get()[0].pCompressInfo;
      EXPECT_EQ(cmp != 0, compressed);
      LLMotObjDef_t d{};
      d.Frame.NumJoints = u16(joints);
      d.Frame.Src = buf;
      u32 worst = 0;
      for (u32 k = 0; k < animfile::MotionFrames(m); ++k) {
        AnimMotFrameList_t l{};
        // A single frame at full weight leaves nothing to blend, so the composite gives the
        // decoded pose itself.
        l.NumFrames = 1;
        l.Frames[0].BlendPct = 1.0f;
        l.Frames[0].pCmpTbl = cmp;
        l.Frames[0].pFrame = AnimFileGetFramePerState(f, 0, 0, k, 0);
        ASSERT_NE(l.Frames[0].pFrame, nullptr);
        LLMotAnimCompositeFrame(&d, &l);
        const animfile::Pose want = animfile::MotionPose(m, k);
        // The difference is cut to 16 bits before its size is taken, because angles wrap: 32767
        // against -32768 differs by 65535, which becomes -1, an error of 1 and not a full turn.
        for (u32 i = 0; i < joints * 3; ++i)
          worst = std::max<u32>(worst, std::abs(s16(u16(buf[i] - want.Angles[i]))));
        EXPECT_NEAR(d.Frame.RootTrans.vy, want.Root[1], 1.0f / 4096);
      }
      // Raw motions must match exactly; only compressed ones get the error allowance.
      EXPECT_LE(worst, compressed ? animfile::kMotionMaxError : 0u);
    }
  }
  EXPECT_EQ(animfile::kMotionMaxError, 24u);  // about an eighth of a degree
  EXPECT_EQ(animfile::kMotionHz, 30u);
}

// Doubling the packed size before comparing demands that the compressed walk takes less than half
// the raw bytes.
TEST_F(Humanoid, CompressionPaysItsWay) {
  const animfile::File raw = animfile::MotionFile(1, {animfile::Motion::Walk}, false, false);
  const animfile::File packed = animfile::MotionFile(1, {animfile::Motion::Walk}, true, false);
  EXPECT_LT(animfile::Build(packed).size() * 2, animfile::Build(raw).size());
}

// This test has no fixture, so it sets up the environment and the hook itself and frees each block
// inside the loop.
TEST(HumanoidDisc, TheResidentMotionsPassTheGamesRelocation) {
  animtest::Env();
  std::vector<u8> img;
  ASSERT_TRUE(resfile::ReadFile(std::string(TestDiscRoot()) + "/chardat.dat", img));
  AnimFileSetCustomRelocateFunc(AnimExtnRelocateFile);
  for (u32 i = 769; i <= 773; ++i) {
    std::vector<u8> data;
    ASSERT_TRUE(resfile::Extract(img, i, data)) << i;
    u8* p = animtest::InHeap(data);
    auto* f = reinterpret_cast<AnimFileFormat_t*>(p);
    EXPECT_EQ(AnimFileRelocate(f, u32(data.size())), 0u) << i;
    EXPECT_GE(f->pAnimList->NumAnims, 2u) << i;
    MemFree(p);
  }
  AnimFileSetCustomRelocateFunc(nullptr);
}

}  // namespace
