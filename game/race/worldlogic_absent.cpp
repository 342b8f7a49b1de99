// Damage and repair of car physics is not built yet: what race logic asks
// of it answers from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/world/cardamage.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CarIsWrecked", ABSENT_FREE, "Damage"},
    {"LimitedRepair", ABSENT_FREE, "Damage"},
};
AbsentTableC g_absent(4, "Race world", "game/race", kCalls);
}  // namespace

u8 CarIsWrecked(const Car_t*) { return u8(g_absent.Call("CarIsWrecked")); }
void LimitedRepair(Car_t*, f32, u8) { g_absent.Call("LimitedRepair"); }
