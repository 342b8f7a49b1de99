// Table database engine internals: records, globals and the functions the
// engine's files share. Only q7db files (and their tests) include this.
//
// [SECTION] Pools          [SECTION] Databases and tables
// [SECTION] Indexes        [SECTION] Queries and searches
// [SECTION] Functions by file
#pragma once
#include <cstddef>

#include "Source/Common/q7db/q7db.h"

// Lays out the records that tie the engine together and the inline code that packs column values
// into table rows. A database heads a chain of tables, a table heads a chain of indexes, and an
// index holds a red-black tree whose nodes come from the index's own pool. A query refers to a
// table, an index or a query index and keeps a cursor into it. Several records end in a
// one-element array that runs on past the declared type, so their size comes from the helpers here
// and not from sizeof. Row fields are addressed by bit offset, most significant bit first.
inline constexpr u16 QDB_ROW_NONE = 0xFFFF;
// Column indexes are u8 and the two top values are reserved, 255 here and 254 for the row number,
// so a real column can be at most 253.
inline constexpr u8 QDB_COLIDX_NONE = 255;
inline constexpr u8 QDB_COLIDX_ROWNUM = 0xFE;
// Sizes every per-table array in QDbQrySearch_t, so a table position in a search must stay below
// 10.
inline constexpr u32 QDB_MAX_SEARCH_TABLES = 10;
inline constexpr u32 QDB_DEFAULT_STACK_SIZE = 50;

// [SECTION] Pools
struct DbMemChunk_t {
  // The pool pushes new chunks at the front, so the chunk with a null link is the first one made.
  // _QDbMemPoolDeinit relies on that to tell its size from the others.
  DbMemChunk_t* next;
  void* pPad;
};

// Counts are 32-bit here: an index over a table of 65,531 rows or more needs
// an initial count above 0xFFFF, which a 16-bit field would wrap.
struct QDbMemPool_t {
  // Head of the freed objects. The link to the next one is kept in the first word of the object
  // itself, so freeing overwrites that word.
  void* freeList;
  DbMemChunk_t* allocList;
  // Next object in the newest chunk that has not been handed out yet; newMemCount says how many
  // such objects remain.
  u8* newMem;
  u32 dbMemID;
  // Bytes per object after rounding up, not the size of a heap chunk.
  u32 chunkSize;
  u32 newMemCount;
  u32 initialCount;
  // Objects in each chunk added after the first. Zero makes the pool fixed: once the first chunk
  // is used up and nothing has been freed, allocation fails.
  u32 chunkCount;
};

// [SECTION] Databases and tables
struct QDbTable_t;
struct QDbIndex_t;
struct QDbQuery_t;

struct QDbDatabase_t {
  QDbDatabase_t* pNextDb;
  QDbTable_t* pTables;
  u32 dbRef;
  u32 dbMemID;
  u8 uDbState;
  u8 uPad[3];
};

struct QDbTblTrigSet_t {
  void (*trigFunc)(u32 dbRef, u32 tableRef, u32 kind, QDbColLiteral_t* oldVals, QDbColLiteral_t* newVals);
};

struct QDbTable_t {
  QDbDatabase_t* pParentDb;
  QDbTable_t* pNextTable;
  QDbIndex_t* pIndexes;
  QDbColLiteral_t* pOldTriggerData;
  QDbColLiteral_t* pNewTriggerData;
  u8* pRowData;
  u8* pBlobData;
  u32 tableRef;
  u32 rowSize;
  // Bit offset of the delete flag from the start of a row, counted from the top bit of the first
  // byte like any other field offset.
  u32 delFlagOffset;
  s32 tableFlags;
  u32 uBlobSize;
  QDbTblTrigSet_t trigSets[4];
  u16 maxRowSave;
  u16 maxRows;
  u16 nextRow;
  u16 deleteCount;
  u16 rowDeleted;
  u8 colCount;
  QDbColDef_t ColDefList[1];  // colCount entries follow
};

