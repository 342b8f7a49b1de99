// Under AddressSanitizer the heaps poison what they do not hand out: a write
// one byte past a block is reported where it happens, while the heap's own
// work (carving, merging, fills, debug records, checks) reports nothing.
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELTRA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELTRA_TEST_ASAN 1
#endif
#endif

#if defined(VELTRA_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr u32 kId = 1;
constexpr u32 kSize = 0x40000;

class Poison : public MemTest {
 protected:
  void SetUp() override {
    MemTest::SetUp();
    _MemSetPoisoning(true);
  }
};

// Writes every byte of a block, then reads them back.
void Use(void* p, u32 n, u8 v) {
  std::memset(p, v, n);
  const u8* b = static_cast<const u8*>(p);
  for (u32 i = 0; i < n; ++i) ASSERT_EQ(b[i], v);
}

TEST_F(Poison, TheHeapsOwnWorkReportsNothing) {
  // Fill, debug records, consistency checks and the sentinel walk all read
  // and write what is poisoned; with each setting the usual work runs clean.
  for (u32 options : {0u, 1u | 2u | 4u | 8u}) {
    SCOPED_TRACE(options);
    MemDebugSetup(options, CapturePrint);
    Make(kId, kHeapBase, kSize);
    const u32 whole = MemGetLargestFree(kId);
    std::vector<void*> live;
    for (u32 i = 0; i < 64; ++i) {
      const u32 n = 1 + (i * 37) % 300;
      void* p = MemHAllocMem(kId, n, i % 3 == 0 ? u32(MEM_FLAG_ALIGN64) : 0u, i % 5 == 0 ? 4 : 0);
      ASSERT_NE(p, nullptr);
      Use(p, MemGetSizeByAddr(kId, p), u8(i));
      live.push_back(p);
    }
    void* high = MemHAllocMem(kId, 100, MEM_FLAG_FIRSTFIT_HIGH, 0);
    void* low = MemHAllocMem(kId, 100, MEM_FLAG_FIRSTFIT_LOW, 0);
    ASSERT_TRUE(high && low);
    for (u32 i = 0; i < live.size(); i += 2) ASSERT_EQ(MemFree(live[i]), 0u);
    // Grown in place over a freed neighbour, grown by moving, shrunk.
    for (u32 i = 1; i < live.size(); i += 4) {
      void* p = MemHReallocMem(kId, live[i], 200, 0, 0);
      ASSERT_NE(p, nullptr);
      Use(p, 200, 0x5A);
      p = MemHReallocMem(kId, p, 20, 0, 0);
      ASSERT_NE(p, nullptr);
      Use(p, 20, 0xA5);
      live[i] = p;
    }
    EXPECT_EQ(MemCheckSentinelAll(kId), 0u);
    MemHeapBreakdown(kId, 1 | 2 | 4, "poison");
    // A heap inside a block of this one.
    MemHeapDef_t sub = Def("SUB", 2, kId, 0x4000, 16);
    ASSERT_EQ(MemInitHeap(&sub), 0u);
    void* s = MemHAllocMem(2, 64, 0, 0);
    ASSERT_NE(s, nullptr);
    Use(s, 64, 7);
    ASSERT_EQ(MemShutdownHeap(2), 0u);
    for (u32 i = 1; i < live.size(); i += 2) ASSERT_EQ(MemFree(live[i]), 0u);
    MemFree(high);
    MemFree(low);
    // Everything merged back (the first block's header may keep an aligned carve's padding).
    EXPECT_GT(MemGetLargestFree(kId) + 64, whole);
    ASSERT_EQ(MemShutdownHeap(kId), 0u);
    // The heap's memory is ordinary memory again.
    Use(MemRec<void>(kHeapBase), kSize, 0);
  }
}

#if defined(VELTRA_TEST_ASAN)
TEST_F(Poison, OnlyTheHandedOutBytesAreAddressable) {
  Make(kId, kHeapBase, kSize);
  auto* p = static_cast<u8*>(MemHAllocMem(kId, 48, 0, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(__asan_region_is_poisoned(p, 48), nullptr);
  EXPECT_EQ(__asan_address_is_poisoned(p + 48), 1) << "end mark";
  EXPECT_EQ(__asan_address_is_poisoned(p - 1), 1) << "header";
  MemFree(p);
  EXPECT_EQ(__asan_address_is_poisoned(p), 1) << "freed";
  // Off clears the poison of the heaps that exist.
  _MemSetPoisoning(false);
  EXPECT_EQ(__asan_region_is_poisoned(MemRec<void>(kHeapBase), kSize), nullptr);
}

TEST_F(Poison, AWriteOneBytePastABlockIsReported) {
  Make(kId, kHeapBase, kSize);
  auto* p = static_cast<u8*>(MemHAllocMem(kId, 32, 0, 0));
  auto* q = static_cast<u8*>(MemHAllocMem(kId, 32, 0, 0));
  ASSERT_TRUE(p && q);
  p[31] = 1;
  volatile u8* past = p + 32;
  EXPECT_DEATH(*past = 1, "use-after-poison");
  // A freed block is poisoned as well.
  MemFree(q);
  volatile u8* gone = q;
  EXPECT_DEATH(*gone = 1, "use-after-poison");
}
#endif

}  // namespace
