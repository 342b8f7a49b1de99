// The missing-controller check: while controllers are locked to players, a
// player's controller that goes away pauses what runs until it is back.
#include <cstdio>

#include "game/audio/music.h"
#include "game/flow/gsflow.h"
#include "game/flow/racegroup.h"
#include "game/race/inputmgr_local.h"
#include "game/race/inputpad.h"
#include "game/race/racemanager.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "ui/host/vui.h"
#include "ui/screens/msginrace.h"
#include "ui/runtime/ivox.h"

namespace {
u8 _ControllerCheck_bPausedMusic = 0;
// Set while a kPauseReplayOnce pause is in force; the next flag is meaningful only while this one
// is set.
u8 _ControllerCheck_bPausedInReplay = 0;
u8 _ControllerCheck_bWasReplayPaused = 0;

constexpr int kInterfacePause = 12;
constexpr int kRacePause = 46;

// The two replay kinds differ in memory: kPauseReplay pauses without recording anything, while
// kPauseReplayOnce notes whether the replay was already paused.
enum class WhenMissing { kNothing, kPauseRace, kPauseMenu, kPauseReplay, kPauseReplayOnce };
enum class WhenBack { kNothing, kResumeRace, kUnpauseReplay, kUnpauseReplayOnce };

struct StageRule {
  WhenMissing missing;
  WhenBack back;
};
// By race-stage code 0..22; codes outside do nothing.
constexpr StageRule kRules[23] = {
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 0
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 1
    {WhenMissing::kPauseMenu, WhenBack::kResumeRace},           // 2
    {WhenMissing::kPauseMenu, WhenBack::kNothing},              // 3
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 4
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 5
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 6
    {WhenMissing::kPauseMenu, WhenBack::kResumeRace},           // 7
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 8
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 9
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 10
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 11
    {WhenMissing::kPauseReplay, WhenBack::kUnpauseReplay},      // 12
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 13
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 14
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 15
    {WhenMissing::kPauseReplayOnce, WhenBack::kUnpauseReplayOnce},  // 16
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 17
    {WhenMissing::kNothing, WhenBack::kNothing},                // 18
    {WhenMissing::kPauseMenu, WhenBack::kNothing},              // 19
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 20
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 21
    {WhenMissing::kPauseRace, WhenBack::kResumeRace},           // 22
};
// The range test comes before the table lookup, so a negative or too large stage code yields a
// rule that does nothing.
StageRule RuleOf(s32 code) { return code >= 0 && code <= 22 ? kRules[code] : StageRule{WhenMissing::kNothing, WhenBack::kNothing}; }

// Gives the menu to the channel whose controller is missing, then queues the pause stage in both
// the race and interface groups.
void OpenPauseMenu(s32 channel) {
  VuiSetExclusiveChannel(channel);
  RaceManagerPause(1, 1);
  FGRaceQueueTransition(kRacePause);
  flowManager.QueueTransition(FG_INTERFACE, kInterfacePause);
  if (VuiIsStarted()) IvoxCallFunction("DoMoveForward", nullptr, "_global.MasterFlow", 1, "pause");
}

void PauseMissing(s32 channel) {
  switch (RuleOf(RSGetRaceStage()).missing) {
    case WhenMissing::kNothing: break;
    case WhenMissing::kPauseRace: RaceManagerPause(1, 1); break;
    case WhenMissing::kPauseMenu: OpenPauseMenu(channel); break;
    case WhenMissing::kPauseReplay: HlrPauseReplay(1, 1); break;
    case WhenMissing::kPauseReplayOnce:
      // The check can run many times while the controller is away. Without this test, a second
      // pass would record its own pause as the earlier state, and the replay would stay paused
      // afterwards.
      if (!_ControllerCheck_bPausedInReplay) {
        _ControllerCheck_bPausedInReplay = 1;
        // Has to be read before the pause below changes it.
        _ControllerCheck_bWasReplayPaused = HlrIsReplayPaused();
        HlrPauseReplay(1, 1);
      }
      break;
  }
}

// Uses the rule of the stage running now, which need not be the one in which the pause began.
void ResumeBack() {
  switch (RuleOf(RSGetRaceStage()).back) {
    case WhenBack::kNothing: break;
    case WhenBack::kResumeRace: RaceManagerResume(1, 1); break;
    case WhenBack::kUnpauseReplay: HlrPauseReplay(0, 1); break;
    case WhenBack::kUnpauseReplayOnce:
      // Only a pause made by this check is lifted; a replay that was already paused stays so. Both
      // flags are cleared either way, ready for the next loss.
      if (_ControllerCheck_bPausedInReplay && !_ControllerCheck_bWasReplayPaused) HlrPauseReplay(0, 1);
      _ControllerCheck_bPausedInReplay = 0;
      _ControllerCheck_bWasReplayPaused = 0;
      break;
  }
}
}  // namespace

