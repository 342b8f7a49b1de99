/*
 * Checks how tables store, reuse, copy and protect their rows, mostly through the engine's
 * internal functions rather than SQL text. Every test starts with an empty database from the
 * shared fixture, creates its tables under four-character references, fills them and then compares
 * raw fields, row bytes or error codes. Several tests look at state after a refused operation,
 * since a failure must leave the table usable. Deleting a single row directly does not take it out
 * of the indexes, so a test with indexes has to do both steps.
 */
#include "q7db_test_util.h"

namespace {

TEST_F(QDbTest, OneByteColumnRowLayout) {
  QDbTable_t* t = MakeTable(Ref4("ONEB"), {Col(QDB_COLTYPE_UINT, 300, 8)}, 4);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rowSize, 4u);
  // The delete flag is the last bit of the row. One byte of data rounds up to a 32-bit row, which
  // puts the flag at bit 31.
  EXPECT_EQ(t->delFlagOffset, 31u);
}

// The 32-bit columns come first in their declared order, then the 16-bit one, then the string, and
// the columns of a few bits last. An offset therefore does not follow the order in the definition.
TEST_F(QDbTest, ColumnLayoutGroupsBySize) {
  // Ids 1000..1005 with sizes 1, 16, 32, 64 (string), 3, 32.
  QDbTable_t* t = MakeTable(Ref4("LAYO"),
                            {Col(QDB_COLTYPE_UINT, 1000, 1), Col(QDB_COLTYPE_UINT, 1001, 16),
                             Col(QDB_COLTYPE_INT, 1002, 32), Col(QDB_COLTYPE_STRING, 1003, 64),
                             Col(QDB_COLTYPE_UINT, 1004, 3), Col(QDB_COLTYPE_FLOAT, 1005, 32)},
                            2);
  ASSERT_TRUE(t);
  // Looks the column up by its id, so the checks hold wherever the column stands in the definition
  // list.
  auto off = [&](u32 ref) { return t->ColDefList[_QDbTblResolveColRef(t, ref)]._offset; };
  EXPECT_EQ(off(1002), 0u);
  EXPECT_EQ(off(1005), 32u);
  EXPECT_EQ(off(1001), 64u);
  EXPECT_EQ(off(1003), 80u);
  EXPECT_EQ(off(1000), 144u);
  EXPECT_EQ(off(1004), 145u);
  // The columns end at bit 148, which gives 5 words or 20 bytes. Adding a full 32 before dividing
  // leaves at least one spare bit for the delete flag: 64 bits of columns would take 3 words, not
  // 2.
  EXPECT_EQ(t->rowSize, 4u * ((148u + 32u) / 32u));
  // Bits are numbered from the top bit of byte 0: a 1 in the 1-bit field at
  // bit 144 is the top bit of byte 18.
  u8 row[24] = {};
  u32 one = 1;
  _QDbDataSetBitData(row, 144, 1, &one);
  EXPECT_EQ(row[18], 0x80);
  u32 v = 5;
  _QDbDataSetBitData(row, 145, 3, &v);
  // The value 5 is binary 101 and goes into bits 1 to 3 of byte 18, counted from the top, which is
  // 0x50. The 0x80 written before must survive.
  EXPECT_EQ(row[18], 0x80 | 0x50);
  u32 big = 0x12345678;
  _QDbDataSetBitData(row, 0, 32, &big);
  // The most significant byte is stored first, whatever the byte order of the host.
  EXPECT_EQ(row[0], 0x12);
  EXPECT_EQ(row[3], 0x78);
}

