/*
 * Exercises node pools, stacks and queues, and one list interface over three kinds of container:
 * linked list, binary tree and splay tree. A caller takes a node from the list's own pool, fills
 * in its key and links it, and the comparison callback decides its place. Fixed cases pin down
 * single rules, while random runs make the same changes to a list and to a plain model and compare
 * the two as they go. The module's active state and last error are shared by the calls, so the
 * module has to be started before a test and shut down after it.
 */
#include "Source/Common/ds/ds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "Source/Common/ds/heap_fixture.h"
#include "Source/Common/system/sys.h"

namespace {

// The key decides the order; the id tells elements with equal keys apart, so tests can check which
// of them is where.
struct Item {
  s32 key;
  u32 id;
};

// Order callback: negative when the element already in the list comes before the new one, zero
// when the keys are equal. Comparing instead of subtracting avoids overflow for keys far apart.
s32 ByKey(void* existing, void* added) {
  s32 a = static_cast<Item*>(existing)->key, b = static_cast<Item*>(added)->key;
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Search callback: element against the key.
s32 KeySearch(void* element, void* key, void* result) {
  s32 a = static_cast<Item*>(element)->key, b = *static_cast<s32*>(key);
  // The result pointer is optional: searches that only ask whether a key exists pass null.
  if (a == b && result) *static_cast<Item**>(result) = static_cast<Item*>(element);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Does the same as DSTest::Keys, which is protected and so out of reach for the free function
// RandomTree.
std::vector<s32> KeysOf(const std::vector<Item>& v) {
  std::vector<s32> k;
  for (auto& i : v) k.push_back(i.key);
  return k;
}

// Traverse callback that copies each element into the vector passed as data. Returning 1 keeps the
// traversal going; 0 would abort it.
u8 Collect(void* element, void* data, void*) {
  static_cast<std::vector<Item>*>(data)->push_back(*static_cast<Item*>(element));
  return 1;
}

class DSTest : public ::testing::Test {
 protected:
  // The heaps come first because the tests take their pools and lists from them; TearDown goes the
  // other way round.
  void SetUp() override {
    StartTestHeaps();
    DSInit();
  }
  void TearDown() override {
    DSShutdown();
    StopTestHeaps();
  }

  // Takes a node, fills it and links it; null means the pool is empty or the list refused the
  // node. With the filter on, a key that is already present gives back the element holding it. The
  // new node is then neither linked nor returned to the pool, and the caller has no pointer to it.
  static Item* Add(DSListHdr_t* l, s32 key, u32 id, u32 filter = 0) {
    auto* e = static_cast<Item*>(DSNewListNode(l));
    if (!e) return nullptr;
    *e = {key, id};
    return static_cast<Item*>(DSAddListNode(l, e, filter));
  }
  // Copies the elements in list order. The copies stay valid when the list changes afterwards.
  static std::vector<Item> Walk(DSListHdr_t* l) {
    std::vector<Item> out;
    for (void* e = DSGetListNode(l, DS_LIST_START); e; e = DSNextListNode(l, e)) out.push_back(*static_cast<Item*>(e));
    return out;
  }
  static std::vector<s32> Keys(const std::vector<Item>& v) {
    std::vector<s32> k;
    for (auto& i : v) k.push_back(i.key);
    return k;
  }
};

// ---------------------------------------------------------------------------
// Module, pools, stacks
// ---------------------------------------------------------------------------
TEST_F(DSTest, InitAndShutdownReportAndRecordTheirState) {
  // The fixture has already started the module, so a second start is an error, and the module
  // remains active.
  EXPECT_EQ(DSInit(), DS_ERROR_DSACTIVE);
  EXPECT_EQ(SysGetLastError(), DS_ERROR_DSACTIVE);
  EXPECT_EQ(DSShutdown(), 0u);
  EXPECT_EQ(DSShutdown(), DS_ERROR_DSINACTIVE);
  EXPECT_EQ(SysGetLastError(), DS_ERROR_DSINACTIVE);
  // Leaves the module running again for TearDown, and shows that a success clears the last error.
  EXPECT_EQ(DSInit(), 0u);
  EXPECT_EQ(SysGetLastError(), 0u);
  // The setter returns the previous alignment. At 16 a size of 17 rounds up to 32; back at 4, a
  // size of 5 rounds up to 8.
  EXPECT_EQ(DSSetAlignment(16), 4u);
  EXPECT_EQ(DSAlignSize(17), 32u);
  EXPECT_EQ(DSSetAlignment(4), 16u);
  EXPECT_EQ(DSAlignSize(5), 8u);
}

TEST_F(DSTest, PoolHandsOutNodesFromTheTopAndReusesTheLastFreed) {
  DSNodeHPriv_t* p = DSNewNodeHandler(MEM_HEAP_MAIN, 3, 16, nullptr);
  ASSERT_NE(p, nullptr);
  u8* first = p->pNodeMem;
  // Nodes are 16 bytes apart, so the first one handed out is index 2, the last of the three, and
  // the order then runs downward.
  EXPECT_EQ(DSNewNode(p), first + 32);
  EXPECT_EQ(DSNewNode(p), first + 16);
  EXPECT_EQ(SysGetLastError(), 0u);
  EXPECT_EQ(DSNewNode(p), first);
  EXPECT_EQ(DSNewNode(p), nullptr);
  EXPECT_EQ(SysGetLastError(), DS_ERROR_OUTOFNODES);
  EXPECT_EQ(DSGetNodeHandlerStat(p, DS_NODE_USEDNODES), 3u);
  DSDelNode(p, first + 16);
  EXPECT_EQ(DSGetNodeHandlerStat(p, DS_NODE_FREENODES), 1u);
  // The node freed last is the next one handed out.
  EXPECT_EQ(DSNewNode(p), first + 16);
  EXPECT_EQ(DSGetNodeHandlerStat(p, DS_NODE_TOTALNODES), 3u);
  EXPECT_EQ(DSDelNodeHandler(p), 0u);
}

TEST_F(DSTest, PoolOfMoreThan255NodesUsesTwoByteIndices) {
  // With a node size of 0 little more than the header and the index table remains. 300 nodes need
  // 2 bytes each, at least 600, while 255 nodes stay below the 510 that two-byte indices would
  // take.
  EXPECT_GE(DSGetNodeHandlerMemSize(300, 0), sizeof(DSNodeHPriv_t) + 600);
  EXPECT_LT(DSGetNodeHandlerMemSize(255, 0), sizeof(DSNodeHPriv_t) + 255 * 2);
  DSNodeHPriv_t* p = DSNewNodeHandler(MEM_HEAP_MAIN, 300, 8, nullptr);
  ASSERT_NE(p, nullptr);
  // A set drops repeats, so 300 entries mean 300 different addresses.
  std::set<void*> seen;
  for (int i = 0; i < 300; ++i) seen.insert(DSNewNode(p));
  EXPECT_EQ(seen.size(), 300u);
  EXPECT_EQ(DSNewNode(p), nullptr);
  void* high = p->pNodeMem + 299 * 8;  // index 299 does not fit a byte
  // Cut to one byte, 299 would become 43 and the next request would return the wrong node.
  DSDelNode(p, high);
  EXPECT_EQ(DSNewNode(p), high);
  DSDelNodeHandler(p);
}

TEST_F(DSTest, QueueWrapsAndStackIsLastInFirstOut) {
  DSStackHdr_t* q = DSNewStack(MEM_HEAP_MAIN, DS_QUEUE, 3, sizeof(u32), nullptr);
  ASSERT_NE(q, nullptr);
  u32 v;
  for (u32 x : {1u, 2u, 3u}) EXPECT_EQ(DSPushStack(q, &x), 0u);
  u32 full = 9;
  EXPECT_EQ(DSPushStack(q, &full), DS_ERROR_OUTOFNODES);
  // Pop copies the value into the caller's variable and returns that variable's address, or null
  // when nothing is left.
  ASSERT_EQ(DSPopStack(q, &v), &v);
  EXPECT_EQ(v, 1u);
  u32 d = 4;
  // The queue was full before the pop, so this value goes into the place the 1 has left, and the
  // order of reading must still be 2, 3, 4.
  DSPushStack(q, &d);
  EXPECT_EQ(DSGetStackStat(q, DS_STACK_USEDNODES), 3u);
  for (u32 want : {2u, 3u, 4u}) {
    // Peek shows the next value without removing it, so the pop after it delivers the same one.
    ASSERT_NE(DSPeekStack(q, &v), nullptr);
    EXPECT_EQ(v, want);
    DSPopStack(q, &v);
    EXPECT_EQ(v, want);
  }
  EXPECT_EQ(DSPopStack(q, &v), nullptr);
  EXPECT_EQ(DSGetStackStat(q, DS_STACK_FREENODES), 3u);
  EXPECT_EQ(DSDelStack(q), 0u);

  // Memory supplied by the caller: the header stands at the very start of the block, so the block
  // must be aligned for it and hold the size DSGetStackMemSize reports.
  alignas(8) u8 mem[256];
  ASSERT_LE(DSGetStackMemSize(4, 4), sizeof mem);
  DSStackHdr_t* s = DSNewStack(0, DS_STACK, 4, sizeof(u32), mem);
  ASSERT_EQ(static_cast<void*>(s), mem);
  for (u32 x : {7u, 8u, 9u}) DSPushStack(s, &x);
  for (u32 want : {9u, 8u, 7u}) {
    DSPopStack(s, &v);
    EXPECT_EQ(v, want);
  }
  EXPECT_EQ(DSDelStack(s), 0u);
}

// ---------------------------------------------------------------------------
// Linked list
// ---------------------------------------------------------------------------
TEST_F(DSTest, LinkedListOrderedInsertPutsEqualsNewestFirstAndFiltersDuplicates) {
  DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, DS_LIST_LINKEDLIST, 8, sizeof(Item), ByKey, nullptr);
  ASSERT_NE(l, nullptr);
  Add(l, 5, 1);
  Add(l, 3, 2);
  Add(l, 5, 3);
  // A new element goes in front of the first one whose key is not smaller. The second 5 (id 3)
  // therefore stands before the first (id 1), giving the ids 2, 3, 1.
  auto got = Walk(l);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].id, 2u);
  EXPECT_EQ(got[1].id, 3u);
  EXPECT_EQ(got[2].id, 1u);
  EXPECT_EQ(DSGetListStat(l, DS_LIST_LISTNODES), 3u);
  EXPECT_EQ(DSGetListStat(l, DS_LIST_USEDNODES), 3u);

