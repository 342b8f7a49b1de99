// The stage: movies compiled with vmvc reach their levels, timelines step at
// the clock movie's rate, frame actions run, and renders hand shapes to the
// recording host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "build_paths.h"

#include "stage_fixture.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/IvoxRender.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"
#include "vmvc/vmvc.h"

namespace {

// Fixture for the tests here. Every test starts with the same host handle counter and with both
// global switches off, so expected journal lines such as "0x100" can be written as literals. The
// static helpers read a movie's state by member name or by display-list depth.
class IvoxStage : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // Set after the base set-up so that shape handles count from 0x100. The drawing tests rely on
    // this: the first shape shows up as 0x100 and the second as 0x101.
    host->nextHandle = 0x100;
    gIvoxOptFlags = 0;
    gbSavedInputsEnabled = 0;
  }
  void TearDown() override {
    // The switches are globals, so a test that sets optimisation flag 4 or turns saved inputs on
    // would carry them into the next test without this reset.
    gIvoxOptFlags = 0;
    gbSavedInputsEnabled = 0;
    StageTest::TearDown();
  }
  // Returns -999 for a member that does not exist. No test here stores that number, so a missing
  // member fails an expectation instead of passing for a 0.
  static int IntMember(IvoxValue* owner, const char* name) {
    IvoxValue* v = Member(owner, name);
    return v ? v->toInteger() : -999;
  }
  // Goes through the interpreter's setVariable, as a script assignment would, instead of writing
  // to the member table.
  static void SetInt(IvoxValue* owner, const char* name, int v) {
    KivStringC n(name);
    gIvoxActionInterpreter.setVariable(owner, &n, IvoxInteger::Create(v));
  }
  static IvoxCharacterSpriteInst* Sprite(IvoxCIH* h) { return IvoxSpriteOf(h); }
  // Finds the entry at exactly this depth, or null when the depth is free. The walk starts behind
  // the head because the head is a list anchor and not a placed instance. The parent must have an
  // instance that owns a display list.
  static IvoxCIH* At(IvoxCIH* parent, int depth) {
    IvoxCIH* head = parent->m_pInstance->DisplayListHead();
    for (IvoxCIH* e = head->m_pNext; e; e = e->m_pNext)
      if (e->m_iDepth == depth) return e;
    return nullptr;
  }
  // Counts the placed instances; the head is left out, so an empty list gives 0.
  static int Entries(IvoxCIH* parent) {
    int n = 0;
    for (IvoxCIH* e = parent->m_pInstance->DisplayListHead()->m_pNext; e; e = e->m_pNext) ++n;
    return n;
  }
};

// A native routine that counts its calls and keeps its first argument.
int s_calls = 0;
std::string s_arg0;
// Peeks at the top of the stack, which is where a native call finds its first argument, and leaves
// the arguments there. The timer test later finds the stack empty, so popping them is the caller's
// part.
IvoxValue* Count(IvoxValue*, int argc) {
  ++s_calls;
  s_arg0.clear();
  if (argc > 0)
    if (IvoxValue* a = gIvoxActionInterpreter.top()) {
      KivStringC t;
      a->toString(t);
      s_arg0 = t.c_str();
    }
  return gpUndefinedValue;
}
// Removes the movie that drives the clock from inside a running frame. An empty file name is the
// request to unload.
IvoxValue* UnloadClock(IvoxValue*, int) {
  ++s_calls;
  IvoxLoadAnimation("", "_level0");
  return gpUndefinedValue;
}

const char kTwoFrames[] = R"(movie "two"
ms 33
shape box rect 0 0 10 10
frame { place box depth 1 }
frame { }
)";

// ---------------------------------------------------------------------------
// The frame clock
// ---------------------------------------------------------------------------
TEST_F(IvoxStage, TheClockRunsWholeFramesAndKeepsTheRest) {
  // The movie runs at 33 ms a frame, and the remainders expected below all follow from that
  // number.
  Show("two", kTwoFrames);
  ASSERT_TRUE(_IvoxGetAnimationAtLevel(0)->isKind(IvoxVFT_CharacterAnimationInst));
  auto* clock = static_cast<IvoxCharacterAnimationInst*>(_IvoxGetAnimationAtLevel(0)->m_pInstance);
  struct Step {
    u32 ms, frames, kept;
  };
  // Traced: 20 ms is less than 33, so nothing runs and 20 is kept. Another 20 makes 40, one frame
  // runs and 7 is kept. Another 20 makes 27, again too little for a frame.
  for (const Step& s : {Step{20, 0, 20}, Step{20, 1, 7}, Step{20, 0, 27}}) {
    const u32 before = gnCurTick;
    IvoxUpdate(s.ms);
    // The tick advances by 33 for each frame run, so dividing the difference by 33 gives the
    // number of frames.
    EXPECT_EQ((gnCurTick - before) / 33, s.frames) << s.ms;
    EXPECT_EQ(clock->m_uAccumulatedMs, s.kept);
  }
  clock->m_uAccumulatedMs = 0;
  u32 before = gnCurTick;
  IvoxUpdate(100);
  // 100 ms holds three frames of 33, which is 99 ticks, and 1 ms stays in the accumulator.
  EXPECT_EQ(gnCurTick - before, 99u);
  EXPECT_EQ(clock->m_uAccumulatedMs, 1u);

  clock->m_uAccumulatedMs = 0;
  // With saved inputs enabled an update runs one frame however much time has built up. The rest is
  // kept and not dropped: 100 - 33 = 67.
  gbSavedInputsEnabled = 1;
  before = gnCurTick;
  IvoxUpdate(100);
  EXPECT_EQ(gnCurTick - before, 33u);
  EXPECT_EQ(clock->m_uAccumulatedMs, 67u);
}

TEST_F(IvoxStage, UnloadingTheClockLevelEndsTheUpdate) {
  Show("two", kTwoFrames);
  auto* f = new IvoxNativeFunction(UnloadClock);
  s_calls = 0;
  // An interval of 1 ms is due within the first 33 ms frame, so the unload happens in the first of
  // the roughly thirty frames that 1000 ms would allow.
  ASSERT_GE(gpPool->addIntervalTimer(f, nullptr, 1, nullptr, 0), 0);
  const u32 before = gnCurTick;
  IvoxUpdate(1000);
  EXPECT_EQ(s_calls, 1);
  // One frame's worth of ticks: the update must stop once its clock movie is gone and not go on
  // with a rate read from a released instance.
  EXPECT_EQ(gnCurTick - before, 33u);
  // An unloaded level is not null. It holds a plain level instance, which is how these tests
  // recognise an empty target.
  EXPECT_TRUE(_IvoxGetAnimationAtLevel(0)->isKind(IvoxVFT_CharacterLevelInst));
  // With no clock movie the second update advances no ticks, yet it must still empty the input
  // queue, or old key presses would wait for the next movie.
  IvoxAddToInputQueue(IvoxInputType_Enter, IvoxInputState_Pressed, IvoxInputController_Keyboard);
  IvoxUpdate(1000);
  EXPECT_EQ(gnCurTick - before, 33u);
  EXPECT_EQ(gpPool->QueuedInputs(), 0);
}

// ---------------------------------------------------------------------------
// Linker
// ---------------------------------------------------------------------------
TEST_F(IvoxStage, TwoLoadsIntoOneLevelInOneUpdateMakeOneInstance) {
  Add("two", kTwoFrames);
  // The host holds its completions back until CompletePending, which leaves a gap in which both
  // requests are outstanding.
  host->loadMode = IvoxTestHost::kCompleteLater;
  IvoxLoadAnimation("two", "_level1");
  IvoxLoadAnimation("two", "_level1");
  // The second request for the same level does not add to the first, so the linker has one request
  // to finish and the host hears of one completion.
  EXPECT_EQ(gpLinker->NumRequests(), 1);
  // An update of 0 ms adds no time to the clock but still lets the linker work. The first one here
  // hands the request to the host, and the one after CompletePending places the movie.
  IvoxUpdate(0);
  host->CompletePending();
  IvoxUpdate(0);
  EXPECT_EQ(host->Calls("LoadAnimationCompleted").size(), 1u);
  EXPECT_TRUE(_IvoxGetAnimationAtLevel(1)->isKind(IvoxVFT_CharacterAnimationInst));
}

TEST_F(IvoxStage, ALinkedFileGoesIntoASecondTargetWithoutTouchingTheFirst) {
  Add("two", kTwoFrames);
  IvoxLoadAnimation("two", "_level1");
  IvoxUpdate(0);
  IvoxCIH* one = _IvoxGetAnimationAtLevel(1);
  // The raw instance pointer is kept so that a replaced instance behind the same handle would be
  // noticed.
  IvoxCharacterInst* first = one->m_pInstance;
  ASSERT_TRUE(one->isKind(IvoxVFT_CharacterAnimationInst));
  IvoxLoadAnimation("two", "_level2");
  // Even when the file is already linked, the placement waits for the next update. Until then the
  // target still holds its empty level instance.
  EXPECT_TRUE(_IvoxGetAnimationAtLevel(2)->isKind(IvoxVFT_CharacterLevelInst));
  IvoxUpdate(0);
  EXPECT_TRUE(_IvoxGetAnimationAtLevel(2)->isKind(IvoxVFT_CharacterAnimationInst));
  EXPECT_EQ(one->m_pInstance, first);
  // The second target reuses the linked file, so the host is asked to load once. The trailing
  // space keeps the LoadAnimationCompleted lines out of the count.
  EXPECT_EQ(host->Calls("LoadAnimation ").size(), 1u);
}

