// Database images: the reader. Images come from the disc and from memory
// cards, so every record is checked before the engine uses it, and a load
// is staged whole before it touches the running tables: a load that fails
// anywhere leaves the database exactly as it was.
//
// [SECTION] Records and checks   [SECTION] Indexes and filters
// [SECTION] New tables           [SECTION] Appends
// [SECTION] Staging and commit   [SECTION] Load
#include <cstring>
#include <utility>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_io_local.h"
#include "platform/byteorder.h"

// [SECTION] Records and checks
namespace {
// Host-order form of a stored table record. Its fields are raw claims of the image until
// RecordValid has passed them, or, for an append, until they have been compared with the running
// table.
struct TblRec {
  s32 tableFlags;
  u32 rowSize;
  u32 delFlagOffset;
  u32 uBlobSize;
  u16 maxRows;
  u16 nextRow;
  u16 deleteCount;
  u16 rowDeleted;
  u8 colCount;
  u8 idxCount;

  // Both flags are needed together. Such a record still carries its capacity in maxRows, but no
  // slots follow it: with maxRows 100, StoredSlots gives 0 and the loaded table keeps 100 in
  // maxRowSave alone.
  bool NoRows() const {
    return (tableFlags & (QDB_TBLFLAG_TEMPLATE | QDB_TBLFLAG_SAVEDEMPTY)) ==
           (QDB_TBLFLAG_TEMPLATE | QDB_TBLFLAG_SAVEDEMPTY);
  }
  bool HasStringsArea() const { return (tableFlags & (QDB_TBLFLAG_BLOBPLAIN | QDB_TBLFLAG_BLOBHUFF)) && uBlobSize > 0; }
  // The image stores a slot for the whole capacity, not just up to nextRow, so a reader has to
  // consume maxRows slots to reach what follows them.
  u16 StoredSlots() const { return NoRows() ? 0 : maxRows; }
};

// Fields are big-endian at fixed offsets. Bytes 26 to 31 of the 32 are not looked at here, though
// they still count in the record's CRC.
TblRec ParseRecord(const u8* b) {
  TblRec r;
  r.tableFlags = s32(plat::be32(b));
  r.rowSize = plat::be32(b + 4);
  r.delFlagOffset = plat::be32(b + 8);
  r.uBlobSize = plat::be32(b + 12);
  r.maxRows = plat::be16(b + 16);
  r.nextRow = plat::be16(b + 18);
  r.deleteCount = plat::be16(b + 20);
  r.rowDeleted = plat::be16(b + 22);
  r.colCount = b[24];
  r.idxCount = b[25];
  return r;
}

// Bytes left before the padding, clamped to 0 so the unsigned difference cannot wrap. Sizes
// claimed by the image are held against it before memory is allocated for them.
u32 Remaining(const QDbIOHandle_t* h) { return h->nMaxSize > h->nBytesWritten ? h->nMaxSize - h->nBytesWritten : 0; }

// Row layout and counts against the column definitions.
bool RecordValid(const TblRec& r, const QDbColDef_t* defs) {
  if (r.colCount > 254) return false;
  // The upper limit keeps later u32 products in range: 0x10000 bytes times 65535 slots is
  // 4294901760, just below 2^32. The lower limit leaves room for the two-byte link a deleted row
  // keeps at its start.
  if (r.rowSize < 4 || r.rowSize % 4 != 0 || r.rowSize > 0x10000) return false;
  u32 bits = r.rowSize * 8;
  if (r.delFlagOffset >= bits) return false;
  if (r.uBlobSize > 0 && !(r.tableFlags & (QDB_TBLFLAG_BLOBPLAIN | QDB_TBLFLAG_BLOBHUFF))) return false;
  if (r.NoRows()) {
    // A record without slots cannot claim used or deleted rows, since the free list would then
    // lead into rows that do not exist.
    if (r.nextRow != 0 || r.deleteCount != 0) return false;
  } else if (r.nextRow > r.maxRows || r.deleteCount > r.nextRow) {
    // nextRow is the high-water mark of used slots and deleted rows lie below it, so deleteCount
    // <= nextRow <= maxRows must hold.
    return false;
  }
  for (u32 i = 0; i < r.colCount; ++i) {
    const QDbColDef_t& c = defs[i];
    if (c.ref < 255 || c.ref == QDB_REF_END) return false;
    // Strictly rising refs also rule out duplicates.
    if (i > 0 && defs[i - 1].ref >= c.ref) return false;  // looked up by binary search
    switch (c.eType) {
      case QDB_COLTYPE_STRING:
      case QDB_COLTYPE_BINARY:
        // Sizes and offsets are in bits. Byte columns must start on a byte and fill whole bytes.
        if (c.size == 0 || c.size % 8 != 0 || c._offset % 8 != 0) return false;
        break;
      case QDB_COLTYPE_INT:
      case QDB_COLTYPE_UINT:
        if (c.size == 0 || c.size > 32) return false;
        break;
      case QDB_COLTYPE_FLOAT:
      case QDB_COLTYPE_VARSTRING8:
      case QDB_COLTYPE_VARSTRING16:
      case QDB_COLTYPE_VARSTRING32:
        // A varstring column holds a 32-bit offset into the strings area, not the text itself.
        if (c.size != 32) return false;
        break;
      default:
        return false;
    }
    // Subtracting instead of adding keeps a huge offset from wrapping past the test. With 64 bits
    // in the row, offset 40 and size 32, only 24 bits are left and the column is refused.
    if (c._offset > bits || c.size > bits - c._offset) return false;
    // The delete flag is one bit of the row. If a column covered it, storing a value there could
    // turn a live row into a deleted one.
    if (r.delFlagOffset >= c._offset && r.delFlagOffset < c._offset + c.size) return false;
  }
  return true;
}

// The caller must have bounded n, as neither the input nor the output size is checked here.
void ParseColDefs(const u8* b, u32 n, QDbColDef_t* out) {
  for (u32 i = 0; i < n; ++i, b += 16)
    out[i] = {QDbColTypeE(plat::be32(b)), plat::be32(b + 4), plat::be32(b + 8), plat::be32(b + 12)};
}

// Reads and parses the column definitions (at most 254, so the stack holds them).
QDbErrorE ReadColDefs(QDbIOHandle_t* h, u32 n, QDbColDef_t* out) {
  // Sized for 254 definitions, so callers test colCount before they call.
  u8 raw[16 * 254];
  QDbErrorE err = _QDbIOReadBuffer(h, raw, 16 * n);
  if (err == QDB_ERROR_NONE) ParseColDefs(raw, n, out);
  return err;
}

// Reads the bytes instead of seeking over them, so that they still enter the running CRCs. 600
// bytes go as 256, 256 and 88.
QDbErrorE ReadDiscard(QDbIOHandle_t* h, u32 n) {
  u8 scratch[256];
  QDbErrorE err = QDB_ERROR_NONE;
  while (n > 0 && err == QDB_ERROR_NONE) {
    u32 k = n < sizeof scratch ? n : u32(sizeof scratch);
    err = _QDbIOReadBuffer(h, scratch, k);
    n -= k;
  }
  return err;
}

// The free list must chain exactly deleteCount distinct deleted rows below nextRow.
QDbErrorE CheckFreeList(const QDbTable_t* t) {
  // With no deleted rows the head in rowDeleted is not followed, whatever it holds.
  if (t->deleteCount == 0) return QDB_ERROR_NONE;
  void* mem = nullptr;
  // One bit for each used row, rounded up: 10 rows take 2 bytes.
  u32 bytes = (u32(t->nextRow) + 7) / 8;
  QDbErrorE err = QDbExtMemAllocTemp(t->pParentDb->dbMemID, bytes, &mem);
  if (err != QDB_ERROR_NONE) return err;
  auto* seen = static_cast<u8*>(mem);
  std::memset(seen, 0, bytes);
  u32 r = t->rowDeleted;
  for (u32 i = 0; i < t->deleteCount && err == QDB_ERROR_NONE; ++i) {
    // The range test has to come first, because the bitmap and the row are both indexed by r. The
    // bitmap test stops a chain that loops back on itself.
    if (r >= t->nextRow || (seen[r >> 3] & (1u << (r & 7))) || !_QDbTblRowIsDeleted(t, r)) {
      err = QDB_ERROR_IO_BADSTREAM;
      break;
    }
    seen[r >> 3] |= u8(1u << (r & 7));
    // A deleted row keeps the number of the next one in its first two bytes, big-endian. With
    // deleteCount 2, rowDeleted 5 and a 3 stored in row 5, the walk visits rows 5 and 3.
    r = plat::be16(_QDbTblRow(t, r));
  }
  QDbExtMemFree(t->pParentDb->dbMemID, mem, bytes);
  return err;
}

// A Huffman-coded text must decode inside the area: nodes and code bits.
bool HuffTextValid(const QDbTable_t* t, u32 codeStart, u32 length) {
  // The code tree sits at the start of the area, four bytes a node: two legs of two bytes, picked
  // by the next code bit, highest bit of a byte first. The caller has made sure that codeStart is
  // within the area.
  const u8* area = t->pBlobData;
  u64 bitLimit = u64(t->uBlobSize - codeStart) * 8;
  u64 bit = 0;
  for (u32 i = 0; i < length; ++i) {
    u32 node = 0;
    for (;;) {
      // Each step uses up one bit, so even nodes that point at each other in a circle end here
      // once the bits run out.
      if (u64(node) * 4 + 4 > t->uBlobSize || bit >= bitLimit) return false;
      u32 b = (area[codeStart + (bit >> 3)] >> (7 - (bit & 7))) & 1u;
      ++bit;
      const u8* leg = area + node * 4 + b * 2;
      // A nonzero second byte marks a leaf, which ends one character. Otherwise the first byte is
      // the number of the next node, and the following character starts again at node 0.
      if (leg[1]) break;
      node = leg[0];
    }
  }
  return true;
}

// Every live row's strings-area offsets must point at a whole text.
bool StringsValid(const QDbTable_t* t) {
  for (u32 r = 0; r < t->nextRow; ++r) {
    // A deleted row is skipped because its first bytes have been reused for the free-list link, so
    // its columns no longer hold dependable offsets.
    if (_QDbTblRowIsDeleted(t, r)) continue;
    for (u32 i = 0; i < t->colCount; ++i) {
      const QDbColDef_t& c = t->ColDefList[i];
      if (!_QDbColIsBlob(c.eType)) continue;
      u32 off = 0;
      _QDbDataGetBitData(_QDbTblRow(t, r), c._offset, 32, &off, 0);
      // Without an area every text reads as empty.
      if (off == 0xFFFFFFFFu || !t->pBlobData) continue;
      // The text starts with its length, in 1, 2 or 4 bytes by column type.
      u32 prefix = c.eType == QDB_COLTYPE_VARSTRING8 ? 1 : c.eType == QDB_COLTYPE_VARSTRING16 ? 2 : 4;
      // Offset and prefix are checked before the length is read. In an area of 100 bytes, offset
      // 98 leaves 2 bytes: enough for a two-byte prefix, too few for a four-byte one.
      if (off > t->uBlobSize || prefix > t->uBlobSize - off) return false;
      const u8* p = t->pBlobData + off;
      u32 len = prefix == 1 ? p[0] : prefix == 2 ? plat::be16(p) : plat::be32(p);
      // For coded text the length counts decoded characters, not stored bytes, so it cannot be
      // compared with the area size and the text has to be walked.
      if (t->tableFlags & QDB_TBLFLAG_BLOBHUFF) {
        if (!HuffTextValid(t, off + prefix, len)) return false;
      } else if (len > t->uBlobSize - off - prefix) {
        return false;
      }
    }
  }
  return true;
}
}  // namespace

