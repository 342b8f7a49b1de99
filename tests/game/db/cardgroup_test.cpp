// Memory-card, boot and autosave groups, scripted on the in-memory card with
// the UI listener recording popups and taking answers.
#include <gtest/gtest.h>

#include "game/db/bootautosave_local.h"
#include "platform/interrupt.h"

#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/Checksum/checksum.h"
#include "game/db/dbutil.h"
#include "game/db/savefile.h"
#include "game/db/mcpopups.h"
#include "game/db/mcpopups_local.h"
#include "game/db/memcardgroup.h"
#include "game/flow/gsflow.h"
#include "platform/card.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "platform/vi.h"
#include "Source/Common/system/sys.h"
#include "ui/host/fenramessage.h"
#include "ui/host/uilistener.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgmemcard.h"

#include "save_fixture.h"

namespace {

std::vector<std::pair<int, int>> g_stops;
std::vector<int> g_starts;
void RecordStart(int stage) { g_starts.push_back(stage); }
void RecordStop(int stage, int result) { g_stops.emplace_back(stage, result); }

u32 ResetEnabled() {
  u32 prev = SysEnableReset(0);
  SysEnableReset(prev);
  return prev;
}

class CardGroup : public SaveDb {
 protected:
  void SetUp() override {
    SaveDb::SetUp();
    MemHeapDef_t main{};
    std::memcpy(main.HeapName, "MAIN", 5);
    main.HeapID = MEM_HEAP_MAIN;
    main.HeapAddr = plat::kMainRamBase + 0x100000;
    main.HeapSize = 0x400000;
    main.BlockAlign = 32;
    ASSERT_EQ(MemInitHeap(&main), 0u);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    // The system timer the popups' minimum display times are measured on; it
    // stands still unless a test moves it.
    ASSERT_EQ(SysInit(nullptr), 0u);
    SysSetSystemTime(1000);
    AbsentResetAll();
    UIListenerInit();
    UIListenerResetRecord();
    PlatCardSetGameCode("GVLT", "9Z");
    PlatCardInsertMemory(0, 16);
    PlatCardEject(1);
    PlatDrainInterrupts();  // an earlier mount's detach lands here, not inside the test
    MemCInit();
    flowManager.Init();
    g_stops.clear();
    g_starts.clear();
    SysEnableReset(1);
    MemoryCardStartGroup();
    MemoryCardSetPort(MEMC_PORT_1);
    MemoryCardEnablePolling(0);
    MemCard_SetWaitingForPendingMessagesEnqueued(0);
    // The save screens mount and check the card before any job.
    MemoryCardSetCallbacks(nullptr, nullptr);
    Remount();
    MemoryCardSetCallbacks(RecordStart, RecordStop);
    UIListenerResetRecord();
  }
  // Mounts and checks the card, starting the memory-card group if the end of
  // the boot or autosave group stopped it.
  void Remount() {
    if (!flowManager.IsGroupStarted(FG_MEMORY_CARD)) {
      MemoryCardStartGroup();
      MemoryCardSetPort(MEMC_PORT_1);
      MemoryCardEnablePolling(0);
      Frame();
    }
    flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_MOUNT_POLL_SYNC);
    Frame();
    RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
    int r = 0;
    MemoryCardReturnValueAvailable(&r);
  }
  void TearDown() override {
    UIListenerShutdown();
    for (int id = FG_NUM_GROUPS - 1; id >= 0; --id)
      if (id != FG_MEMORY_CARD && flowManager.IsGroupStarted(id)) flowManager.StopGroup(id);
    MemoryCardStopGroup();
    flowManager.Shutdown();
    MemCShutdown();
    PlatCardSetFault(0, PlatCardFault::None);
    // Nothing stays mounted: the next set-up's card change must not raise a
    // detach that lands after its manager starts and reads as a swapped card.
    CARDUnmount(0);
    CARDUnmount(1);
    SysShutdown();
    SaveDb::TearDown();
  }
  // One frame; the card library's completions raised during it land before
  // the next.
  void Frame() {
    flowManager.Process();
    MemCardProcessMessages();
    PlatDrainInterrupts();
  }
  // Runs frames until the group sits in a stage, recording the stages seen.
  std::vector<int> RunUntil(int group, int stage, int maxFrames = 400) {
    std::vector<int> seen;
    for (int i = 0; i < maxFrames; ++i) {
      int s = flowManager.GetActiveStage(group);
      if (seen.empty() || seen.back() != s) seen.push_back(s);
      if (s == stage) return seen;
      Frame();
      if (resetLog) resetLog->push_back({flowManager.GetActiveStage(FG_MEMORY_CARD), ResetEnabled()});
    }
    ADD_FAILURE() << "group " << group << " never reached stage " << stage << " (at "
                  << flowManager.GetActiveStage(group) << ")";
    return seen;
  }
  // Presses a button of the popup once it is on screen, as a player can only
  // answer what is shown: frames run, a tenth of a second apiece, while an
  // earlier message keeps its minimum display time or the question is still
  // queued behind it.
  bool AnswerWhenShown(int button, int maxFrames = 100) {
    for (int i = 0; i < maxFrames; ++i) {
      if (UIListenerAnswer(button)) return true;
      SysSetSystemTime(SysGetSystemTime() + 6);
      Frame();
    }
    ADD_FAILURE() << "no popup with button " << button << " came on screen";
    return false;
  }
  void Job(int stage, const char* name, u8 slot) {
    MemoryCardSetFileName("VELTRA", name, slot);
    flowManager.QueueTransition(FG_MEMORY_CARD, stage);
  }
  static u32 Value(u32 table) {
    QDbColLiteral_t l[2] = {};
    l[0].tableRef = table;
    l[0].colRef = kVal;
    l[1].colRef = QDB_REF_END;
    QDbJoinExpr_t j[2] = {{table, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
    EXPECT_EQ(QDbQryGetSingleRow(kDb, j, nullptr, l), QDB_ERROR_NONE);
    return l[0].uData.uintData;
  }
  // Flips bytes of the save's database image; with fixCrc the image CRC is
  // made to match again, so only loading the image can notice.
  static void CorruptSave(const char* name, bool fixCrc = false, u32 at = 0) {
    CARDFileInfo fi{};
    ASSERT_EQ(CARDOpen(0, name, &fi), 0);
    CARDStat st{};
    ASSERT_EQ(CARDGetStatus(0, fi.fileNo, &st), 0);
    std::vector<u8> data(st.length);
    ASSERT_EQ(CARDRead(&fi, data.data(), s32(data.size()), 0), 0);
    const u32 imageSize = DbUserFileGetSize();
    u8* image = data.data() + MEMCARD_RESERVED_SIZE;
    if (fixCrc) {
      for (u32 i = at; i < at + 4 && i < imageSize; ++i) image[i] ^= 0x5A;
      const ChecksumType_t* crc = ChecksumCRC32QueryType();
      ASSERT_EQ(crc->Init(0), CHECKSUM_ERROR_NONE);
      crc->Start();
      crc->Calculate(image, imageSize);
      ChecksumResult_t* res = nullptr;
      crc->Stop(&res);
      std::memcpy(image + imageSize, res->pChecksum, 4);
      crc->Shutdown();
    } else {
      image[imageSize / 2] ^= 0xFF;
    }
    ASSERT_EQ(CARDWrite(&fi, data.data(), s32(data.size()), 0), 0);
    CARDClose(&fi);
  }
  std::vector<std::pair<int, u32>>* resetLog = nullptr;
};

std::vector<int> PopupIds() {
  std::vector<int> ids;
  for (auto& p : UIListenerQueuedPopups()) ids.push_back(p.id);
  return ids;
}

int LastPopup() {
  auto ids = PopupIds();
  return ids.empty() ? -1 : ids.back();
}

TEST_F(CardGroup, SaveRunsItsStagesWithResetOffOnlyWhileWriting) {
  std::vector<std::pair<int, u32>> log;
  resetLog = &log;
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra1", 0);
  Frame();
  auto seen = RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  EXPECT_EQ(seen, std::vector<int>({95, 98, 99, 100, 103, 101, 79}));
  EXPECT_EQ(g_starts, std::vector<int>({95}));
  ASSERT_EQ(g_stops.size(), 1u);
  EXPECT_EQ(g_stops[0].first, 105);
  EXPECT_GE(g_stops[0].second, 0);
  int r = 0;
  ASSERT_TRUE(MemoryCardReturnValueAvailable(&r));
  EXPECT_GE(r, 0);
  for (auto& [stage, enabled] : log) {
    // The reset state after the frame that processed the stage.
    bool writing = stage == 95 || stage == 98 || stage == 99 || stage == 100 || stage == 103;
    EXPECT_EQ(enabled, writing ? 0u : 1u) << "stage " << stage;
  }
  EXPECT_EQ(ResetEnabled(), 1u);
}

TEST_F(CardGroup, SaveThenLoadAndDeleteRoundTrip) {
  SetAll(kCrcTable, 4242);
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra3", 2);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  g_stops.clear();
  SetAll(kCrcTable, 1);
  // The load asks first; the answer continues it.
  MemoryCardSetCallbacks(MemCardStartBasicOperation, RecordStop);
  Job(FS_MEMCARD_LOAD_POLL_SYNC, "GVLT-9ZVeltra3", 2);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  EXPECT_EQ(LastPopup(), 1492);
  UIListenerAnswer(0);
  Frame();
  auto seen = RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
  EXPECT_EQ(seen, std::vector<int>({79, 86, 88, 89, 90, 91, 81}));
  ASSERT_EQ(g_stops.size(), 1u);
  EXPECT_EQ(g_stops[0], std::make_pair(91, 0));
  EXPECT_EQ(Value(kCrcTable), 4242u);
  g_stops.clear();
  Job(FS_MEMCARD_DELETE_START, "GVLT-9ZVeltra3", 2);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  ASSERT_EQ(g_stops.size(), 1u);
  EXPECT_EQ(g_stops[0], std::make_pair(114, 0));
}

TEST_F(CardGroup, DeletingAMissingFileReportsNoFileAndResultOne) {
  Job(FS_MEMCARD_DELETE_START, "GVLT-9ZVeltra7", 6);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  ASSERT_EQ(g_stops.size(), 1u);
  EXPECT_EQ(g_stops[0], std::make_pair(114, -3));
  int r = 0;
  ASSERT_TRUE(MemoryCardReturnValueAvailable(&r));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(ResetEnabled(), 1u);
}

TEST_F(CardGroup, AChangedSlotFailsBeforeAnyCardCall) {
  PlatCardEject(0);
  PlatCardInsertMemory(0, 16);
  PlatDrainInterrupts();
  // A probe notices the swap.
  flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_PROBE_POLL_SYNC);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  PlatCardEject(0);
  PlatDrainInterrupts();
  flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_PROBE_POLL_SYNC);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  PlatCardInsertMemory(0, 16);
  PlatDrainInterrupts();
  PlatCardClearJournal(0);
  Job(FS_MEMCARD_LOAD_START, "GVLT-9ZVeltra1", 0);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
  ASSERT_EQ(g_stops.size(), 1u);
  EXPECT_EQ(g_stops[0], std::make_pair(86, -2));
  EXPECT_TRUE(PlatCardJournal(0).empty());
}

