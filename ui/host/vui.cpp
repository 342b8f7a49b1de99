// The game's entry to the UI layer: start and stop per mode, movie loads,
// preload groups and the per-frame pass; and the `vui` script device.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/viewport/viewport.h"
#include "game/audio/music.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/race/gauges.h"
#include "game/race/input.h"
#include "game/race/pitmanager.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "platform/hostalloc.h"
#include "platform/script.h"
#include "ui/host/fenra.h"
#include "Source/Common/MovieRcmp/kmv.h"
#include "ui/host/fenraveltra.h"
#include "ui/host/uiglibrary.h"
#include "ui/host/vui.h"
#include "ui/host/vuiframe.h"
#include "ui/screens/msgcredits.h"
#include "ui/screens/msginrace.h"
#include "ui/screens/msglightning.h"
#include "ui/screens/msgracesetup.h"
#include "ui/screens/msgseason.h"
#include "ui/screens/uirand.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxLoad.h"

namespace {

Fenra* _pFenra = nullptr;
s32 g_startedMode = -1;
// Forwards that found the UI stopped and said so (once each until the next
// start).
std::vector<std::string>* g_stoppedReports = nullptr;
bool g_expectFailed = false;
void (*g_log)(const char* line) = nullptr;
FenraVeltra* _pFenraVeltra = nullptr;

// Script lines arrive on the interrupt dispatcher; the main thread carries
// them out at its next UI pass.
struct ScriptAction {
  enum Kind { kLoad, kUnload, kInput, kExpect, kVideo } kind;
  std::string movie, level;
  s32 code;  // kExpect: the script line
  bool pressed;
};
std::mutex g_scriptLock;
std::vector<ScriptAction>* g_script = nullptr;

std::string Level(const std::string& word) {
  const bool number = !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
  return number ? "_level" + word : word;
}

bool CheckLine(const std::vector<std::string>& a, std::string* error) {
  if (a.size() == 3 && a[0] == "load") return true;
  if (a.size() == 2 && a[0] == "unload") return true;
  if (a.size() == 3 && a[0] == "expect") {
    const std::string level = Level(a[1]);
    if (level.rfind("_level", 0) != 0 || level.size() == 6 ||
        level.find_first_not_of("0123456789", 6) != std::string::npos || level.size() > 9) {
      *error = "vui expect: a level number expected";
      return false;
    }
    return true;
  }
  if (a.size() == 3 && a[0] == "input") {
    char* end = nullptr;
    const long code = std::strtol(a[1].c_str(), &end, 10);
    if (*end || code < 0 || code >= 503) {
      *error = "vui input: a code from 0 to 502 expected";
      return false;
    }
    if (a[2] != "pressed" && a[2] != "released") {
      *error = "vui input: pressed or released expected";
      return false;
    }
    return true;
  }
  if (a.size() == 3 && a[0] == "fmv") {
    if ((a[1] != "0" && a[1] != "1") || (a[2] != "0" && a[2] != "1")) {
      *error = "vui fmv: alpha map and sound, 0 or 1 each, expected";
      return false;
    }
    return true;
  }
  *error =
      "vui: load NAME LEVEL, unload LEVEL, input CODE pressed|released, expect LEVEL MOVIE or fmv ALPHA SOUND "
      "expected";
  return false;
}

void ApplyLine(const std::vector<std::string>& a) {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> hold(g_scriptLock);
  if (!g_script) g_script = new std::vector<ScriptAction>();
  if (a[0] == "load")
    g_script->push_back({ScriptAction::kLoad, a[1], Level(a[2]), 0, false});
  else if (a[0] == "unload")
    g_script->push_back({ScriptAction::kUnload, "", Level(a[1]), 0, false});
  else if (a[0] == "expect")
    g_script->push_back({ScriptAction::kExpect, a[2], Level(a[1]), s32(PlatScriptCurrentLine()), false});
  else if (a[0] == "fmv")
    g_script->push_back({ScriptAction::kVideo, "", "", a[1] == "1", a[2] == "1"});
  else
    g_script->push_back({ScriptAction::kInput, "", "", s32(std::strtol(a[1].c_str(), nullptr, 10)), a[2] == "pressed"});
}

// Whether the level shows the movie now; a failure is logged with its line
// and stops the run (the program then exits with 2).
bool CheckExpect(const ScriptAction& s) {
  const std::string holds = VuiLevelMovie(std::atoi(s.level.c_str() + 6));
  const bool held = holds == s.movie;
  char line[320];
  if (held)
    std::snprintf(line, sizeof line, "vui: expect %s %s", s.level.c_str(), s.movie.c_str());
  else
    std::snprintf(line, sizeof line, "vui: expect at line %d: %s holds \"%s\", not \"%s\"", int(s.code),
                  s.level.c_str(), holds.c_str(), s.movie.c_str());
  if (g_log) {
    g_log(line);
  } else if (!held) {
    std::fprintf(stderr, "%s\n", line);
  }
  if (held) return true;
  g_expectFailed = true;
  QuitVeltra(0);
  return false;
}

void RunScriptActions() {
  std::vector<ScriptAction> todo;
  {
    plat::HostAllocScope host;
    std::lock_guard<std::mutex> hold(g_scriptLock);
    if (!g_script || g_script->empty()) return;
    todo.swap(*g_script);
  }
  for (const ScriptAction& s : todo) {
    if (!_pFenra) break;
    char line[320];
    if (s.kind == ScriptAction::kExpect) {
      if (!CheckExpect(s)) break;
      continue;
    }
    if (s.kind == ScriptAction::kVideo) {
      // The video options as a library entry would give them, for the
      // videos started from now on.
      std::snprintf(line, sizeof line, "vui: fmv %d %d", int(s.code), s.pressed ? 1 : 0);
      if (g_log) g_log(line);
      UIGFmvUseAlphaMap(u8(s.code));
      UIGFmvUseSound(s.pressed ? 1 : 0);
      continue;
    }
    if (s.kind == ScriptAction::kInput)
      std::snprintf(line, sizeof line, "vui: input %d %s", int(s.code), s.pressed ? "pressed" : "released");
    else
      std::snprintf(line, sizeof line, "vui: %s %s%s%s", s.kind == ScriptAction::kLoad ? "load" : "unload",
                    s.movie.c_str(), s.movie.empty() ? "" : " ", s.level.c_str());
    if (g_log) g_log(line);
    if (s.kind == ScriptAction::kLoad)
      _pFenra->LoadAnimation(s.movie.c_str(), s.level.c_str());
    else if (s.kind == ScriptAction::kUnload)
      _pFenra->UnloadAnimation(s.level.c_str());
    else
      _pFenra->AddUserInput(0, IvoxInputType(s.code), s.pressed ? 1.0f : 0.0f);
  }
  plat::HostAllocScope host;
  todo.clear();
  todo.shrink_to_fit();
}

// Movie loads and preload requests since the last start, for tests.
std::vector<std::pair<std::string, std::string>>* g_requests = nullptr;
void Request(const char* call, const std::string& arg) {
  plat::HostAllocScope host;
  if (!g_requests) g_requests = new std::vector<std::pair<std::string, std::string>>();
  // A long run in one mode keeps the latest requests only.
  if (g_requests->size() >= 8192) g_requests->erase(g_requests->begin(), g_requests->begin() + 4096);
  g_requests->push_back({call, arg});
}

// Controller input: the exclusive channel (6: none) and the auto-repeat
// table, channels 0..3 by command codes 0..17.
constexpr u32 kNoChannel = 6, kRepeatChannels = 4, kRepeatCodes = 18, kIgnored = 503;
struct TimedInput {
  f32 acc = 0.0f, thr = 60.0f;
};
struct RepeatTuning {
  f32 min, max, scale, dec;
};
RepeatTuning g_tuning = {20.0f, 60.0f, 4.0f, 20.0f};
u32 g_exclusive = kNoChannel;
TimedInput g_timed[kRepeatChannels][kRepeatCodes];

void ResetTimedInputs() {
  for (auto& ch : g_timed)
    for (TimedInput& e : ch) e = TimedInput{0.0f, g_tuning.max};
}

// A forward that finds the UI stopped does nothing; it says so once.
bool Started(const char* call) {
  if (_pFenra) return true;
  plat::HostAllocScope host;
  if (!g_stoppedReports) g_stoppedReports = new std::vector<std::string>();
  for (const std::string& r : *g_stoppedReports)
    if (r == call) return false;
  g_stoppedReports->push_back(call);
  FenraReport("%s while the interface is stopped: ignored", call);
  return false;
}

// Tears down what a mode set up beyond the layer itself.
void StopMode(s32 mode) {
  if (mode == 1) VuiClearFMVLibrary();
}

}  // namespace

