// Memory-card manager.
//
// [SECTION] State and helpers
// [SECTION] Devices
// [SECTION] Operations
// [SECTION] Directory and file walks
// [SECTION] Completion
// [SECTION] Texts
#include <cstdio>
#include <cstring>

#include "Source/Common/MemoryCard/memcard_local.h"
#include "Source/Common/date/date.h"
#include "platform/os.h"

// ---- [SECTION] State and helpers ---------------------------------------------
MemCDeviceInfo_t _MemCDevices;
// Holds the findings of the last probe, mount, check, free-space query or directory read until
// MemCAsyncPoll returns them. Both ports share it.
MemCCardInfo_t _MemCCard;
// The single operation record for both ports. Each MemCAsync call that starts work overwrites it,
// so poll one operation to its end before starting the next. FileInfo, Stat and ePort outlive an
// open, because reads, writes and closes use them.
MemCOpInfo_t _MemCOp;
// One area per port, so two mounted cards do not share one.
alignas(32) u8 _MemCWorkArea[MEMC_PORT_MAX][CARD_WORKAREA_SIZE];
MemCDeviceChangeCallbackT _MemCDeviceChangeCallback;

namespace {

constexpr u32 kBlock = CARD_SECTOR_SIZE;
constexpr s32 kMaxFiles = CARD_MAX_FILE;
MemCEntry_t* _MemCDirTable;  // the caller's table of the directory read

// Ends the operation but keeps port, handle, FileInfo and Stat, which the next read or write
// needs. MEMC_OP_INVALID makes MemCAsyncPoll answer -1.
void _MemCOpIdle() {
  _MemCOp.eOp = MEMC_OP_INVALID;
  _MemCOp.iError = MEMC_ERROR_BADARG;
  _MemCOp.bAsync = 0;
}

void _MemCOpClear() {
  _MemCOp.ePort = MEMC_PORT_INVALID;
  _MemCOp.iHandle = -1;
  _MemCOp.iStatus = 0;
  _MemCOp.uSize = 0;
  std::memset(_MemCOp.cFilename, 0, sizeof _MemCOp.cFilename);
  std::memset(&_MemCOp.Stat, 0, sizeof _MemCOp.Stat);
  _MemCOp.FileInfo = CARDFileInfo{-1, -1, 0, 0, 0};
  _MemCOp.iFileOffset = 0;
  _MemCOp.iFileSize = 0;
  _MemCOp.iBytesTransferred = 0;
  _MemCOpIdle();
}

// Starts an operation whose outcome is already known.
int _MemCBegin(MemCOpE op, MemCPortE port) {
  _MemCOp.eOp = op;
  _MemCOp.ePort = port;
  // A placeholder until the caller stores the outcome; while bAsync is set the poll does not rely
  // on it.
  _MemCOp.iError = MEMC_ERROR_BADARG;
  _MemCOp.bAsync = 0;
  return 0;
}

// Records what an asynchronous card call said at the call: READY means the
// outcome comes through the result code; anything else is the outcome.
void _MemCAsyncStarted(s32 r) {
  if (r == CARD_RESULT_READY) {
    _MemCOp.bAsync = 1;
  } else {
    _MemCOp.bAsync = 0;
    _MemCOp.iError = r;
  }
}

// Rounds up to a multiple of kBlock: kBlock + 1 bytes become two blocks, and 0 stays 0.
u32 _MemCWholeBlocks(u32 size) { return (size + kBlock - 1) / kBlock * kBlock; }

// Looks at the two company characters only, so files of other games by the same maker pass too.
bool _MemCIsOurMaker(const CARDStat& st) {
  return st.company[0] == u8(kMemCGameCode[5]) && st.company[1] == u8(kMemCGameCode[6]);
}

}  // namespace

// Any sector size but 8192 decides the type by itself; capacity matters only for 8192-byte
// sectors.
MemCTypeE _MemCGetTypeFromCapacityAndSectorSize(u32 capacity, u32 sectorSize) {
  if (sectorSize != 8192) return MEMC_TYPE_NGCNON8;
  switch (capacity) {
    case 4: return MEMC_TYPE_NGC4;
    case 8: return MEMC_TYPE_NGC8;
    case 16: return MEMC_TYPE_NGC16;
    case 32: return MEMC_TYPE_NGC32;
    case 64: return MEMC_TYPE_NGC64;
    case 128: return MEMC_TYPE_NGC128;
    default: return MEMC_TYPE_INVALID;
  }
}