TEST_F(IvoxStage, AnEmptyNameCancelsAPendingLoad) {
  Add("two", kTwoFrames);
  host->loadMode = IvoxTestHost::kCompleteLater;
  IvoxLoadAnimation("two", "_level2");
  IvoxUpdate(0);
  // The request has already gone to the host by now, so the cancel has to drop it while the load
  // is in flight.
  IvoxLoadAnimation("", "_level2");
  EXPECT_EQ(gpLinker->NumRequests(), 0);
  // The host still delivers the file after the cancel. The late arrival must neither fill the
  // level nor be announced as completed.
  host->CompletePending();
  IvoxUpdate(0);
  EXPECT_TRUE(_IvoxGetAnimationAtLevel(2)->isKind(IvoxVFT_CharacterLevelInst));
  EXPECT_TRUE(host->Calls("LoadAnimationCompleted").empty());
}

TEST_F(IvoxStage, FirstFrameActionsRunInThePlacingUpdate) {
  IvoxCIH* level = Show("acts", R"(movie "acts"
ms 10
frame { actions { Push "x" 5; SetVariable } }
)");
  // Show has already run the update that placed the movie, so the value proves that frame 0's
  // actions ran in that same update and not one frame later.
  EXPECT_EQ(IntMember(level, "x"), 5);
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
  gIvoxFuncs.pfnLoadAnimationCompleted = nullptr;  // placement does not need it
  IvoxLoadAnimation("acts", "_level3");
  IvoxUpdate(10);
  EXPECT_EQ(IntMember(_IvoxGetAnimationAtLevel(3), "x"), 5);
}

// ---------------------------------------------------------------------------
// Animation pool
// ---------------------------------------------------------------------------
TEST_F(IvoxStage, TheActionQueueHoldsOneLessThanItsSize) {
  IvoxCIH* level = Show("acts", R"(movie "acts"
frame { actions { Push "x" 5; SetVariable } }
)");
  static const u8 kWord[4] = {};
  int added = 0;
  // The 256 attempts give 255 successes and one refusal. The word they queue is a dummy;
  // clearActions empties the queue before runActions could read it.
  for (int i = 0; i < 256; ++i) added += gpPool->addActionBack(kWord, level, 0) ? 1 : 0;
  EXPECT_EQ(added, 255);
  // The limit holds at both ends: a full queue refuses an entry at the front as well, without
  // pushing out one at the back.
  EXPECT_FALSE(gpPool->addActionFront(kWord, level, 0));
  gpPool->clearActions();
  EXPECT_EQ(gpPool->QueuedActions(), 0);
}

TEST_F(IvoxStage, TimersFireOncePerFrameAndPassTheirArgumentsInOrder) {
  Show("two", kTwoFrames);
  auto* f = new IvoxNativeFunction(Count);
  IvoxValue* args[2] = {IvoxString::Create("a"), IvoxString::Create("b")};
  s_calls = 0;
  const int slot = gpPool->addIntervalTimer(f, nullptr, 10, args, 2);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(gpPool->Timer(slot).remaining, 10.0f);
  // Each 33 ms frame subtracts 33 and a firing adds the 10 ms interval back once: 10 - 33 + 10 =
  // -13, then -13 - 33 + 10 = -36, then -59. The debt grows, but the timer still fires once a
  // frame and does not catch up.
  const float expected[] = {-13, -36, -59};
  for (int i = 0; i < 3; ++i) {
    IvoxUpdate(33);
    EXPECT_EQ(s_calls, i + 1);
    EXPECT_EQ(gpPool->Timer(slot).remaining, expected[i]);
  }
  // The routine reads the top of the stack, so "a" shows that the arguments are pushed in reverse,
  // with the first one ending on top.
  EXPECT_EQ(s_arg0, "a");
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
  gpPool->clearIntervalTimer(slot);
  EXPECT_EQ(gpPool->ActiveTimers(), 0);
}

TEST_F(IvoxStage, AQueuedActionOfARemovedClipIsSkippedAndReleased) {
  IvoxCIH* level = Show("clip", R"(movie "clip"
sprite s { frame { } }
frame { place s depth 1 name "c" }
)");
  IvoxCIH* c = At(level, 1);
  ASSERT_NE(c, nullptr);
  // The extra reference keeps the handle alive after its removal, so its state and count can still
  // be read below.
  c->AddRef();
  static u8 stream[4] = {0x5A, 0, 0, 0};  // Push1; End
  u8 word[4];
  // A queue entry points at a four-byte big-endian word that holds the stream's address, and not
  // at the stream itself.
  plat::put_be32(word, u32(reinterpret_cast<uintptr_t>(stream)));
  ASSERT_TRUE(gpPool->addActionBack(word, c, 0));
  // Removing the clip clears its instance but leaves the queue entry in place. It is runActions
  // that must notice the undefined target, skip the stream and give up the queue's reference.
  Sprite(level)->m_list.removeObject(c);
  EXPECT_FALSE(c->isDefined());
  EXPECT_EQ(c->getRefCount(), 2u);  // ours and the queue's
  gpPool->runActions();
  EXPECT_EQ(c->getRefCount(), 1u);
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
  c->Release();
}

// ---------------------------------------------------------------------------
// Frame controls
// ---------------------------------------------------------------------------
TEST_F(IvoxStage, InitialisationActionsRunOnceAndLabelsIgnoreCase) {
  // The init block sets ready to 1 and frame 1 sets it to 0. After the wrap to frame 0 a repeated
  // init would bring back the 1, so the 0 read at the end shows that it ran once.
  IvoxCIH* level = Show("init", R"(movie "init"
ms 10
sprite s { frame { } }
frame { label "Start"; init s { Push "ready" 1; SetVariable } }
frame { actions { Push "ready" 0; SetVariable } }
)");
  EXPECT_EQ(IntMember(level, "ready"), 1);
  IvoxUpdate(10);
  EXPECT_EQ(IntMember(level, "ready"), 0);
  IvoxUpdate(10);  // wraps back to frame 0
  EXPECT_EQ(Sprite(level)->m_iCurrentFrame, 0);
  EXPECT_EQ(IntMember(level, "ready"), 0);
  IvoxMovie movie(Sprite(level)->m_pCharacter);
  KivStringC upper("START"), none("nowhere");
  // Labels give zero-based frame numbers and match without regard to case. An unknown label gives
  // -1, which callers must not confuse with frame 0.
  EXPECT_EQ(movie.labelToFrame(&upper), 0);
  EXPECT_EQ(movie.labelToFrame(&none), -1);
}

TEST_F(IvoxStage, AnImageWhoseInitActionsRanComesBackAsStored) {
  IvoxCIH* level = Show("init", R"(movie "init"
ms 10
sprite s { frame { } }
frame { init s { Push "ready" 1; SetVariable } }
frame { }
)");
  EXPECT_EQ(IntMember(level, "ready"), 1);
  // Three frames of a two-frame movie, so the timeline has passed the init frame again before the
  // image is handed back.
  IvoxUpdate(30);
  IvoxShutdown(0);
  ASSERT_EQ(host->returned.size(), 1u);
  // The host compares the image it gets back with the one it handed out. Whatever the runtime
  // marks in the image to keep init actions from repeating has to be undone by the shutdown.
  EXPECT_TRUE(host->returned[0].restored);
}

TEST_F(IvoxStage, AFileThatNeverArrivesLeavesItsTargetEmptyAndPending) {
  Add("two", kTwoFrames);
  host->loadMode = IvoxTestHost::kNeverComplete;
  IvoxLoadAnimation("two", "_level0");
  // 300 ms pass without a movie on level 0. No clock movie means no frame rate, so the tick stays
  // at 0 while the request goes on waiting.
  for (int i = 0; i < 3; ++i) IvoxUpdate(100);
  EXPECT_TRUE(_IvoxGetAnimationAtLevel(0)->isKind(IvoxVFT_CharacterLevelInst));
  EXPECT_EQ(gpLinker->PendingRequests(), 1);
  EXPECT_EQ(gnCurTick, 0u);
}

