// Database images: format, round trips, load kinds, checks of outside data.
#include <random>

#include "Source/Common/q7db/q7db_io_local.h"
#include "dbbuild/dbimage.h"
#include "platform/byteorder.h"
#include "q7db_test_util.h"

namespace {
constexpr u32 kA = Ref4("TBLA"), kB = Ref4("TBLB"), kC = Ref4("TBLC");
constexpr u32 kId = Ref4("COLI"), kVal = Ref4("COLV");

// Counts every transfer and seek of an inner memory backend.
struct Counting {
  // Static because the callback table holds plain function pointers with no room for an object.
  // The counts run on across loads, so a test zeroes them before the load it measures.
  static inline u32 seeks, seekBytes;
  static QDbErrorE Seek(void* s, int off) {
    ++seeks;
    seekBytes += u32(off);
    return qdbiomemCallback.fSeek(s, off);
  }
};
// Only the seek differs from the memory backend. The data size must stay the inner backend's,
// since its functions work on the same state block.
const QDbIOCallback_t kCountingMem = {qdbiomemCallback.fOpen,  qdbiomemCallback.fClose,
                                      qdbiomemCallback.fRead,  qdbiomemCallback.fWrite,
                                      Counting::Seek,          qdbiomemCallback.fPadding,
                                      qdbiomemCallback.internalDataSize};

class Image : public QDbTest {
 protected:
  // Sizes the buffer exactly, because the memory backend's close fails if a byte is left over. The
  // 28 bytes are what an empty database takes, and each persistent table adds 8 to that besides
  // its own record. Other tables are not counted.
  std::vector<u8> Save(u32 db = kDb) {
    QDbDatabase_t* d = _QDbFindDb(db);
    u32 n = 0;
    for (QDbTable_t* t = d->pTables; t; t = t->pNextTable) n += (t->tableFlags & QDB_TBLFLAG_PERSISTENT) ? 1 : 0;
    std::vector<u8> img(_QDbIODatabaseSaveSize(d, nullptr) + 28 + 8 * n);
    QDbIOMemSpecT where{img.data(), 0, u32(img.size()), 0};
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a vector cannot do.
    EXPECT_EQ(QDbSave(db, &where, &qdbiomemCallback), QDB_ERROR_NONE);
    return img;
  }
  // Without a list the whole image is loaded; a list names the tables wanted and ends with
  // QDB_REF_END. Both ways go through the counting backend.
  QDbErrorE Load(std::vector<u8>& img, QDbLoadTypeE kind, const u32* list = nullptr) {
    QDbIOMemSpecT where{img.data(), 0, u32(img.size()), 0};
    return list ? QDbTblLoadMulti(kDb, list, &where, kind, &kCountingMem) : QDbLoad(kDb, &where, kind, &kCountingMem);
  }
  // Leaves A with ids 0 to 5 and values 100 to 105 in slots 0 to 5 of 10, and B with the single
  // row 7. A is created first and so comes first in a saved image; several tests rely on that
  // order and on these numbers.
  void MakeAB() {
    MakeTable(kA, {Col(QDB_COLTYPE_UINT, kId, 16), Col(QDB_COLTYPE_INT, kVal, 32)}, 10);
    MakeTable(kB, {Col(QDB_COLTYPE_UINT, kId, 8), Col(QDB_COLTYPE_STRING, kVal, 64)}, 4);
    for (u32 i = 0; i < 6; ++i) ASSERT_EQ(Insert(kA, {{kId, i}, {kVal, 100 + i}}), QDB_ERROR_NONE);
    ASSERT_EQ(Insert(kB, {{kId, 7}}), QDB_ERROR_NONE);
  }
  // Every live row as (id, value) in row order.
  std::vector<std::pair<u32, u32>> Rows(u32 ref) {
    std::vector<std::pair<u32, u32>> out;
    QDbTable_t* t = _QDbTblFindTable(Db(), ref);
    if (!t) return out;
    for (u32 r = 0; r < t->nextRow; ++r)
      if (!_QDbTblRowIsDeleted(t, r)) out.push_back({Get(t, r, kId), t->colCount > 1 ? Get(t, r, kVal) : 0});
    return out;
  }
  // A fingerprint of the whole database: tables, counters and row bytes.
  std::vector<u8> Snapshot() {
    std::vector<u8> s;
    for (QDbTable_t* t = Db()->pTables; t; t = t->pNextTable) {
      u8 h[16];
      plat::put_be32(h, t->tableRef);
      plat::put_be16(h + 4, t->maxRows);
      plat::put_be16(h + 6, t->nextRow);
      plat::put_be16(h + 8, t->deleteCount);
      plat::put_be16(h + 10, t->rowDeleted);
      // Only the total of index nodes is kept: enough to notice a row added to or dropped from an
      // index, but not a change in the order of the nodes.
      u32 nodes = 0;
      for (QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex) nodes += ix->nodeCount;
      plat::put_be32(h + 12, nodes);
      s.insert(s.end(), h, h + 16);
      if (t->pRowData) s.insert(s.end(), t->pRowData, t->pRowData + t->rowSize * t->maxRows);
    }
    return s;
  }
};
}  // namespace

