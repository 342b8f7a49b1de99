// The temp event ring: its wrap, its refusals and a long random comparison
// with a plain queue.
#include <deque>
#include <random>

#include "replay_fixture.h"

namespace {

class ReplayQueueTest : public ReplayTest {
 protected:
  // Replaces the base set-up with a bare reset and a ring of 1792 bytes, room for 28 records of
  // 64.
  void SetUp() override {
    AbsentResetAll();
    _RM_uActualTicks = 0;
    RQInitReplayEventQueue(1792);
  }
  void TearDown() override { RQKillReplayEventQueue(); }
  // The first four payload bytes carry the sequence number, which readers use to tell which
  // records survived. The rest is filled with its low byte, so that damaged contents show up in a
  // comparison.
  static std::vector<u8> Record(u16 payloadBytes, u32 seq) {
    std::vector<u8> payload(payloadBytes, u8(seq));
    if (payloadBytes >= 4) std::memcpy(payload.data(), &seq, 4);
    return ReplayBuildRecord(EQ_Collision, payload.data(), payloadBytes, 0);
  }
};

TEST_F(ReplayQueueTest, TwentyEighthCollisionWrapsAndRemovesTwo) {
  for (u32 i = 0; i < 27; ++i) ASSERT_TRUE(RQEnqueueEventToReplayQueue(Ev(Record(48, i))));
  EXPECT_EQ(_RQ_pReplayTempQueue->uWrite, 27u * 64u);
  EXPECT_EQ(_RQ_pReplayTempQueue->uWrapped, 0u);
  // 27 records end at 1728. The next goes to offset 0 over record 0, and record 1 is given up too,
  // so reading resumes at 128 while writing stands at 64. uWrapEnd keeps 1728 as the end of the
  // older data.
  ASSERT_TRUE(RQEnqueueEventToReplayQueue(Ev(Record(48, 27))));
  EXPECT_EQ(_RQ_pReplayTempQueue->uWrapped, 1u);
  EXPECT_EQ(_RQ_pReplayTempQueue->uRead, 128u);
  EXPECT_EQ(_RQ_pReplayTempQueue->uWrite, 64u);
  EXPECT_EQ(_RQ_pReplayTempQueue->uWrapEnd, 27u * 64u);
  u32 expect = 2;
  while (const _VeltraEvent_t* e = RQGetReplayEvent()) {
    u32 seq;
    std::memcpy(&seq, EQPayload(e), 4);
    EXPECT_EQ(seq, expect++);
  }
  EXPECT_EQ(expect, 28u);
}

TEST_F(ReplayQueueTest, RecordLargerThanTheRingIsRefused) {
  ASSERT_TRUE(RQEnqueueEventToReplayQueue(Ev(Record(48, 1))));
  // The 16-byte header counts too: 1792 + 16 is over the ring, while 1776 + 16 fills it exactly
  // and pushes out the record already there.
  EXPECT_FALSE(RQEnqueueEventToReplayQueue(Ev(Record(1792, 2))));
  EXPECT_TRUE(RQEnqueueEventToReplayQueue(Ev(Record(1776, 3))));  // exactly the ring
  const _VeltraEvent_t* e = RQGetReplayEvent();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->payloadBytes, 1776u);
  EXPECT_EQ(RQGetReplayEvent(), nullptr);
  // TearDown kills the queue again, so RQKillReplayEventQueue must accept a ring that is already
  // gone.
  RQKillReplayEventQueue();
  EXPECT_FALSE(RQEnqueueEventToReplayQueue(Ev(Record(4, 1))));
  EXPECT_EQ(RQGetReplayEvent(), nullptr);
}

// Over long random streams of sizes and reads the ring behaves as a plain
// queue whose oldest records give way: records come out whole, in order,
// only the oldest are ever dropped, only when a record is added, and never
// the newest; the live bytes stay within the ring.
TEST_F(ReplayQueueTest, RingEqualsAPlainQueue) {
  for (u32 seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    RQInitReplayEventQueue(seed % 2 ? 1792 : 1000);
    const u32 cap = _RQ_pReplayTempQueue->uCapacity;
    std::mt19937 rng(seed);
    std::deque<std::pair<u32, std::vector<u8>>> model;
    u32 seq = 0, dropped = 0;
    bool addedSinceRead = false;
    for (int op = 0; op < 60000; ++op) {
      const u32 roll = rng() % 100;
      if (roll < 60) {
        const u32 maxPayload = rng() % 10 == 0 ? 900 : 60;
        // The largest payload is 903 bytes, which with its header fits even the ring of 1000, so
        // no addition may be refused.
        const u16 bytes = u16(4 + rng() % maxPayload);
        std::vector<u8> rec = Record(bytes, seq);
        ASSERT_TRUE(RQEnqueueEventToReplayQueue(Ev(rec)));
        model.emplace_back(seq++, rec);
        addedSinceRead = true;
        const RQReplayQueue_t& q = *_RQ_pReplayTempQueue;
        // Once wrapped, the live data is the tail from uRead to uWrapEnd plus the head up to
        // uWrite. After the 28 collisions above that is 1728 - 128 + 64 = 1664.
        const u32 live = q.uWrapped ? q.uWrapEnd - q.uRead + q.uWrite : q.uWrite - q.uRead;
        ASSERT_LE(live, cap);
        ASSERT_LE(q.uWrite, cap);
      } else {
        const _VeltraEvent_t* e = RQGetReplayEvent();
        if (!e) {
          ASSERT_TRUE(model.empty()) << "the newest record was lost";
          dropped += u32(model.size());
          model.clear();
          continue;
        }
        u32 got;
        std::memcpy(&got, EQPayload(e), 4);
        // The ring drops records silently. Every older number still in the model was therefore
        // dropped, and is counted here.
        while (!model.empty() && model.front().first < got) {
          ASSERT_TRUE(addedSinceRead) << "a record vanished without an addition";
          model.pop_front();
          ++dropped;
        }
        ASSERT_FALSE(model.empty());
        ASSERT_EQ(model.front().first, got);
        const std::vector<u8>& want = model.front().second;
        ASSERT_EQ(std::memcmp(e, want.data(), EQ_HEADER_BYTES + e->payloadBytes), 0);
        model.pop_front();
        addedSinceRead = false;
      }
    }
    // Some drops prove that the stream overfilled the ring; fewer than half prove that it does not
    // discard more than it must.
    EXPECT_GT(dropped, 0u);
    EXPECT_LT(dropped, seq / 2);
  }
}

}  // namespace
