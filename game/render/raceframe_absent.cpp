// What the race frame draws that is not built yet: cars, track passes,
// marks, shadows, objects, lights, effects and the
// second-share services answer from this table (every call journaled,
// arguments as text, queries neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/light.h"
#include "game/render/pitcrew.h"
#include "game/render/trackobj.h"
#include "game/world/car.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"VictoryLaneDraw", ABSENT_FREE, "VictoryLane"},
    {"VictoryLaneIsCarVisible", ABSENT_FREE, "VictoryLane"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);

}  // namespace



void VictoryLaneDraw() { g_absent.Call("VictoryLaneDraw"); }
u8 VictoryLaneIsCarVisible() { return u8(g_absent.Call("VictoryLaneIsCarVisible")); }