TEST_F(IvoxStage, TheBackgroundColourReachesTheHostOncePerLoad) {
  Show("bg", R"(movie "bg"
ms 10
frame { background #102030 }
)");
  IvoxLoadAnimation("bg", "_level1");
  IvoxUpdate(10);
  EXPECT_EQ(host->Calls("SetBackgroundColour").size(), 2u);  // each load clears the flag
  // A hundred more frames of a one-frame movie: its frame controls are not applied again, so no
  // further colour call goes out.
  IvoxUpdate(1000);
  EXPECT_EQ(host->Calls("SetBackgroundColour").size(), 2u);
}

// ---------------------------------------------------------------------------
// Interpreter core and push opcodes (raw streams)
// ---------------------------------------------------------------------------
class IvoxRun : public IvoxStage {
 protected:
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  IvoxValue* Top() { return in.top(); }
};

TEST_F(IvoxRun, BodyLengthsBoundTheRun) {
  u8 body[] = {0x5A, 0x59, 0x00};  // Push1 Push0 End
  // A length of 0 or more bounds the run, and reaching the bound leaves the undefined value as the
  // result. With length 0 no opcode runs, so that value is the single entry.
  in.runStream(body, nullptr, 0);
  ASSERT_EQ(in.StackCount(), 1);
  EXPECT_EQ(Top(), gpUndefinedValue);
  in.pop();
  in.runStream(body, nullptr, 1);  // the opcode at offset 1 does not run
  ASSERT_EQ(in.StackCount(), 2);
  EXPECT_EQ(Top(), gpUndefinedValue);
  // Entries are counted from the top, so at(0) is the implicit result and at(1) is what the one
  // opcode inside the bound pushed.
  EXPECT_EQ(in.at(1)->toInteger(), 1);
  in.pop();
  in.pop();
  u8 end[] = {0x00};
  const int thisBefore = in.ThisCount();
  // Length -1 means run until the end opcode, and this form leaves no implicit result. The
  // instance passed as this must also be off its stack again afterwards.
  in.runStream(end, _IvoxGetAnimationAtLevel(0), -1);
  EXPECT_EQ(in.StackCount(), 0);
  EXPECT_EQ(in.ThisCount(), thisBefore);
}

TEST_F(IvoxRun, ImmediatePushesDecodeBigEndian) {
  u8 s[] = {0xB6, 0xFF, 0xFE, 0xB5, 0x80, 0xB4, 0x3F, 0x80, 0x00, 0x00, 0xB7, 0x00, 0x00, 0x01, 0x00, 0x00};
  // The length leaves out the last byte: 16 bytes, length 15. Four pushes and the implicit
  // undefined value make the five entries, with the first push deepest at index 4.
  in.runStream(s, nullptr, int(sizeof s) - 1);
  ASSERT_EQ(in.StackCount(), 5);
  EXPECT_EQ(in.at(4)->toInteger(), -2);
  EXPECT_EQ(in.at(3)->toInteger(), -128);
  EXPECT_TRUE(in.at(2)->isFloat());
  EXPECT_EQ(in.at(2)->toFloat(), 1.0f);
  EXPECT_EQ(in.at(1)->toInteger(), 256);
  EXPECT_EQ(in.at(0), gpUndefinedValue);
  while (in.StackCount()) in.pop();
}

TEST_F(IvoxRun, StoreRegisterThenPopKeepsTheValueInTheRegister) {
  // StoreRegister's operand is a big-endian word on a four-byte boundary. The opcode sits at
  // offset 1, offsets 2 and 3 are padding, and the word 2 fills offsets 4 to 7. Without alignas
  // the padding could be wrong for the array's address.
  alignas(4) u8 s[12] = {0x5A, 0x87, 0, 0, 0, 0, 0, 2, 0x17, 0x00};  // Push1; StoreRegister 2; Pop
  in.runStream(s, nullptr, -1);
  EXPECT_EQ(in.StackCount(), 0);
  ASSERT_NE(in.Register(2), nullptr);
  EXPECT_EQ(in.Register(2)->toInteger(), 1);
  // The stack's reference went with the pop and the register holds the last one, so the count must
  // be exactly 1.
  EXPECT_EQ(in.Register(2)->getRefCount(), 1u);
  in.clearRegisters();
  // A cleared register reads as the undefined value and not as null, so streams can push it
  // without a check.
  EXPECT_EQ(in.Register(2), gpUndefinedValue);
}

TEST_F(IvoxRun, OverflowAndUnderflowEndTheRunAtItsStartingDepths) {
  std::vector<u8> s(500, 0x5A);
  s.push_back(0);
  // An entry below the run shows where the cut is made: after the overflow the stack goes back to
  // the depth the run started at, which is 1 and not 0.
  in.push(gpUndefinedValue);
  in.runStream(s.data(), nullptr, -1);  // 500 pushes into 384 entries
  EXPECT_EQ(in.StackCount(), 1);
  // The first pop takes the entry pushed by the test and the second finds nothing, which ends the
  // run. Going back to the starting depth can trim a stack but cannot restore entries that were
  // popped from below it.
  u8 pops[] = {0x17, 0x17, 0x17, 0x5A, 0x00};
  in.runStream(pops, nullptr, -1);
  EXPECT_EQ(in.StackCount(), 0);  // what it took from below is gone
  EXPECT_FALSE(host->Calls("DebugPrint").empty());
  // The abort flag belongs to one run. Left set, it would carry over into the next stream.
  EXPECT_FALSE(in.Aborted());
}

// A branch back to the opcode itself, registered for this test.
void Loop(IvoxActionInterpreter*, IvoxActionInterpreter::LocalContextT* c) { c->pc -= 1; }

TEST_F(IvoxRun, AnEndlessLoopEndsAtTheOpcodeBudget) {
  // The opcode table is static and shared by all streams, so the old handler is saved here and put
  // back before the expectations are checked.
  auto saved = IvoxActionInterpreter::sGlobalTable[0x99];
  IvoxActionInterpreter::sGlobalTable[0x99] = Loop;
  u8 s[] = {0x99, 0x00};
  in.runStream(s, nullptr, -1);
  IvoxActionInterpreter::sGlobalTable[0x99] = saved;
  // The opcode that exceeds the budget is counted before the run stops, hence the one extra.
  EXPECT_EQ(in.OpcodesRun(), IvoxActionInterpreter::kOpcodeBudget + 1);
  EXPECT_EQ(in.StackCount(), 0);
  bool reported = false;
  for (const std::string& line : host->Calls("DebugPrint")) reported |= line.find("budget") != std::string::npos;
  EXPECT_TRUE(reported);
}

// A harness may lower the budget; the loop ends there, and 0 restores the game's.
TEST_F(IvoxRun, ALoweredBudgetEndsTheLoopSooner) {
  auto saved = IvoxActionInterpreter::sGlobalTable[0x99];
  IvoxActionInterpreter::sGlobalTable[0x99] = Loop;
  IvoxActionInterpreter::SetOpcodeBudget(1000);
  u8 s[] = {0x99, 0x00};
  in.runStream(s, nullptr, -1);
  // Restored at once, because the budget is a static setting that would otherwise cut short the
  // streams of later tests.
  IvoxActionInterpreter::SetOpcodeBudget(0);
  IvoxActionInterpreter::sGlobalTable[0x99] = saved;
  EXPECT_EQ(in.OpcodesRun(), 1001u);
  EXPECT_EQ(IvoxActionInterpreter::OpcodeBudget(), IvoxActionInterpreter::kOpcodeBudget);
}

// A register loop in the compiler's shape (test at the bottom, branching
// back) ends at the budget on the very opcode the one-by-one run would:
// 6 set-up opcodes and 11 a turn leave 4 for the last turn, so its first
// statement runs and the second does not.
int s_atReport[2];
// Takes the place of the host's debug print, so it has the same variadic form and ignores the
// text. A register that does not hold an integer is recorded as -1.
void NoteRegisters(const char*, ...) {
  for (int i = 0; i < 2; ++i) {
    IvoxValue* r = gIvoxActionInterpreter.Register(i);
    s_atReport[i] = r && r->isInteger() ? r->toInteger() : -1;
  }
}
TEST_F(IvoxRun, ARegisterLoopEndsAtTheBudgetMidTurn) {
  // The registers as the budget's report goes out (they are cleared after the frame).
  auto savedPrint = gIvoxFuncs.pfnDebugPrint;
  // Has to be in place before Show, because Show runs the update in which the looping actions
  // execute and the report is made.
  gIvoxFuncs.pfnDebugPrint = NoteRegisters;
  Show("budget", R"(movie "budget"
frame { actions {
Push 0; StoreRegister 0; Pop
Push 0; StoreRegister 1; Pop
top:
Push r0 1; Add2; StoreRegister 0; Pop
Push r1 1; Add2; StoreRegister 1; Pop
Push r0 0; Greater; BranchIfTrue top
} }
)");
  gIvoxFuncs.pfnDebugPrint = savedPrint;
  EXPECT_EQ(in.OpcodesRun(), IvoxActionInterpreter::kOpcodeBudget + 1);
  const int turns = int((IvoxActionInterpreter::kOpcodeBudget - 6) / 11);
  // Register 0 is raised by the first statement of a turn and register 1 by the second. Stopping
  // four opcodes into the last turn therefore leaves register 0 one ahead. The loop has no exit of
  // its own, since register 0 is at least 1 at its test.
  EXPECT_EQ(s_atReport[0], turns + 1);
  EXPECT_EQ(s_atReport[1], turns);
  EXPECT_EQ(in.StackCount(), 0);
}

// ---------------------------------------------------------------------------
// Variables and paths
// ---------------------------------------------------------------------------
TEST_F(IvoxStage, PathsResolveAsTheScannerReadsThem) {
  IvoxCIH* level = Show("clip", R"(movie "clip"
sprite s { frame { } }
frame { place s depth 1 name "menu"; place s depth 5 }
)");
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  IvoxCIH* menu = At(level, 1);
  SetInt(menu, "x", 7);
  // Looks a path up with the given context and no separate this object, so a relative path starts
  // at ctx and an absolute one at the level that ctx belongs to.
  auto get = [&](IvoxValue* ctx, const char* path) {
    KivStringC p(path);
    return in.getVariable(ctx, nullptr, &p, 1, 1);
  };
  // The version variable needs no member behind it: the lookup answers with a string that holds
  // the variable's own name.
  IvoxValue* version = get(level, "$version");
  ASSERT_TRUE(version->isString());
  EXPECT_STREQ(static_cast<IvoxString*>(version)->str.c_str(), "$version");
  EXPECT_EQ(get(level, "menu:x")->toInteger(), 7);
  EXPECT_EQ(get(menu, "nothing:x")->toInteger(), 7);  // the segment is dropped
  // Going up from the menu reaches the level, which has no x. The menu's own x of 7 must not show
  // through.
  EXPECT_EQ(get(menu, "../x"), gpUndefinedValue);
  EXPECT_EQ(get(menu, "/"), level);
  EXPECT_EQ(get(menu, "_root/"), level);
  EXPECT_EQ(get(level, "/menu/x")->toInteger(), 7);
  EXPECT_EQ(get(level, "_level0.menu.x")->toInteger(), 7);
  // A segment of 300 characters that names no clip must end the lookup with the undefined value,
  // however long it is.
  std::string longName(300, 'a');
  EXPECT_EQ(get(level, ("/" + longName + "/x").c_str()), gpUndefinedValue);

  KivStringC name;
  // This clip was placed without a name, so its reported name is built from its depth, 5. Asking
  // twice must not produce a second name, and the name must also resolve back to the same handle.
  IvoxCIH* unnamed = At(level, 5);
  IvoxActionInterpreter::getName2(unnamed, name);
  EXPECT_STREQ(name.c_str(), "/instance5");
  IvoxActionInterpreter::getName2(unnamed, name);
  EXPECT_STREQ(name.c_str(), "/instance5");
  EXPECT_EQ(get(level, "instance5"), unnamed);
  // The two forms differ: getName gives the dotted path with its level, while getName2 gives the
  // slash path, in which the level itself is just "/".
  IvoxActionInterpreter::getName(menu, name);
  EXPECT_STREQ(name.c_str(), "_level0.menu");
  IvoxActionInterpreter::getName2(level, name);
  EXPECT_STREQ(name.c_str(), "/");

  KivStringC parent("_parent"), parentMenu("_parent/menu"), empty;
  // A path that ends in _parent gives no object here, while _parent followed by a child name goes
  // up and comes down again. An empty path is the context itself.
  EXPECT_EQ(IvoxActionInterpreter::getObject(menu, nullptr, &parent), nullptr);
  EXPECT_EQ(IvoxActionInterpreter::getObject(menu, nullptr, &parentMenu), menu);
  EXPECT_EQ(IvoxActionInterpreter::getObject(menu, nullptr, &empty), menu);
}

TEST_F(IvoxStage, AbsolutePathsWithoutALevelHaveNoOwner) {
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  KivStringC p("/a/b");
  // A plain object sits on no level, so there is no root from which an absolute path could start.
  // Reading gives the undefined value, and writing returns 0 and stores nothing.
  auto* o = new IvoxObject();
  EXPECT_EQ(in.getVariable(o, nullptr, &p, 1, 1), gpUndefinedValue);
  EXPECT_EQ(in.setVariable(o, nullptr, &p, gpUndefinedValue, 1, 1), 0);
}

// ---------------------------------------------------------------------------
// Character instances
// ---------------------------------------------------------------------------
TEST_F(IvoxStage, ProceduralPropertiesDecomposeTheMatrix) {
  auto* h = new IvoxCIH(IvoxVFT_CharacterShapeInst, 1);
  h->AddRef();
  struct Case {
    IvoxMatrix m;
    float rotation, xs, ys;
  };
  // The second matrix is a quarter turn at double size. It comes out as rotation -90 with scale
  // -200: -2 * sin(-90) = 2 gives b, and 2 * sin(-90) = -2 gives c. The zero matrix must give
  // zeros and not a division by zero.
  for (const Case& c : {Case{{0.5f, 0, 0, 0.5f, 0, 0}, 0, 50, 50}, Case{{0, 2, -2, 0, 0, 0}, -90, -200, -200},
                        Case{{0, 0, 0, 0, 0, 0}, 0, 0, 0}}) {
    // The decomposition is cached on the handle. Dropping it first makes the next setup read the
    // new matrix and not the previous case's values.
    h->FreeProcedural();
    h->m_matrix = c.m;
    h->setupProceduralProperty();
    EXPECT_NEAR(h->getProceduralProperty(IvoxCIH::kPropRotation), c.rotation, 1e-3f);
    EXPECT_NEAR(h->getProceduralProperty(IvoxCIH::kPropXScale), c.xs, 1e-3f);
    EXPECT_NEAR(h->getProceduralProperty(IvoxCIH::kPropYScale), c.ys, 1e-3f);
  }
  // The sine branch recomposes to the same matrix.
  h->FreeProcedural();
  h->m_matrix = {0, 2, -2, 0, 3, 4};
  // Setting one property rebuilds the matrix from all the decomposed ones, so the rotation and
  // scale parts have to survive the round trip while tx alone changes.
  h->setProceduralProperty(IvoxCIH::kPropX, 10, true);
  EXPECT_NEAR(h->m_matrix.a, 0, 1e-5f);
  EXPECT_NEAR(h->m_matrix.b, 2, 1e-5f);
  EXPECT_NEAR(h->m_matrix.c, -2, 1e-5f);
  EXPECT_NEAR(h->m_matrix.d, 0, 1e-5f);
  EXPECT_EQ(h->m_matrix.tx, 10);
  EXPECT_EQ(h->m_iScriptPlaced, 1);
  h->Release();
}

// ---------------------------------------------------------------------------
// Display lists
// ---------------------------------------------------------------------------
TEST_F(IvoxStage, PlacementsAtAnOccupiedDepthReuseOrReplace) {
  IvoxCIH* level = Show("dl", R"(movie "dl"
shape a rect 0 0 10 10
shape b rect 0 0 20 20
frame { place a depth 1 }
)");
  IvoxCharacterSpriteInst* s = Sprite(level);
  IvoxCIH* first = At(level, 1);
  IvoxCharacter* root = s->m_pCharacter;
  // Table entries are four-byte pointers, so an offset of 4 picks the second one.
  IvoxCharacter* b = IvoxCharacter::At(ivoximg::W(root->Pointer(ivoximg::kRootCharTable) + 4));
  IvoxMatrix m{1, 0, 0, 1, 5, 6};
  // Without the replace flag the handle at the depth stays the same and takes on the new
  // character, clip depth and matrix. References that scripts hold to the handle therefore stay
  // valid.
  s->m_list.placeObject(nullptr, 1, b, nullptr, level, false, 3, nullptr, &m, nullptr, 0, nullptr);
  EXPECT_EQ(At(level, 1), first);
  EXPECT_EQ(first->m_pInstance->m_pCharacter, b);
  EXPECT_EQ(first->m_pInstance->m_iClipDepth, 3);
  EXPECT_EQ(first->m_matrix.tx, 5);
  first->AddRef();
  // With the replace flag a new handle takes the depth and the old one becomes undefined. The
  // reference taken above lets the test look at the old one afterwards.
  s->m_list.placeObject(nullptr, 1, b, nullptr, level, true, -1, nullptr, nullptr, nullptr, 0, nullptr);
  EXPECT_NE(At(level, 1), first);
  EXPECT_FALSE(first->isDefined());
  EXPECT_EQ(Entries(level), 1);
  first->Release();
}

TEST_F(IvoxStage, AFrameJumpKeepsSameInstancesScriptMembersAndScriptDepths) {
  // The box at depth 2 is placed in frame 0 and again in frame 1, and depth 3 is filled in frame
  // 1. The jump back from frame 2 thus meets an instance to keep, one to replace and one to
  // remove.
  IvoxCIH* level = Show("jump", R"(movie "jump"
ms 10
shape box rect 0 0 10 10
sprite s { frame { } }
frame { place s depth 1 name "kept"; place box depth 2 at 1 1 }
frame { remove 2; place box depth 2 at 9 9; place s depth 3 name "later" }
frame { }
)");
  IvoxCharacterSpriteInst* root = Sprite(level);
  IvoxCIH* kept = At(level, 1);
  SetInt(kept, "score", 3);
  // A script-created instance far up.
  IvoxCharacter* sprite = At(level, 1)->m_pInstance->m_pCharacter;
  KivStringC cloneName("clone");
  // Depth 16385 lies above what the timeline places, in the range these tests use for script-made
  // clips. A jump must leave that range alone although frame 0 knows nothing of the clone.
  IvoxCIH* clone = root->m_list.placeObject(nullptr, 16384 + 1, sprite, &cloneName, level, false, -1, nullptr,
                                            nullptr, nullptr, 0, nullptr);
  ASSERT_NE(clone, nullptr);
  IvoxUpdate(10);
  IvoxUpdate(10);
  ASSERT_EQ(root->m_iCurrentFrame, 2);
  IvoxCIH* later = At(level, 3);
  IvoxCIH* box = At(level, 2);
  // Both instances are about to be removed by the jump; these references keep the handles readable
  // until the checks are done.
  later->AddRef();
  box->AddRef();
  // Moving the clip as a script would marks it script placed, which decides whether the jump may
  // overwrite its matrix.
  kept->setProceduralProperty(IvoxCIH::kPropX, 50, true);
  IvoxUpdate(10);  // wraps: a jump to frame 0
  EXPECT_EQ(root->m_iCurrentFrame, 0);
  EXPECT_EQ(At(level, 1), kept);
  EXPECT_EQ(IntMember(kept, "score"), 3);
  EXPECT_EQ(kept->m_matrix.tx, 50);  // script placed: the timeline's matrix is not copied
  EXPECT_EQ(At(level, 3), nullptr);
  EXPECT_FALSE(later->isDefined());
  EXPECT_EQ(Member(level, "later"), nullptr);
  EXPECT_EQ(At(level, 16385), clone);
  EXPECT_EQ(Member(level, "clone"), clone);
  // The box at depth 2 was placed at another frame: a new instance with the
  // timeline's transform takes the depth.
  ASSERT_NE(At(level, 2), nullptr);
  EXPECT_NE(At(level, 2), box);
  EXPECT_FALSE(box->isDefined());
  EXPECT_EQ(At(level, 2)->m_matrix.tx, 1);
  later->Release();
  box->Release();
  // The kept clip, the new box and the clone.
  EXPECT_EQ(Entries(level), 3);
}

// Unloads level 0 when armed, standing in for a script that does so.
bool s_armed = false;
// Put into the table for opcode 0x09, which is what the StopSounds in the movie below compiles to.
// The clip event can thereby run native code in the middle of a placement.
void UnloadWhenArmed(IvoxActionInterpreter*, IvoxActionInterpreter::LocalContextT*) {
  if (s_armed) IvoxLoadAnimation("", "_level0");
}

TEST_F(IvoxStage, AScriptThatUnloadsAClipDuringItsReplayEndsTheJump) {
  auto saved = IvoxActionInterpreter::sGlobalTable[0x09];
  IvoxActionInterpreter::sGlobalTable[0x09] = UnloadWhenArmed;
  s_armed = false;
  IvoxCIH* level = Show("replay", R"(movie "replay"
ms 10
shape box rect 0 0 4 4
sprite c { frame { } }
frame { place c depth 1 clip { event 512 { StopSounds } }; place box depth 2; place box depth 3 }
frame { }
)");
  ASSERT_TRUE(level->isKind(IvoxVFT_CharacterAnimationInst));
  IvoxUpdate(10);
  // Armed only now, so the first placement inside Show goes through. The unload then comes from
  // within the replay, whose list still names depths 2 and 3. Going on to place them would touch a
  // root that no longer exists.
  s_armed = true;
  IvoxUpdate(10);  // the wrap replays frame 0
  s_armed = false;
  IvoxActionInterpreter::sGlobalTable[0x09] = saved;
  EXPECT_TRUE(_IvoxGetAnimationAtLevel(0)->isKind(IvoxVFT_CharacterLevelInst));
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
}

TEST_F(IvoxStage, MasksClipTheDepthsUpToTheirClipDepth) {
  IvoxCIH* level = Show("mask", R"(movie "mask"
shape m rect 0 0 10 10
shape a rect 0 0 10 10
frame { place m depth 2 clipdepth 5; place a depth 3; place a depth 5; place a depth 6 }
)");
  (void)level;
  host->journal.clear();
  // Flag 4 selects the clip path, where the host receives draws but no separate matrix or colour
  // calls.
  gIvoxOptFlags = 4;
  IvoxRender();
  const auto draws = host->Calls("DrawRenderingUnit");
  // Four placements give five draws because the mask is drawn twice: with 1 to open the masked
  // range and with -1 to close it. Depths 3 and 5 fall inside, so the clip depth is inclusive, and
  // depth 6 is drawn after the close.
  ASSERT_EQ(draws.size(), 5u);
  EXPECT_EQ(draws[0], "DrawRenderingUnit 0x100 1");
  EXPECT_EQ(draws[1], "DrawRenderingUnit 0x101 0");
  EXPECT_EQ(draws[2], "DrawRenderingUnit 0x101 0");
  EXPECT_EQ(draws[3], "DrawRenderingUnit 0x100 -1");
  EXPECT_EQ(draws[4], "DrawRenderingUnit 0x101 0");
}

TEST_F(IvoxStage, AnEmptyListDrawsNothingAndHasInvertedBounds) {
  IvoxCIH* level = Show("empty", "movie \"empty\"\nframe { }\n");
  host->journal.clear();
  IvoxRender();
  EXPECT_TRUE(host->Calls("DrawRenderingUnit").empty());
  IvoxRect r;
  level->getBoundingRect(&r);
  // Bounds start out inverted, left far above right, so that a union with a real rectangle yields
  // that rectangle. An empty list leaves them as they started.
  EXPECT_EQ(r.fLeft, 1.0e9f);
  EXPECT_EQ(r.fRight, -1.0e9f);
}

// ---------------------------------------------------------------------------
// Sprites and frame stepping
// ---------------------------------------------------------------------------
TEST_F(IvoxStage, OneFrameSpritesStayAndWrapsRaiseNoEnterFrame) {
  // The handlers write through _root, so their effect can be read on the level. Event 1 raises the
  // load count and event 2 the enter count.
  IvoxCIH* level = Show("spr", R"(movie "spr"
ms 10
shape box rect 0 0 10 10
sprite one { frame { place box depth 1 } }
sprite three { frame { } frame { } frame { } }
frame {
  place one depth 1 name "one"
  place three depth 2 name "three" clip { event 2 { Push "_root.enters" 1; SetVariable } event 1 { Push "_root.loads" 1; SetVariable } }
}
)");
  IvoxCIH* one = At(level, 1);
  IvoxCIH* three = At(level, 2);
  EXPECT_EQ(Sprite(one)->m_iCurrentFrame, 0);
  EXPECT_EQ(IntMember(level, "loads"), 1);
  // The update that places a clip raises its load event but not yet an enter-frame event.
  EXPECT_EQ(Member(level, "enters"), nullptr);
  IvoxCIH* shape = At(one, 1);
  IvoxUpdate(10);
  EXPECT_EQ(Sprite(three)->m_iCurrentFrame, 1);
  EXPECT_EQ(IntMember(level, "enters"), 1);
  // Cleared before each step, so that a 1 found afterwards must come from that step and the 0
  // after the wrap shows that the handler did not run.
  SetInt(level, "enters", 0);
  IvoxUpdate(10);  // frame 2
  EXPECT_EQ(IntMember(level, "enters"), 1);
  SetInt(level, "enters", 0);
  IvoxUpdate(10);  // wrap
  EXPECT_EQ(Sprite(three)->m_iCurrentFrame, 0);
  EXPECT_EQ(IntMember(level, "enters"), 0);
  EXPECT_EQ(Sprite(one)->m_iCurrentFrame, 0);
  EXPECT_EQ(At(one, 1), shape);  // frame 0's controls applied once
}

TEST_F(IvoxStage, UnloadClipActionsRunAtOnceAndKeepTheStack) {
  IvoxCIH* level = Show("unl", R"(movie "unl"
sprite s { frame { } }
frame { place s depth 1 clip { event 4 { Push "_root.gone" 1; SetVariable; Push 1 2 3 } } }
)");
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  // Two values that belong to nobody's action stand in for a script in progress. The unload action
  // leaves three pushes of its own behind, and these must be trimmed without touching the 41 and
  // 42.
  in.push(IvoxInteger::Create(41));
  in.push(IvoxInteger::Create(42));
  // No update follows: the removal itself has to run the event, because the clip is gone
  // afterwards.
  Sprite(level)->m_list.removeObject(1);
  EXPECT_EQ(IntMember(level, "gone"), 1);
  ASSERT_EQ(in.StackCount(), 2);
  EXPECT_EQ(in.at(0)->toInteger(), 42);
  EXPECT_EQ(in.at(1)->toInteger(), 41);
  in.pop();
  in.pop();
}

TEST_F(IvoxStage, GotoTakesOneBasedFramesAndLabels) {
  IvoxCIH* level = Show("goto", R"(movie "goto"
sprite s { frame { } frame { label "two" } frame { } }
frame { place s depth 1 name "s" }
)");
  IvoxCIH* s = At(level, 1);
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  // The goto reads its target from the top of the stack and leaves it there, so each call is
  // followed by a pop.
  in.push(IvoxString::Create("nowhere"));
  IvoxGotoAndX(s, 1, false);
  in.pop();
  EXPECT_EQ(Sprite(s)->m_iCurrentFrame, 0);
  // Frame numbers in scripts start at 1, so 0 names no frame. Like the unknown label above, it
  // leaves the clip where it was.
  in.push(IvoxInteger::Create(0));
  IvoxGotoAndX(s, 1, false);
  in.pop();
  EXPECT_EQ(Sprite(s)->m_iCurrentFrame, 0);
  in.push(IvoxString::Create("TWO"));
  IvoxGotoAndX(s, 1, false);
  in.pop();
  EXPECT_EQ(Sprite(s)->m_iCurrentFrame, 1);
  EXPECT_FALSE(Sprite(s)->Playing());
  // Script frame 3 is index 2, and the last argument set to true starts the clip again after the
  // goto before it had stopped it.
  in.push(IvoxInteger::Create(3));
  IvoxGotoAndX(s, 1, true);
  in.pop();
  EXPECT_EQ(Sprite(s)->m_iCurrentFrame, 2);
  EXPECT_TRUE(Sprite(s)->Playing());
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
const char kNested[] = R"(movie "nested"
shape box rect 0 0 10 10
sprite s { frame { place box depth 1 at 5 0 color 1 1 1 0.5 } }
frame { place s depth 1 name "s" at 10 20 scale 2 }
)";

TEST_F(IvoxStage, TheContextPathAnnouncesEveryStateChange) {
  Show("nested", kNested);
  host->journal.clear();
  IvoxRender();
  // The box's matrix combines with its parent's: 5 * 2 + 10 = 20 across and 0 * 2 + 20 = 20 down.
  // The alpha of 0.5 comes first in the host's order and reads 128/255 = 0.501961. On the way out
  // the outer matrices are announced again, but the colours are not.
  const std::vector<std::string> expected = {
      "SetColourTransform 1 1 1 1 0 0 0 0",     // level
      "SetVertexMatrix 1 0 0 1 0 0",
      "SetColourTransform 1 1 1 1 0 0 0 0",     // sprite
      "SetVertexMatrix 2 0 0 2 10 20",
      "SetColourTransform 0.501961 1 1 1 0 0 0 0",  // shape
      "SetVertexMatrix 2 0 0 2 20 20",
      "DrawRenderingUnit 0x100 0",
      "SetVertexMatrix 2 0 0 2 10 20",
      "SetVertexMatrix 1 0 0 1 0 0",
      "SetVertexMatrix 1 0 0 1 0 0",
  };
  EXPECT_EQ(host->journal, expected);
}

TEST_F(IvoxStage, TheClipPathHandsOnlyDrawsWithTheCombinedTop) {
  Show("nested", kNested);
  host->journal.clear();
  gIvoxOptFlags = 4;
  // Static because the lambda must convert to a plain function pointer and so cannot capture a
  // local.
  static IvoxClipTransform seen;
  gIvoxFuncs.pfnDrawRenderingUnit = [](void*, IvoxMaskRenderOperation) { seen = *IvoxMath::ClipStackGetTop(); };
  IvoxRender();
  // The recording draw call has been replaced by the lambda, so an empty journal shows that no
  // matrix or colour call went out on this path.
  EXPECT_TRUE(host->journal.empty());
  EXPECT_EQ(seen.m[0], 2);
  EXPECT_EQ(seen.m[12], 20);
  EXPECT_EQ(seen.m[13], 20);
  EXPECT_NEAR(seen.colorMul[0], 0.501961f, 1e-5f);
  // Outside the 2D part the entry is the unit's.
  for (int i : {2, 3, 6, 7, 8, 9, 11, 14}) EXPECT_EQ(seen.m[i], 0) << i;
  EXPECT_EQ(seen.m[10], 1);
  EXPECT_EQ(seen.m[15], 1);
  EXPECT_TRUE(IvoxMath::ClipStackIsEmpty());
}

// A sprite holding one shape is drawn by a shortcut on the clip path: the
// top the host reads must be the one the general walk leaves, bit for bit.
TEST_F(IvoxStage, TheLoneShapeShortcutHandsTheGeneralWalksTop) {
  IvoxCIH* level = Show("nested", kNested);
  IvoxCIH* s = At(level, 1);
  // Uneven numbers are chosen on purpose: with round ones, a different order of multiplications
  // could still give the same bits.
  s->m_matrix = {0.3f, -1.7f, 2.9f, 0.11f, 13.3f, -7.7f};
  s->m_cxform = {{0.3f, 0.7f, 1.1f, 0.9f}, {0.01f, 0.2f, -0.3f, 0.4f}};
  IvoxCIH* box = At(s, 1);
  box->m_matrix = {1.9f, 0.4f, -0.6f, 3.1f, -2.2f, 9.1f};
  gIvoxOptFlags = 4;
  static IvoxClipTransform seen;
  static const IvoxClipTransform* top;
  gIvoxFuncs.pfnDrawRenderingUnit = [](void*, IvoxMaskRenderOperation) {
    top = IvoxMath::ClipStackGetTop();
    seen = *top;
  };
  IvoxRender();  // decides that the sprite is no custom control
  IvoxRender();
  const IvoxClipTransform shortcut = seen;
  const IvoxClipTransform* shortcutTop = top;
  // A second child keeps the sprite on the general walk; drawn first, it
  // leaves the shape's draw the last.
  Sprite(s)->m_list.placeObject(nullptr, 0, box->m_pInstance->m_pCharacter, nullptr, s, false, -1, nullptr, nullptr,
                                nullptr, 0, nullptr);
  IvoxRender();
  // Compared bytewise and not within a tolerance, so the shortcut has to do the same float
  // operations in the same order as the general walk.
  EXPECT_EQ(std::memcmp(&shortcut, &seen, sizeof seen), 0);
  // The entry must also sit in the same stack slot, because the host reads it through the pointer.
  EXPECT_EQ(shortcutTop, top);
  EXPECT_TRUE(IvoxMath::ClipStackIsEmpty());
}

TEST_F(IvoxStage, HiddenSubtreesMorphsOffsetsAndRotatedBounds) {
  IvoxCIH* level = Show("nested", kNested);
  IvoxCIH* s = At(level, 1);
  // Hiding the parent has to suppress the box too, although the box itself stays visible.
  s->setProceduralProperty(IvoxCIH::kPropVisible, 0, true);
  host->journal.clear();
  IvoxRender();
  EXPECT_TRUE(host->Calls("DrawRenderingUnit").empty());
  s->setProceduralProperty(IvoxCIH::kPropVisible, 1, true);

  // Offsets add unscaled: a parent at alpha 0.5 and a child with offset 0.1.
  gIvoxOptFlags = 4;
  s->m_cxform = {{0.5f, 1, 1, 1}, {0, 0, 0, 0}};
  IvoxCIH* box = At(s, 1);
  box->m_cxform = {{1, 1, 1, 1}, {0.1f, 0, 0, 0}};
  static IvoxClipTransform seen;
  gIvoxFuncs.pfnDrawRenderingUnit = [](void*, IvoxMaskRenderOperation) { seen = *IvoxMath::ClipStackGetTop(); };
  IvoxRender();
  // The multipliers combine to 0.5 * 1, but the child's offset arrives as 0.1. If the parent's
  // multiplier scaled it, it would read 0.05.
  EXPECT_EQ(seen.colorMul[0], 0.5f);
  EXPECT_NEAR(seen.colorAdd[0], 0.1f, 1e-6f);

  // Bounds of a rotated instance: the rotated rectangle's box.
  IvoxRect r;
  // Cached properties are dropped before the matrix is written directly, since the rotation set
  // below rebuilds the matrix from them.
  s->FreeProcedural();
  s->m_matrix = {1, 0, 0, 1, 0, 0};
  box->FreeProcedural();
  box->m_matrix = {1, 0, 0, 1, 0, 0};
  box->setProceduralProperty(IvoxCIH::kPropRotation, 45, true);
  s->getBoundingRect(&r);
  // The 10 by 10 square turned by 45 degrees has its corners at (0, 0), (7.07, 7.07), (0, 14.14)
  // and (-7.07, 7.07), and the four bounds are the extremes of those.
  EXPECT_NEAR(r.fLeft, -7.0710678f, 1e-4f);
  EXPECT_NEAR(r.fRight, 7.0710678f, 1e-4f);
  EXPECT_NEAR(r.fTop, 0, 1e-4f);
  EXPECT_NEAR(r.fBottom, 14.142136f, 1e-4f);
}

TEST_F(IvoxStage, AMorphCrossFadesItsShapes) {
  IvoxCIH* level = Show("morph", R"(movie "morph"
shape a rect 0 0 10 10
shape b rect 0 0 20 20
morph m a b
frame { place m depth 1 }
)");
  IvoxCIH* m = At(level, 1);
  ASSERT_TRUE(m->isKind(IvoxVFT_CharacterMorphInst));
  // At ratio 0.25 the first shape is drawn with alpha 1 - 0.25 = 0.75 and the second with 0.25, in
  // that order.
  static_cast<IvoxCharacterMorphInst*>(m->m_pInstance)->m_fRatio = 0.25f;
  host->journal.clear();
  IvoxRender();
  const auto j = host->journal;
  std::vector<std::string> fade;
  for (const auto& line : j)
    if (line.rfind("SetColourTransform", 0) == 0 || line.rfind("DrawRenderingUnit", 0) == 0) fade.push_back(line);
  // Guards the indexing from the end below: the pairs for the two shapes are the last four of the
  // filtered lines.
  ASSERT_GE(fade.size(), 6u);
  EXPECT_EQ(fade[fade.size() - 4], "SetColourTransform 0.75 1 1 1 0 0 0 0");
  EXPECT_EQ(fade[fade.size() - 3], "DrawRenderingUnit 0x100 0");
  EXPECT_EQ(fade[fade.size() - 2], "SetColourTransform 0.25 1 1 1 0 0 0 0");
  EXPECT_EQ(fade[fade.size() - 1], "DrawRenderingUnit 0x101 0");
}

TEST_F(IvoxStage, DeepNestingIsCutAtTheStacksAndReportedOnce) {
  // Sixteen context entries: the level and fifteen nested clips draw.
  IvoxCIH* level = Show("nested", kNested);
  IvoxCIH* parent = At(level, 1);
  IvoxCharacter* sprite = parent->m_pInstance->m_pCharacter;
  // Each round nests one more clip inside the previous one, far deeper than the drawing stacks
  // reach.
  for (int i = 0; i < 200; ++i) {
    IvoxCIH* child = Sprite(parent)->m_list.placeObject(nullptr, 16384, sprite, nullptr, parent, false, -1, nullptr,
                                                        nullptr, nullptr, 0, nullptr);
    ASSERT_NE(child, nullptr);
    parent = child;
  }
  // The counter runs on across renders, so the test compares it with its value from before and not
  // with 0.
  const u32 before = IvoxSkippedDeepInstances();
  IvoxRender();
  gIvoxOptFlags = 4;
  IvoxRender();
  EXPECT_GT(IvoxSkippedDeepInstances(), before);
  // Cutting the walk short must still undo every push that was made. One entry left over would
  // shift the state of the next render.
  EXPECT_TRUE(IvoxMath::ClipStackIsEmpty());
  EXPECT_EQ(gpRenderingContext->m_uMatrixDepth, 0u);
  EXPECT_EQ(gpRenderingContext->m_uColourDepth, 0u);
}

}  // namespace

