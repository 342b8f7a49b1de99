// Memory-budget flow module: listed in every race stage; its budget hooks
// record nothing on this build.
#pragma once
#include "game/flow/gsflow.h"

enum MemBudgetE : int {};

class MemBudgetC : public GSFlowModuleC {
 public:
  GS_FLOW_MODULE_OPERATIONS

  // Called by the loaders with their category and byte count; do nothing.
  void RegisterAlloc(MemBudgetE category, unsigned int bytes);
  void RegisterFree(MemBudgetE category, unsigned int bytes);
};
extern MemBudgetC FMMemBudget;
