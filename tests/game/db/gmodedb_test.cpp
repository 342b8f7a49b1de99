// Mode databases: each resource of gmodedb.dat, built by the writer from the
// readable sources, loads over vrdb and replaces the tables it holds; a
// missing file or entry gives the I/O error; the sample disc's file loads.
#include <gtest/gtest.h>

#include "support/db_engine.h"
#include "support/engine_state.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/dbbuild.h"
#include "game/db/dbutil.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "qdbstmt/qdbstmt.h"
#include "resfile/resfile.h"

namespace {
constexpr u32 Ref4(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}

const std::string& TempDisc() { return TestTempFolder("gmodedb"); }


class ModeDb : public ::testing::Test {
 protected:
  void SetUp() override {
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &kMain;
    MemInit(&mp);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    ASSERT_EQ(TestFilesUp(16), 0u);
    ASSERT_EQ(ResInit(16), 0u);
    PlatDvdSetRoot(TempDisc().c_str());

    std::vector<u8> image;
    std::string error;
    ASSERT_TRUE(dbbuild::BuildImage(dbbuild::kVeltraSource, &image, &error)) << error;
    ASSERT_EQ(QDbCreate(DB_VRDB, 0xB4000), QDB_ERROR_NONE);
    ASSERT_EQ(QDbExtLoadFromMemory(DB_VRDB, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE), QDB_ERROR_NONE);
    ASSERT_EQ(QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr), QDB_ERROR_NONE);
  }
  void TearDown() override {
    ResShutdown();
    FileShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdown();
  }
  template <class... A>
  QDbErrorE Run(const std::string& readable, A... args) {
    return QDbCompilePerformOp(nullptr, QDbStmt(readable).c_str(), args...);
  }
  // Rows of a table; -1 when it does not exist.
  int Count(u32 table) {
    if (QDbTblExists(DB_VRDB, table) != QDB_ERROR_NONE) return -1;
    QDbExprCursor_t c{};
    QDbReturn_t ret{};
    QDbErrorE e = QDbCompilePerformOp(&ret, QDbStmt("declare :cursor cursor for select * from :ref").c_str(), &c, table);
    QDbSQLDestroyCursor(&c);
    return e == QDB_ERROR_NONE ? int(ret.rowsAffected) : 0;
  }
  static void WriteModeFile() {
    std::vector<u8> file;
    std::string error;
    ASSERT_TRUE(dbbuild::BuildGameModeFile(&file, &error)) << error;
    ASSERT_TRUE(resfile::WriteFile(TempDisc() + "/gmodedb.dat", file));
  }
};

struct ModeCase {
  u8 index;
  u32 table;
  int rows;
};
const ModeCase kModes[] = {
    {0, Ref4("LAHC"), 20},
    {0, Ref4("CAHC"), 66},
    {0, Ref4("VEHC"), 38},
    {1, Ref4("CSTC"), 1},
    {2, Ref4("CSZS"), 6},
    {3, Ref4("SDRC"), 35},
};

TEST_F(ModeDb, EachModeDatabaseLoadsItsTablesOverTheGameDatabase) {
  const int races = Count(Ref4("ECAR"));
  ASSERT_GT(races, 0);
  WriteModeFile();
  for (const ModeCase& m : kModes) EXPECT_EQ(Count(m.table), -1) << m.table;
  for (u8 i = 0; i < dbbuild::kGameModeCount; ++i) EXPECT_EQ(DbUtilLoadGameModeDB(i), 0) << int(i);
  for (const ModeCase& m : kModes) EXPECT_EQ(Count(m.table), m.rows) << int(m.index) << " " << m.table;
  EXPECT_EQ(Count(Ref4("ECAR")), races);  // the game database's own tables stay
  EXPECT_EQ(ResIsOpen("gmodedb.dat"), 0u);

  // A second load replaces the rows instead of adding to them.
  ASSERT_EQ(Run("delete from 'CSZS' where 'ISZS' = :i32", 0), QDB_ERROR_NONE);
  EXPECT_EQ(Count(Ref4("CSZS")), 5);
  EXPECT_EQ(DbUtilLoadGameModeDB(2), 0);
  EXPECT_EQ(Count(Ref4("CSZS")), 6);
  f32 gold = 0;
  ASSERT_EQ(Run("select 'LVGS' into :f32 from 'CSZS' where 'ISZS' = :i32", &gold, 4), QDB_ERROR_NONE);
  EXPECT_FLOAT_EQ(gold, 21.5f);  // the testing scenario on the short oval
  char text[512 / 8 + 1] = {};  // the column and its terminator
  ASSERT_EQ(Run("select 'L1RC' into :str from 'SDRC' where 'ETAC' = :i32 and 'ROID' = :i32", text, 2, 0),
            QDB_ERROR_NONE);
  EXPECT_STREQ(text, "Art");
}

// A career's testing sessions never load the speed zone's resource: the
// career's own carries the same scenarios.
TEST_F(ModeDb, TheCareerResourceCarriesTheTestingScenarios) {
  WriteModeFile();
  ASSERT_EQ(DbUtilLoadGameModeDB(1), 0);
  EXPECT_EQ(Count(Ref4("CSTC")), 1);
  EXPECT_EQ(Count(Ref4("CSZS")), 6);
  f32 gold = 0;
  ASSERT_EQ(Run("select 'LVGS' into :f32 from 'CSZS' where 'ISZS' = :i32", &gold, 4), QDB_ERROR_NONE);
  EXPECT_FLOAT_EQ(gold, 21.5f);  // the testing scenario on the short oval
}

TEST_F(ModeDb, MissingFileOrEntryGivesTheIOErrorAndLeavesTheDatabase) {
  const int races = Count(Ref4("ECAR"));
  std::remove((TempDisc() + "/gmodedb.dat").c_str());
  EXPECT_EQ(DbUtilLoadGameModeDB(0), QDB_ERROR_IO_FAILED);
  WriteModeFile();
  EXPECT_EQ(DbUtilLoadGameModeDB(dbbuild::kGameModeCount), QDB_ERROR_IO_FAILED);
  EXPECT_EQ(Count(Ref4("LAHC")), -1);
  EXPECT_EQ(Count(Ref4("ECAR")), races);
  EXPECT_EQ(ResIsOpen("gmodedb.dat"), 0u);
}

TEST_F(ModeDb, SampleDiscModeDatabasesLoad) {
  PlatDvdSetRoot(TestDiscRoot());
  for (u8 i = 0; i < dbbuild::kGameModeCount; ++i) EXPECT_EQ(DbUtilLoadGameModeDB(i), 0) << int(i);
  for (const ModeCase& m : kModes) EXPECT_EQ(Count(m.table), m.rows) << m.table;
}
}  // namespace
