// Statement compiler: the five preallocated stacks every compiled piece is
// taken from, parse records, argument binding and the clause readers.
//
// [SECTION] Arguments   [SECTION] Stacks   [SECTION] Parse records
// [SECTION] References and columns        [SECTION] FROM, joins, WHERE
// [SECTION] Conditions  [SECTION] SET, aggregates, ORDER BY
// [SECTION] Completing table references
#include <cstring>
#include <initializer_list>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql_local.h"

// Turns the tokens of a statement into lists and condition trees for the engine. Five arrays,
// allocated by QDbSQLInit, serve as stacks; a statement takes a parse record first, then literals,
// output targets, joins and expression nodes, and the record counts what it took so that releasing
// it can pop the same amounts. The clause readers share one lexer with a current and a next token,
// and must run in the order of the text, because typed markers draw their arguments in sequence.
// Errors collect in the record, and open table references are filled in last.
Q7DB_SQLStack_t _q7dbSQLStack;

// [SECTION] Arguments
u32 Q7DB_Args_t::UInt() {
  // A va_list takes precedence over the array. An array entry is used up even if its kind does not
  // match, so a wrong kind gives 0 here while later markers keep their places. Reading past the
  // end gives 0 as well.
  if (va) return va_arg(*va, u32);
  if (next >= count) return 0;
  const QDbSqlArg_t& a = list[next++];
  return a.kind == QDB_SQLARG_INT ? a.u : 0;
}

double Q7DB_Args_t::Double() {
  if (va) return va_arg(*va, double);
  if (next >= count) return 0.0;
  const QDbSqlArg_t& a = list[next++];
  return a.kind == QDB_SQLARG_DOUBLE ? a.f : 0.0;
}

void* Q7DB_Args_t::Ptr() {
  if (va) return va_arg(*va, void*);
  if (next >= count) return nullptr;
  const QDbSqlArg_t& a = list[next++];
  return a.kind == QDB_SQLARG_PTR ? a.p : nullptr;
}

// [SECTION] Stacks
namespace {
struct StackSpec {
  QDbObjectStack_t* stack;
  u32 size;
};

// A full stack hands out this scratch object instead, and the statement is
// refused once it has been read.
alignas(16) u8 gScratch[256];

// Hands out the next slot, zeroed, and charges it to the record so that _QDbReleaseParseInfo can
// return the same number. On a full stack callers write into the shared scratch bytes instead;
// these are not charged, and an error noted earlier is kept. Element types must fit into those 256
// bytes.
void* Take(QDbObjectStack_t* s, Q7DB_ParseInfo_t* p, u32 which) {
  if (s->_idxCurObj >= s->_iObjCount || !s->_pStack) {
    if (p->_eParseError == QDB_ERROR_NONE) p->_eParseError = QDB_ERROR_EXCEEDED;
    std::memset(gScratch, 0, sizeof gScratch);
    return gScratch;
  }
  void* obj = s->_pStack + size_t(s->_idxCurObj) * s->_iObjSize;
  s->_idxCurObj++;
  p->_taken[which]++;
  std::memset(obj, 0, s->_iObjSize);
  return obj;
}

void Give(QDbObjectStack_t* s, u32 n) { s->_idxCurObj = n > s->_idxCurObj ? 0 : s->_idxCurObj - n; }

void FreeStack(QDbObjectStack_t* s) {
  if (s->_iObjCount && s->_iObjSize && s->_pStack)
    QDbExtMemFree(_qDbGlobalMemoryHeapID, s->_pStack, s->_iObjSize * s->_iObjCount);
  *s = {};
}
}  // namespace

