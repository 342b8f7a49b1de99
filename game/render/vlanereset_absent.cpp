// Race presentation is not built yet: the victory lane's reset on a restart
// answers from this table.
#include "Source/Common/absent/absent.h"
#include "game/render/trackobj.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"VictoryLaneResetCanPlay", ABSENT_FREE, "VictoryLane"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

void VictoryLaneResetCanPlay() { g_absent.Call("VictoryLaneResetCanPlay"); }