// [SECTION] Indexes and filters
namespace {
// The operations a stored filter may use. FilterValid refuses a node whose operation is not
// listed, so an operation added to the engine must be added here before images can carry it.
constexpr u32 kOps[] = {QDB_OP_NONE,       QDB_OPRELAT_LT,    QDB_OPRELAT_LE,    QDB_OPRELAT_EQ,   QDB_OPRELAT_GT,
                        QDB_OPRELAT_GE,    QDB_OPRELAT_NE,    QDB_OPRELAT_IR,    QDB_OPRELAT_NR,   QDB_OPLOGIC_AND,
                        QDB_OPLOGIC_OR,    QDB_OPLOGIC_XOR,   QDB_OPLOGIC_NOT,   QDB_OPSMATH_ADD,  QDB_OPSMATH_SUB,
                        QDB_OPSMATH_DIV,   QDB_OPSMATH_MUL,   QDB_OPSMATH_PCT,   QDB_OPSMATH_MINOF, QDB_OPSMATH_MAXOF,
                        QDB_OPBMATH_AND,   QDB_OPBMATH_OR,    QDB_OPBMATH_XOR,   QDB_OPBMATH_NOT,  QDB_OPFMATH_FDIV,
                        QDB_OPFMATH_ROUND, QDB_OPFMATH_SQRT,  QDB_OPFMATH_MKPCT};

bool IsBytes(u32 type) { return type == QDB_COLTYPE_STRING || type == QDB_COLTYPE_BINARY; }

// For string and binary operands the two words are not the value. The bytes follow the node in the
// stream, and ReadOperandData sets the pointer.
void ParseOperand(const u8* b, QDbExprValue_t* v) {
  v->type = QDbColTypeE(plat::be32(b));
  v->size = plat::be32(b + 4);
  v->d.binaryData = nullptr;
  v->d.w[0] = plat::be32(b + 8);
  v->d.w[1] = plat::be32(b + 12);
}

// Clears the pointer after freeing, so a second call on the same operand does nothing. Operands of
// other types are left alone, as they own no block.
void FreeOperandData(QDbExprValue_t* v) {
  if (IsBytes(v->type) && v->d.binaryData) QDbExtMemFree(_qDbGlobalMemoryHeapID, v->d.binaryData, v->size);
  if (IsBytes(v->type)) v->d.binaryData = nullptr;
}

QDbErrorE ReadOperandData(QDbIOHandle_t* h, QDbExprValue_t* v, bool skip) {
  if (!IsBytes(v->type)) return QDB_ERROR_NONE;
  v->d.binaryData = nullptr;
  // Checked before allocating, so a false size in the image cannot ask for more memory than the
  // image has bytes left.
  if (v->size > Remaining(h)) return QDB_ERROR_IO_BADSTREAM;
  if (skip) return ReadDiscard(h, v->size);
  void* mem = nullptr;
  // A zero-length operand still gets a block of one byte.
  QDbErrorE err = QDbExtMemAlloc(_qDbGlobalMemoryHeapID, v->size ? v->size : 1, &mem);
  if (err != QDB_ERROR_NONE) return err;
  err = _QDbIOReadBuffer(h, mem, v->size);
  if (err != QDB_ERROR_NONE) {
    QDbExtMemFree(_qDbGlobalMemoryHeapID, mem, v->size);
    return err;
  }
  v->d.binaryData = mem;
  return QDB_ERROR_NONE;
}

// Byte length of an operand as evaluation sees it (column width or data size).
u32 OperandBytes(const QDbExprValue_t& v, const QDbTable_t* t) {
  // The column ref must have resolved already, since the result is used as an index without a
  // test; FilterValid's loop over the sides sees to that. Column sizes are in bits, so a 128-bit
  // column gives 16 bytes.
  if (v.type == QDB_COLTYPE_TABLECOLREF) return t->ColDefList[_QDbTblResolveColRef(t, v.d.w[1])].size / 8;
  return v.size;
}

// Needs a resolvable column ref, just as OperandBytes does.
QDbColTypeE OperandType(const QDbExprValue_t& v, const QDbTable_t* t) {
  if (v.type == QDB_COLTYPE_TABLECOLREF) return t->ColDefList[_QDbTblResolveColRef(t, v.d.w[1])].eType;
  return v.type;
}

// A stored filter is one node over its own table whose evaluation stays
// inside its operands' bytes.
bool FilterValid(const QDbExprNode_t& n, const QDbTable_t* t) {
  // The order inside matters: the loop over both sides proves that column refs resolve and strings
  // end, and the comparison of lengths after it relies on both.
  bool opOk = false;
  for (u32 op : kOps) opOk |= op == n.operation;
  if (!opOk) return false;
  // A lone operand has no operation and a null right side. The other operations, NOT included,
  // must come with a right operand.
  if ((n.operation == QDB_OP_NONE) != (n.rightVal.type == QDB_COLTYPE_NULL)) return false;
  const QDbExprValue_t* sides[2] = {&n.leftVal, &n.rightVal};
  for (const QDbExprValue_t* v : sides) {
    if (v->type == QDB_COLTYPE_NULL) continue;
    if (v->type > QDB_COLTYPE_LAST_RANGE || v->type == QDB_COLTYPE_COLREF) return false;
    if (v->type == QDB_COLTYPE_TABLECOLREF) {
      // The filter is later prepared with this one table, so a column of another table could not
      // be looked up.
      if (v->d.w[0] != t->tableRef) return false;
      u8 col = _QDbTblResolveColRef(t, v->d.w[1]);
      if (col == QDB_COLIDX_NONE || t->ColDefList[col].eType > QDB_COLTYPE_LAST_STORAGETYPE) return false;
    }
    if (v->type == QDB_COLTYPE_STRING) {
      const char* s = v->d.stringData;
      // The terminator must lie within the stored bytes, or code that treats the operand as a C
      // string would run past its block.
      if (v->size == 0 || !std::memchr(s, 0, v->size)) return false;
    }
  }
  if (n.operation == QDB_OP_NONE) return true;
  // The column goes to the left when preparation swaps the sides.
  const QDbExprValue_t* l = &n.leftVal;
  const QDbExprValue_t* r = &n.rightVal;
  bool relOrLogic = (n.operation & (QDB_OPRELAT_MASK | QDB_OPLOGIC_MASK)) != 0;
  // Mirrors the swap made in preparation, so that the length test below judges the sides as they
  // will be evaluated. A literal on the left and a column on the right change places for
  // relational and logical operations.
  if (r->type == QDB_COLTYPE_TABLECOLREF && l->type <= QDB_COLTYPE_LAST_STORAGETYPE && relOrLogic) std::swap(l, r);
  // A byte compare runs over the left length unless the right is a column or
  // binary: a shorter string literal there would be read past its end.
  if (OperandType(*l, t) == QDB_COLTYPE_BINARY && r->type == QDB_COLTYPE_STRING && r->size < OperandBytes(*l, t))
    return false;
  return true;
}

// A node is two 16-byte operands, the operation and a flag. The bytes of string or binary operands
// follow it, left before right, and must be read in that order even when skipping.
QDbErrorE _QDbIOReadExprNode(QDbIOHandle_t* h, QDbExprNode_t* node, bool skip) {
  u8 b[QDB_IO_EXPR_NODE_SIZE];
  QDbErrorE err = _QDbIOReadBuffer(h, b, sizeof b);
  if (err != QDB_ERROR_NONE) return err;
  ParseOperand(b, &node->leftVal);
  ParseOperand(b + 16, &node->rightVal);
  node->operation = QDbExprOpE(plat::be32(b + 32));
  node->_bFreePointers = plat::be16(b + 36);
  node->_iPad = 0;
  err = ReadOperandData(h, &node->leftVal, skip);
  if (err == QDB_ERROR_NONE) err = ReadOperandData(h, &node->rightVal, skip);
  if (err != QDB_ERROR_NONE) {
    FreeOperandData(&node->leftVal);
    FreeOperandData(&node->rightVal);
  }
  return err;
}

// The pool flag records where the record came from. colCount must still be intact, because the
// heap branch derives the block size from it.
void FreeIndexRecord(QDbIndex_t* ix, const QDbTable_t* t) {
  if (ix->flags & QDB_IDXFLAG_FROMPOOL) __QDbMemPoolFree(&_qDbIndexPool, ix);
  else QDbExtMemFree(t->pParentDb->dbMemID, ix, _QDbIndexRecordSize(ix->idxTree.colCount));
}

// With skip set, the index is read just to move the stream and the CRCs past it, and nothing is
// built. Otherwise the index is checked, its tree is built from the table's rows, and it joins the
// table's list.
QDbErrorE _QDbIOReadIndex(QDbTable_t* t, QDbIOHandle_t* h, bool skip) {
  u8 rec[QDB_IO_INDEX_RECORD_SIZE];
  QDbErrorE err = _QDbIOReadBuffer(h, rec, sizeof rec);
  if (err != QDB_ERROR_NONE) return err;
  u32 ref = plat::be32(rec);
  u32 n = rec[4];
  bool filter = rec[6] != 0;
  if (n == 0 || rec[6] > 1) return QDB_ERROR_IO_BADSTREAM;
  // The column count is one byte, so 255 entries cover the largest claim.
  u8 cols[QDB_IO_INDEX_COL_SIZE * 255];
  err = _QDbIOReadBuffer(h, cols, QDB_IO_INDEX_COL_SIZE * n);
  if (err != QDB_ERROR_NONE) return err;
  QDbExprNode_t raw{};
  if (filter) {
    err = _QDbIOReadExprNode(h, &raw, skip);
    if (err != QDB_ERROR_NONE) return err;
  }
  // In an append the running table keeps its own index definitions, and the stored ones are
  // dropped here.
  if (skip) return QDB_ERROR_NONE;

  for (u32 i = 0; i < n; ++i) {
    u32 c = plat::be32(cols + 8 * i);
    // Sets the error without returning, because the filter's operand blocks already exist and are
    // released together below.
    if (c >= t->colCount && c != QDB_COLIDX_ROWNUM) err = QDB_ERROR_IO_BADSTREAM;
  }
  if (err == QDB_ERROR_NONE && filter && !FilterValid(raw, t)) err = QDB_ERROR_IO_BADSTREAM;
  void* mem = nullptr;
  u8 flags = 0;
  if (err == QDB_ERROR_NONE) {
    // One or two columns fit a pool record, and larger indexes come from the database's heap. The
    // flag set here later tells FreeIndexRecord which way to give the record back.
    if (n < 3) {
      err = __QDbMemPoolAlloc(&_qDbIndexPool, &mem);
      flags = QDB_IDXFLAG_FROMPOOL;
    } else {
      err = QDbExtMemAlloc(t->pParentDb->dbMemID, _QDbIndexRecordSize(n), &mem);
    }
  }
  if (err != QDB_ERROR_NONE) {
    FreeOperandData(&raw.leftVal);
    FreeOperandData(&raw.rightVal);
    return err;
  }
  auto* ix = static_cast<QDbIndex_t*>(mem);
  std::memset(ix, 0, _QDbIndexRecordSize(n));
  ix->pTable = t;
  ix->ref = ref;
  ix->flags = flags;
  ix->idxTree.colCount = u8(n);
  ix->idxTree.DuplicatesOk = char(rec[5] != 0);
  for (u32 i = 0; i < n; ++i) {
    QDbIndexColSort_t& cs = ix->idxTree.colList[i];
    cs.pTable = t;
    cs.colIdx = u8(plat::be32(cols + 8 * i));
    cs.bSortAscend = u8(plat::be32(cols + 8 * i + 4) & 0xFFu);
    // Notes that some key is a pointer-type column, whose row bits do not hold the value directly.
    // The row-number pseudo column has no definition and must not index ColDefList.
    if (cs.colIdx != QDB_COLIDX_ROWNUM && _QDbColIsPointer(t->ColDefList[cs.colIdx].eType))
      ix->flags |= QDB_IDXFLAG_POINTERKEYS;
  }
  if (filter) {
    // The prepared node takes over the operand blocks read with it.
    err = _QDbExprPrepare(&raw, &ix->pExprTree, &t, 1, 1);
    // On this error the node has not taken over the operand blocks, so they are still freed here.
    // After other errors they are left to whatever tree was made.
    if (err == QDB_ERROR_NOMEM) {
      FreeOperandData(&raw.leftVal);
      FreeOperandData(&raw.rightVal);
    }
    if (err != QDB_ERROR_NONE) {
      if (ix->pExprTree) _QDbExprFree(ix->pExprTree);
      FreeIndexRecord(ix, t);
      return err;
    }
  }
  // The image stores no tree, just the definition. The nodes are made anew from the live rows,
  // which is why the rows and their texts have to be checked before this runs.
  err = _QDbMemPoolInit(&ix->nodeMem, t->pParentDb->dbMemID, _QDbIdxNodeSize(n), t->maxRows + 5u, 100);
  for (u32 r = 0; r < t->nextRow && err == QDB_ERROR_NONE; ++r)
    if (!_QDbTblRowIsDeleted(t, r)) err = _QDbIndexRowAdd(ix, u16(r));
  if (err != QDB_ERROR_NONE) {
    _QDbMemPoolDeinit(&ix->nodeMem);
    if (ix->pExprTree) _QDbExprFree(ix->pExprTree);
    FreeIndexRecord(ix, t);
    return err;
  }
  // Linked at the tail and after the last step that can fail, so the list keeps the image's order
  // and holds no half-built index.
  QDbIndex_t** link = &t->pIndexes;
  while (*link) link = &(*link)->pNextIndex;
  *link = ix;
  return QDB_ERROR_NONE;
}
}  // namespace

