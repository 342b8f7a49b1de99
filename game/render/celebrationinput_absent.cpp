// Race presentation is not built yet: what the race input handlers ask of
// it answers from this table (no pit camera).
#include "Source/Common/absent/absent.h"
#include "game/render/celebration.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"PitCameraPitInProgress", ABSENT_FREE, "PitCamera"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

u8 PitCameraPitInProgress() { return u8(g_absent.Call("PitCameraPitInProgress")); }
