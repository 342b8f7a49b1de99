// AI drivers is not built yet: the pit-stall return the race group makes
// answers from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/race/ai.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AICarTeleportToPitStall", ABSENT_FREE, "AICar"},
};
AbsentTableC g_absent(6, "AI drivers", "game/race", kCalls);
}  // namespace

void AICarTeleportToPitStall(Car_t*, u8, u8, u8) { g_absent.Call("AICarTeleportToPitStall"); }
