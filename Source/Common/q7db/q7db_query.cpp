// Query engine, reading side: preparing and planning searches, walking their
// matches as nested loops, and queries (cursors) with their retrieval.
//
// [SECTION] Helpers        [SECTION] Preparing a search
// [SECTION] Index scoring  [SECTION] Plans
// [SECTION] Walking        [SECTION] Literals on a search
// [SECTION] Query indexes  [SECTION] Queries       [SECTION] Retrieval
#include <cstring>
#include <initializer_list>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_local.h"
#include "Source/Common/q7db/q7db_qry_local.h"

// [SECTION] Helpers
namespace {
// Index scores are costs, so a lower one wins. This is the largest u32, and the planners start
// from it and accept only a strictly smaller score, so an unusable index can't be picked.
constexpr u32 kUnusable = 0xFFFFFFFFu;

bool IsExpr(QDbColTypeE t) { return t >= QDB_COLTYPE_FIRST_EXPR && t <= QDB_COLTYPE_LAST_EXPR; }
// These are the comparisons whose matching keys form one unbroken run in a sorted index. Scan
// relies on that when it stops at the first key that fails.
bool IsSeekOp(QDbExprOpE op) {
  return op == QDB_OPRELAT_LT || op == QDB_OPRELAT_LE || op == QDB_OPRELAT_EQ || op == QDB_OPRELAT_GT ||
         op == QDB_OPRELAT_GE;
}

// The new node takes over a and b only on success. When the pool is exhausted it returns null and
// both trees still belong to the caller.
QDbExprNode_t* NewAnd(QDbExprNode_t* a, QDbExprNode_t* b) {
  void* mem = nullptr;
  if (__QDbMemPoolAlloc(&_qDbGlobalExprPool, &mem) != QDB_ERROR_NONE) return nullptr;
  auto* n = static_cast<QDbExprNode_t*>(mem);
  std::memset(n, 0, sizeof *n);
  n->leftVal.type = QDB_COLTYPE_UINTEXPR;
  n->leftVal.d.expression = a;
  n->rightVal.type = QDB_COLTYPE_UINTEXPR;
  n->rightVal.d.expression = b;
  n->operation = QDB_OPLOGIC_AND;
  return n;
}

// Joins b under an AND with what *slot holds; on a pool failure b is freed.
QDbErrorE AndInto(QDbExprNode_t** slot, QDbExprNode_t* b) {
  if (!b) return QDB_ERROR_NONE;
  // An empty slot takes b as it is, so a lone condition gets no AND above it. That matters to the
  // planner, which compares whole conditions by pointer and by shape.
  if (!*slot) {
    *slot = b;
    return QDB_ERROR_NONE;
  }
  QDbExprNode_t* n = NewAnd(*slot, b);
  // On failure the slot keeps its earlier condition, but b no longer exists, so callers must drop
  // their pointer to it.
  if (!n) {
    _QDbExprFree(b);
    return QDB_ERROR_NOMEM;
  }
  *slot = n;
  return QDB_ERROR_NONE;
}

// Frees a node record alone, leaving its sub-trees to their new owners.
void FreeShell(QDbExprNode_t* n) { __QDbMemPoolFree(&_qDbGlobalExprPool, n); }
}  // namespace

bool _QDbQryTest(QDbQrySearch_t* s, const QDbExprNode_t* e) {
  if (!e) return true;
  QDbExprValue_t v{};
  _QDbExprTest(e, &v, s->pTables, s->rowNums);
  return v.d.w[0] != 0;
}

// [SECTION] Preparing a search
namespace {
// Moves column-with-constant comparisons out of the top AND chain into the
// condition of the column's table; returns what stays (null: nothing).
QDbExprNode_t* ExtractConstants(QDbQrySearch_t* s, QDbExprNode_t* n, QDbErrorE* err) {
  // Works bottom up: each call returns what its parent should hold in place of n. For "t0.a = 5
  // AND t1.b = t0.c" the left side moves to pExprs[0] and comes back null, the right side comes
  // back unchanged, the AND shell is freed, and only the join comparison stays as the filter.
  if (!n) return nullptr;
  if (n->operation == QDB_OPLOGIC_AND) {
    bool lx = IsExpr(n->leftVal.type), rx = IsExpr(n->rightVal.type);
    QDbExprNode_t* l = lx ? ExtractConstants(s, n->leftVal.d.expression, err) : nullptr;
    QDbExprNode_t* r = rx ? ExtractConstants(s, n->rightVal.d.expression, err) : nullptr;
    if (lx) n->leftVal.d.expression = l;
    if (rx) n->rightVal.d.expression = r;
    bool lGone = lx && !l, rGone = rx && !r;
    if (lGone && rGone) {
      FreeShell(n);
      return nullptr;
    }
    if (lGone && rx) {
      FreeShell(n);
      return r;
    }
    if (rGone && lx) {
      FreeShell(n);
      return l;
    }
    // A vanished side beside a plain value stands as true.
    for (QDbExprValue_t* v : {&n->leftVal, &n->rightVal}) {
      if (IsExpr(v->type) && !v->d.expression) {
        v->type = QDB_COLTYPE_UINT;
        v->d.w[0] = 1;
        v->d.w[1] = 0;
      }
    }
    return n;
  }
  // Constant tests are moved down so that a table's rows are rejected as soon as that table is
  // positioned, and so that index scoring sees them. Only a column on the left qualifies; a
  // constant on the left stays in the filter.
  if ((n->operation & QDB_OPRELAT_MASK) && n->leftVal.type == QDB_COLTYPE_TABLECOLREF &&
      n->rightVal.type <= QDB_COLTYPE_LAST_STORAGETYPE && n->leftVal.d.w[0] < s->tblCount) {
    QDbErrorE e = AndInto(&s->pExprs[n->leftVal.d.w[0]], n);
    // Null is returned even after a failure, because AndInto has then freed n and the parent must
    // not keep a pointer to it. The error travels separately through err.
    if (e != QDB_ERROR_NONE) *err = e;
    return nullptr;
  }
  return n;
}
}  // namespace

QDbErrorE _QDbQryPrepComplexFilter(QDbQrySearch_t* s, const QDbExprNode_t* filter) {
  QDbExprNode_t* f = nullptr;
  QDbErrorE err = _QDbExprPrepare(filter, &f, s->pTables, s->tblCount, 0);
  if (err != QDB_ERROR_NONE) {
    if (f) _QDbExprFree(f);
    return err;
  }
  // The remainder is stored even when extraction failed, so that _QDbQryPrepFree can release it
  // along with the table conditions.
  s->pFilter = ExtractConstants(s, f, &err);
  return err;
}

