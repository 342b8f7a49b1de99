// The free tree and best fit against plain reference algorithms: after every
// step of a long random run the heap's tree must have exactly the shape that
// plain unbalanced insertion and removal give, and every best-fit allocation
// must land in the block a brute-force search over all free blocks picks.
#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "Source/Common/Memory/mem_fixture.h"

namespace {

constexpr u32 kId = 1;

// A plain unbalanced search tree over (size, node address) keys.
class RefTree {
 public:
  struct Links {
    u64 parent = 0, less = 0, more = 0;  // keys; 0 = none (root's parent: the anchor)
  };
  void Insert(u64 k) {
    Links l;
    if (!root_) {
      root_ = k;
    } else {
      u64 cur = root_;
      for (;;) {
        u64& next = k < cur ? nodes_[cur].less : nodes_[cur].more;
        if (!next) {
          next = k;
          break;
        }
        cur = next;
      }
      l.parent = cur;
    }
    nodes_[k] = l;
  }
  // Removal with the in-order successor taking a two-child node's place.
  void Remove(u64 k) {
    Links f = nodes_.at(k);
    u64 repl;
    if (!f.less) {
      repl = f.more;
    } else if (!f.more) {
      repl = f.less;
    } else {
      u64 s = f.more;
      while (nodes_[s].less) s = nodes_[s].less;
      if (s != f.more) {
        Links& sn = nodes_[s];
        nodes_[sn.parent].less = sn.more;
        if (sn.more) nodes_[sn.more].parent = sn.parent;
        sn.more = f.more;
        nodes_[f.more].parent = s;
      }
      nodes_[s].less = f.less;
      nodes_[f.less].parent = s;
      repl = s;
    }
    if (!f.parent)
      root_ = repl;
    else if (nodes_[f.parent].less == k)
      nodes_[f.parent].less = repl;
    else
      nodes_[f.parent].more = repl;
    if (repl) nodes_[repl].parent = f.parent;
    nodes_.erase(k);
  }
  // Empty when the heap's tree has the same shape, else the first difference.
  std::string Compare(MemHeapT* h) const {
    auto node = [](u64 k) { return u32(k); };
    if (h->FreeList.pMore != node(root_)) return "root";
    for (const auto& [k, l] : nodes_) {
      const MemFreeT* f = MemRec<MemFreeT>(node(k));
      if (f->iSize != u32(k >> 32)) return "size of " + std::to_string(node(k));
      u32 parent = l.parent ? node(l.parent) : MemAddrOf(&h->FreeList);
      if (f->pParent != parent) return "pParent of " + std::to_string(node(k));
      if (f->pLess != node(l.less)) return "pLess of " + std::to_string(node(k));
      if (f->pMore != node(l.more)) return "pMore of " + std::to_string(node(k));
    }
    return "";
  }

