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
    {"ColInitConvexColliderSys", ABSENT_INIT, "Convex"},
    {"ColShutdownConvexColliderSys", ABSENT_SHUTDOWN, "Convex"},
    {"ColInitColSweepAndPrune", ABSENT_INIT, "Sweep"},
    {"ColShutdownColSweepAndPrune", ABSENT_SHUTDOWN, "Sweep"},
    {"BDInit", ABSENT_FREE, "BD"},
    {"BDShutdown", ABSENT_FREE, "BD"},
    {"FPInitFlyingParts", ABSENT_INIT, "FP"},
    {"FPDestroyFlyingParts", ABSENT_SHUTDOWN, "FP"},
    {"InitPhysicsDamage", ABSENT_FREE, "CarDamage"},
    {"BDInitCar", ABSENT_FREE, "BD"},
    {"CarGrimeReset", ABSENT_FREE, "Grime"},
    {"ColCarNewCollider", ABSENT_FREE, "Convex"},
    {"ColCarReleaseCollider", ABSENT_FREE, "Convex"},
    {"CarPhysPutOnGroundAndSetPhysData", ABSENT_FREE, "CarPhys"},
    {"UpdateCars", ABSENT_FREE, "Car"},
    {"CarUpdateRenderWheels", ABSENT_FREE, "Car"},
    {"UpdateCollisionDetection", ABSENT_FREE, "Collision"},
    {"FPUpdateFlyingParts", ABSENT_FREE, "FP"},
    {"BDUpdatePlayerRepairs", ABSENT_FREE, "BD"},
    {"HandleRaceEventDebrisPart", ABSENT_FREE, "FP"},
    {"HandleRaceEventFlyingPart", ABSENT_FREE, "FP"},
    {"CarGetByIndex", ABSENT_FREE, "Car"},
    {"CarGetLeader", ABSENT_FREE, "Car"},
    {"CarGetPlayerIndex", ABSENT_FREE, "Car"},
    {"CarGetType", ABSENT_FREE, "Car"},
    {"CarGetMotion", ABSENT_FREE, "Car"},
    {"CarIsRemote", ABSENT_FREE, "Car"},
    {"CarGetPosition", ABSENT_FREE, "Car"},
    {"CarGetDraftLock", ABSENT_FREE, "Car"},
    {"CarGetYellowFacts", ABSENT_FREE, "Car"},
    {"FP_NumFlyingParts", ABSENT_FREE, "FP"},
    {"FPGetCarFromFlyingPart", ABSENT_FREE, "FP"},
    {"CarGetLineFacts", ABSENT_FREE, "Car"},
};
AbsentTableC g_absent(4, "Race world", "game/race", kCalls);
}  // namespace

void CarOffsetInit() { g_absent.Call("CarOffsetInit"); }
void CarOffsetShutdown() { g_absent.Call("CarOffsetShutdown"); }
void CarAnimInit() { g_absent.Call("CarAnimInit"); }
void CarAnimShutdown() { g_absent.Call("CarAnimShutdown"); }
void ColInitConvexColliderSys() { g_absent.Call("ColInitConvexColliderSys"); }
void ColShutdownConvexColliderSys() { g_absent.Call("ColShutdownConvexColliderSys"); }
void ColInitColSweepAndPrune() { g_absent.Call("ColInitColSweepAndPrune"); }
void ColShutdownColSweepAndPrune() { g_absent.Call("ColShutdownColSweepAndPrune"); }
void BDInit() { g_absent.Call("BDInit"); }
void BDShutdown() { g_absent.Call("BDShutdown"); }
void FPInitFlyingParts() { g_absent.Call("FPInitFlyingParts"); }
void FPDestroyFlyingParts() { g_absent.Call("FPDestroyFlyingParts"); }
void InitPhysicsDamage(Car_t*) { g_absent.Call("InitPhysicsDamage"); }
void BDInitCar(Car_t*, u8) { g_absent.Call("BDInitCar"); }
void CarGrimeReset() { g_absent.Call("CarGrimeReset"); }
ColConvexHull_t* ColCarNewCollider(s32) {
  g_absent.Call("ColCarNewCollider");
  return nullptr;
}
void ColCarReleaseCollider(ColConvexHull_t*) { g_absent.Call("ColCarReleaseCollider"); }
void CarPhysPutOnGroundAndSetPhysData(Car_t*, f32) { g_absent.Call("CarPhysPutOnGroundAndSetPhysData"); }
void UpdateCars(s32) { g_absent.Call("UpdateCars"); }
void CarUpdateRenderWheels(Car_t*, s32) { g_absent.Call("CarUpdateRenderWheels"); }
void UpdateCollisionDetection() { g_absent.Call("UpdateCollisionDetection"); }
void FPUpdateFlyingParts(f32) { g_absent.Call("FPUpdateFlyingParts"); }
void BDUpdatePlayerRepairs() { g_absent.Call("BDUpdatePlayerRepairs"); }
void HandleRaceEventDebrisPart(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventDebrisPart"); }
void HandleRaceEventFlyingPart(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventFlyingPart"); }
Car_t* CarGetByIndex(s32) {
  g_absent.Call("CarGetByIndex");
  return nullptr;
}
Car_t* CarGetLeader() {
  g_absent.Call("CarGetLeader");
  return nullptr;
}
s32 CarGetPlayerIndex(const Car_t*) { return s32(g_absent.Call("CarGetPlayerIndex", u32(-1))); }
s32 CarGetType(const Car_t*) { return s32(g_absent.Call("CarGetType")); }
// Lengths and times answer whole feet and seconds.
u8 CarGetMotion(const Car_t*, f32*, f32*, u8*) { return u8(g_absent.Call("CarGetMotion")); }
u8 CarIsRemote(const Car_t*) { return u8(g_absent.Call("CarIsRemote")); }
u8 CarGetPosition(const Car_t*, f32*) { return u8(g_absent.Call("CarGetPosition")); }
u8 CarGetDraftLock(const Car_t*, s32*) { return u8(g_absent.Call("CarGetDraftLock")); }
u8 CarGetYellowFacts(const Car_t*, CarYellowFacts_t*) { return u8(g_absent.Call("CarGetYellowFacts")); }
s32 FP_NumFlyingParts() { return s32(g_absent.Call("FP_NumFlyingParts")); }
Car_t* FPGetCarFromFlyingPart(s32) {
  g_absent.Call("FPGetCarFromFlyingPart");
  return nullptr;
}
u8 CarGetLineFacts(const Car_t*, CarLineFacts_t*) { return u8(g_absent.Call("CarGetLineFacts")); }
