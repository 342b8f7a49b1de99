// Query engine, writing side: deleting, updating and appending the matches of
// a search, column statistics, tables built from queries, and the upkeep that
// keeps live cursors valid while rows change.
//
// [SECTION] In-use marks   [SECTION] Delete   [SECTION] Update
// [SECTION] Append         [SECTION] Statistics
// [SECTION] Table from a query
// [SECTION] Cursor upkeep  [SECTION] Change flags
#include <array>
#include <cstring>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_local.h"
#include "Source/Common/q7db/q7db_qry_local.h"

namespace {
// Runs the operations that act on the matches of a search. Delete, update, copy and statistics
// plan the search, step through its row combinations with _QDbQrySyncStart and _QDbQrySyncSkip,
// and handle those that pass the filter; a table built from a query walks the finished query
// instead. A walk that runs out ends with QDB_ERROR_NOROWRESOLVE, which turns into success once
// something matched. Writes raise change flags that _QDbQryCallTriggers reads afterwards. Live
// queries point straight at index nodes, so cursors must leave a node before it is freed, and
// affected query indexes are trimmed or rebuilt.
QDbErrorE Plan(QDbQrySearch_t* s) {
  return s->tblCount == 1 ? _QDbQryPrepSimple(s, nullptr, 0) : _QDbQryPrepComplex(s);
}

// Compares table pointers, so true means that the same table already stands at an earlier position
// of the search.
bool SeenBefore(const QDbQrySearch_t* s, u32 i) {
  for (u32 j = 0; j < i; ++j)
    if (s->pTables[j] == s->pTables[i]) return true;
  return false;
}

// QDB_COLIDX_NONE asks whether the table takes part at all, since a new row can add matches
// whichever columns a query tests. The cursor goes in by address because the rebuild frees the
// node it points to.
void RebuildDependents(QDbTable_t* table) {
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery)
    if (q->qryType == QDB_QRYTYPE_QINDEX && _QDbQryCheckQIdxUsage(table, QDB_COLIDX_NONE, q->obj.pQIndex))
      _QDbQryRebuildQIdx(q->obj.pQIndex, &q->cur.pIndexNode);
}
}  // namespace

// [SECTION] In-use marks
// A table named twice in one search (a self-join) is marked once.
QDbErrorE _QDbQrySetInUse(QDbQrySearch_t* s) {
  for (u32 i = 0; i < s->tblCount; ++i) {
    if (SeenBefore(s, i)) continue;
    if (s->pTables[i]->tableFlags & QDB_TBLFLAG_INUSE) {
      // All or nothing: the marks set so far are taken back, so a failed call leaves the flags as
      // it found them.
      for (u32 j = 0; j < i; ++j)
        if (!SeenBefore(s, j)) s->pTables[j]->tableFlags &= ~QDB_TBLFLAG_INUSE;
      return QDB_ERROR_INUSE;
    }
    s->pTables[i]->tableFlags |= QDB_TBLFLAG_INUSE;
  }
  return QDB_ERROR_NONE;
}

void _QDbQryClearInUse(QDbQrySearch_t* s) {
  // Clearing a flag twice does no harm, so repeats need no check here. Call this only after
  // _QDbQrySetInUse succeeded, or it drops a mark that another operation holds.
  for (u32 i = 0; i < s->tblCount; ++i) s->pTables[i]->tableFlags &= ~QDB_TBLFLAG_INUSE;
}

// [SECTION] Delete
QDbErrorE _QDbQryDeleteRow(u32, QDbQrySearch_t* s, QDbReturn_t* ret) {
  // Rows are deleted from the first table of the search only; joined tables merely help decide
  // which of its rows match.
  ret->rowsAffected = 0;
  QDbErrorE err = Plan(s);
  if (err != QDB_ERROR_NONE) return err;
  QDbTable_t* t0 = s->pTables[0];
  if (t0->tableFlags & QDB_TBLFLAG_INUSE) return QDB_ERROR_INUSE;
  t0->tableFlags |= QDB_TBLFLAG_INUSE;
  u16 deleted = 0;
  for (err = _QDbQrySyncStart(s, 0); err == QDB_ERROR_NONE;) {
    bool gone = false;
    if (_QDbQryTest(s, s->pFilter)) {
      u16 row = s->rowNums[0];
      // Order matters: cursors step off the row while its index nodes are still linked and have
      // neighbours to move to. Then the nodes go, then the entries of query indexes, and the row
      // itself last.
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
      gone = true;
    }
    // An emptied template gives its row block (and index nodes) back: the
    // walk is over, and its next node must not be touched.
    if (t0->nextRow == 0 || t0->nextRow == t0->deleteCount) {
      err = QDB_ERROR_NOROWRESOLVE;
      break;
    }
    // After a deletion the first table moves on, because further join partners of a row that is
    // gone need no visit. Otherwise the last table advances, giving the next combination.
    err = gone ? _QDbQrySyncSkip(s, 0) : _QDbQrySyncSkip(s, s->tblCount - 1);
  }
  // The mark is dropped before the triggers run, so that a callback does not find this table busy.
  t0->tableFlags &= ~QDB_TBLFLAG_INUSE;
  _QDbQryCallTriggers();
  ret->rowsAffected = deleted;
  if (deleted > 0 && err == QDB_ERROR_NOROWRESOLVE) err = QDB_ERROR_NONE;
  // When the used slots are all deleted ones, say nextRow 5 and deleteCount 5, the table starts
  // over at slot 0 with an empty free list.
  if (t0->nextRow > 0 && t0->deleteCount == t0->nextRow) {
    t0->nextRow = 0;
    t0->deleteCount = 0;
    t0->rowDeleted = QDB_ROW_NONE;
  }
  return err;
}

