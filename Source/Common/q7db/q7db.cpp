// Database engine: lifecycle, the database list, the default-database stack,
// the public operation catalogue and the data-equivalence CRC.
//
// [SECTION] Globals            [SECTION] Lifecycle and databases
// [SECTION] Default database   [SECTION] Tables
// [SECTION] Queries            [SECTION] Equivalence CRC
#include <algorithm>
#include <cstring>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_local.h"
#include "platform/byteorder.h"

// [SECTION] Globals
QDbDatabase_t* _qDbDatabaseList = nullptr;
QDbQuery_t* _qDbQueries = nullptr;
// Each push adds an entry with tableRef 0 that names a default database, then any per-table
// entries on top of it.
_QDbStackElem_t _qDbDefaultDbStack[QDB_DEFAULT_STACK_SIZE];
// Doubles as the engine's up flag: 0xFFFFFFFF means not initialised, any other value is the number
// of stack slots in use.
u32 _qDbDefaultDbStackUsed = 0xFFFFFFFFu;
QDbMemPool_t _qDbGlobalExprPool;
QDbMemPool_t _qDbQryMem;
QDbMemPool_t _qDbQrySearchMem;
QDbMemPool_t _qDbIndexPool;
u32 _qDbGlobalMemoryHeapID = 0;
QDbQryCallbackName_t _qDbQryCallbackNames[15];

// These start as the C library functions; QDbInit replaces each one for which the caller supplies
// a callback.
size_t (*QDbStrlen)(const char*) = std::strlen;
int (*QDbStrncmp)(const char*, const char*, size_t) = std::strncmp;
char* (*QDbStrcpy)(char*, const char*) = std::strcpy;
char* (*QDbStrncpy)(char*, const char*, size_t) = std::strncpy;

namespace {
bool EngineUp() { return _qDbDefaultDbStackUsed != 0xFFFFFFFFu; }

// Lets an early exit fill the caller's result and return the code in one statement; ret may be
// null.
QDbErrorE Store(QDbReturn_t* ret, QDbErrorE err) {
  if (ret) {
    ret->rowsAffected = 0;
    ret->eError = err;
  }
  return err;
}

void FreeAllPools() {
  _QDbMemPoolDeinit(&_qDbQryMem);
  _QDbMemPoolDeinit(&_qDbGlobalExprPool);
  _QDbMemPoolDeinit(&_qDbIndexPool);
  _QDbMemPoolDeinit(&_qDbQrySearchMem);
}
}  // namespace

// [SECTION] Lifecycle and databases
void QDbSetDefaultInitParms(QDbInitParms_t* p) {
  if (!p) return;
  p->uMaxMem = 0;
  p->uExprNodeCount = 100;
  p->uExprNodeExpandCount = 20;
  p->uQueryCount = 10;
  p->uQueryExpandCount = 10;
  p->uQrySearchCount = 5;
  p->uQrySearchExpandCount = 5;
  p->uIndexCount = 100;
  p->uIndexExpandCount = 20;
  p->pStringCallback = nullptr;
}

// Sets up the global heap, then the pools that draw on it, then the string functions. Null parms
// means the defaults. If the heap or a pool fails, the stack count goes back to 0xFFFFFFFF so that
// EngineUp reports false.
QDbErrorE QDbInit(const QDbInitParms_t* parms) {
  QDbInitParms_t defaults;
  QDbSetDefaultInitParms(&defaults);
  if (!parms) parms = &defaults;
  for (auto& c : _qDbQryCallbackNames) c = {};
  _qDbDatabaseList = nullptr;
  _qDbQueries = nullptr;
  _qDbDefaultDbStackUsed = 0;

  QDbErrorE err = QDbExtMemInit(0xFFFFFFFFu, parms->uMaxMem, &_qDbGlobalMemoryHeapID);
  if (err != QDB_ERROR_NONE) {
    _qDbDefaultDbStackUsed = 0xFFFFFFFFu;
    return err;
  }
  // All four are cleared before any is set up, because a failure part-way runs FreeAllPools over
  // every one, including those not yet reached.
  _qDbGlobalExprPool = {};
  _qDbQryMem = {};
  _qDbQrySearchMem = {};
  _qDbIndexPool = {};
  // Only the low 16 bits of each count are taken.
  struct {
    QDbMemPool_t* pool;
    u32 size, count, grow;
  } pools[] = {
      {&_qDbGlobalExprPool, sizeof(QDbExprNode_t), parms->uExprNodeCount, parms->uExprNodeExpandCount},
      {&_qDbQryMem, sizeof(QDbQuery_t), parms->uQueryCount, parms->uQueryExpandCount},
      {&_qDbQrySearchMem, sizeof(QDbQrySearch_t), parms->uQrySearchCount, parms->uQrySearchExpandCount},
      {&_qDbIndexPool, _QDbIndexRecordSize(2), parms->uIndexCount, parms->uIndexExpandCount},
  };
  for (auto& p : pools) {
    // The casts drop the high bits: a count of 65636 asks the pool for 100.
    err = _QDbMemPoolInit(p.pool, _qDbGlobalMemoryHeapID, p.size, u16(p.count), u16(p.grow));
    if (err != QDB_ERROR_NONE) {
      FreeAllPools();
      QDbExtMemShutdown(_qDbGlobalMemoryHeapID);
      _qDbDefaultDbStackUsed = 0xFFFFFFFFu;
      break;
    }
  }
  const QDbStringCallback_t* cb = parms->pStringCallback;
  QDbStrlen = cb && cb->Strlen ? cb->Strlen : std::strlen;
  QDbStrncmp = cb && cb->Strncmp ? cb->Strncmp : std::strncmp;
  QDbStrcpy = cb && cb->Strcpy ? cb->Strcpy : std::strcpy;
  QDbStrncpy = cb && cb->Strncpy ? cb->Strncpy : std::strncpy;
  return err;
}

