/*
 * Runs bubble sort and quicksort over small, random and nearly constant arrays, judging them by
 * the order they give, how often they call back and the heap space they take. Each test hands
 * SortArray a type, a compare function, a swap function or null, and a flag: 1 sorts ascending, 0
 * descending. The callbacks leave counts and a heap reading in globals, which the tests read once
 * the sort returns. The heaps must be up before the module starts and stay up until it has shut
 * down.
 */
#include "Source/Common/sort/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Source/Common/ds/heap_fixture.h"
#include "Source/Common/system/sys.h"

namespace {

// The key has to stay first, as CmpRec passes the record's address to CmpInt, which reads an s32
// there. The id keeps the input position, so equal keys can still be told apart.
struct Rec {
  s32 key;
  u32 id;
  u32 pad;  // 12 bytes: exchanged through the module's buffer
};

int g_compares = 0;
int g_swaps = 0;

s32 CmpInt(void* a, void* b) {
  ++g_compares;
  s32 x = *static_cast<s32*>(a), y = *static_cast<s32*>(b);
  // Compared rather than subtracted, since a difference of two s32 values can overflow.
  return x < y ? -1 : (x > y ? 1 : 0);
}
s32 CmpRec(void* a, void* b) { return CmpInt(a, b); }
void SwapInt(void* a, void* b) {
  ++g_swaps;
  std::swap(*static_cast<s32*>(a), *static_cast<s32*>(b));
}

class SortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestHeaps();
    SortInit();
    g_compares = g_swaps = 0;
  }
  void TearDown() override {
    SortShutdown();
    StopTestHeaps();
  }
};

TEST_F(SortTest, InitAndShutdownReportAndRecordTheirState) {
  // SetUp has already started the module, so this second start must be refused.
  EXPECT_EQ(SortInit(), u32(SORT_ERROR_SORTACTIVE));
  EXPECT_EQ(SysGetLastError(), u32(SORT_ERROR_SORTACTIVE));
  EXPECT_EQ(SortShutdown(), 0u);
  EXPECT_EQ(SortShutdown(), u32(SORT_ERROR_SORTINACTIVE));
  EXPECT_EQ(SysGetLastError(), u32(SORT_ERROR_SORTINACTIVE));
  // A successful start also clears the last error, and it leaves the module active for TearDown.
  EXPECT_EQ(SortInit(), 0u);
  EXPECT_EQ(SysGetLastError(), 0u);
  EXPECT_TRUE(_Sort_Interface[SORT_TYPE_BUBBLE].Active);
  EXPECT_TRUE(_Sort_Interface[SORT_TYPE_QUICK].Active);
}

TEST_F(SortTest, BubbleSortOfThreeStopsAfterAQuietPass) {
  s32 v[] = {3, 1, 2};
  // 3 1 2 becomes 1 3 2, then 1 2 3: two exchanges in the first pass. The second pass compares 1
  // with 2 and ends the sort.
  SortArray(SORT_TYPE_BUBBLE, v, 3, 4, CmpInt, SwapInt, nullptr, 1);
  EXPECT_EQ(std::vector<s32>(v, v + 3), (std::vector<s32>{1, 2, 3}));
  EXPECT_EQ(g_swaps, 2);
  EXPECT_EQ(g_compares, 3);  // two pairs, then one pair without an exchange
  s32 w[] = {3, 1, 2};
  SortArray(SORT_TYPE_BUBBLE, w, 3, 4, CmpInt, nullptr, nullptr, 0);
  EXPECT_EQ(std::vector<s32>(w, w + 3), (std::vector<s32>{3, 2, 1}));
}

TEST_F(SortTest, ZeroOrOneElementCallsNothingAndBadTypesSortNothing) {
  s32 v[] = {2, 1};
  for (u32 type : {0u, 1u})
    for (u32 n : {0u, 1u}) SortArray(type, v, n, 4, CmpInt, SwapInt, nullptr, 1);
  EXPECT_EQ(g_compares + g_swaps, 0);
  // The first type past the valid ones. Any sort that ran would have put 1 in front.
  SortArray(SORT_TYPE_NUMTYPES, v, 2, 4, CmpInt, SwapInt, nullptr, 1);
  EXPECT_EQ(v[0], 2);
}

// The module's exchange buffer would show as a smaller largest free block
// while the sort runs; with the caller's swap function none is taken.
u32 g_freeSeen = 0;
void SwapRecWatchingHeap(void* a, void* b) {
  g_freeSeen = MemGetLargestFree(MEM_HEAP_MAIN);
  std::swap(*static_cast<Rec*>(a), *static_cast<Rec*>(b));
}

