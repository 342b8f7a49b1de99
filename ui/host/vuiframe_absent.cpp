// UI host layer is not built yet: its frame work answers from this table.
#include "Source/Common/absent/absent.h"
#include "ui/host/vuiframe.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"VuiProcess", ABSENT_FREE, "Vui"},
};
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/host", kCalls);
}  // namespace

void VuiProcess(s32) { g_absent.Call("VuiProcess"); }
