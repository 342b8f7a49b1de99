// Memory-budget flow module.
#include "game/flow/membudget.h"

static const FlowModuleListEntryT _FMMemBudgetDependencies[] = {{nullptr}};
GS_DEFINE_FLOW_MODULE(MemBudgetC, FMMemBudget, "MemBudget", _FMMemBudgetDependencies, nullptr)
u32 MemBudgetC::GSStart() { return 1; }
u32 MemBudgetC::GSStop() { return 1; }
void MemBudgetC::RegisterAlloc(MemBudgetE, unsigned int) {}
void MemBudgetC::RegisterFree(MemBudgetE, unsigned int) {}
