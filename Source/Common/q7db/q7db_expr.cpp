// Expressions: the operator functions and their grid, evaluation against the
// current rows of a search, preparation (resolve, swap, fold), copy and free.
//
// [SECTION] Conversions   [SECTION] Operator functions   [SECTION] Grid
// [SECTION] Evaluation    [SECTION] Preparation          [SECTION] Copy and free
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_local.h"

namespace {
using V = QDbExprValue_t;

// [SECTION] Conversions
// Float to signed as the console's truncating convert: saturates, NaN gives
// the most negative value.
s32 F2S(f32 x) {
  if (std::isnan(x)) return s32(0x80000000u);
  if (x >= 2147483648.0f) return 0x7FFFFFFF;
  if (x <= -2147483648.0f) return s32(0x80000000u);
  return s32(x);
}
// Splits the range at 2^31, because F2S saturates there. 3000000000.0f becomes 852516352 after the
// subtraction, and OR-ing the top bit back restores 3000000000. Inputs of 2^32 and above end at
// 0xFFFFFFFF. Negative inputs keep their signed bit pattern, so -1.0f gives 0xFFFFFFFF.
u32 F2U(f32 x) {
  if (x >= 2147483648.0f) return u32(F2S(x - 2147483648.0f)) | 0x80000000u;
  return u32(F2S(x));
}

// The three setters write type and value but leave size alone, so a result's size means nothing
// after an operator that uses them. Their argument is computed before the call, so the operands
// have been read by the time the result is written.
void SetU(V* r, u32 v) {
  r->type = QDB_COLTYPE_UINT;
  r->d.w[0] = v;
}
void SetI(V* r, s32 v) {
  r->type = QDB_COLTYPE_INT;
  r->d.w[0] = u32(v);
}
void SetF(V* r, f32 v) {
  r->type = QDB_COLTYPE_FLOAT;
  r->d.floatData = v;
}
s32 I(const V* v) { return s32(v->d.w[0]); }
u32 U(const V* v) { return v->d.w[0]; }
f32 F(const V* v) { return v->d.floatData; }

// [SECTION] Operator functions
void _QDbOpNone(const V* l, const V*, V* r) { *r = *l; }
// Operator and type pairs without an entry yield false.
void _QDbOpNoEntry(const V*, const V*, V* r) { SetU(r, 0); }

// Orders two strings over at most l->size characters. A null pointer counts as the empty string,
// and so does a right operand that is not string or binary, whose words must not be followed as a
// pointer. A size of 0xFFFFFFFF means no limit, so the terminator ends the compare.
int StrCmp(const V* l, const V* rv) {
  const char* a = l->d.stringData ? l->d.stringData : "";
  const char* b = rv->d.stringData ? rv->d.stringData : "";
  if (rv->type != QDB_COLTYPE_STRING && rv->type != QDB_COLTYPE_BINARY) b = "";
  return QDbStrncmp(a, b, l->size);
}
// Orders raw bytes as unsigned values over exactly l->size bytes, with no stop at a zero byte. The
// length comes from the left operand alone, so _QDbExprTest must cut it to the shorter side
// beforehand.
int ByteCmp(const V* l, const V* rv) {
  const u8* a = static_cast<const u8*>(l->d.binaryData);
  const u8* b = static_cast<const u8*>(rv->d.binaryData);
  if (rv->type != QDB_COLTYPE_STRING && rv->type != QDB_COLTYPE_BINARY) b = nullptr;
  // A missing buffer sorts before a present one and two missing ones are equal. This also keeps
  // the loop from running on a null pointer when a row is absent.
  if (!a || !b) return a ? 1 : b ? -1 : 0;
  for (u32 i = 0; i < l->size; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// Expands to one string and one binary function per relation. TEST reads the local c, the
// three-way result, so each relation is just a comparison of c with zero.
#define QDB_RELAT(NAME, TEST)                                                                    \
  void _QDbOpRelat##NAME##_STRING(const V* l, const V* r, V* o) { int c = StrCmp(l, r); SetU(o, (TEST)); } \
  void _QDbOpRelat##NAME##_BINARY(const V* l, const V* r, V* o) { int c = ByteCmp(l, r); SetU(o, (TEST)); }
QDB_RELAT(LT, c < 0)
QDB_RELAT(LE, c <= 0)
QDB_RELAT(EQ, c == 0)
QDB_RELAT(GT, c > 0)
QDB_RELAT(GE, c >= 0)
QDB_RELAT(NE, c != 0)
#undef QDB_RELAT

void _QDbOpRelatLT_INT(const V* l, const V* r, V* o) { SetU(o, I(l) < I(r)); }
void _QDbOpRelatLE_INT(const V* l, const V* r, V* o) { SetU(o, I(l) <= I(r)); }
void _QDbOpRelatGT_INT(const V* l, const V* r, V* o) { SetU(o, I(l) > I(r)); }
void _QDbOpRelatGE_INT(const V* l, const V* r, V* o) { SetU(o, I(l) >= I(r)); }
void _QDbOpRelatLT_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) < U(r)); }
void _QDbOpRelatLE_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) <= U(r)); }
void _QDbOpRelatGT_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) > U(r)); }
void _QDbOpRelatGE_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) >= U(r)); }
void _QDbOpRelatLT_FLOAT(const V* l, const V* r, V* o) { SetU(o, F(l) < F(r)); }
void _QDbOpRelatLE_FLOAT(const V* l, const V* r, V* o) { SetU(o, F(l) <= F(r)); }
void _QDbOpRelatGT_FLOAT(const V* l, const V* r, V* o) { SetU(o, F(l) > F(r)); }
void _QDbOpRelatGE_FLOAT(const V* l, const V* r, V* o) { SetU(o, F(l) >= F(r)); }
// Bit patterns: +0 and -0 differ, identical NaNs are equal.
void _QDbOpRelatEQ_INT(const V* l, const V* r, V* o) { SetU(o, U(l) == U(r)); }
void _QDbOpRelatNE_INT(const V* l, const V* r, V* o) { SetU(o, U(l) != U(r)); }

