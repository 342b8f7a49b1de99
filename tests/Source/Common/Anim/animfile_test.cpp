// Animation files and slots: relocation of both layouts, damaged files,
// frame lookups, resident, dynamic and virtual slots and big files.
#include "Source/Common/Anim/anim_fixture.h"
#include "platform/byteorder.h"

namespace {
using namespace animtest;
using animfile::File;

// Builds small animation files in memory and checks how the library relocates them, looks up their
// frames and loads them into slots. Tests of relocation copy an image into the heap, call
// AnimFileRelocate on it and free it themselves. Tests of slots go through Start, which packs the
// images into a resource file, or copy a big file straight into a dynamic slot. Slot numbers run
// on from one kind to the next: after four resident slots, dynamic slot 0 is slot 4.
File TwoStates(u16 format) {
  File f = SimpleFile(3, 1, {Anim({0, 1, 2, ANIMSEQ_LIBOPCODE_ENDANIM}), Anim({3, 4, ANIMSEQ_LIBOPCODE_LOOPANIM})},
                      {StateOf(1, {0, 1}), StateOf(2, {1})});
  f.FileFormat = format;
  f.States[0].FrameGroup = 5;
  // Gives state 1 one transition with a blend plug-in of 4 frames and weight 0.5. The relocation
  // test reads these values back, and the query test counts the list.
  f.States[0].Transitions.push_back({2, 1, 0, 0, 9, true, {ANIMTRAN_PLUGIN_BLEND, 4, 0.5f, 1, 0}});
  return f;
}

class AnimFile : public AnimTest {};

TEST_F(AnimFile, BothStateListLayoutsReadTheSameAfterRelocation) {
  // The same content is built in both layouts and must meet the same expectations, so a failure
  // prints the format.
  for (u16 format : {u16(0x8), u16(0x0)}) {
    std::vector<u8> bytes = animfile::Build(TwoStates(format));
    auto* f = reinterpret_cast<AnimFileFormat_t*>(InHeap(bytes));
    ASSERT_EQ(AnimFileRelocate(f, u32(bytes.size())), 0u) << format;
    EXPECT_EQ(AnimFileGetObjectType(f), 3u);
    EXPECT_EQ(AnimFileGetFileNum(f), 1u);
    // The result is an index and not an id: state 2 is the second state, so it is at 1. An id that
    // the file lacks gives -1.
    ASSERT_EQ(AnimFileGetStateRef(f, 2), 1);
    EXPECT_EQ(AnimFileGetStateRef(f, 7), -1);
    const AnimEmotStAnimList_t* al = f->pStateList->States[0].pStateAnimList;
    EXPECT_EQ(al->NumAnimsInState, 2u) << format;
    EXPECT_EQ(al->uGlobalFrameGroupIndex, 5u) << format;
    const AnimTranStdPlugin_t* p = f->pStateList->States[0].pTransList->Trans[0].pTransPlugInData;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type, ANIMTRAN_PLUGIN_BLEND);
    EXPECT_EQ(p->Frames, 4u);
    EXPECT_EQ(p->Weight, 0.5f);
    // Animation 1 holds 3, 4 and the loop word, so the opcode counts as a word. The file has two
    // animations, so index 2 gives null.
    EXPECT_EQ(AnimSeqNumWords(AnimFileGetAnimation(f, 1)), 3u);
    EXPECT_EQ(AnimFileGetAnimation(f, 2), nullptr);
    // A second relocation changes nothing.
    const std::vector<u8> once(reinterpret_cast<u8*>(f), reinterpret_cast<u8*>(f) + bytes.size());
    EXPECT_EQ(AnimFileRelocate(f, u32(bytes.size())), 0u);
    EXPECT_EQ(std::vector<u8>(reinterpret_cast<u8*>(f), reinterpret_cast<u8*>(f) + bytes.size()), once);
    MemFree(f);
  }
}