// [SECTION] Update
QDbErrorE _QDbQryFillFromColLits(QDbQrySearch_t* s, QDbColLiteral_t* lits, QDbTblColBits_t* bits, u32 dbRef,
                                 u8* changedAny) {
  bool armed[QDB_MAX_SEARCH_TABLES] = {};
  bool changed[QDB_MAX_SEARCH_TABLES] = {};
  QDbErrorE result = QDB_ERROR_NONE;
  // Old row images are taken for all tables before the first write, as the triggers at the end
  // need the values from before the update. A table without a row in this combination (an outer
  // join without a partner) is passed over here and below.
  for (u32 i = 0; i < s->tblCount; ++i) {
    QDbTable_t* t = s->pTables[i];
    bool any = false;
    for (auto& ts : t->trigSets) any = any || ts.trigFunc;
    if (!any || s->rowNums[i] == QDB_ROW_NONE) continue;
    if (t->pOldTriggerData) _QDbTblGetFullRow(t, s->rowNums[i], t->pOldTriggerData);
    armed[i] = true;
  }
  std::vector<QDbIndexNode_t*> nodes;
  *changedAny = 0;
  for (u32 i = 0; i < s->tblCount; ++i) {
    QDbTable_t* t = s->pTables[i];
    u16 row = s->rowNums[i];
    if (row == QDB_ROW_NONE) continue;
    u8* p = _QDbTblRow(t, row);
    bool rowChanged = false;
    u32 pos = 0;
    for (QDbColLiteral_t* l = lits; l->colRef != QDB_REF_END; ++l, ++pos) {
      // _colIdx packs the table's position in the search above the low eight bits and the column
      // index into them: 0x0203 is column 3 of table 2.
      if ((l->_colIdx >> 8) != i) continue;
      const QDbColDef_t& c = t->ColDefList[l->_colIdx & 0xFFu];
      if (_QDbColIsBlob(c.eType)) continue;
      // A plain number that already has the wanted value is not written and does not count as a
      // change. Other column types are not compared, so writing them always counts.
      if (c.eType == QDB_COLTYPE_INT || c.eType == QDB_COLTYPE_UINT || c.eType == QDB_COLTYPE_FLOAT) {
        u32 cur = 0;
        _QDbDataGetBitData(p, c._offset, c.size, &cur, c.eType == QDB_COLTYPE_INT);
        if (cur == l->uData.uintData) continue;
      }
      // The index nodes are looked up just before the row's first write, while the row still
      // agrees with the keys it was filed under. After the write, the old place could not be found
      // from the row's values.
      if (!rowChanged) {
        rowChanged = true;
        nodes.clear();
        for (QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex) nodes.push_back(_QDbIndexRowFindNode(ix, row));
      }
      _QDbTblWriteValue(&c, p, &l->uData);
      // The bit stands for the literal's position in the list, not for a column.
      // _QDbQryUpdateQIdxsFromLits counts positions the same way.
      if (pos < 256) bits->colBits[pos >> 5] |= 1u << (pos & 31);
    }
    if (!rowChanged) continue;
    changed[i] = true;
    *changedAny = 1;
    t->tableFlags |= QDB_TBLFLAG_MODIFIED;
    size_t k = 0;
    // nodes was filled in the order of this same chain, so entry k belongs to the k-th index. An
    // error does not stop the loop: the remaining indexes are still updated and the first error is
    // returned.
    for (QDbIndex_t* ix = t->pIndexes; ix && k < nodes.size(); ix = ix->pNextIndex, ++k) {
      QDbErrorE e = _QDbIndexRowUpdated(ix, nodes[k], row);
      if (e != QDB_ERROR_NONE && result == QDB_ERROR_NONE) result = e;
    }
  }
  if (!*changedAny) return result;
  // Triggers run only after all tables of the combination are written, and only for tables whose
  // row really changed.
  for (u32 i = 0; i < s->tblCount; ++i) {
    if (!armed[i] || !changed[i]) continue;
    QDbTable_t* t = s->pTables[i];
    if (t->pNewTriggerData) _QDbTblGetFullRow(t, s->rowNums[i], t->pNewTriggerData);
    for (auto& ts : t->trigSets)
      if (ts.trigFunc)
        ts.trigFunc(dbRef, t->tableRef, QDB_TBLTRIG_UPDATE, t->pOldTriggerData, t->pNewTriggerData);
  }
  return result;
}

