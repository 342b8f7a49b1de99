/*
 * Tests heaps whose blocks are tracked in a separate map, here over an address range that the
 * tests only compare and never read or write. The fixture first makes an ordinary heap with id 1,
 * because an external heap is registered against a host heap. Each test then calls MakeExtern and
 * drives the new heap through the same allocate, free and check calls as other heaps. A used
 * block, a free range and the terminator each take a map slot, so the number of slots affects when
 * a block can be split. The last test covers MemFill on plain buffers and needs no heap.
 */
#include "Source/Common/Memory/mem_fixture.h"

namespace {

constexpr u32 kAux = 4;
constexpr u32 kBase = 0x4100;

class ExternHeap : public MemTest {
 protected:
  void SetUp() override {
    MemTest::SetUp();
    Make(1, kHeapBase, 0x40000);
  }
  // A failed assert in here ends only this helper, so the calling test carries on without the
  // heap.
  static void MakeExtern(u32 size, u32 maxBlocks = 128, u32 align = 32) {
    MemHeapDef_t def = Def("AUXRAM", kAux, kBase, size, 32);
    ASSERT_EQ(MemInitExternHeap(kAux, 1, kBase, size, maxBlocks, align, &def), 0u);
  }
  static void* Alloc(u32 size) { return MemHAllocMem(kAux, size, 0, 0); }
  static u32 At(const void* p) { return MemAddrOf(p); }
};

TEST_F(ExternHeap, OneByteTakesOneAlignmentUnit) {
  MakeExtern(0x10000);
  void* p = Alloc(1);
  // Requests of 1 and 0 bytes both round up to 32, so two blocks leave 65536 - 64 bytes free.
  EXPECT_EQ(At(p), kBase);
  EXPECT_EQ(MemGetSizeByAddr(kAux, p), 32u);
  EXPECT_EQ(At(Alloc(0)), kBase + 32);
  EXPECT_EQ(MemGetLargestFree(kAux), 0x10000u - 64);
}

TEST_F(ExternHeap, SplitsOnlyWhenTheRestReaches256Bytes) {
  struct Case {
    u32 extra;
    u32 expectSize;
  } cases[] = {{255, 1024 + 255}, {255 - 31, 1024 + 224}, {256, 1024}, {0, 1024}};
  // A rest of 255 bytes stays with the block, giving 1279 bytes, while a rest of 256 is split off
  // and the block keeps 1024. The heap is shut down each round so that its id and range can be
  // registered again.
  for (const Case& c : cases) {
    MakeExtern(1024 + c.extra);
    void* p = Alloc(1024);
    EXPECT_EQ(MemGetSizeByAddr(kAux, p), c.expectSize) << "extra " << c.extra;
    MemShutdownHeap(kAux);
  }
}

TEST_F(ExternHeap, FreeMergesTheMiddleOfThree) {
  MakeExtern(0x10000);
  void* a = Alloc(512);
  void* b = Alloc(512);
  void* c = Alloc(512);
  // d stays in use so that the merged range cannot join the free rest behind it.
  void* d = Alloc(512);
  // This order covers both directions: a joins the free block after it, then c joins the one
  // before it.
  EXPECT_EQ(MemFree(b), 0u);
  EXPECT_EQ(MemFree(a), 0u);
  EXPECT_EQ(MemFree(c), 0u);
  // a..c form one free entry: a request for all three lands at a.
  EXPECT_EQ(Alloc(1536), a);
  EXPECT_EQ(MemFree(d), 0u);
  // Only the start of a used block can be freed; neither a block already free nor an address 32
  // bytes into one qualifies.
  EXPECT_EQ(MemFree(d), MEM_ERR_BAD_ADDRESS);
  EXPECT_EQ(MemFree(MemRec<void>(At(a) + 32)), MEM_ERR_BAD_ADDRESS);
  MemDebugSetup(8, nullptr);
  EXPECT_EQ(MemCheckSentinelAll(kAux), 0u);
  EXPECT_EQ(MemCheckSentinel(kAux, a), 0u);
  EXPECT_EQ(MemCheckSentinel(kAux, d), MEM_ERR_BAD_ADDRESS);
}

TEST_F(ExternHeap, BestFitPrefersTheFirstOfEqualHoles) {
  MakeExtern(0x10000);
  void* h1 = Alloc(1024);
  Alloc(32);
  void* h2 = Alloc(512);
  Alloc(32);
  void* h3 = Alloc(512);
  Alloc(32);
  // The 32-byte blocks keep the holes apart, and freeing h3 before h2 shows that address, not free
  // order, breaks the tie. 300 rounds up to 320, and the 192 bytes left are too few to split, so
  // each hole is used up whole.
  MemFree(h1);
  MemFree(h3);
  MemFree(h2);
  EXPECT_EQ(Alloc(300), h2);
  EXPECT_EQ(Alloc(300), h3);
  EXPECT_EQ(Alloc(300), h1);
}

TEST_F(ExternHeap, FullMapStillAllocatesWithoutSplitting) {
  MakeExtern(0x10000, 2);  // the limit is raised to 8 blocks: 16 map slots
  std::vector<void*> got;
  for (int i = 0; i < 14; ++i) got.push_back(Alloc(256));
  // 14 used entries, the free rest and the terminator fill the map.
  void* last = Alloc(256);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(MemGetSizeByAddr(kAux, last), 0x10000u - 14 * 256);
  EXPECT_EQ(Alloc(32), nullptr);
  EXPECT_EQ(MemGetLargestFree(kAux), 0u);
  MemFree(got[3]);
  EXPECT_EQ(Alloc(32), got[3]);  // no slot to split: the whole entry
  EXPECT_EQ(MemGetSizeByAddr(kAux, got[3]), 256u);
}

TEST_F(ExternHeap, RegistrationFailuresAreReported) {
  MakeExtern(0x10000);
  // This range is unused, so only the id can be the cause of the failure.
  EXPECT_NE(MemInitExternHeap(kAux, 1, 0x100000, 0x1000, 8, 32), 0u);     // id in use
  EXPECT_NE(MemInitExternHeap(0x20, 1, kBase + 0x100, 0x1000, 8, 32), 0u);  // overlaps
  EXPECT_NE(MemInitExternHeap(0x20, 99, 0x100000, 0x1000, 8, 32), 0u);     // no host heap
  EXPECT_EQ(MemHeapActive(0x20), 0u);
  EXPECT_EQ(MemHReallocMem(kAux, Alloc(64), 128, 0, 0), nullptr);  // no resizing
}

TEST_F(ExternHeap, CorruptedMapIsReported) {
  MakeExtern(0x10000);
  MemDebugSetup(8, CapturePrint);
  Alloc(512);
  auto* x = static_cast<MemExternHeapT*>(_MemCustomState(_FindHeapById(kAux)));
  EXPECT_EQ(x->cAllocStyle, 'b');
  // The three slots are the used block, the free rest and the terminator.
  EXPECT_EQ(x->uSlotsCur, 3u);
  EXPECT_EQ(MemCheckSentinelAll(kAux), 0u);
  // Moving one entry by 32 bytes makes the map inconsistent; it is moved back below so the heap is
  // not left damaged.
  x->pMemMap[0] += 32;
  EXPECT_EQ(MemCheckSentinelAll(kAux), MEM_ERR_BAD_ADDRESS);
  EXPECT_TRUE(Printed("MemHeapBreakdown: MEMEXTERN: memory map corrupted"));
  x->pMemMap[0] -= 32;
}

TEST_F(ExternHeap, ShuttingDownTheHostRemovesTheExternalHeap) {
  MakeExtern(0x10000);
  EXPECT_EQ(MemShutdownHeap(1), 0u);
  EXPECT_EQ(MemHeapActive(kAux), 0u);
}

TEST(MemFill, PatternsRepeatFromTheFirstByte) {
  u8 buf[11];
  struct Case {
    u32 fillSize;
    uintptr_t value;
    u8 expect[11];
  } cases[] = {
      {1, 0x1234AB, {0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}},
      {2, 0x99A1B2, {0xA1, 0xB2, 0xA1, 0xB2, 0xA1, 0xB2, 0xA1, 0xB2, 0xA1, 0xB2, 0xA1}},
      {4, 0x01020304, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3}},
  };
  // The low fillSize bytes of the value are written highest first, so 0x99A1B2 with size 2 gives
  // A1 B2. Eleven bytes also cut the last pattern short for sizes 2 and 4.
  for (const Case& c : cases) {
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(MemFill(buf, sizeof buf, c.value, c.fillSize), 0u);
    EXPECT_EQ(std::memcmp(buf, c.expect, sizeof buf), 0) << "size " << c.fillSize;
  }
  alignas(4) u8 word[12] = {};
  MemFill(word + 1, 6, 0xDEADBEEF, 4);  // off a word boundary
  const u8 off[12] = {0, 0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(word, off, sizeof word), 0);
  const u8 pattern[5] = {9, 8, 7, 6, 5};
  // With size 5 the value is the address of the pattern bytes, not the pattern itself.
  MemFill(buf, 7, reinterpret_cast<uintptr_t>(pattern), 5);
  const u8 longer[7] = {9, 8, 7, 6, 5, 9, 8};
  EXPECT_EQ(std::memcmp(buf, longer, 7), 0);
  EXPECT_EQ(MemGetMemLL(4096), 0u);
}

}  // namespace