// Fills s from a join list ended by QDB_REF_END. On failure it has already released the expression
// trees, so the caller only has to give back the record s itself.
QDbErrorE _QDbQryPrepSearch(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbQrySearch_t* s) {
  // Zeroing first makes the cleanup valid at any point: _QDbQryPrepFree skips the trees that were
  // never set.
  std::memset(s, 0, sizeof *s);
  QDbErrorE err = joins ? QDB_ERROR_NONE : QDB_ERROR_BADARGUMENT;
  u32 n = 0;
  for (; err == QDB_ERROR_NONE && joins[n].tableRef != QDB_REF_END; ++n) {
    if (n >= QDB_MAX_SEARCH_TABLES) {
      err = QDB_ERROR_UNEXPECTED;
      break;
    }
    err = _QDbTblFindDbTable(dbRef, joins[n].tableRef, nullptr, &s->pTables[n]);
    if (err != QDB_ERROR_NONE) break;
    s->tblCount = n + 1;
    s->rowNums[n] = QDB_ROW_NONE;
    s->joinType[n] = n == 0 ? QDB_JOINTYPE_INVALID : joins[n].joinType;
    // The join condition is prepared against the n + 1 tables named so far. It can therefore refer
    // to its own table and earlier ones, which are the tables already positioned when the walk
    // tests it.
    err = _QDbExprPrepare(joins[n].exprTree, &s->pExprs[n], s->pTables, n + 1, 0);
  }
  // A main table that could not be named reads as a missing table.
  if (err == QDB_ERROR_NONE && n == 0) err = QDB_ERROR_TABLENOTEXISTS;
  // With one table the whole filter becomes that table's condition and pFilter stays null.
  // _QDbQryPrepSimple and the index scoring look only at pExprs[0], so a filter left elsewhere
  // would be ignored by them.
  if (err == QDB_ERROR_NONE && n == 1) {
    QDbExprNode_t* f = nullptr;
    err = _QDbExprPrepare(filter, &f, s->pTables, 1, 0);
    if (err != QDB_ERROR_NONE) {
      if (f) _QDbExprFree(f);
    } else {
      err = AndInto(&s->pExprs[0], f);
    }
  } else if (err == QDB_ERROR_NONE) {
    err = _QDbQryPrepComplexFilter(s, filter);
  }
  if (err != QDB_ERROR_NONE) _QDbQryPrepFree(s);
  return err;
}

// Can be called twice, since each pointer is cleared once freed. The pSeekExpr entries point into
// these trees and are not cleared, so the search must not be walked afterwards.
void _QDbQryPrepFree(QDbQrySearch_t* s) {
  if (s->pFilter) _QDbExprFree(s->pFilter);
  s->pFilter = nullptr;
  for (auto& e : s->pExprs) {
    if (e) _QDbExprFree(e);
    e = nullptr;
  }
}

// [SECTION] Index scoring
namespace {
// Key operand a (a search's condition) against filter operand b (an index
// filter, whose columns belong to the table at search position tbl).
bool SameValue(const QDbExprValue_t& a, const QDbExprValue_t& b, u32 tbl) {
  if (a.type != b.type) return false;
  // The index filter numbers its own table 0, so b's table number is ignored and a's is checked
  // against tbl instead.
  if (a.type == QDB_COLTYPE_TABLECOLREF) return a.d.w[0] == tbl && a.d.w[1] == b.d.w[1];
  return a.d.w[0] == b.d.w[0] && a.d.w[1] == b.d.w[1];
}
}  // namespace

// Returns 1 when k is exactly the index filter, 0 when the filter is found deeper inside k, and
// kUnusable otherwise. With the filter "a = 5", the condition "a = 5" gives 1, and "a = 5 AND b =
// 2" gives 0, because the index holds all the wanted rows but b must still be tested.
u32 _QDbQryCompareIndexExpr(const QDbExprNode_t* k, const QDbExprNode_t* i, u32 tbl) {
  if (!k || !i) return kUnusable;
  if (k->operation == i->operation && SameValue(k->leftVal, i->leftVal, tbl) &&
      SameValue(k->rightVal, i->rightVal, tbl))
    return 1;
  // A filter found under OR or XOR proves nothing: a row with b = 2 meets "a = 5 OR b = 2" but may
  // be absent from an index filtered on "a = 5".
  bool orLike = k->operation == QDB_OPLOGIC_OR || k->operation == QDB_OPLOGIC_XOR;
  for (const QDbExprValue_t* v : {&k->leftVal, &k->rightVal}) {
    if (!IsExpr(v->type)) continue;
    if (_QDbQryCompareIndexExpr(v->d.expression, i, tbl) != kUnusable) return orLike ? kUnusable : 0;
  }
  return kUnusable;
}

// Only the first key column counts, because the tree is ordered by it before the others. A
// row-number key names no table column and so never matches.
u8 _QDbQryCompareIndexCol(const QDbIndex_t* ix, const QDbExprValue_t& v, u32 tblNum) {
  const QDbIndexColSort_t& k = ix->idxTree.colList[0];
  return v.type == QDB_COLTYPE_TABLECOLREF && v.d.w[0] == tblNum && k.colIdx != QDB_COLIDX_ROWNUM &&
         v.d.w[1] == k.colIdx;
}

namespace {
// True when operand v can be read before table t is positioned: a constant,
// a column of an earlier table, or a sub-expression over those alone.
bool KnownBefore(const QDbExprValue_t& v, u32 t) {
  if (v.type == QDB_COLTYPE_TABLECOLREF) return v.d.w[0] < t;
  if (!IsExpr(v.type)) return true;
  const QDbExprNode_t* n = v.d.expression;
  if (!n) return true;
  return KnownBefore(n->leftVal, t) && (n->operation == QDB_OP_NONE || KnownBefore(n->rightVal, t));
}

// True when comparison x, whose left operand is the first key column of ix
// at search table t, may seek into ix: its right operand must be known
// before t is reached and must compare as the index's key does.
bool Seekable(QDbTable_t* const* tables, const QDbIndex_t* ix, const QDbExprNode_t* x, u32 t) {
  if (!IsSeekOp(x->operation) || !KnownBefore(x->rightVal, t)) return false;
  // The first key must be a real column here, because its colIdx is used directly as a position in
  // ColDefList. Callers match it against a column before calling.
  const QDbColDef_t& key = ix->pTable->ColDefList[ix->idxTree.colList[0].colIdx];
  // Byte-array keys are never sought: the operand may be shorter than the key.
  if (key.eType == QDB_COLTYPE_BINARY || _QDbColIsBlob(key.eType)) return false;
  // Float equality compares bit patterns, the index numbers: -0 sorts with 0,
  // so an equality walk could stop at one before reaching the other.
  if (key.eType == QDB_COLTYPE_FLOAT && x->operation == QDB_OPRELAT_EQ) return false;
  const QDbExprValue_t& v = x->rightVal;
  QDbColTypeE vt = v.type;
  // A constant keeps this largest size, so only an operand column can fail the length test at the
  // end. Column sizes are in bits: a 256-bit text key is 32 bytes, and a 128-bit operand column
  // with its 16 bytes is refused.
  u32 vsize = 0xFFFFFFFFu;
  if (vt == QDB_COLTYPE_TABLECOLREF) {
    // FindSeek passes null for tables. That holds because it asks at t = 0, where KnownBefore has
    // already refused every column operand, so this branch is not reached.
    const QDbColDef_t& c = tables[v.d.w[0]]->ColDefList[v.d.w[1]];
    vt = c.eType;
    if (_QDbColIsBlob(vt)) return false;
    vsize = c.size / 8;
  }
  bool keyText = key.eType == QDB_COLTYPE_STRING;
  bool opText = vt == QDB_COLTYPE_STRING || vt == QDB_COLTYPE_BINARY;
  if (keyText != opText) return false;
  // Expressions compare texts over the shorter column, the index over its
  // key's size: a shorter operand column would be read past its end.
  return !keyText || (vt == QDB_COLTYPE_STRING && vsize >= key.size / 8);
}

// A comparison on the index's first key column, at the top of k or under ANDs.
const QDbExprNode_t* FindSeek(const QDbIndex_t* ix, const QDbExprNode_t* k) {
  // Looks left before right and returns the first usable comparison, a pointer into k rather than
  // a copy. It goes down through ANDs alone, since a comparison under any other operator need not
  // hold for every wanted row, and seeking on it would lose rows.
  if (!k) return nullptr;
  if (IsSeekOp(k->operation) && _QDbQryCompareIndexCol(ix, k->leftVal, 0))
    return Seekable(nullptr, ix, k, 0) ? k : nullptr;
  if (k->operation != QDB_OPLOGIC_AND) return nullptr;
  for (const QDbExprValue_t* v : {&k->leftVal, &k->rightVal})
    if (IsExpr(v->type))
      if (const QDbExprNode_t* f = FindSeek(ix, v->d.expression)) return f;
  return nullptr;
}
}  // namespace

