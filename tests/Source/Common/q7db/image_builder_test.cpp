// The database builder: the game database's source builds, loads and
// carries the catalogues under their ids.
#include "dbbuild/dbbuild.h"
#include "q7db_test_util.h"

TEST_F(QDbTest, GameDatabaseSourceBuildsAndLoads) {
  std::vector<u8> image;
  std::string error;
  ASSERT_TRUE(dbbuild::BuildImage(dbbuild::kVeltraSource, &image, &error)) << error;
  ASSERT_EQ(QDbExtLoadFromMemory(kDb, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE), QDB_ERROR_NONE);
  for (u32 t : {Ref4("TSNC"), Ref4("BATS"), Ref4("SRDC"), Ref4("ECAR"), Ref4("SRAC"), Ref4("PMRC")})
    EXPECT_NE(_QDbTblFindTable(Db(), t), nullptr);
  QDbTable_t* cars = _QDbTblFindTable(Db(), Ref4("PMRC"));
  // nextRow counts the slots handed out, deleted ones included, so the live rows are the
  // difference.
  EXPECT_GE(cars->nextRow - cars->deleteCount, 43);
  // Catalogue strings spell the id backwards.
  QDbTable_t* bats = _QDbTblFindTable(Db(), Ref4("BATS"));
  // Column offsets are in bits, hence the division by 8. Four raw bytes are compared, without
  // relying on a terminator.
  EXPECT_EQ(std::memcmp(_QDbTblRow(bats, 0) + bats->ColDefList[1]._offset / 8, "FVDC", 4), 0);
}

TEST_F(QDbTest, BuilderNamesTheLineOfABadStatement) {
  std::vector<u8> image;
  std::string error;
  // The unknown column type stands on the second line of the source, so the error must carry that
  // number.
  EXPECT_FALSE(dbbuild::BuildImage("table ABCD 2\ncol EFGH nosuch 8\n", &image, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
}

// A binary value fills its column from a zeroed buffer of the column's width;
// a longer value is refused.
TEST_F(QDbTest, BuilderCopiesBinaryValuesIntoZeroFilledColumns) {
  std::vector<u8> image;
  std::string error;
  // Widths are in bits: 512 is 64 bytes and 40 is 5, the sizes of the expected buffers below.
  ASSERT_TRUE(dbbuild::BuildImage("table BINT 2\ncol WIDE binary 512\ncol NARW binary 40\nrow \"ab\" \"x\"\n", &image,
                                  &error))
      << error;
  ASSERT_EQ(QDbExtLoadFromMemory(kDb, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE), QDB_ERROR_NONE);
  QDbTable_t* t = _QDbTblFindTable(Db(), Ref4("BINT"));
  ASSERT_NE(t, nullptr);
  const u8* row = _QDbTblRow(t, 0);
  auto bytes = [&](u32 ref, size_t n) {
    // Columns are found by ref, so the test does not depend on their order in the built table. An
    // unknown ref gives an empty vector, which fails the comparison.
    for (u32 c = 0; c < t->colCount; ++c)
      if (t->ColDefList[c].ref == ref) return std::vector<u8>(row + t->ColDefList[c]._offset / 8, row + t->ColDefList[c]._offset / 8 + n);
    return std::vector<u8>();
  };
  std::vector<u8> wantWide(64, 0), wantNarrow(5, 0);
  wantWide[0] = 'a';
  wantWide[1] = 'b';
  wantNarrow[0] = 'x';
  EXPECT_EQ(bytes(Ref4("WIDE"), 64), wantWide);
  EXPECT_EQ(bytes(Ref4("NARW"), 5), wantNarrow);
  // Sixteen bits hold two bytes, so the three of "abc" are one too many.
  EXPECT_FALSE(dbbuild::BuildImage("table BINU 2\ncol NARW binary 16\nrow \"abc\"\n", &image, &error));
  EXPECT_NE(error.find("longer than"), std::string::npos) << error;
}
