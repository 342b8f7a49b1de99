/*
 * Builds small graphs of runtime values and checks which of them the collector frees, what it
 * prints and whether the host gets its memory back. A new value starts without a reference and
 * waits in the release queue, so a test links it to another value, takes a reference itself, or
 * lets a flush free it. The fixture counts listed values and live blocks once the runtime is up,
 * and the tests compare against those counts, so whatever startup created does not matter.
 * Collections are started directly, through an update, or by shutdown.
 */
#include <string>

#include "runtime_fixture.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"

namespace {
class IvoxCollector : public RuntimeTest {
 protected:
  void SetUp() override {
    // The base class has to run first: it sets up the host and the runtime that the two counts
    // below are read from.
    RuntimeTest::SetUp();
    baseValues = IvoxGC::CountValues();
    baseBlocks = host->LiveBlocks();
  }
  // Frees the queued values nobody refers to; a value with a reference left survives and stays on
  // the collector's list.
  static void Flush() { gpValuesToRelease->ReleaseValues(); }
  std::vector<std::string> Sweeps() const { return host->Calls("DebugPrint Ivox-GC"); }
  int baseValues = 0;
  u32 baseBlocks = 0;
};

// An instance that holds one value and lets go of it when deleted.
class HoldingInst : public IvoxCharacterInst {
 public:
  // The reference taken here is given back in the destructor, so deleting the instance in the
  // middle of a sweep releases the held value at that moment.
  explicit HoldingInst(IvoxValue* v) : m_held(v) { v->AddRef(); }
  ~HoldingInst() override { m_held->Release(); }
  IvoxValue* m_held;
};

TEST_F(IvoxCollector, ATwoObjectCycleIsSweptAndReported) {
  IvoxObject* a = new IvoxObject();
  IvoxObject* b = new IvoxObject();
  a->m_hash.Set(KivStringC("other"), b);
  b->m_hash.Set(KivStringC("other"), a);
  Flush();  // both survive the flush on each other's reference
  EXPECT_EQ(IvoxGC::CountValues(), baseValues + 2);
  IvoxGC::GarbageCollection(false);
  EXPECT_EQ(IvoxGC::CountValues(), baseValues);
  EXPECT_EQ(Sweeps(), std::vector<std::string>{"DebugPrint Ivox-GC---------------------- Sweeping of 2 objects"});
  EXPECT_EQ(host->LiveBlocks(), baseBlocks);
}

TEST_F(IvoxCollector, AValueHeldOnlyByNativeCodeIsSwept) {
  IvoxObject* held = new IvoxObject();
  // This reference has no owner the collector can reach, and the count alone does not protect a
  // value. The sweep deletes held, so the test must not release it afterwards.
  held->AddRef();
  IvoxObject* rooted = new IvoxObject();
  rooted->setGCRoot(1);
  rooted->AddRef();
  IvoxGC::GarbageCollection(false);
  EXPECT_EQ(IvoxGC::CountValues(), baseValues + 1);
  EXPECT_EQ(Sweeps().size(), 1u);
  // The mark is still set after the collection, which lets tests ask whether a value was reached.
  EXPECT_TRUE(rooted->getGCMark());
  rooted->Release();
  Flush();
}

TEST_F(IvoxCollector, NothingToSweepPrintsNothing) {
  IvoxGC::GarbageCollection(false);
  IvoxGC::GarbageCollectionInBetween(false);
  EXPECT_TRUE(Sweeps().empty());
  EXPECT_EQ(IvoxGC::CountValues(), baseValues);
}

TEST_F(IvoxCollector, AnUpdateCollectsOnlyWhenAsked) {
  IvoxObject* a = new IvoxObject();
  // The member keeps the count at one, so the release queue cannot free the object; only a
  // collection can.
  a->m_hash.Set(KivStringC("self"), a);
  IvoxUpdate(16);
  EXPECT_EQ(IvoxGC::CountValues(), baseValues + 1);
  gbGarbageCollectThisFrame = 1;
  IvoxUpdate(16);
  // The request is good for one update: the flag is cleared by the update that served it.
  EXPECT_EQ(gbGarbageCollectThisFrame, 0);
  EXPECT_EQ(IvoxGC::CountValues(), baseValues);
}

TEST_F(IvoxCollector, ShutdownDeletesEveryCollectableValueRootedOrNot) {
  IvoxObject* a = new IvoxObject();
  a->setGCRoot(1);
  a->AddRef();
  a->m_hash.Set(KivStringC("self"), a);
  new IvoxObject();
  IvoxShutdown(0);
  EXPECT_EQ(IvoxGC::sFirstIvoxValue, nullptr);
  // Zero rather than baseBlocks, because shutdown also returns the blocks the runtime took at
  // startup.
  EXPECT_EQ(host->LiveBlocks(), 0u);
}

TEST_F(IvoxCollector, ARemovedMemberIsNotFollowed) {
  IvoxObject* root = new IvoxObject();
  root->setGCRoot(1);
  root->AddRef();
  IvoxObject* gone = new IvoxObject();
  root->m_hash.Set(KivStringC("m"), gone);
  root->m_hash.Unset(KivStringC("m"));  // the slot is a tombstone now
  IvoxObject* kept = new IvoxObject();
  root->m_hash.Set(KivStringC("k"), kept);
  // After this flush gone is freed memory, so marking would touch a dead value if the removed slot
  // still led to it.
  Flush();  // gone had only the member's reference
  IvoxGC::GarbageCollection(false);
  EXPECT_TRUE(kept->getGCMark());
  EXPECT_TRUE(Sweeps().empty());
  root->Release();
  Flush();
}

// A chain far deeper than the native stack could follow by recursion.
TEST_F(IvoxCollector, LongChainsAreMarkedWithoutRecursion) {
  constexpr int kLength = 40000;
  IvoxPrototype* head = new IvoxPrototype();
  head->setGCRoot(1);
  head->AddRef();
  IvoxPrototype* last = head;
  // Starts at 1 because head is the first link: 1 + 39999 gives the 40000 objects the sweep
  // reports.
  for (int i = 1; i < kLength; ++i) {
    IvoxPrototype* p = new IvoxPrototype();
    last->m_hash.SetProtoGC(p);
    last = p;
  }
  Flush();
  IvoxGC::GarbageCollection(false);
  EXPECT_TRUE(last->getGCMark());
  EXPECT_TRUE(Sweeps().empty());
  // The test's own reference to head remains, yet the whole chain is swept once the root flag is
  // off.
  head->setGCRoot(0);
  IvoxGC::GarbageCollection(false);
  EXPECT_EQ(Sweeps(), std::vector<std::string>{"DebugPrint Ivox-GC---------------------- Sweeping of " +
                                               std::to_string(kLength) + " objects"});
  EXPECT_EQ(host->LiveBlocks(), baseBlocks);
}

// A deletion in the sweep lets go of a value the sweep deletes too: the
// release must neither queue nor free it a second time.
TEST_F(IvoxCollector, TheSweepNeverVisitsAValueAnEarlierDeletionReleased) {
  for (int order = 0; order < 2; ++order) {
    IvoxObject* held = new IvoxObject();
    IvoxCIH* h = new IvoxCIH(IvoxVFT_CharacterShapeInst, 1);
    h->setGCRoot(0);
    // In round 1 the two values own each other, held through a member and h through its native
    // instance; in round 0 only h owns held.
    if (order) held->m_hash.Set(KivStringC("handle"), h);
    h->m_pInstance = new HoldingInst(held);
    Flush();
    IvoxGC::GarbageCollection(false);
    EXPECT_EQ(IvoxGC::CountValues(), baseValues) << order;
    EXPECT_EQ(gpValuesToRelease->Count(), 0);
  }
  EXPECT_EQ(host->LiveBlocks(), baseBlocks);
}

TEST_F(IvoxCollector, TraceObjectsKeepTheirValuesAlive) {
  // Static because the callbacks are plain function pointers: a lambda without captures can still
  // name a static local.
  static IvoxObject* traced;
  traced = new IvoxObject();
  traced->AddRef();
  IvoxGC::RegisterTraceObject(
      nullptr, [](void*) { return 2; }, [](void*, int i) -> IvoxValue* { return i == 1 ? traced : nullptr; });
  IvoxGC::GarbageCollection(false);
  EXPECT_TRUE(Sweeps().empty());
  EXPECT_EQ(IvoxGC::GetAsGCPointer(traced), traced);
  EXPECT_EQ(IvoxGC::GetAsGCPointer(gpUndefinedValue), nullptr);
  EXPECT_EQ(IvoxGC::IsValueGarbageCollected(nullptr), 0);
  // Registrations past 16 are refused.
  for (int i = IvoxGC::sNextTraceObject; i < IvoxGC::kMaxTraceObjects + 1; ++i)
    IvoxGC::RegisterTraceObject(nullptr, [](void*) { return 0; }, [](void*, int) -> IvoxValue* { return nullptr; });
  // The loop makes one call too many: with k places taken it runs from k to the maximum, so the
  // last call is the one refused and reported.
  EXPECT_EQ(IvoxGC::sNextTraceObject, IvoxGC::kMaxTraceObjects);
  EXPECT_EQ(host->Calls("DebugPrint trace object refused").size(), 1u);
  traced->Release();
  Flush();
}

TEST_F(IvoxCollector, RemovingAValueTwiceLeavesTheListAlone) {
  IvoxObject* a = new IvoxObject();
  IvoxObject* b = new IvoxObject();
  // New values go to the front of the list, so b comes before a.
  EXPECT_EQ(IvoxGC::sFirstIvoxValue, b);
  EXPECT_EQ(IvoxGC::GetNextGCIvoxValue(b), a);
  IvoxGC::RemoveGCIvoxValue(a);
  IvoxGC::RemoveGCIvoxValue(a);
  EXPECT_EQ(IvoxGC::CountValues(), baseValues + 1);
  // Listed again before the flush, so that both deletions start from a linked value and the count
  // returns to the base.
  IvoxGC::AddGCIvoxValue(a);
  Flush();
  EXPECT_EQ(IvoxGC::CountValues(), baseValues);
}
}  // namespace
