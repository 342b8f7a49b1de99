// Character skeletons, remapping and cluster matrices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/char/char.h"
#include "Source/Common/matrix/matrix.h"
#include "platform/byteorder.h"

namespace {
using animtest::InHeap;

// Each joint has a name, a parent index, a position and reference angles. Hips is the root (parent
// -1) with children spine and lleg, and head hangs from spine. The positions and angles differ, so
// a field read from the wrong joint shows up.
std::vector<animfile::Joint> Body() {
  std::vector<animfile::Joint> j(4);
  j[0] = {"hips", -1, {0, 0, 0}, {0, 0, 0}};
  j[1] = {"spine", 0, {0, 1, 0}, {100, 0, 0}};
  j[2] = {"lleg", 0, {1, -1, 0}, {0, 200, 0}};
  j[3] = {"head", 1, {0, 1, 0}, {0, 0, 300}};
  return j;
}

class Char : public ::testing::Test {
 protected:
  void SetUp() override { animtest::Env(); }
  // Copies the file into the heap and relocates it there in place. The check is an EXPECT because
  // ASSERT needs a function returning void, so the pointer comes back even if relocation failed.
  CharSkel_t* Load(const std::vector<u8>& b) {
    auto* s = reinterpret_cast<CharSkel_t*>(InHeap(b));
    EXPECT_EQ(CharRelocateSkeleton(s, u32(b.size())), 0u);
    return s;
  }
};

// Cluster definitions in the heap (the list holds a 32-bit pointer).
TMClusterDef_t* Defs(std::vector<TMClusterDef_t> d) {
  return reinterpret_cast<TMClusterDef_t*>(
      InHeap(std::vector<u8>(reinterpret_cast<u8*>(d.data()), reinterpret_cast<u8*>(d.data() + d.size()))));
}

// Appends the joint index to the vector behind ud, so the vector ends up holding the order of the
// visit.
void Visit(CharJointHierarchy_t* n, void* ud) { static_cast<std::vector<u8>*>(ud)->push_back(n->JointIndex); }

TEST_F(Char, RelocationWalksTheHierarchyOnce) {
  const std::vector<u8> b = animfile::BuildSkeleton(7, Body());
  CharSkel_t* s = Load(b);
  EXPECT_EQ(s->NumJoints, 4u);
  EXPECT_TRUE(s->Flags & CHAR_SKEL_RELOCATED);
  EXPECT_EQ(s->pJointHierarchy->pParent.get(), s->pJointHierarchy.get()) << "the root is its own parent";
  EXPECT_EQ(s->Bones[1].Pos.vy, 1.0f);
  EXPECT_EQ(s->Bones[3].iParent, 1);
  EXPECT_EQ(s->RefAngles[2].vy, 200);
  std::vector<u8> order;
  CharTraverseSkeleton(s->pJointHierarchy, Visit, &order);
  // Depth first: the root 0, its first child 1, that child's own child 3, and then the sibling 2.
  EXPECT_EQ(order, (std::vector<u8>{0, 1, 3, 2}));
  EXPECT_EQ(CharSkelGetJointByName(s, "head"), 3);
  // The full name has to match; a prefix does not find the joint.
  EXPECT_EQ(CharSkelGetJointByName(s, "hea"), -1);
  // Relocation rewrites the file's own bytes, so a snapshot of them shows whether a second call
  // changes anything.
  const std::vector<u8> once(reinterpret_cast<u8*>(s), reinterpret_cast<u8*>(s) + b.size());
  EXPECT_EQ(CharRelocateSkeleton(s, u32(b.size())), 0u);
  EXPECT_EQ(std::vector<u8>(reinterpret_cast<u8*>(s), reinterpret_cast<u8*>(s) + b.size()), once)
      << "bit 15 set: not relocated again";
}

TEST_F(Char, DamagedSkeletonsAreRefusedOrWalkedWithinBounds) {
  const std::vector<u8> good = animfile::BuildSkeleton(7, Body());
  // Offset of the root node, a big-endian word at byte 8. It is read from the undamaged file so
  // that a case can reach into that node.
  const u32 root = plat::be32(&good[8]);
  // Each case damages the raw file while its links are still big-endian offsets. Where refused is
  // false the file must load, and then the traversal has to cope with it.
  struct Case {
    const char* what;
    void (*damage)(std::vector<u8>&, u32 root);
    bool refused;
  } cases[] = {
      {"65 joints", [](std::vector<u8>& b, u32) { plat::put_be16(&b[6], 65); }, true},
      {"joint list past the end", [](std::vector<u8>& b, u32) { plat::put_be32(&b[12], u32(b.size()) - 8); }, true},
      {"child outside the file", [](std::vector<u8>& b, u32 r) { plat::put_be32(&b[r + 8], 0x7FFFFFF0); }, true},
      {"cut short", [](std::vector<u8>& b, u32) { b.resize(1400); }, true},
      {"a node that is its own two children",
       [](std::vector<u8>& b, u32) {
         // The new node is appended at the end of the file, so its offset is the old size.
         const u32 n = u32(b.size());
         b.insert(b.end(), 16, 0);
         b[n] = 2;
         // Points the node's three links and the file's root offset at the node itself, which
         // makes a cycle.
         for (u32 at : {n + 4, n + 8, n + 12, 8u}) plat::put_be32(&b[at], n);
         // The joint list, whose offset is at byte 12, has entries 20 bytes apart. Their first
         // words are turned to the new node too, so the list leads into the same cycle.
         for (u32 j = 0; j < 4; ++j) plat::put_be32(&b[plat::be32(&b[12]) + j * 20], n);
       },
       false},
  };
  for (const Case& c : cases) {
    std::vector<u8> b = good;
    c.damage(b, root);
    auto* s = reinterpret_cast<CharSkel_t*>(InHeap(b));
    // The size passed is that of the damaged copy, so the shortened file is announced with its
    // shortened length.
    const u32 r = CharRelocateSkeleton(s, u32(b.size()));
    if (c.refused) {
      EXPECT_EQ(r, CHAR_ERROR_BADFILE) << c.what;
    } else {
      ASSERT_EQ(r, 0u) << c.what;
      std::vector<u8> order;
      CharTraverseSkeleton(s->pJointHierarchy, Visit, &order);
      // Following both children of a node that is its own child would never end. The traversal has
      // to stop by itself, within four visits per possible joint.
      EXPECT_LE(order.size(), 4 * CHAR_MAX_JOINTS) << c.what;
    }
    MemFree(s);
  }
}

// A model skeleton in the heap with named bones.
struct ModelSkel {
  TMSkeleton_t* s;
  explicit ModelSkel(const std::vector<std::pair<std::string, s16>>& bones) {
    const u32 n = u32(bones.size());
    s = reinterpret_cast<TMSkeleton_t*>(InHeap(std::vector<u8>(sizeof(TMSkeleton_t))));
    auto* names = reinterpret_cast<char*>(InHeap(std::vector<u8>(n * 16)));
    auto* b = reinterpret_cast<CharBone_t*>(InHeap(std::vector<u8>(n * sizeof(CharBone_t))));
    auto* r = reinterpret_cast<CharRefAngle_t*>(InHeap(std::vector<u8>(n * sizeof(CharRefAngle_t))));
    for (u32 i = 0; i < n; ++i) {
      // Names sit 16 bytes apart. strncpy fills the rest of a shorter name with zeros but would
      // leave one of 16 characters without an end, so test names must stay below that.
      std::strncpy(names + i * 16, bones[i].first.c_str(), 16);
      // The x position is the bone's own index and the angle below ten times it, so a bone can
      // still be recognised after it has moved.
      b[i].Pos = {f32(i), 0, 0};
      b[i].iParent = bones[i].second;
      r[i] = {s16(i * 10), 0, 0};
    }
    s->NumBones = n;
    s->pNames = names;
    s->pBones = b;
    s->pRefAngles = r;
  }
};

TEST_F(Char, SwappedBoneNamesSwapTheBonesAndRewriteTheirParents) {
  CharSkel_t* c = Load(animfile::BuildSkeleton(1, {{"a", -1, {}, {}}, {"b", 0, {}, {}}, {"c", 0, {}, {}}}));
  ModelSkel m({{"c", -1}, {"b", 0}, {"zz", 0}});
  // The table is indexed by model bone and gives the joint of the same name: "c" is joint 2, "b"
  // is joint 1, and "zz" has no joint, hence -1.
  s16* t = TMSkelBuildRemapTable(m.s, c);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0], 2);
  EXPECT_EQ(t[1], 1);
  EXPECT_EQ(t[2], -1);
  TMSkelRemapNodes(m.s, t);
  EXPECT_EQ(m.s->pBones.get()[2].Pos.vx, 0.0f) << "bone 0 moved to 2";
  EXPECT_EQ(m.s->pBones.get()[1].iParent, 2) << "its parent rewritten through the table";
  EXPECT_EQ(m.s->pBones.get()[2].iParent, -1);
  // The reference angles move with the bones: slot 2 held 20 before and now has the 0 of bone 0.
  EXPECT_EQ(m.s->pRefAngles.get()[2].vx, 0);
  // Nodes 0, 2, 1 and 200 against a table of three entries. Node 2 is unmapped and falls back to
  // the entry of node 1, while 200 has no entry at all and becomes 255.
  TMClusterDef_t* defs = Defs({{0, 0, 4096}, {2, 0, 4096}, {1, 0, 4096}, {200, 0, 4096}});
  TMClusterList_t list{defs, 4};
  TMClusterDefRemap(&list, t, 3);
  EXPECT_EQ(defs[0].iNode, 2);
  EXPECT_EQ(defs[1].iNode, 1) << "unmapped: the nearest lower node's entry";
  EXPECT_EQ(defs[3].iNode, 255) << "outside the table";
  TMSkelFreeRemapTable(t);
}

