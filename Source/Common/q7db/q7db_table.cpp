// Tables: creation and column layout, row allocation, insert, delete, grow,
// truncate, destroy and table copy.
//
// [SECTION] Create and layout   [SECTION] Lookup
// [SECTION] Rows                [SECTION] Insert and delete
// [SECTION] Grow and truncate   [SECTION] Destroy   [SECTION] Copy
#include <cstring>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_local.h"
#include "platform/byteorder.h"

// [SECTION] Create and layout
void _QDbTblFillColHeader(QDbTable_t* table, const QDbColDef_t* defs) {
  u32 n = table->colCount;
  QDbColDef_t* list = table->ColDefList;
  for (u32 i = 0; i < n; ++i) {
    // Stable insertion sort by ascending id.
    QDbColDef_t d = defs[i];
    u32 j = i;
    // Moving an entry only past a strictly greater id keeps equal ids in the caller's order. The
    // list must end up ascending, because _QDbTblResolveColRef searches it by halves.
    while (j > 0 && list[j - 1].ref > d.ref) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = d;
  }
  // Offsets are in bits and go out by size group, not by id: 32-bit columns first, then 16-bit,
  // then other whole bytes, then the odd sizes. Sizes 1, 32, 8 and 16 thus get offsets 56, 0, 48
  // and 32, so packed small fields never push a wider one off its boundary.
  u32 offset = 0;
  for (int group = 0; group < 4; ++group) {
    for (u32 i = 0; i < n; ++i) {
      u32 size = list[i].size;
      int g = size == 32 ? 0 : size == 16 ? 1 : (size % 8) == 0 ? 2 : 3;
      if (g != group) continue;
      list[i]._offset = offset;
      offset += size;
    }
  }
}

// Counts and checks the definitions, then builds the record and its rows, and links the table into
// the database as the last fallible step is behind it. A failure on the way leaves db unchanged.
QDbErrorE _QDbTblCreate(QDbDatabase_t* db, u32 tableRef, QDbColDef_t* defs, u16 maxRows, u8) {
  if (!db || !defs) return QDB_ERROR_BADARGUMENT;
  u32 count = 0;
  u32 bits = 0;
  for (;; ++count) {
    if (defs[count].ref == QDB_REF_END) break;
    // A 255th definition is refused, so every column index stays below 254 and fits the u8
    // colCount.
    if (count == 254) return QDB_ERROR_EXCEEDED;
    // Ids under 255 are refused because _QDbTblResolveColRef takes such a value as a column index.
    if (defs[count].ref < 255) return QDB_ERROR_BADARGUMENT;
    bits += defs[count].size;
  }
  // A deleted row keeps the number of the next deleted row in its first two bytes, so even a table
  // with fewer bits of columns needs 16.
  if (bits < 16) bits = 16;
  // Adding 32 before the division leaves at least one spare bit for the delete flag: 31 bits of
  // columns give 4 bytes, while 32 bits give 8.
  u32 rowSize = 4 * ((bits + 32) / 32);

  void* mem = nullptr;
  QDbErrorE err = QDbExtMemAlloc(db->dbMemID, _QDbTblRecordSize(count), &mem);
  if (err != QDB_ERROR_NONE) return err;
  auto* t = static_cast<QDbTable_t*>(mem);
  std::memset(t, 0, _QDbTblRecordSize(count));
  t->rowSize = rowSize;
  // maxRowSave outlives a truncate, which sets maxRows to 0, and tells a template table how many
  // rows to allocate again.
  t->maxRows = t->maxRowSave = maxRows;
  t->nextRow = 0;
  t->deleteCount = 0;
  t->rowDeleted = QDB_ROW_NONE;
  t->colCount = u8(count);
  // The delete flag is the last bit of the row, for instance bit 31 of a 4-byte row, which the
  // rounding above keeps clear of columns.
  t->delFlagOffset = 8 * rowSize - 1;
  t->pParentDb = db;
  t->tableRef = tableRef;
  t->tableFlags = QDB_TBLFLAG_PERSISTENT;
  if (maxRows > 0) {
    void* rows = nullptr;
    err = QDbExtMemAlloc(db->dbMemID, rowSize * maxRows, &rows);
    if (err != QDB_ERROR_NONE) {
      // The record is not linked yet, so freeing it undoes everything done so far.
      QDbExtMemFree(db->dbMemID, t, _QDbTblRecordSize(count));
      return err;
    }
    std::memset(rows, 0, size_t(rowSize) * maxRows);
    t->pRowData = static_cast<u8*>(rows);
  }
  _QDbTblFillColHeader(t, defs);
  // Walking to the end of the chain puts the new table last and keeps the list in order of
  // creation.
  QDbTable_t** link = &db->pTables;
  while (*link) link = &(*link)->pNextTable;
  *link = t;
  for (auto& s : t->trigSets) s.trigFunc = nullptr;
  return QDB_ERROR_NONE;
}

