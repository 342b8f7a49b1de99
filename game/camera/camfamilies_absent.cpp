// The free capture camera family is not built yet: its cameras are created
// and stand still (no message function); init and uninit are journaled.
#include "Source/Common/absent/absent.h"
#include "game/camera/cammain.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CamFloatInit", ABSENT_FREE, "CamFloat"},
    {"CamFloatUninit", ABSENT_FREE, "CamFloat"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/camera", kCalls);

void FloatInit(CamMain_t*, void*) { g_absent.Call("CamFloatInit"); }
void FloatUninit(CamMain_t*) { g_absent.Call("CamFloatUninit"); }
}  // namespace

const CamMainTypeDef_t CamFloatDef = {FloatInit, FloatUninit, nullptr};