// [SECTION] New tables
namespace {
// Reads a table block into a table that is not yet in the database's list.
QDbErrorE _QDbIOReadTableNew(QDbDatabase_t* db, const TblRec& rec, u32 ref, QDbIOHandle_t* h, QDbTable_t** out) {
  *out = nullptr;
  QDbColDef_t defs[254];
  // Must precede ReadColDefs, whose buffer and the array above have room for 254 definitions.
  if (rec.colCount > 254) return QDB_ERROR_IO_BADSTREAM;
  QDbErrorE err = ReadColDefs(h, rec.colCount, defs);
  if (err != QDB_ERROR_NONE) return err;
  if (!RecordValid(rec, defs)) return QDB_ERROR_IO_BADSTREAM;
  // Cannot wrap, because RecordValid has just limited rowSize. Both sizes are then tested against
  // the bytes left before anything is allocated.
  u32 rowBytes = rec.rowSize * rec.StoredSlots();
  u32 blobBytes = rec.HasStringsArea() ? rec.uBlobSize : 0;
  if (rowBytes > Remaining(h) || blobBytes > Remaining(h) - rowBytes) return QDB_ERROR_IO_BADSTREAM;

  void* mem = nullptr;
  err = QDbExtMemAlloc(db->dbMemID, _QDbTblRecordSize(rec.colCount), &mem);
  if (err != QDB_ERROR_NONE) return err;
  auto* t = static_cast<QDbTable_t*>(mem);
  // Zeroed so that a failure at a later step leaves null pointers, not stray ones, for
  // _QDbTblDestroy.
  std::memset(t, 0, _QDbTblRecordSize(rec.colCount));
  t->pParentDb = db;
  t->tableRef = ref;
  t->rowSize = rec.rowSize;
  t->maxRows = t->maxRowSave = rec.maxRows;
  // A template saved empty starts without row memory. Its capacity stays in maxRowSave, from which
  // a later append grows it.
  if (rec.NoRows()) t->maxRows = 0;
  t->nextRow = rec.nextRow;
  t->deleteCount = rec.deleteCount;
  t->rowDeleted = rec.rowDeleted;
  t->colCount = rec.colCount;
  t->delFlagOffset = rec.delFlagOffset;
  t->uBlobSize = rec.uBlobSize;
  t->tableFlags = rec.tableFlags & ~QDB_TBLFLAG_INUSE;
  std::memcpy(t->ColDefList, defs, sizeof(QDbColDef_t) * rec.colCount);
  if (t->maxRows > 0) {
    err = QDbExtMemAlloc(db->dbMemID, rowBytes, &mem);
    if (err == QDB_ERROR_NONE) {
      t->pRowData = static_cast<u8*>(mem);
      err = _QDbIOReadBuffer(h, t->pRowData, rowBytes);
    }
  }
  if (err == QDB_ERROR_NONE && blobBytes > 0) {
    err = QDbExtMemAlloc(db->dbMemID, blobBytes, &mem);
    if (err == QDB_ERROR_NONE) {
      t->pBlobData = static_cast<u8*>(mem);
      err = _QDbIOReadBuffer(h, t->pBlobData, blobBytes);
    }
    // The area is padded to a multiple of 8: 13 bytes are followed by 3 of padding.
    u32 pad = ((blobBytes + 7u) & ~7u) - blobBytes;
    if (err == QDB_ERROR_NONE && pad > 0) {
      // The padding is skipped, but it was written as zeros into both CRCs.
      err = _QDbIOSeek(h, pad);
      static const u8 zeros[8] = {};
      h->nCRC = _QDbIOCRC32(zeros, pad, h->nCRC);
      h->tblCRC = _QDbIOCRC32(zeros, pad, h->tblCRC);
    }
  } else if (!rec.HasStringsArea()) {
    t->uBlobSize = 0;
  }
  // The free list comes first, then the texts, then the indexes: building a tree reads keys out of
  // live rows, so bad links or offsets must have been refused by then.
  if (err == QDB_ERROR_NONE) err = CheckFreeList(t);
  if (err == QDB_ERROR_NONE && !StringsValid(t)) err = QDB_ERROR_IO_BADSTREAM;
  for (u32 i = 0; i < rec.idxCount && err == QDB_ERROR_NONE; ++i) err = _QDbIOReadIndex(t, h, false);
  if (err != QDB_ERROR_NONE) {
    // If the area could not be allocated, its size is cleared too, so that the table being
    // destroyed does not claim a block it lacks.
    if (t->uBlobSize > 0 && !t->pBlobData) t->uBlobSize = 0;
    _QDbTblDestroy(t);
    return err;
  }
  for (auto& s : t->trigSets) s.trigFunc = nullptr;
  *out = t;
  return QDB_ERROR_NONE;
}
}  // namespace

