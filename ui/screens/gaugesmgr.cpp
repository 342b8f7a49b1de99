// The HUD's state, layouts and settings: what each player's HUD shows where,
// the mirror, the cockpit view, the letterbox, the pit-stop display and the
// settings kept in 'SIDC'. Every change reaches the HUD movie as a hint.
//
// [SECTION] state and hints  [SECTION] switches  [SECTION] settings
// [SECTION] visibility and layout  [SECTION] letterbox and pits
// [SECTION] enable and frame  [SECTION] messages
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/matrix/matrix.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/szscenario.h"
#include "game/race/gauges.h"
#include "game/race/input.h"
#include "game/race/pitmanager.h"
#include "game/race/racestate.h"
#include "game/race/respect.h"
#include "game/render/trackmap.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "platform/gx.h"
#include "ui/host/fenramessage.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"
#include "ui/screens/gauges_local.h"

// ---- [SECTION] state and hints ---------------------------------------------------------------
GaugesPlayerState_t _GaugesMgr_aPlayerStates[kGaugesMaxPlayers];
u8 _GaugesMgr_bEnabled = 0;
// One skip per player: ShowLetterBox uses it up on the first call and shows nothing that time.
u8 _GaugesMgr_aIgnoreLetterBox[kGaugesMaxPlayers];
u8 _GaugesMgr_bShowLeaderboard = 0;
s32 _GaugesMgr_eFlagState = GAUGE_FLAG_GREEN;

namespace {
GaugesHintLogFuncT s_hintLog = nullptr;
// GaugesMgr_Reset leaves this count running. It also rises while the HUD is off, because Process
// increments it before that test.
u32 s_processCount = 0;
constexpr s32 kSeriesProduction = 4;
constexpr s32 kCameraCockpit = 2;
constexpr s32 kSpeedZoneNoMedalBar = 4;
constexpr s32 kSpeedZoneAlwaysPassInd = 3;
constexpr int kRaceGroupInGame = 28;
constexpr int kInterfaceInGame = 11;
constexpr f32 kWidescreen = 1.7777778f;
}  // namespace

bool GaugesValidPlayer(s32 player) { return player >= 0 && player < kGaugesMaxPlayers; }

s32 GaugesLocalPlayers() {
  const s32 n = GameGetNumPlayersLocal();
  // Clamped so that loops over the local players can index the state arrays without a further
  // check.
  return n < 0 ? 0 : n > kGaugesMaxPlayers ? kGaugesMaxPlayers : n;
}

void GaugesHint(const char* hint, int argc, const char* const* argv) {
  char path[64];
  // The hint name becomes the end of the path, such as "_global.Hint.Gauges.UpdateFlag". Names
  // have to be short enough for the whole path to fit 64 bytes.
  std::snprintf(path, sizeof path, "_global.Hint.Gauges.%s", hint);
  const char* a[8] = {};
  // Null arguments become empty strings, because the values travel as variable arguments and are
  // read as text on the other side.
  for (int i = 0; i < argc && i < 8; ++i) a[i] = argv[i] ? argv[i] : "";
  // A variable argument call can't take its count from an array, so each length is written out.
  // Seven is the longest form.
  switch (argc) {
    case 0: IvoxCallFunction("Broadcast", nullptr, path, 0); break;
    case 1: IvoxCallFunction("Broadcast", nullptr, path, 1, a[0]); break;
    case 2: IvoxCallFunction("Broadcast", nullptr, path, 2, a[0], a[1]); break;
    case 3: IvoxCallFunction("Broadcast", nullptr, path, 3, a[0], a[1], a[2]); break;
    case 4: IvoxCallFunction("Broadcast", nullptr, path, 4, a[0], a[1], a[2], a[3]); break;
    case 5: IvoxCallFunction("Broadcast", nullptr, path, 5, a[0], a[1], a[2], a[3], a[4]); break;
    case 6: IvoxCallFunction("Broadcast", nullptr, path, 6, a[0], a[1], a[2], a[3], a[4], a[5]); break;
    default: IvoxCallFunction("Broadcast", nullptr, path, 7, a[0], a[1], a[2], a[3], a[4], a[5], a[6]); break;
  }
  // Logged after the broadcast, with the cleaned arguments. The strings belong to the caller of
  // GaugesHint, so a log function that wants to keep them must copy them.
  if (s_hintLog) s_hintLog(hint, argc, a);
}