// Databases go first, while the pools and the global heap still exist. Does nothing when the
// engine is down.
void QDbShutdown() {
  if (!EngineUp()) return;
  while (_qDbDatabaseList) {
    // A successful destroy unlinks the head. After a failure the head stays, so looping on would
    // never end.
    if (QDbDestroy(_qDbDatabaseList->dbRef) != QDB_ERROR_NONE) break;
  }
  FreeAllPools();
  QDbExtMemShutdown(_qDbGlobalMemoryHeapID);
  _qDbDatabaseList = nullptr;
  _qDbQueries = nullptr;
  _qDbDefaultDbStackUsed = 0xFFFFFFFFu;
}

void QDbSetStringCmpFunc(int (*cmp)(const char*, const char*, size_t)) { QDbStrncmp = cmp ? cmp : std::strncmp; }

QDbDatabase_t* _QDbFindDb(u32 dbRef) {
  for (QDbDatabase_t* d = _qDbDatabaseList; d; d = d->pNextDb)
    if (d->dbRef == dbRef) return d;
  return nullptr;
}

// The record lives in the database's own heap and keeps that heap's id, which QDbDestroy needs to
// release both. A dbRef already in use is refused.
QDbErrorE QDbCreate(u32 dbRef, u32 maxMemory) {
  if (_QDbFindDb(dbRef)) return QDB_ERROR_DBEXISTS;
  u32 heap = 0;
  QDbErrorE err = QDbExtMemInit(dbRef, maxMemory, &heap);
  if (err != QDB_ERROR_NONE) return err;
  void* mem = nullptr;
  err = QDbExtMemAlloc(heap, sizeof(QDbDatabase_t), &mem);
  if (err != QDB_ERROR_NONE) return err;
  auto* db = static_cast<QDbDatabase_t*>(mem);
  std::memset(db, 0, sizeof *db);
  db->dbRef = dbRef;
  db->dbMemID = heap;
  // Walks the address of each next pointer, so an empty list needs no special case; a new database
  // joins the tail.
  QDbDatabase_t** link = &_qDbDatabaseList;
  while (*link) link = &(*link)->pNextDb;
  *link = db;
  return QDB_ERROR_NONE;
}

QDbErrorE QDbDestroy(u32 dbRef) {
  QDbDatabase_t* db = _QDbFindDb(dbRef);
  if (!db) return QDB_ERROR_DBNOTEXISTS;
  // Queries point at their database, so they go before its tables and record. The next pointer is
  // read first because q must not be used once destroyed.
  for (QDbQuery_t* q = _qDbQueries; q;) {
    QDbQuery_t* next = q->pNextQuery;
    if (q->pParentDb == db) _QDbQryDestroy(q);
    q = next;
  }
  while (db->pTables) {
    // Each success must take the table off db->pTables or the loop would not end. On failure the
    // database stays in the list, with its queries already gone.
    QDbErrorE err = _QDbTblDestroy(db->pTables);
    if (err != QDB_ERROR_NONE) return err;
  }
  for (QDbDatabase_t** link = &_qDbDatabaseList; *link; link = &(*link)->pNextDb) {
    if (*link == db) {
      *link = db->pNextDb;
      break;
    }
  }
  // The id is copied out because db itself is freed from this heap on the next line.
  u32 heap = db->dbMemID;
  QDbExtMemFree(heap, db, sizeof *db);
  QDbExtMemShutdown(heap);
  return QDB_ERROR_NONE;
}

