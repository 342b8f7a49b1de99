// The animated pit stop: the crew's and props' rules (textures, team
// colours, wheels, events), the stop's states driven by compiled sequences
// (waiting, stop, fumble), the opcodes, and the pit and intro cameras.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <vector>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/Camera/camera.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/ds/ds.h"
#include "animfile/figures.h"
#include "animfile/humanoid.h"
#include "animfile/pitchoreo.h"
#include "animfile/seqcompile.h"
#include "game/camera/cammain.h"
#include "game/camera/camshaky.h"
#include "game/flow/gamemanager.h"
#include "game/race/pitmanager.h"
#include "game/render/anim.h"
#include "game/render/animcam_local.h"
#include "game/render/animintf.h"
#include "game/render/anms.h"
#include "game/render/pitaction_local.h"
#include "game/render/pitcamera.h"
#include "game/render/pitcrew_local.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "platform/byteorder.h"
#include "platform/dvd.h"
#include "platform/os.h"
#include "texfile/texfile.h"
#include "tmodel/figure.h"
#include "tmodel/tmodel.h"

namespace {

// ---- the crew's and props' rules -----------------------------------------------------------
TEST(PitCrewRules, TheCrewTextureFollowsTheCarTypeAndVariant) {
  // The variant counts only when there is a type other than 3 or 4 and the variant is above 0.
  // Variant 38 on type 2 gives 786 + 5 x 38 = 976. Every other row ends at 786, so a caller gets a
  // usable texture id even from a missing type or a variant of -1.
  struct Case {
    bool haveType;
    u8 type;
    bool haveVariant;
    s32 v;
    u32 want;
  } cases[] = {
      {true, 3, true, 4, 786},  {true, 4, true, 4, 786},   // types 3 and 4: the team texture
      {true, 0, true, 0, 786},  {true, 1, true, 2, 796},   // 786 + 5v
      {true, 2, true, 38, 976}, {false, 0, true, 2, 786},  // no type: as type 3
      {true, 1, false, 2, 786}, {true, 1, true, -1, 786},  // no variant, or none
  };
  for (const Case& c : cases)
    EXPECT_EQ(_PitCrewTextureFor(c.haveType, c.type, c.haveVariant, c.v), c.want)
        << int(c.type) << " " << c.v;
}

// An entry has two forms, told apart by bit 15: set, it holds three 5-bit channels; clear, 3 bits
// of alpha and three 4-bit channels. In 0x7ABC the channels 10, 11 and 12 come back as 20, 22 and
// 24, which is 0xD2D8, so a white tint keeps the colour but may change the form.
TEST(PitCrewRules, ATintDecodesScalesAndEncodesOnePaletteEntry) {
  const Vec4_t white = {255, 255, 255, 255}, black = {0, 0, 0, 255}, half = {127.5f, 255, 0, 255};
  struct Case {
    u16 in;
    Vec4_t c;
    u16 want;
  } cases[] = {
      {0xFFFF, white, 0xFFFF},  // 255 keeps a channel
      {0xABCD, white, 0xABCD},  // 5-5-5 kept
      {0x7ABC, white, 0xD2D8},  // alpha 7 (224) of a 4-4-4 entry comes back 5-5-5 ...
      {0x6ABC, white, 0x6ABC},  // ... alpha 6 stays 4-4-4
      {0xFFFF, black, 0x8000},  // 0 makes a channel black, alpha kept
      {0x3F8C, black, 0x3000},
      // r 248 x 0.5 = 124 -> 15; g 248 -> 31; b -> 0.
      {0xFFFF, half, u16(0x8000 | 15 << 10 | 31 << 5)},
  };
  for (const Case& c : cases) EXPECT_EQ(_LLPitCrewTint(c.in, c.c), c.want) << std::hex << c.in;
  // Alpha 7 decodes to 224: the 5-5-5 form (bit 15) is chosen from 224 up.
  EXPECT_EQ(_LLPitCrewTint(0x7000, white) & 0x8000, 0x8000);
}

// The expected values come from _LLPitCrewTint itself, which the test above pins down with literal
// numbers. What is checked here is which entries are tinted and with which of the two colours.
TEST(PitCrewRules, PalettesZeroToThreeTakeTheSecondColourLowAndTheFirstHigh) {
  animtest::Env();
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(texfile::BuildMaterialFile(animfile::CrewTextures(false), {}, &bytes, &error)) << error;
  // The file image is a heap copy because the recolouring writes in place. It belongs to this test
  // until the MemFree at the end.
  u8* f = animtest::InHeap(bytes);
  auto* h = reinterpret_cast<TexMatTypeHdr_t*>(f);
  // The palette pointers in the header can be followed only after relocation, so this comes before
  // any palette is read.
  TexMipmapRelocate(h, u32(bytes.size()));
  const u32 n = TexGetNumPalettes(h);
  ASSERT_GE(n, 5u);
  // Each palette is copied out first, since the call below overwrites the entries that the
  // comparison needs.
  std::vector<std::vector<u8>> before;
  for (u32 k = 0; k < n; ++k) {
    TexPaletteChunk_t* p = TexGetPaletteByIndex(h, k);
    before.emplace_back(p->pData.get(), p->pData.get() + p->DataSize);
  }
  MotObjColorInfo_t colours{1, {255, 0, 0, 255}, {0, 0, 255, 255}};  // first red, second blue
  _LLPitCrewRecolourTexture(f, u32(bytes.size()), colours);
  for (u32 k = 0; k < n; ++k) {
    TexPaletteChunk_t* p = TexGetPaletteByIndex(h, k);
    const u8* d = p->pData.get();
    for (u32 e = 0; e < p->DataSize / 2; ++e) {
      // Palette entries are big-endian 16-bit words in the file image, so they are read through
      // be16 on both sides and not through a u16 pointer.
      const u16 was = plat::be16(&before[k][e * 2]), now = plat::be16(d + e * 2);
      // A palette shorter than 64 entries is left alone entirely, even when its index is below 4.
      // In a longer one, entries 0-31 take ColorB and 32-63 take ColorA.
      if (k >= 4 || p->DataSize / 2 < 64 || e >= 64)
        EXPECT_EQ(now, was) << k << " " << e;  // only palettes 0-3, entries 0-63
      else
        EXPECT_EQ(now, _LLPitCrewTint(was, e < 32 ? colours.ColorB : colours.ColorA)) << k << " " << e;
    }
  }
  // Without this count the loop above would also pass if palettes 0-3 were too short to be tinted,
  // because it then expects no change.
  u32 tinted = 0;
  for (u32 k = 0; k < 4; ++k) tinted += TexGetPaletteByIndex(h, k)->DataSize / 2 >= 64;
  EXPECT_EQ(tinted, 4u) << "the four team-coloured textures";
  MemFree(f);
}

TEST(PitCrewRules, WheelsMirrorWithoutInsidePitsButTheDamageVariantDoesNot) {
  // The zones swap within the pairs 11/12 and 13/14, and the tire state indices within 0/1 and
  // 2/3. LFTN is zone 11 and index 0 with the flag true, zone 12 and index 1 with it false. The
  // damage bit takes no such flag, so it stays with the tag. Tags that name no wheel answer -1
  // everywhere.
  struct Case {
    const char tag[5];
    s32 zoneIn, zoneOut, stateIn, stateOut, bit;
  } cases[] = {
      {"LFTN", 11, 12, 0, 1, 0}, {"RFTO", 12, 11, 1, 0, 1}, {"LRTN", 13, 14, 2, 3, 2},
      {"RRTO", 14, 13, 3, 2, 3}, {"PJAK", -1, -1, -1, -1, -1}, {"PCAR", -1, -1, -1, -1, -1},
  };
  for (const Case& c : cases) {
    const u32 t = PitTag(c.tag);
    EXPECT_EQ(_PitPropWheelZone(t, true), c.zoneIn) << c.tag;
    EXPECT_EQ(_PitPropWheelZone(t, false), c.zoneOut) << c.tag;
    EXPECT_EQ(_PitPropTireStateIndex(t, true), c.stateIn) << c.tag;
    EXPECT_EQ(_PitPropTireStateIndex(t, false), c.stateOut) << c.tag;
    EXPECT_EQ(_PitPropDamageBit(t), c.bit) << c.tag;
  }
  // The last letter of a wheel tag tells the tires apart: N for a new one, O for an old one. PGCT
  // ends in neither and is no tire.
  EXPECT_TRUE(_PitPropIsNewTire(PitTag("RRTN")));
  EXPECT_FALSE(_PitPropIsNewTire(PitTag("RRTO")));
  EXPECT_TRUE(_PitPropIsOldTire(PitTag("LFTO")));
  EXPECT_FALSE(_PitPropIsOldTire(PitTag("PGCT")));
}

TEST(PitCrewRules, TablesAndVariantsAsTheCrewUsesThem) {
  // Seven crew, seventeen props; the jack alone on the two-joint skeleton.
  EXPECT_EQ(_CrewParm[0].Tag, PitTag("CJAK"));
  EXPECT_EQ(_CrewParm[6].Tag, PitTag("CCAT"));
  EXPECT_EQ(_CrewParm[5].Head, 2u);
  EXPECT_EQ(_CrewParm[5].Body, 2u);
  EXPECT_EQ(_PropParm[6].Tag, PitTag("PJAK"));
  EXPECT_EQ(_PropParm[6].Skel, 0u);
  EXPECT_EQ(_PropParm[15].Tag, PitTag("PCAR"));
  // This is the same bit that the drawing test below shows to hide a prop, even when a bit that
  // would show it is set.
  EXPECT_EQ(_PropParm[15].Flags, 0x04u);
  EXPECT_EQ(_PropParm[16].Model, 6u);
  const u32 models[7] = {252, 249, 248, 253, 250, 251, 254};
  for (u32 m = 0; m < 7; ++m) EXPECT_EQ(_LLPropModelResources[m], models[m]);
  EXPECT_EQ(PIT_ROOT_SCALE, 6.5616803f);
  // Hand items: 2-6 give variants 1-5; eyewear 7 and 8 give 1 and 2.
  const u8 items[] = {0, 0, 1, 2, 3, 4, 5, 0, 0};
  // Actions outside 2-6 must give 0, and the loop runs past both ends of the range to show it: 0,
  // 1, 7 and 8 all have no hand item.
  for (u32 a = 0; a < 9; ++a) EXPECT_EQ(_PitCrewItemVariant(a), items[a]) << a;
  const u8 eyes[] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 0};
  for (u32 a = 0; a < 10; ++a) EXPECT_EQ(_PitCrewEyeVariant(a), eyes[a]) << a;
}