// The right operand carries the low bound in w[0] and the high bound in w[1], both inclusive: with
// bounds 3 and 7, the values 3 and 7 are inside. For integers NR is the exact opposite of IR.
void _QDbOpRelatIR_INT(const V* l, const V* r, V* o) { SetU(o, s32(r->d.w[0]) <= I(l) && I(l) <= s32(r->d.w[1])); }
void _QDbOpRelatNR_INT(const V* l, const V* r, V* o) { SetU(o, I(l) < s32(r->d.w[0]) || I(l) > s32(r->d.w[1])); }
void _QDbOpRelatIR_UINT(const V* l, const V* r, V* o) { SetU(o, r->d.w[0] <= U(l) && U(l) <= r->d.w[1]); }
void _QDbOpRelatNR_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) < r->d.w[0] || U(l) > r->d.w[1]); }
// The bounds are integer words even for a float column and are converted by value, so a word of 10
// means 10.0. A NaN on the left fails both IR and NR, since every ordered comparison with it is
// false.
void _QDbOpRelatIR_FLOAT(const V* l, const V* r, V* o) {
  SetU(o, f32(r->d.w[0]) <= F(l) && F(l) <= f32(r->d.w[1]));
}
void _QDbOpRelatNR_FLOAT(const V* l, const V* r, V* o) { SetU(o, F(l) < f32(r->d.w[0]) || F(l) > f32(r->d.w[1])); }

// Text and bytes are true when the pointer is set and the first byte is nonzero, so "" is false
// and "0" is true. Numbers are tested by bit pattern, which makes a float -0.0 true.
bool Truth(const V* v) {
  if (v->type == QDB_COLTYPE_STRING || v->type == QDB_COLTYPE_BINARY)
    return v->d.stringData && v->d.stringData[0] != 0;
  return v->d.w[0] != 0;
}
void _QDbOpLogicAND_STRING(const V* l, const V* r, V* o) { SetU(o, Truth(l) && Truth(r)); }
void _QDbOpLogicOR_STRING(const V* l, const V* r, V* o) { SetU(o, Truth(l) || Truth(r)); }
void _QDbOpLogicXOR_STRING(const V* l, const V* r, V* o) { SetU(o, Truth(l) != Truth(r)); }
void _QDbOpLogicNOT_STRING(const V* l, const V*, V* o) { SetU(o, !Truth(l)); }
void _QDbOpLogicAND_INT(const V* l, const V* r, V* o) { SetU(o, Truth(l) && Truth(r)); }
void _QDbOpLogicOR_INT(const V* l, const V* r, V* o) { SetU(o, Truth(l) || Truth(r)); }
void _QDbOpLogicXOR_INT(const V* l, const V* r, V* o) { SetU(o, Truth(l) != Truth(r)); }
void _QDbOpLogicNOT_INT(const V* l, const V*, V* o) { SetU(o, !Truth(l)); }

