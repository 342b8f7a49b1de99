// Statement layer internals: the lexer, the compiler's stacks and parse
// records, and the clause readers that the statement forms use.
#pragma once
#include <cstdarg>

#include "Source/Common/q7db/q7db_local.h"
#include "Source/Common/q7db/q7db_sql.h"

// [SECTION] Lexer
inline constexpr u32 Q7DB_STRINGS_SIZE = 100;
inline constexpr u32 Q7DB_MAX_WORD = 48;
inline constexpr u32 Q7DB_SORT_ENTRIES = 8;
inline constexpr u32 Q7DB_VALUE_AREA = 2048;
inline constexpr u32 Q7DB_MAX_NESTING = 32;

// The members share storage, so only the one that fits the token's Type may be read.
union Q7DB_TokenData_t {
  int nStringSize;
  const char* stringData;
  float floatData;
  int intData;
};

struct Q7DB_Token_t {
  Q7DB_TOKEN_TYPE Type;
  Q7DB_TokenData_t Data;
  const char* pSource;
  int Pad;
};

// The text storage is part of the lexer itself: a pointer into strings is valid only while this
// lexer lives, and copying the struct does not redirect it to the copy.
struct Q7DB_Lexer_t {
  Q7DB_Token_t TokenList[2];
  u32 nTokens;
  const char* pSourceText;
  char strings[Q7DB_STRINGS_SIZE];
  int nStrOffset;
  u8 bOverflow;  // a literal or a word did not fit: the statement is refused
};

void Q7DB_Compiler_InitLexer(Q7DB_Lexer_t* lexer, const char* text);
void Q7DB_Lexer_GetTokens(Q7DB_Lexer_t* lexer, u32 firstOffset);
void Q7DB_Compiler_GetNextToken(Q7DB_Lexer_t* lexer);
const char* Q7DB_Lexer_Identifier(Q7DB_Lexer_t* lexer, const char* p);
const char* Q7DB_Lexer_Number(Q7DB_Lexer_t* lexer, const char* p);
const char* Q7DB_Lexer_StringLiteral(Q7DB_Lexer_t* lexer, const char* p);

// [SECTION] Arguments
struct Q7DB_Args_t {
  // Held by pointer, so that each read moves the caller's own list forward, even across several
  // clause readers. Arguments must be taken once each, in the order of their markers.
  va_list* va;
  const QDbSqlArg_t* list;
  u32 count;
  u32 next;
  u32 UInt();
  // Reinterprets the same 32 bits: 0xFFFFFFFF reads as -1.
  s32 Int() { return s32(UInt()); }
  double Double();
  void* Ptr();
};

// [SECTION] Stacks and parse records
struct QDbObjectStack_t {
  // A run-time size, because this one struct backs five stacks with different record types.
  u32 _iObjSize;
  u32 _iObjCount;
  u32 _idxCurObj;
  u8* _pStack;
};

enum Q7DB_SQLCommandE : u32 {
  Q7DB_SQL_NONE = 0,
  Q7DB_SQL_CREATECURSOR = 1,
  Q7DB_SQL_CREATEFASTCURSOR = 2,
  Q7DB_SQL_CREATEINDEX = 3,
  Q7DB_SQL_CREATETABLE = 4,
  Q7DB_SQL_CREATETABLE_AND_CURSOR = 5,
  Q7DB_SQL_APPEND_TABLE = 6,
  Q7DB_SQL_APPEND_TABLE_COLUMNS = 7,
  Q7DB_SQL_AGGREGATE = 8,
  Q7DB_SQL_FETCH = 9,
  Q7DB_SQL_DESTROYME = 10,
};

struct Q7DB_SQLObject_t {
  // Decides which member of uData is meant; the two share storage, so setting one overwrites the
  // other.
  Q7DB_SQLCommandE eCommand;
  u32 destDb;
  u32 destTbl;
  union {
    QDbExprCursor_t* pCursor;
    u32 idxRef;
  } uData;
};