void GaugesHintInts(const char* hint, std::initializer_list<s32> values) {
  char text[8][16];
  const char* argv[8];
  int n = 0;
  for (s32 v : values) {
    // Stops at eight values, the size of both arrays. 16 bytes hold any 32 bit number with its
    // sign.
    if (n == 8) break;
    std::snprintf(text[n], sizeof text[n], "%d", int(v));
    argv[n] = text[n];
    ++n;
  }
  GaugesHint(hint, n, argv);
}

// Passing null turns the logging off.
void GaugesMgr_SetHintLog(GaugesHintLogFuncT log) { s_hintLog = log; }

const GaugesPlayerState_t* GaugesMgr_GetPlayerState(s32 player) {
  return GaugesValidPlayer(player) ? &_GaugesMgr_aPlayerStates[player] : nullptr;
}
// Gives direct write access to the stored state. No hint goes out, so the movie learns of an edit
// only through a later call that sends it.
GaugesPlayerState_t* GaugesMgr_EditPlayerState(s32 player) {
  return GaugesValidPlayer(player) ? &_GaugesMgr_aPlayerStates[player] : nullptr;
}
s32 GaugesMgr_GetFlagState() { return _GaugesMgr_eFlagState; }

void GaugesMgr_Reset() {
  std::memset(_GaugesMgr_aPlayerStates, 0, sizeof _GaugesMgr_aPlayerStates);
  std::memset(_GaugesMgr_aIgnoreLetterBox, 0, sizeof _GaugesMgr_aIgnoreLetterBox);
  _GaugesMgr_bEnabled = 0;
  _GaugesMgr_bShowLeaderboard = 0;
  _GaugesMgr_eFlagState = GAUGE_FLAG_GREEN;
  // The fuel levels drop to 0 here, so GaugesMgr_LoadGauges must run before fuel warnings mean
  // anything again.
  GaugesResetFuelThresholds();
}

// ---- [SECTION] switches ----------------------------------------------------------------------
// Which of map, damage map and interval show for a map mode.
void _GaugesMgrSwitchMap(s32 player, u32 map) {
  // With three local players the map isn't drawn per player. GaugesMgr_SwitchViewport turns on a
  // shared one for that case.
  const u8 track = map == GAUGE_MAP_TRACK && GaugesLocalPlayers() != 3 ? 1 : 0;
  const u8 damage = map == GAUGE_MAP_DAMAGE && GameGetActiveSeries() != kSeriesProduction ? 1 : 0;
  const s32 type = RSGetRaceType();
  // The interval goes with the track map and needs opponents to measure against, so it stays off
  // in practice, qualifying and speed zone events.
  const u8 interval =
      track && (type == RS_RACETYPE_RACE || type == RS_RACETYPE_LIGHTNING || type == RS_RACETYPE_SPECIAL) ? 1 : 0;
  GaugesHintInts("RealTimeInterval", {player, interval});
  GaugesHintInts("DamageMap", {player, damage});
  TrackMapDisplayMap(track, player);
}

// The rear-view mirror: its own viewport with a game camera following the
// first player's car. Only one local player outside demo races has one.
void _GaugesMgrSwitchMirror(s32 player, u8 on) {
  if (GaugesLocalPlayers() != 1 || RSRaceTypeIsDemo()) return;
  if (!VptManagerGetAllowRearView()) {
    // Without permission for a rear view a request to switch on is dropped, but switching off
    // still reaches the movie so that its frame disappears.
    if (!on) GaugesHintInts("SwitchMirror", {player, 0});
    return;
  }
  GaugesHintInts("SwitchMirror", {player, on ? 1 : 0});
  // The camera's existence is the record of whether the mirror is up. That makes repeated on or
  // off calls harmless: they send the hint again but don't build or remove anything twice.
  const bool shown = CamGameGetCamera(VPT_MIRROR) != nullptr;
  if (!on) {
    if (!shown) return;
    // Taken down in the reverse of the order below: the camera first, then the viewport it was
    // started on.
    CamGameShutdown(VPT_MIRROR);
    if (pRearViewport) VptManagerRemoveViewport(pRearViewport);
    GSLog("gauges: mirror down");
    return;
  }
  if (shown || !pRearViewport) return;
  // The camera is started only once the viewport has been accepted. If that fails nothing is left
  // half built, and a later call can try again.
  if (!VptManagerAddViewport(pRearViewport, VPT_MIRROR)) return;
  CamGameStart(pRearViewport, VPT_MIRROR);
  CamGameChangeType(VPT_MIRROR, CAMTYPE_MIRROR);
  if (CamMain_t* cam = CamGameGetCamera(VPT_MIRROR)) CamMainFollow(cam, 1, gPlayerCars[0], 0);
  // Runs the cameras once right away, so the new mirror camera has been processed without waiting
  // for the next frame.
  CamGameProcess();
  GSLog("gauges: mirror up");
}

