#include <string>

#include "Source/Common/absent/absent.h"
#include "Source/Common/Memory/mem.h"
#include "game/audio/nsound.h"
#include "game/modes/unlock.h"
#include "game/race/input.h"
#include "platform/memmap.h"
#include "save_fixture.h"

namespace {

// When the unlocks and race audio's settings were refreshed, as the absent
// journal's length then.
std::vector<std::pair<u64, std::string>> g_soundRefreshAt;
void OnSoundTrace(const char* call, const char*) {
  const std::string c = call;
  if (c == "NSndRefreshSettings" || c == "PlaylistMgrJukeboxModeEnd") g_soundRefreshAt.push_back({AbsentGetJournalTotal(), c});
}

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

// The measured size is the size written: a buffer of exactly that size takes
// the image whole, one byte less or more does not. A table outside the save
// list stays out of the image whatever its own flag, and keeps that flag.
TEST_F(SaveDb, SizeIsExactAndOnlyListedTablesAreSaved) {
  ASSERT_EQ(QDbTblInfoSetPersistent(kDb, kOther, 1), QDB_ERROR_NONE);
  const u32 n = DbUserFileGetSize();
  ASSERT_GT(n, 0u);
  std::vector<u8> image(n + 1, 0xEE);
  for (u32 size : {n - 1, n + 1}) {
    QDbIOMemSpecT where{image.data(), 0, size, 0};
    EXPECT_NE(DbUserFileSave(&where, &qdbiomemCallback), QDB_ERROR_NONE) << size;
  }
  QDbIOMemSpecT where{image.data(), 0, n, 0};
  ASSERT_EQ(DbUserFileSave(&where, &qdbiomemCallback), QDB_ERROR_NONE);
  EXPECT_EQ(image[n], 0xEE);  // nothing written past the measured size
  EXPECT_EQ(Persistent(kOther), 1);
  EXPECT_EQ(Persistent(kCrcTable), 1);
  EXPECT_EQ(Persistent(kPlainTable), 0);

  // Loading the image back puts the listed tables back and leaves the other.
  SetAll(kCrcTable, 1);
  SetAll(kPlainTable, 2);
  SetAll(kOther, 3);
  ASSERT_EQ(DbUserFileLoad(&where, &qdbiomemCallback), QDB_ERROR_NONE);
  auto value = [](u32 table) {
    QDbColLiteral_t l[2] = {};
    l[0].tableRef = table;
    l[0].colRef = kVal;
    l[1].colRef = QDB_REF_END;
    QDbJoinExpr_t j[2] = {{table, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
    EXPECT_EQ(QDbQryGetSingleRow(kDb, j, nullptr, l), QDB_ERROR_NONE);
    return l[0].uData.uintData;
  };
  EXPECT_EQ(value(kCrcTable), 100u);
  EXPECT_EQ(value(kPlainTable), 100u);
  EXPECT_EQ(value(kOther), 3u);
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

// After a load: the record is the saved state of the slot on port 0, the
// rumble switches of channels 0 to 4 come from the loaded data, the created
// driver's names go into its drivers-table row, then the unlocks, the audio
// settings and the jukebox follow in that order.
TEST_F(SaveDb, PostLoadAppliesTheLoadedData) {
  QDbDatabase_t* d = _QDbFindDb(kDb);
  QDbColDef_t nocc[] = {{QDB_COLTYPE_UINT, ~0u, Ref4("NAHC"), 8},
                        {QDB_COLTYPE_UINT, ~0u, Ref4("BIVS"), 8},
                        {QDB_COLTYPE_INT, ~0u, QDB_REF_END, 0}};
  ASSERT_EQ(_QDbTblCreate(d, Ref4("NOCC"), nocc, 5, 0), QDB_ERROR_NONE);
  for (u32 ch = 0; ch < 5; ++ch) {
    QDbColLiteral_t l[3] = {};
    l[0].uData.uintData = ch;
    l[0].colRef = Ref4("NAHC");
    l[1].uData.uintData = ch % 2;
    l[1].colRef = Ref4("BIVS");
    l[2].colRef = QDB_REF_END;
    ASSERT_EQ(QDbInsertRow(kDb, Ref4("NOCC"), l, nullptr, nullptr), QDB_ERROR_NONE);
  }
  QDbColDef_t drv[] = {{QDB_COLTYPE_UINT, ~0u, Ref4("DIRD"), 32},
                       {QDB_COLTYPE_STRING, ~0u, Ref4("MANF"), 128},
                       {QDB_COLTYPE_STRING, ~0u, Ref4("MANL"), 128},
                       {QDB_COLTYPE_STRING, ~0u, Ref4("YTIC"), 128},
                       {QDB_COLTYPE_INT, ~0u, QDB_REF_END, 0}};
  ASSERT_EQ(_QDbTblCreate(d, Ref4("TDAC"), drv, 1, 0), QDB_ERROR_NONE);
  ASSERT_EQ(_QDbTblCreate(d, Ref4("RVRD"), drv, 3, 0), QDB_ERROR_NONE);
  auto insert = [](u32 table, u32 id, const char* first, const char* last, const char* town) {
    QDbColLiteral_t l[5] = {};
    l[0].uData.uintData = id;
    l[0].colRef = Ref4("DIRD");
    l[1].uData.stringData = const_cast<char*>(first);
    l[1].colRef = Ref4("MANF");
    l[2].uData.stringData = const_cast<char*>(last);
    l[2].colRef = Ref4("MANL");
    l[3].uData.stringData = const_cast<char*>(town);
    l[3].colRef = Ref4("YTIC");
    l[4].colRef = QDB_REF_END;
    ASSERT_EQ(QDbInsertRow(kDb, table, l, nullptr, nullptr), QDB_ERROR_NONE);
  };
  insert(Ref4("RVRD"), 7, "Old", "Name", "Nowhere");
  insert(Ref4("RVRD"), 9, "Other", "Driver", "Elsewhere");
  insert(Ref4("TDAC"), 9, "Ada", "Quill", "Dover");

  AbsentClearJournal();
  g_soundRefreshAt.clear();
  NSndSetTrace(OnSoundTrace);
  UnlockSetRefreshTrace([] { g_soundRefreshAt.push_back({AbsentGetJournalTotal(), "UnlockRefresh"}); });
  // The input channels on their devices (in a main heap of their own), rumble off everywhere.
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x1000000, 0x100000, 64, 10};
  ASSERT_EQ(MemInitHeap(&kMain), 0u);
  ASSERT_EQ(ConInit(5, EVENT_NUM_SLOTS), 0u);
  for (u32 ch = 0; ch < 4; ++ch) {
    ConSetChannelInfo(ch, CON_INFO_DEVICE, ch);
    RumbleEnableByChannel(s32(ch), 0);
  }
  DbUserFilePostLoad(DbUserFileGetFile(), 4);
  for (s32 ch = 0; ch < 4; ++ch) EXPECT_EQ(RumbleIsEnabledByChannel(ch), u8(ch % 2)) << ch;
  ConShutdown();
  MemShutdownHeap(MEM_HEAP_MAIN);

  const DbUserFileData_t& f = *DbUserFileGetFile();
  EXPECT_EQ(f.port, 0);
  EXPECT_EQ(f.fileSlot, 4);
  EXPECT_EQ(f.saved, 1);
  EXPECT_EQ(f.removed, 0);
  // Unlocks, audio settings and the jukebox are refreshed, in that order (each
  // placed by the absent journal's length when it ran).
  AbsentJournalEntryT journal[64];
  const u32 calls = AbsentGetJournal(journal, 64);
  std::vector<std::string> refreshed;
  for (u32 i = 0; i <= calls; ++i) {
    for (const auto& [at, call] : g_soundRefreshAt)
      if (at == (i < calls ? journal[i].uSerial - 1 : AbsentGetJournalTotal())) refreshed.push_back(call);
    if (i == calls) break;
  }
  NSndSetTrace(nullptr);
  UnlockSetRefreshTrace(nullptr);
  EXPECT_EQ(refreshed, std::vector<std::string>({"UnlockRefresh", "NSndRefreshSettings", "PlaylistMgrJukeboxModeEnd"}));

  auto names = [](u32 id) {
    char first[17] = {}, last[17] = {}, town[17] = {};
    QDbColLiteral_t l[4] = {};
    l[0] = {{.binaryData = first}, Ref4("RVRD"), Ref4("MANF"), 0};
    l[1] = {{.binaryData = last}, Ref4("RVRD"), Ref4("MANL"), 0};
    l[2] = {{.binaryData = town}, Ref4("RVRD"), Ref4("YTIC"), 0};
    l[3].colRef = QDB_REF_END;
    QDbExprNode_t n{};
    n.leftVal.type = QDB_COLTYPE_TABLECOLREF;
    n.leftVal.d.w[0] = Ref4("RVRD");
    n.leftVal.d.w[1] = Ref4("DIRD");
    n.rightVal.type = QDB_COLTYPE_UINT;
    n.rightVal.size = 32;
    n.rightVal.d.uintData = id;
    n.operation = QDB_OPRELAT_EQ;
    QDbJoinExpr_t j[2] = {{Ref4("RVRD"), QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
    EXPECT_EQ(QDbQryGetSingleRow(kDb, j, &n, l), QDB_ERROR_NONE);
    return std::string(first) + " " + last + " " + town;
  };
  EXPECT_EQ(names(9), "Ada Quill Dover");
  EXPECT_EQ(names(7), "Old Name Nowhere");
}

}  // namespace