// Whole-number division throughout, so a time late in a day or a minute
// stays in that day and minute.
void _MemCConvertFileTime(u32 t, MemCEntry_t* e) {
  e->ModifyTime.Resv2 = 0;
  e->ModifyTime.Sec = u8(t % 60);
  e->ModifyTime.Min = u8((t / 60) % 60);
  e->ModifyTime.Hour = u8((t / 3600) % 24);
  // t counts seconds from the start of 2000. For t = 2682061 the days are 31, which the month loop
  // turns into month 2 with 0 left: 1 February 2000, 01:01:01.
  u32 days = t / 86400;
  u32 year = 2000;
  while (days >= DateGetNumDaysInYear(year)) {
    days -= DateGetNumDaysInYear(year);
    ++year;
  }
  u32 month = 1;
  while (month < 12 && days >= DateGetNumDaysInMonth(month, year)) {
    days -= DateGetNumDaysInMonth(month, year);
    ++month;
  }
  e->ModifyTime.Year = u16(year);
  e->ModifyTime.Month = u8(month);
  // days counts from zero, calendar days from one.
  e->ModifyTime.Day = u8(days + 1);
}

// A '*' matches whatever is left, even nothing, and ends the comparison: "ab*" accepts "ab" and
// "abc", while "ab" accepts only "ab". A difference at either terminator returns at once, so
// neither string is read past its end.
bool _MemCNameMatches(const char* expression, const char* name) {
  for (u32 i = 0;; ++i) {
    if (expression[i] == '*') return true;
    if (expression[i] != name[i]) return false;
    if (expression[i] == '\0') return true;
  }
}

// Several card codes fold into one error, and a code not listed passes through unchanged.
int _MemCMapError(s32 r) {
  switch (r) {
    case CARD_RESULT_BUSY: return MEMC_ERROR_BUSY;
    case CARD_RESULT_WRONGDEVICE: return MEMC_ERROR_WRONGDEVICE;
    case CARD_RESULT_NOCARD: return MEMC_ERROR_NOCARD;
    case CARD_RESULT_NOFILE: return MEMC_ERROR_NOFILE;
    case CARD_RESULT_IOERROR: return MEMC_ERROR_DAMAGED;
    case CARD_RESULT_BROKEN: return MEMC_ERROR_UNKNOWN;
    case CARD_RESULT_EXIST: return MEMC_ERROR_BADARG;
    case CARD_RESULT_NOENT: return MEMC_ERROR_NOENTRY;
    case CARD_RESULT_INSSPACE: return MEMC_ERROR_NOSPACE;
    case CARD_RESULT_NOPERM: return MEMC_ERROR_NOPERM;
    case CARD_RESULT_LIMIT: return MEMC_ERROR_BADARG;
    case CARD_RESULT_NAMETOOLONG: return MEMC_ERROR_BADARG;
    case CARD_RESULT_ENCODING: return MEMC_ERROR_ENCODING;
    case CARD_RESULT_CANCELED: return MEMC_ERROR_UNKNOWN;
    case CARD_RESULT_FATAL_ERROR: return MEMC_ERROR_DAMAGED;
    default: return r;
  }
}

// ---- [SECTION] Devices ---------------------------------------------------------
// Runs on the interrupt dispatcher; it only updates the masks and the type.
void _MemCDetachCallback(s32 chan, s32) {
  if (chan < 0 || chan >= MEMC_PORT_MAX) return;
  CARDUnmount(chan);
  // The bit stays set until MemCGetDeviceChanges collects it. The change callback is not called
  // from here; the next finished probe passes the bit on.
  _MemCDevices.iRemovals |= 1 << chan;
  _MemCDevices.iDevices &= ~(1 << chan);
  _MemCCard.iType = MEMC_TYPE_NONE;
}