TEST_F(Char, ClusterAllocationRoundsToEvenAndStaysInsideTheBuffer) {
  ASSERT_EQ(TMClusterObjInit(8, TMCLUSTEROBJ_DOUBLEBUFFERED), 0u);
  TMClusterObj_t a, b, c;
  TMClusterObjInitObj(&a);
  TMClusterObjInitObj(&b);
  TMClusterObjInitObj(&c);
  TMClusterObjAllocMatrices(&a, 5);
  EXPECT_EQ(a.nMatrices, 6);
  // Three would round up to four, and 6 + 4 is more than the 8 the buffer holds. The request fails
  // whole: no matrices and a null pointer, not the two that are left.
  TMClusterObjAllocMatrices(&b, 3);
  EXPECT_EQ(b.nMatrices, 0) << "past the buffer: none";
  EXPECT_EQ(b.pMatrices, nullptr);
  // A reset of a double-buffered pool switches buffers. Within the same buffer c would start where
  // a did.
  TMClusterObjResetMatrices();
  TMClusterObjAllocMatrices(&c, 2);
  EXPECT_NE(c.pMatrices, a.pMatrices) << "the other buffer";
  TMClusterObjShutdown();
}

TEST_F(Char, WeightsBlendMotionIntoReferenceAngles) {
  ASSERT_EQ(MatInit(1), 0u);
  ASSERT_EQ(MatNewStack(0, 8), 0u);
  MatSetStack(0);
  // With the unit matrix on the stack, the results below hold the bones' own rotation and
  // position.
  MatMakeUnit();
  ASSERT_EQ(TMClusterObjInit(16, TMCLUSTEROBJ_SINGLEBUFFERED), 0u);
  ModelSkel m({{"r", -1}, {"x", 0}});
  // Replaces the angle of 10 that ModelSkel gives bone 1, so the blend starts from exactly 0.
  m.s->pRefAngles.get()[1] = {0, 0, 0};
  const CharRefAngle_t motion[2] = {{0, 0, 0}, {0, 0, 16384}};  // a quarter turn about z
  // A weight of 4096 takes the motion in full and 0 keeps the reference angle. For 2048 the result
  // is (16384 x 2048) >> 12 = 8192, half of the quarter turn.
  struct Case {
    u16 weight;
    s32 angle;
  } cases[] = {{4096, 16384}, {0, 0}, {2048, 8192}};
  for (const Case& k : cases) {
    TMClusterDef_t* defs = Defs({{0, 0, 0}, {1, 0, k.weight}, {255, 1, 4096}});
    TMClusterList_t list{defs, 3};
    TMClusterObj_t o;
    TMClusterObjInitObj(&o);
    TMClusterObjResetMatrices();
    TMClusterObjAllocMatrices(&o, 3);
    TMClusterObjSynthesizeMatrices(&o, m.s, &list, motion);
    f32 s, c;
    _MathSinCos16(k.angle, _Math_Taylor, &s, &c);
    EXPECT_NEAR(o.pMatrices[1][0][0], c, 1e-6f) << k.weight;
    EXPECT_NEAR(o.pMatrices[1][1][0], s, 1e-6f) << k.weight;
    EXPECT_EQ(o.pMatrices[1][0][3], 1.0f) << "bone 1's position";
    // 48 bytes are one matrix of 3 x 4 floats.
    EXPECT_EQ(std::memcmp(o.pMatrices[2], o.pMatrices[1], 48), 0) << "node 255 follows its parent";
  }
  // Midpoint rounds toward minus infinity: (-1 x 2048) >> 12 is -1.
  const CharRefAngle_t down[2] = {{0, 0, 0}, {0, 0, -1}};
  TMClusterDef_t* defs = Defs({{0, 0, 0}, {1, 0, 2048}});
  TMClusterList_t list{defs, 2};
  TMClusterObj_t o;
  TMClusterObjInitObj(&o);
  // No reset is needed: the last pass took 4 matrices (3 rounded up), so 2 more fit in the 16.
  TMClusterObjAllocMatrices(&o, 2);
  TMClusterObjSynthesizeMatrices(&o, m.s, &list, down);
  f32 s, c;
  _MathSinCos16(-1, _Math_Taylor, &s, &c);
  // Rounding toward zero would give angle 0 and a sine of exactly 0, so the sign tells the two
  // kinds of rounding apart.
  EXPECT_NEAR(o.pMatrices[1][1][0], s, 1e-7f);
  EXPECT_LT(o.pMatrices[1][1][0], 0.0f);
  TMClusterObjShutdown();
  MatDelStack(0);
  MatShutdown();
}