struct Q7DB_IntoType_t {
  // Memory of the statement's caller, passed as an argument; the record does not own it.
  void* pAddress;
  QDbColTypeE Type;
  u32 iSize;
};

// Indexes _taken in the parse record. Q7DB_STACK_COUNT sizes that array, so a new stack goes
// before it. Parse records have a stack too but no entry, as a record counts only what it takes
// for itself.
enum : u32 { Q7DB_STACK_COLLIT, Q7DB_STACK_INTO, Q7DB_STACK_JOIN, Q7DB_STACK_EXPR, Q7DB_STACK_COUNT };

struct Q7DB_ParseInfo_t {
  Q7DB_Args_t* args;
  int nParams;
  Q7DB_SQLObject_t sqlObject;
  u32 nCols;
  QDbColLiteral_t* columns;
  Q7DB_IntoType_t* intoType;
  u32 nJoins;
  QDbJoinExpr_t* joins;
  QDbExprNode_t* pFilter;
  u32 nExpressions;
  QDbExprNode_t* Expressions;
  // Each record has its own lexer, so a nested statement does not disturb the tokens of the outer
  // one.
  Q7DB_Lexer_t Lexer;
  // Objects actually taken from each stack: releases give back exactly these.
  u32 _taken[Q7DB_STACK_COUNT];
  QDbErrorE _eParseError;  // a stack, a sort list or the nesting overflowed
  u32 _depth;
};

struct Q7DB_SQLStack_t {
  QDbObjectStack_t ParseInfoStack;
  QDbObjectStack_t ColLitStack;
  QDbObjectStack_t ColIntoStack;
  QDbObjectStack_t JoinStack;
  QDbObjectStack_t ExpressionStack;
};

// One set shared by all statements, so what a statement leaves taken reduces the room for the
// next.
extern Q7DB_SQLStack_t _q7dbSQLStack;

void QDBInitParseInfo(Q7DB_ParseInfo_t* p);
// Records may be released out of order, but space comes back only from the top: with A, B and C
// taken, releasing A frees nothing until C and B are released too.
Q7DB_ParseInfo_t* _QDbTakeParseInfo();
// Marks a record for release and releases every marked record from the top.
void _QDbReleaseParseInfo(Q7DB_ParseInfo_t* p);
// Takes go through the parse record so that they can be counted in _taken and an overflow noted in
// _eParseError.
QDbColLiteral_t* _Q7DBTakeColLit(Q7DB_ParseInfo_t* p);
Q7DB_IntoType_t* _Q7DBTakeInto(Q7DB_ParseInfo_t* p);
QDbJoinExpr_t* _Q7DBTakeJoin(Q7DB_ParseInfo_t* p);
QDbExprNode_t* _Q7DBTakeExpr(Q7DB_ParseInfo_t* p);

// [SECTION] Clause readers
u32 _Q7DBParse_Ref32(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l);
void _Q7DBParse_TableColumn(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, u32* table, u32* column);
void _Q7DBParse_TableColumnName(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, u32 mode);
void _Q7DBParse_TableColumnNames(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, u32 mode);
void _Q7DBParse_Into(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, Q7DB_IntoType_t* into);
void _Q7DBParse_From(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l);
void _Q7DBParse_Join(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l);
void _Q7DBParse_Where(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l);
QDbExprNode_t* _Q7DBParse_Equivalent(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l);
void _Q7DBParse_SubEquivalent(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, QDbExprNode_t* node);
void _Q7DBParse_Value(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, QDbExprValue_t* v);
void _Q7DBParse_Comparsion(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, QDbExprNode_t* node);
void _Q7DBParse_Set(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l);
void _Q7DBParse_Aggregate(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l);
void _Q7DBParse_OrderBy(Q7DB_ParseInfo_t* p, Q7DB_Lexer_t* l, QDbColSort_t* sort);
void _Q7DBFillPartialTableColRefs(Q7DB_ParseInfo_t* p);
void _Q7DBParse_PatchTableRef(Q7DB_ParseInfo_t* p);
void _Q7DBParse_Start(Q7DB_ParseInfo_t* p, QDbReturn_t* ret);