namespace {

// Device tracking after a finished probe; returns the probe's result.
int _MemCTrackProbe(MemCPortE port, MemCTypeE type) {
  const int bit = 1 << MemCGetPort(port);
  int result = type;
  // _MemCDetachCallback changes the same masks from the interrupt dispatcher, so the test and
  // update of each bit must not be interrupted.
  OSIntrState was = OSDisableInterrupts();
  MemCDeviceInfo_t& d = _MemCDevices;
  // Only changes are recorded: a device seen by two probes in a row adds no second insertion.
  // Replacing a card with another kind of device sets both the removal and the insertion bit.
  if (type == MEMC_TYPE_OTHER) {
    if (d.iDevices & bit) {
      d.iDevices &= ~bit;
      d.iRemovals |= bit;
    }
    if (!(d.iOtherDevices & bit)) {
      d.iOtherDevices |= bit;
      d.iInsertions |= bit;
    }
  } else if (type == MEMC_TYPE_NONE) {
    // An empty slot is reported as an error code, not as a type.
    result = MEMC_ERROR_NOCARD;
    if ((d.iDevices | d.iOtherDevices) & bit) {
      d.iDevices &= ~bit;
      d.iOtherDevices &= ~bit;
      d.iRemovals |= bit;
    }
  } else {
    if (d.iOtherDevices & bit) {
      d.iOtherDevices &= ~bit;
      d.iRemovals |= bit;
    }
    if (!(d.iDevices & bit)) {
      d.iDevices |= bit;
      d.iInsertions |= bit;
    }
  }
  // Copied while interrupts are off, so the callback can run with them restored. The masks are not
  // cleared, so later probes report the same bits again until MemCGetDeviceChanges is called.
  const int ins = d.iInsertions, rem = d.iRemovals;
  OSRestoreInterrupts(was);
  if (_MemCDeviceChangeCallback) _MemCDeviceChangeCallback(ins, rem);
  return result;
}

// One probe; false while the card is busy.
bool _MemCProbeOnce(s32 chan, int* outcome) {
  s32 size = 0, sector = 0;
  s32 r = CARDProbeEx(chan, &size, &sector);
  switch (r) {
    case CARD_RESULT_BUSY:
      return false;
    case CARD_RESULT_WRONGDEVICE:
      _MemCCard.iType = MEMC_TYPE_OTHER;
      break;
    case CARD_RESULT_READY:
      _MemCCard.uCapacity = u32(size);
      _MemCCard.uSectorSize = u32(sector);
      _MemCCard.iType = _MemCGetTypeFromCapacityAndSectorSize(u32(size), u32(sector));
      break;
    // A fatal probe error counts as an empty slot.
    case CARD_RESULT_NOCARD:
    case CARD_RESULT_FATAL_ERROR:
      _MemCCard.iType = MEMC_TYPE_NONE;
      break;
    // Any other code ends the probe as failed and leaves the last known type alone.
    default:
      *outcome = -1;
      return true;
  }
  *outcome = 0;
  return true;
}

}  // namespace

u32 MemCInit() {
  CARDInit();
  OSIntrState was = OSDisableInterrupts();
  _MemCDevices = MemCDeviceInfo_t{};
  OSRestoreInterrupts(was);
  // Initialising drops the callback, so it has to be set after this call.
  _MemCDeviceChangeCallback = nullptr;
  _MemCCard = MemCCardInfo_t{};
  _MemCCard.eFormat = MEMC_FORMAT_INVALID;
  _MemCOpClear();
  return 0;
}

u32 MemCShutdown() {
  for (int port = MEMC_PORT_1; port < MEMC_PORT_MAX; ++port) {
    if (!(_MemCDevices.iDevices & (1 << port))) continue;
    // Tries again only while the card is busy, three times at most; any other answer moves on to
    // the next port.
    for (int attempt = 0; attempt < 3; ++attempt)
      if (MemCUnMount(MemCPortE(port)) != MEMC_ERROR_BUSY) break;
  }
  return 0;
}

// Gives the card channel, or -1 for anything but the two real ports.
int MemCGetPort(MemCPortE port) { return port == MEMC_PORT_1 ? 0 : port == MEMC_PORT_2 ? 1 : -1; }

