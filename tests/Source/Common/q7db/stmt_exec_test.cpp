// Statement execution on a small fixture: every statement form, its result
// codes, cursors (ordinary and fast), and cursor upkeep while rows change.
#include "stmt_test_util.h"

// Arguments after the statement text bind to its markers from left to right, so the three targets
// come first and the value for the where clause last. COLB = 30 selects the row with COLA 3 and
// NAME n3.
TEST_F(StmtTest, SelectIntoReadsOneRowOrReportsNoRow) {
  Fixture();
  QDbReturn_t ret{};
  int a = -1;
  char name[9] = {};
  u8 small = 0;
  EXPECT_EQ(Run(&ret, "select 'COLA' into :i32 and 'NAME' into :str and 'COLB' into :u8 from 'TBLA' where 'COLB' = :u32",
                &a, name, &small, 30u),
            QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 1);
  EXPECT_EQ(a, 3);
  EXPECT_STREQ(name, "n3");
  EXPECT_EQ(small, 30);
  // Resetting the target to -1 makes a stray write visible: no row has COLB 31, so the select must
  // report no row and leave the variable alone.
  a = -1;
  EXPECT_EQ(Run(&ret, "select 'COLA' into :i32 from 'TBLA' where 'COLB' = :u32", &a, 31u), QDB_ERROR_NOROWRESOLVE);
  EXPECT_EQ(ret.rowsAffected, 0);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(Run(nullptr, "frobnicate"), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(Run(nullptr, ""), QDB_ERROR_BADARGUMENT);
  // Statements that were refused must have given their parse records back as well, so the stack is
  // expected to be empty here.
  EXPECT_EQ(ParseTop(), 0u);
}

// The stored 0x1234 is wider than the one-byte target, so the select has to cut it down: 0x1234 &
// 0xFF = 0x34. It must not write a second byte past the variable.
TEST_F(StmtTest, EightBitTargetReceivesTheLowByte) {
  Fixture();
  ASSERT_EQ(Run(nullptr, "update 'TBLA' set 'COLB' = :u32 where 'COLA' = 1", 0x1234u), QDB_ERROR_NONE);
  u8 low = 0;
  ASSERT_EQ(Run(nullptr, "select 'COLB' into :u8 from 'TBLA' where 'COLA' = 1", &low), QDB_ERROR_NONE);
  EXPECT_EQ(low, 0x34);
}

TEST_F(StmtTest, AggregatesShareOnePassAndHonourFilters) {
  Fixture();
  QDbReturn_t ret{};
  int mx = 0, mn = 0, sum = 0;
  u32 n = 0, m = 0;
  EXPECT_EQ(Run(&ret, "select count(*) into :u32 from 'TBLA' where 'COLA' >= 2", &n), QDB_ERROR_NONE);
  EXPECT_EQ(n, 3u);
  // Targets follow the order of the aggregates in the text: max, count, min, sum. Over COLA 0 to 4
  // that gives 4, 5, 0 and 0+1+2+3+4 = 10.
  EXPECT_EQ(Run(&ret, "select max('COLA') into :i32 and count(*) into :u32 and min('COLA') into :i32 and sum('COLA') into :i32 from 'TBLA'",
                &mx, &m, &mn, &sum),
            QDB_ERROR_NONE);
  EXPECT_EQ(mx, 4);
  EXPECT_EQ(m, 5u);
  EXPECT_EQ(mn, 0);
  EXPECT_EQ(sum, 10);
  // An aggregate over no rows still succeeds and writes its 0 over the earlier 3, whereas a plain
  // select into variables reports QDB_ERROR_NOROWRESOLVE.
  EXPECT_EQ(Run(&ret, "select count(*) into :u32 from 'TBLA' where 'COLA' > 100", &n), QDB_ERROR_NONE);
  EXPECT_EQ(n, 0u);
}

// The new table is filled in the order the query yields its rows. With COLA < 4 sorted downwards
// the rows are 3, 2, 1, 0, so row 0 holds 3 and row 3 holds 0.
TEST_F(StmtTest, SelectIntoNewTableKeepsQueryOrder) {
  Fixture();
  QDbReturn_t ret{};
  ASSERT_EQ(Run(&ret, "select into 'OUTT' 'COLA' and 'NAME' from 'TBLA' where 'COLA' < 4 order by 'COLA' desc"),
            QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 4);
  QDbTable_t* t = _QDbTblFindTable(Db(), Ref4("OUTT"));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->nextRow, 4);
  EXPECT_EQ(Get(t, 0, kA), 3u);
  EXPECT_EQ(Get(t, 3, kA), 0u);
  // The target table must not exist yet. OUTT was created above, so a second select into it is
  // refused, while the same query into OUT2 copies the five rows.
  EXPECT_EQ(Run(&ret, "select into 'OUTT' * from 'TBLA'"), QDB_ERROR_TABLEEXISTS);
  ASSERT_EQ(Run(&ret, "select into 'OUT2' * from 'TBLA'"), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 5);
}