// [SECTION] Appends
namespace {
// Reads one stored slot into a newly taken row of the shadow table (which
// has no indexes); a deleted slot is given back.
QDbErrorE _QDbIOReadTableRow(QDbTable_t* t, QDbIOHandle_t* h) {
  // Takes an unused slot at the end first and turns to the free list when there is none. fromFree
  // remembers which, so that a failed or deleted slot is returned the same way.
  u16 row = 0;
  bool fromFree = false;
  if (t->nextRow < t->maxRows) {
    row = t->nextRow++;
  } else if (t->deleteCount > 0) {
    row = t->rowDeleted;
    // The link has to be taken out before the stored slot is read over this row.
    t->rowDeleted = plat::be16(_QDbTblRow(t, row));
    t->deleteCount--;
    fromFree = true;
  } else {
    return QDB_ERROR_MAXROWSEXCEEDED;
  }
  QDbErrorE err = _QDbIOReadBuffer(h, _QDbTblRow(t, row), t->rowSize);
  // The stored slot brings its own delete flag along. This result is a signal to the caller to go
  // on without counting the row, not a broken image.
  if (err == QDB_ERROR_NONE && _QDbTblRowIsDeleted(t, row)) err = QDB_ERROR_ROWDELETED;
  if (err != QDB_ERROR_NONE) _QDbTblRowGiveBack(t, row, fromFree);
  return err;
}

// A private copy of a table's record and rows that an append fills; the
// running table is swapped to it only when the whole load has succeeded.
QDbErrorE MakeShadow(QDbTable_t* t, QDbTable_t** out) {
  u32 heap = t->pParentDb->dbMemID;
  void* mem = nullptr;
  QDbErrorE err = QDbExtMemAlloc(heap, _QDbTblRecordSize(t->colCount), &mem);
  if (err != QDB_ERROR_NONE) return err;
  auto* s = static_cast<QDbTable_t*>(mem);
  // The copy brings the running table's pointers with it. The index list is cut so that changes to
  // the shadow's rows leave the running trees alone, and the rows get a block of their own.
  std::memcpy(s, t, _QDbTblRecordSize(t->colCount));
  s->pIndexes = nullptr;
  s->pNextTable = nullptr;
  s->pRowData = nullptr;
  if (t->maxRows > 0 && t->pRowData) {
    err = QDbExtMemAlloc(heap, t->rowSize * t->maxRows, &mem);
    if (err != QDB_ERROR_NONE) {
      QDbExtMemFree(heap, s, _QDbTblRecordSize(s->colCount));
      return err;
    }
    std::memcpy(mem, t->pRowData, t->rowSize * t->maxRows);
    s->pRowData = static_cast<u8*>(mem);
  }
  *out = s;
  return QDB_ERROR_NONE;
}

// withRows is false once the rows have been handed to the running table, which owns them from then
// on.
void FreeShadow(QDbTable_t* s, bool withRows) {
  u32 heap = s->pParentDb->dbMemID;
  if (withRows && s->pRowData) QDbExtMemFree(heap, s->pRowData, s->rowSize * s->maxRows);
  QDbExtMemFree(heap, s, _QDbTblRecordSize(s->colCount));
}

// Works on the shadow, so a return halfway may leave it partly filled; the caller throws it away.
// On success the stream stands just behind the table's indexes.
QDbErrorE _QDbIOReadTableAppend(QDbTable_t* s, const TblRec& rec, QDbIOHandle_t* h) {
  if (_QDbTblIsBlobTable(s) || rec.HasStringsArea()) return QDB_ERROR_INVALID;
  if (rec.colCount > 254 || (!rec.NoRows() && (rec.nextRow > rec.maxRows || rec.deleteCount > rec.nextRow)))
    return QDB_ERROR_IO_BADSTREAM;
  // Rows that will really be added: nextRow 10 with deleteCount 3 gives 7.
  u32 live = rec.NoRows() ? 0 : u32(rec.nextRow - rec.deleteCount);
  u32 slots = rec.StoredSlots();
  QDbErrorE err = QDB_ERROR_NONE;
  // An empty template has no row memory yet, so it is grown to its saved capacity before the room
  // is measured.
  if (live > 0 && (s->tableFlags & QDB_TBLFLAG_TEMPLATE) && s->maxRows == 0 && s->maxRowSave > 0) {
    err = _QDbTblRowGrow(s, s->maxRowSave);
    if (err != QDB_ERROR_NONE) return err;
  }
  // Room is the unused tail plus the deleted rows. With maxRows 20, nextRow 15 and deleteCount 2
  // there are 7 places, so 8 live rows are refused before the slots are read.
  if (live > u32(s->maxRows) - s->nextRow + s->deleteCount) return QDB_ERROR_MAXROWSEXCEEDED;
  if (rec.colCount != s->colCount) return QDB_ERROR_TABLEMISMATCH;
  QDbColDef_t defs[254];
  err = ReadColDefs(h, rec.colCount, defs);
  if (err != QDB_ERROR_NONE) return err;
  for (u32 i = 0; i < rec.colCount; ++i) {
    const QDbColDef_t& a = defs[i];
    const QDbColDef_t& b = s->ColDefList[i];
    if (a.eType != b.eType || a._offset != b._offset || a.ref != b.ref || a.size != b.size)
      return QDB_ERROR_TABLEMISMATCH;
  }
  // Slots are copied raw, so they must have the table's own shape.
  if (rec.rowSize != s->rowSize || rec.delFlagOffset != s->delFlagOffset) return QDB_ERROR_TABLEMISMATCH;
  if (u64(rec.rowSize) * slots > Remaining(h)) return QDB_ERROR_IO_BADSTREAM;

  u32 stored = rec.NoRows() ? 0 : rec.nextRow;
  if (stored > 0) {
    // Into an empty table the used slots go as one block, deleted ones included, so rows keep
    // their numbers and the stored free list stays true. It is checked like that of a new table.
    if (s->nextRow == 0 && stored <= s->maxRows) {
      err = _QDbIOReadBuffer(h, s->pRowData, s->rowSize * stored);
      s->nextRow = rec.nextRow;
      s->deleteCount = rec.deleteCount;
      s->rowDeleted = rec.rowDeleted;
      if (err == QDB_ERROR_NONE) err = CheckFreeList(s);
      slots -= stored;
    } else if (rec.deleteCount == 0 && stored <= u32(s->maxRows) - s->nextRow) {
      // With no holes in the image and room at the end, the slots are added as one block: 4 slots
      // at nextRow 15 fill rows 15 to 18 and leave nextRow at 19.
      err = _QDbIOReadBuffer(h, _QDbTblRow(s, s->nextRow), s->rowSize * stored);
      s->nextRow = u16(s->nextRow + stored);
      slots -= stored;
    } else {
      // Otherwise slots go in one by one until the live ones are in. A deleted slot uses up a
      // stored slot but does not count as a row.
      u32 in = 0;
      while (in < live && err == QDB_ERROR_NONE) {
        // The record promised more live slots than it holds.
        if (slots == 0) return QDB_ERROR_IO_BADSTREAM;
        err = _QDbIOReadTableRow(s, h);
        --slots;
        if (err == QDB_ERROR_ROWDELETED) err = QDB_ERROR_NONE;
        else if (err == QDB_ERROR_NONE) ++in;
      }
    }
  }
  if (err != QDB_ERROR_NONE) return err;
  // The slots left over must still be read to keep the CRC and the position right. Where they fit
  // they land in unused rows, and as nextRow does not move they stay outside the table. A table
  // without rows gets here with zero slots.
  if (s->deleteCount == 0 && slots <= u32(s->maxRows) - s->nextRow)
    err = _QDbIOReadBuffer(h, s->maxRows ? _QDbTblRow(s, s->nextRow) : nullptr, s->rowSize * slots);
  else
    err = ReadDiscard(h, s->rowSize * slots);
  for (u32 i = 0; i < rec.idxCount && err == QDB_ERROR_NONE; ++i) err = _QDbIOReadIndex(s, h, true);
  return err;
}

// New trees for each of the running table's indexes over the shadow's rows.
QDbErrorE BuildShadowIndexes(QDbTable_t* target, QDbTable_t* s, QDbIndex_t** copies, u32* built) {
  *built = 0;
  // The result pairs with target's index list by position, which CommitAppend depends on.
  u32 heap = s->pParentDb->dbMemID;
  for (QDbIndex_t* ix = target->pIndexes; ix; ix = ix->pNextIndex) {
    u32 n = ix->idxTree.colCount;
    void* mem = nullptr;
    QDbErrorE err = QDbExtMemAllocTemp(heap, _QDbIndexRecordSize(n), &mem);
    if (err != QDB_ERROR_NONE) return err;
    auto* c = static_cast<QDbIndex_t*>(mem);
    // The copy shares the filter tree with the running index, so discarding a copy must not free
    // it. The root, node count and pool are reset below so that adding rows cannot reach the
    // running tree.
    std::memcpy(c, ix, _QDbIndexRecordSize(n));
    c->pTable = s;
    for (u32 i = 0; i < n; ++i) c->idxTree.colList[i].pTable = s;
    c->idxTree.RootNode = nullptr;
    c->nodeCount = 0;
    c->nodeMem = {};
    // Counted before its pool is set up, so that DiscardStaged also finds a copy that failed
    // halfway.
    copies[(*built)++] = c;
    err = _QDbMemPoolInit(&c->nodeMem, heap, _QDbIdxNodeSize(n), s->maxRows + 5u, 100);
    if (err != QDB_ERROR_NONE) return err;
    for (u32 r = 0; r < s->nextRow && err == QDB_ERROR_NONE; ++r)
      if (!_QDbTblRowIsDeleted(s, r)) err = _QDbIndexRowAdd(c, u16(r));
    if (err != QDB_ERROR_NONE) return err;
  }
  return QDB_ERROR_NONE;
}
}  // namespace

