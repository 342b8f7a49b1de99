/*
 * Drives the heap through its public calls and compares what comes back with exact expectations on
 * address, size, counters and printed text. A case builds a heap at a fixed base, arranges holes
 * with small blocks that stay allocated, then asks for memory again. AuditHeap returns an empty
 * string when the heap's own structures agree. The arithmetic rests on one block layout: a 12-byte
 * header before the user address, the user bytes, then a 4-byte end mark, so neighbours lie size +
 * 16 apart. Debug options and the printer are global, and several options are taken into a heap
 * when it is made, so those cases call MemDebugSetup before Make.
 */
#include <random>

#include "Source/Common/Memory/mem_fixture.h"

namespace {

constexpr u32 kId = 1;
constexpr u32 kSize = 0x40000;

// Gives the 32-bit heap address of a pointer, the form in which block headers and links store
// addresses. MemRec goes the other way.
u32 Addr(const void* p) { return MemAddrOf(p); }

class Heap : public MemTest {};

// The 16-byte blocks stay allocated so that the freed holes cannot merge. A request for 40 rounds
// to 48: both 48-byte holes fit exactly and the lower one wins, then the higher, and only then the
// 112-byte hole.
TEST_F(Heap, BestFitTakesSmallestThenLowestAddress) {
  Make(kId, kHeapBase, kSize);
  void* big = MemHAllocMem(kId, 112, 0, 0);
  void* g1 = MemHAllocMem(kId, 16, 0, 0);
  void* eqLow = MemHAllocMem(kId, 48, 0, 0);
  void* g2 = MemHAllocMem(kId, 16, 0, 0);
  void* eqHigh = MemHAllocMem(kId, 48, 0, 0);
  void* g3 = MemHAllocMem(kId, 16, 0, 0);
  ASSERT_TRUE(big && g1 && eqLow && g2 && eqHigh && g3);
  ASSERT_EQ(MemFree(big), 0u);
  // The higher hole is freed first, so neither the order of the frees nor its reverse can be
  // mistaken for address order in the expectations below; eqLow wins on its address.
  ASSERT_EQ(MemFree(eqHigh), 0u);
  ASSERT_EQ(MemFree(eqLow), 0u);
  EXPECT_EQ(MemHAllocMem(kId, 40, 0, 0), eqLow);
  EXPECT_EQ(MemHAllocMem(kId, 40, 0, 0), eqHigh);
  EXPECT_EQ(MemHAllocMem(kId, 40, 0, 0), big);
  EXPECT_EQ(AuditHeap(kId), "");
}

TEST_F(Heap, LowEndFirstFitTakesFirstAdequateBlock) {
  Make(kId, kHeapBase, kSize);
  void* a = MemHAllocMem(kId, 256, 0, 0);
  void* g = MemHAllocMem(kId, 16, 0, 0);
  void* b = MemHAllocMem(kId, 32, 0, 0);
  MemHAllocMem(kId, 16, 0, 0);
  MemFree(a);
  MemFree(b);
  // Best fit would take b's smaller hole; low-end first fit takes a's.
  EXPECT_EQ(MemHAllocMem(kId, 32, MEM_FLAG_FIRSTFIT_LOW, 0), a);
  (void)g;
  EXPECT_EQ(AuditHeap(kId), "");
}

TEST_F(Heap, HighEndFirstFitPlacesAtHighestAlignedAddress) {
  Make(kId, kHeapBase, kSize);
  // The heap closes with a 16-byte block, and the 4 bytes before it are the highest place for
  // another block's end mark. For a heap at 0x10000000 of size 0x40000 that is 0x1003FFEC.
  const u32 lastMark = kHeapBase + kSize - 16 - 4;
  struct Case {
    u32 flags, offset, align;
  } cases[] = {{0, 0, 16}, {MEM_FLAG_ALIGN256, 0, 256}, {MEM_FLAG_ALIGN256, 8, 256}, {MEM_FLAG_ALIGN64, 20, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " offset " << c.offset);
    void* p = MemHAllocMem(kId, 16, MEM_FLAG_FIRSTFIT_HIGH | c.flags, c.offset);
    ASSERT_NE(p, nullptr);
    u32 a = Addr(p);
    // The offset moves the aligned point into the block: the sum of address and offset is a
    // multiple of the alignment, not the address itself. With offset 8 and alignment 256 the
    // address ends in 0xF8.
    EXPECT_EQ((a + c.offset) % c.align, 0u);
    EXPECT_LE(a + 16, lastMark);
    // Together with the line above this pins the address from both sides: one alignment step
    // higher, the 16 user bytes would run past the last mark. In the first case 0x1003FFD0 passes,
    // while 0x1003FFE0 + 16 = 0x1003FFF0 is beyond 0x1003FFEC.
    EXPECT_GT(a + c.align + 16, lastMark);
    EXPECT_EQ(AuditHeap(kId), "");
    MemFree(p);
  }
}

// The blocks are kept, so from the second round on the search starts below a block whose placement
// is already off the 16-byte grid.
TEST_F(Heap, HighEndFitHonoursAlignmentOffset) {
  Make(kId, kHeapBase, kSize);
  for (u32 offset : {4u, 12u, 16u, 100u}) {
    void* p = MemHAllocMem(kId, 40, MEM_FLAG_FIRSTFIT_HIGH | MEM_FLAG_ALIGN128, offset);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((Addr(p) + offset) % 128, 0u) << "offset " << offset;
    EXPECT_GE(MemGetSizeByAddr(kId, p), 40u);
  }
  EXPECT_EQ(AuditHeap(kId), "");
}

TEST_F(Heap, AlignmentFollowsFlagsAndHeapMinimum) {
  Make(kId, kHeapBase, kSize, 128);  // like MAIN
  Make(2, kHeapBase + kSize, kSize, 8);
  for (u32 size : {0u, 1u, 17u, 130u, 1000u}) {
    EXPECT_EQ(Addr(MemHAllocMem(kId, size, 0, 0)) % 128, 0u);
    // A flag weaker than the heap's minimum does not lower it: ALIGN32 still gives 128 here.
    EXPECT_EQ(Addr(MemHAllocMem(kId, size, MEM_FLAG_ALIGN32, 0)) % 128, 0u);
  }
  // Heap 2 has a minimum of 8, yet a request without flags comes out on 16. When two alignment
  // flags are set, the larger one decides.
  struct Case {
    u32 flags, align;
  } cases[] = {{0, 16},   {MEM_FLAG_ALIGN32, 32},   {MEM_FLAG_ALIGN64, 64},
               {MEM_FLAG_ALIGN128, 128}, {MEM_FLAG_ALIGN256, 256}, {MEM_FLAG_ALIGN32 | MEM_FLAG_ALIGN256, 256}};
  for (const Case& c : cases) {
    // Three blocks per case, because a single address could meet the alignment by chance.
    for (int i = 0; i < 3; ++i) {
      void* p = MemHAllocMem(2, 24, c.flags, 0);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(Addr(p) % c.align, 0u) << "flags " << c.flags;
    }
  }
  EXPECT_EQ(AuditHeap(kId), "");
  EXPECT_EQ(AuditHeap(2), "");
}

// A hole that ends off the 16-byte grid (its last block was placed with an
// offset) and starts with a long header has fewer user bytes than the rounded
// request, yet the request fits: every fit compares blocks with the request.
TEST_F(Heap, FitsCompareFreeBlocksWithTheRequestItself) {
  for (u32 flags : {0u, u32(MEM_FLAG_FIRSTFIT_LOW)}) {
    SCOPED_TRACE(testing::Message() << "flags " << flags);
    // A fresh start for each kind of fit, so both meet the same hole.
    MemShutdown();
    ASSERT_EQ(MemInit(nullptr), 0u);
    Make(kId, kHeapBase, kSize);
    MemHAllocMem(kId, 16, 0, 0);
    void* a = MemHAllocMem(kId, 16, MEM_FLAG_ALIGN256, 0);  // long padding in front
    void* b = MemHAllocMem(kId, 32, 0, 4);                  // ends off the grid
    MemHAllocMem(kId, 16, 0, 0);
    ASSERT_TRUE(a && b);
    const u32 hole = _MemRegionStart(Addr(a) - 12);
    // The distance from the region's start to the user address is 12 when there is only a header;
    // 32 or more means that alignment padding lies in front.
    ASSERT_GE(Addr(a) - hole, 32u) << "the hole needs a long header";
    MemFree(a);
    MemFree(b);
    // Freeing b merges it into a's hole, and the free node sits at the user address of that hole,
    // still a's. Its iSize is the hole's user bytes.
    const u32 userSize = MemRec<MemFreeT>(Addr(a))->iSize;
    // The offset of 4 puts b at 12 past a multiple of 16, and 32 bytes later it ends at 12 again,
    // hence the remainder.
    ASSERT_EQ(userSize % 16, 12u);
    // With iSize 76, for instance, the request is 68 and rounds up to 80. Comparing 80 with 76
    // would reject a hole that holds the 68 bytes.
    void* p = MemHAllocMem(kId, userSize - 8, flags, 0);  // rounds to userSize + 4
    ASSERT_NE(p, nullptr);
    // The result may lie below a, since the padding belongs to the hole; what matters is that it
    // comes from the hole and not from the rest of the heap.
    EXPECT_GE(Addr(p), hole);
    EXPECT_LT(Addr(p), Addr(b));
    EXPECT_EQ(AuditHeap(kId), "");
  }
}

TEST_F(Heap, SizeZeroGivesSixteenBytes) {
  Make(kId, kHeapBase, kSize);
  void* p = MemHAllocMem(kId, 0, 0, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MemGetSizeByAddr(kId, p), 16u);
}

// A split needs 16 bytes for the new header and mark plus 16 user bytes. Taking 48 of 64 leaves
// 16, all overhead, so the block keeps 64 and the free count drops by one. Taking 32 leaves 32,
// which is just enough, so a free block remains.
TEST_F(Heap, RemainderTooSmallToSplitStaysWithTheBlock) {
  Make(kId, kHeapBase, kSize);
  void* hole = MemHAllocMem(kId, 64, 0, 0);
  MemHAllocMem(kId, 16, 0, 0);
  MemFree(hole);
  const u32 freeBefore = _FindHeapById(kId)->uFreeCountCur;
  void* p = MemHAllocMem(kId, 48, 0, 0);
  EXPECT_EQ(p, hole);
  EXPECT_EQ(MemGetSizeByAddr(kId, p), 64u);
  EXPECT_EQ(_FindHeapById(kId)->uFreeCountCur, freeBefore - 1);
  MemFree(p);
  p = MemHAllocMem(kId, 32, 0, 0);  // leaves exactly 16 user bytes: split
  EXPECT_EQ(MemGetSizeByAddr(kId, p), 32u);
  EXPECT_EQ(_FindHeapById(kId)->uFreeCountCur, freeBefore);
  EXPECT_EQ(AuditHeap(kId), "");
}

TEST_F(Heap, AllocationFailsCleanly) {
  Make(kId, kHeapBase, kSize);
  const u32 used = _FindHeapById(kId)->uUsedBytesCur;
  EXPECT_EQ(MemHAllocMem(kId, kSize + 1, 0, 0), nullptr);
  // Smaller than the heap and still too large: the heap's own record, its first and last blocks
  // and the new block's overhead take more than the 64 bytes left over.
  EXPECT_EQ(MemHAllocMem(kId, kSize - 64, 0, 0), nullptr);
  EXPECT_EQ(MemHAllocMem(77, 16, 0, 0), nullptr);
  EXPECT_EQ(_FindHeapById(kId)->uUsedBytesCur, used);
  EXPECT_EQ(AuditHeap(kId), "");
}

// Freeing a and c adds two free blocks. Freeing b joins all three, so the count falls by one, to
// one more than before.
TEST_F(Heap, FreeMergesNeighboursIncludingMiddleOfThree) {
  Make(kId, kHeapBase, kSize);
  void* a = MemHAllocMem(kId, 64, 0, 0);
  void* b = MemHAllocMem(kId, 64, 0, 0);
  void* c = MemHAllocMem(kId, 64, 0, 0);
  MemHAllocMem(kId, 16, 0, 0);  // keeps the three apart from the rest
  const u32 freeBefore = _FindHeapById(kId)->uFreeCountCur;
  MemFree(a);
  MemFree(c);
  EXPECT_EQ(_FindHeapById(kId)->uFreeCountCur, freeBefore + 2);
  MemFree(b);
  EXPECT_EQ(_FindHeapById(kId)->uFreeCountCur, freeBefore + 1);
  // With 64-byte blocks 80 apart, the span is 160 + 64 = 224: the two inner headers and marks have
  // become user bytes. A request of that size lands on a only if the merge was complete.
  const u32 span = Addr(c) + 64 - Addr(a);
  void* all = MemHAllocMem(kId, span, 0, 0);
  EXPECT_EQ(all, a);
  EXPECT_EQ(AuditHeap(kId), "");

  // Two adjacent frees merge as well.
  MemFree(all);
  void* x = MemHAllocMem(kId, 32, 0, 0);
  void* y = MemHAllocMem(kId, 32, 0, 0);
  MemFree(x);
  MemFree(y);
  EXPECT_EQ(_FindHeapById(kId)->uFreeCountCur, freeBefore + 1);
}

// Null is accepted and returns 0. The refused ones are an address beyond the heap, a stack
// variable, a point inside a block and a block already freed; the audit afterwards shows that the
// refusals changed nothing.
TEST_F(Heap, FreeReportsBadAddresses) {
  Make(kId, kHeapBase, kSize);
  void* p = MemHAllocMem(kId, 32, 0, 0);
  EXPECT_EQ(MemFree(nullptr), 0u);
  EXPECT_EQ(MemFree(MemRec<void>(kHeapBase + kSize + 0x1000)), MEM_ERR_BAD_ADDRESS);
  int local = 0;
  EXPECT_EQ(MemFree(&local), MEM_ERR_BAD_ADDRESS);
  EXPECT_EQ(MemFree(static_cast<u8*>(p) + 16), MEM_ERR_BAD_ADDRESS);
  EXPECT_EQ(MemFree(p), 0u);
  EXPECT_EQ(MemFree(p), MEM_ERR_BAD_ADDRESS);  // already free
  EXPECT_EQ(AuditHeap(kId), "");
}

// 100 rounds to 112, and the 912 bytes behind it become a block of 896 user bytes after 16 of
// overhead. The guard block keeps that tail apart from the rest of the heap.
TEST_F(Heap, ReallocShrinksInPlaceAndFreesTheTail) {
  Make(kId, kHeapBase, kSize);
  void* p = MemHAllocMem(kId, 1024, 0, 0);
  MemHAllocMem(kId, 16, 0, 0);
  EXPECT_EQ(MemHReallocMem(kId, p, 100, 0, 0), p);
  EXPECT_EQ(MemGetSizeByAddr(kId, p), 112u);
  EXPECT_NE(MemHAllocMem(kId, 800, 0, 0), nullptr);  // from the freed tail
  EXPECT_EQ(AuditHeap(kId), "");
}

// Growing in place joins the neighbour's header, mark and data to the block: 64 + 16 + 512 = 592
// user bytes, enough for 300. The address and the old bytes stay as they were.
TEST_F(Heap, ReallocGrowsIntoFreeNeighbour) {
  Make(kId, kHeapBase, kSize);
  void* p = MemHAllocMem(kId, 64, 0, 0);
  void* n = MemHAllocMem(kId, 512, 0, 0);
  MemHAllocMem(kId, 16, 0, 0);
  std::memset(p, 0x5A, 64);
  MemFree(n);
  void* q = MemHReallocMem(kId, p, 300, 0, 0);
  EXPECT_EQ(q, p);
  EXPECT_GE(MemGetSizeByAddr(kId, q), 300u);
  EXPECT_EQ(static_cast<u8*>(q)[63], 0x5A);
  EXPECT_EQ(AuditHeap(kId), "");
}

TEST_F(Heap, ReallocMovesWhenNeighbourIsUsed) {
  Make(kId, kHeapBase, kSize);
  void* p = MemHAllocMem(kId, 64, 0, 0);
  MemHAllocMem(kId, 16, 0, 0);
  for (int i = 0; i < 64; ++i) static_cast<u8*>(p)[i] = u8(i);
  void* q = MemHReallocMem(kId, p, 4096, 0, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(static_cast<u8*>(q)[i], u8(i));
  // A size of 0 is the answer for an address that no longer starts a used block.
  EXPECT_EQ(MemGetSizeByAddr(kId, p), 0u);  // the old block is free
  // Unlike the C library's realloc, a null block is not turned into an allocation.
  EXPECT_EQ(MemHReallocMem(kId, nullptr, 16, 0, 0), nullptr);
  EXPECT_EQ(AuditHeap(kId), "");
}

// Even with the free neighbour the block reaches only 64 + 16 + 256 = 336 bytes, so the request
// has to move and then finds no room. The caller must still own the block at its old size, with
// its bytes and the used count unchanged.
TEST_F(Heap, FailedMovingReallocKeepsTheBlock) {
  Make(kId, kHeapBase, kSize);
  void* p = MemHAllocMem(kId, 64, 0, 0);
  void* n = MemHAllocMem(kId, 256, 0, 0);
  MemHAllocMem(kId, 16, 0, 0);
  MemFree(n);  // absorbed, then handed back
  std::memset(p, 0x77, 64);
  const u32 used = _FindHeapById(kId)->uUsedBytesCur;
  EXPECT_EQ(MemHReallocMem(kId, p, kSize - 64, 0, 0), nullptr);
  EXPECT_EQ(MemGetSizeByAddr(kId, p), 64u);
  EXPECT_EQ(static_cast<u8*>(p)[0], 0x77);
  EXPECT_EQ(static_cast<u8*>(p)[63], 0x77);
  EXPECT_EQ(_FindHeapById(kId)->uUsedBytesCur, used);
  EXPECT_EQ(AuditHeap(kId), "");
  EXPECT_EQ(MemFree(p), 0u);
}

TEST_F(Heap, SubHeapsLiveInsideTheirParent) {
  Make(kId, kHeapBase, kSize);
  // The search passes over some ids: with 1 in use it offers 3, and with 3 taken it offers 5,
  // though 2 and 4 are not in use.
  EXPECT_EQ(MemFindUnusedHeap(), 3u);
  // The address field holds a heap id here, which makes the new heap a block inside that parent.
  MemHeapDef_t sub = Def("SUB", 3, kId, 0x4000, 16);
  ASSERT_EQ(MemInitHeap(&sub), 0u);
  EXPECT_EQ(MemFindUnusedHeap(), 5u);
  MemHeapT* s = _FindHeapById(3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pParent, _FindHeapById(kId));
  void* p = MemHAllocMem(3, 100, 0, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_GE(Addr(p), s->uHeadAddr);
  EXPECT_LT(Addr(p), s->uTailAddr);
  // The address lies in both heaps' ranges; the lookup answers with the inner one, and so MemFree
  // needs no heap id.
  EXPECT_EQ(_FindHeapByAddr(reinterpret_cast<uintptr_t>(p)), s);
  EXPECT_EQ(s->uUsedCountCur, 1u);
  EXPECT_EQ(MemFree(p), 0u);
  EXPECT_EQ(s->uUsedCountCur, 0u);
  // The parent block that holds the sub-heap belongs to the parent.
  EXPECT_EQ(MemFree(MemRec<void>(s->uHeadAddr)), MEM_ERR_OTHER_HEAP);
  EXPECT_EQ(AuditHeap(3), "");
  EXPECT_EQ(MemShutdownHeap(3), 0u);
  // The sub-heap's range was the parent's only used block.
  EXPECT_EQ(_FindHeapById(kId)->uUsedCountCur, 0u);  // its range went back
  EXPECT_EQ(AuditHeap(kId), "");
}

// The parent is shut down while a sub-heap still holds a live block. Lookups by id and by address
// must both forget the sub-heaps, or p would lead to a heap whose record is gone.
TEST_F(Heap, ShuttingDownAParentRemovesItsSubHeaps) {
  Make(kId, kHeapBase, kSize);
  MemHeapDef_t a = Def("A", 3, kId, 0x2000, 16), b = Def("B", 5, kId, 0x2000, 16);
  ASSERT_EQ(MemInitHeap(&a), 0u);
  ASSERT_EQ(MemInitHeap(&b), 0u);
  void* p = MemHAllocMem(5, 64, 0, 0);
  ASSERT_EQ(MemShutdownHeap(kId), 0u);
  EXPECT_EQ(MemHeapActive(3), 0u);
  EXPECT_EQ(MemHeapActive(5), 0u);
  EXPECT_EQ(_FindHeapByAddr(reinterpret_cast<uintptr_t>(p)), nullptr);
  EXPECT_EQ(MemHAllocMem(5, 16, 0, 0), nullptr);
  // The range is free for a new heap.
  Make(kId, kHeapBase, kSize);
  EXPECT_EQ(AuditHeap(kId), "");
}

// Each definition breaks one rule. 255 bytes falls under the size limit, while 256 passes it and
// fails later, when the record finds no room, which is why the two errors differ.
TEST_F(Heap, InitHeapFailuresLeaveTheListUnchanged) {
  Make(kId, kHeapBase, kSize);
  struct Case {
    const char* what;
    MemHeapDef_t def;
    u32 err;
  } cases[] = {
      {"id in use", Def("X", kId, kHeapBase + kSize, 0x1000, 16), MEM_ERR_ID_IN_USE},
      {"unaligned start", Def("X", 6, kHeapBase + kSize + 8, 0x1000, 16), MEM_ERR_BAD_ADDRESS},
      {"too small", Def("X", 6, kHeapBase + kSize, 255, 16), MEM_ERR_BAD_ADDRESS},
      {"overlaps a heap", Def("X", 6, kHeapBase + 0x1000, 0x1000, 16), MEM_ERR_BAD_ADDRESS},
      {"outside the map", Def("X", 6, 0x00100000, 0x1000, 16), MEM_ERR_BAD_ADDRESS},
      {"no console memory", Def("X", 6, 0xFFFFFFFFu, 0x1000, 16), MEM_ERR_BAD_ADDRESS},
      {"parent too small", Def("X", 6, kId, kSize, 16), MEM_ERR_BAD_ADDRESS},
      {"no room for the heap record", Def("X", 6, kHeapBase + kSize, 256, 16), MEM_ERR_NO_FIRST_BLOCK},
  };
  // Header and mark of a block take 16 bytes and the closing block another 16, so the last case
  // holds only while the record is larger than 224 bytes.
  static_assert(sizeof(MemHeapT) + 16 + 16 > 256, "a 256-byte heap must be too small for its record");
  const u32 used = _FindHeapById(kId)->uUsedBytesCur;
  for (const Case& c : cases) {
    EXPECT_EQ(MemInitHeap(&c.def), c.err) << c.what;
    EXPECT_EQ(MemHeapActive(6), 0u) << c.what;
  }
  // The failed sub-heap must not leave a block behind in its parent.
  EXPECT_EQ(_FindHeapById(kId)->uUsedBytesCur, used);
  EXPECT_EQ(AuditHeap(kId), "");
}

TEST_F(Heap, FirstHeapIsTheDefaultAndInitCreatesItsHeap) {
  MemShutdown();
  MemHeapDef_t main = Def("MAIN", 1, kHeapBase, kSize, 128);
  MemInitParms_t parms{};
  parms.pMainHeapDef = &main;
  ASSERT_EQ(MemInit(&parms), 0u);
  // Id 0 stands for the default heap, which the first heap created becomes.
  EXPECT_EQ(MemHeapActive(0), 1u);
  void* p = MemAllocMem(10, 0, 0);
  EXPECT_EQ(_FindHeapByAddr(reinterpret_cast<uintptr_t>(p)), _FindHeapById(1));
  EXPECT_EQ(MemGetLargestFree(0), MemGetLargestFree(1));
  // Heap 1 still exists, but without a default MemAllocMem does not fall back to it.
  MemSetDefaultHeap(kNoHeap);
  EXPECT_EQ(MemAllocMem(10, 0, 0), nullptr);
}

TEST_F(Heap, GroupLabelsStackAndTagBlocks) {
  // Labels are kept in the debug record of each block, so option 2 has to be set before the heaps
  // are made.
  MemDebugSetup(2, nullptr);
  Make(kId, kHeapBase, kSize);
  Make(2, kHeapBase + kSize, kSize);
  MemSetGroupLabel(kId, "AVeryLongGroupNameIndeed");
  char out[32];
  void* p = MemHAllocMem(kId, 16, 0, 0);
  MemGetGroupLabelByAddr(p, out, sizeof out);
  // A label keeps 15 characters and its terminator; the 24-character name is cut there.
  EXPECT_STREQ(out, "AVeryLongGroupN");
  MemPushGroupLabel(kId);
  MemSetGroupLabel(kId, "Module");
  p = MemHAllocMem(kId, 16, 0, 0);
  MemGetGroupLabelByAddr(p, out, sizeof out);
  EXPECT_STREQ(out, "Module");
  MemPopGroupLabel(kId);
  MemPopGroupLabel(kId);  // not below 0
  p = MemHAllocMem(kId, 16, 0, 0);
  MemGetGroupLabelByAddr(p, out, sizeof out);
  EXPECT_STREQ(out, "AVeryLongGroupN");
  for (int i = 0; i < 8; ++i) MemPushGroupLabel(kId);
  // Pushing stops at level 5, so eight pushes from level 0 end there rather than running past the
  // label stack.
  EXPECT_EQ(_FindHeapById(kId)->uCurrentLabel, 5u);
  // This id addresses the heaps together, so heap 2 gets the label without being named.
  MemSetGroupLabel(0xFFFFFFFFu, "Race");
  p = MemHAllocMem(2, 16, 0, 0);
  MemGetGroupLabelByAddr(p, out, sizeof out);
  EXPECT_STREQ(out, "Race");
  MemSetGroupLabel(2, nullptr);
  p = MemHAllocMem(2, 16, 0, 0);
  MemGetGroupLabelByAddr(p, out, sizeof out);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(AuditHeap(kId), "");
}

TEST_F(Heap, DebugRecordsAndSentinelsFindACorruptEndMark) {
  MemDebugSetup(2 | 8, CapturePrint);
  Make(kId, kHeapBase, kSize);
  void* p = MemHAllocMem(kId, 40, MEM_FLAG_ALIGN64, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Addr(p) % 64, 0u);
  // The debug record lies at the very start of the block's region, in front of any alignment
  // padding, so it is found through _MemRegionStart and not at a fixed distance from p.
  const MemDebugT* d = MemRec<MemDebugT>(_MemRegionStart(Addr(p) - 12));
  // The release size counts the user bytes plus 16 for header and mark, not the debug record or
  // the padding.
  EXPECT_EQ(d->uReleaseCur, MemGetSizeByAddr(kId, p) + 16);
  EXPECT_EQ(std::string(d->pDivider, 16), std::string(16, '*'));
  EXPECT_STREQ(d->pStrCaller, " (0)");
  EXPECT_EQ(MemCheckSentinel(kId, p), 0u);
  EXPECT_EQ(MemCheckSentinelAll(kId), 0u);
  EXPECT_EQ(MemCheckSentinel(kId, static_cast<u8*>(p) + 16), MEM_ERR_BAD_ADDRESS);
  EXPECT_EQ(MemCheckSentinel(kId, static_cast<u8*>(p) + 2), MEM_ERR_BAD_ADDRESS);

  u32& mark = *MemRec<u32>(MemRec<MemBlockT>(Addr(p) - 12)->pMark);
  // One flipped bit is enough for the check to fail. The same XOR further down restores the mark
  // before the block is freed.
  mark ^= 0x10;
  EXPECT_EQ(MemCheckSentinel(kId, p), MEM_ERR_BAD_ADDRESS);
  EXPECT_EQ(MemCheckSentinelAll(kId), MEM_ERR_BAD_ADDRESS);
  EXPECT_TRUE(Printed("has sentinel mismatch")) << "no report printed";
  EXPECT_TRUE(Printed("MemHeapBreakdown: MemCheckSentinelAll: block"));
  mark ^= 0x10;
  EXPECT_EQ(MemCheckSentinelAll(kId), 0u);
  MemFree(p);
  MemHeapT* h = _FindHeapById(kId);
  EXPECT_EQ(h->uReleaseCur, MemRec<MemDebugT>(h->uHeadAddr)->uReleaseCur);  // only the HEAD block's
  EXPECT_EQ(AuditHeap(kId), "");
}

// Option 8 is read at the time of the check, not when the heap is made: the same heap and the same
// broken mark go from 0 to an error once it is set.
TEST_F(Heap, SentinelChecksAreOffUnlessEnabled) {
  Make(kId, kHeapBase, kSize);
  void* p = MemHAllocMem(kId, 40, 0, 0);
  *MemRec<u32>(MemRec<MemBlockT>(Addr(p) - 12)->pMark) = 0;
  EXPECT_EQ(MemCheckSentinelAll(kId), 0u);
  MemDebugSetup(8, nullptr);
  EXPECT_EQ(MemCheckSentinelAll(kId), MEM_ERR_BAD_ADDRESS);
}

TEST_F(Heap, CorruptFreeNodeIsReported) {
  MemDebugSetup(8, CapturePrint);
  Make(kId, kHeapBase, kSize);
  void* p = MemHAllocMem(kId, 64, 0, 0);
  MemHAllocMem(kId, 16, 0, 0);
  MemFree(p);
  // The free tree's links live in the user bytes of freed blocks, so a late write through a stale
  // pointer can break them. The link is reset at the end so that nothing later follows it.
  MemRec<MemFreeT>(Addr(p))->pLess = 0x12345678;
  EXPECT_EQ(MemCheckSentinelAll(kId), MEM_ERR_BAD_ADDRESS);
  EXPECT_TRUE(Printed("has bad pLess"));
  MemRec<MemFreeT>(Addr(p))->pLess = 0;
}

TEST_F(Heap, FillAndBreakdownOnFailure) {
  MemDebugSetup(1 | 16, CapturePrint);
  Make(kId, kHeapBase, kSize);
  auto* p = static_cast<u8*>(MemHAllocMem(kId, 256, 0, 0));
  MemHAllocMem(kId, 16, 0, 0);
  std::memset(p, 0, 256);
  MemFree(p);
  // The fill starts after the free node, which occupies the first sizeof(MemFreeT) bytes of the
  // freed block.
  EXPECT_EQ(p[sizeof(MemFreeT)], 0xCC);
  EXPECT_EQ(p[255], 0xCC);
  EXPECT_EQ(MemHAllocMem(kId, kSize - 32, 0, 0), nullptr);
  EXPECT_TRUE(Printed("memory.lib: pAlloc"));
  EXPECT_TRUE(Printed("heap 1-TEST (address/size=10000000/00040000)"));
  PrintedLines().clear();
  MemHeapBreakdown(kId, 0, nullptr);
  EXPECT_TRUE(Printed("-header- --data--"));
  // The backslashes only break up the question marks, because two of them before a slash form a
  // trigraph in older C++. The text compared has three plain question marks; used and peak are 0K
  // because this heap keeps no debug records.
  EXPECT_TRUE(Printed("  release used/free/peak=0K/?\?\?/0K"));
  EXPECT_EQ(AuditHeap(kId), "");
}

TEST_F(Heap, BreakdownPrintsItsReportTexts) {
  // Static so that the printer can reach it without a capture and still convert to a plain
  // function pointer. It is reset by hand because a static keeps its value when the test is
  // repeated in one process.
  static int ends;
  ends = 0;
  MemDebugSetup(2, [](const char* text) {
    if (text)
      PrintedLines().push_back(text);
    else
      ++ends;
  });
  Make(kId, kHeapBase, kSize);
  Make(2, kHeapBase + kSize, kSize);
  MemSetGroupLabel(kId, "Grp");
  void* big = MemHAllocMem(kId, 40000, 0, 0);
  void* small = MemHAllocMem(kId, 100, 0, 0);
  MemHAllocMem(kId, 16, 0, 0);
  MemFree(small);
  ASSERT_TRUE(big);
  PrintedLines().clear();
  MemHeapBreakdown(kId, 32 | 64, "why");
  ASSERT_GE(PrintedLines().size(), 6u);
  const std::vector<std::string>& l = PrintedLines();
  EXPECT_EQ(l[0], "MemHeapBreakdown: why");
  EXPECT_EQ(l[1], "heap 1-TEST (address/size=10000000/00040000)");
  // Used are big and the 16-byte guard, with a peak of three before small was freed. Free are
  // small's hole and the rest of the heap.
  EXPECT_EQ(l[2], "  blocks used/free=2(3pk)/2(2pk)");
  EXPECT_EQ(l[3].rfind("  bytes used/free/peak=", 0), 0u);
  EXPECT_EQ(l[4].rfind("  release used/free/peak=", 0), 0u);
  EXPECT_EQ(l[5], "-header- --data--, --size--, kind, hid, aud, timestamp, -relsiz-, -----group-----, "
                  "----module-----, -caller-");
  // Flag 64: only blocks of at least 32,768 user bytes: the big one and the
  // free rest of the heap.
  ASSERT_EQ(l.size(), 8u);
  char line[160];
  const MemDebugT* d = MemRec<MemDebugT>(_MemRegionStart(Addr(big) - 12));
  std::snprintf(line, sizeof line, "%08x:%08x, %8d, %4s, %3d,  %c, %9d, %8d, %15s, %15s, %s ", Addr(big) - 12,
                Addr(big), 40000 + 0, "USED", 1, ' ', s32(d->uTimeStamp), 40016, "Grp", "", " (0)");
  EXPECT_EQ(l[6], line);
  MemHeapT* h = _FindHeapById(kId);
  // The closing block starts 16 bytes before the tail, and the block in front of it is the heap's
  // free remainder.
  const u32 rest = _MemPrevBlock(h->uTailAddr - 16);
  std::snprintf(line, sizeof line, "%08x:%08x, %8d, %4s, %3d,", rest, rest + 12, s32(_MemUserSize(rest)), "FREE", 1);
  EXPECT_EQ(l[7], line);
  EXPECT_EQ(ends, 1);

  // Flag 2: the free tree in order, one indented line per node.
  PrintedLines().clear();
  MemHeapBreakdown(kId, 2, nullptr);
  // The request for 100 was rounded to 112, printed once in hex as 000070 and once in decimal.
  std::snprintf(line, sizeof line, "%08x:%08x, %06x, LIST, %8d", Addr(small) - 12, Addr(small), 112u, 112);
  bool found = false;
  // Searched as a substring, since the indentation in front depends on the node's depth in the
  // tree.
  for (const auto& t : PrintedLines()) found |= t.find(line) != std::string::npos && t.find("LIST") != std::string::npos;
  EXPECT_TRUE(found) << line;
  EXPECT_FALSE(Printed("-header-"));

  // Every heap, each report ended.
  PrintedLines().clear();
  ends = 0;
  MemHeapBreakdown(0xFFFFFFFFu, 0, nullptr);
  EXPECT_TRUE(Printed("heap 1-TEST"));
  EXPECT_TRUE(Printed("heap 2-TEST"));
  EXPECT_EQ(ends, 2);
  MemDebugSetup(0, CapturePrint);
}

// Debug options reach only heaps created after them; a heap with the
// consistency flag checks itself before every allocation and reports a fault.
TEST_F(Heap, DebugOptionsApplyToHeapsCreatedAfterwards) {
  Make(kId, kHeapBase, kSize);
  MemDebugSetup(1 | 4, CapturePrint);
  Make(2, kHeapBase + kSize, kSize);
  MemHeapT* before = _FindHeapById(kId);
  MemHeapT* after = _FindHeapById(2);
  EXPECT_EQ(before->iConsistCheck, 0u);
  // 128 is the fill value of a heap made without option 1.
  EXPECT_EQ(before->uMemoryFill, 128u);
  EXPECT_EQ(after->iConsistCheck, 1u);
  EXPECT_EQ(after->uMemoryFill, 0xCCu);
  EXPECT_EQ(after->iDebugHeader, 0);
  void* p = MemHAllocMem(2, 64, 0, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(PrintedLines().empty());
  u32& mark = *MemRec<u32>(MemRec<MemBlockT>(Addr(p) - 12)->pMark);
  // The damaged mark belongs to a live block, so only the check made before the next allocation
  // comes across it.
  mark ^= 4;
  EXPECT_NE(MemHAllocMem(2, 64, 0, 0), nullptr);  // the check reports, the allocation goes on
  EXPECT_TRUE(Printed("MemCheckSentinelAll: block")) << "no report";
  mark ^= 4;
  PrintedLines().clear();
  EXPECT_NE(MemHAllocMem(kId, 64, 0, 0), nullptr);
  EXPECT_TRUE(PrintedLines().empty());
}

// A copy touching a custom heap goes through that heap's copier; between two
// different custom heaps nothing is copied.
TEST_F(Heap, CopyThroughACustomHeapUsesItsCopier) {
  Make(kId, kHeapBase, kSize);
  ASSERT_EQ(MemInitExternHeap(4, kId, 0x4100, 0x10000, 16, 32), 0u);
  ASSERT_EQ(MemInitExternHeap(0x20, kId, 0x20000, 0x10000, 16, 32), 0u);
  struct Call {
    void* dst;
    u32 dstExt;
    const void* src;
    u32 srcExt;
    s32 size;
  };
  // Static for the same reason as a printer's counter: the copier is a lambda without captures.
  static std::vector<Call> calls;
  calls.clear();
  _FindHeapById(4)->Copier = [](void* d, u32 de, const void* s, u32 se, s32 n) { calls.push_back({d, de, s, se, n}); };
  u8 local[64] = {};
  void* aux = MemHAllocMem(4, 64, 0, 0);
  void* aux2 = MemHAllocMem(4, 64, 0, 0);
  void* other = MemHAllocMem(0x20, 64, 0, 0);
  MemCopy(aux, local, 64);
  MemCopy(local, aux, 32);
  MemCopy(aux2, aux, 16);
  MemCopy(other, aux, 16);  // two different custom heaps
  MemCopy(local, other, 16);  // a custom heap without a copier
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].dst, aux);
  // The two extra arguments tell the copier which side lies in the custom heap: 1 for that side, 0
  // for ordinary memory, and 1 for both when source and destination share the heap.
  EXPECT_EQ(calls[0].dstExt, 1u);
  EXPECT_EQ(calls[0].srcExt, 0u);
  EXPECT_EQ(calls[0].size, 64);
  EXPECT_EQ(calls[1].dstExt, 0u);
  EXPECT_EQ(calls[1].srcExt, 1u);
  EXPECT_EQ(calls[2].dstExt + calls[2].srcExt, 2u);
}

// Neither buffer belongs to a heap, so the bytes are copied directly. Sizes 0 and -1 must do
// nothing: taken as unsigned, -1 would be an enormous length.
TEST_F(Heap, CopySkipsCustomHeapsWithoutCopier) {
  u8 a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {};
  MemCopy(b, a, 8);
  EXPECT_EQ(b[7], 8);
  MemCopy(b, a, 0);
  MemCopy(b, a, -1);
}

// Many allocations, frees and reallocations in random order with every flag;
// each live block carries a pattern that must survive.
TEST_F(Heap, RandomisedRunKeepsEveryByteAccountedFor) {
  for (u32 debug : {0u, 1u | 2u}) {
    // The seed is fixed and printed on failure, and mt19937 gives the same sequence everywhere, so
    // a failing run can be repeated. Each debug setting gets its own sequence.
    const u32 seed = 0xC0FFEEu + debug;
    SCOPED_TRACE(testing::Message() << "seed " << seed << " debug " << debug);
    MemShutdown();
    ASSERT_EQ(MemInit(nullptr), 0u);
    MemDebugSetup(debug | 8, CapturePrint);
    Make(kId, kHeapBase, 0x200000);
    std::mt19937 rng(seed);
    struct Live {
      u8* p;
      u32 size;
      u8 tag;
    };
    std::vector<Live> live;
    live.reserve(4096);
    // Eight entries, and seven offsets below, match the moduli used to pick them. The repeated
    // zeros make plain requests the most frequent.
    const u32 flagSet[] = {0, 0, 0, MEM_FLAG_FIRSTFIT_LOW, MEM_FLAG_FIRSTFIT_HIGH, MEM_FLAG_ALIGN32,
                           MEM_FLAG_ALIGN64 | MEM_FLAG_FIRSTFIT_HIGH, MEM_FLAG_ALIGN256};
    const u32 offsets[] = {0, 0, 0, 4, 8, 16, 36};
    auto check = [&](const Live& l) {
      for (u32 i = 0; i < l.size; ++i)
        if (l.p[i] != l.tag) return false;
      return true;
    };
    for (int op = 0; op < 20000; ++op) {
      u32 r = rng() % 100;
      // Of 100 draws, 55 allocate, 30 free and 15 reallocate, so the number of live blocks tends
      // to grow until the heap runs short and failures occur too.
      if (r < 55 || live.empty()) {
        u32 size = (rng() % 10 == 0) ? rng() % 20000 : rng() % 300;
        u32 flags = flagSet[rng() % 8], offset = offsets[rng() % 7];
        auto* p = static_cast<u8*>(MemHAllocMem(kId, size, flags, offset));
        // A full heap is an expected outcome here and not an error.
        if (!p) continue;
        u32 align = flags & MEM_FLAG_ALIGN256 ? 256 : flags & MEM_FLAG_ALIGN64 ? 64 : flags & MEM_FLAG_ALIGN32 ? 32 : 16;
        ASSERT_EQ((Addr(p) + offset) % align, 0u) << "op " << op;
        ASSERT_GE(MemGetSizeByAddr(kId, p), size);
        u8 tag = u8(rng());
        std::memset(p, tag, size);
        live.push_back({p, size, tag});
      } else if (r < 85) {
        size_t i = rng() % live.size();
        ASSERT_TRUE(check(live[i])) << "op " << op;
        ASSERT_EQ(MemFree(live[i].p), 0u);
        // The last entry fills the gap, which keeps removal cheap; the order of the list does not
        // matter.
        live[i] = live.back();
        live.pop_back();
      } else {
        size_t i = rng() % live.size();
        u32 size = rng() % 2000;
        auto* q = static_cast<u8*>(MemHReallocMem(kId, live[i].p, size, 0, 0));
        if (!q) {
          ASSERT_TRUE(check(live[i])) << "failed realloc lost data at op " << op;
          continue;
        }
        live[i].p = q;
        // Only the smaller of the old and new sizes is guaranteed to survive. Going from 300 to
        // 1200, the first 300 bytes are checked, and then all 1200 are filled so that later checks
        // cover the full block.
        live[i].size = std::min(live[i].size, size);
        ASSERT_TRUE(check(live[i])) << "op " << op;
        std::memset(q, live[i].tag, size);
        live[i].size = size;
      }
      // The full walks are costly, so they run once in 500 operations. An operation that failed
      // has already left the loop body and skips them.
      if (op % 500 == 0) {
        ASSERT_EQ(MemCheckSentinelAll(kId), 0u) << "op " << op << " " << (PrintedLines().empty() ? "" : PrintedLines()[0]);
        ASSERT_EQ(AuditHeap(kId), "") << "op " << op;
      }
    }
    for (const Live& l : live) {
      ASSERT_TRUE(check(l));
      ASSERT_EQ(MemFree(l.p), 0u);
    }
    ASSERT_EQ(AuditHeap(kId), "");
    MemHeapT* h = _FindHeapById(kId);
    EXPECT_EQ(h->uUsedCountCur, 0u);
    EXPECT_EQ(h->uFreeCountCur, 1u);
    // With debug records the HEAD block's own record is the only release size left; without them
    // the total stays 0.
    EXPECT_EQ(h->uReleaseCur, debug ? MemRec<MemDebugT>(h->uHeadAddr)->uReleaseCur : 0u);
  }
}

}  // namespace
