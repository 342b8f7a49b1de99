// Flow group 9, FGSpeedZoneC "SpeedZone_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"
#include "game/flow/racegroup.h"
#include "game/modes/scenario.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "ui/runtime/ivox.h"

namespace {

const FlowStageT _NGSpeedZone_GroupStages[] = {
    {FS_SPEEDZONE_SETUP, "SpeedZone Setup"},
    {FS_SPEEDZONE_RACE, "SpeedZone Race"},
    {FS_SPEEDZONE_PRESSSTART, "SpeedZone PressStart"},
    {FS_SPEEDZONE_SHUTDOWN, "SpeedZone Shutdown"},
    {-1, nullptr},
};

const FlowStageTransitionT _NGSpeedZone_Transitions[] = {
    {189, 191}, {191, 190}, {191, 189}, {190, 189}, {190, 192}, {189, 192},
    {-1, -1},
};

// Stage 189.
const FlowModuleListEntryT _NGSpeedZoneModules[] = {
    {&FMSpeedZone}, {&FMPlayerManager}, {nullptr},
};

// Stages 190, 191, 192.
const FlowModuleListEntryT _NGSpeedZoneIGModules[] = {
    {&FMSpeedZone}, {&FMPlayerManager}, {nullptr},
};

}  // namespace

const FlowStageT* FGSpeedZoneC::GSGetStageList() const { return _NGSpeedZone_GroupStages; }
const FlowStageTransitionT* FGSpeedZoneC::GSGetTransitionList() const { return _NGSpeedZone_Transitions; }
// Every stage but the set-up stage runs the in-game list.
const FlowModuleListEntryT* FGSpeedZoneC::GSGetStageModuleList(int stage) const {
  return stage == FS_SPEEDZONE_SETUP ? _NGSpeedZoneModules : _NGSpeedZoneIGModules;
}
const char* FGSpeedZoneC::GSGetGroupName() const { return "SpeedZone_Group"; }

// A speed-zone race leaves for the post-race menu once its scenario is over
// (finished, or ended at once) and the exit time has passed. Both conditions
// and the game clock: the exit time is a game time.
bool SpeedZoneShouldExit(ScenarioC* scenario) {
  if (!scenario) return false;
  const bool over = scenario->IsFinished() || scenario->EndImmediately();
  return over && gameData.uTime > scenario->GetExitTime();
}

void FGSpeedZoneC::GSProcess() {
  switch (flowManager.GetActiveStage(FG_SPEED_ZONE)) {
    case FS_SPEEDZONE_RACE:
      if (RSGetRaceStage() != 3 || !SZScn_pObj) break;
      SZScn_pObj->Update();
      if (SpeedZoneShouldExit(SZScn_pObj) && flowManager.GetQueuedTransition(FG_RACE) == -1) {
        IvoxCallFunction("/_global/AdvanceToPostRaceMenu", nullptr, nullptr, 0);
        FGRaceQueueTransition(FS_RACE_POSTRACEMENU);
      }
      break;
    case FS_SPEEDZONE_SHUTDOWN: flowManager.StopGroup(FG_SPEED_ZONE); break;
    default: break;
  }
}
u8 FGSpeedZoneC::GSTransition(int from, int to) {
  GSNoteUnlistedTransition(FG_SPEED_ZONE, GSGetTransitionList(), from, to);
  return 1;
}