TEST(PitCrewRules, PropsDrawByFlagsAndThePaceCarPropNever) {
  // Either 0x02 or 0x08 is enough to show an object. Adding 0x04 makes 0x06 and 0x0C, which still
  // show a crew member but no longer a prop. Other bits, as in 0x11, show nothing by themselves.
  struct Case {
    u32 flags;
    bool crew, prop;
  } cases[] = {{0x00, false, false}, {0x02, true, true}, {0x08, true, true},
               {0x06, true, false}, {0x0C, true, false}, {0x11, false, false}};
  for (const Case& c : cases) {
    PitObj_t o{};
    o.Mot.uObjFlags = c.flags;
    EXPECT_EQ(_PitCrewShows(&o), c.crew) << c.flags;
    EXPECT_EQ(_PropShows(&o), c.prop) << c.flags;
  }
}

// ---- sequences ----------------------------------------------------------------------------------
constexpr u32 kStop = 8, kFumble = 116;

// The tag parameter is a reference to an array of five characters, so a literal of any length
// other than four letters does not compile.
animfile::ScriptActor Actor(const char (&tag)[5], std::vector<animfile::Motion> t,
                            std::vector<animfile::ScriptOpcode> ops = {}) {
  animfile::ScriptActor a;
  a.Tag = PitTag(tag);
  a.Timeline = std::move(t);
  a.Opcodes = std::move(ops);
  return a;
}

// A scene with the crew: the key player (the jack man) carries the opcodes.
animfile::CompiledSequence Scene(std::vector<animfile::ScriptOpcode> keyOps, bool cameras) {
  animfile::Script s;
  using M = animfile::Motion;
  // The opcodes go to this actor alone. The rest of the cast just stands, so the state changes in
  // the tests can be traced to one list.
  s.Cast.push_back(Actor("CJAK", {M::Walk, M::Kneel, M::Stand}, std::move(keyOps)));
  // The loop variable is a plain pointer, which loses the array length that Actor asks for, and
  // the cast puts it back. Every string in this list must therefore have exactly four letters.
  for (const char* t : {"CFRA", "CBKA", "CFRT", "CBKT", "CGAS", "CCAT"})
    s.Cast.push_back(Actor(*reinterpret_cast<const char(*)[5]>(t), {M::Stand}));
  if (cameras) {
    // Camera 0 holds still at a position with three different coordinates, so that a swapped axis
    // shows up in the camera tests. Camera 1 has a target that moves along X from 0 to 600 between
    // keys 0 and 60.
    animfile::ScriptCamera c0, c1;
    c0.Position = {{0, {100, 200, 300}}};
    c0.Target = {{0, {0, 0, 0}}};
    c1.Position = {{0, {-300, 100, 0}}};
    c1.Target = {{0, {0, 50, 0}}, {60, {600, 50, 0}}};
    s.Cameras = {c0, c1};
  }
  return animfile::CompileSequence(s, 0);
}

// Counts the resource files written so far, so that every fixture in the run opens a file with a
// name of its own.
u32 g_uFile = 0;

// Fixture for a whole animated stop. It builds a small resource file from compiled scenes, starts
// the animation, object and pit action modules on it, and gives the tests one car at a stall at
// the origin. Tests drive it with Arrive, then PitActionLoadSequence, a begin call and Run, and
// read the outcome from the global record PAAnms.
class PitStop : public animtest::AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    // The position in this vector is the resource id. A sequence takes two neighbouring ids, the
    // sequencer at id and its motions at id + 1, so 118 slots just hold the fumble at 116 and 117.
    // Slots left empty stand for resources that the disc does not have.
    std::vector<std::vector<u8>> files(kFumble + 2);
    const animfile::CompiledSequence wait = Scene({}, false);
    files[2] = wait.Sequencer;
    files[3] = wait.Motions;
    const animfile::CompiledSequence stop = Scene(StopOps(), true);
    files[kStop] = stop.Sequencer;
    files[kStop + 1] = stop.Motions;
    const animfile::CompiledSequence fumble = Scene({{30, 0xC000, {}}}, false);
    files[kFumble] = fumble.Sequencer;
    files[kFumble + 1] = fumble.Motions;
    // The hook runs after the default scenes are in place and before the file is written, so a
    // derived fixture can replace a scene, such as the waiting sequence at 2, or enlarge the
    // vector for higher ids.
    More(&files);
    OpenFiles(files);
    // m_pRes is set by OpenFiles, so this assignment has to follow it.
    AnimIntf_Resource = m_pRes;
    const u32 sizes[3] = {66560, 16384, 16384};
    AnmsInit(3, sizes);
    DSInit();
    ASSERT_EQ(ObjInit(17), 0u);
    m_pList = ObjNewList(1, 256, 0, nullptr, nullptr, 4, 1, -1);
    ASSERT_NE(m_pList, nullptr);
    AnimSetUserOpcodeCallbacks(_AnimIntfOpcodeProcess, _AnimIntfOpcodeSkip);
    // The game manager's data is global and the tests change the number of local players in it, so
    // the whole struct is saved here and put back in TearDown.
    m_Saved = _gmData;
    _gmData.numPlayersLocal = 1;
    MotObjColorInfo_t colours{1, {200, 0, 0, 255}, {0, 0, 200, 255}};
    PitCrewAddObjType(m_pList, &colours);
    PropAddObjType(m_pList, &colours);
    ASSERT_EQ(PitCrewOwnsObjTypes(), 1);
    PitActionEnable(1);
    PitActionInit();
    std::memset(PitManagerPlayerInfo, 0, sizeof PitManagerPlayerInfo);
    // No scene in these tests has a fumble opcode for group 99, so a fumble cannot start by
    // accident. A test that wants one sets the group itself.
    PitManagerPlayerInfo[0].uFumbleGroup = 99;
    m_Setup.uCarModel = 0;
    m_Car.pSetup = &m_Setup;
    m_Car.pPhysObj = &m_Phys;
    m_Car.cPlayerIndex = 0;
    m_Car.iPitStall = -1;
    CamRandInit(5);
  }
  // Teardown goes roughly backwards through SetUp: the running stop ends first, then the objects
  // go with their list, and only then are their types deleted, since live objects still refer to
  // those types.
  void TearDown() override {
    PitActionStopCurrent(0);
    PitActionShutdown();
    ObjDelList(m_pList);
    PitCrewDelObjType();
    PropDelObjType();
    pPitActionList = nullptr;
    AnimSetUserOpcodeCallbacks(nullptr, nullptr);
    AnmsShutdown();
    AnimIntf_Resource = nullptr;
    ObjShutdown();
    DSShutdown();
    CamRandShutdown();
    _gmData = m_Saved;
    AnimTest::TearDown();
  }
  // Further sequences of a test.
  virtual void More(std::vector<std::vector<u8>>*) {}
  // The key player: waits at 20 frames (crew ready), releases the car at
  // 50, is done at 70.
  virtual std::vector<animfile::ScriptOpcode> StopOps() {
    return {{20, 0xC004, {}}, {50, 0xC010, {}}, {70, 0xC000, {}}};
  }
  void OpenFiles(const std::vector<std::vector<u8>>& files) {
    std::vector<resfile::Entry> e;
    // Entries are added in vector order, empty ones included. Leaving an empty one out would shift
    // every later resource id.
    for (size_t i = 0; i < files.size(); ++i) e.push_back({"pit" + std::to_string(i), files[i], 0});
    std::vector<u8> img;
    std::string error;
    resfile::Options opt;
    opt.HashType = 0;  // read by index only
    ASSERT_TRUE(resfile::Build(e, opt, img, &error)) << error;
    const std::string name = "pit" + std::to_string(++g_uFile) + ".dat";
    ASSERT_TRUE(resfile::WriteFile(TestTempFolder("anim") + "/" + name, img));
    m_pRes = ResOpenDevice(name.c_str(), 0);
    ASSERT_NE(m_pRes, nullptr);
    // The buffer table is a member, not a local, because the setup struct takes only its address.
    m_aDyn3[0] = {597000, 0, 0, nullptr};
    m_aDyn3[1] = {81920, 0, 0, nullptr};
    m_aDyn3[2] = {66560, 0, 0, nullptr};
    AnimFileSetup_t setup{m_pRes, MEM_HEAP_MAIN, 4, 3, 75, 0, 3, m_aDyn3};
    ASSERT_EQ(AnimFileStart(&setup), 0u);
  }
  // The car arrives on pit road: the waiting sequence plays at the stall.
  void Arrive() {
    // The load is finished with ResSync before the actors are placed. That is why a test finds the
    // waiting sequence already playing straight after Arrive, without running a frame.
    AnmsLoadInitSeq();
    ResSync(0);
    Mat_t unit;
    MatMakeUnitMatrix(&unit);
    const Vec3_t at{0, 0, 0};
    const Vec2_t fwd{0, 1};
    _PitActionPlaceActors(&m_Car, &unit, &unit, &at, 0.0f, &fwd);
  }
  // Frames of the pit manager's update; the states the record passed through.
  void Run(u32 frames, std::vector<u32>* states) {
    for (u32 i = 0; i < frames; ++i) {
      PitActionProcess(1.0f / 60.0f);
      Note(states);
    }
  }
  void Note(std::vector<u32>* states) {
    // Repeats are dropped, so the list shows transitions and not durations. Calls that change the
    // state outside Run need a Note of their own, or their state may be missed.
    if (states->empty() || states->back() != PAAnms.State) states->push_back(PAAnms.State);
  }
  // Crew and props share one array: actors 0-6 are the crew, and prop p of the props table is
  // actor 7 + p. PJAK is prop 6 and so actor 13; PCAR is prop 15 and so actor 22.
  PitObj_t* Obj(u32 k) { return reinterpret_cast<PitObj_t*>(_PATeams[0].aActors[k].pObj); }

  ObjListHdr_t* m_pList = nullptr;
  AnimFileDynBufferDef_t m_aDyn3[3];
  GameManagerData_t m_Saved{};
  CarSetup_t m_Setup{};
  PhysObj_t m_Phys{};
  Car_t m_Car{};
};