// Writes the literals into the matching rows, or into the first match only when bSingleRow is set.
// rowsAffected counts matches, including rows that already held the values.
QDbErrorE _QDbQrySetRow(u32 dbRef, QDbQrySearch_t* s, QDbColLiteral_t* lits, u8 bSingleRow, QDbReturn_t* ret) {
  QDbTblColBits_t bits{};
  // Old flags are cleared first, so that the triggers at the end react to this update alone.
  _QDbQryClearModFlags();
  ret->rowsAffected = 0;
  QDbErrorE err = Plan(s);
  if (err != QDB_ERROR_NONE) return err;
  if ((err = _QDbQrySetInUse(s)) != QDB_ERROR_NONE) return err;
  if (!lits) err = QDB_ERROR_BADARGUMENT;
  if (err == QDB_ERROR_NONE) err = _QDbQryPrepColLits(s, lits);
  // From here on the tables are marked, so an early return has to release them.
  if (err != QDB_ERROR_NONE) {
    _QDbQryClearInUse(s);
    return err;
  }
  // A walk through an index whose rows the update moves would meet a moved
  // row again; such walks collect their matches before writing.
  bool collect = false;
  // An index on a written table is enough to collect, whether or not the written column is part of
  // its key. Example: setting a column to 10 while walking its index upwards moves a row from key
  // 3 to a place still ahead of the walk.
  for (QDbColLiteral_t* l = lits; l->colRef != QDB_REF_END; ++l)
    if (s->pIndexes[l->_colIdx >> 8]) collect = true;
  u32 matched = 0;
  QDbErrorE werr = QDB_ERROR_NONE;
  u8 changed = 0;
  if (collect) {
    std::vector<std::array<u16, QDB_MAX_SEARCH_TABLES>> combos;
    for (err = _QDbQrySyncStart(s, 0); err == QDB_ERROR_NONE; err = _QDbQrySyncSkip(s, s->tblCount - 1)) {
      if (!_QDbQryTest(s, s->pFilter)) continue;
      std::array<u16, QDB_MAX_SEARCH_TABLES> c{};
      // Row numbers are kept rather than index nodes, because they stay valid while the update
      // moves nodes about.
      std::memcpy(c.data(), s->rowNums, sizeof s->rowNums);
      combos.push_back(c);
      if (bSingleRow) break;
    }
    for (auto& c : combos) {
      std::memcpy(s->rowNums, c.data(), sizeof s->rowNums);
      ++matched;
      QDbErrorE e = _QDbQryFillFromColLits(s, lits, &bits, dbRef, &changed);
      if (e != QDB_ERROR_NONE && werr == QDB_ERROR_NONE) werr = e;
    }
  } else {
    for (err = _QDbQrySyncStart(s, 0); err == QDB_ERROR_NONE; err = _QDbQrySyncSkip(s, s->tblCount - 1)) {
      if (!_QDbQryTest(s, s->pFilter)) continue;
      ++matched;
      QDbErrorE e = _QDbQryFillFromColLits(s, lits, &bits, dbRef, &changed);
      if (e != QDB_ERROR_NONE && werr == QDB_ERROR_NONE) werr = e;
      if (bSingleRow) break;
    }
  }
  ret->rowsAffected = u16(matched);
  // Query indexes are rebuilt once after the walk, from the bits gathered over all rows, instead
  // of after each row.
  _QDbQryUpdateQIdxsFromLits(s, lits, &bits);
  // The marks go before the triggers are called, so a callback can change these same tables.
  _QDbQryClearInUse(s);
  _QDbQryCallTriggers();
  // With at least one match, the walk's own end code is dropped and the first write error, if
  // there was one, is the result.
  if (matched) err = werr;
  else if (err == QDB_ERROR_NONE) err = QDB_ERROR_NOROWRESOLVE;
  ret->eError = err;
  return err;
}

