// Table database engine: databases of fixed-row tables with typed bit-packed
// columns, red-black indexes, live queries and filter expressions.
//
// Every operation returns a QDbErrorE (0 = success) and records no last
// error. References are four-character ids packed into 32 bits (first
// character in the top byte); 0 means none (the default database for a
// database reference), all ones ends a list.
#pragma once
#include <cstddef>

#include "platform/types.h"

// [SECTION] References and codes
using QDbRefT = u32;
using QDbTableRefT = u32;
using QDbColRefT = u32;
using QDbIndexRefT = u32;
using QDbQueryRefT = u32;
// Table in the high 32 bits, column in the low 32 bits.
using QDbTableColRefT = u64;

inline constexpr u32 QDB_REF_END = 0xFFFFFFFFu;

enum QDbErrorE : u32 {
  QDB_ERROR_NONE = 0,
  QDB_ERROR_FIRST = 0,
  QDB_ERROR_UNEXPECTED = 1,
  QDB_ERROR_NOMEM = 2,
  QDB_ERROR_BADARGUMENT = 3,
  QDB_ERROR_DBEXISTS = 4,
  QDB_ERROR_DBNOTEXISTS = 5,
  QDB_ERROR_TABLEEXISTS = 6,
  QDB_ERROR_TABLENOTEXISTS = 7,
  QDB_ERROR_COLEXISTS = 8,
  QDB_ERROR_COLNOTEXISTS = 9,
  QDB_ERROR_CALLBACKEXISTS = 10,
  QDB_ERROR_CALLBACKNOTEXISTS = 11,
  QDB_ERROR_INDEXEXISTS = 12,
  QDB_ERROR_INDEXNOTEXISTS = 13,
  QDB_ERROR_TRIGEXISTS = 14,
  QDB_ERROR_TRIGNOTEXISTS = 15,
  QDB_ERROR_QUERYEXISTS = 16,
  QDB_ERROR_QUERYNOTEXISTS = 17,
  QDB_ERROR_NONUNIQUEVALUE = 18,
  QDB_ERROR_MAXROWSEXCEEDED = 19,
  QDB_ERROR_SEEKBOF = 20,
  QDB_ERROR_SEEKEOF = 21,
  QDB_ERROR_ROWDELETED = 22,
  QDB_ERROR_NOROWRESOLVE = 23,
  QDB_ERROR_TABLEMISMATCH = 24,
  QDB_ERROR_PENDING = 25,
  QDB_ERROR_OUTOFSYNC = 26,
  QDB_ERROR_CLIENTONLYCALL = 27,
  QDB_ERROR_SERVERONLYCALL = 28,
  QDB_ERROR_NETWORK = 29,
  QDB_ERROR_INUSE = 30,
  QDB_ERROR_LOCKED = 31,
  QDB_ERROR_NOTCONNECTED = 32,
  QDB_ERROR_SESSIONEXISTS = 33,
  QDB_ERROR_BADREQUEST = 34,
  QDB_ERROR_NETOUTOFRESENDS = 35,
  QDB_ERROR_IO_FAILED = 36,
  QDB_ERROR_VERSION_MISMATCH = 37,
  QDB_ERROR_RESOPEN = 38,
  QDB_ERROR_RESCLOSE = 39,
  QDB_ERROR_IO_NOMEDIA = 40,
  QDB_ERROR_IO_MEDIAUNFORMATTED = 41,
  QDB_ERROR_IO_MEDIAFULL = 42,
  QDB_ERROR_IO_CRC = 43,
  QDB_ERROR_IO_BADSTREAM = 44,
  QDB_STATE_RUNNING = 45,
  QDB_STATE_CREATED = 46,
  QDB_ERROR_EXCEEDED = 47,
  QDB_ERROR_MAX = 48,
  QDB_ERROR_INVALID = 49,
};

// [SECTION] Column and value types
enum QDbColTypeE : u32 {
  QDB_COLTYPE_STRING = 0,
  QDB_COLTYPE_BINARY = 1,
  QDB_COLTYPE_INT = 2,
  QDB_COLTYPE_UINT = 3,
  QDB_COLTYPE_FLOAT = 4,
  QDB_COLTYPE_COLREF = 5,
  QDB_COLTYPE_TABLECOLREF = 6,
  QDB_COLTYPE_RANGEINT = 7,
  QDB_COLTYPE_RANGEUINT = 8,
  QDB_COLTYPE_RANGEFLOAT = 9,
  QDB_COLTYPE_INTEXPR = 10,
  QDB_COLTYPE_UINTEXPR = 11,
  QDB_COLTYPE_FLOATEXPR = 12,
  QDB_COLTYPE_VARSTRING8 = 13,
  QDB_COLTYPE_VARSTRING16 = 14,
  QDB_COLTYPE_VARSTRING32 = 15,
  QDB_COLTYPE_NULL = 16,
  QDB_COLTYPE_MAX = 17,
  QDB_COLTYPE_INVALID = 18,

