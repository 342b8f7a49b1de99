// Flow group 10, FGSimulationC "Simulation_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"

namespace {

const FlowStageT _NGSimulation_GroupStages[] = {
    {FS_SIMULATION_CHECK, "Simulation Check"},
    {FS_SIMULATION_BEGIN, "Simulation Begin"},
    {FS_SIMULATION_RUN, "Simulation Run"},
    {FS_SIMULATION_PAUSE, "Simulation Pause"},
    {FS_SIMULATION_END, "Simulation End"},
    {FS_SIMULATION_STOP, "Simulation Stop"},
    {-1, nullptr},
};

const FlowStageTransitionT _NGSimulation_Transitions[] = {
    {193, 194}, {193, 196}, {193, 197}, {193, 198}, {194, 195}, {195, 196}, {196, 194}, {196, 197},
    {196, 198}, {195, 197}, {197, 193},
    {-1, -1},
};

// Stage 193.
const FlowModuleListEntryT _NGSimulation_CheckModules[] = {
    {nullptr},
};

// Stage 194.
const FlowModuleListEntryT _NGSimulation_BeginModules[] = {
    {nullptr},
};

// Stage 195.
const FlowModuleListEntryT _NGSimulation_RunModules[] = {
    {&FMRaceSimulator}, {&FMPlayerManager}, {nullptr},
};

// Stage 196.
const FlowModuleListEntryT _NGSimulation_PauseModules[] = {
    {nullptr},
};

// Stage 197.
const FlowModuleListEntryT _NGSimulation_EndModules[] = {
    {nullptr},
};

// Stage 198.
const FlowModuleListEntryT _NGSimulation_StopModules[] = {
    {nullptr},
};

const GSStageModuleListT _simulationStageLists[] = {
    {FS_SIMULATION_CHECK, _NGSimulation_CheckModules},
    {FS_SIMULATION_BEGIN, _NGSimulation_BeginModules},
    {FS_SIMULATION_RUN, _NGSimulation_RunModules},
    {FS_SIMULATION_PAUSE, _NGSimulation_PauseModules},
    {FS_SIMULATION_END, _NGSimulation_EndModules},
    {FS_SIMULATION_STOP, _NGSimulation_StopModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGSimulationC::GSGetStageList() const { return _NGSimulation_GroupStages; }
const FlowStageTransitionT* FGSimulationC::GSGetTransitionList() const { return _NGSimulation_Transitions; }
const FlowModuleListEntryT* FGSimulationC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_simulationStageLists, stage);
}
const char* FGSimulationC::GSGetGroupName() const { return "Simulation_Group"; }

void FGSimulationC::GSProcess() {}
u8 FGSimulationC::GSTransition(int, int) { return 1; }