// Takes dbRef as given: 0 is not replaced by the default database, as QDbTblLoadMulti does. The
// null argument stands where that function passes its table list. uDbState is reset whether or not
// the load worked.
QDbErrorE QDbLoad(u32 dbRef, void* location, QDbLoadTypeE kind, const QDbIOCallback_t* io) {
  QDbDatabase_t* db = _QDbFindDb(dbRef);
  if (!db) return QDB_ERROR_DBNOTEXISTS;
  QDbErrorE err = _QDbIOLoadDatabase(db, nullptr, location, kind, io);
  db->uDbState = 0;
  return err;
}

QDbErrorE QDbTblLoadMulti(u32 dbRef, const u32* tableRefs, void* location, QDbLoadTypeE kind,
                          const QDbIOCallback_t* io) {
  if (dbRef == 0) dbRef = QDbTblDefaultDbGet();
  QDbDatabase_t* db = _QDbFindDb(dbRef);
  if (!db) return QDB_ERROR_DBNOTEXISTS;
  QDbErrorE err = _QDbIOLoadDatabase(db, tableRefs, location, kind, io);
  db->uDbState = 0;
  return err;
}

QDbErrorE QDbSave(u32 dbRef, void* location, const QDbIOCallback_t* io) {
  QDbDatabase_t* db = _QDbFindDb(dbRef);
  if (!db) return QDB_ERROR_DBNOTEXISTS;
  QDbErrorE err = _QDbIOSaveDatabase(db, location, io);
  db->uDbState = 0;
  return err;
}

// [SECTION] Default database
QDbErrorE QDbTblDefaultDbPush(u32 dbRef, u32* tableRefs, u32* dbRefs) {
  if (!_QDbFindDb(dbRef)) return QDB_ERROR_DBNOTEXISTS;
  if (!EngineUp() || _qDbDefaultDbStackUsed >= QDB_DEFAULT_STACK_SIZE) return QDB_ERROR_NOMEM;
  // Pushing database 7 with tables 3 and 4 in databases 8 and 9 adds {7,0}, {8,3}, {9,4}. A
  // tableRef of 0 marks the database entry, so the table list must not contain 0, or
  // QDbTblDefaultDbPop would stop there.
  _qDbDefaultDbStack[_qDbDefaultDbStackUsed++] = {dbRef, 0};
  if (!tableRefs || !dbRefs || tableRefs[0] == QDB_REF_END || dbRefs[0] == QDB_REF_END) return QDB_ERROR_NONE;
  u32 slot = _qDbDefaultDbStackUsed;
  for (u32 i = 0; tableRefs[i] != QDB_REF_END && dbRefs[i] != QDB_REF_END; ++i) {
    // Slot 48 is the last that a table entry can take. Entries written here count only once slot
    // is stored below, so running out of room adds none of them.
    if (slot > 48) return QDB_ERROR_NOMEM;
    _qDbDefaultDbStack[slot++] = {dbRefs[i], tableRefs[i]};
  }
  _qDbDefaultDbStackUsed = slot;
  return QDB_ERROR_NONE;
}

// Drops the last push with its table entries; QDB_ERROR_UNEXPECTED when the
// stack is empty.
QDbErrorE QDbTblDefaultDbPop() {
  if (!EngineUp() || _qDbDefaultDbStackUsed == 0) return QDB_ERROR_UNEXPECTED;
  // Peels off the per-table entries down to the one with tableRef 0, which the final decrement
  // removes: {7,0}, {8,3}, {9,4} goes from 3 used slots to 1, then to 0. The test against 1 leaves
  // a slot for that decrement, so the count cannot wrap.
  while (_qDbDefaultDbStackUsed > 1 && _qDbDefaultDbStack[_qDbDefaultDbStackUsed - 1].tableRef != 0)
    --_qDbDefaultDbStackUsed;
  --_qDbDefaultDbStackUsed;
  return QDB_ERROR_NONE;
}

// Gives the topmost database entry, passing over per-table ones; 0 when the engine is down or
// nothing is pushed.
u32 QDbTblDefaultDbGet() {
  if (!EngineUp()) return 0;
  for (u32 i = _qDbDefaultDbStackUsed; i-- > 0;)
    if (_qDbDefaultDbStack[i].tableRef == 0) return _qDbDefaultDbStack[i].dbRef;
  return 0;
}