// [SECTION] Lookup
QDbTable_t* _QDbTblFindTable(QDbDatabase_t* db, u32 tableRef) {
  // A null db is treated as an empty list.
  for (QDbTable_t* t = db ? db->pTables : nullptr; t; t = t->pNextTable)
    if (t->tableRef == tableRef) return t;
  return nullptr;
}

// Turns a column id or a plain index into an index. Values under 255 are indexes and are only
// checked against colCount: with three columns, 2 gives 2 and 3 gives QDB_COLIDX_NONE. Larger
// values are looked up by binary search.
u8 _QDbTblResolveColRef(const QDbTable_t* table, u32 colRef) {
  if (colRef < 255) return colRef < table->colCount ? u8(colRef) : QDB_COLIDX_NONE;
  // Signed bounds let a table without columns start with hi at -1 and skip the loop.
  int lo = 0, hi = int(table->colCount) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    u32 ref = table->ColDefList[mid].ref;
    if (ref == colRef) return u8(mid);
    if (ref < colRef) lo = mid + 1;
    else hi = mid - 1;
  }
  return QDB_COLIDX_NONE;
}

// [SECTION] Rows
QDbErrorE _QDbTblRowAlloc(QDbTable_t* table, u16* row, bool* fromFreeList) {
  // Deleted rows are used up first, the last deleted one before the others.
  if (table->deleteCount > 0) {
    u16 r = table->rowDeleted;
    // The next list head must be read before the caller clears the row. The row still carries its
    // link and its delete flag when this returns.
    table->rowDeleted = plat::be16(_QDbTblRow(table, r));
    table->deleteCount--;
    *row = r;
    *fromFreeList = true;
    return QDB_ERROR_NONE;
  }
  // nextRow is the high-water mark: it counts every slot handed out so far, deleted ones included.
  if (table->nextRow < table->maxRows) {
    *row = table->nextRow++;
    *fromFreeList = false;
    return QDB_ERROR_NONE;
  }
  return QDB_ERROR_MAXROWSEXCEEDED;
}

// Undoes one _QDbTblRowAlloc, with the flag that call returned. A fresh row must be given back
// before another is taken, as only the counter steps back.
void _QDbTblRowGiveBack(QDbTable_t* table, u16 row, bool fromFreeList) {
  if (!fromFreeList) {
    table->nextRow--;
    return;
  }
  u8* p = _QDbTblRow(table, row);
  // Clearing comes first, since it would wipe the delete flag and the link written after it.
  std::memset(p, 0, table->rowSize);
  u32 one = 1;
  _QDbDataSetBitData(p, table->delFlagOffset, 1, &one);
  plat::put_be16(p, table->rowDeleted);
  table->rowDeleted = row;
  table->deleteCount++;
}

void _QDbTblWriteValue(const QDbColDef_t* col, u8* row, const QDbColData_u* value) {
  switch (col->eType) {
    case QDB_COLTYPE_STRING: {
      const char* s = value->stringData;
      // A null string is written with length 0.
      _QDbDataSetPtrData(row, col->_offset, col->size, s, s ? u32(std::strlen(s)) : 0);
      break;
    }
    case QDB_COLTYPE_BINARY:
      // The full column width is read from the caller, so a non-null buffer must hold at least
      // size / 8 bytes.
      _QDbDataSetPtrData(row, col->_offset, col->size, value->binaryData, value->binaryData ? col->size / 8 : 0);
      break;
    // These columns hold an offset into the blob area and cannot be written through a plain value,
    // so the row stays as it was.
    case QDB_COLTYPE_VARSTRING8:
    case QDB_COLTYPE_VARSTRING16:
    case QDB_COLTYPE_VARSTRING32:
      break;
    default:
      _QDbDataSetBitData(row, col->_offset, col->size, &value->uintData);
      break;
  }
}

