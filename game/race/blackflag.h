// Black-flag flow module of race control (listed in the race stages).
#pragma once
#include "game/flow/gsflow.h"

struct RaceEventFlag;

// The offence monitor: watches the players' cars in online races.
class BlackFlagMonC {
 public:
  // A flagged car's player gets a damage caution against it.
  void IncrDmgCautions(RaceEventFlag* flag);
  // Does nothing.
  void IncrCarSpun(RaceEventFlag* flag);
};

class BlackFlagC : public GSFlowModuleC {
 public:
  GS_FLOW_MODULE_OPERATIONS
  // One tick of the offence monitor.
  void Process();
  // Clears the module's state and its offence monitor.
  void Reset();
  // The offender's car goes to the AI for a cool-down and a pit stop.
  void BeginCoolDown();
  // Active only in online races.
  u8 IsActive() const;
  // Collects a black flag passed on by the flag handler.
  void AddEvent(RaceEventFlag* flag);
  // The offence monitor while it exists, else null.
  static BlackFlagMonC* s_pBlackFlagMon;
};
extern BlackFlagC BlackFlag;