// Searches from the top for an entry naming this table, which beats the plain default databases,
// even newer ones. After pushing 7 with table 3 in database 8, and then 9 alone, table 3 gives 8
// and table 5 gives 9.
u32 _QDbTblDefaultDbFind(u32 tableRef) {
  if (!EngineUp()) return 0;
  u32 generic = 0;
  bool haveGeneric = false;
  for (u32 i = _qDbDefaultDbStackUsed; i-- > 0;) {
    const _QDbStackElem_t& e = _qDbDefaultDbStack[i];
    if (e.tableRef == 0 && !haveGeneric) {
      generic = e.dbRef;
      haveGeneric = true;
    }
    if (e.tableRef == tableRef) return e.dbRef ? e.dbRef : generic;
  }
  return generic;
}

// With dbRef 0 the database depends on the table asked for. Both outputs are optional; on a
// missing table db is still filled in, while table is null after any failure.
QDbErrorE _QDbTblFindDbTable(u32 dbRef, u32 tableRef, QDbDatabase_t** db, QDbTable_t** table) {
  if (dbRef == 0) dbRef = _QDbTblDefaultDbFind(tableRef);
  QDbDatabase_t* d = _QDbFindDb(dbRef);
  if (db) *db = d;
  if (table) *table = nullptr;
  if (!d) return QDB_ERROR_DBNOTEXISTS;
  QDbTable_t* t = _QDbTblFindTable(d, tableRef);
  if (!t) return QDB_ERROR_TABLENOTEXISTS;
  if (table) *table = t;
  return QDB_ERROR_NONE;
}

// [SECTION] Tables
QDbErrorE QDbTblExists(u32 dbRef, u32 tableRef) { return _QDbTblFindDbTable(dbRef, tableRef, nullptr, nullptr); }

QDbErrorE QDbTblDestroy(u32 dbRef, u32 tableRef) {
  QDbTable_t* t = nullptr;
  QDbErrorE err = _QDbTblFindDbTable(dbRef, tableRef, nullptr, &t);
  if (err != QDB_ERROR_NONE) return err;
  return _QDbTblDestroy(t);
}

// On entry maxItems is the room in tableRefs, on return the number of tables, which may be larger.
// With five tables and room for two, two refs are written and 5 comes back. A null tableRefs just
// counts.
QDbErrorE QDbTblEnum(u32 dbRef, u32* tableRefs, u32* maxItems) {
  if (!maxItems) return QDB_ERROR_BADARGUMENT;
  if (dbRef == 0) dbRef = QDbTblDefaultDbGet();
  QDbDatabase_t* db = _QDbFindDb(dbRef);
  if (!db) return QDB_ERROR_DBNOTEXISTS;
  u32 count = 0;
  for (QDbTable_t* t = db->pTables; t; t = t->pNextTable, ++count) {
    if (tableRefs && *maxItems > 0) {
      *tableRefs++ = t->tableRef;
      --*maxItems;
    }
  }
  *maxItems = count;
  return QDB_ERROR_NONE;
}

// Uses maxItems the same way as QDbTblEnum: room on entry, total column count on return.
QDbErrorE QDbTblColEnum(u32 dbRef, u32 tableRef, QDbColDef_t* defs, u32* maxItems) {
  if (!maxItems) return QDB_ERROR_BADARGUMENT;
  QDbTable_t* t = nullptr;
  QDbErrorE err = _QDbTblFindDbTable(dbRef, tableRef, nullptr, &t);
  if (err != QDB_ERROR_NONE) return err;
  for (u32 i = 0; i < t->colCount; ++i) {
    if (defs && *maxItems > 0) {
      const QDbColDef_t& c = t->ColDefList[i];
      // Callers see the blob column types as plain strings, and the internal offset is masked with
      // 0xFFFFFFFF.
      defs->eType = _QDbColIsBlob(c.eType) ? QDB_COLTYPE_STRING : c.eType;
      defs->_offset = 0xFFFFFFFFu;
      defs->ref = c.ref;
      defs->size = c.size;
      ++defs;
      --*maxItems;
    }
  }
  *maxItems = t->colCount;
  return QDB_ERROR_NONE;
}

QDbErrorE QDbTblInfoGetMaxRows(u32 dbRef, u32 tableRef, u16* maxRows) {
  QDbTable_t* t = nullptr;
  QDbErrorE err = _QDbTblFindDbTable(dbRef, tableRef, nullptr, &t);
  if (err != QDB_ERROR_NONE) return err;
  if (!maxRows) return QDB_ERROR_BADARGUMENT;
  *maxRows = t->maxRows;
  return QDB_ERROR_NONE;
}

QDbErrorE QDbTblInfoGetPersistent(u32 dbRef, u32 tableRef, u8* persistent) {
  QDbTable_t* t = nullptr;
  QDbErrorE err = _QDbTblFindDbTable(dbRef, tableRef, nullptr, &t);
  if (err != QDB_ERROR_NONE) return err;
  if (!persistent) return QDB_ERROR_BADARGUMENT;
  *persistent = (t->tableFlags & QDB_TBLFLAG_PERSISTENT) ? 1 : 0;
  return QDB_ERROR_NONE;
}