  DSListHdr_t* f = DSNewList(MEM_HEAP_MAIN, DS_LIST_LINKEDLIST, 8, sizeof(Item), ByKey, nullptr);
  Item* first = Add(f, 5, 1, 1);
  Add(f, 3, 2, 1);
  auto* spare = static_cast<Item*>(DSNewListNode(f));
  *spare = {5, 3};
  // A refused duplicate gives back the element already in the list. The spare stays unlinked, and
  // its node remains taken until the list is deleted.
  EXPECT_EQ(DSAddListNode(f, spare, 1), first);
  EXPECT_EQ(Keys(Walk(f)), (std::vector<s32>{3, 5}));
  DSDelList(l);
  DSDelList(f);
}

TEST_F(DSTest, LinkedListWithoutOrderAddsAtTheHead) {
  // Without a comparison callback there is no order to keep, so each element becomes the new head
  // and the list reads backwards.
  DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, DS_LIST_LINKEDLIST, 4, sizeof(Item), nullptr, nullptr);
  for (s32 k : {1, 2, 3}) Add(l, k, 0);
  EXPECT_EQ(Keys(Walk(l)), (std::vector<s32>{3, 2, 1}));
  // In a linked list the root is the head, the element added last here.
  EXPECT_EQ(static_cast<Item*>(DSGetListNode(l, DS_LIST_ROOT))->key, 3);
  EXPECT_EQ(static_cast<Item*>(DSGetListNode(l, DS_LIST_END))->key, 1);
  DSDelList(l);
}

