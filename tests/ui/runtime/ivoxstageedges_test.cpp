// Edges of the stage found on a second reading: the custom control's target,
// full stacks and sets, frame wraps, tick walks, timers, the action queue's
// walk, the collector's root list, the linker and handler lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stage_fixture.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/IvoxRender.h"
#include "ui/runtime/StringPool.h"
#include "ui/runtime/Ivox_local.h"
#include "vmvc/vmvc.h"

namespace {

using Handler = IvoxActionInterpreter::Handler;
using Ctx = IvoxActionInterpreter::LocalContextT;

// Puts a test handler into an opcode slot for the life of the object.
class OpcodeSwap {
 public:
  // The initializer list copies the current handler into m_saved before the body overwrites the
  // slot, so the right one can be put back. The table is global: two swaps of the same opcode must
  // end in reverse order, or the slot keeps a test handler.
  OpcodeSwap(u8 op, Handler h) : m_op(op), m_saved(IvoxActionInterpreter::sGlobalTable[op]) {
    IvoxActionInterpreter::sGlobalTable[op] = h;
  }
  // Being a destructor, it also runs when an ASSERT leaves the test body early, and it runs before
  // TearDown, so the stage comes down with the original handler in the slot.
  ~OpcodeSwap() { IvoxActionInterpreter::sGlobalTable[m_op] = m_saved; }

 private:
  u8 m_op;
  Handler m_saved;
};

// Fixture for all tests below. It starts each from the same handle counter and cleared option
// flags, finds display-list entries and characters, builds action streams by hand and counts debug
// reports.
class StageEdges : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    host->nextHandle = 0x100;
    gIvoxOptFlags = 0;
    gbSavedInputsEnabled = 0;
  }
  // Streams are freed before the base class takes the stage down. Tests that queue entries
  // pointing at them run or clear the queue first, so that no entry outlives its bytes.
  void TearDown() override {
    for (void* p : m_streams) IvoxMemFree(p);
    StageTest::TearDown();
  }
  static IvoxCharacterSpriteInst* Sprite(IvoxCIH* h) { return IvoxSpriteOf(h); }
  // Walks from the entry after the list head, so the head itself is not matched. Returns the first
  // entry at the depth, or null when there is none; the parent must have a live instance.
  static IvoxCIH* At(IvoxCIH* parent, int depth) {
    for (IvoxCIH* e = parent->m_pInstance->DisplayListHead()->m_pNext; e; e = e->m_pNext)
      if (e->m_iDepth == depth) return e;
    return nullptr;
  }
  // The root character holds a table of 4-byte words, so entry 3 lies 12 bytes past its start. The
  // index is not checked here: callers keep it below the word at kRootCharCount.
  static IvoxCharacter* CharAt(IvoxCIH* level, int index) {
    IvoxCharacter* root = Sprite(level)->m_pCharacter;
    return IvoxCharacter::At(ivoximg::W(root->Pointer(ivoximg::kRootCharTable) + 4 * index));
  }
  // The pointer word of a stream held in the console map, as queue entries keep it.
  const u8* StreamWord(std::initializer_list<u8> bytes) {
    // Four extra zeroed bytes follow the given ones, so a stream ends in zeros even when the list
    // has no closing 0x00.
    auto* stream = static_cast<u8*>(IvoxMemAlloc(u32(bytes.size() + 4)));
    std::memset(stream, 0, bytes.size() + 4);
    std::memcpy(stream, bytes.begin(), bytes.size());
    m_streams.push_back(stream);
    auto* word = static_cast<u8*>(IvoxMemAlloc(4));
    // The address is stored big-endian and cut to 32 bits, which is why the stream has to come
    // from IvoxMemAlloc and not from ordinary test memory. Both blocks go into m_streams for
    // TearDown to free.
    plat::put_be32(word, u32(reinterpret_cast<uintptr_t>(stream)));
    m_streams.push_back(word);
    return word;
  }
  // Searches every DebugPrint line still in the journal and counts matching lines, not matches
  // within a line. An expected 1 therefore also proves that nothing reported the same text earlier
  // in the test.
  int Reports(const char* text) const {
    int n = 0;
    for (const std::string& line : host->Calls("DebugPrint")) n += line.find(text) != std::string::npos;
    return n;
  }
  std::vector<void*> m_streams;
};

// Shared by Count and CountOp, and not reset by the fixture, so a test sets it to 0 just before
// the calls it wants to measure.
int s_calls = 0;
IvoxValue* Count(IvoxValue*, int) {
  ++s_calls;
  return gpUndefinedValue;
}

