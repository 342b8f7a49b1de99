// Career, season and game modes are not built yet: what race logic asks of
// them answers from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/modes/racemodes.h"
#include "game/modes/speedzone.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"SpeedZonePreGreenStart", ABSENT_FREE, "SpeedZone"},
    {"SpeedZoneScenarioType", ABSENT_FREE, "SpeedZone"},
    {"SpeedZoneScenarioDidPlayerWin", ABSENT_FREE, "SpeedZone"},
    {"SpeedZoneScenarioEndImmediately", ABSENT_FREE, "SpeedZone"},
    {"SpeedZoneScenarioSetActive", ABSENT_FREE, "SpeedZone"},
    {"SpeedZoneScenarioExpungePlayer", ABSENT_FREE, "SpeedZone"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);
}  // namespace

// Absent: no segment laps to add.
void SpeedZonePreGreenStart() { g_absent.Call("SpeedZonePreGreenStart"); }
s32 SpeedZoneScenarioType() { return s32(g_absent.Call("SpeedZoneScenarioType")); }
u8 SpeedZoneScenarioDidPlayerWin() { return u8(g_absent.Call("SpeedZoneScenarioDidPlayerWin")); }
u8 SpeedZoneScenarioEndImmediately() { return u8(g_absent.Call("SpeedZoneScenarioEndImmediately")); }
void SpeedZoneScenarioSetActive() { g_absent.Call("SpeedZoneScenarioSetActive"); }
void SpeedZoneScenarioExpungePlayer(s32) { g_absent.Call("SpeedZoneScenarioExpungePlayer"); }