// [SECTION] Append
namespace {
// Writes a copied value into a destination column of a cleared row. Values
// cross between text and number columns only as nothing.
void WriteCopied(const QDbColDef_t& src, const QDbColDef_t& dst, u8* row, const QDbColData_u& v) {
  bool srcPtr = _QDbColIsPointer(src.eType) || _QDbColIsBlob(src.eType);
  bool dstPtr = _QDbColIsPointer(dst.eType);
  if (_QDbColIsBlob(dst.eType) || srcPtr != dstPtr) return;
  if (!dstPtr) {
    _QDbDataSetBitData(row, dst._offset, dst.size, &v.uintData);
    return;
  }
  const char* buf = v.stringData;
  if (!buf) return;
  // A strings-area text arrives as a terminated string and is measured; other sources have a fixed
  // width. If either side is a plain string, copying stops at the terminator, so leftover bytes
  // behind it are not carried over. Binary to binary copies the full width.
  u32 srcBytes = _QDbColIsBlob(src.eType) ? u32(std::strlen(buf)) : src.size / 8;
  u32 len = srcBytes;
  if (dst.eType == QDB_COLTYPE_STRING || src.eType == QDB_COLTYPE_STRING)
    len = u32(strnlen(buf, srcBytes));
  _QDbDataSetPtrData(row, dst._offset, dst.size, buf, len);
}
}  // namespace

// Appends one row to dest for each match of the search, filling the columns whose ids appear in
// both sources and dest. dest must be neither in use nor a table with a strings area.
QDbErrorE _QDbQryRowCopyTrig(u32, QDbQrySearch_t* s, QDbColLiteral_t* sources, QDbTable_t* dest, QDbReturn_t* ret) {
  ret->rowsAffected = 0;
  if (dest->tableFlags & QDB_TBLFLAG_INUSE) return QDB_ERROR_INUSE;
  if (_QDbTblIsBlobTable(dest)) return QDB_ERROR_INVALID;
  if (!sources) return QDB_ERROR_BADARGUMENT;
  _QDbQryClearModFlags();
  std::vector<u8> destIdx;
  // One entry per source literal, in list order. A column that dest lacks gets QDB_COLIDX_NONE and
  // is skipped in the copy loop.
  for (QDbColLiteral_t* l = sources; l->colRef != QDB_REF_END; ++l)
    destIdx.push_back(_QDbTblResolveColRef(dest, l->colRef));
  QDbErrorE err = Plan(s);
  if (err == QDB_ERROR_NONE) err = _QDbQryPrepColLits(s, sources);
  if (err != QDB_ERROR_NONE) return err;
  u32 appended = 0;
  for (err = _QDbQrySyncStart(s, 0); err == QDB_ERROR_NONE; err = _QDbQrySyncSkip(s, s->tblCount - 1)) {
    if (!_QDbQryTest(s, s->pFilter)) continue;
    _QDbQryFillToColLits(s, sources);
    // A template without a row block gets one of its saved size only when the first match needs
    // it, so a search without matches allocates nothing.
    if ((dest->tableFlags & QDB_TBLFLAG_TEMPLATE) && dest->maxRows == 0 && dest->maxRowSave > 0) {
      QDbErrorE g = _QDbTblRowGrow(dest, dest->maxRowSave);
      if (g != QDB_ERROR_NONE) {
        err = g;
        break;
      }
    }
    u16 row = 0;
    bool fromFree = false;
    // A full table ends the walk with an error, but the rows appended before it stay and are
    // counted. fromFree records where the slot came from, which _QDbTblRowGiveBack needs to undo
    // the allocation.
    if (_QDbTblRowAlloc(dest, &row, &fromFree) != QDB_ERROR_NONE) {
      err = QDB_ERROR_MAXROWSEXCEEDED;
      break;
    }
    u8* p = _QDbTblRow(dest, row);
    // A reused slot can hold an old row; clearing it makes columns without a source read as zero.
    std::memset(p, 0, dest->rowSize);
    size_t k = 0;
    for (QDbColLiteral_t* l = sources; l->colRef != QDB_REF_END; ++l, ++k) {
      if (destIdx[k] == QDB_COLIDX_NONE) continue;
      u32 t = l->_colIdx >> 8;
      WriteCopied(s->pTables[t]->ColDefList[l->_colIdx & 0xFFu], dest->ColDefList[destIdx[k]], p, l->uData);
    }
    // A row that the indexes refuse is given back and left uncounted, and the copy goes on with
    // the next match.
    if (_QDbTblIndexesAddRow(dest, row) != QDB_ERROR_NONE) {
      _QDbTblRowGiveBack(dest, row, fromFree);
      continue;
    }
    dest->tableFlags |= QDB_TBLFLAG_MODIFIED;
    ++appended;
  }
  ret->rowsAffected = u16(appended);
  if (appended) {
    // Done once for the whole batch, and before the triggers, so that callbacks see query results
    // with the new rows in them.
    RebuildDependents(dest);
    if (err == QDB_ERROR_NOROWRESOLVE) err = QDB_ERROR_NONE;
    _QDbQryCallTriggers();
  }
  ret->eError = err;
  return err;
}

