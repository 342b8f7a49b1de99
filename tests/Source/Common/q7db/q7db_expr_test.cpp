/*
 * Sends single operator nodes through preparation and evaluation and compares the result's type
 * and raw bits, then looks inside prepared trees and finally uses expressions as row filters.
 * Small builders make the operands and nodes by value, but strings and sub-trees are held by
 * pointer, so whatever they point at must outlive the call. Preparation takes such a raw node and
 * produces a separate tree, which has to be released with _QDbExprFree. A null tree is a valid
 * outcome and evaluates as true.
 */
#include <cmath>

#include "q7db_test_util.h"

namespace {

QDbExprValue_t I(s32 v) {
  QDbExprValue_t x{};
  x.type = QDB_COLTYPE_INT;
  x.d.intData = v;
  return x;
}
QDbExprValue_t U(u32 v) {
  QDbExprValue_t x{};
  x.type = QDB_COLTYPE_UINT;
  x.d.uintData = v;
  return x;
}
QDbExprValue_t F(f32 v) {
  QDbExprValue_t x{};
  x.type = QDB_COLTYPE_FLOAT;
  x.d.floatData = v;
  return x;
}
// Holds the caller's pointer without copying the text. Null is allowed and is used below as an
// operand.
QDbExprValue_t S(const char* s) {
  QDbExprValue_t x{};
  x.type = QDB_COLTYPE_STRING;
  x.d.stringData = s;
  return x;
}
// Before preparation the two words hold the table and column references. The tests write ::Col to
// reach this function, since plain Col in their table definitions is a different helper that takes
// a type, a reference and a width.
QDbExprValue_t Col(u32 table, u32 col) {
  QDbExprValue_t x{};
  x.type = QDB_COLTYPE_TABLECOLREF;
  x.d.w[0] = table;
  x.d.w[1] = col;
  return x;
}
QDbExprNode_t Node(QDbExprValue_t l, QDbExprOpE op, QDbExprValue_t r) {
  QDbExprNode_t n{};
  n.leftVal = l;
  n.rightVal = r;
  n.operation = op;
  return n;
}
// Links to the caller's node instead of copying it, so that node must stay alive until preparation
// is done.
QDbExprValue_t Sub(QDbExprNode_t* n) {
  QDbExprValue_t x{};
  x.type = QDB_COLTYPE_UINTEXPR;
  x.d.expression = n;
  return x;
}

// Prepares (no tables) and evaluates one node.
QDbExprValue_t Eval(QDbExprNode_t raw, QDbTable_t** tables = nullptr, u32 n = 0, const u16* rows = nullptr) {
  // Stays null when preparation reduces the expression to always true; the evaluation and the free
  // below must both accept that.
  QDbExprNode_t* p = nullptr;
  EXPECT_EQ(_QDbExprPrepare(&raw, &p, tables, n, 0), QDB_ERROR_NONE);
  QDbExprValue_t out{};
  // The rows array runs parallel to tables, with one row number for each table position.
  _QDbExprTest(p, &out, tables, rows);
  _QDbExprFree(p);
  return out;
}

TEST_F(QDbTest, OperatorTable) {
  const f32 nan = std::nanf("");
  // The expected value is the raw 32-bit word, so float results are written as bit patterns: 3 / 2
  // gives 0x3FC00000, which is 1.5, and 50 percent of 200 gives 0x42C80000, which is 100. For
  // example, the INT percentage multiplies first: 50000 * 50000 is 2500000000, which wraps to
  // -1794967296 before the division by 100.
  struct Case {
    const char* what;
    QDbExprValue_t l;
    QDbExprOpE op;
    QDbExprValue_t r;
    QDbColTypeE type;
    u32 bits;
  } cases[] = {
      {"int min / -1", I(INT32_MIN), QDB_OPSMATH_DIV, I(-1), QDB_COLTYPE_INT, 0x80000000u},
      {"int / 0", I(7), QDB_OPSMATH_DIV, I(0), QDB_COLTYPE_INT, 0},
      {"uint / 0", U(7), QDB_OPSMATH_DIV, U(0), QDB_COLTYPE_UINT, 0},
      {"float / 0", F(7), QDB_OPSMATH_DIV, F(0), QDB_COLTYPE_FLOAT, 0},
      {"float / -0", F(7), QDB_OPSMATH_DIV, F(-0.0f), QDB_COLTYPE_FLOAT, 0},
      {"int -7 / 2", I(-7), QDB_OPSMATH_DIV, I(2), QDB_COLTYPE_INT, u32(-3)},
      {"int fdiv 0", I(3), QDB_OPFMATH_FDIV, I(0), QDB_COLTYPE_FLOAT, 0},
      {"uint fdiv", U(3), QDB_OPFMATH_FDIV, U(2), QDB_COLTYPE_FLOAT, 0x3FC00000u},
      {"float fdiv 0", F(3), QDB_OPFMATH_FDIV, F(0), QDB_COLTYPE_FLOAT, 0},
      {"round 2.5", F(2.5f), QDB_OPFMATH_ROUND, U(0), QDB_COLTYPE_INT, 3},
      {"round -2.5", F(-2.5f), QDB_OPFMATH_ROUND, U(0), QDB_COLTYPE_INT, u32(-2)},
      {"round nan", F(nan), QDB_OPFMATH_ROUND, U(0), QDB_COLTYPE_INT, 0x80000000u},
      {"pct int wraps", I(50000), QDB_OPSMATH_PCT, I(50000), QDB_COLTYPE_INT, u32(s32(2500000000u) / 100)},
      {"pct uint wraps", U(0x10000), QDB_OPSMATH_PCT, U(0x10001), QDB_COLTYPE_UINT, 0x10000u / 100},
      {"pct float", F(200), QDB_OPSMATH_PCT, F(50), QDB_COLTYPE_FLOAT, 0x42C80000u},
      {"mkpct", I(1), QDB_OPFMATH_MKPCT, I(4), QDB_COLTYPE_UINT, 25},
      {"mkpct / 0", U(1), QDB_OPFMATH_MKPCT, U(0), QDB_COLTYPE_UINT, 0},
      {"mkpct huge", F(3e7f), QDB_OPFMATH_MKPCT, F(1), QDB_COLTYPE_UINT, 0xB2D05E00u},
      {"float +0 == -0", F(0.0f), QDB_OPRELAT_EQ, F(-0.0f), QDB_COLTYPE_UINT, 0},
      {"float nan == nan", F(nan), QDB_OPRELAT_EQ, F(nan), QDB_COLTYPE_UINT, 1},
      {"float +0 < -0", F(0.0f), QDB_OPRELAT_LT, F(-0.0f), QDB_COLTYPE_UINT, 0},
      {"-0 is true", F(-0.0f), QDB_OPLOGIC_NOT, U(0), QDB_COLTYPE_UINT, 0},
      {"string lt", S("abc"), QDB_OPRELAT_LT, S("abd"), QDB_COLTYPE_UINT, 1},
      {"not empty string", S(""), QDB_OPLOGIC_NOT, U(0), QDB_COLTYPE_UINT, 1},
      {"not null string", S(nullptr), QDB_OPLOGIC_NOT, U(0), QDB_COLTYPE_UINT, 1},
      {"int add wraps", I(INT32_MAX), QDB_OPSMATH_ADD, I(1), QDB_COLTYPE_INT, 0x80000000u},
      {"uint sub wraps", U(0), QDB_OPSMATH_SUB, U(2), QDB_COLTYPE_UINT, 0xFFFFFFFEu},
      {"int min", I(-4), QDB_OPSMATH_MINOF, I(3), QDB_COLTYPE_INT, u32(-4)},
      {"uint max", U(0xFFFFFFFFu), QDB_OPSMATH_MAXOF, U(3), QDB_COLTYPE_UINT, 0xFFFFFFFFu},
      {"bit and int", I(-1), QDB_OPBMATH_AND, I(0xF0), QDB_COLTYPE_UINT, 0xF0},
      {"bit not", U(0), QDB_OPBMATH_NOT, U(0), QDB_COLTYPE_UINT, 0xFFFFFFFFu},
      {"int lt signed", I(-1), QDB_OPRELAT_LT, I(0), QDB_COLTYPE_UINT, 1},
      {"uint lt unsigned", U(0xFFFFFFFFu), QDB_OPRELAT_LT, U(0), QDB_COLTYPE_UINT, 0},
      {"xor", U(3), QDB_OPLOGIC_XOR, U(0), QDB_COLTYPE_UINT, 1},
      {"sqrt", F(16), QDB_OPFMATH_SQRT, U(0), QDB_COLTYPE_FLOAT, 0x40800000u},
  };
  // The table pins down results that differ from plain C++. Division by zero gives 0 for each
  // number type. Rounding sends halves upwards, so 2.5 becomes 3 and -2.5 becomes -2. Float
  // equality follows the bits: +0 and -0 differ, while a NaN equals itself.
  for (const Case& c : cases) {
    QDbExprValue_t v = Eval(Node(c.l, c.op, c.r));
    // The type is checked as well, because it can differ from that of the operands: comparing two
    // floats yields a UINT.
    EXPECT_EQ(v.type, c.type) << c.what;
    EXPECT_EQ(v.d.w[0], c.bits) << c.what;
  }
  // Ranges: two 32-bit bounds.
  QDbExprValue_t range{};
  range.type = QDB_COLTYPE_RANGEINT;
  // The lower bound belongs to the range, since -5 is expected to be inside -5 to 1.
  range.d.w[0] = u32(-5);
  range.d.w[1] = 1;
  EXPECT_EQ(Eval(Node(I(-5), QDB_OPRELAT_IR, range)).d.w[0], 1u);
  EXPECT_EQ(Eval(Node(I(2), QDB_OPRELAT_IR, range)).d.w[0], 0u);
  EXPECT_EQ(Eval(Node(I(2), QDB_OPRELAT_NR, range)).d.w[0], 1u);
  range.type = QDB_COLTYPE_RANGEFLOAT;
  // The bounds of a float range are plain integers here, not float bit patterns: 2.5 must fall
  // between 1 and 3.
  range.d.w[0] = 1;
  range.d.w[1] = 3;
  EXPECT_EQ(Eval(Node(F(2.5f), QDB_OPRELAT_IR, range)).d.w[0], 1u);
}

TEST_F(QDbTest, OperatorsWithoutAnEntryNeverFault) {
  QDbExprValue_t values[] = {S("ab"), S(nullptr), I(-3), U(3), F(1.5f)};
  QDbExprValue_t bin{};
  // The operand claims 4 bytes but has a null pointer, so an operator that tried to read the data
  // would crash.
  bin.type = QDB_COLTYPE_BINARY;
  bin.size = 4;
  bin.d.binaryData = nullptr;
  for (u32 op = 0; op < 28; ++op) {
    // An operator value is a family bit joined with a running number: 1 to 8 use 0x10000, 9 to 12
    // use 0x20000, 13 to 19 use 0x40000, 20 to 23 use 0x80000, and the rest use 0x100000. Number
    // 14, for instance, becomes 0x4000E.
    u32 family = op == 0 ? 0 : op <= 8 ? 0x10000 : op <= 12 ? 0x20000 : op <= 19 ? 0x40000 : op <= 23 ? 0x80000 : 0x100000;
    for (auto& l : values)
      for (auto& r : values) {
        // The results are ignored. It is enough that preparation succeeds and evaluation returns
        // for each of the 25 operand pairs, including those that mix strings with numbers.
        QDbExprNode_t n = Node(l, QDbExprOpE(family | op), r);
        Eval(n);
      }
    Eval(Node(bin, QDbExprOpE(family | op), bin));
  }
  // An unknown operator number and a strings-area column type read as false.
  QDbExprNode_t odd = Node(I(1), QDbExprOpE(0x4001F), I(2));
  QDbExprValue_t out{};
  _QDbExprTest(&odd, &out, nullptr, nullptr);
  EXPECT_EQ(out.d.w[0], 0u);
}

TEST_F(QDbTest, StringComparesRunOverTheShorterLength) {
  const u32 T = Ref4("EXST");
  QDbTable_t* t = MakeTable(T, {Col(QDB_COLTYPE_STRING, 300, 64), Col(QDB_COLTYPE_INT, 301, 8)}, 2);
  QDbColLiteral_t l[2] = {};
  // Eight characters of 8 bits fill the 64-bit column exactly, which leaves no room for a
  // terminator in the row.
  l[0].uData.stringData = "abcdefgh";
  l[0].colRef = 300;
  l[1].colRef = QDB_REF_END;
  ASSERT_EQ(QDbInsertRow(kDb, T, l, nullptr, nullptr), QDB_ERROR_NONE);
  QDbTable_t* tables[1] = {t};
  u16 rows[1] = {0};
  // Only the 8 characters the column can hold are compared, so the longer constant counts as
  // equal. The next check differs in the eighth character and must fail.
  EXPECT_EQ(Eval(Node(::Col(T, 300), QDB_OPRELAT_EQ, S("abcdefghij")), tables, 1, rows).d.w[0], 1u);
  EXPECT_EQ(Eval(Node(::Col(T, 300), QDB_OPRELAT_EQ, S("abcdefgX")), tables, 1, rows).d.w[0], 0u);
  // A missing row reads as 0 for numbers.
  u16 none[1] = {0xFFFF};
  QDbExprValue_t v = Eval(Node(::Col(T, 301), QDB_OP_NONE, U(0)), tables, 1, none);
  EXPECT_EQ(v.d.w[0], 0u);
  EXPECT_EQ(Eval(Node(::Col(T, 300), QDB_OPRELAT_EQ, S("x")), tables, 1, none).d.w[0], 0u);
}

TEST_F(QDbTest, PreparationSwapsFoldsAndSimplifies) {
  const u32 T = Ref4("PREP");
  QDbTable_t* t = MakeTable(T, {Col(QDB_COLTYPE_INT, 300, 16), Col(QDB_COLTYPE_UINT, 301, 16)}, 2);
  QDbTable_t* tables[1] = {t};
  // The same pointer receives one prepared tree after another, so a returned tree must be freed
  // before the next call overwrites it.
  QDbExprNode_t* p = nullptr;

  // 5 LT column becomes column GT 5.
  QDbExprNode_t lt = Node(I(5), QDB_OPRELAT_LT, ::Col(T, 300));
  ASSERT_EQ(_QDbExprPrepare(&lt, &p, tables, 1, 0), QDB_ERROR_NONE);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->operation, QDB_OPRELAT_GT);
  EXPECT_EQ(p->leftVal.type, QDB_COLTYPE_TABLECOLREF);
  // Preparation has replaced the references with positions: the table is entry 0 of tables, and
  // column 300 is index 0 in that table.
  EXPECT_EQ(p->leftVal.d.w[0], 0u);
  EXPECT_EQ(p->leftVal.d.w[1], 0u);
  EXPECT_EQ(p->rightVal.d.intData, 5);
  _QDbExprFree(p);

