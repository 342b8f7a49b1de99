/*
 * Tests the UI runtime through its outer calls: start-up and shutdown, timed updates, levels and
 * file loads, calls into scripts, extensions and two text helpers. A recording host supplies
 * memory, answers load requests in a chosen mode, and keeps a journal of the calls it gets and a
 * list of bad frees. Tests that need control of the whole life cycle create that host and
 * initialise the runtime themselves; the RuntimeTest classes start with both in place. Results are
 * judged largely by balance: live blocks, free counts, reference counts and stack depth must come
 * back to known figures.
 */
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>

#include "Source/Common/absent/absent.h"
#include "platform/memmap.h"
#include "runtime_fixture.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"
#include "ui/runtime/ivoxext.h"

namespace {
// An extension the test registers; it counts its initialisations.
class TestExtension : public IvoxExtObject {
 public:
  explicit TestExtension(const char* name) : IvoxExtObject(8), m_name(name) {}
  const char* GetName() const override { return m_name; }
  void Initialize() override { ++initialized; }
  int initialized = 0;

 private:
  const char* m_name;
};
}  // namespace

// ---------------------------------------------------------------------------
// Start-up and shutdown
// ---------------------------------------------------------------------------
TEST(IvoxStartUp, DefaultAndCustomSizesLeaveTheHostAllocatorEmpty) {
  IvoxInitParmsT tiny = kIvoxDefaultInitParms;
  // Walks the fields by address, so iButtonSetSize through iStringPoolSize must all be s32 members
  // lying next to each other in that order.
  for (s32* f = &tiny.iButtonSetSize; f <= &tiny.iStringPoolSize; ++f) *f = 0;  // raised to 1
  tiny.iStackSize = -5;
  IvoxInitParmsT big = kIvoxDefaultInitParms;
  big.iStackSize = 4096;
  big.iDeferedVectorSize = 8192;
  big.iStringPoolSize = 4096;
  const IvoxInitParmsT* cases[] = {nullptr, &tiny, &big};
  for (const IvoxInitParmsT* p : cases) {
    // A new host for each set of sizes, so its count of live blocks starts at zero and a leftover
    // is charged to the sizes that caused it.
    IvoxTestHost host;
    IvoxInitialize(p);
    EXPECT_EQ(bInitialized, 1);
    EXPECT_GT(host.LiveBlocks(), 0u);
    // Some work, so that free lists and the pool hold something.
    StringPool::GetFromPool("pooled");
    IvoxFloat::Create(1.5f);
    IvoxUpdate(16);
    IvoxRender();
    IvoxCallFunction("anything", nullptr, nullptr, 1, "x");
    IvoxShutdown(0);
    EXPECT_EQ(bInitialized, 0);
    EXPECT_EQ(host.LiveBlocks(), 0u);
    EXPECT_TRUE(host.faults.empty());
  }
}

TEST(IvoxStartUp, ShutdownLetsGoOfHeldLevelsBeforeTheLevelsGo) {
  IvoxTestHost host;
  IvoxInitialize(nullptr);
  // Levels 0 and 3 are held by a register and by the value stack at shutdown. These holds have to
  // be dropped before the levels are destroyed, or the release would reach a freed level.
  gIvoxActionInterpreter.StoreRegister(0, _IvoxGetAnimationAtLevel(0));
  gIvoxActionInterpreter.push(_IvoxGetAnimationAtLevel(3));
  IvoxShutdown(0);
  EXPECT_EQ(host.LiveBlocks(), 0u);
  EXPECT_TRUE(host.faults.empty());
}

TEST(IvoxStartUp, WithoutASizedFreeEveryFreeReachesMemFree) {
  IvoxTestHost host;
  // The slot left out is the sized free. Initialisation fills it with something that forwards to
  // pfnMemFree, so freeSizeCount stays 0 and plain frees match allocations one for one.
  host.LeaveEmpty(2);
  IvoxInitialize(nullptr);
  EXPECT_NE(gIvoxFuncs.pfnMemFreeSize, nullptr);
  IvoxUpdate(0);
  IvoxShutdown(0);
  EXPECT_EQ(host.freeSizeCount, 0u);
  EXPECT_EQ(host.freeCount, host.allocCount);
  EXPECT_EQ(host.LiveBlocks(), 0u);
}

TEST(IvoxStartUp, TheRuntimeIsNoLongerListedAsAbsent) {
  char* text = nullptr;
  size_t size = 0;
  // open_memstream makes text and size valid at a flush or close, so the stream is closed before
  // the string is read, and the buffer is the caller's to free.
  FILE* out = open_memstream(&text, &size);
  AbsentPrintSubsystems(out);
  std::fclose(out);
  EXPECT_EQ(std::string(text).find("Vector-UI runtime"), std::string::npos) << text;
  free(text);
}

