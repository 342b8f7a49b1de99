// Race event queue: posting order, handlers that post, overflow until the
// next dispatch, exact fits, delayed events, restarts, space given back by
// delayed events and zero-filled records.
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/race/eventobserver.h"
#include "game/race/eventqueue_local.h"
#include "game/race/racemanager.h"
#include "game/race/racestate.h"
#include "race_fixture.h"
#include "game/audio/nsound.h"

namespace {

// Copies the fields out of the event record, because the queue goes back to the start of its
// buffer after a dispatch and later posts overwrite the records there.
struct Seen {
  u16 type;
  u8 first;  // first payload byte
  u32 dueTick;
};
std::vector<Seen> g_seen;
// Posts this type once from the handler of the first event seen, if set.
int g_postFromHandler = -1;

// Stands in for the handler table and logs each dispatched event. An event without payload is
// logged with first byte 0, so no byte past its header is read.
void Record(_VeltraEvent_t* e) {
  g_seen.push_back({e->type, e->payloadBytes ? EQPayload(e)[0] : u8(0), e->dueTick});
  if (g_postFromHandler >= 0) {
    const u8 payload[4] = {99, 0, 0, 0};
    const int type = g_postFromHandler;
    // Cleared before the post, since the posted event comes back through this handler in the same
    // pass. If it stayed set, each handled event would post another and the pass would not end.
    g_postFromHandler = -1;
    EQEnqueueEvent(4, u16(type), payload, 0);
  }
}

class EventQueue : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    // Due ticks count from this clock: an immediate post gets dueTick 100, a post with delay 5
    // gets 105.
    _RM_uActualTicks = 100;
    EQInitEventQueueSystem();
    EQSetDispatchFunc(Record);
    g_seen.clear();
    g_postFromHandler = -1;
  }
  void TearDown() override {
    EQSetDispatchFunc(nullptr);
    EQKillEventQueueSystem();
  }
  // Posts a payload that is zero but for its first byte, the tag by which tests recognise the
  // event. With no bytes the vector is empty, hence the check before payload[0].
  static u32 Post(u16 type, u8 first, u16 bytes = 4, u16 delay = 0) {
    std::vector<u8> payload(bytes, 0);
    if (bytes) payload[0] = first;
    return EQEnqueueEvent(bytes, type, payload.data(), delay);
  }
  static EventQueueC* Q() { return EventQueueC::Instance(); }
  static std::vector<u16> Types() {
    std::vector<u16> t;
    for (const Seen& s : g_seen) t.push_back(s.type);
    return t;
  }
};

// The three payload sizes differ, so the pass has to step by each record's own length. The
// handler's post is made during the first event but lands behind the records already queued, so
// EQ_Passing comes last.
TEST_F(EventQueue, EventsAreHandledInPostingOrderAndHandlerPostsJoinTheSamePass) {
  ASSERT_EQ(Post(EQ_Flag, 1, 20), EQ_OK);
  ASSERT_EQ(Post(EQ_Collision, 2, 48), EQ_OK);
  ASSERT_EQ(Post(EQ_PitNow, 3, 2), EQ_OK);
  EXPECT_TRUE(g_seen.empty());  // nothing before the dispatch
  g_postFromHandler = EQ_Passing;
  EQProcessEvents();
  EXPECT_EQ(Types(), (std::vector<u16>{EQ_Flag, EQ_Collision, EQ_PitNow, EQ_Passing}));
  EXPECT_EQ(g_seen.back().first, 99);
  EXPECT_EQ(Q()->WritePos(), Q()->Buffer());
  EXPECT_EQ(Q()->ReadPos(), Q()->Buffer());
}