// ---------------------------------------------------------------------------
// Custom controls
// ---------------------------------------------------------------------------
TEST_F(StageEdges, ACustomControlsTargetNeverCallsTheMissHook) {
  // Renders three times and expects one host call per render, each naming the control by its
  // quoted path, without a single lookup reported as an uninitialized variable.
  IvoxCIH* level = Show("cc", R"(movie "cc"
shape placeholder rect 0 0 30 10
sprite ctl { frame { place placeholder depth 1 } }
frame { place ctl depth 1 name "gauge" }
)");
  KivStringC type("_type");
  // The sprite is rendered through the host because of this member; it is set on the instance's
  // own table after the movie is shown.
  static_cast<IvoxCIH*>(Member(level, "gauge"))->getNativeHashVirtual()->Set(&type, IvoxString::Create("Needle"));
  // Cleared only after setup, so the three calls expected below come from the three renders alone.
  host->journal.clear();
  for (int i = 0; i < 3; ++i) IvoxRender();
  const auto calls = host->Calls("CustomControlRender");
  ASSERT_EQ(calls.size(), 3u);
  for (const std::string& c : calls) EXPECT_NE(c.find("\"/gauge\""), std::string::npos) << c;
  EXPECT_TRUE(host->Calls("UninitializedVarAccess").empty());
}

// ---------------------------------------------------------------------------
// Full stacks and sets report once
// ---------------------------------------------------------------------------
TEST_F(StageEdges, EachFullStackSetAndListReportsOnce) {
  // The same pattern is used for four containers: fill until one is refused, try again, and expect
  // a single report for the two or more refusals.
  IvoxCIH* level = Show("e", "movie \"e\"\nframe { }\n");
  IvoxActionInterpreter& in = gIvoxActionInterpreter;

  IvoxValueSet<IvoxAnimationPoolData::kListenerSetSize> set;
  std::vector<IvoxValue*> values;
  for (int i = 0; i < IvoxAnimationPoolData::kListenerSetSize + 3; ++i) {
    values.push_back(new IvoxObject());
    // The test's own reference keeps each value alive after set.Clear(), including the three that
    // found no room, until the loop below releases them.
    values.back()->AddRef();
    set.Add(values.back());
  }
  EXPECT_EQ(Reports("registration set"), 1);
  set.Clear();
  for (IvoxValue* v : values) v->Release();

  const int thisBase = in.ThisCount();
  // Counts successful pushes only. The refused push that ends the loop is the first failure and
  // the one after it the second, so popping this many restores the starting depth.
  int pushed = 0;
  while (in.pushThis(level)) ++pushed;
  EXPECT_FALSE(in.pushThis(level));
  EXPECT_EQ(Reports("this stack full"), 1);
  for (int i = 0; i < pushed; ++i) in.popThis();
  EXPECT_EQ(in.ThisCount(), thisBase);

  std::vector<IvoxValue*> frames;
  for (;;) {
    auto* f = new IvoxFrameStack();
    f->AddRef();
    frames.push_back(f);
    if (!in.pushLocalFrame(f)) break;
  }
  auto* extra = new IvoxFrameStack();
  extra->AddRef();
  EXPECT_FALSE(in.pushLocalFrame(extra));
  EXPECT_EQ(Reports("local-frame stack full"), 1);
  // The last element of frames was refused and never went on the stack, hence one pop fewer: with
  // N frames accepted, frames holds N + 1. The test's references are released only after the pops.
  for (size_t i = 0; i + 1 < frames.size(); ++i) in.popLocalFrame();
  for (IvoxValue* f : frames) f->Release();
  extra->Release();

  const IvoxMatrix m{1, 0, 0, 1, 0, 0};
  while (gpPool->appendButtonToBIL(level, &m)) {
  }
  EXPECT_FALSE(gpPool->appendButtonToBIL(level, &m));
  EXPECT_EQ(Reports("buttons drawn"), 1);
  gpPool->clearBIL();
}

