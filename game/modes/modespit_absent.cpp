// Career, season and game modes is not built yet: what the pit manager tells
// the all-star formats answers from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/modes/allstar.h"
#include "game/modes/seasonmgr.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AllStarPitStopComplete", ABSENT_FREE, "AllStar"},
    {"AllStarSetEnteredUnderGreen", ABSENT_FREE, "AllStar"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);
}  // namespace

void AllStarPitStopComplete(s32, s32 tires) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(tires));
  g_absent.CallArg("AllStarPitStopComplete", arg);
}
void AllStarSetEnteredUnderGreen(s32, u8 on) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(on));
  g_absent.CallArg("AllStarSetEnteredUnderGreen", arg);
}
