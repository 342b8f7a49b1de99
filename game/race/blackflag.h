// Black-flag flow module of race control (listed in the race stages).
#pragma once
#include "game/flow/gsflow.h"

class BlackFlagC : public GSFlowModuleC {
 public:
  GS_FLOW_MODULE_OPERATIONS
  // One tick of the offence monitor.
  void Process();
  // Clears the module's state and its offence monitor.
  void Reset();
  // The offender's car goes to the AI for a cool-down and a pit stop.
  void BeginCoolDown();
};
extern BlackFlagC BlackFlag;