// Stops at the first zero count or failed allocation; stacks set up before that keep their memory
// until QDbSQLShutdown. Old blocks are not freed here, so a second call needs a shutdown first.
QDbErrorE QDbSQLInit(u32 iMaxRecursion, u32 iMaxCols, u32 iMaxIntoCols, u32 iMaxJoins, u32 iMaxExpressions) {
  Q7DB_SQLStack_t& st = _q7dbSQLStack;
  const StackSpec specs[] = {
      {&st.ColIntoStack, u32(sizeof(Q7DB_IntoType_t))},
      {&st.ColLitStack, u32(sizeof(QDbColLiteral_t))},
      {&st.ExpressionStack, u32(sizeof(QDbExprNode_t))},
      {&st.JoinStack, u32(sizeof(QDbJoinExpr_t))},
      {&st.ParseInfoStack, u32(sizeof(Q7DB_ParseInfo_t))},
  };
  // Entry i belongs to specs[i], so this follows the order of that table and not that of the
  // parameters.
  const u32 counts[] = {iMaxIntoCols, iMaxCols, iMaxExpressions, iMaxJoins, iMaxRecursion};
  for (u32 i = 0; i < 5; ++i) {
    QDbObjectStack_t* s = specs[i].stack;
    s->_iObjSize = specs[i].size;
    s->_iObjCount = counts[i];
    s->_idxCurObj = 0;
    s->_pStack = nullptr;
    if (counts[i] == 0) return QDB_ERROR_BADARGUMENT;
    void* mem = nullptr;
    QDbErrorE err = QDbExtMemAlloc(_qDbGlobalMemoryHeapID, s->_iObjSize * s->_iObjCount, &mem);
    if (err != QDB_ERROR_NONE) {
      s->_iObjCount = 0;
      return err;
    }
    s->_pStack = static_cast<u8*>(mem);
  }
  return QDB_ERROR_NONE;
}

void QDbSQLShutdown() {
  Q7DB_SQLStack_t& st = _q7dbSQLStack;
  FreeStack(&st.ColIntoStack);
  FreeStack(&st.ColLitStack);
  FreeStack(&st.ExpressionStack);
  FreeStack(&st.JoinStack);
  FreeStack(&st.ParseInfoStack);
}

// [SECTION] Parse records
void QDBInitParseInfo(Q7DB_ParseInfo_t* p) {
  std::memset(p, 0, sizeof *p);
  p->sqlObject.eCommand = Q7DB_SQL_NONE;
  p->sqlObject.destDb = 0;
  p->sqlObject.destTbl = QDB_REF_END;
  p->sqlObject.uData.pCursor = nullptr;
}

Q7DB_ParseInfo_t* _QDbTakeParseInfo() {
  QDbObjectStack_t* s = &_q7dbSQLStack.ParseInfoStack;
  if (s->_idxCurObj >= s->_iObjCount || !s->_pStack) return nullptr;
  auto* p = reinterpret_cast<Q7DB_ParseInfo_t*>(s->_pStack + size_t(s->_idxCurObj) * s->_iObjSize);
  s->_idxCurObj++;
  QDBInitParseInfo(p);
  return p;
}

// Marks the record, then pops marked records from the top along with the slots they took. With
// record 0 below a live fast cursor in record 1, releasing 0 only marks it; releasing 1 later pops
// 1 and then 0. Popping in this order matters because the counts say how many slots to return, not
// which ones.
void _QDbReleaseParseInfo(Q7DB_ParseInfo_t* p) {
  p->sqlObject.eCommand = Q7DB_SQL_DESTROYME;
  Q7DB_SQLStack_t& st = _q7dbSQLStack;
  // Records go back from the top only, so a record marked below a live fast
  // cursor waits for it.
  while (st.ParseInfoStack._idxCurObj > 0) {
    auto* top = reinterpret_cast<Q7DB_ParseInfo_t*>(st.ParseInfoStack._pStack +
                                                     size_t(st.ParseInfoStack._idxCurObj - 1) *
                                                         st.ParseInfoStack._iObjSize);
    if (top->sqlObject.eCommand != Q7DB_SQL_DESTROYME) break;
    top->sqlObject.eCommand = Q7DB_SQL_NONE;
    Give(&st.ColLitStack, top->_taken[Q7DB_STACK_COLLIT]);
    Give(&st.ColIntoStack, top->_taken[Q7DB_STACK_INTO]);
    Give(&st.JoinStack, top->_taken[Q7DB_STACK_JOIN]);
    Give(&st.ParseInfoStack, 1);
    Give(&st.ExpressionStack, top->_taken[Q7DB_STACK_EXPR]);
  }
}