void MemCSetDeviceChangeCallback(MemCDeviceChangeCallbackT pFunc) { _MemCDeviceChangeCallback = pFunc; }

// Reads and clears in one step. With interrupts on, a removal arriving between the copy and the
// reset would be lost. The changes are cleared even when both pointers are null.
bool MemCGetDeviceChanges(int* insertions, int* removals) {
  OSIntrState was = OSDisableInterrupts();
  const int ins = _MemCDevices.iInsertions, rem = _MemCDevices.iRemovals;
  _MemCDevices.iInsertions = 0;
  _MemCDevices.iRemovals = 0;
  OSRestoreInterrupts(was);
  if (insertions) *insertions = ins;
  if (removals) *removals = rem;
  return ins != 0 || rem != 0;
}

int MemCGetDevices() {
  OSIntrState was = OSDisableInterrupts();
  const int d = _MemCDevices.iDevices | _MemCDevices.iOtherDevices;
  OSRestoreInterrupts(was);
  return d;
}

int MemCGetDeviceChangesImmediate(int*, int*) { return 0; }
int MemCGetDevicesImmediate() { return 0; }

// ---- [SECTION] Operations ------------------------------------------------------
int MemCAsyncProbe(MemCPortE port) {
  _MemCBegin(MEMC_OP_PROBE, port);
  int outcome = 0;
  if (!_MemCProbeOnce(MemCGetPort(port), &outcome)) {
    _MemCOp.bAsync = 1;  // busy: the poll probes again
    return 0;
  }
  if (outcome < 0) {
    // Withdraws the operation, so after this -1 there is nothing left to poll.
    _MemCOpIdle();
    return -1;
  }
  _MemCOp.iError = CARD_RESULT_READY;
  return 0;
}

int MemCAsyncMount(MemCPortE port) {
  const int chan = MemCGetPort(port);
  _MemCBegin(MEMC_OP_MOUNT, port);
  // An unknown port gives channel -1, which must not index the work areas.
  void* work = chan >= 0 ? _MemCWorkArea[chan] : nullptr;
  _MemCAsyncStarted(CARDMountAsync(chan, work, _MemCDetachCallback, nullptr));
  return 0;
}

// Does no card work; the next poll reports success with value 0.
int MemCAsyncMountAlt(MemCPortE port, char*) {
  _MemCBegin(MEMC_OP_MOUNTALT, port);
  _MemCOp.iError = CARD_RESULT_READY;
  return 0;
}

// Works at once and leaves _MemCOp alone. A missing or unmounted card counts as success, since
// nothing is left to unmount.
MemCErrorE MemCUnMount(MemCPortE port) {
  s32 r = CARDUnmount(MemCGetPort(port));
  switch (r) {
    case CARD_RESULT_READY:
    case CARD_RESULT_NOCARD:
    case CARD_RESULT_NOENT: return MEMC_ERROR_NONE;
    case CARD_RESULT_BUSY: return MEMC_ERROR_BUSY;
    case CARD_RESULT_FATAL_ERROR: return MEMC_ERROR_UNKNOWN;
    default: return MemCErrorE(r);
  }
}

int MemCAsyncCheck(MemCPortE port) {
  _MemCBegin(MEMC_OP_CHECK, port);
  _MemCAsyncStarted(CARDCheckAsync(MemCGetPort(port), nullptr));
  return 0;
}

int MemCAsyncFormat(MemCPortE port) {
  _MemCBegin(MEMC_OP_FORMAT, port);
  _MemCAsyncStarted(CARDFormatAsync(MemCGetPort(port), nullptr));
  return 0;
}

namespace {
// Both counts come from one immediate card call and are stored together; op only decides which of
// them the poll returns.
int _MemCFreeBlocks(MemCOpE op, MemCPortE port) {
  _MemCBegin(op, port);
  s32 bytes = 0, entries = 0;
  _MemCOp.iError = CARDFreeBlocks(MemCGetPort(port), &bytes, &entries);
  if (_MemCOp.iError == CARD_RESULT_READY) {
    _MemCCard.uFreeBytes = u32(bytes);
    _MemCCard.uFreeEntries = u32(entries);
  }
  return 0;
}
}  // namespace

