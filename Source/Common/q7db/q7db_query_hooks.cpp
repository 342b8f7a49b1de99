// Query-side hooks the engine calls: cursor upkeep, change flags, and the
// simplest honest search (nested row-number walks without index planning).
// The query engine replaces this file; until then operations that need its
// temporary or multi-table query indexes report QDB_ERROR_UNEXPECTED.
//
// [SECTION] Searches   [SECTION] Queries   [SECTION] Row changes
// [SECTION] Cursor upkeep and change flags
#include <cstring>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_local.h"

namespace {
// A null expression counts as true, so a table without a join condition or filter accepts each
// live row. Only the low word of the result is looked at.
bool ExprTrue(QDbQrySearch_t* s, const QDbExprNode_t* e) {
  if (!e) return true;
  QDbExprValue_t v{};
  _QDbExprTest(e, &v, s->pTables, s->rowNums);
  return v.d.w[0] != 0;
}

// Declared ahead because Start and Advance call each other: Advance picks a row for table t, and
// Start opens table t + 1 beneath it.
QDbErrorE Start(QDbQrySearch_t* s, u32 t);

// Depth-first step of the nested walk: finds the first live row of table t at or after from that
// meets the table's own expression and for which the tables behind it can also be placed. If Start
// fails for the deeper tables, the loop tries the next row here, so success means that rowNums is
// settled from t to the last table.
QDbErrorE Advance(QDbQrySearch_t* s, u32 t, u32 from) {
  QDbTable_t* tbl = s->pTables[t];
  for (u32 r = from; r < tbl->nextRow; ++r) {
    if (_QDbTblRowIsDeleted(tbl, r)) continue;
    // Must be stored before the test, since the expression reads the current row of each table
    // through rowNums.
    s->rowNums[t] = u16(r);
    if (!ExprTrue(s, s->pExprs[t])) continue;
    if (t + 1 == s->tblCount || Start(s, t + 1) == QDB_ERROR_NONE) return QDB_ERROR_NONE;
  }
  // Marks this level as used up; _QDbQrySyncSkip relies on the mark to step back to the table
  // before.
  s->rowNums[t] = QDB_ROW_NONE;
  return QDB_ERROR_NOROWRESOLVE;
}

QDbErrorE Start(QDbQrySearch_t* s, u32 t) {
  QDbErrorE err = Advance(s, t, 0);
  // A left outer join keeps the outer row when Advance finds nothing: this table stands at
  // QDB_ROW_NONE, which ReadLiteral turns into zero or empty values, and the walk goes on with the
  // next table. Table 0 has nothing on its left and is left out.
  if (err == QDB_ERROR_NOROWRESOLVE && t >= 1 && s->joinType[t] == QDB_JOINTYPE_LEFTOUTER) {
    s->rowNums[t] = QDB_ROW_NONE;
    return t + 1 == s->tblCount ? QDB_ERROR_NONE : Start(s, t + 1);
  }
  return err;
}

// Applies the filter that spans several tables, once a row is set for each of them. In a one-table
// search pFilter is null and this is true, because Advance has already tested the filter as
// pExprs[0].
bool FilterTrue(QDbQrySearch_t* s) { return ExprTrue(s, s->pFilter); }
}  // namespace

