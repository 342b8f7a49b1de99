// Memory-card group (flow group 6): one card operation per stage, collected
// with the card manager's poll, and the MemoryCard* interface around it.
//
// [SECTION] state            the group's statics and the job record
// [SECTION] interface        MemoryCard* calls
// [SECTION] helpers          wait, await, fail, slot check
// [SECTION] polling stages   idle (79) and scan (80)
// [SECTION] job stages       format, load, save, overwrite, delete, listing,
//                            probe, mount, check, free space
#include "game/db/memcardgroup.h"

#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"
#include "game/flow/gsflow.h"
#include "game/modes/seasonmgr.h"
#include "ui/host/uilistener.h"

// ---------------------------------------------------------------------------
// [SECTION] state
// ---------------------------------------------------------------------------
namespace {

struct MemoryCardOpT {
  int handle;
  char description[14];
  char fileName[32];
  char fullName[32];
  char altTitle[8];
  char lastAction[8];
  u8 bChecksumBad;
  u8 slot;
  u8 bSpareTried;  // a load fell back to the spare copy
};

enum CardInfoE { INFO_FREE_BYTES, INFO_FREE_ENTRIES, INFO_NUM_FILES, INFO_TYPE };

MemCPortE _Ngmc_ePort = MEMC_PORT_INVALID;
MemCPortE _Ngmc_eScanPort = MEMC_PORT_1;
int _Ngmc_ePollingMode = FS_MEMCARD_SCAN;
s8 PollingEnabled = -1;
u8 _Ngmc_OperationStartedFromIdle = 0;
u8 _Ngmc_OperationStartedFromScan = 0;
u8 _Ngmc_bProbedOnce = 0;
int MemCardResult = 0;
u8 MemCardAvailableResult = 0;
int MemCardCursor = 0;
MemoryCardStartFuncT _StartOperation = nullptr;
MemoryCardStopFuncT _StopOperation = nullptr;
u32 _Ngmc_CardInfo[4] = {0, 0, 0, u32(-1)};
MemoryCardOpT _Ngmc_Op = {};

void CopyText(char* out, size_t size, const char* in) { std::snprintf(out, size, "%s", in); }

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] interface
// ---------------------------------------------------------------------------
void MemoryCardStartGroup() {
  int mode = 3;
  if (SeasonMgrIsActive()) {
    if (flowManager.IsGroupStarted(FG_CAREER)) mode = 5;
    else if (flowManager.IsGroupStarted(FG_DRAVIN)) mode = 13;
    else mode = 4;
  }
  DbUtilBackupData(mode, 1);
  flowManager.StartGroup(FG_MEMORY_CARD, -1);
  _Ngmc_ePollingMode = FS_MEMCARD_IDLE;
  MemCardInit(ChecksumCRC32QueryType());
  MemoryCardSetAltTitle("GVLT-9Z");
  _Ngmc_ePort = MEMC_PORT_INVALID;
  _Ngmc_bProbedOnce = 0;
  _Ngmc_CardInfo[INFO_TYPE] = u32(-1);
  _Ngmc_OperationStartedFromIdle = 0;
  _Ngmc_OperationStartedFromScan = 0;
}

void MemoryCardStopGroup() {
  int r = 0;
  while (MemCAsyncPoll(&r) == 0) SysReleaseTimeFunc();
  flowManager.StopGroup(FG_MEMORY_CARD);
  MemCardShutdown();
  _Ngmc_ePort = MEMC_PORT_INVALID;
  _Ngmc_OperationStartedFromIdle = 0;
  _Ngmc_OperationStartedFromScan = 0;
}

void MemoryCardSetCallbacks(MemoryCardStartFuncT start, MemoryCardStopFuncT stop) {
  _StartOperation = start;
  _StopOperation = stop;
}

void MemoryCardEnablePolling(u8 on) { PollingEnabled = on ? 1 : -1; }

void MemoryCardSetPollingType(int stage) {
  _Ngmc_ePollingMode = stage;
  if ((stage == FS_MEMCARD_IDLE || stage == FS_MEMCARD_SCAN) && flowManager.GetActiveStage(FG_MEMORY_CARD) != stage)
    flowManager.QueueTransition(FG_MEMORY_CARD, stage);
}

bool MemoryCardReturnValueAvailable(int* result) {
  if (!MemCardAvailableResult) return false;
  *result = MemCardResult;
  MemCardAvailableResult = 0;
  return true;
}

void MemoryCardSetResult(int result) {
  MemCardResult = result;
  MemCardAvailableResult = 1;
}