QDbColLiteral_t* _Q7DBTakeColLit(Q7DB_ParseInfo_t* p) {
  return static_cast<QDbColLiteral_t*>(Take(&_q7dbSQLStack.ColLitStack, p, Q7DB_STACK_COLLIT));
}
Q7DB_IntoType_t* _Q7DBTakeInto(Q7DB_ParseInfo_t* p) {
  return static_cast<Q7DB_IntoType_t*>(Take(&_q7dbSQLStack.ColIntoStack, p, Q7DB_STACK_INTO));
}
QDbJoinExpr_t* _Q7DBTakeJoin(Q7DB_ParseInfo_t* p) {
  return static_cast<QDbJoinExpr_t*>(Take(&_q7dbSQLStack.JoinStack, p, Q7DB_STACK_JOIN));
}
// The first node becomes the base of an array that _Q7DBFillPartialTableColRefs walks with
// nExpressions, which relies on a statement's nodes lying side by side.
QDbExprNode_t* _Q7DBTakeExpr(Q7DB_ParseInfo_t* p) {
  auto* n = static_cast<QDbExprNode_t*>(Take(&_q7dbSQLStack.ExpressionStack, p, Q7DB_STACK_EXPR));
  if (!p->Expressions) p->Expressions = n;
  p->nExpressions++;
  return n;
}

namespace {
QDbColLiteral_t* TopColLit() {
  QDbObjectStack_t& s = _q7dbSQLStack.ColLitStack;
  return reinterpret_cast<QDbColLiteral_t*>(s._pStack + size_t(s._idxCurObj) * s._iObjSize);
}
Q7DB_IntoType_t* TopInto() {
  QDbObjectStack_t& s = _q7dbSQLStack.ColIntoStack;
  return reinterpret_cast<Q7DB_IntoType_t*>(s._pStack + size_t(s._idxCurObj) * s._iObjSize);
}

inline Q7DB_Token_t& Cur(Q7DB_Lexer_t* l) { return l->TokenList[0]; }
inline Q7DB_Token_t& Ahead(Q7DB_Lexer_t* l) { return l->TokenList[1]; }
inline void Advance(Q7DB_Lexer_t* l) { Q7DB_Compiler_GetNextToken(l); }

// Reads a typed value marker's argument or a constant into v; false when the
// token is neither.
bool ReadValue(Q7DB_ParseInfo_t* p, const Q7DB_Token_t& tok, QDbExprValue_t* v) {
  // Small integers are promoted to int in variadic arguments, so 8, 16 and 32-bit markers all read
  // a full 32-bit argument; floats likewise arrive as double. A token of another kind leaves v as
  // it was and uses up no argument.
  switch (tok.Type) {
    case TOKEN_INT8_PARAM:
    case TOKEN_INT16_PARAM:
    case TOKEN_INT32_PARAM:
      v->type = QDB_COLTYPE_INT;
      v->d.w[0] = p->args->UInt();
      return true;
    case TOKEN_UINT8_PARAM:
    case TOKEN_UINT16_PARAM:
    case TOKEN_UINT32_PARAM:
      v->type = QDB_COLTYPE_UINT;
      v->d.w[0] = p->args->UInt();
      return true;
    case TOKEN_FLOAT32_PARAM:
    case TOKEN_FLOAT64_PARAM:
      v->type = QDB_COLTYPE_FLOAT;
      v->d.floatData = float(p->args->Double());
      return true;
    case TOKEN_STRING_PARAM:
      v->type = QDB_COLTYPE_STRING;
      v->d.stringData = static_cast<const char*>(p->args->Ptr());
      return true;
    case TOKEN_BINARY_PARAM:
      v->type = QDB_COLTYPE_BINARY;
      v->d.binaryData = p->args->Ptr();
      return true;
    case TOKEN_INTCONSTANT:
      v->type = QDB_COLTYPE_INT;
      v->d.intData = tok.Data.intData;
      return true;
    case TOKEN_FLOATCONSTANT:
      v->type = QDB_COLTYPE_FLOAT;
      v->d.floatData = tok.Data.floatData;
      return true;
    case TOKEN_STRING_LITERAL:
      v->type = QDB_COLTYPE_STRING;
      v->d.stringData = tok.Data.stringData;
      return true;
    default: return false;
  }
}
}  // namespace

