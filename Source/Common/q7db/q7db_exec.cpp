// Statement execution: the one door through which the game reads and writes
// its database. Reads a statement form, binds its arguments and runs it
// through the engine API; cursors declared here are read by FETCH.
//
// [SECTION] Results      [SECTION] Column listings and output tables
// [SECTION] Aggregates   [SECTION] Statement forms   [SECTION] Entry points
#include <cstring>
#include <vector>

#include "Source/Common/q7db/q7db_sql_local.h"

namespace {
// Runs one statement from text to result. An entry point wraps the arguments, Perform takes a
// parse record and loads the lexer, and _Q7DBParse_Start branches on the first word, lets the
// clause readers fill the record and passes the completed lists to the engine. Fetched numbers
// land in the record's column literals and are copied from there to the caller's variables. The
// record is released when the call ends, except for a fast cursor, which holds on to it until
// QDbSQLDestroyCursor so that later fetches can reuse its columns.
inline Q7DB_Token_t& Cur(Q7DB_Lexer_t* l) { return l->TokenList[0]; }
inline Q7DB_Token_t& Ahead(Q7DB_Lexer_t* l) { return l->TokenList[1]; }
inline void Advance(Q7DB_Lexer_t* l) { Q7DB_Compiler_GetNextToken(l); }

// Codes after which a statement's results still count.
bool Soft(QDbErrorE e) {
  return e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE || e == QDB_ERROR_SEEKEOF || e == QDB_ERROR_SEEKBOF;
}

// [SECTION] Results
void FillFetchedValues(Q7DB_ParseInfo_t* p) {
  if (!p->columns || !p->intoType) return;
  for (u32 i = 0; i + 1 < p->nCols && p->columns[i].colRef != QDB_REF_END; ++i) {
    const Q7DB_IntoType_t& t = p->intoType[i];
    if (!t.pAddress) continue;
    const QDbColData_u& v = p->columns[i].uData;
    // Writes just the width of the target, so an 8-bit variable gets one byte and its neighbours
    // stay untouched. Texts and binaries need no copy, because their literal already carries the
    // caller's address. Floats are held in 32 bits and widened for a double.
    switch (t.Type) {
      case QDB_COLTYPE_INT:
      case QDB_COLTYPE_UINT:
        if (t.iSize <= 8) *static_cast<u8*>(t.pAddress) = u8(v.uintData);
        else if (t.iSize <= 16) *static_cast<u16*>(t.pAddress) = u16(v.uintData);
        else if (t.iSize <= 32) *static_cast<u32*>(t.pAddress) = v.uintData;
        break;
      case QDB_COLTYPE_FLOAT:
        if (t.iSize <= 32) *static_cast<f32*>(t.pAddress) = v.floatData;
        else if (t.iSize <= 64) *static_cast<double*>(t.pAddress) = double(v.floatData);
        break;
      default: break;
    }
  }
}

// [SECTION] Column listings and output tables
// Lists every column of a single source table as literals; text columns read
// into the value area, which must hold them all.
QDbErrorE EnumColumnLiterals(Q7DB_ParseInfo_t* p, u32 db, u8* area) {
  // The text literals will point into area, so the caller has to keep it alive for as long as it
  // uses p->columns.
  std::memset(area, 0, Q7DB_VALUE_AREA);
  QDbErrorE err = QDB_ERROR_NONE;
  // nJoins counts the terminator, so 2 means a single table. With joined tables the list consists
  // of the terminator alone.
  if (p->nJoins == 2) {
    QDbColDef_t defs[254];
    u32 n = 254;
    u32 main = p->joins[0].tableRef;
    err = QDbTblColEnum(db, main, defs, &n);
    QDbTable_t* t = nullptr;
    if (err == QDB_ERROR_NONE) err = _QDbTblFindDbTable(db, main, nullptr, &t);
    if (err != QDB_ERROR_NONE) return err;
    if (n > 254) n = 254;
    u32 used = 0;
    for (u32 i = 0; i < n; ++i) {
      QDbColLiteral_t* lit = _Q7DBTakeColLit(p);
      if (!p->columns) p->columns = lit;
      p->nCols++;
      lit->tableRef = main;
      lit->colRef = defs[i].ref;
      const QDbColDef_t& c = t->ColDefList[_QDbTblResolveColRef(t, defs[i].ref)];
      // Texts of a strings area have no bound; they are not copied.
      if (_QDbColIsPointer(c.eType)) {
        // Column sizes are in bits: a text of 256 bits takes 32 bytes, and the next one starts 32
        // bytes further on. One spare byte past the current text has to fit as well.
        u32 bytes = c.size / 8;
        if (used + bytes + 1 > Q7DB_VALUE_AREA) return QDB_ERROR_EXCEEDED;
        lit->uData.binaryData = area + used;
        used += bytes;
      }
    }
  }
  // Unlike the terminator the clause readers append, this one is not added to nCols;
  // CreateOutputTable finds the end of the list by colRef.
  QDbColLiteral_t* end = _Q7DBTakeColLit(p);
  if (!p->columns) p->columns = end;
  end->tableRef = QDB_REF_END;
  end->colRef = QDB_REF_END;
  return p->_eParseError ? p->_eParseError : err;
}

// Runs the select as a temporary query, creates the table from it and destroys the query whether
// or not that worked. A soft code from the select does not stop the creation. The first failure is
// the one reported; the result of the destroy counts only if all went well before.
QDbErrorE CreateOutputTable(Q7DB_ParseInfo_t* p, u32 db, QDbColSort_t* sort, QDbReturn_t* ret) {
  u32 ref = 0;
  QDbErrorE err = _QDbQrySelect(db, p->joins, p->pFilter, sort, &ref, ret);
  if (Soft(err)) {
    u8 area[Q7DB_VALUE_AREA];
    if (!p->columns) err = EnumColumnLiterals(p, db, area);
    else err = QDB_ERROR_NONE;
    if (err == QDB_ERROR_NONE) {
      u32 n = 0;
      while (p->columns[n].colRef != QDB_REF_END) ++n;
      if (n > 254) {
        err = QDB_ERROR_EXCEEDED;
      } else {
        QDbTableColRefT list[255];
        QDbUtilFillTableColRefsForTableColLits(p->columns, list);
        list[n] = ~QDbTableColRefT(0);
        err = QDbQryCreateTbl(p->sqlObject.destDb, p->sqlObject.destTbl, ref, list, ret);
      }
    }
  }
  QDbErrorE d = QDbQryDestroy(ref);
  if (err == QDB_ERROR_NONE) err = d;
  ret->eError = err;
  return err;
}

// [SECTION] Aggregates
void ExecAggregate(Q7DB_ParseInfo_t* p, u32 db, QDbReturn_t* ret) {
  u32 n = 0;
  while (p->columns[n].colRef != QDB_REF_END) ++n;
  // Groups entries so that aggregates over one column share a single QDbQryColStats call. The
  // slots stand for count, minimum, maximum and sum, and a count joins any group that has none
  // yet. For "min(a) and max(a) and count(*)", slots 1, 2 and 0 receive entries 0, 1 and 2, and
  // one call fills all three.
  std::vector<u8> done(n, 0);
  QDbErrorE err = QDB_ERROR_NONE;
  for (u32 i = 0; i < n; ++i) {
    if (done[i]) continue;
    s32 slot[4] = {-1, -1, -1, -1};
    QDbColLiteral_t& first = p->columns[i];
    auto word = [&](u32 k) { return s32(p->columns[k]._colIdx) - TOKEN_FIRST_AGGREGATE; };
    slot[word(i) & 3] = s32(i);
    done[i] = 1;
    u32 members = 1;
    for (u32 j = i + 1; j < n; ++j) {
      if (done[j]) continue;
      QDbColLiteral_t& c = p->columns[j];
      bool same = c.tableRef == first.tableRef && c.colRef == first.colRef;
      if (same || (word(j) == 0 && slot[0] < 0)) {
        slot[word(j) & 3] = s32(j);
        done[j] = 1;
        ++members;
      }
    }
    // A lone count on one table needs no column statistics; counting the rows that pass the filter
    // is enough.
    if (members == 1 && word(i) == 0 && p->nJoins == 2) {
      u16 count = 0;
      err = QDbTblGetCount(db, p->joins[0].tableRef, p->pFilter, &count);
      ret->rowsAffected = count;
      ret->eError = err;
      first.uData.uintData = count;
    } else {
      QDbColStats_t st{};
      // A "*" group counts the joined combinations over the first column.
      u32 col = first.tableRef == 0 && first.colRef == 1 && first.uData.uintData == 0 ? 0 : first.colRef;
      // The key carries the table in its upper 32 bits and the column in the lower ones.
      err = QDbQryColStats(db, p->joins, p->pFilter, (QDbTableColRefT(first.tableRef) << 32) | col, &st, ret);
      ret->eError = err;
      ret->rowsAffected = u16(st.count);
      if (slot[0] >= 0) p->columns[slot[0]].uData.uintData = st.count;
      if (slot[1] >= 0) p->columns[slot[1]].uData = st.uMin;
      if (slot[2] >= 0) p->columns[slot[2]].uData = st.uMax;
      if (slot[3] >= 0) p->columns[slot[3]].uData = st.uSum;
    }
    if (!Soft(err)) {
      ret->rowsAffected = 0;
      break;
    }
  }
  ret->eError = err;
  if (Soft(err)) FillFetchedValues(p);
}

// [SECTION] Statement forms
// Reads "[db .] table" from the current token; returns the table.
u32 DbDotTable(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, u32* db) {
  // A name without a db part leaves *db untouched, so a select into a new table stays in the
  // database chosen by USES.
  if (Ahead(l).Type == TOKEN_FIELD) {
    *db = _Q7DBParse_Ref32(p, l);
    Advance(l);
    Advance(l);
  }
  return _Q7DBParse_Ref32(p, l);
}

// Stands in for FROM where a statement names just one table. The filling step and the order reader
// take their default table from joins[0], so without this list unqualified columns would stay
// open.
void SetOneTableJoins(Q7DB_ParseInfo_t* p, u32 table) {
  QDbJoinExpr_t* a = _Q7DBTakeJoin(p);
  QDbJoinExpr_t* b = _Q7DBTakeJoin(p);
  p->nJoins += 2;
  *a = {table, QDB_JOINTYPE_INVALID, nullptr};
  *b = {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr};
  // Two takes from a nearly full stack need not be adjacent.
  p->joins = (b == a + 1) ? a : nullptr;
  if (!p->joins && !p->_eParseError) p->_eParseError = QDB_ERROR_EXCEEDED;
}

// Reads the body of a select after SELECT (cur on SELECT): an aggregate list,
// INTO a new table, or a column list; then FROM, joins and WHERE.
void ReadSelectBody(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, u32 colMode, bool* intoTable) {
  *intoTable = false;
  Q7DB_TOKEN_TYPE t = Ahead(l).Type;
  if (t >= TOKEN_FIRST_AGGREGATE && t <= TOKEN_LAST_AGGREGATE) {
    _Q7DBParse_Aggregate(p, l);
  } else if (t == TOKEN_INTO) {
    *intoTable = true;
    Advance(l);
    Advance(l);
    p->sqlObject.destTbl = DbDotTable(p, l, &p->sqlObject.destDb);
    // With "*" p->columns stays null, which tells CreateOutputTable to list the source columns
    // itself. Named columns are read in mode 1, without variables to read into.
    if (Ahead(l).Type == TOKEN_MUL) Advance(l);
    else _Q7DBParse_TableColumnNames(p, l, 1);
  } else {
    _Q7DBParse_TableColumnNames(p, l, colMode);
  }
  _Q7DBParse_From(p, l);
  _Q7DBParse_Where(p, l);
}

// Starts on the cursor marker. A fast cursor keeps this record, so eCommand and cursor->_pInfo
// have to change together: Perform releases the record unless eCommand is
// Q7DB_SQL_CREATEFASTCURSOR, and a _pInfo still set after that would point to a slot the next
// statement reuses. Both failure branches below therefore reset the two.
void ExecDeclare(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, u32 db, QDbReturn_t* ret) {
  QDbExprCursor_t* cursor = Cur(l).Type == TOKEN_CURSOR_PARAM ? static_cast<QDbExprCursor_t*>(p->args->Ptr()) : nullptr;
  Advance(l);
  bool fast = Cur(l).Type == TOKEN_FASTCURSOR;
  p->sqlObject.eCommand = fast ? Q7DB_SQL_CREATEFASTCURSOR : Q7DB_SQL_CREATECURSOR;
  p->sqlObject.uData.pCursor = cursor;
  if (cursor) cursor->_pInfo = fast ? p : nullptr;
  Advance(l);
  Advance(l);
  bool intoTable = false;
  if (Ahead(l).Type == TOKEN_MUL) {
    Advance(l);
    _Q7DBParse_From(p, l);
    _Q7DBParse_Where(p, l);
  } else {
    ReadSelectBody(p, l, 2, &intoTable);
  }
  QDbColSort_t sort[Q7DB_SORT_ENTRIES];
  _Q7DBParse_OrderBy(p, l, sort);
  _Q7DBFillPartialTableColRefs(p);
  // An aggregate body, a fast cursor over a new table, a missing cursor or
  // an overflowed statement declare nothing.
  bool refused = p->_eParseError || !cursor || p->sqlObject.eCommand == Q7DB_SQL_AGGREGATE || (fast && intoTable);
  if (refused) {
    ret->eError = p->_eParseError ? p->_eParseError : QDB_ERROR_BADARGUMENT;
    if (cursor) cursor->_pInfo = nullptr;
    p->sqlObject.eCommand = Q7DB_SQL_CREATECURSOR;
    return;
  }
  cursor->CurrentRow = 0;
  if (intoTable) {
    p->sqlObject.eCommand = Q7DB_SQL_CREATETABLE_AND_CURSOR;
    QDbErrorE err = CreateOutputTable(p, db, sort, ret);
    if (Soft(err)) {
      QDbJoinExpr_t joins[2] = {{p->sqlObject.destTbl, QDB_JOINTYPE_INVALID, nullptr},
                                {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr}};
      cursor->TableRef = p->sqlObject.destTbl;
      // The rows passed the filter when the new table was filled, so the cursor's query over it
      // has none.
      ret->eError = _QDbQrySelect(p->sqlObject.destDb, joins, nullptr, sort, &cursor->QueryRef, ret);
    }
    return;
  }
  cursor->TableRef = p->joins[0].tableRef;
  ret->eError = _QDbQrySelect(db, p->joins, p->pFilter, sort, &cursor->QueryRef, ret);
  if (!Soft(ret->eError) && fast) {
    cursor->_pInfo = nullptr;
    p->sqlObject.eCommand = Q7DB_SQL_CREATECURSOR;
  }
}

void ExecCreateIndex(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, u32 db, QDbReturn_t* ret) {
  p->sqlObject.eCommand = Q7DB_SQL_CREATEINDEX;
  p->sqlObject.uData.idxRef = p->args->UInt();
  u8 unique = 0;
  if (Ahead(l).Type == TOKEN_UNIQUE) {
    Advance(l);
    unique = 1;
  }
  Advance(l);
  Advance(l);
  Advance(l);
  u32 table = _Q7DBParse_Ref32(p, l);
  // Has to precede the order reader, which gives keys without a table the first join entry.
  SetOneTableJoins(p, table);
  _Q7DBParse_Where(p, l);
  QDbColSort_t sort[Q7DB_SORT_ENTRIES];
  _Q7DBParse_OrderBy(p, l, sort);
  _Q7DBFillPartialTableColRefs(p);
  if (p->_eParseError) {
    ret->eError = p->_eParseError;
    return;
  }
  ret->eError = QDbIdxCreate(db, table, p->sqlObject.uData.idxRef, sort, p->pFilter, unique);
}

void ExecFetch(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, QDbReturn_t* ret) {
  Advance(l);
  Advance(l);
  QDbExprCursor_t* cursor = Cur(l).Type == TOKEN_CURSOR_PARAM ? static_cast<QDbExprCursor_t*>(p->args->Ptr()) : nullptr;
  p->sqlObject.eCommand = Q7DB_SQL_FETCH;
  p->sqlObject.uData.pCursor = cursor;
  if (!cursor) {
    ret->eError = QDB_ERROR_BADARGUMENT;
    return;
  }
  Q7DB_ParseInfo_t* src = p;
  // A fast cursor uses the columns and target addresses read when it was declared, so those
  // variables must still exist at each fetch, and the text after the cursor marker is not read.
  // Other cursors name their columns in each FETCH.
  if (cursor->_pInfo) {
    src = cursor->_pInfo;
  } else {
    _Q7DBParse_TableColumnNames(p, l, 0);
    SetOneTableJoins(p, cursor->TableRef);
    _Q7DBFillPartialTableColRefs(p);
    if (p->_eParseError) {
      ret->eError = p->_eParseError;
      return;
    }
  }
  // Rows are numbered from the top, 0 for the first fetch, and the position moves on even if the
  // retrieval fails.
  u16 row = cursor->CurrentRow++;
  ret->eError = QDbQryRetrieve(cursor->QueryRef, QDB_SEEK_TOP, row, src->columns);
  if (ret->eError == QDB_ERROR_NONE) {
    FillFetchedValues(src);
    ret->rowsAffected = 1;
  } else {
    ret->rowsAffected = 0;
  }
}
}  // namespace

