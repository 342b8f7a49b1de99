// Flow modules: fixed resource files.
#include "Source/Common/Resource/resman.h"
#include "ui/host/uiservices.h"
#include "game/flow/fmmodules.h"

// ---- FMCarResource
static const FlowModuleListEntryT _FMCarResourceDependencies[] = {{&FMResource}, {nullptr}};
static const FlowModuleListEntryT _FMCarResourceAntiDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleCarResourceC, FMCarResource, "CarResource", _FMCarResourceDependencies, _FMCarResourceAntiDependencies,
                           (ResManOpenResource(2, "cardata.dat")),
                           (ResManCloseResource(2)))

// ---- FMCarResourceFE
static const FlowModuleListEntryT _FMCarResourceFEDependencies[] = {{&FMResource}, {nullptr}};
static const FlowModuleListEntryT _FMCarResourceFEAntiDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleCarResourceFEC, FMCarResourceFE, "CarResourceFE", _FMCarResourceFEDependencies, _FMCarResourceFEAntiDependencies,
                           (ResManOpenResource(1, "carresFE.dat"), ResManOpenResource(0, "carparts.dat"), CarPartsResMgrInit(), FECarSkinMgrC::Create()),
                           (FECarSkinMgrC::Destroy(), CarPartsResMgrShutdown(), ResManCloseResource(0), ResManCloseResource(1)))

// ---- FMEffectResource
static const FlowModuleListEntryT _FMEffectResourceDependencies[] = {{&FMResource}, {nullptr}};
static const FlowModuleListEntryT _FMEffectResourceAntiDependencies[] = {{nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleEffectResourceC, FMEffectResource, "EffectResource", _FMEffectResourceDependencies, _FMEffectResourceAntiDependencies,
                           (ResManOpenResource(3, "effect.dat")),
                           (ResManCloseResource(3)))