TEST_F(DSTest, LinkedListInCallerMemoryTraversesSearchesAndReportsEmpty) {
  alignas(16) static u8 mem[4096];
  ASSERT_LE(DSGetListMemSize(DS_LIST_LINKEDLIST, 10, sizeof(Item)), sizeof mem);
  DSListHdr_t* l = DSNewList(0, DS_LIST_LINKEDLIST, 10, sizeof(Item), ByKey, mem);
  ASSERT_EQ(static_cast<void*>(l), mem);

  int calls = 0;
  // Counts its calls through the key pointer, to prove that a search of an empty list never
  // reaches the callback.
  auto counting = [](void*, void* key, void*) -> s32 {
    ++*static_cast<int*>(key);
    return 0;
  };
  EXPECT_EQ(DSSearchList(l, DS_LIST_START, &calls, nullptr, counting), DS_LIST_EMPTY);
  EXPECT_EQ(calls, 0);
  std::vector<Item> seen;
  EXPECT_EQ(DSTraverseList(l, DS_LIST_START, &seen, nullptr, Collect, 1), DS_LIST_EMPTY);

  for (s32 k : {4, 1, 3, 2}) Add(l, k, 0);
  // Started at the end with a step of -1, the traversal yields the keys in falling order.
  EXPECT_EQ(DSTraverseList(l, DS_LIST_END, &seen, nullptr, Collect, -1), DS_LIST_SUCCESS);
  EXPECT_EQ(Keys(seen), (std::vector<s32>{4, 3, 2, 1}));
  // Returns 0 at key 3, which stops the traversal; the caller learns this from DS_LIST_ABORTED.
  auto stopAtThree = [](void* e, void*, void*) -> u8 { return static_cast<Item*>(e)->key != 3; };
  EXPECT_EQ(DSTraverseList(l, DS_LIST_START, nullptr, nullptr, stopAtThree, 1), DS_LIST_ABORTED);

  s32 key = 3;
  Item* hit = nullptr;
  EXPECT_EQ(DSSearchList(l, DS_LIST_START, &key, &hit, KeySearch), DS_LIST_FOUND);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->key, 3);
  key = 9;
  EXPECT_EQ(DSSearchList(l, DS_LIST_START, &key, nullptr, KeySearch), DS_LIST_NOTFOUND);
  key = 2;  // a search from an element only looks forward
  EXPECT_EQ(DSSearchList(l, hit, &key, nullptr, KeySearch), DS_LIST_NOTFOUND);

  // A removed element has no next; deleting returns its node to the pool.
  DSRemoveListNode(l, hit);
  EXPECT_EQ(DSNextListNode(l, hit), nullptr);
  // Two different counts: elements linked into the list, and nodes taken from the pool. Removing
  // lowers the first, and the second follows only when the node is deleted.
  EXPECT_EQ(DSGetListStat(l, DS_LIST_LISTNODES), 3u);
  EXPECT_EQ(DSGetListStat(l, DS_LIST_USEDNODES), 4u);
  DSDelListNode(l, hit);
  EXPECT_EQ(DSGetListStat(l, DS_LIST_USEDNODES), 3u);
  EXPECT_EQ(DSDelList(l), 0u);
}