TEST_F(StmtTest, CursorsFetchRowsThenEndOfCursor) {
  Fixture();
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  ASSERT_EQ(Run(&ret, "declare :cursor cursor for select * from 'TBLA' where 'COLA' >= 1 order by 'COLB' desc", &c),
            QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 4);
  int a = -1;
  // Sorting by COLB downwards gives 40, 30, 20, 10, which is COLA 4 down to 1; the row with COLA 0
  // was filtered out at the declare.
  for (int want = 4; want >= 1; --want) {
    ASSERT_EQ(Run(&ret, "fetch next :cursor 'COLA' into :i32", &c, &a), QDB_ERROR_NONE);
    EXPECT_EQ(ret.rowsAffected, 1);
    EXPECT_EQ(a, want);
  }
  EXPECT_EQ(Run(&ret, "fetch next :cursor 'COLA' into :i32", &c, &a), QDB_ERROR_SEEKEOF);
  EXPECT_EQ(ret.rowsAffected, 0);
  // A fetch past the last row leaves the target untouched, so it still holds the 1 from the last
  // good fetch.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(QDbSQLDestroyCursor(&c), QDB_ERROR_NONE);
  // A declare that matches nothing returns QDB_ERROR_NOROWRESOLVE but still leaves a usable
  // cursor: fetching gives end of cursor, and it has to be destroyed like a filled one for the
  // query list to end up empty.
  ASSERT_EQ(Run(&ret, "declare :cursor cursor for select * from 'TBLA' where 'COLA' > 99", &c), QDB_ERROR_NOROWRESOLVE);
  EXPECT_EQ(Run(&ret, "fetch next :cursor 'COLA' into :i32", &c, &a), QDB_ERROR_SEEKEOF);
  EXPECT_EQ(QDbSQLDestroyCursor(&c), QDB_ERROR_NONE);
  EXPECT_EQ(_qDbQueries, nullptr);
}

// A fast cursor binds its targets in the declare, so its fetches name no columns and the variables
// must outlive the cursor. It also keeps its parse record while open, which is why two open
// cursors leave the stack at 2.
TEST_F(StmtTest, FastCursorsKeepTheirRecordsUntilTheLaterOneGoes) {
  Fixture();
  QDbExprCursor_t c1{}, c2{};
  int a1 = -1, a2 = -1;
  ASSERT_EQ(Run(nullptr, "declare :cursor fastcursor for select 'COLA' into :i32 from 'TBLA' order by 'COLA'", &c1, &a1),
            QDB_ERROR_NONE);
  ASSERT_EQ(Run(nullptr, "declare :cursor fastcursor for select 'COLA' into :i32 from 'TBLA' where 'COLA' = 2", &c2, &a2),
            QDB_ERROR_NONE);
  EXPECT_EQ(ParseTop(), 2u);
  ASSERT_EQ(Run(nullptr, "fetch next :cursor", &c1), QDB_ERROR_NONE);
  ASSERT_EQ(Run(nullptr, "fetch next :cursor", &c1), QDB_ERROR_NONE);
  ASSERT_EQ(Run(nullptr, "fetch next :cursor", &c2), QDB_ERROR_NONE);
  // The first cursor was fetched twice over COLA 0, 1, 2 and so on, so it stands at 1; the second
  // has its own filter and target and is not disturbed.
  EXPECT_EQ(a1, 1);
  EXPECT_EQ(a2, 2);
  EXPECT_EQ(QDbSQLDestroyCursor(&c1), QDB_ERROR_NONE);
  // The first cursor's record lies below the second's, so destroying it cannot lower the top yet.
  // Once the second goes, both records are released and the top drops from 2 to 0, together with
  // the column, literal and expression entries they held.
  EXPECT_EQ(ParseTop(), 2u);
  EXPECT_EQ(QDbSQLDestroyCursor(&c2), QDB_ERROR_NONE);
  EXPECT_EQ(ParseTop(), 0u);
  EXPECT_EQ(_q7dbSQLStack.ColLitStack._idxCurObj, 0u);
  EXPECT_EQ(_q7dbSQLStack.ExpressionStack._idxCurObj, 0u);
}