// Signed add, subtract and multiply run on the unsigned words, where overflow wraps by definition;
// signed overflow would be undefined behaviour. 0x7FFFFFFF + 1 therefore gives the most negative
// value.
void _QDbOpSMathADD_INT(const V* l, const V* r, V* o) { SetI(o, s32(U(l) + U(r))); }
void _QDbOpSMathSUB_INT(const V* l, const V* r, V* o) { SetI(o, s32(U(l) - U(r))); }
void _QDbOpSMathMUL_INT(const V* l, const V* r, V* o) { SetI(o, s32(U(l) * U(r))); }
void _QDbOpSMathDIV_INT(const V* l, const V* r, V* o) {
  // Dividing by zero yields 0 instead of trapping. Division by -1 is done as an unsigned negation,
  // because the most negative value divided by -1 does not fit in s32; here it wraps back to
  // itself.
  if (I(r) == 0) SetI(o, 0);
  else if (I(r) == -1) SetI(o, s32(0u - U(l)));
  else SetI(o, I(l) / I(r));
}
// Takes r percent of l: 200 and 15 give 3000 / 100 = 30. The product is reduced to 32 bits before
// the division, and the division truncates toward zero.
void _QDbOpSMathPCT_INT(const V* l, const V* r, V* o) { SetI(o, s32(U(l) * U(r)) / 100); }
void _QDbOpSMathMINOF_INT(const V* l, const V* r, V* o) { SetI(o, I(r) < I(l) ? I(r) : I(l)); }
void _QDbOpSMathMAXOF_INT(const V* l, const V* r, V* o) { SetI(o, I(r) > I(l) ? I(r) : I(l)); }
void _QDbOpSMathADD_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) + U(r)); }
void _QDbOpSMathSUB_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) - U(r)); }
void _QDbOpSMathMUL_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) * U(r)); }
void _QDbOpSMathDIV_UINT(const V* l, const V* r, V* o) { SetU(o, U(r) == 0 ? 0 : U(l) / U(r)); }
void _QDbOpSMathPCT_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) * U(r) / 100u); }
void _QDbOpSMathMINOF_UINT(const V* l, const V* r, V* o) { SetU(o, U(r) < U(l) ? U(r) : U(l)); }
void _QDbOpSMathMAXOF_UINT(const V* l, const V* r, V* o) { SetU(o, U(r) > U(l) ? U(r) : U(l)); }
void _QDbOpSMathADD_FLOAT(const V* l, const V* r, V* o) { SetF(o, F(l) + F(r)); }
void _QDbOpSMathSUB_FLOAT(const V* l, const V* r, V* o) { SetF(o, F(l) - F(r)); }
void _QDbOpSMathMUL_FLOAT(const V* l, const V* r, V* o) { SetF(o, F(l) * F(r)); }
void _QDbOpSMathDIV_FLOAT(const V* l, const V* r, V* o) { SetF(o, F(r) == 0.0f ? 0.0f : F(l) / F(r)); }
void _QDbOpSMathPCT_FLOAT(const V* l, const V* r, V* o) { SetF(o, F(l) * F(r) * 0.01f); }
// If either operand is NaN the comparison fails and the left operand is returned. MAXOF behaves
// the same way, so swapping the operands can change the result.
void _QDbOpSMathMINOF_FLOAT(const V* l, const V* r, V* o) { SetF(o, F(r) <= F(l) ? F(r) : F(l)); }
void _QDbOpSMathMAXOF_FLOAT(const V* l, const V* r, V* o) { SetF(o, F(r) >= F(l) ? F(r) : F(l)); }

void _QDbOpBMathAND_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) & U(r)); }
void _QDbOpBMathOR_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) | U(r)); }
void _QDbOpBMathXOR_UINT(const V* l, const V* r, V* o) { SetU(o, U(l) ^ U(r)); }
void _QDbOpBMathNOT_UINT(const V* l, const V*, V* o) { SetU(o, ~U(l)); }

// Both sides become floats before the division, so 1 and 2 give 0.5 where the integer DIV gives 0.
// A zero divisor yields 0.0f.
void _QDbOpFMathFDIV_INT(const V* l, const V* r, V* o) { SetF(o, I(r) == 0 ? 0.0f : f32(I(l)) / f32(I(r))); }
void _QDbOpFMathFDIV_UINT(const V* l, const V* r, V* o) { SetF(o, U(r) == 0 ? 0.0f : f32(U(l)) / f32(U(r))); }
void _QDbOpFMathROUND_FLOAT(const V* l, const V*, V* o) { SetI(o, F2S(F(l) + 0.5f)); }
void _QDbOpFMathSQRT_FLOAT(const V* l, const V*, V* o) { SetF(o, std::sqrt(F(l))); }
// Expresses l as a percentage of r, truncated to an unsigned integer: 1 of 3 gives 33. A zero r
// yields 0. A negative ratio keeps its signed bits through F2U, so it reads as a large unsigned
// number.
void _QDbOpFMathMKPCT_INT(const V* l, const V* r, V* o) {
  SetU(o, I(r) == 0 ? 0u : F2U(f32(I(l)) * 100.0f / f32(I(r))));
}
void _QDbOpFMathMKPCT_UINT(const V* l, const V* r, V* o) {
  SetU(o, U(r) == 0 ? 0u : F2U(f32(U(l)) * 100.0f / f32(U(r))));
}
void _QDbOpFMathMKPCT_FLOAT(const V* l, const V* r, V* o) {
  SetU(o, F(r) == 0.0f ? 0u : F2U(F(l) * 100.0f / F(r)));
}
}  // namespace

