// The in-race HUD's game side: `GaugesMgr` (per-player HUD state, layouts,
// settings, race information, warnings and gauge values), the speed-zone
// medal bar `SZHudMgr`, and the "GaugesExt" script extension the HUD movie
// polls its fast values through.
//
// Race code calls the event operations, which broadcast hints to the HUD
// movie ("_global.Hint.Gauges.NAME".Broadcast(texts...)); the HUD's screen
// handler (`MsgGauges`, handler 4) calls the message operations. A player
// is a local player index 0..3; any other player is ignored and answered
// neutrally.
#pragma once
#include "platform/types.h"
#include "ui/screens/uisutils.h"

struct Car_t;
struct FenraMessage;

// ---- shared types ------------------------------------------------------------------------
// Map shown while the gauges are shown.
enum GaugeMapE : u32 { GAUGE_MAP_TRACK = 0, GAUGE_MAP_DAMAGE = 1, GAUGE_MAP_NONE = 2 };
enum GaugeFlagE : s32 { GAUGE_FLAG_GREEN = 0, GAUGE_FLAG_CHECKERED = 1, GAUGE_FLAG_WHITE = 2, GAUGE_FLAG_YELLOW = 3 };

inline constexpr s32 kGaugesMaxPlayers = 4;
inline constexpr f32 kGaugesNoLap = 9999.0f;

// One player's HUD state, fields in the record's order.
struct GaugesPlayerState_t {
  u32 mapMode;             // GaugeMapE
  u8 visible;              // the player's HUD is wanted on screen
  u32 displayLayout;       // 0 off, 1 split screen / cockpit, 2 one player outside the cockpit
  u8 leaderboard;          // only in race types 3 and 5
  u8 mirror;
  u8 passingIndicator;
  u8 draftingMsgState;     // last state sent
  u8 draftingMsgValue;     // always 0
  u8 cockpit;
  u8 letterboxShown;
  u8 letterboxPending;     // shown on the next GaugesMgr_Process
  f32 bestLap;             // seconds, kGaugesNoLap = none
  f32 prevLap;
  s8 fuelWarningLevel;     // -1 re-arm
  s8 tireWarningLevel;     // -1 re-arm
  u8 pitting;
  u8 wrongWay;
  u8 repairPrompt;
  u32 repairButton;
  char damageMap[16];      // last damage map sent
};

// ---- state, layout and settings ------------------------------------------------------------
void GaugesMgr_SetEnable(u8 on);
u8 GaugesMgr_IsEnabled();
// Per race frame after the 3D scene: letterboxes due, respect indicators, track map.
void GaugesMgr_Process();
// Re-reads a player's HUD options ('SIDC'); no row reads as zeros.
void GaugesMgr_LoadSettings(s32 player);
void GaugesMgr_SetVisibility(s32 player, u8 on);
void GaugesMgr_ToggleDisplay(s32 player);
// map -1 cycles the modes; another value is taken as it is (not stored).
void GaugesMgr_ToggleMap(s32 player, s32 map);
void GaugesMgr_ToggleMirror(s32 player);
void GaugesMgr_SetTrackMapVisibility(s32 player, u8 visible);
void GaugesMgr_EnterCockpitMode(s32 player);
// force: the enabled flag counts as set for this call.
void GaugesMgr_ExitCockpitMode(s32 player, u8 force = 0);
void GaugesMgr_ShowLetterBox(s32 player);
void GaugesMgr_HideLetterBox(s32 player);
void GaugesMgr_SetLetterBoxFlag(s32 player);
void GaugesMgr_IgnoreFirstLetterBox();
// The viewport layout (0 cut-scene, 1 race).
void GaugesMgr_SwitchViewport(u8 layout);
// A player turned onto pit road (opens the pit-options popup); reached the
// stall with work to do (closes the popup, shows the pit HUD); the stop is
// done; the stop was given up.
void GaugesMgr_EnterPitRow(s32 player);
void GaugesMgr_StartPit(s32 player);
void GaugesMgr_StopPit(s32 player);
void GaugesMgr_AbortPit(s32 player);
u8 GaugesMgr_PlayerIsPitting(s32 player);
void GaugesMgr_ResetPitStateFlags(s32 player);
// Passing indicator enabled and the player's HUD visible.
u8 GaugesMgr_PassIndActive(s32 player);
void GaugesMgr_UnloadGauges();
void GaugesMgr_Transition(u32 kind);
void GaugesMgr_PitNow_EnableInput();

