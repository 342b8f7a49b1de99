// Memory-card popups and operation results.
//
// [SECTION] popup texts      the catalogue of popup numbers and status lines
// [SECTION] message layer    queued actions, answers and the hold flag
// [SECTION] job callbacks    start and stop of a job as popups and results
// [SECTION] actions          what each answer does
#include "game/db/mcpopups.h"
#include "game/db/mcpopups_local.h"

#include <cstdio>
#include <cstring>

#include "game/db/memcardgroup.h"
#include "game/flow/gsflow.h"
#include "ui/host/uilistener.h"

// ---------------------------------------------------------------------------
// [SECTION] popup texts
// ---------------------------------------------------------------------------
namespace {

// TITLE_DASH leaves whatever the formatter prefilled, which is "Autosave" while the autosave group
// runs and empty otherwise. TITLE_EMPTY clears even that prefill, so the two are not
// interchangeable.
enum TitleE : u8 { TITLE_DASH, TITLE_BANG, TITLE_EMPTY, TITLE_AUTOSAVE };

// The arguments a text takes, in order.
enum ArgsE : u8 {
  // Each value fixes both the number and the order of the arguments FormatText passes, so a
  // popup's text must hold exactly the matching placeholders.
  ARGS_NONE,
  ARGS_PORT,
  ARGS_DEV_PORT_DEV,
  ARGS_DEV_PORT_CARD,
  ARGS_DEV_PORT,
  ARGS_CARD_PORT,
  ARGS_PORT_DEV,
  ARGS_ACTION_DEV_PORT,
  ARGS_TITLE_DEV_PORT,
  // The REQUIRED and EXPECTED forms differ only in where the byte size comes from: the space the
  // save still needs, or the plain file size from LLmcGetFileSize.
  ARGS_CARD_PORT_TITLE_COUNT_REQUIRED,
  ARGS_CARD_PORT_TITLE_COUNT_EXPECTED,
  ARGS_DEV_PORT_TITLE_ENTRIES_REQUIRED,
};

// PopupT::buttons indexes this list by position, so new entries belong at the end. Labels run in
// answer order: entry 11 lists format, continue, retry, and the rows using popups 25 and 33 give
// their actions in that same order.
constexpr const char* kButtonLists[] = {
    "",
    "|^OK",
    "|^Ok",
    "|Yes|^No",
    "|^Yes|No",
    "|OK|^Cancel",
    "|Continue Without Saving|^Retry",
    "|Continue without saving|^Retry",
    "|Continue Without Saving|^Retry|Format Memory Card",
    "|Continue without saving new file|^Retry",
    "|Continue without saving new file|^Retry|Manage Memory Card",
    "|Format Memory Card|Continue Without Saving|^Retry",
};

constexpr const char* kTextAccessError = "Error accessing %s\nin %s.";
constexpr const char* kTextSaveError = "Error saving to %s in %s.";
constexpr const char* kTextCorruptCard =
    "The %s in %s is corrupted and needs to be formatted.\nDo you want to format?";
constexpr const char* kTextDamaged = "The %s in %s is damaged and cannot be used.";
constexpr const char* kTextDamagedAtBoot =
    "The %s in %s is damaged and cannot be used. You will not be able to save game data if you continue.";
// Takes five arguments in this order: card, port, game title, file count as an int, formatted
// size. Both COUNT argument kinds supply exactly these.
constexpr const char* kTextNoSpace =
    "There is not enough free space on the %s in %s to save a new file.\n%s requires %d file and %s. Existing "
    "files may be loaded and overwritten.";
constexpr const char* kTextWrongDevice = "Wrong device has been detected in %s. Please insert a %s.";
constexpr const char* kTextCorruptFile = "The %s file\non the %s in %s is corrupted.\nThis file needs to be deleted.";

// One catalogue entry. The id is the number callers queue, and it is unrelated to the entry's
// position in the table.
struct PopupT {
  int id;
  TitleE title;
  const char* text;
  ArgsE args;
  // Index into kButtonLists; 0 gives a popup without buttons, as the progress messages use.
  u8 buttons;
};

// Popup 30's text depends on the boot group and is chosen when formatting.
constexpr PopupT kPopups[] = {
    {0, TITLE_DASH, "Checking Memory Card in %s.", ARGS_PORT, 0},
    {1, TITLE_DASH, "Loading from the Memory Card in %s. Do not touch the Memory Card or the POWER Button.",
     ARGS_PORT, 0},
    {2, TITLE_DASH, "Saving to the Memory Card in %s. Do not touch the Memory Card or the POWER Button.", ARGS_PORT,
     0},
    {17, TITLE_DASH, "Deleting from the %s\nin %s.  Do not touch the\n%s or the POWER Button.", ARGS_DEV_PORT_DEV, 0},
    {20, TITLE_DASH, "Formatting the %s\nin %s.  Do not touch the\n%s or the POWER Button.", ARGS_DEV_PORT_CARD, 0},
    {3, TITLE_BANG, kTextAccessError, ARGS_DEV_PORT, 1},
    {7, TITLE_DASH, kTextAccessError, ARGS_DEV_PORT, 1},
    {34, TITLE_DASH, kTextAccessError, ARGS_DEV_PORT, 6},
    {4, TITLE_DASH, "Error loading from %s in %s.", ARGS_CARD_PORT, 1},
    {53, TITLE_DASH, "Error loading from %s in %s.", ARGS_CARD_PORT, 1},
    {5, TITLE_BANG, kTextSaveError, ARGS_CARD_PORT, 1},
    {98, TITLE_DASH, kTextSaveError, ARGS_CARD_PORT, 1},
    {15, TITLE_BANG, "Error deleting from %s in %s.", ARGS_CARD_PORT, 1},
    {16, TITLE_DASH, "Error formatting %s\nin %s.", ARGS_DEV_PORT, 1},
    {89, TITLE_DASH, "Error formatting %s\nin %s.", ARGS_DEV_PORT, 1},
    {6, TITLE_BANG, "Error during %s.\nThe %s in %s was removed during use.", ARGS_ACTION_DEV_PORT, 1},
    {35, TITLE_DASH, "%s failed. The %s in %s was removed during use.", ARGS_ACTION_DEV_PORT, 6},
    {11, TITLE_BANG, "Save successful.", ARGS_NONE, 1},
    {12, TITLE_BANG, "Load successful.", ARGS_NONE, 1},
    {13, TITLE_BANG, "Delete successful.", ARGS_NONE, 1},
    {14, TITLE_DASH, "Format successful.", ARGS_NONE, 1},
    {10, TITLE_BANG, "Are you sure you want to overwrite?", ARGS_NONE, 3},
    {18, TITLE_BANG, "Are you sure you want to delete?", ARGS_NONE, 3},
    {1492, TITLE_BANG, "Loading a game will lose any unsaved data.\nAre you sure you want to load?", ARGS_NONE, 3},
    {61, TITLE_BANG, "Any unsaved data will be lost.\nAre you sure you want to quit?", ARGS_NONE, 3},
    {42, TITLE_DASH,
     "Formatting the Memory Card will erase all previously saved data.\nDo you wish to proceed with formatting?",
     ARGS_NONE, 5},
    {9, TITLE_BANG, kTextCorruptFile, ARGS_TITLE_DEV_PORT, 1},
    {25, TITLE_DASH, kTextCorruptCard, ARGS_DEV_PORT, 11},
    {33, TITLE_DASH, kTextCorruptCard, ARGS_DEV_PORT, 11},
    {31, TITLE_DASH, kTextCorruptCard, ARGS_DEV_PORT, 8},
    {96, TITLE_DASH, kTextCorruptCard, ARGS_DEV_PORT, 8},
    {32, TITLE_BANG, kTextCorruptCard, ARGS_DEV_PORT, 8},
    {21, TITLE_BANG, kTextDamaged, ARGS_DEV_PORT, 6},
    {95, TITLE_DASH, kTextDamaged, ARGS_DEV_PORT, 6},
    {30, TITLE_BANG, kTextDamaged, ARGS_DEV_PORT, 6},
    {43, TITLE_DASH, "The %s in %s is unformatted.", ARGS_DEV_PORT, 1},
    {22, TITLE_BANG, kTextNoSpace, ARGS_CARD_PORT_TITLE_COUNT_REQUIRED, 9},
    {97, TITLE_DASH, kTextNoSpace, ARGS_CARD_PORT_TITLE_COUNT_REQUIRED, 9},
    {27, TITLE_DASH, kTextNoSpace, ARGS_CARD_PORT_TITLE_COUNT_EXPECTED, 10},
    {23, TITLE_DASH, "No %s found in %s.\n%s requires %d file and %s to save a new file.",
     ARGS_DEV_PORT_TITLE_ENTRIES_REQUIRED, 9},
    {94, TITLE_DASH, "No %s found in %s.", ARGS_DEV_PORT, 6},
    {24, TITLE_BANG, kTextWrongDevice, ARGS_PORT_DEV, 6},
    {28, TITLE_BANG, kTextWrongDevice, ARGS_PORT_DEV, 6},
    {93, TITLE_DASH, kTextWrongDevice, ARGS_PORT_DEV, 6},
    {29, TITLE_BANG, "An incompatible device has been detected in %s. Please insert a %s.", ARGS_PORT_DEV, 6},
    {92, TITLE_DASH, "An incompatible device has been detected in %s.", ARGS_PORT, 6},
    {63, TITLE_BANG, "You reached the maximum number of saved games allowed.", ARGS_NONE, 7},
    {66, TITLE_EMPTY, "The previous %s in %s has been removed.", ARGS_DEV_PORT, 9},
    {91, TITLE_DASH, "Autosave has been disabled. You can enable autosave from the Save screen in Settings.",
     ARGS_NONE, 2},
    {99, TITLE_AUTOSAVE, "Do you want to autosave to the %s in %s?", ARGS_DEV_PORT, 4},
};

// Linear search, since the table is not sorted by id. The first match wins, so a second entry with
// the same id would never be reached. Returns null for an unknown id.
const PopupT* FindPopup(int id) {
  for (const PopupT& p : kPopups)
    if (p.id == id) return &p;
  return nullptr;
}

// The port, device and card texts of a popup or status line.
struct TextsT {
  char port[32];
  char device[32];
  char card[32];
};

// Fills all three texts for one port. The card text names the type found in that port, while the
// device text is the wording for MEMC_TYPE_INVALID whatever is inserted, so it stays usable when
// no card could be identified.
void FormTexts(MemCPortE port, TextsT* t) {
  std::memset(t, 0, sizeof(*t));
  // An invalid port has no card type to ask for, so both texts get a fixed word and
  // MemoryCardGetType is not called.
  if (port == MEMC_PORT_INVALID) {
    std::snprintf(t->port, sizeof(t->port), "invalid");
    std::snprintf(t->card, sizeof(t->card), "invalid");
  } else {
    // The game only ever names the first slot.
    MemCFormatPort(MEMC_PORT_1, t->port, sizeof(t->port));
    MemCFormatCardType(static_cast<MemCTypeE>(MemoryCardGetType(port)), t->card, sizeof(t->card));
  }
  MemCFormatCardType(MEMC_TYPE_INVALID, t->device, sizeof(t->device));
}

// The query fills two outputs; this wrapper and RequiredEntries each pass null for the one they
// don't need. The zero start value is what comes back if the call writes nothing.
u32 RequiredBytes() {
  u32 bytes = 0;
  MemCardGetRequiredSpaceAndEntries(&bytes, nullptr);
  return bytes;
}

u32 RequiredEntries() {
  u32 entries = 0;
  MemCardGetRequiredSpaceAndEntries(nullptr, &entries);
  return entries;
}

// Texts are written whole into buffers the listener sized (title 15, text 300,
// buttons 100 at least); longer ones are cut there.
constexpr u32 kTitleMax = 15;
// The limits go to snprintf as buffer sizes, so they include the terminator: a text keeps at most
// 299 characters and a title 14.
constexpr u32 kTextMax = 300;
constexpr u32 kButtonsMax = 100;
constexpr u32 kBlocksMax = 15;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The format comes from a table, so the compiler cannot check it against the arguments; the
// pairing of text and ArgsE in kPopups is the only guarantee. The blocks buffer receives the
// formatted size and must hold at least kBlocksMax bytes.
void FormatText(char* out, u32 max, const char* fmt, ArgsE args, const TextsT& t, char* blocks) {
  switch (args) {
    // Passed through "%s" so that a percent sign in a text without arguments would be printed
    // instead of being read as a placeholder.
    case ARGS_NONE: std::snprintf(out, max, "%s", fmt); break;
    case ARGS_PORT: std::snprintf(out, max, fmt, t.port); break;
    case ARGS_DEV_PORT_DEV: std::snprintf(out, max, fmt, t.device, t.port, t.device); break;
    case ARGS_DEV_PORT_CARD: std::snprintf(out, max, fmt, t.device, t.port, t.card); break;
    case ARGS_DEV_PORT: std::snprintf(out, max, fmt, t.device, t.port); break;
    case ARGS_CARD_PORT: std::snprintf(out, max, fmt, t.card, t.port); break;
    case ARGS_PORT_DEV: std::snprintf(out, max, fmt, t.port, t.device); break;
    // The last action's name comes first because popups 6 and 35 both mention it before the device
    // and port.
    case ARGS_ACTION_DEV_PORT: std::snprintf(out, max, fmt, MemoryCardGetLastAction(), t.device, t.port); break;
    case ARGS_TITLE_DEV_PORT: std::snprintf(out, max, fmt, kMemCardGameTitle, t.device, t.port); break;
    case ARGS_CARD_PORT_TITLE_COUNT_REQUIRED:
    case ARGS_CARD_PORT_TITLE_COUNT_EXPECTED: {
      // Only the size depends on which of the two kinds is used; the file count below is
      // MemCardGetFileEntries for both.
      u32 bytes = args == ARGS_CARD_PORT_TITLE_COUNT_REQUIRED ? RequiredBytes() : LLmcGetFileSize();
      LLmcStringFormatSize(s32(bytes), blocks, kBlocksMax, nullptr);
      std::snprintf(out, max, fmt, t.card, t.port, kMemCardGameTitle, int(MemCardGetFileEntries()), blocks);
      break;
    }
    case ARGS_DEV_PORT_TITLE_ENTRIES_REQUIRED:
      // Unlike the two cases above, this one names the generic device, as its text reports that
      // none was found, and takes the count from the required entries.
      LLmcStringFormatSize(s32(RequiredBytes()), blocks, kBlocksMax, nullptr);
      std::snprintf(out, max, fmt, t.device, t.port, kMemCardGameTitle, int(RequiredEntries()), blocks);
      break;
  }
}
#pragma GCC diagnostic pop

}  // namespace