TEST_F(CardGroup, AFailedImageBuildEndsTheSaveWithoutCardCallsOrSavedFlag) {
  List(Ref4("NONE"), 0);  // a listed table that is not there
  PlatCardClearJournal(0);
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra1", 0);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  Frame();
  int r = 0;
  ASSERT_TRUE(MemoryCardReturnValueAvailable(&r));
  EXPECT_EQ(r, -100);
  EXPECT_TRUE(g_stops.empty());
  EXPECT_TRUE(PlatCardJournal(0).empty());
  EXPECT_EQ(ResetEnabled(), 1u);
  EXPECT_EQ(DbUserFileGetFile()->fileSlot, DB_USERFILE_NOSLOT);
}

TEST_F(CardGroup, AFailedLoadIsReportedAsCorrupt) {
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra1", 0);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  CorruptSave("GVLT-9ZVeltra1");
  g_stops.clear();
  MemoryCardSetCallbacks(RecordStart, MemCardStopBasicOperation);
  Job(FS_MEMCARD_LOAD_START, "GVLT-9ZVeltra1", 0);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
  EXPECT_EQ(LastPopup(), 9);
  EXPECT_EQ(MemCardGetLastResult(), 1);
}

// Script answers arrive on the interrupt dispatcher, which must not wait for
// the heaps' lock; so with plain new routed to the heaps as in the game,
// answering and recording popups leave the heaps untouched.
TEST_F(CardGroup, ListenerStandInNeverAllocatesFromTheGameHeaps) {
  MemRouteOperators(1);
  const u32 before = MemGetLargestFree(MEM_HEAP_MAIN);
  for (int i = 0; i < 300; ++i) UIListenerAnswer(i % 3);
  UIListenerQueueMessage("a title long enough to leave the string's own buffer", "text", "|^OK", 1, 0);
  const u32 after = MemGetLargestFree(MEM_HEAP_MAIN);
  UIListenerResetRecord();
  MemRouteOperators(0);
  EXPECT_EQ(after, before);
}

