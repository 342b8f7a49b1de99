// Randomised differential test of statements against a naive evaluator, and
// the row-change upkeep of open cursors, callbacks and compiler limits.
#include <algorithm>
#include <map>
#include <random>

#include "stmt_test_util.h"

#include "Source/Common/q7db/q7db_io_local.h"

namespace {
constexpr u32 kK = Ref4("KKKK");
constexpr u32 kV = Ref4("VVVV");
// Statement text needs the quoted names and the table calls need the packed refs, so this array
// and kTabRef must list the same tables in the same order.
const char* kTab[3] = {"'TAB0'", "'TAB1'", "'TAB2'"};
const u32 kTabRef[3] = {Ref4("TAB0"), Ref4("TAB1"), Ref4("TAB2")};

struct Row {
  u32 k, v;
};
using Model = std::vector<std::vector<Row>>;

// op is an index into kOps, so the cases here and the strings there must stay in step: 3 means
// "<=" in both, and 5 falls to the default as "!=".
bool Cmp(u32 a, int op, u32 b) {
  switch (op) {
    case 0: return a == b;
    case 1: return a < b;
    case 2: return a > b;
    case 3: return a <= b;
    case 4: return a >= b;
    default: return a != b;
  }
}
const char* kOps[] = {"=", "<", ">", "<=", ">=", "!="};
}  // namespace

class StmtRandom : public StmtTest {
 protected:
  // Reads the rows straight from table storage, from 0 up to nextRow, leaving out those marked
  // deleted. No statement, plan or index takes part, so the model stays an independent witness of
  // what the statements did.
  Model ReadModel() {
    Model m(3);
    for (u32 t = 0; t < 3; ++t) {
      QDbTable_t* tb = _QDbTblFindTable(Db(), kTabRef[t]);
      for (u32 r = 0; r < tb->nextRow; ++r)
        if (!_QDbTblRowIsDeleted(tb, r)) m[t].push_back({Get(tb, r, kK), Get(tb, r, kV)});
    }
    return m;
  }
};