using IvoxStartUpDeathTest = ::testing::Test;
TEST(IvoxStartUpDeathTest, AHostWithoutMemoryStopsTheProgramWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        IvoxTestHost host;
        gIvoxFuncs.pfnMemAlloc = [](unsigned int) -> void* { return nullptr; };
        IvoxInitialize(nullptr);
      },
      "the host gave no memory");
  // A non-null address is not enough: malloc memory lies outside the mapped console range, so
  // start-up must stop on it as well.
  EXPECT_DEATH(
      {
        IvoxTestHost host;
        gIvoxFuncs.pfnMemAlloc = [](unsigned int size) -> void* { return std::malloc(size); };
        IvoxInitialize(nullptr);
      },
      "outside the console map");
}

// ---------------------------------------------------------------------------
// Updates over empty levels
// ---------------------------------------------------------------------------
class IvoxUpdates : public RuntimeTest {};

TEST_F(IvoxUpdates, ZeroMillisecondsStillFlushesAndClearsTheRegisters) {
  // Nothing holds temp, so the flush deletes it and its storage goes to the integer free list; the
  // next Create gets the same address back.
  IvoxValue* temp = IvoxInteger::Create(5);
  gIvoxActionInterpreter.StoreRegister(2, IvoxString::Create("in a register"));
  IvoxUpdate(0);
  EXPECT_EQ(gpValuesToRelease->Count(), 0);
  EXPECT_EQ(gIvoxActionInterpreter.Register(2), gpUndefinedValue);
  EXPECT_EQ(IvoxIntegerBase::FreeCount(), 1u);
  EXPECT_EQ(IvoxInteger::Create(6), temp);
}

TEST_F(IvoxUpdates, InputsWithoutAClockMovieAreDropped) {
  for (int i = 0; i < 70; ++i) IvoxAddToInputQueue(IvoxInputType_Enter, IvoxInputState_Pressed, IvoxInputController_Gamepad0);
  EXPECT_EQ(gpPool->QueuedInputs(), 64);  // the 65th is dropped
  // The word packs the type from bit 17, the state from bit 10 and the controller from bit 2, with
  // bit 0 set. Enter is 13 and the controller 2, so it is 1703936 + 8 + 1 = 1703945.
  EXPECT_EQ(gpPool->QueuedInput(0), (13u << 17) | (0u << 10) | (2u << 2) | 1u);
  IvoxUpdate(16);
  EXPECT_EQ(gpPool->QueuedInputs(), 0);
  IvoxAddToInputAnalogQueue({0.5f, -0.25f, 3, IvoxInputType_RightAnalogStick});
  // The word carries type 502 and controller 3 but no axis values; those are kept in the pool
  // under stick 1.
  EXPECT_EQ(gpPool->QueuedInput(0), (502u << 17) | (3u << 2) | 1u);
  EXPECT_EQ(gpPool->Stick(1).fXAxisValue, 0.5f);
  EXPECT_EQ(gpPool->Stick(1).nController, 3);
  IvoxUpdate(16);
  EXPECT_EQ(gpPool->QueuedInputs(), 0);
  IvoxShutdown(0);
  IvoxAddToInputQueue(IvoxInputType_Enter, IvoxInputState_Pressed, IvoxInputController_Gamepad0);  // ignored
}

TEST_F(IvoxUpdates, RenderOverEmptyLevelsCallsNoHostSlot) {
  IvoxLoadAnimation("", "_level0");
  host->ClearJournal();
  IvoxRender();
  IvoxUpdate(33);
  EXPECT_TRUE(host->journal.empty());
}

