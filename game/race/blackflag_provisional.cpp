// PROVISIONAL black-flag module: its name and dependencies with the least
// start and stop. The race-control work replaces this file whole.
#include "game/flow/fmmodules.h"

static const FlowModuleListEntryT _BlackFlagDependencyList[] = {{&FMGameManager}, {nullptr}};
GS_DEFINE_FLOW_MODULE(BlackFlagC, BlackFlag, "BlackFlag", _BlackFlagDependencyList, nullptr)
u32 BlackFlagC::GSStart() { return 1; }
u32 BlackFlagC::GSStop() { return 1; }
