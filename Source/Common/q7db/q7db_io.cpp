// Database images: the stream through a backend and the writer.
//
// [SECTION] Stream   [SECTION] Size   [SECTION] Writer
#include <cstring>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_io_local.h"
#include "platform/byteorder.h"

// [SECTION] Stream
QDbErrorE _QDbIOWriteBuffer(QDbIOHandle_t* h, const void* buffer, u32 length) {
  // Callers may pass zero, for example as the padding of a strings area that already fills whole
  // 8-byte units.
  if (length == 0) return QDB_ERROR_NONE;
  u32 done = 0;
  QDbErrorE err = h->pCallbacks->fWrite(h->ioData, const_cast<void*>(buffer), length, &done);
  if (err != QDB_ERROR_NONE) return err;
  if (done != length) return QDB_ERROR_IO_FAILED;
  // The count and checksums advance only after a full write. Both checksums take in the same
  // bytes; saving uses nCRC for the header and table list and tblCRC for each table, resetting
  // them at different points.
  h->nBytesWritten += length;
  h->nCRC = _QDbIOCRC32(buffer, length, h->nCRC);
  h->tblCRC = _QDbIOCRC32(buffer, length, h->tblCRC);
  return QDB_ERROR_NONE;
}

// Feeds the same counters as writing, so a reader that resets the checksums at the same points
// arrives at the same values. nBytesWritten counts bytes read here.
QDbErrorE _QDbIOReadBuffer(QDbIOHandle_t* h, void* buffer, u32 length) {
  if (length == 0) return QDB_ERROR_NONE;
  u32 done = 0;
  QDbErrorE err = h->pCallbacks->fRead(h->ioData, buffer, length, &done);
  if (err != QDB_ERROR_NONE) return err;
  if (done != length) return QDB_ERROR_IO_FAILED;
  h->nBytesWritten += length;
  h->nCRC = _QDbIOCRC32(buffer, length, h->nCRC);
  h->tblCRC = _QDbIOCRC32(buffer, length, h->tblCRC);
  return QDB_ERROR_NONE;
}

// Bypasses _QDbIOWriteBuffer so that the four checksum bytes enter neither running checksum.
QDbErrorE _QDbIOWriteCRC(QDbIOHandle_t* h, u32 crc) {
  u8 b[4];
  plat::put_be32(b, crc);
  u32 done = 0;
  QDbErrorE err = h->pCallbacks->fWrite(h->ioData, b, 4, &done);
  if (err != QDB_ERROR_NONE) return err;
  if (done != 4) return QDB_ERROR_IO_FAILED;
  h->nBytesWritten += 4;
  return QDB_ERROR_NONE;
}

// A wrong checksum gives QDB_ERROR_IO_CRC, which callers can tell from the QDB_ERROR_IO_FAILED of
// a short read.
QDbErrorE _QDbIOReadCRC(QDbIOHandle_t* h, u32 expected) {
  u8 b[4];
  u32 done = 0;
  QDbErrorE err = h->pCallbacks->fRead(h->ioData, b, 4, &done);
  if (err != QDB_ERROR_NONE) return err;
  if (done != 4) return QDB_ERROR_IO_FAILED;
  h->nBytesWritten += 4;
  return plat::be32(b) == expected ? QDB_ERROR_NONE : QDB_ERROR_IO_CRC;
}

// Skipped bytes enter no checksum, even when they are read through, so a checksum that spans a
// skip cannot be compared.
QDbErrorE _QDbIOSeek(QDbIOHandle_t* h, u32 forward) {
  if (forward == 0) return QDB_ERROR_NONE;
  // fSeek takes a signed int, and a larger distance would not survive the cast.
  if (forward > 0x7FFFFFFFu) return QDB_ERROR_IO_BADSTREAM;
  QDbErrorE err = QDB_ERROR_NONE;
  if (h->pCallbacks->fSeek) {
    err = h->pCallbacks->fSeek(h->ioData, int(forward));
  } else {
    // A backend without seeking is read through.
    u8 scratch[256];
    u32 left = forward;
    while (left > 0 && err == QDB_ERROR_NONE) {
      // Skipping 600 bytes reads 256, 256 and then 88.
      u32 n = left < sizeof scratch ? left : u32(sizeof scratch);
      u32 done = 0;
      err = h->pCallbacks->fRead(h->ioData, scratch, n, &done);
      if (err == QDB_ERROR_NONE && done != n) err = QDB_ERROR_IO_FAILED;
      left -= n;
    }
  }
  if (err == QDB_ERROR_NONE) h->nBytesWritten += forward;
  return err;
}

