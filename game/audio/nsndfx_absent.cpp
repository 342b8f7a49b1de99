// The effects module's per-frame, pause and resume calls the race sound
// manager makes, until the effects module is built (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/audio/nsndgame.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSndFXUpdate", ABSENT_FREE, "NSndFX"},
    {"NSndFXPause", ABSENT_FREE, "NSndFX"},
    {"NSndFXResume", ABSENT_FREE, "NSndFX"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSndFXUpdate() { g_absent.Call("NSndFXUpdate"); }
void NSndFXPause() { g_absent.Call("NSndFXPause"); }
void NSndFXResume() { g_absent.Call("NSndFXResume"); }
