// Motion objects: frame decoding and compositing, node states and part
// lists, creation, and the choice of animation by selection keys.
#include <gtest/gtest.h>

#include <array>

#include "Source/Common/Anim/anim_fixture.h"
#include "game/render/animintf.h"
#include "game/render/dmsdw.h"
#include "game/render/motobj.h"
#include "platform/byteorder.h"

namespace {

// Fixture for the frame compositor. m_Def.Frame.Src points at a zeroed joint buffer from the main
// heap, FileOf builds animation files in that heap and Weighted turns their frames into entries of
// a frame list. LLMotAnimCompositeFrame then writes angles into m_aJoints and the root into
// m_Def.Frame, where the tests read them.
class MotObj : public animtest::AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    // Must come before the first FileOf, which relocates its file. TearDown sets it back to null
    // so the hook does not outlast the test.
    AnimFileSetCustomRelocateFunc(AnimExtnRelocateFile);
    m_aJoints = static_cast<s16*>(MemHAllocMem(MEM_HEAP_MAIN, LLMOT_JOINTBUF_BYTES, 0, 0));
    std::memset(m_aJoints, 0, LLMOT_JOINTBUF_BYTES);
    m_Def = {};
    // Two joints of three angles each, hence the six s16 values most tests compare.
    m_Def.Frame.NumJoints = 2;
    m_Def.Frame.Src = m_aJoints;
  }
  void TearDown() override {
    AnimFileSetCustomRelocateFunc(nullptr);
    // Heap blocks go back before the base fixture's TearDown runs.
    for (u8* p : m_aHeld) MemFree(p);
    MemFree(m_aJoints);
    AnimTest::TearDown();
  }
  // A relocated file of the poses; compressed by a fitted table when asked.
  AnimFileFormat_t* FileOf(const std::vector<animfile::Pose>& poses, bool compressed, u32 err = 8) {
    animfile::File f;
    // The two formats differ in bit 0 only. Weighted reads the flag back from the file to decide
    // whether a frame gets a table.
    f.FileFormat = compressed ? 0x9 : 0x8;
    f.Anims = {animtest::Anim({0, 0x8000})};
    f.States = {animtest::StateOf(1, {0})};
    // One table is fitted over all poses together, since it serves every frame of the file. A
    // smaller err asks for a closer fit: the tests pass 8, 2 or 1 and accept differences of 8, 3
    // or 2.
    f.Cmp = animfile::FitCmpTable(poses, err);
    for (const animfile::Pose& p : poses)
      f.Frames.push_back(compressed ? animfile::EncodeCmpFrame(p, f.Cmp) : animfile::EncodeRawFrame(p));
    const std::vector<u8> bytes = animfile::Build(f);
    // The file needs a heap copy because it is relocated in place and used after bytes is gone.
    // m_aHeld owns the copy, so callers must not free it.
    u8* mem = animtest::InHeap(bytes);
    m_aHeld.push_back(mem);
    auto* file = reinterpret_cast<AnimFileFormat_t*>(mem);
    EXPECT_EQ(AnimFileRelocate(file, u32(bytes.size())), 0u);
    return file;
  }
  // One entry of a frame list. The table follows the file's own format flag, so the same call
  // serves both the raw and the compressed pass of a test.
  static AnimMotWeightFrame_t Weighted(AnimFileFormat_t* f, u32 frame, f32 blend, u8 flags = 0) {
    AnimMotWeightFrame_t w{};
    w.BlendPct = blend;
    w.AnimFlags = flags;
    w.pFrame = f->pGlobalFrameList.get()[frame].get();
    w.pCmpTbl = f->FileFormat & ANIMFILE_FMT_COMPRESSED ? f->pCompressInfo : 0;
    return w;
  }
  // Angles come three to a joint. Only the root's x and yaw can be given; its other coordinates
  // keep the Pose defaults.
  static animfile::Pose PoseOf(std::vector<s16> angles, f32 x = 0, s16 yaw = 0) {
    animfile::Pose p;
    p.Angles = std::move(angles);
    p.Root[0] = x;
    p.Yaw = yaw;
    return p;
  }
  LLMotObjDef_t m_Def;
  s16* m_aJoints = nullptr;
  // Blocks freed in TearDown: files, bit tables, skeletons and models. Anything freed elsewhere
  // must not be added here.
  std::vector<u8*> m_aHeld;
};

