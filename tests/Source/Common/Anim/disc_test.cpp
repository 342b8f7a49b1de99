// The sample disc's chardat.dat: every entry loads through its loader.
#include <set>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/animsequencer/animsequencer.h"
#include "Source/Common/char/char.h"
#include "Source/Common/tmrender/tmrender.h"
#include "animfile/figures.h"

namespace {

TEST(AnimDisc, EveryEntryOfChardatRelocates) {
  animtest::Env();
  std::vector<u8> img;
  ASSERT_TRUE(resfile::ReadFile(std::string(TestDiscRoot()) + "/chardat.dat", img));
  resfile::Listing list;
  ASSERT_TRUE(resfile::List(img, list));
  auto isModel = [](u32 i) {
    if (i == animfile::kCrewModel || i == animfile::kCrewSponsorModel) return true;
    for (u32 m : animfile::kPropModels)
      if (m == i) return true;
    return false;
  };
  const std::set<u32> textures = {animfile::kPropTextures, animfile::kCrewTextures, animfile::kCrewSponsorTextures};
  u32 anims = 0, skels = 0, models = 0, texs = 0, seqs = 0, bigs = 0;
  for (u32 i = 0; i < list.Entries.size(); ++i) {
    std::vector<u8> data;
    ASSERT_TRUE(resfile::Extract(img, i, data)) << i;
    if (data.empty()) continue;
    u8* p = animtest::InHeap(data);
    if (i >= 769 && i <= 773) {
      auto* f = reinterpret_cast<AnimFileFormat_t*>(p);
      EXPECT_EQ(AnimFileRelocate(f, u32(data.size())), 0u) << i;
      EXPECT_EQ(f->FileNum, i);
      EXPECT_GT(AnimSeqGetLife(AnimFileGetAnimation(f, 1)), 0.0f);
      ++anims;
    } else if (isModel(i)) {
      EXPECT_EQ(std::memcmp(p, "TMOD", 4), 0) << i;
      ++models;
    } else if (textures.count(i)) {
      ++texs;
    } else if (i < 240 || (i >= 256 && i < 300)) {
      // The pit stop's sequences and the tracks' intros, each with its big file.
      if (i % 2 == 0) {
        EXPECT_EQ(AnimSeqncrRelocateSeqFile(reinterpret_cast<SeqFileFormat_t*>(p), u32(data.size())), 0u) << i;
        ++seqs;
      } else {
        ++bigs;
      }
    } else {
      auto* s = reinterpret_cast<CharSkel_t*>(p);
      EXPECT_EQ(CharRelocateSkeleton(s, u32(data.size())), 0u) << i;
      if (i != animfile::kPropSkeletons[0] && i != animfile::kPropSkeletons[1])
        EXPECT_EQ(CharSkelGetJointByName(s, "head"), 4) << i;  // the rig's fifth joint
      else
        EXPECT_EQ(CharSkelGetJointByName(s, "prop"), 0) << i;
      ++skels;
    }
    MemFree(p);
  }
  EXPECT_EQ(anims, 5u);
  EXPECT_EQ(skels, 4u + 1u + 2u);  // the rig as 774-777 and as the crew's 240; the props' two
  EXPECT_EQ(models, 2u + 7u);
  EXPECT_EQ(texs, 3u);
  // Waiting 0 and 2, crew 4-114, fumbles 116-238; three intros.
  EXPECT_EQ(seqs, 2u + 56u + 62u + 3u);
  EXPECT_EQ(bigs, seqs);
}

}  // namespace