u32 VuiRemapEventMsgToIvoxInput(u32 code) {
  static const u16 kMap[41] = {301, 300, 14,  15,  1,   2,   304, 302, 305, 303, 306, 307, 308, 309,
                               502, 502, 501, 501, 503, 310, 311, 503, 503, 503, 503, 503, 503, 503,
                               503, 503, 503, 503, 503, 503, 503, 503, 503, 501, 501, 502, 502};
  return code < 41 ? kMap[code] : kIgnored;
}

u8 VuiAllowInput(u32 channel, u32 code, f32 value) {
  if (g_exclusive != kNoChannel && channel != g_exclusive) return 0;
  // Codes past the table and channels without a row (the fifth) pass as
  // they come.
  if (code >= kRepeatCodes || channel >= kRepeatChannels) return 1;
  TimedInput& e = g_timed[channel][code];
  const f32 a = value < 0.0f ? -value : value;
  if (a == 0.0f) {
    if (e.acc <= 0.0f) return 0;  // a release without a press
    e = TimedInput{0.0f, g_tuning.max};
    return 1;
  }
  const bool first = e.acc == 0.0f;
  e.acc += a * g_tuning.scale;
  if (!(e.acc > e.thr)) return first ? 1 : 0;
  e.acc -= e.thr;
  if (e.thr > g_tuning.min) e.thr -= g_tuning.dec;
  return 1;
}