// [SECTION] Grid: row = operator number, column = left type.
#define NOE _QDbOpNoEntry
// The order of rows and columns must match the operator numbers and the type values, since
// _QDbExprTest indexes straight into the table, and the row count must match its check against 28.
// Only the left type picks the function, so the right operand's words are read as that type with
// no conversion: an INT column against a FLOAT constant compares with the float's bits.
const QDbOpFuncT _qDbExprGrid[28][5] = {
    {_QDbOpNone, _QDbOpNone, _QDbOpNone, _QDbOpNone, _QDbOpNone},
    {_QDbOpRelatLT_STRING, _QDbOpRelatLT_BINARY, _QDbOpRelatLT_INT, _QDbOpRelatLT_UINT, _QDbOpRelatLT_FLOAT},
    {_QDbOpRelatLE_STRING, _QDbOpRelatLE_BINARY, _QDbOpRelatLE_INT, _QDbOpRelatLE_UINT, _QDbOpRelatLE_FLOAT},
    {_QDbOpRelatEQ_STRING, _QDbOpRelatEQ_BINARY, _QDbOpRelatEQ_INT, _QDbOpRelatEQ_INT, _QDbOpRelatEQ_INT},
    {_QDbOpRelatGT_STRING, _QDbOpRelatGT_BINARY, _QDbOpRelatGT_INT, _QDbOpRelatGT_UINT, _QDbOpRelatGT_FLOAT},
    {_QDbOpRelatGE_STRING, _QDbOpRelatGE_BINARY, _QDbOpRelatGE_INT, _QDbOpRelatGE_UINT, _QDbOpRelatGE_FLOAT},
    {_QDbOpRelatNE_STRING, _QDbOpRelatNE_BINARY, _QDbOpRelatNE_INT, _QDbOpRelatNE_INT, _QDbOpRelatNE_INT},
    {NOE, NOE, _QDbOpRelatIR_INT, _QDbOpRelatIR_UINT, _QDbOpRelatIR_FLOAT},
    {NOE, NOE, _QDbOpRelatNR_INT, _QDbOpRelatNR_UINT, _QDbOpRelatNR_FLOAT},
    {_QDbOpLogicAND_STRING, NOE, _QDbOpLogicAND_INT, _QDbOpLogicAND_INT, _QDbOpLogicAND_INT},
    {_QDbOpLogicOR_STRING, NOE, _QDbOpLogicOR_INT, _QDbOpLogicOR_INT, _QDbOpLogicOR_INT},
    {_QDbOpLogicXOR_STRING, NOE, _QDbOpLogicXOR_INT, _QDbOpLogicXOR_INT, _QDbOpLogicXOR_INT},
    {_QDbOpLogicNOT_STRING, NOE, _QDbOpLogicNOT_INT, _QDbOpLogicNOT_INT, _QDbOpLogicNOT_INT},
    {NOE, NOE, _QDbOpSMathADD_INT, _QDbOpSMathADD_UINT, _QDbOpSMathADD_FLOAT},
    {NOE, NOE, _QDbOpSMathSUB_INT, _QDbOpSMathSUB_UINT, _QDbOpSMathSUB_FLOAT},
    {NOE, NOE, _QDbOpSMathDIV_INT, _QDbOpSMathDIV_UINT, _QDbOpSMathDIV_FLOAT},
    {NOE, NOE, _QDbOpSMathMUL_INT, _QDbOpSMathMUL_UINT, _QDbOpSMathMUL_FLOAT},
    {NOE, NOE, _QDbOpSMathPCT_INT, _QDbOpSMathPCT_UINT, _QDbOpSMathPCT_FLOAT},
    {NOE, NOE, _QDbOpSMathMINOF_INT, _QDbOpSMathMINOF_UINT, _QDbOpSMathMINOF_FLOAT},
    {NOE, NOE, _QDbOpSMathMAXOF_INT, _QDbOpSMathMAXOF_UINT, _QDbOpSMathMAXOF_FLOAT},
    {NOE, NOE, _QDbOpBMathAND_UINT, _QDbOpBMathAND_UINT, NOE},
    {NOE, NOE, _QDbOpBMathOR_UINT, _QDbOpBMathOR_UINT, NOE},
    {NOE, NOE, _QDbOpBMathXOR_UINT, _QDbOpBMathXOR_UINT, NOE},
    {NOE, NOE, _QDbOpBMathNOT_UINT, _QDbOpBMathNOT_UINT, NOE},
    {NOE, NOE, _QDbOpFMathFDIV_INT, _QDbOpFMathFDIV_UINT, _QDbOpSMathDIV_FLOAT},
    {NOE, NOE, NOE, NOE, _QDbOpFMathROUND_FLOAT},
    {NOE, NOE, NOE, NOE, _QDbOpFMathSQRT_FLOAT},
    {NOE, NOE, _QDbOpFMathMKPCT_INT, _QDbOpFMathMKPCT_UINT, _QDbOpFMathMKPCT_FLOAT},
};
#undef NOE

