// Library heap, memory copy and the auxiliary-RAM pool.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Source/Common/sndlib/sndlib_local.h"

namespace {

alignas(16) u8 g_block[4096];

class SndHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(g_block, 0, sizeof g_block);
    SNDMEMI_init(g_block, sizeof g_block);
  }
  void TearDown() override { SNDMEMI_restore(); }
};

TEST_F(SndHeap, BlocksAreRoundedAlignedAndFreedBlocksReused) {
  u8* a = static_cast<u8*>(SNDMEMI_allocz(1));
  u8* b = static_cast<u8*>(SNDMEMI_allocz(100));
  u8* c = static_cast<u8*>(SNDMEMI_allocz(16));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(b - a, 16);  // 1 byte takes 16
  EXPECT_EQ(c - b, 112);
  u8* zero = static_cast<u8*>(SNDMEMI_allocz(0));
  EXPECT_NE(zero, nullptr);  // a record without space
  SNDMEMI_free(zero);
  SNDMEMI_free(b);
  EXPECT_EQ(SNDMEMI_allocz(90), b);  // fits the freed middle block
  SNDMEMI_free(b);
  u8* big = static_cast<u8*>(SNDMEMI_allocz(200));
  EXPECT_EQ(big, c + 16);  // larger: after the last block
  SNDMEMI_free(a);
  SNDMEMI_free(a);  // twice: harmless
  EXPECT_EQ(SNDMEMI_allocz(16), a);
}

TEST_F(SndHeap, AnEmptyBlockHasAnAddressOfItsOwn) {
  u8* zero = static_cast<u8*>(SNDMEMI_allocz(0));
  u8* next = static_cast<u8*>(SNDMEMI_allocz(16));
  ASSERT_TRUE(zero && next);
  EXPECT_EQ(next - zero, 16);  // freeing one can never be taken for the other
  SNDMEMI_free(zero);
  EXPECT_EQ(SNDMEMI_allocz(16), zero);
}

TEST_F(SndHeap, AFullHeapGivesNullAndThePeakNeverFalls) {
  std::vector<void*> blocks;
  s32 peak = SNDMEM_gethighwater();
  while (void* p = SNDMEMI_allocz(100)) {
    blocks.push_back(p);
    const s32 now = SNDMEM_gethighwater();
    EXPECT_GE(now, peak);
    peak = now;
  }
  EXPECT_GT(blocks.size(), 20u);
  EXPECT_GT(peak, 90);
  for (void* p : blocks) SNDMEMI_free(p);
  EXPECT_EQ(SNDMEM_gethighwater(), peak);
  // Blocks never reach the records at the top, however the heap is used.
  std::mt19937 rng(7);
  std::vector<u8*> live;
  for (int i = 0; i < 2000; ++i) {
    if (live.empty() || rng() % 3) {
      const s32 size = s32(rng() % 200);
      if (u8* p = static_cast<u8*>(SNDMEMI_allocz(size))) {
        std::memset(p, 0xAB, size_t(size));
        live.push_back(p);
      }
    } else {
      const size_t k = rng() % live.size();
      SNDMEMI_free(live[k]);
      live.erase(live.begin() + long(k));
    }
  }
  for (u8* p : live) SNDMEMI_free(p);
  EXPECT_NE(SNDMEMI_allocz(3000), nullptr) << "seed 7";
}

TEST(SndMemCpy, CopiesEveryAlignmentAndLength) {
  u8 src[80], dst[80];
  for (int i = 0; i < 80; ++i) src[i] = u8(i * 7 + 1);
  for (int so = 0; so < 4; ++so)
    for (int d0 = 0; d0 < 4; ++d0)
      for (int len = 0; len < 40; ++len) {
        std::memset(dst, 0, sizeof dst);
        Snd::Util::MemCpy(dst + d0, src + so, len);
        ASSERT_EQ(std::memcmp(dst + d0, src + so, size_t(len)), 0) << so << " " << d0 << " " << len;
        ASSERT_EQ(dst[d0 + len], 0);
        if (d0) {
          ASSERT_EQ(dst[d0 - 1], 0);
        }
      }
}

// ---- aux-RAM pool -------------------------------------------------------------------

class SndAram : public SndHeap {
 protected:
  void SetUp() override {
    SndHeap::SetUp();
    ASSERT_EQ(SNDARAM_init(4), 0);
  }
  void TearDown() override {
    SNDARAM_restore();
    SndHeap::TearDown();
  }
};

TEST_F(SndAram, BlocksStartLowInTheWindowAndNeverAtZero) {
  SNDARAM_setpool(0, 0x400000);
  EXPECT_EQ(SNDARAM_alloc(1), 32u);
  EXPECT_EQ(SNDARAM_alloc(33), 64u);
  EXPECT_EQ(SNDARAM_alloc(32), 128u);
  SNDARAM_free(64);
  SNDARAM_free(12345 * 32);  // never handed out: nothing changes
  EXPECT_EQ(SNDARAM_alloc(40), 64u);
  EXPECT_EQ(SNDARAM_alloc(32), 160u);
  EXPECT_EQ(SNDARAM_alloc(32), 0u);  // the table is full, the window is not
}

TEST_F(SndAram, AWindowLeavesOtherRegionsAlone) {
  SNDARAM_setpool(0x80000, 0x1000);
  EXPECT_EQ(SNDARAM_alloc(64), 0x80000u);
  SNDARAM_setpool(0x100000, 0x100000);
  EXPECT_EQ(SNDARAM_alloc(64), 0x100000u);
  EXPECT_EQ(SNDARAM_alloc(0x100000), 0u);  // past the window end
  SNDARAM_setpool(0x80000, 0x1000);
  EXPECT_EQ(SNDARAM_alloc(64), 0x80040u);
}

}  // namespace