// Fills one literal for each column, in the order of ColDefList. The array needs colCount + 1
// entries, and for text and binary columns the caller must have set binaryData to a large enough
// buffer beforehand.
void _QDbTblGetFullRow(const QDbTable_t* table, u16 row, QDbColLiteral_t* literals) {
  const u8* p = _QDbTblRow(table, row);
  u32 i = 0;
  for (; i < table->colCount; ++i) {
    const QDbColDef_t& c = table->ColDefList[i];
    QDbColLiteral_t& lit = literals[i];
    lit.colRef = c.ref;
    if (_QDbColIsBlob(c.eType)) {
      _QDbBlobGetData(table, &c, p, static_cast<char*>(lit.uData.binaryData));
    } else if (c.eType == QDB_COLTYPE_STRING) {
      _QDbDataGetPtrData(p, c._offset, c.size, lit.uData.binaryData, c.size / 8);
      // The terminator goes after the full width, so a 64-bit string column needs a 9-byte buffer.
      static_cast<char*>(lit.uData.binaryData)[c.size / 8] = 0;
    } else if (c.eType == QDB_COLTYPE_BINARY) {
      _QDbDataGetPtrData(p, c._offset, c.size, lit.uData.binaryData, c.size / 8);
    } else {
      _QDbDataGetBitData(p, c._offset, c.size, &lit.uData.uintData, c.eType == QDB_COLTYPE_INT);
    }
  }
  // The list ends with the same marker that _QDbTblInsertRow looks for in its values.
  literals[i].colRef = QDB_REF_END;
}

// [SECTION] Insert and delete
namespace {
// Live queries that index row combinations over this table see the new row.
void RebuildDependentQIdx(QDbTable_t* table) {
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery) {
    if (q->qryType != QDB_QRYTYPE_QINDEX) continue;
    if (_QDbQryCheckQIdxUsage(table, QDB_COLIDX_NONE, q->obj.pQIndex))
      _QDbQryRebuildQIdx(q->obj.pQIndex, &q->cur.pIndexNode);
  }
}

// Stores the result if the caller wants it and passes err through, so that an exit can report and
// return in one statement.
QDbErrorE Finish(QDbReturn_t* ret, QDbErrorE err, u16 rows) {
  if (ret) {
    ret->rowsAffected = rows;
    ret->eError = err;
  }
  return err;
}
}  // namespace

// Adds the row to all indexes of the table or leaves it in none of them.
QDbErrorE _QDbTblIndexesAddRow(QDbTable_t* table, u16 row) {
  QDbErrorE err = QDB_ERROR_NONE;
  for (QDbIndex_t* ix = table->pIndexes; ix; ix = ix->pNextIndex) {
    err = _QDbIndexRowAdd(ix, row);
    if (err != QDB_ERROR_NONE) break;
  }
  // The removal runs over the whole chain, including the index that failed and those behind it
  // that never got the row.
  if (err != QDB_ERROR_NONE)
    for (QDbIndex_t* ix = table->pIndexes; ix; ix = ix->pNextIndex) _QDbIndexRowDelete(ix, row);
  return err;
}