TEST_F(DSTest, FullListReportsOutOfNodes) {
  DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, DS_LIST_LINKEDLIST, 2, sizeof(Item), ByKey, nullptr);
  Add(l, 1, 0);
  Add(l, 2, 0);
  // The pool has exactly the two nodes asked for, so the third request fails before anything is
  // linked.
  EXPECT_EQ(DSNewListNode(l), nullptr);
  EXPECT_EQ(SysGetLastError(), DS_ERROR_OUTOFNODES);
  DSDelList(l);
}

// A traverse callback may delete the element it is given.
TEST_F(DSTest, TraverseSurvivesDeletingTheVisitedElement) {
  for (u32 type : {DS_LIST_LINKEDLIST, DS_LIST_BINARYTREE, DS_LIST_SPLAYTREE}) {
    DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, type, 16, sizeof(Item), ByKey, nullptr);
    for (s32 k = 0; k < 10; ++k) Add(l, k, 0);
    // The list itself is passed as the callback's data, since deleting an element needs the list
    // as well as the element. The traversal must not depend on the links of an element once the
    // callback has had it.
    auto dropOdd = [](void* e, void* list, void*) -> u8 {
      if (static_cast<Item*>(e)->key % 2) DSDelListNode(list, e);
      return 1;
    };
    EXPECT_EQ(DSTraverseList(l, DS_LIST_START, l, nullptr, dropOdd, 1), DS_LIST_SUCCESS) << "kind " << type;
    EXPECT_EQ(Keys(Walk(l)), (std::vector<s32>{0, 2, 4, 6, 8})) << "kind " << type;
    DSDelList(l);
  }
}