int MemCAsyncGetFreeSpace(MemCPortE port) { return _MemCFreeBlocks(MEMC_OP_GETFREESPACE, port); }
int MemCAsyncGetFreeEntries(MemCPortE port) { return _MemCFreeBlocks(MEMC_OP_GETFREEENTRIES, port); }

// ---- [SECTION] Directory and file walks ----------------------------------------
int MemCAsyncGetDir(MemCPortE port, const char* expression, MemCEntry_t* table, u32 max) {
  _MemCBegin(MEMC_OP_GETDIR, port);
  _MemCDirTable = table;
  _MemCCard.uNumFiles = 0;
  _MemCOp.iError = CARD_RESULT_READY;
  // A null table is accepted when max is 0. A refused call still returns 0, and the error comes
  // through the poll.
  if (!expression || (!table && max)) {
    _MemCOp.iError = CARD_RESULT_FATAL_ERROR;
    return 0;
  }
  const s32 chan = MemCGetPort(port);
  // A '-' at index 4 means the expression starts with a game and company code, as in "ABCD-01*".
  // Its first seven characters must then equal the file's code; otherwise any file of our maker
  // qualifies. The name itself is matched against the whole expression in both cases.
  const bool fullCode = std::strlen(expression) >= 5 && expression[4] == '-';
  u32 found = 0;
  for (s32 fileNo = 0; fileNo < kMaxFiles && found < max; ++fileNo) {
    CARDStat st;
    s32 r = CARDGetStatus(chan, fileNo, &st);
    // Empty slots and files that may not be read are passed over without ending the walk.
    if (r == CARD_RESULT_NOFILE || r == CARD_RESULT_NOPERM) continue;
    // Entries found so far stay in the table, but the poll reports this error instead of their
    // count.
    if (r != CARD_RESULT_READY) {
      _MemCOp.iError = r;
      break;
    }
    char code[8] = {char(st.gameName[0]), char(st.gameName[1]), char(st.gameName[2]), char(st.gameName[3]), '-',
                    char(st.company[0]), char(st.company[1]), 0};
    if (fullCode ? std::strncmp(expression, code, 7) != 0 : !_MemCIsOurMaker(st)) continue;
    // The card's name field can be full with no terminator, so the copy has room for one more
    // byte.
    char name[CARD_FILENAME_MAX + 1];
    std::memcpy(name, st.fileName, CARD_FILENAME_MAX);
    name[CARD_FILENAME_MAX] = 0;
    if (!_MemCNameMatches(expression, name)) continue;
    MemCEntry_t& e = table[found++];
    _MemCConvertFileTime(st.time, &e);
    std::memcpy(e.EntryName, st.fileName, sizeof e.EntryName);
    // A name longer than EntryName is cut here.
    e.EntryName[sizeof e.EntryName - 1] = 0;
    e.uFileSize = st.length;
    e.iIconAddress = int(st.iconAddr);
  }
  _MemCCard.uNumFiles = found;
  return 0;
}

namespace {

// Walks the card's files for ours of this name. Returns READY with the file
// number and its status, NOFILE when the walk finds nothing, or the card
// error that ended it.
s32 _MemCFindFile(s32 chan, const char* name, s32* fileNo, CARDStat* st) {
  for (s32 i = 0; i < kMaxFiles; ++i) {
    s32 r = CARDGetStatus(chan, i, st);
    if (r == CARD_RESULT_NOFILE) continue;
    if (r != CARD_RESULT_READY) return r;
    // The length limit lets a name that fills its field without a terminator still compare.
    if (_MemCIsOurMaker(*st) && std::strncmp(st->fileName, name, CARD_FILENAME_MAX) == 0) {
      *fileNo = i;
      return CARD_RESULT_READY;
    }
  }
  return CARD_RESULT_NOFILE;
}

// Runs on the interrupt dispatcher when a create finishes.
void _MemCCreateCallback(s32, s32) { _MemCOp.iStatus = 1; }

}  // namespace