// Only forgets the recorded state; it does not resume music or a replay.
void ControllerCheckReset() {
  _ControllerCheck_bPausedMusic = 0;
  _ControllerCheck_bPausedInReplay = 0;
  _ControllerCheck_bWasReplayPaused = 0;
}

// Returns 1 while a locked controller is missing and puts its channel in port; otherwise returns 0
// with port at -1. Port may be null. Pausing and resuming both happen in here, so it has to be
// called repeatedly to notice the controller's return.
u8 ControllerCheck_Missing(s32* port) {
  if (port) *port = -1;
  const int ui = flowManager.GetActiveStage(FG_INTERFACE);
  const bool autographLocked = ui == 5 && _bAutographControllersLocked;
  // Leaves before any resume, so a pause remembered from an earlier check stays remembered until
  // the check applies again.
  if (!_bInputMgrLocked || ui == 15 || (ui == 5 && !_bAutographControllersLocked)) return 0;
  // Runs on each check that gets this far, whether or not a controller is missing.
  RumbleStopAll();
  s32 missing = -1;
  // Stops at the lowest missing channel. With 1 and 3 both gone, 1 is reported, and 3 only once 1
  // is back.
  for (s32 c = 0; c < kInputMgrChannels && missing < 0; ++c)
    if (InputMgrIsDevLocked(c) && !InputMgrSupportedPad(u8(c))) missing = c;

  if (missing >= 0) {
    if (port) *port = missing;
    if (ui == 10) {
      // Here the loss is reported without pausing the race; both returns in this branch also leave
      // the music playing.
      if (flowManager.IsGroupStarted(FG_PROLOGUE)) return 1;
      RaceManagerPause(1, 1);
      return 1;
    }
    if (ui == 13) {
      RaceManagerPause(1, 1);
    } else if (!autographLocked && !RaceManagerIsPaused()) {
      PauseMissing(missing);
    }
    // The flag is set only if music was playing, so music that was already silent is not started
    // later. Further checks find it paused and leave the flag set.
    if (MusicIsPlaying()) {
      MusicPause();
      _ControllerCheck_bPausedMusic = 1;
    }
    return 1;
  }

  if (ui == 10 || ui == 13) {
    RaceManagerResume(1, 1);
  } else if (autographLocked) {
    return 0;
  } else {
    // Reached on every check with nothing missing, not just after a loss, which is why the replay
    // rule relies on its flag.
    ResumeBack();
  }
  if (_ControllerCheck_bPausedMusic) {
    MusicResume();
    _ControllerCheck_bPausedMusic = 0;
  }
  return 0;
}

// Text too long for the buffer is cut to size - 1 characters and still terminated. Pass the port
// reported with a missing controller: -1 would become 4294967295 in the cast.
void ControllerCheck_GetText(s32 port, char* buffer, u32 size) {
  if (!buffer || size == 0) return;
  char name[32] = "";
  LLUtilFormatControllerString(u32(port), name);
  std::snprintf(buffer, size, "The %s in %s has been disconnected. Please reconnect to continue.", "Controller", name);
}
