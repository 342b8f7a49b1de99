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
    {"CamGameStart", ABSENT_FREE, "CamGame"},
    {"CamGameShutdown", ABSENT_FREE, "CamGame"},
    {"CamGameProcess", ABSENT_FREE, "CamGame"},
    {"CamGameGetCamera", ABSENT_FREE, "CamGame"},
    {"CamGameLoadDBDefaults", ABSENT_FREE, "CamGame"},
    {"CamMainFollow", ABSENT_FREE, "CamGame"},
    {"CamMainWarpToDest", ABSENT_FREE, "CamGame"},
    {"VptManagerInit", ABSENT_INIT, "VptManager"},
    {"VptManagerShutdown", ABSENT_SHUTDOWN, "VptManager"},
    {"VptManagerInitViewport", ABSENT_FREE, "VptManager"},
    {"VptManagerAddViewport", ABSENT_FREE, "VptManager"},
    {"VptManagerRemoveViewport", ABSENT_FREE, "VptManager"},
    {"VptManagerSetAllowRearView", ABSENT_FREE, "VptManager"},
    {"VptManagerGetDefaultVptForPlayerId", ABSENT_FREE, "VptManager"},
    {"VptManagerSetAspectRatio", ABSENT_FREE, "VptManager"},
    {"HlrManagerInit", ABSENT_INIT, "Hlr"},
    {"HlrManagerExit", ABSENT_SHUTDOWN, "Hlr"},
    {"HlrReplayUpdate", ABSENT_FREE, "Hlr"},
    {"WreckReplayUpdate", ABSENT_FREE, "Hlr"},
    {"HlrPauseReplay", ABSENT_FREE, "Hlr"},
    {"HlrIsReplayPaused", ABSENT_FREE, "Hlr"},
    {"WreckReplayQuit", ABSENT_FREE, "Hlr"},
    {"CamMainGetType", ABSENT_FREE, "CamGame"},
    {"CamGameSetNextUserCamera", ABSENT_FREE, "CamGame"},
    {"CamMainJitterInstigate", ABSENT_FREE, "CamGame"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/race", kCalls);
}  // namespace

void CamDemoInitDemoCam() { g_absent.Call("CamDemoInitDemoCam"); }
void CamDemoShutdownDemoCam() { g_absent.Call("CamDemoShutdownDemoCam"); }
void CamDemoDirectorForceCamera(CamMain_t*, s32) { g_absent.Call("CamDemoDirectorForceCamera"); }
void CamDemoDirectorForceTargets(CamMain_t*, Car_t*, Car_t*) { g_absent.Call("CamDemoDirectorForceTargets"); }
void CamDemoDirectorInvalidatePreviousCamera(CamMain_t*) { g_absent.Call("CamDemoDirectorInvalidatePreviousCamera"); }
void CamGameStart(VptViewport_t*, s32) { g_absent.Call("CamGameStart"); }
void CamGameShutdown(s32) { g_absent.Call("CamGameShutdown"); }
void CamGameProcess() { g_absent.Call("CamGameProcess"); }
CamMain_t* CamGameGetCamera(s32) {
  g_absent.Call("CamGameGetCamera");
  return nullptr;
}
void CamGameLoadDBDefaults(s32) { g_absent.Call("CamGameLoadDBDefaults"); }
void CamMainFollow(CamMain_t*, s32, void*, s32) { g_absent.Call("CamMainFollow"); }
void CamMainWarpToDest(CamMain_t*) { g_absent.Call("CamMainWarpToDest"); }
void VptManagerInit() { g_absent.Call("VptManagerInit"); }
void VptManagerShutdown() { g_absent.Call("VptManagerShutdown"); }
VptViewport_t* VptManagerInitViewport(s32) {
  g_absent.Call("VptManagerInitViewport");
  return nullptr;
}
void VptManagerAddViewport(VptViewport_t*, s32) { g_absent.Call("VptManagerAddViewport"); }
void VptManagerRemoveViewport(VptViewport_t*) { g_absent.Call("VptManagerRemoveViewport"); }
void VptManagerSetAllowRearView(u8) { g_absent.Call("VptManagerSetAllowRearView"); }
s32 VptManagerGetDefaultVptForPlayerId(s32) { return s32(g_absent.Call("VptManagerGetDefaultVptForPlayerId")); }
void VptManagerSetAspectRatio(f32) { g_absent.Call("VptManagerSetAspectRatio"); }
void HlrManagerInit(s32) { g_absent.Call("HlrManagerInit"); }
void HlrManagerExit() { g_absent.Call("HlrManagerExit"); }
void HlrReplayUpdate() { g_absent.Call("HlrReplayUpdate"); }
void WreckReplayUpdate() { g_absent.Call("WreckReplayUpdate"); }

const u32 CamType_CameraList[3] = {};
void HlrPauseReplay(u8, u8) { g_absent.Call("HlrPauseReplay"); }
u8 HlrIsReplayPaused() { return u8(g_absent.Call("HlrIsReplayPaused")); }
void WreckReplayQuit() { g_absent.Call("WreckReplayQuit"); }
s32 CamMainGetType(const CamMain_t*) { return s32(g_absent.Call("CamMainGetType")); }
void CamGameSetNextUserCamera(s32, s32) { g_absent.Call("CamGameSetNextUserCamera"); }
void CamMainJitterInstigate(s32, f32) { g_absent.Call("CamMainJitterInstigate"); }
