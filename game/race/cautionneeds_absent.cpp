// The quick cautions' needs of subsystems not built yet: they answer from
// this table (every call journaled, queries neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/cautionneeds.h"

namespace {
constexpr AbsentCallT kHud[] = {
    {"GaugesMgr_Transition", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_ResetPitStateFlags", ABSENT_FREE, "Gauges"},
};
AbsentTableC g_hud(13, "UI host layer, screens and front-end 3D", "ui/host", kHud);
}  // namespace

void GaugesMgr_Transition(s32 kind) {
  char arg[12];
  std::snprintf(arg, sizeof arg, "%d", int(kind));
  g_hud.CallArg("GaugesMgr_Transition", arg);
}
void GaugesMgr_ResetPitStateFlags(s32) { g_hud.Call("GaugesMgr_ResetPitStateFlags"); }