// The frame clock on its own: a 33 ms movie and the updates the host gives.
TEST(IvoxFrameClock, WholeFramesRunAndTheRemainderCarries) {
  // Each update adds its time to the remainder, runs the whole frames that fit and carries the
  // rest. In the first row 20 ms runs none; 20 + 20 = 40 runs one and leaves 7; 7 + 20 = 27 runs
  // none.
  struct Case {
    u32 duration;
    bool oneFrame;
    std::vector<u32> updates, frames, remainders;
  } cases[] = {
      {33, false, {20, 20, 20}, {0, 1, 0}, {20, 7, 27}},
      {33, false, {100}, {3}, {1}},
      {33, true, {100}, {1}, {67}},       // recording runs one frame per update
      {0, false, {5, 0}, {5, 0}, {0, 0}},  // a zero duration runs as 1 ms
      {1, false, {0}, {0}, {0}},
  };
  for (const Case& c : cases) {
    u32 remainder = 0;
    for (size_t i = 0; i < c.updates.size(); ++i) {
      u32 ran = 0;
      const u32 n = IvoxRunFrames(&remainder, c.updates[i], c.duration, c.oneFrame, [&](u32 d) {
        EXPECT_EQ(d, c.duration ? c.duration : 1u);
        ++ran;
        return true;
      });
      EXPECT_EQ(n, c.frames[i]) << c.duration << " ms, update " << i;
      EXPECT_EQ(ran, n);
      EXPECT_EQ(remainder, c.remainders[i]) << c.duration << " ms, update " << i;
    }
  }
  // The clock movie going away ends the update and drops the remainder.
  u32 remainder = 5;
  int calls = 0;
  // 5 + 100 = 105 ms would allow three 33 ms frames, but the callback answers false on its second
  // call. That call still counts, so the result is 2.
  EXPECT_EQ(IvoxRunFrames(&remainder, 100, 33, false, [&](u32) { return ++calls < 2; }), 2u);
  EXPECT_EQ(remainder, 0u);
}

// ---------------------------------------------------------------------------
// Levels, loads and the load handshake
// ---------------------------------------------------------------------------
class IvoxLevels : public RuntimeTest {};

TEST_F(IvoxLevels, LevelsAreMadeOnDemandInDepthOrder) {
  EXPECT_EQ(gpPool->NumLevels(), 0);
  // Level 4 is made first, yet level 0 comes to the front of the list, since the order is by depth
  // and not by creation.
  IvoxCIH* four = _IvoxGetAnimationAtLevel(4);
  IvoxCIH* zero = _IvoxGetAnimationAtLevel(0);
  EXPECT_EQ(_IvoxGetAnimationAtLevel(4), four);
  EXPECT_EQ(gpPool->ClockLevel(), zero);
  EXPECT_EQ(zero->Next(), four);
  EXPECT_EQ(four->getVtblIndex(), IvoxVFT_CharacterLevelInst);
  EXPECT_TRUE(four->isMovieClipHandle());
  EXPECT_EQ(four->getGCRoot(), 1);
  EXPECT_FALSE(four->IsReleaseAtEnd());
  EXPECT_EQ(four->m_matrix.a, 1.0f);
  EXPECT_EQ(four->m_cxform.scale[2], 1.0f);
  EXPECT_EQ(four->m_cxform.translate[0], 0.0f);
}

TEST_F(IvoxLevels, UnloadingALevelLeavesAnEmptyPlaceholder) {
  // An empty file name means unload, so the host is not asked for a file, and the emptied level
  // remains in the list.
  IvoxLoadAnimation("", "_level4");
  // Targets resolve relative to level 0, which is made on the way.
  ASSERT_EQ(gpPool->NumLevels(), 2);
  IvoxCIH* four = gpPool->ClockLevel()->Next();
  EXPECT_EQ(four->Depth(), 4);
  EXPECT_TRUE(four->isKind(IvoxVFT_CharacterLevelInst));
  EXPECT_TRUE(host->Calls("LoadAnimation").empty());
  IvoxLoadAnimation("menu", "not_a_level");  // names no instance: dropped
  IvoxUpdate(16);
  EXPECT_TRUE(host->Calls("LoadAnimation").empty());
}

TEST_F(IvoxLevels, EachFileIsAskedForOnceAndANewerRequestReplacesAnOlder) {
  host->loadMode = IvoxTestHost::kNeverComplete;
  // The same file for the same level twice is one request, so with hud two are pending, not three.
  // Two updates follow, and still each file is asked for once.
  IvoxLoadAnimation("menu", "_level1");
  IvoxLoadAnimation("menu", "_level1");
  IvoxLoadAnimation("hud", "_level2");
  EXPECT_EQ(gpLinker->NumRequests(), 2);
  IvoxUpdate(16);
  IvoxUpdate(16);
  EXPECT_EQ(host->Calls("LoadAnimation"), (std::vector<std::string>{"LoadAnimation \"hud\"", "LoadAnimation \"menu\""}));
  IvoxLoadAnimation("", "_level2");  // cancels the pending load
  EXPECT_EQ(gpLinker->NumRequests(), 1);
}