// ---------------------------------------------------------------------------
// More of the stage's edges
// ---------------------------------------------------------------------------
IvoxCIH* s_queueTarget = nullptr;
u8 s_pushOneWord[4];  // the address of a stream in the console map
int s_chainRuns = 0;
// Runs from inside the queue and appends to it. What it appends is a stream and not itself, so the
// chain ends after one more entry.
IvoxValue* QueueAnother(IvoxValue*, int) {
  ++s_chainRuns;
  gpPool->addActionBack(s_pushOneWord, s_queueTarget, 0);
  return gpUndefinedValue;
}

TEST_F(IvoxStage, AnActionQueuedWhileTheQueueRunsRunsInTheSameCall) {
  IvoxCIH* level = Show("acts", "movie \"acts\"\nframe { }\n");
  s_queueTarget = level;
  // The queued word holds a 32-bit address, so the stream's bytes are put into memory from
  // IvoxMemAlloc. They are freed only after runActions has read them.
  auto* stream = static_cast<u8*>(IvoxMemAlloc(4));
  std::memcpy(stream, "\x5A\0\0\0", 4);  // Push1; End
  plat::put_be32(s_pushOneWord, u32(reinterpret_cast<uintptr_t>(stream)));
  auto* f = new IvoxNativeFunction(QueueAnother);
  s_chainRuns = 0;
  ASSERT_TRUE(gpPool->addFunctionBack(level, f, 0, 0));
  gpPool->runActions();
  EXPECT_EQ(s_chainRuns, 1);
  EXPECT_EQ(gpPool->QueuedActions(), 0);
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);  // the second entry's value was popped too
  IvoxMemFree(stream);
}

