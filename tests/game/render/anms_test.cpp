// The sequence player: loading into buffers (from the disc, held or cached),
// starting play, advancing by state, tag look-ups and refusals.
#include <gtest/gtest.h>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/ds/ds.h"
#include "game/render/anms.h"
#include "game/render/animintf.h"

namespace {

constexpr u32 kTag(const char (&s)[5]) {
  return u32(u8(s[0])) << 24 | u32(u8(s[1])) << 16 | u32(u8(s[2])) << 8 | u8(s[3]);
}

std::vector<u8> SeqFile() {
  animfile::Sequence s;
  s.Key.IFF = kTag("CHIF");
  for (const char* t : {"JACK", "TIRE"}) {
    animfile::Player p;
    p.IFF = kTag(*reinterpret_cast<const char(*)[5]>(t));
    p.Minor = 1;
    s.Players.push_back(p);
  }
  animfile::Player gun;
  gun.IFF = kTag("GUN1");
  s.Statics.push_back(gun);
  animfile::CamGroup g;
  g.Id = 1;
  animfile::SubGroup sub;
  sub.Id = 1;
  animfile::Camera cam;
  cam.Pivot[0] = 3.0f;
  sub.Cameras = {cam, cam};
  g.Subs.push_back(sub);
  s.Groups.push_back(g);
  return animfile::BuildSeq(2, {s}, true);
}

std::vector<u8> Motions() {
  std::vector<animfile::BigEntry> entries;
  for (u16 i = 0; i < 2; ++i) {
    animfile::BigEntry e;
    e.ModelID = 0x10004;
    e.CharMotion = animfile::Build(animtest::SimpleFile(0, i, {animtest::Anim({0, 1})}, {animtest::StateOf(1, {0})}));
    entries.push_back(e);
  }
  return animfile::BuildBig(2, entries);
}

std::vector<std::string> g_calls;
s32 Begin(ObjHdr_t*, s32) { return g_calls.push_back("begin"), 0; }
s32 End(ObjHdr_t*, s32) { return g_calls.push_back("end"), 0; }
s32 Step(ObjHdr_t*, s32 t) { return g_calls.push_back("step " + std::to_string(t)), 0; }

class Anms : public animtest::AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    // 0, 1: a sequence and its motions; 2: missing; 3: motions of 2;
    // 4, 5: a sequence too large for buffer 1, and its motions.
    std::vector<u8> big(3000, 0);
    Start({SeqFile(), Motions(), {}, Motions(), SeqFile(), Motions()});
    AnimIntf_Resource = m_pRes;
    const u32 sizes[2] = {16384, 64};
    AnmsInit(2, sizes);
    DSInit();
    ASSERT_EQ(ObjInit(2), 0u);
    ASSERT_EQ(ObjNewType_(1, sizeof(ObjHdr_t), 4, nullptr, nullptr), 0u);
    m_pList = ObjNewList(MEM_HEAP_MAIN, 4, DS_LIST_LINKEDLIST, nullptr, nullptr, 3, OBJ_PROCMODE_SINGLEFUNC, 1);
    ASSERT_NE(m_pList, nullptr);
    ObjSetListObjFunc(m_pList, 1, ANMS_FUNC_BEGIN, Begin);
    ObjSetListObjFunc(m_pList, 1, ANMS_FUNC_END, End);
    ObjSetListObjFunc(m_pList, 1, ANMS_FUNC_PROCESS, Step);
    ObjAddToList(m_pList, ObjNew(1, 0, nullptr));
    g_calls.clear();
    m_Play = {};
    m_Play.pObjList = m_pList;
    m_Play.Speed = 60.0f;
  }
  void TearDown() override {
    AnmsShutdown();
    AnimIntf_Resource = nullptr;
    ObjDelList(m_pList);
    ObjShutdown();
    DSShutdown();
    AnimTest::TearDown();
  }
  void Load(u16 seq, u16 buffer) {
    m_Play.SeqId = seq;
    m_Play.Buffer = buffer;
    AnmsLoadAnimFile(&m_Play);
  }
  ObjListHdr_t* m_pList = nullptr;
  AnmsPlayInfo_t m_Play{};
};

TEST_F(Anms, ASequenceLoadsPlaysAndAnswersByTag) {
  Load(0, 0);
  EXPECT_EQ(m_Play.State, ANMS_LOADING);
  AnmsPlayScript(&m_Play);  // not loaded yet: nothing
  EXPECT_EQ(m_Play.State, ANMS_LOADING);
  ResSync(0);
  EXPECT_FALSE(AnmsIsLoading(&m_Play));
  EXPECT_TRUE(AnmsIsCurSeqLoaded(&m_Play));
  m_Play.Time = 5.0f;
  AnmsPlayScript(&m_Play);
  EXPECT_EQ(m_Play.State, ANMS_PLAYING);
  EXPECT_EQ(m_Play.Time, 0.0f);
  EXPECT_EQ(_Anms_uActiveSeqBuffer, 0);
  EXPECT_EQ(g_calls, std::vector<std::string>{"begin"});
  struct Case {
    const char* tag;
    bool statics;
    s32 want;
  } cases[] = {{"CHIF", false, 0}, {"JACK", false, 1}, {"TIRE", false, 2}, {"GUN1", true, 0},
               {"GUN1", false, -1}, {"JACK", true, -1}, {"NONE", false, -1}};
  for (const Case& c : cases) {
    const u32 tag = kTag(*reinterpret_cast<const char(*)[5]>(c.tag));
    EXPECT_EQ(c.statics ? AnmsGetStaticIndex(&m_Play, tag) : AnmsGetPlayerIndex(&m_Play, tag), c.want) << c.tag;
  }
  SeqCamera_t* cam = AnmsGetSeqCamera(0, 0, 1);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->PivotPtX, 3.0f);
  EXPECT_EQ(AnmsGetSeqCamera(0, 0, 2), nullptr);
}

