// Memory-budget flow module.
#include "game/flow/membudget.h"

// Defines the memory-budget flow module, whose dependency list holds only a null entry and whose
// hooks ignore their arguments.
static const FlowModuleListEntryT _FMMemBudgetDependencies[] = {{nullptr}};
GS_DEFINE_MARKER_FLOW_MODULE(MemBudgetC, FMMemBudget, "MemBudget", _FMMemBudgetDependencies, nullptr)
void MemBudgetC::RegisterAlloc(MemBudgetE, unsigned int) {}
void MemBudgetC::RegisterFree(MemBudgetE, unsigned int) {}