// A value too wide for its column keeps its low bits, and a signed column then extends the top one
// of them. For example, 35 in 5 bits is 35 - 32 = 3, 16 in 5 signed bits becomes -16, and -2049 in
// 12 bits becomes 2047.
TEST_F(QDbTest, ValuesAreTruncatedToTheirColumns) {
  struct Case {
    QDbColTypeE type;
    u32 size;
    u32 in;
    u32 out;
    bool sign;
  } cases[] = {
      {QDB_COLTYPE_INT, 5, u32(-3), u32(-3), true},  {QDB_COLTYPE_UINT, 5, 35, 3, false},
      {QDB_COLTYPE_INT, 5, 16, u32(-16), true},      {QDB_COLTYPE_INT, 5, 15, 15, true},
      {QDB_COLTYPE_UINT, 1, 2, 0, false},           {QDB_COLTYPE_INT, 32, 0x80000000u, 0x80000000u, true},
      {QDB_COLTYPE_UINT, 12, 0xFFFFF, 0xFFF, false}, {QDB_COLTYPE_INT, 12, u32(-2049), 2047, true},
  };
  u32 ref = Ref4("TR00");
  for (const Case& c : cases) {
    // Each case gets a table of its own, so the reference is counted up from TR00.
    ++ref;
    QDbTable_t* t = MakeTable(ref, {Col(c.type, 500, c.size), Col(QDB_COLTYPE_UINT, 501, 7)}, 2);
    ASSERT_TRUE(t);
    // The neighbour is filled with seven one bits, so a write that clears bits outside its own
    // column shows up.
    ASSERT_EQ(Insert(ref, {{501, 0x7F}, {500, c.in}}), QDB_ERROR_NONE);
    EXPECT_EQ(Get(t, 0, 500, c.sign), c.out) << "size " << c.size << " in " << c.in;
    EXPECT_EQ(Get(t, 0, 501), 0x7Fu) << "neighbour changed";
  }

  QDbTable_t* s = MakeTable(Ref4("STRS"), {Col(QDB_COLTYPE_STRING, 600, 64), Col(QDB_COLTYPE_UINT, 601, 8)}, 2);
  QDbColLiteral_t lits[3] = {};
  // Ten characters for a column of eight bytes: the last two are cut off and no terminator is
  // stored.
  lits[0].uData.stringData = "abcdefghij";
  lits[0].colRef = 600;
  lits[1].uData.uintData = 9;
  lits[1].colRef = 601;
  lits[2].colRef = QDB_REF_END;
  ASSERT_EQ(QDbInsertRow(kDb, Ref4("STRS"), lits, nullptr, nullptr), QDB_ERROR_NONE);
  lits[0].uData.stringData = "ab";
  ASSERT_EQ(QDbInsertRow(kDb, Ref4("STRS"), lits, nullptr, nullptr), QDB_ERROR_NONE);
  // Eight bytes of text and a terminator, which a column that is filled to its end does not hold
  // itself.
  char text[9];
  QDbColLiteral_t full[3] = {};
  // Only the text buffer has to be supplied. The call fills in the number and closes the list with
  // QDB_REF_END, so the array needs one entry more than the table has columns.
  full[0].uData.binaryData = text;
  _QDbTblGetFullRow(s, 0, full);
  EXPECT_STREQ(text, "abcdefgh");
  EXPECT_EQ(full[1].uData.uintData, 9u);
  EXPECT_EQ(full[2].colRef, QDB_REF_END);
  _QDbTblGetFullRow(s, 1, full);
  EXPECT_STREQ(text, "ab");
  // The rest of a short text is zero-filled.
  const u8* row1 = _QDbTblRow(s, 1);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(row1[i], 0);
}

TEST_F(QDbTest, DeletedRowsAreReusedLastInFirstOut) {
  QDbTable_t* t = MakeTable(Ref4("LIFO"), {Col(QDB_COLTYPE_UINT, 300, 16)}, 4);
  for (u32 i = 0; i < 4; ++i) ASSERT_EQ(Insert(Ref4("LIFO"), {{300, 10 + i}}), QDB_ERROR_NONE);
  EXPECT_EQ(Insert(Ref4("LIFO"), {{300, 99}}), QDB_ERROR_MAXROWSEXCEEDED);
  _QDbTblDeleteSingleRow(t, 1);
  _QDbTblDeleteSingleRow(t, 3);
  // The free list starts at the row deleted last. Row 3 is handed out first and row 1 second,
  // after which the list is empty and rowDeleted is QDB_ROW_NONE.
  EXPECT_EQ(t->rowDeleted, 3);
  EXPECT_EQ(t->deleteCount, 2);
  EXPECT_TRUE(_QDbTblRowIsDeleted(t, 3));
  ASSERT_EQ(Insert(Ref4("LIFO"), {{300, 50}}), QDB_ERROR_NONE);
  EXPECT_EQ(Get(t, 3, 300), 50u);
  ASSERT_EQ(Insert(Ref4("LIFO"), {{300, 51}}), QDB_ERROR_NONE);
  EXPECT_EQ(Get(t, 1, 300), 51u);
  EXPECT_EQ(t->rowDeleted, QDB_ROW_NONE);
  EXPECT_EQ(t->deleteCount, 0);
}

