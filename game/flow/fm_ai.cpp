// Flow modules: ai.
#include "game/race/ai.h"
#include "game/flow/fmmodules.h"

// ---- FMAI
static const FlowModuleListEntryT _FMAIDependencies[] = {{&FMGameManager}, {&FMLine}, {&FMAISpeeds}, {&FMLogicalCar}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleAIC, FMAI, "AI", _FMAIDependencies, nullptr,
                           (AIInit()),
                           (AIShutdown()))

// ---- FMAISpeeds
static const FlowModuleListEntryT _FMAISpeedsDependencies[] = {{&FMMemBudget}, {nullptr}};
GS_DEFINE_CALL_FLOW_MODULE(FlowModuleAISpeedsC, FMAISpeeds, "AISpeeds", _FMAISpeedsDependencies, nullptr,
                           (AISpeedsConstructor()),
                           (AISpeedsDestructor()))