// ---- [SECTION] settings ----------------------------------------------------------------------
namespace {
// A missing row (or column) reads as 0: the value starts cleared.
s32 ReadSetting(const char* column, s32 player) {
  char sql[80];
  std::snprintf(sql, sizeof sql, "select '%s' into \x82 from 'SIDC' where 'DILP' = \x82", column);
  s32 v = 0;
  QDbCompilePerformOp(nullptr, sql, &v, player);
  return v;
}
void WriteSetting(const char* column, s32 value, s32 player) {
  char sql[80];
  // The column name is printed into the statement, so it must be one of this file's own literals.
  // The value and the player are passed as arguments, value first.
  std::snprintf(sql, sizeof sql, "update 'SIDC' set '%s' = \x82 where 'DILP' = \x82", column);
  QDbCompilePerformOp(nullptr, sql, value, player);
}
bool SpeedZoneRace() { return RSGetRaceType() == RS_RACETYPE_SPEEDZONE; }
// -1 stands for no scenario and matches none of the types compared with it.
s32 SpeedZoneType() { return SZScenario_pObj ? SZScenario_pObj->GetScenarioType() : -1; }
}  // namespace

void GaugesMgr_LoadSettings(s32 player) {
  if (!GaugesValidPlayer(player)) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  // The stored switches are cut to their low byte. The camera below is compared as a whole number.
  const s32 leaderboard = ReadSetting("RDLS", player) & 0xFF;
  const s32 mirror = ReadSetting("MVRS", player) & 0xFF;
  const s32 layout = ReadSetting("TSAG", player) & 0xFF;
  s32 passInd = ReadSetting("NISP", player) & 0xFF;
  const s32 map = ReadSetting("PAMG", player) & 0xFF;
  const s32 camera = ReadSetting("MACS", player);
  const s32 type = RSGetRaceType();
  // The stored choice isn't changed outside race and lightning events, just not applied, so it
  // returns with the next race.
  s.leaderboard = leaderboard && (type == RS_RACETYPE_RACE || type == RS_RACETYPE_LIGHTNING) ? 1 : 0;
  if (SpeedZoneRace() && SpeedZoneType() == kSpeedZoneAlwaysPassInd) passInd = 1;
  s.passingIndicator = passInd ? 1 : 0;
  s.mirror = mirror ? 1 : 0;
  s.displayLayout = u32(layout);
  // The production series has no damage map, so a saved damage choice falls back to the track map
  // instead of showing nothing.
  s.mapMode = map == GAUGE_MAP_DAMAGE && GameGetActiveSeries() == kSeriesProduction ? u32(GAUGE_MAP_TRACK) : u32(map);
  // Applies the new settings at once. It also corrects the saved layout, since SetVisibility picks
  // 1 or 2 by player count and camera.
  if (s.visible) GaugesMgr_SetVisibility(player, 1);
  if (GaugesLocalPlayers() == 1) {
    if (camera == kCameraCockpit) {
      const u8 was = _GaugesMgr_bEnabled;
      // EnterCockpitMode changes the layout only while the HUD is enabled, and settings can load
      // before that. The flag is raised for this one call and then put back. ExitCockpitMode has a
      // force argument for the same need.
      _GaugesMgr_bEnabled = 1;
      GaugesMgr_EnterCockpitMode(player);
      _GaugesMgr_bEnabled = was;
    } else {
      GaugesMgr_ExitCockpitMode(player, 1);
    }
  }
}

