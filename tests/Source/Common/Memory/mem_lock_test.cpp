// The heap lock: one holder at a time, recursive per thread, and under the
// virtual clock a waiting thread of higher priority takes the heap at the
// release, as with a contended mutex.
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "mem_fixture.h"
#include "platform/interrupt.h"
#include "platform/os.h"

namespace {

constexpr u32 kId = 5;

class MemLockTest : public MemTest {
 protected:
  void TearDown() override {
    MemTest::TearDown();
    PlatReset();
  }
};

TEST_F(MemLockTest, ThreadsShareAHeapWithoutHandingOutABlockTwice) {
  Make(kId, kHeapBase, 4u << 20);
  constexpr int kThreads = 4, kRounds = 4000, kSlots = 16;
  std::atomic<int> failed{0}, overwritten{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failed, &overwritten] {
      const u8 mark = u8(t + 1);
      u32 seed = 77u + u32(t);
      u8* live[kSlots] = {};
      u32 size[kSlots] = {};
      auto drop = [&](int k) {
        for (u32 i = 0; i < size[k]; ++i)
          if (live[k][i] != mark) {
            ++overwritten;
            break;
          }
        MemFree(live[k]);
        live[k] = nullptr;
      };
      for (int r = 0; r < kRounds; ++r) {
        seed = seed * 1664525u + 1013904223u;
        int k = int(seed >> 28);
        if (live[k]) {
          drop(k);
          continue;
        }
        size[k] = 16 + (seed >> 8) % 2000;
        live[k] = static_cast<u8*>(MemHAllocMem(kId, size[k], 0, 0));
        if (!live[k]) {
          ++failed;
          continue;
        }
        std::memset(live[k], mark, size[k]);
      }
      for (int k = 0; k < kSlots; ++k)
        if (live[k]) drop(k);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(overwritten.load(), 0);
  MemHeapT* h = _FindHeapById(kId);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->uUsedCountCur, 0u);
  EXPECT_EQ(h->uFreeCountCur, 1u);  // every block merged back
}

TEST_F(MemLockTest, HeldTwiceTheHeapIsFreeForOthersOnlyAfterBothReleases) {
  using namespace std::chrono_literals;
  Make(kId, kHeapBase, 1u << 20);
  std::optional<MemLock> outer, inner;
  outer.emplace();
  inner.emplace();
  // The holder itself goes on using the heap.
  void* own = MemHAllocMem(kId, 64, 0, 0);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(MemFree(own), 0u);
  std::atomic<bool> done{false};
  std::thread other([&done] {
    MemFree(MemHAllocMem(kId, 64, 0, 0));
    done = true;
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(done.load());
  inner.reset();
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(done.load());
  outer.reset();
  other.join();
  EXPECT_TRUE(done.load());
}

// While a process has one thread the lock is taken with plain stores. A
// thread started while the heap is so held must still wait for the release:
// run in a fresh process (the other tests here leave threads behind).
TEST_F(MemLockTest, AThreadStartedWhileTheOnlyThreadHoldsTheHeapWaitsForIt) {
  using namespace std::chrono_literals;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Make(kId, kHeapBase, 1u << 20);
        std::optional<MemLock> held;
        held.emplace();
        std::atomic<bool> done{false};
        std::thread other([&done] {
          MemFree(MemHAllocMem(kId, 64, 0, 0));
          done = true;
        });
        std::this_thread::sleep_for(30ms);
        const bool waited = !done.load();
        held.reset();
        other.join();
        std::exit(waited && done.load() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

std::vector<int>* g_order = nullptr;

void* HeapWorker(void*) {
  void* p = MemHAllocMem(kId, 64, 0, 0);
  g_order->push_back(p ? 1 : -1);
  MemFree(p);
  return nullptr;
}

TEST_F(MemLockTest, UnderTheVirtualClockAWaiterTakesTheHeapAtTheRelease) {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  Make(kId, kHeapBase, 1u << 20);
  std::vector<int> order;
  g_order = &order;
  OSSetThreadPriority(OSGetCurrentThread(), 16);
  std::optional<MemLock> held;
  held.emplace();
  OSThread* worker = OSCreateThread(HeapWorker, nullptr, 8192, 10);
  OSResumeThread(worker);  // higher priority: runs now and waits for the heap
  order.push_back(0);
  held.reset();  // the worker takes the heap at once
  order.push_back(2);
  OSJoinThread(worker, nullptr);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  g_order = nullptr;
}

}  // namespace