// ---------------------------------------------------------------------------
// Timelines
// ---------------------------------------------------------------------------
TEST_F(StageEdges, AReusedSpriteGivenFewerFramesWrapsAtItsNextTick) {
  // Swaps the character under a live instance: the sprite stands on frame 3 of 4 and is then given
  // a character with 2 frames, which leaves its current frame past the end until the next tick.
  IvoxCIH* level = Show("wrap", R"(movie "wrap"
ms 10
sprite long { frame { } frame { } frame { } frame { } }
sprite short { frame { } frame { } }
frame { place long depth 1 name "c" }
)");
  IvoxCIH* c = At(level, 1);
  // Three ticks of 10 ms take the sprite from frame 0 to 3, its last frame, without wrapping yet.
  IvoxUpdate(10);
  IvoxUpdate(10);
  IvoxUpdate(10);
  ASSERT_EQ(Sprite(c)->m_iCurrentFrame, 3);
  IvoxCharacter* shorter = nullptr;
  // The short sprite is never placed by the movie, so it is looked up in the character table by
  // type and frame count. Empty table entries are skipped by the null check.
  for (u32 i = 0, n = Sprite(level)->m_pCharacter->Word(ivoximg::kRootCharCount); i < n; ++i)
    if (IvoxCharacter* ch = CharAt(level, int(i)); ch && ch->Type() == ivoximg::kSprite && ch->FrameCount() == 2)
      shorter = ch;
  ASSERT_NE(shorter, nullptr);
  Sprite(level)->m_list.placeObject(nullptr, 1, shorter, nullptr, level, false, -1, nullptr, nullptr, nullptr, 0,
                                    nullptr);
  // Placing at an occupied depth must keep the same instance; with a new one the old frame number
  // would be gone and the wrap would not be exercised.
  ASSERT_EQ(At(level, 1), c);
  ASSERT_EQ(Sprite(c)->FrameCount(), 2);
  // From frame 3 of 2 the first tick goes to 0, not 4; then 1; then 0 again by the normal wrap.
  const int expected[] = {0, 1, 0};
  for (int want : expected) {
    IvoxUpdate(10);
    EXPECT_EQ(Sprite(c)->m_iCurrentFrame, want);
  }
}

IvoxCIH* s_victim = nullptr;
// Clears s_victim before removing it, so if the opcode runs again, during the removal or later, it
// does nothing. A victim that no longer has a parent is left alone.
void RemoveVictim(IvoxActionInterpreter*, Ctx*) {
  IvoxCIH* v = s_victim;
  s_victim = nullptr;
  if (v && v->m_pParent) IvoxSpriteOf(v->m_pParent)->m_list.removeObject(v);
}

// The display list changes under the walk that ticks it: while the entry at depth 1 is ticking,
// the one at depth 2, which the walk would visit next, is removed. Depth 3 must still get its
// tick.
TEST_F(StageEdges, EveryEntryTicksWhenTheNextOneLeavesDuringATick) {
  OpcodeSwap swap(0x09, RemoveVictim);
  s_victim = nullptr;
  IvoxCIH* level = Show("walk", R"(movie "walk"
ms 10
sprite inner { frame { } }
sprite a { frame { place inner depth 1 clip { event 4 { StopSounds } } } frame { remove 1 } }
sprite b { frame { } frame { } frame { } }
frame { place a depth 1; place b depth 2; place b depth 3 }
)");
  IvoxCIH* b = At(level, 2);
  IvoxCIH* c = At(level, 3);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(Sprite(c)->m_iCurrentFrame, 0);
  // Armed only now, so a StopSounds run while the movie was being shown could not have removed
  // anything.
  s_victim = b;
  IvoxUpdate(10);  // a removes inner, whose unload takes b off the stage
  EXPECT_EQ(s_victim, nullptr);
  EXPECT_EQ(At(level, 2), nullptr);
  // A walk that had kept a pointer to b as its next entry could not reach c properly; frame 1
  // shows that c was ticked exactly once.
  EXPECT_EQ(Sprite(c)->m_iCurrentFrame, 1);
}

// The counterpart of RemoveVictim for a whole level, which is taken away through Remove and not
// through a parent's display list. It is disarmed first in the same way.
void RemoveVictimLevel(IvoxActionInterpreter*, Ctx*) {
  IvoxCIH* v = s_victim;
  s_victim = nullptr;
  if (v) v->Remove();  // gives back the root list's reference
}

// Both levels play the same movie, whose second frame runs StopSounds as an init action. Level 1
// reaches it first and removes itself; when level 2 gets there, s_victim is already null.
TEST_F(StageEdges, EveryLevelTicksWhenOneLeavesDuringItsTick) {
  OpcodeSwap swap(0x09, RemoveVictimLevel);
  s_victim = nullptr;
  Show("clock", "movie \"clock\"\nms 10\nframe { }\n");
  Add("lv", R"(movie "lv"
ms 10
sprite s { frame { } }
frame { }
frame { init s { StopSounds } }
frame { }
)");
  IvoxLoadAnimation("lv", "_level1");
  IvoxLoadAnimation("lv", "_level2");
  // The first update brings both files in and leaves them on frame 0; the next one moves them to
  // the frame with the init action.
  IvoxUpdate(10);  // loads progress on the clock's frames
  IvoxCIH* one = _IvoxGetAnimationAtLevel(1);
  IvoxCIH* two = _IvoxGetAnimationAtLevel(2);
  ASSERT_TRUE(two->isKind(IvoxVFT_CharacterAnimationInst));
  ASSERT_EQ(Sprite(two)->m_iCurrentFrame, 0);
  s_victim = one;
  IvoxUpdate(10);  // level 1 takes itself away in its tick
  EXPECT_EQ(s_victim, nullptr);
  EXPECT_EQ(Sprite(two)->m_iCurrentFrame, 1);
}