// Each round builds three small tables with random indexes, runs one random cursor query and
// compares its rows with nested loops over the model. It then updates and deletes with that cursor
// still open and compares the stored tables with the same changes made to the model.
TEST_F(StmtRandom, StatementsMatchANaiveEvaluator) {
  // The seed is fixed and the draws happen in a set order, so a failing round repeats exactly.
  // Adding or removing a draw changes all the rounds after it.
  const u32 seed = 20240611;
  std::mt19937 rng(seed);
  auto R = [&](u32 n) { return u32(rng() % n); };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    // Keys run on across the three tables and start at 1. A 0 in a result can therefore stand only
    // for a null row or a table not joined, and the unique index below never meets a duplicate.
    u32 nextK = 1;
    for (u32 t = 0; t < 3; ++t) {
      QDbTblDestroy(kDb, kTabRef[t]);
      MakeTable(kTabRef[t], {Col(QDB_COLTYPE_INT, kK, 32), Col(QDB_COLTYPE_UINT, kV, 8)}, 40);
      u32 rows = R(12);
      for (u32 i = 0; i < rows; ++i) ASSERT_EQ(Insert(kTabRef[t], {{kK, nextK++}, {kV, R(5)}}), QDB_ERROR_NONE);
      // Whether an index exists is left to chance, so the same kinds of statement run with and
      // without one. This index is not unique because VVVV takes just the values 0 to 4 and
      // repeats.
      if (R(2)) {
        ASSERT_EQ(Run(nullptr, std::string("create :index index on ") + kTab[t] + " order by 'VVVV'", Ref4("IXV0")),
                  QDB_ERROR_NONE);
      }
      if (R(2)) {
        ASSERT_EQ(Run(nullptr, std::string("create :index unique index on ") + kTab[t] + " order by 'KKKK' desc",
                      Ref4("IXK0")),
                  QDB_ERROR_NONE);
      }
    }
    Model m = ReadModel();
    int op = int(R(6));
    u32 c = R(5);
    u32 tables = 1 + R(3);
    // Both flags are drawn even when fewer tables are joined, which keeps the number of draws
    // independent of the table count. The first entry is a placeholder, as TAB0 starts the join.
    bool left[3] = {false, R(2) == 1, R(2) == 1};
    std::string text = "declare :cursor cursor for select * from 'TAB0'";
    if (tables > 1) text += std::string(left[1] ? " left outer" : " inner") + " join 'TAB1' on 'TAB1'.'VVVV' = 'TAB0'.'VVVV'";
    // Here the newly joined table stands on the right of the comparison, while the first join has
    // it on the left, so both ways of writing a join condition are exercised.
    if (tables > 2) text += std::string(left[2] ? " left outer" : " inner") + " join 'TAB2' on 'TAB1'.'VVVV' = 'TAB2'.'KKKK'";
    text += std::string(" where 'TAB0'.'VVVV' ") + kOps[op] + " :u32";
    bool sorted = R(2);
    if (sorted) text += " order by 'TAB0'.'VVVV' desc";
    // Naive evaluation: (k0, k1, k2) with 0 for a null row.
    std::vector<std::array<u32, 4>> want;
    for (const Row& a : m[0]) {
      if (!Cmp(a.v, op, c)) continue;
      std::vector<std::array<u32, 4>> partial;
      if (tables == 1) {
        // The fourth slot carries TAB0's VVVV, the sort column, so that the order of the fetched
        // rows can be checked later.
        partial.push_back({a.k, 0, 0, a.v});
      } else {
        std::vector<const Row*> b1;
        for (const Row& b : m[1]) {
          if (b.v == a.v) b1.push_back(&b);
        }
        // A left outer join keeps the TAB0 row with a null partner. For an inner join the list
        // stays empty and the row yields nothing. With TAB0 row (1, 3) and TAB1 rows (2, 3) and
        // (3, 3), a two-table join gives {1, 2, 0, 3} and {1, 3, 0, 3}.
        if (b1.empty() && left[1]) b1.push_back(nullptr);
        for (const Row* b : b1) {
          u32 bv = b ? b->v : 0;
          if (tables == 2) {
            partial.push_back({a.k, b ? b->k : 0, 0, a.v});
            continue;
          }
          std::vector<const Row*> b2;
          for (const Row& d : m[2]) {
            // A null TAB1 row reads 0 and keys start at 1, so it can match no TAB2 row. The test
            // on b states this outright instead of relying on the key range.
            if (b && d.k == bv) b2.push_back(&d);
          }
          if (b2.empty() && left[2]) b2.push_back(nullptr);
          for (const Row* d : b2) partial.push_back({a.k, b ? b->k : 0, d ? d->k : 0, a.v});
        }
      }
      want.insert(want.end(), partial.begin(), partial.end());
    }
    QDbExprCursor_t cur{};
    QDbReturn_t ret{};
    QDbErrorE e = Run(&ret, text, &cur, c);
    // Declaring a cursor whose query finds nothing reports NOROWRESOLVE, yet the cursor exists:
    // the loop below still fetches from it and must get SEEKEOF at once.
    ASSERT_EQ(e, want.empty() ? QDB_ERROR_NOROWRESOLVE : QDB_ERROR_NONE) << text;
    std::vector<std::array<u32, 4>> got;
    for (;;) {
      // Slots of tables not in the join stay 0, which is what the expected rows hold there.
      std::array<u32, 4> g{};
      if (tables == 1) {
        e = Run(&ret, "fetch next :cursor 'KKKK' into :u32 and 'VVVV' into :u32", &cur, &g[0], &g[3]);
      } else if (tables == 2) {
        e = Run(&ret, "fetch next :cursor 'TAB0'.'KKKK' into :u32 and 'TAB1'.'KKKK' into :u32 and 'TAB0'.'VVVV' into :u32",
                &cur, &g[0], &g[1], &g[3]);
      } else {
        e = Run(&ret, "fetch next :cursor 'TAB0'.'KKKK' into :u32 and 'TAB1'.'KKKK' into :u32 and 'TAB2'.'KKKK' into :u32 and 'TAB0'.'VVVV' into :u32",
                &cur, &g[0], &g[1], &g[2], &g[3]);
      }
      if (e != QDB_ERROR_NONE) break;
      got.push_back(g);
    }
    // The loop stops at any error, so this makes sure it stopped at the end of the rows and not on
    // a failed fetch.
    EXPECT_EQ(e, QDB_ERROR_SEEKEOF);
    // The order has to be checked before got is sorted below. Rows with equal VVVV may come in any
    // order, so neighbours need only not increase.
    if (sorted) {
      for (size_t i = 1; i < got.size(); ++i) {
        EXPECT_GE(got[i - 1][3], got[i][3]) << text;
      }
    }
    // Without an order by clause the row order is not part of the result. Sorting both sides
    // compares them as multisets, so a row returned twice or lost still shows.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << text;
    // Changes with the cursor open.
    u32 from = R(5), to = R(5);
    // A row counts as changed when it matches, even if from equals to: two rows holding 3 and an
    // update from 3 to 3 must still report 2 rows affected.
    u32 changed = 0;
    for (auto& r : m[0]) {
      if (r.v == from) {
        r.v = to;
        ++changed;
      }
    }
    e = Run(&ret, "update 'TAB0' set 'VVVV' = :u32 where 'VVVV' = :u32", to, from);
    EXPECT_EQ(e, changed ? QDB_ERROR_NONE : QDB_ERROR_NOROWRESOLVE);
    EXPECT_EQ(ret.rowsAffected, changed);
    u32 del = R(5);
    u32 deleted = 0;
    for (auto& r : m[1]) deleted += r.v == del;
    m[1].erase(std::remove_if(m[1].begin(), m[1].end(), [&](const Row& r) { return r.v == del; }), m[1].end());
    // Unlike the update above, a delete that matches no row still returns NONE, so only the row
    // count tells the two outcomes apart.
    EXPECT_EQ(Run(&ret, "delete from 'TAB1' where 'VVVV' = :u32", del), QDB_ERROR_NONE);
    EXPECT_EQ(ret.rowsAffected, deleted);
    // The open cursor can still be read end to end.
    for (u32 i = 0; i < 100 && Run(&ret, "fetch next :cursor 'TAB0'.'KKKK' into :u32", &cur, &from) == QDB_ERROR_NONE; ++i) {
    }
    Model now = ReadModel();
    for (u32 t = 0; t < 3; ++t) {
      auto key = [](const Row& r) { return std::make_pair(r.k, r.v); };
      std::vector<std::pair<u32, u32>> a, b;
      for (auto& r : now[t]) a.push_back(key(r));
      for (auto& r : m[t]) b.push_back(key(r));
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      EXPECT_EQ(a, b) << "table " << t;
    }
    EXPECT_EQ(QDbSQLDestroyCursor(&cur), QDB_ERROR_NONE);
    // Destroying the round's cursor must leave the list of live queries empty before the next
    // round destroys the tables.
    EXPECT_EQ(_qDbQueries, nullptr);
  }
}