// [SECTION] References and columns
u32 _Q7DBParse_Ref32(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l) {
  const Q7DB_Token_t& t = Cur(l);
  if (t.Type == TOKEN_STRING_IDENTIFIER) {
    // Packs four characters with the first one highest: "abcd" becomes 0x61626364. Widening a last
    // character of 0x80 gives 0xFFFFFF80, which fills the three bytes above it, so the whole
    // reference becomes 0xFFFFFF80.
    const char* s = t.pSource;
    // The last three characters are signed: a high one sets the bits above it.
    u32 v = u32(u8(s[0])) << 24;
    v |= u32(s32(s8(s[1]))) << 16;
    v |= u32(s32(s8(s[2]))) << 8;
    v |= u32(s32(s8(s[3])));
    return v;
  }
  if (t.Type == TOKEN_REF32_PARAM) return p->args->UInt();
  return QDB_REF_END;
}

// A lone name is a column, and its table stays QDB_REF_END until the filling step. The first part
// is read before moving on, as its argument precedes the column's.
void _Q7DBParse_TableColumn(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, u32* table, u32* column) {
  u32 r = _Q7DBParse_Ref32(p, l);
  if (Ahead(l).Type == TOKEN_FIELD) {
    Advance(l);
    Advance(l);
    *table = r;
    *column = _Q7DBParse_Ref32(p, l);
  } else {
    *table = QDB_REF_END;
    *column = r;
  }
}

// Starts with INTO as the next token and ends on the marker. Sizes are in bits, the unit
// FillFetchedValues compares against. An unlisted token leaves the entry unchanged.
void _Q7DBParse_Into(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, Q7DB_IntoType_t* into) {
  Advance(l);
  Advance(l);
  struct Map {
    Q7DB_TOKEN_TYPE tok;
    QDbColTypeE type;
    u32 bits;
  };
  static constexpr Map kMap[] = {
      {TOKEN_INT8_PARAM, QDB_COLTYPE_INT, 8},      {TOKEN_INT16_PARAM, QDB_COLTYPE_INT, 16},
      {TOKEN_INT32_PARAM, QDB_COLTYPE_INT, 32},    {TOKEN_UINT8_PARAM, QDB_COLTYPE_UINT, 8},
      {TOKEN_UINT16_PARAM, QDB_COLTYPE_UINT, 16},  {TOKEN_UINT32_PARAM, QDB_COLTYPE_UINT, 32},
      {TOKEN_FLOAT32_PARAM, QDB_COLTYPE_FLOAT, 32}, {TOKEN_FLOAT64_PARAM, QDB_COLTYPE_FLOAT, 64},
  };
  Q7DB_TOKEN_TYPE t = Cur(l).Type;
  for (const Map& m : kMap) {
    if (m.tok != t) continue;
    into->pAddress = p->args->Ptr();
    into->Type = m.type;
    into->iSize = m.bits;
    return;
  }
  if (t == TOKEN_STRING_PARAM || t == TOKEN_BINARY_PARAM) {
    into->pAddress = p->args->Ptr();
    into->Type = t == TOKEN_STRING_PARAM ? QDB_COLTYPE_STRING : QDB_COLTYPE_BINARY;
  }
}

