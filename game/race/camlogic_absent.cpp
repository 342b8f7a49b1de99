// Cameras, replays and input is not built yet: what race logic asks of them
// answers from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/input.h"
#include "game/race/racecamera.h"
#include "game/race/replay.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CamGameChangeType", ABSENT_FREE, "CamGame"},
    {"CamGetType", ABSENT_FREE, "CamGame"},
    {"VptManagerGetVptFromPlayerId", ABSENT_FREE, "Vpt"},
    {"CamDemoDirectorLockCamera", ABSENT_FREE, "DemoCam"},
    {"CamMainMsg", ABSENT_FREE, "CamGame"},
    {"CamChaseSetUserCamWarp", ABSENT_FREE, "CamGame"},
    {"CamGamePlaceAt", ABSENT_FREE, "CamGame"},
    {"InputMgrGetPlayerFromChannel", ABSENT_FREE, "InputMgr"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/race", kCalls);
}  // namespace

void CamGameChangeType(s32 viewport, s32 type) {
  char arg[24];
  std::snprintf(arg, sizeof arg, "%d %d", int(viewport), int(type));
  g_absent.CallArg("CamGameChangeType", arg);
}
// No camera yet, so no camera has a type.
s32 CamGetType(const CamMain_t*) { return s32(g_absent.Call("CamGetType", u32(-1))); }
s32 VptManagerGetVptFromPlayerId(s32 player) { return s32(g_absent.Call("VptManagerGetVptFromPlayerId", u32(player))); }
void CamDemoDirectorLockCamera(CamMain_t*, u8) { g_absent.Call("CamDemoDirectorLockCamera"); }
void CamMainMsg(CamMain_t*, s32, void*) { g_absent.Call("CamMainMsg"); }
void CamChaseSetUserCamWarp(u8) { g_absent.Call("CamChaseSetUserCamWarp"); }
void CamGamePlaceAt(CamMain_t*, const PtkStartPos_t*, f32, f32, f32) { g_absent.Call("CamGamePlaceAt"); }
s32 InputMgrGetPlayerFromChannel(s32 channel) { return s32(g_absent.Call("InputMgrGetPlayerFromChannel", u32(channel))); }