// Whatever part of a save's image is damaged behind a sound checksum, a load
// that fails leaves every table as it was before the load.
TEST_F(CardGroup, AFailedLoadLeavesTheRunningDataAsItWas) {
  SetAll(kCrcTable, 4242);
  SetAll(kPlainTable, 77);
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra1", 0);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  MemoryCardSetCallbacks(RecordStart, MemCardStopBasicOperation);
  const u32 imageSize = DbUserFileGetSize();
  int failed = 0;
  for (u32 at = 0; at < imageSize; at += 4) {
    CorruptSave("GVLT-9ZVeltra1", true, at);
    SetAll(kCrcTable, 1);
    SetAll(kPlainTable, 2);
    UIListenerResetRecord();
    Job(FS_MEMCARD_LOAD_START, "GVLT-9ZVeltra1", 0);
    Frame();
    RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
    int r = 0;
    ASSERT_TRUE(MemoryCardReturnValueAvailable(&r));
    if (r == -100) {
      ++failed;
      EXPECT_EQ(LastPopup(), 9) << "damage at " << at;
      EXPECT_EQ(Value(kCrcTable), 1u) << "damage at " << at;
      EXPECT_EQ(Value(kPlainTable), 2u) << "damage at " << at;
      EXPECT_EQ(Value(kOther), 100u) << "damage at " << at;
    }
    CorruptSave("GVLT-9ZVeltra1", true, at);  // the same bytes back
    flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
    Frame();
  }
  EXPECT_GT(failed, 0);
}

// The database loader stages every table and commits them together, but the
// memory backend reports unread bytes only when the load closes it, after the
// commit. An image of the save's first table alone, padded to the image size
// under a sound checksum, is therefore loaded into the running table before
// the load fails; the failed load must put that table back.
TEST_F(CardGroup, ALoadThatFailsAfterReplacingATablePutsItBack) {
  SetAll(kCrcTable, 1);
  SetAll(kPlainTable, 2);
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra1", 0);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);

  // An image of the CRC table alone, holding 4242.
  SetAll(kCrcTable, 4242);
  u32 tables[16];
  u8 flags[16];
  u32 count = 16;
  ASSERT_EQ(QDbTblEnum(kDb, tables, &count), QDB_ERROR_NONE);
  for (u32 i = 0; i < count; ++i) {
    QDbTblInfoGetPersistent(kDb, tables[i], &flags[i]);
    QDbTblInfoSetPersistent(kDb, tables[i], tables[i] == kCrcTable ? 1 : 0);
  }
  u32 partSize = 0;
  ASSERT_EQ(QDbSave(kDb, &partSize, &qdb_SizeCalcCallback), QDB_ERROR_NONE);
  std::vector<u8> part(partSize);
  QDbIOMemSpecT where{part.data(), 0, partSize, 0};
  ASSERT_EQ(QDbSave(kDb, &where, &qdbiomemCallback), QDB_ERROR_NONE);
  for (u32 i = 0; i < count; ++i) QDbTblInfoSetPersistent(kDb, tables[i], flags[i]);
  SetAll(kCrcTable, 1);
  const u32 imageSize = DbUserFileGetSize();
  ASSERT_LT(partSize, imageSize);

  // It replaces the save's image, zero-padded, under a matching checksum.
  CARDFileInfo fi{};
  ASSERT_EQ(CARDOpen(0, "GVLT-9ZVeltra1", &fi), 0);
  CARDStat st{};
  ASSERT_EQ(CARDGetStatus(0, fi.fileNo, &st), 0);
  std::vector<u8> data(st.length);
  ASSERT_EQ(CARDRead(&fi, data.data(), s32(data.size()), 0), 0);
  u8* image = data.data() + MEMCARD_RESERVED_SIZE;
  std::fill(image, image + imageSize, 0);
  std::copy(part.begin(), part.end(), image);
  const ChecksumType_t* crc = ChecksumCRC32QueryType();
  ASSERT_EQ(crc->Init(0), CHECKSUM_ERROR_NONE);
  crc->Start();
  crc->Calculate(image, imageSize);
  ChecksumResult_t* res = nullptr;
  crc->Stop(&res);
  std::memcpy(image + imageSize, res->pChecksum, 4);
  crc->Shutdown();
  ASSERT_EQ(CARDWrite(&fi, data.data(), s32(data.size()), 0), 0);
  CARDClose(&fi);

  // The database load by itself fails at the backend's close and changes nothing.
  {
    QDbIOMemSpecT whole{data.data(), MEMCARD_RESERVED_SIZE, imageSize, 0};
    ASSERT_EQ(DbUserFileLoad(&whole, &qdbiomemCallback), QDB_ERROR_IO_FAILED);
    ASSERT_EQ(Value(kCrcTable), 1u);
    ASSERT_EQ(Value(kPlainTable), 2u);
  }

  MemoryCardSetCallbacks(RecordStart, MemCardStopBasicOperation);
  Job(FS_MEMCARD_LOAD_START, "GVLT-9ZVeltra1", 0);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
  int r = 0;
  ASSERT_TRUE(MemoryCardReturnValueAvailable(&r));
  EXPECT_EQ(r, -100);
  EXPECT_EQ(LastPopup(), 9);
  EXPECT_EQ(Value(kCrcTable), 1u);
  EXPECT_EQ(Value(kPlainTable), 2u);
  EXPECT_EQ(Value(kOther), 100u);
}

TEST_F(CardGroup, HoldFlagStopsAnswersFromBeingProcessed) {
  MemCardStoreLastResult(7);
  MemCardQueueMessage(18, _MemCardOpFailedContinue, nullptr, nullptr, 1);
  UIListenerProcessQueue();  // the popup is up: its buttons take answers
  MemCard_SetWaitingForPendingMessagesEnqueued(1);
  EXPECT_TRUE(UIListenerAnswer(0));
  MemCardProcessMessages();
  EXPECT_EQ(MemCardGetLastResult(), 7);
  EXPECT_TRUE(UIListenerGetUserInput(nullptr));
  MemCard_SetWaitingForPendingMessagesEnqueued(0);
  MemCardProcessMessages();
  EXPECT_EQ(MemCardGetLastResult(), 2);
}