// [SECTION] Size
namespace {
// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
u32 Pad8(u32 n) { return (n + 7u) & ~7u; }

bool HasStringsArea(const QDbTable_t* t) { return _QDbTblIsBlobTable(t) && t->uBlobSize > 0; }

u32 OperandDataSize(const QDbExprValue_t& v) {
  return (v.type == QDB_COLTYPE_STRING || v.type == QDB_COLTYPE_BINARY) ? v.size : 0;
}

// Has to add up to exactly what _QDbIOWriteIndex and _QDbIOWriteExprNode emit, or the offsets of
// later tables would be wrong. That is why the right operand's data counts only when there is an
// operation.
u32 IndexSaveSize(const QDbIndex_t* ix) {
  u32 n = QDB_IO_INDEX_RECORD_SIZE + QDB_IO_INDEX_COL_SIZE * ix->idxTree.colCount;
  if (const QDbExprNode_t* f = ix->pExprTree) {
    n += QDB_IO_EXPR_NODE_SIZE + OperandDataSize(f->leftVal);
    if (f->operation != QDB_OP_NONE) n += OperandDataSize(f->rightVal);
  }
  return n;
}

bool SavedEmptyTemplate(const QDbTable_t* t) { return (t->tableFlags & QDB_TBLFLAG_TEMPLATE) && t->maxRows == 0; }
}  // namespace

// Offsets count from the start of the table area, so the first saved table has 0. list may be null
// to get the size alone; otherwise it needs one entry for each persistent table.
u32 _QDbIODatabaseSaveSize(const QDbDatabase_t* db, QDbIOTblOff_t* list) {
  u32 size = 0;
  u32 i = 0;
  for (const QDbTable_t* t = db->pTables; t; t = t->pNextTable) {
    if (!(t->tableFlags & QDB_TBLFLAG_PERSISTENT)) continue;
    if (list) list[i++] = {t->tableRef, size};
    // The 4 is the checksum after the table record. The writer emits 16 bytes per column, so
    // QDbColDef_t must stay that size for the offsets to hold.
    size += QDB_IO_TABLE_RECORD_SIZE + 4 + sizeof(QDbColDef_t) * t->colCount;
    if (!SavedEmptyTemplate(t)) size += t->rowSize * t->maxRows;
    for (const QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex)
      if (!ix->bIsTemp) size += IndexSaveSize(ix);
    if (HasStringsArea(t)) size += Pad8(t->uBlobSize);
    size += 4;
  }
  return size;
}

// [SECTION] Writer
namespace {
void PutOperand(u8* p, const QDbExprValue_t& v, const QDbTable_t* table) {
  plat::put_be32(p, v.type);
  plat::put_be32(p + 4, v.size);
  // Strings and binaries keep zero words, because their pointers mean nothing in an image; the
  // bytes follow the node instead.
  u32 w0 = 0, w1 = 0;
  if (v.type == QDB_COLTYPE_TABLECOLREF) {
    // Prepared column operands hold positions; images hold ids.
    w0 = table->tableRef;
    // The low byte is the column's position, so 0x103 names column 3.
    u32 col = v.d.w[1] & 0xFFu;
    w1 = col < table->colCount ? table->ColDefList[col].ref : v.d.w[1];
  } else if (v.type != QDB_COLTYPE_STRING && v.type != QDB_COLTYPE_BINARY) {
    w0 = v.d.w[0];
    w1 = v.d.w[1];
  }
  plat::put_be32(p + 8, w0);
  plat::put_be32(p + 12, w1);
}
}  // namespace

