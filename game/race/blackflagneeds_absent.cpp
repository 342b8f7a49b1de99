// What the black flag needs of modules not built yet answers from this table
// (every call journaled, queries neutral: no contact).
#include "Source/Common/absent/absent.h"
#include "game/race/blackflag_local.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"GaugesMgr_BeginShareDraft", ABSENT_FREE, "HUD"},
    {"GaugesMgr_EndShareDraft", ABSENT_FREE, "HUD"},
    {"GaugesMgr_SetDraftingMsgState", ABSENT_FREE, "HUD"},
};
AbsentTableC g_absent(5, "Race control (black-flag needs)", "game/race", kCalls);
}  // namespace

void GaugesMgr_BeginShareDraft(s32, Car_t*) { g_absent.Call("GaugesMgr_BeginShareDraft"); }
void GaugesMgr_EndShareDraft(s32) { g_absent.Call("GaugesMgr_EndShareDraft"); }
void GaugesMgr_SetDraftingMsgState(s32, s32) { g_absent.Call("GaugesMgr_SetDraftingMsgState"); }
