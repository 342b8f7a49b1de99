// Memory-card screens: the card group around the card screens, the save
// list and its operations, the boot card check and the autosave. The
// handlers only set an operation up and queue the card group's stage; the
// script polls for the result.
#include "ui/screens/msgmemcard.h"

#include <cstdio>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/MemoryCard/memcard.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/mcpopups.h"
#include "game/db/memcardgroup.h"
#include "game/db/savefile.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"

namespace {
// Set by message 13 of MsgSave and read from outside through SaveGetIsLoading.
u8 m_bLoading = 0;
// Message 1 sets this and messages 8 and 13 clear it. Until it is set, message 4 answers with
// empty rows, so the script has to ask for the list before its rows.
u8 m_bListAvailable = 0;
char kPrefix[] = "VELTRA";
constexpr int kMaxListed = 98;  // more files than this leave no room for a new save
// A header holding this value has no favourite driver; the row then reads "Random Driver" with
// scheme -1.
constexpr u32 kNoDriver = 0xFFFFFFFFu;

constexpr char kSqlDriverCar[] = "select 'DIRC' into \x82 from 'PMRC' where 'DIRD' = \x82 and 'SRES' = 0";
constexpr char kSqlCarScheme[] = "select 'DITC' into \x82 from 'KSRC' where 'DIRC' = \x82 and 'NXTC' = 0";

// A 1-based index from a message names slot index - 1; anything outside
// the card's 99 slots is refused before the card layer sees it.
bool SlotFromIndex(const FenraMessage& in, s8* slot) {
  const int index = in.GetIntField(0);
  // Index 1 gives slot 0 and index 99 gives slot 98, which fits an s8. On refusal *slot is left
  // unset, so callers must stop there.
  if (index < 1 || index > int(MEMCARD_MAX_FILES)) return false;
  *slot = s8(index - 1);
  return true;
}

// Looks up the slot's description and low-level name and hands both to the card group as the file
// to work on. It must run before the stage is queued. A refused index leaves the earlier choice in
// place. descriptionSize may not exceed the 40 bytes of the buffer.
bool SetFile(const FenraMessage& in, int descriptionSize) {
  s8 slot;
  if (!SlotFromIndex(in, &slot)) return false;
  char description[40] = {}, date[16] = {}, time[16] = {}, name[40] = {};
  int size = 0;
  s8 slotOut = 0;
  u8 corrupt = 0;
  MemCardGetFileInfo(slot, description, descriptionSize, date, sizeof date, time, sizeof time, &size, &slotOut,
                     &corrupt);
  MemCardGetFileLLInfo(slot, name, 32);
  MemoryCardSetFileName(description, name, u8(slot));
  return true;
}

// Mirrors the eight fields of FileInfo in type and order, so the script can read either alike.
// Slot 0 cannot be mistaken for a file, since real rows count from 1, and the last flag marks the
// row corrupt.
void EmptyFileRow(FenraMessage* out) {
  out->AddStringCopy(" ");
  out->AddInt(0);
  out->AddInt(0);
  out->AddInt(0);
  out->AddStringCopy(" ");
  out->AddStringCopy(" ");
  out->AddInt(0);
  out->AddBool(1);
}

void FileInfo(const FenraMessage& in, FenraMessage* out) {
  const int display = in.GetIntField(0);
  if (!m_bListAvailable || MemCardGetNumFiles() <= 0 || display < 0 || display >= int(MEMCARD_MAX_FILES)) {
    EmptyFileRow(out);
    return;
  }
  // The script counts rows in display order, from 0; the card layer has its own file index, so the
  // row is translated before the header is read.
  const int file = MemCardGetFileIndexByDisplayIndex(display);
  const MemCardHeaderT* header = MemCardGetHdr(file);
  if (!header) {
    EmptyFileRow(out);
    return;
  }
  char description[40] = {}, date[16] = "DEAD DATE", time[16] = "DEAD TIME";
  int size = 0;
  s8 slot = 0;
  u8 corrupt = 0;
  MemCardGetFileInfo(s8(file), description, 13, date, 12, time, 12, &size, &slot, &corrupt);
  char driver[520] = {};
  s32 scheme = -1;
  if (header->favouriteDriver == kNoDriver) {
    std::snprintf(driver, sizeof driver, "Random Driver");
  } else {
    const s32 id = s32(header->favouriteDriver);
    // Goes from driver to car to scheme. A query that fails yields 0 and the row is still sent.
    s32 car = 0, texture = 0;
    if (QDbCompilePerformOp(nullptr, kSqlDriverCar, &car, id) != QDB_ERROR_NONE) car = 0;
    if (QDbCompilePerformOp(nullptr, kSqlCarScheme, &texture, car) != QDB_ERROR_NONE) texture = 0;
    scheme = texture;
    char first[256] = {}, last[256] = {};
    DriverGetName(id, first, last);
    if (first[0] || last[0])
      std::snprintf(driver, sizeof driver, "%s %s", first, last);
    else
      std::snprintf(driver, sizeof driver, "Invalid Driver");
  }
  // Comes last so that it replaces whatever name was worked out above; the other fields are sent
  // as read.
  if (corrupt) std::snprintf(driver, sizeof driver, "Corrupted");
  out->AddStringCopy(driver);
  out->AddInt(int(header->prestige));
  out->AddInt(int(header->gameProgress));
  out->AddInt(scheme);
  out->AddStringCopy(date);
  out->AddStringCopy(time);
  // The 1-based number that SlotFromIndex expects back in messages 5, 6, 7 and 15.
  out->AddInt(slot + 1);
  out->AddBool(corrupt);
}

// The status is -1 for too many files, 1 when a new save fits and 0 when it does not. With 99
// files it is -1 whatever the free space; with 98, both the free entries and the free bytes
// decide.
void ListInfo(FenraMessage* out) {
  u32 bytes = 0, entries = 0;
  MemCardGetRequiredSpaceAndEntries(&bytes, &entries);
  const int files = int(MemoryCardGetNumFiles());
  int status;
  if (files > kMaxListed)
    status = -1;
  else
    status = MemoryCardGetFreeEntries() >= entries && MemoryCardGetFreeSpace() >= bytes ? 1 : 0;
  m_bListAvailable = 1;
  out->AddInt(files);
  out->AddInt(status);
}

// One slot number ties the steps together: the unique name is generated for it, the system data is
// created for it, and the file is then named with it. MsgSave queues the stage that follows.
void SaveGame() {
  const int slot = MemCardGetFirstAvailableSlot();
  char name[40] = {};
  MemCardGenerateUniqueName(kPrefix, slot, name, 32);
  MemCardCreateSys(kPrefix, slot);
  MemoryCardSetFileName(kPrefix, name, u8(slot));
}

// Keeps the existing file's low-level name instead of generating one, which is what makes this an
// overwrite. That name is set before the system data is created and the description after it.
bool OverwriteGame(const FenraMessage& in) {
  s8 slot;
  if (!SlotFromIndex(in, &slot)) return false;
  char name[40] = {};
  MemCardGetFileLLInfo(slot, name, 32);
  MemoryCardSetFileName(nullptr, name, u8(slot));
  MemCardCreateSys(kPrefix, slot);
  MemoryCardSetFileName(kPrefix, nullptr, u8(slot));
  return true;
}

u8 ScanCards() {
  if (!MemoryCardProbedOnce()) return 0;
  int insertions = 0, removals = 0;
  MemCGetDeviceChanges(&insertions, &removals);
  // A card pulled and put back between two polls still counts as a change, although the device
  // test below finds one present. Unmounting drops the mount made for the card that was there
  // before.
  if ((insertions | removals) & 1) MemCUnMount(MEMC_PORT_1);
  const u8 present = (MemCGetDevices() & (1 << MEMC_PORT_1)) ? 1 : 0;
  // Without a card the table would go on describing files that can no longer be reached.
  if (!present) MemCardWipeLookupTable();
  return present;
}

void QueueCard(int stage) { flowManager.QueueTransition(FG_MEMORY_CARD, stage); }
}  // namespace