// Bytes for a table record with its column definitions in one block. The count is raised to at
// least 1 so that a table without columns still covers the declared array element.
inline u32 _QDbTblRecordSize(u32 colCount) {
  return u32(offsetof(QDbTable_t, ColDefList) + sizeof(QDbColDef_t) * (colCount ? colCount : 1));
}
// Widens before multiplying, so a large table's offset is computed in size_t. It checks neither
// the row number nor pRowData; the caller must have done both.
inline u8* _QDbTblRow(const QDbTable_t* t, u32 row) { return t->pRowData + size_t(t->rowSize) * row; }
inline bool _QDbTblIsBlobTable(const QDbTable_t* t) {
  return (t->tableFlags & (QDB_TBLFLAG_BLOBPLAIN | QDB_TBLFLAG_BLOBHUFF)) != 0;
}
// Both type tests compare enum positions, so a new column type has to be placed inside or outside
// these ranges on purpose.
inline bool _QDbColIsBlob(QDbColTypeE t) { return t >= QDB_COLTYPE_FIRST_BLOB && t <= QDB_COLTYPE_LAST_BLOB; }
inline bool _QDbColIsPointer(QDbColTypeE t) { return t <= QDB_COLTYPE_LAST_POINTER; }

struct _QDbStackElem_t {
  u32 dbRef;
  u32 tableRef;
};

struct QDbHuffLeg_t {
  u8 uLeg;
  u8 uChar;
};
struct QDbHuffNode_t {
  QDbHuffLeg_t Leg[2];
};

// [SECTION] Indexes
struct QDbIndexColSort_t {
  QDbTable_t* pTable;
  u8 tblIdx;
  u8 colIdx;  // 0xFE: the row number
  u8 bSortAscend;
  u16 pad;
};

struct QDbIndexTree_t {
  struct QDbIndexNode_t* RootNode;
  char DuplicatesOk;
  u8 colCount;
  u16 pad;
  QDbIndexColSort_t colList[1];  // colCount entries follow
};

union QDbIndexData_u {
  void* Pointer;
  u32 Value;
};

struct QDbIndexNode_t {
  QDbIndexNode_t* link[2];  // 0: greater keys, 1: smaller keys
  QDbIndexNode_t* pParent;
  short color;  // 1 red, 0 black
  short Flags;
  QDbIndexData_u Data;
  QDbColData_u KeyData[1];  // one per key column
};

// A node is as long as its key: three key columns take the fixed part plus three QDbColData_u. The
// pool that supplies the nodes must be set up with this size, or writing the last key columns
// would run into the next node.
inline u32 _QDbIdxNodeSize(u32 cols) {
  return u32(offsetof(QDbIndexNode_t, KeyData) + sizeof(QDbColData_u) * (cols ? cols : 1));
}

// Separate bits, so one flags byte can hold both: 1 | 4 gives 5.
enum : u8 {
  QDB_IDXFLAG_POINTERKEYS = 1,
  QDB_IDXFLAG_FROMPOOL = 4,
};

struct QDbIndex_t {
  QDbTable_t* pTable;
  QDbIndex_t* pNextIndex;
  QDbExprNode_t* pExprTree;
  u32 ref;
  QDbMemPool_t nodeMem;
  u32 nodeCount;
  u8 flags;
  u8 qryCount;
  u8 changeFlag;
  u8 bIsTemp;
  QDbIndexTree_t idxTree;  // must stay last: key columns follow
};

// The open-ended key column list sits inside idxTree, which itself ends the index record, so the
// two offsets are added before the columns. Using sizeof here would count the first column and any
// tail padding twice over.
inline u32 _QDbIndexRecordSize(u32 cols) {
  return u32(offsetof(QDbIndex_t, idxTree) + offsetof(QDbIndexTree_t, colList) +
             sizeof(QDbIndexColSort_t) * (cols ? cols : 1));
}

// [SECTION] Queries and searches
struct QDbQrySearch_t {
  // Number of leading entries in use in the arrays that follow. They run in parallel: position i
  // in each of them describes the same table of the search.
  u32 tblCount;
  QDbExprNode_t* pFilter;
  QDbTable_t* pTables[QDB_MAX_SEARCH_TABLES];
  QDbExprNode_t* pExprs[QDB_MAX_SEARCH_TABLES];
  QDbIndex_t* pIndexes[QDB_MAX_SEARCH_TABLES];
  QDbExprNode_t* pSeekExpr[QDB_MAX_SEARCH_TABLES];
  QDbIndexNode_t* pIdxNodes[QDB_MAX_SEARCH_TABLES];
  u32 parentTables[QDB_MAX_SEARCH_TABLES];
  u16 rowNums[QDB_MAX_SEARCH_TABLES];
  QDbJoinTypeE joinType[QDB_MAX_SEARCH_TABLES];
};