// ---- [SECTION] visibility and layout ---------------------------------------------------------
namespace {
void ShowLayout(s32 player) {
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  // Layout 0 is the player's choice of an empty HUD: map and gauges go, but the leaderboard
  // setting is still sent. 1 and 2 go to the movie as the number in SwitchCam.
  if (s.displayLayout == 0) {
    _GaugesMgrSwitchMap(player, GAUGE_MAP_NONE);
    GaugesHintInts("GaugesVisibility", {player, 0, s.leaderboard});
  } else {
    _GaugesMgrSwitchMap(player, s.mapMode);
    GaugesHintInts("GaugesVisibility", {player, 1, s.leaderboard});
    GaugesHintInts("SwitchCam", {player, s32(s.displayLayout)});
  }
}
}  // namespace

void GaugesMgr_SetVisibility(s32 player, u8 on) {
  if (!GaugesValidPlayer(player)) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  s.visible = on ? 1 : 0;
  if (on && _GaugesMgr_bEnabled) {
    // Layout 2 is for a single local player outside the cockpit, and other cases use 1. A layout
    // of 0 is kept, so showing the HUD doesn't undo the player's choice to turn the gauges off.
    if (s.displayLayout != 0) s.displayLayout = !s.cockpit && GaugesLocalPlayers() == 1 ? 2 : 1;
    ShowLayout(player);
    _GaugesMgrSwitchMirror(player, s.mirror);
    return;
  }
  // Also reached when the HUD should be on but isn't enabled. The wish is kept in s.visible while
  // the movie is told to hide.
  GaugesHintInts("GaugesVisibility", {player, 0, 0});
  _GaugesMgrSwitchMap(player, GAUGE_MAP_NONE);
  _GaugesMgrSwitchMirror(player, 0);
}

void GaugesMgr_ToggleDisplay(s32 player) {
  if (!GaugesValidPlayer(player) || !_GaugesMgr_bEnabled) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  if (!s.visible) return;
  if (GaugesLocalPlayers() == 1 && !s.cockpit)
    s.displayLayout = s.displayLayout == 2 ? 0 : 2;
  else
    s.displayLayout = s.displayLayout == 0 ? 1 : 0;
  ShowLayout(player);
  // Saved as 0, 1 or 2. A value saved in another mode does no harm, because SetVisibility adjusts
  // it after loading.
  WriteSetting("TSAG", s32(s.displayLayout), player);
}

void GaugesMgr_ToggleMap(s32 player, s32 map) {
  if (!GaugesValidPlayer(player)) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  // A given mode is applied even while the HUD is hidden and isn't saved. Only -1, the player's
  // own toggle, cycles the modes and stores the result.
  if (map != -1) {
    // Only the three modes are maps; anything else shows none.
    s.mapMode = map >= 0 && map <= 2 ? u32(map) : u32(GAUGE_MAP_NONE);
    _GaugesMgrSwitchMap(player, s.mapMode);
    return;
  }
  if (!_GaugesMgr_bEnabled || !s.visible || s.displayLayout == 0) return;
  const s32 local = GaugesLocalPlayers();
  const bool production = GameGetActiveSeries() == kSeriesProduction;
  u32& m = s.mapMode;
  // The cycle leaves out what can't be shown. Three players have no track map and the production
  // series no damage map, so each of these switches a single map on and off, and both together
  // leave none. Otherwise the cycle runs through all three modes.
  if (local == 3 && !production)
    m = m == GAUGE_MAP_DAMAGE ? GAUGE_MAP_NONE : GAUGE_MAP_DAMAGE;
  else if (production && local != 3)
    m = m == GAUGE_MAP_TRACK ? GAUGE_MAP_NONE : GAUGE_MAP_TRACK;
  else if (production)
    m = GAUGE_MAP_NONE;
  else
    m = (m + 1) % 3;
  _GaugesMgrSwitchMap(player, m);
  WriteSetting("PAMG", s32(m), player);
}

void GaugesMgr_ToggleMirror(s32 player) {
  if (!GaugesValidPlayer(player) || !_GaugesMgr_bEnabled) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  if (!s.visible) return;
  s.mirror = s.mirror ? 0 : 1;
  _GaugesMgrSwitchMirror(player, s.mirror);
  WriteSetting("MVRS", s.mirror, player);
}