u8 SaveGetIsLoading() { return m_bLoading; }

u8 MsgFMemCard(u16 message, const FenraMessage&, FenraMessage*) {
  switch (message) {
    case 0:
      // The callbacks are in place before the group starts and are removed after it has stopped,
      // so the group does not run without them.
      MemoryCardSetCallbacks(MemCardStartBasicOperation, MemCardStopBasicOperation);
      MemoryCardStartGroup();
      return 1;
    case 1:
      MemoryCardStopGroup();
      MemoryCardSetCallbacks(nullptr, nullptr);
      return 1;
    default: return 0;
  }
}

u8 MsgBoot(u16 message, const FenraMessage&, FenraMessage*) {
  switch (message) {
    case 0:
      // A group already running is sent back to its first stage by a transition instead of being
      // started a second time.
      if (flowManager.IsGroupStarted(FG_BOOT))
        flowManager.QueueTransition(FG_BOOT, FS_BOOT_BEGIN);
      else
        flowManager.StartGroup(FG_BOOT, FS_BOOT_BEGIN);
      return 1;
    case 1:
      if (flowManager.IsGroupStarted(FG_BOOT)) flowManager.StopGroup(FG_BOOT);
      return 1;
    default: return 0;
  }
}

u8 MsgAutosave(u16 message, const FenraMessage&, FenraMessage*) {
  switch (message) {
    case 0: flowManager.StartGroup(FG_AUTOSAVE, FS_AUTOSAVE_BEGIN); return 1;
    case 1:
      if (flowManager.IsGroupStarted(FG_AUTOSAVE)) flowManager.StopGroup(FG_AUTOSAVE);
      return 1;
    default: return 0;
  }
}

