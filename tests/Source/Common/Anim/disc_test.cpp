// The sample disc's chardat.dat: every entry loads through its loader.
#include <algorithm>
#include <iterator>
#include <set>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/animsequencer/animsequencer.h"
#include "Source/Common/char/char.h"
#include "Source/Common/tmrender/tmrender.h"
#include "animfile/autograph.h"
#include "animfile/crowd.h"
#include "animfile/fefigure.h"
#include "animfile/figures.h"
#include "animfile/vldisc.h"

namespace {

// The victory-lane scenes' sequence ids (their motions follow each).
constexpr u32 kScenes[24] = {685, 687, 689, 691, 693, 695, 697, 699, 701, 703, 705, 707,
                             709, 711, 713, 727, 729, 731, 715, 717, 719, 721, 723, 725};

TEST(AnimDisc, EveryEntryOfChardatRelocates) {
  animtest::Env();
  std::vector<u8> img;
  ASSERT_TRUE(resfile::ReadFile(std::string(TestDiscRoot()) + "/chardat.dat", img));
  resfile::Listing list;
  ASSERT_TRUE(resfile::List(img, list));
  auto isModel = [](u32 i) {
    if (i == animfile::kCrewModel || i == animfile::kCrewSponsorModel || i == animfile::kMaleFanModel ||
        i == animfile::kFemaleFanModel || i == animfile::kGarageModel || i == animfile::kCrowdLocatorModel ||
        i == animfile::kFEFigureModel)
      return true;
    for (u32 m : animfile::kPropModels)
      if (m == i) return true;
    return false;
  };
  std::set<u32> textures = {animfile::kPropTextures, animfile::kCrewTextures, animfile::kCrewSponsorTextures,
                            animfile::kGarageTextures};
  // The sample racing teams' crew uniforms, 786 + 5v.
  for (u32 v = 1; v <= animfile::kCrewTextureVariants; ++v) textures.insert(animfile::kCrewTextures + 5 * v);
  u32 anims = 0, skels = 0, models = 0, texs = 0, scenes = 0, seqs = 0, bigs = 0;
  for (u32 i = 0; i < list.Entries.size(); ++i) {
    std::vector<u8> data;
    ASSERT_TRUE(resfile::Extract(img, i, data)) << i;
    if (data.empty()) continue;
    u8* p = animtest::InHeap(data);
    const animfile::VLEntry vl = animfile::VLEntryKind(i);
    if (vl == animfile::VLEntry::kSequence || vl == animfile::VLEntry::kMotions) {
      // A scene's sequencer file fits the player's 10,240-byte buffers, its
      // motions the scene's own buffer.
      const u32 seq = vl == animfile::VLEntry::kSequence ? i : i - 1;
      const u32 scene = u32(std::find(std::begin(kScenes), std::end(kScenes), seq) - std::begin(kScenes));
      ASSERT_LT(scene, 24u) << i;
      if (vl == animfile::VLEntry::kSequence)
        EXPECT_LE(data.size(), animfile::kVLSeqFileLimit) << i;
      else
        EXPECT_LE(data.size(), animfile::VLSceneBuffer(scene)) << i;
      ++scenes;
    } else if (vl == animfile::VLEntry::kModel) {
      EXPECT_EQ(std::memcmp(p, "TMOD", 4), 0) << i;
      ++models;
    } else if (vl == animfile::VLEntry::kTextures) {
      ++texs;
    } else if ((i >= 769 && i <= 773) || i == animfile::kFEFigureMotions) {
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
  EXPECT_EQ(anims, 5u + 1u);
  // The rig as the crew's 240, the crowd's 776-777, the victory lane's 241,
  // 242 and sixteen driver sets (0-4, 38-48), the front end's driver 747;
  // the pit props' two and the autograph props' 774-775.
  EXPECT_EQ(skels, 1u + 2u + 2u + 16u + 1u + 2u + 2u);
  // Pit crew, pit props, fans, garage and the crowd's locators; the victory
  // lane's crew, drivers, hat, tire, pedestal, five trophies and the race
  // trophies of the trophy table (19 besides the generic one), stage and
  // locators; the front end's driver.
  EXPECT_EQ(models, 2u + 7u + 3u + 1u + 1u + 16u + 3u + 5u + 19u + 2u + 1u);
  // ... the drivers' heads and uniforms, the race trophies' textures, the
  // victory lane's generic heads 1027-1045 and the crews' uniforms 786 + 5v.
  EXPECT_EQ(texs, 4u + 32u + 19u + 1u + 5u + 2u + 3u + 19u + 5u);
  EXPECT_EQ(scenes, 48u);
  // Waiting 0 and 2, crew 4-114, fumbles 116-238; three intros.
  EXPECT_EQ(seqs, 2u + 56u + 62u + 3u);
  EXPECT_EQ(bigs, seqs);
}

}  // namespace