// [SECTION] Searches
QDbErrorE _QDbQryPrepSearch(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbQrySearch_t* s) {
  // Zeroing first lets _QDbQryPrepFree run after a failure at any point, as expressions not yet
  // prepared are null.
  std::memset(s, 0, sizeof *s);
  QDbErrorE err = QDB_ERROR_NONE;
  u32 n = 0;
  for (; joins && joins[n].tableRef != QDB_REF_END; ++n) {
    // Tested before pTables[n] is written. A list of exactly QDB_MAX_SEARCH_TABLES entries passes,
    // because its end mark stops the loop first.
    if (n >= QDB_MAX_SEARCH_TABLES) {
      err = QDB_ERROR_UNEXPECTED;
      break;
    }
    err = _QDbTblFindDbTable(dbRef, joins[n].tableRef, nullptr, &s->pTables[n]);
    if (err != QDB_ERROR_NONE) break;
    s->tblCount = n + 1;
    s->joinType[n] = n == 0 ? QDB_JOINTYPE_INVALID : joins[n].joinType;
    // Only the n + 1 tables found so far are offered, matching the walk: when table n is tested,
    // later tables have no row yet. An expression on the first entry is ignored, since there is
    // nothing to join it to.
    err = _QDbExprPrepare(n == 0 ? nullptr : joins[n].exprTree, &s->pExprs[n], s->pTables, n + 1, 0);
    if (err != QDB_ERROR_NONE) break;
  }
  // Reached with a null or an empty join list.
  if (err == QDB_ERROR_NONE && n == 0) err = QDB_ERROR_BADARGUMENT;
  if (err == QDB_ERROR_NONE) {
    QDbExprNode_t* f = nullptr;
    err = _QDbExprPrepare(filter, &f, s->pTables, n, 0);
    // With one table the filter becomes that table's row expression, so Advance rejects rows
    // itself. With more it has to wait in pFilter until all rows are chosen, including the
    // QDB_ROW_NONE of an outer join.
    if (n == 1) {
      s->pExprs[0] = f;
    } else {
      s->pFilter = f;
    }
  }
  // On failure the expressions are already released here. A further _QDbQryPrepFree does no harm,
  // as the pointers are nulled.
  if (err != QDB_ERROR_NONE) _QDbQryPrepFree(s);
  return err;
}

// Frees the prepared expressions only; the search record itself and its table pointers stay as
// they are, which _QDbQryFreeQIdx depends on when it returns the record to its pool.
void _QDbQryPrepFree(QDbQrySearch_t* s) {
  if (s->pFilter) _QDbExprFree(s->pFilter);
  s->pFilter = nullptr;
  for (auto& e : s->pExprs) {
    if (e) _QDbExprFree(e);
    e = nullptr;
  }
}

// Prepares a one-table search for a plain walk by clearing its index plan. Sort columns are
// resolved into _colIdx first, so an unknown column is reported as such even when the sort would
// be refused afterwards.
QDbErrorE _QDbQryPrepSimple(QDbQrySearch_t* s, QDbColSort_t* sort, u8 bCreateTemp) {
  s->parentTables[0] = 0;
  s->pSeekExpr[0] = nullptr;
  s->pIdxNodes[0] = nullptr;
  s->pIndexes[0] = nullptr;
  for (QDbColSort_t* c = sort; c && c->colRef != QDB_REF_END; ++c) {
    u8 idx = _QDbTblResolveColRef(s->pTables[0], c->colRef);
    if (idx == QDB_COLIDX_NONE) return QDB_ERROR_COLNOTEXISTS;
    c->_colIdx = idx;
  }
  // Sorted results need a temporary index, which only the query engine builds.
  if (sort && sort->colRef != QDB_REF_END && bCreateTemp) return QDB_ERROR_UNEXPECTED;
  s->rowNums[0] = 0;
  return QDB_ERROR_NONE;
}

// Clears the index plan of each table; the join order stays that of the join list, and rows come
// from the nested walk in Start and Advance.
QDbErrorE _QDbQryPrepComplex(QDbQrySearch_t* s) {
  for (u32 i = 0; i < s->tblCount; ++i) {
    s->pIndexes[i] = nullptr;
    s->pSeekExpr[i] = nullptr;
    s->pIdxNodes[i] = nullptr;
    s->parentTables[i] = 0;
  }
  return QDB_ERROR_NONE;
}

QDbErrorE _QDbQrySyncStart(QDbQrySearch_t* s, u32 t) { return Start(s, t); }

// Moves to the next combination by advancing table t, and falls back to the table before it when t
// has run out. For two tables of two rows each without conditions, skipping from (0, 1) at t = 1
// finds no row 2, steps back to table 0, takes row 1 and restarts table 1, giving (1, 0).
QDbErrorE _QDbQrySyncSkip(QDbQrySearch_t* s, u32 t) {
  for (;;) {
    // A level at QDB_ROW_NONE is either used up or the empty side of an outer join; neither has a
    // further row to offer.
    if (s->rowNums[t] != QDB_ROW_NONE && Advance(s, t, u32(s->rowNums[t]) + 1) == QDB_ERROR_NONE)
      return QDB_ERROR_NONE;
    if (t == 0) return QDB_ERROR_NOROWRESOLVE;
    --t;
  }
}