// A score of 0 means the index holds exactly the wanted rows in the wanted order. Other scores
// estimate how many nodes must be walked, with those of 65535 and up for walks without a seek. The
// sort entries must already have their _colIdx resolved.
u32 _QDbQryScoreIndex(QDbIndex_t* ix, const QDbExprNode_t* k, const QDbColSort_t* sort, QDbExprNode_t** seek) {
  *seek = nullptr;
  bool hasSort = sort && sort->colRef != QDB_REF_END;
  if (!k && !hasSort) return kUnusable;
  u32 r;
  // Here r tells how the index's rows relate to the wanted ones: 1 is the same set, 0 a larger set
  // that still needs testing. Without a condition all rows are wanted, so a filtered index would
  // miss some and is refused.
  if (k) r = ix->pExprTree ? _QDbQryCompareIndexExpr(k, ix->pExprTree, 0) : 0;
  else r = ix->pExprTree ? kUnusable : 1;
  if (r == kUnusable) return kUnusable;
  if (r == 0) {
    if (const QDbExprNode_t* f = FindSeek(ix, k)) {
      *seek = const_cast<QDbExprNode_t*>(f);
      // 0 would claim the index holds exactly the wanted rows, which an
      // empty index sought on a condition does not.
      return ix->idxTree.DuplicatesOk ? (ix->nodeCount ? ix->nodeCount : 1) : 2;
    }
    const QDbTable_t* t = ix->pTable;
    // Without a seek, the index pays off only if it holds at most half of the live rows. With 1000
    // live rows, an index of 400 nodes scores 65935, behind seeks on smaller counts, while one of
    // 600 nodes is refused in favour of reading the table.
    if (ix->nodeCount <= u32(t->nextRow - t->deleteCount) / 2) return ix->nodeCount + 65535;
    return kUnusable;
  }
  if (!hasSort) return 0;
  // The sort must be a leading part of the key with the same directions. A sort on (a, b) is met
  // by the key (a, b, c), but not by (b, a), nor by (a) alone.
  for (u32 i = 0;; ++i) {
    if (sort[i].colRef == QDB_REF_END) return 0;
    if (i >= ix->idxTree.colCount) break;
    const QDbIndexColSort_t& key = ix->idxTree.colList[i];
    bool desc = sort[i].eOrder == QDB_SORTORDER_DESCEND;
    if (sort[i]._colIdx != key.colIdx || desc != (key.bSortAscend == 0)) break;
  }
  // The rows are right but the order is not. With a condition, the index is still a cheap source
  // for a temporary index; without one, it offers nothing over the table itself.
  return k ? 1 : kUnusable;
}

// Scores an index for a joined table, where e is its whole condition, x the join comparison inside
// e, and c the column x compares, or -1 when there is none.
u32 _QDbQryScoreIndexComplex(QDbIndex_t* ix, u32 tbl, s32 c, const QDbExprNode_t* x, const QDbExprNode_t* e) {
  const QDbIndexColSort_t& key = ix->idxTree.colList[0];
  if (c >= 0 && key.colIdx == u32(c)) {
    if (ix->pExprTree) {
      // When the join comparison is the entire condition, nothing in e is left to guarantee the
      // index's filter, so the index could lack matching rows.
      if (x == e) return kUnusable;
      if (_QDbQryCompareIndexExpr(e, ix->pExprTree, tbl) == kUnusable) return kUnusable;
      return ix->nodeCount;
    }
    return x == e ? 0 : ix->nodeCount;
  }
  // The key does not help the join, so only a filter that e implies makes the index worth walking.
  // When x equals e, which includes both being null, no such filter can be met and the table is
  // scanned instead.
  if (x == e || !ix->pExprTree || _QDbQryCompareIndexExpr(e, ix->pExprTree, tbl) == kUnusable) return kUnusable;
  // The added 65535 puts this behind indexes on the join column, and also tells _QDbQryPrepComplex
  // not to seek.
  return ix->nodeCount + 65535;
}

// Finds a comparison between a column of tbl and a column of another table, and may rewrite it in
// place. The outputs are written only on a match, so callers set their defaults first.
QDbExprNode_t* _QDbQryFindJoinColumn(QDbExprNode_t* e, u32 tbl, s32* col, u32* parent) {
  if (!e || e->operation == QDB_OPLOGIC_OR) return nullptr;
  if ((e->operation & QDB_OPRELAT_MASK) && e->leftVal.type == QDB_COLTYPE_TABLECOLREF &&
      e->rightVal.type == QDB_COLTYPE_TABLECOLREF && (e->leftVal.d.w[0] == tbl || e->rightVal.d.w[0] == tbl) &&
      e->leftVal.d.w[0] != e->rightVal.d.w[0]) {
    // The seek code expects tbl's column on the left. For tbl 1, "t0.a < t1.b" becomes "t1.b >
    // t0.a": the operands swap and the operator turns round, so the condition keeps its meaning
    // for later tests.
    if (e->rightVal.d.w[0] == tbl) {
      QDbExprValue_t t = e->leftVal;
      e->leftVal = e->rightVal;
      e->rightVal = t;
      switch (e->operation) {
        case QDB_OPRELAT_LT: e->operation = QDB_OPRELAT_GT; break;
        case QDB_OPRELAT_GT: e->operation = QDB_OPRELAT_LT; break;
        case QDB_OPRELAT_LE: e->operation = QDB_OPRELAT_GE; break;
        case QDB_OPRELAT_GE: e->operation = QDB_OPRELAT_LE; break;
        default: break;
      }
    }
    *col = s32(e->leftVal.d.w[1]);
    *parent = e->rightVal.d.w[0];
    return e;
  }
  // Only ANDs are looked through: a comparison under XOR or NOT is no
  // condition every match meets.
  if (e->operation != QDB_OPLOGIC_AND) return nullptr;
  for (QDbExprValue_t* v : {&e->leftVal, &e->rightVal})
    if (IsExpr(v->type))
      if (QDbExprNode_t* f = _QDbQryFindJoinColumn(v->d.expression, tbl, col, parent)) return f;
  return nullptr;
}

