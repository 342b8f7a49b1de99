// UI host layer is not built yet: what the input path asks of it answers
// from this table (every call journaled; nothing pitting).
#include "Source/Common/absent/absent.h"
#include "ui/host/gaugesmirror_standin.h"
#include "ui/host/vui.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"GaugesMgr_PlayerIsPitting", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_ToggleDisplay", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_ToggleMap", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_ToggleMirror", ABSENT_FREE, "Gauges"},
};
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/host", kCalls);
}  // namespace

u8 _bAutographControllersLocked = 0;
u8 GaugesMgr_PlayerIsPitting(s32) { return u8(g_absent.Call("GaugesMgr_PlayerIsPitting")); }
void GaugesMgr_ToggleDisplay(s32) { g_absent.Call("GaugesMgr_ToggleDisplay"); }
void GaugesMgr_ToggleMap(s32 player, s32 map) {
  g_absent.Call("GaugesMgr_ToggleMap");
  GaugesMapStandInToggle(player, map);
}
void GaugesMgr_ToggleMirror(s32 player) {
  g_absent.Call("GaugesMgr_ToggleMirror");
  GaugesMirrorStandInToggle(player);
}
