// The race group's frame work, stage by stage, through a test double that
// stands in for the race subsystems: each stage runs its steps in the order
// the race loop needs (draw first, then the controllers, the race, cameras,
// sound and environment, and close the frame last), and the asking steps
// leave out what they should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "support/hud_hints.h"
#include "game/audio/nsound.h"
#include "Source/Common/absent/absent.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/racegroup.h"
#include "game/race/input.h"
#include "game/race/racestate.h"
#include "game/camera/camneeds.h"
#include "game/render/motblur.h"
#include "game/render/cameraflash.h"
#include "game/render/celebration.h"
#include "game/render/flametrail.h"
#include "game/world/ptrack.h"
#include "game/render/victorylane.h"
#include "ui/host/vui.h"

namespace {

// What the asking steps answer; the steps seen.
struct AnswersT {
  s32 notLoadingUi = 1, started = 1, notLightning = 1, notLoading = 1, flashes = 1, replayCameras = 1;
};
AnswersT g_answers;
std::string g_seen;

s32 Double(FGRaceStepE step) {
  if (!g_seen.empty()) g_seen += ", ";
  g_seen += FGRaceStepName(step);
  switch (step) {
    case FGR_ASK_NOT_LOADING_UI: return g_answers.notLoadingUi;
    case FGR_ASK_STARTED: return g_answers.started;
    case FGR_ASK_NOT_LIGHTNING: return g_answers.notLightning;
    case FGR_ASK_NOT_LOADING:
    case FGR_ASK_NOT_LOADING_SOUND: return g_answers.notLoading;
    case FGR_ASK_FLASHES: return g_answers.flashes;
    case FGR_ASK_REPLAY_CAMERAS: return g_answers.replayCameras;
    default: return 1;
  }
}

std::string RunFrame(int stage, const AnswersT& answers) {
  g_answers = answers;
  g_seen.clear();
  FGRaceSetStepDouble(Double);
  FGRaceRunStage(stage);
  FGRaceSetStepDouble(nullptr);
  return g_seen;
}

AnswersT With(s32 AnswersT::*field, s32 value) {
  AnswersT a;
  a.*field = value;
  return a;
}

TEST(RaceGroupFrame, EveryStageRunsItsStepsInOrder) {
  const std::string race = "render, input, race, pre-green, cameras, sound, flashes?, flashes, environment, render end, test words";
  const std::string caution = "render, input, race, cameras, sound, flashes, render end, test words";
  const std::string menu = "render, input, render end, test words";
  struct Case {
    int stage;
    AnswersT answers;
    std::string steps;
  } cases[] = {
      {FS_RACE_RACEWEEKEND, {},
       "not loading ui?, render, started?, weekend, not lightning?, race, cameras, sound, environment, render end, "
       "input, test words"},
      // Still loading in the interface group: nothing at all.
      {FS_RACE_RACEWEEKEND, With(&AnswersT::notLoadingUi, 0), "not loading ui?"},
      // The weekend was left while drawing: the frame stops there.
      {FS_RACE_RACEWEEKEND, With(&AnswersT::started, 0), "not loading ui?, render, started?"},
      // A lightning challenge's weekend neither races nor moves the cameras.
      {FS_RACE_RACEWEEKEND, With(&AnswersT::notLightning, 0),
       "not loading ui?, render, started?, weekend, not lightning?, sound, environment, render end, input, test words"},
      {FS_RACE_REPLAY, {},
       "time, render, replay highlights, input, replay cameras?, cameras, environment, render end, test words"},
      {FS_RACE_REPLAY, With(&AnswersT::replayCameras, 0),
       "time, render, replay highlights, input, replay cameras?, environment, render end, test words"},
      {FS_RACE_QC_WRECKREPLAY, {},
       "time, render, replay wreck, input, replay cameras?, cameras, environment, render end"},
      {FS_RACE_POSTRACEMENU, {}, menu},
      {FS_RACE_BLACKFLAG_MENU, {}, menu},
      {FS_RACE_MARKETING, {}, "time, render, render end, replay marketing, input, cameras, environment"},
      {FS_RACE_RACEINTRO, {},
       "not loading, else sound?, render, input, race, intro, cameras, sound, flashes, render end, test words"},
      // While the loading screen is up the intro only keeps the sound going.
      {FS_RACE_RACEINTRO, With(&AnswersT::notLoading, 0), "not loading, else sound?, sound while loading"},
      {FS_RACE_RACEPREGREEN, {},
       "not loading?, render, input, race, pre-green, cameras, sound, environment, flashes, to race, render end, "
       "test words"},
      {FS_RACE_RACEPREGREEN, With(&AnswersT::notLoading, 0), "not loading?"},
      {FS_RACE_RACE, {}, race},
      // Crowd flashes only in races, qualifying and lightning challenges.
      {FS_RACE_RACE, With(&AnswersT::flashes, 0),
       "render, input, race, pre-green, cameras, sound, flashes?, environment, render end, test words"},
      {FS_RACE_ALLSTAR_RESTART, {}, race},
      {FS_RACE_QC_PITTING, {}, race},
      {FS_RACE_QC_OUT_OF_FUEL, {}, race},
      {FS_RACE_QC_RESTART, {}, race},
      {FS_RACE_QC_FINISH, {}, race},
      {FS_RACE_POSTRACE, {}, race},
      {FS_RACE_ALLSTAR_PACE_BREAK, {}, caution},
      {FS_RACE_QC_COOLDOWN, {}, caution},
      {FS_RACE_QC_PACECAR, {}, caution},
      {FS_RACE_QC_POSTPIT_PACE, {}, caution},
      {FS_RACE_BLACKFLAG_COOLDOWN, {}, caution},
      {FS_RACE_CELEBRATION, {},
       "render, celebration, input, race, cameras, sound, flashes, environment, render end, test words"},
      {FS_RACE_VICTORYLANE_POSTRACEMENU, {},
       "victory-lane render, input, cameras, victory-lane render end, test words"},
      // The pause: no race, but game time, drawing and input go on.
      {FS_RACE_PAUSE, {}, "render, input, time, render end, test words"},
      {FS_RACE_TRANSITIONTOPREGREEN, {}, "test words"},
      {FS_RACE_VICTORYLANE, {}, "test words"},
      // Stages whose work is their own stage change run no steps.
      {FS_RACE_TRANSITIONTORACE, {}, ""},
      {FS_RACE_RESUME, {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RunFrame(c.stage, c.answers), c.steps) << "stage " << c.stage;
}

}  // namespace

// ---- stage entry ----------------------------------------------------------------
// The race group's work on a stage change, seen through the calls it makes to
// the absent HUD, drawing, replay and sound tables and the surface rumble
// switch: each entered stage sets the HUD and rumble as the race needs there.
// The particle reset is built: it shows as "particles reset" when it clears
// the flame trail's count of burning patches; so is motion blur ("blur on",
// "blur off").
namespace {
const char* const kEntryCalls[] = {
    "QCTransition",
    "AllStarTransition",          "NSndFXStartThemeMusic",
    "NSndFXStopThemeMusic"};

// The HUD is built: what a stage change asked of it, read from its state and
// hints. Pass 0 starts with the HUD off, pass 1 with it on, so a switch shows
// as the state both passes end in; the viewport switches and letterboxes are
// the hints of the pass whose HUD switch changed nothing.
struct HudSeen {
  u8 enabledAfter[2] = {};
  std::vector<std::string> hints[2];
  std::string Text() const {
    std::string out;
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : ", ") + s; };
    const bool set = enabledAfter[0] == enabledAfter[1];
    if (set) add(std::string("GaugesMgr_SetEnable ") + (enabledAfter[0] ? "1" : "0"));
    const std::vector<std::string>& h = hints[set && enabledAfter[0] ? 1 : 0];
    for (const std::string& l : h) {
      if (l.rfind("SwitchViewport ", 0) == 0) add("GaugesMgr_SwitchViewport " + l.substr(15));
      if (l.rfind("Letterbox ", 0) == 0 && l.size() > 2 && l.compare(l.size() - 2, 2, " 1") == 0)
        add("GaugesMgr_ShowLetterBox " + l.substr(10));
    }
    return out;
  }
};

void IgnoreMisuse(const char*, const char*, const char*) {}
std::vector<std::pair<u64, std::string>> g_entryAudio;

// The calls of one stage change, what it does to the interface's input
// ("inputs reset": the auto-repeat table; "channel freed": the pause menu's
// exclusive channel), then what it does to the surface rumble: "rumble off"
// (suspended), "rumble on" or "rumble kept".
std::string Entry(int from, int to) {
  u8 rumbleAfter[2] = {};
  std::string seen, input;
  HudSeen hud;
  for (int pass = 0; pass < 2; ++pass) {
    RumbleSuspendSurfaceRumble(u8(pass));
    GaugesMgr_Reset();
    if (pass) GaugesMgr_SetEnable(1);
    // A race (not a demo, which would force the half rate and the rumble).
    RSStartRaceType(RS_RACETYPE_RACE);
    AbsentClearJournal();
    g_entryAudio.clear();
    NSndSetTrace([](const char* call, const char*) { g_entryAudio.push_back({AbsentGetJournalTotal(), call}); });
    // A held Up on channel 0 (its first press passed) and a pause menu owned
    // by channel 3.
    VuiSetExclusiveChannel(-1);
    VuiResetAllTimedInputs();
    VuiAllowInput(0, 2, 1.0f);
    VuiSetExclusiveChannel(3);
    // The crowd flashes allowed up to two at once, so a reset shows.
    static ptrack_t crowdTrack = [] {
      ptrack_t t;
      t.crowd.resize(1);
      return t;
    }();
    static u32 clock = 0;
    ptrack_t* const track = PTrack_pHdr;
    PTrack_pHdr = &crowdTrack;
    CameraFlashReset();
    CameraFlashStep(clock += 1000, 1);
    _FlameTrail_iNumEmitters = 1;
    // Motion blur is built: a switch shows as its one-frame pause.
    LLMotBlurPause(-7);
    CelebrationEnable(1);
    const u32 choices = VictoryLaneGetState()->uChoices;
    FGRaceC race;
    HudHintsClear();
    EXPECT_EQ(race.GSTransition(from, to), 1);
    hud.enabledAfter[pass] = GaugesMgr_IsEnabled();
    hud.hints[pass] = HudHintLines();
    const bool celebrationOff = CelebrationEnabled() == 0;
    const bool laneChosen = VictoryLaneGetState()->uChoices != choices;
    CelebrationEnable(0);
    const bool particlesReset = _FlameTrail_iNumEmitters == 0;
    _FlameTrail_iNumEmitters = 0;
    const bool flashesReset = CameraFlashGetFrequency() == 1;
    const bool blurSet = LLMotBlurGetPauseFrames() != -7;
    const bool blurOn = LLMotBlurIsEnabled() != 0;
    LLMotBlurSetEnable(0);
    PTrack_pHdr = track;
    NSndSetTrace(nullptr);
    rumbleAfter[pass] = RumbleIsEnabled();
    const bool freed = VuiGetExclusiveChannel() == 6;
    VuiSetExclusiveChannel(-1);
    const bool reset = VuiAllowInput(0, 2, 1.0f);  // passes only as a first press again
    VuiResetAllTimedInputs();
    if (pass) continue;
    if (blurSet) input += blurOn ? "; blur on" : "; blur off";
    if (particlesReset) input += "; particles reset";
    if (flashesReset) input += "; flashes reset";
    if (reset) input += "; inputs reset";
    if (freed) input += "; channel freed";
    if (celebrationOff) input += "; celebration off";
    if (laneChosen) input += "; victory lane chosen";
    static AbsentJournalEntryT journal[512];
    const u32 n = AbsentGetJournal(journal, 512);
    // Race audio's calls come from its own trace, placed by the journal's length then.
    auto add = [&](const char* name, const char* arg) {
      for (const char* call : kEntryCalls)
        if (std::strcmp(name, call) == 0) {
          if (!seen.empty()) seen += ", ";
          seen += call;
          if (arg[0]) seen += std::string(" ") + arg;
        }
    };
    size_t a = 0;
    for (u32 i = 0; i < n; ++i) {
      for (; a < g_entryAudio.size() && g_entryAudio[a].first < journal[i].uSerial; ++a)
        add(g_entryAudio[a].second.c_str(), "");
      add(journal[i].pCall, journal[i].aArg);
    }
    for (; a < g_entryAudio.size(); ++a) add(g_entryAudio[a].second.c_str(), "");
  }
  const std::string hudCalls = hud.Text();
  if (!hudCalls.empty()) seen = hudCalls + (seen.empty() ? "" : ", " + seen);
  GaugesMgr_Reset();
  seen += input;
  if (rumbleAfter[0] != rumbleAfter[1]) return seen + "; rumble kept";
  return seen + (rumbleAfter[0] ? "; rumble on" : "; rumble off");
}
}  // namespace