// Every byte of 70 cluster matrices (more than one batch of the synthesis)
// from varied angles, weights, parents and unmapped nodes, with and without
// motion and outside the scratch area: synthesis must keep exactly these.
TEST_F(Char, ClusterMatricesKeepTheirExactBytes) {
  ASSERT_EQ(MatInit(1), 0u);
  ASSERT_EQ(MatNewStack(0, 8), 0u);
  MatSetStack(0);
  MatMakeUnit();
  constexpr u32 kN = 70;
  ASSERT_EQ(TMClusterObjInit(2 * kN, TMCLUSTEROBJ_SINGLEBUFFERED), 0u);
  std::vector<std::pair<std::string, s16>> bones;
  // The bones form one long chain: each has the bone before it as parent, and the first has none.
  for (u32 i = 0; i < kN; ++i) bones.push_back({"b" + std::to_string(i), s16(i ? i - 1 : -1)});
  ModelSkel m(bones);
  std::vector<CharRefAngle_t> motion(kN);
  std::vector<TMClusterDef_t> d(kN);
  u32 seed = 12345;
  // A small generator with a fixed start, so each run of the test sees the same data. The unsigned
  // product wraps by definition.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (u32 i = 0; i < kN; ++i) {
    // Braced lists are evaluated from left to right, which fixes the order of the draws. Adding,
    // dropping or moving a draw changes the data after it, and with it the expected hash.
    m.s->pRefAngles.get()[i] = {s16(next()), s16(next()), s16(next())};
    // The cast to signed comes before the subtraction, so x can be negative; it ranges from -1000
    // / 256 to 1000 / 256.
    m.s->pBones.get()[i].Pos = {f32(s32(next() % 2001) - 1000) / 256.0f, 0.5f, -f32(i) / 3.0f};
    motion[i] = {s16(next()), s16(next()), s16(next())};
    const u16 weights[] = {0, 4096, 2048, 1, 4095, 8192};
    // Nodes 5, 16, 27 and so on are 255, the unmapped case. The weights include both ends, values
    // one step inside them, and 8192, twice the full weight.
    d[i] = {u8(i % 11 == 5 ? 255 : next() % kN), u8(i ? next() % (i + 1) : 0), weights[next() % 6]};
  }
  TMClusterList_t list{Defs(d), kN};
  u64 h = 1469598103934665603ull;
  // Run 0 has motion, run 1 has none, and run 2 has motion but no scratch area. One hash covers
  // the three.
  for (u32 run = 0; run < 3; ++run) {
    TMClusterObj_t o;
    TMClusterObjInitObj(&o);
    if (run == 2) o.pScratchBuf = nullptr;
    // Each run takes 70 of the 140 matrices, so without a reset the third would find none left.
    TMClusterObjResetMatrices();
    TMClusterObjAllocMatrices(&o, kN);
    TMClusterObjSynthesizeMatrices(&o, m.s, &list, run == 1 ? nullptr : motion.data());
    const u8* b = reinterpret_cast<const u8*>(o.pMatrices);
    // Each byte is xored in before the multiplication, so both its value and its place count. A
    // float that differs in its last bit already changes the result.
    for (u32 i = 0; i < kN * 48; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  EXPECT_EQ(h, 12072285558370405228ull);
  TMClusterObjShutdown();
  MatDelStack(0);
  MatShutdown();
}

}  // namespace
