// Flow group 7, FGLightningC "Lightning_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager.h"
#include "game/flow/racegroup.h"
#include "game/modes/lightning.h"
#include "game/modes/lightning_local.h"
#include "game/render/carobj.h"
#include "game/render/trackobj.h"
#include "game/world/car.h"
#include "ui/runtime/ivox.h"

namespace {

// Three tables drive the group: this one names the stages, the next lists the expected changes,
// and the last picks the modules each stage runs. GSProcess then watches the race group frame by
// frame and queues this group's own changes from what it sees. Each table ends with a -1 row, so a
// new row goes above it.
const FlowStageT _lightningGroupStages[] = {
    {FS_LIGHTNING_SCENARIO_SETUP, "Lightning Scenario Setup"},
    {FS_LIGHTNING_SCENARIO_RACE, "Lightning Scenario Race"},
    {FS_LIGHTNING_PAUSE, "Lightning Pause"},
    {FS_LIGHTNING_RESUME, "Lightning Resume"},
    {FS_LIGHTNING_RESULTS, "Lightning Results"},
    {FS_LIGHTNING_QUIT, "Lightning Quit"},
    {FS_LIGHTNING_SHUTDOWN, "Lightning Shutdown"},
    {-1, nullptr},
};

// A pause runs 53, 54, 55 and back to 53. The results may lead to another run of the race (56, 53)
// or to a new setup (56, 52).
const FlowStageTransitionT _lightningTransitions[] = {
    {52, 53}, {53, 54}, {53, 52}, {53, 56}, {54, 55}, {54, 56}, {54, 57}, {55, 53}, {56, 53}, {56, 52},
    {52, 58},
    {-1, -1},
};

// Stages 52, 53, 54, 55, 56.
const FlowModuleListEntryT _lightningModules[] = {
    {&FMResource}, {&FMStatMgr}, {&FMStylePointMonitor}, {&FMLightning}, {&FMPlayerManager}, {nullptr},
};

// Stage 58.
const FlowModuleListEntryT _lightningShutdownModules[] = {
    {nullptr},
};

const GSStageModuleListT _lightningStageLists[] = {
    {FS_LIGHTNING_SCENARIO_SETUP, _lightningModules},
    {FS_LIGHTNING_SCENARIO_RACE, _lightningModules},
    {FS_LIGHTNING_PAUSE, _lightningModules},
    {FS_LIGHTNING_RESUME, _lightningModules},
    {FS_LIGHTNING_RESULTS, _lightningModules},
    {FS_LIGHTNING_SHUTDOWN, _lightningShutdownModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGLightningC::GSGetStageList() const { return _lightningGroupStages; }
const FlowStageTransitionT* FGLightningC::GSGetTransitionList() const { return _lightningTransitions; }
const FlowModuleListEntryT* FGLightningC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_lightningStageLists, stage);
}
const char* FGLightningC::GSGetGroupName() const { return "Lightning_Group"; }

void FGLightningC::GSProcess() {
  switch (flowManager.GetActiveStage(FG_LIGHTNING)) {
    case FS_LIGHTNING_SCENARIO_RACE: {
      // The tasks are judged only while the race group is in its race or post-race stage, so a
      // race that is paused or still counting down does not count against them.
      const int race = GSStageOf(FG_RACE);
      if (race == FS_RACE_RACE) {
        ScenarioMonitorTasks();
        if (ScenarioEndImmediately()) ScenarioStartExitTimer();
        // Asked after the exit timer may have been started, so a timer begun in this frame is
        // already in place.
        if (ScenarioTransition()) {
          // Ghosted cars turn solid for the results.
          for (s32 i = 0; i < GameGetNumCars(); ++i)
            if (Car_t* car = CarGetByIndex(i)) CarObjSetGhost(car, 0);
          TrkObjSetDynStretch(1);
          IvoxCallFunction("/_global/AdvanceToPostRaceMenu", nullptr, nullptr, 0);
          // Both groups are queued in the same frame, so the race's menu and this group's results
          // start together.
          FGRaceQueueTransition(FS_RACE_POSTRACEMENU);
          flowManager.QueueTransition(FG_LIGHTNING, FS_LIGHTNING_RESULTS);
        }
      } else if (race == FS_RACE_POSTRACE) {
        // The finish is judged here too, whether or not the finish commentary plays.
        ScenarioMonitorTasks();
      } else if (race == FS_RACE_POSTRACEMENU) {
        // The race group can reach its menu without the branch above, for instance after a normal
        // finish; without this the group would stay in stage 53.
        IvoxCallFunction("/_global/AdvanceToPostRaceMenu", nullptr, nullptr, 0);
        flowManager.QueueTransition(FG_LIGHTNING, FS_LIGHTNING_RESULTS);
      }
      break;
    }
    case FS_LIGHTNING_SHUTDOWN: flowManager.StopGroup(FG_LIGHTNING); break;
    default: break;
  }
}
u8 FGLightningC::GSTransition(int from, int to) {
  // An unlisted change is only noted: the method answers 1 for every pair.
  GSNoteUnlistedTransition(FG_LIGHTNING, GSGetTransitionList(), from, to);
  // The tasks' last judgement, at the finish; the results screen scores it.
  if (to == FS_LIGHTNING_RESULTS) ScenarioMonitorTasks();
  return 1;
}