TEST_F(MotObj, OneFrameDecodesToItsPoseRawAndCompressed) {
  const std::vector<animfile::Pose> poses = {PoseOf({100, -2000, 30000, 7, 0, -32768}, 1.5f, 0x1234),
                                             PoseOf({-100, 2000, -30000, 8, 4096, 32767}, -2.0f, -5)};
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    AnimFileFormat_t* f = FileOf(poses, compressed);
    for (u32 k = 0; k < poses.size(); ++k) {
      AnimMotFrameList_t l{};
      l.NumFrames = 1;
      l.Frames[0] = Weighted(f, k, 1.0f);
      LLMotAnimCompositeFrame(&m_Def, &l);
      // The difference is wrapped to 16 bits, so angles on either side of the wrap count as close:
      // 32767 against -32768 is 1 apart, not 65535.
      for (u32 i = 0; i < 6; ++i)
        EXPECT_LE(std::abs(s16(u16(m_aJoints[i] - poses[k].Angles[i]))), compressed ? 8 : 0) << k << ":" << i;
      EXPECT_FLOAT_EQ(m_Def.Frame.RootTrans.vx, poses[k].Root[0]);
      // The root rotation holds the yaw with eight more bits below it: 0x1234 becomes 0x123400 and
      // -5 becomes -1280.
      EXPECT_EQ(m_Def.Frame.RootRot, s32(poses[k].Yaw) * 256);
      EXPECT_EQ(m_Def.Frame.iBallWrist, 0);
    }
  }
}

TEST_F(MotObj, BlendOfOneGivesTheLastFrameAndHalfIsHalfway) {
  // The sixth angle goes from -16 to 16, so halfway is 0. Blending the unsigned values 0xFFF0 and
  // 0x0010 would give 0x8000 instead.
  const std::vector<animfile::Pose> poses = {PoseOf({0, 0, 0, 0, 0, s16(0xFFF0)}, 0.0f, 0),
                                             PoseOf({4000, -4000, 1000, 0, 0, 0x0010}, 2.0f, 0x100)};
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    AnimFileFormat_t* f = FileOf(poses, compressed, 2);
    for (f32 t : {1.0f, 0.5f}) {
      AnimMotFrameList_t l{};
      l.NumFrames = 2;
      l.Frames[0] = Weighted(f, 0, 1.0f);
      l.Frames[1] = Weighted(f, 1, t);
      LLMotAnimCompositeFrame(&m_Def, &l);
      // At t = 0.5 this is 2000, -2000, 500, 0, 0, 0; at t = 1 it is the second pose itself, with
      // nothing left of the first.
      const s16 want[6] = {s16(4000 * t), s16(-4000 * t), s16(1000 * t), 0, 0, s16(t == 1.0f ? 0x10 : 0)};
      for (u32 i = 0; i < 6; ++i) EXPECT_LE(std::abs(m_aJoints[i] - want[i]), compressed ? 3 : 1) << t << ":" << i;
      EXPECT_FLOAT_EQ(m_Def.Frame.RootTrans.vx, 2.0f * t);
      EXPECT_EQ(m_Def.Frame.RootRot, s32(0x100 * 256 * t));
    }
  }
}

TEST_F(MotObj, FramesBlendOverTheSmallerChannelCount) {
  AnimFileFormat_t* six = FileOf({PoseOf({10, 20, 30, 40, 50, 60})}, true, 1);
  AnimFileFormat_t* three = FileOf({PoseOf({1000, 1000, 1000})}, true, 1);
  // The definition has room for all six channels, so the limit of three must come from the shorter
  // frame.
  m_Def.Frame.NumJoints = 2;
  AnimMotFrameList_t l{};
  l.NumFrames = 2;
  l.Frames[0] = Weighted(six, 0, 1.0f);
  l.Frames[1] = Weighted(three, 0, 1.0f);
  LLMotAnimCompositeFrame(&m_Def, &l);
  for (u32 i = 0; i < 3; ++i) EXPECT_NEAR(m_aJoints[i], 1000, 2);
  // The second frame has no channels 3 to 5, so these keep the first frame's 40, 50 and 60 even
  // though its blend is 1.
  for (u32 i = 3; i < 6; ++i) EXPECT_NEAR(m_aJoints[i], 10 * (i + 1), 2) << i;
}