// One table: (stage, result) -> (popup, actions of answers 0 to 2, stored result).
TEST_F(CardGroup, StopCallbackMapsStageAndResultToPopupActionsAndResult) {
  using A = MemCardActionT;
  const A Cont = _MemCardOpFailedContinue, Retry = _MemCardOpFailedRetry, NoCard = _MemCardOpFailedNoCard,
          Shut = _MemCardOpShutdown, Idle = _MemCardOpGoToIdle, Pre = _MemCardOpPreFormat;
  struct Case {
    int stage, result, popup;
    A actions[3];
    int stored;
  };
  const Case cases[] = {
      {84, 1, 14, {_MemCardOpFormatFinish}, 99},
      {83, 0, 14, {_MemCardOpFormatFinish}, 99},
      {83, -10, 30, {Cont, Retry}, -10},
      {84, -2, 6, {Shut}, 4},
      {84, -7, 16, {Shut}, -7},
      {86, -2, 6, {NoCard}, 99},
      {88, -2, 6, {NoCard}, 99},
      {90, -9, 4, {Shut}, -9},
      {86, -100, 4, {Shut}, -100},
      {91, -100, 9, {Idle}, 1},
      {91, -2, 6, {NoCard}, 99},
      {91, -9, 4, {Shut}, -9},
      {99, -10, 30, {Cont, Retry}, 99},
      {98, -5, 22, {Retry, Retry}, 99},
      {94, -4, 22, {Shut, Retry}, -4},
      {93, -3, 5, {Retry}, -3},
      {100, -2, 6, {NoCard}, 99},
      {103, -9, 5, {Shut}, -9},
      {105, 0, 11, {Idle}, 3},
      {105, -2, 6, {NoCard}, 99},
      {105, -100, 5, {Shut}, -100},
      {114, 0, 13, {Idle}, 3},
      {113, -10, 30, {Cont, Retry}, 99},
      {113, -2, 6, {NoCard}, 99},
      {114, -3, 15, {Retry}, -3},
      {119, -2, 6, {Shut}, -2},
      {124, -9, 7, {Shut}, -9},
      {137, -9, 7, {Shut}, -9},
      {139, -2, 6, {Shut}, -2},
      {131, 2, 33, {Pre, Cont, Retry}, 99},
      {135, 3, 25, {Pre, Cont, Retry}, 99},
      {131, 4, 21, {Cont, Retry}, 99},
      {131, -9, 24, {Cont, Retry}, 99},
      {135, -2, 6, {NoCard}, 99},
      {135, -100, 7, {Shut}, -100},
  };
  for (const Case& c : cases) {
    UIListenerResetRecord();
    MemCardStoreLastResult(99);
    _1stOption = _2ndOption = _3rdOption = _MemCardOpDelete;  // a previous popup's
    MemCardStopBasicOperation(c.stage, c.result);
    auto popups = UIListenerQueuedPopups();
    ASSERT_EQ(popups.size(), 1u) << c.stage << " " << c.result;
    EXPECT_EQ(popups[0].id, c.popup) << c.stage << " " << c.result;
    EXPECT_EQ(popups[0].needsReply, 1) << c.stage << " " << c.result;
    EXPECT_EQ(_1stOption, c.actions[0]) << c.stage << " " << c.result;
    EXPECT_EQ(_2ndOption, c.actions[1]) << c.stage << " " << c.result;
    EXPECT_EQ(_3rdOption, c.actions[2]) << c.stage << " " << c.result;
    EXPECT_EQ(MemCardGetLastResult(), c.stored) << c.stage << " " << c.result;
  }
  // The listing's end shows nothing, stops the listener and stores 3; other
  // stages report nothing.
  UIListenerResetRecord();
  MemCardStopBasicOperation(120, 4);
  EXPECT_TRUE(UIListenerQueuedPopups().empty());
  EXPECT_EQ(UIListenerStopCount(), 1);
  EXPECT_EQ(MemCardGetLastResult(), 3);
  MemCardStopBasicOperation(101, 0);
  EXPECT_TRUE(UIListenerQueuedPopups().empty());
}

// Start of a job: (stage) -> (popup, actions, wait); other stages queue nothing.
TEST_F(CardGroup, StartCallbackQueuesTheQuestionOrNotice) {
  using A = MemCardActionT;
  struct Case {
    int stage, popup;
    A actions[2];
    int wait;
  } cases[] = {
      {82, 42, {_MemCardOpFormat, _MemCardOpFailedRetry}, 1},
      {85, 1492, {_MemCardOpLoad, _MemCardOpLoadAbort}, 0},
      {92, 10, {_MemCardOpOverwrite, _MemCardOpOverwriteAbort}, 1},
      {95, 2, {nullptr, nullptr}, 0},
      {112, 18, {_MemCardOpDelete, _MemCardOpShutdown}, 1},
      {131, 0, {nullptr, nullptr}, 0},
      {137, 0, {nullptr, nullptr}, 0},
  };
  for (const Case& c : cases) {
    UIListenerResetRecord();
    _1stOption = _2ndOption = _3rdOption = _MemCardOpGoToIdle;
    MemCardStartBasicOperation(c.stage);
    auto popups = UIListenerQueuedPopups();
    ASSERT_EQ(popups.size(), 1u) << c.stage;
    EXPECT_EQ(popups[0].id, c.popup) << c.stage;
    EXPECT_EQ(popups[0].needsReply, c.wait) << c.stage;
    EXPECT_EQ(_1stOption, c.actions[0]) << c.stage;
    EXPECT_EQ(_2ndOption, c.actions[1]) << c.stage;
    EXPECT_EQ(_3rdOption, nullptr) << c.stage;
  }
  UIListenerResetRecord();
  MemCardStartBasicOperation(130);
  EXPECT_TRUE(UIListenerQueuedPopups().empty());
}

TEST_F(CardGroup, EveryButtonOfPopup22LeadsSomewhere) {
  for (int answer = 0; answer < 2; ++answer) {
    UIListenerResetRecord();
    MemCardStoreLastResult(99);
    MemCardStopBasicOperation(98, -5);
    UIListenerProcessQueue();
    // A button the popup does not show is refused.
    EXPECT_FALSE(UIListenerAnswer(2));
    EXPECT_FALSE(UIListenerAnswer(-1));
    EXPECT_TRUE(UIListenerAnswer(answer));
    MemCardProcessMessages();
    EXPECT_EQ(MemCardGetLastResult(), 1) << answer;
    EXPECT_EQ(UIListenerStopCount(), 1) << answer;
  }
}

TEST_F(CardGroup, TitlesFollowTheAutosaveAndBootGroups) {
  auto title = [](int id) {
    char scratch[16], t[64], text[512], b[128];
    MemCardStringFormatMessage(id, MEMC_PORT_1, nullptr, scratch, -1, t, text, b);
    return std::string(t);
  };
  auto text = [](int id) {
    char scratch[16], t[64], x[512], b[128];
    MemCardStringFormatMessage(id, MEMC_PORT_1, nullptr, scratch, -1, t, x, b);
    return std::string(x);
  };
  EXPECT_EQ(title(7), "");
  EXPECT_EQ(title(99), "Autosave");
  flowManager.StartGroup(FG_AUTOSAVE, FS_AUTOSAVE_WAITTOSTART);
  EXPECT_EQ(title(3), "!");
  EXPECT_EQ(title(7), "Autosave");
  EXPECT_EQ(title(66), "");
  EXPECT_EQ(title(99), "Autosave");
  flowManager.StopGroup(FG_AUTOSAVE);
  EXPECT_EQ(text(30), "The Memory Card in Slot A is damaged and cannot be used.");
  flowManager.StartGroup(FG_BOOT, FS_BOOT_WAITTOSTART);
  EXPECT_NE(text(30).find("You will not be able to save"), std::string::npos);
  flowManager.StopGroup(FG_BOOT);
  EXPECT_EQ(text(12345), "");
}

TEST_F(CardGroup, BootWithoutACardAsksAndItsFirstButtonEndsWithAutosaveOff) {
  PlatCardEject(0);
  PlatDrainInterrupts();
  flowManager.StartGroup(FG_BOOT, FS_BOOT_BEGIN);
  RunUntil(FG_BOOT, FS_BOOT_WAITFORINPUT);
  EXPECT_EQ(LastPopup(), 23);
  UIListenerAnswer(0);
  auto seen = RunUntil(FG_BOOT, FS_BOOT_END);
  EXPECT_EQ(seen, std::vector<int>({153, 159, 160}));
}