void MemoryCardSetPort(MemCPortE port) { _Ngmc_ePort = port; }
int MemoryCardGetPort() { return MEMC_PORT_1; }
u32 MemoryCardGetFreeSpace() { return _Ngmc_CardInfo[INFO_FREE_BYTES]; }
u32 MemoryCardGetFreeEntries() { return _Ngmc_CardInfo[INFO_FREE_ENTRIES]; }
u32 MemoryCardGetNumFiles() { return _Ngmc_CardInfo[INFO_NUM_FILES]; }
u32 MemoryCardGetType(MemCPortE) { return _Ngmc_CardInfo[INFO_TYPE]; }

void MemoryCardSetFileName(const char* description, const char* fileName, u8 slot) {
  if (description) CopyText(_Ngmc_Op.description, sizeof(_Ngmc_Op.description), description);
  if (fileName) CopyText(_Ngmc_Op.fileName, sizeof(_Ngmc_Op.fileName), fileName);
  _Ngmc_Op.slot = slot;
}

int MemoryCardGetFileSlot() { return _Ngmc_Op.slot; }
void MemoryCardSetLastAction(const char* action) {
  CopyText(_Ngmc_Op.lastAction, sizeof(_Ngmc_Op.lastAction), action);
}
const char* MemoryCardGetLastAction() { return _Ngmc_Op.lastAction; }
void MemoryCardSetAltTitle(const char* title) { CopyText(_Ngmc_Op.altTitle, sizeof(_Ngmc_Op.altTitle), title); }
u8 MemoryCardProbedOnce() { return _Ngmc_bProbedOnce; }

u8 MemoryCardGroupTransition(int fromStage, int) {
  if (fromStage == FS_MEMCARD_IDLE) _Ngmc_OperationStartedFromIdle = 0;
  if (fromStage == FS_MEMCARD_SCAN) _Ngmc_OperationStartedFromScan = 0;
  return 1;
}