TEST_F(MotObj, AMissingFirstFrameLeavesTheLastPose) {
  const std::vector<animfile::Pose> poses = {PoseOf({100, -2000, 3000, 7, 0, -300}, 1.5f, 0x40),
                                             PoseOf({9000, 9000, 9000, 9000, 9000, 9000}, 4.0f, 0x80)};
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "raw");
    AnimFileFormat_t* f = FileOf(poses, compressed, 2);
    AnimMotFrameList_t l{};
    l.NumFrames = 1;
    l.Frames[0] = Weighted(f, 0, 1.0f);
    LLMotAnimCompositeFrame(&m_Def, &l);
    std::array<s16, 6> before;
    std::memcpy(before.data(), m_aJoints, sizeof before);
    // This copies the Src pointer but not the angles behind it, which is why the joints are saved
    // separately above.
    const CharFrame_t last = m_Def.Frame;
    l.NumFrames = 2;
    l.Frames[0].pFrame = nullptr;  // keeps its table
    // A real frame at half weight: if it were still blended in, the angles would move towards 9000
    // and the checks below would fail.
    l.Frames[1] = Weighted(f, 1, 0.5f);
    LLMotAnimCompositeFrame(&m_Def, &l);
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(m_aJoints[i], before[i]) << i;
    EXPECT_FLOAT_EQ(m_Def.Frame.RootTrans.vx, last.RootTrans.vx);
    EXPECT_EQ(m_Def.Frame.RootRot, last.RootRot);
  }
}

TEST_F(MotObj, ExtendedZIsAnEighteenBitSignedValue) {
  // Byte 1 of the frame extends the 16-bit z: 0x80 turns the extension on, 0x08 and 0x10 are bits
  // 16 and 17, and 0x20 is the sign, separate from bit 17. With the sign, 0x3FFFF is 0x3FFFF -
  // 0x40000 = -1. Results are in 1/4096 units.
  struct Case {
    u8 flagByte;
    u16 low;
    u8 animFlags;
    f32 want;
  } cases[] = {
      {0x80 | 0x18 | 0x20, 0xFFFF, 4, -1.0f / 4096},  // 0x3FFFF, negative
      {0x80 | 0x20, 0x0000, 4, 0.0f},                  // zero stays zero with the sign
      {0x80 | 0x08, 0x0000, 4, 65536.0f / 4096},       // bit 16
      {0x80 | 0x10, 0x0001, 4, 131073.0f / 4096},      // bit 17
      {0x80 | 0x18, 0xFFFF, 0, -1.0f / 4096},          // without the channel's flag: the s16
      {0x18 | 0x20, 0x0002, 4, 2.0f / 4096},           // without bit 7: the s16
  };
  // A bare header is enough, because the root unpacker is called directly and the frame has no
  // joints.
  std::vector<u8> frame(ANIMFRAME_HEADER, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.flagByte));
    frame[1] = c.flagByte;
    // Frame fields are big-endian whatever the host, so the low half must not be written as a
    // plain u16.
    plat::put_be16(&frame[8], c.low);
    AnimMotWeightFrame_t w{};
    w.AnimFlags = c.animFlags;
    w.pFrame = frame.data();
    CharFrame_t f{};
    _LLMotAnimUnpackMotionFrame(&f, &w);
    EXPECT_FLOAT_EQ(f.RootTrans.vz, c.want);
  }
}