TEST_F(EventQueue, TheRealHandlerTableReachesEachTypesHandler) {
  EQSetDispatchFunc(nullptr);
  Post(EQ_Flag, 0, 20);
  Post(EQ_Skid, 0, 4);
  Post(EQ_DriverControlChange, 0, 12);  // observers only
  Post(EQ_Scenario, 0, 8);              // does nothing
  AbsentClearJournal();
  // The speech's flag line, with the journal's length when it came.
  static u32 flagAt;
  // Marks that the speech call never came. The variable is static because a lambda passed as a
  // plain function pointer cannot capture locals.
  flagAt = 0xFFFFFFFFu;
  NSndSetTrace([](const char* call, const char*) {
    if (std::string(call) == "NSpeechPlayFlagEvent") flagAt = u32(JournalCalls().size());
  });
  EQProcessEvents();
  NSndSetTrace(nullptr);
  // A zero flag payload is a green flag: its handler speaks; the skid's
  // handler (built) leaves no journal line after it.
  ASSERT_NE(flagAt, 0xFFFFFFFFu);
  EXPECT_EQ(flagAt, u32(JournalCalls().size()));
  for (u32 t = 0; t < EQ_NUM_EVENT_TYPES; ++t) EXPECT_EQ(eventHandleTable[t].type, t);
}

TEST_F(EventQueue, OverflowDropsEveryPostUntilTheNextDispatchAndIsCounted) {
  u32 accepted = 0;
  while (Post(EQ_Collision, u8(accepted), 48) == EQ_OK) ++accepted;
  // A record is a 12-byte header plus payload, here 60 bytes. The buffer holds 200 records of 128
  // bytes, or 25600 bytes, so 426 fit and 40 bytes stay free, enough for either of the smaller
  // posts below.
  EXPECT_EQ(accepted, EQ_BUFFER_BYTES / 60);
  EXPECT_TRUE(Q()->Overflowed());
  // Smaller records would fit, but the frame's posts stay refused.
  EXPECT_EQ(Post(EQ_PitNow, 0, 2), EQ_NO_SPACE);
  EXPECT_EQ(Post(EQ_Flag, 0, 20, 5), EQ_NO_SPACE);
  // The post that ended the loop counts too, followed by the two smaller ones.
  EXPECT_EQ(EQGetNumDropped(), 3u);
  EQProcessEvents();
  ASSERT_EQ(g_seen.size(), accepted);
  // More than 256 records were posted, so the tag wraps and the index is cut to a byte in the same
  // way.
  for (u32 i = 0; i < accepted; ++i) EXPECT_EQ(g_seen[i].first, u8(i));
  EXPECT_FALSE(Q()->Overflowed());
  EXPECT_EQ(Post(EQ_PitNow, 7, 2), EQ_OK);
}

TEST_F(EventQueue, ARecordEndingExactlyAtTheDelayedFloorIsAcceptedWithoutAnEndMarker) {
  // 116 payload bytes make 128-byte records: 200 fill the buffer exactly.
  for (u32 i = 0; i < 200; ++i) ASSERT_EQ(Post(EQ_Flag, u8(i), 116), EQ_OK) << i;
  EXPECT_EQ(Q()->WritePos(), Q()->DelayedFloor());
  EXPECT_FALSE(Q()->Overflowed());
  // Even an empty payload needs its 12-byte header, and no byte is left.
  EXPECT_EQ(Post(EQ_PitNow, 0, 0), EQ_NO_SPACE);
  // With no end marker written, the pass has to stop at the delayed floor by itself; running past
  // it would show as a wrong count.
  EQProcessEvents();
  EXPECT_EQ(g_seen.size(), 200u);
}

TEST_F(EventQueue, ADelayedEventIsHandledInTheFirstFrameThatReachesItsTick) {
  struct Case {
    u16 delay;
    u32 frameClock;
    bool handled;
  };
  // The due tick is 100 plus the delay, and an event is handled once the clock is at or past it:
  // 105 is not reached at 104 but is at 105. A frame that jumps far past the tick, 250 for 101,
  // still handles the event.
  const Case cases[] = {{5, 104, false}, {5, 105, true}, {1, 100, false}, {1, 250, true}};
  for (const Case& c : cases) {
    g_seen.clear();
    _RM_uActualTicks = 100;
    ASSERT_EQ(Post(EQ_Flag, 1, 20, c.delay), EQ_OK);
    _RM_uActualTicks = c.frameClock;
    EQProcessEvents();
    EXPECT_EQ(g_seen.size(), c.handled ? 1u : 0u) << c.delay << " at " << c.frameClock;
    // Removes the event that was not yet due, or the next case would count it as well.
    EQFlushDelayedEvents();
  }
}

