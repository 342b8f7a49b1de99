// Query engine: plan choice, temporary indexes, join planning, cursor moves
// and the row changes seen through live cursors.
#include "Source/Common/q7db/q7db_qry_local.h"
#include "q7db_test_util.h"

namespace {

QDbExprValue_t IntV(s32 v) {
  QDbExprValue_t x{};
  x.type = QDB_COLTYPE_INT;
  x.d.intData = v;
  return x;
}
// Word 0 names the table and word 1 the column. After planning, word 0 may hold the table's
// position in the join list instead: the join test below reads it as 1 for the second table.
QDbExprValue_t ColV(u32 table, u32 col) {
  QDbExprValue_t x{};
  x.type = QDB_COLTYPE_TABLECOLREF;
  x.d.w[0] = table;
  x.d.w[1] = col;
  return x;
}
// Only the pointer is stored, so the node must live as long as the expression above it. The tests
// keep their nodes as locals for that reason.
QDbExprValue_t SubV(QDbExprNode_t* n) {
  QDbExprValue_t x{};
  x.type = QDB_COLTYPE_UINTEXPR;
  x.d.expression = n;
  return x;
}
QDbExprNode_t Node(QDbExprValue_t l, QDbExprOpE op, QDbExprValue_t r) {
  QDbExprNode_t n{};
  n.leftVal = l;
  n.rightVal = r;
  n.operation = op;
  return n;
}

// Fixture with one filled table, a join list that names only that table, and helpers that create
// an index, plan a search or read column a through a cursor. The pointer t is valid from SetUp
// until the database goes down.
class QDbQuery : public QDbTest {
 protected:
  static constexpr u32 kT = Ref4("QRYT");
  static constexpr u32 kA = 300, kB = 301;
  QDbTable_t* t = nullptr;
  // A join list ends at the entry whose table is QDB_REF_END. The first entry has neither join
  // type nor condition, as no table comes before it to be joined to.
  QDbJoinExpr_t one[2] = {{kT, QDB_JOINTYPE_INVALID, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr}};

