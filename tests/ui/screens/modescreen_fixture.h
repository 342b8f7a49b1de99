// The database fixture of the career and mode screens' tests: a small source
// loaded over the game database, the flow manager up, and the season modules
// seeing a running career (so the date and year are the table's).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "game/modes/career.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "support/db_engine.h"
#include "ui/host/fenramessage.h"

// Statements with literal numbers are tokenised at compile time.
#define RunSql(sql) ASSERT_EQ(QDbCompilePerformOp(nullptr, modesdb::Tokenise(sql).text), QDB_ERROR_NONE) << sql

class ModeScreenTest : public ::testing::Test {
 protected:
  void Up(const char* source) {
    ASSERT_TRUE(TestGameDbUp(0xC00000));
    ASSERT_TRUE(TestDbLoadSource(source));
    AbsentResetAll();
    flowManager.Init();
    SeasonModesSetGroupQuery([](int group) -> u8 { return group == FG_CAREER; });
  }
  void TearDown() override {
    SeasonModesSetGroupQuery(nullptr);
    CareerSetFESeries(0);
    flowManager.Shutdown();
    AbsentClearAnswers();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  template <typename F>
  u8 Send(F handler, u16 message, std::vector<int> ints = {}) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    return handler(message, in, &out);
  }
  std::string Text(u32 i) const { return out.GetText(i); }
  FenraMessage in, out;
};