TEST_F(AnimFile, FilesThatPointOutsideThemselvesAreRefused) {
  const std::vector<u8> good = animfile::Build(TwoStates(0x8));
  struct Case {
    const char* what;
    // Each damage edits the big-endian image before relocation. Offset 8 holds the position of the
    // state list and offset 12 that of the animation list; both lists begin with their count.
    void (*damage)(std::vector<u8>&);
  } cases[] = {
      {"cut short", [](std::vector<u8>& b) { b.resize(b.size() / 2); }},
      {"state list past the end", [](std::vector<u8>& b) { plat::put_be32(&b[8], u32(b.size())); }},
      {"huge state count", [](std::vector<u8>& b) { plat::put_be32(&b[plat::be32(&b[8])], 0x10000000); }},
      {"huge animation count", [](std::vector<u8>& b) { plat::put_be32(&b[plat::be32(&b[12])], 0xFFFFFFFF); }},
      {"animation stream past the end",
       [](std::vector<u8>& b) {
         // Follows the animation list past its count to the first animation. Byte 3 there is the
         // high byte of the word count, so 0xFF claims at least 65,280 words, far more than the
         // file holds.
         const u32 a = plat::be32(&b[plat::be32(&b[12]) + 4]);
         b[a + 3] = 0xFF;
       }},
      {"misaligned state list", [](std::vector<u8>& b) { plat::put_be32(&b[8], plat::be32(&b[8]) + 2); }},
      {"marked relocated by the file", [](std::vector<u8>& b) { b[6] |= 0x10; }},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh copy, so one damage cannot hide behind another.
    std::vector<u8> bytes = good;
    c.damage(bytes);
    auto* f = reinterpret_cast<AnimFileFormat_t*>(InHeap(bytes));
    // The length passed is that of the damaged image, so the file cut short is checked against its
    // halved size.
    EXPECT_EQ(AnimFileRelocate(f, u32(bytes.size())), ANIM_ERROR_BADFILE) << c.what;
    MemFree(f);
  }
}

// An image that looks relocated here is taken as it is only when every
// pointer in it passes the relocation's own checks.
TEST_F(AnimFile, AnImageThatLooksRelocatedIsCheckedAsTheRelocationWould) {
  std::vector<u8> bytes = animfile::Build(TwoStates(0x8));
  auto* f = reinterpret_cast<AnimFileFormat_t*>(InHeap(bytes));
  ASSERT_EQ(AnimFileRelocate(f, u32(bytes.size())), 0u);
  // The state list pointed at the file's own start: its count would read the
  // header and its records run past the end.
  f->pStateList.raw = u32(reinterpret_cast<uintptr_t>(f));
  EXPECT_EQ(AnimFileRelocate(f, u32(bytes.size())), ANIM_ERROR_BADFILE);
  MemFree(f);
}

TEST_F(AnimFile, FramesComeFromTheGlobalListOrTheStateGroups) {
  File f = TwoStates(0x8);
  std::vector<u8> bytes = animfile::Build(f);
  auto* g = reinterpret_cast<AnimFileFormat_t*>(InHeap(bytes));
  ASSERT_EQ(AnimFileRelocate(g, u32(bytes.size())), 0u);
  // SimpleFile makes eight frames and fills each with its own index, so frame 3 reads 3. Index 8
  // is the first one past the end.
  EXPECT_EQ(AnimFileGetFramePerState(g, 0, 0, 3, 0)[0], 3);
  EXPECT_EQ(AnimFileGetFramePerState(g, 0, 0, 8, 0)[0], 0) << "past the end gives frame 0";
  MemFree(g);

  f.FileFormat = 0xC;
  // Two groups of different length: group 0 has frames 10 and 11, group 1 only frame 20. The last
  // argument of the lookups below picks the group.
  f.Groups.resize(2);
  f.Groups[0].Frames = {{10}, {11}};
  f.Groups[1].Frames = {{20}};
  bytes = animfile::Build(f);
  g = reinterpret_cast<AnimFileFormat_t*>(InHeap(bytes));
  ASSERT_EQ(AnimFileRelocate(g, u32(bytes.size())), 0u);
  EXPECT_EQ(g->pGlobalFrameList.get()[0].raw, 0u) << "grouped files clear the global list";
  EXPECT_EQ(AnimFileGetFramePerState(g, 0, 0, 1, 0)[0], 11);
  EXPECT_EQ(AnimFileGetFramePerState(g, 0, 0, 0, 1)[0], 20);
  // Group 1 has no second frame and there is no group 2. Both give null here, unlike the global
  // list, which falls back to frame 0.
  EXPECT_EQ(AnimFileGetFramePerState(g, 0, 0, 1, 1), nullptr);
  EXPECT_EQ(AnimFileGetFramePerState(g, 0, 0, 0, 2), nullptr);
  MemFree(g);
}

