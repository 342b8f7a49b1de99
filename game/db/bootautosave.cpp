// Boot and autosave groups.
//
// [SECTION] shared           popups with follow-up stages, job results
// [SECTION] boot group       start-up card check and the progressive question
// [SECTION] autosave group   examine the card and save
#include "game/db/bootautosave.h"
#include "game/db/bootautosave_local.h"

#include <cstdio>

#include "Source/Common/glib/glib.h"
#include "game/db/mcpopups.h"
#include "game/db/memcardgroup.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsmain.h"
#include "platform/os.h"
#include "platform/vi.h"
#include "ui/host/uilistener.h"
#include "ui/host/vuiframe.h"
#include "game/race/inputpad.h"

// ---------------------------------------------------------------------------
// [SECTION] shared
// ---------------------------------------------------------------------------
namespace {

// Runs two polled state machines that share one pattern: a step queues a job for the memory-card
// group together with its own next stage, and that stage polls until the job's result arrives.
// Trouble is turned into a popup whose answers are stored as follow-up stages, and the group's
// wait stage later moves to the one chosen. The boot machine asks about progressive mode, examines
// the card and ends by switching autosave on or off. The autosave machine examines the card again
// and then writes a new save or overwrites the known one. Both must be called repeatedly, since a
// step never blocks.
struct ChoicesT {
  int group;
  int waitStage;
  int stages[3];
};

ChoicesT g_boot = {FG_BOOT, FS_BOOT_WAITFORINPUT, {-1, -1, -1}};
ChoicesT g_autosave = {FG_AUTOSAVE, FS_AUTOSAVE_WAITFORINPUT, {-1, -1, -1}};

void GoTo(const ChoicesT& c, int stage) { flowManager.QueueTransition(c.group, stage); }
void CardJob(int stage) { flowManager.QueueTransition(FG_MEMORY_CARD, stage); }

// Shows a message and parks the group in its wait stage. The stages follow the order of the
// answers, so a popup queued with NEXT, BEGIN, FORMATSTART formats on the third answer. All three
// entries are rewritten, which keeps a stage of an earlier popup from being picked up; -1 marks an
// answer that leads nowhere.
void QueuePopup(ChoicesT& c, int id, int first, int second = -1, int third = -1) {
  UIListenerQueueMessageById(id, 1);
  c.stages[0] = first;
  c.stages[1] = second;
  c.stages[2] = third;
  GoTo(c, c.waitStage);
}

// True while a memory-card job still runs.
bool Delay() {
  int stage = flowManager.GetActiveStage(FG_MEMORY_CARD);
  return stage != FS_MEMCARD_IDLE && stage != FS_MEMCARD_WAIT;
}

// The result is asked for only once the card group rests. On false the callers return without
// reading r and stay in their stage, so the next call polls again.
bool AwaitJob(int* r) { return !Delay() && MemoryCardReturnValueAvailable(r); }

// The answer's stage, or -1 while none has come. An answer without a stage
// leaves the popup waiting.
int TakeAnswer(const ChoicesT& c) {
  UIListenerReplyE reply = UILISTENER_REPLY_NONE;
  if (!UIListenerGetUserInput(&reply)) return -1;
  // The reply is used directly as an index into three stages, so values outside 0..2 have to stop
  // here.
  if (reply < 0 || reply > 2) return -1;
  return c.stages[reply];
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] boot group
// ---------------------------------------------------------------------------
u8 _FGBoot_bFirstBoot = 1;

namespace {

// BootNext decides from this pair: found and valid leads to the autosave question, found alone
// disables autosave, and not found shows popup 23.
u8 _FGBoot_bCardFound = 0;
u8 _FGBoot_bCardValid = 0;
// Set once the check job has answered, so that BootUnmount releases the card once and does nothing
// when called again.
u8 _FGBoot_bMounted = 0;

void BootUnmount() {
  if (_FGBoot_bMounted) {
    MemCUnMount(MEMC_PORT_1);
    _FGBoot_bMounted = 0;
  }
}

void ClearDeviceChanges() {
  int ins = 0, rem = 0;
  MemCGetDeviceChanges(&ins, &rem);
}

// Button bit 0x02 of the first button byte asks for the question.
bool ProgressiveButtonHeld() {
  for (u32 ch = 0; ch < kInputNumChannels; ++ch) {
    if (!InputMgrSupportedPad(u8(ch))) continue;
    const u8* data = PerGetLatestData(ch);
    if (data && (data[0] & 0x02)) return true;
  }
  return false;
}

// Without the video status there is no question. A held button asks on every pass through BEGIN,
// while the stored mode asks only until bFirstBoot is cleared.
bool ProgressiveCheck() {
  if (!VIGetDTVStatus()) return false;
  if (ProgressiveButtonHeld()) return true;
  return OSGetProgressiveMode() == 1 && _FGBoot_bFirstBoot;
}

// Common end for job results a step does not handle itself. Most codes offer to go on or to retry;
// -999 turns autosave off without a popup.
void BootErrors(int r) {
  if (r == -10) {
    QueuePopup(g_boot, 30, FS_BOOT_NEXT, FS_BOOT_BEGIN);
  } else if (r == -999) {
    GoTo(g_boot, FS_BOOT_DISABLEAUTOSAVE);
  } else if (r == -2) {
    // Unmounts directly instead of through BootUnmount, because the error can arrive before the
    // mounted flag is set. Clearing the flag then prevents a second unmount in BootNext or
    // BootBegin.
    MemCUnMount(MEMC_PORT_1);
    _FGBoot_bMounted = 0;
    ClearDeviceChanges();
    QueuePopup(g_boot, 35, FS_BOOT_NEXT, FS_BOOT_BEGIN);
  } else {
    QueuePopup(g_boot, 34, FS_BOOT_NEXT, FS_BOOT_BEGIN);
  }
}

// Entry point of each attempt, including retries from popups. The progressive question comes
// before any card work and leads back here after its confirmation.
void BootBegin() {
  if (ProgressiveCheck()) {
    UIListenerQueueMessage("", "Would you like to display in Progressive Mode?", "|^Yes|No", 1, 0);
    // Stays at 1 while the question is open; BootProgressive sets it back to 0 after the answer.
    MemCard_SetWaitingForPendingMessagesEnqueued(1);
    GoTo(g_boot, FS_BOOT_PROGRESSIVE);
    return;
  }
  // Results of the previous attempt must go, or a retry with the card taken out would still count
  // as found in BootNext.
  _FGBoot_bCardFound = 0;
  _FGBoot_bCardValid = 0;
  BootUnmount();
  MemoryCardSetPort(MEMC_PORT_1);
  CardJob(FS_MEMCARD_PROBE_POLL_SYNC);
  GoTo(g_boot, FS_BOOT_PROBE);
}

void BootProgressive() {
  UIListenerReplyE reply = UILISTENER_REPLY_NONE;
  if (!UIListenerGetUserInput(&reply)) return;
  if (reply == UILISTENER_REPLY_1ST) {
    OSSetProgressiveMode(1);
    GlibToggleProgressive(1);
    UIListenerQueueMessage("", "Screen display has been set to Progressive Mode.", "|^Ok", 1, 0);
  } else if (reply == UILISTENER_REPLY_2ND) {
    OSSetProgressiveMode(0);
    GlibToggleProgressive(0);
    UIListenerQueueMessage("", "Screen display has been set to interlaced mode.", "|^Ok", 1, 0);
  }
  // The confirmation was queued by text rather than through QueuePopup, so its answer stages are
  // filled in by hand: Ok returns to BEGIN.
  g_boot.stages[0] = FS_BOOT_BEGIN;
  g_boot.stages[1] = -1;
  g_boot.stages[2] = -1;
  // Without this a stored progressive mode would raise the same question again as soon as BEGIN
  // runs.
  _FGBoot_bFirstBoot = 0;
  MemCard_SetWaitingForPendingMessagesEnqueued(0);
  GoTo(g_boot, FS_BOOT_WAITFORINPUT);
}

void BootProbe() {
  int r;
  if (!AwaitJob(&r)) return;
  // Both card flags are still 0 here, so BootNext reports the absence with popup 23.
  if (r == -2) return GoTo(g_boot, FS_BOOT_NEXT);
  if (r < 0) return BootErrors(r);
  switch (MemCardGetGenericType(static_cast<MemCTypeE>(r))) {
    case -2:
      QueuePopup(g_boot, 28, FS_BOOT_NEXT, FS_BOOT_BEGIN);
      // Counting this device as found lets the first answer pass through BootNext to
      // DISABLEAUTOSAVE without popup 23 on top.
      _FGBoot_bCardFound = 1;
      _FGBoot_bCardValid = 0;
      break;
    case -3: QueuePopup(g_boot, 29, FS_BOOT_NEXT, FS_BOOT_REBOOT); break;
    case 1:
      CardJob(FS_MEMCARD_MOUNT_POLL_SYNC);
      GoTo(g_boot, FS_BOOT_MOUNT);
      break;
    default: GoTo(g_boot, FS_BOOT_NEXT); break;
  }
}

// Results 0 and 1 go on to the check, 2 and 3 offer formatting as the third answer, and 4 offers
// no formatting. The card counts as found from here on but becomes valid only after the space test
// or a format.
void BootMount() {
  int r;
  if (!AwaitJob(&r)) return;
  _FGBoot_bCardFound = 1;
  _FGBoot_bCardValid = 0;
  if (r == 0 || r == 1) {
    // Queued without QueuePopup, so the group moves on to the check instead of waiting for an
    // answer.
    UIListenerQueueMessageById(0, 0);
    CardJob(FS_MEMCARD_CHECK_POLL_SYNC);
    GoTo(g_boot, FS_BOOT_CHECK);
  } else if (r == 2) {
    QueuePopup(g_boot, 31, FS_BOOT_NEXT, FS_BOOT_BEGIN, FS_BOOT_FORMATSTART);
  } else if (r == 3) {
    QueuePopup(g_boot, 32, FS_BOOT_NEXT, FS_BOOT_BEGIN, FS_BOOT_FORMATSTART);
  } else if (r == 4) {
    QueuePopup(g_boot, 30, FS_BOOT_NEXT, FS_BOOT_BEGIN);
  } else {
    BootErrors(r);
  }
}

void BootCheck() {
  int r;
  if (!AwaitJob(&r)) return;
  // Set before the result is looked at, because a card that fails the check has to be unmounted
  // too.
  _FGBoot_bMounted = 1;
  if (r == 0) {
    CardJob(FS_MEMCARD_GETFILES_POLL_SYNC);
    GoTo(g_boot, FS_BOOT_GETFILES);
  } else if (r == 2) {
    QueuePopup(g_boot, 31, FS_BOOT_NEXT, FS_BOOT_BEGIN, FS_BOOT_FORMATSTART);
  } else if (r == 4) {
    QueuePopup(g_boot, 30, FS_BOOT_NEXT, FS_BOOT_BEGIN);
  } else {
    BootErrors(r);
  }
}

// Takes the result of the job started by the previous stage, then starts the next one. GETFILES,
// for example, waits for the file list and starts the free-space job, whose result GETFREESPACE
// collects.
void BootStep(int job, int next) {
  int r;
  if (!AwaitJob(&r)) return;
  if (r < 0) return BootErrors(r);
  CardJob(job);
  GoTo(g_boot, next);
}

void BootFreeEntries() {
  // The minimum wait is tested before the result is fetched, so the message on screen is not
  // replaced too early by a popup.
  if (Delay() || !UIListenerMinWaitTimeIsOver()) return;
  int r;
  if (!MemoryCardReturnValueAvailable(&r)) return;
  if (r < 0) return BootErrors(r);
  if (!MemCardEnoughBootSpace(MemoryCardGetFreeEntries(), MemoryCardGetFreeSpace())) {
    QueuePopup(g_boot, 27, FS_BOOT_NEXT, FS_BOOT_BEGIN, FS_BOOT_REBOOT);
    return;
  }
  _FGBoot_bCardValid = 1;
  GoTo(g_boot, FS_BOOT_NEXT);
}

void BootFormat() {
  if (Delay() || !UIListenerMinWaitTimeIsOver()) return;
  int r;
  if (!MemoryCardReturnValueAvailable(&r)) return;
  // Cleared before the error test so that success and failure both leave no callbacks behind.
  MemoryCardSetCallbacks(nullptr, nullptr);
  if (r < 0) return BootErrors(r);
  // A formatted card is accepted without another space test. Formatting is reached from the mount
  // and check popups, where the card was already marked as found, so BootNext goes on to the
  // autosave question.
  _FGBoot_bCardValid = 1;
  GoTo(g_boot, FS_BOOT_NEXT);
}

void BootWaitForInput() {
  int stage = TakeAnswer(g_boot);
  if (stage < 0) return;
  if (stage == FS_BOOT_BEGIN) ClearDeviceChanges();
  GoTo(g_boot, stage);
}

void BootNext() {
  // A running job must finish first, since the next step unmounts the card.
  if (Delay()) return;
  BootUnmount();
  if (_FGBoot_bCardFound && _FGBoot_bCardValid) GoTo(g_boot, FS_BOOT_AUTOSAVE);
  else if (_FGBoot_bCardFound) GoTo(g_boot, FS_BOOT_DISABLEAUTOSAVE);
  else QueuePopup(g_boot, 23, FS_BOOT_DISABLEAUTOSAVE, FS_BOOT_BEGIN);
}

void BootDrawFrame() {
  GlibSetUpRender();
  VuiProcess(33);
  GlibFinishRender();
  GlibSwapBuffers();
}

}  // namespace

// Runs one step for the active stage, then draws a frame and services messages whatever the stage
// was. The stage is read once, so the choice of message pump below follows the step just run, even
// if it queued a transition.
void BootGroupProcess() {
  int stage = flowManager.GetActiveStage(FG_BOOT);
  switch (stage) {
    case FS_BOOT_WAITTOSTART: MemoryCardSetCallbacks(nullptr, nullptr); break;
    case FS_BOOT_BEGIN: BootBegin(); break;
    case FS_BOOT_PROGRESSIVE: BootProgressive(); break;
    case FS_BOOT_PROBE: BootProbe(); break;
    case FS_BOOT_MOUNT: BootMount(); break;
    case FS_BOOT_CHECK: BootCheck(); break;
    case FS_BOOT_GETFILES: BootStep(FS_MEMCARD_FREESPACE_POLL_SYNC, FS_BOOT_GETFREESPACE); break;
    case FS_BOOT_GETFREESPACE: BootStep(FS_MEMCARD_FREEENTRIES_POLL_SYNC, FS_BOOT_GETFREEENTRIES); break;
    case FS_BOOT_GETFREEENTRIES: BootFreeEntries(); break;
    case FS_BOOT_FORMATSTART:
      // The format job is queued while popup 42 is still open. The first answer sends the card
      // group on to FORMAT_START; the second goes back to BEGIN.
      QueuePopup(g_boot, 42, FS_BOOT_FORMATCONFIRMED, FS_BOOT_BEGIN);
      CardJob(FS_MEMCARD_FORMAT_POLL_SYNC);
      break;
    case FS_BOOT_FORMATCONFIRMED:
      CardJob(FS_MEMCARD_FORMAT_START);
      GoTo(g_boot, FS_BOOT_FORMAT);
      break;
    case FS_BOOT_FORMAT: BootFormat(); break;
    case FS_BOOT_WAITFORINPUT: BootWaitForInput(); break;
    case FS_BOOT_NEXT: BootNext(); break;
    case FS_BOOT_REBOOT:
      BootUnmount();
      QuitVeltra(1);
      break;
    case FS_BOOT_AUTOSAVE: QueuePopup(g_boot, 99, FS_BOOT_ENABLEAUTOSAVE, FS_BOOT_DISABLEAUTOSAVE); break;
    case FS_BOOT_ENABLEAUTOSAVE:
      DbUserFileSetAutoSave(1);
      GoTo(g_boot, FS_BOOT_END);
      break;
    case FS_BOOT_DISABLEAUTOSAVE:
      DbUserFileSetAutoSave(0);
      GoTo(g_boot, FS_BOOT_END);
      break;
    case FS_BOOT_END:
      UIListenerStop();
      // The interface is moved on only if it is still in its boot stage; otherwise its current
      // stage is left alone.
      if (flowManager.GetActiveStage(FG_INTERFACE) == FS_INTERFACE_BOOT)
        flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_BRANDINGMOVIE);
      break;
    default: break;
  }
  BootDrawFrame();
  if (stage == FS_BOOT_FORMAT) MemCardProcessMessages();
  else UIListenerProcessQueue();
}