void GaugesMgr_SetTrackMapVisibility(s32 player, u8 visible) {
  if (!GaugesValidPlayer(player)) return;
  if (visible == 1) {
    _GaugesMgrSwitchMap(player, GAUGE_MAP_TRACK);
    return;
  }
  // Leaves s.mapMode alone, so the player's chosen map returns when the layout is next shown. The
  // damage map isn't switched off here either.
  GaugesHintInts("RealTimeInterval", {player, 0});
  TrackMapDisplayMap(0, player);
}

void GaugesMgr_EnterCockpitMode(s32 player) {
  if (!GaugesValidPlayer(player)) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  // Recorded before the early return, so a HUD that is hidden now takes the cockpit layout when
  // SetVisibility brings it back.
  s.cockpit = 1;
  if (!_GaugesMgr_bEnabled || !s.visible) return;
  if (s.displayLayout == 2) s.displayLayout = 1;
  ShowLayout(player);
}

void GaugesMgr_ExitCockpitMode(s32 player, u8 force) {
  if (!GaugesValidPlayer(player)) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  s.cockpit = 0;
  // A gauge display the player turned off stays off. Leaving the cockpit records the change and
  // shows nothing.
  if (!(_GaugesMgr_bEnabled || force) || !s.visible || s.displayLayout == 0) return;
  s.displayLayout = 2;
  _GaugesMgrSwitchMap(player, s.mapMode);
  GaugesHintInts("GaugesVisibility", {player, 1, s.leaderboard});
  GaugesHintInts("SwitchCam", {player, 2});
}

// ---- [SECTION] letterbox and pits ------------------------------------------------------------
void GaugesMgr_ShowLetterBox(s32 player) {
  if (!GaugesValidPlayer(player)) return;
  // The skip is used up here, before any state changes, so the matching HideLetterBox finds no
  // letterbox and does nothing.
  if (_GaugesMgr_aIgnoreLetterBox[player]) {
    _GaugesMgr_aIgnoreLetterBox[player] = 0;
    return;
  }
  _GaugesMgr_aPlayerStates[player].letterboxShown = 1;
  GaugesMgr_SetVisibility(player, 0);
  if (_GaugesMgr_bEnabled) _GaugesMgrSwitchMirror(player, 0);
  GaugesHintInts("Letterbox", {player, 1});
}

void GaugesMgr_HideLetterBox(s32 player) {
  if (!GaugesValidPlayer(player)) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  // Without this test an unmatched call would turn on a HUD that was hidden for another reason.
  if (!s.letterboxShown) return;
  s.letterboxShown = 0;
  GaugesMgr_SetVisibility(player, 1);
  GaugesHintInts("Letterbox", {player, 0});
}

void GaugesMgr_SetLetterBoxFlag(s32 player) {
  // Only marks the request. GaugesMgr_Process opens the letterbox on its next run with the HUD
  // enabled.
  if (GaugesValidPlayer(player)) _GaugesMgr_aPlayerStates[player].letterboxPending = 1;
}

void GaugesMgr_IgnoreFirstLetterBox() {
  for (s32 p = 0; p < GaugesLocalPlayers(); ++p) _GaugesMgr_aIgnoreLetterBox[p] = 1;
}

void GaugesMgr_SwitchViewport(u8 layout) {
  // Three players share one map, which follows the viewport layout: any layout but 0 shows it.
  if (GaugesLocalPlayers() == 3) TrackMap3PlayerDisplayMap(layout != 0 ? 1 : 0);
  GaugesHintInts("SwitchViewport", {layout});
}

void GaugesMgr_EnterPitRow(s32 player) {
  if (!GaugesValidPlayer(player)) return;
  // The loaded options and the pitting input must be released again. StartPit does so when the
  // stop begins, and AbortPit when it doesn't come to that.
  PitManagerLoadPitOptions(player);
  InputMgrStartPitting(InputMgrGetChannelFromPlayer(player));
}

void GaugesMgr_StartPit(s32 player) {
  if (!GaugesValidPlayer(player)) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  InputMgrEndPitting(InputMgrGetChannelFromPlayer(player));
  s.pitting = 1;
  PitManagerUnloadPitOptions(player);
  GaugesMgr_ShowLetterBox(player);
  if (s.displayLayout != 0) {
    // ShowLetterBox has just hidden the gauges, so they are shown again for the stop. Clearing
    // s.visible directly afterwards sends no hint: the movie keeps its gauges while the state
    // counts as hidden until HideLetterBox restores it.
    GaugesMgr_SetVisibility(player, 1);
    s.visible = 0;
    _GaugesMgrSwitchMap(player, GAUGE_MAP_NONE);
    GaugesHintInts("StartPit", {player});
  }
  // Needed after SetVisibility above, which may have brought the mirror back.
  _GaugesMgrSwitchMirror(player, 0);
}