TEST_F(AnimFile, ResidentSlots) {
  std::vector<std::vector<u8>> files;
  // Five good files for the four resident slots of the fixture, so file 4 is the one that finds no
  // room.
  for (u16 i = 0; i < 5; ++i) files.push_back(animfile::Build(SimpleFile(2, i, {Anim({0, 1})}, {StateOf(1, {0})})));
  files.push_back({1, 2, 3});  // too short to be a file
  Start(files);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(AnimFileLoadResident(i, nullptr), 0u) << i;
  EXPECT_EQ(AnimFileGetSlotFromFileNum(2, 3), 3u);
  EXPECT_EQ(AnimFileGetSlotFromFileNum(2, 4), 0xFFFFFFu);
  std::vector<AnimFileBufferInfo_t> before;
  // Whole slot records are copied, so that the refused load can be shown to change no byte of any
  // resident slot.
  for (u32 s = 0; s < 4; ++s) before.push_back(*AnimFileGetSlotInfo(s));
  EXPECT_EQ(AnimFileLoadResident(4, nullptr), ANIM_ERROR_NORESSLOT);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(std::memcmp(&before[s], AnimFileGetSlotInfo(s), sizeof before[s]), 0) << s;
  // A failing load gives its slot back.
  EXPECT_EQ(AnimFileUnloadFile(3), 0u);
  EXPECT_EQ(AnimFileUnloadFile(3), ANIM_ERROR_NOTLOADED);
  // Slot 3 is the only free one, so this load has to fail on the file and not for want of a slot.
  // If it kept the slot, the load of file 4 below would fail too.
  EXPECT_NE(AnimFileLoadResident(5, nullptr), 0u);
  EXPECT_EQ(AnimFileGetSlotInfo(3)->BufStatus, ANIMFILE_STATUS_UNUSED);
  EXPECT_EQ(AnimFileGetResidentLoadStatus(5), 0u);
  EXPECT_EQ(AnimFileLoadResident(4, nullptr), 0u);
  EXPECT_EQ(AnimFileGetResidentLoadStatus(4), ANIMFILE_STATUS_LOADED);
}

TEST_F(AnimFile, AnAsyncLoadOfWhatTheSlotHoldsReadsNothing) {
  Start({animfile::Build(SimpleFile(2, 7, {Anim({0, 1})}, {StateOf(1, {0})}))});
  ASSERT_EQ(AnimFileLoadSeqDynamicAsync(1, 0, nullptr), 0u);
  ResSync(0);
  while (AnimFileGetDynamicLoadStatus(1) == ANIMFILE_STATUS_LOADING) ResCallTimedAsync(~0u);
  ASSERT_EQ(AnimFileGetDynamicLoadStatus(1), ANIMFILE_STATUS_LOADED);
  // Dynamic slot 1 comes after four resident slots and dynamic slot 0, which makes it slot 5.
  AnimFileFormat_t* f = AnimFileGetPtrFromSlot(5);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->FileNum, 7u);
  f->FileNum = 99;  // a fresh read would bring 7 back
  // The same entry is asked for again. The status is LOADED at once, with no polling between, and
  // the changed number 99 survives.
  EXPECT_EQ(AnimFileLoadSeqDynamicAsync(1, 0, nullptr), 0u);
  EXPECT_EQ(AnimFileGetDynamicLoadStatus(1), ANIMFILE_STATUS_LOADED);
  EXPECT_EQ(AnimFileGetPtrFromSlot(5)->FileNum, 99u);
}

