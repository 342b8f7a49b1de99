// A flow test's tear-down: every started group stopped, highest first, the
// flow manager shut down and the leftovers put down.
#pragma once
#include "game/flow/gsflow.h"
#include "support/engine_state.h"

inline void TestFlowDown() {
  for (int id = FG_NUM_GROUPS - 1; id >= 0; --id)
    if (flowManager.IsGroupStarted(id)) flowManager.StopGroup(id);
  flowManager.Shutdown();
  TestFlowLeftoversDown();
}