// The fixed part is 40 bytes: two operands of 16, the operation and two half-words. The left
// operand's data comes next, then the right's.
QDbErrorE _QDbIOWriteExprNode(QDbIOHandle_t* h, const QDbExprNode_t* node, const QDbTable_t* table) {
  u8 b[QDB_IO_EXPR_NODE_SIZE];
  PutOperand(b, node->leftVal, table);
  PutOperand(b + 16, node->rightVal, table);
  plat::put_be32(b + 32, node->operation);
  plat::put_be16(b + 36, node->_bFreePointers);
  plat::put_be16(b + 38, 0);
  QDbErrorE err = _QDbIOWriteBuffer(h, b, sizeof b);
  if (err == QDB_ERROR_NONE && OperandDataSize(node->leftVal))
    err = _QDbIOWriteBuffer(h, node->leftVal.d.binaryData, node->leftVal.size);
  if (err == QDB_ERROR_NONE && node->operation != QDB_OP_NONE && OperandDataSize(node->rightVal))
    err = _QDbIOWriteBuffer(h, node->rightVal.d.binaryData, node->rightVal.size);
  return err;
}

QDbErrorE _QDbIOWriteIndex(QDbIOHandle_t* h, const QDbIndex_t* ix) {
  u8 rec[QDB_IO_INDEX_RECORD_SIZE];
  plat::put_be32(rec, ix->ref);
  rec[4] = ix->idxTree.colCount;
  rec[5] = ix->idxTree.DuplicatesOk ? 1 : 0;
  // Tells a reader whether an expression node follows the column entries.
  rec[6] = ix->pExprTree ? 1 : 0;
  rec[7] = 0;
  QDbErrorE err = _QDbIOWriteBuffer(h, rec, sizeof rec);
  for (u32 i = 0; i < ix->idxTree.colCount && err == QDB_ERROR_NONE; ++i) {
    u8 c[QDB_IO_INDEX_COL_SIZE];
    plat::put_be32(c, ix->idxTree.colList[i].colIdx);
    plat::put_be32(c + 4, ix->idxTree.colList[i].bSortAscend ? 1 : 0);
    err = _QDbIOWriteBuffer(h, c, sizeof c);
  }
  if (err == QDB_ERROR_NONE && ix->pExprTree) err = _QDbIOWriteExprNode(h, ix->pExprTree, ix->pTable);
  return err;
}

QDbErrorE _QDbIOWriteTable(QDbIOHandle_t* h, const QDbTable_t* t) {
  bool noRows = SavedEmptyTemplate(t);
  u8 idxCount = 0;
  // Needs the same bIsTemp test as the loop that writes the indexes, or the count in the record
  // would not match them.
  for (const QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex)
    if (!ix->bIsTemp) ++idxCount;
  u8 rec[QDB_IO_TABLE_RECORD_SIZE] = {};
  // The flag follows from whether rows are left out in this save, whatever the table carries. In
  // that case maxRowSave is stored in place of the zero maxRows.
  s32 flags = noRows ? (t->tableFlags | QDB_TBLFLAG_SAVEDEMPTY) : (t->tableFlags & ~QDB_TBLFLAG_SAVEDEMPTY);
  plat::put_be32(rec, u32(flags));
  plat::put_be32(rec + 4, t->rowSize);
  plat::put_be32(rec + 8, t->delFlagOffset);
  plat::put_be32(rec + 12, t->uBlobSize);
  plat::put_be16(rec + 16, noRows ? t->maxRowSave : t->maxRows);
  plat::put_be16(rec + 18, t->nextRow);
  plat::put_be16(rec + 20, t->deleteCount);
  plat::put_be16(rec + 22, t->rowDeleted);
  rec[24] = t->colCount;
  rec[25] = idxCount;

  h->tblCRC = 0xFFFFFFFFu;
  QDbErrorE err = _QDbIOWriteBuffer(h, rec, sizeof rec);
  if (err == QDB_ERROR_NONE) err = _QDbIOWriteCRC(h, h->tblCRC);
  // Starting afresh keeps the record, which has its own checksum, out of the one covering columns,
  // rows, strings and indexes.
  h->tblCRC = 0xFFFFFFFFu;
  for (u32 i = 0; i < t->colCount && err == QDB_ERROR_NONE; ++i) {
    const QDbColDef_t& c = t->ColDefList[i];
    u8 d[16];
    plat::put_be32(d, c.eType);
    plat::put_be32(d + 4, c._offset);
    plat::put_be32(d + 8, c.ref);
    plat::put_be32(d + 12, c.size);
    err = _QDbIOWriteBuffer(h, d, sizeof d);
  }
  // The whole row block goes out as it lies in memory, deleted and unused rows included.
  if (err == QDB_ERROR_NONE && !noRows && t->maxRows > 0)
    err = _QDbIOWriteBuffer(h, t->pRowData, t->rowSize * t->maxRows);
  if (err == QDB_ERROR_NONE && HasStringsArea(t)) {
    err = _QDbIOWriteBuffer(h, t->pBlobData, t->uBlobSize);
    static const u8 zeros[8] = {};
    if (err == QDB_ERROR_NONE) err = _QDbIOWriteBuffer(h, zeros, Pad8(t->uBlobSize) - t->uBlobSize);
  }
  for (const QDbIndex_t* ix = t->pIndexes; ix && err == QDB_ERROR_NONE; ix = ix->pNextIndex)
    if (!ix->bIsTemp) err = _QDbIOWriteIndex(h, ix);
  if (err == QDB_ERROR_NONE) err = _QDbIOWriteCRC(h, h->tblCRC);
  return err;
}