// Starts one token before the name. A literal and a target are taken together even without INTO,
// so columns[i] and intoType[i] describe the same column. Mode 1 leaves a following INTO unread;
// modes 0 and 2 act alike here.
void _Q7DBParse_TableColumnName(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, u32 mode) {
  Advance(l);
  QDbColLiteral_t* lit = _Q7DBTakeColLit(p);
  Q7DB_IntoType_t* into = _Q7DBTakeInto(p);
  p->nCols++;
  lit->uData.uintData = 0;
  _Q7DBParse_TableColumn(p, l, &lit->tableRef, &lit->colRef);
  into->pAddress = nullptr;
  into->Type = QDB_COLTYPE_STRING;
  into->iSize = 0;
  if (Ahead(l).Type == TOKEN_INTO && mode != 1) {
    _Q7DBParse_Into(p, l, into);
    // Texts go straight into the caller's buffer.
    if (into->Type == QDB_COLTYPE_STRING || into->Type == QDB_COLTYPE_BINARY) lit->uData.binaryData = into->pAddress;
  }
}

namespace {
// Closes both lists with an entry that nCols counts too: two columns give nCols 3, which is why
// loops run while i + 1 < nCols.
void Terminator(Q7DB_ParseInfo_t* p, bool tableToo) {
  QDbColLiteral_t* lit = _Q7DBTakeColLit(p);
  Q7DB_IntoType_t* into = _Q7DBTakeInto(p);
  p->nCols++;
  lit->colRef = QDB_REF_END;
  if (tableToo) lit->tableRef = QDB_REF_END;
  into->pAddress = nullptr;
}

// Has to run before the first take of a list, since it notes the slot that take will return. With
// no free slot the pointer stays null and the statement is refused.
void ListStart(Q7DB_ParseInfo_t* p) {
  if (!p->columns && _q7dbSQLStack.ColLitStack._idxCurObj < _q7dbSQLStack.ColLitStack._iObjCount)
    p->columns = TopColLit();
  if (!p->intoType && _q7dbSQLStack.ColIntoStack._idxCurObj < _q7dbSQLStack.ColIntoStack._iObjCount)
    p->intoType = TopInto();
  if (!p->columns || !p->intoType) p->_eParseError = QDB_ERROR_EXCEEDED;
}
}  // namespace

void _Q7DBParse_TableColumnNames(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, u32 mode) {
  ListStart(p);
  for (;;) {
    _Q7DBParse_TableColumnName(p, l, mode);
    if (Ahead(l).Type != TOKEN_AND_OP || p->_eParseError) break;
    Advance(l);
  }
  Terminator(p, true);
}

// [SECTION] FROM, joins, WHERE
void _Q7DBParse_From(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l) {
  Advance(l);
  Advance(l);
  u32 table = _Q7DBParse_Ref32(p, l);
  QDbJoinExpr_t* e = _Q7DBTakeJoin(p);
  p->joins = e;
  p->nJoins++;
  *e = {table, QDB_JOINTYPE_INVALID, nullptr};
  _Q7DBParse_Join(p, l);
  QDbJoinExpr_t* end = _Q7DBTakeJoin(p);
  // The closing entry is counted as well, so one table alone gives nJoins 2, the value the
  // execution code tests for, and one join gives 3.
  p->nJoins++;
  *end = {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr};
}

// One word is skipped unread after INNER and two after LEFT, as in "left outer join", so that the
// table is current when its reference is read. Unqualified columns in the condition are completed
// later.
void _Q7DBParse_Join(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l) {
  while ((Ahead(l).Type == TOKEN_INNER || Ahead(l).Type == TOKEN_LEFT) && !p->_eParseError) {
    QDbJoinExpr_t* e = _Q7DBTakeJoin(p);
    p->nJoins++;
    Advance(l);
    if (Cur(l).Type == TOKEN_LEFT) {
      Advance(l);
      e->joinType = QDB_JOINTYPE_LEFTOUTER;
    } else {
      e->joinType = QDB_JOINTYPE_INNER;
    }
    Advance(l);
    Advance(l);
    e->tableRef = _Q7DBParse_Ref32(p, l);
    Advance(l);
    e->exprTree = _Q7DBParse_Equivalent(p, l);
  }
}