// Opens an existing file on the spot, or, with bit 0 of create set, replaces any file of that name
// by a new one of uSize bytes. MemCAsyncPoll holds the result back until iStatus is 1.
int MemCAsyncOpen(MemCPortE port, const char* name, u32, u32 create, u32 size) {
  _MemCBegin(MEMC_OP_OPEN, port);
  // Must be cleared before the create starts, because _MemCCreateCallback sets it on completion.
  _MemCOp.iStatus = 0;
  std::memset(_MemCOp.cFilename, 0, sizeof _MemCOp.cFilename);
  if (name) std::snprintf(_MemCOp.cFilename, sizeof _MemCOp.cFilename, "%s", name);
  _MemCOp.uSize = _MemCWholeBlocks(size);
  _MemCOp.iFileOffset = 0;
  _MemCOp.iBytesTransferred = 0;
  const s32 chan = MemCGetPort(port);
  s32 fileNo = -1;
  CARDStat st;
  s32 r = _MemCFindFile(chan, _MemCOp.cFilename, &fileNo, &st);
  if (!(create & 1)) {
    if (r == CARD_RESULT_READY) {
      r = CARDFastOpen(chan, fileNo, &_MemCOp.FileInfo);
      if (r == CARD_RESULT_READY) {
        // The handle is the card's file number, which MemCAsyncSetSysInfo later hands back to the
        // card.
        _MemCOp.iHandle = fileNo;
        _MemCOp.iFileSize = s32(st.length);
        _MemCOp.Stat = st;
      }
    }
    _MemCOp.iError = r;
    _MemCOp.iStatus = 1;
    return 0;
  }
  if (r == CARD_RESULT_READY) {
    // The old file goes first so that the new one gets the requested size. A missing card is
    // reported through the poll, and NOFILE is fine because the name is free; other failures
    // cancel the operation and return -1.
    r = CARDFastDelete(chan, fileNo);
    if (r == CARD_RESULT_NOCARD) {
      _MemCOp.iError = r;
      _MemCOp.iStatus = 1;
      return 0;
    }
    if (r != CARD_RESULT_READY && r != CARD_RESULT_NOFILE) {
      _MemCOpIdle();
      return -1;
    }
  } else if (r != CARD_RESULT_NOFILE) {
    _MemCOp.iError = r;
    _MemCOp.iStatus = 1;
    return 0;
  }
  r = CARDCreateAsync(chan, _MemCOp.cFilename, _MemCOp.uSize, &_MemCOp.FileInfo, _MemCCreateCallback);
  _MemCAsyncStarted(r);
  // No completion is due for a create that did not start; without this the poll would go on
  // answering 0.
  if (r != CARD_RESULT_READY) _MemCOp.iStatus = 1;
  return 0;
}

// Reads from the file in _MemCOp.FileInfo, the one opened last; the handle is only recorded. The
// transfer starts at iFileOffset, which is not advanced here, and buffer must stay valid until the
// poll finishes.
int MemCAsyncRead(int handle, void* buffer, u32 size) {
  _MemCBegin(MEMC_OP_READ, _MemCOp.ePort);
  _MemCOp.iHandle = handle;
  _MemCOp.uSize = size;
  _MemCOp.iBytesTransferred = 0;
  _MemCAsyncStarted(CARDReadAsync(&_MemCOp.FileInfo, buffer, s32(size), _MemCOp.iFileOffset, nullptr));
  return 0;
}

// Uses the open file and offset just as MemCAsyncRead does, and buffer must likewise stay valid
// until the poll finishes.
int MemCAsyncWrite(int handle, const void* buffer, u32 size) {
  _MemCBegin(MEMC_OP_WRITE, _MemCOp.ePort);
  _MemCOp.iHandle = handle;
  _MemCOp.uSize = size;
  _MemCOp.iBytesTransferred = 0;
  _MemCAsyncStarted(CARDWriteAsync(&_MemCOp.FileInfo, buffer, s32(size), _MemCOp.iFileOffset, nullptr));
  return 0;
}

// Writes go straight to the card, so there is nothing to flush.
int MemCAsyncFlush(int handle) {
  _MemCBegin(MEMC_OP_FLUSH, _MemCOp.ePort);
  _MemCOp.iHandle = handle;
  _MemCOp.iError = CARD_RESULT_READY;
  return 0;
}