TEST_F(IvoxStage, RemovingAQueuedActionKeepsTheOthersInOrderAcrossTheWrap) {
  IvoxCIH* level = Show("clip", R"(movie "clip"
sprite s { frame { } }
frame { place s depth 1; place s depth 2; place s depth 3; place s depth 4 }
)");
  IvoxCIH* t[4] = {At(level, 1), At(level, 2), At(level, 3), At(level, 4)};
  static const u8 kWord[4] = {};
  u32 refs[4];
  // Baseline counts: each queue entry holds a reference to its target, and both removal and
  // clearing must bring the counts back to these.
  for (int i = 0; i < 4; ++i) refs[i] = t[i]->getRefCount();
  // Reads the queue by logical position from the head and writes one digit per entry, so the
  // string shows the order wherever the entries lie in storage.
  auto order = [&] {
    std::string o;
    for (int i = 0; i < gpPool->QueuedActions(); ++i)
      for (int k = 0; k < 4; ++k)
        if (gpPool->GetDequeLocation(i)->target == t[k]) o += char('0' + k);
    return o;
  };
  // Front entries wrap to the end of the storage.
  gpPool->addActionFront(kWord, t[1], 0);
  gpPool->addActionFront(kWord, t[0], 0);
  gpPool->addActionBack(kWord, t[2], 0);
  gpPool->addActionBack(kWord, t[3], 0);
  EXPECT_EQ(order(), "0123");
  gpPool->removeActionFor(t[1]);  // between the head and the end of the storage
  EXPECT_EQ(order(), "023");
  gpPool->removeActionFor(t[0]);  // the head
  EXPECT_EQ(order(), "23");
  gpPool->removeActionFor(t[2]);  // before the tail
  EXPECT_EQ(order(), "3");
  EXPECT_EQ(t[1]->getRefCount(), refs[1]);
  EXPECT_EQ(t[2]->getRefCount(), refs[2]);
  gpPool->clearActions();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i]->getRefCount(), refs[i]);
}