// The first checks run before any car arrives: the actors exist as soon as SetUp is done, and an
// arrival only places them.
TEST_F(PitStop, TheCrewAndPropsAreCreatedAndPlacedForTheWaitingSequence) {
  for (u32 k = 0; k < PIT_NUM_ACTORS; ++k) ASSERT_NE(Obj(k), nullptr) << k;
  EXPECT_EQ(Obj(0)->Mot.Hdr.Type, PIT_OBJTYPE_CREW);
  EXPECT_EQ(Obj(7)->Mot.Hdr.Type, PIT_OBJTYPE_PROP);
  EXPECT_EQ(Obj(22)->uTag, PitTag("PCAR"));
  EXPECT_EQ(Obj(22)->Mot.Char.AnimHdr.ObjectTypeIndex, 2);
  EXPECT_EQ(Obj(13)->Mot.Char.AnimHdr.ObjectTypeIndex, 1) << "the jack";
  std::vector<u32> states;
  Arrive();
  Note(&states);
  EXPECT_EQ(PitActionIsActive(), 1);
  EXPECT_EQ(PAAnms.SeqId, 2) << "no inside pits: waiting sequence 2";
  EXPECT_EQ(PAAnms.State, u32(ANMS_PLAYING));
  // The sequence player number follows the order of the cast in Scene, where CJAK comes first and
  // CCAT seventh.
  EXPECT_EQ(Obj(0)->Mot.iSeqPlayer, 0);
  EXPECT_EQ(Obj(6)->Mot.iSeqPlayer, 6);
  EXPECT_EQ(Obj(0)->Mot.Char.Keys[0], 2);
  for (u32 k = 0; k < PIT_NUM_ACTORS; ++k) {
    const u32 tag = _PATeams[0].aActors[k].uTag;
    const u32 f = Obj(k)->Mot.uObjFlags;
    if (_PitPropIsOldTire(tag)) {
      EXPECT_EQ(f & (PITOBJ_SHOWN | PITOBJ_WAITSHOWN), 0u) << k;  // the tyres still on the car
      EXPECT_NE(f & PITOBJ_NOSHADOW, 0u) << k;
    } else {
      EXPECT_NE(f & PITOBJ_WAITSHOWN, 0u) << k;
    }
  }
  // Another registration of the shared types is refused; ours stay.
  PitCrewAddObjType(m_pList, nullptr);
  // The second registration passes no colours. Had it been accepted, it would have replaced the
  // types that the existing actors were made with.
  EXPECT_EQ(PitCrewOwnsObjTypes(), 1);
}

// This walks the normal path, in which the car is still rolling when the crew starts.
// PitActionBegin starts the crew, which then waits in state 4 until PitActionForceBegin reports
// that the car is at its stall.
TEST_F(PitStop, AStopRunsWaitingLoadPlayReadyPlayReleasedDoneAndBackToWaiting) {
  std::vector<u32> states;
  Arrive();
  Note(&states);
  Run(5, &states);
  PitActionLoadSequence(kStop, PIT_NO_SEQUENCE, 0, 72.875f);
  Note(&states);
  EXPECT_EQ(PAAnms.Speed, 72.875f);
  // Begin is refused while the sequence is still loading, so the load has to be complete here.
  ResSync(0);
  EXPECT_EQ(PitActionBegin(0), 1);
  Note(&states);
  for (u32 k = 0; k < PIT_NUM_ACTORS; ++k) EXPECT_EQ(Obj(k)->Mot.uObjFlags & PITOBJ_WAITSHOWN, 0u) << k;
  // The loop is bounded so that a crew that never gets ready fails at the assertion below and does
  // not hang the run.
  for (u32 i = 0; i < 600 && PAAnms.State != 4; ++i) Run(1, &states);
  ASSERT_EQ(PAAnms.State, 4u) << "the crew waits for the car to stop";
  // In state 4 the record's time stands still however many frames pass, so the crew resumes at the
  // point where it stopped.
  const f32 frozen = PAAnms.Time;
  Run(10, &states);
  EXPECT_EQ(PAAnms.Time, frozen);
  EXPECT_EQ(PitActionForceBegin(0), 1);
  Note(&states);
  for (u32 i = 0; i < 900 && PAAnms.State != 6; ++i) Run(1, &states);
  ASSERT_EQ(PAAnms.State, 6u);
  EXPECT_EQ(PAAnms.Speed, 60.0f) << "the released car's record runs at 60";
  // The key player's 780-tick timer runs; a forced time-out ends the stop
  // within two frames.
  EXPECT_GE(s32(PAAnms.Timer), 770);
  EXPECT_LE(s32(PAAnms.Timer), 780);
  PitActionForceTimeout(0);
  Run(1, &states);
  EXPECT_EQ(PAAnms.State, 6u);
  Run(1, &states);
  // In order: 2 the waiting sequence plays, 1 the stop loads, 2 the crew starts, 4 it is ready
  // (0xC004 at frame 20), 2 the car has stopped, 5 the car is released (0xC010 at 50), 6 the crew
  // is done (0xC000 at 70), and 1 the waiting sequence loads again.
  EXPECT_EQ(states, (std::vector<u32>{2, 1, 2, 4, 2, 5, 6, 1}));
  EXPECT_EQ(PitActionIsActive(), 0);
  EXPECT_EQ(PAAnms.SeqId, 2) << "the waiting sequence is loaded again";
  EXPECT_EQ(PAAnms.pCar, nullptr);
}