// [SECTION] Statistics
QDbErrorE _QDbQryColStats(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbTableColRefT column,
                          QDbColStats_t* stats, QDbReturn_t* ret) {
  // Zeroed up front, so a failed call or a search without matches reports zeros.
  std::memset(stats, 0, sizeof *stats);
  ret->rowsAffected = 0;
  void* mem = nullptr;
  QDbErrorE err = __QDbMemPoolAlloc(&_qDbQrySearchMem, &mem);
  if (err != QDB_ERROR_NONE) return ret->eError = err;
  auto* s = static_cast<QDbQrySearch_t*>(mem);
  err = _QDbQryPrepSearch(dbRef, joins, filter, s);
  if (err != QDB_ERROR_NONE) {
    __QDbMemPoolFree(&_qDbQrySearchMem, s);
    return ret->eError = err;
  }
  err = Plan(s);
  u32 tableRef = u32(column >> 32);
  u32 tn = 0;
  // The table id is looked up only in a join. With a single table, or with id 0, the column is
  // taken from the first table.
  if (err == QDB_ERROR_NONE && tableRef != 0 && s->tblCount > 1) {
    s32 t = -1;
    for (u32 j = 0; j < s->tblCount && t < 0; ++j)
      if (s->pTables[j]->tableRef == tableRef) t = s32(j);
    if (t < 0) err = QDB_ERROR_TABLENOTEXISTS;
    else tn = u32(t);
  }
  u8 col = QDB_COLIDX_NONE;
  if (err == QDB_ERROR_NONE) {
    col = _QDbTblResolveColRef(s->pTables[tn], u32(column));
    if (col == QDB_COLIDX_NONE) err = QDB_ERROR_COLNOTEXISTS;
  }
  u32 count = 0;
  if (err == QDB_ERROR_NONE) {
    const QDbTable_t* t = s->pTables[tn];
    const QDbColDef_t& c = t->ColDefList[col];
    for (err = _QDbQrySyncStart(s, 0); err == QDB_ERROR_NONE; err = _QDbQrySyncSkip(s, s->tblCount - 1)) {
      if (!_QDbQryTest(s, s->pFilter)) continue;
      u32 v = 0;
      u16 row = s->rowNums[tn];
      bool numeric = c.eType == QDB_COLTYPE_INT || c.eType == QDB_COLTYPE_UINT || c.eType == QDB_COLTYPE_FLOAT;
      // A missing outer-join row leaves v at 0, and that zero enters the statistics: 5 and a
      // missing row give count 2, minimum 0 and sum 5. Columns that are not plain numbers are only
      // counted.
      if (numeric && row != QDB_ROW_NONE)
        _QDbDataGetBitData(_QDbTblRow(t, row), c._offset, c.size, &v, c.eType == QDB_COLTYPE_INT);
      if (numeric) {
        QDbColData_u d{};
        d.uintData = v;
        // The first match seeds both bounds; starting from the zeroed record would give 5 and 9 a
        // minimum of 0.
        if (count == 0) {
          stats->uMin = stats->uMax = d;
        } else if (c.eType == QDB_COLTYPE_INT) {
          if (d.intData < stats->uMin.intData) stats->uMin = d;
          if (d.intData > stats->uMax.intData) stats->uMax = d;
        } else if (c.eType == QDB_COLTYPE_UINT) {
          if (d.uintData < stats->uMin.uintData) stats->uMin = d;
          if (d.uintData > stats->uMax.uintData) stats->uMax = d;
        } else {
          if (d.floatData < stats->uMin.floatData) stats->uMin = d;
          if (d.floatData > stats->uMax.floatData) stats->uMax = d;
        }
        // One unsigned sum serves both integer types, because signed values were sign-extended on
        // reading: -3 plus 5 wraps around to 2.
        if (c.eType == QDB_COLTYPE_FLOAT) stats->uSum.floatData = stats->uSum.floatData + d.floatData;
        else stats->uSum.uintData += v;
      }
      ++count;
    }
  }
  stats->count = count;
  ret->rowsAffected = u16(count);
  // _QDbQryPrepFree needs the search record, so it comes before the record returns to its pool.
  _QDbQryPrepFree(s);
  __QDbMemPoolFree(&_qDbQrySearchMem, s);
  if (count && err == QDB_ERROR_NOROWRESOLVE) err = QDB_ERROR_NONE;
  ret->eError = err;
  return err;
}