TEST_F(IvoxStage, HandlerMembersMarkTheSpriteAndEnterTheInputSet) {
  IvoxCIH* level = Show("clip", R"(movie "clip"
sprite s { frame { } }
frame { place s depth 1 name "c" }
)");
  IvoxCIH* c = At(level, 1);
  EXPECT_FALSE(gpPool->m_inputSet.Contains(c));
  KivStringC name("onMouseDown");
  auto* f = new IvoxNativeFunction(Count);
  // Storing a member with a handler's name does more than set it: it raises the matching flag on
  // the sprite and enters the handle in the input set.
  gIvoxActionInterpreter.setVariable(c, nullptr, &name, f, 1, 0);
  EXPECT_TRUE(gpPool->m_inputSet.Contains(c));
  EXPECT_EQ(Sprite(c)->m_uFlags & (0x10u << 8), 0x10u << 8);
  gIvoxActionInterpreter.setVariable(c, nullptr, &name, nullptr, 1, 0);
  EXPECT_EQ(Sprite(c)->m_uFlags & (0x10u << 8), 0u);
  // Taking the handler away clears the flag but not the set entry, so code that walks the set has
  // to check the flags and not rely on membership.
  EXPECT_TRUE(gpPool->m_inputSet.Contains(c));  // until the instance is cleared
  Sprite(level)->m_list.removeObject(c);
  EXPECT_EQ(gpPool->m_inputSet.count, 0);
}