// Only the value 1 sets the flag; anything else, 2 included, clears it. Tables without it are left
// out of QDbInfoGetDataEquivalenceCRC.
QDbErrorE QDbTblInfoSetPersistent(u32 dbRef, u32 tableRef, u8 persistent) {
  QDbTable_t* t = nullptr;
  QDbErrorE err = _QDbTblFindDbTable(dbRef, tableRef, nullptr, &t);
  if (err != QDB_ERROR_NONE) return err;
  if (persistent == 1) t->tableFlags |= QDB_TBLFLAG_PERSISTENT;
  else t->tableFlags &= ~QDB_TBLFLAG_PERSISTENT;
  return QDB_ERROR_NONE;
}

namespace {
// A search record from the engine's pool, prepared over a join list.
QDbErrorE TakeSearch(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbQrySearch_t** out) {
  void* mem = nullptr;
  QDbErrorE err = __QDbMemPoolAlloc(&_qDbQrySearchMem, &mem);
  if (err != QDB_ERROR_NONE) return err;
  auto* s = static_cast<QDbQrySearch_t*>(mem);
  std::memset(s, 0, sizeof *s);
  err = _QDbQryPrepSearch(dbRef, joins, filter, s);
  // The record goes straight back to the pool here, so a caller owes GiveSearch only after
  // success.
  if (err != QDB_ERROR_NONE) {
    __QDbMemPoolFree(&_qDbQrySearchMem, s);
    return err;
  }
  *out = s;
  return QDB_ERROR_NONE;
}

// Undoes TakeSearch. What the preparation attached is released first, while the record can still
// be read.
void GiveSearch(QDbQrySearch_t* s) {
  _QDbQryPrepFree(s);
  __QDbMemPoolFree(&_qDbQrySearchMem, s);
}

QDbErrorE PlanSearch(QDbQrySearch_t* s) {
  return s->tblCount == 1 ? _QDbQryPrepSimple(s, nullptr, 0) : _QDbQryPrepComplex(s);
}

// Tests the rows that s currently stands on. No filter accepts every row; otherwise a non-zero
// first word of the result means true.
bool FilterTrue(QDbQrySearch_t* s) {
  if (!s->pFilter) return true;
  QDbExprValue_t v{};
  _QDbExprTest(s->pFilter, &v, s->pTables, s->rowNums);
  return v.d.w[0] != 0;
}
}  // namespace

QDbErrorE QDbTblGetCount(u32 dbRef, u32 tableRef, const QDbExprNode_t* filter, u16* count) {
  QDbDatabase_t* db = nullptr;
  QDbTable_t* t = nullptr;
  QDbErrorE err = _QDbTblFindDbTable(dbRef, tableRef, &db, &t);
  if (err != QDB_ERROR_NONE) return err;
  if (!count) return QDB_ERROR_BADARGUMENT;
  // nextRow still includes deleted rows, so they are taken off: nextRow 10 with 3 deleted gives 7.
  if (!filter) {
    *count = u16(t->nextRow - t->deleteCount);
    return QDB_ERROR_NONE;
  }
  QDbJoinExpr_t joins[2] = {{tableRef, QDB_JOINTYPE_INVALID, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr}};
  QDbQrySearch_t* s = nullptr;
  // Passes the database found above, not the argument, which may be 0.
  err = TakeSearch(db->dbRef, joins, filter, &s);
  if (err != QDB_ERROR_NONE) return err;
  err = _QDbQryPrepSimple(s, nullptr, 0);
  u16 n = 0;
  if (err == QDB_ERROR_NONE) {
    for (err = _QDbQrySyncStart(s, 0); err == QDB_ERROR_NONE; err = _QDbQrySyncSkip(s, s->tblCount - 1))
      if (FilterTrue(s)) ++n;
    // Running out of rows is how the scan normally ends, so it becomes success. After any other
    // error count is left untouched.
    if (err == QDB_ERROR_NOROWRESOLVE) err = QDB_ERROR_NONE;
  }
  GiveSearch(s);
  if (err == QDB_ERROR_NONE) *count = n;
  return err;
}

