// Flow group 13, FGDravinC "Dravin Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"

namespace {

const FlowStageT _dravinGroupStages[] = {
    {FS_DRAVIN_INIT, "Dravin Init"},
    {FS_DRAVIN_INIT_NEW, "Dravin Init New"},
    {FS_DRAVIN_INIT_CONTINUE, "Dravin Init Continue"},
    {FS_DRAVIN_MANAGEMENT, "Dravin Management"},
    {FS_DRAVIN_RACE, "Dravin Race"},
    {FS_DRAVIN_SHUTDOWN, "Dravin Shutdown"},
    {-1, nullptr},
};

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

void FGDravinC::GSProcess() {}
u8 FGDravinC::GSTransition(int, int) { return 1; }