// Completion inside the request, later, and never: a delivered image is
// refused (one report) and handed back; failures leave the level empty.
TEST_F(IvoxLevels, LoadsCompletedInsideLaterOrNeverLeaveNothingBehind) {
  // Only menu is known to the host, so missing fails during its request. The menu image is
  // refused, which accounts for the single free of constants and image.
  host->AddMovie("menu");
  host->loadMode = IvoxTestHost::kCompleteInside;
  IvoxLoadAnimation("menu", "_level0");
  IvoxLoadAnimation("missing", "_level3");
  IvoxUpdate(16);
  EXPECT_EQ(host->Calls("FreeConstantTable").size(), 1u);
  EXPECT_EQ(host->Calls("FreeAnimation").size(), 1u);
  EXPECT_EQ(host->Calls("DebugPrint").size(), 1u);
  EXPECT_TRUE(gpPool->ClockLevel()->isKind(IvoxVFT_CharacterLevelInst));

  host->loadMode = IvoxTestHost::kCompleteLater;
  host->AddMovie("later");
  IvoxLoadAnimation("later", "_level5");
  IvoxUpdate(16);
  EXPECT_EQ(host->Calls("FreeAnimation").size(), 1u);
  EXPECT_EQ(host->CompletePending(), 1);
  EXPECT_EQ(host->Calls("FreeAnimation").size(), 2u);

  host->loadMode = IvoxTestHost::kNeverComplete;
  IvoxLoadAnimation("never", "_level6");
  IvoxUpdate(16);
  host->loadMode = IvoxTestHost::kCompleteLater;
  IvoxLoadAnimation("held", "_level7");
  IvoxUpdate(16);
  // The host still holds this file when the runtime goes; its record goes
  // back when the host lets go.
  IvoxShutdown(0);
  EXPECT_EQ(host->LiveBlocks(), 2u);
  host->DropPending();
  EXPECT_EQ(host->LiveBlocks(), 0u);
}

// The pin array had 96 entries and no bound.
TEST_F(IvoxLevels, EveryLoadedFileIsPinnedHoweverMany) {
  host->loadMode = IvoxTestHost::kNeverComplete;
  char name[16];
  for (int i = 0; i < 120; ++i) {
    std::snprintf(name, sizeof name, "movie%d", i);
    gpLoader->Load(KivStringC(name));
  }
  IvoxUpdate(16);
  EXPECT_EQ(IvoxLastUpdatePins(), 120);
}

// ---------------------------------------------------------------------------
// Calls into scripts and extensions
// ---------------------------------------------------------------------------
class IvoxCalls : public RuntimeTest {};

TEST_F(IvoxCalls, APathThatNamesNothingYieldsUndefinedAndMakesLevelZero) {
  // Filled beforehand, so an empty string afterwards proves that the call wrote its undefined
  // result.
  char result[16] = "stale";
  IvoxCallFunction("_global.CutSceneHideComponents", result, nullptr, 0);
  EXPECT_STREQ(result, "");
  ASSERT_NE(gpPool->ClockLevel(), nullptr);
  EXPECT_EQ(gpPool->ClockLevel()->Depth(), 0);
  std::snprintf(result, sizeof result, "stale");
  IvoxCallFunction("Broadcast", result, "_global.Hint.Gauges.GaugesVisibility", 3, "a", "b", "c");
  EXPECT_STREQ(result, "");
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
  IvoxCallFunction("Broadcast", nullptr, "_level3", 2, "a", "b");
  EXPECT_EQ(gpPool->NumLevels(), 2);
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
}

TEST_F(IvoxCalls, MoreThanThirtyTwoArgumentsRunNothing) {
  char result[8] = "stale";
  // The limit is tested before an argument becomes a string value, so the pool's free count must
  // not move.
  const int spares = int(StringPool::FreeCount());
  IvoxCallFunction("f", result, nullptr, 33, "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14",
                   "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30",
                   "31", "32", "33");
  EXPECT_STREQ(result, "");
  EXPECT_EQ(int(StringPool::FreeCount()), spares);  // no argument was made
  EXPECT_EQ(gpPool->NumLevels(), 0);
  EXPECT_EQ(host->Calls("DebugPrint").size(), 1u);
}

TEST_F(IvoxCalls, AFullValueStackRefusesTheCallAndStaysBalanced) {
  IvoxShutdown(0);
  IvoxInitParmsT p = kIvoxDefaultInitParms;
  // Two slots cannot take three arguments, so the call is given up and the stack must be left
  // empty, not holding the arguments that fitted.
  p.iStackSize = 2;
  IvoxInitialize(&p);
  char result[8] = "stale";
  IvoxCallFunction("f", result, nullptr, 3, "a", "b", "c");
  EXPECT_STREQ(result, "");
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
  EXPECT_EQ(host->Calls("DebugPrint value stack full").size(), 1u);  // the restart's collection reports too
}

