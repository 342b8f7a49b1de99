// Flow modules: ai.
#include "game/ai/ai.h"
#include "game/flow/fmmodules.h"

// ---- FMAI
static const FlowModuleListEntryT _FMAIDependencies[] = {{&FMGameManager}, {&FMLine}, {&FMAISpeeds}, {&FMLogicalCar}, {nullptr}};
// The null entry ends the dependency list, which carries no count. FMAISpeeds, defined further
// down, is one of the dependencies and brings FMMemBudget in with it.
GS_DEFINE_FLOW_MODULE(FlowModuleAIC, FMAI, "AI", _FMAIDependencies, nullptr)
u32 FlowModuleAIC::GSStart() {
  AIInit();
  // The result is fixed at 1, since AIInit hands back nothing that is read here.
  return 1;
}
u32 FlowModuleAIC::GSStop() {
  AIShutdown();
  return 1;
}

// ---- FMAISpeeds
static const FlowModuleListEntryT _FMAISpeedsDependencies[] = {{&FMMemBudget}, {nullptr}};
GS_DEFINE_FLOW_MODULE(FlowModuleAISpeedsC, FMAISpeeds, "AISpeeds", _FMAISpeedsDependencies, nullptr)
u32 FlowModuleAISpeedsC::GSStart() {
  AISpeedsConstructor();
  return 1;
}
u32 FlowModuleAISpeedsC::GSStop() {
  AISpeedsDestructor();
  return 1;
}