// ---------------------------------------------------------------------------
// [SECTION] autosave group
// ---------------------------------------------------------------------------
namespace {

// The card of the current save went away while it was examined (1) or during
// the save itself (2).
constexpr int kErrSaveCardRemoved = 1;
// AutosaveSave replaces -2 with this code. It shows the same popup 6 as -2, but without the
// unmount and without a retry answer.
constexpr int kErrCardGoneDuringSave = 2;

// Forgets the pending removal and the save slot for every code before choosing the popup. Codes in
// the default branch offer no retry, so their one answer turns autosave off.
void AutosaveErrors(int r) {
  DbUserFileClearRemoval();
  DbUserFileClearSlot();
  switch (r) {
    case -4: QueuePopup(g_autosave, 97, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN); break;
    case -10: QueuePopup(g_autosave, 95, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN); break;
    case kErrSaveCardRemoved: QueuePopup(g_autosave, 66, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN); break;
    case -2:
      MemCUnMount(MEMC_PORT_1);
      QueuePopup(g_autosave, 6, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN);
      break;
    case kErrCardGoneDuringSave: QueuePopup(g_autosave, 6, FS_AUTOSAVE_DISABLED); break;
    default: QueuePopup(g_autosave, 98, FS_AUTOSAVE_DISABLED); break;
  }
}

void ForgetSlot() {
  DbUserFileClearRemoval();
  DbUserFileClearSlot();
}

void AutosaveBegin() {
  MemoryCardSetCallbacks(nullptr, nullptr);
  // The checksum is refreshed before DbUserFileSaved is asked. When autosave is off or the file
  // counts as saved, the group ends without touching the card.
  DbUserFileCalculateCRC(DbUserFileGetFile(), 0);
  if (DbUserFileAutoSaveEnabled() && !DbUserFileSaved()) {
    MemoryCardSetPort(MEMC_PORT_1);
    CardJob(FS_MEMCARD_PROBE_POLL_SYNC);
    GoTo(g_autosave, FS_AUTOSAVE_PROBE);
  } else {
    GoTo(g_autosave, FS_AUTOSAVE_END);
  }
}

void AutosaveProbe() {
  int r;
  if (!AwaitJob(&r)) return;
  if (r == -2) {
    // With a known location and slot, the card of an existing save is missing, which gets popup
    // 66. Otherwise there was no such save and the plain popup 94 is shown.
    if (DbUserFileValidLocation() && DbUserFileValidSlot()) return AutosaveErrors(kErrSaveCardRemoved);
    ForgetSlot();
    return QueuePopup(g_autosave, 94, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN);
  }
  if (r < 0) return AutosaveErrors(r);
  int ins = 0, rem = 0;
  MemCGetDeviceChanges(&ins, &rem);
  if (!DbUserFileValidLocation()) return AutosaveErrors(kErrSaveCardRemoved);
  switch (MemCardGetGenericType(static_cast<MemCTypeE>(r))) {
    case -2: QueuePopup(g_autosave, 93, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN); break;
    case -3: QueuePopup(g_autosave, 92, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN); break;
    case 1:
      UIListenerQueueMessageById(0, 0);
      CardJob(FS_MEMCARD_MOUNT_POLL_SYNC);
      GoTo(g_autosave, FS_AUTOSAVE_MOUNT);
      break;
    default: QueuePopup(g_autosave, 94, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN); break;
  }
}

// Corrupted, encoding and damaged cards, as mount and check report them.
bool AutosaveCardState(int r) {
  // Other results return false with nothing changed, which tells the caller to pass them to
  // AutosaveErrors.
  if (r == 2 || r == 3) {
    ForgetSlot();
    QueuePopup(g_autosave, 96, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN, FS_AUTOSAVE_FORMATSTART);
    return true;
  }
  if (r == 4) {
    ForgetSlot();
    QueuePopup(g_autosave, 95, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN);
    return true;
  }
  return false;
}

void AutosaveMount() {
  int r;
  if (!AwaitJob(&r)) return;
  if (r == 0 || r == 1) {
    CardJob(FS_MEMCARD_CHECK_POLL_SYNC);
    GoTo(g_autosave, FS_AUTOSAVE_CHECK);
  } else if (!AutosaveCardState(r)) {
    AutosaveErrors(r);
  }
}

void AutosaveCheck() {
  int r;
  if (!AwaitJob(&r)) return;
  if (r == 0) {
    CardJob(FS_MEMCARD_GETFILES_POLL_SYNC);
    GoTo(g_autosave, FS_AUTOSAVE_GETFILES);
  } else if (r == 3 || !AutosaveCardState(r)) {
    // A check result of 3 is sent here before AutosaveCardState can see it, so it ends in popup
    // 98; the same number from the mount offers formatting.
    AutosaveErrors(r);
  }
}

void AutosaveStep(int job, int next) {
  int r;
  if (!AwaitJob(&r)) return;
  if (r < 0) return AutosaveErrors(r);
  CardJob(job);
  GoTo(g_autosave, next);
}

// Limits new files only: with 98 saves another is written, with 99 popup 63 appears, and
// overwriting is still possible.
constexpr int kMaxSaves = 99;

// Must run before the save or overwrite job is queued, as it sets the file name, description and
// slot for it.
void DescribeSave(int slot) {
  char name[32] = {};
  char description[] = "VELTRA";
  MemCardGenerateUniqueName(nullptr, slot, name, sizeof(name));
  MemCardCreateSys(description, slot);
  MemoryCardSetFileName(description, name, u8(slot));
  UIListenerQueueMessageById(2, 0);
}

void AutosaveFreeEntries() {
  if (Delay() || !UIListenerMinWaitTimeIsOver()) return;
  int r;
  if (!MemoryCardReturnValueAvailable(&r)) return;
  if (r < 0) return AutosaveErrors(r);
  // A known slot is overwritten without the space and count tests, because its file already takes
  // up its place on the card.
  if (DbUserFileValidSlot()) {
    DescribeSave(DbUserFileGetFile()->fileSlot);
    CardJob(FS_MEMCARD_OVERWRITE_START);
  } else if (!MemCardEnoughSpace(MemoryCardGetFreeEntries(), MemoryCardGetFreeSpace())) {
    return QueuePopup(g_autosave, 97, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN);
  } else if (MemCardGetNumFiles() >= kMaxSaves) {
    return QueuePopup(g_autosave, 63, FS_AUTOSAVE_DISABLED, FS_AUTOSAVE_BEGIN);
  } else {
    DescribeSave(MemCardGetFirstAvailableSlot());
    CardJob(FS_MEMCARD_SAVE_POLL_SYNC);
  }
  // Reached only after a save or overwrite job was queued. The popup branches return earlier, so
  // this transition does not compete with their wait stage.
  GoTo(g_autosave, FS_AUTOSAVE_SAVE);
}

void AutosaveSave() {
  int r;
  if (!AwaitJob(&r)) return;
  if (r >= 0) return GoTo(g_autosave, FS_AUTOSAVE_END);
  AutosaveErrors(r == -2 ? kErrCardGoneDuringSave : r);
}

void AutosaveFormat() {
  if (Delay() || !UIListenerMinWaitTimeIsOver()) return;
  int r;
  if (!MemoryCardReturnValueAvailable(&r)) return;
  MemoryCardSetCallbacks(nullptr, nullptr);
  if (r < 0) return AutosaveErrors(r);
  // Formatting does not save anything by itself, so the group starts over and probes, mounts and
  // checks the card before writing.
  GoTo(g_autosave, FS_AUTOSAVE_BEGIN);
}

}  // namespace