// Takes a slot, fills it, enters it in the indexes and then fires the triggers. Each literal's
// _colIdx must be resolved before the call, because colRef serves here only to find the end of the
// list.
QDbErrorE _QDbTblInsertRow(QDbTable_t* table, QDbColLiteral_t* values, QDbReturn_t* ret) {
  QDbReturn_t local{};
  if (!ret) ret = &local;
  if (_QDbTblIsBlobTable(table)) return Finish(ret, QDB_ERROR_INVALID, 0);
  ret->rowsAffected = 0;
  _QDbQryClearModFlags();
  if (table->tableFlags & QDB_TBLFLAG_INUSE) return Finish(ret, QDB_ERROR_INUSE, 0);
  // The flag turns away a nested insert or copy into this table until the row is complete.
  table->tableFlags |= QDB_TBLFLAG_INUSE;

  // From here on each stage runs only while err is clear, so all paths reach the line that drops
  // the in-use flag.
  QDbErrorE err = QDB_ERROR_NONE;
  bool grew = false;
  // A template table gives up its rows when it becomes empty, and gets them back here at the size
  // it last had.
  if ((table->tableFlags & QDB_TBLFLAG_TEMPLATE) && table->maxRows == 0 && table->maxRowSave > 0) {
    err = _QDbTblRowGrow(table, table->maxRowSave);
    grew = err == QDB_ERROR_NONE;
  }
  u16 row = 0;
  bool fromFree = false;
  if (err == QDB_ERROR_NONE) err = _QDbTblRowAlloc(table, &row, &fromFree);
  if (err == QDB_ERROR_NONE) {
    u8* p = _QDbTblRow(table, row);
    // A reused slot still holds its delete flag and link, and columns missing from values must
    // read as zero. A null values list thus inserts a row of zeros.
    std::memset(p, 0, table->rowSize);
    for (QDbColLiteral_t* lit = values; lit && lit->colRef != QDB_REF_END; ++lit)
      _QDbTblWriteValue(&table->ColDefList[lit->_colIdx], p, &lit->uData);
    err = _QDbTblIndexesAddRow(table, row);
    if (err != QDB_ERROR_NONE) _QDbTblRowGiveBack(table, row, fromFree);
  }
  // An empty template that failed its first insert holds no rows again.
  if (err != QDB_ERROR_NONE && grew && table->nextRow == table->deleteCount) _QDbTblRowTruncate(table);
  if (err == QDB_ERROR_NONE) {
    RebuildDependentQIdx(table);
    table->tableFlags |= QDB_TBLFLAG_MODIFIED;
  }
  table->tableFlags &= ~QDB_TBLFLAG_INUSE;
  // Triggers run after the in-use flag is dropped, so a trigger may itself insert into this table.
  if (err == QDB_ERROR_NONE) _QDbQryCallTriggers();
  ret->eErrorSecondary = QDB_ERROR_NONE;
  return Finish(ret, err, err == QDB_ERROR_NONE ? 1 : 0);
}

// Flags the row as deleted and pushes it on the free list; the indexes are not touched. The row
// must be live, as a second delete would count it twice and break the chain. After deleting 2 and
// then 5, rowDeleted is 5, row 5 names 2, and the next insert takes 5.
void _QDbTblDeleteSingleRow(QDbTable_t* table, u16 row) {
  u8* p = _QDbTblRow(table, row);
  u32 one = 1;
  _QDbDataSetBitData(p, table->delFlagOffset, 1, &one);
  plat::put_be16(p, table->rowDeleted);
  table->rowDeleted = row;
  table->tableFlags |= QDB_TBLFLAG_MODIFIED;
  table->deleteCount++;
  // Once every slot handed out is deleted, a template drops its row memory, so row pointers are
  // invalid after this call.
  if ((table->tableFlags & QDB_TBLFLAG_TEMPLATE) && table->nextRow == table->deleteCount) _QDbTblRowTruncate(table);
}

// [SECTION] Grow and truncate
QDbErrorE _QDbTblRowGrow(QDbTable_t* table, u16 newMax) {
  if (_QDbTblIsBlobTable(table)) return QDB_ERROR_INVALID;
  u32 heap = table->pParentDb->dbMemID;
  u32 oldBytes = table->rowSize * table->maxRows;
  // newMax is the new total, not an increase. It must cover nextRow, since the counters and the
  // free list are kept as they are.
  u32 newBytes = table->rowSize * newMax;
  void* mem = nullptr;
  QDbErrorE err = table->maxRows > 0 && table->pRowData
                      ? QDbExtMemRealloc(heap, table->pRowData, oldBytes, newBytes, &mem)
                      : QDbExtMemAlloc(heap, newBytes ? newBytes : 4, &mem);
  if (err != QDB_ERROR_NONE) return err;
  if (table->maxRows == 0) oldBytes = 0;
  // Slots past the old end are written raw into images: keep them clean.
  if (newBytes > oldBytes) std::memset(static_cast<u8*>(mem) + oldBytes, 0, newBytes - oldBytes);
  // The block may have moved, so row pointers taken before the grow must be fetched again.
  table->pRowData = static_cast<u8*>(mem);
  table->maxRowSave = table->maxRows = newMax;
  return QDB_ERROR_NONE;
}

QDbErrorE _QDbTblRowTruncate(QDbTable_t* table) {
  if (_QDbTblIsBlobTable(table)) return QDB_ERROR_INVALID;
  // Index entries name rows, so they have to go before the rows do.
  for (QDbIndex_t* ix = table->pIndexes; ix; ix = ix->pNextIndex) _QDbIndexZap(ix);
  // The size passed to the heap comes from maxRows and must be computed before that is reset.
  if (table->pRowData) QDbExtMemFree(table->pParentDb->dbMemID, table->pRowData, table->rowSize * table->maxRows);
  table->pRowData = nullptr;
  // maxRowSave stays. A template regrows from it on the next insert; another table refuses inserts
  // until it is grown.
  table->maxRows = 0;
  table->nextRow = 0;
  table->deleteCount = 0;
  table->rowDeleted = QDB_ROW_NONE;
  return QDB_ERROR_NONE;
}