  QDB_COLTYPE_FIRST = 0,
  QDB_COLTYPE_FIRST_POINTER = 0,
  QDB_COLTYPE_LAST_POINTER = 1,
  QDB_COLTYPE_LAST_STORAGETYPE = 4,
  QDB_COLTYPE_FIRST_RANGE = 7,
  QDB_COLTYPE_LAST_RANGE = 9,
  QDB_COLTYPE_FIRST_EXPR = 10,
  QDB_COLTYPE_LAST_EXPR = 12,
  QDB_COLTYPE_FIRST_BLOB = 13,
  QDB_COLTYPE_LAST_BLOB = 15,
};

// [SECTION] Expression operators (low 16 bits: number; high bits: family)
enum QDbExprOpE : u32 {
  QDB_OP_NONE = 0,
  QDB_OPRELAT_LT = 0x10001,
  QDB_OPRELAT_LE = 0x10002,
  QDB_OPRELAT_EQ = 0x10003,
  QDB_OPRELAT_GT = 0x10004,
  QDB_OPRELAT_GE = 0x10005,
  QDB_OPRELAT_NE = 0x10006,
  QDB_OPRELAT_IR = 0x10007,
  QDB_OPRELAT_NR = 0x10008,
  QDB_OPLOGIC_AND = 0x20009,
  QDB_OPLOGIC_OR = 0x2000A,
  QDB_OPLOGIC_XOR = 0x2000B,
  QDB_OPLOGIC_NOT = 0x2000C,
  QDB_OPSMATH_ADD = 0x4000D,
  QDB_OPSMATH_SUB = 0x4000E,
  QDB_OPSMATH_DIV = 0x4000F,
  QDB_OPSMATH_MUL = 0x40010,
  QDB_OPSMATH_PCT = 0x40011,
  QDB_OPSMATH_MINOF = 0x40012,
  QDB_OPSMATH_MAXOF = 0x40013,
  QDB_OPBMATH_AND = 0x80014,
  QDB_OPBMATH_OR = 0x80015,
  QDB_OPBMATH_XOR = 0x80016,
  QDB_OPBMATH_NOT = 0x80017,
  QDB_OPFMATH_FDIV = 0x100018,
  QDB_OPFMATH_ROUND = 0x100019,
  QDB_OPFMATH_SQRT = 0x10001A,
  QDB_OPFMATH_MKPCT = 0x10001B,

  QDB_OP_FIRST = 0,
  QDB_OP_LAST = 0x10001B,
  QDB_OP_INVALID = 0x10001C,
  QDB_OPRELAT_MASK = 0x10000,
  QDB_OPLOGIC_MASK = 0x20000,
  QDB_OPSMATH_MASK = 0x40000,
  QDB_OPBMATH_MASK = 0x80000,
  QDB_OPFMATH_MASK = 0x100000,
  QDB_OPRELAT_FIRST = QDB_OPRELAT_LT,
  QDB_OPRELAT_LAST = QDB_OPRELAT_NR,
  QDB_OPLOGIC_FIRST = QDB_OPLOGIC_AND,
  QDB_OPLOGIC_LAST = QDB_OPLOGIC_NOT,
  QDB_OPSMATH_FIRST = QDB_OPSMATH_ADD,
  QDB_OPSMATH_LAST = QDB_OPSMATH_MAXOF,
  QDB_OPBMATH_FIRST = QDB_OPBMATH_AND,
  QDB_OPBMATH_LAST = QDB_OPBMATH_NOT,
  QDB_OPFMATH_FIRST = QDB_OPFMATH_FDIV,
  QDB_OPFMATH_LAST = QDB_OPFMATH_MKPCT,
};

enum QDbLoadTypeE : u32 {
  QDB_LOADTYPE_REPLACE = 0,
  QDB_LOADTYPE_APPEND = 1,
  QDB_LOADTYPE_TABLEAPPEND = 2,
  QDB_LOADTYPE_TABLEREPLACE = 3,
  QDB_LOADTYPE_FIRST = 0,
  QDB_LOADTYPE_LAST = 3,
  QDB_LOADTYPE_INVALID = 4,
};

enum QDbSeekE : u32 {
  QDB_SEEK_CURRENT = 0,
  QDB_SEEK_TOP = 1,
  QDB_SEEK_BOTTOM = 2,
};