// Resolves each literal to a table position and column before _QDbQryFillToColLits may be used.
// The list must be non-null and end with QDB_REF_END. In a join, a tableRef of 0 means the first
// table, and a table joined twice resolves to its first position.
QDbErrorE _QDbQryPrepColLits(QDbQrySearch_t* s, QDbColLiteral_t* lits) {
  for (QDbColLiteral_t* l = lits; l->colRef != QDB_REF_END; ++l) {
    u32 t = 0;
    if (s->tblCount > 1 && l->tableRef != 0) {
      for (t = 0; t < s->tblCount && s->pTables[t]->tableRef != l->tableRef; ++t) {
      }
      if (t == s->tblCount) return QDB_ERROR_TABLENOTEXISTS;
    }
    u8 idx = _QDbTblResolveColRef(s->pTables[t], l->colRef);
    if (idx == QDB_COLIDX_NONE) return QDB_ERROR_COLNOTEXISTS;
    // The table position rides in the high bits of the resolved index.
    l->_colIdx = idx | (t << 8);
  }
  return QDB_ERROR_NONE;
}

namespace {
// Reads one column into a literal. Pointer and blob columns are copied into the buffer the caller
// put in binaryData, and a null buffer skips the column; other types land in the literal itself. A
// missing or deleted row gives 0, or a buffer whose first byte is 0 and whose rest is untouched.
void ReadLiteral(const QDbTable_t* t, u16 row, u32 colIdx, QDbColLiteral_t* l) {
  const QDbColDef_t& c = t->ColDefList[colIdx];
  bool missing = row == QDB_ROW_NONE || _QDbTblRowIsDeleted(t, row);
  if (_QDbColIsPointer(c.eType) || _QDbColIsBlob(c.eType)) {
    char* buf = static_cast<char*>(l->uData.binaryData);
    if (!buf) return;
    if (missing) {
      buf[0] = 0;
    } else if (_QDbColIsBlob(c.eType)) {
      _QDbBlobGetData(t, &c, _QDbTblRow(t, row), buf);
    } else {
      // Column sizes are in bits. A 128-bit string copies 16 bytes and then ends at buf[16], so a
      // string buffer needs one byte more than the column, here 17.
      _QDbDataGetPtrData(_QDbTblRow(t, row), c._offset, c.size, buf, c.size / 8);
      if (c.eType == QDB_COLTYPE_STRING) buf[c.size / 8] = 0;
    }
    return;
  }
  l->uData.uintData = 0;
  if (!missing)
    _QDbDataGetBitData(_QDbTblRow(t, row), c._offset, c.size, &l->uData.uintData, c.eType == QDB_COLTYPE_INT);
}
}  // namespace

void _QDbQryFillToColLits(QDbQrySearch_t* s, QDbColLiteral_t* lits) {
  for (QDbColLiteral_t* l = lits; l->colRef != QDB_REF_END; ++l) {
    u32 t = l->_colIdx >> 8;
    ReadLiteral(s->pTables[t], s->rowNums[t], l->_colIdx & 0xFFu, l);
  }
}

// [SECTION] Queries
QDbErrorE _QDbQryCreate(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbColSort_t* sort,
                        u32 qryRef, QDbReturn_t* ret) {
  ret->rowsAffected = 0;
  QDbTable_t* t = nullptr;
  QDbDatabase_t* db = nullptr;
  // Without joins the lookup is skipped, and t and db stay null; the error return below comes
  // before either is used.
  QDbErrorE err = joins ? _QDbTblFindDbTable(dbRef, joins[0].tableRef, &db, &t) : QDB_ERROR_BADARGUMENT;
  // Only an unfiltered, unsorted one-table query (a walk over the table)
  // exists without the query engine's indexes.
  bool simple = joins && joins[1].tableRef == QDB_REF_END && !filter && (!sort || sort->colRef == QDB_REF_END);
  // A failed table lookup keeps its own error code rather than being replaced by this one.
  if (err == QDB_ERROR_NONE && !simple) err = QDB_ERROR_UNEXPECTED;
  void* mem = nullptr;
  if (err == QDB_ERROR_NONE) err = __QDbMemPoolAlloc(&_qDbQryMem, &mem);
  if (err != QDB_ERROR_NONE) {
    ret->eError = err;
    return err;
  }
  auto* q = static_cast<QDbQuery_t*>(mem);
  std::memset(q, 0, sizeof *q);
  q->pParentDb = db;
  q->qryType = QDB_QRYTYPE_TABLE;
  q->obj.pTable = t;
  q->cur.rowNum = 0;
  q->ref = qryRef;
  q->pNextQuery = _qDbQueries;
  _qDbQueries = q;
  // Live rows only: 10 slots handed out with 3 deleted give 7.
  ret->rowsAffected = u16(t->nextRow - t->deleteCount);
  // An empty table reports QDB_ERROR_NOROWRESOLVE although the query has been created and linked,
  // so this code does not mean that there is nothing to destroy.
  err = ret->rowsAffected ? QDB_ERROR_NONE : QDB_ERROR_NOROWRESOLVE;
  ret->eError = err;
  return err;
}