// Two passes over the same sprite: without a jump the queued actions set "hit"; with a jump from
// frame 1 to 2 before the queue runs, they belong to a frame that is no longer current and must be
// dropped.
TEST_F(StageEdges, TickQueuedFrameActionsOfASpriteThatJumpedAreSkipped) {
  IvoxCIH* level = Show("stamp", R"(movie "stamp"
ms 10
sprite s { frame { } frame { actions { Push "hit" 1; SetVariable } } frame { } }
frame { place s depth 1 name "c" }
)");
  IvoxCIH* c = At(level, 1);
  for (bool jump : {false, true}) {
    KivStringC hit("hit");
    // Removes what the earlier pass left: the variable, the frame position and queued actions, so
    // the count of 1 below is the tick's own entry.
    c->getNativeHashVirtual()->Unset(&hit);
    c->jumpToFrame(0);
    gpPool->runActions();
    ASSERT_EQ(Sprite(c)->m_iCurrentFrame, 0);
    c->tick();  // to frame 1: its actions are queued, stamped with the frame
    ASSERT_EQ(gpPool->QueuedActions(), 1);
    // A negative stamp marks the entry as tied to a frame; the entries that other tests add by
    // hand carry 0.
    EXPECT_LT(gpPool->GetDequeLocation(0)->stamp, 0);
    if (jump) c->jumpToFrame(2);  // the frame moves on before the queue runs
    gpPool->runActions();
    EXPECT_EQ(Member(c, "hit") != nullptr, !jump) << "jump " << jump;
    EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
  }
}

IvoxCIH* s_seen[8];
int s_seenCount = 0;
IvoxCIH* s_removeWhen = nullptr;  // while this target runs ...
IvoxCIH* s_removeWhat = nullptr;  // ... its first queued entry goes
// Notes the target of each action in running order, up to the eight places in s_seen. The removal
// is disarmed before it is made, so it happens once per case.
void Record(IvoxActionInterpreter*, Ctx* c) {
  if (s_seenCount < 8) s_seen[s_seenCount++] = c->thisInstance;
  if (c->thisInstance == s_removeWhen && s_removeWhat) {
    IvoxCIH* what = s_removeWhat;
    s_removeWhat = nullptr;
    gpPool->removeActionFor(what);
  }
}

// Four queued actions run, and one of them removes an entry from the queue in the middle of the
// walk. For each position the remaining entries must run once and in order, with no skip or
// repeat.
TEST_F(StageEdges, RemovingAQueuedActionWhileTheQueueRunsKeepsTheWalkInStep) {
  OpcodeSwap swap(0x99, Record);
  IvoxCIH* level = Show("clip", R"(movie "clip"
sprite s { frame { } }
frame { place s depth 1; place s depth 2; place s depth 3; place s depth 4 }
)");
  IvoxCIH* t[4] = {At(level, 1), At(level, 2), At(level, 3), At(level, 4)};
  u32 refs[4];
  // Taken before anything is queued. After each case the counts must be back here, whether an
  // entry left by running or by being removed.
  for (int i = 0; i < 4; ++i) refs[i] = t[i]->getRefCount();
  const u8* word = StreamWord({0x99, 0x00});
  struct Case {
    int running, removed;
    const char* order;
  };
  // Case {1, 2, "013"}: while entry 1 runs, entry 2 goes, so 3 must come next. Case {2, 1,
  // "0123"}: an entry already run goes, the queue closes up, and the walk must not step over 3.
  const Case cases[] = {
      {0, 0, "0123"},  // the running entry at the head
      {1, 1, "0123"},  // the running entry just before the wrap
      {2, 2, "0123"},  // the running entry just after the wrap: the next moves into its place
      {2, 1, "0123"},  // one before the running entry, across the wrap
      {3, 2, "0123"},  // one before, after the wrap
      {1, 2, "013"},   // one not yet run, across the wrap
      {0, 3, "012"},   // the tail
      {3, 0, "0123"},  // the head, already run
  };
  for (const Case& k : cases) {
    gpPool->clearActions();
    // Two entries at the end of the storage, two at its start.
    ASSERT_TRUE(gpPool->addActionFront(word, t[1], 0));
    // Adding at the front reverses the order, so t[1] goes in before t[0]. With t[2] and t[3]
    // added at the back, the queue reads 0, 1, 2, 3.
    ASSERT_TRUE(gpPool->addActionFront(word, t[0], 0));
    ASSERT_TRUE(gpPool->addActionBack(word, t[2], 0));
    ASSERT_TRUE(gpPool->addActionBack(word, t[3], 0));
    s_seenCount = 0;
    // Set again for each case, since Record clears s_removeWhat once it has used it.
    s_removeWhen = t[k.running];
    s_removeWhat = t[k.removed];
    gpPool->runActions();
    std::string order;
    for (int i = 0; i < s_seenCount; ++i)
      for (int j = 0; j < 4; ++j)
        if (s_seen[i] == t[j]) order += char('0' + j);
    EXPECT_EQ(order, k.order) << k.running << " removes " << k.removed;
    EXPECT_EQ(gpPool->QueuedActions(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i]->getRefCount(), refs[i]) << i;
  }
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
}