// Builds title, text and button list for one popup id. The three outputs must hold at least 15,
// 300 and 100 bytes, and all are set to empty strings first, so an unknown id never leaves old
// text behind.
void MemCardStringFormatMessage(int id, MemCPortE port, char*, char* scratch, int, char* title, char* text,
                                char* buttons) {
  title[0] = 0;
  text[0] = 0;
  buttons[0] = 0;
  TextsT t;
  FormTexts(port, &t);
  // Set before the lookup so that TITLE_DASH popups inherit it. An id missing from the table
  // therefore still gets this title during autosave, with empty text and buttons.
  if (flowManager.IsGroupStarted(FG_AUTOSAVE)) std::snprintf(title, kTitleMax, "Autosave");
  const PopupT* p = FindPopup(id);
  if (!p) return;
  switch (p->title) {
    case TITLE_DASH: break;
    case TITLE_BANG: std::snprintf(title, kTitleMax, "!"); break;
    case TITLE_EMPTY: title[0] = 0; break;
    case TITLE_AUTOSAVE: std::snprintf(title, kTitleMax, "Autosave"); break;
  }
  char blocks[kBlocksMax + 1] = {};
  const char* fmt = p->text;
  // Both wordings take the device and then the port, so the entry's ARGS_DEV_PORT fits either one.
  // Keep the placeholders alike when editing them.
  if (id == 30 && flowManager.IsGroupStarted(FG_BOOT)) fmt = kTextDamagedAtBoot;
  // The caller's scratch buffer is used for the size text when given; the local one stands in when
  // it is null.
  FormatText(text, kTextMax, fmt, p->args, t, scratch ? scratch : blocks);
  std::snprintf(buttons, kButtonsMax, "%s", kButtonLists[p->buttons]);
}

