// Flow modules: fixed resource files.
#include "game/flow/fmmodules.h"

// ---- FMCarResource
static const FlowModuleListEntryT _FMCarResourceDependencies[] = {{&FMResource}, {nullptr}};
static const FlowModuleListEntryT _FMCarResourceAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCarResourceC, FMCarResource, "CarResource", _FMCarResourceDependencies, _FMCarResourceAntiDependencies)
u32 FlowModuleCarResourceC::GSStart() { return 1; }
u32 FlowModuleCarResourceC::GSStop() { return 1; }

// ---- FMCarResourceFE
static const FlowModuleListEntryT _FMCarResourceFEDependencies[] = {{&FMResource}, {nullptr}};
static const FlowModuleListEntryT _FMCarResourceFEAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCarResourceFEC, FMCarResourceFE, "CarResourceFE", _FMCarResourceFEDependencies, _FMCarResourceFEAntiDependencies)
u32 FlowModuleCarResourceFEC::GSStart() { return 1; }
u32 FlowModuleCarResourceFEC::GSStop() { return 1; }

// ---- FMEffectResource
static const FlowModuleListEntryT _FMEffectResourceDependencies[] = {{&FMResource}, {nullptr}};
static const FlowModuleListEntryT _FMEffectResourceAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleEffectResourceC, FMEffectResource, "EffectResource", _FMEffectResourceDependencies, _FMEffectResourceAntiDependencies)
u32 FlowModuleEffectResourceC::GSStart() { return 1; }
u32 FlowModuleEffectResourceC::GSStop() { return 1; }