TEST_F(StmtTest, InsertUpdateDeleteAndTheirCodes) {
  Fixture();
  QDbReturn_t ret{};
  EXPECT_EQ(Run(&ret, "update 'TBLA' set 'COLB' = 7 where 'COLA' >= 3"), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 2);
  // With no matching row an update reports QDB_ERROR_NOROWRESOLVE, but a delete succeeds with zero
  // rows affected. Callers cannot treat the two codes alike.
  EXPECT_EQ(Run(&ret, "update 'TBLA' set 'COLB' = 7 where 'COLA' = 99"), QDB_ERROR_NOROWRESOLVE);
  EXPECT_EQ(Run(&ret, "delete from 'TBLA' where 'COLA' = 99"), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 0);
  EXPECT_EQ(Run(&ret, "delete from 'TBLA' where 'COLB' = 7"), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 2);
  u16 count = 0;
  EXPECT_EQ(QDbTblGetCount(kDb, kT, nullptr, &count), QDB_ERROR_NONE);
  EXPECT_EQ(count, 3);
  // A delete without a where clause resets the table: the next row index returns to 0 and no
  // deleted row remains on record.
  EXPECT_EQ(Run(&ret, "delete from 'TBLA'"), QDB_ERROR_NONE);
  QDbTable_t* t = _QDbTblFindTable(Db(), kT);
  EXPECT_EQ(t->nextRow, 0);
  EXPECT_EQ(t->rowDeleted, QDB_ROW_NONE);
}

// DEST has COLA and NAME but no COLB, so the copy must cope with a source that has a column more
// than the target. The filters pick rows 3 and 4, then rows 0 and 1, then the five rows together.
TEST_F(StmtTest, InsertSelectCopiesMatchingRows) {
  Fixture();
  MakeTable(Ref4("DEST"), {Col(QDB_COLTYPE_INT, kA, 32), Col(QDB_COLTYPE_STRING, kS, 64)}, 20);
  QDbReturn_t ret{};
  EXPECT_EQ(Run(&ret, "insert into 'DEST' * select * from 'TBLA' where 'COLA' > 2"), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 2);
  EXPECT_EQ(Run(&ret, "insert into 'DEST' 'COLA' select * from 'TBLA' where 'COLA' < 2"), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 2);
  EXPECT_EQ(Run(&ret, "insert into 'DEST' * select * from 'TBLA'"), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 5);
  // The string column is 64 bits wide, which is eight characters, and the ninth byte is for the
  // terminator.
  char name[9] = {};
  // COLA 4 is now in DEST twice, from the first and the third insert. Both copies carry n4, so the
  // result does not depend on which row is read.
  ASSERT_EQ(Run(nullptr, "select 'NAME' into :str from 'DEST' where 'COLA' = 4", name), QDB_ERROR_NONE);
  EXPECT_STREQ(name, "n4");
}

