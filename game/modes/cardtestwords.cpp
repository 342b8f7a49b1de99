// The memory-card test words. A job goes through the memory-card screens'
// messages in the screens' order (open the group, scan, mount, list, then
// save or load, close the group), one step a front-end frame, each step
// once the group has finished the one before.
#include "game/modes/cardtestwords.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/db/memcardgroup.h"
#include "game/flow/fggroups.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/testwords.h"
#include "ui/host/fenramessage.h"
#include "ui/host/gmhandler.h"

namespace {
// The memory-card screens' handlers: the group's opener and the save screen.
constexpr u32 kMemCard = 302, kSave = 301;
// The save screen lists at most this many files.
constexpr long kMaxSlot = 98;
// Frames the load waits for the card to be looked at before it gives up.
constexpr int kScanFrames = 600;

enum StepE { STEP_NONE, STEP_START, STEP_MOUNT, STEP_FILES, STEP_SCAN, STEP_REMOUNT, STEP_OPERATION };

struct JobT {
  StepE step = STEP_NONE;
  bool save = false;
  int slot = -1;   // load: the file's card slot
  int index = 0;   // load: the file's place in the list, from 1
  int scans = 0;   // load: frames the scan has waited
};
JobT g_job;


bool Started(int group) { return flowManager.IsGroupStarted(group) != 0; }

// The game rests on the front end (a mode's screen or the menus): no race,
// no simulation, nothing on its way.
bool Resting() {
  return Started(FG_INTERFACE) && flowManager.GetActiveStage(FG_INTERFACE) == FS_INTERFACE_FRONTEND &&
         !Started(FG_RACE) && !Started(FG_SIMULATION) && flowManager.GetNumQueuedTransitions() == 0;
}

// The group's operation is over and its result read (the save screen's poll).
bool Result(int* value) {
  if (!Started(FG_MEMORY_CARD) || flowManager.GetQueuedTransition(FG_MEMORY_CARD) != -1) return false;
  const int stage = flowManager.GetActiveStage(FG_MEMORY_CARD);
  if (stage != FS_MEMCARD_IDLE && stage != FS_MEMCARD_WAIT) return false;
  FenraMessage out;
  GMSend(kSave, 10, {}, &out);
  const bool available = out.GetNumFields() >= 2 && out.GetBoolField(0);
  *value = available ? out.GetIntField(1) : 0;
  out.Clear();
  return available;
}

const char* What() { return g_job.save ? "save" : "load"; }

void Finish() {
  GMSend(kMemCard, 1);
  g_job = JobT{};
}

void Fail(const std::string& why) {
  GSLog("test: card %s: %s; nothing %s", What(), why.c_str(), g_job.save ? "saved" : "loaded");
  Finish();
}

// The place (from 1) of the listed file of the card slot; 0 when none. The
// file rows are asked from 0, as the list shows them.
int IndexOfSlot(int files, int slot) {
  for (int d = 0; d < files; ++d) {
    FenraMessage out;
    GMSend(kSave, 4, {d}, &out);
    const bool match = out.GetNumFields() >= 7 && out.GetIntField(6) == slot + 1;
    out.Clear();
    if (match) return d + 1;
  }
  return 0;
}

void Frame() {
  int r = 0;
  switch (g_job.step) {
    case STEP_NONE: return;
    case STEP_START:
      if (!Resting()) return;
      // Opening the group backs up the running mode's tables.
      GMSend(kMemCard, 0);
      GMSend(kSave, 13, {g_job.save ? 0 : 1});
      GMSend(kSave, 8);
      GMSend(kSave, 2);
      g_job.step = STEP_MOUNT;
      return;
    case STEP_MOUNT:
      if (!Result(&r)) return;
      if (r < 0) return Fail("the card in slot A cannot be used (" + std::to_string(r) + ")");
      GMSend(kSave, 0);
      g_job.step = STEP_FILES;
      return;
    case STEP_FILES: {
      if (!Result(&r)) return;
      if (r < 0) return Fail("the card's files cannot be read (" + std::to_string(r) + ")");
      FenraMessage out;
      GMSend(kSave, 1, {}, &out);
      const int files = out.GetNumFields() >= 2 ? out.GetIntField(0) : 0;
      const int status = out.GetNumFields() >= 2 ? out.GetIntField(1) : 0;
      out.Clear();
      if (g_job.save) {
        if (status != 1) return Fail(status < 0 ? "too many files" : "no room for a new file");
        GMSend(kSave, 3);
        g_job.step = STEP_OPERATION;
        return;
      }
      g_job.index = IndexOfSlot(files, g_job.slot);
      if (g_job.index == 0) return Fail("no file of slot " + std::to_string(g_job.slot));
      g_job.step = STEP_SCAN;
      return;
    }
    case STEP_SCAN: {
      // The card is looked at again (once the polling has probed it) and
      // mounted anew first: the first mount counts as the card put in, which
      // a load would take for a card swapped during use.
      FenraMessage out;
      GMSend(kSave, 9, {}, &out);
      const bool present = out.GetNumFields() > 0 && out.GetBoolField(0);
      out.Clear();
      if (!present) {
        if (++g_job.scans >= kScanFrames) Fail("no card in slot A");
        return;
      }
      GMSend(kSave, 2);
      g_job.step = STEP_REMOUNT;
      return;
    }
    case STEP_REMOUNT:
      if (!Result(&r)) return;
      if (r < 0) return Fail("the card in slot A cannot be used (" + std::to_string(r) + ")");
      GMSend(kSave, 7, {g_job.index});
      g_job.step = STEP_OPERATION;
      return;
    case STEP_OPERATION:
      if (!Result(&r)) return;
      GSLog("test: card %s of slot %d %s (%d)", What(), g_job.save ? MemoryCardGetFileSlot() : g_job.slot,
            r < 0 ? "failed" : "done", r);
      Finish();
      return;
  }
}

bool Busy() { return g_job.step != STEP_NONE; }

bool CheckCard(const std::vector<std::string>& args, std::string* error) {
  char* end = nullptr;
  const long slot = args.size() == 3 ? std::strtol(args[2].c_str(), &end, 10) : -1;
  if (args.size() == 2 && args[1] == "save") return true;
  if (args.size() == 3 && args[1] == "load" && !args[2].empty() && *end == '\0' && slot >= 0 && slot <= kMaxSlot)
    return true;
  *error = "test card takes save, or load SLOT (0-98)";
  return false;
}

void ApplyCard(const std::vector<std::string>& args) {
  g_job = JobT{};
  g_job.step = STEP_START;
  g_job.save = args[1] == "save";
  g_job.slot = g_job.save ? -1 : int(std::strtol(args[2].c_str(), nullptr, 10));
}
}  // namespace

void CardTestWordsRegister() {
  if (!TestWordsFind("card")) TestWordsAdd(TestWordT{"card", CheckCard, ApplyCard});
  TestWordsAddRoom(Busy, Frame);
}

void CardTestWordsReset() { g_job = JobT{}; }
