// The sample disc's chardat.dat: every entry relocates.
#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/char/char.h"

namespace {

TEST(AnimDisc, EveryEntryOfChardatRelocates) {
  animtest::Env();
  std::vector<u8> img;
  ASSERT_TRUE(resfile::ReadFile(std::string(TestDiscRoot()) + "/chardat.dat", img));
  resfile::Listing list;
  ASSERT_TRUE(resfile::List(img, list));
  u32 anims = 0, skels = 0;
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
    } else {
      auto* s = reinterpret_cast<CharSkel_t*>(p);
      EXPECT_EQ(CharRelocateSkeleton(s, u32(data.size())), 0u) << i;
      EXPECT_EQ(CharSkelGetJointByName(s, "head"), 4) << i;  // the rig's fifth joint
      ++skels;
    }
    MemFree(p);
  }
  EXPECT_EQ(anims, 5u);
  EXPECT_EQ(skels, 4u);
}

}  // namespace