// ---------------------------------------------------------------------------
// The pool's collector roots
// ---------------------------------------------------------------------------
TEST_F(StageEdges, ThePoolReportsItsRootsInTheirOrder) {
  // Fills every kind of root with known objects, then checks the count and the index of each. The
  // collector reaches roots by index, so count and order have to agree.
  IvoxCIH* level = Show("clip", R"(movie "clip"
sprite s { frame { } }
frame { place s depth 1; place s depth 2 }
)");
  IvoxCIH* a = At(level, 1);
  IvoxCIH* b = At(level, 2);
  IvoxAnimationPoolData* p = gpPool;
  const int levels = p->NumLevels();
  const int empty = p->GetNumGCPointers();
  // The fixed-size sets count with their full capacity even while empty: 1154 slots plus one per
  // level.
  EXPECT_EQ(empty, 2 + 512 + 64 + 64 + 512 + levels);

  p->SetFocus(b);
  p->m_pInputMaskRoot = a;
  const u8* word = StreamWord({0x00});
  auto* f = new IvoxNativeFunction(Count);
  auto* self = new IvoxObject();
  ASSERT_TRUE(p->addActionBack(word, a, 0));
  ASSERT_TRUE(p->addFunctionBack(self, f, 0, 0));
  ASSERT_TRUE(p->addNewInstance(b));
  const IvoxMatrix m{1, 0, 0, 1, 0, 0};
  ASSERT_TRUE(p->appendButtonToBIL(a, &m));
  IvoxValue* args[2] = {IvoxString::Create("first"), IvoxString::Create("second")};
  const int slot = p->addIntervalTimer(f, self, 100, args, 2);
  ASSERT_GE(slot, 0);

  // Ten more than when empty: two for each of the two queue entries, one new instance, one drawn
  // button, and four for the timer (function, object and two arguments).
  ASSERT_EQ(p->GetNumGCPointers(), 2 + 2 * 2 + 1 + 512 + 1 + 64 + 64 + 512 + levels + 4);
  EXPECT_EQ(p->GetGCPointer(0), b);  // focus
  EXPECT_EQ(p->GetGCPointer(1), a);  // mask root
  EXPECT_EQ(p->GetGCPointer(2), nullptr);  // an action block: nothing, then its target
  EXPECT_EQ(p->GetGCPointer(3), a);
  EXPECT_EQ(p->GetGCPointer(4), IvoxGC::GetAsGCPointer(f));  // a call: the function, then this
  EXPECT_EQ(p->GetGCPointer(5), self);
  EXPECT_EQ(p->GetGCPointer(6), b);  // new instances
  // The first seven indices are two single roots, two pairs from the queue and one new instance.
  int i = 7;
  int inButtonSet = 0;
  // Unused places in the button set are reported as null, so the non-null ones must match the
  // set's own count.
  for (int k = 0; k < 512; ++k) inButtonSet += p->GetGCPointer(i + k) != nullptr;
  EXPECT_EQ(inButtonSet, p->m_buttonSet.count);
  i += 512;
  EXPECT_EQ(p->GetGCPointer(i++), a);  // drawn buttons
  for (int k = 0; k < 64 + 64 + 512; ++k) EXPECT_EQ(p->GetGCPointer(i + k), nullptr) << k;
  i += 64 + 64 + 512;
  for (int k = 0; k < levels; ++k) EXPECT_EQ(p->GetGCPointer(i + k), _IvoxGetAnimationAtLevel(k)) << k;
  i += levels;
  EXPECT_EQ(p->GetGCPointer(i++), IvoxGC::GetAsGCPointer(f));  // the timer's function, its object,
  EXPECT_EQ(p->GetGCPointer(i++), self);
  EXPECT_EQ(p->GetGCPointer(i++), IvoxGC::GetAsGCPointer(args[1]));  // its arguments last to first
  EXPECT_EQ(p->GetGCPointer(i++), IvoxGC::GetAsGCPointer(args[0]));
  // One index past the last root gives null.
  EXPECT_EQ(p->GetGCPointer(i), nullptr);

  p->clearIntervalTimer(slot);
  p->clearBIL();
  // Processing the new instances empties their list; together with the other calls here it brings
  // the count back to the empty value.
  p->_tickNewInsts();
  p->clearActions();
  p->m_pInputMaskRoot = nullptr;
  p->SetFocus(nullptr);
  EXPECT_EQ(p->GetNumGCPointers(), empty);
}

