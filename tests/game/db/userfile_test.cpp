#include "save_fixture.h"

namespace {

// Fails every write: stands for a full or broken backend.
QDbErrorE FailOpen(void*, u32, void*, u8) { return QDB_ERROR_IO_MEDIAFULL; }
QDbErrorE NoClose(void*) { return QDB_ERROR_NONE; }
QDbErrorE NoRead(void*, void*, u32, u32*) { return QDB_ERROR_IO_FAILED; }
QDbErrorE NoWrite(void*, void*, u32, u32*) { return QDB_ERROR_IO_MEDIAFULL; }
u32 NoPad(u32) { return 0; }
const QDbIOCallback_t kFailing = {FailOpen, NoClose, NoRead, NoWrite, nullptr, NoPad, 4};

TEST_F(SaveDb, SavedFlagFollowsOnlyTheCrcTables) {
  // A new game counts as saved until the first recomputation.
  EXPECT_EQ(DbUserFileSaved(), 1);
  DbUserFileCalculateCRC(DbUserFileGetFile(), 0);
  EXPECT_EQ(DbUserFileSaved(), 0);
  const u32 crc = DbUserFileFlagSaved(2);
  EXPECT_EQ(DbUserFileGetFile()->dataCRC, crc);
  EXPECT_EQ(DbUserFileGetFile()->port, 0);
  EXPECT_EQ(DbUserFileGetFile()->fileSlot, 2);
  EXPECT_EQ(DbUserFileSaved(), 1);

  SetAll(kPlainTable, 7);  // listed, not counted
  SetAll(kOther, 7);       // not listed at all
  EXPECT_EQ(DbUserFileCalculateCRC(DbUserFileGetFile(), 0), crc);
  EXPECT_EQ(DbUserFileSaved(), 1);
  SetAll(kCrcTable, 7);
  EXPECT_NE(DbUserFileCalculateCRC(DbUserFileGetFile(), 0), crc);
  EXPECT_EQ(DbUserFileSaved(), 0);
  SetAll(kCrcTable, 100);  // back to the saved value
  EXPECT_EQ(DbUserFileCalculateCRC(DbUserFileGetFile(), 0), crc);
  EXPECT_EQ(DbUserFileSaved(), 1);
}

TEST_F(SaveDb, FlagsAreRestoredWhenTheSaveFails) {
  ASSERT_EQ(QDbTblInfoSetPersistent(kDb, kOther, 1), QDB_ERROR_NONE);
  const u8 listFlag = Persistent(Ref4("BATS"));
  EXPECT_NE(DbUserFileSave(nullptr, &kFailing), QDB_ERROR_NONE);
  EXPECT_EQ(Persistent(kCrcTable), 1);
  EXPECT_EQ(Persistent(kPlainTable), 0);
  EXPECT_EQ(Persistent(kOther), 1);
  EXPECT_EQ(Persistent(Ref4("BATS")), listFlag);
}

// A save-list row naming a table that does not exist fails the save instead
// of writing fewer tables; the flags come back all the same.
TEST_F(SaveDb, MissingListedTableFailsTheSave) {
  List(Ref4("GONE"), 0);
  u32 counter = 0;
  EXPECT_EQ(DbUserFileSave(&counter, &kFailing), QDB_ERROR_TABLENOTEXISTS);
  EXPECT_EQ(DbUserFileGetSize(), 0u);
  EXPECT_EQ(Persistent(kCrcTable), 1);
  EXPECT_EQ(Persistent(kPlainTable), 0);
}

TEST_F(SaveDb, DeviceStatusCallbackTable) {
  struct Case {
    u16 slot;
    s32 port;
    s32 ins, rem;
    u8 removed;
  } cases[] = {
      {2, 0, 1, 0, 1}, {2, 0, 0, 1, 1}, {2, 0, 2, 2, 0}, {2, 0, 0, 0, 0},
      {0xFFFF, 0, 1, 1, 0}, {5, 1, 2, 0, 1}, {5, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    DbUserFileInit();
    DbUserFileGetFile()->fileSlot = c.slot;
    DbUserFileGetFile()->port = c.port;
    DbUserFileDeviceStatusCallback(c.ins, c.rem);
    EXPECT_EQ(DbUserFileGetFile()->removed, c.removed) << c.slot << " " << c.port << " " << c.ins << " " << c.rem;
    EXPECT_EQ(DbUserFileValidLocation(), c.removed ? 0 : 1);
  }
  DbUserFileClearRemoval();
  EXPECT_EQ(DbUserFileValidLocation(), 1);
}

TEST_F(SaveDb, RecordTransitions) {
  const DbUserFileData_t init = *DbUserFileGetFile();
  EXPECT_EQ(init.port, -1);
  EXPECT_EQ(init.saved, 1);
  EXPECT_EQ(init.removed, 0);
  EXPECT_EQ(init.fileSlot, 0xFFFF);
  EXPECT_EQ(init.dataCRC, 0u);
  EXPECT_EQ(DbUserFileValidSlot(), 0);
  DbUserFileFlagSaved(2);
  EXPECT_EQ(DbUserFileValidSlot(), 1);
  DbUserFileFlagDeleted(3);
  EXPECT_EQ(DbUserFileGetFile()->fileSlot, 2);
  DbUserFileFlagDeleted(2);
  EXPECT_EQ(DbUserFileGetFile()->fileSlot, 0xFFFF);
  DbUserFileFlagSaved(4);
  DbUserFileClearSlot();
  EXPECT_EQ(DbUserFileValidSlot(), 0);
}

TEST_F(SaveDb, AutoSaveSetting) {
  EXPECT_EQ(DbUserFileAutoSaveEnabled(), 1);
  EXPECT_EQ(DbUserFileSetAutoSave(0), QDB_ERROR_NONE);
  EXPECT_EQ(DbUserFileAutoSaveEnabled(), 0);
  ASSERT_EQ(QDbTblDestroy(kDb, Ref4("SYSC")), QDB_ERROR_NONE);
  EXPECT_EQ(DbUserFileAutoSaveEnabled(), 0);
  EXPECT_NE(DbUserFileSetAutoSave(1), QDB_ERROR_NONE);
}

}  // namespace