u8 MsgSave(u16 message, const FenraMessage& in, FenraMessage* out) {
  static FenraMessage s_discard;
  if (!out) {
    // Stands in for a reply the caller did not ask for, so the cases can write without testing. It
    // is static, so it is emptied before and after use to keep fields from piling up over calls.
    s_discard.Clear();
    out = &s_discard;
  }
  switch (message) {
    case 0: QueueCard(FS_MEMCARD_FREESPACE_POLL_SYNC); break;
    case 1: ListInfo(out); break;
    case 2: {
      int discarded = 0;
      // Reads a result that may still be waiting from an earlier operation before the mount is
      // queued.
      MemoryCardReturnValueAvailable(&discarded);
      QueueCard(FS_MEMCARD_MOUNT_POLL_SYNC);
      break;
    }
    case 3:
      SaveGame();
      QueueCard(FS_MEMCARD_SAVE_POLL_SYNC);
      break;
    case 4: FileInfo(in, out); break;
    case 5:
      // A refused index queues no stage, yet the message counts as handled and returns 1. The same
      // holds for messages 6 and 7.
      if (SetFile(in, 32)) QueueCard(FS_MEMCARD_DELETE_POLL_SYNC);
      break;
    case 6:
      if (OverwriteGame(in)) QueueCard(FS_MEMCARD_OVERWRITE_POLL_SYNC);
      break;
    case 7:
      if (SetFile(in, 13)) QueueCard(FS_MEMCARD_LOAD_POLL_SYNC);
      break;
    case 8:
      // The card may differ from the one last listed, so the list has to be asked for again. Port
      // and polling type are set before polling is switched on.
      m_bListAvailable = 0;
      MemoryCardSetPort(MEMC_PORT_1);
      MemoryCardSetPollingType(FS_MEMCARD_IDLE);
      MemoryCardEnablePolling(1);
      break;
    case 9: out->AddBool(ScanCards()); break;
    case 10: {
      int value = 0;
      // The script polls this after queueing a stage; the number is meaningful when the flag
      // before it is 1.
      const bool available = MemoryCardReturnValueAvailable(&value);
      out->AddBool(available ? 1 : 0);
      out->AddInt(value);
      break;
    }
    case 11: {
      char text[512] = {};
      MemCardStringFormatStatus(in.GetIntField(0), MEMC_PORT_1, text);
      out->AddStringCopy(text);
      break;
    }
    case 12: out->AddInt(MemCardGetLastResult()); break;
    case 13:
      m_bLoading = in.GetIntField(0) != 0 ? 1 : 0;
      m_bListAvailable = 0;
      break;
    case 14: out->AddBool(1); break;
    case 15: SetFile(in, 13); break;
    default: return 0;
  }
  if (out == &s_discard) s_discard.Clear();
  return 1;
}