enum QDbSortOrderE : u32 {
  QDB_SORTORDER_ASCEND = 0,
  QDB_SORTORDER_DESCEND = 1,
};

enum QDbJoinTypeE : u32 {
  QDB_JOINTYPE_INNER = 0,
  QDB_JOINTYPE_LEFTOUTER = 1,
  QDB_JOINTYPE_INVALID = 2,
};

enum QDbQryTypeE : u32 {
  QDB_QRYTYPE_TABLE = 0,
  QDB_QRYTYPE_INDEX = 1,
  QDB_QRYTYPE_TINDEX = 2,
  QDB_QRYTYPE_QINDEX = 3,
};

// Table flags.
enum : s32 {
  QDB_TBLFLAG_INUSE = 1,
  QDB_TBLFLAG_PERSISTENT = 2,
  QDB_TBLFLAG_MODIFIED = 4,
  QDB_TBLFLAG_TEMPLATE = 8,
  QDB_TBLFLAG_SAVEDEMPTY = 16,
  QDB_TBLFLAG_BLOBPLAIN = 0x20,
  QDB_TBLFLAG_BLOBHUFF = 0x40,
};

// [SECTION] Records shared with callers and the statement layer
struct QDbExprNode_t;

// A value travelling in or out: pointer types by pointer, the rest as 32 bits.
union QDbColData_u {
  const char* stringData;
  void* binaryData;
  s32 intData;
  u32 uintData;
  f32 floatData;
};

struct QDbColDef_t {
  QDbColTypeE eType;
  u32 _offset;  // bit offset in the row; all ones before layout
  u32 ref;      // column id, at least 255
  u32 size;     // width in bits
};
static_assert(sizeof(QDbColDef_t) == 16);

struct QDbColLiteral_t {
  QDbColData_u uData;
  u32 tableRef;
  u32 colRef;
  u32 _colIdx;
};

struct QDbColSort_t {
  u32 tableRef;
  u32 colRef;
  QDbSortOrderE eOrder;
  u32 _colIdx;
};

struct QDbJoinExpr_t {
  u32 tableRef;
  QDbJoinTypeE joinType;
  QDbExprNode_t* exprTree;
};

struct QDbExprValue_t {
  QDbColTypeE type;
  u32 size;
  // Two 32-bit words; pointer values (strings, binaries, sub-trees) occupy
  // the whole 8 bytes.
  union {
    u32 w[2];
    const char* stringData;
    void* binaryData;
    QDbExprNode_t* expression;
    s32 intData;
    u32 uintData;
    f32 floatData;
  } d;
};

struct QDbExprNode_t {
  QDbExprValue_t leftVal;
  QDbExprValue_t rightVal;
  QDbExprOpE operation;
  u16 _bFreePointers;
  u16 _iPad;
};

struct QDbReturn_t {
  u16 rowsAffected;
  u16 localTrans;
  QDbErrorE eError;
  QDbErrorE eErrorSecondary;
};

struct QDbColStats_t {
  u32 count;
  QDbColData_u uMax;
  QDbColData_u uMin;
  QDbColData_u uSum;
};

struct QDbStringCallback_t {
  size_t (*Strlen)(const char*);
  int (*Strncmp)(const char*, const char*, size_t);
  char* (*Strcpy)(char*, const char*);
  char* (*Strncpy)(char*, const char*, size_t);
};

struct QDbInitParms_t {
  u32 uMaxMem;
  u32 uExprNodeCount;
  u32 uExprNodeExpandCount;
  u32 uQueryCount;
  u32 uQueryExpandCount;
  u32 uQrySearchCount;
  u32 uQrySearchExpandCount;
  u32 uIndexCount;
  u32 uIndexExpandCount;
  QDbStringCallback_t* pStringCallback;
};

// An image I/O backend, slots in this order.
struct QDbIOCallback_t {
  QDbErrorE (*fOpen)(void* state, u32 size, void* location, u8 read);
  QDbErrorE (*fClose)(void* state);
  QDbErrorE (*fRead)(void* state, void* buffer, u32 length, u32* done);
  QDbErrorE (*fWrite)(void* state, void* buffer, u32 length, u32* done);
  QDbErrorE (*fSeek)(void* state, int offset);
  u32 (*fPadding)(u32 bytes);
  u32 internalDataSize;
};

// The networked mode's callback; this system has none and passes null.
using QDbNetCallbackT = void (*)(void*);

// String globals; only QDbStrncmp is used by the engine (keys, comparisons).
extern size_t (*QDbStrlen)(const char*);
extern int (*QDbStrncmp)(const char*, const char*, size_t);
extern char* (*QDbStrcpy)(char*, const char*);
extern char* (*QDbStrncpy)(char*, const char*, size_t);