TEST_F(IvoxCalls, ResultTextsAreCutToTheBuffer) {
  IvoxValue* v = IvoxString::Create(std::string(400, 'r').c_str());
  char big[512];
  v->toString(big, kIvoxCallResultSize);
  EXPECT_EQ(std::string(big).size(), kIvoxCallResultSize - 1);
  char small[4];
  v->toString(small, sizeof small);
  EXPECT_STREQ(small, "rrr");
  char sized[4] = "xyz";
  IvoxCallFunctionSized("f", sized, sizeof sized, nullptr, 0);
  EXPECT_STREQ(sized, "");
}

TEST_F(IvoxCalls, ExtensionsRegisterOnceAndASecondOfTheNameReplacesTheFirst) {
  auto* first = new TestExtension("Msg");
  IvoxRegisterExtension(first);
  EXPECT_EQ(first->initialized, 1);
  EXPECT_EQ(gpGlobalExtensionObject->m_hash.Lookup(KivStringC("msg")), first);
  IvoxUpdate(0);
  EXPECT_EQ(first->getRefCount(), 1u);
  // Names match without regard to case, so MSG takes the place of Msg.
  auto* second = new TestExtension("MSG");  // registered before the next flush
  IvoxRegisterExtension(second);
  EXPECT_EQ(gpGlobalExtensionObject->m_hash.Lookup(KivStringC("Msg")), second);
  const u32 frees = host->freeSizeCount;
  IvoxUpdate(0);  // the first has no holder left and goes back to the host
  EXPECT_GT(host->freeSizeCount, frees);
  KivStringC name("msg");
  EXPECT_EQ(_IvoxGetAnimationAtLevel(0)->findChild(&name, nullptr), second);  // by plain name
}

// ---------------------------------------------------------------------------
// Text helpers
// ---------------------------------------------------------------------------
TEST(IvoxText, StricmpIgnoresAsciiCaseOnlyAndOrdersPrefixesFirst) {
  // The wanted result is exactly -1, 0 or 1. Letters are folded to lower case: '[' is 0x5B, below
  // 'a' at 0x61, whereas folding up would compare it with 'A' at 0x41 and give 1. In the last row
  // C3 is negative as a char, yet the longer string still sorts after its prefix, so the end of a
  // string is handled before byte values are compared.
  struct Case {
    const char *a, *b;
    int want;
  } cases[] = {
      {"Hello", "hELLO", 0}, {"", "", 0},          {"abc", "abd", -1},     {"abd", "ABC", 1},
      {"ab", "abc", -1},     {"abc", "ab", 1},     {"", "a", -1},          {"[", "a", -1},  // '[' is below 'a'
      {"_x", "_X", 0},       {"\xC3\xA9", "a", -1},  // high bytes count as negative
      {"a", "\xC3\xA9", 1},  {"\xC3\x89", "\xC3\xA9", -1},  // no folding above ASCII
      {"a\xC3", "a", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Ivox_stricmp(c.a, c.b), c.want) << c.a << " vs " << c.b;
  EXPECT_FLOAT_EQ(Ivox_atoff("2.5abc"), 2.5f);
}

// ---------------------------------------------------------------------------
// The recording host's own checks
// ---------------------------------------------------------------------------
TEST(IvoxRecordingHost, BadFreesAndLeftBlocksFailTheTest) {
  {
    IvoxTestHost host;
    void* p = gIvoxFuncs.pfnMemAlloc(24);
    EXPECT_TRUE(plat::MemMapContains(plat::MemMapAddr(p), 24));
    // The block is taken back in spite of the wrong size, so the call after it is recorded as a
    // double free instead of a normal one.
    gIvoxFuncs.pfnMemFreeSize(p, 16);  // wrong size
    gIvoxFuncs.pfnMemFree(p);          // second free
    ASSERT_EQ(host.faults.size(), 2u);
    EXPECT_NE(host.faults[0].find("allocated with 24"), std::string::npos);
    EXPECT_NE(host.faults[1].find("double free"), std::string::npos);
    // Emptied because faults left in the host at the end of its scope would fail this test.
    host.faults.clear();
  }
  // The host's destructor reports the 40 byte block that was never freed, and the macro turns that
  // expected failure into a pass. The host is made inside the statement so that it dies there.
  EXPECT_NONFATAL_FAILURE(
      {
        IvoxTestHost host;
        host.Alloc(40);
      },
      "block of 40 bytes");
}