TEST_F(EventQueue, EqualDueTicksKeepTheirPostingOrderAndEarlierTicksGoFirst) {
  Post(EQ_Flag, 1, 20, 10);
  Post(EQ_Flag, 2, 20, 3);
  Post(EQ_Flag, 3, 20, 10);
  Post(EQ_Flag, 4, 20, 3);
  // Past all four due ticks, 110, 103, 110 and 103, so one pass handles them all and only the
  // ordering decides the result.
  _RM_uActualTicks = 200;
  EQProcessEvents();
  std::vector<u8> order;
  for (const Seen& s : g_seen) order.push_back(s.first);
  EXPECT_EQ(order, (std::vector<u8>{2, 4, 1, 3}));
}

TEST_F(EventQueue, NoDelayedEventSurvivesARestart) {
  Post(EQ_Flag, 1, 20, 30);
  Post(EQ_Flag, 2, 20, 60);
  RSRestart();
  EXPECT_EQ(EventListC::Instance()->NumHeld(), 0u);
  EXPECT_EQ(Q()->DelayedFloor(), Q()->Buffer() + Q()->Size());
  // Well past the due ticks 130 and 160, so an event that had survived the restart would be
  // handled here.
  _RM_uActualTicks = 1000;
  EQProcessEvents();
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(EventQueue, ADispatchedDelayedEventGivesItsSpaceBackWhileALongOneIsHeld) {
  ASSERT_EQ(Post(EQ_Flag, 0xA1, 20, 1000), EQ_OK);  // 32 bytes, held long
  ASSERT_EQ(Post(EQ_Collision, 0xB2, 48, 2), EQ_OK);  // 60 bytes
  ASSERT_EQ(Post(EQ_Scuff, 0xC3, 16, 500), EQ_OK);   // 28 bytes
  u8* end = Q()->Buffer() + Q()->Size();
  // Delayed records are taken from the buffer's end downwards: 32 + 60 + 28 = 120 bytes.
  EXPECT_EQ(Q()->DelayedFloor(), end - 120);
  _RM_uActualTicks = 102;
  EQProcessEvents();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].first, 0xB2);
  // Only the two held records still take space, and they kept their bytes.
  EXPECT_EQ(Q()->DelayedFloor(), end - 60);
  g_seen.clear();
  _RM_uActualTicks = 2000;
  EQProcessEvents();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].type, EQ_Scuff);
  EXPECT_EQ(g_seen[0].first, 0xC3);
  EXPECT_EQ(g_seen[1].type, EQ_Flag);
  EXPECT_EQ(g_seen[1].first, 0xA1);
  EXPECT_EQ(Q()->DelayedFloor(), end);
  // The whole buffer is the immediate area again.
  u32 accepted = 0;
  while (Post(EQ_Flag, 0, 116) == EQ_OK) ++accepted;
  EXPECT_EQ(accepted, 200u);
}

class CountingObserver : public CEventObserver {
 public:
  explicit CountingObserver(EQEventType_e* list, u32 n) : CEventObserver(list, n) {}
  void Notify(_VeltraEvent_t*) override { ++count; }
  int count = 0;
};

TEST_F(EventQueue, AnEleventhDelayedEventIsRefusedWithoutTakingSpaceOrBeingObserved) {
  EQEventType_e types[] = {EQ_Flag};
  CountingObserver observer(types, 1);
  ASSERT_EQ(EQObserverRegister(&observer, 2), 0u);
  // Ticks 110 and up fill every list node. No dispatch runs in this test, so the observer's count
  // shows that observers are told when an event is posted, not when it is handled.
  for (u32 i = 0; i < EQ_NUM_LIST_NODES; ++i) ASSERT_EQ(Post(EQ_Flag, u8(i), 20, u16(10 + i)), EQ_OK);
  u8* floor = Q()->DelayedFloor();
  // Due at 105, before all the held events, yet it does not push one of them out.
  EXPECT_EQ(Post(EQ_Flag, 77, 20, 5), EQ_NO_LIST_NODE);
  EXPECT_EQ(Q()->DelayedFloor(), floor);
  EXPECT_EQ(observer.count, int(EQ_NUM_LIST_NODES));
  EXPECT_EQ(EQGetNumDropped(), 1u);
  // An immediate event still goes through.
  EXPECT_EQ(Post(EQ_Flag, 78, 20), EQ_OK);
  // The queue was given a pointer to this local, so it is withdrawn while the object still exists.
  EQObserverUnRegister(&observer);
}

