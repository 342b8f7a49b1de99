// The race HUD is not built yet: what the race flow
// group asks of them answers from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/gauges.h"
#include "ui/host/vui.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"GaugesMgr_LoadGauges", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_Restart", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_SwitchViewport", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_PitNow_EnableInput", ABSENT_FREE, "Gauges"},
};
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/host", kCalls);

void CallInt(const char* call, s32 value) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(value));
  g_absent.CallArg(call, arg);
}
}  // namespace

void GaugesMgr_LoadGauges() { g_absent.Call("GaugesMgr_LoadGauges"); }
void GaugesMgr_Restart() { g_absent.Call("GaugesMgr_Restart"); }
void GaugesMgr_SwitchViewport(u8 layout) { CallInt("GaugesMgr_SwitchViewport", layout); }
void GaugesMgr_PitNow_EnableInput() { g_absent.Call("GaugesMgr_PitNow_EnableInput"); }