// Status lines have their own small set of ids and carry neither title nor buttons. An id not
// handled here gives an empty text.
void MemCardStringFormatStatus(int id, MemCPortE port, char* text) {
  text[0] = 0;
  TextsT t;
  FormTexts(port, &t);
  char blocks[kBlocksMax + 1] = {};
  switch (id) {
    // Names the detected card type, whereas popup 9 fills the same text with the generic device
    // wording.
    case 9: std::snprintf(text, kTextMax, kTextCorruptFile, kMemCardGameTitle, t.card, t.port); break;
    // Shows the plain file size, while the popup with the same number shows the required space.
    case 22: FormatText(text, kTextMax, kTextNoSpace, ARGS_CARD_PORT_TITLE_COUNT_EXPECTED, t, blocks); break;
    case 36:
      std::snprintf(text, kTextMax, "The maximum number of save games already exist. You must delete some before "
                                    "saving.");
      break;
    case 55: std::snprintf(text, kTextMax, "Please insert a %s into %s.", t.device, t.port); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] message layer
// ---------------------------------------------------------------------------
MemCardActionT _1stOption = nullptr;
MemCardActionT _2ndOption = nullptr;
MemCardActionT _3rdOption = nullptr;

namespace {
// While non-zero, MemCardProcessMessages does nothing at all: the queue does not advance and no
// answer is read.
u8 _MemCard_bWaitingForPendingMessagesEnqueued = 0;
// Outcome of the last operation. The code here stores 0 for a declined load or overwrite, 1 for
// retry or a corrupt file, 2 for continuing without the card, 3 for success, 4 for a removed card
// and 5 for formatting; failures may also leave the job's own code.
int _iStoredResult = 0;
}  // namespace

// A null action means the matching answer is accepted but does nothing, which suits progress
// messages without buttons.
void MemCardQueueMessage(int id, MemCardActionT first, MemCardActionT second, MemCardActionT third, u8 wait) {
  UIListenerQueueMessageById(id, wait);
  _1stOption = first;
  _2ndOption = second;
  _3rdOption = third;
}

// Polling step of the message layer: advances the listener's queue, then turns at most one answer
// into a call of the matching action. It has to be called repeatedly for popups to move on.
void MemCardProcessMessages() {
  if (!UIListenerIsInitialized() || _MemCard_bWaitingForPendingMessagesEnqueued) return;
  UIListenerProcessQueue();
  UIListenerReplyE reply = UILISTENER_REPLY_NONE;
  if (!UIListenerGetUserInput(&reply)) return;
  // The chosen action is copied to a local first, so it may queue a new message and replace the
  // three globals while it runs. The globals are not cleared after an answer.
  MemCardActionT action = nullptr;
  if (reply == UILISTENER_REPLY_1ST) action = _1stOption;
  else if (reply == UILISTENER_REPLY_2ND) action = _2ndOption;
  else if (reply == UILISTENER_REPLY_3RD) action = _3rdOption;
  if (action) action();
}

void MemCard_SetWaitingForPendingMessagesEnqueued(u8 on) { _MemCard_bWaitingForPendingMessagesEnqueued = on; }
void MemCardStoreLastResult(int result) { _iStoredResult = result; }
int MemCardGetLastResult() { return _iStoredResult; }

// ---------------------------------------------------------------------------
// [SECTION] job callbacks
// ---------------------------------------------------------------------------
void MemCardStartBasicOperation(int stage) {
  switch (stage) {
    // Accepting starts the format, while cancelling stores 1 and stops the listener, so the caller
    // sees a retry and not an abort.
    case FS_MEMCARD_FORMAT_POLL_SYNC: MemCardQueueMessage(42, _MemCardOpFormat, _MemCardOpFailedRetry, nullptr, 1); break;
    // Declining stores 0 and returns to the idle stage, as it does for the overwrite question
    // below.
    case FS_MEMCARD_LOAD_POLL_SYNC: MemCardQueueMessage(1492, _MemCardOpLoad, _MemCardOpLoadAbort, nullptr, 0); break;
    case FS_MEMCARD_OVERWRITE_POLL_SYNC:
      MemCardQueueMessage(10, _MemCardOpOverwrite, _MemCardOpOverwriteAbort, nullptr, 1);
      break;
    // Only informs the player, so it has no actions; the overwrite question belongs to its own
    // stage.
    case FS_MEMCARD_SAVE_POLL_SYNC: MemCardQueueMessage(2, nullptr, nullptr, nullptr, 0); break;
    case FS_MEMCARD_DELETE_POLL_SYNC: MemCardQueueMessage(18, _MemCardOpDelete, _MemCardOpShutdown, nullptr, 1); break;
    case FS_MEMCARD_MOUNT:
    case FS_MEMCARD_FREESPACE_CHECK: MemCardQueueMessage(0, nullptr, nullptr, nullptr, 0); break;
    default: break;
  }
}

namespace {

// The stored last result: a value, the job's own result, or nothing.
constexpr int kKept = 0x7FFFFFFF;
// kKept and kResult share their values with kAny and kNonNegative. That causes no clash because
// the first pair appears only in StopRowT::stored and the second only in StopRowT::result.
constexpr int kResult = 0x7FFFFFFE;

// Any result; "0 or more".
constexpr int kAny = 0x7FFFFFFF;
constexpr int kNonNegative = 0x7FFFFFFE;

// Stages whose jobs end in the same way share a set. LOAD and SAVE cover the steps before the
// closing one, and their rows have no success case; success is reported by LOAD_CLOSE and
// SAVE_CLOSED.
enum StageSetE : u8 { SET_FORMAT, SET_LOAD, SET_LOAD_CLOSE, SET_SAVE, SET_SAVE_CLOSED, SET_DELETE, SET_LIST, SET_MOUNT };

// One row of the end-of-job table; the first row of a set whose result matches
// wins, kAny matching whatever is left.
struct StopRowT {
  StageSetE set;
  int result;
  int popup;
  // Actions for the first, second and third answer, in the order of the popup's button labels;
  // those left out are null.
  MemCardActionT actions[3];
  // Written as soon as the popup is queued. The action run by the player's answer can overwrite
  // it: a failed delete stores its code here, and then _MemCardOpFailedRetry replaces it with 1.
  int stored;
};

// Within a set the specific results must stand before the kAny row, or they would never match.
// Each set ends with a kAny row, so a known stage always yields a popup.
const StopRowT kStopRows[] = {
    {SET_FORMAT, kNonNegative, 14, {_MemCardOpFormatFinish}, kKept},
    {SET_FORMAT, -10, 30, {_MemCardOpFailedContinue, _MemCardOpFailedRetry}, -10},
    {SET_FORMAT, -2, 6, {_MemCardOpShutdown}, 4},
    {SET_FORMAT, kAny, 16, {_MemCardOpShutdown}, kResult},
    {SET_LOAD, -2, 6, {_MemCardOpFailedNoCard}, kKept},
    {SET_LOAD, kAny, 4, {_MemCardOpShutdown}, kResult},
    {SET_LOAD_CLOSE, kNonNegative, 12, {_MemCardOpShutdown}, 3},
    {SET_LOAD_CLOSE, -100, 9, {_MemCardOpGoToIdle}, 1},
    {SET_LOAD_CLOSE, -2, 6, {_MemCardOpFailedNoCard}, kKept},
    {SET_LOAD_CLOSE, kAny, 4, {_MemCardOpShutdown}, kResult},
    {SET_SAVE, -10, 30, {_MemCardOpFailedContinue, _MemCardOpFailedRetry}, kKept},
    // Popup 22 has two buttons; its second ("Retry") retries so that every
    // answer leads somewhere.
    {SET_SAVE, -5, 22, {_MemCardOpFailedRetry, _MemCardOpFailedRetry}, kKept},
    {SET_SAVE, -4, 22, {_MemCardOpShutdown, _MemCardOpFailedRetry}, -4},
    {SET_SAVE, -3, 5, {_MemCardOpFailedRetry}, -3},
    {SET_SAVE, -2, 6, {_MemCardOpFailedNoCard}, kKept},
    {SET_SAVE, kAny, 5, {_MemCardOpShutdown}, kResult},
    {SET_SAVE_CLOSED, kNonNegative, 11, {_MemCardOpGoToIdle}, 3},
    {SET_SAVE_CLOSED, -2, 6, {_MemCardOpFailedNoCard}, kKept},
    {SET_SAVE_CLOSED, kAny, 5, {_MemCardOpShutdown}, kResult},
    {SET_DELETE, kNonNegative, 13, {_MemCardOpGoToIdle}, 3},
    {SET_DELETE, -10, 30, {_MemCardOpFailedContinue, _MemCardOpFailedRetry}, kKept},
    {SET_DELETE, -2, 6, {_MemCardOpFailedNoCard}, kKept},
    {SET_DELETE, kAny, 15, {_MemCardOpFailedRetry}, kResult},
    {SET_LIST, -2, 6, {_MemCardOpShutdown}, -2},
    {SET_LIST, kAny, 7, {_MemCardOpShutdown}, kResult},
    {SET_MOUNT, 2, 33, {_MemCardOpPreFormat, _MemCardOpFailedContinue, _MemCardOpFailedRetry}, kKept},
    {SET_MOUNT, 3, 25, {_MemCardOpPreFormat, _MemCardOpFailedContinue, _MemCardOpFailedRetry}, kKept},
    {SET_MOUNT, 4, 21, {_MemCardOpFailedContinue, _MemCardOpFailedRetry}, kKept},
    {SET_MOUNT, -9, 24, {_MemCardOpFailedContinue, _MemCardOpFailedRetry}, kKept},
    {SET_MOUNT, -2, 6, {_MemCardOpFailedNoCard}, kKept},
    {SET_MOUNT, kAny, 7, {_MemCardOpShutdown}, kResult},
};

// Maps raw stage numbers to a set; they must stay in step with the FS_MEMCARD_ values passed as
// the stage. On false, *set is left unwritten and must not be read.
bool StageSet(int stage, StageSetE* set) {
  switch (stage) {
    case 83: case 84: *set = SET_FORMAT; return true;
    case 86: case 88: case 90: *set = SET_LOAD; return true;
    case 91: *set = SET_LOAD_CLOSE; return true;
    case 93: case 94: case 98: case 99: case 100: case 103: *set = SET_SAVE; return true;
    case 105: *set = SET_SAVE_CLOSED; return true;
    case 113: case 114: *set = SET_DELETE; return true;
    case 119: case 124: case 137: case 139: *set = SET_LIST; return true;
    case 131: case 135: *set = SET_MOUNT; return true;
    default: return false;
  }
}

}  // namespace

// Ends a job by finding its row in kStopRows, queueing the popup and recording the result. For
// example, stage 91 with result 0 maps to SET_LOAD_CLOSE, queues popup 12 and stores 3, while
// stage 131 with result -9 queues popup 24 and leaves the stored result alone.
void MemCardStopBasicOperation(int stage, int result) {
  // The file list finishes without a popup, so the listener is stopped here instead of by an
  // answer, and success is stored whatever the result is.
  if (stage == FS_MEMCARD_GETFILES_GET_NAMES) {
    UIListenerStop();
    MemCardStoreLastResult(3);
    return;
  }
  StageSetE set;
  // A stage without a set gets no popup and keeps the previous stored result.
  if (!StageSet(stage, &set)) return;
  for (const StopRowT& row : kStopRows) {
    if (row.set != set) continue;
    // The sentinels are tested before the plain comparison, so a kNonNegative row takes 0 and
    // above, and other rows need the exact code.
    bool match = row.result == kAny || (row.result == kNonNegative ? result >= 0 : result == row.result);
    if (!match) continue;
    MemCardQueueMessage(row.popup, row.actions[0], row.actions[1], row.actions[2], 1);
    if (row.stored == kResult) MemCardStoreLastResult(result);
    else if (row.stored != kKept) MemCardStoreLastResult(row.stored);
    // The loaded data is applied only once the closing step has succeeded; a load that fails at
    // any stage never reaches this call.
    if (set == SET_LOAD_CLOSE && result >= 0) DbUserFilePostLoad(DbUserFileGetFile(), MemoryCardGetFileSlot());
    return;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] actions
// ---------------------------------------------------------------------------
namespace {
// Queues the change of stage in the memory card group; the actions below share it.
void GroupTo(int stage) { flowManager.QueueTransition(FG_MEMORY_CARD, stage); }
}  // namespace

void _MemCardOpDelete() { GroupTo(FS_MEMCARD_DELETE_START); }
// Leaves the stored result untouched, so the 3 recorded for a finished save or delete survives the
// player's confirmation.
void _MemCardOpGoToIdle() {
  UIListenerStop();
  GroupTo(FS_MEMCARD_IDLE);
}
void _MemCardOpOverwrite() { GroupTo(FS_MEMCARD_OVERWRITE_START); }
void _MemCardOpOverwriteAbort() {
  GroupTo(FS_MEMCARD_IDLE);
  MemCardStoreLastResult(0);
  UIListenerStop();
}
// Runs after the player has accepted popup 42 and moves on to the actual formatting.
void _MemCardOpFormat() {
  MemCardStoreLastResult(5);
  GroupTo(FS_MEMCARD_FORMAT_START);
}
// Answer to a corrupt or unformatted card found while mounting. It leads to the stage whose start
// queues the erase warning, popup 42, so nothing is formatted before a second confirmation.
void _MemCardOpPreFormat() {
  MemCardStoreLastResult(5);
  GroupTo(FS_MEMCARD_FORMAT_POLL_SYNC);
}
void _MemCardOpFormatFinish() {
  MemCardStoreLastResult(5);
  UIListenerStop();
  GroupTo(FS_MEMCARD_IDLE);
}
void _MemCardOpLoad() { GroupTo(FS_MEMCARD_LOAD_START); }
void _MemCardOpLoadAbort() {
  GroupTo(FS_MEMCARD_IDLE);
  MemCardStoreLastResult(0);
  UIListenerStop();
}
// This and the next two actions only record the choice and stop the listener. They queue no
// transition, so whoever reads MemCardGetLastResult decides what happens next.
void _MemCardOpFailedContinue() {
  MemCardStoreLastResult(2);
  UIListenerStop();
}
void _MemCardOpFailedRetry() {
  MemCardStoreLastResult(1);
  UIListenerStop();
}
void _MemCardOpFailedNoCard() {
  MemCardStoreLastResult(4);
  UIListenerStop();
}
// Does not store a result, so the job's code recorded with the popup stays readable. During boot
// the listener is left running, as only the card result is set.
void _MemCardOpShutdown() {
  // The boot group takes -999 as the end of its card dialogue.
  if (flowManager.IsGroupStarted(FG_BOOT)) MemoryCardSetResult(-999);
  else UIListenerStop();
}
