// Cameras, replays and input is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/race/racecamera.h"
#include "game/race/replay.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"HlrManagerInit", ABSENT_INIT, "Hlr"},
    {"HlrManagerExit", ABSENT_SHUTDOWN, "Hlr"},
    {"HlrReplayUpdate", ABSENT_FREE, "Hlr"},
    {"WreckReplayUpdate", ABSENT_FREE, "Hlr"},
    {"HlrPauseReplay", ABSENT_FREE, "Hlr"},
    {"HlrIsReplayPaused", ABSENT_FREE, "Hlr"},
    {"WreckReplayQuit", ABSENT_FREE, "Hlr"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/race", kCalls);
}  // namespace

void HlrManagerInit(s32) { g_absent.Call("HlrManagerInit"); }
void HlrManagerExit() { g_absent.Call("HlrManagerExit"); }
void HlrReplayUpdate() { g_absent.Call("HlrReplayUpdate"); }
void WreckReplayUpdate() { g_absent.Call("WreckReplayUpdate"); }

void HlrPauseReplay(u8, u8) { g_absent.Call("HlrPauseReplay"); }
u8 HlrIsReplayPaused() { return u8(g_absent.Call("HlrIsReplayPaused")); }
void WreckReplayQuit() { g_absent.Call("WreckReplayQuit"); }