TEST_F(EventQueue, RecordsAreZeroFilledPastTheirPayload) {
  // Leave 0xAA bytes in the buffer, then post a 2-byte payload over them.
  std::vector<u8> junk(48, 0xAA);
  EQEnqueueEvent(48, EQ_Collision, junk.data(), 0);
  EQProcessEvents();
  const u16 pit = 0x0102;
  ASSERT_EQ(EQEnqueueEvent(2, EQ_PitNow, &pit, 0), EQ_OK);
  // The dispatch put the write position back at the start, so this record lies over the 0xAA
  // bytes. Its 2 payload bytes take 4 in the buffer, and the spare two would still read 0xAA if
  // they were not cleared.
  const auto* rec = reinterpret_cast<const _VeltraEvent_t*>(Q()->Buffer());
  EXPECT_EQ(rec->type, EQ_PitNow);
  EXPECT_EQ(rec->payloadBytes, 2);
  EXPECT_EQ(rec->dueTick, 100u);
  EXPECT_EQ(rec->source, -1);
  EXPECT_EQ(EQPayload(rec)[2], 0);
  EXPECT_EQ(EQPayload(rec)[3], 0);
  // The end marker follows the 16-byte record.
  u32 marker;
  std::memcpy(&marker, Q()->Buffer() + 16, 4);
  EXPECT_EQ(marker, EQ_END_MARKER);
  // Payload records of the queue start zeroed.
  RaceEventScuff_T scuff;
  RaceEventDriverControlChange_T change;
  const u8 zero[16] = {};
  // Compares the raw bytes, so padding has to be zero as well. The zero array must be at least as
  // large as either record.
  EXPECT_EQ(std::memcmp(&scuff, zero, sizeof scuff), 0);
  EXPECT_EQ(std::memcmp(&change, zero, sizeof change), 0);
}

TEST_F(EventQueue, BadTypesAndADownQueueRefuseQuietly) {
  EXPECT_EQ(Post(EQ_NUM_EVENT_TYPES, 0), EQ_NO_SPACE);
  EXPECT_EQ(Post(0xFFFF, 0), EQ_NO_SPACE);
  EQKillEventQueueSystem();
  EXPECT_EQ(Post(EQ_Flag, 0, 20), EQ_NO_SPACE);
  EQProcessEvents();
  EQFlushDelayedEvents();
  EXPECT_TRUE(g_seen.empty());
  // Started again so that TearDown shuts down a running queue.
  EQInitEventQueueSystem();
}

TEST_F(EventQueue, ACarInAPayloadIsItsConsoleAddressAndAnythingElseIsNone) {
  void* low = MemAllocMem(64, 0, 0);
  ASSERT_NE(low, nullptr);
  auto* car = static_cast<Car_t*>(low);
  const u32 slot = EQCarToSlot(car);
  EXPECT_EQ(slot, plat::MemMapAddr(low));
  EXPECT_EQ(EQCarFromSlot(slot), car);
  // A variable on the host's stack lies outside the console's memory and so has no console address
  // to store.
  int host = 0;
  EXPECT_EQ(EQCarToSlot(reinterpret_cast<Car_t*>(&host)), 0u);
  EXPECT_EQ(EQCarToSlot(nullptr), 0u);
  EXPECT_EQ(EQCarFromSlot(0), nullptr);
  EXPECT_EQ(EQCarFromSlot(0x1234), nullptr);
  MemFree(low);
}

}  // namespace
