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
  EXPECT_GE(cars->nextRow - cars->deleteCount, 43);
  // Catalogue strings spell the id backwards.
  QDbTable_t* bats = _QDbTblFindTable(Db(), Ref4("BATS"));
  EXPECT_EQ(std::memcmp(_QDbTblRow(bats, 0) + bats->ColDefList[1]._offset / 8, "FVDC", 4), 0);
}

TEST_F(QDbTest, BuilderNamesTheLineOfABadStatement) {
  std::vector<u8> image;
  std::string error;
  EXPECT_FALSE(dbbuild::BuildImage("table ABCD 2\ncol EFGH nosuch 8\n", &image, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos);
}
