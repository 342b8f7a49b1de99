// Query engine internals shared by its reading side (q7db_query.cpp) and its
// writing side (q7db_change.cpp). The engine's own hooks are declared in
// q7db_local.h.
#pragma once
#include "Source/Common/q7db/q7db_local.h"

// Trigger kind passed to a table's trigger callbacks by an update.
inline constexpr u32 QDB_TBLTRIG_INSERT = 0;
inline constexpr u32 QDB_TBLTRIG_UPDATE = 1;
inline constexpr u32 QDB_TBLTRIG_DELETE = 2;

struct QDbTblColBits_t {
  u32 colBits[8];
};

// True when a prepared condition holds on the search's current rows (null holds).
bool _QDbQryTest(QDbQrySearch_t* s, const QDbExprNode_t* e);
QDbErrorE _QDbQryPrepComplexFilter(QDbQrySearch_t* s, const QDbExprNode_t* filter);
// k's column operands name search tables; the index filter i names its own
// table as 0, which stands at search position tbl.
u32 _QDbQryCompareIndexExpr(const QDbExprNode_t* k, const QDbExprNode_t* i, u32 tbl);
u8 _QDbQryCompareIndexCol(const QDbIndex_t* ix, const QDbExprValue_t& v, u32 tblNum);
u32 _QDbQryScoreIndex(QDbIndex_t* ix, const QDbExprNode_t* k, const QDbColSort_t* sort, QDbExprNode_t** seek);
u32 _QDbQryScoreIndexComplex(QDbIndex_t* ix, u32 tbl, s32 col, const QDbExprNode_t* x, const QDbExprNode_t* e);
QDbExprNode_t* _QDbQryFindJoinColumn(QDbExprNode_t* e, u32 tbl, s32* col, u32* parent);
QDbErrorE _QDbQryCreateTIdx(QDbQrySearch_t* s, const QDbColSort_t* sort, QDbIndex_t* via, QDbExprNode_t* viaSeek);
QDbErrorE _QDbQryCreateQIdx(QDbQrySearch_t* s, const QDbColSort_t* sort, QDbQryIdx_t** out);
QDbErrorE _QDbQryCreateQIdxKey(QDbQryIdx_t* q, QDbIndexNode_t** out);
// Walks the query index's search and inserts a node per match.
QDbErrorE _QDbQryFillQIdx(QDbQryIdx_t* q, u32* count);
// The row-number record of a query-index node: one row per search table.
u16* _QDbQryNodeRows(const QDbIndexNode_t* n);
// Search table number for a literal's table reference; -1 when none.
s32 _QDbQryFindSearchTable(const QDbQrySearch_t* s, u32 tableRef);
void _QDbQryReadLiteral(const QDbTable_t* t, u16 row, u32 colIdx, QDbColLiteral_t* l);
u32 _QDbQryCount(const QDbQuery_t* q);
QDbErrorE _QDbQryGetCount(QDbQuery_t* q, u16* count);
QDbErrorE _QDbQryFillFromColLits(QDbQrySearch_t* s, QDbColLiteral_t* lits, QDbTblColBits_t* bits, u32 dbRef, u8* changed);
QDbErrorE _QDbQrySetInUse(QDbQrySearch_t* s);
void _QDbQryClearInUse(QDbQrySearch_t* s);
void _QDbQryUpdateQIdxsFromLits(QDbQrySearch_t* s, QDbColLiteral_t* lits, const QDbTblColBits_t* bits);
