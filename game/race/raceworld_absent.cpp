// Race world is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/world/track.h"
#include "game/race/car.h"
#include "game/race/collision.h"
#include "game/race/bodydamage.h"
#include "game/race/eventqueue.h"

namespace {
constexpr AbsentCallT kCalls[] = {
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
    {"UpdateCars", ABSENT_FREE, "Car"},
    {"CarUpdateRenderWheels", ABSENT_FREE, "Car"},
    {"CarGetIndex", ABSENT_FREE, "Car"},
    {"CarGetDriverId", ABSENT_FREE, "Car"},
    {"CarIsHuman", ABSENT_FREE, "Car"},
    {"CarGetPhysObj", ABSENT_FREE, "Car"},
    {"CarGetBoundingBox", ABSENT_FREE, "Car"},
    {"PhysUpdateCenterOfMassFromModelPosition", ABSENT_FREE, "Phys"},
    {"UpdateBoundingBox_Generic", ABSENT_FREE, "Phys"},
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
    {"PtkGetAIReferenceInOuts", ABSENT_FREE, "PTrack"},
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
void UpdateCars(s32) { g_absent.Call("UpdateCars"); }
void CarUpdateRenderWheels(Car_t*, s32) { g_absent.Call("CarUpdateRenderWheels"); }
s32 CarGetIndex(const Car_t*) { return s32(g_absent.Call("CarGetIndex")); }
s32 CarGetDriverId(const Car_t*) { return s32(g_absent.Call("CarGetDriverId", u32(-1))); }
u8 CarIsHuman(const Car_t*) { return u8(g_absent.Call("CarIsHuman")); }
PhysObj_t* CarGetPhysObj(Car_t*) {
  g_absent.Call("CarGetPhysObj");
  return nullptr;
}
PhysBB_t* CarGetBoundingBox(Car_t*) {
  g_absent.Call("CarGetBoundingBox");
  return nullptr;
}
void PhysUpdateCenterOfMassFromModelPosition(PhysObj_t*) { g_absent.Call("PhysUpdateCenterOfMassFromModelPosition"); }
void UpdateBoundingBox_Generic(PhysObj_t*, PhysBB_t*) { g_absent.Call("UpdateBoundingBox_Generic"); }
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
void PtkGetAIReferenceInOuts(Car_t*) { g_absent.Call("PtkGetAIReferenceInOuts"); }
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
