// Race audio is not built yet: the in-race sound frame answers from this
// table (every call journaled; the ticks as the argument).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSndGameUpdate", ABSENT_FREE, "GameFrame"},
    {"NSndGameIsPaused", ABSENT_FREE, "GameFrame"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSndGameUpdate(f32 ticks) {
  char arg[24];
  std::snprintf(arg, sizeof arg, "%.1f", double(ticks));
  g_absent.CallArg("NSndGameUpdate", arg);
}
u8 NSndGameIsPaused() { return u8(g_absent.Call("NSndGameIsPaused")); }