// The card check's message keeps the screen for its second before the
// question behind it shows and can be answered.
TEST_F(CardGroup, BootWithAValidCardExaminesItAndAsksForAutosave) {
  flowManager.StartGroup(FG_BOOT, FS_BOOT_BEGIN);
  auto seen = RunUntil(FG_BOOT, FS_BOOT_WAITFORINPUT);
  EXPECT_EQ(seen, std::vector<int>({142, 143, 144, 145, 146, 147, 148, 154, 157, 153}));
  EXPECT_EQ(LastPopup(), 99);
  // Queued behind a message still on screen: a press now is refused.
  EXPECT_FALSE(UIListenerAnswer(0));
  ASSERT_TRUE(AnswerWhenShown(0));
  seen = RunUntil(FG_BOOT, FS_BOOT_END);
  EXPECT_EQ(seen, std::vector<int>({153, 158, 160}));
}

TEST_F(CardGroup, BootOnAFullCardOffersTheCardManager) {
  PlatCardSetFault(0, PlatCardFault::Full);
  flowManager.StartGroup(FG_BOOT, FS_BOOT_BEGIN);
  RunUntil(FG_BOOT, FS_BOOT_WAITFORINPUT);
  EXPECT_EQ(LastPopup(), 27);
  ASSERT_TRUE(AnswerWhenShown(2));
  RunUntil(FG_BOOT, FS_BOOT_REBOOT);
}

TEST_F(CardGroup, NoProgressiveQuestionWithoutProgressiveDisplay) {
  PlatSetDTVStatus(0);
  OSSetProgressiveMode(1);
  flowManager.StartGroup(FG_BOOT, FS_BOOT_BEGIN);
  Frame();
  Frame();
  EXPECT_EQ(flowManager.GetActiveStage(FG_BOOT), FS_BOOT_PROBE);
  EXPECT_EQ(LastPopup(), -1);
  OSSetProgressiveMode(0);
}

// On a progressive display with progressive output already on, the first boot
// asks; memory-card answers are held while it is up. The answer sets the mode
// and is confirmed, and the boot goes on without asking again.
TEST_F(CardGroup, FirstBootOnAProgressiveDisplayAsksOnce) {
  _FGBoot_bFirstBoot = 1;  // as the program starts
  PlatSetDTVStatus(1);
  OSSetProgressiveMode(1);
  flowManager.StartGroup(FG_BOOT, FS_BOOT_BEGIN);
  RunUntil(FG_BOOT, FS_BOOT_PROGRESSIVE);
  auto popups = UIListenerQueuedPopups();
  ASSERT_FALSE(popups.empty());
  EXPECT_EQ(popups.back().title, "");
  EXPECT_EQ(popups.back().text, "Would you like to display in Progressive Mode?");
  EXPECT_EQ(popups.back().buttons, "|^Yes|No");
  // A memory-card answer while the question is up stays unprocessed.
  MemCardStoreLastResult(7);
  _1stOption = _MemCardOpFailedContinue;
  UIListenerAnswer(1);
  MemCardProcessMessages();
  EXPECT_EQ(MemCardGetLastResult(), 7);
  RunUntil(FG_BOOT, FS_BOOT_WAITFORINPUT);
  EXPECT_EQ(OSGetProgressiveMode(), 0u);
  popups = UIListenerQueuedPopups();
  ASSERT_FALSE(popups.empty());
  EXPECT_EQ(popups.back().text, "Screen display has been set to interlaced mode.");
  EXPECT_EQ(popups.back().buttons, "|^Ok");
  OSSetProgressiveMode(1);  // no second question after the first boot
  UIListenerAnswer(0);
  auto seen = RunUntil(FG_BOOT, FS_BOOT_PROBE);
  EXPECT_EQ(seen, std::vector<int>({153, 142, 143}));
  OSSetProgressiveMode(0);
}

TEST_F(CardGroup, AutosaveWithNothingChangedGoesStraightToTheEnd) {
  DbUserFileSetAutoSave(1);
  DbUserFileCalculateCRC(DbUserFileGetFile(), 1);
  flowManager.StartGroup(FG_AUTOSAVE, FS_AUTOSAVE_BEGIN);
  PlatCardClearJournal(0);
  auto seen = RunUntil(FG_AUTOSAVE, FS_AUTOSAVE_END);
  EXPECT_EQ(seen, std::vector<int>({162, 176}));
  EXPECT_TRUE(PlatCardJournal(0).empty());
}

TEST_F(CardGroup, OverwriteWritesTheNewSaveOverTheOldInPlaceWithResetOffWhileWriting) {
  SetAll(kCrcTable, 4242);
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra2", 1);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  SetAll(kCrcTable, 5151);
  g_stops.clear();
  std::vector<std::pair<int, u32>> log;
  resetLog = &log;
  PlatCardClearJournal(0);
  Job(FS_MEMCARD_OVERWRITE_START, "GVLT-9ZVeltra2", 1);
  Frame();
  auto seen = RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  resetLog = nullptr;
  EXPECT_EQ(seen, std::vector<int>({93, 94, 99, 100, 103, 101, 79}));
  ASSERT_EQ(g_stops.size(), 1u);
  EXPECT_EQ(g_stops[0].first, 105);
  EXPECT_GE(g_stops[0].second, 0);
  for (auto& [stage, enabled] : log) {
    bool writing = stage == 94 || stage == 99 || stage == 100 || stage == 103;
    EXPECT_EQ(enabled, writing ? 0u : 1u) << "stage " << stage;
  }
  // The old file was never deleted: only writes, no second file.
  for (const std::string& line : PlatCardJournal(0)) EXPECT_EQ(line.rfind("delete", 0), std::string::npos) << line;
  EXPECT_EQ(DbUserFileGetFile()->fileSlot, 1);
  EXPECT_EQ(DbUserFileSaved(), 1);
  // Loading it back brings the new data.
  SetAll(kCrcTable, 1);
  Job(FS_MEMCARD_LOAD_START, "GVLT-9ZVeltra2", 1);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
  EXPECT_EQ(Value(kCrcTable), 5151u);
}

// An old file of another size (written with other table definitions, so no
// load can take it) cannot be written over whole: the overwrite replaces it
// with a file of the new size and the save loads back.
// Takes every block of the heap that can be had.
std::vector<void*> Exhaust(u32 heap) {
  std::vector<void*> held;
  for (u32 size : {65536u, 4096u, 256u, 32u})
    while (void* p = MemHAllocMem(heap, size, 0, 0)) held.push_back(p);
  return held;
}

