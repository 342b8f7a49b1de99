// The race HUD is not built yet: what the pit events show answers from this
// table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/race/gauges.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"GaugesMgr_EnterPitRow", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_StartPit", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_SetLetterBoxFlag", ABSENT_FREE, "Gauges"},
};
AbsentTableC g_absent(13, "UI host layer", "ui/host", kCalls);
}  // namespace

void GaugesMgr_EnterPitRow(s32) { g_absent.Call("GaugesMgr_EnterPitRow"); }
void GaugesMgr_StartPit(s32) { g_absent.Call("GaugesMgr_StartPit"); }
void GaugesMgr_SetLetterBoxFlag(s32) { g_absent.Call("GaugesMgr_SetLetterBoxFlag"); }
