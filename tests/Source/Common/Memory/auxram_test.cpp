/*
 * Checks that data survives the trip to auxiliary RAM and back, and that the count of running
 * transfers returns to its starting value. The completion callback lowers that count, so it must
 * act once per transfer even when a slow transfer is posted again.
 */
#include <thread>

#include "Source/Common/Memory/mem_fixture.h"
#include "Source/NGC/AuxRam/auxram_local.h"
#include "platform/ar.h"

namespace {

class AuxRam : public MemTest {};

TEST_F(AuxRam, UploadAndDownloadRoundTripThroughTheExternalHeap) {
  const u32 first = AuxRamInit();
  EXPECT_EQ(first, AR_SYSTEM_RESERVED);
  Make(1, kHeapBase, 0x40000, 128);
  const u32 base = first + 256;
  ASSERT_EQ(MemInitExternHeap(4, 1, base, 0xA84000 - base, 128, 32), 0u);
  u32 aram = MemAddrOf(MemHAllocMem(4, 5000, 0, 0));
  ASSERT_EQ(aram, base);
  std::vector<u8> out(5000), in(5000, 0);
  for (size_t i = 0; i < out.size(); ++i) out[i] = u8(i * 7 + 3);
  AuxRamUpload(aram, out.data(), u32(out.size()));
  AuxRamDownload(in.data(), aram, u32(in.size()));
  EXPECT_EQ(in, out);
  EXPECT_EQ(_AuxRam_DMACount.load(), 0);
}

// A transfer that is slow to complete is posted again; when it finally
// completes, the counter must drop once only.
TEST_F(AuxRam, RepostedTransferCountsOnce) {
  AuxRamInit();
  const s64 savedRetry = _AuxRam_RetryTicks;
  // With no wait between retries, the held transfer is reposted at once.
  _AuxRam_RetryTicks = 0;
  const u32 reposts = _AuxRam_Reposts.load();
  std::vector<u8> out(64, 0x42);
  ARQSetHold(true);
  // The upload waits for completion, so it needs its own thread while this one holds the queue.
  std::thread uploader([&] { AuxRamUpload(0x8000, out.data(), u32(out.size())); });
  while (_AuxRam_Reposts.load() < reposts + 3) std::this_thread::yield();
  EXPECT_LE(ARQPending(), 1u);
  ARQSetHold(false);
  uploader.join();
  // The retry time is a global shared with other tests.
  _AuxRam_RetryTicks = savedRetry;
  EXPECT_EQ(_AuxRam_DMACount.load(), 0);
  EXPECT_EQ(ARQPending(), 0u);
  EXPECT_EQ(plat::AuxRamBuffer()[0x8000 + 63], 0x42);
}

TEST(AuxRamCallback, ASecondCompletionOfOneTransferIsIgnored) {
  // Mirrors a transfer record: the request first, then the flag the first completion clears.
  struct {
    ARQRequest req{};
    std::atomic<bool> owed{true};
  } x;
  const s32 before = _AuxRam_DMACount.fetch_add(1);
  AuxRamARQCallback(reinterpret_cast<uintptr_t>(&x));
  AuxRamARQCallback(reinterpret_cast<uintptr_t>(&x));
  EXPECT_EQ(_AuxRam_DMACount.load(), before);
}

}  // namespace
