/*
 * Checks the index trees both by their contents and by their structure. One test makes random
 * changes to a table with four indexes and compares them with a plain list of live rows, walking
 * the nodes in both directions and testing the red-black rules. The others fix the results of
 * seeks, filters, uniqueness and pool sizing. Changing rows by hand needs a fixed order: an update
 * finds the nodes before the new bits are written, and a delete takes the row out of the indexes
 * before freeing it.
 */
#include <algorithm>
#include <random>

#include "q7db_test_util.h"

namespace {

// Black height of a subtree, or -1 when a red-black rule or a parent link is
// broken below it.
int CheckRB(const QDbIndexNode_t* n, const QDbIndexNode_t* parent) {
  // An empty subtree counts as one black level, so a black node without children has height 2 and
  // a red one height 1.
  if (!n) return 1;
  if (n->pParent != parent) return -1;
  // Color 1 is red and 0 is black; a red node must not have a red child.
  if (n->color == 1 && ((n->link[0] && n->link[0]->color == 1) || (n->link[1] && n->link[1]->color == 1)))
    return -1;
  int a = CheckRB(n->link[0], n), b = CheckRB(n->link[1], n);
  // A failure on either side is passed upwards, and unequal heights are a failure of their own.
  if (a < 0 || b < 0 || a != b) return -1;
  return a + (n->color == 0 ? 1 : 0);
}

// What a live table row should contain: a is column 300, b is column 301, and row is its slot in
// the table.
struct ModelRow {
  s32 a;
  u32 b;
  u32 row;
};

// The reference order of an index on (a ascending or descending, b descending).
bool Before(const ModelRow& x, const ModelRow& y, bool aAsc) {
  if (x.a != y.a) return aAsc ? x.a < y.a : x.a > y.a;
  // Column b is descending in either case. Rows with equal keys compare false both ways, as the
  // sort requires.
  return x.b > y.b;
}

// Compares one index with the model. The checks are fatal, but a fatal failure just leaves the
// helper, so the caller has to ask HasFatalFailure itself.
class QDbIndexModel : public QDbTest {
 protected:
  // The rows are passed by value because filtering and sorting change them.
  void CheckIndex(QDbIndex_t* ix, std::vector<ModelRow> rows, bool aAsc, bool filtered, u32 seed, int step) {
    // Drops the rows that the index filter, column 300 greater than 10, is meant to leave out.
    if (filtered) rows.erase(std::remove_if(rows.begin(), rows.end(), [](auto& r) { return r.a <= 10; }), rows.end());
    ASSERT_EQ(ix->nodeCount, rows.size()) << "seed " << seed << " step " << step;
    // CheckRB does not look at the root's color, so that rule is tested here.
    ASSERT_TRUE(!ix->idxTree.RootNode || ix->idxTree.RootNode->color == 0);
    ASSERT_GE(CheckRB(ix->idxTree.RootNode, nullptr), 0) << "seed " << seed << " step " << step;
    std::vector<std::pair<s32, u32>> walk, model;
    // Passing null starts the walk at the first node in index order, and a null result ends it.
    for (QDbIndexNode_t* n = _QDbIdxTreeMoveRight(&ix->idxTree, nullptr); n; n = _QDbIdxTreeMoveRight(&ix->idxTree, n))
      walk.push_back({n->KeyData[0].intData, n->KeyData[1].uintData});
    std::stable_sort(rows.begin(), rows.end(), [&](auto& x, auto& y) { return Before(x, y, aAsc); });
    for (auto& r : rows) model.push_back({r.a, r.b});
    ASSERT_EQ(walk, model) << "seed " << seed << " step " << step;
    // Stepping backwards uses the links in another way, so it is walked on its own and reversed
    // before the compare.
    std::vector<std::pair<s32, u32>> back;
    for (QDbIndexNode_t* n = _QDbIdxTreeMoveLeft(&ix->idxTree, nullptr); n; n = _QDbIdxTreeMoveLeft(&ix->idxTree, n))
      back.push_back({n->KeyData[0].intData, n->KeyData[1].uintData});
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(back, model) << "seed " << seed << " step " << step;
  }
};

// Random inserts, deletes and updates against a sorted model: duplicate keys
// (non-unique index), a unique index, a descending first column and a
// filtered index, checked after every step.
TEST_F(QDbIndexModel, RandomChangesKeepOrderAndRedBlackRules) {
  // The seed is fixed and printed with each failure, so a failing step can be run again.
  const u32 seed = 20240611;
  std::mt19937 rng(seed);
  const u32 T = Ref4("MODL");
  QDbTable_t* t = MakeTable(T, {Col(QDB_COLTYPE_INT, 300, 8), Col(QDB_COLTYPE_UINT, 301, 12)}, 400);
  // Each list ends with an entry whose references are QDB_REF_END. The zero in the first field
  // stands where a table reference would go.
  QDbColSort_t dupCols[3] = {{0, 300, QDB_SORTORDER_ASCEND, 0}, {0, 301, QDB_SORTORDER_DESCEND, 0},
                             {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  QDbColSort_t descCols[3] = {{0, 300, QDB_SORTORDER_DESCEND, 0}, {0, 301, QDB_SORTORDER_DESCEND, 0},
                              {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  // Here 301 comes before 300, the reverse of the other lists, so this index has an order that the
  // model does not describe.
  QDbColSort_t uniqCols[3] = {{0, 301, QDB_SORTORDER_ASCEND, 0}, {0, 300, QDB_SORTORDER_ASCEND, 0},
                              {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  QDbExprNode_t gt10{};
  gt10.leftVal.type = QDB_COLTYPE_TABLECOLREF;
  gt10.leftVal.d.w[0] = T;
  gt10.leftVal.d.w[1] = 300;
  gt10.operation = QDB_OPRELAT_GT;
  gt10.rightVal.type = QDB_COLTYPE_INT;
  gt10.rightVal.d.intData = 10;
  ASSERT_EQ(QDbIdxCreate(kDb, T, Ref4("DUPS"), dupCols, nullptr, 0), QDB_ERROR_NONE);
  ASSERT_EQ(QDbIdxCreate(kDb, T, Ref4("DESC"), descCols, nullptr, 0), QDB_ERROR_NONE);
  ASSERT_EQ(QDbIdxCreate(kDb, T, Ref4("FILT"), dupCols, &gt10, 0), QDB_ERROR_NONE);
  ASSERT_EQ(QDbIdxCreate(kDb, T, Ref4("UNIQ"), uniqCols, nullptr, 1), QDB_ERROR_NONE);
  // The list keeps the order of creation, so these pointers match the four calls above; changing
  // that order would mix up the checks.
  QDbIndex_t* dups = t->pIndexes;
  QDbIndex_t* desc = dups->pNextIndex;
  QDbIndex_t* filt = desc->pNextIndex;
  QDbIndex_t* uniq = filt->pNextIndex;

  std::vector<ModelRow> live;
  // Looks for another live row with the same pair. An update passes its own row as skipRow, since
  // keeping its key is no conflict; an insert passes a number that no row has.
  auto hasKey = [&](s32 a, u32 b, u32 skipRow) {
    for (auto& r : live)
      if (r.a == a && r.b == b && r.row != skipRow) return true;
    return false;
  };
  for (int step = 0; step < 1500; ++step) {
    // Values 0 to 4 insert, 5 to 7 delete, and 8 and 9 update, so inserts are the most frequent.
    // An empty table forces an insert, as there is nothing to delete or change.
    int what = int(rng() % 10);
    // Column a runs from -10 to 29 and b from 0 to 5. That is 240 pairs, so repeated keys are
    // common, and the unique index keeps the 400 rows from filling up.
    s32 a = s32(rng() % 40) - 10;
    u32 b = rng() % 6;
    if (what < 5 || live.empty()) {
      QDbErrorE err = Insert(T, {{300, u32(a)}, {301, b}});
      if (live.size() >= 300) continue;
      if (hasKey(a, b, 0xFFFFFFFFu)) {
        // The unique index refuses the row. A node left behind in one of the other indexes would
        // upset the node counts checked in a later step.
        ASSERT_EQ(err, QDB_ERROR_NONUNIQUEVALUE) << "seed " << seed << " step " << step;
        continue;
      }
      ASSERT_EQ(err, QDB_ERROR_NONE) << "seed " << seed << " step " << step;
      // The insert does not tell which slot it used. The new row is the one slot that is neither
      // deleted nor known to the model.
      u16 row = 0xFFFF;
      for (u32 r = 0; r < t->nextRow; ++r) {
        bool used = std::any_of(live.begin(), live.end(), [&](auto& m) { return m.row == r; });
        if (!used && !_QDbTblRowIsDeleted(t, r)) row = u16(r);
      }
      live.push_back({a, b, row});
    } else if (what < 8) {
      size_t k = rng() % live.size();
      u16 row = u16(live[k].row);
      // Open queries are adjusted first, then the index nodes go, and the row is freed last, while
      // its bits are still in place for the earlier steps.
      _QDbQryQueryDeleteFix(t, row);
      for (QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex) ASSERT_EQ(_QDbIndexRowDelete(ix, row), 0u);
      _QDbTblDeleteSingleRow(t, row);
      live.erase(live.begin() + long(k));
    } else {
      size_t k = rng() % live.size();
      // An update onto another row's pair would break the unique index, so it is skipped.
      if (hasKey(a, b, live[k].row)) continue;
      u16 row = u16(live[k].row);
      QDbIndexNode_t* nodes[4];
      int i = 0;
      // The nodes must be collected before the row changes. In the filtered index the result is
      // null for a row whose value is 10 or less.
      for (QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex) nodes[i++] = _QDbIndexRowFindNode(ix, row);
      u32 ua = u32(a);
      // The low 8 bits are stored, so -10 goes in as 0xF6 and is read back as a signed value.
      _QDbDataSetBitData(_QDbTblRow(t, row), t->ColDefList[0]._offset, 8, &ua);
      _QDbDataSetBitData(_QDbTblRow(t, row), t->ColDefList[1]._offset, 12, &b);
      i = 0;
      for (QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex)
        ASSERT_EQ(_QDbIndexRowUpdated(ix, nodes[i++], row), 0u) << "seed " << seed << " step " << step;
      live[k].a = a;
      live[k].b = b;
    }
    CheckIndex(dups, live, true, false, seed, step);
    CheckIndex(desc, live, false, false, seed, step);
    CheckIndex(filt, live, true, true, seed, step);
    // CheckIndex assumes that column 300 sorts first, so this index gets just the count and the
    // red-black checks.
    ASSERT_EQ(uniq->nodeCount, live.size());
    ASSERT_GE(CheckRB(uniq->idxTree.RootNode, nullptr), 0);
    if (HasFatalFailure()) return;
  }
}

TEST_F(QDbTest, SeekFindsTheFirstQualifyingNodeForEachRelation) {
  const u32 T = Ref4("SEEK");
  QDbTable_t* t = MakeTable(T, {Col(QDB_COLTYPE_INT, 300, 16)}, 16);
  QDbColSort_t asc[2] = {{0, 300, QDB_SORTORDER_ASCEND, 0}, {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  QDbColSort_t dsc[2] = {{0, 300, QDB_SORTORDER_DESCEND, 0}, {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  ASSERT_EQ(QDbIdxCreate(kDb, T, Ref4("ASC_"), asc, nullptr, 0), QDB_ERROR_NONE);
  ASSERT_EQ(QDbIdxCreate(kDb, T, Ref4("DSC_"), dsc, nullptr, 0), QDB_ERROR_NONE);
  // The ascending order is 5, 10, 10, 15, 20 and the descending order is 20, 15, 10, 10, 5.
  for (s32 v : {20, 15, 10, 10, 5}) ASSERT_EQ(Insert(T, {{300, u32(v)}}), QDB_ERROR_NONE);
  QDbIndexTree_t* ta = &t->pIndexes->idxTree;
  QDbIndexTree_t* td = &t->pIndexes->pNextIndex->idxTree;
  // A seek returns the first node, in index order, that satisfies the relation, so the two
  // directions differ: LE 10 gives 5 ascending and 10 descending, and GT 10 gives 15 and 20. No
  // stored value is negative, which leaves -1 free to mean that nothing was found.
  struct Case {
    QDbExprOpE rel;
    s32 key;
    int ascWant;   // value of the node found, or -1 for none
    int descWant;
  } cases[] = {
      {QDB_OPRELAT_EQ, 10, 10, 10}, {QDB_OPRELAT_EQ, 12, -1, -1}, {QDB_OPRELAT_LT, 10, 5, 5},
      {QDB_OPRELAT_LT, 5, -1, -1},  {QDB_OPRELAT_LE, 10, 5, 10},  {QDB_OPRELAT_LE, 4, -1, -1},
      {QDB_OPRELAT_GT, 10, 15, 20}, {QDB_OPRELAT_GT, 20, -1, -1}, {QDB_OPRELAT_GE, 10, 10, 20},
      {QDB_OPRELAT_GE, 11, 15, 20}, {QDB_OPRELAT_GE, 21, -1, -1}, {QDB_OPRELAT_LE, 12, 5, 10},
  };
  for (const Case& c : cases) {
    QDbColData_u key{};
    key.intData = c.key;
    QDbIndexNode_t* na = _QDbIdxSeek(ta, &key, c.rel);
    QDbIndexNode_t* nd = _QDbIdxSeek(td, &key, c.rel);
    EXPECT_EQ(na ? na->KeyData[0].intData : -1, c.ascWant) << "asc rel " << c.rel << " key " << c.key;
    EXPECT_EQ(nd ? nd->KeyData[0].intData : -1, c.descWant) << "desc rel " << c.rel << " key " << c.key;
  }
  // Seek GE 10 on the descending index lands on the first 10 (after 20, 15)
  // and walking on reaches 5.
  QDbColData_u ten{};
  ten.intData = 10;
  QDbIndexNode_t* n = _QDbIdxSeek(td, &ten, QDB_OPRELAT_GE);
  ASSERT_TRUE(n);
  // LE 10 passes 20 and 15 and stops at the first of the two 10s. One step left is therefore 15,
  // and two steps right skip the second 10 and reach 5.
  n = _QDbIdxSeek(td, &ten, QDB_OPRELAT_LE);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->KeyData[0].intData, 10);
  EXPECT_EQ(_QDbIdxTreeMoveLeft(td, n)->KeyData[0].intData, 15);
  n = _QDbIdxTreeMoveRight(td, _QDbIdxTreeMoveRight(td, n));
  EXPECT_EQ(n->KeyData[0].intData, 5);
  QDbColData_u twelve{};
  twelve.intData = 12;
  EXPECT_EQ(_QDbIdxSeekClosest(ta, &ten)->KeyData[0].intData, 10);
  // No row holds 12. The test asks just for some node and leaves open which neighbor it is.
  EXPECT_TRUE(_QDbIdxSeekClosest(ta, &twelve));
}

// Keeps the sign of the compare but returns plus or minus 0x10000, whose low 16 bits are zero.
// Code that narrowed the result to 16 bits would take unequal strings for equal.
int BigNegativeCompare(const char* a, const char* b, size_t n) {
  int r = std::strncmp(a, b, n);
  return r < 0 ? -0x10000 : r > 0 ? 0x10000 : 0;
}

TEST_F(QDbTest, StringSeekUsesOnlyTheSignOfTheCompare) {
  const u32 T = Ref4("SSTR");
  MakeTable(T, {Col(QDB_COLTYPE_STRING, 300, 32)}, 4);
  QDbColSort_t asc[2] = {{0, 300, QDB_SORTORDER_ASCEND, 0}, {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  ASSERT_EQ(QDbIdxCreate(kDb, T, Ref4("IDX_"), asc, nullptr, 1), QDB_ERROR_NONE);
  for (const char* s : {"abd", "abf"}) {
    QDbColLiteral_t l[2] = {};
    l[0].uData.stringData = s;
    l[0].colRef = 300;
    l[1].colRef = QDB_REF_END;
    ASSERT_EQ(QDbInsertRow(kDb, T, l, nullptr, nullptr), QDB_ERROR_NONE);
  }
  // Set after the rows are in the tree. The signs agree with strncmp, so the existing order
  // remains valid.
  QDbSetStringCmpFunc(BigNegativeCompare);
  QDbIndexTree_t* tree = &_QDbTblFindTable(Db(), T)->pIndexes->idxTree;
  QDbColData_u key{};
  // "abe" falls between the two stored strings, so LT must find "abd"; nothing is below "abd"
  // itself.
  key.stringData = "abe";
  QDbIndexNode_t* n = _QDbIdxSeek(tree, &key, QDB_OPRELAT_LT);
  ASSERT_TRUE(n);
  EXPECT_EQ(std::strncmp(n->KeyData[0].stringData, "abd", 3), 0);
  key.stringData = "abd";
  EXPECT_EQ(_QDbIdxSeek(tree, &key, QDB_OPRELAT_LT), nullptr);
  // The compare function belongs to the whole engine and not to one table, so it is taken out
  // before the test ends.
  QDbSetStringCmpFunc(nullptr);
}

TEST_F(QDbTest, FilteredIndexGainsAndLosesARowAsItsValueChanges) {
  const u32 T = Ref4("FILT");
  QDbTable_t* t = MakeTable(T, {Col(QDB_COLTYPE_INT, 300, 16)}, 4);
  QDbExprNode_t gt10{};
  gt10.leftVal.type = QDB_COLTYPE_TABLECOLREF;
  gt10.leftVal.d.w[0] = T;
  gt10.leftVal.d.w[1] = 300;
  gt10.operation = QDB_OPRELAT_GT;
  gt10.rightVal.type = QDB_COLTYPE_INT;
  gt10.rightVal.d.intData = 10;
  QDbColSort_t asc[2] = {{0, 300, QDB_SORTORDER_ASCEND, 0}, {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  // Both rows exist before the index does, so creating it must pick up existing rows and apply the
  // filter: 12 gets a node and 3 does not.
  ASSERT_EQ(Insert(T, {{300, 12}}), QDB_ERROR_NONE);
  ASSERT_EQ(Insert(T, {{300, 3}}), QDB_ERROR_NONE);
  ASSERT_EQ(QDbIdxCreate(kDb, T, Ref4("GT10"), asc, &gt10, 0), QDB_ERROR_NONE);
  QDbIndex_t* ix = t->pIndexes;
  EXPECT_EQ(ix->nodeCount, 1u);
  // Changes a row as an update would: it finds the node first, then writes the bits, then reports
  // the change. The node is null when the row was filtered out before.
  auto set = [&](u16 row, u32 v) {
    QDbIndexNode_t* node = _QDbIndexRowFindNode(ix, row);
    _QDbDataSetBitData(_QDbTblRow(t, row), t->ColDefList[0]._offset, 16, &v);
    return _QDbIndexRowUpdated(ix, node, row);
  };
  // Row 0 goes from 12 to 3 and loses its node.
  ASSERT_EQ(set(0, 3), QDB_ERROR_NONE);
  EXPECT_EQ(ix->nodeCount, 0u);
  EXPECT_EQ(_QDbIndexRowFindNode(ix, 0), nullptr);
  // Row 1 goes from 3 to 12. It had no node, so the update has to create one.
  ASSERT_EQ(set(1, 12), QDB_ERROR_NONE);
  EXPECT_EQ(ix->nodeCount, 1u);
  ASSERT_TRUE(_QDbIndexRowFindNode(ix, 1));
}

TEST_F(QDbTest, UniqueIndexOverDuplicatesIsNotCreated) {
  const u32 T = Ref4("DUPL");
  QDbTable_t* t = MakeTable(T, {Col(QDB_COLTYPE_UINT, 300, 8)}, 4);
  ASSERT_EQ(Insert(T, {{300, 4}}), QDB_ERROR_NONE);
  ASSERT_EQ(Insert(T, {{300, 4}}), QDB_ERROR_NONE);
  QDbColSort_t asc[2] = {{0, 300, QDB_SORTORDER_ASCEND, 0}, {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  EXPECT_EQ(QDbIdxCreate(kDb, T, Ref4("UQ__"), asc, nullptr, 1), QDB_ERROR_NONUNIQUEVALUE);
  // The failed index must not stay linked to the table, where later inserts would run into it.
  EXPECT_EQ(t->pIndexes, nullptr);
  EXPECT_EQ(QDbIdxCreate(kDb, T, Ref4("NU__"), asc, nullptr, 0), QDB_ERROR_NONE);
  EXPECT_EQ(QDbIdxCreate(kDb, T, Ref4("NU__"), asc, nullptr, 0), QDB_ERROR_INDEXEXISTS);
}

TEST_F(QDbTest, IndexNodePoolIsSizedForLargeTables) {
  // A table this large does not fit the database heap: use a main heap.
  MemHeapDef_t main{};
  main.HeapID = MEM_HEAP_MAIN;
  main.HeapAddr = plat::kMainRamBase;
  main.HeapSize = 0x1000000;
  ASSERT_EQ(MemInitHeap(&main), 0u);
  // Sends the engine's allocations to the new 16 MB heap, for the table as well as the index
  // nodes.
  QDbExtMemSetOverrideHeapID(MEM_HEAP_MAIN);
  const u32 T = Ref4("BIGT");
  QDbTable_t* t = MakeTable(T, {Col(QDB_COLTYPE_UINT, 300, 1)}, 65533);
  ASSERT_TRUE(t);
  QDbColSort_t asc[2] = {{0, 300, QDB_SORTORDER_ASCEND, 0}, {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  ASSERT_EQ(QDbIdxCreate(kDb, T, Ref4("BIGI"), asc, nullptr, 0), QDB_ERROR_NONE);
  // The count is above 65535. Kept in 16 bits, 65538 would wrap to 2.
  EXPECT_EQ(t->pIndexes->nodeMem.initialCount, 65538u);
  // Later allocations must no longer go to the heap set up for this test.
  QDbExtMemSetOverrideHeapID(0);
}

}  // namespace