// [SECTION] Plans
namespace {
// On equal scores the index earlier in the table's list wins. The seek returned belongs to the
// winning index and must be used with that one alone.
QDbIndex_t* BestIndex(QDbTable_t* t, const QDbExprNode_t* k, const QDbColSort_t* sort, QDbExprNode_t** seek,
                      u32* scoreOut) {
  QDbIndex_t* best = nullptr;
  u32 bestScore = kUnusable;
  *seek = nullptr;
  for (QDbIndex_t* ix = t->pIndexes; ix; ix = ix->pNextIndex) {
    QDbExprNode_t* sk = nullptr;
    u32 sc = _QDbQryScoreIndex(ix, k, sort, &sk);
    if (sc < bestScore) {
      bestScore = sc;
      best = ix;
      *seek = sk;
      if (sc == 0) break;
    }
  }
  *scoreOut = bestScore;
  if (!best) *seek = nullptr;
  return best;
}
}  // namespace

// Builds a temporary index holding just the rows of table 0 that meet its condition, keyed by the
// sort or, without one, by row number. Rows come from a walk over via when it is given, otherwise
// from the whole table.
QDbErrorE _QDbQryCreateTIdx(QDbQrySearch_t* s, const QDbColSort_t* sort, QDbIndex_t* via, QDbExprNode_t* viaSeek) {
  QDbTable_t* t = s->pTables[0];
  u32 n = 0;
  while (sort && sort[n].colRef != QDB_REF_END) ++n;
  u32 cols = n ? n : 1;
  // The key count is stored in a u8, so a longer sort list would wrap round.
  if (cols > 255) return QDB_ERROR_BADARGUMENT;
  void* mem = nullptr;
  u8 flags = 0;
  QDbErrorE err;
  u32 heap = t->pParentDb->dbMemID;
  // Records of one or two key columns come from the shared pool, longer ones from the database's
  // heap. The flag remembers which, because the record must go back to where it came from.
  if (cols <= 2) {
    err = __QDbMemPoolAlloc(&_qDbIndexPool, &mem);
    flags = QDB_IDXFLAG_FROMPOOL;
  } else {
    err = QDbExtMemAlloc(heap, _QDbIndexRecordSize(cols), &mem);
  }
  if (err != QDB_ERROR_NONE) return err;
  auto* ix = static_cast<QDbIndex_t*>(mem);
  std::memset(ix, 0, _QDbIndexRecordSize(cols));
  ix->flags = flags;
  ix->pTable = t;
  ix->bIsTemp = 1;
  ix->idxTree.colCount = u8(cols);
  ix->idxTree.DuplicatesOk = 1;
  for (u32 i = 0; i < cols; ++i) {
    QDbIndexColSort_t& cs = ix->idxTree.colList[i];
    cs.pTable = t;
    cs.colIdx = n ? u8(sort[i]._colIdx) : QDB_COLIDX_ROWNUM;
    cs.bSortAscend = n ? sort[i].eOrder == QDB_SORTORDER_ASCEND : 1;
    if (cs.colIdx != QDB_COLIDX_ROWNUM && _QDbColIsPointer(t->ColDefList[cs.colIdx].eType))
      ix->flags |= QDB_IDXFLAG_POINTERKEYS;
  }
  // The index needs its own copy of the condition: _QDbQryCreate frees the search's trees while
  // the index lives on.
  err = _QDbExprCopy(s->pExprs[0], &ix->pExprTree);
  // The first block of nodes is sized by a guess that a condition keeps about a quarter of the
  // rows. For maxRows 1000 that gives 255 nodes, against 1005 without a condition.
  u32 initial = ix->pExprTree ? t->maxRows / 4u + 5u : t->maxRows + 5u;
  if (err == QDB_ERROR_NONE) err = _QDbMemPoolInit(&ix->nodeMem, heap, _QDbIdxNodeSize(cols), initial, 100);
  if (err == QDB_ERROR_NONE) {
    if (via) {
      // The search is borrowed to walk the source index, so Scan applies the condition and the
      // rows arrive already tested. Running out of rows is the normal end, and is turned back into
      // success after the loop.
      s->pIndexes[0] = via;
      s->pSeekExpr[0] = viaSeek;
      for (err = _QDbQrySyncStart(s, 0); err == QDB_ERROR_NONE; err = _QDbQrySyncSkip(s, 0))
        if ((err = _QDbIndexRowAdd(ix, s->rowNums[0])) != QDB_ERROR_NONE) break;
      if (err == QDB_ERROR_NOROWRESOLVE) err = QDB_ERROR_NONE;
    } else {
      for (u32 r = 0; r < t->nextRow && err == QDB_ERROR_NONE; ++r)
        if (!_QDbTblRowIsDeleted(t, r)) err = _QDbIndexRowAdd(ix, u16(r));
    }
  }
  if (err != QDB_ERROR_NONE) {
    _QDbMemPoolDeinit(&ix->nodeMem);
    if (ix->pExprTree) _QDbExprFree(ix->pExprTree);
    if (flags & QDB_IDXFLAG_FROMPOOL) __QDbMemPoolFree(&_qDbIndexPool, ix);
    else QDbExtMemFree(heap, ix, _QDbIndexRecordSize(cols));
    s->pIndexes[0] = nullptr;
    s->pSeekExpr[0] = nullptr;
    return err;
  }
  // The index joins the table's list only once it is filled, so the failure path has nothing to
  // unlink. From here on BestIndex can find it, and a later query with the same condition and
  // order can share it.
  QDbIndex_t** link = &t->pIndexes;
  while (*link) link = &(*link)->pNextIndex;
  *link = ix;
  s->pIndexes[0] = ix;
  s->pSeekExpr[0] = nullptr;
  s->pIdxNodes[0] = nullptr;
  return QDB_ERROR_NONE;
}

// Plans a one-table search. With bCreateTemp set, success leaves either no index, when there is
// neither condition nor sort, or one holding exactly the wanted rows in order. Without it the best
// index is taken as it is, so rows may need testing and may come out of order.
QDbErrorE _QDbQryPrepSimple(QDbQrySearch_t* s, QDbColSort_t* sort, u8 bCreateTemp) {
  s->parentTables[0] = 0;
  s->pSeekExpr[0] = nullptr;
  s->pIdxNodes[0] = nullptr;
  s->pIndexes[0] = nullptr;
  QDbTable_t* t = s->pTables[0];
  // Scoring and index creation both read _colIdx, so the sort columns are resolved first. This
  // writes into the caller's list.
  for (QDbColSort_t* c = sort; c && c->colRef != QDB_REF_END; ++c) {
    u8 idx = _QDbTblResolveColRef(t, c->colRef);
    if (idx == QDB_COLIDX_NONE) return QDB_ERROR_COLNOTEXISTS;
    c->_colIdx = idx;
  }
  bool hasSort = sort && sort->colRef != QDB_REF_END;
  s->rowNums[0] = 0;
  if (!s->pExprs[0] && !hasSort) return QDB_ERROR_NONE;
  QDbExprNode_t* seek = nullptr;
  u32 score = kUnusable;
  QDbIndex_t* best = BestIndex(t, s->pExprs[0], sort, &seek, &score);
  if (score == 0 || !bCreateTemp) {
    s->pIndexes[0] = score == kUnusable ? nullptr : best;
    s->pSeekExpr[0] = score == kUnusable ? nullptr : seek;
    return QDB_ERROR_NONE;
  }
  // The best index, though not good enough to serve as the result, still narrows the rows read
  // while the temporary one is filled.
  return _QDbQryCreateTIdx(s, sort, score == kUnusable ? nullptr : best, seek);
}