void AutosaveGroupProcess() {
  switch (flowManager.GetActiveStage(FG_AUTOSAVE)) {
    case FS_AUTOSAVE_BEGIN: AutosaveBegin(); break;
    case FS_AUTOSAVE_PROBE: AutosaveProbe(); break;
    case FS_AUTOSAVE_MOUNT: AutosaveMount(); break;
    case FS_AUTOSAVE_CHECK: AutosaveCheck(); break;
    case FS_AUTOSAVE_GETFILES: AutosaveStep(FS_MEMCARD_FREESPACE_POLL_SYNC, FS_AUTOSAVE_GETFREESPACE); break;
    case FS_AUTOSAVE_GETFREESPACE: AutosaveStep(FS_MEMCARD_FREEENTRIES_POLL_SYNC, FS_AUTOSAVE_GETFREEENTRIES); break;
    case FS_AUTOSAVE_GETFREEENTRIES: AutosaveFreeEntries(); break;
    case FS_AUTOSAVE_SAVE: AutosaveSave(); break;
    case FS_AUTOSAVE_FORMATSTART:
      QueuePopup(g_autosave, 42, FS_AUTOSAVE_FORMATCONFIRMED, FS_AUTOSAVE_BEGIN);
      CardJob(FS_MEMCARD_FORMAT_POLL_SYNC);
      break;
    case FS_AUTOSAVE_FORMATCONFIRMED:
      UIListenerQueueMessageById(20, 0);
      CardJob(FS_MEMCARD_FORMAT_START);
      GoTo(g_autosave, FS_AUTOSAVE_FORMAT);
      break;
    case FS_AUTOSAVE_FORMAT: AutosaveFormat(); break;
    case FS_AUTOSAVE_WAITFORINPUT: {
      int stage = TakeAnswer(g_autosave);
      if (stage >= 0) GoTo(g_autosave, stage);
      break;
    }
    case FS_AUTOSAVE_DISABLED:
      // Declining a popup leads here, so one refusal switches autosave off until it is enabled
      // again. Popup 91 has a single answer, which ends the group.
      DbUserFileSetAutoSave(0);
      QueuePopup(g_autosave, 91, FS_AUTOSAVE_END);
      break;
    case FS_AUTOSAVE_END: UIListenerStop(); break;
    default: break;
  }
  UIListenerProcessQueue();
}