// ---------------------------------------------------------------------------
// [SECTION] helpers
// ---------------------------------------------------------------------------
namespace {

enum PollE { POLL_IDLE = -1, POLL_RUNNING = 0, POLL_DONE = 1 };

void GoTo(int stage) { flowManager.QueueTransition(FG_MEMORY_CARD, stage); }

// True once no operation runs; an earlier operation that ends here is dropped.
bool Wait() {
  int r = 0;
  return MemCAsyncPoll(&r) != POLL_RUNNING;
}

// True once the stage's own operation has finished, with its result. An
// operation that never started (the manager is idle) ends as a failure, so a
// job cannot hang on it.
bool Await(int* r) {
  int st = MemCAsyncPoll(r);
  if (st == POLL_RUNNING) return false;
  if (st == POLL_IDLE) *r = -100;
  return true;
}

void Fail(int stage, int r, int next) {
  MemoryCardSetResult(r);
  if (_StopOperation) _StopOperation(stage, r);
  GoTo(next);
}

void ResetOff() { SysEnableReset(0); }
void ResetOn() { SysEnableReset(1); }

// Port 0 saw neither an insertion nor a removal since the last look.
bool UnchangedSlot() {
  int ins = 0, rem = 0;
  MemCGetDeviceChanges(&ins, &rem);
  return ((ins | rem) & 1) == 0;
}

const char* FullName() {
  std::snprintf(_Ngmc_Op.fullName, sizeof(_Ngmc_Op.fullName), "%s%s", "", _Ngmc_Op.fileName);
  return _Ngmc_Op.fullName;
}

// The spare copy that an overwrite writes in full before it removes the old
// save: the save's name followed by '~'.
char _Ngmc_SpareName[40];
const char* SpareName() {
  std::snprintf(_Ngmc_SpareName, sizeof(_Ngmc_SpareName), "%s~", FullName());
  return _Ngmc_SpareName;
}

constexpr u32 kOpenMode = 4;

void Open(u32 create, u32 size) { MemCAsyncOpen(_Ngmc_ePort, FullName(), kOpenMode, create, size); }
void OpenSpare(u32 create, u32 size) { MemCAsyncOpen(_Ngmc_ePort, SpareName(), kOpenMode, create, size); }

// The save image could not be built: the job ends before any card call.
void SaveImageFailed() {
  MemCardFreeIOBuffer();
  MemoryCardSetResult(-100);
  ResetOn();
  GoTo(_Ngmc_ePollingMode);
}

bool IsCardPort(MemCPortE port) { return port == MEMC_PORT_1 || port == MEMC_PORT_2; }

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] polling stages
// ---------------------------------------------------------------------------
namespace {

// A positive count is run down without probing; a negative one stops polling.
bool PollingGate() {
  if (PollingEnabled > 0) {
    --PollingEnabled;
    return false;
  }
  return PollingEnabled == 0;
}

void ProcessIdle() {
  MemoryCardSetLastAction("Check");
  if (!PollingGate()) return;
  int r = 0;
  int st = MemCAsyncPoll(&r);
  if (st == POLL_DONE && !_Ngmc_OperationStartedFromIdle) st = POLL_IDLE;
  if (st == POLL_DONE) {
    _Ngmc_bProbedOnce = 1;
    if (IsCardPort(_Ngmc_ePort)) MemCAsyncProbe(_Ngmc_ePort);
    else _Ngmc_OperationStartedFromIdle = 0;
  } else if (st == POLL_IDLE && IsCardPort(_Ngmc_ePort)) {
    _Ngmc_OperationStartedFromIdle = 1;
    MemCAsyncProbe(_Ngmc_ePort);
  }
  PollingEnabled = 1;
}

void ProcessScan() {
  if (!PollingGate()) return;
  int r = 0;
  int st = MemCAsyncPoll(&r);
  if (st == POLL_DONE && !_Ngmc_OperationStartedFromScan) st = POLL_IDLE;
  if (st == POLL_DONE) {
    _Ngmc_CardInfo[INFO_TYPE] = u32(r < 0 ? 0 : r);
    if (r >= 0 && _Ngmc_ePort == MEMC_PORT_INVALID) _Ngmc_ePort = _Ngmc_eScanPort;
    _Ngmc_eScanPort = _Ngmc_eScanPort == MEMC_PORT_1 ? MEMC_PORT_2 : MEMC_PORT_1;
    MemCAsyncProbe(_Ngmc_eScanPort);
  } else if (st == POLL_IDLE) {
    _Ngmc_eScanPort = MEMC_PORT_1;
    _Ngmc_OperationStartedFromScan = 1;
    MemCAsyncProbe(_Ngmc_eScanPort);
  }
  PollingEnabled = 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] job stages
// ---------------------------------------------------------------------------
namespace {

void StartCallback(int stage) {
  if (_StartOperation) _StartOperation(stage);
}

void PollSync(const char* action, int callbackStage) {
  if (!Wait()) return;
  MemoryCardSetLastAction(action);
  StartCallback(callbackStage);
  GoTo(FS_MEMCARD_IDLE);
}

void ProcessFormatStart() {
  if (!Wait()) return;
  int ins = 0, rem = 0;
  MemCGetDeviceChanges(&ins, &rem);
  if ((rem & 1) == 0) {
    UIListenerQueueMessageById(20, 0);
    MemoryCardSetLastAction("Format");
    MemCAsyncFormat(_Ngmc_ePort);
    ResetOff();
    GoTo(FS_MEMCARD_FORMAT);
  } else {
    MemoryCardSetResult(-2);
    if (_StopOperation) _StopOperation(FS_MEMCARD_FORMAT_START, -2);
    GoTo(FS_MEMCARD_IDLE);
  }
}

void ProcessFormat() {
  int r;
  if (!Await(&r)) return;
  ResetOn();
  if (r < 0) {
    Fail(FS_MEMCARD_FORMAT, r, FS_MEMCARD_IDLE);
  } else {
    MemoryCardSetResult(1);
    if (_StopOperation) _StopOperation(FS_MEMCARD_FORMAT, 1);
    GoTo(FS_MEMCARD_WAIT);
  }
}

void ProcessLoadStart() {
  if (!Wait()) return;
  if (!UnchangedSlot()) {
    Fail(FS_MEMCARD_LOAD_START, -2, FS_MEMCARD_WAIT);
    return;
  }
  UIListenerQueueMessageById(1, 0);
  // Without a buffer there is nowhere to read the save: fail before the card.
  if (!MemCardAllocateIOBuffer(0)) return Fail(FS_MEMCARD_LOAD_START, -100, FS_MEMCARD_WAIT);
  _Ngmc_Op.bSpareTried = 0;
  _Ngmc_Op.bChecksumBad = 0;
  Open(0, MemCardGetFileSize());
  ResetOff();
  GoTo(FS_MEMCARD_LOAD_OPEN_FILE);
}

// A load step failed: the buffer goes, the reset button comes back.
void LoadFailed(int stage, int r) {
  MemCardFreeIOBuffer();
  Fail(stage, r, FS_MEMCARD_WAIT);
  ResetOn();
}

// A save whose overwrite stopped after its old file was removed lives on in
// the spare copy: a load that finds no save, or a damaged one, tries it.
bool TrySpare() {
  if (_Ngmc_Op.bSpareTried) return false;
  _Ngmc_Op.bSpareTried = 1;
  OpenSpare(0, MemCardGetFileSize());
  GoTo(FS_MEMCARD_LOAD_OPEN_FILE);
  return true;
}

void FinishLoad();

void ProcessLoadOpen() {
  int r;
  if (!Await(&r)) return;
  if (r == -3 && TrySpare()) return;
  // Without a spare a damaged save ends as damaged.
  if (r < 0 && _Ngmc_Op.bChecksumBad) return FinishLoad();
  if (r < 0) return LoadFailed(FS_MEMCARD_LOAD_OPEN_FILE, r);
  _Ngmc_Op.handle = r;
  MemCardLoadRead(_Ngmc_Op.handle);
  GoTo(FS_MEMCARD_LOAD_FROM_MEMCARD);
}

void ProcessLoadRead() {
  int r;
  if (!Await(&r)) return;
  if (r < 0) return LoadFailed(FS_MEMCARD_LOAD_OPEN_FILE, r);
  _Ngmc_Op.bChecksumBad = MemCardValidateChecksum(r);
  MemCAsyncFlush(_Ngmc_Op.handle);
  GoTo(FS_MEMCARD_LOAD_FLUSH_FILE);
}

void ProcessLoadFlush() {
  int r;
  if (!Await(&r)) return;
  if (r < 0) return LoadFailed(FS_MEMCARD_LOAD_FLUSH_FILE, r);
  MemCAsyncClose(_Ngmc_Op.handle);
  GoTo(FS_MEMCARD_LOAD_CLOSE_FILE);
}

// The database load is staged whole and leaves the running tables as they
// were when it fails, so no copy of them is made. A load that runs out of
// memory is a failure the player may retry, never a damaged save.
constexpr int kLoadNoMemory = -101;

int LoadResult() {
  if (_Ngmc_Op.bChecksumBad) return -100;
  switch (MemCardLoadFromBufferResult()) {
    case QDB_ERROR_NONE: return 0;
    case QDB_ERROR_NOMEM: return kLoadNoMemory;
    default: return -100;
  }
}

void ProcessLoadClose() {
  int r;
  if (!Await(&r)) return;
  if (r < 0) return LoadFailed(FS_MEMCARD_LOAD_CLOSE_FILE, r);
  if (_Ngmc_Op.bChecksumBad && TrySpare()) return;
  FinishLoad();
}

void FinishLoad() {
  int result = LoadResult();
  MemCardFreeIOBuffer();
  MemoryCardSetResult(result);
  if (_StopOperation) _StopOperation(FS_MEMCARD_LOAD_CLOSE_FILE, result);
  ResetOn();
  GoTo(FS_MEMCARD_WAIT);
}

// Overwrite (93, then 94): the new image is built before the card is touched.
// An old file of the new image's size is written over in place (the card
// commits a write whole). An old file of another size cannot be; it is
// replaced so that a whole save stays on the card at every moment: the new
// image goes completely into the spare copy first, then the old file is
// removed, the save is created anew at the new size (stages 98 to 101), and
// the spare copy goes last. Without an old file the save is created as new.
// Stage 94 awaits each card call of that replacement in turn.
enum OverwriteStepE : u8 {
  OW_OPEN_OLD,      // the old file's open
  OW_CLOSE_OLD,     // its close, when its size differs
  OW_CREATE_SPARE,  // the spare copy's create
  OW_WRITE_SPARE,   // the new image into it
  OW_SYS_SPARE,     // its icon and comment settings
  OW_CLOSE_SPARE,   // its close
  OW_DELETE_OLD,    // the old file's delete
};
OverwriteStepE _Ngmc_eOverwriteStep = OW_OPEN_OLD;
// A finished save removes the slot's spare copy.
u8 _Ngmc_bDropSpare = 0;

void ProcessOverwriteStart() {
  if (!Wait()) return;
  if (!UnchangedSlot()) {
    Fail(FS_MEMCARD_OVERWRITE_START, -2, FS_MEMCARD_WAIT);
    return;
  }
  UIListenerQueueMessageById(2, 0);
  MemoryCardSetLastAction("Save");
  MemCardAllocateIOBuffer(0);
  if (!MemCardSaveToBuffer(_Ngmc_Op.description)) return SaveImageFailed();
  _Ngmc_eOverwriteStep = OW_OPEN_OLD;
  _Ngmc_bDropSpare = 1;
  Open(0, MemCardGetFileSize());
  ResetOff();
  GoTo(FS_MEMCARD_OVERWRITE_DELETE_ICON_SYS);
}

// A save step failed: the buffer goes, the reset button comes back.
void SaveFailed(int stage, int r) {
  MemCardFreeIOBuffer();
  ResetOn();
  Fail(stage, r, FS_MEMCARD_WAIT);
}

void WriteImage() {
  MemCardCalculateChecksum();
  MemCardSaveWrite(_Ngmc_Op.handle, nullptr);
  GoTo(FS_MEMCARD_SAVE_WRITE_FILE);
}

void CreateSave() {
  Open(1, MemCardGetFileSize());
  GoTo(FS_MEMCARD_SAVE_OPEN_FILE);
}

void ProcessOverwrite() {
  int r;
  if (!Await(&r)) return;
  const int stage = FS_MEMCARD_OVERWRITE_DELETE_ICON_SYS;
  const u32 size = MemCardGetFileSize();
  switch (_Ngmc_eOverwriteStep) {
    case OW_OPEN_OLD:
      if (r == -3) return CreateSave();
      if (r < 0) return SaveFailed(stage, r);
      _Ngmc_Op.handle = r;
      if (u32(_MemCOp.iFileSize) == size) return WriteImage();
      _Ngmc_eOverwriteStep = OW_CLOSE_OLD;
      MemCAsyncClose(_Ngmc_Op.handle);
      return;
    case OW_CLOSE_OLD:
      if (r < 0) return SaveFailed(stage, r);
      _Ngmc_eOverwriteStep = OW_CREATE_SPARE;
      OpenSpare(1, size);
      return;
    case OW_CREATE_SPARE:
      if (r < 0) return SaveFailed(stage, r);
      _Ngmc_Op.handle = r;
      _Ngmc_eOverwriteStep = OW_WRITE_SPARE;
      MemCardCalculateChecksum();
      MemCardSaveWrite(_Ngmc_Op.handle, nullptr);
      return;
    case OW_WRITE_SPARE:
      if (r >= 0 && u32(r) != size) r = -100;
      if (r < 0) return SaveFailed(stage, r);
      _Ngmc_eOverwriteStep = OW_SYS_SPARE;
      LLmcWriteSys(_Ngmc_Op.handle, 64, 0);
      return;
    case OW_SYS_SPARE:
      if (r < 0) return SaveFailed(stage, r);
      _Ngmc_eOverwriteStep = OW_CLOSE_SPARE;
      MemCAsyncClose(_Ngmc_Op.handle);
      return;
    case OW_CLOSE_SPARE:
      if (r < 0) return SaveFailed(stage, r);
      _Ngmc_eOverwriteStep = OW_DELETE_OLD;
      MemCAsyncDelete(_Ngmc_ePort, FullName());
      return;
    case OW_DELETE_OLD:
      if (r < 0 && r != -3) return SaveFailed(stage, r);
      return CreateSave();
  }
}

void ProcessSavePollSync() {
  if (!Wait()) return;
  MemoryCardSetLastAction("Save");
  StartCallback(FS_MEMCARD_SAVE_POLL_SYNC);
  MemCardAllocateIOBuffer(0);
  ResetOff();
  if (!MemCardSaveToBuffer(_Ngmc_Op.description)) return SaveImageFailed();
  _Ngmc_bDropSpare = 0;
  Open(1, MemCardGetFileSize());
  GoTo(FS_MEMCARD_SAVE_OPEN_FILE);
}

void ProcessSaveOpen() {
  int r;
  if (!Await(&r)) return;
  if (r < 0) return SaveFailed(FS_MEMCARD_SAVE_OPEN_FILE, r);
  _Ngmc_Op.handle = r;
  WriteImage();
}

void ProcessSaveWrite() {
  int r;
  if (!Await(&r)) return;
  // A write cut short at the file's end reports success with fewer bytes.
  if (r >= 0 && u32(r) != MemCardGetFileSize()) r = -100;
  if (r < 0) return SaveFailed(FS_MEMCARD_SAVE_WRITE_FILE, r);
  MemCAsyncFlush(_Ngmc_Op.handle);
  GoTo(FS_MEMCARD_SAVE_FLUSH_FILE);
}

void ProcessSaveFlush() {
  int r;
  if (!Await(&r)) return;
  if (r < 0) return SaveFailed(FS_MEMCARD_SAVE_FLUSH_FILE, r);
  LLmcWriteSys(_Ngmc_Op.handle, 64, 0);
  GoTo(FS_MEMCARD_SAVE_SAVE_SYS);
}

void ProcessSaveSys() {
  int r;
  if (!Await(&r)) return;
  if (r < 0) return SaveFailed(FS_MEMCARD_SAVE_SAVE_SYS, r);
  MemCAsyncClose(_Ngmc_Op.handle);
  GoTo(FS_MEMCARD_SAVE_CLOSE_FILE);
}

// The stop callback reports a finished save under 105.
constexpr int kSaveClosedStage = 105;

void ProcessSaveClose() {
  int r;
  if (!Await(&r)) return;
  if (_StopOperation) _StopOperation(kSaveClosedStage, r);
  MemCardFreeIOBuffer();
  MemoryCardSetResult(r);
  // Only a save that reached the card counts as saved; its spare copy goes
  // (the next stage drops the delete's result).
  if (r >= 0) DbUserFileFlagSaved(_Ngmc_Op.slot);
  if (r >= 0 && _Ngmc_bDropSpare) MemCAsyncDelete(_Ngmc_ePort, SpareName());
  _Ngmc_bDropSpare = 0;
  ResetOn();
  GoTo(FS_MEMCARD_IDLE);
}

void ProcessDeleteStart() {
  if (!Wait()) return;
  if (!UnchangedSlot()) {
    Fail(FS_MEMCARD_DELETE_START, -2, FS_MEMCARD_WAIT);
    return;
  }
  UIListenerQueueMessageById(17, 0);
  MemoryCardSetLastAction("Delete");
  MemCAsyncDelete(_Ngmc_ePort, FullName());
  ResetOff();
  GoTo(FS_MEMCARD_DELETE_FILE);
}

void ProcessDeleteFile() {
  int r;
  if (!Await(&r)) return;
  // A spare copy left by a stopped overwrite would bring the save back at the
  // next listing: it goes too (the next stage drops the delete's result).
  if (r >= 0 || r == -3) MemCAsyncDelete(_Ngmc_ePort, SpareName());
  if (r >= 0) {
    DbUserFileFlagDeleted(_Ngmc_Op.slot);
    if (_StopOperation) _StopOperation(FS_MEMCARD_DELETE_FILE, r);
    MemoryCardSetResult(1);
    GoTo(FS_MEMCARD_IDLE);
  } else if (r == -3) {
    if (_StopOperation) _StopOperation(FS_MEMCARD_DELETE_FILE, -3);
    MemoryCardSetResult(1);
    GoTo(FS_MEMCARD_IDLE);
  } else {
    Fail(FS_MEMCARD_DELETE_FILE, r, FS_MEMCARD_IDLE);
  }
  ResetOn();
}

void ProcessGetfilesPollSync() {
  if (!Wait()) return;
  MemoryCardSetLastAction("Check");
  MemCardAsyncGetDir(_Ngmc_ePort, nullptr);
  GoTo(FS_MEMCARD_GETFILES_GET_LIST);
}

void ProcessGetfilesList() {
  int r;
  if (!Await(&r)) return;
  if (r < 0) return Fail(FS_MEMCARD_GETFILES_GET_LIST, r, FS_MEMCARD_WAIT);
  MemCardSortFileList(r);
  _Ngmc_CardInfo[INFO_NUM_FILES] = u32(r);
  MemCardCursor = 0;
  MemCardResult = r;
  GoTo(FS_MEMCARD_GETFILES_GET_NAMES);
}

void ProcessGetfilesNames() {
  if (MemCardCursor < int(_Ngmc_CardInfo[INFO_NUM_FILES])) {
    MemCardGetUniqueNameFromEntry(s8(MemCardCursor), _Ngmc_Op.fileName, sizeof(_Ngmc_Op.fileName));
    Open(0, 0);
    GoTo(FS_MEMCARD_GETFILES_OPEN_SYS);
    return;
  }
  MemCardSettleSpares();
  if (_StopOperation) _StopOperation(FS_MEMCARD_GETFILES_GET_NAMES, int(_Ngmc_CardInfo[INFO_NUM_FILES]));
  MemCardAvailableResult = 1;
  GoTo(_Ngmc_ePollingMode);
}

void NextFile() {
  ++MemCardCursor;
  GoTo(FS_MEMCARD_GETFILES_GET_NAMES);
}

void ProcessGetfilesOpen() {
  int r;
  if (!Await(&r)) return;
  if (r == -2) return Fail(FS_MEMCARD_GETFILES_OPEN_SYS, r, FS_MEMCARD_WAIT);
  if (r < 0) return NextFile();
  _Ngmc_Op.handle = r;
  MemCardReadHdr(_Ngmc_Op.handle);
  GoTo(FS_MEMCARD_GETFILES_READ_SYS);
}

void ProcessGetfilesRead() {
  int r;
  if (!Await(&r)) return;
  if (r == -2) return Fail(FS_MEMCARD_GETFILES_OPEN_SYS, -2, FS_MEMCARD_WAIT);
  if (r >= 0) {
    MemCardValidateSys(s8(MemCardCursor), 0);
    MemCardValidateHdr(s8(MemCardCursor), r);
  }
  MemCAsyncClose(_Ngmc_Op.handle);
  GoTo(FS_MEMCARD_GETFILES_CLOSE_SYS);
}

void ProcessGetfilesClose() {
  int r;
  if (!Await(&r)) return;
  if (r == -2) return Fail(FS_MEMCARD_GETFILES_OPEN_SYS, -2, FS_MEMCARD_WAIT);
  NextFile();
}

void ProcessProbePollSync() {
  if (!Wait()) return;
  MemoryCardSetLastAction("Check");
  MemCAsyncProbe(_Ngmc_ePort);
  GoTo(FS_MEMCARD_PROBE);
}

void ProcessProbe() {
  int r;
  if (!Await(&r)) return;
  _Ngmc_bProbedOnce = 1;
  _Ngmc_CardInfo[INFO_TYPE] = u32(r < 0 ? 0 : r);
  MemoryCardSetResult(r);
  GoTo(_Ngmc_ePollingMode);
}

void ProcessMountPollSync() {
  if (!Wait()) return;
  MemoryCardSetLastAction("Check");
  MemCAsyncMount(_Ngmc_ePort);
  StartCallback(FS_MEMCARD_MOUNT);
  GoTo(FS_MEMCARD_MOUNT);
}

void ProcessMount() {
  int r;
  if (!Await(&r)) return;
  if (r == 0 || r == 1) GoTo(FS_MEMCARD_CHECK_POLL_SYNC);
  else Fail(FS_MEMCARD_MOUNT, r, FS_MEMCARD_IDLE);
}

void ProcessMountAltPollSync() {
  if (!Wait()) return;
  MemoryCardSetLastAction("Check");
  MemCAsyncMountAlt(_Ngmc_ePort, _Ngmc_Op.altTitle);
  GoTo(FS_MEMCARD_MOUNT_ALTERNATE_TITLE);
}

void ProcessMountAlt() {
  int r;
  if (!Await(&r)) return;
  MemoryCardSetResult(r);
  GoTo(_Ngmc_ePollingMode);
}

void ProcessCheckPollSync() {
  if (!Wait()) return;
  MemoryCardSetLastAction("Check");
  MemCAsyncCheck(_Ngmc_ePort);
  GoTo(FS_MEMCARD_CHECK);
}

void ProcessCheck() {
  int r;
  if (!Await(&r)) return;
  if (r == 0) {
    MemoryCardSetResult(0);
    GoTo(_Ngmc_ePollingMode);
  } else {
    Fail(FS_MEMCARD_CHECK, r, FS_MEMCARD_IDLE);
  }
}

void ProcessFreeSpacePollSync() {
  if (!Wait()) return;
  MemoryCardSetLastAction("Check");
  MemCAsyncGetFreeSpace(_Ngmc_ePort);
  StartCallback(FS_MEMCARD_FREESPACE_CHECK);
  GoTo(FS_MEMCARD_FREESPACE_CHECK);
}

void ProcessFreeSpace() {
  int r;
  if (!Await(&r)) return;
  _Ngmc_CardInfo[INFO_FREE_BYTES] = u32(r);
  if (r < 0) return Fail(FS_MEMCARD_FREESPACE_CHECK, r, FS_MEMCARD_WAIT);
  GoTo(FS_MEMCARD_FREEENTRIES_POLL_SYNC);
}

void ProcessFreeEntriesPollSync() {
  if (!Wait()) return;
  MemoryCardSetLastAction("Check");
  MemCAsyncGetFreeEntries(_Ngmc_ePort);
  GoTo(FS_MEMCARD_FREEENTRIES_CHECK);
}

void ProcessFreeEntries() {
  int r;
  if (!Await(&r)) return;
  _Ngmc_CardInfo[INFO_FREE_ENTRIES] = u32(r);
  if (r < 0) return Fail(FS_MEMCARD_FREEENTRIES_CHECK, r, FS_MEMCARD_WAIT);
  GoTo(FS_MEMCARD_GETFILES_POLL_SYNC);
}

}  // namespace

void MemoryCardGroupProcess() {
  switch (flowManager.GetActiveStage(FG_MEMORY_CARD)) {
    case FS_MEMCARD_IDLE: ProcessIdle(); break;
    case FS_MEMCARD_SCAN: ProcessScan(); break;
    case FS_MEMCARD_WAIT: break;
    case FS_MEMCARD_FORMAT_POLL_SYNC: PollSync("Format", FS_MEMCARD_FORMAT_POLL_SYNC); break;
    case FS_MEMCARD_FORMAT_START: ProcessFormatStart(); break;
    case FS_MEMCARD_FORMAT: ProcessFormat(); break;
    case FS_MEMCARD_LOAD_POLL_SYNC: PollSync("Load", FS_MEMCARD_LOAD_POLL_SYNC); break;
    case FS_MEMCARD_LOAD_START: ProcessLoadStart(); break;
    case FS_MEMCARD_LOAD_OPEN_FILE: ProcessLoadOpen(); break;
    case FS_MEMCARD_LOAD_FROM_MEMCARD: ProcessLoadRead(); break;
    case FS_MEMCARD_LOAD_FLUSH_FILE: ProcessLoadFlush(); break;
    case FS_MEMCARD_LOAD_CLOSE_FILE: ProcessLoadClose(); break;
    case FS_MEMCARD_OVERWRITE_POLL_SYNC: PollSync("Save", FS_MEMCARD_OVERWRITE_POLL_SYNC); break;
    case FS_MEMCARD_OVERWRITE_START: ProcessOverwriteStart(); break;
    case FS_MEMCARD_OVERWRITE_DELETE_ICON_SYS: ProcessOverwrite(); break;
    case FS_MEMCARD_SAVE_POLL_SYNC: ProcessSavePollSync(); break;
    case FS_MEMCARD_SAVE_OPEN_FILE: ProcessSaveOpen(); break;
    case FS_MEMCARD_SAVE_WRITE_FILE: ProcessSaveWrite(); break;
    case FS_MEMCARD_SAVE_FLUSH_FILE: ProcessSaveFlush(); break;
    case FS_MEMCARD_SAVE_SAVE_SYS: ProcessSaveSys(); break;
    case FS_MEMCARD_SAVE_CLOSE_FILE: ProcessSaveClose(); break;
    case FS_MEMCARD_DELETE_POLL_SYNC: PollSync("Delete", FS_MEMCARD_DELETE_POLL_SYNC); break;
    case FS_MEMCARD_DELETE_START: ProcessDeleteStart(); break;
    case FS_MEMCARD_DELETE_FILE: ProcessDeleteFile(); break;
    case FS_MEMCARD_GETFILES_POLL_SYNC: ProcessGetfilesPollSync(); break;
    case FS_MEMCARD_GETFILES_GET_LIST: ProcessGetfilesList(); break;
    case FS_MEMCARD_GETFILES_GET_NAMES: ProcessGetfilesNames(); break;
    case FS_MEMCARD_GETFILES_OPEN_SYS: ProcessGetfilesOpen(); break;
    case FS_MEMCARD_GETFILES_READ_SYS: ProcessGetfilesRead(); break;
    case FS_MEMCARD_GETFILES_CLOSE_SYS: ProcessGetfilesClose(); break;
    case FS_MEMCARD_PROBE_POLL_SYNC: ProcessProbePollSync(); break;
    case FS_MEMCARD_PROBE: ProcessProbe(); break;
    case FS_MEMCARD_MOUNT_POLL_SYNC: ProcessMountPollSync(); break;
    case FS_MEMCARD_MOUNT: ProcessMount(); break;
    case FS_MEMCARD_MOUNT_ALTERNATE_TITLE_POLL_SYNC: ProcessMountAltPollSync(); break;
    case FS_MEMCARD_MOUNT_ALTERNATE_TITLE: ProcessMountAlt(); break;
    case FS_MEMCARD_CHECK_POLL_SYNC: ProcessCheckPollSync(); break;
    case FS_MEMCARD_CHECK: ProcessCheck(); break;
    case FS_MEMCARD_FREESPACE_POLL_SYNC: ProcessFreeSpacePollSync(); break;
    case FS_MEMCARD_FREESPACE_CHECK: ProcessFreeSpace(); break;
    case FS_MEMCARD_FREEENTRIES_POLL_SYNC: ProcessFreeEntriesPollSync(); break;
    case FS_MEMCARD_FREEENTRIES_CHECK: ProcessFreeEntries(); break;
    default: break;
  }
}
