// Flow group 14, FGAutosaveC "AutoSave_Group": stages, transitions and module lists.
#include "game/db/bootautosave.h"
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"

namespace {

// Declares the autosave flow group as constant data: a stage table, a table of from-to pairs and
// one module list, handed out by the getters of FGAutosaveC. The methods here keep no state; the
// process step forwards to AutosaveGroupProcess. Both number tables end in a -1 row, so new rows
// go above it.
const FlowStageT _FGAutosave_Stages[] = {
    {FS_AUTOSAVE_WAITTOSTART, "Autosave WaitToStart"},
    {FS_AUTOSAVE_BEGIN, "Autosave Begin"},
    {FS_AUTOSAVE_PROBE, "Autosave Probe"},
    {FS_AUTOSAVE_MOUNT, "Autosave Mount"},
    {FS_AUTOSAVE_CHECK, "Autosave Check"},
    {FS_AUTOSAVE_GETFILES, "Autosave GetFiles"},
    {FS_AUTOSAVE_GETFREESPACE, "Autosave GetFreeSpace"},
    {FS_AUTOSAVE_GETFREEENTRIES, "Autosave GetFreeEntries"},
    {FS_AUTOSAVE_FORMATSTART, "Autosave FormatStart"},
    {FS_AUTOSAVE_FORMATCONFIRMED, "Autosave FormatConfirmed"},
    {FS_AUTOSAVE_FORMAT, "Autosave Format"},
    {FS_AUTOSAVE_SAVE, "Autosave Save"},
    {FS_AUTOSAVE_WAITFORINPUT, "Autosave WaitForInput"},
    {FS_AUTOSAVE_WAITFORTIMER, "Autosave WaitForTimer"},
    {FS_AUTOSAVE_DISABLED, "Autosave Disabled"},
    {FS_AUTOSAVE_END, "Autosave End"},
    {-1, nullptr},
};

// Each pair reads from, to. The straight run is 161 to 168 in order, then Save, 175, and End, 176.
// WaitForInput, 173, is the hub: steps 163 to 168 can drop into it, and it leads back to 162, on
// to 169 or 170 for formatting, to 174, or out to 176.
const FlowStageTransitionT _FGAutosave_Transitions[] = {
    {161, 162}, {162, 176}, {162, 163}, {163, 164}, {164, 165}, {165, 166}, {166, 167}, {167, 168},
    {168, 175}, {175, 176}, {170, 171}, {169, 171}, {171, 162}, {163, 173}, {164, 173}, {165, 173},
    {166, 173}, {167, 173}, {168, 173}, {175, 173}, {169, 173}, {171, 173}, {174, 173}, {173, 162},
    {173, 169}, {173, 170}, {173, 174}, {173, 176},
    {-1, -1},
};

// Stages 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 175, 173, 172, 174, 176.
const FlowModuleListEntryT _FGAutosave_Modules[] = {
    {&FMMemoryCardVeltra}, {nullptr},
};

}  // namespace

const FlowStageT* FGAutosaveC::GSGetStageList() const { return _FGAutosave_Stages; }
const FlowStageTransitionT* FGAutosaveC::GSGetTransitionList() const { return _FGAutosave_Transitions; }
// Every stage of this group runs the same list.
const FlowModuleListEntryT* FGAutosaveC::GSGetStageModuleList(int) const { return _FGAutosave_Modules; }
const char* FGAutosaveC::GSGetGroupName() const { return "AutoSave_Group"; }

void FGAutosaveC::GSProcess() { AutosaveGroupProcess(); }
// Accepts whatever pair it is given and does no work on a change.
u8 FGAutosaveC::GSTransition(int, int) { return 1; }