TEST_F(MotObj, GroupedReadsMatchFieldByFieldAndOverlongGroupsAreSplit) {
  // Widths picked around 64 bits: the first table totals 65, one bit more than a word; the second
  // totals 112; the third fills exactly 64 with its first five fields and has two small ones left
  // over.
  struct Case {
    std::vector<u8> widths;
  } cases[] = {{{3, 5, 7, 9, 11, 13, 1, 16}}, {{16, 16, 16, 16, 16, 16, 16}}, {{13, 13, 13, 13, 12, 2, 2}}};
  for (const Case& c : cases) {
    const u32 n = u32(c.widths.size());
    std::vector<u8> bits(n * 2);
    animfile::CmpTable t;
    t.Widths = c.widths;
    t.Bias.assign(n, 0);
    t.Scale.assign(n, 32767);
    // The bit table has two bytes per channel, the channel's index and then its width.
    for (u32 i = 0; i < n; ++i) bits[i * 2] = u8(i), bits[i * 2 + 1] = c.widths[i];
    animfile::Pose p;
    for (u32 i = 0; i < n; ++i) p.Angles.push_back(s16(-9000 + 3000 * s32(i)));
    const std::vector<u8> frame = animfile::EncodeCmpFrame(p, t);
    AnimCmpInfo_t info{};
    info.NumChannels = n;
    u8* bitsMem = animtest::InHeap(bits);
    m_aHeld.push_back(bitsMem);
    info.pBits = bitsMem;
    s16 out[16] = {};
    _LLMotAnimBitUnpackFrame(out, 16, frame.data() + ANIMFRAME_HEADER, &info);
    BitStream_t s;
    OpenBitStream(&s, frame.data() + ANIMFRAME_HEADER, BITSTREAM_READ);
    for (u32 i = 0; i < n; ++i) {
      // Fields are left-justified in the s16, so the top bit of the field becomes the sign: a
      // 3-bit field of 5 is shifted by 13 to 0xA000, which is -24576.
      const u32 w = c.widths[i];
      EXPECT_EQ(out[i], s16(u16(u32(ReadBitStream(&s, w)) << (16 - w)))) << i;
    }
  }
  // Random tables of up to 192 channels over streams that end with their
  // last whole word (a read past it would be caught): every field as the
  // stream reads it one by one.
  u32 seed = 12345;
  // The fixed seed makes a failing round repeat. The low bits of such a generator have short
  // periods, so widths and stream bytes are taken from higher bits.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (u32 round = 0; round < 200; ++round) {
    const u32 n = 1 + next() % 192;
    std::vector<u8> bits(n * 2);
    u32 total = 0;
    for (u32 i = 0; i < n; ++i) bits[i * 2] = u8(i), total += bits[i * 2 + 1] = u8(1 + (next() >> 8) % 16);
    // Rounded up to whole 8-byte words: 64 bits take 8 bytes, 65 take 16.
    std::vector<u8> stream((total + 63) / 64 * 8);
    for (u8& b : stream) b = u8(next() >> 16);
    AnimCmpInfo_t info{};
    info.NumChannels = n;
    u8* bitsMem = animtest::InHeap(bits);
    m_aHeld.push_back(bitsMem);
    info.pBits = bitsMem;
    s16 out[LLMOT_MAX_JOINTS * 3] = {};
    _LLMotAnimBitUnpackFrame(out, LLMOT_MAX_JOINTS * 3, stream.data(), &info);
    BitStream_t s;
    OpenBitStream(&s, stream.data(), BITSTREAM_READ, u32(stream.size()));
    for (u32 i = 0; i < n; ++i) {
      const u32 w = bits[i * 2 + 1];
      ASSERT_EQ(out[i], s16(u16(u32(ReadBitStream(&s, w)) << (16 - w)))) << round << " " << i;
    }
  }
}

