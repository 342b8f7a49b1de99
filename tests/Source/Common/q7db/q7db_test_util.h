// Shared set-up of the database engine tests: the database heap and the
// engine, one database, and small helpers to build tables and read rows.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_local.h"
#include "platform/memmap.h"
#include "support/db_engine.h"

// The array type accepts only four characters and a terminator, checked at compile time. The first
// character becomes the top byte, so TEST is 0x54455354 and adding 1 changes the last character.
inline constexpr u32 Ref4(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}

// Builds the whole engine anew for each test, so tests may reuse references. Memory comes up first
// and goes down last, as the layers above use it.
class QDbTest : public ::testing::Test {
 protected:
  static constexpr u32 kDb = Ref4("TEST");
  void SetUp() override {
    MemInitParms_t mp{};
    MemInit(&mp);
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbCreate(kDb, 0xB4000), QDB_ERROR_NONE);
  }
  void TearDown() override {
    QDbShutdown();
    QDbExtShutdown();
    MemShutdown();
  }
  QDbDatabase_t* Db() { return _QDbFindDb(kDb); }
  // The list is taken by value because the end marker is appended to it.
  QDbTable_t* MakeTable(u32 ref, std::vector<QDbColDef_t> cols, u16 maxRows) {
    cols.push_back({QDB_COLTYPE_INT, 0xFFFFFFFFu, QDB_REF_END, 0});
    EXPECT_EQ(_QDbTblCreate(Db(), ref, cols.data(), maxRows, 0), QDB_ERROR_NONE);
    return _QDbTblFindTable(Db(), ref);
  }
  static QDbColDef_t Col(QDbColTypeE t, u32 ref, u32 size) { return {t, 0xFFFFFFFFu, ref, size}; }
  // Inserts one row of numeric values, given as (column, value) pairs.
  QDbErrorE Insert(u32 table, std::vector<std::pair<u32, u32>> values, QDbReturn_t* ret = nullptr) {
    std::vector<QDbColLiteral_t> lits;
    for (auto& [c, v] : values) {
      QDbColLiteral_t l{};
      l.uData.uintData = v;
      l.colRef = c;
      lits.push_back(l);
    }
    QDbColLiteral_t end{};
    end.colRef = QDB_REF_END;
    lits.push_back(end);
    return QDbInsertRow(kDb, table, lits.data(), ret, nullptr);
  }
  // The column must exist, as the lookup result is used as an index unchecked. Without sign, a
  // negative value comes back as its bare bits: -3 in 5 bits reads as 29.
  static u32 Get(const QDbTable_t* t, u32 row, u32 colRef, bool sign = false) {
    u8 c = _QDbTblResolveColRef(t, colRef);
    u32 v = 0;
    _QDbDataGetBitData(_QDbTblRow(t, row), t->ColDefList[c]._offset, t->ColDefList[c].size, &v, sign);
    return v;
  }
};