  // sub-tree AND 1 is the prepared sub-tree itself.
  QDbExprNode_t inner = Node(::Col(T, 300), QDB_OPRELAT_EQ, I(7));
  QDbExprNode_t andOne = Node(Sub(&inner), QDB_OPLOGIC_AND, U(1));
  ASSERT_EQ(_QDbExprPrepare(&andOne, &p, tables, 1, 0), QDB_ERROR_NONE);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->operation, QDB_OPRELAT_EQ);
  EXPECT_EQ(p->rightVal.d.intData, 7);
  _QDbExprFree(p);

  // 1 OR sub-tree is null, and null is true.
  QDbExprNode_t orOne = Node(U(1), QDB_OPLOGIC_OR, Sub(&inner));
  ASSERT_EQ(_QDbExprPrepare(&orOne, &p, tables, 1, 0), QDB_ERROR_NONE);
  EXPECT_EQ(p, nullptr);
  QDbExprValue_t out{};
  _QDbExprTest(nullptr, &out, tables, nullptr);
  EXPECT_EQ(out.d.w[0], 1u);

  // UINT column GE INT 0 is always true.
  QDbExprNode_t ge0 = Node(::Col(T, 301), QDB_OPRELAT_GE, I(0));
  ASSERT_EQ(_QDbExprPrepare(&ge0, &p, tables, 1, 0), QDB_ERROR_NONE);
  EXPECT_EQ(p, nullptr);

  // An INT constant against a UINT column becomes UINT: -1 compares as the
  // largest value.
  QDbExprNode_t ltm1 = Node(::Col(T, 301), QDB_OPRELAT_LT, I(-1));
  ASSERT_EQ(_QDbExprPrepare(&ltm1, &p, tables, 1, 0), QDB_ERROR_NONE);
  ASSERT_TRUE(p);
  // The constant takes the column's type, not the other way round. As a UINT, -1 becomes
  // 0xFFFFFFFF.
  EXPECT_EQ(p->rightVal.type, QDB_COLTYPE_UINT);
  _QDbExprFree(p);

  // Unknown column: 9; unknown table: 7 after the node is complete.
  QDbExprNode_t badCol = Node(::Col(T, 999), QDB_OPRELAT_EQ, I(1));
  EXPECT_EQ(_QDbExprPrepare(&badCol, &p, tables, 1, 0), QDB_ERROR_COLNOTEXISTS);
  QDbExprNode_t badTbl = Node(::Col(Ref4("NONE"), 300), QDB_OPRELAT_EQ, I(2));
  EXPECT_EQ(_QDbExprPrepare(&badTbl, &p, tables, 1, 0), QDB_ERROR_TABLENOTEXISTS);
  // The call returned an error, yet the caller owns the node and has to free it.
  _QDbExprFree(p);

  // Image filters are single nodes.
  EXPECT_EQ(_QDbExprPrepare(&andOne, &p, tables, 1, 1), QDB_ERROR_BADARGUMENT);

  // Copy is deep; the column search sees through sub-trees.
  QDbExprNode_t cmp = Node(::Col(T, 300), QDB_OPRELAT_EQ, S("text"));
  QDbExprNode_t both = Node(Sub(&cmp), QDB_OPLOGIC_OR, Sub(&inner));
  ASSERT_EQ(_QDbExprPrepare(&both, &p, tables, 1, 0), QDB_ERROR_NONE);
  QDbExprNode_t* c = nullptr;
  ASSERT_EQ(_QDbExprCopy(p, &c), QDB_ERROR_NONE);
  // Both the node and its string must have new addresses. The two trees are freed one after the
  // other below, and a shared part would be freed twice.
  ASSERT_NE(c->leftVal.d.expression, p->leftVal.d.expression);
  EXPECT_STREQ(c->leftVal.d.expression->rightVal.d.stringData, "text");
  EXPECT_NE(c->leftVal.d.expression->rightVal.d.stringData, p->leftVal.d.expression->rightVal.d.stringData);
  EXPECT_EQ(_QDbExprFindTableCol(c, 0), 1);  // position 0, column index 0
  // Index 1 is column 301, which neither sub-tree mentions.
  EXPECT_EQ(_QDbExprFindTableCol(c, 1), 0);
  _QDbExprFree(c);
  _QDbExprFree(p);
}