// [SECTION] Lifecycle and databases
void QDbSetDefaultInitParms(QDbInitParms_t* parms);
// Starts the engine: its memory, the four object pools and the string hooks.
QDbErrorE QDbInit(const QDbInitParms_t* parms);
// Destroys every database and frees the engine's pools; a no-op when shut.
void QDbShutdown();
// Replaces the string compare of keys and expressions; null restores strncmp.
void QDbSetStringCmpFunc(int (*cmp)(const char*, const char*, size_t));
QDbErrorE QDbCreate(u32 dbRef, u32 maxMemory);
QDbErrorE QDbDestroy(u32 dbRef);
QDbErrorE QDbLoad(u32 dbRef, void* location, QDbLoadTypeE kind, const QDbIOCallback_t* io);
QDbErrorE QDbTblLoadMulti(u32 dbRef, const u32* tableRefs, void* location, QDbLoadTypeE kind,
                          const QDbIOCallback_t* io);
QDbErrorE QDbSave(u32 dbRef, void* location, const QDbIOCallback_t* io);
// Checksum of table contents independent of row order and string placement.
QDbErrorE QDbInfoGetDataEquivalenceCRC(u32 dbRef, u32* tableRefs, u32 count, u8 flags, u32* crc);

// [SECTION] Default database
QDbErrorE QDbTblDefaultDbPush(u32 dbRef, u32* tableRefs, u32* dbRefs);
// Undoes the last push (its table entries too).
QDbErrorE QDbTblDefaultDbPop();
u32 QDbTblDefaultDbGet();

// [SECTION] Tables
QDbErrorE QDbTblExists(u32 dbRef, u32 tableRef);
QDbErrorE QDbTblDestroy(u32 dbRef, u32 tableRef);
QDbErrorE QDbTblEnum(u32 dbRef, u32* tableRefs, u32* maxItems);
QDbErrorE QDbTblColEnum(u32 dbRef, u32 tableRef, QDbColDef_t* defs, u32* maxItems);
QDbErrorE QDbTblInfoGetMaxRows(u32 dbRef, u32 tableRef, u16* maxRows);
QDbErrorE QDbTblInfoGetPersistent(u32 dbRef, u32 tableRef, u8* persistent);
QDbErrorE QDbTblInfoSetPersistent(u32 dbRef, u32 tableRef, u8 persistent);
QDbErrorE QDbTblGetCount(u32 dbRef, u32 tableRef, const QDbExprNode_t* filter, u16* count);
QDbErrorE QDbInsertRow(u32 dbRef, u32 tableRef, QDbColLiteral_t* values, QDbReturn_t* ret, QDbNetCallbackT net);
QDbErrorE QDbTblRowCopyTrig(u32 srcDb, u32 srcTbl, u32 destDb, u32 destTbl, QDbReturn_t* ret, QDbNetCallbackT net);
QDbErrorE QDbIdxCreate(u32 dbRef, u32 tableRef, u32 indexRef, QDbColSort_t* cols, const QDbExprNode_t* filter,
                       u8 unique);

// [SECTION] Queries
QDbErrorE _QDbQrySelect(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbColSort_t* sort,
                        u32* qryRef, QDbReturn_t* ret);
QDbErrorE QDbQryDestroy(u32 qryRef);
QDbErrorE QDbQryRetrieve(u32 qryRef, QDbSeekE seek, int offset, QDbColLiteral_t* lits);
QDbErrorE QDbQryGetSingleRow(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbColLiteral_t* lits);
QDbErrorE QDbQrySetRow(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbColLiteral_t* lits,
                       QDbReturn_t* ret, QDbNetCallbackT net);
QDbErrorE QDbQryDeleteRow(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbReturn_t* ret);
QDbErrorE QDbQryRowCopyTrig(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbColLiteral_t* sources,
                            u32 destDb, u32 destTbl, QDbReturn_t* ret, QDbNetCallbackT net);
QDbErrorE QDbQryCreateTbl(u32 dbRef, u32 tableRef, u32 qryRef, const QDbTableColRefT* columns, QDbReturn_t* ret);
QDbErrorE QDbQryColStats(u32 dbRef, QDbJoinExpr_t* joins, const QDbExprNode_t* filter, QDbTableColRefT column,
                         QDbColStats_t* stats, QDbReturn_t* ret);

// Writes (tableRef, colRef) of each literal, the terminator included.
void QDbUtilFillTableColRefsForTableColLits(const QDbColLiteral_t* list, QDbTableColRefT* out);
