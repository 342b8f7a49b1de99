// Race control is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/eventqueue.h"
#include "game/race/racelogic.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racemonitor.h"
#include "game/race/respect.h"

namespace {
constexpr AbsentCallT kCalls[] = {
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
    {"StylePointsIGMgrC::Instance", ABSENT_QUERY_UP, "StylePointsIG"},
    {"StylePointsIGMgrC::ProcessPerTick", ABSENT_USE, "StylePointsIG"},
    {"ShareDraftUpdate", ABSENT_FREE, "ShareDraft"},
    {"RespectPortraitProcess", ABSENT_FREE, "Portrait"},
    {"RaceLogicInit", ABSENT_FREE, "RaceLogic"},
    {"RaceLogicExit", ABSENT_FREE, "RaceLogic"},
    {"RaceLogicUpdatePracticeOrQualify", ABSENT_FREE, "RaceLogic"},
    {"RaceLogicUpdateRace", ABSENT_FREE, "RaceLogic"},
    {"RaceLogicUpdateDemo", ABSENT_FREE, "RaceLogic"},
    {"RaceLogicUpdateTutorial", ABSENT_FREE, "RaceLogic"},
    {"QCProcess", ABSENT_FREE, "QC"},
    {"PitManagerUpdate", ABSENT_FREE, "PitMgr"},
    {"RMOProcess", ABSENT_FREE, "RMO"},
    {"RMORaceStatsInit", ABSENT_FREE, "RMO"},
    {"RMOCheckTrackFastestLap", ABSENT_FREE, "RMO"},
    {"RMOGetRacePosition", ABSENT_FREE, "RMO"},
    {"RMOSetRaceFinishPosition", ABSENT_FREE, "RMO"},
    {"RMOGetRaceFinishPosition", ABSENT_FREE, "RMO"},
    {"RMOCalculateNumCautionLaps", ABSENT_FREE, "RMO"},
    {"RMOGetCautionLapsLeft", ABSENT_FREE, "RMO"},
    {"RMOSetTotalNumCautionLaps", ABSENT_FREE, "RMO"},
    {"RMOCalculateNumCautionFlags", ABSENT_FREE, "RMO"},
    {"RMOSetNumCautions", ABSENT_FREE, "RMO"},
    {"RMODumpPostRaceStats", ABSENT_FREE, "RMO"},
    {"RMOGetRaceId", ABSENT_FREE, "RMO"},
    {"RSIM_IsCurrentlySimulating", ABSENT_FREE, "RSIM"},
    {"HandleRaceEventPitStart", ABSENT_FREE, "Events"},
    {"HandleRaceEventPitEnd", ABSENT_FREE, "Events"},
    {"HandleRaceEventPitAbort", ABSENT_FREE, "Events"},
    {"HandleRaceEventPitNow", ABSENT_FREE, "Events"},
    {"HandleRaceEventPitEnterRow", ABSENT_FREE, "Events"},
    {"HandleRaceEventPitExitRow", ABSENT_FREE, "Events"},
    {"HandleRaceEventPitApproachStall", ABSENT_FREE, "Events"},
    {"HandleRaceEventPitRepairBody", ABSENT_FREE, "Events"},
    {"HandleRaceEventCollision", ABSENT_FREE, "Events"},
    {"HandleRaceEventDamageBody", ABSENT_FREE, "Events"},
    {"HandleRaceEventFuelCellDamage", ABSENT_FREE, "Events"},
    {"HandleRaceEventDriverExpunged", ABSENT_FREE, "Events"},
    {"HandleRaceEventFlag", ABSENT_FREE, "Events"},
    {"HandleRaceEventCrossLine", ABSENT_FREE, "Events"},
    {"HandleRaceEventCrossTenth", ABSENT_FREE, "Events"},
    {"HandleRaceEventChangePlace", ABSENT_FREE, "Events"},
    {"HandleRaceEventPassing", ABSENT_FREE, "Events"},
    {"HandleRaceEventRespectChange", ABSENT_FREE, "Events"},
    {"HandleRaceEventRivalActionSpeech", ABSENT_FREE, "Events"},
};
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);
}  // namespace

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
StylePointsIGMgrC* StylePointsIGMgrC::Instance() {
  static StylePointsIGMgrC stand;
  return g_absent.Call("StylePointsIGMgrC::Instance") ? &stand : nullptr;
}
void StylePointsIGMgrC::ProcessPerTick() { g_absent.Call("StylePointsIGMgrC::ProcessPerTick"); }
void ShareDraftUpdate() { g_absent.Call("ShareDraftUpdate"); }
void RespectPortraitProcess() { g_absent.Call("RespectPortraitProcess"); }
void RaceLogicInit() { g_absent.Call("RaceLogicInit"); }
void RaceLogicExit() { g_absent.Call("RaceLogicExit"); }
void RaceLogicUpdatePracticeOrQualify() { g_absent.Call("RaceLogicUpdatePracticeOrQualify"); }
void RaceLogicUpdateRace() { g_absent.Call("RaceLogicUpdateRace"); }
void RaceLogicUpdateDemo() { g_absent.Call("RaceLogicUpdateDemo"); }
void RaceLogicUpdateTutorial() { g_absent.Call("RaceLogicUpdateTutorial"); }
void QCProcess(s32) { g_absent.Call("QCProcess"); }
// The seconds are journaled, so the unit handed over can be checked.
void PitManagerUpdate(f32 seconds) {
  char text[24];
  std::snprintf(text, sizeof text, "%.4f", double(seconds));
  g_absent.CallArg("PitManagerUpdate", text);
}
void RMOProcess() { g_absent.Call("RMOProcess"); }
void RMORaceStatsInit() { g_absent.Call("RMORaceStatsInit"); }
void RMOCheckTrackFastestLap(s32) { g_absent.Call("RMOCheckTrackFastestLap"); }
s32 RMOGetRacePosition(s32 carIndex) { return s32(g_absent.Call("RMOGetRacePosition", u32(carIndex))); }
void RMOSetRaceFinishPosition(s32, s32) { g_absent.Call("RMOSetRaceFinishPosition"); }
s32 RMOGetRaceFinishPosition(s32 carIndex) { return s32(g_absent.Call("RMOGetRaceFinishPosition", u32(carIndex))); }
s32 RMOCalculateNumCautionLaps() { return s32(g_absent.Call("RMOCalculateNumCautionLaps")); }
s32 RMOGetCautionLapsLeft() { return s32(g_absent.Call("RMOGetCautionLapsLeft")); }
void RMOSetTotalNumCautionLaps(s32) { g_absent.Call("RMOSetTotalNumCautionLaps"); }
s32 RMOCalculateNumCautionFlags() { return s32(g_absent.Call("RMOCalculateNumCautionFlags")); }
void RMOSetNumCautions(s32) { g_absent.Call("RMOSetNumCautions"); }
void RMODumpPostRaceStats() { g_absent.Call("RMODumpPostRaceStats"); }
u16 RMOGetRaceId() { return u16(g_absent.Call("RMOGetRaceId", 0xFFFF)); }
u8 RSIM_IsCurrentlySimulating() { return u8(g_absent.Call("RSIM_IsCurrentlySimulating")); }
void HandleRaceEventPitStart(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventPitStart"); }
void HandleRaceEventPitEnd(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventPitEnd"); }
void HandleRaceEventPitAbort(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventPitAbort"); }
void HandleRaceEventPitNow(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventPitNow"); }
void HandleRaceEventPitEnterRow(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventPitEnterRow"); }
void HandleRaceEventPitExitRow(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventPitExitRow"); }
void HandleRaceEventPitApproachStall(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventPitApproachStall"); }
void HandleRaceEventPitRepairBody(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventPitRepairBody"); }
void HandleRaceEventCollision(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventCollision"); }
void HandleRaceEventDamageBody(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventDamageBody"); }
void HandleRaceEventFuelCellDamage(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventFuelCellDamage"); }
void HandleRaceEventDriverExpunged(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventDriverExpunged"); }
void HandleRaceEventFlag(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventFlag"); }
void HandleRaceEventCrossLine(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventCrossLine"); }
void HandleRaceEventCrossTenth(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventCrossTenth"); }
void HandleRaceEventChangePlace(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventChangePlace"); }
void HandleRaceEventPassing(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventPassing"); }
void HandleRaceEventRespectChange(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventRespectChange"); }
void HandleRaceEventRivalActionSpeech(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventRivalActionSpeech"); }