// A net callback is accepted only together with ret. Column refs are resolved first and the index
// is written into the caller's own literals, so an unknown column is refused before a row is
// added.
QDbErrorE QDbInsertRow(u32 dbRef, u32 tableRef, QDbColLiteral_t* values, QDbReturn_t* ret, QDbNetCallbackT net) {
  if (!ret && net) return QDB_ERROR_BADARGUMENT;
  QDbReturn_t local{};
  if (!ret) ret = &local;
  QDbTable_t* t = nullptr;
  QDbErrorE err = _QDbTblFindDbTable(dbRef, tableRef, nullptr, &t);
  if (err != QDB_ERROR_NONE) return Store(ret, err);
  for (QDbColLiteral_t* lit = values; lit && lit->colRef != QDB_REF_END; ++lit) {
    u8 idx = _QDbTblResolveColRef(t, lit->colRef);
    if (idx == QDB_COLIDX_NONE) return Store(ret, QDB_ERROR_COLNOTEXISTS);
    lit->_colIdx = idx;
  }
  return _QDbTblInsertRow(t, values, ret);
}

QDbErrorE QDbTblRowCopyTrig(u32 srcDb, u32 srcTbl, u32 destDb, u32 destTbl, QDbReturn_t* ret, QDbNetCallbackT) {
  QDbTable_t* src = nullptr;
  QDbTable_t* dst = nullptr;
  QDbErrorE err = _QDbTblFindDbTable(srcDb, srcTbl, nullptr, &src);
  if (err == QDB_ERROR_NONE) err = _QDbTblFindDbTable(destDb, destTbl, nullptr, &dst);
  if (err != QDB_ERROR_NONE) return Store(ret, err);
  return _QDbTblRowCopyTrig(src, dst, ret);
}

// A taken indexRef or an unknown column is refused before anything is created. Resolved column
// indexes are written into the caller's cols array.
QDbErrorE QDbIdxCreate(u32 dbRef, u32 tableRef, u32 indexRef, QDbColSort_t* cols, const QDbExprNode_t* filter,
                       u8 unique) {
  if (indexRef == 0 || !cols) return QDB_ERROR_BADARGUMENT;
  QDbTable_t* t = nullptr;
  QDbErrorE err = _QDbTblFindDbTable(dbRef, tableRef, nullptr, &t);
  if (err != QDB_ERROR_NONE) return err;
  for (QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex)
    if (ix->ref == indexRef) return QDB_ERROR_INDEXEXISTS;
  for (QDbColSort_t* c = cols; c->colRef != QDB_REF_END; ++c) {
    u8 idx = _QDbTblResolveColRef(t, c->colRef);
    if (idx == QDB_COLIDX_NONE) return QDB_ERROR_COLNOTEXISTS;
    c->_colIdx = idx;
  }
  return _QDbIndexCreate(t, indexRef, cols, filter, unique);
}

// [SECTION] Queries
u32 _QDbQryRefGet() {
  // Finds the lowest free ref from 1 to 255, or 0 when all are taken. The list is not sorted by
  // ref, so each clash restarts the walk: with refs 2 and 1 in the list, 1 clashes, then 2, and 3
  // is returned. The candidate only rises, so the walk ends.
  u32 candidate = 1;
  for (QDbQuery_t* q = _qDbQueries; q;) {
    if (q->ref == candidate) {
      if (candidate == 255) return 0;
      ++candidate;
      q = _qDbQueries;
      continue;
    }
    q = q->pNextQuery;
  }
  return candidate;
}

QDbQuery_t* _QDbQryFind(u32 qryRef) {
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery)
    if (q->ref == qryRef) return q;
  return nullptr;
}

QDbErrorE _QDbQrySelect(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbColSort_t* sort,
                        u32* qryRef, QDbReturn_t* ret) {
  if (!qryRef) return QDB_ERROR_BADARGUMENT;
  u32 ref = _QDbQryRefGet();
  if (ref == 0) {
    *qryRef = 0;
    return Store(ret, QDB_ERROR_QUERYNOTEXISTS);
  }
  QDbReturn_t local{};
  if (!ret) ret = &local;
  // A query that matches no rows still hands back its ref along with QDB_ERROR_NOROWRESOLVE; other
  // errors give ref 0.
  QDbErrorE err = _QDbQryCreate(dbRef, joins, filter, sort, ref, ret);
  *qryRef = (err == QDB_ERROR_NONE || err == QDB_ERROR_NOROWRESOLVE) ? ref : 0;
  return err;
}

QDbErrorE QDbQryDestroy(u32 qryRef) {
  // Ref 0 is what a failed _QDbQrySelect hands back, so destroying it is accepted and does
  // nothing.
  if (qryRef == 0) return QDB_ERROR_NONE;
  QDbQuery_t* q = _QDbQryFind(qryRef);
  if (!q) return QDB_ERROR_QUERYNOTEXISTS;
  return _QDbQryDestroy(q);
}

QDbErrorE QDbQryRetrieve(u32 qryRef, QDbSeekE seek, int offset, QDbColLiteral_t* lits) {
  QDbQuery_t* q = _QDbQryFind(qryRef);
  if (!q) return QDB_ERROR_QUERYNOTEXISTS;
  return _QDbQryRetrieve(q, seek, offset, lits);
}

