// Memory-budget flow module: listed in every race stage; its budget hooks
// record nothing on this build.
#pragma once
#include "game/flow/gsflow.h"

enum MemBudgetE : int {};

class MemBudgetC : public GSFlowModuleC {
 public:
  u32 GSStart() override;
  u32 GSStop() override;
  const FlowModuleListEntryT* GSGetDependencyList() const override;
  const FlowModuleListEntryT* GSGetAntiDependencyList() const override;
  const char* GSGetModuleName() const override;

  // Called by the loaders with their category and byte count; do nothing.
  void RegisterAlloc(MemBudgetE category, unsigned int bytes);
  void RegisterFree(MemBudgetE category, unsigned int bytes);
};
extern MemBudgetC FMMemBudget;
