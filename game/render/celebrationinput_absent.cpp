// Race presentation is not built yet: what the race input handlers ask of
// it answers from this table .
#include "Source/Common/absent/absent.h"
#include "game/render/celebration.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"VictoryLaneInputHandler", ABSENT_FREE, "VictoryLaneInput"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

void VictoryLaneInputHandler(u32, u32, f32) { g_absent.Call("VictoryLaneInputHandler"); }
