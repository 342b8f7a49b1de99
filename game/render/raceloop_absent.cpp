// Race presentation is not built yet: the effects the race flow group resets
// or steps answer from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/trackobj.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"VictoryLaneCalcWinningDriver", ABSENT_FREE, "VictoryLane"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);

}  // namespace

void VictoryLaneCalcWinningDriver() { g_absent.Call("VictoryLaneCalcWinningDriver"); }