TEST_F(IvoxStage, FullSetsRefuseAndReport) {
  constexpr int N = IvoxAnimationPoolData::kListenerSetSize;
  IvoxValueSet<N> set;
  IvoxValue* v[N + 1];
  for (auto& x : v) {
    x = new IvoxObject();
    // The test's own reference keeps each value alive whatever the set does, and is released at
    // the end.
    x->AddRef();
  }
  for (int i = 0; i < N; ++i) EXPECT_TRUE(set.Add(v[i]));
  // The set has a fixed size. One value more than it holds is refused with a debug message, and
  // the count stays as it was.
  EXPECT_FALSE(set.Add(v[N]));
  EXPECT_EQ(set.count, N);
  EXPECT_FALSE(host->Calls("DebugPrint").empty());
  EXPECT_TRUE(set.Remove(v[2]));
  EXPECT_TRUE(set.Add(v[N]));
  EXPECT_TRUE(set.Contains(v[N]));
  set.Clear();
  for (auto& x : v) x->Release();
}

TEST_F(IvoxStage, ANameRemovedWhileHeldComesBackAsANewHandle) {
  IvoxCIH* level = Show("clip", R"(movie "clip"
sprite s { frame { } }
frame { place s depth 1 name "c" }
)");
  IvoxCIH* held = At(level, 1);
  held->AddRef();
  IvoxCharacter* sprite = held->m_pInstance->m_pCharacter;
  Sprite(level)->m_list.removeObject(held);
  EXPECT_FALSE(held->isDefined());
  EXPECT_EQ(Member(level, "c"), nullptr);
  KivStringC name("c");
  IvoxCIH* again = Sprite(level)->m_list.placeObject(nullptr, 1, sprite, &name, level, false, -1, nullptr, nullptr,
                                                     nullptr, 0, nullptr);
  // The old handle is still held and still carries the name "c", but it must not be revived: a
  // script that kept it would otherwise suddenly control a different clip.
  EXPECT_NE(again, held);
  EXPECT_EQ(Member(level, "c"), again);
  EXPECT_FALSE(held->isDefined());
  held->Release();
}

TEST_F(IvoxStage, CustomControlsAreDecidedAtTheirFirstDraw) {
  IvoxCIH* level = Show("cc", R"(movie "cc"
shape placeholder rect 0 0 30 10
sprite ctl { frame { place placeholder depth 1 } }
sprite bare { frame { } }
frame { place ctl depth 1 name "gauge"; place ctl depth 2 name "late"; place bare depth 3 name "bare" }
)");
  KivStringC type("_type"), speed("_speed");
  for (const char* n : {"gauge", "bare"}) {
    IvoxCIH* h = static_cast<IvoxCIH*>(Member(level, n));
    // Set before the first draw, because that is when a sprite is decided to be a custom control.
    // The clip named "late" gets its type after that and stays an ordinary sprite for good.
    h->getNativeHash()->Set(&type, IvoxString::Create("Needle"));
    h->getNativeHash()->Set(&speed, IvoxInteger::Create(120));
  }
  host->journal.clear();
  IvoxRender();
  auto late = static_cast<IvoxCIH*>(Member(level, "late"));
  late->getNativeHash()->Set(&type, IvoxString::Create("Needle"));
  IvoxRender();
  const auto calls = host->Calls("CustomControlRender");
  // Two controls in two renders. The one with a placeholder passes its shape's handle, and the
  // bare one has no shape to pass, hence the nil.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "CustomControlRender \"Needle\" \"/gauge\" 0x100 \"_speed=120\"");
  EXPECT_EQ(calls[1], "CustomControlRender \"Needle\" \"/bare\" (nil) \"_speed=120\"");
  // The late one stays ordinary and draws its placeholder twice.
  EXPECT_EQ(host->Calls("DrawRenderingUnit").size(), 2u);
}

TEST_F(IvoxStage, GlobalTranslationComposesAncestorsFirst) {
  IvoxCIH* level = Show("nested", R"(movie "nested"
shape box rect 0 0 10 10
sprite s { frame { place box depth 1 at 10 0 } }
frame { place s depth 1 scale 2 }
)");
  float x = 0, y = 0;
  At(At(level, 1), 1)->getGlobalTranslation(&x, &y);
  // The ancestors' scale acts first and the box's own offset after it: 0 * 2 + 10 = 10. The bounds
  // below compose the other way round: (0 + 10) * 2 = 20 and (10 + 10) * 2 = 40.
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 0);
  IvoxRect r;
  At(At(level, 1), 1)->getGlobalBoundingRect(&r);
  EXPECT_EQ(r.fLeft, 20);
  EXPECT_EQ(r.fRight, 40);
}