// [SECTION] Destroy
QDbErrorE _QDbTblDestroy(QDbTable_t* table) {
  QDbDatabase_t* db = table->pParentDb;
  // All queries are checked before anything is freed, so a refusal leaves the table whole. A
  // joined query counts whatever its database, if one of its tables is this one.
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery) {
    if (q->qryType == QDB_QRYTYPE_QINDEX) {
      QDbQrySearch_t* s = q->obj.pQIndex ? q->obj.pQIndex->searchData : nullptr;
      for (u32 i = 0; s && i < s->tblCount; ++i)
        if (s->pTables[i] == table) return QDB_ERROR_QUERYEXISTS;
    } else if (q->pParentDb == db) {
      if (q->qryType == QDB_QRYTYPE_TABLE && q->obj.pTable == table) return QDB_ERROR_QUERYEXISTS;
      if (q->qryType != QDB_QRYTYPE_TABLE && q->obj.pIndex && q->obj.pIndex->pTable == table)
        return QDB_ERROR_QUERYEXISTS;
    }
  }
  for (QDbIndex_t* ix = table->pIndexes; ix;) {
    // The link is read first because the index is gone after the call.
    QDbIndex_t* next = ix->pNextIndex;
    _QDbIndexDestroy(ix);
    ix = next;
  }
  for (QDbTable_t** link = &db->pTables; *link; link = &(*link)->pNextTable) {
    if (*link == table) {
      *link = table->pNextTable;
      break;
    }
  }
  u32 heap = db->dbMemID;
  if (table->maxRows > 0 && table->pRowData) QDbExtMemFree(heap, table->pRowData, table->rowSize * table->maxRows);
  if (_QDbTblIsBlobTable(table) && table->uBlobSize > 0) QDbExtMemFree(heap, table->pBlobData, table->uBlobSize);
  // The record goes last, as the lines above still read sizes and pointers from it.
  QDbExtMemFree(heap, table, _QDbTblRecordSize(table->colCount));
  return QDB_ERROR_NONE;
}

