// Shared fixture of the heap-manager tests: the module is started with no
// default heap (so the tests' own bookkeeping stays in the C library) and
// shut down after every test.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Memory/mem_local.h"
#include "platform/memmap.h"

inline constexpr u32 kNoHeap = 0x40000000u;  // an id no test creates
inline constexpr u32 kHeapBase = plat::kMainRamBase;

inline std::vector<std::string>& PrintedLines() {
  static std::vector<std::string> lines;
  return lines;
}
inline void CapturePrint(const char* text) {
  if (text) PrintedLines().push_back(text);
}
inline bool Printed(const char* needle) {
  for (const auto& l : PrintedLines())
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

class MemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::MemMapInit();
    PrintedLines().reserve(4096);
    PrintedLines().clear();
    MemDebugSetup(0, CapturePrint);
    // These tests read and break block headers and free nodes themselves.
    _MemSetPoisoning(false);
    ASSERT_EQ(MemInit(nullptr), 0u);
  }
  void TearDown() override {
    MemShutdown();
    MemDebugSetup(0, nullptr);
    _MemSetPoisoning(true);
  }
  static MemHeapDef_t Def(const char* name, u32 id, u32 addr, u32 size, u16 align) {
    MemHeapDef_t d{};
    std::strncpy(d.HeapName, name, sizeof d.HeapName);
    d.HeapID = id;
    d.HeapAddr = addr;
    d.HeapSize = size;
    d.BlockAlign = align;
    d.HeapPriority = 10;
    return d;
  }
  // Creates a heap and keeps the test's own allocations out of it.
  static void Make(u32 id, u32 addr, u32 size, u16 align = 16) {
    MemHeapDef_t d = Def("TEST", id, addr, size, align);
    ASSERT_EQ(MemInitHeap(&d), 0u);
    MemSetDefaultHeap(kNoHeap);
  }
};

// Walks a heap block by block and its free tree, and checks that every byte is
// accounted for exactly once. Returns a description of the first fault.
inline std::string AuditHeap(u32 id) {
  MemHeapT* h = _FindHeapById(id);
  if (!h) return "no heap";
  u64 total = 0, usedBytes = 0, freeBytes = 0;
  u32 usedCount = 0, freeCount = 0;
  u32 b = MemAddrOf(h) - 12;
  bool prevFree = false;
  for (;;) {
    if (!_MemBlockValid(b)) return "invalid block " + std::to_string(b);
    const MemBlockT* k = MemRec<MemBlockT>(b);
    if (k->pHeap != MemAddrOf(h)) return "foreign block";
    u32 len = _MemRegionLength(b);
    total += len;
    if (k->iKind == MEM_KIND_FREE) {
      if (prevFree) return "two free neighbours";
      freeBytes += len;
      ++freeCount;
      if (MemRec<MemFreeT>(b + 12)->iSize != _MemUserSize(b)) return "node size";
    } else {
      usedBytes += len;
      if (k->iKind == MEM_KIND_USED) ++usedCount;
    }
    prevFree = k->iKind == MEM_KIND_FREE;
    if (k->iKind == MEM_KIND_TAIL) break;
    b = _MemNextBlock(b);
  }
  if (total != h->uHeapSize) return "regions do not tile the heap";
  if (usedBytes != h->uUsedBytesCur) return "used bytes " + std::to_string(usedBytes) + " vs " + std::to_string(h->uUsedBytesCur);
  if (freeBytes != h->uFreeBytesCur) return "free bytes";
  if (usedCount != h->uUsedCountCur) return "used count";
  if (freeCount != h->uFreeCountCur) return "free count";
  // In-order walk of the tree: (size, address) ascending, parents consistent.
  u32 seen = 0;
  u64 lastKey = 0;
  std::vector<u32> stack;
  u32 n = h->FreeList.pMore;
  if (n && MemRec<MemFreeT>(n)->pParent != MemAddrOf(&h->FreeList)) return "root parent";
  while (n || !stack.empty()) {
    while (n) {
      stack.push_back(n);
      u32 l = MemRec<MemFreeT>(n)->pLess;
      if (l && MemRec<MemFreeT>(l)->pParent != n) return "pLess parent";
      n = l;
    }
    n = stack.back();
    stack.pop_back();
    if (MemRec<MemBlockT>(n - 12)->iKind != MEM_KIND_FREE) return "used block in tree";
    u64 key = (u64(MemRec<MemFreeT>(n)->iSize) << 32) | n;
    if (seen && key <= lastKey) return "tree order";
    lastKey = key;
    ++seen;
    u32 m = MemRec<MemFreeT>(n)->pMore;
    if (m && MemRec<MemFreeT>(m)->pParent != n) return "pMore parent";
    n = m;
  }
  if (seen != freeCount) return "tree holds " + std::to_string(seen) + " of " + std::to_string(freeCount);
  return "";
}