// ---------------------------------------------------------------------------
// Timers
// ---------------------------------------------------------------------------
int s_timerSlot = -1;
int s_newSlot = -1;
IvoxValue* s_nextFunction = nullptr;
// Runs as a timer's function: it clears the timer that is calling it and adds another at once, so
// the slot changes owner while the timer walk is still on it.
IvoxValue* Replace(IvoxValue*, int) {
  gpPool->clearIntervalTimer(s_timerSlot);
  s_newSlot = gpPool->addIntervalTimer(s_nextFunction, nullptr, 50, nullptr, 0);
  return gpUndefinedValue;
}

TEST_F(StageEdges, ATimerThatReplacesItselfLeavesTheNewOneItsFullInterval) {
  Show("two", "movie \"two\"\nms 33\nframe { }\nframe { }\n");
  auto* replace = new IvoxNativeFunction(Replace);
  s_nextFunction = new IvoxNativeFunction(Count);
  // The test holds its own reference, because the function waits in a static until Replace hands
  // it to the pool, and is still needed for the release at the end.
  s_nextFunction->AddRef();
  s_timerSlot = gpPool->addIntervalTimer(replace, nullptr, 10, nullptr, 0);
  ASSERT_GE(s_timerSlot, 0);
  s_newSlot = -1;
  IvoxUpdate(33);
  ASSERT_EQ(s_newSlot, s_timerSlot);  // the freed slot is taken again
  // The 33 ms of the current update belong to the old timer. If the walk went on adjusting the
  // slot after the call, the new timer would not stand at exactly 50.
  EXPECT_EQ(gpPool->Timer(s_newSlot).remaining, 50.0f);
  EXPECT_EQ(gpPool->ActiveTimers(), 1);
  gpPool->clearIntervalTimer(s_newSlot);
  s_nextFunction->Release();
}

IvoxValue* ClearOwnTimer(IvoxValue*, int) {
  gpPool->clearIntervalTimer(s_timerSlot);
  return gpUndefinedValue;
}

// The self-clearing timer has the lower slot, so the walk meets it first and must go on to the
// second one in the same update.
TEST_F(StageEdges, ATimerThatClearsItselfDoesNotHoldBackTheNextOne) {
  Show("two", "movie \"two\"\nms 33\nframe { }\nframe { }\n");
  auto* clear = new IvoxNativeFunction(ClearOwnTimer);
  auto* count = new IvoxNativeFunction(Count);
  s_timerSlot = gpPool->addIntervalTimer(clear, nullptr, 10, nullptr, 0);
  const int other = gpPool->addIntervalTimer(count, nullptr, 10, nullptr, 0);
  ASSERT_GT(other, s_timerSlot);
  s_calls = 0;
  IvoxUpdate(33);
  EXPECT_EQ(s_calls, 1);
  // 10 - 33 = -23, then one interval is added back: -13. The timer fires once per update, even
  // though 33 ms cover three intervals.
  EXPECT_EQ(gpPool->Timer(other).remaining, -13.0f);
  EXPECT_EQ(gpPool->ActiveTimers(), 1);
  gpPool->clearIntervalTimer(other);
}