// COLA holds 0 to 4, and 100 still satisfies the condition, so a walk that met moved rows again
// would report more than 5.
TEST_F(StmtTest, UpdateThroughAnIndexOnTheChangedColumnCountsEachRowOnce) {
  Fixture();
  ASSERT_EQ(Run(nullptr, "create :index index on 'TBLA' order by 'COLA'", Ref4("IDXA")), QDB_ERROR_NONE);
  QDbReturn_t ret{};
  // Each row moves past the walk's position; it must still be written once.
  ASSERT_EQ(Run(&ret, "update 'TBLA' set 'COLA' = 100 where 'COLA' >= 0"), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 5);
}

// Starting from 0 to 4, deleting row 2 under the cursor leaves it on 1. Deleting the first row, 0,
// leaves nothing before it, so the cursor lands on the new first row, 1.
TEST_F(StmtTest, DeletingTheRowUnderAnIndexCursorMovesItBack) {
  Fixture();
  ASSERT_EQ(Run(nullptr, "create :index index on 'TBLA' order by 'COLA'", Ref4("IDXA")), QDB_ERROR_NONE);
  QDbExprCursor_t c{};
  ASSERT_EQ(Run(nullptr, "declare :cursor cursor for select * from 'TBLA' order by 'COLA'", &c), QDB_ERROR_NONE);
  QDbColLiteral_t lit[2] = {};
  int a = 0;
  // QDB_REF_END closes the list of columns to retrieve, so it must follow the last wanted entry.
  lit[1].colRef = QDB_REF_END;
  lit[0].colRef = kA;
  ASSERT_EQ(QDbQryRetrieve(c.QueryRef, QDB_SEEK_TOP, 2, lit), QDB_ERROR_NONE);
  EXPECT_EQ(lit[0].uData.intData, 2);
  ASSERT_EQ(Run(nullptr, "delete from 'TBLA' where 'COLA' = 2"), QDB_ERROR_NONE);
  ASSERT_EQ(QDbQryRetrieve(c.QueryRef, QDB_SEEK_CURRENT, 0, lit), QDB_ERROR_NONE);
  EXPECT_EQ(lit[0].uData.intData, 1);
  ASSERT_EQ(QDbQryRetrieve(c.QueryRef, QDB_SEEK_TOP, 0, lit), QDB_ERROR_NONE);
  ASSERT_EQ(Run(nullptr, "delete from 'TBLA' where 'COLA' = 0"), QDB_ERROR_NONE);
  ASSERT_EQ(QDbQryRetrieve(c.QueryRef, QDB_SEEK_CURRENT, 0, lit), QDB_ERROR_NONE);
  EXPECT_EQ(lit[0].uData.intData, 1);
  (void)a;
  QDbSQLDestroyCursor(&c);
}