void _Q7DBParse_Where(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l) {
  if (Ahead(l).Type != TOKEN_WHERE) return;
  Advance(l);
  p->pFilter = _Q7DBParse_Equivalent(p, l);
}

// [SECTION] Conditions
QDbExprNode_t* _Q7DBParse_Equivalent(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l) {
  // Deep nesting and overflowed stacks end the reading; the statement is refused.
  if (p->_depth >= Q7DB_MAX_NESTING) p->_eParseError = QDB_ERROR_EXCEEDED;
  if (p->_eParseError) return nullptr;
  // Chained operators recurse too, so three comparisons joined by "and" reach depth 3 without a
  // single parenthesis. The limit therefore bounds the length of a chain as well as its nesting.
  p->_depth++;
  QDbExprNode_t* left;
  if (Ahead(l).Type == TOKEN_LPAREN) {
    Advance(l);
    left = _Q7DBParse_Equivalent(p, l);
    Advance(l);
  } else if (Ahead(l).Type == TOKEN_EXPRESSION_PARAM) {
    Advance(l);
    // A caller-built tree is linked in as it stands. Its nodes are not among p->Expressions, so
    // the filling step does not visit them and their column references must already name tables.
    left = static_cast<QDbExprNode_t*>(p->args->Ptr());
  } else {
    left = _Q7DBTakeExpr(p);
    _Q7DBParse_SubEquivalent(p, l, left);
  }
  QDbExprNode_t* result = left;
  Q7DB_TOKEN_TYPE t = Ahead(l).Type;
  if ((t == TOKEN_AND_OP || t == TOKEN_OR_OP) && !p->_eParseError) {
    Advance(l);
    QDbExprNode_t* n = _Q7DBTakeExpr(p);
    n->leftVal.type = QDB_COLTYPE_UINTEXPR;
    n->leftVal.d.expression = left;
    n->operation = t == TOKEN_AND_OP ? QDB_OPLOGIC_AND : QDB_OPLOGIC_OR;
    // The right side takes in all that remains, so both operators group to the right without
    // precedence: "a and b or c" becomes a and (b or c). Parentheses are needed for any other
    // grouping.
    QDbExprNode_t* right = _Q7DBParse_Equivalent(p, l);
    n->rightVal.type = QDB_COLTYPE_UINTEXPR;
    n->rightVal.d.expression = right;
    if (t == TOKEN_OR_OP) {
      // A switched-off comparison counts as false under OR.
      for (QDbExprNode_t* part : {left, right})
        if (part && part->operation == QDB_OP_NONE) part->leftVal.d.w[0] = 0;
    }
    result = n;
  }
  p->_depth--;
  // After an overflow several nodes may share the scratch bytes and even point to themselves, so
  // no tree is handed on.
  return p->_eParseError ? nullptr : result;
}

// A column of QDB_REF_END, for instance passed through a TOKEN_REF32_PARAM marker, switches the
// comparison off. This is tested after both values and the operator were read, so their arguments
// are used up and later markers still match. The node becomes 1 and 1 with QDB_OP_NONE, the form
// the OR step in _Q7DBParse_Equivalent turns to 0.
void _Q7DBParse_SubEquivalent(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, QDbExprNode_t* node) {
  _Q7DBParse_Value(p, l, &node->leftVal);
  _Q7DBParse_Comparsion(p, l, node);
  _Q7DBParse_Value(p, l, &node->rightVal);
  auto off = [](const QDbExprValue_t& v) { return v.type == QDB_COLTYPE_TABLECOLREF && v.d.w[1] == QDB_REF_END; };
  if (off(node->leftVal) || off(node->rightVal)) {
    std::memset(node, 0, sizeof *node);
    node->leftVal.type = QDB_COLTYPE_UINT;
    node->leftVal.d.w[0] = 1;
    node->rightVal.type = QDB_COLTYPE_UINT;
    node->rightVal.d.w[0] = 1;
    node->operation = QDB_OP_NONE;
  }
}