void GaugesMgr_StopPit(s32 player) {
  if (!GaugesValidPlayer(player)) return;
  GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  s.pitting = 0;
  GaugesHintInts("StopPit", {player});
  // Sends the stored state again instead of forcing the HUD on. While the letterbox is still up
  // this hides the gauges, and HideLetterBox brings them back.
  GaugesMgr_SetVisibility(player, s.visible);
  if (Car_t* car = GaugesMgrPlayerCar(player); car && car->pPhysics) car->pPhysics->cGear = 1;
  // A stop can change fuel and tires, so the warning levels are worked out afresh from the car as
  // it leaves.
  _GaugesMgrRevertWearMsg(player);
}

void GaugesMgr_AbortPit(s32 player) {
  // The pitting flag isn't touched, as it is set only by StartPit once the stop has begun.
  if (!GaugesValidPlayer(player) || RSRaceTypeIsDemo()) return;
  PitManagerUnloadPitOptions(player);
  InputMgrEndPitting(InputMgrGetChannelFromPlayer(player));
}

u8 GaugesMgr_PlayerIsPitting(s32 player) {
  return GaugesValidPlayer(player) ? _GaugesMgr_aPlayerStates[player].pitting : 0;
}
void GaugesMgr_ResetPitStateFlags(s32 player) {
  if (GaugesValidPlayer(player)) _GaugesMgr_aPlayerStates[player].pitting = 0;
}
u8 GaugesMgr_PassIndActive(s32 player) {
  if (!GaugesValidPlayer(player)) return 0;
  const GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  return s.passingIndicator && s.visible ? 1 : 0;
}
void GaugesMgr_UnloadGauges() {}
void GaugesMgr_Transition(u32) {}
void GaugesMgr_PitNow_EnableInput() {}

// ---- [SECTION] enable and frame --------------------------------------------------------------
void GaugesMgr_SetEnable(u8 on) {
  // Reduced to 0 or 1 first, so the comparison with the stored flag holds for any nonzero value.
  on = on ? 1 : 0;
  if (on == _GaugesMgr_bEnabled) return;
  const s32 local = GaugesLocalPlayers();
  if (!on) {
    // The mirror owns a viewport and a camera, so it has to be removed here and not just hidden by
    // the movie.
    for (s32 p = 0; p < local; ++p) _GaugesMgrSwitchMirror(p, 0);
    _GaugesMgr_bEnabled = 0;
    GaugesMgr_SwitchViewport(0);
    return;
  }
  _GaugesMgr_bEnabled = 1;
  for (s32 p = 0; p < local; ++p) {
    const GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[p];
    // An open letterbox keeps the mirror down. Otherwise it returns only if the HUD is visible and
    // the player wants it.
    _GaugesMgrSwitchMirror(p, s.letterboxShown ? 0 : (s.visible && s.mirror) ? 1 : 0);
  }
  GaugesMgr_SwitchViewport(1);
}

u8 GaugesMgr_IsEnabled() { return _GaugesMgr_bEnabled; }

u32 GaugesMgr_GetProcessCount() { return s_processCount; }

void GaugesMgr_Process() {
  ++s_processCount;
  // The damage-taken check is the race's, not the display's: it runs while
  // the HUD is off or shows another map too.
  for (s32 p = 0; p < GaugesLocalPlayers(); ++p) GaugesMgr_JudgeDamage(p);
  if (!_GaugesMgr_bEnabled) return;
  VptParmUISSetup(static_cast<VptViewportHdr_t*>(VuiGetViewport()));
  for (s32 p = 0; p < GaugesLocalPlayers(); ++p) {
    if (!_GaugesMgr_aPlayerStates[p].letterboxPending) continue;
    // Cleared before the call, so one request opens one letterbox. Requests made while the HUD is
    // off wait, since this loop isn't reached then.
    _GaugesMgr_aPlayerStates[p].letterboxPending = 0;
    GaugesMgr_ShowLetterBox(p);
  }
  if (flowManager.IsInitialized() && flowManager.GetActiveStage(FG_RACE) == kRaceGroupInGame &&
      flowManager.GetActiveStage(FG_INTERFACE) == kInterfaceInGame)
    RespectIndRenderFront();
  if (TrackMapIsActive() && !RSRaceTypeIsDemo() && PlatGXDrawsPictures()) {
    // The map is drawn under its own unit matrix. Push and pop must stay paired, or later drawing
    // would inherit the wrong matrix.
    MatPushUnit();
    TrackMapDraw();
    MatPop();
  }
}