// The join gives COLB values 0, 10, 20, 30, 40 and the cursor stands on 20. Changing 10 to 25
// reorders them to 0, 20, 25, 30, 40; the cursor must stay on 20 and find 25 one step on.
TEST_F(StmtTest, KeyUpdateUnderAJoinCursorRebuildsItNearTheOldKey) {
  Fixture();
  QDbExprCursor_t c{};
  ASSERT_EQ(Run(nullptr, "declare :cursor cursor for select * from 'TBLA' inner join 'TBLB' on 'TBLB'.'COLA' = 'TBLA'.'COLA' order by 'TBLA'.'COLB'", &c),
            QDB_ERROR_NONE);
  QDbColLiteral_t lit[3] = {};
  lit[0].tableRef = kT;
  lit[0].colRef = kB;
  lit[1].tableRef = kT;
  lit[1].colRef = kA;
  lit[2].colRef = QDB_REF_END;
  ASSERT_EQ(QDbQryRetrieve(c.QueryRef, QDB_SEEK_TOP, 2, lit), QDB_ERROR_NONE);
  EXPECT_EQ(lit[0].uData.uintData, 20u);
  ASSERT_EQ(Run(nullptr, "update 'TBLA' set 'COLB' = 25 where 'COLA' = 1"), QDB_ERROR_NONE);
  ASSERT_EQ(QDbQryRetrieve(c.QueryRef, QDB_SEEK_CURRENT, 0, lit), QDB_ERROR_NONE);
  EXPECT_EQ(lit[0].uData.uintData, 20u);
  ASSERT_EQ(QDbQryRetrieve(c.QueryRef, QDB_SEEK_CURRENT, 1, lit), QDB_ERROR_NONE);
  EXPECT_EQ(lit[0].uData.uintData, 25u);
  EXPECT_EQ(lit[1].uData.intData, 1);
  QDbSQLDestroyCursor(&c);
}

namespace {
QDbErrorE gNested = QDB_ERROR_NONE;
int gCalls = 0;
// Runs inside the update that triggered it and tries a delete of its own. The result goes into a
// global because a plain function pointer carries no state back to the test.
void Trig(u32, u32, u32 kind, QDbColLiteral_t*, QDbColLiteral_t*) {
  ++gCalls;
  EXPECT_EQ(kind, 1u);
  gNested = QDbCompilePerformOp(nullptr, QDbStmt("delete from 'TBLA' where 'COLA' = 1").c_str());
}
}  // namespace

TEST_F(StmtTest, UpdateCallbacksFireAndReentryIsRefused) {
  Fixture();
  gCalls = 0;
  gNested = QDB_ERROR_NONE;
  QDbTable_t* t = _QDbTblFindTable(Db(), kT);
  t->trigSets[0].trigFunc = Trig;
  QDbReturn_t ret{};
  // Writing the value a row already holds changes nothing and calls nobody.
  ASSERT_EQ(Run(&ret, "update 'TBLA' set 'COLA' = 2 where 'COLA' = 2"), QDB_ERROR_NONE);
  EXPECT_EQ(ret.rowsAffected, 1);
  EXPECT_EQ(gCalls, 0);
  ASSERT_EQ(Run(&ret, "update 'TBLA' set 'COLB' = 7 where 'COLA' = 2"), QDB_ERROR_NONE);
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gNested, QDB_ERROR_INUSE);
  // The refused inner statement must not leave an entry on the parse stack once the outer update
  // is done.
  EXPECT_EQ(ParseTop(), 0u);
  t->trigSets[0].trigFunc = nullptr;
}

TEST_F(StmtTest, QueryCallbacksSeeChanges) {
  Fixture();
  QDbExprCursor_t c{};
  ASSERT_EQ(Run(nullptr, "declare :cursor cursor for select * from 'TBLA'", &c), QDB_ERROR_NONE);
  // The callback is a lambda without captures, so its counter has to be static, and it is reset
  // because a static keeps its value if the test runs again.
  static int calls;
  calls = 0;
  QDbQuery_t* q = _QDbQryFind(c.QueryRef);
  q->pTrigger = [](u32) { ++calls; };
  ASSERT_EQ(Run(nullptr, "delete from 'TBLA' where 'COLA' = 4"), QDB_ERROR_NONE);
  EXPECT_EQ(calls, 1);
  QDbSQLDestroyCursor(&c);
}