// Accepts one pair of parentheses around a value. A reference keeps its table in w[0] and its
// column in w[1], which the filling step and the switched-off test depend on.
void _Q7DBParse_Value(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, QDbExprValue_t* v) {
  Advance(l);
  bool paren = Cur(l).Type == TOKEN_LPAREN;
  if (paren) Advance(l);
  Q7DB_TOKEN_TYPE t = Cur(l).Type;
  if (t == TOKEN_IDENTIFIER || t == TOKEN_REF32_PARAM || t == TOKEN_STRING_IDENTIFIER) {
    u32 table = 0, column = 0;
    _Q7DBParse_TableColumn(p, l, &table, &column);
    v->type = QDB_COLTYPE_TABLECOLREF;
    v->d.w[0] = table;
    v->d.w[1] = column;
  } else {
    ReadValue(p, Cur(l), v);
  }
  if (paren) Advance(l);
}

void _Q7DBParse_Comparsion(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, QDbExprNode_t* node) {
  Advance(l);
  switch (Cur(l).Type) {
    case TOKEN_EQ_OP: node->operation = QDB_OPRELAT_EQ; break;
    case TOKEN_NE_OP: node->operation = QDB_OPRELAT_NE; break;
    case TOKEN_LT: node->operation = QDB_OPRELAT_LT; break;
    case TOKEN_LE_OP: node->operation = QDB_OPRELAT_LE; break;
    case TOKEN_GT: node->operation = QDB_OPRELAT_GT; break;
    case TOKEN_GE_OP: node->operation = QDB_OPRELAT_GE; break;
    case TOKEN_VAROPERATOR_PARAM: node->operation = QDbExprOpE(p->args->UInt()); break;
    default: break;
  }
}

// [SECTION] SET, aggregates, ORDER BY
void _Q7DBParse_Set(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l) {
  Advance(l);
  ListStart(p);
  for (;;) {
    Advance(l);
    QDbColLiteral_t* lit = _Q7DBTakeColLit(p);
    Q7DB_IntoType_t* into = _Q7DBTakeInto(p);
    p->nCols++;
    _Q7DBParse_TableColumn(p, l, &lit->tableRef, &lit->colRef);
    Advance(l);
    Advance(l);
    QDbExprValue_t v{};
    const Q7DB_Token_t& tok = Cur(l);
    if (ReadValue(p, tok, &v)) {
      // For texts and binaries this copies just the pointer, so the caller's data has to stay
      // valid until the statement has run.
      std::memcpy(&lit->uData, &v.d, sizeof lit->uData);
      into->Type = v.type;
      // Here iSize counts bytes, whereas _Q7DBParse_Into stores bits: a 16-bit marker gives 2 here
      // and 16 there.
      switch (tok.Type) {
        case TOKEN_INT8_PARAM:
        case TOKEN_UINT8_PARAM: into->iSize = 1; break;
        case TOKEN_INT16_PARAM:
        case TOKEN_UINT16_PARAM: into->iSize = 2; break;
        default: into->iSize = 4; break;
      }
    }
    if (Ahead(l).Type != TOKEN_AND_OP || p->_eParseError) break;
    Advance(l);
  }
  Terminator(p, true);
}

