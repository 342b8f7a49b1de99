/*
 * Moves the interface flow group to a stage or stops it, remembering in one flag whether the flow
 * manager was started here, because only then may it be shut down.
 */
#include "support/interface_stage.h"

#include "Source/Common/FlowMan/flowman.h"
#include "game/flow/gsflow.h"

namespace {
bool g_started = false;  // the flow manager is this helper's
}

void TestSetInterfaceStage(int stage) {
  if (stage < 0) {
    if (g_started) {
      flowManager.Shutdown();
    } else if (FlowGroupC* g = flowManager.GetGroup(FG_INTERFACE)) {
      g->Stop();
    }
    g_started = false;
    return;
  }
  if (!flowManager.IsInitialized()) {
    flowManager.Init();
    g_started = true;
  }
  if (FlowGroupC* g = flowManager.GetGroup(FG_INTERFACE)) g->Start(stage);
}
