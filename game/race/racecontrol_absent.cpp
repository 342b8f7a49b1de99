// Race control is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/eventqueue.h"
#include "game/race/racestate.h"
#include "game/race/racelogic.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racemonitor.h"
#include "game/race/respect.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"EQInitEventQueueSystem", ABSENT_INIT, "EQ"},
    {"EQKillEventQueueSystem", ABSENT_SHUTDOWN, "EQ"},
    {"EQProcessEvents", ABSENT_FREE, "EQ"},
    {"RSGetRaceType", ABSENT_FREE, "RS"},
    {"RSGetQueuedRaceType", ABSENT_FREE, "RS"},
    {"RSRaceTypeIsDemo", ABSENT_FREE, "RS"},
    {"RSEndedOnCaution", ABSENT_FREE, "RS"},
    {"RaceManagerLogicInit", ABSENT_FREE, "RaceLogic"},
    {"RaceManagerTimeCriticalSet", ABSENT_FREE, "RaceLogic"},
    {"RacePreRaceInit", ABSENT_INIT, "PreRace"},
    {"RacePreRaceShutdown", ABSENT_SHUTDOWN, "PreRace"},
    {"RaceIntroInit", ABSENT_INIT, "Intro"},
    {"RaceIntroShutdown", ABSENT_SHUTDOWN, "Intro"},
    {"RacePreGreenInit", ABSENT_FREE, "PreGreen"},
    {"RacePreGreenExit", ABSENT_FREE, "PreGreen"},
    {"RacePreGreenResetCountdown", ABSENT_FREE, "PreGreen"},
    {"PitManagerInit", ABSENT_INIT, "PitMgr"},
    {"PitManagerExit", ABSENT_SHUTDOWN, "PitMgr"},
    {"PitManagerResetPlayer", ABSENT_FREE, "PitMgr"},
    {"QCInit", ABSENT_INIT, "QC"},
    {"QCShutdown", ABSENT_SHUTDOWN, "QC"},
    {"RMOInit", ABSENT_INIT, "RMO"},
    {"RMOShutdown", ABSENT_SHUTDOWN, "RMO"},
    {"RMORaceStatsExit", ABSENT_FREE, "RMO"},
    {"RMOGetCarByPosition", ABSENT_FREE, "RMO"},
    {"RTIntervalMgrC::Create", ABSENT_INIT, "RTInterval"},
    {"RTIntervalMgrC::Destroy", ABSENT_SHUTDOWN, "RTInterval"},
    {"StatMgrInit", ABSENT_INIT, "StatMgr"},
    {"StatMgrShutdown", ABSENT_SHUTDOWN, "StatMgr"},
    {"RSIM_Init", ABSENT_INIT, "RSIM"},
    {"RSIM_Shutdown", ABSENT_SHUTDOWN, "RSIM"},
    {"RespectPortraitInit", ABSENT_INIT, "Portrait"},
    {"RespectPortraitShutdown", ABSENT_SHUTDOWN, "Portrait"},
    {"RespectIndInit", ABSENT_INIT, "RespectInd"},
    {"RespectIndShutdown", ABSENT_SHUTDOWN, "RespectInd"},
    {"ShareDraftInit", ABSENT_INIT, "ShareDraft"},
    {"ShareDraftShutdown", ABSENT_SHUTDOWN, "ShareDraft"},
    {"StylePointsIGMgrC::Create", ABSENT_INIT, "StylePointsIG"},
    {"StylePointsIGMgrC::Destroy", ABSENT_SHUTDOWN, "StylePointsIG"},
    {"RMOInitLogicData", ABSENT_FREE, "RMO"},
    {"RMOSetRaceStartPosition", ABSENT_FREE, "RMO"},
    {"RMOInitRaceLogicData", ABSENT_FREE, "RMO"},
    {"RMOSetRacePosition", ABSENT_FREE, "RMO"},
    {"RSIM_AsyncProcessUpdate", ABSENT_FREE, "RSIM"},
    {"RMOSetCarState", ABSENT_FREE, "RMO"},
    {"RMOSetCarActive", ABSENT_FREE, "RMO"},
    {"RMOSetCarCollidable", ABSENT_FREE, "RMO"},
    {"RMOSetCarIsInPits", ABSENT_FREE, "RMO"},
    {"RMOSetCarIsOnRoad", ABSENT_FREE, "RMO"},
    {"RMOSetCarRaceState", ABSENT_FREE, "RMO"},
    {"RMOSetLapPctComplete", ABSENT_FREE, "RMO"},
    {"RMOSetPrevLapPctComplete", ABSENT_FREE, "RMO"},
    {"RMOSetLapTime", ABSENT_FREE, "RMO"},
    {"RSRaceTypeIsRaceWeekend", ABSENT_FREE, "RS"},
};
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);
}  // namespace

