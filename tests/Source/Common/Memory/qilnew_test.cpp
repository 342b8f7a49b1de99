/*
 * Checks which allocator serves the new and delete operators. The forms with extra arguments name
 * flags, or a heap id and flags, while plain new reaches a heap only when routing is on and a
 * default heap is set. Delete takes no heap id, so it has to work out from the pointer where the
 * block belongs.
 */
#include "Source/Common/Memory/mem_fixture.h"

namespace {

struct Counted {
  static inline int built = 0;
  u8 bytes[40];
  Counted() { ++built; }
};

class Operators : public MemTest {};

bool InHeap(u32 id, const void* p) { return _FindHeapByAddr(reinterpret_cast<uintptr_t>(p)) == _FindHeapById(id); }

TEST_F(Operators, HeapIdAndFlagsChooseTheHeap) {
  Make(1, kHeapBase, 0x40000, 128);
  Make(2, kHeapBase + 0x40000, 0x40000, 16);
  MemSetDefaultHeap(1);
  // One argument means flags on the default heap; two mean heap id, then flags.
  auto* a = new (MEM_FLAG_ALIGN256) Counted;
  auto* b = new (2u, MEM_FLAG_ALIGN64) Counted;
  auto* c = new (2u, 0u) Counted[3];
  auto* d = new (MEM_FLAG_FIRSTFIT_HIGH) u8[100];
  EXPECT_TRUE(InHeap(1, a));
  EXPECT_EQ(MemAddrOf(a) % 256, 0u);
  EXPECT_TRUE(InHeap(2, b));
  EXPECT_EQ(MemAddrOf(b) % 64, 0u);
  EXPECT_TRUE(InHeap(2, c));
  EXPECT_TRUE(InHeap(1, d));
  const u32 used2 = _FindHeapById(2)->uUsedCountCur;
  delete b;
  delete[] c;
  EXPECT_EQ(_FindHeapById(2)->uUsedCountCur, used2 - 2);
  delete a;
  delete[] d;
  MemSetDefaultHeap(kNoHeap);
}

TEST_F(Operators, PlainNewUsesTheDefaultHeap) {
  Make(1, kHeapBase, 0x40000, 128);
  MemSetDefaultHeap(1);
  MemRouteOperators(1);
  int* p = new int(7);
  // Results are kept in locals until routing is off, because allocations made by the test
  // framework would otherwise use the same heap and could change its count.
  const bool inHeap = InHeap(1, p);
  const u32 used = _FindHeapById(1)->uUsedCountCur;
  delete p;
  const u32 after = _FindHeapById(1)->uUsedCountCur;
  MemRouteOperators(0);
  MemSetDefaultHeap(kNoHeap);
  EXPECT_TRUE(inHeap);
  EXPECT_EQ(after, used - 1);
}

TEST_F(Operators, FailureGivesNullAndSkipsTheConstructor) {
  Make(1, kHeapBase, 0x40000, 128);
  Counted::built = 0;
  // 100000 objects of 40 bytes need about 4 MB, far more than the 256 KB heap.
  Counted* p = new (1u, 0u) Counted[100000];
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(Counted::built, 0);
  EXPECT_EQ(new (77u, 0u) Counted, nullptr);  // no such heap
  delete static_cast<Counted*>(nullptr);
}

TEST_F(Operators, FallBackToTheCLibraryWithoutAHeap) {
  // No default heap: the C library serves plain new.
  int* before = new int(1);
  // MemAddrOf gives a 32-bit address, so the full pointer must also fit in 32 bits before a hit in
  // the map means anything.
  EXPECT_FALSE(plat::MemMapContains(MemAddrOf(before), 4) && reinterpret_cast<uintptr_t>(before) <= 0xFFFFFFFFu);
  Make(1, kHeapBase, 0x40000, 128);
  MemSetDefaultHeap(1);
  MemRouteOperators(1);
  int* inside = new int(2);
  MemSetDefaultHeap(kNoHeap);
  // Routing is still on here, so the pointer itself must show that no heap owns the block.
  delete before;  // allocated by the C library while the heap manager runs
  MemShutdown();
  EXPECT_EQ(MemRouteOperators(0), 0u);  // shutdown stops the routing
  delete inside;  // its heap is gone: nothing happens
  int* after = new int(3);
  delete after;
  // Starts the manager again so the test ends with it running.
  ASSERT_EQ(MemInit(nullptr), 0u);
}

}  // namespace