// [SECTION] Copy
QDbErrorE _QDbTblRowCopyTrig(QDbTable_t* source, QDbTable_t* dest, QDbReturn_t* ret) {
  QDbReturn_t local{};
  if (!ret) ret = &local;
  ret->rowsAffected = 0;
  if (dest->tableFlags & QDB_TBLFLAG_INUSE) return Finish(ret, QDB_ERROR_INUSE, 0);
  if (_QDbTblIsBlobTable(dest)) return Finish(ret, QDB_ERROR_INVALID, 0);
  dest->tableFlags |= QDB_TBLFLAG_INUSE;

  // For each destination column, the index of the source column with the same id, or
  // QDB_COLIDX_NONE.
  u8 match[255];
  u32 bufSize = 0;
  for (u32 i = 0; i < dest->colCount; ++i) {
    match[i] = _QDbTblResolveColRef(source, dest->ColDefList[i].ref);
    // An id under 255 would have been taken as a position in the source, which says nothing about
    // the two columns being the same.
    if (dest->ColDefList[i].ref < 255) match[i] = QDB_COLIDX_NONE;
    if (match[i] == QDB_COLIDX_NONE) continue;
    const QDbColDef_t& sc = source->ColDefList[match[i]];
    const QDbColDef_t& dc = dest->ColDefList[i];
    if (_QDbColIsPointer(sc.eType) && sc.size + 1 > bufSize) bufSize = sc.size + 1;
    // A binary destination reads its whole width from the buffer.
    if ((_QDbColIsPointer(sc.eType) || _QDbColIsBlob(sc.eType)) && _QDbColIsPointer(dc.eType) &&
        dc.size / 8 + 1 > bufSize)
      bufSize = dc.size / 8 + 1;
    if (_QDbColIsBlob(sc.eType)) {
      // The column holds an offset; the text behind it may be longer than
      // the column, so the buffer takes the longest text of the area.
      if (sc.size + 1 > bufSize) bufSize = sc.size + 1;
      for (u32 r = 0; r < source->nextRow; ++r) {
        if (_QDbTblRowIsDeleted(source, r)) continue;
        u32 off = 0;
        _QDbDataGetBitData(_QDbTblRow(source, r), sc._offset, 32, &off, 0);
        // An offset of all ones marks a row without text.
        if (off == 0xFFFFFFFFu || !source->pBlobData) continue;
        const u8* p = source->pBlobData + off;
        // The text is preceded by its length in one, two or four bytes, the longer ones
        // big-endian. Bytes 00 05 mean five characters and need a buffer of six.
        u32 len = sc.eType == QDB_COLTYPE_VARSTRING8 ? p[0] : sc.eType == QDB_COLTYPE_VARSTRING16 ? plat::be16(p)
                                                                                                 : plat::be32(p);
        if (len + 1 > bufSize) bufSize = len + 1;
      }
    }
  }
  void* buf = nullptr;
  u32 srcHeap = source->pParentDb->dbMemID;
  // Tables that share only number columns need no buffer, and buf stays null.
  if (bufSize > 0) {
    QDbErrorE err = QDbExtMemAlloc(srcHeap, bufSize, &buf);
    if (err != QDB_ERROR_NONE) {
      dest->tableFlags &= ~QDB_TBLFLAG_INUSE;
      return Finish(ret, err, 0);
    }
  }
  _QDbQryClearModFlags();

  QDbErrorE err = QDB_ERROR_NONE;
  u16 copied = 0;
  for (u32 r = 0; r < source->nextRow && err == QDB_ERROR_NONE; ++r) {
    if (_QDbTblRowIsDeleted(source, r)) continue;
    // Growing inside the loop means that a source without live rows allocates nothing in the
    // destination.
    if ((dest->tableFlags & QDB_TBLFLAG_TEMPLATE) && dest->maxRows == 0 && dest->maxRowSave > 0) {
      err = _QDbTblRowGrow(dest, dest->maxRowSave);
      if (err != QDB_ERROR_NONE) break;
    }
    u16 row = 0;
    bool fromFree = false;
    err = _QDbTblRowAlloc(dest, &row, &fromFree);
    if (err != QDB_ERROR_NONE) break;
    u8* dp = _QDbTblRow(dest, row);
    std::memset(dp, 0, dest->rowSize);
    const u8* sp = _QDbTblRow(source, r);
    for (u32 i = 0; i < dest->colCount; ++i) {
      if (match[i] == QDB_COLIDX_NONE) continue;
      const QDbColDef_t& sc = source->ColDefList[match[i]];
      const QDbColDef_t& dc = dest->ColDefList[i];
      // Blob columns and columns without a partner keep the zeros written above.
      if (_QDbColIsBlob(dc.eType)) continue;
      bool srcText = _QDbColIsBlob(sc.eType) || _QDbColIsPointer(sc.eType);
      // Values only move between columns of the same kind (bytes or numbers).
      if (srcText != _QDbColIsPointer(dc.eType)) continue;
      QDbColData_u v{};
      if (_QDbColIsBlob(sc.eType)) {
        _QDbBlobGetData(source, &sc, sp, static_cast<char*>(buf));
        v.binaryData = buf;
      } else if (_QDbColIsPointer(sc.eType)) {
        _QDbDataGetPtrData(sp, sc._offset, sc.size, buf, bufSize);
        v.binaryData = buf;
      } else {
        _QDbDataGetBitData(sp, sc._offset, sc.size, &v.uintData, sc.eType == QDB_COLTYPE_INT);
      }
      _QDbTblWriteValue(&dc, dp, &v);
    }
    // The first row that fails ends the copy. Rows copied before it stay, so an error can come
    // back with a row count above 0.
    err = _QDbTblIndexesAddRow(dest, row);
    if (err != QDB_ERROR_NONE) {
      _QDbTblRowGiveBack(dest, row, fromFree);
      break;
    }
    ++copied;
    dest->tableFlags |= QDB_TBLFLAG_MODIFIED;
  }
  if (buf) QDbExtMemFree(srcHeap, buf, bufSize);
  dest->tableFlags &= ~QDB_TBLFLAG_INUSE;
  // Triggers fire once for the whole copy, after the in-use flag is dropped, and also when a later
  // row failed.
  if (copied > 0) _QDbQryCallTriggers();
  return Finish(ret, err, copied);
}