void EQInitEventQueueSystem() { g_absent.Call("EQInitEventQueueSystem"); }
void EQKillEventQueueSystem() { g_absent.Call("EQKillEventQueueSystem"); }
void EQProcessEvents() { g_absent.Call("EQProcessEvents"); }
s32 RSGetRaceType() { return s32(g_absent.Call("RSGetRaceType", u32(-1))); }
s32 RSGetQueuedRaceType() { return s32(g_absent.Call("RSGetQueuedRaceType", u32(-1))); }
u8 RSRaceTypeIsDemo() { return u8(g_absent.Call("RSRaceTypeIsDemo", u32(0))); }
u8 RSEndedOnCaution() { return u8(g_absent.Call("RSEndedOnCaution", u32(0))); }
void RaceManagerLogicInit() { g_absent.Call("RaceManagerLogicInit"); }
void RaceManagerTimeCriticalSet(u8) { g_absent.Call("RaceManagerTimeCriticalSet"); }
void RacePreRaceInit() { g_absent.Call("RacePreRaceInit"); }
void RacePreRaceShutdown() { g_absent.Call("RacePreRaceShutdown"); }
void RaceIntroInit() { g_absent.Call("RaceIntroInit"); }
void RaceIntroShutdown() { g_absent.Call("RaceIntroShutdown"); }
void RacePreGreenInit() { g_absent.Call("RacePreGreenInit"); }
void RacePreGreenExit() { g_absent.Call("RacePreGreenExit"); }
void RacePreGreenResetCountdown() { g_absent.Call("RacePreGreenResetCountdown"); }
void PitManagerInit() { g_absent.Call("PitManagerInit"); }
void PitManagerExit() { g_absent.Call("PitManagerExit"); }
void PitManagerResetPlayer(s32) { g_absent.Call("PitManagerResetPlayer"); }
void QCInit() { g_absent.Call("QCInit"); }
void QCShutdown() { g_absent.Call("QCShutdown"); }
void RMOInit() { g_absent.Call("RMOInit"); }
void RMOShutdown() { g_absent.Call("RMOShutdown"); }
void RMORaceStatsExit() { g_absent.Call("RMORaceStatsExit"); }
Car_t* RMOGetCarByPosition(s32) {
  g_absent.Call("RMOGetCarByPosition");
  return nullptr;
}
void RTIntervalMgrC::Create() { g_absent.Call("RTIntervalMgrC::Create"); }
void RTIntervalMgrC::Destroy() { g_absent.Call("RTIntervalMgrC::Destroy"); }
void StatMgrInit() { g_absent.Call("StatMgrInit"); }
void StatMgrShutdown() { g_absent.Call("StatMgrShutdown"); }
void RSIM_Init() { g_absent.Call("RSIM_Init"); }
void RSIM_Shutdown() { g_absent.Call("RSIM_Shutdown"); }
void RespectPortraitInit() { g_absent.Call("RespectPortraitInit"); }
void RespectPortraitShutdown() { g_absent.Call("RespectPortraitShutdown"); }
void RespectIndInit() { g_absent.Call("RespectIndInit"); }
void RespectIndShutdown() { g_absent.Call("RespectIndShutdown"); }
void ShareDraftInit() { g_absent.Call("ShareDraftInit"); }
void ShareDraftShutdown() { g_absent.Call("ShareDraftShutdown"); }
void StylePointsIGMgrC::Create() { g_absent.Call("StylePointsIGMgrC::Create"); }
void StylePointsIGMgrC::Destroy() { g_absent.Call("StylePointsIGMgrC::Destroy"); }
void RMOInitLogicData() { g_absent.Call("RMOInitLogicData"); }
void RMOSetRaceStartPosition(s32 carIndex, u8 position) {
  char arg[24];
  std::snprintf(arg, sizeof arg, "%d %d", int(carIndex), int(position));
  g_absent.CallArg("RMOSetRaceStartPosition", arg);
}
void RMOInitRaceLogicData(Car_t*, s32, s32) { g_absent.Call("RMOInitRaceLogicData"); }
void RMOSetRacePosition(s32, s32) { g_absent.Call("RMOSetRacePosition"); }
void RSIM_AsyncProcessUpdate() { g_absent.Call("RSIM_AsyncProcessUpdate"); }
void RMOSetCarState(s32, s32) { g_absent.Call("RMOSetCarState"); }
void RMOSetCarActive(s32 carIndex, u8 on) {
  char arg[24];
  std::snprintf(arg, sizeof arg, "%d %d", int(carIndex), int(on));
  g_absent.CallArg("RMOSetCarActive", arg);
}
void RMOSetCarCollidable(s32, u8) { g_absent.Call("RMOSetCarCollidable"); }
void RMOSetCarIsInPits(s32, u8) { g_absent.Call("RMOSetCarIsInPits"); }
void RMOSetCarIsOnRoad(s32, u8) { g_absent.Call("RMOSetCarIsOnRoad"); }
void RMOSetCarRaceState(s32, s32) { g_absent.Call("RMOSetCarRaceState"); }
void RMOSetLapPctComplete(s32, f32) { g_absent.Call("RMOSetLapPctComplete"); }
void RMOSetPrevLapPctComplete(s32, f32) { g_absent.Call("RMOSetPrevLapPctComplete"); }
void RMOSetLapTime(s32, f32) { g_absent.Call("RMOSetLapTime"); }
u8 RSRaceTypeIsRaceWeekend() { return u8(g_absent.Call("RSRaceTypeIsRaceWeekend")); }
