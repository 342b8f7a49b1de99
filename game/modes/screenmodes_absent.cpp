// Game modes are not built yet: what the game-flow screen asks of the
// speed-zone manager and the style points answers from this table.
#include "Source/Common/absent/absent.h"
#include "game/modes/speedzone.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"SpeedZoneMgrSetupGameInfo", ABSENT_FREE, "SpeedZone"},
    {"SpeedZoneMgrRestartScenario", ABSENT_FREE, "SpeedZone"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);
}  // namespace

void SpeedZoneMgrSetupGameInfo() { g_absent.Call("SpeedZoneMgrSetupGameInfo"); }
void SpeedZoneMgrRestartScenario() { g_absent.Call("SpeedZoneMgrRestartScenario"); }
