// Flow group 0, FGMainC "Main Group": stages, transitions and module lists.
#include "game/flow/fggroups.h"
#include "Source/Common/fileio/fileasync.h"
#include "game/flow/fmmodules.h"

namespace {

// The group has two stages and one listed change, 0 to 1, with no way back. Its frame work is the
// disc check in GSProcess, the same in both stages.
const FlowStageT _mainGroupStages[] = {
    {FS_MAIN_STAGE, "Main Stage"},
    {FS_MAIN_FULL_INIT_STAGE, "Full Init Stage"},
    {-1, nullptr},
};

const FlowStageTransitionT _mainTransitions[] = {
    {0, 1},
    {-1, -1},
};

// Stage 0.
const FlowModuleListEntryT _mainModules[] = {
    {&FMDMA}, {&FMDMAMem}, {&FMFileIO}, {&FMMath}, {&FMMatrix}, {&FMObject}, {&FMPeripheral}, {&FMResource},
    {&FMFont}, {&FMGlib}, {&FMGlibRender}, {&FMViewport}, {&FMFileCache}, {&FMSort}, {&FMVRAM}, {&FMRand},
    {&FMTexture}, {&FMMemoryCard}, {&FMDB}, {nullptr},
};

// Stage 1.
const FlowModuleListEntryT _mainFullInitModules[] = {
    {&FMDMA}, {&FMDMAMem}, {&FMFileIO}, {&FMMath}, {&FMMatrix}, {&FMObject}, {&FMPeripheral}, {&FMResource},
    {&FMFont}, {&FMGlib}, {&FMGlibRender}, {&FMViewport}, {&FMFileCache}, {&FMSort}, {&FMVRAM}, {&FMRand},
    {&FMTexture}, {&FMMemoryCard}, {&FMDB}, {&FMDBConst}, {nullptr},
};

// The full-init list repeats the stage 0 list in the same order and adds FMDBConst at the end,
// behind FMDB. A module added to the first list alone would be missing from stage 1.
const GSStageModuleListT _mainStageLists[] = {
    {FS_MAIN_STAGE, _mainModules},
    {FS_MAIN_FULL_INIT_STAGE, _mainFullInitModules},
    {-1, nullptr},
};

}  // namespace

const FlowStageT* FGMainC::GSGetStageList() const { return _mainGroupStages; }
const FlowStageTransitionT* FGMainC::GSGetTransitionList() const { return _mainTransitions; }
const FlowModuleListEntryT* FGMainC::GSGetStageModuleList(int stage) const {
  return GSFindStageModuleList(_mainStageLists, stage);
}
const char* FGMainC::GSGetGroupName() const { return "Main Group"; }

// The disc is checked every frame; an unreadable disc shows its screen and blocks here.
void FGMainC::GSProcess() { FileAsyncCheckError(); }
// Answers 1 for every pair and, unlike the groups that call GSNoteUnlistedTransition, does not
// compare the change with the list.
u8 FGMainC::GSTransition(int, int) { return 1; }