// Memory that runs short while a sound save loads never makes it read as
// damaged: the load needs no copy of the running tables, and a database load
// that runs out ends as an error the player may retry, changing nothing.
TEST_F(CardGroup, ShortMemoryDuringALoadIsNeverReportedAsADamagedSave) {
  SetAll(kCrcTable, 4242);
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra1", 0);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  MemoryCardSetCallbacks(RecordStart, MemCardStopBasicOperation);
  const u32 dbHeap = _QDbFindDb(kDb)->dbMemID;
  // Short of main memory (where a copy of the running tables went), then of
  // every heap, then of none.
  for (int shortOf : {1, 2, 0}) {
    SCOPED_TRACE(shortOf);
    SetAll(kCrcTable, 1);
    UIListenerResetRecord();
    Job(FS_MEMCARD_LOAD_START, "GVLT-9ZVeltra1", 0);
    Frame();
    RunUntil(FG_MEMORY_CARD, FS_MEMCARD_LOAD_FLUSH_FILE);  // the next frame loads
    std::vector<void*> held;
    if (shortOf >= 1) held = Exhaust(MEM_HEAP_MAIN);
    // The database's own heap, with a heap that has nothing to give in its place.
    if (shortOf >= 2) {
      for (void* p : Exhaust(dbHeap)) held.push_back(p);
      QDbExtMemSetOverrideHeapID(MEM_HEAP_MAIN);
    }
    RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
    QDbExtMemSetOverrideHeapID(0);
    for (void* p : held) MemFree(p);
    int r = 0;
    ASSERT_TRUE(MemoryCardReturnValueAvailable(&r));
    EXPECT_NE(r, -100);
    EXPECT_NE(LastPopup(), 9);
    if (shortOf == 2) {
      EXPECT_EQ(LastPopup(), 4);
      EXPECT_EQ(Value(kCrcTable), 1u);
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(Value(kCrcTable), 4242u);
    }
    flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
    Frame();
  }
}

namespace {
// A card file's bytes; empty when the file is not there.
std::vector<u8> ReadCardFile(const char* name) {
  CARDFileInfo fi{};
  if (CARDOpen(0, name, &fi) != 0) return {};
  CARDStat st{};
  CARDGetStatus(0, fi.fileNo, &st);
  std::vector<u8> data(st.length);
  CARDRead(&fi, data.data(), s32(data.size()), 0);
  CARDClose(&fi);
  return data;
}
void PutCardFile(const char* name, const std::vector<u8>& bytes) {
  CARDDelete(0, name);
  if (bytes.empty()) return;
  CARDFileInfo fi{};
  ASSERT_EQ(CARDCreate(0, name, u32(bytes.size()), &fi), 0);
  ASSERT_EQ(CARDWrite(&fi, bytes.data(), s32(bytes.size()), 0), 0);
  CARDClose(&fi);
}
}  // namespace

// An overwrite that changes the file's size leaves a whole save on the card
// after every card call: the old file, or the new image under the save's name
// or in its spare copy. Stopping the program after any of those calls (the
// card commits each call whole) and loading finds the old or the new data.
TEST_F(CardGroup, OverwriteOfAnotherSizeKeepsAWholeSaveAtEveryStep) {
  const char* kName = "GVLT-9ZVeltra2";
  const char* kSpare = "GVLT-9ZVeltra2~";
  SetAll(kCrcTable, 1111);
  Job(FS_MEMCARD_SAVE_POLL_SYNC, kName, 1);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  // The old save is a block longer than a save is now.
  std::vector<u8> oldBytes = ReadCardFile(kName);
  ASSERT_FALSE(oldBytes.empty());
  oldBytes.resize(oldBytes.size() + 8192, 0);
  PutCardFile(kName, oldBytes);

  SetAll(kCrcTable, 2222);
  Job(FS_MEMCARD_OVERWRITE_START, kName, 1);
  std::vector<std::pair<std::vector<u8>, std::vector<u8>>> states;
  for (int i = 0; i < 100 && (i == 0 || flowManager.GetActiveStage(FG_MEMORY_CARD) != FS_MEMCARD_IDLE); ++i) {
    Frame();
    states.emplace_back(ReadCardFile(kName), ReadCardFile(kSpare));
  }
  ASSERT_EQ(flowManager.GetActiveStage(FG_MEMORY_CARD), FS_MEMCARD_IDLE);
  int r = -1;
  ASSERT_TRUE(MemoryCardReturnValueAvailable(&r));
  ASSERT_GE(r, 0);
  const std::vector<u8> newBytes = ReadCardFile(kName);
  EXPECT_EQ(newBytes.size(), oldBytes.size() - 8192);
  EXPECT_TRUE(ReadCardFile(kSpare).empty());  // the spare goes at the end
  ASSERT_GT(states.size(), 5u);

  MemoryCardSetCallbacks(RecordStart, MemCardStopBasicOperation);
  for (size_t k = 0; k < states.size(); ++k) {
    const auto& [save, spare] = states[k];
    EXPECT_TRUE(save == oldBytes || save == newBytes || spare == newBytes) << "after call " << k;
    // Stopped here: the next load finds one of the two.
    PutCardFile(kName, save);
    PutCardFile(kSpare, spare);
    SetAll(kCrcTable, 1);
    Job(FS_MEMCARD_LOAD_START, kName, 1);
    Frame();
    RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
    ASSERT_TRUE(MemoryCardReturnValueAvailable(&r));
    EXPECT_EQ(r, 0) << "after call " << k;
    const u32 v = Value(kCrcTable);
    EXPECT_TRUE(v == 1111 || v == 2222) << "after call " << k << ": " << v;
    // Once the new image is on the card the listing shows it whole, never as
    // damaged (the old save here has another size, which lists as damaged).
    flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_GETFILES_POLL_SYNC);
    Frame();
    RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
    EXPECT_EQ(MemCardGetNumFiles(), 1) << "after call " << k;
    s8 slot = -1;
    u8 corrupt = 1;
    EXPECT_EQ(MemCardGetFileInfo(1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, &slot, &corrupt), 1) << k;
    EXPECT_EQ(slot, 1) << "after call " << k;
    if (save != oldBytes) {
      EXPECT_EQ(corrupt, 0) << "after call " << k;
    }
    flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
    Frame();
  }
  // Deleting the slot takes the spare with it: it does not come back.
  PutCardFile(kName, newBytes);
  PutCardFile(kSpare, newBytes);
  Job(FS_MEMCARD_DELETE_START, kName, 1);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_GETFILES_POLL_SYNC);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  EXPECT_EQ(MemCardGetNumFiles(), 0);
  EXPECT_TRUE(ReadCardFile(kName).empty());
  EXPECT_TRUE(ReadCardFile(kSpare).empty());
}