int MemCAsyncClose(int handle) {
  _MemCBegin(MEMC_OP_CLOSE, _MemCOp.ePort);
  _MemCOp.iHandle = handle;
  // Closes during the call; the poll only delivers the result.
  _MemCOp.iError = CARDClose(&_MemCOp.FileInfo);
  return 0;
}

int MemCAsyncDelete(MemCPortE port, const char* name) {
  _MemCBegin(MEMC_OP_DELETE, port);
  char wanted[CARD_FILENAME_MAX + 1] = {};
  if (name) std::snprintf(wanted, sizeof wanted, "%s", name);
  const s32 chan = MemCGetPort(port);
  s32 fileNo = -1;
  CARDStat st;
  s32 r = _MemCFindFile(chan, wanted, &fileNo, &st);
  // The lookup runs at once, so a name not found among our maker's files is already the outcome
  // for the poll.
  if (r != CARD_RESULT_READY) {
    _MemCOp.iError = r;
    return 0;
  }
  _MemCAsyncStarted(CARDFastDeleteAsync(chan, fileNo, nullptr));
  return 0;
}

int MemCAsyncSetSysInfo(int handle, MemCSysInfo_t* info) {
  _MemCBegin(MEMC_OP_SETSYS, _MemCOp.ePort);
  _MemCOp.iHandle = handle;
  // Changes the status kept since the open, then stores all of it. For a created file that status
  // is filled in by the poll that completes the open, so poll first. A null info stores it
  // unchanged.
  if (info) {
    CARDSetIconAddress(&_MemCOp.Stat, info->uIconAddr);
    CARDSetCommentAddress(&_MemCOp.Stat, info->uCommentAddr);
  }
  _MemCAsyncStarted(CARDSetStatusAsync(MemCGetPort(_MemCOp.ePort), handle, &_MemCOp.Stat, nullptr));
  return 0;
}

// ---- [SECTION] Completion ------------------------------------------------------
namespace {

// The status settings of a file this program just created; stored later by
// MemCAsyncSetSysInfo.
void _MemCPrepareNewFileStatus(s32 chan) {
  if (CARDGetStatus(chan, _MemCOp.FileInfo.fileNo, &_MemCOp.Stat) != CARD_RESULT_READY) return;
  // Only names with a '-' at index 4 get the defaults below; for others the status stays as read.
  if (_MemCOp.cFilename[4] != '-') return;
  CARDSetBannerFormat(&_MemCOp.Stat, CARD_STAT_BANNER_NONE);
  CARDSetCommentAddress(&_MemCOp.Stat, 0);
  CARDSetIconAddress(&_MemCOp.Stat, 64);
  CARDSetIconFormat(&_MemCOp.Stat, 0, CARD_STAT_ICON_RGB5A3);
  CARDSetIconSpeed(&_MemCOp.Stat, 0, CARD_STAT_SPEED_SLOW);
  // The end mark on frame 1 leaves an icon of one frame.
  CARDSetIconSpeed(&_MemCOp.Stat, 1, CARD_STAT_SPEED_END);
}

// The card state for a mount or check result, or false for an ordinary one.
bool _MemCFormatState(MemCOpE op, s32 r, MemCFormatE* state) {
  switch (r) {
    case CARD_RESULT_READY: *state = MEMC_FORMAT_VALID; return true;
    case CARD_RESULT_IOERROR: *state = MEMC_FORMAT_DAMAGED; return true;
    // The same card code means different things for a mount and a check, which is why op is passed
    // in.
    case CARD_RESULT_BROKEN:
      *state = op == MEMC_OP_MOUNT ? MEMC_FORMAT_BROKEN : MEMC_FORMAT_CORRUPTED;
      return true;
    case CARD_RESULT_ENCODING: *state = MEMC_FORMAT_ENCODING; return true;
    case CARD_RESULT_FATAL_ERROR: *state = MEMC_FORMAT_DAMAGED; return true;
    default: return false;
  }
}

}  // namespace