// Here no ResSync comes between the load and the start, unlike in the normal stop. State 3
// replaces the 2, 4, 2 of that path, so the crew's ready opcode does not halt a forced stop.
TEST_F(PitStop, AForcedStopRunsLoadForcedReleasedDone) {
  std::vector<u32> states;
  Arrive();
  PitActionLoadSequence(kStop, PIT_NO_SEQUENCE, 0, 60.0f);
  Note(&states);
  // The stall is reached before the load lands: the start waits for it.
  EXPECT_EQ(PitActionForceBegin(0), 1);
  Note(&states);
  EXPECT_EQ(_PitCamPlayerSettings[0].bInProgress, 1);
  for (u32 i = 0; i < 900 && PAAnms.State != 6; ++i) Run(1, &states);
  // The record still moves on to 5 and 6 while its Time stays 0, so the opcodes do not depend on
  // this clock. Code that reads Time must allow for a forced stop.
  EXPECT_EQ(PAAnms.Time, 0.0f) << "a forced start's time does not advance";
  PitActionForceTimeout(0);
  Run(2, &states);
  EXPECT_EQ(states, (std::vector<u32>{1, 3, 5, 6, 1}));
}

// The 782 frames are the 780 ticks, one per frame, and two more to finish, the same two that
// follow a forced time-out. The distance limit lies between 249 and 251: a car beyond it ends the
// stop in the first frame. In the penalty box the timer does not move at all.
TEST_F(PitStop, TheFinishedStopsTimerTheStallDistanceAndThePenaltyBox) {
  struct Case {
    f32 away;
    u8 penalty;
    s32 ticks;   // frames of state 6 before it ends
  } cases[] = {{0.0f, 0, 782}, {249.0f, 0, 782}, {251.0f, 0, 1}, {0.0f, 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.away);
    Arrive();
    PitActionLoadSequence(kStop, PIT_NO_SEQUENCE, 0, 60.0f);
    ASSERT_EQ(PitActionForceBegin(0), 1);
    std::vector<u32> states;
    for (u32 i = 0; i < 900 && PAAnms.State != 6; ++i) Run(1, &states);
    ASSERT_EQ(PAAnms.State, 6u);
    // The timer is set again to its full value, because the loop above may have used some ticks
    // and the expected frame counts are exact.
    PAAnms.Timer = 780;
    m_Phys.vPosition = {PAAnms.Pos.vx + c.away, PAAnms.Pos.vy, PAAnms.Pos.vz, 0.0f};
    PitManagerPlayerInfo[0].uCrewDone = c.penalty;
    PitManagerPlayerInfo[0].uPenaltyBox = c.penalty;
    s32 n = 0;
    // The limit of 2000 frames is well above 782, so the penalty box case, which does not end by
    // itself, runs long enough to show that the timer is held.
    while (PAAnms.State == 6 && n < 2000) {
      PitActionProcess(1.0f / 60.0f);
      ++n;
    }
    if (c.ticks < 0) {
      EXPECT_EQ(PAAnms.State, 6u) << "the penalty box holds the timer";
      EXPECT_EQ(PAAnms.Timer, 780u);
      // The penalty is lifted before the stop is ended, so that the flag does not reach into the
      // teardown.
      PitManagerPlayerInfo[0].uPenaltyBox = 0;
      PitActionStopCurrent(0);
    } else {
      EXPECT_EQ(n, c.ticks);
    }
    // The car goes back to the origin, where the next case's Arrive puts its stall.
    m_Phys.vPosition = {};
  }
}

// Each reason for a refusal is set alone and then undone. The begin at the end succeeds without
// another load, which shows that none of the refusals dropped the loaded sequence.
TEST_F(PitStop, EarlyBeginsAndRefusedStarts) {
  Arrive();
  PlatDvdHold(true);  // the stop's files stay on the disc for now
  PitActionLoadSequence(kStop, PIT_NO_SEQUENCE, 0, 60.0f);
  // Before the stop sequence has loaded: 0, state 1 kept.
  EXPECT_EQ(PitActionBegin(0), 0);
  EXPECT_EQ(PAAnms.State, 1u);
  PlatDvdHold(false);
  ResSync(0);
  // These model numbers are refused by both ways of starting. The 8 set after the loop and the
  // fixture's 0 are accepted.
  for (u32 word : {0xFFFFFFFFu, 3u, 9u}) {
    m_Setup.uCarModel = word;
    EXPECT_EQ(PitActionBegin(0), 0) << word;
    EXPECT_EQ(PitActionForceBegin(0), 0) << word;
  }
  m_Setup.uCarModel = 8;
  // Two local players are enough for the animated stop to be refused, so the count goes back to 1
  // before the next check.
  _gmData.numPlayersLocal = 2;
  EXPECT_EQ(PitActionBegin(0), 0);
  _gmData.numPlayersLocal = 1;
  PitActionEnable(0);
  EXPECT_EQ(PitActionBegin(0), 0);
  PitActionEnable(1);
  EXPECT_EQ(PitActionBegin(0), 1);
}

// Slot 30 of the fixture's file is empty, so the load cannot succeed. The forced start has to
// report 0 and clear the car from the record, then return to waiting sequence 2, so that the next
// arrival finds the usual state.
TEST_F(PitStop, AMissingStopSequenceAbandonsTheAnimatedStop) {
  Arrive();
  PitActionLoadSequence(30, PIT_NO_SEQUENCE, 0, 60.0f);  // not on the disc
  EXPECT_EQ(PitActionForceBegin(0), 0);
  EXPECT_EQ(PitActionIsActive(), 0);
  EXPECT_EQ(PAAnms.pCar, nullptr);
  EXPECT_EQ(PAAnms.SeqId, 2);
}

TEST_F(PitStop, ACarWithoutAStallLineIsIgnored) {
  // The fixture's car has iPitStall -1, and the request must leave the record without a car.
  PitActionRequest(&m_Car, 0);
  EXPECT_EQ(PitActionIsActive(), 0);
  EXPECT_EQ(PAAnms.pCar, nullptr);
}

// The generated choreographies as the disc has them: the waiting sequence,
// a four-tire stop with a full fuel load and a fumble of group 0.
class DiscPitStop : public PitStop {
 protected:
  static constexpr u32 kFourTires = 56, kLugNut = 116;
  void More(std::vector<std::vector<u8>>* files) override {
    // Writes a compiled script over whatever the base fixture put at id and id + 1. Both must lie
    // inside the 118 slots, because this fixture does not enlarge the vector.
    auto put = [&](u32 id, const animfile::Script& s) {
      const animfile::CompiledSequence c = animfile::CompileSequence(s, 0);
      (*files)[id] = c.Sequencer;
      (*files)[id + 1] = c.Motions;
    };
    put(2, animfile::PitWaitingScript(true));
    animfile::PitService four;
    // The service is derived from the resource id and then checked, so the script compiled below
    // is sure to be the stop that this id stands for: both sides and a fuel load of 4.
    ASSERT_TRUE(animfile::PitServiceOfResource(kFourTires, &four));
    ASSERT_TRUE(four.Left && four.Right && four.Gas == 4);
    put(kFourTires, animfile::PitCrewScript(four));
    put(kLugNut, animfile::PitFumbleScript(0));
  }
  // Seconds from the car's stop to its release.
  f32 Stop(u32 fumble) {
    // Takes the stop from arrival to release and ends it again, so that one test can time two
    // stops in a row. The frame count starts at the forced begin, when the car is taken to have
    // stopped, so the crew's run-up is not part of the result.
    Arrive();
    PitActionLoadSequence(kFourTires, fumble, 0, animfile::kPitCrewMiddleSpeed);
    ResSync(0);
    EXPECT_EQ(PitActionBegin(0), 1) << PAAnms.State << " " << AnmsGetSeqInfo(0)->Status.load() << " "
                                    << AnmsGetSeqInfo(0)->SeqId.load() << " " << AnimFileGetDynamicLoadStatus(0);
    std::vector<u32> states;
    for (u32 i = 0; i < 600 && PAAnms.State != 4; ++i) Run(1, &states);
    EXPECT_EQ(PAAnms.State, 4u);
    EXPECT_EQ(PitActionForceBegin(0), 1);
    u32 frames = 0;
    while (PAAnms.State != 5 && frames < 3000) {
      // Pending reads are completed before each step. A fumble's load then lands in the same frame
      // on every machine, and the count does not depend on the speed of the disc.
      ResSync(0);
      PitActionProcess(1.0f / 60.0f);
      ++frames;
    }
    EXPECT_EQ(PAAnms.State, 5u);
    PitActionStopCurrent(0);
    return f32(frames) / 60.0f;
  }
};