// Steps through the joined rows until one passes the filter and copies that one into lits. With
// null lits it only tells whether such a row exists. If none does, the error that ended the scan
// is returned, not turned into success as in QDbTblGetCount.
QDbErrorE QDbQryGetSingleRow(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbColLiteral_t* lits) {
  QDbQrySearch_t* s = nullptr;
  QDbErrorE err = TakeSearch(dbRef, joins, filter, &s);
  if (err != QDB_ERROR_NONE) return err;
  err = PlanSearch(s);
  if (err == QDB_ERROR_NONE) err = _QDbQrySyncStart(s, 0);
  while (err == QDB_ERROR_NONE && !FilterTrue(s)) err = _QDbQrySyncSkip(s, s->tblCount - 1);
  if (err == QDB_ERROR_NONE && lits) {
    err = _QDbQryPrepColLits(s, lits);
    if (err == QDB_ERROR_NONE) _QDbQryFillToColLits(s, lits);
  }
  GiveSearch(s);
  return err;
}

QDbErrorE QDbQrySetRow(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbColLiteral_t* lits,
                       QDbReturn_t* ret, QDbNetCallbackT net) {
  if (!ret && net) return QDB_ERROR_BADARGUMENT;
  QDbReturn_t local{};
  if (!ret) ret = &local;
  QDbQrySearch_t* s = nullptr;
  QDbErrorE err = TakeSearch(dbRef, joins, filter, &s);
  if (err != QDB_ERROR_NONE) return Store(ret, err);
  err = _QDbQrySetRow(dbRef, s, lits, 0, ret);
  GiveSearch(s);
  return err;
}

QDbErrorE QDbQryDeleteRow(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbReturn_t* ret) {
  QDbReturn_t local{};
  if (!ret) ret = &local;
  QDbQrySearch_t* s = nullptr;
  QDbErrorE err = TakeSearch(dbRef, joins, filter, &s);
  if (err != QDB_ERROR_NONE) return Store(ret, err);
  err = _QDbQryDeleteRow(dbRef, s, ret);
  GiveSearch(s);
  // Matching no row counts as success here, and ret->eError is rewritten to agree with the
  // returned code.
  if (err == QDB_ERROR_NOROWRESOLVE) err = QDB_ERROR_NONE;
  ret->eError = err;
  return err;
}

QDbErrorE QDbQryRowCopyTrig(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbColLiteral_t* sources,
                            u32 destDb, u32 destTbl, QDbReturn_t* ret, QDbNetCallbackT) {
  QDbReturn_t local{};
  if (!ret) ret = &local;
  QDbTable_t* dest = nullptr;
  // The destination is looked up before a search is taken, so a missing table leaves nothing to
  // give back.
  QDbErrorE err = _QDbTblFindDbTable(destDb, destTbl, nullptr, &dest);
  if (err != QDB_ERROR_NONE) return Store(ret, err);
  QDbQrySearch_t* s = nullptr;
  err = TakeSearch(dbRef, joins, filter, &s);
  if (err != QDB_ERROR_NONE) return Store(ret, err);
  err = _QDbQryRowCopyTrig(dbRef, s, sources, dest, ret);
  GiveSearch(s);
  return err;
}

QDbErrorE QDbQryCreateTbl(u32 dbRef, u32 tableRef, u32 qryRef, const QDbTableColRefT* columns, QDbReturn_t* ret) {
  QDbQuery_t* q = _QDbQryFind(qryRef);
  if (!q) return Store(ret, QDB_ERROR_QUERYNOTEXISTS);
  // The default is chosen by the new table's ref, so a per-table entry on the stack can decide
  // where it is created. A ref already present there is refused.
  if (dbRef == 0) dbRef = _QDbTblDefaultDbFind(tableRef);
  QDbDatabase_t* db = _QDbFindDb(dbRef);
  if (!db) return Store(ret, QDB_ERROR_DBNOTEXISTS);
  if (_QDbTblFindTable(db, tableRef)) return Store(ret, QDB_ERROR_TABLEEXISTS);
  QDbReturn_t local{};
  return _QDbQryCreateTbl(db, tableRef, q, columns, ret ? ret : &local);
}

QDbErrorE QDbQryColStats(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbTableColRefT column,
                         QDbColStats_t* stats, QDbReturn_t* ret) {
  if (!stats) return QDB_ERROR_BADARGUMENT;
  QDbReturn_t local{};
  return _QDbQryColStats(dbRef, joins, filter, column, stats, ret ? ret : &local);
}

