// The special formats are not built yet: their race flow hook and restart
// answer from this table (every call journaled; the stages as the argument).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/modes/allstar.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AllStarTransition", ABSENT_FREE, "AllStarFlow"},
    {"AllStarRestart", ABSENT_FREE, "AllStarFlow"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);
}  // namespace

void AllStarTransition(int from, int to) {
  char arg[24];
  std::snprintf(arg, sizeof arg, "%d %d", from, to);
  g_absent.CallArg("AllStarTransition", arg);
}
void AllStarRestart() { g_absent.Call("AllStarRestart"); }