// Random adds and removes against a model of the ordered insert rule.
TEST_F(DSTest, LinkedListMatchesModelUnderRandomOperations) {
  const u32 seed = 1357;
  std::mt19937 rng(seed);
  DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, DS_LIST_LINKEDLIST, 64, sizeof(Item), ByKey, nullptr);
  std::vector<Item*> live;
  std::vector<Item> model;
  for (u32 step = 0; step < 4000; ++step) {
    bool add = live.empty() || (live.size() < 64 && rng() % 3 != 0);
    if (add) {
      // Only 12 different keys, so equal ones are common. The step number serves as a unique id.
      Item it{s32(rng() % 12), step};
      bool filter = rng() % 4 == 0;
      // The insert rule of the list in model form: the place before the first key that is not
      // smaller.
      auto pos = std::find_if(model.begin(), model.end(), [&](const Item& m) { return m.key >= it.key; });
      auto* e = static_cast<Item*>(DSNewListNode(l));
      ASSERT_NE(e, nullptr);
      *e = it;
      auto* got = static_cast<Item*>(DSAddListNode(l, e, filter ? 1 : 0));
      // When filtered, the list must return the very element the model finds first, compared by id
      // because several may share the key.
      if (filter && pos != model.end() && pos->key == it.key) {
        ASSERT_EQ(got->id, pos->id) << "seed " << seed << " step " << step;
        DSDelListNode(l, e);  // refused: not linked, back to the pool
        continue;
      }
      ASSERT_EQ(got, e);
      model.insert(pos, it);
      live.push_back(e);
    } else {
      size_t i = rng() % live.size();
      u32 id = live[i]->id;
      DSDelListNode(l, live[i]);
      live.erase(live.begin() + long(i));
      // Erased by id, since the key alone could pick one of its equals.
      model.erase(std::find_if(model.begin(), model.end(), [&](const Item& m) { return m.id == id; }));
    }
    auto got = Walk(l);
    ASSERT_EQ(got.size(), model.size()) << "seed " << seed << " step " << step;
    // Comparing ids instead of keys also checks the order among equal elements.
    for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k].id, model[k].id) << "seed " << seed << " step " << step;
    // Ends the run once no node is free, so the next step never asks an empty pool. The number of
    // steps is therefore an upper limit.
    if (DSGetListStat(l, DS_LIST_FREENODES) == 0) break;
  }
  DSDelList(l);
}

// ---------------------------------------------------------------------------
// Binary tree
// ---------------------------------------------------------------------------
DSBinaryNode_t* BinNode(void* e) {
  // An element lies directly behind its tree node, so stepping back by the interface's node size
  // leads from the element to the node. BinElem goes the other way.
  return reinterpret_cast<DSBinaryNode_t*>(static_cast<u8*>(e) - DSList_Interface[DS_LIST_BINARYTREE].NodeSize);
}
Item* BinElem(DSBinaryNode_t* n) {
  return reinterpret_cast<Item*>(reinterpret_cast<u8*>(n) + DSList_Interface[DS_LIST_BINARYTREE].NodeSize);
}

// Checks threads, flags, order, count and the depth sum of a binary tree.
void CheckBinaryTree(DSListHdr_t* l, const char* where) {
  auto* t = reinterpret_cast<DSBinaryTree_t*>(l);
  SCOPED_TRACE(where);
  std::vector<DSBinaryNode_t*> inorder;
  for (void* e = DSGetListNode(l, DS_LIST_START); e; e = DSNextListNode(l, e)) {
    inorder.push_back(BinNode(e));
    // A wrong thread could send the walk in a circle, and this stops it as soon as it has seen
    // more elements than the list claims to hold.
    ASSERT_LE(inorder.size(), l->NumElements);
  }
  ASSERT_EQ(inorder.size(), l->NumElements);
  if (inorder.empty()) {
    EXPECT_EQ(t->pRoot, nullptr);
    return;
  }
  u32 sum = 0;
  for (size_t i = 0; i < inorder.size(); ++i) {
    DSBinaryNode_t* n = inorder[i];
    u32 f = n->Header.Flags;
    // Depth counts from 1 at the root; the total is compared with the tree's own running sum at
    // the end.
    sum += n->Depth;
    EXPECT_TRUE(f & DS_NODE_INLIST);
    EXPECT_EQ(bool(f & DS_BIN_FIRST), i == 0);
    EXPECT_EQ(bool(f & DS_BIN_LAST), i + 1 == inorder.size());
    if (i) {
      EXPECT_LE(BinElem(inorder[i - 1])->key, BinElem(n)->key);
    }
    // A node without a left child uses that link as a thread to its predecessor in key order. The
    // first element has no predecessor, and its thread leads to the root instead.
    if (f & DS_BIN_LTHREAD) {
      EXPECT_EQ(n->pLeft, i == 0 ? t->pRoot : inorder[i - 1]);
    } else {
      // A real child must be marked as the left one, and not as the right one as well.
      EXPECT_EQ(n->pLeft->Header.Flags & (DS_BIN_ISLEFT | DS_BIN_ISRIGHT), u32(DS_BIN_ISLEFT));
    }
    // The mirror image: a thread to the successor, or from the last element to the root.
    if (f & DS_BIN_RTHREAD) {
      EXPECT_EQ(n->pRight, i + 1 == inorder.size() ? t->pRoot : inorder[i + 1]);
    } else {
      EXPECT_EQ(n->pRight->Header.Flags & (DS_BIN_ISLEFT | DS_BIN_ISRIGHT), u32(DS_BIN_ISRIGHT));
    }
  }
  // The root is nobody's child, so neither mark may be set on it.
  EXPECT_EQ(t->pRoot->Header.Flags & (DS_BIN_ISLEFT | DS_BIN_ISRIGHT), 0u);
  EXPECT_EQ(t->SumDepth, sum);
}