TEST_F(DiscPitStop, TheCrewReleasesTheCarAsTheTimedModelSaysAndAFumbleAddsASecond) {
  // The expected time is the mean of two figures, (18.12 + 15.341) / 2 = 16.73 s, and the animated
  // stop may differ from it by a tenth, about 1.67 s.
  const f32 plain = Stop(PIT_NO_SEQUENCE);
  // Four tires at the middle skill: 16.73 s (the fuel, 11.0 s, goes in beside them).
  EXPECT_NEAR(plain, (18.12f + 15.341f) / 2.0f, 0.1f * 16.73f);
  // Passing a fumble sequence to the load is not enough: the opcode in the crew's script triggers
  // only when its group equals uFumbleGroup.
  PitManagerPlayerInfo[0].uFumbleGroup = 0;
  const f32 fumbled = Stop(kLugNut);
  EXPECT_NEAR(fumbled - plain, 1.0f, 0.25f);
  EXPECT_EQ(_PitAct_FumbleInfo[0].FumbleSeq, PIT_NO_SEQUENCE) << "the fumble is unloaded with the stop";
}

// The race girl's loader, on the crew's model and texture as stand-ins for
// her own (which bind by clusters, without a model skeleton to scale).
class RaceGirl : public PitStop {
 protected:
  static constexpr u32 kModel = 467, kTexture = 468;
  void More(std::vector<std::vector<u8>>* files) override {
    // Growing the vector keeps the base fixture's scenes and adds empty slots up to 479, which
    // makes room for 467 and 468.
    files->resize(480);
    tmodel::Model m;
    std::string error;
    ASSERT_TRUE(tmodel::BuildFigure(animfile::CrewFigure(false), &m, &error)) << error;
    ASSERT_TRUE(tmodel::Build(m, &(*files)[kModel], &error)) << error;
    ASSERT_TRUE(texfile::BuildMaterialFile(animfile::CrewTextures(false), {}, &(*files)[kTexture], &error)) << error;
  }
};

TEST_F(RaceGirl, HerModelAndTextureLoadOnceAndMakeAnObject) {
  // Slot 400 is empty while the texture exists. One missing part must fail the whole load and
  // leave nothing marked as loaded.
  const LLRaceGirlInitParm_t missing = {400, kTexture};
  EXPECT_EQ(LLRaceGirlInit(&missing, nullptr), 0u);
  EXPECT_EQ(LLRaceGirlIsLoaded(), 0);
  const LLRaceGirlInitParm_t ids = {kModel, kTexture};
  ASSERT_EQ(LLRaceGirlInit(&ids, nullptr), 1u);
  EXPECT_EQ(LLRaceGirlIsLoaded(), 1);
  LLMotObjDef_t def{};
  LLRaceGirlObjAdd(&def);
  ASSERT_NE(def.pModel, nullptr);
  EXPECT_EQ(def.Scale, PIT_ROOT_SCALE);
  EXPECT_EQ(LLMotObjGetNodeState(&def.NodeStates, 0), 0);
  LLRaceGirlObjDel(&def);
  LLRaceGirlShutdown();
  LLRaceGirlShutdown();  // once is enough
  EXPECT_EQ(LLRaceGirlIsLoaded(), 0);
}

// ---- opcodes ----------------------------------------------------------------------------------
// Plays words (opcodes, their parameters, two frames) to a crew member in
// its sequence state; the events raised.
u32 Play(PitObj_t* o, std::vector<u16> words) {
  // The trailing words give the list two frames and an end mark, so the opcodes under test come
  // before the first frame. Starting the channel is enough to run them, which is why no update is
  // called.
  words.insert(words.end(), {0, 1, ANIMSEQ_LIBOPCODE_ENDANIM});
  // The list is a 4-byte header followed by big-endian words. The header keeps the number of words
  // in one byte, so a test can pass at most 252 words of its own besides the three added above.
  std::vector<u8> list(4 + words.size() * 2);
  list[0] = 16;
  list[1] = u8(words.size());
  for (size_t i = 0; i < words.size(); ++i) plat::put_be16(&list[4 + i * 2], words[i]);
  o->Mot.Char.EventBits = 0;
  // The channel is local and separate from the object's own channels. Code that looks at the
  // object's first channel sees what the test put there, not this one.
  AnimChannel_t channel{};
  AnimChanStart(&channel, reinterpret_cast<AnimSeqFrameList_t*>(list.data()), &o->Mot.Char);
  return o->Mot.Char.EventBits;
}

// Fixture for opcodes alone: no disc, no actors, just one zeroed object and the global records
// that the opcode handlers read. Those globals are reset for each test, since other tests leave
// values in them.
class PitOpcodes : public ::testing::Test {
 protected:
  void SetUp() override {
    animtest::Env();
    AnimSetUserOpcodeCallbacks(_AnimIntfOpcodeProcess, _AnimIntfOpcodeSkip);
    o_.Mot.Char.StInfo.States[0].Status = ANIMST_STATESTATUS_CURRENT;
    PAAnms = {};
    // Sequence 8 is not one of those that refuse opcode 0xC003, so the event table can be checked
    // without that exception.
    PAAnms.SeqId = 8;
    _PitAct_FumbleInfo[0] = {};
    _PitAct_FumbleInfo[0].FumbleSeq = PIT_NO_SEQUENCE;
    std::memset(PitManagerPlayerInfo, 0, sizeof PitManagerPlayerInfo);
    PitManagerPlayerInfo[0].uFumbleGroup = 99;
  }
  void TearDown() override { AnimSetUserOpcodeCallbacks(nullptr, nullptr); }
  PitObj_t o_{};
};

TEST_F(PitOpcodes, EachOpcodeRaisesItsEvent) {
  struct Case {
    u16 op;
    u32 events;
  } cases[] = {
      {0xC000, 0x1},     {0xC002, 0x2},     {0xC003, 0x4},     {0xC004, 0x8},     {0xC005, 0x100},
      {0xC006, 0x200},   {0xC007, 0},       {0xC008, 0x400},   {0xC009, 0x800},   {0xC00A, 0x4000},
      {0xC00B, 0x8000},  {0xC00C, 0x10000}, {0xC00D, 0x20000}, {0xC00E, 0x1000},  {0xC00F, 0x2000},
      {0xC010, 0x80},    {0xC011, 0},       {0xC012, 0},       {0xC016, 0},       {0xC02A, 0x40000},
      {0xC02B, 0x80000}, {0xC02C, 0x20000}, {0xC02D, 0x100000},
  };
  for (const Case& c : cases) EXPECT_EQ(Play(&o_, {c.op}), c.events) << std::hex << c.op;
  // Argument groups: b picks the group and its node event; other b nothing.
  EXPECT_EQ(Play(&o_, {0xC001, 4, 1, 9}), 0x10u);
  // The opcode's parameters are a, b and c. Group b - 1 receives them, a at index 0 and c at index
  // 2, and the event is 0x10 shifted left by b - 1: 0x10, 0x20 and 0x40 for b of 1, 2 and 3.
  EXPECT_EQ(o_.Mot.Char.Args[0][0], 4u);
  EXPECT_EQ(o_.Mot.Char.Args[0][2], 9u);
  EXPECT_EQ(Play(&o_, {0xC001, 3, 2, 0}), 0x20u);
  EXPECT_EQ(Play(&o_, {0xC001, 7, 3, 0}), 0x40u);
  EXPECT_EQ(o_.Mot.Char.Args[2][0], 7u);
  EXPECT_EQ(Play(&o_, {0xC001, 7, 4, 0, 0xC002}), 0x2u) << "its three parameters consumed";
}

TEST_F(PitOpcodes, ShowIsRefusedDuringSequences60_62_4And6) {
  // The accepted 61, 8 and 0 lie beside or between the refused numbers, so a check by range or by
  // even numbers would fail here.
  for (u16 seq : {60, 62, 4, 6, 8, 0, 61}) {
    PAAnms.SeqId = seq;
    const bool refused = seq == 60 || seq == 62 || seq == 4 || seq == 6;
    EXPECT_EQ(Play(&o_, {0xC003}), refused ? 0u : 0x4u) << seq;
  }
}

TEST_F(PitOpcodes, SkipsConsumeParametersAndAnswerForTheirRange) {
  // The answer 1 covers 0xC000 to 0xC031. The values just outside, 0xBFFF and 0xC032, must give 0
  // so that they are not taken for opcodes of this range.
  for (u32 op : {0xBFFFu, 0xC032u, 0xD000u}) EXPECT_EQ(_AnimIntfOpcodeSkip(nullptr, op, 0), 0u) << op;
  for (u32 op : {0xC000u, 0xC018u, 0xC031u}) EXPECT_EQ(_AnimIntfOpcodeSkip(nullptr, op, 0), 1u) << op;
  // Another state's opcode is skipped: its parameters are consumed, no event.
  o_.Mot.Char.StInfo.States[0].State = 1;
  EXPECT_EQ(Play(&o_, {0xC001, 4, 1, 9, 0xC017, 1, 2, 3, 0xC002}), 0u);
  o_.Mot.Char.StInfo.States[0].State = 0;
  EXPECT_EQ(Play(&o_, {0xC002}), 0x2u);
}