// ---------------------------------------------------------------------------
// Linker
// ---------------------------------------------------------------------------
TEST_F(StageEdges, AClipTargetRemovedWhileItsFileLoadsCancelsTheRequest) {
  // Removes the target between the request to the host and its answer. The request must go with
  // the clip, and the late answer must find nothing to complete.
  IvoxCIH* level = Show("clip", R"(movie "clip"
ms 10
sprite s { frame { } }
frame { place s depth 1 name "c" }
)");
  Add("two", "movie \"two\"\nms 10\nframe { }\nframe { }\n");
  host->loadMode = IvoxTestHost::kCompleteLater;
  const int before = gpLinker->NumRequests();
  // Compared as a difference, since loads made by the setup may already be in the journal.
  const size_t completed = host->Calls("LoadAnimationCompleted").size();
  IvoxLoadAnimation("two", "c");
  EXPECT_EQ(gpLinker->NumRequests(), before + 1);
  IvoxUpdate(10);  // the host is asked
  Sprite(level)->m_list.removeObject(At(level, 1));  // the last reference goes
  EXPECT_EQ(gpLinker->NumRequests(), before);
  // The host still delivers the one file it was asked for; the two updates after it give a wrong
  // completion the chance to show.
  EXPECT_EQ(host->CompletePending(), 1);
  IvoxUpdate(10);
  IvoxUpdate(10);
  EXPECT_EQ(host->Calls("LoadAnimationCompleted").size(), completed);
  EXPECT_EQ(Member(level, "c"), nullptr);
}

// Five requests for four different files, all answered between two updates. Levels 2 and 5 share
// "two", which must be read once yet reach both.
TEST_F(StageEdges, ThreeFilesLinkingInOneUpdateAllReachTheirTargets) {
  Show("clock", "movie \"clock\"\nms 10\nframe { }\n");
  const char* names[] = {"one", "two", "three", "four"};
  for (const char* n : names) Add(n, std::string("movie \"") + n + "\"\nms 10\nframe { }\nframe { }\n");
  host->loadMode = IvoxTestHost::kCompleteLater;
  IvoxLoadAnimation("one", "_level1");
  IvoxLoadAnimation("two", "_level2");
  IvoxLoadAnimation("three", "_level3");
  IvoxLoadAnimation("four", "_level4");
  IvoxLoadAnimation("two", "_level5");
  const size_t completed = host->Calls("LoadAnimationCompleted").size();
  IvoxUpdate(10);
  // Four and not five: the second request for "two" does not ask the host again.
  EXPECT_EQ(host->CompletePending(), 4);
  IvoxUpdate(10);
  for (int l = 1; l <= 5; ++l) EXPECT_TRUE(_IvoxGetAnimationAtLevel(l)->isKind(IvoxVFT_CharacterAnimationInst)) << l;
  // Completion is reported per target, so the shared file counts twice.
  EXPECT_EQ(host->Calls("LoadAnimationCompleted").size(), completed + 5);
  EXPECT_EQ(gpLinker->LinkedFiles(), 0);
}

// ---------------------------------------------------------------------------
// Frame jumps and nested runs
// ---------------------------------------------------------------------------
void CountOp(IvoxActionInterpreter*, Ctx*) { ++s_calls; }

// A jump one frame ahead must apply that frame's changes only, while a jump back rebuilds from the
// first frame. The clip handler on c, counted through CountOp, shows whether frame 0 was played
// again.
TEST_F(StageEdges, GotoAndPlayToTheNextFrameAppliesOnlyThatFrame) {
  OpcodeSwap swap(0x09, CountOp);
  IvoxCIH* level = Show("goto", R"(movie "goto"
ms 10
shape box rect 0 0 4 4
sprite c { frame { } }
frame { place c depth 1 clip { event 512 { StopSounds } }; actions { Stop } }
frame { place box depth 2; actions { Push "second" 1; SetVariable } }
frame { }
)");
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  IvoxCIH* c = At(level, 1);
  // The frame number is passed on the value stack and counts from 1, so 2 means index 1. The
  // lambda pops its own argument afterwards to keep the stack level.
  auto gotoAndPlay = [&](int frame) {
    in.push(IvoxInteger::Create(frame));
    IvoxGotoAndX(level, 1, true);
    in.pop();
  };
  s_calls = 0;
  gotoAndPlay(2);
  EXPECT_EQ(s_calls, 0);  // frame 0 is not played again
  EXPECT_EQ(At(level, 1), c);
  EXPECT_NE(At(level, 2), nullptr);
  EXPECT_EQ(Sprite(level)->m_iCurrentFrame, 1);
  EXPECT_TRUE(Sprite(level)->Playing());
  EXPECT_EQ(gpPool->QueuedActions(), 1);  // that frame's actions, once
  gpPool->runActions();
  EXPECT_NE(Member(level, "second"), nullptr);
  gotoAndPlay(1);  // backwards: replayed from the first frame
  EXPECT_EQ(s_calls, 1);
  EXPECT_EQ(At(level, 2), nullptr);
  gpPool->clearActions();
}

