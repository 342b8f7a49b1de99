// Flow modules: race world.
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/collision.h"
#include "game/world/track.h"
#include "game/flow/fmmodules.h"

// Whether FMLogicalTrack loaded the physical track.
static u8 _FMLogicalTrackLoaded;

// ---- FMBodyDamage
static const FlowModuleListEntryT _FMBodyDamageDependencies[] = {{nullptr}};
// The dependency list holds just its null terminator, so body damage asks for no other module to
// be running.
GS_DEFINE_FLOW_MODULE(FlowModuleBodyDamageC, FMBodyDamage, "BodyDamage", _FMBodyDamageDependencies, nullptr)
u32 FlowModuleBodyDamageC::GSStart() {
  BDInit();
  return 1;
}
u32 FlowModuleBodyDamageC::GSStop() {
  BDShutdown();
  return 1;
}

// ---- FMCollision
static const FlowModuleListEntryT _FMCollisionDependencies[] = {{&FMGameManager}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCollisionC, FMCollision, "Collision", _FMCollisionDependencies, nullptr)
u32 FlowModuleCollisionC::GSStart() {
  // Sweep and prune is a broad phase: it picks out the pairs whose bounds overlap, so that
  // costlier exact tests can be kept to those pairs. The convex collider is set up before it and,
  // in GSStop, shut down after it.
  ColInitConvexColliderSys();
  ColInitColSweepAndPrune();
  return 1;
}
u32 FlowModuleCollisionC::GSStop() {
  ColShutdownColSweepAndPrune();
  ColShutdownConvexColliderSys();
  return 1;
}

// ---- FMLine
static const FlowModuleListEntryT _FMLineDependencies[] = {{&FMLogicalTrack}, {nullptr}};
GS_DEFINE_MARKER_FLOW_MODULE(FlowModuleLineC, FMLine, "Line", _FMLineDependencies, nullptr)

// ---- FMLogicalCar
static const FlowModuleListEntryT _FMLogicalCarDependencies[] = {{&FMRaceMonitor}, {&FMRenderTrack}, {&FMEventQueue}, {&FMAISpeeds}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLogicalCarC, FMLogicalCar, "Car(Logical)", _FMLogicalCarDependencies, nullptr)
u32 FlowModuleLogicalCarC::GSStart() {
  CarPhysInit();
  CarOffsetInit();
  CarAnimInit();
  CarInit();
  return 1;
}
u32 FlowModuleLogicalCarC::GSStop() {
  // Physics goes down first although it also came up first. The other three follow in the reverse
  // of their start order: cars, animation, offsets.
  CarPhysShutdown();
  CarShutdown();
  CarAnimShutdown();
  CarOffsetShutdown();
  return 1;
}
// Resets by a full stop and start, so the car subsystems go through their whole shutdown and
// set-up again. The results of both calls are dropped.
u32 FlowModuleLogicalCarC::GSReset() {
  GSStop();
  GSStart();
  return 1;
}

// ---- FMLogicalTrack
static const FlowModuleListEntryT _FMLogicalTrackDependencies[] = {{&FMMemBudget}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLogicalTrackC, FMLogicalTrack, "Track(Logical)", _FMLogicalTrackDependencies, nullptr)
u32 FlowModuleLogicalTrackC::GSStart() {
  TrackInit();
  // The simulation group races without a physical track.
  _FMLogicalTrackLoaded = flowManager.IsGroupStarted(FG_SIMULATION) ? 0 : 1;
  // The choice is stored because the simulation group may start or stop before GSStop runs. Asking
  // again there could unload a track that was never loaded, or leave a loaded one behind.
  if (_FMLogicalTrackLoaded) PTrackLoad();
  return 1;
}
u32 FlowModuleLogicalTrackC::GSStop() {
  if (_FMLogicalTrackLoaded) PTrackUnload();
  // With the flag cleared, a second stop does not unload the physical track again.
  _FMLogicalTrackLoaded = 0;
  TrackShutdown();
  return 1;
}

// ---- FMRaceManagerDebris
static const FlowModuleListEntryT _FMRaceManagerDebrisDependencies[] = {{&FMRenderTrack}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceManagerDebrisC, FMRaceManagerDebris, "Race Manager-Debris", _FMRaceManagerDebrisDependencies, nullptr)
u32 FlowModuleRaceManagerDebrisC::GSStart() {
  FPInitFlyingParts();
  return 1;
}
u32 FlowModuleRaceManagerDebrisC::GSStop() {
  FPDestroyFlyingParts();
  return 1;
}
