// The sequence player: loading into buffers (from the disc, held or cached),
// starting play, advancing by state, tag look-ups and refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/ds/ds.h"
#include "game/render/anms.h"
#include "animfile/seqcompile.h"
#include "game/render/animintf.h"
#include "game/render/motobj.h"
#include "game/render/vlanim.h"
#include "game/camera/cammain.h"
#include "platform/dvd.h"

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

// A scene of the compiler: a chief, a jack man, a prop and two cameras.
animfile::CompiledSequence Scene() {
  animfile::Script s;
  animfile::ScriptActor chief, jack, gun;
  chief.Tag = kTag("CHIF");
  chief.Timeline = {animfile::Motion::Wave, animfile::Motion::Point};
  jack.Tag = kTag("JACK");
  jack.Timeline = {animfile::Motion::Run, animfile::Motion::Kneel};
  jack.Opcodes = {{20, 0xC003, {7}}};
  jack.Pos[0] = 4.0f;
  gun.Tag = kTag("GUN1");
  gun.Static = true;
  s.Cast = {chief, gun, jack};
  animfile::ScriptCamera near, far;
  near.Position = {{0, {1, 2, 3}}, {60, {4, 2, 3}}};
  near.Target = {{0, {0, 0, 0}}};
  far.Position = {{0, {-10, 5, 0}}};
  far.Target = {{0, {0, 1, 0}}, {120, {2, 1, 0}}};
  s.Cameras = {near, far};
  s.Locators = {{2, {5, 0, 5}, {1}}};
  return animfile::CompileSequence(s, 4);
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
    // 6, 7: a compiled scene.
    const animfile::CompiledSequence scene = Scene();
    Start({SeqFile(), Motions(), {}, Motions(), SeqFile(), Motions(), scene.Sequencer, scene.Motions});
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
    PlatDvdHold(false);  // a test that stopped early leaves no read held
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
  PlatDvdHold(true);  // the sequence is surely still being read
  Load(0, 0);
  EXPECT_EQ(m_Play.State, ANMS_LOADING);
  AnmsPlayScript(&m_Play);  // not loaded yet: nothing
  EXPECT_EQ(m_Play.State, ANMS_LOADING);
  PlatDvdHold(false);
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

TEST_F(Anms, ACompiledSceneCastsByTagAndEachActorStartsItsOwnMotion) {
  Load(6, 0);
  ResSync(0);
  AnmsPlayScript(&m_Play);
  ASSERT_EQ(m_Play.State, ANMS_PLAYING);
  EXPECT_EQ(AnmsGetPlayerIndex(&m_Play, kTag("CHIF")), 0);
  EXPECT_EQ(AnmsGetPlayerIndex(&m_Play, kTag("JACK")), 1);
  EXPECT_EQ(AnmsGetStaticIndex(&m_Play, kTag("GUN1")), 0);
  EXPECT_EQ(AnmsGetPlayerIndex(&m_Play, kTag("GUN1")), -1);
  SeqncrSequence_t* seq = AnimSeqGetSequencePtr(0, AnmsGetSeqFile(0));
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(static_cast<SeqPlayer_t*>(AnimSeqncrGetPlayerPtr(seq, 1))->PosX, 4.0f);
  EXPECT_EQ(seq->uNumLocators, 1);
  // Camera 0 moves from x 1 to 4 over 60 ticks; camera 1 looks from a fixed place.
  SeqCamera_t* near = AnmsGetSeqCamera(6, 0, 0);
  ASSERT_NE(near, nullptr);
  ASSERT_EQ(near->TransX.NumCurves, 2);
  const auto* k = static_cast<SeqHermiteCurve_t*>(near->TransX.pCurves.get());
  EXPECT_EQ(k[0].D, 1.0f);
  EXPECT_FLOAT_EQ(k[0].C, 3.0f / 60.0f);
  EXPECT_EQ(near->TransX.EndTime, 60.0f);
  SeqCamera_t* far = AnmsGetSeqCamera(6, 0, 1);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(static_cast<SeqHermiteCurve_t*>(far->CenterPtX.pCurves.get())[1].D, 2.0f);
  EXPECT_EQ(AnmsGetSeqCamera(6, 0, 2), nullptr);
  // Each actor's part: player 1 (the jack man) and the static prop find
  // their motions in the buffer's virtual slots and start them.
  for (s32 statics : {0, 1}) {
    Character_t c{};
    CharAnimInitVars(&c, 4);
    c.Keys[1] = statics;
    c.Keys[2] = statics ? 0 : 1;
    c.Keys[3] = 0;
    AnmsScriptStateSel(nullptr, 1, &c.AnimHdr, c.Channels, &c, 0);
    EXPECT_EQ(c.Channels[0].Status, ANIM_CHANNELSTATUS_RUNNING) << statics;
    const AnimFileFormat_t* f = AnimFileGetPtrFromSlot(c.Channels[0].AnimSlotNum);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FileNum, statics ? 1 : 2);  // cast order: chief 0, gun 1, jack 2
    // A record the sequence lacks starts nothing.
    Character_t none{};
    CharAnimInitVars(&none, 4);
    none.Keys[1] = statics;
    none.Keys[2] = 5;
    AnmsScriptStateSel(nullptr, 1, &none.AnimHdr, none.Channels, &none, 0);
    EXPECT_EQ(none.Channels[0].Status, ANIM_CHANNELSTATUS_INACTIVE);
  }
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

TEST_F(Anms, ASecondLoadWaitsForTheBuffersLoadInFlight) {
  struct Case {
    const char* name;
    bool cached;
  } cases[] = {{"from the disc", false}, {"from the cache", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cached) AnmsCacheAnimFile(6);
    PlatDvdHold(true);
    Load(0, 0);
    ASSERT_EQ(AnmsGetSeqInfo(0)->Status.load(), ANMS_BUF_LOADING);
    // The motions' read is served; the sequence's is held until a while after
    // the second load has begun, which must wait for it.
    PlatDvdRelease(1);
    while (AnimFileGetDynamicLoadStatus(0) == ANIMFILE_STATUS_LOADING)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(AnmsGetSeqInfo(0)->Status.load(), ANMS_BUF_LOADING);
    std::thread drive([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      PlatDvdHold(false);
    });
    Load(6, 0);  // the scene, over the sequence still being read
    drive.join();
    ResSync(0);
    EXPECT_EQ(AnmsGetSeqInfo(0)->Status.load(), ANMS_BUF_LOADED);
    EXPECT_EQ(AnmsGetSeqInfo(0)->SeqId.load(), 6u);
    EXPECT_GE(AnmsGetPlayerIndex(&m_Play, kTag("CHIF")), 0);  // the scene's cast, not the first file's
    EXPECT_EQ(AnmsGetPlayerIndex(&m_Play, kTag("TIRE")), -1);
    AnmsShutdownScript(&m_Play);
    AnmsUnloadAnimFile(&m_Play);
    Load(2, 0);  // empties the buffer for the next case
    ResSync(0);
  }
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

// The victory-lane camera plays the scene's drawn camera; one the sequence
// lacks falls back to its first.
namespace {
TEST_F(Anms, TheVictoryLaneCameraFallsBackToTheFirstWhenItsCameraIsMissing) {
  Load(6, 0);
  ResSync(0);
  Mat_t unit;
  MatMakeUnitMatrix(&unit);
  VLAnimCameraSetLocalToWorld(&unit);
  VLAnimCameraSelect(12);
  VLAnimPlaySequence(&m_Play);
  ASSERT_EQ(m_Play.State, ANMS_PLAYING);
  m_Play.Time = 0.5f;
  // Scenes 11, 12 and 13 always draw camera 1, 0 and 2; the sequence has 0 and 1.
  const struct {
    u32 scene;
    u32 drawn, used;
  } cases[] = {{11, 1, 1}, {12, 0, 0}, {13, 2, 0}};
  Vec3_t first{}, second{};
  for (const auto& c : cases) {
    VLAnimCameraSelect(c.scene);
    CamMain_t cam{};
    VLAnimCameraProcess(&cam);
    const VLAnimState_t* s = VLAnimGetState();
    EXPECT_EQ(s->uCamera, c.drawn) << c.scene;
    EXPECT_EQ(s->uCameraUsed, c.used) << c.scene;
    if (c.scene == 11) second = s->Pos;
    if (c.scene == 12) first = s->Pos;
    if (c.scene == 13) {
      EXPECT_EQ(s->Pos.vx, first.vx);
      EXPECT_EQ(s->Pos.vy, first.vy);
      EXPECT_EQ(s->Pos.vz, first.vz);
    }
  }
  EXPECT_TRUE(first.vx != second.vx || first.vy != second.vy || first.vz != second.vz);
  VLAnimShutdownSequence(&m_Play);
  VLAnimCameraShutdown();
}
}  // namespace
