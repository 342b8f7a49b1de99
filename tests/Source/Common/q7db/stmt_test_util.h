// Statement tests: the engine fixture plus the compiler's stacks at the
// game's capacities, and readable statements turned into the stored form.
#pragma once
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/q7db/q7db_sql_local.h"
#include "q7db_test_util.h"
#include "qdbstmt/qdbstmt.h"

class StmtTest : public QDbTest {
 protected:
  static constexpr u32 kT = Ref4("TBLA");
  static constexpr u32 kU = Ref4("TBLB");
  static constexpr u32 kA = Ref4("COLA");
  static constexpr u32 kB = Ref4("COLB");
  static constexpr u32 kS = Ref4("NAME");
  void SetUp() override {
    QDbTest::SetUp();
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    ASSERT_EQ(QDbTblDefaultDbPush(kDb, nullptr, nullptr), QDB_ERROR_NONE);
  }
  void TearDown() override {
    QDbSQLShutdown();
    QDbTest::TearDown();
  }
  // TBLA(COLA int, COLB uint, NAME string[8]) rows (i, 10*i, "n<i>") for i < rows;
  // TBLB(COLA int, COLB uint) rows (i, i % 3) for i < 6.
  void Fixture(u32 rows = 5) {
    MakeTable(kT, {Col(QDB_COLTYPE_INT, kA, 32), Col(QDB_COLTYPE_UINT, kB, 16), Col(QDB_COLTYPE_STRING, kS, 64)}, 50);
    for (u32 i = 0; i < rows; ++i) {
      std::string name = "n" + std::to_string(i);
      ASSERT_EQ(Run(nullptr, "insert into 'TBLA' set 'COLA' = :i32 and 'COLB' = :u32 and 'NAME' = :str", int(i),
                    10 * i, name.c_str()),
                QDB_ERROR_NONE);
    }
    MakeTable(kU, {Col(QDB_COLTYPE_INT, kA, 32), Col(QDB_COLTYPE_UINT, kB, 8)}, 50);
    for (u32 i = 0; i < 6; ++i) ASSERT_EQ(Insert(kU, {{kA, i}, {kB, i % 3}}), QDB_ERROR_NONE);
  }
  template <class... A>
  QDbErrorE Run(QDbReturn_t* ret, const std::string& readable, A... args) {
    std::string s;
    std::string err;
    EXPECT_TRUE(QDbStmtCompile(readable, &s, &err)) << err;
    return QDbCompilePerformOp(ret, s.c_str(), args...);
  }
  u32 ParseTop() const { return _q7dbSQLStack.ParseInfoStack._idxCurObj; }
};
