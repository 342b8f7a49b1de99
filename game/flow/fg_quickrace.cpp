// Flow group 3, FGQuickRaceC "Quick_Race_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"

namespace {

// Setup and race share one module list and may follow each other in both directions, so a further
// race can be set up without leaving the group.
const FlowStageT _quickRaceGroupStages[] = {
    {FS_QUICKRACE_RACE_SETUP, "Race Setup"},
    {FS_QUICKRACE_RACE, "Race"},
    {FS_QUICKRACE_RACE_SHUTDOWN, "Race Shutdown"},
    {-1, nullptr},
};

// Shutdown can be entered from either stage, and no pair leads out of it because GSProcess stops
// the group there.
const FlowStageTransitionT _quickRaceTransitions[] = {
    {66, 67}, {67, 66}, {66, 68}, {67, 68},
    {-1, -1},
};

// Stages 66, 67.
const FlowModuleListEntryT _quickRaceModules[] = {
    {&FMResource}, {&FMStatMgr}, {&FMStylePointMonitor}, {&FMQuickRace}, {&FMGameSettings},
    {&FMPlayerManager}, {nullptr},
};

// Stage 68.
const FlowModuleListEntryT _quickRaceShutdownModules[] = {
    {nullptr},
};

// Shutdown has an empty list; the other two rows point at the same one, so a module added there
// serves both stages.
const GSStageModuleListT _quickraceStageLists[] = {
    {FS_QUICKRACE_RACE_SETUP, _quickRaceModules},
    {FS_QUICKRACE_RACE, _quickRaceModules},
    {FS_QUICKRACE_RACE_SHUTDOWN, _quickRaceShutdownModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGQuickRaceC::GSGetStageList() const { return _quickRaceGroupStages; }
const FlowStageTransitionT* FGQuickRaceC::GSGetTransitionList() const { return _quickRaceTransitions; }
const FlowModuleListEntryT* FGQuickRaceC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_quickraceStageLists, stage);
}
const char* FGQuickRaceC::GSGetGroupName() const { return "Quick_Race_Group"; }

// The group ends itself at its shutdown stage.
void FGQuickRaceC::GSProcess() {
  if (flowManager.GetActiveStage(FG_QUICK_RACE) == FS_QUICKRACE_RACE_SHUTDOWN) flowManager.StopGroup(FG_QUICK_RACE);
}
u8 FGQuickRaceC::GSTransition(int from, int to) {
  // A pair missing from the list is noted and nothing more: the answer is 1 either way.
  GSNoteUnlistedTransition(FG_QUICK_RACE, GSGetTransitionList(), from, to);
  return 1;
}