// Picks an index and a seek for each table in join order. The sort plays no part, because the
// matches are ordered afterwards by the query index.
QDbErrorE _QDbQryPrepComplex(QDbQrySearch_t* s) {
  for (u32 i = 0; i < s->tblCount; ++i) {
    s->pIndexes[i] = nullptr;
    s->pSeekExpr[i] = nullptr;
    s->pIdxNodes[i] = nullptr;
    s->parentTables[i] = 0;
  }
  u32 score = kUnusable;
  QDbExprNode_t* seek = nullptr;
  QDbIndex_t* best = BestIndex(s->pTables[0], s->pExprs[0], nullptr, &seek, &score);
  if (score != kUnusable) {
    s->pIndexes[0] = best;
    s->pSeekExpr[0] = seek;
  }
  for (u32 i = 1; i < s->tblCount; ++i) {
    s32 c = -1;
    u32 parent = 0;
    QDbExprNode_t* x = _QDbQryFindJoinColumn(s->pExprs[i], i, &c, &parent);
    s->parentTables[i] = parent;
    QDbIndex_t* win = nullptr;
    u32 winScore = kUnusable;
    for (QDbIndex_t* ix = s->pTables[i]->pIndexes; ix; ix = ix->pNextIndex) {
      u32 sc = _QDbQryScoreIndexComplex(ix, i, c, x, s->pExprs[i]);
      if (sc < winScore) {
        winScore = sc;
        win = ix;
        if (sc == 0) break;
      }
    }
    // With no index chosen, Scan reads this table from row 0 for each combination of earlier rows.
    if (winScore == kUnusable) continue;
    s->pIndexes[i] = win;
    // An index can win without allowing a seek, for instance when the join comparison isn't one of
    // the seek operators. It is then walked from its first node, and Scan tests the condition on
    // each row.
    if (winScore < 65535 && x && win->idxTree.colList[0].colIdx == u32(c) && Seekable(s->pTables, win, x, i))
      s->pSeekExpr[i] = x;
  }
  return QDB_ERROR_NONE;
}

// [SECTION] Walking
namespace {
// Turns the seek's right operand into a key. Tables before the one being sought must already be
// positioned, as their current rows supply the value.
QDbColData_u SeekKey(QDbQrySearch_t* s, const QDbExprNode_t* seek) {
  QDbColData_u k{};
  const QDbExprValue_t& v = seek->rightVal;
  if (v.type == QDB_COLTYPE_TABLECOLREF) {
    u32 tn = v.d.w[0];
    QDbTable_t* t = s->pTables[tn];
    u16 row = s->rowNums[tn];
    const QDbColDef_t& c = t->ColDefList[v.d.w[1]];
    // An earlier table may have no row, as after an unmatched left outer join. The key is then
    // zero, which only chooses the starting node; Scan still tests the comparison itself on every
    // row.
    if (row == QDB_ROW_NONE || _QDbTblRowIsDeleted(t, row)) return k;
    const u8* p = _QDbTblRow(t, row);
    // The key points into the row instead of copying it, so it lasts only as long as that row
    // stays in place.
    if (_QDbColIsPointer(c.eType)) k.binaryData = const_cast<u8*>(p + c._offset / 8);
    else _QDbDataGetBitData(p, c._offset, _QDbColIsBlob(c.eType) ? 32 : c.size, &k.uintData,
                            c.eType == QDB_COLTYPE_INT);
    return k;
  }
  if (IsExpr(v.type)) {
    // The comparison itself yields the operand's value through a NONE node.
    QDbExprNode_t probe{};
    probe.leftVal = v;
    probe.operation = QDB_OP_NONE;
    QDbExprValue_t r{};
    _QDbExprTest(&probe, &r, s->pTables, s->rowNums);
    k.uintData = r.d.w[0];
    return k;
  }
  if (v.type == QDB_COLTYPE_STRING || v.type == QDB_COLTYPE_BINARY) k.binaryData = v.d.binaryData;
  else k.uintData = v.d.w[0];
  return k;
}

// Tries candidates of table t from the given one on (node or row number).
QDbErrorE Scan(QDbQrySearch_t* s, u32 t, QDbIndexNode_t* node, u32 row, bool start) {
  // One level of the nested loop: it finds the next row of table t that meets its condition and
  // for which all later tables can also be positioned. If a later table finds nothing, the loop
  // goes on with the next candidate here.
  QDbTable_t* tbl = s->pTables[t];
  QDbIndex_t* ix = s->pIndexes[t];
  const QDbExprNode_t* seek = s->pSeekExpr[t];
  // When the seek is the whole condition it is not tested twice. When it is only part of it, the
  // full condition is still tested below.
  const QDbExprNode_t* cond = s->pExprs[t] == seek ? nullptr : s->pExprs[t];
  for (;;) {
    if (ix) {
      if (!node) break;
      s->rowNums[t] = u16(node->Data.Value);
      // The next node is taken now: a delete may free the current one.
      s->pIdxNodes[t] = _QDbIdxTreeMoveRight(&ix->idxTree, node);
      node = s->pIdxNodes[t];
      // Matching keys stand together in the index, so the first failure ends the run and the rest
      // need not be read.
      if (seek && !_QDbQryTest(s, seek)) break;
    } else {
      while (row < tbl->nextRow && _QDbTblRowIsDeleted(tbl, row)) ++row;
      if (row >= tbl->nextRow) break;
      s->rowNums[t] = u16(row);
      ++row;
    }
    if (_QDbQryTest(s, cond)) {
      if (t + 1 == s->tblCount || _QDbQrySyncStart(s, t + 1) == QDB_ERROR_NONE) return QDB_ERROR_NONE;
    }
  }
  s->rowNums[t] = QDB_ROW_NONE;
  s->pIdxNodes[t] = nullptr;
  // A left outer table with no match yields one row of QDB_ROW_NONE, but only on a fresh start. If
  // t0 has rows 0 and 1 and only row 0 matches row r of t1, the walk gives (0, r) and then (1,
  // none); without the start test, row 0 would also give an extra (0, none).
  if (start && t >= 1 && s->joinType[t] == QDB_JOINTYPE_LEFTOUTER)
    return t + 1 == s->tblCount ? QDB_ERROR_NONE : _QDbQrySyncStart(s, t + 1);
  return QDB_ERROR_NOROWRESOLVE;
}
}  // namespace

// Positions table t and all later ones at their first match. The tables before t must already
// stand on their rows, since seek keys and conditions read them.
QDbErrorE _QDbQrySyncStart(QDbQrySearch_t* s, u32 t) {
  QDbIndex_t* ix = s->pIndexes[t];
  QDbIndexNode_t* node = nullptr;
  if (ix) {
    if (s->pSeekExpr[t]) {
      QDbColData_u key = SeekKey(s, s->pSeekExpr[t]);
      node = _QDbIdxSeek(&ix->idxTree, &key, s->pSeekExpr[t]->operation);
    } else {
      node = _QDbIdxTreeMoveRight(&ix->idxTree, nullptr);
    }
  }
  return Scan(s, t, node, 0, true);
}

