// UI host layer, screens and front-end 3D is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "ui/host/vui.h"
#include "ui/host/uiservices.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"UISCarObjInitModel", ABSENT_INIT, "UISCarObj"},
    {"UISCarObjShutdownModel", ABSENT_SHUTDOWN, "UISCarObj"},
    {"UISCarObjInitTexture", ABSENT_FREE, "UISCarObj"},
    {"UISCarObjShutdownTexture", ABSENT_FREE, "UISCarObj"},
};
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/host", kCalls);
}  // namespace

void UISCarObjInitModel() { g_absent.Call("UISCarObjInitModel"); }
void UISCarObjShutdownModel() { g_absent.Call("UISCarObjShutdownModel"); }
void UISCarObjInitTexture(TexMatTypeHdr_t*, s32) { g_absent.Call("UISCarObjInitTexture"); }
void UISCarObjShutdownTexture(s32) { g_absent.Call("UISCarObjShutdownTexture"); }