// [SECTION] Staging and commit
namespace {
// State of one entry of the image's table list. Either fresh is set, or target and shadow are; an
// entry that was not selected stays zero.
struct Staged {
  u32 ref;
  QDbTable_t* fresh;   // a table read as new, not yet in the list
  QDbTable_t* target;  // a running table appended to
  QDbTable_t* shadow;  // its new rows
  // Rebuilt indexes in the order of target's list; copyCount says how many have been made, also
  // after a failure.
  QDbIndex_t** copies;
  u32 copyCount;
};

// Releases what staging built and leaves target alone. It copes with an entry at whatever stage it
// stopped, since parts not reached are null or zero.
void DiscardStaged(Staged* st) {
  if (st->fresh) _QDbTblDestroy(st->fresh);
  for (u32 i = 0; i < st->copyCount; ++i) {
    _QDbMemPoolDeinit(&st->copies[i]->nodeMem);
    QDbExtMemFree(0, st->copies[i], 0);
  }
  if (st->copies) QDbExtMemFree(0, st->copies, 0);
  if (st->shadow) FreeShadow(st->shadow, true);
  *st = {};
}

bool TableHasQueries(const QDbTable_t* t) {
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery) {
    // These queries can span several tables, so their whole table list is searched. The other
    // kinds hang on one table or one index.
    if (q->qryType == QDB_QRYTYPE_QINDEX) {
      QDbQrySearch_t* s = q->obj.pQIndex ? q->obj.pQIndex->searchData : nullptr;
      for (u32 i = 0; s && i < s->tblCount; ++i)
        if (s->pTables[i] == t) return true;
    } else if (q->pParentDb == t->pParentDb) {
      if (q->qryType == QDB_QRYTYPE_TABLE && q->obj.pTable == t) return true;
      if (q->qryType != QDB_QRYTYPE_TABLE && q->obj.pIndex && q->obj.pIndex->pTable == t) return true;
    }
  }
  return false;
}