// [SECTION] Evaluation
namespace {
bool IsExprType(QDbColTypeE t) { return t >= QDB_COLTYPE_FIRST_EXPR && t <= QDB_COLTYPE_LAST_EXPR; }
bool IsPlain(QDbColTypeE t) { return t <= QDB_COLTYPE_LAST_STORAGETYPE; }
bool IsRange(QDbColTypeE t) { return t >= QDB_COLTYPE_FIRST_RANGE && t <= QDB_COLTYPE_LAST_RANGE; }

// Turns one operand of a prepared node into a plain value. For a column reference, w[0] indexes
// both tables and rows, and the low byte of w[1] is the column index. The value is cleared first
// so that each early return leaves a zero or null operand. Size is written only where a real
// length is known; otherwise the caller's 0xFFFFFFFF stays.
void Fetch(const V& v, V* out, QDbTable_t** tables, const u16* rows) {
  out->d.w[0] = out->d.w[1] = 0;
  out->d.binaryData = nullptr;
  switch (v.type) {
    case QDB_COLTYPE_TABLECOLREF: {
      QDbTable_t* t = tables ? tables[v.d.w[0]] : nullptr;
      u32 colIdx = v.d.w[1] & 0xFFu;
      if (!t || colIdx >= t->colCount) {
        out->type = QDB_COLTYPE_UINT;
        return;
      }
      const QDbColDef_t& c = t->ColDefList[colIdx];
      // The type is set before the row is checked, so an absent row still selects the column's own
      // operator and reads as zero or null.
      out->type = c.eType;
      u16 row = rows[v.d.w[0]];
      if (row == QDB_ROW_NONE || row >= t->maxRows || !t->pRowData) return;
      const u8* p = _QDbTblRow(t, row);
      if (_QDbColIsPointer(c.eType)) {
        // The operand points into the row itself, without a copy, so it is valid only while the
        // row data stays in place. Offsets and sizes are in bits, hence the division by 8.
        out->d.binaryData = const_cast<u8*>(p + c._offset / 8);
        out->size = c.size / 8;
      } else if (_QDbColIsBlob(c.eType)) {
        _QDbDataGetBitData(p, c._offset, 32, &out->d.w[0], 0);
      } else {
        _QDbDataGetBitData(p, c._offset, c.size, &out->d.w[0], c.eType == QDB_COLTYPE_INT);
      }
      return;
    }
    case QDB_COLTYPE_INTEXPR:
    case QDB_COLTYPE_UINTEXPR:
    case QDB_COLTYPE_FLOATEXPR: {
      // Nested expressions are evaluated recursively against the same tables and rows. The
      // sub-result's own type decides how it is converted; for example, an INT -2 becomes -2.0f
      // under FLOATEXPR, while a UINT with the same bits becomes about 4.29e9.
      V sub{};
      _QDbExprTest(v.d.expression, &sub, tables, rows);
      if (v.type == QDB_COLTYPE_FLOATEXPR) {
        out->type = QDB_COLTYPE_FLOAT;
        if (sub.type == QDB_COLTYPE_INT) out->d.floatData = f32(s32(sub.d.w[0]));
        else if (sub.type == QDB_COLTYPE_UINT) out->d.floatData = f32(sub.d.w[0]);
        else out->d.w[0] = sub.d.w[0];
      } else {
        // Both integer conversions yield an unsigned value.
        out->type = QDB_COLTYPE_UINT;
        if (sub.type == QDB_COLTYPE_FLOAT)
          out->d.w[0] = v.type == QDB_COLTYPE_INTEXPR ? u32(F2S(sub.d.floatData)) : F2U(sub.d.floatData);
        else out->d.w[0] = sub.d.w[0];
      }
      return;
    }
    // A binary literal has no terminator, so its length has to travel with it. The default branch
    // leaves size alone, which lets string literals run to their terminator.
    case QDB_COLTYPE_BINARY:
      out->type = v.type;
      out->size = v.size;
      out->d = v.d;
      return;
    default:
      out->type = v.type;
      out->d = v.d;
      return;
  }
}
}  // namespace

// Evaluates a prepared tree for one combination of current rows: rows[i] is the row in tables[i].
// The result is whatever the root operator yields, which is UINT 0 or 1 for relations and logic.
void _QDbExprTest(const QDbExprNode_t* node, QDbExprValue_t* result, QDbTable_t** tables, const u16* rows) {
  if (!node) {
    // A missing tree means no condition and counts as true. Only the value is written, so the
    // caller must not rely on the type here.
    result->d.w[0] = 1;
    return;
  }
  // Most filters compare a plain column with a constant: that form reads the
  // column straight and hands the same operands to the same operator.
  const V& lv = node->leftVal;
  const V& rv = node->rightVal;
  // The shortcut leaves out right operands that need Fetch, and binary literals because their size
  // has to limit the compare length. The low 16 bits of the operation are the grid row and must be
  // below 28.
  if (lv.type == QDB_COLTYPE_TABLECOLREF && node->operation != QDB_OP_NONE && tables &&
      rv.type != QDB_COLTYPE_TABLECOLREF && rv.type != QDB_COLTYPE_BINARY && !IsExprType(rv.type) &&
      (node->operation & 0xFFFFu) < 28) {
    const QDbTable_t* t = tables[lv.d.w[0]];
    u32 colIdx = lv.d.w[1] & 0xFFu;
    if (t && colIdx < t->colCount) {
      const QDbColDef_t& c = t->ColDefList[colIdx];
      // Pointer and blob columns take the general path, since they need an address or a different
      // read. The type check keeps the grid's column index in range.
      if (!_QDbColIsPointer(c.eType) && !_QDbColIsBlob(c.eType) && c.eType <= QDB_COLTYPE_LAST_STORAGETYPE) {
        V l;
        l.type = c.eType;
        l.size = 0xFFFFFFFFu;
        l.d.binaryData = nullptr;
        u16 row = rows[lv.d.w[0]];
        // Without a usable row the left value stays at the cleared state set above, the same
        // outcome Fetch gives.
        if (row != QDB_ROW_NONE && row < t->maxRows && t->pRowData)
          _QDbDataGetBitData(_QDbTblRow(t, row), c._offset, c.size, &l.d.w[0], c.eType == QDB_COLTYPE_INT);
        V r;
        r.type = rv.type;
        r.size = 0xFFFFFFFFu;
        r.d = rv.d;
        _qDbExprGrid[node->operation & 0xFFFFu][l.type](&l, &r, result);
        return;
      }
    }
  }
  V l{};
  l.size = 0xFFFFFFFFu;
  Fetch(node->leftVal, &l, tables, rows);
  V r{};
  r.type = QDB_COLTYPE_NULL;
  // With no operator the right side is not read, and _QDbOpNone simply copies the left value to
  // the result.
  if (node->operation != QDB_OP_NONE) {
    r.size = 0xFFFFFFFFu;
    Fetch(node->rightVal, &r, tables, rows);
    // The compare functions use only the left size, so a shorter right side must lower it. A
    // 16-byte left column against an 8-byte right column compares 8 bytes; otherwise the compare
    // could run past the right column.
    bool shorter = (node->rightVal.type == QDB_COLTYPE_TABLECOLREF && _QDbColIsPointer(r.type)) ||
                   node->rightVal.type == QDB_COLTYPE_BINARY;
    if (shorter && r.size < l.size) l.size = r.size;
  }
  u32 op = node->operation & 0xFFFFu;
  // Range, null and other non-storage types have no grid column. As a left operand they give 0
  // rather than an index outside the table.
  if (op >= 28 || l.type > QDB_COLTYPE_LAST_STORAGETYPE) {
    SetU(result, 0);
    return;
  }
  // A byte compare must have a length; a string literal on the left has none
  // until the right operand gives one, and strncmp then stops at the end.
  if (l.type == QDB_COLTYPE_BINARY && l.size == 0xFFFFFFFFu) l.size = 0;
  _qDbExprGrid[op][l.type](&l, &r, result);
}

