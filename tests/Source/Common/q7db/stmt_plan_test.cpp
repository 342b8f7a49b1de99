// Plans that seek an index must give the rows a plain walk gives: each case
// runs the same statements on tables without and with the index.
#include "stmt_test_util.h"

namespace {
struct Counts {
  u32 selected = 0, updated = 0, deleted = 0;
  bool operator==(const Counts&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Counts& c) {
  return o << "{select " << c.selected << ", update " << c.updated << ", delete " << c.deleted << "}";
}
}  // namespace

class StmtPlan : public StmtTest {
 protected:
  // Builds the case's tables, creates its index when asked, then counts the
  // rows a select, an update (single-table; none when empty) and a delete act on.
  template <class Build>
  Counts RunCase(Build build, bool withIndex, const std::string& index, const std::string& select,
                 const std::string& update, const std::string& del) {
    build();
    if (withIndex) {
      EXPECT_EQ(Run(nullptr, index, Ref4("IXXX")), QDB_ERROR_NONE) << index;
    }
    Counts c;
    QDbReturn_t ret{};
    EXPECT_NE(Run(&ret, select, &c.selected), QDB_ERROR_BADARGUMENT) << select;
    ret = {};
    if (!update.empty()) Run(&ret, update);
    c.updated = u32(ret.rowsAffected);
    ret = {};
    Run(&ret, del);
    c.deleted = u32(ret.rowsAffected);
    return c;
  }
  void Drop(std::initializer_list<u32> tables) {
    for (u32 t : tables) QDbTblDestroy(kDb, t);
  }
};

// A comparison of two columns of one table is no seek: the other column is
// not known before the table is reached.
TEST_F(StmtPlan, SameTableColumnComparisonIsNotSought) {
  constexpr u32 kTab = Ref4("TTAB"), kA = Ref4("AAAA"), kB = Ref4("BBBB"), kC = Ref4("CCCC");
  auto build = [&] {
    Drop({kTab});
    MakeTable(kTab, {Col(QDB_COLTYPE_INT, kA, 32), Col(QDB_COLTYPE_INT, kB, 32), Col(QDB_COLTYPE_UINT, kC, 8)}, 10);
    for (auto [a, b] : {std::pair{1u, 5u}, {2u, 0u}, {3u, 0u}}) ASSERT_EQ(Insert(kTab, {{kA, a}, {kB, b}}), QDB_ERROR_NONE);
  };
  for (const char* op : {">=", ">", "<", "<=", "="}) {
    SCOPED_TRACE(op);
    std::string cond = std::string("'AAAA' ") + op + " 'BBBB'";
    Counts want{};
    for (auto [a, b] : {std::pair{1, 5}, {2, 0}, {3, 0}}) {
      bool m = std::string(op) == ">=" ? a >= b : std::string(op) == ">" ? a > b : std::string(op) == "<" ? a < b
                                                                          : std::string(op) == "<=" ? a <= b : a == b;
      want.selected += m;
    }
    want.updated = want.deleted = want.selected;
    for (const char* index : {"create :index index on 'TTAB' order by 'AAAA'",
                              "create :index unique index on 'TTAB' order by 'AAAA' desc"}) {
      for (bool with : {false, true}) {
        Counts got = RunCase(build, with, index, "select count(*) into :u32 from 'TTAB' where " + cond,
                             "update 'TTAB' set 'CCCC' = 9 where " + cond, "delete from 'TTAB' where " + cond);
        EXPECT_EQ(got, want) << index << (with ? " with" : " without") << " the index";
      }
    }
  }
}

// A text join sought through an index on a longer text column compares over
// the shorter column, as the expression does.
TEST_F(StmtPlan, TextJoinThroughALongerKeyMatchesAsTheExpression) {
  constexpr u32 kShort = Ref4("TSHO"), kLong = Ref4("TLON"), kS = Ref4("SSSS"), kZ = Ref4("ZZZZ"),
                kL = Ref4("LLLL"), kN = Ref4("NNNN");
  auto build = [&] {
    Drop({kShort, kLong});
    MakeTable(kShort, {Col(QDB_COLTYPE_STRING, kS, 8), Col(QDB_COLTYPE_STRING, kZ, 8)}, 10);
    MakeTable(kLong, {Col(QDB_COLTYPE_STRING, kL, 32), Col(QDB_COLTYPE_UINT, kN, 8)}, 10);
    ASSERT_EQ(Run(nullptr, "insert into 'TSHO' set 'SSSS' = :str and 'ZZZZ' = :str", "a", "z"), QDB_ERROR_NONE);
    for (const char* l : {"a", "abcd"})
      ASSERT_EQ(Run(nullptr, "insert into 'TLON' set 'LLLL' = :str", l), QDB_ERROR_NONE);
  };
  const std::string join = " 'TSHO' inner join 'TLON' on 'TLON'.'LLLL' = 'TSHO'.'SSSS'";
  for (bool with : {false, true}) {
    Counts got = RunCase(build, with, "create :index index on 'TLON' order by 'LLLL'",
                         "select count(*) into :u32 from" + join, "", "delete from" + join);
    EXPECT_EQ(got, (Counts{2, 0, 1})) << (with ? "with" : "without") << " the index";
  }
}

// A cursor over an empty non-unique index sought by its condition keeps the
// condition for rows inserted afterwards.
TEST_F(StmtPlan, CursorOverAnEmptySoughtIndexKeepsItsCondition) {
  constexpr u32 kTab = Ref4("TTAB"), kA = Ref4("AAAA");
  for (bool with : {false, true}) {
    SCOPED_TRACE(with ? "with the index" : "without the index");
    Drop({kTab});
    MakeTable(kTab, {Col(QDB_COLTYPE_INT, kA, 32)}, 10);
    if (with) {
      ASSERT_EQ(Run(nullptr, "create :index index on 'TTAB' order by 'AAAA'", Ref4("IXXX")), QDB_ERROR_NONE);
    }
    QDbExprCursor_t cur{};
    QDbReturn_t ret{};
    EXPECT_EQ(Run(&ret, "declare :cursor cursor for select * from 'TTAB' where 'AAAA' = 2", &cur), QDB_ERROR_NOROWRESOLVE);
    ASSERT_EQ(Insert(kTab, {{kA, 0}}), QDB_ERROR_NONE);
    int a = -1;
    EXPECT_EQ(Run(&ret, "fetch next :cursor 'AAAA' into :i32", &cur, &a), QDB_ERROR_SEEKEOF) << "row " << a;
    QDbSQLDestroyCursor(&cur);
  }
}

// A filtered index of a joined table is implied only by a condition on that
// table's own column, never by one on another table's column of that index.
TEST_F(StmtPlan, JoinedTableFilterIsMatchedByTableAndColumn) {
  constexpr u32 kA = Ref4("TAAA"), kB = Ref4("TBBB"), kK = Ref4("KKKK"), kV = Ref4("VVVV"), kW = Ref4("WWWW");
  auto build = [&] {
    Drop({kA, kB});
    for (u32 t : {kA, kB})
      MakeTable(t, {Col(QDB_COLTYPE_INT, kK, 32), Col(QDB_COLTYPE_UINT, kV, 8), Col(QDB_COLTYPE_UINT, kW, 8)}, 10);
    ASSERT_EQ(Insert(kA, {{kK, 1}, {kV, 5}}), QDB_ERROR_NONE);
    ASSERT_EQ(Insert(kB, {{kK, 1}, {kV, 0}}), QDB_ERROR_NONE);
    ASSERT_EQ(Insert(kB, {{kK, 1}, {kV, 5}}), QDB_ERROR_NONE);
  };
  const std::string join = " 'TAAA' inner join 'TBBB' on 'TBBB'.'KKKK' = 'TAAA'.'KKKK' and 'TAAA'.'VVVV' = 5";
  for (const char* index : {"create :index index on 'TBBB' where 'VVVV' = 5 order by 'KKKK'",
                            "create :index index on 'TBBB' where 'VVVV' = 5 order by 'WWWW'"}) {
    for (bool with : {false, true}) {
      Counts got = RunCase(build, with, index, "select count(*) into :u32 from" + join, "", "delete from" + join);
      EXPECT_EQ(got, (Counts{2, 0, 1})) << index << (with ? " with" : " without") << " the index";
    }
  }
}

// A left outer join followed by an inner join: when no row of the left-joined
// table survives the inner join, the combination goes on with a null row for
// it, whose columns read 0, so a row of the inner-joined table matching 0 joins.
TEST_F(StmtPlan, LeftOuterThenInnerJoinAddsANullRow) {
  constexpr u32 kA = Ref4("TAAA"), kB = Ref4("TBBB"), kC = Ref4("TCCC"), kK = Ref4("KKKK");
  for (u32 t : {kA, kB, kC}) MakeTable(t, {Col(QDB_COLTYPE_INT, kK, 32)}, 10);
  ASSERT_EQ(Insert(kA, {{kK, 1}}), QDB_ERROR_NONE);
  ASSERT_EQ(Insert(kB, {{kK, 1}}), QDB_ERROR_NONE);
  ASSERT_EQ(Insert(kC, {{kK, 2}}), QDB_ERROR_NONE);
  ASSERT_EQ(Insert(kC, {{kK, 0}}), QDB_ERROR_NONE);
  QDbExprCursor_t cur{};
  QDbReturn_t ret{};
  ASSERT_EQ(Run(&ret, "declare :cursor cursor for select * from 'TAAA' left outer join 'TBBB' on 'TBBB'.'KKKK' = 'TAAA'.'KKKK' inner join 'TCCC' on 'TCCC'.'KKKK' = 'TBBB'.'KKKK'",
                &cur),
            QDB_ERROR_NONE);
  int a = 0, b = -1, c = -1;  // TBBB's only row holds 1: 0 is its null row
  ASSERT_EQ(Run(&ret, "fetch next :cursor 'TAAA'.'KKKK' into :i32 and 'TBBB'.'KKKK' into :i32 and 'TCCC'.'KKKK' into :i32", &cur,
                &a, &b, &c),
            QDB_ERROR_NONE);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(Run(&ret, "fetch next :cursor 'TAAA'.'KKKK' into :i32", &cur, &a), QDB_ERROR_SEEKEOF);
  QDbSQLDestroyCursor(&cur);
}

// Float equality compares bit patterns, while a float index orders -0 with 0:
// an equality seek must not end its walk at the -0 row before reaching 0.
TEST_F(StmtPlan, FloatEqualityFindsZeroBesideNegativeZero) {
  constexpr u32 kTab = Ref4("TTAB"), kF = Ref4("FFFF"), kC = Ref4("CCCC");
  auto build = [&] {
    Drop({kTab});
    MakeTable(kTab, {Col(QDB_COLTYPE_FLOAT, kF, 32), Col(QDB_COLTYPE_UINT, kC, 8)}, 10);
    for (float f : {-0.0f, 0.0f, -0.0f, 1.0f}) {
      u32 bits;
      std::memcpy(&bits, &f, 4);
      ASSERT_EQ(Insert(kTab, {{kF, bits}}), QDB_ERROR_NONE);
    }
  };
  const std::string cond = " where 'FFFF' = 0.0 and 'FFFF' <= 0.5";
  for (const char* index : {"create :index index on 'TTAB' order by 'FFFF'",
                            "create :index index on 'TTAB' order by 'FFFF' desc"}) {
    for (bool with : {false, true}) {
      Counts got = RunCase(build, with, index, "select count(*) into :u32 from 'TTAB'" + cond,
                           "update 'TTAB' set 'CCCC' = 9" + cond, "delete from 'TTAB'" + cond);
      EXPECT_EQ(got, (Counts{1, 1, 1})) << index << (with ? " with" : " without") << " the index";
    }
  }
}