u8 VuiStartPausesRace(u32 code, f32 value, const VuiPauseStateT& s) {
  if (code != 0 || value != 1.0f) return 0;
  if (!s.raceStarted || s.interfacePaused || s.demo || s.replay || s.raceWeekend) return 0;
  return s.pitPopupPending ? 1 : 0;
}

VuiPauseStateT VuiPauseState() {
  VuiPauseStateT s{};
  s.raceStarted = flowManager.IsGroupStarted(FG_RACE);
  if (!s.raceStarted) return s;  // the race's state means nothing without a race
  s.interfacePaused = flowManager.GetActiveStage(FG_INTERFACE) == FS_INTERFACE_PAUSE;
  s.demo = RSRaceTypeIsDemo();
  s.replay = RSRaceStageIsReplay();
  s.raceWeekend = RSRaceTypeIsRaceWeekend();
  for (s32 p = 0; p < 2 && !s.pitPopupPending; ++p)
    s.pitPopupPending = PitManagerShouldPitNowBeReloaded(p) || PitManagerShouldPitOptionsBeReloaded(p) ||
                        PitManagerIsPitInProgress(p);
  return s;
}

void VuiAddUserInput(u32 channel, u32 code, f32 value) {
  DemoTimerReset();
  if (!LoadingFlipOk()) return;
  const u32 input = VuiRemapEventMsgToIvoxInput(code);
  // Start over a pit popup pauses the race rather than reaching the popup.
  if (code == 0 && value == 1.0f && VuiStartPausesRace(code, value, VuiPauseState())) {
    InputHandlerRace(channel, EVENT_MSG_PAUSE, value);
    return;
  }
  if (input == kIgnored) return;
  // The dead-zone codes centre their stick and restart nothing in the table;
  // the repeat filter never holds them back.
  const bool deadZone = code >= 37 && code <= 40;
  if (deadZone) {
    if (g_exclusive != kNoChannel && channel != g_exclusive) return;
  } else if (!VuiAllowInput(channel, code, value)) {
    return;
  }
  if (!_pFenra) return;
  if (input == 501 || input == 502) {
    // 14 right X, 15 right Y, 16 left X, 17 left Y; 37 left X, 38 left Y,
    // 39 right X, 40 right Y. Side 0 is the left stick.
    u8 side, yAxis;
    if (code <= 17) {
      side = code <= 15 ? 1 : 0, yAxis = (code & 1) ? 1 : 0;
    } else {
      side = code <= 38 ? 0 : 1, yAxis = (code == 38 || code == 40) ? 1 : 0;
    }
    const f32 v = deadZone ? 0.0f : value;
    if (yAxis)
      _pFenra->SetAnalogStickYPosition(v, channel, side, 1);
    else
      _pFenra->SetAnalogStickXPosition(v, channel, side, 1);
    return;
  }
  _pFenra->AddUserInput(channel, IvoxInputType(input), value);
}