 private:
  u64 root_ = 0;
  std::map<u64, Links> nodes_;
};

// Free blocks of a heap as tree keys.
std::set<u64> FreeKeys(MemHeapT* h) {
  std::set<u64> keys;
  for (u32 b = _MemNextBlock(MemAddrOf(h) - 12); MemRec<MemBlockT>(b)->iKind != MEM_KIND_TAIL; b = _MemNextBlock(b))
    if (MemRec<MemBlockT>(b)->iKind == MEM_KIND_FREE) keys.insert(u64(_MemUserSize(b)) << 32 | (b + 12));
  return keys;
}

u32 Round16(u32 v) { return (std::max<u32>(v, 16) + 15) / 16 * 16; }

// User pointer best fit must give, by trying every free block; 0 for none.
u32 BruteBestFit(MemHeapT* h, u32 size, u32 align, u32 offset) {
  const u32 A = Round16(align), S = Round16(size), D = u32(h->iDebugHeader);
  u64 best = ~0ull;
  u32 bestUser = 0;
  for (u32 b = _MemNextBlock(MemAddrOf(h) - 12); MemRec<MemBlockT>(b)->iKind != MEM_KIND_TAIL; b = _MemNextBlock(b)) {
    // The walk compares nodes with the request itself (0 counts as 1), not
    // with its rounded size: a node off the 16-byte grid may still fit.
    if (MemRec<MemBlockT>(b)->iKind != MEM_KIND_FREE || _MemUserSize(b) < std::max<u32>(size, 1)) continue;
    u32 R = _MemRegionStart(b);
    u32 rem = (R + D + 12 + offset) % A, pad = 0;
    if (rem) {
      pad = A - rem;
      if (D == 0 && pad < 2) pad += A;
    }
    u32 L = D + pad + 12;
    if (u64(L) + S + 4 > _MemRegionLength(b)) continue;
    u64 key = u64(_MemUserSize(b)) << 32 | b;
    if (key < best) {
      best = key;
      bestUser = R + L;
    }
  }
  return bestUser;
}

class HeapTree : public MemTest {};

TEST_F(HeapTree, RandomRunKeepsPlainTreeShapeAndBruteForceBestFit) {
  struct Config {
    u32 seed;
    u16 minAlign;
    u32 debug;
  };
  for (Config cfg : {Config{20240611u, 16, 0}, Config{77u, 128, 1u | 2u}, Config{4242u, 32, 0}}) {
    SCOPED_TRACE(testing::Message() << "seed " << cfg.seed << " align " << cfg.minAlign << " debug " << cfg.debug);
    MemShutdown();
    MemDebugSetup(cfg.debug, CapturePrint);
    ASSERT_EQ(MemInit(nullptr), 0u);
    Make(kId, kHeapBase, 0x300000, cfg.minAlign);
    MemHeapT* h = _FindHeapById(kId);
    RefTree ref;
    for (u64 k : FreeKeys(h)) ref.Insert(k);
    ASSERT_EQ(ref.Compare(h), "");
    std::mt19937 rng(cfg.seed);
    std::vector<void*> live;
    const u32 flagSet[] = {0, 0, 0, 0, MEM_FLAG_ALIGN64, MEM_FLAG_ALIGN256, MEM_FLAG_FIRSTFIT_LOW, MEM_FLAG_FIRSTFIT_HIGH};
    const u32 offsets[] = {0, 0, 0, 4, 8, 36};
    for (int op = 0; op < 4000; ++op) {
      std::set<u64> before = FreeKeys(h);
      // Free regions before the step: a block freed with a long header can
      // be carved so that its rest keeps the old node and size exactly.
      std::map<u64, std::pair<u32, u32>> regions;
      for (u64 k : before) regions[k] = {_MemRegionStart(u32(k) - 12), MemRec<MemBlockT>(u32(k) - 12)->pMark};
      u32 carved = 0;
      if (rng() % 100 < 55 || live.empty()) {
        u32 r = rng() % 100;
        u32 size = r < 80 ? rng() % 300 : r < 97 ? rng() % 5000 : 60000 + rng() % 80000;
        u32 flags = flagSet[rng() % 8], offset = offsets[rng() % 6];
        u32 align = std::max<u32>(cfg.minAlign, flags & MEM_FLAG_ALIGN256  ? 256
                                                : flags & MEM_FLAG_ALIGN64 ? 64
                                                                           : 16);
        bool bestFit = !(flags & (MEM_FLAG_FIRSTFIT_LOW | MEM_FLAG_FIRSTFIT_HIGH));
        u32 expect = bestFit ? BruteBestFit(h, size, align, offset) : 0;
        void* p = MemHAllocMem(kId, size, flags, offset);
        if (bestFit) {
          ASSERT_EQ(MemAddrOf(p), expect) << "op " << op << " size " << size << " flags " << flags;
        }
        if (p) live.push_back(p);
        carved = MemAddrOf(p);
      } else {
        size_t i = rng() % live.size();
        ASSERT_EQ(MemFree(live[i]), 0u);
        live[i] = live.back();
        live.pop_back();
      }
      // Every step removes nodes (highest address first), then adds at most one.
      std::set<u64> after = FreeKeys(h);
      std::vector<u64> gone, added;
      std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
      std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
      for (const auto& [k, r] : regions) {
        if (carved >= r.first && carved < r.second && after.count(k)) {
          gone.push_back(k);
          added.push_back(k);
        }
      }
      ASSERT_LE(added.size(), 1u) << "op " << op;
      std::sort(gone.begin(), gone.end(), [](u64 a, u64 b) { return u32(a) > u32(b); });
      for (u64 k : gone) ref.Remove(k);
      for (u64 k : added) ref.Insert(k);
      ASSERT_EQ(ref.Compare(h), "") << "op " << op;
      ASSERT_EQ(MemGetLargestFree(kId), after.empty() ? 0u : u32(*std::max_element(after.begin(), after.end()) >> 32))
          << "op " << op;
    }
    ASSERT_EQ(AuditHeap(kId), "");
    for (void* p : live) MemFree(p);
  }
}

// A stray write over a free node's size must not lose the node: removing it
// still unlinks it and the tree and best fit stay right afterwards.
TEST_F(HeapTree, NodeWithOverwrittenSizeIsStillRemoved) {
  Make(kId, kHeapBase, 0x40000);
  void* p[8];
  for (void*& q : p) q = MemHAllocMem(kId, 200, 0, 0);
  for (int i : {1, 3, 5}) ASSERT_EQ(MemFree(p[i]), 0u);  // three free nodes of one size
  MemRec<MemFreeT>(MemAddrOf(p[3]))->iSize = 0x12340;
  ASSERT_EQ(MemFree(p[2]), 0u);  // merges with 1 and the damaged 3, and re-enters whole
  ASSERT_EQ(AuditHeap(kId), "");
  EXPECT_EQ(MemHAllocMem(kId, 200, 0, 0), p[5]) << "the smallest block";
  EXPECT_EQ(MemHAllocMem(kId, 200, 0, 0), p[1]) << "then the merged one, from its start";
  EXPECT_EQ(MemHAllocMem(kId, 200, 0, 0), p[2]);
  ASSERT_EQ(AuditHeap(kId), "");
}

// Many free blocks of one size share a size bucket: whatever order they are
// freed and taken in, the tree keeps the plain shape and best fit takes the
// lowest address first.
TEST_F(HeapTree, OneSizeFreedAndTakenInAnyOrder) {
  constexpr int kBlocks = 120;
  struct Case {
    const char* name;
    u32 seed;  // 0: free in address order, 1: reverse, else shuffled
  };
  for (Case c : {Case{"ascending", 0}, Case{"descending", 1}, Case{"shuffled", 99}}) {
    SCOPED_TRACE(c.name);
    MemShutdown();
    ASSERT_EQ(MemInit(nullptr), 0u);
    Make(kId, kHeapBase, 0x100000);
    MemHeapT* h = _FindHeapById(kId);
    // Blocks of 48 bytes with a 16-byte keeper after each, so no two merge.
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i) {
      blocks.push_back(MemHAllocMem(kId, 48, 0, 0));
      ASSERT_NE(MemHAllocMem(kId, 16, 0, 0), nullptr);
    }
    std::vector<void*> order = blocks;
    if (c.seed == 1) std::reverse(order.begin(), order.end());
    if (c.seed > 1) std::shuffle(order.begin(), order.end(), std::mt19937(c.seed));
    RefTree ref;
    for (u64 k : FreeKeys(h)) ref.Insert(k);
    for (void* p : order) {
      ASSERT_EQ(MemFree(p), 0u);
      ref.Insert(u64(48) << 32 | MemAddrOf(p));
      ASSERT_EQ(ref.Compare(h), "");
    }
    std::sort(blocks.begin(), blocks.end());
    for (void* want : blocks) {
      void* got = MemHAllocMem(kId, 40, 0, 0);
      ASSERT_EQ(got, want);
      ref.Remove(u64(48) << 32 | MemAddrOf(got));
      ASSERT_EQ(ref.Compare(h), "");
    }
    ASSERT_EQ(AuditHeap(kId), "");
  }
}

}  // namespace