void _QDbQryFreeQIdx(QDbQryIdx_t* qidx) {
  if (!qidx) return;
  _QDbMemPoolDeinit(&qidx->nodeMem);
  _QDbMemPoolDeinit(&qidx->nodeData);
  // Fetched before the search record goes back to its pool, because the table's database names the
  // heap that the block itself is returned to.
  QDbTable_t* t0 = qidx->searchData ? qidx->searchData->pTables[0] : nullptr;
  if (qidx->searchData) {
    _QDbQryPrepFree(qidx->searchData);
    __QDbMemPoolFree(&_qDbQrySearchMem, qidx->searchData);
  }
  // The block has a variable length: the part up to colList plus one sort entry for each column.
  // colCount must therefore still be intact here.
  if (t0)
    QDbExtMemFree(t0->pParentDb->dbMemID, qidx,
                  u32(offsetof(QDbQryIdx_t, idxTree) + offsetof(QDbIndexTree_t, colList) +
                      sizeof(QDbIndexColSort_t) * qidx->idxTree.colCount));
}

QDbErrorE _QDbQryDestroy(QDbQuery_t* q) {
  // Walking the links rather than the queries makes removal of the head the same as any other. The
  // query leaves the list before its memory is released, so later list walks cannot meet it.
  for (QDbQuery_t** link = &_qDbQueries; *link; link = &(*link)->pNextQuery) {
    if (*link == q) {
      *link = q->pNextQuery;
      break;
    }
  }
  switch (q->qryType) {
    // A temporary index lives only as long as queries use it: the last one to go destroys it. An
    // ordinary index below merely loses one user and stays.
    case QDB_QRYTYPE_TINDEX:
      if (q->obj.pIndex->qryCount > 0) q->obj.pIndex->qryCount--;
      if (q->obj.pIndex->qryCount == 0) _QDbIndexDestroy(q->obj.pIndex);
      break;
    case QDB_QRYTYPE_INDEX:
      if (q->obj.pIndex->qryCount > 0) q->obj.pIndex->qryCount--;
      break;
    case QDB_QRYTYPE_QINDEX: _QDbQryFreeQIdx(q->obj.pQIndex); break;
    default: break;
  }
  __QDbMemPoolFree(&_qDbQryMem, q);
  return QDB_ERROR_NONE;
}