// Moves to the next match by advancing table t, and steps back to earlier tables as each runs out,
// which restarts the later ones. Passing the last table visits every match.
QDbErrorE _QDbQrySyncSkip(QDbQrySearch_t* s, u32 t) {
  for (;;) {
    // A table without a row is either used up or showing its one outer-join null row. Neither can
    // advance, so the walk backs up to the table before it.
    if (s->rowNums[t] != QDB_ROW_NONE &&
        Scan(s, t, s->pIdxNodes[t], u32(s->rowNums[t]) + 1, false) == QDB_ERROR_NONE)
      return QDB_ERROR_NONE;
    if (t == 0) return QDB_ERROR_NOROWRESOLVE;
    --t;
  }
}

// [SECTION] Literals on a search
s32 _QDbQryFindSearchTable(const QDbQrySearch_t* s, u32 tableRef) {
  // With a single table any reference is accepted, and 0 means the main table in every search.
  // Where a table is joined to itself, the loop below finds its first position.
  if (s->tblCount == 1 || tableRef == 0) return 0;
  for (u32 i = 0; i < s->tblCount; ++i)
    if (s->pTables[i]->tableRef == tableRef) return s32(i);
  return -1;
}

QDbErrorE _QDbQryPrepColLits(QDbQrySearch_t* s, QDbColLiteral_t* lits) {
  for (QDbColLiteral_t* l = lits; l && l->colRef != QDB_REF_END; ++l) {
    s32 t = _QDbQryFindSearchTable(s, l->tableRef);
    if (t < 0) return QDB_ERROR_TABLENOTEXISTS;
    u8 idx = _QDbTblResolveColRef(s->pTables[t], l->colRef);
    if (idx == QDB_COLIDX_NONE) return QDB_ERROR_COLNOTEXISTS;
    // The table's position in the search rides above the column index.
    l->_colIdx = idx | (u32(t) << 8);
  }
  return QDB_ERROR_NONE;
}

void _QDbQryReadLiteral(const QDbTable_t* t, u16 row, u32 colIdx, QDbColLiteral_t* l) {
  const QDbColDef_t& c = t->ColDefList[colIdx];
  bool missing = row == QDB_ROW_NONE || _QDbTblRowIsDeleted(t, row);
  if (_QDbColIsPointer(c.eType) || _QDbColIsBlob(c.eType)) {
    char* buf = static_cast<char*>(l->uData.binaryData);
    // The caller supplies the buffer for texts, byte arrays and blobs, and a null one means the
    // value is skipped. For a text it must hold one byte more than the column's size, as the
    // terminator is written after the last one.
    if (!buf) return;
    if (missing) {
      buf[0] = 0;
    } else if (_QDbColIsBlob(c.eType)) {
      _QDbBlobGetData(t, &c, _QDbTblRow(t, row), buf);
    } else {
      _QDbDataGetPtrData(_QDbTblRow(t, row), c._offset, c.size, buf, c.size / 8);
      if (c.eType == QDB_COLTYPE_STRING) buf[c.size / 8] = 0;
    }
    return;
  }
  // Cleared first so that a missing row reads as 0.
  l->uData.uintData = 0;
  if (!missing)
    _QDbDataGetBitData(_QDbTblRow(t, row), c._offset, c.size, &l->uData.uintData, c.eType == QDB_COLTYPE_INT);
}

void _QDbQryFillToColLits(QDbQrySearch_t* s, QDbColLiteral_t* lits) {
  for (QDbColLiteral_t* l = lits; l && l->colRef != QDB_REF_END; ++l) {
    u32 t = l->_colIdx >> 8;
    _QDbQryReadLiteral(s->pTables[t], s->rowNums[t], l->_colIdx & 0xFFu, l);
  }
}

// [SECTION] Query indexes
namespace {
// The record ends in a key list of variable length, so its size depends on cols. Allocation and
// release must compute it from the same count.
u32 QIdxRecordSize(u32 cols) {
  return u32(offsetof(QDbQryIdx_t, idxTree) + offsetof(QDbIndexTree_t, colList) + sizeof(QDbIndexColSort_t) * cols);
}
// Two bytes per row number, with room for at least four tables: 3 tables take 8 bytes, 6 take 12.
u32 RowRecordSize(u32 tables) { return 2u * (tables < 4 ? 4 : tables); }
}  // namespace

u16* _QDbQryNodeRows(const QDbIndexNode_t* n) { return static_cast<u16*>(n->Data.Pointer); }

QDbErrorE _QDbQryCreateQIdxKey(QDbQryIdx_t* q, QDbIndexNode_t** out) {
  QDbQrySearch_t* s = q->searchData;
  void* mem = nullptr;
  void* rows = nullptr;
  QDbErrorE err = __QDbMemPoolAlloc(&q->nodeMem, &mem);
  if (err != QDB_ERROR_NONE) return err;
  err = __QDbMemPoolAlloc(&q->nodeData, &rows);
  if (err != QDB_ERROR_NONE) {
    __QDbMemPoolFree(&q->nodeMem, mem);
    return err;
  }
  auto* node = static_cast<QDbIndexNode_t*>(mem);
  std::memset(node, 0, _QDbIdxNodeSize(q->idxTree.colCount));
  node->color = 1;
  node->Data.Pointer = rows;
  // The row numbers are copied because the search's own array changes with every step of the walk.
  // Retrieval later reads the match back from this record.
  std::memcpy(rows, s->rowNums, 2u * s->tblCount);
  for (u32 i = 0; i < q->idxTree.colCount; ++i) {
    const QDbIndexColSort_t& cs = q->idxTree.colList[i];
    u16 row = s->rowNums[cs.tblIdx];
    QDbColData_u& k = node->KeyData[i];
    // Comes before the null-row test, so a missing row sorts by the value of QDB_ROW_NONE here
    // instead of by 0.
    if (cs.colIdx == QDB_COLIDX_ROWNUM) {
      k.uintData = row;
      continue;
    }
    // A null row keys as the empty text (null) or 0.
    if (row == QDB_ROW_NONE) continue;
    const QDbColDef_t& c = cs.pTable->ColDefList[cs.colIdx];
    const u8* p = _QDbTblRow(cs.pTable, row);
    // Text keys are not copied but point into the table row, so overwriting that column in place
    // would change the key without moving the node in the tree.
    if (_QDbColIsPointer(c.eType)) k.binaryData = const_cast<u8*>(p + c._offset / 8);
    else _QDbDataGetBitData(p, c._offset, _QDbColIsBlob(c.eType) ? 32 : c.size, &k.uintData,
                            c.eType == QDB_COLTYPE_INT);
  }
  *out = node;
  return QDB_ERROR_NONE;
}

QDbErrorE _QDbQryFillQIdx(QDbQryIdx_t* q, u32* count) {
  QDbQrySearch_t* s = q->searchData;
  QDbErrorE err;
  for (err = _QDbQrySyncStart(s, 0); err == QDB_ERROR_NONE; err = _QDbQrySyncSkip(s, s->tblCount - 1)) {
    // The filter is tested here and not in Scan, because it may refer to any of the tables and so
    // needs all of them positioned.
    if (!_QDbQryTest(s, s->pFilter)) continue;
    QDbIndexNode_t* node = nullptr;
    if ((err = _QDbQryCreateQIdxKey(q, &node)) != QDB_ERROR_NONE) break;
    // A node that could not be inserted isn't freed here. It lives in q's pools, which the caller
    // releases as a whole through _QDbQryFreeQIdx.
    if ((err = _QDbIdxTreeInsert(&q->idxTree, node, nullptr)) != QDB_ERROR_NONE) break;
    q->nodeCount++;
  }
  *count = q->nodeCount;
  return err == QDB_ERROR_NOROWRESOLVE ? QDB_ERROR_NONE : err;
}