struct QDbQryIdx_t {
  QDbQrySearch_t* searchData;
  u32 nodeCount;
  QDbMemPool_t nodeMem;
  QDbMemPool_t nodeData;
  u8 changeFlag;
  QDbIndexTree_t idxTree;  // must stay last
};

struct QDbQuery_t {
  QDbDatabase_t* pParentDb;
  QDbQuery_t* pNextQuery;
  void (*pTrigger)(u32 qryRef);
  u32 ref;
  union {
    // The three pointers share storage and carry no mark of their own, so qryType has to be
    // consulted before one of them is followed.
    QDbTable_t* pTable;
    QDbIndex_t* pIndex;
    QDbQryIdx_t* pQIndex;
  } obj;
  union {
    // Shares storage with the node pointer. Storing a row number replaces only two bytes of it, so
    // the pointer is no longer usable afterwards.
    u16 rowNum;
    QDbIndexNode_t* pIndexNode;
  } cur;
  QDbQryTypeE qryType;
};

struct QDbQryCallbackName_t {
  void (*func)(u32 qryRef);
  u32 name;
};

// [SECTION] Globals (q7db.cpp)
extern QDbDatabase_t* _qDbDatabaseList;
extern QDbQuery_t* _qDbQueries;
extern _QDbStackElem_t _qDbDefaultDbStack[QDB_DEFAULT_STACK_SIZE];
extern u32 _qDbDefaultDbStackUsed;
extern QDbMemPool_t _qDbGlobalExprPool;
extern QDbMemPool_t _qDbQryMem;
extern QDbMemPool_t _qDbQrySearchMem;
extern QDbMemPool_t _qDbIndexPool;
extern u32 _qDbGlobalMemoryHeapID;
extern QDbQryCallbackName_t _qDbQryCallbackNames[15];

// [SECTION] Functions by file
// q7db.cpp
QDbDatabase_t* _QDbFindDb(u32 dbRef);
u32 _QDbTblDefaultDbFind(u32 tableRef);
QDbErrorE _QDbTblFindDbTable(u32 dbRef, u32 tableRef, QDbDatabase_t** db, QDbTable_t** table);
u32 _QDbQryRefGet();
QDbQuery_t* _QDbQryFind(u32 qryRef);

// q7db_mem.cpp
QDbErrorE _QDbMemPoolInit(QDbMemPool_t* pool, u32 heapId, u32 objectSize, u32 initialCount, u32 growCount);
// The memory is not cleared, and a recycled object still begins with its old free-list link. Test
// the returned error and not the pointer, since a pool that may not grow fails without touching
// the output.
QDbErrorE __QDbMemPoolAlloc(QDbMemPool_t* pool, void** object);
void __QDbMemPoolFree(QDbMemPool_t* pool, void* object);
// Gives back all chunks at once, so every object still held from the pool becomes invalid, freed
// or not.
QDbErrorE _QDbMemPoolDeinit(QDbMemPool_t* pool);
QDbErrorE _QDbMemPoolReset(QDbMemPool_t* pool);

// q7db_bitdata.cpp
// One bit at a time: the reference the fast forms below must match, and the
// path for widths above 32.
void _QDbDataGetBitDataRef(const u8* row, u32 bitOffset, u32 bits, u32* out, u8 sign);
void _QDbDataSetBitDataRef(u8* row, u32 bitOffset, u32 bits, const u32* in);

// Big-endian window of the n (1..5) bytes a field touches; never reads past them.
inline u64 _QDbDataLoadWindow(const u8* p, u32 n) {
  u64 w = 0;
  for (u32 i = 0; i < n; ++i) w = (w << 8) | p[i];
  return w;
}

