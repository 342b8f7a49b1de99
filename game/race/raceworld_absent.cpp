// Race world is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/world/track.h"
#include "game/world/car.h"
#include "game/race/collision.h"
#include "game/race/bodydamage.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/race/eventqueue.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CarOffsetInit", ABSENT_INIT, "CarOffset"},
    {"CarOffsetShutdown", ABSENT_SHUTDOWN, "CarOffset"},
    {"CarAnimInit", ABSENT_INIT, "CarAnim"},
    {"CarAnimShutdown", ABSENT_SHUTDOWN, "CarAnim"},
};
AbsentTableC g_absent(4, "Race world", "game/race", kCalls);
}  // namespace

void CarOffsetInit() { g_absent.Call("CarOffsetInit"); }
void CarOffsetShutdown() { g_absent.Call("CarOffsetShutdown"); }
void CarAnimInit() { g_absent.Call("CarAnimInit"); }
void CarAnimShutdown() { g_absent.Call("CarAnimShutdown"); }
