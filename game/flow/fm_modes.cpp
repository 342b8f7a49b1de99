// Flow modules: game modes.
#include "game/flow/fmmodules.h"

// ---- FMCareer
static const FlowModuleListEntryT _FMCareerDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCareerC, FMCareer, "Career", _FMCareerDependencies, nullptr)
u32 FlowModuleCareerC::GSStart() { return 1; }
u32 FlowModuleCareerC::GSStop() { return 1; }

// ---- FMDravin
static const FlowModuleListEntryT _FMDravinDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleDravinC, FMDravin, "Dravin", _FMDravinDependencies, nullptr)
u32 FlowModuleDravinC::GSStart() { return 1; }
u32 FlowModuleDravinC::GSStop() { return 1; }

// ---- FMSZBlockArrow
static const FlowModuleListEntryT _FMSZBlockArrowDependencies[] = {{&FMEffectResource}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSZBlockArrowC, FMSZBlockArrow, "SZBlockArrow", _FMSZBlockArrowDependencies, nullptr)
u32 FlowModuleSZBlockArrowC::GSStart() { return 1; }
u32 FlowModuleSZBlockArrowC::GSStop() { return 1; }

// ---- FMSeason
static const FlowModuleListEntryT _FMSeasonDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSeasonC, FMSeason, "Season", _FMSeasonDependencies, nullptr)
u32 FlowModuleSeasonC::GSStart() { return 1; }
u32 FlowModuleSeasonC::GSStop() { return 1; }

// ---- FMSeasonStatMgr
static const FlowModuleListEntryT _FMSeasonStatMgrDependencies[] = {{&FMDB}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSeasonStatMgrC, FMSeasonStatMgr, "Season Stat Manager", _FMSeasonStatMgrDependencies, nullptr)
u32 FlowModuleSeasonStatMgrC::GSStart() { return 1; }
u32 FlowModuleSeasonStatMgrC::GSStop() { return 1; }

// ---- FMSpeedZoneIG
static const FlowModuleListEntryT _FMSpeedZoneIGDependencies[] = {{&FMEventQueue}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleSpeedZoneIGC, FMSpeedZoneIG, "SpeedZoneIG Module", _FMSpeedZoneIGDependencies, nullptr)
u32 FlowModuleSpeedZoneIGC::GSStart() { return 1; }
u32 FlowModuleSpeedZoneIGC::GSStop() { return 1; }

// ---- FMStylePointManager
static const FlowModuleListEntryT _FMStylePointManagerDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleStylePointManagerC, FMStylePointManager, "StylePointsManager", _FMStylePointManagerDependencies, nullptr)
u32 FlowModuleStylePointManagerC::GSStart() { return 1; }
u32 FlowModuleStylePointManagerC::GSStop() { return 1; }

// ---- FMStylePointMonitor
static const FlowModuleListEntryT _FMStylePointMonitorDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleStylePointMonitorC, FMStylePointMonitor, "Style Point Monitor", _FMStylePointMonitorDependencies, nullptr)
u32 FlowModuleStylePointMonitorC::GSStart() { return 1; }
u32 FlowModuleStylePointMonitorC::GSStop() { return 1; }