// On success the query index owns s and frees it with itself. On failure s, with its trees, stays
// with the caller.
QDbErrorE _QDbQryCreateQIdx(QDbQrySearch_t* s, const QDbColSort_t* sort, QDbQryIdx_t** out) {
  *out = nullptr;
  u32 n = 0;
  while (sort && sort[n].colRef != QDB_REF_END) ++n;
  u32 cols = n ? n : 1;
  if (cols > 255) return QDB_ERROR_BADARGUMENT;
  // The key columns are resolved into a local list before anything is allocated, so a bad table or
  // column can return with nothing to undo.
  QDbIndexColSort_t list[255];
  for (u32 i = 0; i < n; ++i) {
    s32 t = sort[i].tableRef == 0 ? 0 : -1;
    for (u32 j = 0; t < 0 && j < s->tblCount; ++j)
      if (s->pTables[j]->tableRef == sort[i].tableRef) t = s32(j);
    if (t < 0) return QDB_ERROR_TABLENOTEXISTS;
    u8 idx = sort[i].colRef == QDB_COLIDX_ROWNUM ? QDB_COLIDX_ROWNUM : _QDbTblResolveColRef(s->pTables[t], sort[i].colRef);
    if (idx == QDB_COLIDX_NONE) return QDB_ERROR_COLNOTEXISTS;
    list[i] = {s->pTables[t], u8(t), idx, u8(sort[i].eOrder == QDB_SORTORDER_ASCEND), 0};
  }
  // Without a sort, matches are keyed by the main table's row number, so they come out in that
  // table's row order.
  if (!n) list[0] = {s->pTables[0], 0, QDB_COLIDX_ROWNUM, 1, 0};
  u32 heap = s->pTables[0]->pParentDb->dbMemID;
  void* mem = nullptr;
  QDbErrorE err = QDbExtMemAlloc(heap, QIdxRecordSize(cols), &mem);
  if (err != QDB_ERROR_NONE) return err;
  auto* q = static_cast<QDbQryIdx_t*>(mem);
  std::memset(q, 0, QIdxRecordSize(cols));
  q->searchData = s;
  q->idxTree.DuplicatesOk = 1;
  q->idxTree.colCount = u8(cols);
  for (u32 i = 0; i < cols; ++i) q->idxTree.colList[i] = list[i];
  err = _QDbMemPoolInit(&q->nodeMem, heap, _QDbIdxNodeSize(cols), 100, 100);
  if (err == QDB_ERROR_NONE) err = _QDbMemPoolInit(&q->nodeData, heap, RowRecordSize(s->tblCount), 100, 100);
  if (err != QDB_ERROR_NONE) {
    _QDbMemPoolDeinit(&q->nodeMem);
    QDbExtMemFree(heap, q, QIdxRecordSize(cols));
    return err;
  }
  *out = q;
  return QDB_ERROR_NONE;
}

void _QDbQryFreeQIdx(QDbQryIdx_t* qidx) {
  if (!qidx) return;
  _QDbMemPoolDeinit(&qidx->nodeMem);
  _QDbMemPoolDeinit(&qidx->nodeData);
  QDbQrySearch_t* s = qidx->searchData;
  // The heap is looked up through the search, so this must happen before the search record is
  // given back.
  u32 heap = s ? s->pTables[0]->pParentDb->dbMemID : _qDbGlobalMemoryHeapID;
  if (s) {
    _QDbQryPrepFree(s);
    __QDbMemPoolFree(&_qDbQrySearchMem, s);
  }
  QDbExtMemFree(heap, qidx, QIdxRecordSize(qidx->idxTree.colCount));
}

// [SECTION] Queries
QDbErrorE _QDbQryCreate(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbColSort_t* sort,
                        u32 qryRef, QDbReturn_t* ret) {
  ret->rowsAffected = 0;
  void* qm = nullptr;
  void* sm = nullptr;
  QDbErrorE err = __QDbMemPoolAlloc(&_qDbQryMem, &qm);
  if (err != QDB_ERROR_NONE) return err;
  err = __QDbMemPoolAlloc(&_qDbQrySearchMem, &sm);
  if (err != QDB_ERROR_NONE) {
    __QDbMemPoolFree(&_qDbQryMem, qm);
    return err;
  }
  auto* q = static_cast<QDbQuery_t*>(qm);
  auto* s = static_cast<QDbQrySearch_t*>(sm);
  std::memset(q, 0, sizeof *q);
  err = _QDbQryPrepSearch(dbRef, joins, filter, s);
  // Says who frees the search record. It goes to the query index as soon as that exists, even if
  // filling it then fails, because _QDbQryFreeQIdx frees it too; a second free at the end would
  // corrupt the pool.
  bool keepSearch = false;
  if (err == QDB_ERROR_NONE) {
    q->pParentDb = s->pTables[0]->pParentDb;
    if (s->tblCount == 1) {
      // Asking for temporary indexes guarantees a result that needs no more testing: the plain
      // table or an index of exactly the wanted rows. That is why the conditions can be freed
      // below while the cursor lives on.
      err = _QDbQryPrepSimple(s, sort, 1);
      if (err == QDB_ERROR_NONE && s->pIndexes[0]) {
        QDbIndex_t* ix = s->pIndexes[0];
        q->qryType = ix->bIsTemp ? QDB_QRYTYPE_TINDEX : QDB_QRYTYPE_INDEX;
        q->obj.pIndex = ix;
        // Counts the queries using the index. _QDbQryDestroy depends on it to keep a shared
        // temporary index until its last user is gone.
        ix->qryCount++;
        q->cur.pIndexNode = _QDbIdxTreeMoveRight(&ix->idxTree, nullptr);
        ret->rowsAffected = u16(ix->nodeCount);
      } else if (err == QDB_ERROR_NONE) {
        QDbTable_t* t = s->pTables[0];
        q->qryType = QDB_QRYTYPE_TABLE;
        q->obj.pTable = t;
        q->cur.rowNum = 0;
        ret->rowsAffected = u16(t->nextRow - t->deleteCount);
      }
      _QDbQryPrepFree(s);
    } else {
      err = _QDbQryPrepComplex(s);
      QDbQryIdx_t* qi = nullptr;
      if (err == QDB_ERROR_NONE) err = _QDbQryCreateQIdx(s, sort, &qi);
      if (err == QDB_ERROR_NONE) {
        keepSearch = true;
        u32 count = 0;
        err = _QDbQryFillQIdx(qi, &count);
        if (err != QDB_ERROR_NONE) {
          _QDbQryFreeQIdx(qi);
        } else {
          q->qryType = QDB_QRYTYPE_QINDEX;
          q->obj.pQIndex = qi;
          q->cur.pIndexNode = _QDbIdxTreeMoveRight(&qi->idxTree, nullptr);
          ret->rowsAffected = u16(count);
        }
      } else {
        _QDbQryPrepFree(s);
      }
    }
  }
  if (!keepSearch) __QDbMemPoolFree(&_qDbQrySearchMem, s);
  if (err != QDB_ERROR_NONE) {
    __QDbMemPoolFree(&_qDbQryMem, q);
    ret->rowsAffected = 0;
    ret->eError = err;
    return err;
  }
  // A query without rows is linked all the same and reports QDB_ERROR_NOROWRESOLVE. That code
  // therefore doesn't mean creation failed, and the query must still be destroyed.
  q->ref = qryRef;
  q->pNextQuery = _qDbQueries;
  _qDbQueries = q;
  err = ret->rowsAffected ? QDB_ERROR_NONE : QDB_ERROR_NOROWRESOLVE;
  // A row count above 0xFFFF would read as none; the query has rows.
  if (q->qryType != QDB_QRYTYPE_TABLE && _QDbQryCount(q) > 0) err = QDB_ERROR_NONE;
  ret->eError = err;
  return err;
}