TEST(MotObjChoice, HighestScoreWinsAndTiesGoToTheEarlier) {
  // Plug-in records: header (number, size 4 host order), then four key bytes.
  auto plugin = [](std::array<u8, 4> keys) {
    std::array<u8, 8> r{};
    const u16 size = 4;
    // Copied bytewise because the byte array need not be aligned for a u16.
    std::memcpy(&r[2], &size, 2);
    for (u32 i = 0; i < 4; ++i) r[4 + i] = keys[i];
    return r;
  };
  std::array<u8, 8> a = plugin({1, 2, 3, 4}), b = plugin({1, 9, 3, 9}), c = plugin({9, 2, 9, 4});
  auto* list = new AnimFileStateAnimList_t{};
  auto set = [&](std::vector<u8*> data) {
    // The list is reused, so entries beyond NumAnims are left from the case before and must not
    // influence the choice.
    list->NumAnims = u16(data.size());
    for (u32 i = 0; i < data.size(); ++i) list->Anims[i] = {0, u16(i), data[i]};
  };
  // Each candidate starts at 5 and gains 100, 90, 80 or 70 for a match on its first, second, third
  // or fourth key. Null data stays at 5, and an empty list gives -1.
  struct Case {
    std::vector<u8*> data;
    s32 keys[4];
    s32 want;
  } cases[] = {
      {{b.data(), c.data()}, {1, 2, 3, 4}, 0},             // 5+100+80=185 vs 5+90+70=165
      {{c.data(), b.data()}, {1, 2, 3, 4}, 1},
      {{c.data(), b.data()}, {9, 9, 9, 9}, 0},             // 5+100+80 vs 5+90+70
      {{b.data(), a.data()}, {1, 0, 3, 0}, 0},             // equal: the earlier
      {{nullptr, a.data()}, {0, 0, 0, 4}, 1},              // 5 vs 75
      {{nullptr, nullptr}, {0, 0, 0, 0}, 0},
      {{}, {1, 2, 3, 4}, -1},
  };
  for (const Case& k : cases) {
    set(k.data);
    EXPECT_EQ(CharAnimChooseAnim(list, k.keys), k.want);
  }
  delete list;
}

// ---- node states, part lists and creation -----------------------------------------
class MotObjModel : public MotObj {
 protected:
  // A model with `nodes` swap nodes, node i drawing geometry 10i (state 0)
  // or 10i+1 and 10i+2 (state 1).
  TMModel_T* ModelWith(u32 nodes) {
    // Blocks are zeroed, so fields not set below read as 0, and they join m_aHeld, so the fixture
    // frees the model.
    auto alloc = [&](u32 bytes) {
      u8* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, bytes, MEM_FLAG_ALIGN32, 0));
      std::memset(p, 0, bytes);
      m_aHeld.push_back(p);
      return p;
    };
    auto* sg = reinterpret_cast<TMSGHeader_t*>(alloc(sizeof(TMSGHeader_t)));
    auto* n = reinterpret_cast<TMSGNode_t*>(alloc(sizeof(TMSGNode_t) * nodes));
    auto* s = reinterpret_cast<TMSGState_t*>(alloc(sizeof(TMSGState_t) * nodes * 2));
    auto* g = reinterpret_cast<u16*>(alloc(2 * nodes * 3));
    // Each node takes two states and three geometry references. Node 2 has states 4 and 5 and
    // references 6 to 8: state 0 draws geometry 20, state 1 draws 21 and 22.
    for (u32 i = 0; i < nodes; ++i) {
      n[i].iState = u16(i * 2);
      n[i].nStates = 2;
      s[i * 2] = {{}, 1, u16(i * 3), 1};
      s[i * 2 + 1] = {{}, 2, u16(i * 3 + 1), 2};
      g[i * 3] = u16(10 * i);
      g[i * 3 + 1] = u16(10 * i + 1);
      g[i * 3 + 2] = u16(10 * i + 2);
    }
    sg->numSGNodes = nodes;
    sg->pSGNodes = n;
    sg->pSGStates = s;
    sg->pSGGeomRefs = g;
    auto* m = reinterpret_cast<TMModel_T*>(alloc(sizeof(TMModel_T)));
    m->pSGHeader = sg;
    return m;
  }
};

