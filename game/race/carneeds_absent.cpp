// What the car dynamics asks of subsystems that are not built yet: these
// entry points answer from tables, one per owning subsystem (every call
// journaled, queries neutral). The owner deletes its entries when it lands.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/ai/ai.h"
#include "game/race/gauges.h"
#include "game/race/input.h"
#include "game/race/racecamera.h"
#include "game/race/racelogic.h"
#include "game/race/respect.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"

namespace {
constexpr AbsentCallT kHudCalls[] = {
    {"GaugesMgr_StabilityControl", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_AutoBrake", ABSENT_FREE, "Gauges"},
};
AbsentTableC g_hud(13, "UI host layer", "game/race", kHudCalls);
}  // namespace

void GaugesMgr_StabilityControl(s32, u8) { g_hud.Call("GaugesMgr_StabilityControl"); }
void GaugesMgr_AutoBrake(s32, u8) { g_hud.Call("GaugesMgr_AutoBrake"); }
