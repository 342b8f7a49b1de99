// A small game database for the save tests: vrdb with the save list BATS,
// two listed tables (one counted for the saved test), one unlisted table and
// the settings tables the user save file reads.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_local.h"
#include "game/db/userfile.h"
#include "platform/memmap.h"
#include "support/db_engine.h"

// Packs four characters into a table or column id, the first in the top byte: "PRGA" becomes
// 0x50524741. The array type makes a text of another length fail to compile.
inline constexpr u32 Ref4(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}

// Brings up memory, the engine and the tables, in that order, for each test. Derived fixtures must
// call this SetUp before their own and this TearDown after it.
class SaveDb : public ::testing::Test {
 protected:
  static constexpr u32 kDb = DB_USERFILE_DB;
  // The three roles: saved and counted for the saved test, saved but not counted, and not saved at
  // all.
  static constexpr u32 kCrcTable = Ref4("PRGA"), kPlainTable = Ref4("PRGB"), kOther = Ref4("OTHR");
  static constexpr u32 kVal = Ref4("LAVV");
  void SetUp() override {
    MemInitParms_t mp{};
    MemInit(&mp);
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    Build();
    DbUserFileInit();
  }
  void TearDown() override {
    QDbShutdown();
    QDbExtShutdown();
    MemShutdown();
  }
  // Separate from SetUp so that a test can shut the database down, start it again and rebuild the
  // same tables. It needs a running engine in which kDb does not exist yet.
  void Build() {
    ASSERT_EQ(QDbCreate(kDb, 0xB4000), QDB_ERROR_NONE);
    QDbDatabase_t* d = _QDbFindDb(kDb);
    // Column lists, like the literal and join lists below, carry no count: an entry with
    // QDB_REF_END closes them.
    QDbColDef_t bats[] = {{QDB_COLTYPE_STRING, ~0u, Ref4("MANT"), 32},
                          {QDB_COLTYPE_UINT, ~0u, Ref4("CRCI"), 8},
                          {QDB_COLTYPE_INT, ~0u, QDB_REF_END, 0}};
    ASSERT_EQ(_QDbTblCreate(d, Ref4("BATS"), bats, 8, 0), QDB_ERROR_NONE);
    QDbColDef_t val[] = {{QDB_COLTYPE_UINT, ~0u, kVal, 32}, {QDB_COLTYPE_INT, ~0u, QDB_REF_END, 0}};
    for (u32 t : {kCrcTable, kPlainTable, kOther}) {
      ASSERT_EQ(_QDbTblCreate(d, t, val, 4, 0), QDB_ERROR_NONE);
      // The CRC tables are persistent outside a save too.
      ASSERT_EQ(QDbTblInfoSetPersistent(kDb, t, t == kCrcTable ? 1 : 0), QDB_ERROR_NONE);
      Insert(t, 100);
    }
    // Only these two tables enter the save list. kOther stays out, so a load must leave it alone.
    List(kCrcTable, 1);
    List(kPlainTable, 0);
    QDbColDef_t sysc[] = {{QDB_COLTYPE_UINT, ~0u, Ref4("VASA"), 8}, {QDB_COLTYPE_INT, ~0u, QDB_REF_END, 0}};
    ASSERT_EQ(_QDbTblCreate(d, Ref4("SYSC"), sysc, 1, 0), QDB_ERROR_NONE);
    QDbColLiteral_t l[2] = {};
    l[0].uData.uintData = 1;
    l[0].colRef = Ref4("VASA");
    l[1].colRef = QDB_REF_END;
    ASSERT_EQ(QDbInsertRow(kDb, Ref4("SYSC"), l, nullptr, nullptr), QDB_ERROR_NONE);
  }
  // Adds a save-list row; the name is the id with its first character last.
  static void List(u32 table, u32 crc) {
    // The lowest byte comes first, so the id of "PRGA" is listed as "AGRP".
    char name[5] = {char(table), char(table >> 8), char(table >> 16), char(table >> 24), 0};
    QDbColLiteral_t l[3] = {};
    l[0].uData.stringData = name;
    l[0].colRef = Ref4("MANT");
    l[1].uData.uintData = crc;
    l[1].colRef = Ref4("CRCI");
    l[2].colRef = QDB_REF_END;
    ASSERT_EQ(QDbInsertRow(kDb, Ref4("BATS"), l, nullptr, nullptr), QDB_ERROR_NONE);
  }
  // Adds a row with this value, while SetAll changes the rows already there.
  static void Insert(u32 table, u32 v) {
    QDbColLiteral_t l[2] = {};
    l[0].uData.uintData = v;
    l[0].colRef = kVal;
    l[1].colRef = QDB_REF_END;
    ASSERT_EQ(QDbInsertRow(kDb, table, l, nullptr, nullptr), QDB_ERROR_NONE);
  }
  // Without a condition the update reaches every row of the table.
  static void SetAll(u32 table, u32 v) {
    QDbColLiteral_t l[2] = {};
    l[0].uData.uintData = v;
    l[0].tableRef = table;
    l[0].colRef = kVal;
    l[1].colRef = QDB_REF_END;
    QDbJoinExpr_t j[2] = {{table, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
    ASSERT_EQ(QDbQrySetRow(kDb, j, nullptr, l, nullptr, nullptr), QDB_ERROR_NONE);
  }
  static u8 Persistent(u32 table) {
    u8 p = 9;
    QDbTblInfoGetPersistent(kDb, table, &p);
    return p;
  }
};
