// Flow group 11, FGPrologueC "Prologue_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"

namespace {

const FlowStageT _prologueGroupStages[] = {
    {FS_PROLOGUE_SCENARIO_SETUP, "Prologue Scenario Setup"},
    {FS_PROLOGUE_RACE_LOADING, "Prologue Race Loading"},
    {FS_PROLOGUE_INTRO_FMV, "Prologue Intro FMV"},
    {FS_PROLOGUE_SCENARIO_RACE, "Prologue Scenario Race"},
    {FS_PROLOGUE_WIN_FMV, "Prologue Win FMV"},
    {FS_PROLOGUE_QUIT, "Prologue Quit"},
    {-1, nullptr},
};

const FlowStageTransitionT _prologueTransitions[] = {
    {59, 60}, {60, 61}, {61, 62}, {62, 64}, {62, 63}, {63, 64},
    {-1, -1},
};

// Stages 59, 60, 61, 62, 63, 64.
const FlowModuleListEntryT _prologueModules[] = {
    {&FMPlayerManager}, {nullptr},
};

const GSStageModuleListT _prologueStageLists[] = {
    {FS_PROLOGUE_SCENARIO_SETUP, _prologueModules},
    {FS_PROLOGUE_RACE_LOADING, _prologueModules},
    {FS_PROLOGUE_INTRO_FMV, _prologueModules},
    {FS_PROLOGUE_SCENARIO_RACE, _prologueModules},
    {FS_PROLOGUE_WIN_FMV, _prologueModules},
    {FS_PROLOGUE_QUIT, _prologueModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGPrologueC::GSGetStageList() const { return _prologueGroupStages; }
const FlowStageTransitionT* FGPrologueC::GSGetTransitionList() const { return _prologueTransitions; }
const FlowModuleListEntryT* FGPrologueC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_prologueStageLists, stage);
}
const char* FGPrologueC::GSGetGroupName() const { return "Prologue_Group"; }

void FGPrologueC::GSProcess() {}
u8 FGPrologueC::GSTransition(int, int) { return 1; }