// Live queries over a table whose rows were swapped start again from the top.
void ResetQueries(QDbTable_t* t) {
  // Must run after the new rows and trees are in place: rebuilding a query index reads the table,
  // and the stored node pointers refer to nodes that have been released.
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery) {
    if (q->qryType == QDB_QRYTYPE_QINDEX) {
      if (_QDbQryCheckQIdxUsage(t, QDB_COLIDX_NONE, q->obj.pQIndex))
        _QDbQryRebuildQIdx(q->obj.pQIndex, &q->cur.pIndexNode);
    } else if (q->qryType == QDB_QRYTYPE_TABLE && q->obj.pTable == t) {
      q->cur.rowNum = QDB_ROW_NONE;
    } else if (q->qryType != QDB_QRYTYPE_TABLE && q->obj.pIndex && q->obj.pIndex->pTable == t) {
      q->cur.pIndexNode = nullptr;
    }
  }
}

// Runs after the last check of the load and reports no error itself. The table's record and index
// records keep their addresses; just their contents are exchanged.
void CommitAppend(Staged* st) {
  QDbTable_t* t = st->target;
  QDbTable_t* s = st->shadow;
  // The rows changed as by a delete and inserts: the table is marked
  // modified, and the change callbacks run once the load is committed.
  const bool changed =
      (s->tableFlags & QDB_TBLFLAG_MODIFIED) || s->nextRow != t->nextRow || s->deleteCount != t->deleteCount;
  u32 i = 0;
  for (QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex, ++i) {
    QDbIndex_t* c = st->copies[i];
    // The old nodes go before the pool is overwritten, or they could no longer be found. The
    // copy's pool then moves over with its root, so the copy is freed without releasing its nodes.
    _QDbMemPoolDeinit(&ix->nodeMem);
    ix->nodeMem = c->nodeMem;
    ix->idxTree.RootNode = c->idxTree.RootNode;
    ix->nodeCount = c->nodeCount;
    ix->changeFlag = 1;
    QDbExtMemFree(0, c, 0);
  }
  if (st->copies) QDbExtMemFree(0, st->copies, 0);
  u32 heap = t->pParentDb->dbMemID;
  // The old block's size comes from the old maxRows, so this has to precede the assignments below.
  if (t->pRowData) QDbExtMemFree(heap, t->pRowData, t->rowSize * t->maxRows);
  t->pRowData = s->pRowData;
  t->maxRows = s->maxRows;
  t->maxRowSave = s->maxRowSave;
  t->nextRow = s->nextRow;
  t->deleteCount = s->deleteCount;
  t->rowDeleted = s->rowDeleted;
  if (changed) t->tableFlags |= QDB_TBLFLAG_MODIFIED;
  FreeShadow(s, false);
  ResetQueries(t);
  *st = {};
}

