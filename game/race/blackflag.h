// Black-flag flow module of race control (listed in the race stages).
#pragma once
#include "game/flow/gsflow.h"

class BlackFlagC : public GSFlowModuleC {
 public:
  u32 GSStart() override;
  u32 GSStop() override;
  const FlowModuleListEntryT* GSGetDependencyList() const override;
  const FlowModuleListEntryT* GSGetAntiDependencyList() const override;
  const char* GSGetModuleName() const override;
};
extern BlackFlagC BlackFlag;
