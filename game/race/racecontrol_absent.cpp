// Race control is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/eventqueue.h"
#include "game/race/racelogic.h"
#include "game/race/quickcaution.h"
#include "game/race/racemonitor.h"
#include "game/race/respect.h"

namespace {
// Each row ties an entry point's name to a kind and a group, and the functions below pass that
// same name to Call as a string. A renamed or added entry point therefore needs its row and its
// call changed together, and the init and shutdown rows of one pair must carry the same group
// text.
constexpr AbsentCallT kCalls[] = {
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
    {"RSIM_IsSimulatingPastEvents", ABSENT_FREE, "RSIM"},
    {"RSIM_AsyncProcessUpdate", ABSENT_FREE, "RSIM"},
    {"StylePointsIGMgrC::Instance", ABSENT_QUERY_UP, "StylePointsIG"},
    {"StylePointsIGMgrC::ProcessPerTick", ABSENT_USE, "StylePointsIG"},
    {"ShareDraftUpdate", ABSENT_FREE, "ShareDraft"},
    {"RespectPortraitProcess", ABSENT_FREE, "Portrait"},
    {"RSIM_IsCurrentlySimulating", ABSENT_FREE, "RSIM"},
    {"StylePointsIGMgrC::ProcessWrongWay", ABSENT_USE, "StylePointsIG"},
    {"StylePointsIGMgrC::ProcessEndRace", ABSENT_USE, "StylePointsIG"},
};
// The unnamed namespace keeps this table apart from the g_absent and kCalls of the other absent
// files, which use the same names for their own tables.
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);
}  // namespace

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
// The answer is narrowed to u8, so only its low byte reaches the caller.
u8 RSIM_IsSimulatingPastEvents() { return u8(g_absent.Call("RSIM_IsSimulatingPastEvents", 0)); }
void RSIM_AsyncProcessUpdate() { g_absent.Call("RSIM_AsyncProcessUpdate"); }
StylePointsIGMgrC* StylePointsIGMgrC::Instance() {
  static StylePointsIGMgrC stand;
  return g_absent.Call("StylePointsIGMgrC::Instance") ? &stand : nullptr;
}
void StylePointsIGMgrC::ProcessPerTick() { g_absent.Call("StylePointsIGMgrC::ProcessPerTick"); }
void ShareDraftUpdate() { g_absent.Call("ShareDraftUpdate"); }
void RespectPortraitProcess() { g_absent.Call("RespectPortraitProcess"); }
u8 RSIM_IsCurrentlySimulating() { return u8(g_absent.Call("RSIM_IsCurrentlySimulating")); }
// The argument is dropped: only the name goes to the table.
void StylePointsIGMgrC::ProcessWrongWay(u8) { g_absent.Call("StylePointsIGMgrC::ProcessWrongWay"); }
void StylePointsIGMgrC::ProcessEndRace() { g_absent.Call("StylePointsIGMgrC::ProcessEndRace"); }