void LinkAtEnd(QDbDatabase_t* db, QDbTable_t* t) {
  t->pNextTable = nullptr;
  QDbTable_t** link = &db->pTables;
  while (*link) link = &(*link)->pNextTable;
  *link = t;
}

// REPLACE, or a ref the database lacks, reads a fresh table. APPEND refuses a ref that exists. The
// remaining kinds fill a shadow of the running table. After an error, st keeps what was built so
// far for DiscardStaged.
QDbErrorE StageTable(QDbDatabase_t* db, QDbLoadTypeE kind, const TblRec& rec, u32 ref, QDbIOHandle_t* h,
                     Staged* st) {
  *st = {};
  st->ref = ref;
  QDbTable_t* existing = _QDbTblFindTable(db, ref);
  bool asNew = kind == QDB_LOADTYPE_REPLACE || !existing;
  if (kind == QDB_LOADTYPE_APPEND && existing) return QDB_ERROR_TABLEEXISTS;
  if (asNew) return _QDbIOReadTableNew(db, rec, ref, h, &st->fresh);

  QDbErrorE err = MakeShadow(existing, &st->shadow);
  if (err != QDB_ERROR_NONE) return err;
  st->target = existing;
  if (kind == QDB_LOADTYPE_TABLEREPLACE) {
    for (u32 r = 0; r < st->shadow->nextRow && st->shadow->maxRows > 0; ++r)
      if (!_QDbTblRowIsDeleted(st->shadow, r)) _QDbTblDeleteSingleRow(st->shadow, u16(r));
    // Emptied, the table starts again at its first slot, as a delete of
    // every row leaves it: the image's rows then come back in their own slots
    // and order, with their free list. Taken one by one from the free list
    // just built they would come back reversed, and every walk of the table
    // without an order (a race's field, a copy) would change.
    st->shadow->nextRow = 0;
    st->shadow->deleteCount = 0;
    st->shadow->rowDeleted = QDB_ROW_NONE;
  }
  err = _QDbIOReadTableAppend(st->shadow, rec, h);
  u32 n = 0;
  for (QDbIndex_t* ix = existing->pIndexes; ix; ix = ix->pNextIndex) ++n;
  // Trees are built after the append has succeeded, when the rows and the capacity that sizes the
  // node pools are final.
  if (err == QDB_ERROR_NONE && n > 0) {
    void* mem = nullptr;
    err = QDbExtMemAllocTemp(db->dbMemID, sizeof(QDbIndex_t*) * n, &mem);
    st->copies = static_cast<QDbIndex_t**>(mem);
    if (err == QDB_ERROR_NONE) err = BuildShadowIndexes(existing, st->shadow, st->copies, &st->copyCount);
  }
  return err;
}
}  // namespace