void VuiSetExclusiveChannel(s32 channel) { g_exclusive = channel < 0 ? kNoChannel : u32(channel); }
u32 VuiGetExclusiveChannel() { return g_exclusive; }
void VuiClearExclusiveChannel() { g_exclusive = kNoChannel; }
void VuiResetAllTimedInputs() { ResetTimedInputs(); }

void VuiColorPickerInputTimers(u8 on) {
  g_tuning = on ? RepeatTuning{20.0f, 40.0f, 10.0f, 10.0f} : RepeatTuning{20.0f, 60.0f, 4.0f, 20.0f};
}

void VuiClearRecentRequests() {
  plat::HostAllocScope host;
  if (g_requests) g_requests->clear();
}

std::vector<std::pair<std::string, std::string>> VuiRecentRequests() {
  plat::HostAllocScope host;
  return g_requests ? *g_requests : std::vector<std::pair<std::string, std::string>>();
}

void VuiSetLogFunc(void (*log)(const char* line)) {
  g_log = log;
  FenraSetLogFunc(log);
}

void VuiScriptFrame() {
  // Checks no interface pass took this frame (the interface stopped, or not
  // drawn in this frame) are answered now, so none of them is skipped.
  std::vector<ScriptAction> checks;
  {
    plat::HostAllocScope host;
    std::lock_guard<std::mutex> hold(g_scriptLock);
    if (!g_script) return;
    for (auto it = g_script->begin(); it != g_script->end();) {
      if (it->kind == ScriptAction::kExpect) {
        checks.push_back(*it);
        it = g_script->erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const ScriptAction& s : checks)
    if (!CheckExpect(s)) break;
  plat::HostAllocScope host;
  checks.clear();
  checks.shrink_to_fit();
}

void VuiRegisterScript() {
  g_expectFailed = false;
  PlatScriptRegisterDevice("vui", PlatScriptDevice{CheckLine, ApplyLine});
}

namespace {
constexpr u32 kUiRandSeed = 0x5EED1u;
}

void VuiStart(s32 mode) {
  if (_pFenra) VuiStop(g_startedMode);
  {
    plat::HostAllocScope host;
    if (g_requests) g_requests->clear();
    if (g_stoppedReports) g_stoppedReports->clear();
  }
  g_startedMode = mode;
  // The interface's random stream starts the same way every time the UI does.
  UIRandSeed(kUiRandSeed);
  _pFenra = new Fenra();
  _pFenraVeltra = new FenraVeltra(mode);
  _pFenra->Init(_pFenraVeltra);
  // The HUD polls its fast values through "GaugesExt".
  IvoxExtGaugesRegister();
  gIvoxOptFlags |= 1u;
  _pFenra->LoadProject("UI_PROJ.DAT");
  g_exclusive = kNoChannel;
  ResetTimedInputs();
  if (mode == 1) {
    // The front end's video library table: one library, global slot 1.
    static const UIGLibrariesInitParms_t kVideoTable = {1, 0, 1};
    UIGFmvResetState();
    UIGLibrarySetGlobal(UIGLIBRARY_GLOBAL_ITEMS, UIGLibraryInit(&kVideoTable));
  }
}

void VuiSetFMVLibrary(u16 slot, const char* file, u8 alphaMap, u8 sound) {
  UIGLibraryInfo_t* t = UIGLibraryGetGlobal(UIGLIBRARY_GLOBAL_ITEMS);
  if (!t) {
    FenraReport("VuiSetFMVLibrary(%u, %s) without a video table: ignored", unsigned(slot), file ? file : "");
    return;
  }
  UIGLibrarySet(t, slot, file, UIGFmvGetHeap(), 0, UIGLIBRARY_FMV | UIGLIBRARY_PREOPEN);
  UIGFmvUseAlphaMap(alphaMap);
  UIGFmvUseSound(sound);
  MovieRcmpInstallKMVCodec(RCMP::KMV_CODEC_create);
}

void VuiClearFMVLibrary() {
  UIGLibraryInfo_t* t = UIGLibraryGetGlobal(UIGLIBRARY_GLOBAL_ITEMS);
  if (!t) return;
  UIGLibrarySetGlobal(UIGLIBRARY_GLOBAL_ITEMS, nullptr);
  UIGLibraryShutdown(t);
  UIGFmvResetState();
}

void VuiStop(s32 mode) {
  if (!_pFenra) return;
  // The mode that was started is the one torn down.
  if (mode != g_startedMode)
    FenraReport("VuiStop(%d) of an interface started in mode %d: mode %d stopped", int(mode), int(g_startedMode),
                int(g_startedMode));
  _pFenra->Exit();
  delete _pFenra;
  _pFenra = nullptr;
  delete _pFenraVeltra;
  _pFenraVeltra = nullptr;
  StopMode(g_startedMode);
  g_startedMode = -1;
  // Screens replaced without their shutdown message keep nothing open.
  MsgCreditsRelease();
  MsgTrackSelectRelease();
  MsgDriverSelectRelease();
  MsgResultsRelease();
  SeasonScreensRelease();
  CareerScreensRelease();
  MsgLightningSelectRelease();
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> hold(g_scriptLock);
  // Checks stay: the frame's end still answers them (the level is empty).
  if (g_script)
    g_script->erase(std::remove_if(g_script->begin(), g_script->end(),
                                   [](const ScriptAction& s) { return s.kind != ScriptAction::kExpect; }),
                    g_script->end());
}

u8 VuiIsStarted() { return _pFenra ? 1 : 0; }

void VuiLoad(const char* movie, const char* level) {
  Request("VuiLoad", std::string(movie ? movie : "") + " " + (level ? level : ""));
  if (!Started("VuiLoad")) return;
  _pFenra->LoadAnimation(movie, level);
  MusicProcess();  // the music stream is fed during the load
}

void VuiUnload(const char* level) {
  if (Started("VuiUnload")) _pFenra->UnloadAnimation(level);
}

void VuiPreloadGroup(u16 group) {
  Request("VuiPreloadGroup", std::to_string(group));
  if (Started("VuiPreloadGroup")) _pFenra->PreloadGroup(group);
}

void VuiSetLibrary(u16 id, const char* file, FenraLibraryTypeE type) {
  if (Started("VuiSetLibrary")) _pFenra->SetLibrary(id, file, type);
}

void VuiLoadLibraryItem(u16 library, s32 item) {
  Request("VuiLoadLibraryItem", std::to_string(library) + " " + std::to_string(item));
  if (!Started("VuiLoadLibraryItem")) return;
  if (item >= 0 && item <= 0xFFFF) _pFenra->LoadLibraryItem(library, u16(item));
  MusicProcess();
}

void VuiUnloadLibraryItem(u16 library, s32 item) {
  Request("VuiUnloadLibraryItem", std::to_string(library) + " " + std::to_string(item));
  if (Started("VuiUnloadLibraryItem") && item >= 0 && item <= 0xFFFF) _pFenra->UnloadLibraryItem(library, u16(item));
}

TMTexLib_t* VuiGetLibraryItem(u16 library, s32 item) {
  if (!Started("VuiGetLibraryItem")) return nullptr;
  return item >= 0 && item <= 0xFFFF ? _pFenra->GetLibraryItem(library, u16(item)) : nullptr;
}

// Opening the file once warms the disc cache for its later reads.
void VuiFakePreloadGroup(const VuiGroupT* group) {
  if (!group || !group->pFile) return;
  if (ResFileT* f = ResOpenDevice(group->pFile, 44)) ResClose(f);
}

void VuiReleasePreloads() {
  if (Started("VuiReleasePreloads")) _pFenra->ReleasePreloads();
}

s32 VuiStartedMode() { return _pFenra ? g_startedMode : -1; }
u8 VuiScriptFailed() { return g_expectFailed ? 1 : 0; }

u8 VuiIsRaceWeekendStage(s32 stage) {
  return stage == FS_INTERFACE_RACEWEEKEND || stage == FS_INTERFACE_LOADINGINGAME ? 1 : 0;
}
u8 VuiIsRaceWeekend() { return VuiIsRaceWeekendStage(flowManager.GetActiveStage(FG_INTERFACE)); }

namespace {
// A global script function without arguments, when the UI runs.
void CallScript(const char* path) {
  if (Started(path)) IvoxCallFunction(path, nullptr, nullptr, 0);
}
}  // namespace

void VuiUnloadRaceWeekendProceedToRace() {
  CallScript("/_global/OnlineForceRaceStart");
  RumbleSuspendSurfaceRumble(1);
}
void VuiUnloadRaceWeekendProceedToQualify() {
  CallScript("/_global/OnlineForceQualifyStart");
  RumbleSuspendSurfaceRumble(1);
}
void VuiUnloadRaceWeekendProceedToQuit() {
  CallScript("/_global/OnlineForceRaceQuit");
  RumbleSuspendSurfaceRumble(1);
}
void VuiForceUnloadPause() { CallScript("/_global/ForceUnloadScreen"); }
void VuiDisplayOnlineMessage(const char* text) {
  if (Started("/_global/OnlineDisplayMessage"))
    IvoxCallFunction("/_global/OnlineDisplayMessage", nullptr, nullptr, 1, text ? text : "");
}

// The stage of the game's interface object; while the UI is stopped, the
// one it would describe.
void* VuiGetViewport() { return _pFenra ? _pFenra->GetViewport() : nullptr; }
f32 VuiGetStageWidth() { return _pFenraVeltra ? _pFenraVeltra->GetStageWidth() : 854.0f; }
f32 VuiGetStageHeight() { return _pFenraVeltra ? _pFenraVeltra->GetStageHeight() : 480.0f; }
u8 VuiIsWidescreen() {
  if (_pFenraVeltra) return _pFenraVeltra->IsWidescreen();
  return GlibGetWidescreenMode() == 1 ? 1 : 0;
}

std::string VuiLevelMovie(s32 level) {
  if (!_pFenra || !gpPool) return "";
  for (IvoxCIH* h = gpPool->ClockLevel(); h; h = h->m_pNext) {
    if (h->m_iDepth != level) continue;
    if (!h->isKind(IvoxVFT_CharacterAnimationInst) || !h->m_pInstance || h->m_pInstance == kIvoxHeadMarker) return "";
    const auto* a = static_cast<IvoxCharacterAnimationInst*>(h->m_pInstance);
    return a->m_file ? a->m_file->name.c_str() : "";
  }
  return "";
}

u8 VuiMoviesPlay() {
  if (!_pFenra || !gpPool) return 0;
  const IvoxCIH* clock = gpPool->ClockLevel();
  return clock && clock->isKind(IvoxVFT_CharacterAnimationInst) ? 1 : 0;
}

namespace {
constexpr u32 _Vui_uFenraProcessInterval = 1;
u32 uTimeSliceCounter = 0;
}  // namespace

void VuiProcess(s32 milliseconds) {
  if (!_pFenra) return;
  RunScriptActions();
  auto* vpt = static_cast<VptViewportHdr_t*>(_pFenra->GetViewport());
  if (vpt) {
    VptUpdateCamera(vpt);
    VptSetUpRender(vpt);
  }
  GlibSetZBufferEnable(0);
  // The runtime's update runs every n-th pass (n is 1: every pass).
  if (++uTimeSliceCounter >= _Vui_uFenraProcessInterval) {
    uTimeSliceCounter = 0;
    _pFenra->Process(u32(milliseconds));
  }
  IvoxRender();
  GlibSetZBufferEnable(1);
  if (vpt) VptFlushObjectTrash();
  InputMgrDeviceScan();
  InputMgrInputScan();
}
