// Float-keyed quicksort of the slipstream update.
#include "game/time/specialsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Rec8 {
  float key;
  u32 tag;
};
struct Rec16 {
  float key;
  u32 tag[3];
};

// ---------------------------------------------------------------------------
// Float-keyed quicksort
// ---------------------------------------------------------------------------
struct R8 {
  f32 key;
  u32 id;
};
struct R16 {
  f32 key;
  u32 id, a, b;
};

template <typename R>
void CheckSpecial(u32 seed, u32 size) {
  std::mt19937 rng(seed);
  for (int round = 0; round < 40; ++round) {
    u32 n = rng() % 200;
    std::vector<R> v(n);
    for (u32 i = 0; i < n; ++i) {
      v[i] = R{};
      v[i].key = f32(s32(rng() % 30) - 15) * 0.5f;
      v[i].id = i;
    }
    std::vector<R> in = v;
    SpecialQuickSort(v.data(), n, size);
    ASSERT_TRUE(std::is_sorted(v.begin(), v.end(), [](const R& a, const R& b) { return a.key < b.key; }))
        << "seed " << seed << " round " << round;
    std::vector<u32> ids;
    for (auto& r : v) {
      // A record must arrive with the key it left with; a sort that moved keys without their ids
      // would still pass the order check above.
      ASSERT_EQ(r.key, in[r.id].key);
      ids.push_back(r.id);
    }
    // Sorted, the ids must read 0 to n - 1 again, so no record was lost or copied over another.
    std::sort(ids.begin(), ids.end());
    for (u32 i = 0; i < n; ++i) ASSERT_EQ(ids[i], i);
  }
}

TEST(SpecialQuickSort, SortsBothRecordSizesByKey) {
  CheckSpecial<R8>(5, 8);
  CheckSpecial<R16>(6, 16);
}

TEST(SpecialQuickSort, UpToNineRecordsKeepEqualKeysInOrder) {
  R8 v[9];
  // Records 0, 3 and 6 get key 2 and the others key 1, so a stable sort lists 1, 2, 4, 5, 7, 8 and
  // then 0, 3, 6.
  for (u32 i = 0; i < 9; ++i) v[i] = {f32(i % 3 == 0 ? 2 : 1), i};
  SpecialQuickSort(v, 9, 8);
  std::vector<u32> ids;
  for (auto& r : v) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<u32>{1, 2, 4, 5, 7, 8, 0, 3, 6}));
}

TEST(SpecialQuickSort, TenRecordsPartitionAroundTheMiddleOne) {
  // With the pivot at index 4 (key 1) the two key-1 records trade places;
  // an insertion sort would have kept them in order.
  R8 v[10] = {{1, 0}, {5, 1}, {5, 2}, {5, 3}, {1, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}, {5, 9}};
  SpecialQuickSort(v, 10, 8);
  EXPECT_EQ(v[0].id, 4u);
  EXPECT_EQ(v[1].id, 0u);
  for (u32 i = 2; i < 10; ++i) EXPECT_EQ(v[i].key, 5.0f);
}

}  // namespace

TEST(SpecialSort, SortsBothRecordSizes) {
  std::vector<Rec8> a;
  std::vector<Rec16> b;
  for (u32 i = 0; i < 200; ++i) {
    // There are 101 possible keys, so records i and i + 101 share one and the 200 records include
    // many ties.
    const float k = float((i * 7919u) % 101) - 50.0f;
    a.push_back({k, i});
    b.push_back({k, {i, i * 2, i * 3}});
  }
  SpecialQuickSort(a.data(), u32(a.size()), 8);
  SpecialQuickSort(b.data(), u32(b.size()), 16);
  for (size_t i = 1; i < a.size(); ++i) {
    ASSERT_LE(a[i - 1].key, a[i].key);
    ASSERT_LE(b[i - 1].key, b[i].key);
    // The second tag is twice the first, so a 16-byte record that was moved only in part would
    // break the pair.
    ASSERT_EQ(b[i].tag[1], b[i].tag[0] * 2);
  }
  std::vector<u32> tags;
  for (auto& r : a) tags.push_back(r.tag);
  std::sort(tags.begin(), tags.end());
  for (u32 i = 0; i < 200; ++i) ASSERT_EQ(tags[i], i);
}

// With equal keys the order shows the method: nine records go through the
// (stable) insertion sort, ten are partitioned around record 4.
TEST(SpecialSort, NineUseInsertionAndTenPartitionAroundTheMiddle) {
  std::vector<Rec8> nine, ten;
  for (u32 i = 0; i < 9; ++i) nine.push_back({1.0f, i});
  for (u32 i = 0; i < 10; ++i) ten.push_back({1.0f, i});
  SpecialQuickSort(nine.data(), 9, 8);
  SpecialQuickSort(ten.data(), 10, 8);
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(nine[i].tag, i);
  // Even with ten equal keys the partition swaps records 0 and 4 and leaves the other eight in
  // place.
  const u32 expect[10] = {4, 1, 2, 3, 0, 5, 6, 7, 8, 9};
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(ten[i].tag, expect[i]) << i;
  Rec8 none[1] = {{3.0f, 9}};
  // Counts of 0 and 1 must return without moving anything.
  SpecialQuickSort(none, 0, 8);
  SpecialQuickSort(none, 1, 8);
  EXPECT_EQ(none[0].tag, 9u);
}
