// The race HUD is not built yet: what the race events show answers from this
// table (every call journaled with its player and value).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/gauges.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"GaugesMgr_DisplayFlag", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdateLeaderboard", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_UpdateWearMsg", ABSENT_FREE, "Gauges"},
};
AbsentTableC g_absent(13, "UI host layer", "ui/host", kCalls);
}  // namespace

void GaugesMgr_DisplayFlag(s32 player, s32 flag) {
  char arg[32];
  std::snprintf(arg, sizeof arg, "%d %d", int(player), int(flag));
  g_absent.CallArg("GaugesMgr_DisplayFlag", arg);
}
void GaugesMgr_UpdateLeaderboard(s32 player) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(player));
  g_absent.CallArg("GaugesMgr_UpdateLeaderboard", arg);
}
void GaugesMgr_UpdateWearMsg(s32 player) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(player));
  g_absent.CallArg("GaugesMgr_UpdateWearMsg", arg);
}