// Packs the table into the high 32 bits and the column into the low 32: table 2, column 5 becomes
// 0x0000000200000005. The closing QDB_REF_END entry is copied too, so out needs room for it, and
// list must have one.
void QDbUtilFillTableColRefsForTableColLits(const QDbColLiteral_t* list, QDbTableColRefT* out) {
  for (;; ++list, ++out) {
    *out = (QDbTableColRefT(list->tableRef) << 32) | list->colRef;
    if (list->colRef == QDB_REF_END) break;
  }
}

// [SECTION] Equivalence CRC
QDbErrorE QDbInfoGetDataEquivalenceCRC(u32 dbRef, u32* tableRefs, u32 count, u8 flags, u32* crc) {
  QDbDatabase_t* db = _QDbFindDb(dbRef);
  if (!db) return QDB_ERROR_DBNOTEXISTS;
  if (!crc) return QDB_ERROR_BADARGUMENT;
  *crc = 0xFFFFFFFFu;
  // Each table's CRC is seeded with the result so far, so the order of tables in the database
  // matters, while the order of tableRefs does not. A null tableRefs takes in all persistent
  // tables that have rows.
  for (QDbTable_t* t = db->pTables; t; t = t->pNextTable) {
    bool listed = !tableRefs;
    for (u32 i = 0; tableRefs && i < count && !listed; ++i) listed = tableRefs[i] == t->tableRef;
    if (!listed || !(t->tableFlags & QDB_TBLFLAG_PERSISTENT) || t->nextRow == 0) continue;
    void* rowMem = nullptr;
    void* arrMem = nullptr;
    // A table that cannot be checked must not pass as unchanged data.
    QDbErrorE err = QDbExtMemAlloc(db->dbMemID, t->rowSize, &rowMem);
    // Room for one CRC per row slot; deleted rows just leave the end of the array unused.
    if (err == QDB_ERROR_NONE) err = QDbExtMemAlloc(db->dbMemID, 4u * t->nextRow, &arrMem);
    if (err != QDB_ERROR_NONE) {
      QDbExtMemFree(db->dbMemID, rowMem, t->rowSize);
      return err;
    }
    u8* buf = static_cast<u8*>(rowMem);
    u32* values = static_cast<u32*>(arrMem);
    u32 n = 0;
    for (u32 r = 0; r < t->nextRow; ++r) {
      if (_QDbTblRowIsDeleted(t, r)) continue;
      // Works on a copy, because the blob columns are overwritten below and the stored row must
      // not change.
      std::memcpy(buf, _QDbTblRow(t, r), t->rowSize);
      for (u32 c = 0; c < t->colCount; ++c) {
        const QDbColDef_t& col = t->ColDefList[c];
        if (!_QDbColIsBlob(col.eType)) continue;
        u32 off = 0;
        _QDbDataGetBitData(buf, col._offset, 32, &off, 0);
        // A blob column holds an offset into pBlobData, which can differ between databases with
        // equal contents. It is replaced by the CRC of the bytes it points at; a column with no
        // data, offset 0xFFFFFFFF, keeps that value.
        u32 v = 0xFFFFFFFFu;
        if (off != 0xFFFFFFFFu && t->pBlobData) {
          const u8* p = t->pBlobData + off;
          // The data starts with its own length in 1, 2 or 4 bytes, big-endian, by column type.
          // The CRC covers only the bytes after it: a prefix of 2 with bytes 01 00 means 256 bytes
          // from p + 2.
          u32 prefix = col.eType == QDB_COLTYPE_VARSTRING8 ? 1 : col.eType == QDB_COLTYPE_VARSTRING16 ? 2 : 4;
          u32 len = prefix == 1 ? p[0] : prefix == 2 ? plat::be16(p) : plat::be32(p);
          v = _QDbIOCRC32(p + prefix, len, 0xFFFFFFFFu);
        }
        _QDbDataSetBitData(buf, col._offset, 32, &v);
      }
      values[n++] = _QDbIOCRC32(buf, t->rowSize, 0xFFFFFFFFu);
    }
    // Sorting makes the result independent of the order of rows; setting bit 0 of flags keeps row
    // order significant.
    if (!(flags & 1)) std::sort(values, values + n);
    // The values are hashed as bytes, so they are put in big-endian form first to give the same
    // CRC on any host.
    for (u32 i = 0; i < n; ++i) plat::put_be32(&values[i], values[i]);
    *crc = _QDbIOCRC32(values, 4 * n, *crc);
    QDbExtMemFree(db->dbMemID, arrMem, 4u * t->nextRow);
    QDbExtMemFree(db->dbMemID, rowMem, t->rowSize);
  }
  return QDB_ERROR_NONE;
}
