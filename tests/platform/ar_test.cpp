/*
 * Exercises the queue that copies between main memory and auxiliary RAM: both directions,
 * priority, removal and a range past the end. Requests carry one completion callback, which adds
 * its argument to a shared list and wakes the waiters; a test posts, blocks until the list is long
 * enough and the queue is empty, then reads the order from the list. The fixture empties list and
 * queue first, so that no test sees an earlier one's completions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ar.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"

namespace {

std::vector<uintptr_t>& Done() {
  static std::vector<uintptr_t> done;
  return done;
}
void Record(uintptr_t r) {
  Done().push_back(r);
  PlatNotifyWaiters();
}

// Completions are interrupts: the virtual clock makes their order a function
// of the test alone, and the test waits for them like a game thread would.
class AuxQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatReset();
    PlatSetClockMode(PlatClockMode::Virtual);
    ARInit(nullptr, 0);
    ARQInit();
    Done().clear();
  }
  void TearDown() override {
    ARQInit();
    PlatReset();
  }
  // `want` is static because the captureless lambda, passed with a null context, can reach only
  // static storage.
  static void WaitFor(size_t completions) {
    static size_t want;
    want = completions;
    PlatBlockUntil([](void*) { return Done().size() >= want && ARQPending() == 0; }, nullptr);
  }
};

TEST_F(AuxQueue, CopiesBothWaysAndCompletes) {
  EXPECT_EQ(ARGetBaseAddress(), AR_SYSTEM_RESERVED);
  EXPECT_EQ(ARGetSize(), plat::kAuxRamSize);
  u8 src[32], dst[32] = {};
  for (int i = 0; i < 32; ++i) src[i] = u8(i + 1);
  ARQRequest up{}, down{};
  ARQPostRequest(&up, 1, ARQ_TYPE_MRAM_TO_ARAM, ARQ_PRIORITY_LOW, reinterpret_cast<uintptr_t>(src), 0x10000, 32,
                 Record);
  ARQPostRequest(&down, 1, ARQ_TYPE_ARAM_TO_MRAM, ARQ_PRIORITY_LOW, 0x10000, reinterpret_cast<uintptr_t>(dst), 32,
                 Record);
  WaitFor(2);
  EXPECT_EQ(ARQPending(), 0u);
  EXPECT_EQ(std::memcmp(src, dst, 32), 0);
  ASSERT_EQ(Done().size(), 2u);
  EXPECT_EQ(Done()[0], reinterpret_cast<uintptr_t>(&up));
}

TEST_F(AuxQueue, HighPriorityGoesFirstAndRemovalDropsRequests) {
  u8 data[16] = {};
  ARQRequest low1{}, low2{}, high{}, other{};
  // While the queue is held nothing runs, so the order of completion depends on priority and not
  // on when each post was made.
  ARQSetHold(true);
  auto post = [&](ARQRequest& r, u32 owner, u32 prio) {
    ARQPostRequest(&r, owner, ARQ_TYPE_MRAM_TO_ARAM, prio, reinterpret_cast<uintptr_t>(data), 0x20000, 16, Record);
  };
  post(low1, 1, ARQ_PRIORITY_LOW);
  post(low2, 1, ARQ_PRIORITY_LOW);
  post(high, 1, ARQ_PRIORITY_HIGH);
  post(other, 2, ARQ_PRIORITY_LOW);
  post(low1, 1, ARQ_PRIORITY_LOW);  // already queued: no second post
  EXPECT_EQ(ARQPending(), 4u);
  EXPECT_TRUE(ARQRemoveRequest(&low2));
  EXPECT_FALSE(ARQRemoveRequest(&low2));
  ARQSetHold(false);
  // Four were queued and low2 was removed, which leaves three.
  WaitFor(3);
  ASSERT_EQ(Done().size(), 3u);
  EXPECT_EQ(Done()[0], reinterpret_cast<uintptr_t>(&high));
  EXPECT_EQ(Done()[1], reinterpret_cast<uintptr_t>(&low1));
  EXPECT_EQ(Done()[2], reinterpret_cast<uintptr_t>(&other));

  Done().clear();
  ARQSetHold(true);
  post(low1, 1, ARQ_PRIORITY_LOW);
  post(other, 2, ARQ_PRIORITY_LOW);
  post(high, 1, ARQ_PRIORITY_HIGH);
  // Removal by owner ignores priority: low1 and high both go, and only owner 2's request remains.
  ARQRemoveOwnerRequest(1);
  EXPECT_EQ(ARQPending(), 1u);
  ARQSetHold(false);
  WaitFor(1);
  ASSERT_EQ(Done().size(), 1u);
  EXPECT_EQ(Done()[0], reinterpret_cast<uintptr_t>(&other));
}

TEST_F(AuxQueue, TransferOutsideAuxRamIsSkippedButCompletes) {
  u8 data[16] = {};
  ARQRequest r{};
  // Starts 8 bytes before the end and is 16 long, so half lies outside. The callback must still
  // come, or a waiting thread would never wake.
  ARQPostRequest(&r, 1, ARQ_TYPE_MRAM_TO_ARAM, ARQ_PRIORITY_LOW, reinterpret_cast<uintptr_t>(data),
                 plat::kAuxRamSize - 8, 16, Record);
  WaitFor(1);
  EXPECT_EQ(Done().size(), 1u);
}

}  // namespace
