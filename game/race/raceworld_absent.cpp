// Race world is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include <bit>
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/world/track.h"
#include "game/world/car.h"
#include "game/race/collision.h"
#include "game/race/bodydamage.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/ptrackloc.h"
#include "platform/memmap.h"
#include "game/race/eventqueue.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"TrackInit", ABSENT_INIT, "Track"},
    {"TrackShutdown", ABSENT_SHUTDOWN, "Track"},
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
    {"TrackGetTrackPhysicalID", ABSENT_FREE, "Track"},
    {"TrackGetTrackType", ABSENT_FREE, "Track"},
    {"TrackHasRestrictorPlates", ABSENT_FREE, "Track"},
    {"TrackGetConfiguration", ABSENT_FREE, "Track"},
    {"TrackIsClockwise", ABSENT_FREE, "Track"},
    {"TrackNumPitsOnFirstRow", ABSENT_FREE, "Track"},
    {"TrackFirstUserPitStall", ABSENT_FREE, "Track"},
    {"TrackGetNumPitRoads", ABSENT_FREE, "Track"},
    {"TrackGetFuelCellSize", ABSENT_FREE, "Track"},
    {"TrackGetQualifyDistOffset", ABSENT_FREE, "Track"},
    {"TrackGetQualifySpeedOffset", ABSENT_FREE, "Track"},
    {"InitPhysicsDamage", ABSENT_FREE, "CarDamage"},
    {"BDInitCar", ABSENT_FREE, "BD"},
    {"CarGrimeReset", ABSENT_FREE, "Grime"},
    {"ColCarNewCollider", ABSENT_FREE, "Convex"},
    {"ColCarReleaseCollider", ABSENT_FREE, "Convex"},
    {"CarPhysPutOnGroundAndSetPhysData", ABSENT_FREE, "CarPhys"},
    {"PtkGetInitPos", ABSENT_FREE, "PTrack"},
    {"PtkGetFirstSegCVs", ABSENT_FREE, "PTrack"},
    {"PtkPointLoc", ABSENT_FREE, "PTrack"},
    {"PtkGetNormal", ABSENT_FREE, "PTrack"},
    {"LineTravel", ABSENT_FREE, "PTrack"},
    {"UpdateCars", ABSENT_FREE, "Car"},
    {"CarUpdateRenderWheels", ABSENT_FREE, "Car"},
    {"UpdateCollisionDetection", ABSENT_FREE, "Collision"},
    {"FPUpdateFlyingParts", ABSENT_FREE, "FP"},
    {"BDUpdatePlayerRepairs", ABSENT_FREE, "BD"},
    {"HandleRaceEventDebrisPart", ABSENT_FREE, "FP"},
    {"HandleRaceEventFlyingPart", ABSENT_FREE, "FP"},
};
AbsentTableC g_absent(4, "Race world", "game/race", kCalls);
}  // namespace

void TrackInit() { g_absent.Call("TrackInit"); }
void TrackShutdown() { g_absent.Call("TrackShutdown"); }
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
u32 TrackGetTrackPhysicalID() { return g_absent.Call("TrackGetTrackPhysicalID", 0); }
s32 TrackGetTrackType() { return s32(g_absent.Call("TrackGetTrackType", 0)); }
u32 TrackHasRestrictorPlates() { return g_absent.Call("TrackHasRestrictorPlates", 0); }
u32 TrackGetConfiguration() { return g_absent.Call("TrackGetConfiguration", 0); }
u32 TrackIsClockwise() { return g_absent.Call("TrackIsClockwise", 0); }
s32 TrackNumPitsOnFirstRow() { return s32(g_absent.Call("TrackNumPitsOnFirstRow", 44)); }
s32 TrackFirstUserPitStall() { return s32(g_absent.Call("TrackFirstUserPitStall", 0)); }
u32 TrackGetNumPitRoads() { return g_absent.Call("TrackGetNumPitRoads", 1); }
f32 TrackGetFuelCellSize() {
  g_absent.Call("TrackGetFuelCellSize");
  return TrackHasRestrictorPlates() ? 13.5f : 22.0f;
}
// Float answers are scripted as their bits.
f32 TrackGetQualifyDistOffset() { return std::bit_cast<f32>(g_absent.Call("TrackGetQualifyDistOffset")); }
f32 TrackGetQualifySpeedOffset() { return std::bit_cast<f32>(g_absent.Call("TrackGetQualifySpeedOffset")); }
void InitPhysicsDamage(Car_t*) { g_absent.Call("InitPhysicsDamage"); }
void BDInitCar(Car_t*, u8) { g_absent.Call("BDInitCar"); }
void CarGrimeReset() { g_absent.Call("CarGrimeReset"); }
ColConvexHull_t* ColCarNewCollider(s32) {
  g_absent.Call("ColCarNewCollider");
  return nullptr;
}
void ColCarReleaseCollider(ColConvexHull_t*) { g_absent.Call("ColCarReleaseCollider"); }
void CarPhysPutOnGroundAndSetPhysData(Car_t*, f32) { g_absent.Call("CarPhysPutOnGroundAndSetPhysData"); }
bool PtkGetInitPos(u32, u32, u32, PtkStartPos_t*) { return g_absent.Call("PtkGetInitPos") != 0; }
// A scripted answer is the low-heap address of the control points.
const Vec3_t* PtkGetFirstSegCVs(s32, u32) {
  return static_cast<const Vec3_t*>(plat::MemMapPtr(g_absent.Call("PtkGetFirstSegCVs")));
}
void PtkPointLoc(const Vec4_t*, PTrackLoc_t*) { g_absent.Call("PtkPointLoc"); }
void PtkGetNormal(const PTrackLoc_t*, Vec3_t* normal) {
  g_absent.Call("PtkGetNormal");
  *normal = {0.0f, 0.0f, 1.0f};
}
void LineTravel(const LineLocId_t* from, f32 distance, LineLocId_t* to, f32* travelled) {
  char arg[32];
  std::snprintf(arg, sizeof arg, "%g", double(distance));
  g_absent.CallArg("LineTravel", arg);
  *to = *from;
  if (travelled) *travelled = 0.0f;
}
void UpdateCars(s32) { g_absent.Call("UpdateCars"); }
void CarUpdateRenderWheels(Car_t*, s32) { g_absent.Call("CarUpdateRenderWheels"); }
void UpdateCollisionDetection() { g_absent.Call("UpdateCollisionDetection"); }
void FPUpdateFlyingParts(f32) { g_absent.Call("FPUpdateFlyingParts"); }
void BDUpdatePlayerRepairs() { g_absent.Call("BDUpdatePlayerRepairs"); }
void HandleRaceEventDebrisPart(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventDebrisPart"); }
void HandleRaceEventFlyingPart(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventFlyingPart"); }