TEST_F(MotObjModel, NodeStatesChooseGeometryOnlyTheFirstTwelveNodesCount) {
  TMModel_T* m = ModelWith(13);
  LLMotGeomState_t s;
  LLMotObjResetState(&s);
  u16 out[64];
  EXPECT_EQ(LLMotGeomBuildPartList(out, 64, m, &s), 0u);
  // After a reset nothing is drawn, so each node has to be switched on here before it adds a part.
  for (u32 i = 0; i < 13; ++i) LLMotObjSetNodeState(&s, i, 0);  // node 12 cannot be set
  EXPECT_EQ(LLMotObjGetNodeState(&s, 12), LLMOT_NODE_OFF);
  ASSERT_EQ(LLMotGeomBuildPartList(out, 64, m, &s), 12u);
  EXPECT_EQ(out[11], 110);
  LLMotObjSetNodeState(&s, 3, 1);
  LLMotObjSetNodeState(&s, 4, LLMOT_NODE_OFF);
  // Still twelve: node 3 now gives two parts, 31 and 32, and node 4 gives none, so node 5's 50
  // follows them directly.
  ASSERT_EQ(LLMotGeomBuildPartList(out, 64, m, &s), 12u);
  EXPECT_EQ(out[3], 31);
  EXPECT_EQ(out[4], 32);
  EXPECT_EQ(out[5], 50);
  // A list stops at its capacity.
  EXPECT_EQ(LLMotGeomBuildPartList(out, 5, m, &s), 5u);
}

TEST_F(MotObjModel, CreationWritesTheReferencePoseAndAShadowBlockWithItsOwnStates) {
  std::vector<animfile::Joint> joints = {{"root", -1, {0, 0, 0}, {1, -2, 3}}, {"top", 0, {0, 1, 0}, {-2048, 0, 2047}}};
  const std::vector<u8> skelBytes = animfile::BuildSkeleton(900, joints);
  u8* skelMem = animtest::InHeap(skelBytes);
  m_aHeld.push_back(skelMem);
  auto* skel = reinterpret_cast<CharSkel_t*>(skelMem);
  ASSERT_EQ(CharRelocateSkeleton(skel, u32(skelBytes.size())), 0u);
  TMModel_T* m = ModelWith(2);
  LLMotObjParm_t parm{0x2, 6.5616803f, skel, m, nullptr, 1};
  LLMotObjDef_t d{};
  LLMotObjAdd(&d, &parm);
  EXPECT_EQ(d.Flags, 0x3u);
  EXPECT_FLOAT_EQ(d.Scale, 6.5616803f);
  EXPECT_EQ(d.Frame.NumJoints, 2);
  EXPECT_EQ(d.Frame.SrcType, 256);
  EXPECT_EQ(d.Frame.DstType, 514);
  // Reference angles are multiplied by 16. The second joint tests both ends of the 12-bit range:
  // -2048 gives -32768 and 2047 gives 32752, both of which still fit an s16.
  const s16 want[6] = {16, -32, 48, s16(-2048 * 16), 0, s16(2047 * 16)};
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(d.Frame.Src[i], want[i]) << i;
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(d.LocalMat.m[i], i % 5 == 0 ? 1.0f : 0.0f);
  ASSERT_NE(d.pShadow, nullptr);
  EXPECT_EQ(d.pShadow->NumShadows, DMSdwGetNumShadows());
  EXPECT_EQ(d.pShadow->pModel, m);
  // The object's and the shadow's nodes are set independently.
  LLMotObjSetNodeState(&d.NodeStates, 0, 0);
  LLMotObjSetNodeState(&d.NodeStates, 1, 0);
  // Node 0 is never set for the shadow and must stay off, so the shadow's list holds only node 1's
  // geometry, 10.
  LLMotObjSetNodeState(&d.pShadow->NodeStates, 1, 0);
  u16 out[8];
  EXPECT_EQ(LLMotGeomBuildPartList(out, 8, m, &d.NodeStates), 2u);
  ASSERT_EQ(LLMotGeomBuildPartList(out, 8, m, &d.pShadow->NodeStates), 1u);
  EXPECT_EQ(out[0], 10);
  // Deleting clears the object's own pointers. The skeleton and the model stay in m_aHeld for
  // TearDown to free.
  LLMotObjDel(&d);
  EXPECT_EQ(d.pShadow, nullptr);
  EXPECT_EQ(d.Frame.Src, nullptr);
}

}  // namespace