// Message operations (the HUD's handler): int field 0 of `in` is the player.
void GaugesMgr_Init(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetVisibility(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetViewportMode(const FenraMessage& in, FenraMessage* out);

// ---- race information, warnings and gauge values -------------------------------------------
// The fuel warning thresholds for the track's fuel cell.
void GaugesMgr_LoadGauges();
void GaugesMgr_DisplayFlag(s32 player, s32 flag);
void GaugesMgr_WrongWay(s32 player, u8 on);
// A text in the middle of a player's HUD for `frames` sixtieths of a second.
void GaugesMgr_PrimaryText(s32 player, const char* text, u32 frames);
// A speed-zone score text for `duration` milliseconds; the amount is not shown.
void GaugesMgr_SpeedZonePoints(s32 player, const char* text, u32 duration, s32 amount);
// Shows (show 1) or withdraws the repair prompt with the button to press.
void GaugesMgr_PressToRepair(s32 player, s32 button, s32 show);
// Sends the player's damage map to the HUD when it changed and the map shows.
void GaugesMgr_UpdateDamage(s32 player);
// The damage-taken style-points check, judged every race frame whatever the
// HUD shows: a damage map worse than the last judged one costs a penalty.
void GaugesMgr_JudgeDamage(s32 player);
// How many damage-taken penalties the check gave since the program started.
u32 GaugesMgr_GetDamagePenalties();
// 15 zone digits and a terminator into out (16 bytes).
void GaugesMgr_GetDamageMap(s32 player, char* out);
void GaugesMgr_UpdateLeaderboard(s32 player);
void GaugesMgr_AutoBrake(s32 player, u8 on);
void GaugesMgr_StabilityControl(s32 player, u8 on);
// The rival's or ally's portrait.
void GaugesMgr_RADriverPortrait(const Car_t* car, s32 player);
// A draft-sharing partnership begins or ends; the drafting message on (1) or off.
void GaugesMgr_BeginShareDraft(s32 player, const Car_t* partner);
void GaugesMgr_EndShareDraft(s32 player);
void GaugesMgr_SetDraftingMsgState(s32 player, u8 state);
void GaugesMgr_StartRace();
void GaugesMgr_Restart();
// A player's new place (from 0); direction +1 or -1 from the change-of-place
// event, 0 from other callers.
void GaugesMgr_SwitchPosition(s32 player, s32 position, s32 direction);
void GaugesMgr_UpdateLap(s32 player);
// Shows the player's best lap again (after a segment restart).
void GaugesMgr_QuickBestLap(s32 player);
// The fuel and tire warnings, run each time the HUD reads the fuel.
void GaugesMgr_UpdateWearMsg(s32 player);
void GaugesMgr_UpdateGrid(u8 row, u8 column, const Car_t* car);
void GaugesMgr_GetNextPlace(const Car_t* car);

void GaugesMgr_GetTimeInfo(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetMaxLaps(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetCurLap(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetPosition(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetFlag(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetWrongWay(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetRepairMsg(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetDraftingMsgState(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetInterval(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateRPM(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateSpeed(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateFPS(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateFuel(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateGear(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateDraft(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateLapTime(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdatePitTime(const FenraMessage& in, FenraMessage* out);

// ---- values shared with the extension -------------------------------------------------------
// The player's car (gPlayerCars), null outside 0..3 or without one.
Car_t* GaugesMgrPlayerCar(s32 player);
// Engine rpm truncated; "N", "R" or the gear number; miles per hour (never
// below 0); the fuel left in gallons and as a fraction of the cell; the
// draft level clamped to 0..1 (0 for NaN).
s32 GaugesMgrRpm(const Car_t* car);
void GaugesMgrGearText(const Car_t* car, char* out, u32 size);
s32 GaugesMgrMph(const Car_t* car);
f32 GaugesMgrFuelGallons(const Car_t* car);
f32 GaugesMgrFuelFraction(const Car_t* car);
f32 GaugesMgrDraftLevel(const Car_t* car);
// The gap text between the leader and the player's car: "-1", "-1.23",
// "+0.50", "+2" or "--.--" (size at least 16).
void GaugesMgrIntervalText(s32 player, char* out, u32 size);

// ---- hints and test access ---------------------------------------------------------------
// Every hint broadcast, as "Hint a b c" (for the hint journal and tests).
using GaugesHintLogFuncT = void (*)(const char* hint, int argc, const char* const* argv);
void GaugesMgr_SetHintLog(GaugesHintLogFuncT log);
// The player's state record; null outside 0..3.
const GaugesPlayerState_t* GaugesMgr_GetPlayerState(s32 player);
// The same record to change, for tests that set a HUD up directly.
GaugesPlayerState_t* GaugesMgr_EditPlayerState(s32 player);
s32 GaugesMgr_GetFlagState();
// How many times the per-frame pass ran since the program started.
u32 GaugesMgr_GetProcessCount();
// Back to the state before any race (disabled, records zero, no thresholds).
void GaugesMgr_Reset();
// The fuel thresholds in gallons: half, low, very low, almost empty, empty, margin.
void GaugesMgr_GetFuelThresholds(f32 out[6]);

// ---- speed-zone medal bar -----------------------------------------------------------------
void SZHudMgr_Init();
void SZHudMgr_Update(const FenraMessage& in, FenraMessage* out);
// Flashes the penalty hint ("_global/SZPenalty").
void SZHudMgr_HintPenalty();
// Test access: mode, goal type, bronze, silver, gold, max, gold position,
// gold size, bronze size.
struct SZHudState_t {
  s32 mode, goalType;
  f32 bronze, silver, gold, max, goldPerc, goldSize, bronzeSize;
};
SZHudState_t SZHudMgr_GetState();
// Back to before the first init (mode -1, values -1.0).
void SZHudMgr_Reset();

// ---- the "GaugesExt" extension -------------------------------------------------------------
// Creates and registers the extension (VuiStart, every UI start).
void IvoxExtGaugesRegister();

// ---- other in-race screens ------------------------------------------------------------------
void MsgRaceWinnerSetPlayerID(s32 player);
void VuiClearExclusiveChannel();
