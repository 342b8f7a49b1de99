// Race audio is not built yet: the sound purges the screens ask for when a
// replay is left answer from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSndAIEnginePurgeAllInstances", ABSENT_FREE, "NSndAIEngine"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSndAIEnginePurgeAllInstances() { g_absent.Call("NSndAIEnginePurgeAllInstances"); }