u32 _QDbQryCount(const QDbQuery_t* q) {
  switch (q->qryType) {
    case QDB_QRYTYPE_TABLE: return u32(q->obj.pTable->nextRow - q->obj.pTable->deleteCount);
    case QDB_QRYTYPE_INDEX:
    case QDB_QRYTYPE_TINDEX: return q->obj.pIndex->nodeCount;
    case QDB_QRYTYPE_QINDEX: return q->obj.pQIndex->nodeCount;
  }
  return 0;
}

QDbErrorE _QDbQryGetCount(QDbQuery_t* q, u16* count) {
  *count = u16(_QDbQryCount(q));
  return QDB_ERROR_NONE;
}

QDbErrorE _QDbQryDestroy(QDbQuery_t* q) {
  for (QDbQuery_t** link = &_qDbQueries; *link; link = &(*link)->pNextQuery) {
    if (*link == q) {
      *link = q->pNextQuery;
      break;
    }
  }
  switch (q->qryType) {
    // A temporary index can serve several queries, so only the last one destroys it. An ordinary
    // index belongs to its table and merely loses a user, while a query index has one owner and
    // goes at once.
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

// [SECTION] Retrieval
namespace {
// Moves an index cursor by offset from the top, the bottom or its present node. The count must
// match the number of nodes in the tree, as the shortcut from the far end is computed from it.
QDbErrorE MoveTree(QDbQuery_t* q, QDbIndexTree_t* tree, u32 count, QDbSeekE seek, int offset) {
  if (count == 0) return QDB_ERROR_SEEKEOF;
  if (!q->cur.pIndexNode) q->cur.pIndexNode = _QDbIdxTreeMoveRight(tree, nullptr);
  QDbIndexNode_t* n = nullptr;
  long steps = offset;
  if (seek == QDB_SEEK_TOP) {
    if (offset < 0) return QDB_ERROR_SEEKBOF;
    if (u32(offset) >= count) return QDB_ERROR_SEEKEOF;
    // Starts from the nearer end. With 10 nodes, offset 8 is above 5, so it starts at the last
    // node and takes -(10 - 1 - 8) = -1 steps, one to the left; offset 5 takes five steps from the
    // first.
    if (u32(offset) <= count / 2) {
      n = _QDbIdxTreeMoveRight(tree, nullptr);
    } else {
      n = _QDbIdxTreeMoveLeft(tree, nullptr);
      steps = -long(count - 1 - u32(offset));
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
      // Moving before the first node leaves the cursor on the first node, whereas running past the
      // end leaves it null.
      q->cur.pIndexNode = _QDbIdxTreeMoveRight(tree, nullptr);
      return QDB_ERROR_SEEKBOF;
    }
    n = p;
  }
  q->cur.pIndexNode = n;
  return QDB_ERROR_NONE;
}

// Moves a cursor over the table itself, stepping over deleted rows so that offsets count live rows
// only. Running past the end sets the cursor to QDB_ROW_NONE, while a move before the start leaves
// it where it was.
QDbErrorE MoveTable(QDbQuery_t* q, QDbSeekE seek, int offset) {
  QDbTable_t* t = q->obj.pTable;
  if (t->nextRow == t->deleteCount) {
    q->cur.rowNum = QDB_ROW_NONE;
    return QDB_ERROR_SEEKEOF;
  }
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
    // A cursor past the end stays there: its row is none, not row nextRow.
    if (q->cur.rowNum == QDB_ROW_NONE && offset >= 0) return offset > 0 ? QDB_ERROR_SEEKEOF : QDB_ERROR_NONE;
    // A cursor past the end steps back from nextRow, so with rows 0 to 4 live an offset of -1
    // lands on row 4.
    r = q->cur.rowNum == QDB_ROW_NONE ? long(t->nextRow) : long(q->cur.rowNum);
  }
  // Live rows are dense from the start, so a far offset may stop early.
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
  QDbErrorE err;
  switch (q->qryType) {
    case QDB_QRYTYPE_TABLE: err = MoveTable(q, seek, offset); break;
    case QDB_QRYTYPE_QINDEX:
      err = MoveTree(q, &q->obj.pQIndex->idxTree, q->obj.pQIndex->nodeCount, seek, offset);
      break;
    default: err = MoveTree(q, &q->obj.pIndex->idxTree, q->obj.pIndex->nodeCount, seek, offset); break;
  }
  // The cursor has moved by now. A literal that can't be resolved below returns an error without
  // moving it back, and the literals before it have already been filled.
  if (err != QDB_ERROR_NONE || !lits) return err;
  if (q->qryType == QDB_QRYTYPE_QINDEX) {
    QDbQrySearch_t* s = q->obj.pQIndex->searchData;
    const u16* rows = _QDbQryNodeRows(q->cur.pIndexNode);
    for (QDbColLiteral_t* l = lits; l->colRef != QDB_REF_END; ++l) {
      s32 t = l->tableRef == 0 ? 0 : -1;
      for (u32 j = 0; t < 0 && j < s->tblCount; ++j)
        if (s->pTables[j]->tableRef == l->tableRef) t = s32(j);
      if (t < 0) return QDB_ERROR_TABLENOTEXISTS;
      u8 idx = _QDbTblResolveColRef(s->pTables[t], l->colRef);
      if (idx == QDB_COLIDX_NONE) return QDB_ERROR_COLNOTEXISTS;
      // Stores the bare column index without the table position that _QDbQryPrepColLits adds, so
      // these literals are not ready for _QDbQryFillToColLits.
      l->_colIdx = idx;
      _QDbQryReadLiteral(s->pTables[t], rows[t], idx, l);
    }
    return QDB_ERROR_NONE;
  }
  QDbTable_t* t = q->qryType == QDB_QRYTYPE_TABLE ? q->obj.pTable : q->obj.pIndex->pTable;
  // A table cursor past the end may arrive here with QDB_ROW_NONE after an offset of 0. The
  // literals then read as 0 or empty text. For an index, the node's value is the row number.
  u16 row = q->qryType == QDB_QRYTYPE_TABLE ? q->cur.rowNum : u16(q->cur.pIndexNode->Data.Value);
  for (QDbColLiteral_t* l = lits; l->colRef != QDB_REF_END; ++l) {
    u8 idx = _QDbTblResolveColRef(t, l->colRef);
    if (idx == QDB_COLIDX_NONE) return QDB_ERROR_COLNOTEXISTS;
    _QDbQryReadLiteral(t, row, idx, l);
  }
  return QDB_ERROR_NONE;
}