// Reaches the binary tree's optimise function directly through the interface table, so it must be
// given a binary tree. The arguments are the tolerances for average and greatest depth, a flag
// that forces a rebuild, and one that turns on optimising by itself.
u32 Optimise(DSListHdr_t* l, f32 avg, f32 max, u8 force, u8 self) {
  return DSList_Interface[DS_LIST_BINARYTREE].FuncBloc.Optimize(l, avg, max, force, self);
}

TEST_F(DSTest, BinaryTreeChainRebuildsToOptimalDepth) {
  DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, DS_LIST_BINARYTREE, 16, sizeof(Item), ByKey, nullptr);
  ASSERT_NE(l, nullptr);
  auto* t = reinterpret_cast<DSBinaryTree_t*>(l);
  // Rising keys make each new node the right child of the one before, a chain with depths 1 to 7
  // and a sum of 28.
  for (s32 k = 1; k <= 7; ++k) Add(l, k, 0);
  EXPECT_EQ(t->MaxDepth, 7u);
  EXPECT_EQ(t->SumDepth, 28u);
  CheckBinaryTree(l, "chain");
  // The wide tolerances would let the chain stand, so it is the force flag that brings the
  // rebuild.
  EXPECT_EQ(Optimise(l, 100.0f, 100.0f, 1, 0), DS_LIST_SUCCESS);
  CheckBinaryTree(l, "rebuilt");
  EXPECT_EQ(BinElem(t->pRoot)->key, 4);
  EXPECT_EQ(BinElem(t->pRoot->pLeft)->key, 2);
  EXPECT_EQ(BinElem(t->pRoot->pRight)->key, 6);
  EXPECT_EQ(t->MaxDepth, 3u);
  // One node at depth 1, two at depth 2 and four at depth 3: 1 + 4 + 12 = 17.
  EXPECT_EQ(t->SumDepth, 17u);
  EXPECT_EQ(Keys(Walk(l)), (std::vector<s32>{1, 2, 3, 4, 5, 6, 7}));
  DSDelList(l);
}

TEST_F(DSTest, BinaryTreeOptimiseHonoursTolerances) {
  // A chain of 4 is one level deeper than the best tree for 4 elements, which has 3 levels, and is
  // left alone. A chain of 5 is two levels deeper than its best, also 3, and is rebuilt.
  struct Case {
    s32 chain;
    u32 want;
  } cases[] = {{0, DS_LIST_EMPTY}, {3, DS_LIST_SKIPOPT}, {4, DS_LIST_SKIPOPT}, {5, DS_LIST_SUCCESS}};
  for (const Case& c : cases) {
    DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, DS_LIST_BINARYTREE, 8, sizeof(Item), ByKey, nullptr);
    auto* t = reinterpret_cast<DSBinaryTree_t*>(l);
    for (s32 k = 1; k <= c.chain; ++k) Add(l, k, 0);
    EXPECT_EQ(Optimise(l, 1.0f, 2.0f, 0, 0), c.want) << "chain " << c.chain;
    if (c.want == DS_LIST_SUCCESS) {
      EXPECT_EQ(t->MaxDepth, 3u);
    }
    DSDelList(l);
  }
}

TEST_F(DSTest, BinaryTreeSelfOptimisesAsItGrows) {
  DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, DS_LIST_BINARYTREE, 200, sizeof(Item), ByKey, nullptr);
  auto* t = reinterpret_cast<DSBinaryTree_t*>(l);
  // The tree is still empty, so there is nothing to rebuild, yet the wish to optimise itself is
  // remembered for later adds.
  EXPECT_EQ(Optimise(l, 1.0f, 2.0f, 0, 1), DS_LIST_EMPTY);
  EXPECT_EQ(t->SelfOptimize, 1);
  for (s32 k = 0; k < 200; ++k) Add(l, k, 0);
  CheckBinaryTree(l, "self-optimised");
  // 200 elements need at least 8 levels, since 7 hold only 127. The tolerance for the greatest
  // depth adds 2; without rebuilding, the rising keys would give a depth of 200.
  EXPECT_LE(t->MaxDepth, 8u + 2u);
  DSDelList(l);
}