namespace {
// Moves an index cursor by entries in sort order. Stepping from a null node yields the first entry
// to the right and the last to the left. Running off the end clears the cursor, while running off
// the start leaves it on the first entry.
QDbErrorE RetrieveIndex(QDbQuery_t* q, QDbSeekE seek, int offset) {
  QDbIndex_t* ix = q->obj.pIndex;
  QDbIndexTree_t* tree = &ix->idxTree;
  if (ix->nodeCount == 0) return QDB_ERROR_SEEKEOF;
  // After an end-of-data result or the loss of its entry, a relative seek counts from the first
  // entry again.
  if (!q->cur.pIndexNode) q->cur.pIndexNode = _QDbIdxTreeMoveRight(tree, nullptr);
  QDbIndexNode_t* n = nullptr;
  long steps = offset;
  if (seek == QDB_SEEK_TOP) {
    if (offset < 0) return QDB_ERROR_SEEKBOF;
    if (u32(offset) >= ix->nodeCount) return QDB_ERROR_SEEKEOF;
    // Walks from the nearer end. With 10 entries, offset 8 is beyond 5, so the walk starts at the
    // last entry and takes -(10 - 1 - 8) = -1 step.
    if (u32(offset) <= ix->nodeCount / 2) {
      n = _QDbIdxTreeMoveRight(tree, nullptr);
    } else {
      n = _QDbIdxTreeMoveLeft(tree, nullptr);
      steps = -long(ix->nodeCount - 1 - u32(offset));
    }
  } else if (seek == QDB_SEEK_BOTTOM) {
    if (offset > 0) return QDB_ERROR_SEEKEOF;
    n = _QDbIdxTreeMoveLeft(tree, nullptr);
  } else {
    n = q->cur.pIndexNode;
  }
  for (; steps > 0 && n; --steps) n = _QDbIdxTreeMoveRight(tree, n);
  if (!n) {
    q->cur.pIndexNode = nullptr;
    return QDB_ERROR_SEEKEOF;
  }
  for (; steps < 0; ++steps) {
    QDbIndexNode_t* p = _QDbIdxTreeMoveLeft(tree, n);
    if (!p) {
      q->cur.pIndexNode = _QDbIdxTreeMoveRight(tree, nullptr);
      return QDB_ERROR_SEEKBOF;
    }
    n = p;
  }
  q->cur.pIndexNode = n;
  return QDB_ERROR_NONE;
}

// Moves a table cursor over live rows in slot order. Running off the end sets the cursor to
// QDB_ROW_NONE, but running off the start leaves it where it was.
QDbErrorE RetrieveTable(QDbQuery_t* q, QDbSeekE seek, int offset) {
  QDbTable_t* t = q->obj.pTable;
  if (t->nextRow == t->deleteCount) {
    q->cur.rowNum = QDB_ROW_NONE;
    return QDB_ERROR_SEEKEOF;
  }
  // Both helpers exclude r itself, so -1 and nextRow serve as starting points for the first and
  // last live row.
  auto next = [&](long r) {
    for (++r; r < long(t->nextRow); ++r)
      if (!_QDbTblRowIsDeleted(t, u32(r))) return r;
    return -1L;
  };
  auto prev = [&](long r) {
    for (--r; r >= 0; --r)
      if (!_QDbTblRowIsDeleted(t, u32(r))) return r;
    return -1L;
  };
  long r;
  if (seek == QDB_SEEK_TOP) {
    r = next(-1);
    if (r < 0) {
      q->cur.rowNum = QDB_ROW_NONE;
      return QDB_ERROR_SEEKEOF;
    }
  } else if (seek == QDB_SEEK_BOTTOM) {
    r = prev(t->nextRow);
    if (r < 0) return QDB_ERROR_SEEKBOF;
  } else {
    // With offset 0 the row is kept without a test. If it has been deleted since, ReadLiteral
    // fills in zero or empty values.
    r = q->cur.rowNum;
  }
  // Offsets count live rows, not slots: with live rows 0, 2 and 5, offset 2 from the top ends at
  // row 5.
  for (; offset > 0; --offset) {
    r = next(r);
    if (r < 0) {
      q->cur.rowNum = QDB_ROW_NONE;
      return QDB_ERROR_SEEKEOF;
    }
  }
  for (; offset < 0; ++offset) {
    r = prev(r);
    if (r < 0) return QDB_ERROR_SEEKBOF;
  }
  q->cur.rowNum = u16(r);
  return QDB_ERROR_NONE;
}
}  // namespace

QDbErrorE _QDbQryRetrieve(QDbQuery_t* q, QDbSeekE seek, int offset, QDbColLiteral_t* lits) {
  if (!q) return QDB_ERROR_QUERYNOTEXISTS;
  if (q->qryType == QDB_QRYTYPE_QINDEX) return QDB_ERROR_UNEXPECTED;
  QDbErrorE err = q->qryType == QDB_QRYTYPE_TABLE ? RetrieveTable(q, seek, offset) : RetrieveIndex(q, seek, offset);
  // Without literals the call just moves the cursor.
  if (err != QDB_ERROR_NONE || !lits) return err;
  QDbTable_t* t = q->qryType == QDB_QRYTYPE_TABLE ? q->obj.pTable : q->obj.pIndex->pTable;
  // An index entry carries its row number as its value.
  u16 row = q->qryType == QDB_QRYTYPE_TABLE ? q->cur.rowNum : u16(q->cur.pIndexNode->Data.Value);
  for (QDbColLiteral_t* l = lits; l->colRef != QDB_REF_END; ++l) {
    u8 idx = _QDbTblResolveColRef(t, l->colRef);
    // The cursor has already moved by now, and literals earlier in the list are already filled.
    if (idx == QDB_COLIDX_NONE) return QDB_ERROR_COLNOTEXISTS;
    ReadLiteral(t, row, idx, l);
  }
  return QDB_ERROR_NONE;
}