TEST_F(PitOpcodes, AFumbleOfAnotherGroupOnlyConsumesItsParameters) {
  PitManagerPlayerInfo[0].uFumbleGroup = 3;
  _PitAct_FumbleInfo[0].FumbleSeq = 116;
  _PitAct_FumbleInfo[0].Active = 1;  // a trigger would be refused anyway; the group decides first
  // 0xC017 is the trigger of group 0, which is not the player's group. Its three parameters still
  // have to be stepped over, and the 0x8 raised by the 0xC004 behind them proves that they were.
  EXPECT_EQ(Play(&o_, {0xC017, 1, 2, 30, 0xC004}), 0x8u);
  EXPECT_EQ(_PitAct_FumbleInfo[0].Restart, 0u);
  // Now nothing stands in the way: no fumble is active, the record is playing, and 0xC01A, three
  // above 0xC017, belongs to group 3. The third parameter, 30, becomes the restart point, and the
  // record changes over to the fumble's sequence.
  _PitAct_FumbleInfo[0].Active = 0;
  PAAnms.State = 2;
  EXPECT_EQ(Play(&o_, {0xC01A, 1, 2, 30}), 0u);  // group 3: triggers
  EXPECT_EQ(_PitAct_FumbleInfo[0].Active, 1);
  EXPECT_EQ(_PitAct_FumbleInfo[0].Restart, 30u);
  EXPECT_EQ(PAAnms.SeqId, 116);
}

TEST_F(PitOpcodes, WhileARestartIsPendingOpcodesUpToTheTriggerTickAreSkipped) {
  PitActFumbleInfo_t& fi = _PitAct_FumbleInfo[0];
  fi.Active = 1;
  fi.Pending = 1;
  fi.TriggerTick = 5;
  // The limit is inclusive: with a trigger tick of 5, a life of 5 is still held back and a life of
  // 6 runs. Otherwise the opcode at the trigger tick itself would run a second time after the
  // restart.
  o_.Mot.Char.Channels[0].AnimSeqInfo.AnimLife = 5.0f;
  // The play starts a channel of its own; the object's first channel decides.
  EXPECT_EQ(Play(&o_, {0xC002}), 0u);
  o_.Mot.Char.Channels[0].AnimSeqInfo.AnimLife = 6.0f;
  EXPECT_EQ(Play(&o_, {0xC002}), 0x2u);
  // A life of 1 is well inside the skipped range, so the event raised below can only be due to the
  // object type.
  o_.Mot.Char.Channels[0].AnimSeqInfo.AnimLife = 1.0f;
  o_.Mot.Char.AnimHdr.ObjectTypeIndex = 4;  // this kind of object is never held back
  EXPECT_EQ(Play(&o_, {0xC002}), 0x2u);
}

// ---- the pit camera -----------------------------------------------------------------------------
TEST(PitCameraRules, GroupsAndTheFieldOfView) {
  EXPECT_EQ(_PitCamFOV, 45.45f);
  const u32 want[3][3] = {{0, 1, 2}, {3, 4, 5}, {0, 1, 2}};
  const PitCameraGroupDef* defs[3] = {&_PitCameraGroups[0], &_PitCameraGroups[1], &_PitFumbleCameraGroups};
  for (u32 g = 0; g < 3; ++g) {
    EXPECT_EQ(defs[g]->Half[1].Count, 3u);
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(defs[g]->Half[1].Cameras[k], want[g][k]);
  }
  // The choice draws the cameras' stream: a race's stream is untouched.
  animtest::Env();
  CamRandInit(1);
  ASSERT_EQ(CamRandIsUp(), 1);
  PitCameraBindCameraGroupDefs(&_PitCameraGroups[1]);
  std::vector<u32> seen(6, 0);
  // The cameras 3-5 must each turn up and the unbound 0-2 never. With three to choose from, 60
  // draws make it practically certain that none is missed by chance.
  for (int i = 0; i < 60; ++i) {
    PitCameraSetPlayerCamGroup(0);
    ++seen[_PitCamPlayerSettings[0].Camera];
  }
  EXPECT_EQ(seen[0] + seen[1] + seen[2], 0u);
  EXPECT_GT(seen[3], 0u);
  EXPECT_GT(seen[4], 0u);
  EXPECT_GT(seen[5], 0u);
  CamRandShutdown();
}

TEST(PitCameraRules, EndingKeepsOrRestoresTheCameraType) {
  // No viewport: ending clears the flag and changes nothing else.
  PitCameraInit();
  _PitCamPlayerSettings[1].bInProgress = 1;
  _PitCamPlayerSettings[1].PrePitType = 3;
  PitCamerSetPosPitPlayerCameraType(1, 5);
  EXPECT_EQ(PitCameraGetPrePitCameraType(1), 3);
  EXPECT_EQ(PitCameraPitInProgress(1), 1);
  // Ending clears the progress flag, and the type passed in before, 5, stays recorded as the type
  // to use after the stop.
  PitCameraEndPlayerCamSeq(1, 1, 0);
  EXPECT_EQ(PitCameraPitInProgress(1), 0);
  EXPECT_EQ(_PitCamPlayerSettings[1].PostPitType, 5u);
  PitCameraEndPlayerCamSeq(1, 0, 1);  // not in progress: nothing
  EXPECT_EQ(PitCameraGetPrePitCameraType(1), 3);
  // The player numbers just outside 0-3 must be harmless: the query answers 0 and ending does
  // nothing.
  for (s32 p : {-1, 4}) {
    EXPECT_EQ(PitCameraPitInProgress(p), 0);
    PitCameraEndPlayerCamSeq(p, 0, 0);
  }
}

TEST_F(PitStop, ThePitCameraFollowsItsCurvesInTheStallAndFallsBackToCameraZero) {
  Mat_t stall;
  MatMakeUnitMatrix(&stall);
  stall.m[3] = 100.0f;  // the stall 100 ft along X
  Arrive();
  PitActionLoadSequence(kStop, PIT_NO_SEQUENCE, 0, 60.0f);
  ResSync(0);
  Vec3_t pos, target;
  // Camera 0 sits at (100, 200, 300) cm, looks at the origin, lifted 0.2 ft.
  ASSERT_EQ(_PitCameraEvaluate(kStop, 0, 0, 0.0f, &stall, 0.2f, 1, 0, &pos, &target), 1);
  EXPECT_NEAR(pos.vx, 100.0f + 100.0f * 0.0328084f, 1e-4f);
  EXPECT_NEAR(pos.vy, 200.0f * 0.0328084f + 0.2f, 1e-4f);
  EXPECT_NEAR(pos.vz, 300.0f * 0.0328084f, 1e-4f);
  EXPECT_NEAR(target.vx, 100.0f, 1e-4f);
  EXPECT_NEAR(target.vy, 0.2f, 1e-4f);
  // A camera index the sequence lacks falls back to camera 0.
  Vec3_t pos9, target9;
  ASSERT_EQ(_PitCameraEvaluate(kStop, 0, 9, 0.0f, &stall, 0.2f, 1, 0, &pos9, &target9), 1);
  EXPECT_EQ(pos9.vx, pos.vx);
  // The waiting sequence has no cameras at all: nothing.
  EXPECT_EQ(_PitCameraEvaluate(2, 2, 0, 0.0f, &stall, 0.2f, 1, 0, &pos, &target), 0);
}