TEST_F(AnimFile, BigFilesFillVirtualSlotsAndLeaveThemWithTheirContainer) {
  struct Case {
    u32 version;
    // Each sequence version is paired with the big-file layout that it is tested with.
    u32 layout;
  } cases[] = {{ANIMFILE_SEQVERSION_2_CAMINSEQ, 2}, {ANIMFILE_SEQVERSION_2, 1}, {ANIMFILE_SEQVERSION_1, 0}};
  for (const Case& c : cases) {
    // The fixture has already started the library with one version, so it is shut down and started
    // again for each case.
    AnimShutdown();
    AnimInit(c.version);
    Start({}, 3);
    std::vector<animfile::BigEntry> entries;
    for (u16 i = 0; i < 3; ++i) {
      animfile::BigEntry e;
      // The inner files are built with model 0. The container's id 0x10004 is what makes them load
      // as model 4.
      e.ModelID = 0x10004;
      e.CharMotion = animfile::Build(SimpleFile(0, i, {Anim({0, 1})}, {StateOf(1, {0})}));
      // Layouts 1 and 2 get one facial file beside the three character files, four in all for
      // three virtual slots. Layout 0 has just the three.
      if (c.layout != 0 && i == 0) e.FacialMotion = animfile::Build(SimpleFile(0, 9, {Anim({0, 1})}, {}));
      entries.push_back(e);
    }
    const std::vector<u8> big = animfile::BuildBig(c.layout, entries);
    alignas(8) u8 seq[64] = {};
    ASSERT_EQ(AnimFileCopySeqDynamic(0, big.data(), u32(big.size()), seq), 0u) << c.layout;
    EXPECT_EQ(AnimFileGetPtrFromSlot(4), nullptr) << "a container is no file";
    EXPECT_EQ(AnimFileGetSlotInfo(4)->ObjectType, ANIMFILE_OBJTYPE_BIGFILE);
    // Three virtual slots: the fourth file finds none and is left out.
    u32 loaded = 0;
    for (u32 v = 0; v < 3; ++v) loaded += AnimFileGetVirtualLoadStatus(v) == ANIMFILE_STATUS_LOADED;
    EXPECT_EQ(loaded, 3u) << c.layout;
    const u32 v1 = AnimFileGetVirtualSlotFromFileNum(4 | ANIMFILE_OBJTYPE_CHARMOTION, 1, 0);
    ASSERT_NE(v1, 0xFFFFu) << c.layout;
    AnimFileFormat_t* f = AnimFileGetPtrFromSlot(v1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ModelNum, 4u);
    EXPECT_TRUE(f->FileFormat & ANIMFILE_FMT_FROMBIGFILE);
    if (c.layout != 0) {
      EXPECT_TRUE(f->FileFormat & ANIMFILE_FMT_CHARMOTION);
    }
    // A single unload of the container must empty all three virtual slots; none of them is
    // unloaded by itself.
    EXPECT_EQ(AnimFileUnloadSlotDynamic(0), 0u);
    for (u32 v = 0; v < 3; ++v) EXPECT_EQ(AnimFileGetVirtualLoadStatus(v), ANIMFILE_STATUS_UNUSED) << v;
    // Each pass calls Start again, so the slots of this pass are stopped first.
    AnimFileStop();
  }
}

TEST_F(AnimFile, QueriesGatherAnimationsAndTransitionsOfEveryLoadedFile) {
  File a = TwoStates(0x8);
  File b = TwoStates(0x8);
  b.FileNum = 2;
  // Both files keep the same animations in state 1, but only the first still has a transition
  // there.
  b.States[0].Transitions.clear();
  Start({animfile::Build(a), animfile::Build(b)});
  ASSERT_EQ(AnimFileLoadResident(0, nullptr), 0u);
  ASSERT_EQ(AnimFileLoadResident(1, nullptr), 0u);
  AnimFileStateAnimList_t list;
  AnimFileGetStateAnimList(3, 1, &list);
  // Two animations from each file, in slot order: entries 0 and 1 come from slot 0, entries 2 and
  // 3 from slot 1.
  ASSERT_EQ(list.NumAnims, 4u);
  EXPECT_EQ(list.Anims[2].Slot, 1u);
  EXPECT_EQ(list.Anims[3].AnimNum, 1u);
  AnimTranTransListArray_t trans;
  AnimFileGetTransList(3, 1, &trans);
  EXPECT_EQ(trans.NumLists, 1u) << "an empty list is not gathered";
  EXPECT_EQ(trans.State, 1u);
  EXPECT_EQ(trans.Lists[0].FileNum, 1u);
  // Neither file has a state 5, so the count must drop to zero and not keep the 1 of the query
  // before.
  AnimFileGetTransList(3, 5, &trans);
  EXPECT_EQ(trans.NumLists, 0u);
}

}  // namespace