// A stream removes a clip, whose unload actions then overflow the value stack. The nested overflow
// must end the outer run as well and put both stacks back to the depths it began with.
TEST_F(StageEdges, AnOverflowInUnloadActionsEndsTheWholeRunAtItsStartingDepths) {
  OpcodeSwap swap(0x99, RemoveVictim);
  std::string pushes;
  // Enough pushes to fill the value stack from inside the unload actions; the single "value stack
  // full" report below confirms it.
  for (int i = 0; i < 400; ++i) pushes += "Push 1; ";
  IvoxCIH* level = Show("unload", R"(movie "unload"
sprite s { frame { } }
frame { place s depth 1 clip { event 4 { )" + pushes + R"(} } }
)");
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  s_victim = At(level, 1);
  ASSERT_NE(s_victim, nullptr);
  // One value is already on the stack, so the test can tell a return to the starting depth, 1,
  // from a stack that was simply emptied.
  in.push(gpUndefinedValue);
  const int thisBefore = in.ThisCount();
  u8 s[] = {0x5A, 0x5A, 0x99, 0x5A, 0x5A, 0x5A, 0x00};  // Push1 Push1 remove Push1 x3
  in.runStream(s, level, -1);
  EXPECT_EQ(s_victim, nullptr);
  EXPECT_EQ(At(level, 1), nullptr);
  EXPECT_EQ(in.StackCount(), 1);  // the run ended: nothing after the removal ran
  EXPECT_EQ(in.ThisCount(), thisBefore);
  // The abort must not outlast the run it ended, or the second stream below would not execute.
  EXPECT_FALSE(in.Aborted());
  EXPECT_EQ(Reports("value stack full"), 1);
  in.pop();
  // The next run is whole again.
  u8 two[] = {0x5A, 0x5A, 0x00};
  in.runStream(two, level, -1);
  EXPECT_EQ(in.StackCount(), 2);
  in.pop();
  in.pop();
}

// ---------------------------------------------------------------------------
// Handler lookup
// ---------------------------------------------------------------------------
TEST_F(StageEdges, HandlersAreFoundAlongThePrototypeChainUntilTheFirstHolder) {
  // Builds two routes to a handler: the members' prototype object, and members to mid to
  // holderChain along __proto__. A table that holds the name as undefined ends the search, so
  // nothing is queued.
  IvoxCIH* level = Show("clip", R"(movie "clip"
sprite s { frame { } }
frame { place s depth 1 name "c" }
)");
  IvoxCIH* c = At(level, 1);
  IvoxHash* members = Sprite(c)->m_pMembers;
  KivStringC onLoad("onLoad"), proto("__proto__"), prototype("prototype");
  auto* handler = new IvoxNativeFunction(Count);
  auto* holderProto = new IvoxObject();  // held by the members' prototype word
  auto* holderChain = new IvoxObject();  // one link along __proto__
  auto* mid = new IvoxObject();
  IvoxValue* savedProto = members->GetProto();
  struct Case {
    bool onPrototype, undefinedFirst;
    int queued;
  };
  for (const Case& k : {Case{true, false, 1}, Case{false, false, 1}, Case{false, true, 0}, Case{true, true, 0}}) {
    gpPool->clearActions();
    // All three tables are emptied of the name first, so a handler left by the previous case
    // cannot be found by the next.
    holderProto->getNativeHashVirtual()->Unset(&onLoad);
    holderChain->getNativeHashVirtual()->Unset(&onLoad);
    mid->getNativeHashVirtual()->Unset(&onLoad);
    members->Set(&prototype, k.onPrototype ? holderProto : static_cast<IvoxValue*>(gpUndefinedValue));
    mid->getNativeHashVirtual()->Set(&proto, holderChain);
    members->Set(&proto, mid);
    (k.onPrototype ? holderProto : holderChain)->getNativeHashVirtual()->Set(&onLoad, handler);
    if (k.undefinedFirst) {
      // A nearer table holds the name as undefined: the search stops there.
      if (k.onPrototype)
        holderProto->getNativeHashVirtual()->Set(&onLoad, gpUndefinedValue);
      else
        mid->getNativeHashVirtual()->Set(&onLoad, gpUndefinedValue);
    }
    // Only queues: the lookup happens here and the entry carries the function it found, which
    // runActions calls later.
    c->queueClipEvents(kIvoxEventLoad, gNullInput, 1);
    EXPECT_EQ(gpPool->QueuedActions(), k.queued) << k.onPrototype << k.undefinedFirst;
    if (k.queued) {
      EXPECT_EQ(gpPool->GetDequeLocation(0)->function, handler);
      s_calls = 0;
      gpPool->runActions();
      EXPECT_EQ(s_calls, 1);
    }
  }
  gpPool->clearActions();
  members->Set(&prototype, gpUndefinedValue);
  members->Set(&proto, savedProto ? savedProto : gpUndefinedValue);
}

}  // namespace
