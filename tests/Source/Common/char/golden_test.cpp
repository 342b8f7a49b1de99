// Golden: a skinned character posed across a transition. A five-joint
// skeleton plays state 1, switches to state 2 at tick 10 through a blend
// transition of 6 frames; each tick the weight list's frames (angle triples
// per joint) are blended with its progressive factors and the cluster
// matrices synthesized. The matrices of every tick, rounded to 1e-4, must
// match golden/skinned_transition.txt (VELTRA_REGEN_ANIM_GOLDEN=1 rewrites it).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/char/char.h"
#include "Source/Common/matrix/matrix.h"
#include "build_paths.h"
#include "platform/byteorder.h"

namespace {
using namespace animtest;
constexpr u32 kJoints = 5;

// One animation frame: three signed 16-bit angles for each joint, high byte first. The values lie
// between -6000 and 5999; seed 1 at j = 1 gives 911 + 2311 - 6000 = -2778. Seeds must not be
// negative, or the remainder could fall below that range.
std::vector<u8> Frame(s32 seed) {
  std::vector<u8> f;
  for (u32 j = 0; j < kJoints * 3; ++j) {
    const s16 a = s16((seed * 911 + s32(j) * 2311) % 12000 - 6000);
    f.push_back(u8(u16(a) >> 8));
    f.push_back(u8(a));
  }
  return f;
}

class Golden : public AnimTest {};

// Starts the state's first animation when the state begins and again when an animation ends. Other
// callback types do nothing, and the count guards the access to Anims[0].
u32 Select(AnimFileStateAnimList_t* c, u32 state, AnimObjHdr_t* h, AnimChannel_t* ch, void*, u32 type) {
  if ((type == ANIMST_CALLBACKTYPE_START || type == ANIMST_CALLBACKTYPE_ENDOFANIM) && c->NumAnims)
    AnimChanStartAnim(h, ch, c->Anims[0].Slot, c->Anims[0].AnimNum, 1.0f, state, nullptr);
  return 0;
}

TEST_F(Golden, ASkinnedCharacterPosedAcrossATransition) {
  animfile::File f;
  f.FileNum = 1;
  // The first animation uses frames 0 to 3 and the second 4 to 7, the eight frames added below, so
  // the two states share no pose.
  f.Anims = {Anim({0, 1, 2, 3, ANIMSEQ_LIBOPCODE_LOOPANIM}, 24), Anim({4, 5, 6, 7, ANIMSEQ_LIBOPCODE_LOOPANIM}, 16)};
  animfile::State s1 = StateOf(1, {0}), s2 = StateOf(2, {1});
  s1.Transitions.push_back({0, 2, 0xFFFF, 0, 0xFFFF, true, {ANIMTRAN_PLUGIN_BLEND, 6, 0.5f, 0, 0}});
  f.States = {s1, s2};
  for (s32 i = 0; i < 8; ++i) f.Frames.push_back(Frame(i));
  Start({animfile::Build(f)});
  ASSERT_EQ(AnimFileLoadResident(0, nullptr), 0u);
  // Indexed by state number. States start at 1 here, so entry 0 is null. Both tables are static
  // and stay valid after the test has ended.
  static const AnimStSelectFuncT funcs[3] = {nullptr, Select, Select};
  static const AnimStObjectTypeStateDef_t def{3, funcs};
  AnimStSetUpObjectType(0, &def);

  const std::vector<u8> skelBytes = animfile::BuildSkeleton(1, {{"hips", -1, {0, 3, 0}, {0, 0, 0}},
                                                              {"spine", 0, {0, 0.8f, 0}, {512, 0, 0}},
                                                              {"head", 1, {0, 1.2f, 0}, {0, 0, 0}},
                                                              {"arm_l", 1, {0.7f, 0.9f, 0}, {0, 0, 8192}},
                                                              {"arm_r", 1, {-0.7f, 0.9f, 0}, {0, 0, -8192}}});
  auto* skel = reinterpret_cast<CharSkel_t*>(InHeap(skelBytes));
  ASSERT_EQ(CharRelocateSkeleton(skel, u32(skelBytes.size())), 0u);
  // The model has no arrays of its own: it points at the bones and angles inside the character
  // skeleton. That skeleton must therefore be relocated first and stay in memory as long as the
  // model is used.
  auto* model = reinterpret_cast<TMSkeleton_t*>(InHeap(std::vector<u8>(sizeof(TMSkeleton_t))));
  model->NumBones = kJoints;
  model->pBones = skel->Bones;
  model->pRefAngles = skel->RefAngles;
  // Node, parent and weight. The arms take 3072 / 4096, three quarters of the motion, and keep a
  // quarter of their reference angle.
  std::vector<TMClusterDef_t> d = {{0, 0, 4096}, {1, 0, 4096}, {2, 1, 4096}, {3, 1, 3072}, {4, 1, 3072}};
  auto* defs = reinterpret_cast<TMClusterDef_t*>(
      InHeap(std::vector<u8>(reinterpret_cast<u8*>(d.data()), reinterpret_cast<u8*>(d.data() + d.size()))));
  TMClusterList_t clusters{defs, kJoints};

  ASSERT_EQ(MatInit(1), 0u);
  ASSERT_EQ(MatNewStack(0, 8), 0u);
  MatSetStack(0);
  MatMakeUnit();
  ASSERT_EQ(TMClusterObjInit(8, TMCLUSTEROBJ_DOUBLEBUFFERED), 0u);

  AnimObjHdr_t h;
  AnimChannel_t ch[6];
  AnimStInfo_t st;
  AnimInitHeader(&h, 0, 0, 6);
  AnimChanInitChannels(&h, ch);
  AnimStInitStructure(&st);
  AnimStStartState(&st, &h, ch, 1, 1.0f, nullptr);
  std::ostringstream out;
  for (int tick = 0; tick < 30; ++tick) {
    // The switch comes before the processing of tick 10, so that tick's matrices are the first to
    // show it.
    if (tick == 10) AnimStStartState(&st, &h, ch, 2, 1.0f, nullptr);
    // The order matters: the state may start animations on the channels, the channels then
    // advance, and the weight list is made from the result.
    AnimStProcess(&st, &h, ch, nullptr, 1.0f);
    AnimChanProcess(&h, ch, 1.0f, nullptr);
    const AnimMotFrameList_t* l = AnimMotCreateWeightList(&h, ch, &st);
    f32 pose[kJoints * 3] = {};
    for (u32 i = 0; i < l->NumFrames; ++i) {
      const u8* fr = l->Frames[i].pFrame;
      ASSERT_NE(fr, nullptr);
      for (u32 k = 0; k < kJoints * 3; ++k) {
        const f32 a = f32(s16(plat::be16(fr + k * 2)));
        // The first frame is taken whole, and each later one pulls the pose toward itself by its
        // factor. With 1000, then 2000 at 0.25, then 250 at 0.5 the pose goes 1000, 1250, 750, so
        // the frames must be taken in list order.
        pose[k] = i == 0 ? a : pose[k] + (a - pose[k]) * l->Frames[i].BlendPct;
      }
    }
    CharRefAngle_t motion[kJoints];
    // Rounds to the nearest whole angle; a plain cast would cut toward zero.
    for (u32 j = 0; j < kJoints; ++j)
      motion[j] = {s16(std::lround(pose[j * 3])), s16(std::lround(pose[j * 3 + 1])), s16(std::lround(pose[j * 3 + 2]))};
    TMClusterObj_t o;
    TMClusterObjInitObj(&o);
    TMClusterObjResetMatrices();
    TMClusterObjAllocMatrices(&o, kJoints);
    TMClusterObjSynthesizeMatrices(&o, model, &clusters, motion);
    out << "tick " << tick << " frames " << l->NumFrames << "\n";
    for (u32 m = 0; m < kJoints; ++m) {
      for (u32 r = 0; r < 3; ++r)
        for (u32 c = 0; c < 4; ++c) {
          char buf[24];
          // Four decimals hide small floating-point differences, but the comparison is of text: a
          // tiny negative number prints as -0.0000 and does not match 0.0000.
          std::snprintf(buf, sizeof buf, " %.4f", double(o.pMatrices[m][r][c]));
          out << buf;
        }
      out << "\n";
    }
  }
  // Shut down before the comparison, since the skip and the failed assertion below both leave the
  // test early.
  TMClusterObjShutdown();
  MatDelStack(0);
  MatShutdown();

  const std::string path = std::string(VELTRA_SOURCE_DIR) + "/tests/Source/Common/char/golden/skinned_transition.txt";
  // Only the presence of the variable counts, so setting it to 0 rewrites the file too.
  if (std::getenv("VELTRA_REGEN_ANIM_GOLDEN")) {
    std::ofstream(path) << out.str();
    // Reported as skipped, so a run that rewrote the file does not look like one that matched it.
    GTEST_SKIP() << "rewrote " << path;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(out.str(), want.str());
}

}  // namespace
