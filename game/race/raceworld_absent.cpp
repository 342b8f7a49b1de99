// Race world is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/world/track.h"
#include "game/race/car.h"
#include "game/race/collision.h"
#include "game/race/bodydamage.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"TrackInit", ABSENT_INIT, "Track"},
    {"TrackShutdown", ABSENT_SHUTDOWN, "Track"},
    {"CarPhysInit", ABSENT_INIT, "CarPhys"},
    {"CarPhysShutdown", ABSENT_SHUTDOWN, "CarPhys"},
    {"CarOffsetInit", ABSENT_INIT, "CarOffset"},
    {"CarOffsetShutdown", ABSENT_SHUTDOWN, "CarOffset"},
    {"CarAnimInit", ABSENT_INIT, "CarAnim"},
    {"CarAnimShutdown", ABSENT_SHUTDOWN, "CarAnim"},
    {"CarInit", ABSENT_INIT, "Car"},
    {"CarShutdown", ABSENT_SHUTDOWN, "Car"},
    {"CarGetPlayerTeamColors", ABSENT_FREE, "Car"},
    {"CarGetPitStall", ABSENT_FREE, "Car"},
    {"ColInitConvexColliderSys", ABSENT_INIT, "Convex"},
    {"ColShutdownConvexColliderSys", ABSENT_SHUTDOWN, "Convex"},
    {"ColInitColSweepAndPrune", ABSENT_INIT, "Sweep"},
    {"ColShutdownColSweepAndPrune", ABSENT_SHUTDOWN, "Sweep"},
    {"BDInit", ABSENT_FREE, "BD"},
    {"BDShutdown", ABSENT_FREE, "BD"},
    {"FPInitFlyingParts", ABSENT_INIT, "FP"},
    {"FPDestroyFlyingParts", ABSENT_SHUTDOWN, "FP"},
    {"CarGetPlayerCar", ABSENT_FREE, "Car"},
};
AbsentTableC g_absent(4, "Race world", "game/race", kCalls);
}  // namespace

void TrackInit() { g_absent.Call("TrackInit"); }
void TrackShutdown() { g_absent.Call("TrackShutdown"); }
void CarPhysInit() { g_absent.Call("CarPhysInit"); }
void CarPhysShutdown() { g_absent.Call("CarPhysShutdown"); }
void CarOffsetInit() { g_absent.Call("CarOffsetInit"); }
void CarOffsetShutdown() { g_absent.Call("CarOffsetShutdown"); }
void CarAnimInit() { g_absent.Call("CarAnimInit"); }
void CarAnimShutdown() { g_absent.Call("CarAnimShutdown"); }
void CarInit() { g_absent.Call("CarInit"); }
void CarShutdown() { g_absent.Call("CarShutdown"); }
void CarGetPlayerTeamColors(s32, u8*, u8*) { g_absent.Call("CarGetPlayerTeamColors"); }
s32 CarGetPitStall(s32 carIndex) { return s32(g_absent.Call("CarGetPitStall", u32(carIndex))); }
void ColInitConvexColliderSys() { g_absent.Call("ColInitConvexColliderSys"); }
void ColShutdownConvexColliderSys() { g_absent.Call("ColShutdownConvexColliderSys"); }
void ColInitColSweepAndPrune() { g_absent.Call("ColInitColSweepAndPrune"); }
void ColShutdownColSweepAndPrune() { g_absent.Call("ColShutdownColSweepAndPrune"); }
void BDInit() { g_absent.Call("BDInit"); }
void BDShutdown() { g_absent.Call("BDShutdown"); }
void FPInitFlyingParts() { g_absent.Call("FPInitFlyingParts"); }
void FPDestroyFlyingParts() { g_absent.Call("FPDestroyFlyingParts"); }
Car_t* CarGetPlayerCar(s32) {
  g_absent.Call("CarGetPlayerCar");
  return nullptr;
}