QDbErrorE _QDbIOSaveDatabase(QDbDatabase_t* db, void* location, const QDbIOCallback_t* io) {
  if (!db || !io || !io->fOpen || !io->fClose || !io->fWrite || io->internalDataSize > QDB_IO_STATE_SIZE)
    return QDB_ERROR_BADARGUMENT;
  u32 n = 0;
  for (const QDbTable_t* t = db->pTables; t; t = t->pNextTable)
    if (t->tableFlags & QDB_TBLFLAG_PERSISTENT) ++n;
  void* mem = nullptr;
  QDbErrorE listErr = n ? QDbExtMemAllocTemp(db->dbMemID, 8 * n, &mem) : QDB_ERROR_NONE;
  auto* list = static_cast<QDbIOTblOff_t*>(mem);
  u32 area = _QDbIODatabaseSaveSize(db, list);
  // The 28 bytes are 20 of header, 4 for its checksum and 4 for the list's. With three tables the
  // table area starts at byte 52.
  u32 total = area + 28 + 8 * n;
  // Padding is only counted, in the header and in nMaxPaddedSize; no padding bytes are written
  // here.
  u32 pad = io->fPadding ? io->fPadding(total) : 0;

  QDbIOHandle_t h{};
  h.nCRC = h.tblCRC = 0xFFFFFFFFu;
  h.pCallbacks = io;
  h.bReadOnly = 0;
  h.nMaxSize = total;
  h.nMaxPaddedSize = total + pad;
  // Leaves before fOpen, so there is nothing to close.
  if (listErr != QDB_ERROR_NONE) return listErr;

  QDbErrorE err = io->fOpen(h.ioData, total, location, 0);
  if (err != QDB_ERROR_NONE) {
    if (list) QDbExtMemFree(db->dbMemID, list, 8 * n);
    return err;
  }
  u8 hdr[QDB_IO_HEADER_SIZE + 4] = {'D', 'B', 0, 8, 1, 0, 0, 0};
  plat::put_be32(hdr + 8, total + pad);
  plat::put_be32(hdr + 12, pad);
  plat::put_be32(hdr + 16, n);
  err = _QDbIOWriteBuffer(&h, hdr, sizeof hdr);
  if (err == QDB_ERROR_NONE) err = _QDbIOWriteCRC(&h, h.nCRC);
  h.nCRC = 0xFFFFFFFFu;
  for (u32 i = 0; i < n && err == QDB_ERROR_NONE; ++i) {
    u8 e[8];
    plat::put_be32(e, list[i].tableRef);
    plat::put_be32(e + 4, list[i].offset);
    err = _QDbIOWriteBuffer(&h, e, sizeof e);
  }
  // Freed whether or not the writes succeeded, so the later steps need no cleanup of their own.
  if (list) QDbExtMemFree(db->dbMemID, list, 8 * n);
  if (err == QDB_ERROR_NONE) err = _QDbIOWriteCRC(&h, h.nCRC);
  for (const QDbTable_t* t = db->pTables; t && err == QDB_ERROR_NONE; t = t->pNextTable)
    if (t->tableFlags & QDB_TBLFLAG_PERSISTENT) err = _QDbIOWriteTable(&h, t);
  // Once opened, the backend is closed on every path, and an earlier error takes precedence over
  // one from closing.
  QDbErrorE closeErr = io->fClose(h.ioData);
  return err != QDB_ERROR_NONE ? err : closeErr;
}