TEST(RaceGroupEntry, EachStageSetsTheHudRumbleAndHooksItNeeds) {
  AbsentResetAll();
  const AbsentFailFuncT previous = AbsentSetFailFunc(IgnoreMisuse);
  // The local players are whatever the game info holds (earlier tests may
  // have left two); the letterbox shows for each, and the post-race HUD
  // stays off after a caution finish with more than one.
  const s32 players = std::clamp(GameGetNumPlayersLocal(), 0, 4);
  std::string letterbox;
  for (s32 i = 0; i < players; ++i) letterbox += ", GaugesMgr_ShowLetterBox " + std::to_string(i) + " 1";
  struct Case {
    int from, to;
    std::string calls;
  } cases[] = {
      // The pause: a still, half-rate frame with no HUD; leaving it frees the
      // pause menu's channel whichever way.
      {FS_RACE_RACE, FS_RACE_PAUSE,
       "GaugesMgr_SetEnable 0; blur off; inputs reset; rumble off"},
      {FS_RACE_PAUSE, FS_RACE_RESUME,
       "GaugesMgr_SetEnable 1; channel freed; rumble off"},
      {FS_RACE_PAUSE, FS_RACE_QUIT,
       "GaugesMgr_SetEnable 0; inputs reset; channel freed; rumble off"},
      {FS_RACE_PAUSE, FS_RACE_RESTART,
       "GaugesMgr_SetEnable 1; channel freed; rumble off"},
      // The cinematic quick-caution stages hide the HUD and show the wide
      // view; the caution's own entry work clears the effects of the pit
      // phase, the post-pit pace and the restart.
      {FS_RACE_RESUME, FS_RACE_QC_COOLDOWN, "GaugesMgr_SetEnable 1; rumble kept"},
      {FS_RACE_QC_COOLDOWN, FS_RACE_QC_PACECAR,
       "GaugesMgr_SetEnable 0, GaugesMgr_SwitchViewport 0" + letterbox + "; rumble off"},
      {FS_RACE_QC_PACECAR, FS_RACE_QC_WRECKREPLAY,
       "GaugesMgr_SetEnable 0, GaugesMgr_SwitchViewport 0" + letterbox + "; rumble off"},
      {FS_RACE_QC_WRECKREPLAY, FS_RACE_QC_PITTING,
       "GaugesMgr_SetEnable 1, GaugesMgr_SwitchViewport 1; particles reset; rumble on"},
      // Back from the pause the pit view stays as it was.
      {FS_RACE_RESUME, FS_RACE_QC_PITTING, "GaugesMgr_SetEnable 1; rumble on"},
      {FS_RACE_QC_PITTING, FS_RACE_QC_POSTPIT_PACE,
       "GaugesMgr_SetEnable 0, GaugesMgr_SwitchViewport 0" + letterbox + "; particles reset; rumble off"},
      {FS_RACE_QC_PITTING, FS_RACE_QC_OUT_OF_FUEL, "GaugesMgr_SetEnable 1; rumble on"},
      // The restart also clears the skid marks (built: no journal line).
      {FS_RACE_QC_OUT_OF_FUEL, FS_RACE_QC_RESTART,
       "GaugesMgr_SetEnable 1, GaugesMgr_SwitchViewport 1; particles reset; rumble on"},
      {FS_RACE_QC_PITTING, FS_RACE_QC_FINISH, "GaugesMgr_SetEnable 0; rumble on"},
      {FS_RACE_QC_FINISH, FS_RACE_POSTRACE,
       (players > 1 ? "" : "GaugesMgr_SetEnable 1") + std::string("; celebration off; rumble off")},
      {FS_RACE_QC_COOLDOWN, FS_RACE_BLACKFLAG_COOLDOWN, "GaugesMgr_SetEnable 1; rumble on"},
      // The all-star break goes to the format's hook (built: no journal line);
      // its restart resets the crowd flashes and races at full rate.
      {FS_RACE_POSTRACE, FS_RACE_ALLSTAR_ADVANCESEGMENT, "GaugesMgr_SetEnable 1; rumble off"},
      {FS_RACE_ALLSTAR_ADVANCESEGMENT, FS_RACE_ALLSTAR_PACE_BREAK,
       "GaugesMgr_SetEnable 0; inputs reset; rumble off"},
      {FS_RACE_ALLSTAR_PACE_BREAK, FS_RACE_ALLSTAR_RESTART,
       "GaugesMgr_SetEnable 1; flashes reset; rumble on"},
      // The end of the race: celebration, replay with the winner's theme, the
      // move into the victory lane, marketing.
      {FS_RACE_POSTRACE, FS_RACE_CELEBRATION, "GaugesMgr_SetEnable 0; particles reset; rumble on"},
      {FS_RACE_CELEBRATION, FS_RACE_REPLAY,
       "GaugesMgr_SetEnable 0, NSndFXStartThemeMusic; inputs reset; victory lane chosen; rumble off"},
      {FS_RACE_REPLAY, FS_RACE_TRANSITIONTOVICTORYLANE, "GaugesMgr_SetEnable 1, NSndFXStopThemeMusic; rumble off"},
      {FS_RACE_POSTRACE, FS_RACE_MARKETING, "GaugesMgr_SetEnable 0; inputs reset; rumble off"},
      {FS_RACE_RACE, FS_RACE_POSTRACEMENU,
       "GaugesMgr_SetEnable 0; inputs reset; rumble off"},
      // The countdown: flashes reset, full rate, HUD on, rumble on.
      {FS_RACE_TRANSITIONTORACE, FS_RACE_TRANSITIONTOPREGREEN, "; rumble off"},
      {FS_RACE_TRANSITIONTOPREGREEN, FS_RACE_RACEPREGREEN,
       "GaugesMgr_SetEnable 1" + letterbox + "; flashes reset; rumble on"},
      // Back from the pause the letterbox is not shown again.
      {FS_RACE_RESUME, FS_RACE_RACEPREGREEN,
       "GaugesMgr_SetEnable 1; flashes reset; rumble on"},
  };
  for (const Case& c : cases) EXPECT_EQ(Entry(c.from, c.to), c.calls) << c.from << " -> " << c.to;
  AbsentSetFailFunc(previous);
  AbsentResetAll();
}