// [SECTION] Copy and free
namespace {
// Releases what an operand owns: a subtree for expression types, a heap buffer for strings and
// binaries. Other types hold plain words and own nothing.
void FreeData(const V& v) {
  if (IsExprType(v.type)) {
    if (v.d.expression) _QDbExprFree(v.d.expression);
  } else if ((v.type == QDB_COLTYPE_STRING || v.type == QDB_COLTYPE_BINARY) && v.d.binaryData) {
    QDbExtMemFree(_qDbGlobalMemoryHeapID, v.d.binaryData, v.size);
  }
}

// Frees both sides without looking at the operation, for nodes that are still being built or
// folded away. Both operands must therefore hold a valid type, and any pointer they hold must be
// owned or null, before this can be called.
void FreeNodeFull(QDbExprNode_t* n) {
  FreeData(n->leftVal);
  FreeData(n->rightVal);
  __QDbMemPoolFree(&_qDbGlobalExprPool, n);
}

// Gives dst its own buffer. For strings the length is measured again and includes the terminator,
// so "abc" gets size 4, whatever src.size says. The pointer is nulled before allocating, so after
// a failure FreeData finds nothing to release.
QDbErrorE CopyBytes(const V& src, V* dst) {
  dst->type = src.type;
  dst->d.binaryData = nullptr;
  if (!src.d.binaryData) {
    dst->size = 0;
    return QDB_ERROR_NONE;
  }
  u32 len = src.type == QDB_COLTYPE_STRING ? u32(std::strlen(src.d.stringData)) + 1 : src.size;
  void* mem = nullptr;
  // An empty binary still gets one byte, so its pointer is non-null; ByteCmp treats a null pointer
  // differently from an empty buffer.
  QDbErrorE err = QDbExtMemAlloc(_qDbGlobalMemoryHeapID, len ? len : 1, &mem);
  if (err != QDB_ERROR_NONE) return err;
  std::memcpy(mem, src.d.binaryData, len);
  dst->d.binaryData = mem;
  dst->size = len;
  return QDB_ERROR_NONE;
}

// Overwrites the operand without releasing it, so callers run FreeData first.
void SetTrueConst(V* v) {
  v->type = QDB_COLTYPE_UINT;
  v->size = 0;
  v->d.binaryData = nullptr;
  v->d.w[0] = 1;
}
}  // namespace

void _QDbExprFree(const QDbExprNode_t* node) {
  if (!node) return;
  auto* n = const_cast<QDbExprNode_t*>(node);
  FreeData(n->leftVal);
  if (n->operation != QDB_OP_NONE) FreeData(n->rightVal);
  __QDbMemPoolFree(&_qDbGlobalExprPool, n);
}

// Makes a deep copy in which subtrees and buffers are all new. On failure the partial copy is
// released and *copy stays null.
QDbErrorE _QDbExprCopy(const QDbExprNode_t* src, QDbExprNode_t** copy) {
  *copy = nullptr;
  if (!src) return QDB_ERROR_NONE;
  void* mem = nullptr;
  if (__QDbMemPoolAlloc(&_qDbGlobalExprPool, &mem) != QDB_ERROR_NONE) return QDB_ERROR_NOMEM;
  auto* n = static_cast<QDbExprNode_t*>(mem);
  *n = *src;
  // The struct assignment has just copied the source's pointers. They are dropped before anything
  // can fail, or FreeNodeFull would release memory that still belongs to src.
  n->leftVal.d.binaryData = nullptr;
  n->leftVal.type = QDB_COLTYPE_UINT;
  n->rightVal.d.binaryData = nullptr;
  n->rightVal.type = QDB_COLTYPE_UINT;
  const V* sides[2] = {&src->leftVal, &src->rightVal};
  V* outs[2] = {&n->leftVal, &n->rightVal};
  for (int i = 0; i < 2; ++i) {
    const V& s = *sides[i];
    V* o = outs[i];
    QDbErrorE err = QDB_ERROR_NONE;
    if (IsExprType(s.type)) {
      QDbExprNode_t* sub = nullptr;
      err = _QDbExprCopy(s.d.expression, &sub);
      o->type = s.type;
      o->size = s.size;
      // Stored before the error check. A failed sub-copy leaves sub null, so cleanup skips it.
      o->d.expression = sub;
    } else if (s.type == QDB_COLTYPE_STRING || s.type == QDB_COLTYPE_BINARY) {
      err = CopyBytes(s, o);
    } else {
      *o = s;
    }
    if (err != QDB_ERROR_NONE) {
      FreeNodeFull(n);
      return err;
    }
  }
  *copy = n;
  return QDB_ERROR_NONE;
}