s32 CmpRecWatchingHeap(void* a, void* b) {
  g_freeSeen = MemGetLargestFree(MEM_HEAP_MAIN);
  return CmpRec(a, b);
}

TEST_F(SortTest, SwapFunctionMeansNoBufferEvenForOddSizes) {
  const u32 freeBefore = MemGetLargestFree(MEM_HEAP_MAIN);
  for (u32 type : {0u, 1u}) {
    Rec v[] = {{3, 0, 0}, {1, 1, 0}, {2, 2, 0}};
    // Cleared for each type, so a sort that skips the swap function fails below with 0 instead of
    // passing on an old reading.
    g_freeSeen = 0;
    SortArray(type, v, 3, sizeof(Rec), CmpRec, SwapRecWatchingHeap, nullptr, 1);
    EXPECT_EQ(v[0].key, 1);
    EXPECT_EQ(v[2].key, 3);
    EXPECT_EQ(g_freeSeen, freeBefore) << "type " << type;
  }
  // Without it the buffer is there while the sort runs, as the compare sees.
  Rec w[] = {{3, 0, 0}, {1, 1, 0}};
  SortArray(SORT_TYPE_BUBBLE, w, 2, sizeof(Rec), CmpRecWatchingHeap, nullptr, nullptr, 1);
  EXPECT_EQ(w[0].key, 1);
  EXPECT_LT(g_freeSeen, freeBefore);
}

// Bubble sort against std::stable_sort; quicksort as a sorted permutation.
TEST_F(SortTest, SortsMatchTheStandardLibraryOnRandomData) {
  const u32 seed = 77;
  std::mt19937 rng(seed);
  for (int round = 0; round < 60; ++round) {
    // Lengths run from 0 to 299, so empty arrays can occur. With at most 50 different keys,
    // duplicates are common and stability really gets tested.
    u32 n = rng() % 300;
    s32 range = s32(1 + rng() % 50);
    std::vector<Rec> in(n);
    for (u32 i = 0; i < n; ++i) in[i] = {s32(rng() % u32(range)), i, 0};
    for (u32 flags : {0u, 1u}) {
      // Mirrors the flag. It is strict both ways, so std::stable_sort keeps equal keys in input
      // order even when descending.
      auto before = [&](const Rec& a, const Rec& b) { return flags ? a.key < b.key : a.key > b.key; };
      std::vector<Rec> want = in;
      std::stable_sort(want.begin(), want.end(), before);

      std::vector<Rec> bubble = in;
      SortArray(SORT_TYPE_BUBBLE, bubble.data(), n, sizeof(Rec), CmpRec, nullptr, nullptr, flags);
      for (u32 i = 0; i < n; ++i)
        ASSERT_EQ(bubble[i].id, want[i].id) << "seed " << seed << " round " << round << " flags " << flags;

      std::vector<Rec> quick = in;
      SortArray(SORT_TYPE_QUICK, quick.data(), n, sizeof(Rec), CmpRec, nullptr, nullptr, flags);
      ASSERT_TRUE(std::is_sorted(quick.begin(), quick.end(), before)) << "seed " << seed << " round " << round;
      std::vector<u32> ids;
      for (auto& r : quick) {
        // Quicksort may reorder equal keys, so ids are not compared with the stable result.
        // Instead each record must still have its own key, and the sorted ids must be 0 to n - 1
        // with none lost or doubled.
        ASSERT_EQ(r.key, in[r.id].key);
        ids.push_back(r.id);
      }
      std::sort(ids.begin(), ids.end());
      for (u32 i = 0; i < n; ++i) ASSERT_EQ(ids[i], i) << "seed " << seed << " round " << round;

      // The same keys as bare 4-byte elements. Equal words look alike, so here the whole array can
      // be compared.
      std::vector<s32> words(n);
      for (u32 i = 0; i < n; ++i) words[i] = in[i].key;
      SortArray(SORT_TYPE_QUICK, words.data(), n, 4, CmpInt, nullptr, nullptr, flags);
      std::vector<s32> wantWords;
      for (auto& r : want) wantWords.push_back(r.key);
      ASSERT_EQ(words, wantWords) << "seed " << seed << " round " << round;
    }
  }
}

TEST_F(SortTest, QuicksortOfManyEqualElementsFinishes) {
  // Nearly all elements equal is a classic bad case for quicksort, whose partitions can become
  // lopsided. The single 1 gives the sort something to move.
  std::vector<s32> v(5000, 5);
  v[123] = 1;
  SortArray(SORT_TYPE_QUICK, v.data(), u32(v.size()), 4, CmpInt, nullptr, nullptr, 1);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v.back(), 5);
}

}  // namespace
