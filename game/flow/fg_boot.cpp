// Flow group 12, FGBootC "Boot_Group": stages, transitions and module lists.
#include "game/db/bootautosave.h"
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"

namespace {

// Supplies the boot flow group, which takes the start-up card checks through their stages, with
// side steps for reboot, progressive mode and the autosave switch. Stages, listed pairs and the
// single module list are constant tables returned by the getters, while the stage logic sits
// behind BootGroupProcess, which GSProcess calls.
const FlowStageT _FGBoot_Stages[] = {
    {FS_BOOT_WAITTOSTART, "Boot WaitToStart"},
    {FS_BOOT_BEGIN, "Boot Begin"},
    {FS_BOOT_PROBE, "Boot Probe"},
    {FS_BOOT_MOUNT, "Boot Mount"},
    {FS_BOOT_CHECK, "Boot Check"},
    {FS_BOOT_GETFILES, "Boot GetFiles"},
    {FS_BOOT_GETFREESPACE, "Boot GetFreeSpace"},
    {FS_BOOT_GETFREEENTRIES, "Boot GetFreeEntries"},
    {FS_BOOT_FORMATSTART, "Boot FormatStart"},
    {FS_BOOT_FORMATCONFIRMED, "Boot FormatConfirmed"},
    {FS_BOOT_FORMAT, "Boot Format"},
    {FS_BOOT_WAITFORINPUT, "Boot WaitForInput"},
    {FS_BOOT_WAITFORTIMER, "Boot WaitForTimer"},
    {FS_BOOT_NEXT, "Boot Next"},
    {FS_BOOT_END, "Boot End"},
    {FS_BOOT_REBOOT, "Boot Reboot"},
    {FS_BOOT_PROGRESSIVE, "Boot Progressive"},
    {FS_BOOT_AUTOSAVE, "Boot Autosave"},
    {FS_BOOT_ENABLEAUTOSAVE, "Boot EnableAutosave"},
    {FS_BOOT_DISABLEAUTOSAVE, "Boot DisableAutosave"},
    {-1, nullptr},
};

// The card path runs 141 to 148 in order and reaches Next, 154, which can loop to 143 for another
// probe, go to 157 or 159 for autosave, or finish at 160. WaitForInput, 153, can be entered from
// steps 143 to 148; formatting leaves it through 149 or 150 to 151 and then returns to 154.
const FlowStageTransitionT _FGBoot_Transitions[] = {
    {141, 142}, {142, 156}, {142, 143}, {143, 144}, {144, 145}, {145, 146}, {146, 147}, {147, 148},
    {148, 154}, {151, 154}, {154, 143}, {154, 157}, {154, 160}, {158, 160}, {159, 160}, {142, 160},
    {143, 153}, {144, 153}, {145, 153}, {154, 153}, {146, 153}, {147, 153}, {148, 153}, {156, 153},
    {157, 153}, {151, 153}, {153, 160}, {153, 154}, {153, 142}, {153, 155}, {153, 149}, {153, 150},
    {149, 153}, {149, 151}, {150, 151}, {153, 158}, {153, 159}, {153, 157}, {143, 154}, {143, 160},
    {154, 159}, {151, 159},
    {-1, -1},
};

// Stages 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 153, 152, 154, 160, 155, 156, 157, 158, 159.
const FlowModuleListEntryT _FGBoot_Modules[] = {
    {&FMMemoryCardVeltra}, {nullptr},
};

}  // namespace

const FlowStageT* FGBootC::GSGetStageList() const { return _FGBoot_Stages; }
const FlowStageTransitionT* FGBootC::GSGetTransitionList() const { return _FGBoot_Transitions; }
// Every stage of this group runs the same list.
const FlowModuleListEntryT* FGBootC::GSGetStageModuleList(int) const { return _FGBoot_Modules; }
const char* FGBootC::GSGetGroupName() const { return "Boot_Group"; }

void FGBootC::GSProcess() { BootGroupProcess(); }
// No pair is refused or noted here, while the career and Dravin groups pass their changes to
// GSNoteUnlistedTransition.
u8 FGBootC::GSTransition(int, int) { return 1; }
