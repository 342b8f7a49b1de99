// What body damage asks of the HUD, not built yet: the entry point answers
// from a table (every call journaled with its arguments).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/world/bodydamage.h"
#include "game/race/gauges.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/world/car.h"

namespace {
constexpr AbsentCallT kHudCalls[] = {
    {"GaugesMgr_UpdateDamage", ABSENT_FREE, "Gauges"},
};
AbsentTableC g_hud(13, "UI host layer", "game/race", kHudCalls);
}  // namespace

void GaugesMgr_UpdateDamage(s32 player) {
  char arg[8];
  std::snprintf(arg, sizeof arg, "%d", int(player));
  g_hud.CallArg("GaugesMgr_UpdateDamage", arg);
}

