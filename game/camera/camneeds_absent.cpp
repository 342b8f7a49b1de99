// The HUD is not built yet: what the
// cameras ask of it answers from these tables (calls journaled with their
// argument; no scenario). The transition look, made by every shaky camera
// every frame, reads the stand-in without journaling.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/camera/camneeds.h"
#include "ui/host/transition.h"
#include "ui/host/vui.h"

namespace {
constexpr AbsentCallT kHudCalls[] = {
    {"GaugesMgr_EnterCockpitMode", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_ExitCockpitMode", ABSENT_FREE, "Gauges"},
};
AbsentTableC g_hud(13, "UI host layer", "ui/host", kHudCalls);

void CallNumber(AbsentTableC& t, const char* name, s32 value) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(value));
  t.CallArg(name, arg);
}
}  // namespace

void GaugesMgr_EnterCockpitMode(s32 player) { CallNumber(g_hud, "GaugesMgr_EnterCockpitMode", player); }
void GaugesMgr_ExitCockpitMode(s32 player) { CallNumber(g_hud, "GaugesMgr_ExitCockpitMode", player); }
u8 CamScreenTransitionRunning() { return TransitionGetState() != 0 ? 1 : 0; }
// Nobody sets the renderer's flag while the renderer is absent: every car
// may be shown (asked for every candidate every frame, not journaled).
u8 CarObjTVShowable(const Car_t*) { return 1; }
