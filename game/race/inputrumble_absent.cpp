// Cameras, replays and input is not built yet: the rumble the collision pass
// asks for answers from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/input.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"InputMgrGetChannelFromPlayer", ABSENT_FREE, "InputMgrRumble"},
    {"RumbleStartSmall", ABSENT_FREE, "InputMgrRumble"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/race", kCalls);
}  // namespace

// No controllers: every player answers "no channel".
u32 InputMgrGetChannelFromPlayer(s32) { return g_absent.Call("InputMgrGetChannelFromPlayer", 6); }
void RumbleStartSmall(u32 channel, u16 strength) {
  char arg[24];
  std::snprintf(arg, sizeof arg, "%u %u", unsigned(channel), unsigned(strength));
  g_absent.CallArg("RumbleStartSmall", arg);
}