TEST_F(QDbTest, TableAndColumnIdLimits) {
  std::vector<QDbColDef_t> cols;
  for (u32 i = 0; i < 255; ++i) cols.push_back(Col(QDB_COLTYPE_UINT, 1000 + i, 1));
  // The end marker is not counted as a column, so this is a list of 255, one above the limit.
  cols.push_back(Col(QDB_COLTYPE_UINT, QDB_REF_END, 0));
  EXPECT_EQ(_QDbTblCreate(Db(), Ref4("T255"), cols.data(), 1, 0), QDB_ERROR_EXCEEDED);
  // Dropping id 1000 leaves the ids 1001 to 1254. That is why id 1200 is found at index 199
  // further down.
  cols.erase(cols.begin());
  EXPECT_EQ(_QDbTblCreate(Db(), Ref4("T254"), cols.data(), 1, 0), QDB_ERROR_NONE);
  EXPECT_EQ(_QDbTblFindTable(Db(), Ref4("T254"))->colCount, 254);
  // A column id below 255 would be read as a column index, so 254 is refused. The refused table
  // must not be left behind.
  QDbColDef_t low[] = {Col(QDB_COLTYPE_UINT, 254, 8), Col(QDB_COLTYPE_UINT, QDB_REF_END, 0)};
  EXPECT_EQ(_QDbTblCreate(Db(), Ref4("LOWC"), low, 1, 0), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(QDbTblExists(kDb, Ref4("LOWC")), QDB_ERROR_TABLENOTEXISTS);
  // References below 255 resolve as column indexes.
  QDbTable_t* t = _QDbTblFindTable(Db(), Ref4("T254"));
  // The last valid index of 254 columns is 253. The number 254 is still below the id range but
  // names no column.
  EXPECT_EQ(_QDbTblResolveColRef(t, 253), 253);
  EXPECT_EQ(_QDbTblResolveColRef(t, 254), QDB_COLIDX_NONE);
  EXPECT_EQ(_QDbTblResolveColRef(t, 1200), 199);
  EXPECT_EQ(_QDbTblResolveColRef(t, 999), QDB_COLIDX_NONE);
}

TEST_F(QDbTest, TemplateHoldsNoRowMemoryWhileEmpty) {
  QDbTable_t* t = MakeTable(Ref4("TMPL"), {Col(QDB_COLTYPE_UINT, 300, 16)}, 0);
  // The table is created with no rows at all, and maxRowSave holds the size it takes when the
  // first row arrives.
  t->maxRowSave = 10;
  t->tableFlags |= QDB_TBLFLAG_TEMPLATE;
  QDbColSort_t key[2] = {{0, 300, QDB_SORTORDER_ASCEND, 0}, {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  ASSERT_EQ(QDbIdxCreate(kDb, Ref4("TMPL"), Ref4("IDX1"), key, nullptr, 0), QDB_ERROR_NONE);
  EXPECT_EQ(t->pRowData, nullptr);
  ASSERT_EQ(Insert(Ref4("TMPL"), {{300, 7}}), QDB_ERROR_NONE);
  EXPECT_EQ(t->maxRows, 10);
  ASSERT_NE(t->pRowData, nullptr);
  ASSERT_EQ(Insert(Ref4("TMPL"), {{300, 8}}), QDB_ERROR_NONE);

  // Deleting every live row through the statement path frees the rows; the
  // walk must not look at the freed block afterwards.
  QDbJoinExpr_t joins[2] = {{Ref4("TMPL"), QDB_JOINTYPE_INVALID, nullptr},
                            {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr}};
  QDbReturn_t ret{};
  EXPECT_EQ(QDbQryDeleteRow(kDb, joins, nullptr, &ret), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 2);
  EXPECT_EQ(t->pRowData, nullptr);
  EXPECT_EQ(t->maxRows, 0);
  // The saved size has to outlive the release, because the next insert allocates the rows from it
  // again.
  EXPECT_EQ(t->maxRowSave, 10);
  EXPECT_EQ(t->pIndexes->nodeCount, 0u);
  // With no row memory the row number must still be answered as deleted, without reading through
  // the null pointer.
  EXPECT_TRUE(_QDbTblRowIsDeleted(t, 0));
  ASSERT_EQ(Insert(Ref4("TMPL"), {{300, 9}}), QDB_ERROR_NONE);
  EXPECT_EQ(t->pIndexes->nodeCount, 1u);
}

TEST_F(QDbTest, CopyStopsWhenTheDestinationIsFull) {
  QDbTable_t* src = MakeTable(Ref4("SRC_"), {Col(QDB_COLTYPE_INT, 300, 10), Col(QDB_COLTYPE_STRING, 301, 32)}, 8);
  QDbTable_t* dst = MakeTable(Ref4("DST_"), {Col(QDB_COLTYPE_INT, 300, 10), Col(QDB_COLTYPE_STRING, 301, 16),
                                             Col(QDB_COLTYPE_UINT, 302, 4)},
                              3);
  for (int i = 0; i < 6; ++i) {
    QDbColLiteral_t lits[3] = {};
    lits[0].uData.intData = -i;
    lits[0].colRef = 300;
    // The literal only points at this string, so it has to stay alive until the insert has
    // returned.
    std::string s = "n" + std::to_string(i) + "xyz";
    lits[1].uData.stringData = s.c_str();
    lits[1].colRef = 301;
    lits[2].colRef = QDB_REF_END;
    ASSERT_EQ(QDbInsertRow(kDb, Ref4("SRC_"), lits, nullptr, nullptr), QDB_ERROR_NONE);
  }
  // The copy must pass over the deleted row 0. The destination therefore begins with -1 and is
  // full after -3.
  _QDbTblDeleteSingleRow(src, 0);
  QDbReturn_t ret{};
  EXPECT_EQ(QDbTblRowCopyTrig(kDb, Ref4("SRC_"), kDb, Ref4("DST_"), &ret, nullptr), QDB_ERROR_MAXROWSEXCEEDED);
  // The three rows copied before the table was full stay and are counted, although the call
  // reports an error.
  EXPECT_EQ(ret.rowsAffected, 3);
  EXPECT_EQ(ret.eError, QDB_ERROR_MAXROWSEXCEEDED);
  EXPECT_EQ(dst->nextRow, 3);
  EXPECT_EQ(Get(dst, 0, 300, true), u32(-1));
  EXPECT_EQ(Get(dst, 2, 300, true), u32(-3));
  char text[3] = {};
  _QDbDataGetPtrData(_QDbTblRow(dst, 1), dst->ColDefList[1]._offset, 16, text, 2);
  // The source keeps four bytes, n2xy, and the narrower destination column cuts them to two.
  EXPECT_EQ(std::string(text, 2), "n2");
  EXPECT_EQ(dst->tableFlags & QDB_TBLFLAG_INUSE, 0);
}

// A failed insert leaves table, free list and every index as before, whether
// the duplicate sits at the root or deeper in the tree.
TEST_F(QDbTest, FailedInsertLeavesTableAndIndexesUnchanged) {
  QDbTable_t* t = MakeTable(Ref4("UNIQ"), {Col(QDB_COLTYPE_UINT, 300, 16), Col(QDB_COLTYPE_UINT, 301, 16)}, 16);
  QDbColSort_t byA[2] = {{0, 300, QDB_SORTORDER_ASCEND, 0}, {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  QDbColSort_t byB[2] = {{0, 301, QDB_SORTORDER_DESCEND, 0}, {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  ASSERT_EQ(QDbIdxCreate(kDb, Ref4("UNIQ"), Ref4("IDXB"), byB, nullptr, 0), QDB_ERROR_NONE);
  ASSERT_EQ(QDbIdxCreate(kDb, Ref4("UNIQ"), Ref4("IDXA"), byA, nullptr, 1), QDB_ERROR_NONE);
  for (u32 v : {50u, 20u, 80u, 10u, 30u, 70u, 90u}) ASSERT_EQ(Insert(Ref4("UNIQ"), {{300, v}, {301, v}}), 0u);
  _QDbTblDeleteSingleRow(t, 2);
  // The indexes are told about the deleted row separately. Without this their nodes would still
  // point at row 2, whose value 80 is gone.
  for (QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex) _QDbIndexRowDelete(ix, 2);

  // Collects the free list state and the row numbers of each index in tree order, so a single
  // comparison finds a changed count, a leftover node or a changed order.
  auto snapshot = [&]() {
    std::vector<u32> s = {t->nextRow, t->deleteCount, t->rowDeleted};
    for (QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex) {
      s.push_back(ix->nodeCount);
      for (QDbIndexNode_t* n = _QDbIdxTreeMoveRight(&ix->idxTree, nullptr); n; n = _QDbIdxTreeMoveRight(&ix->idxTree, n))
        s.push_back(n->Data.Value);
    }
    return s;
  };
  QDbIndex_t* ia = t->pIndexes->pNextIndex;
  // Both columns hold the same number in every row, so this key is an existing value of column
  // 300.
  u32 rootKey = ia->idxTree.RootNode->KeyData[0].uintData;
  // The values 10 and 90 are the smallest and largest left, so they are reached on opposite sides
  // below the root.
  for (u32 dup : {rootKey, 10u, 90u}) {
    auto before = snapshot();
    QDbReturn_t ret{};
    // The 1 for column 301 is new and the index on that column accepts it. Only the unique index
    // refuses the row, so whatever was done for the other one must be undone.
    EXPECT_EQ(Insert(Ref4("UNIQ"), {{300, dup}, {301, 1}}, &ret), QDB_ERROR_NONUNIQUEVALUE);
    EXPECT_EQ(ret.rowsAffected, 0);
    EXPECT_EQ(snapshot(), before) << "duplicate " << dup;
    EXPECT_EQ(t->tableFlags & QDB_TBLFLAG_INUSE, 0);
  }
  // The free list still hands out the deleted row.
  ASSERT_EQ(Insert(Ref4("UNIQ"), {{300, 81}, {301, 81}}), QDB_ERROR_NONE);
  EXPECT_EQ(Get(t, 2, 300), 81u);
}

TEST_F(QDbTest, DestroyingATableUnderALiveCursorIsRefused) {
  MakeTable(Ref4("CURS"), {Col(QDB_COLTYPE_UINT, 300, 8)}, 2);
  ASSERT_EQ(Insert(Ref4("CURS"), {{300, 1}}), QDB_ERROR_NONE);
  QDbJoinExpr_t joins[2] = {{Ref4("CURS"), QDB_JOINTYPE_INVALID, nullptr},
                            {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr}};
  u32 q = 0;
  // The open query makes the table destruction fail with QDB_ERROR_QUERYEXISTS. Once the query is
  // destroyed, the same call succeeds.
  ASSERT_EQ(_QDbQrySelect(kDb, joins, nullptr, nullptr, &q, nullptr), QDB_ERROR_NONE);
  EXPECT_EQ(QDbTblDestroy(kDb, Ref4("CURS")), QDB_ERROR_QUERYEXISTS);
  EXPECT_EQ(QDbTblExists(kDb, Ref4("CURS")), QDB_ERROR_NONE);
  ASSERT_EQ(QDbQryDestroy(q), QDB_ERROR_NONE);
  EXPECT_EQ(QDbTblDestroy(kDb, Ref4("CURS")), QDB_ERROR_NONE);
}

}  // namespace
