// UI host layer, screens and front-end 3D is not built yet: the calls the mode
// groups make answer from this table (every call journaled, queries neutral).
#include "Source/Common/absent/absent.h"
#include "ui/host/uiservices.h"
#include "ui/host/vui.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"MsgGameStatusGetGameProgress", ABSENT_FREE, "Msg"},
};
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/host", kCalls);
}  // namespace

u32 MsgGameStatusGetGameProgress() { return g_absent.Call("MsgGameStatusGetGameProgress"); }