// Tells whether any operand in the tree refers to the column. The table is the upper half of
// tableCol, the column the lower: 0x0000000200000005 is table 2, column 5. Words are compared as
// stored, so the reference must match the tree's form: table and column refs in a raw tree,
// indexes in a prepared one.
u8 _QDbExprFindTableCol(const QDbExprNode_t* tree, QDbTableColRefT tableCol) {
  if (!tree) return 0;
  u32 table = u32(tableCol >> 32);
  u32 col = u32(tableCol);
  for (const V* v : {&tree->leftVal, &tree->rightVal}) {
    if (v->type == QDB_COLTYPE_TABLECOLREF && v->d.w[0] == table && v->d.w[1] == col) return 1;
    if (IsExprType(v->type) && _QDbExprFindTableCol(v->d.expression, tableCol)) return 1;
  }
  return 0;
}

// [SECTION] Preparation
namespace {
// Builds one prepared operand and reports through isTrue whether it is constant true. The return
// value holds errors that abort the node; an unknown table goes to *code instead, so preparation
// can continue.
QDbErrorE PrepOperand(const V& raw, V* out, bool* isTrue, QDbTable_t** tables, u32 n, u8 fromImage,
                      QDbErrorE* code) {
  *isTrue = false;
  out->type = raw.type;
  out->size = raw.size;
  out->d.binaryData = nullptr;
  out->d.w[0] = out->d.w[1] = 0;
  if (raw.type == QDB_COLTYPE_TABLECOLREF) {
    for (u32 i = 0; i < n; ++i) {
      // The first table with the matching ref wins. The ref is replaced by its position in tables,
      // which Fetch later uses for the current row too, so evaluation must pass the tables in the
      // same order.
      if (tables[i] && tables[i]->tableRef == raw.d.w[0]) {
        u8 col = _QDbTblResolveColRef(tables[i], raw.d.w[1]);
        if (col == QDB_COLIDX_NONE) return QDB_ERROR_COLNOTEXISTS;
        out->d.w[0] = i;
        out->d.w[1] = col;
        return QDB_ERROR_NONE;
      }
    }
    // Unknown table: reported once the node is complete; the operand reads 0.
    *code = QDB_ERROR_TABLENOTEXISTS;
    out->type = QDB_COLTYPE_UINT;
    return QDB_ERROR_NONE;
  }
  if (IsExprType(raw.type)) {
    QDbExprNode_t* sub = nullptr;
    QDbErrorE err = _QDbExprPrepare(raw.d.expression, &sub, tables, n, fromImage);
    out->d.expression = sub;
    if (err == QDB_ERROR_TABLENOTEXISTS) *code = err;
    else if (err != QDB_ERROR_NONE) return err;
    // Preparation returns a null subtree when it folds to true, so null here is a result, not an
    // error.
    if (!sub) *isTrue = true;
    return QDB_ERROR_NONE;
  }
  if (raw.type == QDB_COLTYPE_STRING || raw.type == QDB_COLTYPE_BINARY) {
    if (fromImage) {
      out->d = raw.d;
      return QDB_ERROR_NONE;
    }
    return CopyBytes(raw, out);
  }
  out->d = raw.d;
  // A literal 1 stands for true; range bounds are not truth values.
  if (!IsRange(raw.type) && raw.type != QDB_COLTYPE_NULL && raw.d.w[0] == 1) *isTrue = true;
  return QDB_ERROR_NONE;
}

// Gives the relation that holds once the operands trade places: 5 < x becomes x > 5. Equality and
// the two-sided logic operators read the same either way and pass through.
QDbExprOpE Mirror(QDbExprOpE op) {
  switch (op) {
    case QDB_OPRELAT_LT: return QDB_OPRELAT_GT;
    case QDB_OPRELAT_GT: return QDB_OPRELAT_LT;
    case QDB_OPRELAT_LE: return QDB_OPRELAT_GE;
    case QDB_OPRELAT_GE: return QDB_OPRELAT_LE;
    default: return op;
  }
}
}  // namespace

