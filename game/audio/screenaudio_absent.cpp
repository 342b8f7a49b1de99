// Race audio is not built yet: the sound purges the screens ask for when a
// replay is left answer from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSndEnginePurgeAllInstances", ABSENT_FREE, "NSndEngine"},
    {"NSndAIEnginePurgeAllInstances", ABSENT_FREE, "NSndAIEngine"},
    {"NSndWindPurge", ABSENT_FREE, "NSndWind"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSndEnginePurgeAllInstances() { g_absent.Call("NSndEnginePurgeAllInstances"); }
void NSndAIEnginePurgeAllInstances() { g_absent.Call("NSndAIEnginePurgeAllInstances"); }
void NSndWindPurge() { g_absent.Call("NSndWindPurge"); }