void _Q7DBParse_Start(Q7DB_ParseInfo_t* p, QDbReturn_t* ret) {
  Q7DB_Lexer_t* l = &p->Lexer;
  if (Cur(l).Type == TOKEN_USES) {
    Advance(l);
    p->sqlObject.destDb = _Q7DBParse_Ref32(p, l);
    Advance(l);
  }
  // Taken before a "db.table" destination can overwrite destDb, so the source stays the USES
  // database, or 0 without USES.
  u32 db = p->sqlObject.destDb;
  auto refused = [&]() {
    // Called after the clauses have been read and before the engine is asked to run them, so a
    // refused statement changes no data. A lexer overflow counts as a refusal even if the clauses
    // themselves parsed.
    if (l->bOverflow && !p->_eParseError) p->_eParseError = QDB_ERROR_EXCEEDED;
    if (!p->_eParseError) return false;
    ret->eError = p->_eParseError;
    ret->rowsAffected = 0;
    return true;
  };
  switch (Cur(l).Type) {
    case TOKEN_DELETE:
      _Q7DBParse_From(p, l);
      _Q7DBParse_Where(p, l);
      _Q7DBFillPartialTableColRefs(p);
      if (refused()) return;
      ret->eError = QDbQryDeleteRow(db, p->joins, p->pFilter, ret);
      return;
    case TOKEN_INSERT: {
      Advance(l);
      Advance(l);
      u32 dbPart = 0;
      bool hasDb = Ahead(l).Type == TOKEN_FIELD;
      u32 table = DbDotTable(p, l, &dbPart);
      if (Ahead(l).Type == TOKEN_SET) {
        // A db part before the table does not choose the database here.
        _Q7DBParse_Set(p, l);
        SetOneTableJoins(p, table);
        _Q7DBFillPartialTableColRefs(p);
        if (refused()) return;
        ret->eError = QDbInsertRow(db, table, p->columns, ret, nullptr);
        return;
      }
      if (hasDb) p->sqlObject.destDb = dbPart;
      p->sqlObject.destTbl = table;
      bool star = Ahead(l).Type == TOKEN_MUL;
      if (star) {
        Advance(l);
        p->sqlObject.eCommand = Q7DB_SQL_APPEND_TABLE;
      } else {
        _Q7DBParse_TableColumnNames(p, l, 1);
        p->sqlObject.eCommand = Q7DB_SQL_APPEND_TABLE_COLUMNS;
      }
      // Skips two tokens unread, such as "select *", so that the clause reader finds FROM next.
      Advance(l);
      Advance(l);
      _Q7DBParse_From(p, l);
      _Q7DBParse_Where(p, l);
      _Q7DBFillPartialTableColRefs(p);
      if (refused()) return;
      // Without a filter or joins the whole table is copied in one call. Otherwise "*" is first
      // expanded into column literals, which the query copy needs.
      if (star && !p->pFilter && p->nJoins == 2) {
        ret->eError = QDbTblRowCopyTrig(db, p->joins[0].tableRef, p->sqlObject.destDb, table, ret, nullptr);
        return;
      }
      // Declared at this level because the text literals point into it until the copy below has
      // returned.
      u8 area[Q7DB_VALUE_AREA];
      if (star) {
        QDbErrorE e = EnumColumnLiterals(p, db, area);
        if (e != QDB_ERROR_NONE) {
          ret->eError = e;
          ret->rowsAffected = 0;
          return;
        }
      }
      ret->eError =
          QDbQryRowCopyTrig(db, p->joins, p->pFilter, p->columns, p->sqlObject.destDb, table, ret, nullptr);
      return;
    }
    case TOKEN_UPDATE: {
      Advance(l);
      u32 table = _Q7DBParse_Ref32(p, l);
      _Q7DBParse_Set(p, l);
      _Q7DBParse_Where(p, l);
      SetOneTableJoins(p, table);
      _Q7DBFillPartialTableColRefs(p);
      if (refused()) return;
      ret->eError = QDbQrySetRow(db, p->joins, p->pFilter, p->columns, ret, nullptr);
      return;
    }
    case TOKEN_SELECT: {
      bool intoTable = false;
      ReadSelectBody(p, l, 0, &intoTable);
      QDbColSort_t sort[Q7DB_SORT_ENTRIES];
      if (intoTable) {
        p->sqlObject.eCommand = Q7DB_SQL_CREATETABLE;
        // The order clause is read only for a new table; a plain select fetches a single row.
        _Q7DBParse_OrderBy(p, l, sort);
      }
      _Q7DBFillPartialTableColRefs(p);
      if (refused()) return;
      if (p->sqlObject.eCommand == Q7DB_SQL_AGGREGATE) {
        ExecAggregate(p, db, ret);
      } else if (intoTable) {
        CreateOutputTable(p, db, sort, ret);
      } else {
        ret->eError = QDbQryGetSingleRow(db, p->joins, p->pFilter, p->columns);
        if (ret->eError == QDB_ERROR_NONE) {
          FillFetchedValues(p);
          ret->rowsAffected = 1;
        } else {
          ret->rowsAffected = 0;
        }
      }
      return;
    }
    case TOKEN_DECLARE:
    case TOKEN_CREATE:
      Advance(l);
      // The second token decides between index and cursor, so DECLARE and CREATE are
      // interchangeable.
      if (Cur(l).Type == TOKEN_INDEX_PARAM) ExecCreateIndex(p, l, db, ret);
      else ExecDeclare(p, l, db, ret);
      if (l->bOverflow && Soft(ret->eError)) ret->eError = QDB_ERROR_EXCEEDED;
      return;
    case TOKEN_FETCH:
      ExecFetch(p, l, ret);
      return;
    default:
      ret->eError = QDB_ERROR_BADARGUMENT;
      ret->rowsAffected = 0;
      return;
  }
}