// [SECTION] Table from a query
namespace {
// Visits the rows of a query in its order: fn(rows) with one row per table.
template <class Fn>
void WalkQuery(QDbQuery_t* q, Fn fn) {
  // Single-table queries hand over an array of one, so fn can index rows by table position
  // whatever the query type. Table queries go in slot order and skip deleted rows; the others
  // follow their index from left to right.
  u16 one[1];
  switch (q->qryType) {
    case QDB_QRYTYPE_TABLE: {
      QDbTable_t* t = q->obj.pTable;
      for (u32 r = 0; r < t->nextRow; ++r) {
        if (_QDbTblRowIsDeleted(t, r)) continue;
        one[0] = u16(r);
        fn(one);
      }
      break;
    }
    case QDB_QRYTYPE_QINDEX: {
      QDbIndexTree_t* tree = &q->obj.pQIndex->idxTree;
      for (QDbIndexNode_t* n = _QDbIdxTreeMoveRight(tree, nullptr); n; n = _QDbIdxTreeMoveRight(tree, n))
        fn(_QDbQryNodeRows(n));
      break;
    }
    default: {
      QDbIndexTree_t* tree = &q->obj.pIndex->idxTree;
      for (QDbIndexNode_t* n = _QDbIdxTreeMoveRight(tree, nullptr); n; n = _QDbIdxTreeMoveRight(tree, n)) {
        one[0] = u16(n->Data.Value);
        fn(one);
      }
      break;
    }
  }
}
}  // namespace

QDbErrorE _QDbQryCreateTbl(QDbDatabase_t* db, u32 tableRef, QDbQuery_t* q, const QDbTableColRefT* columns,
                           QDbReturn_t* ret) {
  ret->rowsAffected = 0;
  if (!columns || columns[0] == ~QDbTableColRefT(0)) return ret->eError = QDB_ERROR_BADARGUMENT;
  // Exactly one of search and single is set: query indexes draw on the tables of their search, the
  // other types on one table.
  QDbQrySearch_t* search = q->qryType == QDB_QRYTYPE_QINDEX ? q->obj.pQIndex->searchData : nullptr;
  QDbTable_t* single = q->qryType == QDB_QRYTYPE_TABLE ? q->obj.pTable
                       : q->qryType == QDB_QRYTYPE_QINDEX ? nullptr
                                                           : q->obj.pIndex->pTable;
  struct Src {
    u32 tbl;
    u8 col;
  };
  std::vector<QDbColDef_t> defs;
  std::vector<Src> srcs;
  // The whole column list is checked before the table is created, so a bad entry leaves nothing
  // behind.
  for (const QDbTableColRefT* e = columns; *e != ~QDbTableColRefT(0); ++e) {
    u32 tref = u32(*e >> 32), cref = u32(*e);
    bool dup = false;
    // Column ids must be unique in the new table, so the first one wins: if two joined tables
    // share an id, only the column listed first is copied.
    for (auto& d : defs) dup = dup || d.ref == cref;
    if (dup) continue;
    if (defs.size() >= 254) return ret->eError = QDB_ERROR_EXCEEDED;
    u32 tn = 0;
    QDbTable_t* st = single;
    if (search) {
      // Table id 0 means the first table of the join; any other id has to be among the joined
      // tables.
      s32 t = tref == 0 ? 0 : -1;
      for (u32 j = 0; t < 0 && j < search->tblCount; ++j)
        if (search->pTables[j]->tableRef == tref) t = s32(j);
      if (t < 0) return ret->eError = QDB_ERROR_TABLENOTEXISTS;
      tn = u32(t);
      st = search->pTables[tn];
    }
    u8 ci = _QDbTblResolveColRef(st, cref);
    if (ci == QDB_COLIDX_NONE) return ret->eError = QDB_ERROR_COLNOTEXISTS;
    const QDbColDef_t& c = st->ColDefList[ci];
    // Texts of a strings area have no place in a plain table.
    if (_QDbColIsBlob(c.eType)) return ret->eError = QDB_ERROR_INVALID;
    defs.push_back({c.eType, 0xFFFFFFFFu, c.ref, c.size});
    srcs.push_back({tn, ci});
  }
  // The list given to _QDbTblCreate ends with an entry whose id is all ones.
  defs.push_back({QDB_COLTYPE_INT, 0xFFFFFFFFu, QDB_REF_END, 0});
  u32 rows = _QDbQryCount(q);
  // Row counts are 16 bits wide, so a larger result is cut to its first 65535 rows; the check on k
  // in the loop below drops the rest.
  if (rows > 0xFFFF) rows = 0xFFFF;
  QDbErrorE err = _QDbTblCreate(db, tableRef, defs.data(), u16(rows), 0);
  if (err != QDB_ERROR_NONE) return ret->eError = err;
  QDbTable_t* nt = _QDbTblFindTable(db, tableRef);
  nt->tableFlags &= ~QDB_TBLFLAG_PERSISTENT;
  nt->tableFlags |= QDB_TBLFLAG_INUSE;
  u32 k = 0;
  std::vector<u8> buf;
  WalkQuery(q, [&](const u16* rowNums) {
    if (k >= rows) return;
    u8* dst = _QDbTblRow(nt, k);
    for (size_t i = 0; i < srcs.size(); ++i) {
      QDbTable_t* st = search ? search->pTables[srcs[i].tbl] : single;
      u16 r = rowNums[srcs[i].tbl];
      if (r == QDB_ROW_NONE) continue;
      const QDbColDef_t& sc = st->ColDefList[srcs[i].col];
      // The target column is found by id, so the copy does not depend on where the new table
      // placed it.
      const QDbColDef_t& dc = nt->ColDefList[_QDbTblResolveColRef(nt, sc.ref)];
      const u8* sp = _QDbTblRow(st, r);
      if (_QDbColIsPointer(sc.eType)) {
        buf.resize(sc.size / 8 + 1);
        _QDbDataGetPtrData(sp, sc._offset, sc.size, buf.data(), sc.size / 8);
        _QDbDataSetPtrData(dst, dc._offset, dc.size, buf.data(), sc.size / 8);
      } else {
        u32 v = 0;
        // No sign extension is needed here: both columns have the same width, so the raw bits are
        // carried over as they are.
        _QDbDataGetBitData(sp, sc._offset, sc.size, &v, 0);
        _QDbDataSetBitData(dst, dc._offset, dc.size, &v);
      }
    }
    ++k;
  });
  // nextRow is set only after the rows are filled, which makes them part of the table.
  nt->nextRow = u16(k);
  ret->rowsAffected = u16(k);
  nt->tableFlags &= ~QDB_TBLFLAG_INUSE;
  ret->eError = QDB_ERROR_NONE;
  return QDB_ERROR_NONE;
}