TEST_F(IvoxStage, AnEmptyClipThatPlaysRaisesNeitherLoadNorEnterFrame) {
  IvoxCIH* level = Show("empty", "movie \"empty\"\nms 10\nframe { }\n");
  // A script-made empty clip: it owns a sprite record of no frames.
  auto* record = static_cast<u8*>(IvoxMemAlloc(ivoximg::RecordSize(ivoximg::kSprite)));
  // A zeroed record with its type word set is a valid sprite that has no frames, which no movie
  // text here would produce.
  std::memset(record, 0, ivoximg::RecordSize(ivoximg::kSprite));
  plat::put_be32(record, ivoximg::kSprite);
  auto* h = new IvoxCIH(IvoxVFT_CharacterSpriteInst, 16384);
  auto* inst = new IvoxCharacterSpriteInst();
  inst->m_pCharacter = IvoxCharacter::At(u32(reinterpret_cast<uintptr_t>(record)));
  // Hands the record over to the instance, which is why the test does not free it.
  inst->m_uOwnsCharacter = 1;
  h->m_pInstance = inst;
  Sprite(level)->m_list.getState()->insert(16384, h);
  h->SetParent(level);
  KivStringC onLoad("onLoad"), onEnter("onEnterFrame");
  auto* f = new IvoxNativeFunction(Count);
  inst->m_pMembers->Set(&onLoad, f);
  s_calls = 0;
  IvoxUpdate(10);
  IvoxUpdate(10);
  // While the clip is playing, a clip without frames gets neither event, even after two updates.
  EXPECT_EQ(s_calls, 0);
  inst->SetPlaying(false);
  IvoxUpdate(10);
  EXPECT_EQ(s_calls, 1);  // load
  // Added only after the load event has been counted, so the second call can come from nothing but
  // enter-frame.
  inst->m_pMembers->Set(&onEnter, f);
  IvoxUpdate(10);
  EXPECT_EQ(s_calls, 2);  // enter frame
}

TEST_F(IvoxStage, StreamsReadThisRegistersAndTheirOwnPushes) {
  IvoxCIH* level = Show("reg", R"(movie "reg"
frame { actions { Push "v" r1; SetVariable; Push "me"; PushThisVariable; SetVariable; Push "me2"; PushThis; GetVariable; SetVariable; Push "a" "b"; StackSwap; SetVariable } }
)");
  // Register 1 was not written in this stream, so the push gives the undefined value. The member
  // is still created and is not null.
  EXPECT_EQ(Member(level, "v"), gpUndefinedValue);
  EXPECT_EQ(Member(level, "me"), level);
  EXPECT_EQ(Member(level, "me2"), level);
  IvoxValue* a = Member(level, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(static_cast<IvoxString*>(a)->str.c_str(), "b");
}

TEST_F(IvoxStage, StaticTextRunsRestartTheirAdvanceWhereTheyMove) {
  IvoxCIH* level = Show("st", R"(movie "st"
shape g0 rect 0 0 10 10
font body "Body" glyphs g0
statictext title box 0 0 200 40 { run body height 20 at 10 30 color #FFFFFFFF glyphs 0:200 0:200; run body height 20 at 10 30 color #FFFFFFFF glyphs 0:200; run body height 20 at 50 30 color #FFFFFFFF glyphs 0:200 }
frame { place title depth 1 }
)");
  (void)level;
  host->journal.clear();
  IvoxRender();
  std::vector<std::string> glyphs;
  const auto j = host->journal;
  // Starts at 1 because it looks one line back: the matrix announced directly before a draw is the
  // glyph's position.
  for (size_t i = 1; i < j.size(); ++i)
    if (j[i].rfind("DrawRenderingUnit", 0) == 0) glyphs.push_back(j[i - 1]);
  ASSERT_EQ(glyphs.size(), 4u);
  // An advance of 200 moves the pen by 10 here, from 10 to 20 and on to 30. The second run names
  // the same position as the first, so it continues at 30; the third names 50 and starts there.
  EXPECT_EQ(glyphs[0], "SetVertexMatrix 20 0 0 20 10 30");
  EXPECT_EQ(glyphs[1], "SetVertexMatrix 20 0 0 20 20 30");
  EXPECT_EQ(glyphs[2], "SetVertexMatrix 20 0 0 20 30 30");  // the same position continues the line
  EXPECT_EQ(glyphs[3], "SetVertexMatrix 20 0 0 20 50 30");
}

// A With block for this test: its target is the this instance, up to the
// position given by the next byte.
void TestWith(IvoxActionInterpreter*, IvoxActionInterpreter::LocalContextT* c) {
  const u8 length = *c->pc++;
  c->target = c->thisInstance;
  // The interpreter releases the target when the block ends, so the handler has to take a
  // reference of its own. The count at the end of the test would be one short otherwise.
  c->target->AddRef();
  c->targetEnd = c->pc + length;
}
IvoxValue* s_targetSeen = nullptr;
void SeeTarget(IvoxActionInterpreter*, IvoxActionInterpreter::LocalContextT* c) { s_targetSeen = c->target; }

TEST_F(IvoxRun, AWithTargetIsDroppedWhenItsEndIsReached) {
  IvoxCIH* level = Show("empty", "movie \"empty\"\nframe { }\n");
  auto savedWith = IvoxActionInterpreter::sGlobalTable[0x94];
  auto savedSee = IvoxActionInterpreter::sGlobalTable[0x99];
  IvoxActionInterpreter::sGlobalTable[0x94] = TestWith;
  IvoxActionInterpreter::sGlobalTable[0x99] = SeeTarget;
  const u32 refs = level->getRefCount();
  // With length 0 the block ends right at the next opcode, so the target must be dropped before
  // that opcode runs. With length 1, as below, the same opcode still lies inside and sees the
  // target.
  u8 atEnd[] = {0x94, 0, 0x99, 0x00};
  in.runStream(atEnd, level, -1);
  EXPECT_EQ(s_targetSeen, nullptr);  // dropped before the opcode at the end ran
  u8 inside[] = {0x94, 1, 0x99, 0x00};
  in.runStream(inside, level, -1);
  EXPECT_EQ(s_targetSeen, level);
  IvoxActionInterpreter::sGlobalTable[0x94] = savedWith;
  IvoxActionInterpreter::sGlobalTable[0x99] = savedSee;
  EXPECT_EQ(level->getRefCount(), refs);
}

TEST_F(IvoxRun, FreshValuesGoWhenARunEndsWithAnEmptyStack) {
  u8 leave[] = {0x59, 0x59, 0x00};
  // Values left on the stack may still be in use, so the list of fresh values is not emptied at
  // the end of this run. The later run ends with an empty stack and can let them all go.
  in.runStream(leave, nullptr, -1);
  EXPECT_GT(gpValuesToRelease->Count(), 0);
  in.pop();
  in.pop();
  u8 none[] = {0x59, 0x17, 0x00};
  in.runStream(none, nullptr, -1);
  EXPECT_EQ(gpValuesToRelease->Count(), 0);
}

// ---------------------------------------------------------------------------
// The journal of each stage movie over ten frames
// ---------------------------------------------------------------------------
namespace {
// A file that cannot be opened gives an empty list, which the journal test treats as a failure.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The same fixture under a suite name of its own, so the journal comparison can be selected or
// left out by a test filter.
class IvoxStageJournal : public IvoxStage {};

TEST_F(IvoxStageJournal, EveryStageMovieMatchesItsCheckedInJournal) {
  const auto& scenes = vmvc::StageScenes();
  for (size_t k = 0; k < scenes.size(); ++k) {
    const std::string name = "stage" + std::to_string(k);
    Add(name.c_str(), scenes[k]);
    host->journal.clear();
    IvoxLoadAnimation(name.c_str(), "_level0");
    IvoxUpdate(0);
    auto* root = static_cast<IvoxCharacterAnimationInst*>(_IvoxGetAnimationAtLevel(0)->m_pInstance);
    ASSERT_NE(root, nullptr);
    // The rate comes from the movie's own root record, so each update below steps exactly one
    // frame whatever rate the scene uses.
    const u32 ms = root->m_pCharacter->Word(ivoximg::kRootFrameMs);
    for (int frame = 0; frame < 10; ++frame) {
      // A marker in the journal itself, so a difference can be placed in its frame and calls
      // cannot slip from one frame to the next unnoticed.
      host->journal.push_back("-- frame " + std::to_string(frame));
      IvoxUpdate(ms);
      IvoxRender();
      EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
    }
    const std::string path = std::string(VELTRA_SOURCE_DIR) + "/tests/ui/runtime/data/" + name + ".journal";
    // With this variable set, the files are rewritten before they are read back, so the comparison
    // then passes by construction and checks nothing.
    if (std::getenv("VELTRA_WRITE_JOURNALS")) {
      std::ofstream out(path);
      for (const std::string& line : host->journal) out << line << "\n";
    }
    const std::vector<std::string> expected = ReadLines(path);
    ASSERT_FALSE(expected.empty()) << path;
    // Stops the test on a different length, which keeps the loop below within both lists. Later
    // scenes are then not compared in that run.
    ASSERT_EQ(host->journal.size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(host->journal[i], expected[i]) << name << " line " << i + 1;
    // Empties the level and lets an update carry that out, so the next scene does not inherit this
    // one's instances.
    IvoxLoadAnimation("", "_level0");
    IvoxUpdate(0);
  }
}
}  // namespace