TEST_F(Image, EmptyDatabaseIsTwentyEightExactBytes) {
  std::vector<u8> img = Save();
  const u8 head[20] = {'D', 'B', 0, 8, 1, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(img.size(), 28u);
  EXPECT_TRUE(std::equal(head, head + 20, img.begin()));
  // The CRC starts from all ones and has no final inversion. That is why the last word below is
  // the bare seed: a CRC over no bytes leaves it unchanged.
  EXPECT_EQ(plat::be32(&img[20]), _QDbIOCRC32(head, 20, 0xFFFFFFFFu));
  EXPECT_EQ(plat::be32(&img[24]), 0xFFFFFFFFu);
}

TEST_F(Image, SaveSizeEqualsBytesWrittenAndOneMoreByteFailsTheClose) {
  MakeAB();
  std::vector<u8> img = Save();
  std::vector<u8> big(img.size() + 1);
  QDbIOMemSpecT where{big.data(), 0, u32(big.size()), 0};
  EXPECT_EQ(QDbSave(kDb, &where, &qdbiomemCallback), QDB_ERROR_IO_FAILED);
  // A reserved prefix puts the image further into the buffer.
  std::vector<u8> card(2128 + img.size(), 0xAA);
  // The second field is where the image starts and the third is its length from there, not the
  // size of the whole buffer. The byte just before the start must keep its fill.
  QDbIOMemSpecT at{card.data(), 2128, u32(img.size()), 0};
  EXPECT_EQ(QDbSave(kDb, &at, &qdbiomemCallback), QDB_ERROR_NONE);
  EXPECT_EQ(card[2127], 0xAA);
  EXPECT_TRUE(std::equal(img.begin(), img.end(), card.begin() + 2128));
}

TEST_F(Image, RoundTripKeepsDeletedSlotsFreeListTemplateAndFilteredIndex) {
  MakeAB();
  QDbTable_t* a = _QDbTblFindTable(Db(), kA);
  _QDbTblDeleteSingleRow(a, 1);
  // Slot 4 is freed last and so becomes the head of the free list, which the check of rowDeleted
  // after the load expects.
  _QDbTblDeleteSingleRow(a, 4);
  QDbColSort_t sort[] = {{kA, kVal, QDB_SORTORDER_DESCEND, 1}, {0, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  QDbExprNode_t filter{};
  filter.leftVal.type = QDB_COLTYPE_TABLECOLREF;
  filter.leftVal.d.w[0] = kA;
  filter.leftVal.d.w[1] = kVal;
  // The filter keeps values above 102. With 101 and 104 deleted, the live values are 100, 102, 103
  // and 105, so two rows enter the index.
  filter.operation = QDB_OPRELAT_GT;
  filter.rightVal.type = QDB_COLTYPE_INT;
  filter.rightVal.d.w[0] = 102;
  ASSERT_EQ(_QDbIndexCreate(a, Ref4("IDXA"), sort, &filter, 1), QDB_ERROR_NONE);
  QDbTable_t* tmpl = MakeTable(kC, {Col(QDB_COLTYPE_UINT, kId, 8)}, 0);
  // A template has no row storage of its own, so its capacity of 12 lives in maxRowSave alone and
  // must survive the trip while maxRows stays 0.
  tmpl->tableFlags |= QDB_TBLFLAG_TEMPLATE;
  tmpl->maxRowSave = 12;
  std::vector<u8> before = Snapshot();
  std::vector<u8> img = Save();

  ASSERT_EQ(Load(img, QDB_LOADTYPE_REPLACE), QDB_ERROR_NONE);
  EXPECT_EQ(Snapshot(), before);
  // REPLACE builds the tables anew, so pointers taken before the load must be looked up again.
  a = _QDbTblFindTable(Db(), kA);
  EXPECT_EQ(a->rowDeleted, 4);
  ASSERT_NE(a->pIndexes, nullptr);
  EXPECT_NE(a->pIndexes->pExprTree, nullptr);
  EXPECT_EQ(a->pIndexes->nodeCount, 2u);  // values 103 and 105
  tmpl = _QDbTblFindTable(Db(), kC);
  EXPECT_EQ(tmpl->maxRows, 0);
  EXPECT_EQ(tmpl->maxRowSave, 12);
  // A second save must give the same bytes, which also catches differences in saved data that the
  // snapshot does not look at.
  EXPECT_EQ(Save(), img);
}

TEST_F(Image, StringsAreaRoundTripsWithItsPadding) {
  QDbTable_t* t = MakeTable(kA, {Col(QDB_COLTYPE_VARSTRING8, kVal, 32)}, 2);
  // Each string is a length byte followed by its characters. The first takes 1 + 5 bytes, so the
  // second starts at offset 6 and ends the area at 6 + 1 + 6 = 13.
  static const u8 area[13] = {5, 'h', 'e', 'l', 'l', 'o', 6, 'w', 'o', 'r', 'l', 'd', '!'};
  void* mem = nullptr;
  ASSERT_EQ(QDbExtMemAlloc(Db()->dbMemID, 13, &mem), QDB_ERROR_NONE);
  std::memcpy(mem, area, 13);
  t->pBlobData = static_cast<u8*>(mem);
  t->uBlobSize = 13;
  t->tableFlags |= QDB_TBLFLAG_BLOBPLAIN;
  u32 offs[2] = {0, 6};
  // The rows are written straight into their slots and not inserted, so nextRow has to be set by
  // hand or the save would see an empty table. Each 32-bit field holds the offset of its string in
  // the area.
  t->nextRow = 2;
  for (u32 r = 0; r < 2; ++r) _QDbDataSetBitData(_QDbTblRow(t, r), t->ColDefList[0]._offset, 32, &offs[r]);
  std::vector<u8> img = Save();
  // The 13 bytes of the area, 3 zero bytes, then the body CRC.
  const size_t areaEnd = img.size() - 4 - 3;
  EXPECT_TRUE(std::equal(area, area + 13, img.begin() + std::ptrdiff_t(areaEnd - 13)));
  EXPECT_EQ(img[areaEnd] | img[areaEnd + 1] | img[areaEnd + 2], 0);
  ASSERT_EQ(Load(img, QDB_LOADTYPE_REPLACE), QDB_ERROR_NONE);
  t = _QDbTblFindTable(Db(), kA);
  char text[16];
  _QDbBlobGetData(t, &t->ColDefList[0], _QDbTblRow(t, 1), text);
  EXPECT_STREQ(text, "world!");
  // An offset past the area is refused even with honest CRCs.
  u32 bad = 12;
  _QDbDataSetBitData(_QDbTblRow(t, 1), t->ColDefList[0]._offset, 32, &bad);
  std::vector<u8> badImg = Save();
  EXPECT_EQ(Load(badImg, QDB_LOADTYPE_REPLACE), QDB_ERROR_IO_BADSTREAM);
}

TEST_F(Image, FlippedByteGivesCRCErrorAndLeavesTheDatabaseAsItWas) {
  MakeAB();
  std::vector<u8> img = Save();
  std::vector<u8> before = Snapshot();
  // The positions fall in the header, in the part before the first table's record, and in two
  // places near the end of the image, so more than one CRC is put to the test.
  for (size_t at : {size_t(5), size_t(30), img.size() - 10, img.size() - 60}) {
    std::vector<u8> bad = img;
    bad[at] ^= 0x10;
    QDbErrorE err = Load(bad, QDB_LOADTYPE_REPLACE);
    EXPECT_EQ(err, QDB_ERROR_IO_CRC) << "byte " << at;
    EXPECT_EQ(Snapshot(), before) << "byte " << at;
  }
}

TEST_F(Image, WrongVersionAndWrongMagicGiveTheirCodes) {
  std::vector<u8> img = Save();
  std::vector<u8> v7 = img;
  // The CRC is left stale here, yet the version code is expected: magic and version are judged
  // before the header's CRC.
  v7[3] = 7;
  EXPECT_EQ(Load(v7, QDB_LOADTYPE_REPLACE), QDB_ERROR_VERSION_MISMATCH);
  std::vector<u8> magic = img;
  magic[0] = 'X';
  EXPECT_EQ(Load(magic, QDB_LOADTYPE_REPLACE), QDB_ERROR_IO_BADSTREAM);
}

TEST_F(Image, EachLoadKind) {
  MakeAB();
  std::vector<u8> img = Save();
  // APPEND onto existing tables: refused, nothing changes.
  std::vector<u8> before = Snapshot();
  EXPECT_EQ(Load(img, QDB_LOADTYPE_APPEND), QDB_ERROR_TABLEEXISTS);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Load(img, QDB_LOADTYPE_INVALID), QDB_ERROR_BADARGUMENT);
  // APPEND of a table the database lacks reads it as new.
  ASSERT_EQ(QDbTblDestroy(kDb, kB), QDB_ERROR_NONE);
  u32 onlyB[] = {kB, QDB_REF_END};
  // The list is needed because A still exists and would be refused. B is the last table in the
  // image, so reading it also reaches the end that the close asks for.
  ASSERT_EQ(Load(img, QDB_LOADTYPE_APPEND, onlyB), QDB_ERROR_NONE);
  EXPECT_EQ(Rows(kB).size(), 1u);
  // TABLEAPPEND adds the image's live rows after the table's own.
  ASSERT_EQ(Insert(kA, {{kId, 50}, {kVal, 5}}), QDB_ERROR_NONE);
  QDbTable_t* a = _QDbTblFindTable(Db(), kA);
  // A now has seven used slots, one of them deleted, which lets the append below show that only
  // live rows are carried over.
  _QDbTblDeleteSingleRow(a, 0);
  ASSERT_EQ(QDbTblDestroy(kDb, kB), QDB_ERROR_NONE);
  std::vector<u8> small = Save();  // A holds 1..5 and 50
  ASSERT_EQ(QDbTblDestroy(kDb, kA), QDB_ERROR_NONE);
  MakeTable(kA, {Col(QDB_COLTYPE_UINT, kId, 16), Col(QDB_COLTYPE_INT, kVal, 32)}, 20);
  QDbColSort_t sort[] = {{kA, kId, QDB_SORTORDER_ASCEND, 0}, {0, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  ASSERT_EQ(_QDbIndexCreate(_QDbTblFindTable(Db(), kA), Ref4("IDXA"), sort, nullptr, 1), QDB_ERROR_NONE);
  ASSERT_EQ(Insert(kA, {{kId, 99}, {kVal, 1}}), QDB_ERROR_NONE);
  // The one row already there and the six live rows of the image make 7; the deleted slot adds
  // nothing.
  ASSERT_EQ(Load(small, QDB_LOADTYPE_TABLEAPPEND), QDB_ERROR_NONE);
  EXPECT_EQ(Rows(kA).size(), 7u);
  EXPECT_EQ(_QDbTblFindTable(Db(), kA)->pIndexes->nodeCount, 7u);
  // TABLEREPLACE leaves exactly the image's live rows, in the table's index,
  // with the table's own flags.
  QDbTable_t* own = _QDbTblFindTable(Db(), kA);
  // The image was saved with this flag set, so clearing it here makes it visible if the load were
  // to copy the image's flags.
  own->tableFlags &= ~QDB_TBLFLAG_PERSISTENT;
  const s32 ownFlags = own->tableFlags;
  ASSERT_EQ(Load(small, QDB_LOADTYPE_TABLEREPLACE), QDB_ERROR_NONE);
  EXPECT_EQ(_QDbTblFindTable(Db(), kA)->tableFlags, ownFlags);
  own->tableFlags |= QDB_TBLFLAG_PERSISTENT;
  std::vector<std::pair<u32, u32>> rows = Rows(kA);
  // Sorted because only the set of rows matters here; the slot order has its own test below.
  std::sort(rows.begin(), rows.end());
  std::vector<std::pair<u32, u32>> want = {{1, 101}, {2, 102}, {3, 103}, {4, 104}, {5, 105}, {50, 5}};
  EXPECT_EQ(rows, want);
  EXPECT_EQ(_QDbTblFindTable(Db(), kA)->pIndexes->nodeCount, 6u);
  // A second TABLEAPPEND breaks the unique index: refused whole.
  before = Snapshot();
  // All six ids are already present. Twelve rows would fit the capacity of 20, so it is the unique
  // index and not the row limit that refuses them.
  EXPECT_EQ(Load(small, QDB_LOADTYPE_TABLEAPPEND), QDB_ERROR_NONUNIQUEVALUE);
  EXPECT_EQ(Snapshot(), before);
}

// A table loaded over its own rows gets the image's slots back as saved:
// the same rows in the same order, the same free list, so whatever walks
// the table or inserts next does as it did before the save.
TEST_F(Image, TableReplaceBringsBackTheSavedSlotsInTheirOrder) {
  MakeTable(kA, {Col(QDB_COLTYPE_UINT, kId, 16), Col(QDB_COLTYPE_INT, kVal, 32)}, 10);
  for (u32 i = 0; i < 6; ++i) ASSERT_EQ(Insert(kA, {{kId, i}, {kVal, 100 + i}}), QDB_ERROR_NONE);
  QDbTable_t* a = _QDbTblFindTable(Db(), kA);
  _QDbTblDeleteSingleRow(a, 1);
  _QDbTblDeleteSingleRow(a, 4);
  const std::vector<u8> saved = Snapshot();
  std::vector<u8> img = Save();
  // The running table moves on: its free slots refilled, others freed.
  ASSERT_EQ(Insert(kA, {{kId, 40}, {kVal, 7}}), QDB_ERROR_NONE);
  // The inserts refill slots 4 and 1, and the deletes then free 0 and 3, so both the rows and the
  // free list differ from the saved state before the load.
  ASSERT_EQ(Insert(kA, {{kId, 41}, {kVal, 8}}), QDB_ERROR_NONE);
  _QDbTblDeleteSingleRow(a, 0);
  _QDbTblDeleteSingleRow(a, 3);
  ASSERT_EQ(Load(img, QDB_LOADTYPE_TABLEREPLACE), QDB_ERROR_NONE);
  EXPECT_EQ(Snapshot(), saved);
  const std::vector<std::pair<u32, u32>> want = {{0, 100}, {2, 102}, {3, 103}, {5, 105}};
  EXPECT_EQ(Rows(kA), want);
  // The next insert takes the slot the saved table would have given.
  ASSERT_EQ(Insert(kA, {{kId, 9}, {kVal, 9}}), QDB_ERROR_NONE);
  // Slot 4 was the last one freed before the save, so the new row lands there, between ids 3 and
  // 5.
  const std::vector<std::pair<u32, u32>> after = {{0, 100}, {2, 102}, {3, 103}, {9, 9}, {5, 105}};
  EXPECT_EQ(Rows(kA), after);
}

TEST_F(Image, AppendThatWouldOverflowAddsNothing) {
  MakeTable(kA, {Col(QDB_COLTYPE_UINT, kId, 16)}, 12);
  for (u32 i = 0; i < 10; ++i) ASSERT_EQ(Insert(kA, {{kId, i}}), QDB_ERROR_NONE);
  std::vector<u8> img = Save();
  ASSERT_EQ(QDbTblDestroy(kDb, kA), QDB_ERROR_NONE);
  MakeTable(kA, {Col(QDB_COLTYPE_UINT, kId, 16)}, 12);
  for (u32 i = 0; i < 7; ++i) ASSERT_EQ(Insert(kA, {{kId, 100 + i}}), QDB_ERROR_NONE);
  std::vector<u8> before = Snapshot();
  // Seven rows and ten more make 17 against a capacity of 12. Five would still have fitted, so the
  // unchanged snapshot shows that no partial append is left behind.
  EXPECT_EQ(Load(img, QDB_LOADTYPE_TABLEAPPEND), QDB_ERROR_MAXROWSEXCEEDED);
  EXPECT_EQ(Snapshot(), before);
  // Different columns are a mismatch.
  ASSERT_EQ(QDbTblDestroy(kDb, kA), QDB_ERROR_NONE);
  // Only the width of the column differs, 8 bits against 16. The table is empty and has room for
  // the ten rows, so nothing else can cause the refusal.
  MakeTable(kA, {Col(QDB_COLTYPE_UINT, kId, 8)}, 12);
  EXPECT_EQ(Load(img, QDB_LOADTYPE_TABLEAPPEND), QDB_ERROR_TABLEMISMATCH);
}

TEST_F(Image, LoadingOneTableSkipsTheOthersBySeeking) {
  MakeAB();
  MakeTable(kC, {Col(QDB_COLTYPE_UINT, kId, 8)}, 3);
  ASSERT_EQ(Insert(kC, {{kId, 9}}), QDB_ERROR_NONE);
  std::vector<u8> img = Save();
  for (u32 t : {kA, kB, kC}) ASSERT_EQ(QDbTblDestroy(kDb, t), QDB_ERROR_NONE);
  Counting::seeks = Counting::seekBytes = 0;
  u32 list[] = {kC, QDB_REF_END};
  EXPECT_EQ(Load(img, QDB_LOADTYPE_REPLACE, list), QDB_ERROR_NONE);
  // A and B lie next to each other ahead of C, so they are passed over in a single seek. C comes
  // last, which lets the load reach the end of the image.
  EXPECT_EQ(Counting::seeks, 1u);
  EXPECT_EQ(Rows(kC), (std::vector<std::pair<u32, u32>>{{9, 0}}));
  EXPECT_EQ(_QDbTblFindTable(Db(), kA), nullptr);
  u32 missing[] = {Ref4("NONE"), QDB_REF_END};
  EXPECT_EQ(Load(img, QDB_LOADTYPE_REPLACE, missing), QDB_ERROR_TABLENOTEXISTS);
}

// The memory backend's close is the load's last check: an image that ends
// before its buffer (or whose end is never read) fails and changes nothing.
TEST_F(Image, LoadFailingAtTheBackendCloseChangesNothing) {
  MakeTable(kA, {Col(QDB_COLTYPE_UINT, kId, 16), Col(QDB_COLTYPE_INT, kVal, 32)}, 10);
  for (u32 i = 0; i < 4; ++i) ASSERT_EQ(Insert(kA, {{kId, 10 + i}, {kVal, 4242}}), QDB_ERROR_NONE);
  std::vector<u8> one = Save();
  std::vector<u8> padded = one;
  // The image itself stays valid with good CRCs. Only the 64 bytes left unread make the close
  // fail, after the table data has been read.
  padded.resize(one.size() + 64, 0);
  ASSERT_EQ(QDbTblDestroy(kDb, kA), QDB_ERROR_NONE);
  MakeAB();
  QDbColSort_t sort[] = {{kA, kId, QDB_SORTORDER_ASCEND, 0}, {0, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  ASSERT_EQ(_QDbIndexCreate(_QDbTblFindTable(Db(), kA), Ref4("IDXA"), sort, nullptr, 1), QDB_ERROR_NONE);
  std::vector<u8> before = Snapshot();
  // Nothing but the close can fail here: the columns match, ids 10 to 13 do not clash with 0 to 5
  // in the unique index, and 6 + 4 rows exactly fill the 10 slots.
  for (QDbLoadTypeE kind : {QDB_LOADTYPE_REPLACE, QDB_LOADTYPE_TABLEREPLACE, QDB_LOADTYPE_TABLEAPPEND}) {
    EXPECT_EQ(Load(padded, kind), QDB_ERROR_IO_FAILED) << "kind " << kind;
    EXPECT_EQ(Snapshot(), before) << "kind " << kind;
  }
  // A new table is not added either.
  ASSERT_EQ(QDbTblDestroy(kDb, kA), QDB_ERROR_NONE);
  before = Snapshot();
  EXPECT_EQ(Load(padded, QDB_LOADTYPE_APPEND), QDB_ERROR_IO_FAILED);
  EXPECT_EQ(Snapshot(), before);
  // Loading only the first table of a larger image leaves its end unread.
  MakeTable(kA, {Col(QDB_COLTYPE_UINT, kId, 16), Col(QDB_COLTYPE_INT, kVal, 32)}, 10);
  std::vector<u8> ab = Save();
  before = Snapshot();
  u32 first[] = {kB, QDB_REF_END};  // B now comes before A
  EXPECT_EQ(Load(ab, QDB_LOADTYPE_REPLACE, first), QDB_ERROR_IO_FAILED);
  EXPECT_EQ(Snapshot(), before);
  // The exact buffer loads.
  EXPECT_EQ(Load(one, QDB_LOADTYPE_TABLEREPLACE), QDB_ERROR_NONE);
  EXPECT_EQ(Rows(kA).size(), 4u);
}

// Records that lie about their shape are refused before use, CRCs or not.
TEST_F(Image, TableRecordsAreValidatedBeforeUse) {
  MakeAB();
  QDbTable_t* a = _QDbTblFindTable(Db(), kA);
  // One deleted row gives the record a free list to damage, and the index created below gives it
  // an index column to damage.
  _QDbTblDeleteSingleRow(a, 2);
  QDbColSort_t sort[] = {{kA, kId, QDB_SORTORDER_ASCEND, 0}, {0, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  ASSERT_EQ(_QDbIndexCreate(a, Ref4("IDXA"), sort, nullptr, 0), QDB_ERROR_NONE);
  std::vector<u8> img = Save();
  std::vector<u8> before = Snapshot();
  // Two tables add 8 bytes each to the fixed 28. In the record the column definitions start at 36,
  // with 16 bytes per column, followed by ten row slots of 8 bytes and then the index. Changing
  // the columns or capacity in MakeAB moves these offsets.
  const size_t rec = 28 + 16;  // first table's record
  // Each case overwrites one big-endian field of 2 or 4 bytes at an absolute image offset. The
  // values are judged against A as it stands: 10 slots, 6 used, slot 2 free. So next row 11
  // exceeds the capacity, delete count 7 exceeds the used slots, head 9 was never used and head 0
  // is a live row.
  struct Case {
    const char* what;
    size_t at;
    u32 value;
    int bytes;
  } cases[] = {
      {"row size", rec + 4, 4, 4},
      {"delete flag offset", rec + 8, 0xFFFF, 4},
      {"next row past capacity", rec + 18, 11, 2},
      {"delete count past next row", rec + 20, 7, 2},
      {"free list head out of range", rec + 22, 9, 2},
      {"free list head on a live row", rec + 22, 0, 2},
      {"column offset outside the row", rec + 36 + 4, 0x1000, 4},
      {"column width", rec + 36 + 12, 33, 4},
      {"column type", rec + 36, 9, 4},
      {"index column", rec + 36 + 32 + 8 * 10 + 8, 7, 4},
      {"huge strings area", rec + 12, 0x7FFFFFFF, 4},
  };
  for (const Case& c : cases) {
    std::vector<u8> bad = img;
    if (c.bytes == 4) plat::put_be32(&bad[c.at], c.value);
    else plat::put_be16(&bad[c.at], u16(c.value));
    // Without new CRCs the load would stop at the checksum and never reach the check of the field.
    ASSERT_TRUE(dbbuild::FixImageCRCs(bad));
    QDbErrorE e = Load(bad, QDB_LOADTYPE_REPLACE);
    EXPECT_NE(e, QDB_ERROR_NONE) << c.what;
    EXPECT_EQ(Snapshot(), before) << c.what;
  }
  // Control: recomputing the CRCs of an untouched image changes nothing, so the refusals above
  // come from the altered field and not from the helper.
  std::vector<u8> same = img;
  ASSERT_TRUE(dbbuild::FixImageCRCs(same));
  EXPECT_EQ(same, img);
}

TEST_F(Image, RandomMutationsWithFixedCRCsNeverFault) {
  MakeAB();
  std::vector<u8> img = Save();
  const u32 seed = 1234;
  // The fixed seed makes each run try the same mutations, so a failure can be repeated.
  std::mt19937 rng(seed);
  for (int i = 0; i < 300; ++i) {
    std::vector<u8> bad = img;
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = u8(rng());
    dbbuild::FixImageCRCs(bad);
    QDbErrorE err = Load(bad, QDB_LOADTYPE_REPLACE);
    // Either outcome of the load is accepted. When a mutated image does load, saving it walks the
    // resulting tables, so damage that slipped through has a chance to show. That database also
    // stays in place for the next round.
    if (err == QDB_ERROR_NONE) {
      Save();
    }
    SCOPED_TRACE(seed);
  }
}