TEST_F(DSTest, BinaryTreeRemovingRootOfThreeMakesLeftChildRoot) {
  DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, DS_LIST_BINARYTREE, 4, sizeof(Item), ByKey, nullptr);
  auto* t = reinterpret_cast<DSBinaryTree_t*>(l);
  // Added as 2, 1, 3, the middle key becomes the root with one child on each side.
  Item* root = Add(l, 2, 0);
  Item* first = Add(l, 1, 0);
  Item* last = Add(l, 3, 0);
  // The first element's left link is a thread to the root, which must not be mistaken for a
  // previous element.
  EXPECT_EQ(DSList_Interface[DS_LIST_BINARYTREE].FuncBloc.GetNode(l, first, DS_LIST_PREV), nullptr);
  EXPECT_EQ(DSNextListNode(l, last), nullptr);
  DSDelListNode(l, root);
  EXPECT_EQ(BinElem(t->pRoot), first);
  CheckBinaryTree(l, "after root removal");
  EXPECT_EQ(Keys(Walk(l)), (std::vector<s32>{1, 3}));
  DSDelList(l);
}

TEST_F(DSTest, TreesRefuseElementsWithoutAnOrder) {
  for (u32 type : {DS_LIST_BINARYTREE, DS_LIST_SPLAYTREE}) {
    DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, type, 4, sizeof(Item), nullptr, nullptr);
    auto* e = static_cast<Item*>(DSNewListNode(l));
    // A tree cannot place an element without a comparison callback, so the add returns null and
    // the count stays at 0.
    EXPECT_EQ(DSAddListNode(l, e, 0), nullptr);
    EXPECT_EQ(DSGetListStat(l, DS_LIST_LISTNODES), 0u);
    DSDelList(l);
  }
}

// ---------------------------------------------------------------------------
// Trees under random operations, against std::multiset
// ---------------------------------------------------------------------------
struct TreeCase {
  u32 type;
  bool filter;
  // Set only for binary trees, because Optimise goes through that kind's entry of the interface
  // table.
  bool selfOptimise;
};

// Applies random adds, removals and backward walks to one tree and a multiset of its keys, and
// compares the two after each step. A failed ASSERT leaves this function only, so the caller goes
// on with its next case.
void RandomTree(const TreeCase& c, u32 seed) {
  std::mt19937 rng(seed);
  DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, c.type, 128, sizeof(Item), ByKey, nullptr);
  ASSERT_NE(l, nullptr);
  if (c.selfOptimise) Optimise(l, 1.0f, 3.0f, 0, 1);
  std::vector<Item*> live;
  std::multiset<s32> model;
  for (u32 step = 0; step < 3000; ++step) {
    SCOPED_TRACE(testing::Message() << "kind " << c.type << " seed " << seed << " step " << step);
    // Values 0 to 4 add, 5 and 6 remove, and 7 walks backwards. An empty tree always gets an add,
    // and a full one has its adds turned into removals.
    u32 op = rng() % 8;
    if (live.empty() || (op < 5 && live.size() < 128)) {
      s32 key = s32(rng() % 40);
      auto* e = static_cast<Item*>(DSNewListNode(l));
      ASSERT_NE(e, nullptr);
      *e = {key, step};
      auto* got = static_cast<Item*>(DSAddListNode(l, e, c.filter ? 1 : 0));
      ASSERT_NE(got, nullptr);
      // The filter must hand back another element with the same key. The new node was not linked
      // and goes back to the pool, and the model stays as it was.
      if (c.filter && model.count(key)) {
        EXPECT_NE(got, e);
        EXPECT_EQ(got->key, key);
        DSDelListNode(l, e);
      } else {
        EXPECT_EQ(got, e);
        model.insert(key);
        live.push_back(e);
      }
    } else if (op == 7 && !live.empty()) {
      // Walk backwards from the end.
      std::vector<Item> back;
      EXPECT_EQ(DSTraverseList(l, DS_LIST_END, &back, nullptr, Collect, -1), DS_LIST_SUCCESS);
      std::vector<s32> want(model.rbegin(), model.rend());
      ASSERT_EQ(KeysOf(back), want);
    } else {
      size_t i = rng() % live.size();
      DSDelListNode(l, live[i]);
      model.erase(model.find(live[i]->key));
      live.erase(live.begin() + long(i));
    }
    std::vector<Item> fwd;
    DSTraverseList(l, DS_LIST_START, &fwd, nullptr, Collect, 1);
    ASSERT_EQ(KeysOf(fwd), std::vector<s32>(model.begin(), model.end()));
    ASSERT_EQ(DSGetListStat(l, DS_LIST_LISTNODES), model.size());
    // An empty tree has no first or last element, and a search of it would answer DS_LIST_EMPTY
    // instead of not found.
    if (!model.empty()) {
      EXPECT_EQ(static_cast<Item*>(DSGetListNode(l, DS_LIST_START))->key, *model.begin());
      EXPECT_EQ(static_cast<Item*>(DSGetListNode(l, DS_LIST_END))->key, *model.rbegin());
      // Drawn from the same 40 keys as the adds, so the search meets both present and absent ones.
      s32 key = s32(rng() % 40);
      u32 want = model.count(key) ? DS_LIST_FOUND : DS_LIST_NOTFOUND;
      ASSERT_EQ(DSSearchList(l, DS_LIST_ROOT, &key, nullptr, KeySearch), want);
    }
    if (c.type == DS_LIST_BINARYTREE) CheckBinaryTree(l, "random");
    // A failed EXPECT does not end the loop by itself. Stopping here keeps one fault from being
    // reported again at each later step.
    if (testing::Test::HasFailure()) break;
  }
  DSDelList(l);
}