// Reads a field of up to 32 bits into one word and sign-extends it if asked. Whole bytes on a byte
// boundary take short paths; other positions go through a byte window. Wider fields go to the
// bit-by-bit version.
[[gnu::always_inline]] inline void _QDbDataGetBitData(const u8* row, u32 bitOffset, u32 bits, u32* out, u8 sign) {
  const u8* p = row + (bitOffset >> 3);
  u32 shift = bitOffset & 7;
  u32 v;
  if (shift == 0 && bits == 32) {
    *out = (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
    return;
  } else if (bits == 0) {
    *out = 0;
    // Leaving here for an empty field keeps the sign test below from shifting by bits - 1, which
    // would wrap.
    return;
  } else if (bits > 32) {
    _QDbDataGetBitDataRef(row, bitOffset, bits, out, sign);
    return;
  } else if (shift == 0 && bits == 16) {
    v = (u32(p[0]) << 8) | u32(p[1]);
  } else if (shift == 0 && bits == 8) {
    v = p[0];
  } else {
    // Bytes the field touches. Offset 5 with 6 bits gives (5 + 6 + 7) >> 3 = 2; the worst case,
    // shift 7 with 32 bits, gives 5, which is why the window is 64 bits wide.
    u32 n = (shift + bits + 7) >> 3;
    u64 w = _QDbDataLoadWindow(p, n);
    // Drops the bits after the field, then those before it. In the same example 16 - 5 - 6 = 5 low
    // bits go and the mask is 63. The mask is built in 64 bits because an unaligned 32-bit field
    // would otherwise shift a u32 by its full width.
    v = u32((w >> (n * 8 - shift - bits)) & ((u64(1) << bits) - 1));
  }
  // Copies the field's top bit into all higher bits: a 4-bit 0xC becomes 0xFFFFFFFC, or -4. A
  // 32-bit field is already complete, and shifting by 32 would be undefined.
  if (sign && bits < 32 && ((v >> (bits - 1)) & 1u)) v |= ~0u << bits;
  *out = v;
}

// Mirror of the read above, with the same split into cases. Bits of the value beyond the field
// width are dropped, so -4 written to 4 bits is stored as 0xC and comes back as -4 from a signed
// read.
[[gnu::always_inline]] inline void _QDbDataSetBitData(u8* row, u32 bitOffset, u32 bits, const u32* in) {
  u8* p = row + (bitOffset >> 3);
  u32 shift = bitOffset & 7;
  u32 v = *in;
  if (shift == 0 && bits == 32) {
    p[0] = u8(v >> 24);
    p[1] = u8(v >> 16);
    p[2] = u8(v >> 8);
    p[3] = u8(v);
    return;
  }
  if (bits == 0) return;
  if (bits > 32) {
    _QDbDataSetBitDataRef(row, bitOffset, bits, in);
    return;
  }
  if (shift == 0 && bits == 16) {
    p[0] = u8(v >> 8);
    p[1] = u8(v);
    return;
  }
  if (shift == 0 && bits == 8) {
    p[0] = u8(v);
    return;
  }
  u32 n = (shift + bits + 7) >> 3;
  // Bits in the last byte that belong to whatever follows the field. For offset 5 and 6 bits it is
  // 5, which puts the mask at 63 << 5 = 0x7E0.
  u32 low = n * 8 - shift - bits;
  u64 mask = ((u64(1) << bits) - 1) << low;
  // Neighbouring fields share the first and last byte, so their bits are loaded and merged back
  // in. Masking the shifted value keeps an oversized one from spilling into them.
  u64 w = (_QDbDataLoadWindow(p, n) & ~mask) | ((u64(v) << low) & mask);
  // Stores from the last byte to the first, because the low byte of the window belongs at the
  // highest address.
  for (u32 i = n; i-- > 0; w >>= 8) p[i] = u8(w);
}
void _QDbDataGetPtrData(const u8* row, u32 bitOffset, u32 bits, void* dest, u32 length);
void _QDbDataSetPtrData(u8* row, u32 bitOffset, u32 bits, const void* src, u32 length);
void _QDbBlobGetData(const QDbTable_t* table, const QDbColDef_t* col, const u8* row, char* dest);
void _QDbBlobHuffDecode(const QDbHuffNode_t* tree, const u8* code, u32 length, char* dest);
// Rows at or above nextRow were never used or were freed with the table's
// row block (a template emptied by its last delete): they read as deleted
// without touching row memory.
inline bool _QDbTblRowIsDeleted(const QDbTable_t* table, u32 row) {
  // These tests must come before the flag is read: row memory may be absent, and a row number past
  // the end has no bytes behind it.
  if (row >= table->nextRow || row >= table->maxRows || !table->pRowData) return true;
  // An offset of 10 means byte 1, and 7 - 2 = 5 brings its third bit from the top down to bit 0. A
  // set bit means deleted.
  u32 bit = table->delFlagOffset;
  return (_QDbTblRow(table, row)[bit >> 3] >> (7 - (bit & 7))) & 1u;
}

// q7db_table.cpp
QDbErrorE _QDbTblCreate(QDbDatabase_t* db, u32 tableRef, QDbColDef_t* defs, u16 maxRows, u8 networkable);
void _QDbTblFillColHeader(QDbTable_t* table, const QDbColDef_t* defs);
QDbTable_t* _QDbTblFindTable(QDbDatabase_t* db, u32 tableRef);
u8 _QDbTblResolveColRef(const QDbTable_t* table, u32 colRef);
QDbErrorE _QDbTblDestroy(QDbTable_t* table);
QDbErrorE _QDbTblInsertRow(QDbTable_t* table, QDbColLiteral_t* values, QDbReturn_t* ret);
void _QDbTblDeleteSingleRow(QDbTable_t* table, u16 row);
QDbErrorE _QDbTblRowGrow(QDbTable_t* table, u16 newMax);
QDbErrorE _QDbTblRowTruncate(QDbTable_t* table);
QDbErrorE _QDbTblRowCopyTrig(QDbTable_t* source, QDbTable_t* dest, QDbReturn_t* ret);
void _QDbTblGetFullRow(const QDbTable_t* table, u16 row, QDbColLiteral_t* literals);
QDbErrorE _QDbTblRowAlloc(QDbTable_t* table, u16* row, bool* fromFreeList);
void _QDbTblRowGiveBack(QDbTable_t* table, u16 row, bool fromFreeList);
// Writes one literal value into a row by the column's rule (texts of the
// strings area are not written).
void _QDbTblWriteValue(const QDbColDef_t* col, u8* row, const QDbColData_u* value);

// q7db_index.cpp
QDbErrorE _QDbIndexCreate(QDbTable_t* table, u32 ref, const QDbColSort_t* cols, const QDbExprNode_t* filter,
                          u8 unique);
QDbErrorE _QDbIndexDestroy(QDbIndex_t* index);
void _QDbIndexZap(QDbIndex_t* index);
QDbErrorE _QDbIndexRowAdd(QDbIndex_t* index, u16 row);
QDbErrorE _QDbIndexRowDelete(QDbIndex_t* index, u16 row);
QDbIndexNode_t* _QDbIndexRowFindNode(QDbIndex_t* index, u16 row);
QDbErrorE _QDbIndexRowUpdated(QDbIndex_t* index, QDbIndexNode_t* node, u16 row);
int _QDbIdxCompare(const QDbIndexTree_t* tree, const QDbColData_u* a, const QDbColData_u* b, u8 columns);
void _QDbIdxCreateKey(const QDbIndexTree_t* tree, u16 row, QDbIndexNode_t* node);
QDbErrorE _QDbIdxTreeInsert(QDbIndexTree_t* tree, QDbIndexNode_t* node, QDbIndexNode_t* start);
QDbIndexNode_t* _QDbIdxTreeDelete(QDbIndexTree_t* tree, QDbIndexNode_t* node);
void _QDbIdxTreeInsertFixup(QDbIndexTree_t* tree, QDbIndexNode_t* node);
void _QDbIdxTreeRotate(QDbIndexTree_t* tree, QDbIndexNode_t* node, u8 direction);
QDbIndexNode_t* _QDbIdxTreeMoveRight(const QDbIndexTree_t* tree, QDbIndexNode_t* node);
QDbIndexNode_t* _QDbIdxTreeMoveLeft(const QDbIndexTree_t* tree, QDbIndexNode_t* node);
QDbIndexNode_t* _QDbIdxSeek(const QDbIndexTree_t* tree, const QDbColData_u* key, QDbExprOpE relation);
QDbIndexNode_t* _QDbIdxSeekClosest(const QDbIndexTree_t* tree, const QDbColData_u* key);
// Adds a row to every index of its table; on failure removes it from all.
QDbErrorE _QDbTblIndexesAddRow(QDbTable_t* table, u16 row);

// q7db_expr.cpp
QDbErrorE _QDbExprPrepare(const QDbExprNode_t* raw, QDbExprNode_t** prepared, QDbTable_t** tables, u32 tableCount,
                          u8 fromImage);
void _QDbExprTest(const QDbExprNode_t* prepared, QDbExprValue_t* result, QDbTable_t** tables, const u16* rows);
QDbErrorE _QDbExprCopy(const QDbExprNode_t* prepared, QDbExprNode_t** copy);
void _QDbExprFree(const QDbExprNode_t* prepared);
u8 _QDbExprFindTableCol(const QDbExprNode_t* tree, QDbTableColRefT tableCol);
using QDbOpFuncT = void (*)(const QDbExprValue_t* l, const QDbExprValue_t* r, QDbExprValue_t* result);
extern const QDbOpFuncT _qDbExprGrid[28][5];

// q7db_iocrc.cpp
u32 _QDbIOCRC32(const void* buffer, u32 length, u32 previous);

// Image reading and writing (the image format's files).
QDbErrorE _QDbIOSaveDatabase(QDbDatabase_t* db, void* location, const QDbIOCallback_t* io);
QDbErrorE _QDbIOLoadDatabase(QDbDatabase_t* db, const u32* tableRefs, void* location, QDbLoadTypeE kind,
                             const QDbIOCallback_t* io);

// q7db_query_hooks.cpp: the query engine's side that the engine calls.
QDbErrorE _QDbQryPrepSearch(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbQrySearch_t* search);
void _QDbQryPrepFree(QDbQrySearch_t* search);
QDbErrorE _QDbQryPrepSimple(QDbQrySearch_t* search, QDbColSort_t* sort, u8 bCreateTemp);
QDbErrorE _QDbQryPrepComplex(QDbQrySearch_t* search);
QDbErrorE _QDbQrySyncStart(QDbQrySearch_t* search, u32 tblNum);
QDbErrorE _QDbQrySyncSkip(QDbQrySearch_t* search, u32 tblNum);
QDbErrorE _QDbQryPrepColLits(QDbQrySearch_t* search, QDbColLiteral_t* lits);
void _QDbQryFillToColLits(QDbQrySearch_t* search, QDbColLiteral_t* lits);
QDbErrorE _QDbQryCreate(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbColSort_t* sort,
                        u32 qryRef, QDbReturn_t* ret);
QDbErrorE _QDbQryDestroy(QDbQuery_t* query);
QDbErrorE _QDbQryRetrieve(QDbQuery_t* query, QDbSeekE seek, int offset, QDbColLiteral_t* lits);
QDbErrorE _QDbQryDeleteRow(u32 dbRef, QDbQrySearch_t* search, QDbReturn_t* ret);
QDbErrorE _QDbQrySetRow(u32 dbRef, QDbQrySearch_t* search, QDbColLiteral_t* lits, u8 bSingleRow, QDbReturn_t* ret);
QDbErrorE _QDbQryRowCopyTrig(u32 dbRef, QDbQrySearch_t* search, QDbColLiteral_t* sources, QDbTable_t* dest,
                             QDbReturn_t* ret);
QDbErrorE _QDbQryColStats(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbTableColRefT column,
                          QDbColStats_t* stats, QDbReturn_t* ret);
QDbErrorE _QDbQryCreateTbl(QDbDatabase_t* db, u32 tableRef, QDbQuery_t* query, const QDbTableColRefT* columns,
                           QDbReturn_t* ret);
void _QDbQryQueryDeleteFix(QDbTable_t* table, u16 row);
void _QDbQryQIdxRowDelete(QDbTable_t* table, u16 row);
void _QDbQryQueryDeleteFixEx(QDbIndex_t* index, QDbIndexNode_t* oldNode, QDbIndexNode_t* newNode);
u8 _QDbQryCheckQIdxUsage(QDbTable_t* table, u32 colIdx, QDbQryIdx_t* qidx);
QDbErrorE _QDbQryRebuildQIdx(QDbQryIdx_t* qidx, QDbIndexNode_t** current);
void _QDbQryFreeQIdx(QDbQryIdx_t* qidx);
void _QDbQryClearModFlags();
void _QDbQryCallTriggers();
