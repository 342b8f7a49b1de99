/*
 * Drives the engine through the fixture's database kDb and checks both returned codes and the
 * state left behind. The tests build small tables, then mix public calls with internal functions
 * and globals, so row slots, stack elements and pool objects can be inspected directly. Steps
 * inside a test depend on order, because query references, freed rows and freed pool objects are
 * reused by fixed rules that the expected values rely on. The checksum tests share a derived
 * fixture and mainly compare one database state with another instead of with stored constants.
 */
#include "q7db_test_util.h"

namespace {

// References start at 1, and the failing select writes 0 to the output, so 0 can stand for no
// query.
TEST_F(QDbTest, QueryReferencesStopAt255AndReuseTheSmallestFree) {
  const u32 T = Ref4("QREF");
  MakeTable(T, {Col(QDB_COLTYPE_UINT, 300, 8)}, 2);
  QDbJoinExpr_t joins[2] = {{T, QDB_JOINTYPE_INVALID, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr}};
  for (u32 i = 1; i <= 255; ++i) {
    u32 q = 0;
    // An empty table gives an empty cursor that still exists.
    ASSERT_EQ(_QDbQrySelect(kDb, joins, nullptr, nullptr, &q, nullptr), QDB_ERROR_NOROWRESOLVE);
    ASSERT_EQ(q, i);
  }
  // Starting at 99 proves that the 0 seen below was written by the failing call and is not a
  // leftover.
  u32 q = 99;
  // With all 255 references taken, the next select reports QUERYNOTEXISTS and not a memory error.
  EXPECT_EQ(_QDbQrySelect(kDb, joins, nullptr, nullptr, &q, nullptr), QDB_ERROR_QUERYNOTEXISTS);
  EXPECT_EQ(q, 0u);
  EXPECT_EQ(QDbQryDestroy(7), QDB_ERROR_NONE);
  EXPECT_EQ(QDbQryDestroy(7), QDB_ERROR_QUERYNOTEXISTS);
  // Reference 0 can be destroyed without an error, while 7, already destroyed, is reported as
  // missing.
  EXPECT_EQ(QDbQryDestroy(0), QDB_ERROR_NONE);
  EXPECT_EQ(QDbQryDestroy(200), QDB_ERROR_NONE);
  // References 7 and 200 are the free ones now, so the next two selects must return 7 and then
  // 200.
  ASSERT_EQ(_QDbQrySelect(kDb, joins, nullptr, nullptr, &q, nullptr), QDB_ERROR_NOROWRESOLVE);
  EXPECT_EQ(q, 7u);
  ASSERT_EQ(_QDbQrySelect(kDb, joins, nullptr, nullptr, &q, nullptr), QDB_ERROR_NOROWRESOLVE);
  EXPECT_EQ(q, 200u);
  // The cursor covers an empty table, so even a seek to the top finds no row.
  EXPECT_EQ(QDbQryRetrieve(q, QDB_SEEK_TOP, 0, nullptr), QDB_ERROR_SEEKEOF);
  // The database's queries go with it.
  EXPECT_EQ(QDbDestroy(kDb), QDB_ERROR_NONE);
  EXPECT_EQ(_qDbQueries, nullptr);
}

TEST_F(QDbTest, TableCursorSkipsDeletedRows) {
  const u32 T = Ref4("TCUR");
  QDbTable_t* t = MakeTable(T, {Col(QDB_COLTYPE_UINT, 300, 8)}, 4);
  for (u32 v : {1u, 2u, 3u}) ASSERT_EQ(Insert(T, {{300, v}}), QDB_ERROR_NONE);
  // Rows 1, 2 and 3 sit in slots 0, 1 and 2. Deleting slot 0 leaves a hole at the front that the
  // cursor must step over.
  _QDbTblDeleteSingleRow(t, 0);
  QDbJoinExpr_t joins[2] = {{T, QDB_JOINTYPE_INVALID, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr}};
  u32 q = 0;
  QDbReturn_t ret{};
  ASSERT_EQ(_QDbQrySelect(kDb, joins, nullptr, nullptr, &q, &ret), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 2);
  QDbColLiteral_t lit[2] = {};
  lit[0].colRef = 300;
  lit[1].colRef = QDB_REF_END;
  // The top is the first live row, slot 1 with value 2, and not slot 0.
  ASSERT_EQ(QDbQryRetrieve(q, QDB_SEEK_TOP, 0, lit), QDB_ERROR_NONE);
  EXPECT_EQ(lit[0].uData.uintData, 2u);
  // A seek from CURRENT is relative: an offset of 1 moves one live row on from the last row
  // retrieved.
  ASSERT_EQ(QDbQryRetrieve(q, QDB_SEEK_CURRENT, 1, lit), QDB_ERROR_NONE);
  EXPECT_EQ(lit[0].uData.uintData, 3u);
  EXPECT_EQ(QDbQryRetrieve(q, QDB_SEEK_CURRENT, 1, lit), QDB_ERROR_SEEKEOF);
  // The bottom row holds 3 and one back holds 2. Two back is before the first live row, because
  // the deleted slot does not count as a position.
  EXPECT_EQ(QDbQryRetrieve(q, QDB_SEEK_BOTTOM, -2, lit), QDB_ERROR_SEEKBOF);
}

TEST_F(QDbTest, DefaultDatabaseStack) {
  const u32 D1 = Ref4("DB_1"), D2 = Ref4("DB_2"), D3 = Ref4("DB_3");
  for (u32 d : {D1, D2, D3}) ASSERT_EQ(QDbCreate(d, 0), QDB_ERROR_NONE);
  EXPECT_EQ(QDbCreate(D1, 0), QDB_ERROR_DBEXISTS);
  EXPECT_EQ(QDbTblDefaultDbGet(), 0u);
  EXPECT_EQ(QDbTblDefaultDbPush(Ref4("NODB"), nullptr, nullptr), QDB_ERROR_DBNOTEXISTS);
  // The two lists run in parallel and both end in QDB_REF_END: table TBLT is mapped to D2, while
  // D1 is the element's own default database.
  u32 tables[] = {Ref4("TBLT"), QDB_REF_END};
  u32 dbs[] = {D2, QDB_REF_END};
  ASSERT_EQ(QDbTblDefaultDbPush(D1, tables, dbs), QDB_ERROR_NONE);
  ASSERT_EQ(QDbTblDefaultDbPush(D3, nullptr, nullptr), QDB_ERROR_NONE);
  // The top element names no tables, so the lookup has to go on to the element beneath it to find
  // D2. A table that no element lists gets the default of the top element, D3.
  EXPECT_EQ(_QDbTblDefaultDbFind(Ref4("TBLT")), D2);
  EXPECT_EQ(_QDbTblDefaultDbFind(Ref4("OTHR")), D3);
  EXPECT_EQ(QDbTblDefaultDbGet(), D3);

  // A table found through the stack: database 0 reaches D2's table.
  QDbColDef_t cols[] = {Col(QDB_COLTYPE_UINT, 300, 8), Col(QDB_COLTYPE_UINT, QDB_REF_END, 0)};
  // The count of 2 includes the closing QDB_REF_END entry, so the table has one real column.
  ASSERT_EQ(_QDbTblCreate(_QDbFindDb(D2), Ref4("TBLT"), cols, 2, 0), QDB_ERROR_NONE);
  EXPECT_EQ(QDbTblExists(0, Ref4("TBLT")), QDB_ERROR_NONE);
  // OTHR resolves to D3, where no such table was created.
  EXPECT_EQ(QDbTblExists(0, Ref4("OTHR")), QDB_ERROR_TABLENOTEXISTS);

  while (_qDbDefaultDbStackUsed < 50) ASSERT_EQ(QDbTblDefaultDbPush(D1, nullptr, nullptr), QDB_ERROR_NONE);
  // The copy is taken with all 50 elements in use, to show that a refused push changes neither the
  // count nor a single byte of the stack.
  _QDbStackElem_t before[50];
  std::memcpy(before, _qDbDefaultDbStack, sizeof before);
  EXPECT_EQ(QDbTblDefaultDbPush(D2, nullptr, nullptr), QDB_ERROR_NOMEM);
  EXPECT_EQ(_qDbDefaultDbStackUsed, 50u);
  EXPECT_EQ(std::memcmp(before, _qDbDefaultDbStack, sizeof before), 0);
}

TEST_F(QDbTest, EnumeratesTablesAndColumns) {
  // Column 301 is passed before 300 on purpose; the enumeration below must still give 300 first.
  MakeTable(Ref4("EN_1"), {Col(QDB_COLTYPE_UINT, 301, 8), Col(QDB_COLTYPE_VARSTRING16, 300, 32)}, 1);
  MakeTable(Ref4("EN_2"), {Col(QDB_COLTYPE_UINT, 300, 8)}, 1);
  u32 n = 0;
  EXPECT_EQ(QDbTblEnum(kDb, nullptr, nullptr), QDB_ERROR_BADARGUMENT);
  // With a null list the call just reports how many tables there are.
  ASSERT_EQ(QDbTblEnum(kDb, nullptr, &n), QDB_ERROR_NONE);
  EXPECT_EQ(n, 2u);
  u32 refs[1] = {};
  // On input n is the room in refs; on output it is the total number of tables. One reference is
  // written here, yet n comes back as 2, so a caller must not read n entries without comparing it
  // with its own capacity.
  n = 1;
  ASSERT_EQ(QDbTblEnum(kDb, refs, &n), QDB_ERROR_NONE);
  EXPECT_EQ(refs[0], Ref4("EN_1"));
  EXPECT_EQ(n, 2u);
  QDbColDef_t defs[2];
  n = 2;
  ASSERT_EQ(QDbTblColEnum(kDb, Ref4("EN_1"), defs, &n), QDB_ERROR_NONE);
  EXPECT_EQ(defs[0].ref, 300u);
  // The column was created as VARSTRING16 but is reported as a plain STRING, and its offset is
  // given as all ones instead of its place in the row.
  EXPECT_EQ(defs[0].eType, QDB_COLTYPE_STRING);
  EXPECT_EQ(defs[0]._offset, 0xFFFFFFFFu);
  EXPECT_EQ(defs[1].ref, 301u);
  u8 p = 0;
  // The value 7 is accepted without an error but does not count as on: the flag reads back as 0.
  ASSERT_EQ(QDbTblInfoSetPersistent(kDb, Ref4("EN_2"), 7), QDB_ERROR_NONE);
  ASSERT_EQ(QDbTblInfoGetPersistent(kDb, Ref4("EN_2"), &p), QDB_ERROR_NONE);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(QDbTblDestroy(kDb, Ref4("EN_1")), QDB_ERROR_NONE);
  EXPECT_EQ(QDbTblDestroy(kDb, Ref4("EN_1")), QDB_ERROR_TABLENOTEXISTS);
}

// Base for the checksum tests. It can fill a table without going through an insert, which lets a
// test choose the row order and the position of each text, and it hashes the whole database in one
// call.
class QDbCrc : public QDbTest {
 protected:
  // A read-only table with a strings area, laid out as an image would be:
  // each row's VARSTRING8 column holds the offset of its text.
  QDbTable_t* MakeTextTable(u32 ref, const std::vector<std::pair<u32, std::string>>& rows, u32 gap) {
    QDbTable_t* t = MakeTable(ref, {Col(QDB_COLTYPE_UINT, 300, 16), Col(QDB_COLTYPE_VARSTRING8, 301, 32)},
                              u16(rows.size()));
    // Filler bytes of 0xEE go before the first text and after each one, so the same texts can be
    // placed at different offsets. They must not affect the checksum.
    std::vector<u8> area(gap, 0xEE);
    std::vector<u32> offsets;
    for (auto& r : rows) {
      // An empty text takes no space in the area; an offset of all ones marks it.
      offsets.push_back(r.second.empty() ? 0xFFFFFFFFu : u32(area.size()));
      if (r.second.empty()) continue;
      // A text is stored as one length byte followed by its characters, with no terminator. With
      // gap 0, "alpha" takes 6 bytes at offset 0 and a following "be" starts at offset 6. The
      // single byte limits a text to 255 characters.
      area.push_back(u8(r.second.size()));
      area.insert(area.end(), r.second.begin(), r.second.end());
      area.insert(area.end(), gap, 0xEE);
    }
    void* mem = nullptr;
    EXPECT_EQ(QDbExtMemAlloc(Db()->dbMemID, u32(area.size()), &mem), QDB_ERROR_NONE);
    std::memcpy(mem, area.data(), area.size());
    t->pBlobData = static_cast<u8*>(mem);
    t->uBlobSize = u32(area.size());
    t->tableFlags |= QDB_TBLFLAG_BLOBPLAIN;
    for (u32 i = 0; i < rows.size(); ++i) {
      u8* p = _QDbTblRow(t, i);
      // The bits go straight into the row: 16 for the number and 32 for the text offset. No insert
      // runs, so no index or query learns of these rows.
      _QDbDataSetBitData(p, t->ColDefList[0]._offset, 16, &rows[i].first);
      _QDbDataSetBitData(p, t->ColDefList[1]._offset, 32, &offsets[i]);
    }
    // No insert has advanced nextRow, so it is set by hand to the number of row slots in use.
    t->nextRow = u16(rows.size());
    return t;
  }
  // A null list with a count of 0 takes in the persistent tables of the whole database. A flags
  // value of 1 makes the result depend on row order; 0 does not.
  u32 Crc(u8 flags = 0) {
    u32 crc = 0;
    EXPECT_EQ(QDbInfoGetDataEquivalenceCRC(kDb, nullptr, 0, flags, &crc), QDB_ERROR_NONE);
    return crc;
  }
};

TEST_F(QDbCrc, IgnoresRowOrderAndStringLayout) {
  // With nothing to hash, the result is the starting value of all ones.
  EXPECT_EQ(Crc(), 0xFFFFFFFFu);
  QDbTable_t* a = MakeTextTable(Ref4("TXT_"), {{1, "alpha"}, {2, "be"}, {3, ""}}, 0);
  u32 base = Crc();
  u32 ordered = Crc(1);
  EXPECT_NE(base, 0xFFFFFFFFu);
  char text[8];
  // Row 2 has the all-ones offset, which must read back as an empty string and not as an address
  // in the area.
  _QDbBlobGetData(a, &a->ColDefList[1], _QDbTblRow(a, 2), text);
  EXPECT_STREQ(text, "");
  _QDbBlobGetData(a, &a->ColDefList[1], _QDbTblRow(a, 1), text);
  EXPECT_STREQ(text, "be");
  ASSERT_EQ(QDbTblDestroy(kDb, Ref4("TXT_")), QDB_ERROR_NONE);

  // The same three rows in another order, with a gap of 5: "alpha" moves from offset 0 to 5 and
  // "be" from 6 to 16. The plain checksum must not notice, while the ordered one must.
  MakeTextTable(Ref4("TXT_"), {{3, ""}, {1, "alpha"}, {2, "be"}}, 5);
  EXPECT_EQ(Crc(), base);
  EXPECT_NE(Crc(1), ordered);
  ASSERT_EQ(QDbTblDestroy(kDb, Ref4("TXT_")), QDB_ERROR_NONE);
  // One letter changes case and the lengths stay the same, so the characters themselves must
  // count.
  MakeTextTable(Ref4("TXT_"), {{3, ""}, {1, "alphA"}, {2, "be"}}, 5);
  EXPECT_NE(Crc(), base);
}

TEST_F(QDbCrc, DeletedAndReinsertedRowsGiveTheSameValue) {
  const u32 T = Ref4("ROWS");
  QDbTable_t* t = MakeTable(T, {Col(QDB_COLTYPE_UINT, 300, 16)}, 8);
  for (u32 v : {5u, 6u, 7u}) ASSERT_EQ(Insert(T, {{300, v}}), QDB_ERROR_NONE);
  u32 base = Crc();
  // Slots 0 and 2 are freed in that order and their values, 5 and 7, are inserted again.
  _QDbTblDeleteSingleRow(t, 0);
  _QDbTblDeleteSingleRow(t, 2);
  ASSERT_EQ(Insert(T, {{300, 5}}), QDB_ERROR_NONE);
  ASSERT_EQ(Insert(T, {{300, 7}}), QDB_ERROR_NONE);
  // The slot freed last is reused first, so 5 lands in slot 2 and 7 in slot 0. The rows now read
  // 7, 6, 5, and the checksum must still match.
  EXPECT_EQ(Get(t, 2, 300), 5u);
  EXPECT_EQ(Crc(), base);
  // A persistent table with no rows leaves the value unchanged, and so does
  // a table that is not persistent.
  MakeTable(Ref4("EMPT"), {Col(QDB_COLTYPE_UINT, 300, 16)}, 8);
  QDbTable_t* np = MakeTable(Ref4("NOTP"), {Col(QDB_COLTYPE_UINT, 300, 16)}, 8);
  ASSERT_EQ(Insert(Ref4("NOTP"), {{300, 1}}), QDB_ERROR_NONE);
  // The flag is cleared after the insert, so the row is present but its table is left out of the
  // checksum.
  np->tableFlags &= ~QDB_TBLFLAG_PERSISTENT;
  EXPECT_EQ(Crc(), base);
  // With a list, just the named tables count: EMPT has no rows, so the result stays at all ones
  // although ROWS holds three.
  u32 listed = 0, other = Ref4("EMPT");
  ASSERT_EQ(QDbInfoGetDataEquivalenceCRC(kDb, &other, 1, 0, &listed), QDB_ERROR_NONE);
  EXPECT_EQ(listed, 0xFFFFFFFFu);
  EXPECT_EQ(QDbInfoGetDataEquivalenceCRC(Ref4("NODB"), nullptr, 0, 0, &listed), QDB_ERROR_DBNOTEXISTS);
}

TEST_F(QDbCrc, AllocationFailureIsReported) {
  MakeTable(Ref4("ROWS"), {Col(QDB_COLTYPE_UINT, 300, 16)}, 8);
  ASSERT_EQ(Insert(Ref4("ROWS"), {{300, 1}}), QDB_ERROR_NONE);
  MemHeapDef_t tiny{};
  tiny.HeapID = 3;
  tiny.HeapAddr = plat::kMainRamBase;
  tiny.HeapSize = 4096;
  ASSERT_EQ(MemInitHeap(&tiny), 0u);
  // Fill the heap to the last block, so the checksum's scratch cannot fit.
  u32 filled = 0;
  while (filled < 4096 && MemHAllocMem(3, 16, 0, 0)) ++filled;
  // The two limits show that at least one block fitted and that the loop ended on a failed
  // allocation, not on its own cap.
  ASSERT_GT(filled, 0u);
  ASSERT_LT(filled, 4096u);
  // The override is set after the table and row exist, so the allocation that fails is the one
  // made by the checksum.
  QDbExtMemSetOverrideHeapID(3);
  u32 crc = 0;
  EXPECT_EQ(QDbInfoGetDataEquivalenceCRC(kDb, nullptr, 0, 0, &crc), QDB_ERROR_NOMEM);
  // The override must be lifted before heap 3 is shut down, or later engine allocations would go
  // to a heap that is gone.
  QDbExtMemSetOverrideHeapID(0);
  EXPECT_EQ(MemShutdownHeap(3), 0u);
}

TEST_F(QDbTest, PoolsRoundCountsAndSizesAndReuseLastFreed) {
  QDbMemPool_t pool{};
  // A request for 3 objects of 41 bytes becomes 10 objects of at least 44 bytes: the count is
  // raised to 10 and the size is rounded up to a multiple of 4. The last argument, 0, leaves the
  // pool unable to grow, so the 11th allocation fails.
  ASSERT_EQ(_QDbMemPoolInit(&pool, MEM_HEAP_DB, 41, 3, 0), QDB_ERROR_NONE);
  EXPECT_EQ(pool.initialCount, 10u);
  EXPECT_EQ(pool.chunkSize % 4, 0u);
  EXPECT_GE(pool.chunkSize, 44u);
  void* objs[11];
  for (int i = 0; i < 10; ++i) ASSERT_EQ(__QDbMemPoolAlloc(&pool, &objs[i]), QDB_ERROR_NONE);
  EXPECT_EQ(static_cast<u8*>(objs[1]) - static_cast<u8*>(objs[0]), ptrdiff_t(pool.chunkSize));
  EXPECT_EQ(__QDbMemPoolAlloc(&pool, &objs[10]), QDB_ERROR_NOMEM);
  // Object 2 is freed before object 5, and they come back in the opposite order.
  __QDbMemPoolFree(&pool, objs[2]);
  __QDbMemPoolFree(&pool, objs[5]);
  void* x = nullptr;
  ASSERT_EQ(__QDbMemPoolAlloc(&pool, &x), QDB_ERROR_NONE);
  EXPECT_EQ(x, objs[5]);
  ASSERT_EQ(__QDbMemPoolAlloc(&pool, &x), QDB_ERROR_NONE);
  EXPECT_EQ(x, objs[2]);
  EXPECT_EQ(_QDbMemPoolDeinit(&pool), QDB_ERROR_NONE);

  // Growth hands out further chunks; a count above 0xFFFF is kept whole.
  ASSERT_EQ(_QDbMemPoolInit(&pool, MEM_HEAP_DB, 4, 70000, 2), QDB_ERROR_NONE);
  EXPECT_EQ(pool.initialCount, 70000u);
  // The last three allocations go beyond the first 70000 and succeed because the pool was set up
  // to grow.
  for (int i = 0; i < 70003; ++i) ASSERT_EQ(__QDbMemPoolAlloc(&pool, &x), QDB_ERROR_NONE) << i;
  EXPECT_EQ(_QDbMemPoolReset(&pool), QDB_ERROR_NONE);
  // After a reset the unused count is that of the first block, 70000, without the objects added by
  // growth.
  EXPECT_EQ(pool.newMemCount, 70000u);
  _QDbMemPoolDeinit(&pool);
}

TEST_F(QDbTest, ShutdownTwiceIsHarmlessAndInitAgainWorks) {
  QDbShutdown();
  QDbShutdown();
  // The default database can still be asked for after shutdown and is 0, as with an empty stack.
  EXPECT_EQ(QDbTblDefaultDbGet(), 0u);
  EXPECT_EQ(QDbInit(nullptr), QDB_ERROR_NONE);
  // Success here, and not DBEXISTS, shows that shutdown removed the database the fixture had
  // created.
  EXPECT_EQ(QDbCreate(kDb, 0), QDB_ERROR_NONE);
}

}  // namespace
