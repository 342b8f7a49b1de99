// The sample disc's chardat.dat: every entry loads through its loader.
#include <set>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/char/char.h"
#include "Source/Common/tmrender/tmrender.h"
#include "animfile/autograph.h"
#include "animfile/crowd.h"
#include "animfile/figures.h"

namespace {

TEST(AnimDisc, EveryEntryOfChardatRelocates) {
  animtest::Env();
  std::vector<u8> img;
  ASSERT_TRUE(resfile::ReadFile(std::string(TestDiscRoot()) + "/chardat.dat", img));
  resfile::Listing list;
  ASSERT_TRUE(resfile::List(img, list));
  auto isModel = [](u32 i) {
    if (i == animfile::kCrewModel || i == animfile::kCrewSponsorModel || i == animfile::kMaleFanModel ||
        i == animfile::kFemaleFanModel || i == animfile::kGarageModel || i == animfile::kCrowdLocatorModel)
      return true;
    for (u32 m : animfile::kPropModels)
      if (m == i) return true;
    return false;
  };
  const std::set<u32> textures = {animfile::kPropTextures, animfile::kCrewTextures, animfile::kCrewSponsorTextures,
                                  animfile::kGarageTextures};
  u32 anims = 0, skels = 0, models = 0, texs = 0;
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
    } else {
      auto* s = reinterpret_cast<CharSkel_t*>(p);
      EXPECT_EQ(CharRelocateSkeleton(s, u32(data.size())), 0u) << i;
      if (i == animfile::kAutographPropSkeletons[1])
        EXPECT_EQ(CharSkelGetJointByName(s, "garage"), 0) << i;
      else if (i == animfile::kPropSkeletons[0] || i == animfile::kPropSkeletons[1] ||
               i == animfile::kAutographPropSkeletons[0])
        EXPECT_EQ(CharSkelGetJointByName(s, "prop"), 0) << i;
      else
        EXPECT_EQ(CharSkelGetJointByName(s, "head"), 4) << i;  // the rig's fifth joint
      ++skels;
    }
    MemFree(p);
  }
  EXPECT_EQ(anims, 5u);
  // The rig as the crew's 240 and the crowd's 776-777; the pit props' two and
  // the autograph props' 774-775.
  EXPECT_EQ(skels, 1u + 2u + 2u + 2u);
  EXPECT_EQ(models, 2u + 7u + 3u + 1u);  // and the crowd's locators
  EXPECT_EQ(texs, 4u);
}

}  // namespace
