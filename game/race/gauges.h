// HUD gauges of the in-race interface: the assist lights.
#pragma once
#include "platform/types.h"

// Turns a player's stability-control light on or off.
void GaugesMgr_StabilityControl(s32 player, u8 on);
// Turns a player's autobrake light on or off.
void GaugesMgr_AutoBrake(s32 player, u8 on);

// ---- what race logic shows on the HUD ----
struct Car_t;

// A text in the middle of a player's HUD for `time` sixtieths of a second.
void GaugesMgr_PrimaryText(s32 player, const char* text, s32 time);
void GaugesMgr_WrongWay(s32 player, u8 on);
// Shows (on = 1) or hides the repair prompt with the button to press.
void GaugesMgr_PressToRepair(s32 player, s32 button, u8 on);
void GaugesMgr_SetVisibility(s32 player, u8 on);
// Shows the gap to the next place.
void GaugesMgr_GetNextPlace(Car_t* car);
void GaugesMgr_ShowLetterBox(s32 player);
void GaugesMgr_HideLetterBox(s32 player);
void GaugesMgr_IgnoreFirstLetterBox();
// One starting-grid row during the race intro.
void GaugesMgr_UpdateGrid(u8 row, u8 column, Car_t* car);
void GaugesMgr_StartRace();
void GaugesMgr_UnloadGauges();
void GaugesMgr_AbortPit(s32 player);
void GaugesMgr_StopPit(s32 player);
void GaugesMgr_UpdateLap(s32 player);
// Shows the player's best lap again (after a segment restart).
void GaugesMgr_QuickBestLap(s32 player);
// Re-reads a player's HUD options from the database.
void GaugesMgr_LoadSettings(s32 player);
// "You WON!!!" / "Finished 2nd position" (position from 1) into a 35-byte text.
void UISUtils_FormatFinishingPos(s32 position, char* text);
// "Qualified pole position" / "Qualified 2nd position" (position from 1).
void UISUtils_FormatQualifyingPos(s32 position, char* text, u32 size);
void MsgRaceWinnerSetPlayerID(s32 player);
void VuiClearExclusiveChannel();
// Calls a script function of an object with one text argument.
void IvoxCallFunctionOn(const char* function, const char* object, const char* arg);
// Sends the player's damage state to the HUD.
void GaugesMgr_UpdateDamage(s32 player);
// The fuel warning levels for the track; the race restarted; the viewport
// layout (0 cut-scene, 1 race); the pit-now prompt may take input again.
void GaugesMgr_LoadGauges();
void GaugesMgr_Restart();
void GaugesMgr_SwitchViewport(u8 layout);
void GaugesMgr_PitNow_EnableInput();
// ---- what the pit events show on the HUD ----
// A player turned onto pit road (opens the pit-options popup); reached the
// stall with work to do (closes the popup, shows the pit HUD); the pit-now
// letterbox flag of a player.
void GaugesMgr_EnterPitRow(s32 player);
void GaugesMgr_StartPit(s32 player);
void GaugesMgr_SetLetterBoxFlag(s32 player);

// ---- what the race events show on the HUD ----
// A flag on a player's HUD (GaugeFlagE: 0 green, 1 checkered, 2 white, 3 yellow).
void GaugesMgr_DisplayFlag(s32 player, s32 flag);
void GaugesMgr_UpdateLeaderboard(s32 player);
// Refreshes the wear read-outs of a player's HUD before its fuel is read.
void GaugesMgr_UpdateWearMsg(s32 player);
// A time as the HUD shows it ("1:02.345", "--:--.---" past 99 minutes) into
// a text of at least 16 bytes.
void UISUtils_FormatTimeString(f32 seconds, char* text);
// Draws the HUD of every player, once per race frame.
void GaugesMgr_Process();
