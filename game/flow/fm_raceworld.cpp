// Flow modules: race world.
#include "game/flow/fmmodules.h"

// ---- FMBodyDamage
static const FlowModuleListEntryT _FMBodyDamageDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleBodyDamageC, FMBodyDamage, "BodyDamage", _FMBodyDamageDependencies, nullptr)
u32 FlowModuleBodyDamageC::GSStart() { return 1; }
u32 FlowModuleBodyDamageC::GSStop() { return 1; }

// ---- FMCollision
static const FlowModuleListEntryT _FMCollisionDependencies[] = {{&FMGameManager}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCollisionC, FMCollision, "Collision", _FMCollisionDependencies, nullptr)
u32 FlowModuleCollisionC::GSStart() { return 1; }
u32 FlowModuleCollisionC::GSStop() { return 1; }

// ---- FMLine
static const FlowModuleListEntryT _FMLineDependencies[] = {{&FMLogicalTrack}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLineC, FMLine, "Line", _FMLineDependencies, nullptr)
u32 FlowModuleLineC::GSStart() { return 1; }
u32 FlowModuleLineC::GSStop() { return 1; }

// ---- FMLogicalCar
static const FlowModuleListEntryT _FMLogicalCarDependencies[] = {{&FMRaceMonitor}, {&FMRenderTrack}, {&FMEventQueue}, {&FMAISpeeds}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLogicalCarC, FMLogicalCar, "Car(Logical)", _FMLogicalCarDependencies, nullptr)
u32 FlowModuleLogicalCarC::GSStart() { return 1; }
u32 FlowModuleLogicalCarC::GSStop() { return 1; }

// ---- FMLogicalTrack
static const FlowModuleListEntryT _FMLogicalTrackDependencies[] = {{&FMMemBudget}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleLogicalTrackC, FMLogicalTrack, "Track(Logical)", _FMLogicalTrackDependencies, nullptr)
u32 FlowModuleLogicalTrackC::GSStart() { return 1; }
u32 FlowModuleLogicalTrackC::GSStop() { return 1; }

// ---- FMRaceManagerDebris
static const FlowModuleListEntryT _FMRaceManagerDebrisDependencies[] = {{&FMRenderTrack}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleRaceManagerDebrisC, FMRaceManagerDebris, "Race Manager-Debris", _FMRaceManagerDebrisDependencies, nullptr)
u32 FlowModuleRaceManagerDebrisC::GSStart() { return 1; }
u32 FlowModuleRaceManagerDebrisC::GSStop() { return 1; }
