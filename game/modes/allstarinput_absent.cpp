// Career, season and game modes are not built yet: the all-star pace laps'
// input answers from this table.
#include "Source/Common/absent/absent.h"
#include "game/modes/allstar.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AllStarTorvalePaceInputHandler", ABSENT_FREE, "AllStarInput"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);
}  // namespace

void AllStarTorvalePaceInputHandler(u32, u32, f32) { g_absent.Call("AllStarTorvalePaceInputHandler"); }