// A table-replacing image load deletes and inserts rows as statements do: the
// table is marked modified and the live queries' change callbacks run.
TEST_F(StmtTest, TableReplaceLoadMarksTheTableAndCallsChangeCallbacks) {
  Fixture();
  ASSERT_EQ(QDbTblInfoSetPersistent(kDb, kT, 1), QDB_ERROR_NONE);
  u32 n = 0;
  for (QDbTable_t* p = Db()->pTables; p; p = p->pNextTable) n += (p->tableFlags & QDB_TBLFLAG_PERSISTENT) ? 1 : 0;
  // The buffer needs 28 bytes beyond the computed save size, plus 8 for each persistent table
  // counted above.
  const u32 size = _QDbIODatabaseSaveSize(Db(), nullptr) + 28 + 8 * n;
  std::vector<u8> image(size);
  QDbIOMemSpecT where{image.data(), 0, size, 0};
  ASSERT_EQ(QDbSave(kDb, &where, &qdbiomemCallback), QDB_ERROR_NONE);
  QDbExprCursor_t c{};
  ASSERT_EQ(Run(nullptr, "declare :cursor cursor for select * from 'TBLA'", &c), QDB_ERROR_NONE);
  static int calls;
  calls = 0;
  _QDbQryFind(c.QueryRef)->pTrigger = [](u32) { ++calls; };
  QDbTable_t* t = _QDbTblFindTable(Db(), kT);
  t->tableFlags &= ~QDB_TBLFLAG_MODIFIED;
  QDbIOMemSpecT from{image.data(), 0, size, 0};
  ASSERT_EQ(QDbLoad(kDb, &from, QDB_LOADTYPE_TABLEREPLACE, &qdbiomemCallback), QDB_ERROR_NONE);
  // The load replaces all five rows, but the callback is expected once for the whole load, not
  // once a row.
  EXPECT_EQ(calls, 1);
  QDbSQLDestroyCursor(&c);
  // The second load runs after the cursor is gone, so the flag must be set without that query's
  // help. Reading t again relies on the load keeping the same table object.
  t->tableFlags &= ~QDB_TBLFLAG_MODIFIED;
  from = {image.data(), 0, size, 0};
  ASSERT_EQ(QDbLoad(kDb, &from, QDB_LOADTYPE_TABLEREPLACE, &qdbiomemCallback), QDB_ERROR_NONE);
  EXPECT_TRUE(t->tableFlags & QDB_TBLFLAG_MODIFIED);
}

// Each statement is oversized in a different way: 201 comparisons, 5000 open parentheses, a
// 120-character literal, a 60-character word and eight sort columns. All must be refused with
// EXCEEDED.
TEST_F(StmtTest, OverflowsGiveAnErrorAndExecuteNothing) {
  Fixture();
  std::string cond = "'COLA' = 1";
  for (int i = 0; i < 200; ++i) cond += " and 'COLA' = 1";
  QDbReturn_t ret{};
  EXPECT_EQ(Run(&ret, "delete from 'TBLA' where " + cond), QDB_ERROR_EXCEEDED);
  std::string parens(5000, '(');
  EXPECT_EQ(Run(&ret, "delete from 'TBLA' where " + parens), QDB_ERROR_EXCEEDED);
  std::string lits = "select 'COLA' into :i32 from 'TBLA' where 'NAME' = [" + std::string(120, 'x') + "]";
  int a = 0;
  EXPECT_EQ(Run(&ret, lits, &a), QDB_ERROR_EXCEEDED);
  EXPECT_EQ(Run(&ret, "delete from 'TBLA' where " + std::string(60, 'w') + " = 1"), QDB_ERROR_EXCEEDED);
  EXPECT_EQ(Run(&ret, "select into 'OUTT' * from 'TBLA' order by 'COLA' and 'COLA' and 'COLA' and 'COLA' and 'COLA' and 'COLA' and 'COLA' and 'COLA'"),
            QDB_ERROR_EXCEEDED);
  // Five rows left shows that none of the refused deletes ran. The stack checks after it make sure
  // an abandoned compile gives back all it had taken, or later statements would have less room.
  u16 count = 0;
  QDbTblGetCount(kDb, kT, nullptr, &count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(ParseTop(), 0u);
  EXPECT_EQ(_q7dbSQLStack.ExpressionStack._idxCurObj, 0u);
  EXPECT_EQ(_q7dbSQLStack.ColLitStack._idxCurObj, 0u);
}
