// Flow modules: fixed resource files.
#include "Source/Common/Resource/resman.h"
#include "ui/host/uiservices.h"
#include "game/flow/fmmodules.h"

// ---- FMCarResource
static const FlowModuleListEntryT _FMCarResourceDependencies[] = {{&FMResource}, {nullptr}};
// Just the terminator: the module names no other module that it conflicts with.
static const FlowModuleListEntryT _FMCarResourceAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCarResourceC, FMCarResource, "CarResource", _FMCarResourceDependencies, _FMCarResourceAntiDependencies)
u32 FlowModuleCarResourceC::GSStart() {
  // The first argument is the slot by which the file is later fetched and closed. The modules here
  // use 0 to 3 with no overlap, so a new file needs a free number and GSStop must close the same
  // one.
  ResManOpenResource(2, "cardata.dat");
  return 1;
}
u32 FlowModuleCarResourceC::GSStop() {
  ResManCloseResource(2);
  return 1;
}

// ---- FMCarResourceFE
static const FlowModuleListEntryT _FMCarResourceFEDependencies[] = {{&FMResource}, {nullptr}};
static const FlowModuleListEntryT _FMCarResourceFEAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleCarResourceFEC, FMCarResourceFE, "CarResourceFE", _FMCarResourceFEDependencies, _FMCarResourceFEAntiDependencies)
u32 FlowModuleCarResourceFEC::GSStart() {
  // Both files are opened before the parts manager and the skin manager are created. Slot 1 is
  // also read by FMUISCarObj, which loads its stock car texture from it.
  ResManOpenResource(1, "carresFE.dat");
  ResManOpenResource(0, "carparts.dat");
  CarPartsResMgrInit();
  FECarSkinMgrC::Create();
  return 1;
}
u32 FlowModuleCarResourceFEC::GSStop() {
  // Exact reverse of the start: the two managers go while slots 0 and 1 are still open.
  FECarSkinMgrC::Destroy();
  CarPartsResMgrShutdown();
  ResManCloseResource(0);
  ResManCloseResource(1);
  return 1;
}

// ---- FMEffectResource
static const FlowModuleListEntryT _FMEffectResourceDependencies[] = {{&FMResource}, {nullptr}};
static const FlowModuleListEntryT _FMEffectResourceAntiDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleEffectResourceC, FMEffectResource, "EffectResource", _FMEffectResourceDependencies, _FMEffectResourceAntiDependencies)
u32 FlowModuleEffectResourceC::GSStart() {
  ResManOpenResource(3, "effect.dat");
  return 1;
}
u32 FlowModuleEffectResourceC::GSStop() {
  ResManCloseResource(3);
  return 1;
}
