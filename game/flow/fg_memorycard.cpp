// Flow group 6, FGMemoryCardC "Memory Card Group": stages, transitions and module lists.
#include "game/db/memcardgroup.h"
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"

namespace {

// The tables only describe the card group: its frame work and its changes are handed on to
// MemoryCardGroupProcess and MemoryCardGroupTransition. The names show the pattern of the group:
// most operations have a poll-sync stage beside the stages that do the work, and Idle and Wait are
// the stages the operations return to.
const FlowStageT _memCardGroupStages[] = {
    {FS_MEMCARD_IDLE, "MemCard Idle"},
    {FS_MEMCARD_SCAN, "MemCard Scan"},
    {FS_MEMCARD_WAIT, "MemCard Wait"},
    {FS_MEMCARD_FORMAT_POLL_SYNC, "MemCard Format Poll Sync"},
    {FS_MEMCARD_FORMAT_START, "MemCard Format Start"},
    {FS_MEMCARD_FORMAT, "MemCard Format"},
    {FS_MEMCARD_LOAD_POLL_SYNC, "MemCard Load Poll Sync"},
    {FS_MEMCARD_LOAD_START, "MemCard Load Start"},
    {FS_MEMCARD_LOAD_OPEN_FILE, "MemCard Load Open File"},
    {FS_MEMCARD_LOAD_FROM_MEMCARD, "MemCard Load from MemCard"},
    {FS_MEMCARD_LOAD_FLUSH_FILE, "MemCard Load Flush File"},
    {FS_MEMCARD_LOAD_CLOSE_FILE, "MemCard Load Close File"},
    {FS_MEMCARD_OVERWRITE_START, "MemCard Overwrite Start"},
    {FS_MEMCARD_OVERWRITE_POLL_SYNC, "MemCard Overwrite Poll Sync"},
    {FS_MEMCARD_OVERWRITE_DELETE_ICON_SYS, "MemCard Overwrite Delete Icon Sys"},
    {FS_MEMCARD_SAVE_POLL_SYNC, "MemCard Save Poll Sync"},
    {FS_MEMCARD_SAVE_OPEN_FILE, "MemCard Save Open File"},
    {FS_MEMCARD_SAVE_WRITE_FILE, "MemCard Save Write File"},
    {FS_MEMCARD_SAVE_FLUSH_FILE, "MemCard Save Flush File"},
    {FS_MEMCARD_SAVE_CLOSE_FILE, "MemCard Save Close File"},
    {FS_MEMCARD_SAVE_SAVE_SYS, "MemCard Save Save Sys"},
    {FS_MEMCARD_DELETE_START, "MemCard Delete Start"},
    {FS_MEMCARD_DELETE_POLL_SYNC, "MemCard Delete Poll Sync"},
    {FS_MEMCARD_DELETE_FILE, "MemCard Delete File"},
    {FS_MEMCARD_GETFILES_POLL_SYNC, "MemCard Getfiles Poll Sync"},
    {FS_MEMCARD_GETFILES_GET_LIST, "MemCard Getfiles Get List"},
    {FS_MEMCARD_GETFILES_GET_NAMES, "MemCard Getfiles Get Names"},
    {FS_MEMCARD_GETFILES_OPEN_SYS, "MemCard Getfiles Open Sys"},
    {FS_MEMCARD_GETFILES_READ_SYS, "MemCard Getfiles Read Sys"},
    {FS_MEMCARD_GETFILES_CLOSE_SYS, "MemCard Getfiles Close Sys"},
    {FS_MEMCARD_FREESPACE_POLL_SYNC, "MemCard FREESPACE Poll Sync"},
    {FS_MEMCARD_FREESPACE_CHECK, "MemCard FREESPACE Check"},
    {FS_MEMCARD_FREEENTRIES_POLL_SYNC, "MemCard FREEENTRIES Poll Sync"},
    {FS_MEMCARD_FREEENTRIES_CHECK, "MemCard FREEENTRIES Check"},
    {FS_MEMCARD_PROBE_POLL_SYNC, "MemCard Probe Poll Sync"},
    {FS_MEMCARD_PROBE, "MemCard Probe"},
    {FS_MEMCARD_MOUNT_POLL_SYNC, "MemCard Mount Poll Sync"},
    {FS_MEMCARD_MOUNT, "MemCard Mount"},
    {FS_MEMCARD_MOUNT_ALTERNATE_TITLE_POLL_SYNC, "MemCard Mount Alternate title Poll Sync"},
    {FS_MEMCARD_MOUNT_ALTERNATE_TITLE, "MemCard Mount Alternate title"},
    {FS_MEMCARD_CHECK_POLL_SYNC, "MemCard Check Poll Sync"},
    {FS_MEMCARD_CHECK, "MemCard Check"},
    {-1, nullptr},
};

// Stage 79 is the hub that operations leave from and come back to. A load runs 86, 88, 89, 90, 91
// and back to 79, and the steps from 88 on may also drop out early to 79 or 81. A save runs 95,
// 98, 99, 100, 103, 101, so 103 comes before 101 although its number is higher. The file listing
// loops: 120, 124, 125, 127 and back to 120, with short cuts from 124 and 125, until 120 leaves
// for 79. When a step is added, its early exits need pairs here as well as its normal successor.
const FlowStageTransitionT _memCardTransitions[] = {
    {80, 79}, {81, 79}, {79, 80}, {79, 82}, {80, 82}, {81, 82}, {82, 79}, {79, 83}, {83, 84}, {84, 81},
    {84, 80}, {83, 81}, {79, 85}, {85, 79}, {79, 86}, {86, 88}, {88, 89}, {89, 90}, {90, 91}, {91, 79},
    {91, 81}, {90, 79}, {90, 81}, {89, 79}, {89, 81}, {88, 79}, {88, 81}, {86, 81}, {79, 92}, {79, 93},
    {79, 95}, {81, 95}, {92, 79}, {81, 93}, {93, 94}, {94, 98}, {95, 98}, {98, 99}, {99, 100}, {100, 103},
    {103, 101}, {101, 79}, {101, 81}, {93, 81}, {94, 79}, {94, 81}, {98, 79}, {98, 81}, {99, 79}, {99, 81},
    {100, 79}, {100, 81}, {103, 79}, {103, 81}, {79, 112}, {112, 79}, {79, 113}, {113, 114}, {113, 81},
    {114, 79}, {79, 118}, {118, 119}, {119, 120}, {120, 124}, {124, 125}, {124, 120}, {125, 127}, {125, 120},
    {127, 120}, {120, 79}, {119, 79}, {119, 81}, {124, 79}, {124, 81}, {125, 79}, {125, 81}, {127, 79},
    {127, 81}, {79, 136}, {81, 136}, {80, 136}, {136, 137}, {137, 79}, {137, 80}, {137, 81}, {79, 138},
    {80, 138}, {137, 138}, {138, 139}, {139, 79}, {139, 80}, {139, 81}, {139, 118}, {79, 128}, {128, 129},
    {129, 79}, {81, 128}, {79, 130}, {80, 130}, {81, 130}, {130, 131}, {131, 79}, {131, 80}, {131, 81},
    {131, 134}, {79, 132}, {80, 132}, {132, 133}, {133, 79}, {133, 80}, {79, 134}, {80, 134}, {134, 135},
    {135, 79}, {135, 80}, {135, 81},
    {-1, -1},
};

// Stages 79, 80, 81, 82, 83, 84, 85, 86, 88, 89, 90, 91, 93, 92, 94, 95, 98, 99, 100, 101, 103, 113, 112, 114, 118, 119, 120, 124, 125, 127, 136, 137, 138, 139, 128, 129, 130, 131, 132, 133, 134, 135.
const FlowModuleListEntryT _memCardModules[] = {
    {nullptr},
};

}  // namespace

const FlowStageT* FGMemoryCardC::GSGetStageList() const { return _memCardGroupStages; }
// Some operations are chained without passing through 79: 131 may go on to 134, 137 to 138, and
// 139 to 118.
const FlowStageTransitionT* FGMemoryCardC::GSGetTransitionList() const { return _memCardTransitions; }
// Every stage of this group runs the same list.
const FlowModuleListEntryT* FGMemoryCardC::GSGetStageModuleList(int) const { return _memCardModules; }
const char* FGMemoryCardC::GSGetGroupName() const { return "Memory Card Group"; }

// Called with no stage, so the card code has to find the active stage itself.
void FGMemoryCardC::GSProcess() { MemoryCardGroupProcess(); }
// The answer comes from the card code, where the other groups here return a fixed 1; a change to
// its return value therefore reaches the flow manager directly.
u8 FGMemoryCardC::GSTransition(int fromStage, int toStage) { return MemoryCardGroupTransition(fromStage, toStage); }