// Builds a new tree and leaves raw unchanged. A null *prepared with no error means the condition
// is true for every row. With QDB_ERROR_TABLENOTEXISTS a usable tree may still be returned, and
// the caller then has to free it.
QDbErrorE _QDbExprPrepare(const QDbExprNode_t* raw, QDbExprNode_t** prepared, QDbTable_t** tables, u32 n,
                          u8 fromImage) {
  *prepared = nullptr;
  if (!raw) return QDB_ERROR_NONE;
  if (fromImage && (IsExprType(raw->leftVal.type) || IsExprType(raw->rightVal.type))) return QDB_ERROR_BADARGUMENT;
  void* mem = nullptr;
  if (__QDbMemPoolAlloc(&_qDbGlobalExprPool, &mem) != QDB_ERROR_NONE) return QDB_ERROR_NOMEM;
  auto* node = static_cast<QDbExprNode_t*>(mem);
  std::memset(node, 0, sizeof *node);
  // UINT operands own nothing, so FreeNodeFull can run even if the left side fails before the
  // right has been filled.
  node->leftVal.type = node->rightVal.type = QDB_COLTYPE_UINT;
  node->_bFreePointers = raw->_bFreePointers;
  QDbErrorE code = QDB_ERROR_NONE;
  bool leftTrue = false, rightTrue = false;
  QDbErrorE err = PrepOperand(raw->leftVal, &node->leftVal, &leftTrue, tables, n, fromImage, &code);
  if (err != QDB_ERROR_NONE) {
    FreeNodeFull(node);
    return err;
  }
  node->operation = raw->operation;
  if (raw->operation == QDB_OP_NONE) {
    node->rightVal.type = QDB_COLTYPE_NULL;
    rightTrue = true;
  } else {
    err = PrepOperand(raw->rightVal, &node->rightVal, &rightTrue, tables, n, fromImage, &code);
    if (err != QDB_ERROR_NONE) {
      FreeNodeFull(node);
      return err;
    }
    bool relOrLogic = (node->operation & (QDB_OPRELAT_MASK | QDB_OPLOGIC_MASK)) != 0;
    // Moves a column to the left of a constant, where its type selects the operator and the
    // shortcut in _QDbExprTest applies. Arithmetic is left out because order matters there, as in
    // 10 - x.
    if (node->rightVal.type == QDB_COLTYPE_TABLECOLREF && IsPlain(node->leftVal.type) && relOrLogic) {
      V t = node->leftVal;
      node->leftVal = node->rightVal;
      node->rightVal = t;
      // The truth flags must move with their operands, or the folding below would discard the
      // wrong side.
      bool b = leftTrue;
      leftTrue = rightTrue;
      rightTrue = b;
      node->operation = Mirror(node->operation);
    }
  }

  if (node->operation == QDB_OPLOGIC_AND && (leftTrue || rightTrue)) {
    // Both sides hold for every row, so the node vanishes and the null tree stands for true.
    if (leftTrue && rightTrue) {
      FreeNodeFull(node);
      return code;
    }
    V& other = leftTrue ? node->rightVal : node->leftVal;
    V& same = leftTrue ? node->leftVal : node->rightVal;
    if (IsExprType(other.type)) {
      *prepared = other.d.expression;
      // The remaining subtree takes the node's place, so (x < 5) AND 1 becomes x < 5. Its pointer
      // is detached first; otherwise FreeNodeFull would free the tree being returned.
      other.d.expression = nullptr;
      FreeNodeFull(node);
      return code;
    }
    FreeData(same);
    SetTrueConst(&same);
  } else if (node->operation == QDB_OPLOGIC_OR && (leftTrue || rightTrue)) {
    // One true side settles an OR, so the other side is dropped along with the node.
    FreeNodeFull(node);
    return code;
  } else if (node->operation != QDB_OP_NONE) {
    // For other operators a true side is still a needed operand. A subtree that folded to null is
    // replaced by the constant 1.
    if (leftTrue) {
      FreeData(node->leftVal);
      SetTrueConst(&node->leftVal);
    }
    if (rightTrue) {
      FreeData(node->rightVal);
      SetTrueConst(&node->rightVal);
    }
  } else if (leftTrue) {
    FreeData(node->leftVal);
    SetTrueConst(&node->leftVal);
  }

  if (node->leftVal.type == QDB_COLTYPE_TABLECOLREF && IsPlain(node->rightVal.type) && node->operation != QDB_OP_NONE) {
    // Direct indexing works because PrepOperand keeps the TABLECOLREF type only for references it
    // resolved to a table position and column index.
    const QDbColDef_t& c = tables[node->leftVal.d.w[0]]->ColDefList[node->leftVal.d.w[1]];
    if (c.eType == QDB_COLTYPE_UINT) {
      if (node->rightVal.type == QDB_COLTYPE_INT) node->rightVal.type = QDB_COLTYPE_UINT;
      bool number = node->rightVal.type >= QDB_COLTYPE_INT && node->rightVal.type <= QDB_COLTYPE_FLOAT;
      // An unsigned column is at or above zero in every row, so the test folds to true. Because
      // the swap has already run, 0 <= col arrives here as col >= 0 and folds too. Float 0.0 has
      // an all-zero word and also matches.
      if (number && node->rightVal.d.w[0] == 0 &&
          node->operation == QDB_OPRELAT_GE) {
        FreeNodeFull(node);
        return code;
      }
    }
  }
  *prepared = node;
  return code;
}
