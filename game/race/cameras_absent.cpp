// Cameras, replays and input is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/race/racecamera.h"
#include "game/race/replay.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CamDemoInitDemoCam", ABSENT_INIT, "DemoCam"},
    {"CamDemoShutdownDemoCam", ABSENT_SHUTDOWN, "DemoCam"},
    {"CamDemoDirectorForceCamera", ABSENT_FREE, "DemoCam"},
    {"CamDemoDirectorForceTargets", ABSENT_FREE, "DemoCam"},
    {"CamDemoDirectorInvalidatePreviousCamera", ABSENT_FREE, "DemoCam"},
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

void CamDemoInitDemoCam() { g_absent.Call("CamDemoInitDemoCam"); }
void CamDemoShutdownDemoCam() { g_absent.Call("CamDemoShutdownDemoCam"); }
void CamDemoDirectorForceCamera(CamMain_t*, s32) { g_absent.Call("CamDemoDirectorForceCamera"); }
void CamDemoDirectorForceTargets(CamMain_t*, Car_t*, Car_t*) { g_absent.Call("CamDemoDirectorForceTargets"); }
void CamDemoDirectorInvalidatePreviousCamera(CamMain_t*) { g_absent.Call("CamDemoDirectorInvalidatePreviousCamera"); }
void HlrManagerInit(s32) { g_absent.Call("HlrManagerInit"); }
void HlrManagerExit() { g_absent.Call("HlrManagerExit"); }
void HlrReplayUpdate() { g_absent.Call("HlrReplayUpdate"); }
void WreckReplayUpdate() { g_absent.Call("WreckReplayUpdate"); }

void HlrPauseReplay(u8, u8) { g_absent.Call("HlrPauseReplay"); }
u8 HlrIsReplayPaused() { return u8(g_absent.Call("HlrIsReplayPaused")); }
void WreckReplayQuit() { g_absent.Call("WreckReplayQuit"); }