// [SECTION] Row changes
QDbErrorE _QDbQryDeleteRow(u32, QDbQrySearch_t* s, QDbReturn_t* ret) {
  ret->rowsAffected = 0;
  QDbErrorE err = s->tblCount == 1 ? _QDbQryPrepSimple(s, nullptr, 0) : _QDbQryPrepComplex(s);
  if (err != QDB_ERROR_NONE) return err;
  QDbTable_t* t0 = s->pTables[0];
  // Refuses a second delete on a table whose rows are still being walked.
  if (t0->tableFlags & QDB_TBLFLAG_INUSE) return QDB_ERROR_INUSE;
  t0->tableFlags |= QDB_TBLFLAG_INUSE;
  u16 deleted = 0;
  for (err = _QDbQrySyncStart(s, 0); err == QDB_ERROR_NONE;) {
    if (FilterTrue(s)) {
      u16 row = s->rowNums[0];
      // Cursors move first, because finding a neighbour needs the old entry still in the index
      // tree. The row itself goes last, so an index error ends the walk with the row still in the
      // table.
      _QDbQryQueryDeleteFix(t0, row);
      QDbErrorE ie = QDB_ERROR_NONE;
      for (QDbIndex_t* ix = t0->pIndexes; ix && ie == QDB_ERROR_NONE; ix = ix->pNextIndex)
        ie = _QDbIndexRowDelete(ix, row);
      if (ie != QDB_ERROR_NONE) {
        err = ie;
        break;
      }
      _QDbQryQIdxRowDelete(t0, row);
      _QDbTblDeleteSingleRow(t0, row);
      ++deleted;
    }
    // The row may be gone with the whole row block (an emptied template).
    err = _QDbTblRowIsDeleted(t0, s->rowNums[0]) ? _QDbQrySyncSkip(s, 0) : _QDbQrySyncSkip(s, s->tblCount - 1);
  }
  // Cleared before the triggers run, so a trigger function can itself delete from this table.
  t0->tableFlags &= ~QDB_TBLFLAG_INUSE;
  _QDbQryCallTriggers();
  ret->rowsAffected = deleted;
  // The walk normally ends with QDB_ERROR_NOROWRESOLVE, which is an error to the caller only if
  // nothing was deleted.
  if (deleted > 0 && err == QDB_ERROR_NOROWRESOLVE) err = QDB_ERROR_NONE;
  // When every slot handed out is deleted, the counters restart and the table begins again at slot
  // 0.
  if (t0->nextRow > 0 && t0->deleteCount == t0->nextRow) {
    t0->nextRow = 0;
    t0->deleteCount = 0;
    t0->rowDeleted = QDB_ROW_NONE;
  }
  return err;
}

QDbErrorE _QDbQrySetRow(u32, QDbQrySearch_t*, QDbColLiteral_t*, u8, QDbReturn_t* ret) {
  ret->rowsAffected = 0;
  ret->eError = QDB_ERROR_UNEXPECTED;
  return QDB_ERROR_UNEXPECTED;
}

QDbErrorE _QDbQryRowCopyTrig(u32, QDbQrySearch_t*, QDbColLiteral_t*, QDbTable_t*, QDbReturn_t* ret) {
  ret->rowsAffected = 0;
  ret->eError = QDB_ERROR_UNEXPECTED;
  return QDB_ERROR_UNEXPECTED;
}

QDbErrorE _QDbQryColStats(u32, QDbJoinExpr_t*, const QDbExprNode_t*, QDbTableColRefT, QDbColStats_t* stats,
                          QDbReturn_t* ret) {
  std::memset(stats, 0, sizeof *stats);
  ret->rowsAffected = 0;
  ret->eError = QDB_ERROR_UNEXPECTED;
  return QDB_ERROR_UNEXPECTED;
}