// ---- [SECTION] messages ----------------------------------------------------------------------
void GaugesMgr_Init(const FenraMessage&, FenraMessage* out) {
  std::memset(_GaugesMgr_aPlayerStates, 0, sizeof _GaugesMgr_aPlayerStates);
  const s32 local = GaugesLocalPlayers();
  for (s32 p = 0; p < local; ++p) {
    GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[p];
    // Must come before LoadSettings, which applies the layout and mirror only to a visible player.
    s.visible = 1;
    GaugesMgr_LoadSettings(p);
    s.bestLap = s.prevLap = kGaugesNoLap;
  }
  _GaugesMgr_bShowLeaderboard = 0;
  _GaugesMgr_eFlagState = GAUGE_FLAG_GREEN;
  if (SpeedZoneRace()) SZHudMgr_Init();
  if (!out) return;
  out->AddInt(GameGetNumPlayersLocal());
  const f32 aspect = VuiIsWidescreen() ? 16.0f / 9.0f : 4.0f / 3.0f;
  // The exact comparison works because 16 / 9 in single precision gives the same float as the
  // constant.
  out->AddInt(aspect == kWidescreen ? 1 : 0);
  out->AddInt(0);
  out->AddInt(GameGetActiveSeries());
  // The reply's fields are read by position: player count, widescreen, a fixed 0, series, and
  // whether the medal bar shows. New fields belong at the end.
  out->AddInt(SpeedZoneRace() && SpeedZoneType() != kSpeedZoneNoMedalBar ? 1 : 0);
}

void GaugesMgr_GetVisibility(const FenraMessage& in, FenraMessage* out) {
  const s32 player = in.GetIntField(0);
  const s32 type = RSGetRaceType();
  if (!out) return;
  if (!GaugesValidPlayer(player)) {
    // Replies hold six numbers: damage map, interval, mirror, race type, display code and
    // leaderboard. Code 2 means no gauges.
    for (s32 v : {0, 0, 0, type, 2, 0}) out->AddInt(v);
    return;
  }
  const GaugesPlayerState_t& s = _GaugesMgr_aPlayerStates[player];
  if (s.letterboxShown || !s.visible) {
    // The query also sets the track map, so drawing agrees with the answer the movie is about to
    // use.
    TrackMapDisplayMap(0, player);
    for (s32 v : {0, 0, 0, type, 2, 0}) out->AddInt(v);
    return;
  }
  if (s.displayLayout == 0) {
    TrackMapDisplayMap(0, player);
    // With the gauges turned off by the player the mirror setting is still reported, unlike under
    // a letterbox.
    for (s32 v : {0, 0, s32(s.mirror), type, 2, 0}) out->AddInt(v);
    return;
  }
  const u32 m = s.mapMode;
  TrackMapDisplayMap(m == GAUGE_MAP_TRACK ? 1 : 0, player);
  const s32 damage = m == GAUGE_MAP_DAMAGE ? 1 : 0;
  const s32 interval =
      m == GAUGE_MAP_TRACK && (type == RS_RACETYPE_RACE || type == RS_RACETYPE_LIGHTNING || type == RS_RACETYPE_SPECIAL)
          ? 1
          : 0;
  // A pit stop outranks the layout and gives 3. Otherwise layout 2 is reported as 0 and layout 1
  // as 1.
  const s32 code = s.pitting ? 3 : s.displayLayout == 2 ? 0 : 1;
  for (s32 v : {damage, interval, s32(s.mirror), type, code, s32(s.leaderboard)}) out->AddInt(v);
}

void GaugesMgr_GetViewportMode(const FenraMessage&, FenraMessage* out) {
  if (out) out->AddBool(_GaugesMgr_bEnabled);
}
