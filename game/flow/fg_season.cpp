// Flow group 4, FGSeasonC "Season Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager.h"

namespace {

// Runs season play as a small stage machine: set-up moves on to management by itself, management
// and race alternate, and shutdown stops the group. The tables hold the stages, the listed moves
// between them and the modules of each stage, and the getters hand them out. GSProcess() acts only
// in set-up and shutdown, so the other moves are queued from elsewhere, as when the simulation
// group's End() queues the race stage.
const FlowStageT _seasonGroupStages[] = {
    {FS_SEASON_INIT, "Season Init"},
    {FS_SEASON_MANAGEMENT, "Season Management"},
    {FS_SEASON_RACE, "Season Race"},
    {FS_SEASON_IDLE, "Season Idle"},
    {FS_SEASON_SHUTDOWN, "Season Shutdown"},
    {-1, nullptr},
};

// The pairs are bare numbers while the other tables use the FS_SEASON_ names, so a renumbered
// stage must be changed here by hand. A race goes back to management (71 to 70) before shutdown
// (70 to 73).
const FlowStageTransitionT _seasonTransitions[] = {
    {69, 70}, {70, 71}, {71, 70}, {70, 73}, {72, 73},
    {-1, -1},
};

// Stage 69.
const FlowModuleListEntryT _seasonSetupModules[] = {
    {&FMSeasonStatMgr}, {&FMSeason}, {&FMResource}, {&FMGameSettings}, {nullptr},
};

// Stage 70.
const FlowModuleListEntryT _seasonModules[] = {
    {&FMSeasonStatMgr}, {&FMSeason}, {&FMResource}, {&FMGameSettings}, {&FMUserProfilesInGame}, {nullptr},
};

// Stage 71.
const FlowModuleListEntryT _seasonRaceModules[] = {
    {&FMSeasonStatMgr}, {&FMSeason}, {&FMResource}, {&FMGameSettings}, {&FMUserProfilesInGame},
    {&FMPlayerManager}, {nullptr},
};

// Stage 72.
const FlowModuleListEntryT _seasonIdleModules[] = {
    {nullptr},
};

// Stage 73.
const FlowModuleListEntryT _seasonShutdownModules[] = {
    {nullptr},
};

const GSStageModuleListT _seasonStageLists[] = {
    {FS_SEASON_INIT, _seasonSetupModules},
    {FS_SEASON_MANAGEMENT, _seasonModules},
    {FS_SEASON_RACE, _seasonRaceModules},
    {FS_SEASON_IDLE, _seasonIdleModules},
    {FS_SEASON_SHUTDOWN, _seasonShutdownModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGSeasonC::GSGetStageList() const { return _seasonGroupStages; }
const FlowStageTransitionT* FGSeasonC::GSGetTransitionList() const { return _seasonTransitions; }
const FlowModuleListEntryT* FGSeasonC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_seasonStageLists, stage);
}
const char* FGSeasonC::GSGetGroupName() const { return "Season Group"; }

void FGSeasonC::GSProcess() {
  switch (flowManager.GetActiveStage(FG_SEASON)) {
    case FS_SEASON_INIT: flowManager.QueueTransition(FG_SEASON, FS_SEASON_MANAGEMENT); break;
    case FS_SEASON_SHUTDOWN: flowManager.StopGroup(FG_SEASON); break;
    default: break;
  }
}

// A season race loads through the interface group.
u8 FGSeasonC::GSTransition(int from, int to) {
  GSNoteUnlistedTransition(FG_SEASON, GSGetTransitionList(), from, to);
  // Only the target stage is tested, so loading starts whichever stage the race is entered from.
  if (to == FS_SEASON_RACE) {
    LoadingPrepForLoad();
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME);
  }
  return 1;
}