TEST_F(DSTest, TreesMatchMultisetUnderRandomOperations) {
  const TreeCase cases[] = {
      {DS_LIST_BINARYTREE, false, false}, {DS_LIST_BINARYTREE, true, false}, {DS_LIST_BINARYTREE, false, true},
      {DS_LIST_SPLAYTREE, false, false},  {DS_LIST_SPLAYTREE, true, false},
  };
  u32 seed = 2024;
  // Each case gets a seed of its own, 2024 to 2028, and a failure message names it so the run can
  // be repeated.
  for (const TreeCase& c : cases) RandomTree(c, seed++);
}

// ---------------------------------------------------------------------------
// Splay tree
// ---------------------------------------------------------------------------
TEST_F(DSTest, SplayTreeFiltersEqualsAndRefindsTheFirstAfterRemoval) {
  DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, DS_LIST_SPLAYTREE, 8, sizeof(Item), ByKey, nullptr);
  ASSERT_NE(l, nullptr);
  Item* five = Add(l, 5, 1, 1);
  Item* three = Add(l, 3, 2, 1);
  Add(l, 8, 3, 1);
  auto* dup = static_cast<Item*>(DSNewListNode(l));
  *dup = {5, 4};
  // The duplicate is refused and the count stays at 3; the element returned is the one that was
  // there first.
  EXPECT_EQ(DSAddListNode(l, dup, 1), five);
  EXPECT_EQ(DSGetListStat(l, DS_LIST_LISTNODES), 3u);
  EXPECT_EQ(DSGetListNode(l, DS_LIST_START), three);
  DSDelListNode(l, three);
  // The removed element was the first, so the tree has to find the new first one, 5.
  EXPECT_EQ(DSGetListNode(l, DS_LIST_START), five);
  EXPECT_EQ(DSList_Interface[DS_LIST_SPLAYTREE].FuncBloc.GetNode(l, five, DS_LIST_PREV), nullptr);
  EXPECT_EQ(DSList_Interface[DS_LIST_SPLAYTREE].FuncBloc.Optimize(l, 0, 0, 1, 0), DS_LIST_SUCCESS);
  DSDelListNode(l, five);
  EXPECT_EQ(static_cast<Item*>(DSGetListNode(l, DS_LIST_END))->key, 8);
  // With 5 gone as well, 8 is the last element left, and nothing follows it.
  EXPECT_EQ(DSNextListNode(l, DSGetListNode(l, DS_LIST_END)), nullptr);
  DSDelList(l);
}

// Removing one of several equal elements removes exactly that one.
TEST_F(DSTest, SplayTreeRemovesTheGivenOneOfEqualElements) {
  DSListHdr_t* l = DSNewList(MEM_HEAP_MAIN, DS_LIST_SPLAYTREE, 16, sizeof(Item), ByKey, nullptr);
  std::vector<Item*> items;
  // Five elements with key 0 and five with key 1, so the order callback cannot tell which of the
  // equal ones is meant.
  for (u32 i = 0; i < 10; ++i) items.push_back(Add(l, s32(i % 2), i));
  for (u32 i : {4u, 7u, 0u, 9u}) {
    DSDelListNode(l, items[i]);
    // The walk must no longer meet the removed id, while its equals stay in place.
    for (void* e = DSGetListNode(l, DS_LIST_START); e; e = DSNextListNode(l, e))
      EXPECT_NE(static_cast<Item*>(e)->id, i);
  }
  // Ten less four: a removal that took an equal neighbour along would leave fewer.
  EXPECT_EQ(Walk(l).size(), 6u);
  DSDelList(l);
}

}  // namespace
