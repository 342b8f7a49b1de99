// Flow group 9, FGSpeedZoneC "SpeedZone_Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"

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

void FGSpeedZoneC::GSProcess() {}
u8 FGSpeedZoneC::GSTransition(int, int) { return 1; }
