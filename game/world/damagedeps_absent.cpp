// What body damage asks of subsystems that are not built yet (the car
// renderer, skid marks and particle choices, race audio, the HUD, hanging
// and flying parts): these entry points answer from tables, one per owning
// subsystem, every call journaled with its arguments, queries neutral.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/world/bodydamage.h"
#include "game/race/gauges.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/world/car.h"

namespace {
constexpr AbsentCallT kRenderCalls[] = {
    {"evpTireSmokeGetPartEventTypeBySurface", ABSENT_FREE, "Particles"},
    {"evpGetPartPeelBySurface", ABSENT_FREE, "Particles"},
};
AbsentTableC g_render(8, "Race presentation", "game/render", kRenderCalls);

constexpr AbsentCallT kHudCalls[] = {
    {"GaugesMgr_UpdateDamage", ABSENT_FREE, "Gauges"},
};
AbsentTableC g_hud(13, "UI host layer", "game/race", kHudCalls);

}  // namespace

s32 evpTireSmokeGetPartEventTypeBySurface(u32 surface) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u", unsigned(surface));
  return s32(g_render.CallArg("evpTireSmokeGetPartEventTypeBySurface", arg));
}
s32 evpGetPartPeelBySurface(u32 surface) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u", unsigned(surface));
  return s32(g_render.CallArg("evpGetPartPeelBySurface", arg, 4));
}

void GaugesMgr_UpdateDamage(s32 player) {
  char arg[8];
  std::snprintf(arg, sizeof arg, "%d", int(player));
  g_hud.CallArg("GaugesMgr_UpdateDamage", arg);
}