  // Twenty rows: a = row number, b = row number mod 3.
  void SetUp() override {
    QDbTest::SetUp();
    t = MakeTable(kT, {Col(QDB_COLTYPE_INT, kA, 16), Col(QDB_COLTYPE_INT, kB, 16)}, 20);
    // These inserts fill the table to its limit of 20, so a test must delete rows before it can
    // insert more. The value b = 1 falls on rows 1, 4, 7, 10, 13, 16 and 19, the seven rows the
    // partial index test counts on.
    for (u32 i = 0; i < 20; ++i) ASSERT_EQ(Insert(kT, {{kA, i}, {kB, i % 3}}), QDB_ERROR_NONE);
  }
  QDbIndex_t* MakeIndex(u32 ref, u32 col, bool unique, const QDbExprNode_t* filter = nullptr,
                        QDbSortOrderE order = QDB_SORTORDER_ASCEND) {
    // The sort list ends at the column QDB_REF_END, so one index column needs two entries.
    QDbColSort_t cols[2] = {{kT, col, order, 0}, {0, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
    EXPECT_EQ(QDbIdxCreate(kDb, kT, ref, cols, filter, unique ? 1 : 0), QDB_ERROR_NONE);
    // The new index is looked up by its reference, so callers need not know where creation puts it
    // in the table's list. The result is null if it is not there.
    QDbIndex_t* ix = t->pIndexes;
    while (ix && ix->ref != ref) ix = ix->pNextIndex;
    return ix;
  }
  // Plans a one-table search without a sort and reports the winner's score.
  u32 Plan(const QDbExprNode_t* filter, QDbIndex_t** winner, bool* seeks) {
    // Runs the two planning steps in the order the engine needs, search first and index choice
    // second, and copies out what the tests compare before the search is freed.
    QDbQrySearch_t s;
    EXPECT_EQ(_QDbQryPrepSearch(kDb, one, filter, &s), QDB_ERROR_NONE);
    EXPECT_EQ(_QDbQryPrepSimple(&s, nullptr, 0), QDB_ERROR_NONE);
    *winner = s.pIndexes[0];
    *seeks = s.pSeekExpr[0] != nullptr;
    // This value stays when no index was chosen, so it cannot be confused with the small scores
    // the tests expect.
    u32 score = 0xFFFFFFFFu;
    if (*winner) {
      QDbExprNode_t* seek = nullptr;
      // The winner is scored again with the search's own expression, which is why this stands
      // before the search is freed.
      score = _QDbQryScoreIndex(*winner, s.pExprs[0], nullptr, &seek);
    }
    _QDbQryPrepFree(&s);
    return score;
  }
  // The literal starts at zero, so a retrieval that writes no value reads back as 0. Callers must
  // look at err to tell that from a stored 0.
  u32 ReadA(u32 q, QDbSeekE seek, int offset, QDbErrorE* err) {
    QDbColLiteral_t lit[2] = {};
    lit[0].colRef = kA;
    lit[1].colRef = QDB_REF_END;
    *err = QDbQryRetrieve(q, seek, offset, lit);
    return lit[0].uData.uintData;
  }
};

TEST_F(QDbQuery, PlanSeeksUniqueThenNonUniqueIndexesAndScansSmallPartialOnes) {
  QDbExprNode_t aIs5 = Node(ColV(kT, kA), QDB_OPRELAT_EQ, IntV(5));
  // The same condition with its operands exchanged. The planner has to find the column on either
  // side.
  QDbExprNode_t fiveIsA = Node(IntV(5), QDB_OPRELAT_EQ, ColV(kT, kA));
  QDbIndex_t* win = nullptr;
  bool seeks = false;

  QDbIndex_t* nonUnique = MakeIndex(Ref4("NUNA"), kA, false);
  EXPECT_EQ(Plan(&aIs5, &win, &seeks), 20u);  // the index's size
  EXPECT_EQ(win, nonUnique);
  EXPECT_TRUE(seeks);

  // Both indexes on column a now exist. The lower score wins: 2 for the unique one against 20 for
  // the other, whose score is its number of nodes.
  QDbIndex_t* unique = MakeIndex(Ref4("UNIA"), kA, true);
  for (const QDbExprNode_t* f : {&aIs5, &fiveIsA}) {
    EXPECT_EQ(Plan(f, &win, &seeks), 2u);
    EXPECT_EQ(win, unique);
    EXPECT_TRUE(seeks);
  }
  u16 n = 0;
  EXPECT_EQ(QDbTblGetCount(kDb, kT, &fiveIsA, &n), QDB_ERROR_NONE);
  EXPECT_EQ(n, 1);

  // b = 1 AND a <> 7: the partial index over b = 1 (7 rows of 20) holds every
  // wanted row but cannot be sought on a, so it is scanned whole.
  QDbExprNode_t bIs1 = Node(ColV(kT, kB), QDB_OPRELAT_EQ, IntV(1));
  QDbIndex_t* partial = MakeIndex(Ref4("PART"), kA, false, &bIs1);
  ASSERT_EQ(partial->nodeCount, 7u);
  // A separate node with the same content, so the partial index cannot be matched here by the
  // address of its filter.
  QDbExprNode_t bIs1b = bIs1;
  QDbExprNode_t aNot7 = Node(ColV(kT, kA), QDB_OPRELAT_NE, IntV(7));
  QDbExprNode_t both = Node(SubV(&bIs1b), QDB_OPLOGIC_AND, SubV(&aNot7));
  // A whole scan costs the index's node count plus 65535, here 65542. The indexes on a do not win
  // although they hold every row, because a <> 7 gives no place to seek to.
  EXPECT_EQ(Plan(&both, &win, &seeks), 7u + 65535u);
  EXPECT_EQ(win, partial);
  EXPECT_FALSE(seeks);
  EXPECT_EQ(QDbTblGetCount(kDb, kT, &both, &n), QDB_ERROR_NONE);
  // Of the seven rows with b = 1, row 7 is dropped by a <> 7.
  EXPECT_EQ(n, 6);
  // Exactly the index's own filter: a perfect score.
  EXPECT_EQ(Plan(&bIs1, &win, &seeks), 0u);
  EXPECT_EQ(win, partial);
}

// No index exists when the query is made, so the descending order on b has to come from one built
// for it. The test follows that index from the select, through a full walk, to the destruction of
// the query.
TEST_F(QDbQuery, UnsatisfiedSortBuildsATemporaryIndexThatLeavesWithItsQuery) {
  QDbColSort_t sort[2] = {{kT, kB, QDB_SORTORDER_DESCEND, 0}, {0, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  QDbExprNode_t aLt10 = Node(ColV(kT, kA), QDB_OPRELAT_LT, IntV(10));
  u32 q = 0;
  QDbReturn_t ret{};
  ASSERT_EQ(_QDbQrySelect(kDb, one, &aLt10, sort, &q, &ret), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 10);
  QDbQuery_t* qr = _QDbQryFind(q);
  ASSERT_NE(qr, nullptr);
  EXPECT_EQ(qr->qryType, QDB_QRYTYPE_TINDEX);
  // The temporary index is linked into the table's own list like a normal one, and is told apart
  // by its flag and its reference of 0.
  ASSERT_EQ(t->pIndexes, qr->obj.pIndex);
  EXPECT_EQ(t->pIndexes->bIsTemp, 1);
  EXPECT_EQ(t->pIndexes->ref, 0u);
  QDbColLiteral_t lit[3] = {};
  lit[0].colRef = kB;
  lit[1].colRef = kA;
  lit[2].colRef = QDB_REF_END;
  // One more than the greatest b, so the first row passes the comparison. From then on b may stay
  // equal or fall: 2 for rows 2, 5, 8, then 1, then 0.
  u32 prevB = 3;
  for (int i = 0; i < 10; ++i) {
    // The first read places the cursor on the top row and the later ones step by one, so ten reads
    // visit the ten rows with a < 10.
    ASSERT_EQ(QDbQryRetrieve(q, i == 0 ? QDB_SEEK_TOP : QDB_SEEK_CURRENT, i == 0 ? 0 : 1, lit), QDB_ERROR_NONE);
    EXPECT_LE(lit[0].uData.uintData, prevB);
    EXPECT_LT(lit[1].uData.uintData, 10u);
    prevB = lit[0].uData.uintData;
  }
  EXPECT_EQ(QDbQryDestroy(q), QDB_ERROR_NONE);
  EXPECT_EQ(t->pIndexes, nullptr);
}

// One cursor goes through the whole list of moves, so each expected value depends on the moves
// before it. Inserting or reordering an entry changes what the later ones should give.
TEST_F(QDbQuery, IndexCursorMovesFromEitherEndAndReportsItsBounds) {
  MakeIndex(Ref4("IDXA"), kA, true);
  QDbColSort_t sort[2] = {{kT, kA, QDB_SORTORDER_ASCEND, 0}, {0, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  u32 q = 0;
  QDbReturn_t ret{};
  ASSERT_EQ(_QDbQrySelect(kDb, one, nullptr, sort, &q, &ret), QDB_ERROR_NONE);
  // The type is INDEX, not TINDEX: the existing index already gives the wanted order, so no
  // temporary one is built.
  ASSERT_EQ(_QDbQryFind(q)->qryType, QDB_QRYTYPE_INDEX);
  QDbErrorE e;
  struct Move {
    QDbSeekE seek;
    int offset;
    QDbErrorE err;
    u32 a;  // a after the move (read with CURRENT 0 when the move failed)
  };
  // BOTTOM adds its offset to the last position, so -3 gives 19 - 3 = 16 and 1 lies past the end.
  // A refused TOP or BOTTOM move keeps the cursor, while a CURRENT move that overshoots does move
  // it: 16 - 20 stops at the first node, and 5 + 20 leaves no node.
  const Move moves[] = {
      {QDB_SEEK_TOP, 19, QDB_ERROR_NONE, 19},      // walks back from the last node
      {QDB_SEEK_TOP, 20, QDB_ERROR_SEEKEOF, 19},   // count: refused, cursor kept
      {QDB_SEEK_TOP, -1, QDB_ERROR_SEEKBOF, 19},
      {QDB_SEEK_BOTTOM, 0, QDB_ERROR_NONE, 19},
      {QDB_SEEK_BOTTOM, -3, QDB_ERROR_NONE, 16},
      {QDB_SEEK_BOTTOM, 1, QDB_ERROR_SEEKEOF, 16},
      {QDB_SEEK_CURRENT, -20, QDB_ERROR_SEEKBOF, 0},  // off the start: first node
      {QDB_SEEK_TOP, 5, QDB_ERROR_NONE, 5},
      {QDB_SEEK_CURRENT, 20, QDB_ERROR_SEEKEOF, 0},   // off the end: no current node
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(::testing::Message() << "seek " << m.seek << " offset " << m.offset);
    u32 a = ReadA(q, m.seek, m.offset, &e);
    EXPECT_EQ(e, m.err);
    // After a failed move the cursor is read in place to see where it stands. The 0 after the
    // CURRENT -20 move is the first row's a, while the 0 after the last move is what the zeroed
    // literal shows without a node.
    if (e != QDB_ERROR_NONE) a = ReadA(q, QDB_SEEK_CURRENT, 0, &e);
    EXPECT_EQ(a, m.a);
  }
  EXPECT_EQ(QDbQryDestroy(q), QDB_ERROR_NONE);
}

TEST_F(QDbQuery, TableCursorPastTheEndStaysThere) {
  u32 q = 0;
  QDbReturn_t ret{};
  // A delete without a filter empties the table. That sets nextRow back to 0 and clears the free
  // list, so the three inserts below fill slots 0, 1 and 2.
  ASSERT_EQ(QDbQryDeleteRow(kDb, one, nullptr, &ret), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 20);
  EXPECT_EQ(t->nextRow, 0);
  EXPECT_EQ(t->rowDeleted, QDB_ROW_NONE);
  for (u32 i = 0; i < 3; ++i) ASSERT_EQ(Insert(kT, {{kA, 10 + i}}), QDB_ERROR_NONE);
  ASSERT_EQ(_QDbQrySelect(kDb, one, nullptr, nullptr, &q, &ret), QDB_ERROR_NONE);
  QDbErrorE e;
  EXPECT_EQ(ReadA(q, QDB_SEEK_BOTTOM, 0, &e), 12u);
  // Only the error matters here, so the value is dropped. The step goes from slot 2 to just past
  // the last row.
  ReadA(q, QDB_SEEK_CURRENT, 1, &e);
  EXPECT_EQ(e, QDB_ERROR_SEEKEOF);
  // The cursor holds no row: it must not take the slot a new row fills.
  ASSERT_EQ(Insert(kT, {{kA, 99}}), QDB_ERROR_NONE);
  EXPECT_EQ(ReadA(q, QDB_SEEK_CURRENT, 0, &e), 0u);
  EXPECT_EQ(e, QDB_ERROR_NONE);
  EXPECT_EQ(_QDbQryFind(q)->cur.rowNum, QDB_ROW_NONE);
  // One step back from past the end reaches the last row, which is by now the one inserted after
  // the cursor ran off.
  EXPECT_EQ(ReadA(q, QDB_SEEK_CURRENT, -1, &e), 99u);
  EXPECT_EQ(QDbQryDestroy(q), QDB_ERROR_NONE);
}

// Covers an index destroyed while a cursor still walks it: it loses its reference and becomes
// temporary, and the end of the query then removes it.
TEST_F(QDbQuery, DestroyedIndexKeepsServingItsCursorAsATemporaryOne) {
  QDbIndex_t* ix = MakeIndex(Ref4("IDXA"), kA, true, nullptr, QDB_SORTORDER_DESCEND);
  QDbColSort_t sort[2] = {{kT, kA, QDB_SORTORDER_DESCEND, 0}, {0, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  u32 q = 0;
  QDbReturn_t ret{};
  ASSERT_EQ(_QDbQrySelect(kDb, one, nullptr, sort, &q, &ret), QDB_ERROR_NONE);
  ASSERT_EQ(_QDbQryFind(q)->obj.pIndex, ix);
  // The count of queries on the index is what holds it in memory when it is destroyed below.
  EXPECT_EQ(ix->qryCount, 1);
  EXPECT_EQ(_QDbIndexDestroy(ix), QDB_ERROR_NONE);
  EXPECT_EQ(t->pIndexes, ix);
  EXPECT_EQ(ix->bIsTemp, 1);
  EXPECT_EQ(ix->ref, 0u);
  EXPECT_EQ(_QDbQryFind(q)->qryType, QDB_QRYTYPE_TINDEX);
  QDbErrorE e;
  // The index is descending, so the top row is 19 and the next one 18. The order must survive the
  // change to a temporary index.
  EXPECT_EQ(ReadA(q, QDB_SEEK_TOP, 0, &e), 19u);
  EXPECT_EQ(ReadA(q, QDB_SEEK_CURRENT, 1, &e), 18u);
  EXPECT_EQ(QDbQryDestroy(q), QDB_ERROR_NONE);
  // The query was the last user, so the index leaves the table's list together with it.
  EXPECT_EQ(t->pIndexes, nullptr);
}

TEST_F(QDbQuery, JoinComparisonIsTurnedSoTheJoinedTablesIndexIsSought) {
  const u32 kU = Ref4("QRYU");
  const u32 kY = 400, kV = 401;
  QDbTable_t* u = MakeTable(kU, {Col(QDB_COLTYPE_INT, kY, 16), Col(QDB_COLTYPE_INT, kV, 16)}, 8);
  for (u32 y : {3u, 5u, 30u}) ASSERT_EQ(Insert(kU, {{kY, y}, {kV, y * 10}}), QDB_ERROR_NONE);
  QDbColSort_t cols[2] = {{kU, kY, QDB_SORTORDER_ASCEND, 0}, {0, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  ASSERT_EQ(QDbIdxCreate(kDb, kU, Ref4("UIDY"), cols, nullptr, 1), QDB_ERROR_NONE);
  // The condition has the outer table's column on the left. To seek in u's index the planner must
  // put u's column there and turn the operator as well: t.a < u.y becomes u.y > t.a.
  QDbExprNode_t on = Node(ColV(kT, kA), QDB_OPRELAT_LT, ColV(kU, kY));  // t.a < u.y
  QDbJoinExpr_t joins[3] = {{kT, QDB_JOINTYPE_INVALID, nullptr},
                            {kU, QDB_JOINTYPE_INNER, &on},
                            {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr}};
  QDbQrySearch_t s;
  ASSERT_EQ(_QDbQryPrepSearch(kDb, joins, nullptr, &s), QDB_ERROR_NONE);
  ASSERT_EQ(_QDbQryPrepComplex(&s), QDB_ERROR_NONE);
  EXPECT_EQ(s.pIndexes[1], u->pIndexes);
  ASSERT_NE(s.pSeekExpr[1], nullptr);
  EXPECT_EQ(s.pSeekExpr[1]->leftVal.d.w[0], 1u);  // u.y > t.a
  EXPECT_EQ(s.pSeekExpr[1]->operation, QDB_OPRELAT_GT);
  EXPECT_EQ(s.parentTables[1], 0u);
  u32 pairs = 0;
  // The walk starts at combination 0 and advances one at a time until an error ends it. In each
  // pair, rowNums holds one row number per table, in join order.
  for (QDbErrorE e = _QDbQrySyncStart(&s, 0); e == QDB_ERROR_NONE; e = _QDbQrySyncSkip(&s, 1)) {
    EXPECT_LT(Get(t, s.rowNums[0], kA), Get(u, s.rowNums[1], kY));
    ++pairs;
  }
  // Column a runs from 0 to 19, so all 20 rows lie below 30, which gives 28 pairs in total.
  EXPECT_EQ(pairs, 5u + 3u + 20u);  // a < 3, a < 5, a < 30
  _QDbQryPrepFree(&s);
}

TEST_F(QDbQuery, StatisticsCountLeftOuterNullRowsAsZero) {
  const u32 kU = Ref4("QRYU");
  const u32 kY = 400, kV = 401;
  MakeTable(kU, {Col(QDB_COLTYPE_INT, kY, 16), Col(QDB_COLTYPE_INT, kV, 16)}, 8);
  // The value is passed as an unsigned pattern. The column is a signed 16-bit one, so it is read
  // back as -7.
  ASSERT_EQ(Insert(kU, {{kY, 2}, {kV, u32(-7)}}), QDB_ERROR_NONE);
  ASSERT_EQ(Insert(kU, {{kY, 3}, {kV, 5}}), QDB_ERROR_NONE);
  QDbExprNode_t on = Node(ColV(kU, kY), QDB_OPRELAT_EQ, ColV(kT, kA));
  QDbJoinExpr_t joins[3] = {{kT, QDB_JOINTYPE_INVALID, nullptr},
                            {kU, QDB_JOINTYPE_LEFTOUTER, &on},
                            {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr}};
  QDbExprNode_t aLt5 = Node(ColV(kT, kA), QDB_OPRELAT_LT, IntV(5));
  QDbColStats_t st{};
  QDbReturn_t ret{};
  // The column reference is 64 bits wide, with the table in the upper half and the column in the
  // lower. The cast must come before the shift, as shifting a 32-bit value by 32 is undefined.
  ASSERT_EQ(QDbQryColStats(kDb, joins, &aLt5, (QDbTableColRefT(kU) << 32) | kV, &st, &ret), QDB_ERROR_NONE);
  // Rows 0 to 4 pass the filter, but only 2 and 3 have a partner in u. The other three count with
  // the value 0, so there are five values and the sum is -7 + 5 = -2.
  EXPECT_EQ(st.count, 5u);
  EXPECT_EQ(ret.rowsAffected, 5);
  EXPECT_EQ(st.uMin.intData, -7);
  EXPECT_EQ(st.uMax.intData, 5);
  EXPECT_EQ(st.uSum.intData, -2);
}

TEST_F(QDbQuery, UpdateWithTheCurrentValueChangesNothingButCountsTheRow) {
  QDbExprNode_t aIs4 = Node(ColV(kT, kA), QDB_OPRELAT_EQ, IntV(4));
  QDbColLiteral_t lit[2] = {};
  lit[0].colRef = kB;
  lit[0].uData.uintData = 1;  // 4 mod 3
  lit[1].colRef = QDB_REF_END;
  // The flag is cleared first, so that finding it set later can only come from the updates below.
  t->tableFlags &= ~QDB_TBLFLAG_MODIFIED;
  QDbReturn_t ret{};
  EXPECT_EQ(QDbQrySetRow(kDb, one, &aIs4, lit, &ret, nullptr), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 1);
  EXPECT_EQ(t->tableFlags & QDB_TBLFLAG_MODIFIED, 0);
  // A value that differs from the stored 1 makes the same statement write the row and set the
  // flag.
  lit[0].uData.uintData = 2;
  EXPECT_EQ(QDbQrySetRow(kDb, one, &aIs4, lit, &ret, nullptr), QDB_ERROR_NONE);
  EXPECT_NE(t->tableFlags & QDB_TBLFLAG_MODIFIED, 0);
  EXPECT_EQ(Get(t, 4, kB), 2u);
}

}  // namespace