TEST_F(StmtTest, AppendSkipsDuplicatesAndLeavesJoinCursorsAlone) {
  Fixture();
  MakeTable(Ref4("DEST"), {Col(QDB_COLTYPE_INT, kA, 32), Col(QDB_COLTYPE_UINT, kB, 16)}, 20);
  // The unique index has to exist before the append, since it is what refuses the repeated COLB
  // values; without it six rows would go in.
  ASSERT_EQ(Run(nullptr, "create :index unique index on 'DEST' order by 'COLB'", Ref4("IDXD")), QDB_ERROR_NONE);
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  // DEST is still empty, so the join yields nothing, yet the cursor stays open. The rows appended
  // next would satisfy this join, which makes an unwanted update of the cursor show up in the
  // fetch below.
  ASSERT_EQ(Run(&ret, "declare :cursor cursor for select * from 'DEST' inner join 'TBLB' on 'TBLB'.'COLA' = 'DEST'.'COLA'", &c),
            QDB_ERROR_NOROWRESOLVE);
  // TBLB.COLB is 0, 1, 2, 0, 1, 2: the second of each value is refused and skipped.
  EXPECT_EQ(Run(&ret, "insert into 'DEST' 'COLA' and 'COLB' select * from 'TBLB'"), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 3);
  u16 count = 0;
  EXPECT_EQ(QDbTblGetCount(kDb, Ref4("DEST"), nullptr, &count), QDB_ERROR_NONE);
  EXPECT_EQ(count, 3);
  // The join cursor was made before the append and still holds no rows.
  EXPECT_EQ(Run(&ret, "fetch next :cursor", &c), QDB_ERROR_SEEKEOF);
  EXPECT_EQ(QDbSQLDestroyCursor(&c), QDB_ERROR_NONE);
}

TEST_F(StmtTest, JoinsAndLeftOuterRowsReadAsZero) {
  Fixture();
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  // TBLB rows 0..5 with COLB = i % 3; TBLA.COLB = 10 * i.
  ASSERT_EQ(Run(&ret, "declare :cursor cursor for select * from 'TBLB' left outer join 'TBLA' on 'TBLA'.'COLA' = 'TBLB'.'COLB' order by 'TBLB'.'COLA'", &c),
            QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 6);
  int b = 0, a = 0;
  ASSERT_EQ(Run(&ret, "fetch next :cursor 'TBLB'.'COLA' into :i32 and 'TBLA'.'COLB' into :i32", &c, &b, &a), QDB_ERROR_NONE);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(a, 0);
  // The second row has TBLB.COLB 1, which joins TBLA row 1 and reads its COLB as 10.
  ASSERT_EQ(Run(&ret, "fetch next :cursor 'TBLB'.'COLA' into :i32 and 'TBLA'.'COLB' into :i32", &c, &b, &a), QDB_ERROR_NONE);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(a, 10);
  QDbSQLDestroyCursor(&c);
  u32 n = 0;
  int s = 0;
  // The extra condition COLA > 100 belongs to the join, not to a where clause, so it removes no
  // TBLB row. The six rows stay unmatched, are still counted, and add 0 each to the sum.
  EXPECT_EQ(Run(&ret, "select count('TBLA'.'COLA') into :u32 and sum('TBLA'.'COLB') into :i32 from 'TBLB' left outer join 'TBLA' on 'TBLA'.'COLA' = 'TBLB'.'COLA' and 'TBLA'.'COLA' > 100", &n, &s),
            QDB_ERROR_NONE);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(s, 0);
}