// [SECTION] Cursor upkeep
void _QDbQryQueryDeleteFix(QDbTable_t* table, u16 row) {
  // Must run before the row's nodes are unlinked, since the neighbours are read from the tree.
  // Table queries keep no index node and are left alone.
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery) {
    if (q->qryType == QDB_QRYTYPE_QINDEX) {
      QDbQryIdx_t* qi = q->obj.pQIndex;
      QDbQrySearch_t* s = qi->searchData;
      for (u32 i = 0; i < s->tblCount; ++i) {
        if (s->pTables[i] != table) continue;
        // One row can stand in several neighbouring nodes of a join, so the cursor keeps moving
        // left until it finds another row or runs off the front.
        while (q->cur.pIndexNode && _QDbQryNodeRows(q->cur.pIndexNode)[i] == row)
          q->cur.pIndexNode = _QDbIdxTreeMoveLeft(&qi->idxTree, q->cur.pIndexNode);
      }
      continue;
    }
    if (q->qryType == QDB_QRYTYPE_TABLE) continue;
    QDbIndex_t* ix = q->obj.pIndex;
    QDbIndexNode_t* n = q->cur.pIndexNode;
    if (ix->pTable != table || !n || n->Data.Value != row) continue;
    // The previous node is preferred; the next one is taken only when the cursor stood on the
    // first.
    QDbIndexNode_t* p = _QDbIdxTreeMoveLeft(&ix->idxTree, n);
    q->cur.pIndexNode = p ? p : _QDbIdxTreeMoveRight(&ix->idxTree, n);
  }
}

void _QDbQryQIdxRowDelete(QDbTable_t* table, u16 row) {
  std::vector<QDbIndexNode_t*> doomed;
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery) {
    if (q->qryType != QDB_QRYTYPE_QINDEX) continue;
    QDbQryIdx_t* qi = q->obj.pQIndex;
    QDbQrySearch_t* s = qi->searchData;
    bool uses = false;
    for (u32 i = 0; i < s->tblCount; ++i) uses = uses || s->pTables[i] == table;
    if (!uses) continue;
    doomed.clear();
    // Nodes are collected first and freed afterwards, because freeing during the walk would remove
    // the node that the next step starts from. The break lists a node once even if a self-join
    // holds the row at two positions, so it is not freed twice.
    for (QDbIndexNode_t* n = _QDbIdxTreeMoveRight(&qi->idxTree, nullptr); n; n = _QDbIdxTreeMoveRight(&qi->idxTree, n)) {
      const u16* rows = _QDbQryNodeRows(n);
      for (u32 i = 0; i < s->tblCount; ++i)
        if (s->pTables[i] == table && rows[i] == row) {
          doomed.push_back(n);
          break;
        }
    }
    for (QDbIndexNode_t* n : doomed) {
      // A move to the right may land on another doomed node; its own turn in this loop then moves
      // the cursor again.
      if (q->cur.pIndexNode == n) {
        QDbIndexNode_t* p = _QDbIdxTreeMoveLeft(&qi->idxTree, n);
        q->cur.pIndexNode = p ? p : _QDbIdxTreeMoveRight(&qi->idxTree, n);
      }
      _QDbIdxTreeDelete(&qi->idxTree, n);
      // The row array goes back before the node, because its address is read from the node.
      __QDbMemPoolFree(&qi->nodeData, n->Data.Pointer);
      __QDbMemPoolFree(&qi->nodeMem, n);
      qi->nodeCount--;
      qi->changeFlag = 1;
    }
  }
}