// ---- the intro camera ---------------------------------------------------------------------------
TEST_F(PitStop, TheIntroCameraEasesOntoItsCurveOnceAndStopsAfterALoad) {
  _AnimCam_CameraInfo = {};
  MatMakeUnitMatrix(&_AnimCam_CameraInfo.Frame);
  _AnimCam_bEnabled = 1;
  _AnimCam_AnimPlayInfo = {};
  _AnimCam_AnimPlayInfo.Speed = 60.0f;
  AnimCamLoadSequence(s32(kStop), 60.0f, nullptr);
  EXPECT_EQ(_AnimCam_AnimPlayInfo.State, u32(ANMS_LOADING));
  // Stopping while the load is in flight waits for it, then unloads.
  AnimCamStopSequence();
  EXPECT_FALSE(AnmsIsLoading(&_AnimCam_AnimPlayInfo));
  EXPECT_EQ(_AnimCam_AnimPlayInfo.State, u32(ANMS_IDLE));
  AnimCamLoadSequence(s32(kStop), 60.0f, nullptr);
  ResSync(0);
  AnimCamProcess(1.0f);
  ASSERT_EQ(_AnimCam_AnimPlayInfo.State, u32(ANMS_PLAYING));
  AnimCamSetSpecificCamera(1, 7, 1);  // no camera 7: camera 0
  EXPECT_EQ(_AnimCam_CameraInfo.bEase, 1);
  Vec3_t goal, aim;
  // The goal is computed with the same frame as the intro camera and no lift, so the eased
  // position can be compared with it exactly below.
  ASSERT_EQ(_PitCameraEvaluate(kStop, 0, 0, 0.0f, &_AnimCam_CameraInfo.Frame, 0.0f, 0, 0, &goal, &aim), 1);
  static CamMain_t cam;
  cam = {};
  u32 frames = 0, offs = 0;
  // Runs until the easing switches itself off. If the camera never came close enough, the loop
  // would end at 2000 frames with offs still 0 and the checks below would fail.
  while (frames < 2000) {
    const u8 was = _AnimCam_CameraInfo.bEase;
    AnimCamProcessCamera(&cam);
    ++frames;
    if (was && !_AnimCam_CameraInfo.bEase) ++offs;
    if (!_AnimCam_CameraInfo.bEase) break;
  }
  // Once within 0.01 the camera is on its curve exactly, and follows it.
  EXPECT_EQ(_AnimCam_CameraInfo.Pos.vx, goal.vx);
  EXPECT_EQ(_AnimCam_CameraInfo.Target.vz, aim.vz);
  // One more frame after the easing has ended, to show that the camera stays on the curve and that
  // its object's position is updated with it.
  AnimCamProcessCamera(&cam);
  EXPECT_EQ(_AnimCam_CameraInfo.Pos.vy, goal.vy);
  EXPECT_EQ(CamMainHdr(&cam)->ObjHdr.Pos.vx, goal.vx);
  EXPECT_EQ(offs, 1u);
  EXPECT_GT(frames, 10u) << "the spring takes a while";
  EXPECT_EQ(_AnimCam_fVelFactor, 0.08f);
  EXPECT_EQ(_AnimCam_fAccFactor, 0.03f);
  EXPECT_EQ(_AnimCam_fCamFOV, 45.45f);
  AnimCamStopSequence();
  // The intro camera's state is global and not part of the fixture's teardown, so the test
  // switches it off itself.
  _AnimCam_bEnabled = 0;
}

// ---- faults the stop survives -------------------------------------------------------------------
TEST_F(PitStop, ARestartPointBelowZeroRestartsAtTheStart) {
  Arrive();
  PitActionLoadSequence(kStop, kFumble, 0, 60.0f);
  ResSync(0);
  ASSERT_EQ(PitActionBegin(0), 1);
  // Restart is stored unsigned but has to be read as signed ticks, 30 to the second: 30 is 1.0 s
  // and 1 is 1/30 s. As signed numbers u32(-30) and 0x80000000 are negative and must be raised to
  // 0, or the channels would start at a negative life.
  struct Case {
    u32 restart;
    f32 seconds;
  } cases[] = {{30, 1.0f}, {0, 0.0f}, {u32(-30), 0.0f}, {0x80000000u, 0.0f}, {1, 1.0f / 30.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(s32(c.restart));
    _PitAct_FumbleInfo[0].Restart = c.restart;
    _PitActionResetFromFumble();
    EXPECT_EQ(PAAnms.State, 3u);
    EXPECT_EQ(PAAnms.SeqId, kStop);
    EXPECT_EQ(PAAnms.Time, c.seconds);
    EXPECT_EQ(_PitAct_FumbleInfo[0].Pending, 0);
    for (const AnimChannel_t& ch : Obj(0)->Mot.Char.Channels) EXPECT_GE(ch.AnimSeqInfo.AnimLife, 0.0f);
  }
}

// Runs a call with a deadline; a call still waiting then has the disc let go,
// so a wait that is not bounded fails here instead of hanging.
template <typename F>
bool ReturnsWhileTheDiscIsHeld(F call, f64* seconds = nullptr) {
  // The call runs on a thread of its own while this one only watches the clock, so a call that
  // blocks cannot block the check too.
  const s64 start = OSGetTime();
  auto done = std::async(std::launch::async, call);
  const bool inTime = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // The time is taken before the disc is let go, so it measures only what the call needed while
  // the disc was held.
  if (seconds) *seconds = f64(OSGetTime() - start) / f64(OS_TIMER_CLOCK);
  // The hold must end before get(), which waits without a limit. The disc is therefore running
  // again when this returns, and a test that wants it held for another call has to hold it anew.
  PlatDvdHold(false);
  done.get();
  return inTime;
}

TEST_F(PitStop, AStopWhoseSequenceNeverLandsIsAbandonedAndStopsWhileTheDiscIsHeld) {
  Arrive();
  PlatDvdHold(true);
  PitActionLoadSequence(kStop, PIT_NO_SEQUENCE, 0, 60.0f);
  u8 began = 1;
  f64 took = 0.0;
  ASSERT_TRUE(ReturnsWhileTheDiscIsHeld([&] { began = PitActionForceBegin(0); }, &took));
  EXPECT_EQ(began, 0);
  // One two-second budget for the whole call: the wait for the load and the
  // stop's own wait share it (two budgets would take four seconds; below
  // that the machine's load may add its share).
  EXPECT_GE(took, 2.0);
  EXPECT_LT(took, 4.0);
  EXPECT_EQ(PitActionIsActive(), 0);
  EXPECT_EQ(PAAnms.pCar, nullptr) << "the pit manager times the stop";
  // The read left in flight lands once the disc serves again.
  PlatDvdWaitIdle();
  ResSync(0);
  EXPECT_EQ(AnmsGetSeqInfo(0)->Status.load(), ANMS_BUF_LOADED);

  Arrive();
  PlatDvdHold(true);
  PitActionLoadSequence(kFumble, PIT_NO_SEQUENCE, 0, 60.0f);  // another sequence: a read of its own
  // Makes sure that a read really is in flight. With the sequence already in a buffer, the stop
  // below would have nothing to wait for and would prove nothing.
  ASSERT_TRUE(AnmsIsLoading(&PAAnms));
  ASSERT_TRUE(ReturnsWhileTheDiscIsHeld([] { PitActionStopCurrent(0); }));
  EXPECT_EQ(PitActionIsActive(), 0);
  PlatDvdWaitIdle();
  // The late read is brought to an end here, so that it is not still writing into a buffer when
  // the teardown releases it.
  ResSync(0);
}

TEST_F(PitStop, TheIntroCameraStopsWhileTheDiscIsHeld) {
  _AnimCam_CameraInfo = {};
  _AnimCam_bEnabled = 1;
  _AnimCam_AnimPlayInfo = {};
  PlatDvdHold(true);
  AnimCamLoadSequence(s32(kStop), 60.0f, nullptr);
  ASSERT_TRUE(AnmsIsLoading(&_AnimCam_AnimPlayInfo));
  f64 took = 0.0;
  ASSERT_TRUE(ReturnsWhileTheDiscIsHeld([] { AnimCamStopSequence(); }, &took));
  EXPECT_EQ(_AnimCam_AnimPlayInfo.State, u32(ANMS_IDLE));
  EXPECT_GE(took, 2.0);
  EXPECT_LT(took, 4.0);  // one two-second wait, with room for a busy machine
  // The read left in flight lands once the disc serves again.
  PlatDvdWaitIdle();
  ResSync(0);
  EXPECT_EQ(AnmsGetSeqInfo(0)->Status.load(), ANMS_BUF_LOADED);
  // The late read has filled the buffer after the camera had already stopped, so the sequence is
  // unloaded by hand.
  AnmsUnloadAnimFile(&_AnimCam_AnimPlayInfo);
  _AnimCam_bEnabled = 0;
}

// The crew's disc with its skeleton, model, the team texture 786 and one
// team's uniform (791).
class CrewTexture : public PitStop {
 protected:
  void More(std::vector<std::vector<u8>>* files) override {
    // The last slot is two variants above the team texture, which is 796. It exists but stays
    // empty, while 2000 lies beyond the end of the file, so the test below covers both ways for a
    // texture to be missing.
    files->resize(animfile::kCrewTextures + 5 * 2 + 1);
    (*files)[animfile::kCrewSkeleton] = animfile::BuildSkeleton(animfile::kCrewSkeleton, animfile::HumanoidSkeleton());
    tmodel::Model m;
    std::string error;
    ASSERT_TRUE(tmodel::BuildFigure(animfile::CrewFigure(false), &m, &error)) << error;
    ASSERT_TRUE(tmodel::Build(m, &(*files)[animfile::kCrewModel], &error)) << error;
    for (u32 v = 0; v < 2; ++v)
      ASSERT_TRUE(texfile::BuildMaterialFile(animfile::CrewTextures(false, v), {},
                                             &(*files)[animfile::kCrewTextures + 5 * v], &error))
          << error;
  }
};

TEST_F(CrewTexture, ATeamTextureMissingFromTheDiscFallsBackTo786) {
  const MotObjColorInfo_t colours{1, {200, 0, 0, 255}, {0, 0, 200, 255}};
  struct Case {
    u32 asked, worn;
  } cases[] = {{786, 786}, {791, 791}, {796, 786}, {2000, 786}};
  const u32 saved = PitCrew_uTexResID;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    // The loader is shut down before each case so that the next init reads the id just set and
    // does not keep the texture of the case before.
    LLPitCrewShutdown();
    PitCrew_uTexResID = c.asked;
    ASSERT_EQ(LLPitCrewInit(&colours), 1u);
    EXPECT_EQ(LLPitCrewIsLoaded(), 1);
    // Exactly one of the two textures may be loaded. This also shows that a crew with its own team
    // texture does not hold 786 in memory as well.
    for (u32 id : {786u, 791u}) EXPECT_EQ(ResIsLoaded(m_pRes, id) != 0, id == c.worn) << id;
  }
  LLPitCrewShutdown();
  PitCrew_uTexResID = saved;
}

