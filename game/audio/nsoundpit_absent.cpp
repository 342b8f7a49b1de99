// Race audio is not built yet: the pit sounds and speech of the pit events
// answer from this table (every call journaled; no pit loop plays).
#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSndPitLoopAmbientStart", ABSENT_FREE, "NSndPit"},
    {"NSndPitGetNumInstances", ABSENT_FREE, "NSndPit"},
    {"NSndPitLoopStop", ABSENT_FREE, "NSndPit"},
    {"NSndPitBankSwapComplete", ABSENT_FREE, "NSndPit"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSndPitLoopAmbientStart(s32) { g_absent.Call("NSndPitLoopAmbientStart"); }
s32 NSndPitGetNumInstances(s32) { return s32(g_absent.Call("NSndPitGetNumInstances")); }
void NSndPitLoopStop(s32) { g_absent.Call("NSndPitLoopStop"); }
void NSndPitBankSwapComplete() { g_absent.Call("NSndPitBankSwapComplete"); }