TEST_F(CardGroup, OverwriteOfAFileOfAnotherSizeReplacesItAtTheNewSize) {
  // A saved table large enough for a save of more than one block, so that an
  // old file can be smaller as well as larger.
  QDbColDef_t big[] = {{QDB_COLTYPE_UINT, ~0u, kVal, 32}, {QDB_COLTYPE_INT, ~0u, QDB_REF_END, 0}};
  ASSERT_EQ(_QDbTblCreate(_QDbFindDb(kDb), Ref4("BIGT"), big, 3000, 0), QDB_ERROR_NONE);
  List(Ref4("BIGT"), 0);
  const u32 exact = MemCardFileSizeForImage(DbUserFileGetSize());
  ASSERT_GT(exact, 8192u);
  const std::vector<u32> oldSizes = {exact - 8192, exact + 8192, exact + 3 * 8192};
  for (u32 oldSize : oldSizes) {
    CARDFileInfo fi{};
    CARDDelete(0, "GVLT-9ZVeltra2");
    ASSERT_EQ(CARDCreate(0, "GVLT-9ZVeltra2", oldSize, &fi), 0) << oldSize;
    ASSERT_EQ(CARDWrite(&fi, std::vector<u8>(oldSize, 0xA5).data(), s32(oldSize), 0), 0);
    CARDClose(&fi);
    SetAll(kCrcTable, 6000 + oldSize / 8192);
    g_stops.clear();
    Job(FS_MEMCARD_OVERWRITE_START, "GVLT-9ZVeltra2", 1);
    Frame();
    auto seen = RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
    EXPECT_EQ(seen, std::vector<int>({93, 94, 98, 99, 100, 103, 101, 79})) << oldSize;
    ASSERT_EQ(g_stops.size(), 1u) << oldSize;
    EXPECT_EQ(g_stops[0].first, 105);
    EXPECT_GE(g_stops[0].second, 0) << oldSize;
    int r = -1;
    ASSERT_TRUE(MemoryCardReturnValueAvailable(&r));
    EXPECT_GE(r, 0) << oldSize;
    EXPECT_EQ(DbUserFileGetFile()->fileSlot, 1);
    EXPECT_EQ(ResetEnabled(), 1u);
    ASSERT_EQ(CARDOpen(0, "GVLT-9ZVeltra2", &fi), 0);
    CARDStat st{};
    ASSERT_EQ(CARDGetStatus(0, fi.fileNo, &st), 0);
    CARDClose(&fi);
    EXPECT_EQ(st.length, exact) << oldSize;
    SetAll(kCrcTable, 1);
    Job(FS_MEMCARD_LOAD_START, "GVLT-9ZVeltra2", 1);
    Frame();
    RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
    EXPECT_EQ(Value(kCrcTable), 6000 + oldSize / 8192) << oldSize;
    flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
    Frame();
  }
}

TEST_F(CardGroup, FormatRunsItsStagesAndEmptiesTheCard) {
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra1", 0);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  g_stops.clear();
  flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_FORMAT_START);
  Frame();
  // The format has started: the reset button waits for its end.
  EXPECT_EQ(flowManager.GetActiveStage(FG_MEMORY_CARD), FS_MEMCARD_FORMAT_START);
  EXPECT_EQ(ResetEnabled(), 0u);
  auto seen = RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
  EXPECT_EQ(seen, std::vector<int>({83, 84, 81}));
  EXPECT_EQ(ResetEnabled(), 1u);
  ASSERT_EQ(g_stops.size(), 1u);
  EXPECT_EQ(g_stops[0], std::make_pair(84, 1));
  int r = 0;
  ASSERT_TRUE(MemoryCardReturnValueAvailable(&r));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(LastPopup(), 20);
  // A listing finds nothing now.
  flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_MOUNT_POLL_SYNC);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  MemoryCardReturnValueAvailable(&r);
  flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_GETFILES_POLL_SYNC);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  EXPECT_EQ(MemoryCardGetNumFiles(), 0u);
}

TEST_F(CardGroup, ListingMeasuresTheCardAndExaminesEverySave) {
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra1", 0);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra4", 3);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  CorruptSave("GVLT-9ZVeltra4");
  g_stops.clear();
  g_starts.clear();
  flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_FREESPACE_POLL_SYNC);
  Frame();
  auto seen = RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  EXPECT_EQ(seen, std::vector<int>({136, 137, 138, 139, 118, 119, 120, 124, 125, 127, 120, 124, 125, 127, 120, 79}));
  EXPECT_EQ(g_starts, std::vector<int>({137}));
  ASSERT_EQ(g_stops.size(), 1u);
  EXPECT_EQ(g_stops[0], std::make_pair(120, 2));
  int r = 0;
  ASSERT_TRUE(MemoryCardReturnValueAvailable(&r));
  EXPECT_EQ(r, 2);
  EXPECT_EQ(MemoryCardGetNumFiles(), 2u);
  EXPECT_GT(MemoryCardGetFreeSpace(), 0u);
  EXPECT_GT(MemoryCardGetFreeEntries(), 0u);
  EXPECT_EQ(MemCardGetFirstAvailableSlot(), 1);
}

TEST_F(CardGroup, MountAndCheckGoOnForABrokenCardAndReportTheCheck) {
  struct Case {
    PlatCardFault fault;
    std::vector<int> stages;
    std::pair<int, int> stop;  // (0, 0): no stop callback
    int result;
  };
  const Case cases[] = {
      {PlatCardFault::None, {130, 131, 134, 135, 79}, {0, 0}, 0},
      {PlatCardFault::NoCard, {130, 131, 79}, {131, -2}, -2},
      {PlatCardFault::WrongDevice, {130, 131, 79}, {131, -9}, -9},
  };
  for (const Case& c : cases) {
    PlatCardSetFault(0, c.fault);
    g_stops.clear();
    g_starts.clear();
    flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_MOUNT_POLL_SYNC);
    Frame();
    auto seen = RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
    EXPECT_EQ(seen, c.stages) << int(c.fault);
    EXPECT_EQ(g_starts, std::vector<int>({131})) << int(c.fault);
    if (c.stop.first) {
      ASSERT_EQ(g_stops.size(), 1u) << int(c.fault);
      EXPECT_EQ(g_stops[0], c.stop) << int(c.fault);
    } else {
      EXPECT_TRUE(g_stops.empty()) << int(c.fault);
    }
    int r = 99;
    EXPECT_TRUE(MemoryCardReturnValueAvailable(&r)) << int(c.fault);
    EXPECT_EQ(r, c.result) << int(c.fault);
    PlatCardSetFault(0, PlatCardFault::None);
  }
  // Broken: the mount's state 1 still goes on to the check, whose report ends the job.
  PlatCardSetFault(0, PlatCardFault::Broken);
  g_stops.clear();
  flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_MOUNT_POLL_SYNC);
  Frame();
  auto seen = RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  EXPECT_EQ(seen, std::vector<int>({130, 131, 134, 135, 79}));
  ASSERT_EQ(g_stops.size(), 1u);
  EXPECT_EQ(g_stops[0].first, 135);
}