void _Q7DBParse_Aggregate(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l) {
  Advance(l);
  p->sqlObject.eCommand = Q7DB_SQL_AGGREGATE;
  ListStart(p);
  for (;;) {
    QDbColLiteral_t* lit = _Q7DBTakeColLit(p);
    Q7DB_IntoType_t* into = _Q7DBTakeInto(p);
    p->nCols++;
    Q7DB_TOKEN_TYPE word = Cur(l).Type;
    Advance(l);
    Advance(l);
    if (Cur(l).Type == TOKEN_MUL) {
      // Table 0, column 1 and value 0 together stand for "*". Named columns get value 1, so a real
      // column 1 is not mistaken for it, and as the table is not QDB_REF_END the filling step
      // leaves the mark intact.
      lit->uData.uintData = 0;
      lit->tableRef = 0;
      lit->colRef = 1;
    } else {
      _Q7DBParse_TableColumn(p, l, &lit->tableRef, &lit->colRef);
      lit->uData.uintData = 1;
    }
    // Parks the aggregate word in the literal, where ExecAggregate reads it back to tell which
    // result belongs in this entry.
    lit->_colIdx = u32(word);
    Advance(l);
    into->pAddress = nullptr;
    if (Ahead(l).Type == TOKEN_INTO) _Q7DBParse_Into(p, l, into);
    if (Ahead(l).Type != TOKEN_AND_OP || p->_eParseError) break;
    Advance(l);
    Advance(l);
  }
  Terminator(p, false);
}

// Fills the caller's array of Q7DB_SORT_ENTRIES and closes it with a terminator even without an
// ORDER clause. The join list must exist before, because a key without a table gets the first one.
void _Q7DBParse_OrderBy(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, QDbColSort_t* sort) {
  u32 n = 0;
  if (Ahead(l).Type == TOKEN_ORDER) {
    Advance(l);
    Advance(l);
    for (;;) {
      Advance(l);
      u32 table = 0, column = 0;
      _Q7DBParse_TableColumn(p, l, &table, &column);
      if (table == QDB_REF_END && p->joins) table = p->joins[0].tableRef;
      QDbSortOrderE order = QDB_SORTORDER_ASCEND;
      switch (Ahead(l).Type) {
        case TOKEN_ORDER_PARAM:
          Advance(l);
          order = QDbSortOrderE(p->args->UInt());
          break;
        case TOKEN_ASCENDING: Advance(l); break;
        case TOKEN_DESCENDING:
          Advance(l);
          order = QDB_SORTORDER_DESCEND;
          break;
        default: break;
      }
      // A column of QDB_REF_END drops the key, but only after its order argument has been read, so
      // later markers keep theirs.
      if (column != QDB_REF_END) {
        // Seven columns and the terminator fill the list.
        if (n + 1 >= Q7DB_SORT_ENTRIES) {
          p->_eParseError = QDB_ERROR_EXCEEDED;
          break;
        }
        sort[n++] = {table, column, order, 0};
      }
      if (Ahead(l).Type != TOKEN_AND_OP) break;
      Advance(l);
    }
    // The list continues only on "and"; anything else left (a comma, say)
    // would drop the later keys without a word, so the statement is refused.
    if (Ahead(l).Type != TOKEN_EOF && !p->_eParseError) p->_eParseError = QDB_ERROR_BADARGUMENT;
  }
  sort[n] = {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0};
}

// [SECTION] Completing table references
void _Q7DBFillPartialTableColRefs(Q7DB_ParseInfo_t* p) {
  // Runs once all clauses are read, because an UPDATE builds its condition nodes before its table
  // list exists. After an error nodes may lie in the scratch bytes, so nothing is touched. Join
  // conditions are covered too: with A joined to B, "x = B.y" compares A.x.
  if (!p->joins || p->_eParseError) return;
  u32 main = p->joins[0].tableRef;
  for (u32 i = 0; i < p->nExpressions; ++i) {
    QDbExprNode_t& n = p->Expressions[i];
    for (QDbExprValue_t* v : {&n.leftVal, &n.rightVal})
      if (v->type == QDB_COLTYPE_TABLECOLREF && v->d.w[0] == QDB_REF_END) v->d.w[0] = main;
  }
  _Q7DBParse_PatchTableRef(p);
}

void _Q7DBParse_PatchTableRef(Q7DB_ParseInfo_t* p) {
  if (!p->joins || !p->columns || p->_eParseError) return;
  u32 main = p->joins[0].tableRef;
  // Stops short of the terminator, which must keep its end marks.
  for (u32 i = 0; i + 1 < p->nCols; ++i)
    if (p->columns[i].tableRef == QDB_REF_END) p->columns[i].tableRef = main;
}