TEST(PitCrewRules, OnlyPalettesTheFileHasAndLongEnoughAreTinted) {
  animtest::Env();
  texfile::Texture small = animfile::CrewTextures(false)[0];
  small.Name = "SMALL";
  small.Format = GLIB_TEXSTORAGETYPE_C4;  // sixteen entries: no halves to tint
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(texfile::BuildMaterialFile({animfile::CrewTextures(false)[0], small}, {}, &bytes, &error)) << error;
  u8* f = animtest::InHeap(bytes);
  auto* h = reinterpret_cast<TexMatTypeHdr_t*>(f);
  TexMipmapRelocate(h, u32(bytes.size()));
  // The second texture has a palette of 16 entries and there is no third or fourth one, so both
  // limits are met within one file: a palette that is too short, and fewer than four palettes.
  ASSERT_EQ(TexGetNumPalettes(h), 2u);
  ASSERT_EQ(TexGetPaletteByIndex(h, 1)->DataSize / 2, 16u);
  // The copy is taken after relocation, so the pointers that relocation rewrites do not count as
  // changes below.
  const std::vector<u8> before(f, f + bytes.size());
  const MotObjColorInfo_t colours{1, {255, 0, 0, 255}, {0, 0, 255, 255}};
  _LLPitCrewRecolourTexture(f, u32(bytes.size()), colours);
  // Palette 0's first 64 entries change; not a byte elsewhere in the file.
  const TexPaletteChunk_t* p0 = TexGetPaletteByIndex(h, 0);
  // 64 entries of two bytes each make 128 bytes.
  const size_t from = size_t(p0->pData.get() - f), to = from + 128;
  u32 changed = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i >= from && i < to) changed += f[i] != before[i];
    else EXPECT_EQ(f[i], before[i]) << i;
  }
  EXPECT_GT(changed, 0u);
  MemFree(f);
}

TEST(PitCrewRules, EachSampleTeamsUniformIsTheTeamTextureTintedInItsCarsColours) {
  animtest::Env();
  // The loader leaves a team's own texture as it is: its palettes must be
  // what the loader makes of 786 in the team's colours.
  animfile::TeamColours first[6];
  for (u32 v = 1; v <= animfile::kCrewTextureVariants; ++v) {
    SCOPED_TRACE(v);
    animfile::TeamColours& c = first[v];
    ASSERT_TRUE(animfile::SampleTeamColours(v, &c));
    for (u32 w = 1; w < v; ++w)
      EXPECT_NE(std::memcmp(&first[w], &c, sizeof c), 0) << "teams " << w << " and " << v << " look alike";
    std::vector<u8> grey, team;
    std::string error;
    ASSERT_TRUE(texfile::BuildMaterialFile(animfile::CrewTextures(false), {}, &grey, &error)) << error;
    ASSERT_TRUE(texfile::BuildMaterialFile(animfile::CrewTextures(false, v, &c), {}, &team, &error)) << error;
    u8* g = animtest::InHeap(grey);
    u8* t = animtest::InHeap(team);
    auto* gh = reinterpret_cast<TexMatTypeHdr_t*>(g);
    auto* th = reinterpret_cast<TexMatTypeHdr_t*>(t);
    const MotObjColorInfo_t colours{1, {f32(c.First[0]), f32(c.First[1]), f32(c.First[2]), 255.0f},
                                    {f32(c.Second[0]), f32(c.Second[1]), f32(c.Second[2]), 255.0f}};
    // The grey file is not relocated by hand as the team's file is. The recolouring call does that
    // itself, and the palette reads through gh below depend on it.
    _LLPitCrewRecolourTexture(g, u32(grey.size()), colours);
    TexMipmapRelocate(th, u32(team.size()));
    ASSERT_EQ(TexGetNumPalettes(th), TexGetNumPalettes(gh));
    for (u32 k = 0; k < TexGetNumPalettes(th); ++k) {
      const TexPaletteChunk_t* a = TexGetPaletteByIndex(gh, k);
      const TexPaletteChunk_t* b = TexGetPaletteByIndex(th, k);
      ASSERT_EQ(a->DataSize, b->DataSize) << k;
      EXPECT_EQ(std::memcmp(a->pData.get(), b->pData.get(), a->DataSize), 0) << "palette " << k;
    }
    // Not grey: the stripe (entry 0) and the body (entry 32) wear the team.
    const u8* p0 = TexGetPaletteByIndex(th, 0)->pData.get();
    // Entry 0 lies in the half that takes the second colour, and entry 32, at byte 64, in the half
    // that takes the first. The constants are opaque greys with all three 5-bit channels equal, 24
    // and 28.
    EXPECT_NE(p0[0] << 8 | p0[1], 0x8000 | 24 << 10 | 24 << 5 | 24);
    EXPECT_NE(p0[64] << 8 | p0[65], 0x8000 | 28 << 10 | 28 << 5 | 28);
    MemFree(g);
    MemFree(t);
  }
  // Team 1 races car 0: its primary scheme's colours.
  EXPECT_EQ(std::vector<u8>(first[1].First, first[1].First + 3), (std::vector<u8>{30, 80, 200}));
  EXPECT_EQ(std::vector<u8>(first[1].Second, first[1].Second + 3), (std::vector<u8>{250, 210, 30}));
  animfile::TeamColours none;
  // Team numbers start at 1, so 0 is refused, as are 6 and 999.
  for (u32 v : {0u, 6u, 999u}) EXPECT_FALSE(animfile::SampleTeamColours(v, &none)) << v;
}

TEST(PitCameraRules, ATargetOnTheCameraKeepsItsAnglesAndNoCameraIsIgnored) {
  static CamMain_t cam;
  const Orient3_t was{0x123456, 0x234567, 0x345678};
  const Vec3_t at{10.0f, 20.0f, 30.0f};
  // A target at the camera's own position gives no direction to turn to, so the old angles must
  // survive. One foot away along Z or X is already enough to turn the camera. In every case the
  // destination angle ends equal to the angle, so no turn is left over.
  struct Case {
    Vec3_t target;
    bool kept;
  } cases[] = {{at, true}, {{10.0f, 20.0f, 31.0f}, false}, {{11.0f, 20.0f, 30.0f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.vz);
    cam = {};
    // Three different values that a zeroed camera would not have, so angles that were kept can be
    // told from angles that were reset.
    CamMainHdr(&cam)->Angle = was;
    cam.cam.DestAngle = was;
    _PitCamAim(&cam, at, c.target);
    EXPECT_EQ(CamMainHdr(&cam)->ObjHdr.Pos.vz, 30.0f);
    const Orient3_t a = CamMainHdr(&cam)->Angle, d = cam.cam.DestAngle;
    const bool kept = a.vx == was.vx && a.vy == was.vy && a.vz == was.vz;
    EXPECT_EQ(kept, c.kept);
    EXPECT_TRUE(d.vx == a.vx && d.vy == a.vy && d.vz == a.vz);
  }
  // A player whose viewport has no camera: the stop's camera step does nothing.
  PitCameraInit();
  _PitCamPlayerSettings[0].bInProgress = 1;
  PitCameraProcess(nullptr);
  EXPECT_EQ(_PitCamPlayerSettings[0].bInProgress, 1);
  // Clears the progress flag set above, because the player settings are global and outlive this
  // test.
  PitCameraInit();
}

}  // namespace
