// The race HUD is not built yet: these entry points answer from this table
// (every call journaled; the texts shown are journaled as arguments).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/gauges.h"
#include "game/race/gauges_speedzone.h"
#include "ui/host/gaugesmirror_standin.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"GaugesMgr_PrimaryText", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_WrongWay", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_PressToRepair", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_SetVisibility", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_GetNextPlace", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_ShowLetterBox", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_HideLetterBox", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_IgnoreFirstLetterBox", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdateGrid", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_StartRace", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UnloadGauges", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_AbortPit", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_StopPit", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdateLap", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_QuickBestLap", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_Process", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_LoadSettings", ABSENT_FREE, "Gauges"},
    {"IvoxCallFunctionOn", ABSENT_FREE, "Vui"},
    {"GaugesMgr_SpeedZonePoints", ABSENT_FREE, "Gauges"},
    {"SZHudMgr_HintPenalty", ABSENT_FREE, "SZHud"},
};
AbsentTableC g_absent(13, "UI host layer", "ui/host", kCalls);

// Two 32-bit numbers take at most 11 characters each, so with the space and the terminator 24 of
// the 32 bytes are used.
void CallInt(const char* name, s32 a, s32 b) {
  char arg[32];
  std::snprintf(arg, sizeof arg, "%d %d", int(a), int(b));
  g_absent.CallArg(name, arg);
}
}  // namespace

// The text goes last, so an overlong one loses only its own tail and the numbers survive. Player
// 0, time 3 and "GO" give "0 3 GO"; a null text counts as empty.
void GaugesMgr_PrimaryText(s32 player, const char* text, s32 time) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %d %s", int(player), int(time), text ? text : "");
  g_absent.CallArg("GaugesMgr_PrimaryText", arg);
}
void GaugesMgr_WrongWay(s32 player, u8 on) { CallInt("GaugesMgr_WrongWay", player, on); }
// The unnamed middle argument is left out of the entry.
void GaugesMgr_PressToRepair(s32 player, s32, u8 on) { CallInt("GaugesMgr_PressToRepair", player, on); }
void GaugesMgr_SetVisibility(s32 player, u8 on) { CallInt("GaugesMgr_SetVisibility", player, on); }
void GaugesMgr_GetNextPlace(Car_t*) { g_absent.Call("GaugesMgr_GetNextPlace"); }
// The second number tells showing (1) from hiding (0).
void GaugesMgr_ShowLetterBox(s32 player) { CallInt("GaugesMgr_ShowLetterBox", player, 1); }
void GaugesMgr_HideLetterBox(s32 player) { CallInt("GaugesMgr_HideLetterBox", player, 0); }
void GaugesMgr_IgnoreFirstLetterBox() { g_absent.Call("GaugesMgr_IgnoreFirstLetterBox"); }
// Here the pair is row and column, not a player and a value.
void GaugesMgr_UpdateGrid(u8 row, u8 column, Car_t*) { CallInt("GaugesMgr_UpdateGrid", row, column); }
void GaugesMgr_StartRace() { g_absent.Call("GaugesMgr_StartRace"); }
void GaugesMgr_UnloadGauges() { g_absent.Call("GaugesMgr_UnloadGauges"); }
// The 0 only fills CallInt's second place; the same holds for the four calls after this one.
void GaugesMgr_AbortPit(s32 player) { CallInt("GaugesMgr_AbortPit", player, 0); }
void GaugesMgr_StopPit(s32 player) { CallInt("GaugesMgr_StopPit", player, 0); }
void GaugesMgr_UpdateLap(s32 player) { CallInt("GaugesMgr_UpdateLap", player, 0); }
void GaugesMgr_QuickBestLap(s32 player) { CallInt("GaugesMgr_QuickBestLap", player, 0); }
void GaugesMgr_LoadSettings(s32 player) { CallInt("GaugesMgr_LoadSettings", player, 0); }
void GaugesMgr_Process() {
  g_absent.Call("GaugesMgr_Process");
  // The track maps are switched and drawn from here, so without this call they would not follow
  // their modes each frame.
  GaugesMapStandInProcess();
}
void IvoxCallFunctionOn(const char* function, const char*, const char*) {
  g_absent.CallArg("IvoxCallFunctionOn", function);
}
// The time is unsigned and the amount signed, hence %u beside %d: a loss of 50 is written as -50.
void GaugesMgr_SpeedZonePoints(s32 player, const char* text, u32 time, s32 amount) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%d %u %d %s", int(player), unsigned(time), int(amount), text ? text : "");
  g_absent.CallArg("GaugesMgr_SpeedZonePoints", arg);
}
void SZHudMgr_HintPenalty() { g_absent.Call("SZHudMgr_HintPenalty"); }