// Returns -1 when no operation is active, 0 while one is pending and 1 when it has finished, with
// its value in *result. That value is given once: the operation is then idle and the next poll
// returns -1.
int MemCAsyncPoll(int* result) {
  if (_MemCOp.eOp == MEMC_OP_INVALID) {
    if (result) *result = 0;
    return -1;
  }
  const MemCOpE op = _MemCOp.eOp;
  const s32 chan = MemCGetPort(_MemCOp.ePort);
  // A busy probe has no card call in flight, so it is tried again here. Clearing bAsync keeps the
  // code below from asking for a result code.
  if (op == MEMC_OP_PROBE && _MemCOp.bAsync) {
    int outcome = 0;
    if (!_MemCProbeOnce(chan, &outcome)) return 0;
    _MemCOp.bAsync = 0;
    _MemCOp.iError = outcome < 0 ? CARD_RESULT_FATAL_ERROR : CARD_RESULT_READY;
  }
  s32 r = _MemCOp.iError;
  if (_MemCOp.bAsync) {
    r = CARDGetResultCode(chan);
    if (r == CARD_RESULT_BUSY) return 0;
  }
  // A result code alone does not complete an open; for a create, the callback must have run as
  // well.
  if (op == MEMC_OP_OPEN && !_MemCOp.iStatus) return 0;

  int value = 0;
  MemCFormatE state;
  // A mount or check reports the card's condition as its value, even a bad one: IOERROR gives
  // MEMC_FORMAT_DAMAGED here but MEMC_ERROR_DAMAGED for a read. Codes without a state, such as
  // NOCARD, go on to the error mapping.
  if ((op == MEMC_OP_MOUNT || op == MEMC_OP_CHECK) && _MemCFormatState(op, r, &state)) {
    _MemCCard.eFormat = state;
    value = state;
  } else if ((op == MEMC_OP_READ || op == MEMC_OP_WRITE) && r == CARD_RESULT_LIMIT) {
    value = 0;  // past the end of the file: success with nothing moved
  } else if (r < 0) {
    value = _MemCMapError(r);
  } else {
    switch (op) {
      // May run the device-change callback. An operation started from there would be wiped by
      // _MemCOpIdle below.
      case MEMC_OP_PROBE: value = _MemCTrackProbe(_MemCOp.ePort, MemCTypeE(_MemCCard.iType)); break;
      case MEMC_OP_GETFREESPACE: value = int(_MemCCard.uFreeBytes); break;
      case MEMC_OP_GETFREEENTRIES: value = int(_MemCCard.uFreeEntries); break;
      case MEMC_OP_GETDIR: value = int(_MemCCard.uNumFiles); break;
      case MEMC_OP_OPEN:
        // bAsync tells a create from an existing file, whose handle and size MemCAsyncOpen has
        // already set.
        if (_MemCOp.bAsync) {  // a create
          _MemCOp.iHandle = _MemCOp.FileInfo.fileNo;
          _MemCOp.iFileSize = s32(_MemCOp.uSize);
          _MemCPrepareNewFileStatus(chan);
        }
        value = _MemCOp.iHandle;
        break;
      case MEMC_OP_READ:
      case MEMC_OP_WRITE:
        _MemCOp.iBytesTransferred = s32(_MemCOp.uSize);
        value = s32(_MemCOp.uSize);
        break;
      default: value = 0; break;
    }
  }
  if (result) *result = value;
  _MemCOpIdle();
  return 1;
}

// ---- [SECTION] Texts -----------------------------------------------------------
void MemCFormatCardType(MemCTypeE type, char* text, u32 size) {
  if (!text || !size) return;
  // A type that fits neither test leaves text as it was.
  if (type >= MEMC_TYPE_INVALID && type <= MEMC_TYPE_NGCNON8)
    std::snprintf(text, size, "%s", "Memory Card");
  else if (type == MEMC_TYPE_OTHER)
    std::snprintf(text, size, "%s", "other device");
}

void MemCFormatPort(MemCPortE port, char* text, u32 size) {
  if (!text || !size) return;
  // Port 1 gives "Slot A" and port 2 "Slot B".
  std::snprintf(text, size, "Slot %c", char('A' + MemCGetPort(port)));
}
