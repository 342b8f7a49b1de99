// Black-flag flow module of race control (listed in the race stages).
#pragma once
#include "game/flow/gsflow.h"

class BlackFlagC : public GSFlowModuleC {
 public:
  GS_FLOW_MODULE_OPERATIONS
  // One tick of the offence monitor.
  void Process();
};
extern BlackFlagC BlackFlag;
