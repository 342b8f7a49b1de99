// The deferred-free service is not built yet: its entry points answer from
// this table.
#include "Source/Common/absent/absent.h"
#include "Source/Common/trash/trash.h"

namespace {
constexpr AbsentCallT kTrashCalls[] = {
    {"TrashInit", ABSENT_INIT, "Trash"},
};
AbsentTableC g_trashAbsent(7, "Rendering engine", "Source/Common/trash", kTrashCalls);
}  // namespace

u32 TrashInit(u32, u32) { return g_trashAbsent.Call("TrashInit"); }
