// UI host layer, screens and front-end 3D is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/gauges.h"
#include "ui/host/vui.h"
#include "ui/host/uiservices.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"MsgBlackFlagResetInfo", ABSENT_FREE, "Msg"},
    {"MsgRaceWinnerSetPlayerID", ABSENT_FREE, "Msg"},
    {"UISCarObjInitModel", ABSENT_INIT, "UISCarObj"},
    {"UISCarObjShutdownModel", ABSENT_SHUTDOWN, "UISCarObj"},
    {"UISCarObjInitTexture", ABSENT_FREE, "UISCarObj"},
    {"UISCarObjShutdownTexture", ABSENT_FREE, "UISCarObj"},
};
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/host", kCalls);
}  // namespace

void MsgBlackFlagResetInfo() { g_absent.Call("MsgBlackFlagResetInfo"); }
void MsgRaceWinnerSetPlayerID(s32 player) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(player));
  g_absent.CallArg("MsgRaceWinnerSetPlayerID", arg);
}
u8 _bAutographControllersLocked = 0;
void UISCarObjInitModel() { g_absent.Call("UISCarObjInitModel"); }
void UISCarObjShutdownModel() { g_absent.Call("UISCarObjShutdownModel"); }
void UISCarObjInitTexture(TexMatTypeHdr_t*, s32) { g_absent.Call("UISCarObjInitTexture"); }
void UISCarObjShutdownTexture(s32) { g_absent.Call("UISCarObjShutdownTexture"); }