// [SECTION] Load
QDbErrorE _QDbIOLoadDatabase(QDbDatabase_t* db, const u32* tableRefs, void* location, QDbLoadTypeE kind,
                             const QDbIOCallback_t* io) {
  if (!db || !io || !io->fOpen || !io->fClose || !io->fRead || io->internalDataSize > QDB_IO_STATE_SIZE)
    return QDB_ERROR_BADARGUMENT;
  if (kind > QDB_LOADTYPE_LAST) return QDB_ERROR_BADARGUMENT;
  QDbIOHandle_t h{};
  h.nCRC = h.tblCRC = 0xFFFFFFFFu;
  h.pCallbacks = io;
  h.bReadOnly = 1;
  QDbErrorE err = io->fOpen(h.ioData, 0, location, 1);
  if (err != QDB_ERROR_NONE) return err;

  u8 hdr[QDB_IO_HEADER_SIZE + 4];
  u32 count = 0;
  // The header and the table count are read together because one CRC covers both.
  err = _QDbIOReadBuffer(&h, hdr, sizeof hdr);
  if (err == QDB_ERROR_NONE) {
    if (hdr[0] != 'D' || hdr[1] != 'B') err = QDB_ERROR_IO_BADSTREAM;
    else if (hdr[2] != 0 || hdr[3] != 8 || hdr[4] != 1) err = QDB_ERROR_VERSION_MISMATCH;
    h.nMaxPaddedSize = plat::be32(hdr + 8);
    // The header gives the padded size and the padding: 4096 and 96 make 4000. The difference may
    // wrap here, and the next line refuses that case.
    h.nMaxSize = h.nMaxPaddedSize - plat::be32(hdr + 12);
    if (err == QDB_ERROR_NONE && plat::be32(hdr + 12) > h.nMaxPaddedSize) err = QDB_ERROR_IO_BADSTREAM;
    count = plat::be32(hdr + 16);
  }
  if (err == QDB_ERROR_NONE) err = _QDbIOReadCRC(&h, h.nCRC);
  h.nCRC = 0xFFFFFFFFu;
  // Limiting count first keeps 8 * count from wrapping; at most it is 524280.
  if (err == QDB_ERROR_NONE && (count > 0xFFFFu || 8 * count > Remaining(&h))) err = QDB_ERROR_IO_BADSTREAM;

  // One allocation: the table list, the staged tables, the selection bits.
  u32 listBytes = 8 * count, stagedBytes = u32(sizeof(Staged)) * count, bitBytes = (count + 7) / 8;
  // For 3 tables the list takes 24 bytes, the staged entries follow, and one byte holds the
  // selection bits. The extra 8 keep the request above zero for an image without tables.
  u32 tempBytes = listBytes + stagedBytes + bitBytes + 8;
  void* temp = nullptr;
  if (err == QDB_ERROR_NONE) err = QDbExtMemAllocTemp(db->dbMemID, tempBytes, &temp);
  u8* raw = static_cast<u8*>(temp);
  Staged* staged = temp ? reinterpret_cast<Staged*>(raw + ((listBytes + 7) & ~7u)) : nullptr;
  u8* selected = temp ? reinterpret_cast<u8*>(staged + count) : nullptr;
  if (temp) {
    // Zeroed entries are what lets both the commit and the discard loop run over tables that were
    // not selected or not reached.
    std::memset(temp, 0, tempBytes);
    err = _QDbIOReadBuffer(&h, raw, listBytes);
    if (err == QDB_ERROR_NONE) err = _QDbIOReadCRC(&h, h.nCRC);
  }
  // Each table once, offsets rising: the reader only seeks forward.
  for (u32 i = 1; i < count && err == QDB_ERROR_NONE; ++i)
    if (plat::be32(raw + 8 * i + 4) <= plat::be32(raw + 8 * (i - 1) + 4)) err = QDB_ERROR_IO_BADSTREAM;
  // A ref listed twice would have two staged tables compete for one place in the database.
  for (u32 i = 0; i < count && err == QDB_ERROR_NONE; ++i)
    for (u32 j = 0; j < i; ++j)
      if (plat::be32(raw + 8 * i) == plat::be32(raw + 8 * j)) err = QDB_ERROR_IO_BADSTREAM;
  if (err == QDB_ERROR_NONE) {
    // A null list selects the whole image. Otherwise it ends with QDB_REF_END, and a ref the image
    // lacks fails the load instead of being passed over.
    if (!tableRefs) {
      std::memset(selected, 0xFF, bitBytes);
    } else {
      for (const u32* r = tableRefs; *r != QDB_REF_END && err == QDB_ERROR_NONE; ++r) {
        u32 i = 0;
        while (i < count && plat::be32(raw + 8 * i) != *r) ++i;
        if (i == count) err = QDB_ERROR_TABLENOTEXISTS;
        else selected[i >> 3] |= u8(1u << (i & 7));
      }
    }
  }

  u32 areaStart = h.nBytesWritten;
  for (u32 i = 0; i < count && err == QDB_ERROR_NONE; ++i) {
    if (!(selected[i >> 3] & (1u << (i & 7)))) continue;
    u32 ref = plat::be32(raw + 8 * i);
    u32 offset = plat::be32(raw + 8 * i + 4);
    // Offsets count from the end of the table list. At position 300 an entry at 500 is reached by
    // seeking 200 ahead, which also passes over tables not selected.
    u32 pos = h.nBytesWritten - areaStart;
    if (offset < pos) err = QDB_ERROR_IO_BADSTREAM;
    else if (offset > pos) err = _QDbIOSeek(&h, offset - pos);
    if (err != QDB_ERROR_NONE) break;
    // The table CRC is started twice, once for the record and once for the body, so the record is
    // proven before its sizes steer the reading.
    h.tblCRC = 0xFFFFFFFFu;
    u8 rb[QDB_IO_TABLE_RECORD_SIZE];
    err = _QDbIOReadBuffer(&h, rb, sizeof rb);
    if (err == QDB_ERROR_NONE) err = _QDbIOReadCRC(&h, h.tblCRC);
    h.tblCRC = 0xFFFFFFFFu;
    if (err != QDB_ERROR_NONE) break;
    err = StageTable(db, kind, ParseRecord(rb), ref, &h, &staged[i]);
    // The body's CRC is known after the body has been parsed, so the parsing has to check values
    // for itself.
    if (err == QDB_ERROR_NONE) err = _QDbIOReadCRC(&h, h.tblCRC);
  }

  // Tables that a REPLACE destroys must not be held by live queries.
  for (QDbTable_t* t = db->pTables; t && err == QDB_ERROR_NONE && kind == QDB_LOADTYPE_REPLACE; t = t->pNextTable) {
    // Without a list REPLACE clears the whole database, so a query on a table the image does not
    // contain blocks the load too.
    bool replaced = !tableRefs;
    for (u32 i = 0; i < count && !replaced; ++i) replaced = staged[i].fresh && staged[i].ref == t->tableRef;
    if (replaced && TableHasQueries(t)) err = QDB_ERROR_QUERYEXISTS;
  }

  // The backend's close is the last check (a memory image must fill its
  // buffer), so it is learned before anything is committed.
  QDbErrorE closeErr = io->fClose(h.ioData);
  // The stream is closed after a failed load as well, but an earlier error is the one reported.
  if (err == QDB_ERROR_NONE) err = closeErr;

  if (err == QDB_ERROR_NONE) {
    if (kind == QDB_LOADTYPE_REPLACE && !tableRefs)
      while (db->pTables) _QDbTblDestroy(db->pTables);
    for (u32 i = 0; i < count; ++i) {
      Staged* st = &staged[i];
      if (st->fresh) {
        // For REPLACE this removes the running table of the same ref before the new one is linked;
        // for the other kinds, fresh tables arise where staging found none.
        if (QDbTable_t* old = _QDbTblFindTable(db, st->ref)) _QDbTblDestroy(old);
        LinkAtEnd(db, st->fresh);
        st->fresh = nullptr;
      } else if (st->target) {
        CommitAppend(st);
      }
    }
    // Called once, after the last table is in place, so callbacks see the finished load and not a
    // mixture.
    _QDbQryCallTriggers();
  } else {
    for (u32 i = 0; staged && i < count; ++i) DiscardStaged(&staged[i]);
  }
  // Freed last, because the staged entries used by both branches lie inside this block.
  if (temp) QDbExtMemFree(db->dbMemID, temp, tempBytes);
  return err;
}
