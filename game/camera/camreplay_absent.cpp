// The replay controls are not built yet: what the television director asks
// of them answers from this table (journaled): no TV-set lock, and the
// director may run.
#include "Source/Common/absent/absent.h"
#include "game/camera/camneeds.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"HlrIsTVSet", ABSENT_FREE, "Hlr"},
    {"HlrDemoCamProcessingAllowed", ABSENT_FREE, "Hlr"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/replay", kCalls);
}  // namespace

u8 HlrIsTVSet() { return u8(g_absent.Call("HlrIsTVSet", 0)); }
u8 HlrDemoCamProcessingAllowed() { return u8(g_absent.Call("HlrDemoCamProcessingAllowed", 1)); }