TEST_F(CardGroup, AutosaveAfterALoadFromSlotTwoOverwritesThatSlot) {
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra3", 2);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  Job(FS_MEMCARD_LOAD_START, "GVLT-9ZVeltra3", 2);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
  DbUserFilePostLoad(DbUserFileGetFile(), 2);
  DbUserFileSetAutoSave(1);
  SetAll(kCrcTable, 6060);
  UIListenerResetRecord();
  flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  flowManager.StartGroup(FG_AUTOSAVE, FS_AUTOSAVE_BEGIN);
  auto seen = RunUntil(FG_AUTOSAVE, FS_AUTOSAVE_END);
  EXPECT_EQ(seen, std::vector<int>({162, 163, 164, 165, 166, 167, 168, 175, 176}));
  // The group's own notice, then the overwrite stage's.
  EXPECT_EQ(PopupIds(), std::vector<int>({0, 2, 2}));
  EXPECT_EQ(DbUserFileGetFile()->fileSlot, 2);
  EXPECT_EQ(DbUserFileSaved(), 1);
  flowManager.StopGroup(FG_AUTOSAVE);
  Remount();
  // Still one save on the card, under the slot's name, holding the new data.
  flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_GETFILES_POLL_SYNC);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  EXPECT_EQ(MemoryCardGetNumFiles(), 1u);
  SetAll(kCrcTable, 1);
  Job(FS_MEMCARD_LOAD_START, "GVLT-9ZVeltra3", 2);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_WAIT);
  EXPECT_EQ(Value(kCrcTable), 6060u);
}

TEST_F(CardGroup, AutosaveToASwappedCardAsksAndRetriesIntoANewSlot) {
  MemCSetDeviceChangeCallback(DbUserFileDeviceStatusCallback);
  Job(FS_MEMCARD_SAVE_POLL_SYNC, "GVLT-9ZVeltra3", 2);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  DbUserFileSetAutoSave(1);
  SetAll(kCrcTable, 7070);
  // Another card goes in; a probe notices.
  PlatCardEject(0);
  PlatDrainInterrupts();  // the detach reaches the save record first
  flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_PROBE_POLL_SYNC);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  PlatCardInsertMemory(0, 16);
  PlatDrainInterrupts();
  UIListenerResetRecord();
  flowManager.StartGroup(FG_AUTOSAVE, FS_AUTOSAVE_BEGIN);
  RunUntil(FG_AUTOSAVE, FS_AUTOSAVE_WAITFORINPUT);
  EXPECT_EQ(LastPopup(), 66);
  UIListenerAnswer(1);
  auto seen = RunUntil(FG_AUTOSAVE, FS_AUTOSAVE_END);
  EXPECT_EQ(seen.front(), FS_AUTOSAVE_WAITFORINPUT);
  EXPECT_EQ(seen[1], FS_AUTOSAVE_BEGIN);
  EXPECT_EQ(DbUserFileGetFile()->fileSlot, 0);
  EXPECT_EQ(DbUserFileSaved(), 1);
  flowManager.StopGroup(FG_AUTOSAVE);
  MemCSetDeviceChangeCallback(nullptr);
  CARDFileInfo fi{};
  EXPECT_EQ(CARDOpen(0, "GVLT-9ZVeltra1", &fi), 0);
  CARDClose(&fi);
}

}  // namespace

// The boot screen's begin starts the boot group at its begin stage; sent
// again while the group runs it only moves the group back there. Its end
// stops the group.
TEST_F(CardGroup, BootScreenBeginTwiceMovesTheGroupBack) {
  FenraMessage in, out;
  ASSERT_FALSE(flowManager.IsGroupStarted(FG_BOOT));
  EXPECT_EQ(MsgBoot(0, in, &out), 1);
  ASSERT_TRUE(flowManager.IsGroupStarted(FG_BOOT));
  EXPECT_EQ(flowManager.GetActiveStage(FG_BOOT), FS_BOOT_BEGIN);
  RunUntil(FG_BOOT, FS_BOOT_PROBE, 50);
  ASSERT_NE(flowManager.GetActiveStage(FG_BOOT), FS_BOOT_BEGIN);
  EXPECT_EQ(MsgBoot(0, in, &out), 1);
  EXPECT_EQ(flowManager.GetQueuedTransition(FG_BOOT), FS_BOOT_BEGIN);
  EXPECT_EQ(MsgBoot(1, in, &out), 1);
  EXPECT_FALSE(flowManager.IsGroupStarted(FG_BOOT));
  EXPECT_EQ(MsgBoot(2, in, &out), 0);
  EXPECT_EQ(out.GetNumFields(), 0u);
}

// The save list's status: a card holding 99 saves has no slot left for a
// new one, though its space and entries would hold it; 98 still take one.
TEST_F(CardGroup, NinetyNineSavesLeaveNoRoomWhateverTheFreeSpace) {
  auto list = [&](int* files, int* status) {
    flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_FREESPACE_POLL_SYNC);
    Frame();
    RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE, 2000);
    FenraMessage in, out;
    ASSERT_EQ(MsgSave(1, in, &out), 1);
    ASSERT_EQ(out.GetNumFields(), 2u);
    *files = out.GetIntField(0), *status = out.GetIntField(1);
  };
  auto create = [](int slot) {
    CARDFileInfo fi{};
    const std::string name = "GVLT-9ZVeltra" + std::to_string(slot);
    ASSERT_EQ(CARDCreate(0, name.c_str(), 8192, &fi), 0) << name;
    CARDClose(&fi);
  };
  for (int slot = 1; slot <= 98; ++slot) create(slot);
  int files = 0, status = 0;
  list(&files, &status);
  EXPECT_EQ(files, 98);
  EXPECT_EQ(status, 1);
  create(99);
  list(&files, &status);
  EXPECT_EQ(files, 99);
  EXPECT_EQ(status, -1);
  EXPECT_GE(MemoryCardGetFreeSpace(), DbUserFileGetSize() + MEMCARD_RESERVED_SIZE) << "the card still has space";
  EXPECT_GT(MemoryCardGetFreeEntries(), 0u);
}

// The save screen's answers before any list, and the loading flag.
TEST_F(CardGroup, SaveScreenListAndFlags) {
  FenraMessage in, out;
  in.AddInt(1);
  EXPECT_EQ(MsgSave(13, in, &out), 1);
  EXPECT_EQ(SaveGetIsLoading(), 1);
  // The card's free space is read first, as the screen does.
  EXPECT_EQ(MsgSave(0, in, &out), 1);
  Frame();
  RunUntil(FG_MEMORY_CARD, FS_MEMCARD_IDLE);
  EXPECT_EQ(MsgSave(10, in, &out), 1);
  ASSERT_EQ(out.GetNumFields(), 2u);
  EXPECT_EQ(out.GetBoolField(0), 1) << "the result is there";
  out.Clear();
  EXPECT_EQ(MsgSave(1, in, &out), 1);
  ASSERT_EQ(out.GetNumFields(), 2u);
  EXPECT_EQ(out.GetIntField(0), int(MemoryCardGetNumFiles()));
  EXPECT_EQ(out.GetIntField(1), 1) << "an empty card has room";
  out.Clear();
  EXPECT_EQ(MsgSave(12, in, &out), 1);
  EXPECT_EQ(out.GetIntField(0), MemCardGetLastResult());
  out.Clear();
  in.Clear();
  in.AddInt(0);
  EXPECT_EQ(MsgSave(13, in, &out), 1);
  EXPECT_EQ(SaveGetIsLoading(), 0);
  // A new list is needed after the screen opens again: file info is the empty row.
  EXPECT_EQ(MsgSave(4, in, &out), 1);
  EXPECT_EQ(out.GetBoolField(7), 1);
  out.Clear();
}
