// Flow group 13, FGDravinC "Dravin Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager.h"
#include "game/modes/seasonmgr.h"

namespace {

// Runs the play-off mode: three ways in lead to one management stage, which alternates with races
// until shutdown stops the group. GSProcess decides when to leave a stage, and GSTransition
// prepares the race when the race stage is entered, setting the game mode and appointment before
// it sends the interface group to load. A continue flag held by the Dravin manager links
// management to the next race.
const FlowStageT _dravinGroupStages[] = {
    {FS_DRAVIN_INIT, "Dravin Init"},
    {FS_DRAVIN_INIT_NEW, "Dravin Init New"},
    {FS_DRAVIN_INIT_CONTINUE, "Dravin Init Continue"},
    {FS_DRAVIN_MANAGEMENT, "Dravin Management"},
    {FS_DRAVIN_RACE, "Dravin Race"},
    {FS_DRAVIN_SHUTDOWN, "Dravin Shutdown"},
    {-1, nullptr},
};

// Stages 199, 200 and 201 are alternative entries into management, 202. Race, 203, can return
// there or go straight to shutdown, 204.
const FlowStageTransitionT _dravinTransitions[] = {
    {199, 202}, {200, 202}, {201, 202}, {202, 203}, {203, 202}, {203, 204}, {202, 204},
    {-1, -1},
};

// Stages 199, 200, 201.
const FlowModuleListEntryT _dravinSetupModules[] = {
    {&FMSeasonStatMgr}, {&FMDravin}, {&FMResource}, {&FMGameSettings}, {&FMPlayerManager}, {nullptr},
};

// Stages 202, 203.
const FlowModuleListEntryT _dravinModules[] = {
    {&FMSeasonStatMgr}, {&FMDravin}, {&FMResource}, {&FMGameSettings}, {&FMUserProfilesInGame},
    {&FMPlayerManager}, {nullptr},
};

// Stage 204.
const FlowModuleListEntryT _dravinShutdownModules[] = {
    {nullptr},
};

const GSStageModuleListT _dravinStageLists[] = {
    {FS_DRAVIN_INIT, _dravinSetupModules},
    {FS_DRAVIN_INIT_NEW, _dravinSetupModules},
    {FS_DRAVIN_INIT_CONTINUE, _dravinSetupModules},
    {FS_DRAVIN_MANAGEMENT, _dravinModules},
    {FS_DRAVIN_RACE, _dravinModules},
    {FS_DRAVIN_SHUTDOWN, _dravinShutdownModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGDravinC::GSGetStageList() const { return _dravinGroupStages; }
const FlowStageTransitionT* FGDravinC::GSGetTransitionList() const { return _dravinTransitions; }
const FlowModuleListEntryT* FGDravinC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_dravinStageLists, stage);
}
const char* FGDravinC::GSGetGroupName() const { return "Dravin Group"; }

void FGDravinC::GSProcess() {
  switch (flowManager.GetActiveStage(FG_DRAVIN)) {
    case FS_DRAVIN_INIT:
    case FS_DRAVIN_INIT_CONTINUE: flowManager.QueueTransition(FG_DRAVIN, FS_DRAVIN_MANAGEMENT); break;
    case FS_DRAVIN_INIT_NEW:
      // Only this entry starts a new year. The plain and continue entries go to management with
      // the season as it stands.
      SeasonMgrStartNewYear(0, 0);
      flowManager.QueueTransition(FG_DRAVIN, FS_DRAVIN_MANAGEMENT);
      break;
    case FS_DRAVIN_MANAGEMENT:
      // The flag is a one-shot request and is cleared once the race is queued. Left set, it would
      // queue another race as soon as the group came back to management.
      if (DravinMgrGetContinueToNextRaceFlag()) {
        flowManager.QueueTransition(FG_DRAVIN, FS_DRAVIN_RACE);
        DravinMgrSetContinueToNextRaceFlag(0);
      }
      break;
    case FS_DRAVIN_SHUTDOWN: flowManager.StopGroup(FG_DRAVIN); break;
    default: break;
  }
}

// Work is done only on entry to the race stage; other changes return at once.
u8 FGDravinC::GSTransition(int from, int to) {
  GSNoteUnlistedTransition(FG_DRAVIN, GSGetTransitionList(), from, to);
  if (to != FS_DRAVIN_RACE) return 1;
  SeasonAppointmentT appt;
  SeasonScheduleC::GetNextRaceToAttend(&appt);
  // Nothing left to attend: loading would set up a race that does not exist.
  if (appt.raceId == 0xFFFF) {
    GSLog("play-off: no race left to attend; back to the play-off screen");
    // The group is already on its way into the race stage, so the way out is a second transition,
    // 203 to 202. Returning before GameSetGameMode leaves the mode and the interface group
    // untouched.
    flowManager.QueueTransition(FG_DRAVIN, FS_DRAVIN_MANAGEMENT);
    return 1;
  }
  GameSetGameMode(GAMEMODE_PLAYOFF);
  SeasonMgrStartAppt(&appt);
  LoadingPrepForLoad();
  // Straight on from a finished race, the loaded race restarts in game.
  const int ui = GSStageOf(FG_INTERFACE);
  // From in game, 11, or end of race, 13, the interface goes to 7, whose process step queues 8;
  // from the front end, 5, it goes to 8 directly. Both routes start the race group in
  // FGInterfaceC::GSTransition, on the change 7 to 8 or 5 to 8.
  flowManager.QueueTransition(FG_INTERFACE, (ui == FS_INTERFACE_IN_GAME || ui == FS_INTERFACE_ENDRACE)
                                                ? FS_INTERFACE_RESTARTINGAME
                                                : FS_INTERFACE_LOADINGINGAME);
  return 1;
}
