// Cameras, replays and input is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/race/racecamera.h"
#include "game/race/replay.h"
#include "game/race/input.h"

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
    {"SingleReelReplaySetup", ABSENT_INIT, "SingleReel"},
    {"SingleReelReplayCleanup", ABSENT_SHUTDOWN, "SingleReel"},
    {"RaceReplaySetup", ABSENT_INIT, "RaceReplay"},
    {"RaceReplayCleanup", ABSENT_SHUTDOWN, "RaceReplay"},
    {"InitRecordingSystem", ABSENT_INIT, "Recording"},
    {"ShutdownRecordingSystem", ABSENT_SHUTDOWN, "Recording"},
    {"MarketingModeActive", ABSENT_FREE, "Recording"},
    {"LGInit", ABSENT_FREE, "LG"},
    {"PerInit", ABSENT_INIT, "Per"},
    {"PerShutdown", ABSENT_SHUTDOWN, "Per"},
    {"PerGetNumDevices", ABSENT_FREE, "Per"},
    {"EventInit", ABSENT_INIT, "Event"},
    {"EventShutdown", ABSENT_SHUTDOWN, "Event"},
    {"RemapInit", ABSENT_INIT, "Remap"},
    {"RemapShutdown", ABSENT_SHUTDOWN, "Remap"},
    {"ConInit", ABSENT_INIT, "Con"},
    {"ConShutdown", ABSENT_SHUTDOWN, "Con"},
    {"ConSetChannelInfo", ABSENT_FREE, "Con"},
    {"InputMgrInit", ABSENT_INIT, "InputMgr"},
    {"InputMgrShutdown", ABSENT_SHUTDOWN, "InputMgr"},
    {"InputMgrRefreshModes", ABSENT_FREE, "InputMgr"},
    {"RumbleInit", ABSENT_INIT, "Rumble"},
    {"RumbleShutdown", ABSENT_SHUTDOWN, "Rumble"},
    {"lgFFInit", ABSENT_INIT, "ForceFeedback"},
    {"lgFFShutdown", ABSENT_SHUTDOWN, "ForceFeedback"},
    {"SetMarketingMode", ABSENT_FREE, "Marketing"},
    {"RumbleSuspendSurfaceRumble", ABSENT_FREE, "RumbleSurface"},
    {"RQInitReplayEventQueue", ABSENT_INIT, "RQ"},
    {"RQKillReplayEventQueue", ABSENT_SHUTDOWN, "RQ"},
    {"RaceRecord", ABSENT_FREE, "Record"},
    {"InputMgrEndPitting", ABSENT_FREE, "InputMgr"},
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
void SingleReelReplaySetup() { g_absent.Call("SingleReelReplaySetup"); }
void SingleReelReplayCleanup() { g_absent.Call("SingleReelReplayCleanup"); }
void RaceReplaySetup() { g_absent.Call("RaceReplaySetup"); }
void RaceReplayCleanup() { g_absent.Call("RaceReplayCleanup"); }
void InitRecordingSystem() { g_absent.Call("InitRecordingSystem"); }
void ShutdownRecordingSystem() { g_absent.Call("ShutdownRecordingSystem"); }
u8 MarketingModeActive() { return u8(g_absent.Call("MarketingModeActive", u32(0))); }
void LGInit() { g_absent.Call("LGInit"); }
void PerInit(const PerInitParms_t*) { g_absent.Call("PerInit"); }
void PerShutdown() { g_absent.Call("PerShutdown"); }
u32 PerGetNumDevices() { return u32(g_absent.Call("PerGetNumDevices", u32(0))); }
u32 EventInit() { return u32(g_absent.Call("EventInit", u32(43))); }
void EventShutdown() { g_absent.Call("EventShutdown"); }
void RemapInit(u32, u32, u32) { g_absent.Call("RemapInit"); }
void RemapShutdown() { g_absent.Call("RemapShutdown"); }
void ConInit(u32, u32) { g_absent.Call("ConInit"); }
void ConShutdown() { g_absent.Call("ConShutdown"); }
void ConSetChannelInfo(u32, u32, uintptr_t) { g_absent.Call("ConSetChannelInfo"); }
void InputMgrInit() { g_absent.Call("InputMgrInit"); }
void InputMgrShutdown() { g_absent.Call("InputMgrShutdown"); }
void InputMgrRefreshModes() { g_absent.Call("InputMgrRefreshModes"); }
void RumbleInit() { g_absent.Call("RumbleInit"); }
void RumbleShutdown() { g_absent.Call("RumbleShutdown"); }
void lgFFInit() { g_absent.Call("lgFFInit"); }
void lgFFShutdown() { g_absent.Call("lgFFShutdown"); }

const u32 CamType_CameraList[3] = {};
const PerDriver_t PerDriver_LGWheelDriver = {};
const PerDriver_t PerDriver_JoyDriver = {};
const u32 EventContext[1] = {};
void EventUpdateContext(u32) {}
void SetMarketingMode(u8) { g_absent.Call("SetMarketingMode"); }
void RumbleSuspendSurfaceRumble(u8) { g_absent.Call("RumbleSuspendSurfaceRumble"); }
void RQInitReplayEventQueue(u32) { g_absent.Call("RQInitReplayEventQueue"); }
void RQKillReplayEventQueue() { g_absent.Call("RQKillReplayEventQueue"); }
void RaceRecord(u32) { g_absent.Call("RaceRecord"); }
void InputMgrEndPitting(s32) { g_absent.Call("InputMgrEndPitting"); }
