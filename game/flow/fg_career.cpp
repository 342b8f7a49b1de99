// Flow group 5, FGCareerC "Career Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"

namespace {

const FlowStageT _careerGroupStages[] = {
    {FS_CAREER_INIT, "Career Init"},
    {FS_CAREER_MANAGEMENT, "Career Management"},
    {FS_CAREER_SERIES_MANAGEMENT, "Career Series Management"},
    {FS_CAREER_RACE, "Career Race"},
    {FS_CAREER_SHUTDOWN, "Career Shutdown"},
    {-1, nullptr},
};

const FlowStageTransitionT _careerTransitions[] = {
    {74, 75}, {75, 76}, {76, 75}, {75, 77}, {77, 75}, {75, 78},
    {-1, -1},
};

// Stage 74.
const FlowModuleListEntryT _careerSetupModules[] = {
    {&FMSeasonStatMgr}, {&FMCareer}, {&FMResource}, {&FMGameSettings}, {&FMPlayerManager}, {nullptr},
};

// Stage 75.
const FlowModuleListEntryT _careerSeriesModules[] = {
    {&FMSeasonStatMgr}, {&FMCareer}, {&FMResource}, {&FMGameSettings}, {&FMUserProfilesInGame},
    {&FMPlayerManager}, {nullptr},
};

// Stages 76, 77.
const FlowModuleListEntryT _careerModules[] = {
    {&FMSeasonStatMgr}, {&FMCareer}, {&FMResource}, {&FMGameSettings}, {&FMUserProfilesInGame},
    {&FMPlayerManager}, {nullptr},
};

// Stage 78.
const FlowModuleListEntryT _careerShutdownModules[] = {
    {nullptr},
};

const GSStageModuleListT _careerStageLists[] = {
    {FS_CAREER_INIT, _careerSetupModules},
    {FS_CAREER_MANAGEMENT, _careerSeriesModules},
    {FS_CAREER_SERIES_MANAGEMENT, _careerModules},
    {FS_CAREER_RACE, _careerModules},
    {FS_CAREER_SHUTDOWN, _careerShutdownModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGCareerC::GSGetStageList() const { return _careerGroupStages; }
const FlowStageTransitionT* FGCareerC::GSGetTransitionList() const { return _careerTransitions; }
const FlowModuleListEntryT* FGCareerC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_careerStageLists, stage);
}
const char* FGCareerC::GSGetGroupName() const { return "Career Group"; }

void FGCareerC::GSProcess() {}
u8 FGCareerC::GSTransition(int, int) { return 1; }