// [SECTION] Entry points
namespace {
QDbErrorE Perform(QDbReturn_t* ret, const char* text, Q7DB_Args_t* args) {
  QDbReturn_t local{};
  if (!ret) ret = &local;
  ret->rowsAffected = 0;
  ret->localTrans = 0;
  ret->eError = QDB_ERROR_NONE;
  ret->eErrorSecondary = QDB_ERROR_NONE;
  // Live fast cursors keep their records, so they use up the same depth as statements that run
  // inside one another.
  Q7DB_ParseInfo_t* p = _QDbTakeParseInfo();
  if (!p) return ret->eError = QDB_ERROR_EXCEEDED;
  Q7DB_Compiler_InitLexer(&p->Lexer, text ? text : "");
  Q7DB_Lexer_GetTokens(&p->Lexer, 0);
  p->args = args;
  _Q7DBParse_Start(p, ret);
  // The argument source lives in the caller's frame, which a fast cursor's record outlives.
  p->args = nullptr;
  if (p->sqlObject.eCommand != Q7DB_SQL_CREATEFASTCURSOR) _QDbReleaseParseInfo(p);
  return ret->eError;
}
}  // namespace

QDbErrorE QDbCompilePerformOpV(QDbReturn_t* ret, const char* strOp, va_list args) {
  va_list copy;
  // Reading from a copy leaves the caller's list where it was. Being a local, it also gives &copy
  // the type va_list*, which the address of a parameter lacks on platforms where va_list is an
  // array.
  va_copy(copy, args);
  Q7DB_Args_t a{&copy, nullptr, 0, 0};
  QDbErrorE err = Perform(ret, strOp, &a);
  va_end(copy);
  return err;
}

QDbErrorE QDbCompilePerformOp(QDbReturn_t* ret, const char* strOp, ...) {
  va_list ap;
  va_start(ap, strOp);
  Q7DB_Args_t a{&ap, nullptr, 0, 0};
  QDbErrorE err = Perform(ret, strOp, &a);
  va_end(ap);
  return err;
}

QDbErrorE QDbCompilePerformOpList(QDbReturn_t* ret, const char* strOp, const QDbSqlArg_t* args, u32 count) {
  Q7DB_Args_t a{nullptr, args, args ? count : 0, 0};
  return Perform(ret, strOp, &a);
}

QDbErrorE QDbSQLDestroyCursor(QDbExprCursor_t* c) {
  if (!c) return QDB_ERROR_BADARGUMENT;
  // While a newer record above it is in use, this one is only marked and stays on the stack, so
  // the cursor has to forget it at once.
  if (c->_pInfo) _QDbReleaseParseInfo(c->_pInfo);
  c->_pInfo = nullptr;
  QDbErrorE err = QDbQryDestroy(c->QueryRef);
  // A second destroy must not reach a query that took over the reference.
  c->QueryRef = 0;
  return err;
}