TEST_F(Anms, OnlyPlayingStatesTwoThreeAndFiveAdvance) {
  Load(0, 0);
  ResSync(0);
  AnmsPlayScript(&m_Play);
  for (u32 state = 0; state <= 6; ++state) {
    g_calls.clear();
    m_Play.State = state;
    AnmsProcess(&m_Play, 2);
    const bool moves = state == 2 || state == 3 || state == 5;
    EXPECT_EQ(g_calls.size(), moves ? 2u : 0u) << state;  // a list of rate 1: two passes
  }
}

TEST_F(Anms, AHeldSequenceIsNotReadAgainAndACachedOneIsReadyAtOnce) {
  Load(0, 0);
  ResSync(0);
  AnmsPlayScript(&m_Play);
  AnmsShutdownScript(&m_Play);
  EXPECT_EQ(AnmsGetSeqInfo(0)->Status.load(), ANMS_BUF_EMPTY);
  EXPECT_EQ(AnmsGetSeqInfo(0)->SeqId, 0u);
  EXPECT_EQ(g_calls.back(), "end");
  Load(0, 0);
  EXPECT_EQ(AnmsGetSeqInfo(0)->Status.load(), ANMS_BUF_LOADED);  // without the disc
  AnmsStopScript(&m_Play);
  EXPECT_EQ(AnmsGetSeqInfo(0)->Status.load(), ANMS_BUF_LOADED);  // a stop keeps the buffer
  // The cached sequence: both files copied, playable at once.
  AnmsCacheAnimFile(0);
  AnmsUnloadAnimFile(&m_Play);
  AnmsShutdownScript(&m_Play);
  Load(0, 0);
  EXPECT_FALSE(AnmsIsLoading(&m_Play));
  EXPECT_TRUE(AnmsIsCurSeqLoaded(&m_Play));
  AnmsPlayScript(&m_Play);
  EXPECT_EQ(m_Play.State, ANMS_PLAYING);
}

TEST_F(Anms, MissingOrOversizedSequencesAreRefusedNotReadPastTheBuffer) {
  struct Case {
    u16 seq, buffer;
  } cases[] = {{2, 0}, {4, 1}, {40, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seq);
    Load(c.seq, c.buffer);
    ResSync(0);
    EXPECT_EQ(AnmsGetSeqInfo(c.buffer)->Status.load(), ANMS_BUF_EMPTY);
    EXPECT_EQ(AnmsGetSeqInfo(c.buffer)->SeqId, ANMS_NO_SEQ);
    EXPECT_FALSE(AnmsIsCurSeqLoaded(&m_Play));
    AnmsPlayScript(&m_Play);
    EXPECT_EQ(m_Play.State, ANMS_LOADING);  // never plays
    EXPECT_EQ(AnmsGetPlayerIndex(&m_Play, kTag("JACK")), -1);
    AnmsShutdownScript(&m_Play);
  }
}

TEST_F(Anms, ShutdownWaitsForALoadInFlight) {
  Load(0, 0);
  AnmsShutdown();  // the completion must not land in freed records
  ResSync(0);
  const u32 sizes[1] = {16384};
  AnmsInit(1, sizes);
}

TEST_F(Anms, BufferZeroFreesTheSharedBufferOnlyWhileItHoldsIt) {
  SharedMemInit();
  ASSERT_NE(SharedMemInitMem(SHAREDMEM_ANIM_SOUND, 4096), nullptr);
  Load(0, 0);
  ResSync(0);
  EXPECT_TRUE(SharedMemBufferIsLocked(SHAREDMEM_ANIM_SOUND));
  AnmsUnloadAnimFile(&m_Play);
  EXPECT_FALSE(SharedMemBufferIsLocked(SHAREDMEM_ANIM_SOUND));
  // Sound takes it for a bank swap; a second unload leaves it alone.
  ASSERT_NE(SharedMemLockBuffer(SHAREDMEM_ANIM_SOUND, SHAREDMEM_SYSTEM_SOUND), 0u);
  AnmsUnloadAnimFile(&m_Play);
  EXPECT_TRUE(SharedMemBufferIsLocked(SHAREDMEM_ANIM_SOUND));
  EXPECT_EQ(SharedMemGetRecord(SHAREDMEM_ANIM_SOUND)->Owner, SHAREDMEM_SYSTEM_SOUND);
  SharedMemUnlockBuffer(SHAREDMEM_ANIM_SOUND, SHAREDMEM_SYSTEM_SOUND);
  SharedMemShutdown();
}

}  // namespace