TEST_F(StmtTest, StatsOverNothingGiveZerosAndNoRow) {
  Fixture();
  // The join list holds the main table first and ends at the entry whose reference is QDB_REF_END.
  QDbJoinExpr_t joins[2] = {{kT, QDB_JOINTYPE_INVALID, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr}};
  // This hand-built node means COLA > 1000, which no fixture row meets. A column operand keeps the
  // table in word 0 and the column in word 1.
  QDbExprNode_t f{};
  f.leftVal.type = QDB_COLTYPE_TABLECOLREF;
  f.leftVal.d.w[0] = kT;
  f.leftVal.d.w[1] = kA;
  f.rightVal.type = QDB_COLTYPE_INT;
  f.rightVal.d.w[0] = 1000;
  f.operation = QDB_OPRELAT_GT;
  QDbColStats_t st{};
  QDbReturn_t ret{};
  // The column to measure is passed as one 64-bit value, with the table in the upper 32 bits and
  // the column in the lower 32.
  EXPECT_EQ(QDbQryColStats(kDb, joins, &f, (QDbTableColRefT(kT) << 32) | kA, &st, &ret), QDB_ERROR_NOROWRESOLVE);
  EXPECT_EQ(st.count, 0u);
  EXPECT_EQ(st.uMax.uintData, 0u);
  EXPECT_EQ(st.uSum.uintData, 0u);
}

// Index names must be unique even when the second index is on another column and is not a unique
// one. The insert fails because COLA 3 is already in the table.
TEST_F(StmtTest, CreateIndexAndDuplicatesAreRefused) {
  Fixture();
  ASSERT_EQ(Run(nullptr, "create :index unique index on 'TBLA' order by 'COLA'", Ref4("IDXA")), QDB_ERROR_NONE);
  EXPECT_EQ(Run(nullptr, "create :index index on 'TBLA' order by 'COLB'", Ref4("IDXA")), QDB_ERROR_INDEXEXISTS);
  EXPECT_EQ(Run(nullptr, "insert into 'TBLA' set 'COLA' = 3"), QDB_ERROR_NONUNIQUEVALUE);
}

// The sort list continues only on "and"; a comma or any other word after it
// would drop the later keys, so such a statement is refused, not run.
TEST_F(StmtTest, OrderByListsJoinOnAndAndRefuseAnythingElse) {
  Fixture();
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  ASSERT_EQ(Run(&ret, "declare :cursor cursor for select * from 'TBLB' order by 'COLB' and 'COLA' desc", &c),
            QDB_ERROR_NONE);
  std::vector<int> got;
  int a = -1;
  while (Run(&ret, "fetch next :cursor 'COLA' into :i32", &c, &a) == QDB_ERROR_NONE) got.push_back(a);
  // TBLB has COLA 0 to 5 and COLB = COLA % 3. The first key groups them as 0 and 3, 1 and 4, 2 and
  // 5, and the second key reverses each pair.
  EXPECT_EQ(got, (std::vector<int>{3, 0, 4, 1, 5, 2}));
  EXPECT_EQ(QDbSQLDestroyCursor(&c), QDB_ERROR_NONE);

  // The wrong token comes after a plain key, after a direction, as an unknown word, and after a
  // second key that was joined correctly.
  const char* refused[] = {
      "declare :cursor cursor for select * from 'TBLB' order by 'COLB', 'COLA' desc",
      "declare :cursor cursor for select * from 'TBLB' order by 'COLB' desc, 'COLA'",
      "declare :cursor cursor for select * from 'TBLB' order by 'COLB' limit",
      "declare :cursor cursor for select * from 'TBLB' order by 'COLB' and 'COLA' 'NAME'",
  };
  for (const char* sql : refused) {
    c = QDbExprCursor_t{};
    EXPECT_EQ(Run(&ret, sql, &c), QDB_ERROR_BADARGUMENT) << sql;
    EXPECT_EQ(ret.eError, QDB_ERROR_BADARGUMENT) << sql;
    QDbSQLDestroyCursor(&c);
  }
  EXPECT_EQ(Run(&ret, "select into 'OUTT' * from 'TBLB' order by 'COLB', 'COLA'"), QDB_ERROR_BADARGUMENT);
  // The sort list must be refused before the new table is made, or a failed statement would leave
  // an empty OUTT behind.
  EXPECT_EQ(_QDbTblFindTable(Db(), Ref4("OUTT")), nullptr);
  EXPECT_EQ(Run(nullptr, "create :index index on 'TBLB' order by 'COLB', 'COLA'", Ref4("IDXB")), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(_qDbQueries, nullptr);
}