QDbErrorE _QDbQryCreateTbl(QDbDatabase_t*, u32, QDbQuery_t*, const QDbTableColRefT*, QDbReturn_t* ret) {
  ret->rowsAffected = 0;
  ret->eError = QDB_ERROR_UNEXPECTED;
  return QDB_ERROR_UNEXPECTED;
}

// [SECTION] Cursor upkeep and change flags
void _QDbQryQueryDeleteFix(QDbTable_t* table, u16 row) {
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery) {
    if (q->qryType != QDB_QRYTYPE_INDEX && q->qryType != QDB_QRYTYPE_TINDEX) continue;
    QDbIndex_t* ix = q->obj.pIndex;
    QDbIndexNode_t* n = q->cur.pIndexNode;
    if (ix->pTable != table || !n || n->Data.Value != row) continue;
    QDbIndexNode_t* p = _QDbIdxTreeMoveLeft(&ix->idxTree, n);
    q->cur.pIndexNode = p ? p : _QDbIdxTreeMoveRight(&ix->idxTree, n);
  }
}

// Query indexes exist only with the query engine; none can hold the row here.
void _QDbQryQIdxRowDelete(QDbTable_t*, u16) {}

// Repairs cursors when an index entry is replaced or dropped. With newNode they follow it; without
// one they move to a neighbour, and then oldNode must still be linked into the tree.
void _QDbQryQueryDeleteFixEx(QDbIndex_t* index, QDbIndexNode_t* oldNode, QDbIndexNode_t* newNode) {
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery) {
    if (q->qryType != QDB_QRYTYPE_INDEX && q->qryType != QDB_QRYTYPE_TINDEX) continue;
    if (q->obj.pIndex != index || q->cur.pIndexNode != oldNode) continue;
    if (newNode) {
      q->cur.pIndexNode = newNode;
    } else {
      QDbIndexNode_t* p = _QDbIdxTreeMoveLeft(&index->idxTree, oldNode);
      q->cur.pIndexNode = p ? p : _QDbIdxTreeMoveRight(&index->idxTree, oldNode);
    }
  }
}

// Only the question about a whole table, asked with QDB_COLIDX_NONE, can give 1. A null query
// index gives 0.
u8 _QDbQryCheckQIdxUsage(QDbTable_t* table, u32 colIdx, QDbQryIdx_t* qidx) {
  QDbQrySearch_t* s = qidx ? qidx->searchData : nullptr;
  for (u32 i = 0; s && i < s->tblCount; ++i)
    if (s->pTables[i] == table && colIdx == QDB_COLIDX_NONE) return 1;
  return 0;
}

QDbErrorE _QDbQryRebuildQIdx(QDbQryIdx_t*, QDbIndexNode_t**) { return QDB_ERROR_UNEXPECTED; }

// Drops pending changes without telling anyone. Only tables and indexes that some query in the
// list refers to are reached.
void _QDbQryClearModFlags() {
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery) {
    switch (q->qryType) {
      case QDB_QRYTYPE_TABLE: q->obj.pTable->tableFlags &= ~QDB_TBLFLAG_MODIFIED; break;
      case QDB_QRYTYPE_INDEX:
      case QDB_QRYTYPE_TINDEX: q->obj.pIndex->changeFlag = 0; break;
      case QDB_QRYTYPE_QINDEX: q->obj.pQIndex->changeFlag = 0; break;
    }
  }
}

void _QDbQryCallTriggers() {
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery) {
    // Skipped before the flag is touched, so a query without a trigger does not use up a change.
    if (!q->pTrigger) continue;
    switch (q->qryType) {
      case QDB_QRYTYPE_TABLE:
        if (q->obj.pTable->tableFlags & QDB_TBLFLAG_MODIFIED) {
          // Cleared before the call, so changes made by the trigger function raise the flag anew
          // instead of being wiped afterwards.
          q->obj.pTable->tableFlags &= ~QDB_TBLFLAG_MODIFIED;
          q->pTrigger(q->ref);
        }
        break;
      case QDB_QRYTYPE_INDEX:
      case QDB_QRYTYPE_TINDEX:
        if (q->obj.pIndex->changeFlag) {
          q->obj.pIndex->changeFlag = 0;
          q->pTrigger(q->ref);
        }
        break;
      case QDB_QRYTYPE_QINDEX: q->obj.pQIndex->changeFlag = 0; break;
    }
  }
}
