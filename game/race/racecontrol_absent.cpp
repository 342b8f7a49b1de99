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
    {"PitManagerInit", ABSENT_INIT, "PitMgr"},
    {"PitManagerExit", ABSENT_SHUTDOWN, "PitMgr"},
    {"PitManagerResetPlayer", ABSENT_FREE, "PitMgr"},
    {"QCInit", ABSENT_INIT, "QC"},
    {"QCShutdown", ABSENT_SHUTDOWN, "QC"},
    {"QCProcess", ABSENT_FREE, "QC"},
    {"PitManagerUpdate", ABSENT_FREE, "PitMgr"},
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
    {"QCStageIsQuickCaution", ABSENT_FREE, "QC"},
    {"QCIsZeroLaps", ABSENT_FREE, "QC"},
    {"QCGetScaledCautionLaps", ABSENT_FREE, "QC"},
    {"QCCrossFinishLine", ABSENT_FREE, "QC"},
    {"PitManagerUnloadPitOptions", ABSENT_FREE, "PitMgr"},
    {"PitManagerUnloadPitNow", ABSENT_FREE, "PitMgr"},
};
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);
}  // namespace

void PitManagerInit() { g_absent.Call("PitManagerInit"); }
void PitManagerExit() { g_absent.Call("PitManagerExit"); }
void PitManagerResetPlayer(s32) { g_absent.Call("PitManagerResetPlayer"); }
void QCInit() { g_absent.Call("QCInit"); }
void QCShutdown() { g_absent.Call("QCShutdown"); }
void QCProcess(s32) { g_absent.Call("QCProcess"); }
// The seconds are journaled, so the unit handed over can be checked.
void PitManagerUpdate(f32 seconds) {
  char text[24];
  std::snprintf(text, sizeof text, "%.4f", double(seconds));
  g_absent.CallArg("PitManagerUpdate", text);
}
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
u8 QCStageIsQuickCaution() { return u8(g_absent.Call("QCStageIsQuickCaution")); }
u8 QCIsZeroLaps() { return u8(g_absent.Call("QCIsZeroLaps")); }
s32 QCGetScaledCautionLaps() { return s32(g_absent.Call("QCGetScaledCautionLaps")); }
void QCCrossFinishLine(Car_t*) { g_absent.Call("QCCrossFinishLine"); }
void PitManagerUnloadPitOptions(s32) { g_absent.Call("PitManagerUnloadPitOptions"); }
void PitManagerUnloadPitNow(s32) { g_absent.Call("PitManagerUnloadPitNow"); }
