// Randomised differential test of the query engine against a naive nested-loop
// evaluator, over every column type at random widths: comparisons of columns
// with constants and with other columns (of the same or an earlier table),
// AND/OR filters, inner and left outer joins, and plain, unique, composite and
// filtered indexes. Every round runs a cursor, a count, an update and a delete.
// VELTRA_QDB_ROUNDS sets the number of rounds (a longer run than CI's).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "stmt_test_util.h"

namespace {
constexpr int kTables = 3;
constexpr int kCols = 6;
// The order is relied on: K to F are the numbers and index Row::num, while S and B come last and
// index Row::text after S is subtracted.
enum Col { K, I, U, F, S, B };  // row id, int, uint, float, string, binary
const char* const kColName[kCols] = {"'KKKK'", "'IIII'", "'UUUU'", "'FFFF'", "'SSSS'", "'BBBB'"};
const u32 kColRef[kCols] = {Ref4("KKKK"), Ref4("IIII"), Ref4("UUUU"), Ref4("FFFF"), Ref4("SSSS"), Ref4("BBBB")};
const char* const kTabName[kTables] = {"'TAB0'", "'TAB1'", "'TAB2'"};
const u32 kTabRef[kTables] = {Ref4("TAB0"), Ref4("TAB1"), Ref4("TAB2")};
// An operator is passed around as its position in this list, and Holds must decode the same
// positions.
const char* const kOps[] = {"=", "<", ">", "<=", ">=", "!="};
const char* const kFloatText[] = {"-2.5", "-1.0", "0.0", "0.5", "1.0", "3.0"};
// The same values as the texts above, position by position. All of them are exact in binary, so
// parsing the text gives the same bit pattern.
const float kFloats[] = {-2.5f, -1.0f, 0.0f, 0.5f, 1.0f, 3.0f};

bool IsText(int c) { return c == S || c == B; }

// The column widths of one table, drawn anew in every round. The types stay the same.
struct Schema {
  QDbColTypeE type[kCols];
  u32 bits[kCols];
};

// A row as the engine reads it: numbers as 32-bit patterns (ints sign-extended),
// texts as their stored bytes. A null row (left outer join) is nullptr.
struct Row {
  u32 num[4] = {};
  std::string text[2];  // S, B: exactly the column's bytes
};

// One operand of a comparison, either a column of a row or a constant. For a null row the type and
// size are still set, and a number stays 0.
struct Value {
  QDbColTypeE type;
  bool null = false;
  u32 bits = 0;
  std::string bytes;   // text columns and string literals
  u32 size = 0;        // text columns: byte size
  bool column = false;
};

template <class T>
int Sign(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Takes a three-way result, negative, zero or positive, and tells whether the operator accepts it.
// For example, operator 3 is <= and accepts -1 and 0.
bool Holds(int op, int c) {
  switch (op) {
    case 0: return c == 0;
    case 1: return c < 0;
    case 2: return c > 0;
    case 3: return c <= 0;
    case 4: return c >= 0;
    default: return c != 0;
  }
}

float AsFloat(u32 bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The comparison as the expression evaluator does it: the left operand's
// type decides; equality of numbers compares bit patterns; texts compare over
// the shorter column (a text constant only bounds by the left column).
bool Compare(const Value& l, int op, const Value& r) {
  if (l.type != QDB_COLTYPE_STRING && l.type != QDB_COLTYPE_BINARY) {
    // Comparing patterns makes -0 and 0 unequal, while <= and >= on the same pair go on to the
    // number comparison and hold.
    if (op == 0 || op == 5) return Holds(op, l.bits == r.bits ? 0 : 1);
    if (l.type == QDB_COLTYPE_INT) return Holds(op, Sign(s32(l.bits), s32(r.bits)));
    if (l.type == QDB_COLTYPE_UINT) return Holds(op, Sign(l.bits, r.bits));
    float a = AsFloat(l.bits), b = AsFloat(r.bits);
    if (a < b) return Holds(op, -1);
    if (a > b) return Holds(op, 1);
    if (a == b) return Holds(op, 0);
    return false;  // NaN: every ordered test fails
  }
  // Starts without a limit, which each column that has a row may lower. A null row sets no limit,
  // because its text has no bytes to bound.
  u64 n = ~0ull;
  if (!l.null) n = l.size;
  if (r.column && !r.null) n = std::min<u64>(n, r.size);
  if (l.type == QDB_COLTYPE_STRING) {
    std::string a = l.null ? std::string() : l.bytes, b = r.null ? std::string() : r.bytes;
    // The cap of 64 only keeps the length finite. The comparison ends at the first zero byte, so
    // the padding of a stored text plays no part.
    return Holds(op, std::strncmp(a.c_str(), b.c_str(), size_t(std::min<u64>(n, 64))));
  }
  // For byte arrays a null row is equal to another null row and below any real value, even one
  // made of zero bytes.
  if (l.null || r.null) return Holds(op, l.null ? (r.null ? 0 : -1) : 1);
  // The right side is a column here too, because Atom gives byte arrays no constants. So n is the
  // smaller of two known sizes and both reads stay within the bytes.
  for (u64 i = 0; i < n; ++i)
    if (l.bytes[i] != r.bytes[i]) return Holds(op, u8(l.bytes[i]) < u8(r.bytes[i]) ? -1 : 1);
  return Holds(op, 0);
}

// A node of a condition tree. AND and OR use only the two children. An ATOM uses the left column,
// the operator, and either the right column or the constant that fits the left column's type.
struct Cond {
  enum Kind { ATOM, AND, OR } kind = ATOM;
  std::unique_ptr<Cond> a, b;
  int lt = 0, lc = 0, op = 0;
  bool rightCol = false;
  int rt = 0, rc = 0;
  u32 bits = 0;      // numeric constant
  int floatIx = 0;   // float constant
  std::string lit;   // text constant

  // A deep copy, so the caller can change the tables it names without touching the index filter it
  // came from.
  std::unique_ptr<Cond> Clone() const {
    auto c = std::make_unique<Cond>();
    c->kind = kind;
    if (a) c->a = a->Clone();
    if (b) c->b = b->Clone();
    c->lt = lt, c->lc = lc, c->op = op, c->rightCol = rightCol, c->rt = rt, c->rc = rc;
    c->bits = bits, c->floatIx = floatIx, c->lit = lit;
    return c;
  }

  std::string Text(bool qualify) const {
    // Brackets around each pair carry the shape of the tree into the statement, so the parser's
    // precedence of and over or does not matter.
    if (kind != ATOM) return "(" + a->Text(qualify) + (kind == AND ? " and " : " or ") + b->Text(qualify) + ")";
    auto name = [&](int t, int c) { return (qualify ? std::string(kTabName[t]) + "." : std::string()) + kColName[c]; };
    std::string s = name(lt, lc) + " " + kOps[op] + " ";
    if (rightCol) return s + name(rt, rc);
    if (lc == F) return s + kFloatText[floatIx];
    if (lc == S) return s + "[" + lit + "]";
    // Numbers are written as signed, also for unsigned columns. The constant 0xFFFFFFFF becomes
    // -1, which has the same bit pattern.
    return s + std::to_string(s32(bits));
  }
};

// Keeps a plain copy of the engine's three tables in rows and applies every insert, update and
// delete to both sides. Each check writes a random statement as text, runs it, and compares the
// outcome with what the copy says. The copy must stay exact, since later checks of the round build
// on it.
class Differential : public StmtTest {
 protected:
  std::mt19937 rng{1};
  Schema schema[kTables];
  std::vector<std::unique_ptr<Row>> rows[kTables];
  // Never reset, so each row has an id of its own over the whole run. It starts at 1 because 0
  // stands for a null row in the results.
  u32 nextK = 1;
  std::vector<std::string> log;  // the round's statements, for failure messages
  std::vector<std::unique_ptr<Cond>> indexFilters[kTables];

  // A comparison of a column of table lt: often one that an index filter of
  // table ft holds (implied for that table, and a trap for any other).
  std::unique_ptr<Cond> AtomLike(int lt, int ft, int maxT) {
    // Without index filters on ft, and in half of the other cases, this is just a random
    // comparison.
    if (indexFilters[ft].empty() || R(2)) return Atom(lt, maxT);
    auto c = indexFilters[ft][R(u32(indexFilters[ft].size()))]->Clone();
    c->lt = lt;
    // The right column moves to table lt as well, but never beyond the last table the condition
    // may name.
    if (c->rightCol) c->rt = std::min(lt, maxT);
    return c;
  }

  // Every random choice goes through here, so the seed fixes the whole run. The bound n must not
  // be 0.
  u32 R(u32 n) { return u32(rng() % n); }

  // Values chosen from small sets so that comparisons and joins often match.
  u32 RandomNumber(int t, int c) {
    u32 w = schema[t].bits[c];
    if (c == F) {
      // Stored values include -0, equal to 0 as a number but not as a pattern.
      float f = R(8) ? kFloats[R(6)] : -0.0f;
      u32 b;
      std::memcpy(&b, &f, 4);
      return b;
    }
    if (c == I) {
      // The range of a signed column, for example -8 to 7 for 4 bits. A width of 32 is handled
      // apart because the shift would overflow.
      s32 lo = w == 32 ? INT32_MIN : -(1 << (w - 1)), hi = w == 32 ? INT32_MAX : (1 << (w - 1)) - 1;
      s32 pick[] = {lo, -2, -1, 0, 1, 2, 3, hi};
      return u32(std::clamp(pick[R(8)], lo, hi));
    }
    u32 max = w == 32 ? 0xFFFFFFFFu : (1u << w) - 1;
    u32 pick[] = {0, 1, 2, 3, max};
    // Narrow columns pull the choices together: with one bit, 2 and 3 both become 1.
    return std::min(pick[R(5)], max);
  }
  std::string RandomText(int t, int c) {
    u32 size = schema[t].bits[c] / 8;
    if (c == S) {
      // The length runs from empty to the full column. The rest is padded with zero bytes, as the
      // engine stores it.
      std::string s(R(size + 1), 'a');
      for (char& ch : s) ch = "ab"[R(2)];
      return s + std::string(size - s.size(), '\0');
    }
    std::string s(size, '\0');
    // Zero bytes may stand anywhere in a byte array, so a comparison that stopped at the first one
    // would give other results than the model.
    for (char& ch : s) ch = "\x00\x01\x61"[R(3)];
    return s;
  }

  void BuildTables() {
    for (int t = 0; t < kTables; ++t) {
      // The result is not checked, as in the first round there is no table to destroy.
      QDbTblDestroy(kDb, kTabRef[t]);
      Schema& sc = schema[t];
      const u32 intBits[] = {4, 8, 13, 16, 32}, uintBits[] = {1, 7, 8, 16, 32};
      sc.type[K] = QDB_COLTYPE_INT, sc.bits[K] = 32;
      sc.type[I] = QDB_COLTYPE_INT, sc.bits[I] = intBits[R(5)];
      sc.type[U] = QDB_COLTYPE_UINT, sc.bits[U] = uintBits[R(5)];
      sc.type[F] = QDB_COLTYPE_FLOAT, sc.bits[F] = 32;
      sc.type[S] = QDB_COLTYPE_STRING, sc.bits[S] = 8 * (1 + R(4));
      sc.type[B] = QDB_COLTYPE_BINARY, sc.bits[B] = 8 * (1 + R(3));
      std::vector<QDbColDef_t> defs;
      for (int c = 0; c < kCols; ++c) defs.push_back(Col(sc.type[c], kColRef[c], sc.bits[c]));
      // Room for 24 rows. A table starts with at most 10, which leaves space for the row a cursor
      // check inserts.
      MakeTable(kTabRef[t], defs, 24);
      rows[t].clear();
      // Empty and nearly empty tables are frequent: empty indexes plan apart.
      for (u32 n = R(4) == 0 ? R(2) : R(11); n > 0; --n) InsertRandom(t);
    }
  }

  void InsertRandom(int t) {
    auto row = std::make_unique<Row>();
    row->num[K] = nextK++;
    for (int c = I; c <= F; ++c) row->num[c] = RandomNumber(t, c);
    row->text[0] = RandomText(t, S);
    row->text[1] = RandomText(t, B);
    QDbColLiteral_t lits[kCols + 1] = {};
    for (int c = 0; c < kCols; ++c) {
      lits[c].colRef = kColRef[c];
      // Points into the model's own row, which stays alive through the insert because it is moved
      // into the list only afterwards.
      if (IsText(c)) lits[c].uData.binaryData = row->text[c - S].data();
      else lits[c].uData.uintData = row->num[c];
    }
    lits[kCols].colRef = QDB_REF_END;
    // A failed insert returns here, before the model takes the row.
    ASSERT_EQ(QDbInsertRow(kDb, kTabRef[t], lits, nullptr, nullptr), QDB_ERROR_NONE);
    rows[t].push_back(std::move(row));
  }

  // A null row gives a value that knows its column's type and size but holds no data, as needed
  // for the unmatched side of a left outer join.
  Value Read(int t, int c, const Row* row) const {
    Value v;
    v.type = schema[t].type[c];
    v.null = !row;
    v.column = true;
    if (IsText(c)) {
      v.size = schema[t].bits[c] / 8;
      if (row) v.bytes = row->text[c - S];
    } else if (row) {
      v.bits = row->num[c];
    }
    return v;
  }

  // A comparison of a column of table lt, against a constant or a column of
  // a table among [0, maxT].
  std::unique_ptr<Cond> Atom(int lt, int maxT, bool allowCol = true) {
    auto a = std::make_unique<Cond>();
    a->lt = lt;
    a->lc = int(R(kCols));
    a->op = int(R(6));
    a->rightCol = allowCol && R(3) == 0;
    if (a->rightCol) {
      a->rt = int(R(u32(maxT) + 1));
      // Text is paired with text and numbers with numbers. The two number columns may differ in
      // type, and then the left one decides how both are read.
      a->rc = IsText(a->lc) ? S + int(R(2)) : int(R(4));
      return a;
    }
    if (a->lc == B) a->lc = S;  // byte arrays are compared with columns only
    if (a->lc == F) {
      a->floatIx = int(R(6));
      std::memcpy(&a->bits, &kFloats[a->floatIx], 4);
    } else if (a->lc == S) {
      // The c_str call ends the text at its padding, so only the letters reach the statement.
      a->lit = RandomText(lt, S).c_str();
      // An empty text is replaced, so there is always a letter between the brackets.
      if (a->lit.empty()) a->lit = "b";
    } else {
      a->bits = RandomNumber(lt, a->lc);
    }
    return a;
  }
  std::unique_ptr<Cond> Filter(int tables, int depth) {
    // One node in three branches until depth runs out, and AND is drawn twice as often as OR. With
    // depth 2 a filter has at most four comparisons.
    if (depth > 0 && R(3) == 0) {
      auto n = std::make_unique<Cond>();
      n->kind = R(3) ? Cond::AND : Cond::OR;
      n->a = Filter(tables, depth - 1);
      n->b = Filter(tables, depth - 1);
      return n;
    }
    int lt = int(R(u32(tables)));
    // The table compared and the table whose index filter is borrowed are drawn separately. So the
    // planner often sees a condition that looks like an index filter but belongs to another table.
    return AtomLike(lt, int(R(u32(tables))), tables - 1);
  }

  bool Eval(const Cond& c, const Row* const* cur) const {
    if (c.kind == Cond::AND) return Eval(*c.a, cur) && Eval(*c.b, cur);
    if (c.kind == Cond::OR) return Eval(*c.a, cur) || Eval(*c.b, cur);
    Value l = Read(c.lt, c.lc, cur[c.lt]);
    Value r;
    if (c.rightCol) {
      r = Read(c.rt, c.rc, cur[c.rt]);
    } else {
      // The constant is no column and has no size, so it never limits a text comparison.
      r.type = c.lc == F ? QDB_COLTYPE_FLOAT : c.lc == S ? QDB_COLTYPE_STRING : QDB_COLTYPE_INT;
      r.bits = c.bits;
      r.bytes = c.lit;
    }
    return Compare(l, c.op, r);
  }

  // Splits the filter's top AND chain: comparisons of a column with a
  // constant join the condition of the column's table (a search over several
  // tables does so, which matters under left outer joins).
  void Split(const Cond* c, std::vector<const Cond*>* perTable, std::vector<const Cond*>* rest) {
    if (c->kind == Cond::AND) {
      Split(c->a.get(), perTable, rest);
      Split(c->b.get(), perTable, rest);
    } else if (c->kind == Cond::ATOM && !c->rightCol) {
      // Where the test takes place changes the result under a left outer join. Tested with the
      // join, a failing row of the joined table may give way to a null row. Tested afterwards, the
      // whole combination would be dropped.
      perTable[c->lt].push_back(c);
    } else {
      // OR branches and comparisons between two columns wait here until complete combinations
      // exist.
      rest->push_back(c);
    }
  }

  // One random statement body shared by the cursor, count and delete checks. Entry 0 of leftOuter
  // and join stays unused, as the first table is joined to nothing.
  struct Query {
    int tables = 1;
    bool leftOuter[kTables] = {};
    std::unique_ptr<Cond> join[kTables];
    std::unique_ptr<Cond> filter;
    std::string Joins() const {
      std::string s = kTabName[0];
      for (int t = 1; t < tables; ++t)
        s += std::string(leftOuter[t] ? " left outer join " : " inner join ") + kTabName[t] + " on " + join[t]->Text(true);
      return s;
    }
    std::string Where() const { return filter ? " where " + filter->Text(true) : ""; }
  };

  Query RandomQuery() {
    Query q;
    q.tables = 1 + int(R(3));
    for (int t = 1; t < q.tables; ++t) {
      q.leftOuter[t] = R(2);
      // The joined table's column on the left, compared with an earlier table's.
      std::unique_ptr<Cond> j = std::make_unique<Cond>();
      j->lt = t;
      j->lc = R(2) ? S : int(R(kCols));  // text joins are common in game data
      j->op = R(2) ? 0 : int(R(6));
      j->rightCol = true;
      // Only tables before t can be named, so the row to compare with is already chosen when the
      // walk reaches t.
      j->rt = int(R(u32(t)));
      j->rc = IsText(j->lc) ? S + int(R(2)) : int(R(4));
      if (R(2) == 0) {
        auto both = std::make_unique<Cond>();
        both->kind = Cond::AND;
        both->a = std::move(j);
        both->b = AtomLike(int(R(u32(t) + 1)), t, t);  // may name an earlier table's column
        j = std::move(both);
      }
      q.join[t] = std::move(j);
    }
    // Four queries in five have a filter, of up to three levels.
    if (R(5)) q.filter = Filter(q.tables, 2);
    return q;
  }

  // Combinations of the search as the nested-loop walk yields them.
  using Combo = std::vector<const Row*>;
  // Chooses a row for table t and goes on to the next table, depth first. The conditions for t
  // name only tables up to t, so every row they read has been set in cur.
  void Walk(const Query& q, int t, const std::vector<const Cond*>* conds, const Row** cur, std::vector<Combo>* out) {
    auto passes = [&]() {
      for (const Cond* c : conds[t])
        if (!Eval(*c, cur)) return false;
      return true;
    };
    // Remembered to see later whether the rows of this table led to any complete combination.
    size_t before = out->size();
    for (const auto& r : rows[t]) {
      cur[t] = r.get();
      if (!passes()) continue;
      if (t + 1 == q.tables) out->push_back(Combo(cur, cur + q.tables));
      else Walk(q, t + 1, conds, cur, out);
    }
    // The null row is used when nothing was added, which includes the case that a row passed here
    // but a later inner join found no partner for it. The conditions of t are not tested on the
    // null row.
    if (out->size() == before && t >= 1 && q.leftOuter[t]) {
      cur[t] = nullptr;
      if (t + 1 == q.tables) out->push_back(Combo(cur, cur + q.tables));
      else Walk(q, t + 1, conds, cur, out);
    }
    // Cleared on the way out, so that no row of an earlier pass stays behind in cur.
    cur[t] = nullptr;
  }
  std::vector<Combo> Matches(const Query& q) {
    std::vector<const Cond*> conds[kTables], rest;
    for (int t = 1; t < q.tables; ++t) conds[t].push_back(q.join[t].get());
    if (q.filter) {
      // With one table the whole filter is tested in the walk. With more, it is split, and what
      // remains is applied to the finished combinations.
      if (q.tables == 1) conds[0].push_back(q.filter.get());
      else Split(q.filter.get(), conds, &rest);
    }
    std::vector<Combo> all, out;
    const Row* cur[kTables] = {};
    Walk(q, 0, conds, cur, &all);
    for (Combo& c : all) {
      bool ok = true;
      for (const Cond* f : rest) ok = ok && Eval(*f, c.data());
      if (ok) out.push_back(c);
    }
    return out;
  }

  void CreateIndexes() {
    for (int t = 0; t < kTables; ++t) {
      indexFilters[t].clear();
      u32 n = R(3);
      for (u32 i = 0; i < n; ++i) {
        std::string text = "create :index ";
        int first = int(R(kCols));
        // Only K is sure to hold no duplicates, so only an index that starts with it may be
        // unique.
        bool unique = first == K && R(2);
        text += std::string(unique ? "unique " : "") + "index on " + kTabName[t];
        if (R(2) == 0) {
          indexFilters[t].push_back(Atom(t, t));
          // Atom may have drawn an earlier table for the right side. It is set here even for a
          // constant comparison, where it has no effect.
          indexFilters[t].back()->rt = t;  // an index filter names its own table only
          // Written without table names, as the statement concerns one table.
          text += " where " + indexFilters[t].back()->Text(false);
        }
        text += std::string(" order by ") + kColName[first] + (R(2) ? " desc" : "");
        // The second column may be the same as the first, which the engine has to accept.
        if (R(2)) text += std::string(" and ") + kColName[R(kCols)] + (R(2) ? " desc" : "");
        // Sixteen references are set aside per table, so the at most two indexes of each never
        // collide: table 2 uses IX00 + 32 and + 33.
        u32 ref = Ref4("IX00") + u32(t) * 16 + i;
        log.push_back(text);
        ASSERT_EQ(Run(nullptr, text, ref), QDB_ERROR_NONE) << text;
      }
    }
  }

  // Prints the column widths, all model rows and the round's statements, enough to follow a
  // failure by hand.
  std::string Trace() const {
    std::string s;
    for (int t = 0; t < kTables; ++t) {
      s += std::string(kTabName[t]) + " I" + std::to_string(schema[t].bits[I]) + " U" + std::to_string(schema[t].bits[U]) +
           " S" + std::to_string(schema[t].bits[S] / 8) + " B" + std::to_string(schema[t].bits[B] / 8) + ":";
      for (const auto& r : rows[t]) {
        s += " (" + std::to_string(r->num[K]) + "," + std::to_string(s32(r->num[I])) + "," + std::to_string(r->num[U]) +
             "," + std::to_string(AsFloat(r->num[F])) + ",";
        // Padding is shown as dots, since a zero byte would not be visible in the message.
        for (char ch : r->text[0]) s += ch ? ch : '.';
        s += ",";
        // Byte arrays are shown with one printable character per byte: 0, 1 and 0x61 become 0, 1
        // and Q.
        for (char ch : r->text[1]) s += char('0' + ch % 64);
        s += ")";
      }
      s += "\n";
    }
    for (const std::string& l : log) s += l + "\n";
    return s;
  }

  static std::vector<std::array<u32, kTables>> Ids(const std::vector<Combo>& combos) {
    std::vector<std::array<u32, kTables>> ids;
    for (const Combo& c : combos) {
      std::array<u32, kTables> a{};
      // A null row, and a table the query does not use, both give 0, which is no row's id.
      for (size_t t = 0; t < c.size(); ++t) a[t] = c[t] ? c[t]->num[K] : 0;
      ids.push_back(a);
    }
    // Sorting removes the order of the walk, which the engine need not share. Repeated
    // combinations are kept, so their number is compared too.
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // Index order of two rows' values of column c of table 0.
  int KeyOrder(int c, const Row* a, const Row* b) const {
    Value x = Read(0, c, a), y = Read(0, c, b);
    switch (schema[0].type[c]) {
      case QDB_COLTYPE_INT: return Sign(s32(x.bits), s32(y.bits));
      case QDB_COLTYPE_UINT: return Sign(x.bits, y.bits);
      // As numbers, -0 and 0 have the same place in the order, unlike in the = comparison above.
      case QDB_COLTYPE_FLOAT: return Sign(AsFloat(x.bits), AsFloat(y.bits));
      case QDB_COLTYPE_STRING: return Sign(std::strncmp((x.bytes + '\0').c_str(), (y.bytes + '\0').c_str(), x.size), 0);
      default: return Sign(std::memcmp(x.bytes.data(), y.bytes.data(), x.size), 0);
    }
  }

  void CheckCursor(const Query& q) {
    bool sorted = R(2);
    int sortCol = int(R(kCols));
    bool desc = R(2);
    std::string text = "declare :cursor cursor for select * from " + q.Joins() + q.Where();
    // Only columns of the first table are sorted by, so the order can be checked from that table's
    // ids alone.
    if (sorted) text += std::string(" order by ") + kTabName[0] + "." + kColName[sortCol] + (desc ? " desc" : "");
    log.push_back(text);
    std::vector<Combo> want = Matches(q);
    QDbExprCursor_t cur{};
    QDbReturn_t ret{};
    // An empty result is reported as QDB_ERROR_NOROWRESOLVE, yet the cursor exists. It is still
    // read and destroyed below.
    ASSERT_EQ(Run(&ret, text, &cur), want.empty() ? QDB_ERROR_NOROWRESOLVE : QDB_ERROR_NONE) << Trace();
    std::vector<std::array<u32, kTables>> got;
    std::vector<u32> order;
    for (;;) {
      std::array<u32, kTables> g{};
      QDbColLiteral_t lits[kTables + 1] = {};
      for (int t = 0; t < q.tables; ++t) {
        lits[t].tableRef = kTabRef[t];
        lits[t].colRef = kColRef[K];
      }
      lits[q.tables].colRef = QDB_REF_END;
      // The first read goes to the top and each later one steps forward by one. With an empty
      // result the first read already returns the end error that leaves the loop.
      QDbErrorE e = QDbQryRetrieve(cur.QueryRef, got.empty() ? QDB_SEEK_TOP : QDB_SEEK_CURRENT, got.empty() ? 0 : 1, lits);
      if (e != QDB_ERROR_NONE) {
        EXPECT_EQ(e, QDB_ERROR_SEEKEOF);
        break;
      }
      for (int t = 0; t < q.tables; ++t) g[size_t(t)] = lits[t].uData.uintData;
      got.push_back(g);
      order.push_back(g[0]);
      // Stops a cursor that never ends. Tables hold at most 10 rows when this check runs, so three
      // of them give no more than 10 * 10 * 10 = 1000 combinations.
      ASSERT_LE(got.size(), 1000u);
    }
    if (sorted) {
      // Finds the model's row for an id the cursor returned, so that the sort column can be
      // compared without reading it through the cursor.
      auto byK = [&](u32 k) {
        for (const auto& r : rows[0])
          if (r->num[K] == k) return r.get();
        return static_cast<Row*>(nullptr);
      };
      for (size_t i = 1; i < order.size(); ++i) {
        int c = KeyOrder(sortCol, byK(order[i - 1]), byK(order[i]));
        // Each row is compared with the one before it. Equal keys may come in any order, so only a
        // step in the wrong direction fails.
        EXPECT_LE(desc ? -c : c, 0) << "order at " << i << "\n" << Trace();
      }
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, Ids(want)) << Trace();
    // A single-table cursor follows rows inserted afterwards as its condition
    // (and nothing else) says.
    if (q.tables == 1 && rows[0].size() < 20) {
      // The row goes in while the cursor is open, and the expected rows are worked out anew. It
      // has to appear if it meets the filter and stay out if not.
      InsertRandom(0);
      want = Matches(q);
      std::vector<std::array<u32, kTables>> again;
      QDbColLiteral_t lits[2] = {};
      lits[0].colRef = kColRef[K];
      lits[1].colRef = QDB_REF_END;
      for (QDbErrorE e = QDbQryRetrieve(cur.QueryRef, QDB_SEEK_TOP, 0, lits); e == QDB_ERROR_NONE;
           e = QDbQryRetrieve(cur.QueryRef, QDB_SEEK_CURRENT, 1, lits)) {
        // The two zeros stand for the unused tables, in the form Ids gives.
        again.push_back({lits[0].uData.uintData, 0, 0});
        ASSERT_LE(again.size(), 1000u);
      }
      std::sort(again.begin(), again.end());
      EXPECT_EQ(again, Ids(want)) << "after an insert\n" << Trace();
    }
    EXPECT_EQ(QDbSQLDestroyCursor(&cur), QDB_ERROR_NONE);
  }

  void CheckCount(const Query& q) {
    std::string text = "select count(*) into :u32 from " + q.Joins() + q.Where();
    log.push_back(text);
    // A start value that no count can reach, so a statement that never writes its result is
    // noticed.
    u32 n = 12345;
    QDbReturn_t ret{};
    Run(&ret, text, &n);
    EXPECT_EQ(n, u32(Matches(q).size())) << Trace();
  }

  void CheckUpdate() {
    int t = int(R(kTables));
    Query q;
    q.tables = 1;
    q.filter = Filter(1, 2);
    // Rebase the filter on table t: a single-table statement names only it.
    std::string where = q.filter->Text(true);
    // The filter was made for the first table, and only its text is changed to name table t. Each
    // table name has six characters with its quotes, so the search goes on six further.
    for (size_t p = 0; (p = where.find("'TAB0'", p)) != std::string::npos; p += 6) where.replace(p, 6, kTabName[t]);
    // Matches reads a single-table query from entry 0, so table t takes that place for a moment.
    // Both swaps are undone before anything else uses the model. The pointers in hit stay valid,
    // because the rows themselves do not move.
    std::swap(rows[0], rows[t]);
    std::swap(schema[0], schema[t]);
    std::vector<Combo> hit = Matches(q);
    std::swap(rows[0], rows[t]);
    std::swap(schema[0], schema[t]);
    // Drawn for the width of table t's own column, so the engine stores it uncut and the model can
    // take it as it is.
    u32 v = RandomNumber(t, U);
    std::string text = std::string("update ") + kTabName[t] + " set 'UUUU' = " + std::to_string(v) + " where " + where;
    log.push_back(text);
    QDbReturn_t ret{};
    QDbErrorE e = Run(&ret, text);
    EXPECT_EQ(e, hit.empty() ? QDB_ERROR_NOROWRESOLVE : QDB_ERROR_NONE) << Trace();
    // Rows that already hold the value count as well, so this is the number of rows found, not of
    // rows changed.
    EXPECT_EQ(u32(ret.rowsAffected), u32(hit.size())) << Trace();
    // The rows belong to this fixture and only the view of them in Combo is const, so writing
    // through the cast is allowed.
    for (const Combo& c : hit) const_cast<Row*>(c[0])->num[U] = v;
  }

  void CheckDelete(const Query& q) {
    std::string text = "delete from " + q.Joins() + q.Where();
    log.push_back(text);
    std::vector<Combo> hit = Matches(q);
    std::vector<u32> gone;
    for (const Combo& c : hit) gone.push_back(c[0]->num[K]);
    std::sort(gone.begin(), gone.end());
    // A delete removes rows of the first table only. One that is joined with three partners
    // appears three times in hit but is deleted and counted once.
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    QDbReturn_t ret{};
    // Unlike the update, a delete that finds no row returns no error.
    EXPECT_EQ(Run(&ret, text), QDB_ERROR_NONE) << Trace();
    EXPECT_EQ(u32(ret.rowsAffected), u32(gone.size())) << Trace();
    auto& r0 = rows[0];
    // This frees the model's rows, so the pointers in hit must not be used from here on.
    r0.erase(std::remove_if(r0.begin(), r0.end(),
                            [&](const std::unique_ptr<Row>& r) { return std::binary_search(gone.begin(), gone.end(), r->num[K]); }),
             r0.end());
  }

  // The engine's tables against the model: ids and every number.
  void CheckTables() {
    for (int t = 0; t < kTables; ++t) {
      QDbTable_t* tb = _QDbTblFindTable(Db(), kTabRef[t]);
      std::vector<std::array<u32, 4>> got, want;
      for (u32 r = 0; r < tb->nextRow; ++r) {
        // Deleted rows keep their slot until it is used again, so the scan has to pass over them.
        if (_QDbTblRowIsDeleted(tb, r)) continue;
        std::array<u32, 4> a{};
        // Signed columns are read with sign extension to give the same 32-bit pattern as the model
        // holds.
        for (int c = 0; c < 4; ++c) a[size_t(c)] = Get(tb, r, kColRef[c], c == K || c == I);
        got.push_back(a);
      }
      for (const auto& r : rows[t]) want.push_back({r->num[0], r->num[1], r->num[2], r->num[3]});
      // Slots are reused after deletes, so the engine's row order differs from the model's and
      // both sides are sorted.
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << "table " << t << "\n" << Trace();
    }
  }
};
}  // namespace

TEST_F(Differential, QueriesMatchANaiveNestedLoopEvaluator) {
  const char* env = std::getenv("VELTRA_QDB_ROUNDS");
  const int rounds = env ? std::atoi(env) : 1000;
  // The seed is fixed, so a failure can be repeated. A round depends on all the draws before it,
  // so a replay has to begin at round 0.
  const u32 seed = 20261214;
  rng.seed(seed);
  // Ends at the first failure, since a model that no longer agrees with the engine would make
  // later rounds fail as well.
  for (int round = 0; round < rounds && !HasFailure(); ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    log.clear();
    // Tables come first because the index filters draw constants that fit their columns. The
    // queries come after the indexes because they borrow from those filters.
    BuildTables();
    CreateIndexes();
    if (HasFailure()) break;
    CheckCursor(RandomQuery());
    CheckCount(RandomQuery());
    // The cursor check may have added a row by now, and this one changes values. Both are carried
    // into the model, so the delete and the final comparison start from the current state.
    CheckUpdate();
    CheckDelete(RandomQuery());
    CheckTables();
    // No query may stay open at the end of a round, as a live cursor would make the next round's
    // table destruction fail.
    EXPECT_EQ(_qDbQueries, nullptr);
  }
}