TEST_F(QDbTest, ExpressionResultsDriveFilteredCounts) {
  const u32 T = Ref4("CNT_");
  MakeTable(T, {Col(QDB_COLTYPE_INT, 300, 16)}, 8);
  for (s32 v : {1, 12, 30, -4, 11}) ASSERT_EQ(Insert(T, {{300, u32(v)}}), QDB_ERROR_NONE);
  // The filter is handed over raw, with references in it; the calls below do the preparation
  // themselves.
  QDbExprNode_t gt10 = Node(::Col(T, 300), QDB_OPRELAT_GT, I(10));
  u16 n = 0;
  EXPECT_EQ(QDbTblGetCount(kDb, T, &gt10, &n), QDB_ERROR_NONE);
  // The values above 10 are 12, 30 and 11; -4 must not count, which needs a signed compare.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(QDbTblGetCount(kDb, T, nullptr, &n), QDB_ERROR_NONE);
  EXPECT_EQ(n, 5);
  QDbJoinExpr_t joins[2] = {{T, QDB_JOINTYPE_INVALID, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INVALID, nullptr}};
  QDbExprNode_t none = Node(::Col(T, 300), QDB_OPRELAT_GT, I(100));
  QDbReturn_t ret{};
  // A delete that matches nothing is a success with 0 rows affected, whereas fetching a single row
  // with the same filter reports NOROWRESOLVE.
  EXPECT_EQ(QDbQryDeleteRow(kDb, joins, &none, &ret), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 0);
  QDbColLiteral_t lit[2] = {};
  lit[0].colRef = 300;
  lit[1].colRef = QDB_REF_END;
  EXPECT_EQ(QDbQryGetSingleRow(kDb, joins, &gt10, lit), QDB_ERROR_NONE);
  // Three rows qualify, and the one returned is the first in insertion order, not the smallest.
  EXPECT_EQ(lit[0].uData.intData, 12);
  EXPECT_EQ(QDbQryGetSingleRow(kDb, joins, &none, lit), QDB_ERROR_NOROWRESOLVE);
}

}  // namespace
