// Statement layer of the table database: the game reads and writes its data
// through statement texts compiled and executed in one call, with the
// statement's parameters passed as arguments in the order of their markers.
//
// Statement texts mix plain words with pre-tokenised bytes: a byte of 0x80
// or above is the token 0x80 + Q7DB_TOKEN_TYPE. Parameter markers exist only
// in that form.
#pragma once
#include <cstdarg>

#include "Source/Common/q7db/q7db.h"

// [SECTION] Tokens: the language's fixed numbering, also the byte form.
enum Q7DB_TOKEN_TYPE : s32 {
  TOKEN_ERROR = -1,
  TOKEN_INT8_PARAM = 0,
  TOKEN_COMPACT_FIRST = 0,
  TOKEN_INT16_PARAM = 1,
  TOKEN_INT32_PARAM = 2,
  TOKEN_UINT8_PARAM = 3,
  TOKEN_UINT16_PARAM = 4,
  TOKEN_UINT32_PARAM = 5,
  TOKEN_FLOAT32_PARAM = 6,
  TOKEN_FLOAT64_PARAM = 7,
  TOKEN_STRING_PARAM = 8,
  TOKEN_BINARY_PARAM = 9,
  TOKEN_CURSOR_PARAM = 10,
  TOKEN_INDEX_PARAM = 11,
  TOKEN_REF32_PARAM = 12,
  TOKEN_REF64_PARAM = 13,
  TOKEN_ORDER_PARAM = 14,
  TOKEN_EXPRESSION_PARAM = 15,
  TOKEN_VAROPERATOR_PARAM = 16,
  TOKEN_SELECT = 17,
  TOKEN_INSERT = 18,
  TOKEN_FETCH = 19,
  TOKEN_WHERE = 20,
  TOKEN_DELETE = 21,
  TOKEN_FROM = 22,
  TOKEN_INTO = 23,
  TOKEN_INNER = 24,
  TOKEN_JOIN = 25,
  TOKEN_LEFT = 26,
  TOKEN_OUTER = 27,
  TOKEN_UPDATE = 28,
  TOKEN_ON = 29,
  TOKEN_SET = 30,
  TOKEN_USES = 31,
  TOKEN_ORDER = 32,
  TOKEN_BY = 33,
  TOKEN_ASCENDING = 34,
  TOKEN_DESCENDING = 35,
  TOKEN_DECLARE = 36,
  TOKEN_CREATE = 37,
  TOKEN_INDEX = 38,
  TOKEN_CURSOR = 39,
  TOKEN_FASTCURSOR = 40,
  TOKEN_FOR = 41,
  TOKEN_UNIQUE = 42,
  TOKEN_COUNT = 43,
  TOKEN_FIRST_AGGREGATE = 43,
  TOKEN_MIN = 44,
  TOKEN_MAX = 45,
  TOKEN_SUM = 46,
  TOKEN_LAST_AGGREGATE = 46,
  TOKEN_IDENTIFIER = 47,
  TOKEN_INTCONSTANT = 48,
  TOKEN_FLOATCONSTANT = 49,
  TOKEN_STRING_LITERAL = 50,
  TOKEN_STRING_IDENTIFIER = 51,
  TOKEN_LE_OP = 52,
  TOKEN_GE_OP = 53,
  TOKEN_EQ_OP = 54,
  TOKEN_NE_OP = 55,
  TOKEN_AND_OP = 56,
  TOKEN_OR_OP = 57,
  TOKEN_COMPACT_LAST = 57,
  TOKEN_LT = 58,
  TOKEN_GT = 59,
  TOKEN_LPAREN = 60,
  TOKEN_RPAREN = 61,
  TOKEN_FIELD = 62,
  TOKEN_BOOLEAN_NOT = 63,
  TOKEN_SUB = 64,
  TOKEN_MUL = 65,
  TOKEN_DIV = 66,
  TOKEN_MOD = 67,
  TOKEN_ADD = 68,
  TOKEN_XOR = 69,
  TOKEN_BITWISE_AND = 70,
  TOKEN_BITWISE_OR = 71,
  TOKEN_BITWISE_NOT = 72,
  TOKEN_EOF = 73,
};

// [SECTION] Cursors
struct Q7DB_ParseInfo_t;

// Owned by the caller: filled by DECLARE, read by FETCH, released with
// QDbSQLDestroyCursor.
struct QDbExprCursor_t {
  u32 QueryRef;
  u16 CurrentRow;
  u32 TableRef;
  Q7DB_ParseInfo_t* _pInfo;  // a fast cursor's kept parse record
};

// [SECTION] Typed argument lists
// The same arguments as the variadic call, as a list; a marker whose slot is
// missing or of another kind reads 0 (or null).
enum QDbSqlArgKindE : u32 {
  QDB_SQLARG_INT = 0,     // int and u32 values, references, operators, orders
  QDB_SQLARG_DOUBLE = 1,  // float values
  QDB_SQLARG_PTR = 2,     // INTO targets, strings, byte arrays, cursors, trees
};

struct QDbSqlArg_t {
  QDbSqlArgKindE kind;
  union {
    u32 u;
    double f;
    void* p;
  };
};

// [SECTION] Calls
// Sets up the compiler's five stacks (parse records, column literals, INTO
// targets, joins, expression nodes) from the engine's global heap. A zero
// capacity gives QDB_ERROR_BADARGUMENT; an allocation failure its error.
QDbErrorE QDbSQLInit(u32 iMaxRecursion, u32 iMaxCols, u32 iMaxIntoCols, u32 iMaxJoins, u32 iMaxExpressions);
void QDbSQLShutdown();
// Compiles and executes one statement; ret may be null. Returns ret's eError:
// 0, the engine's codes, QDB_ERROR_BADARGUMENT for an unknown statement, and
// QDB_ERROR_EXCEEDED when the statement outgrows the compiler's storage.
QDbErrorE QDbCompilePerformOp(QDbReturn_t* ret, const char* strOp, ...);
QDbErrorE QDbCompilePerformOpV(QDbReturn_t* ret, const char* strOp, va_list args);
QDbErrorE QDbCompilePerformOpList(QDbReturn_t* ret, const char* strOp, const QDbSqlArg_t* args, u32 count);
// Releases a cursor's query (and a fast cursor's parse record once every
// later fast cursor is gone); an unknown query gives QDB_ERROR_QUERYNOTEXISTS.
QDbErrorE QDbSQLDestroyCursor(QDbExprCursor_t* pCursor);