// For a node that is replaced or removed while its row lives on or goes: cursors on oldNode follow
// newNode, or step to a neighbour when it is null. In that case oldNode must still be linked.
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

// Tells whether a change to the column could alter the query's result. A column that is neither
// sorted on nor tested cannot add, drop or move an entry. colIdx QDB_COLIDX_NONE asks about the
// table as a whole.
u8 _QDbQryCheckQIdxUsage(QDbTable_t* table, u32 colIdx, QDbQryIdx_t* qidx) {
  QDbQrySearch_t* s = qidx ? qidx->searchData : nullptr;
  if (!s) return 0;
  for (u32 i = 0; i < s->tblCount; ++i) {
    if (s->pTables[i] != table) continue;
    if (colIdx == QDB_COLIDX_NONE) return 1;
    for (u32 k = 0; k < qidx->idxTree.colCount; ++k)
      if (qidx->idxTree.colList[k].tblIdx == i && qidx->idxTree.colList[k].colIdx == colIdx) return 1;
    // Expressions name a column by the table's position in the search, not by its id, so a
    // self-join is checked for each position.
    QDbTableColRefT tc = (QDbTableColRefT(i) << 32) | colIdx;
    if (_QDbExprFindTableCol(s->pFilter, tc)) return 1;
    for (u32 j = i; j < s->tblCount; ++j)
      if (_QDbExprFindTableCol(s->pExprs[j], tc)) return 1;
  }
  return 0;
}

QDbErrorE _QDbQryRebuildQIdx(QDbQryIdx_t* qidx, QDbIndexNode_t** current) {
  // The cursor's key is copied out first, because the pool resets below free its node. It later
  // serves to find the closest entry in the new tree.
  std::vector<QDbColData_u> key(qidx->idxTree.colCount ? qidx->idxTree.colCount : 1);
  if (current && *current)
    std::memcpy(key.data(), (*current)->KeyData, sizeof(QDbColData_u) * qidx->idxTree.colCount);
  _QDbMemPoolReset(&qidx->nodeMem);
  _QDbMemPoolReset(&qidx->nodeData);
  qidx->idxTree.RootNode = nullptr;
  qidx->nodeCount = 0;
  // The search is planned anew before it refills the tree, as the rows have changed since the last
  // plan.
  QDbErrorE err = _QDbQryPrepComplex(qidx->searchData);
  u32 count = 0;
  if (err == QDB_ERROR_NONE) err = _QDbQryFillQIdx(qidx, &count);
  if (err != QDB_ERROR_NONE) {
    // A query index that could not be rebuilt is left empty: its cursor
    // then reads as past the end instead of over freed nodes.
    _QDbMemPoolReset(&qidx->nodeMem);
    _QDbMemPoolReset(&qidx->nodeData);
    qidx->idxTree.RootNode = nullptr;
    qidx->nodeCount = 0;
  }
  qidx->changeFlag = 1;
  if (current) *current = _QDbIdxSeekClosest(&qidx->idxTree, key.data());
  return err;
}

void _QDbQryUpdateQIdxsFromLits(QDbQrySearch_t* s, QDbColLiteral_t* lits, const QDbTblColBits_t* bits) {
  for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery) {
    if (q->qryType != QDB_QRYTYPE_QINDEX) continue;
    bool rebuild = false;
    u32 pos = 0;
    for (QDbColLiteral_t* l = lits; !rebuild && l->colRef != QDB_REF_END; ++l, ++pos) {
      // Only literals that really wrote a value count; the first one that matters settles it, so a
      // query is rebuilt at most once per update.
      if (pos >= 256 || !(bits->colBits[pos >> 5] & (1u << (pos & 31)))) continue;
      rebuild = _QDbQryCheckQIdxUsage(s->pTables[l->_colIdx >> 8], l->_colIdx & 0xFFu, q->obj.pQIndex) != 0;
    }
    if (rebuild) _QDbQryRebuildQIdx(q->obj.pQIndex, &q->cur.pIndexNode);
  }
}

// [SECTION] Change flags
void _QDbQryClearModFlags() {
  // Touches only tables and indexes that some live query stands on, which are the ones
  // _QDbQryCallTriggers looks at.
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
    if (!q->pTrigger) continue;
    switch (q->qryType) {
      case QDB_QRYTYPE_TABLE:
        if (q->obj.pTable->tableFlags & QDB_TBLFLAG_MODIFIED) {
          // The flag is cleared before the callback, so a change made inside it raises the flag
          // anew instead of being wiped on return.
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
