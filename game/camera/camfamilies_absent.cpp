// The television, free capture and drive camera families are not built yet:
// their cameras are created and stand still (no message function); init and
// uninit are journaled.
#include "Source/Common/absent/absent.h"
#include "game/camera/cammain.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CamDemoInit", ABSENT_FREE, "CamDemo"},
    {"CamDemoUninit", ABSENT_FREE, "CamDemo"},
    {"CamFloatInit", ABSENT_FREE, "CamFloat"},
    {"CamFloatUninit", ABSENT_FREE, "CamFloat"},
    {"CamDriveInit", ABSENT_FREE, "CamDrive"},
    {"CamDriveUninit", ABSENT_FREE, "CamDrive"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/camera", kCalls);

void DemoInit(CamMain_t*, void*) { g_absent.Call("CamDemoInit"); }
void DemoUninit(CamMain_t*) { g_absent.Call("CamDemoUninit"); }
void FloatInit(CamMain_t*, void*) { g_absent.Call("CamFloatInit"); }
void FloatUninit(CamMain_t*) { g_absent.Call("CamFloatUninit"); }
void DriveInit(CamMain_t*, void*) { g_absent.Call("CamDriveInit"); }
void DriveUninit(CamMain_t*) { g_absent.Call("CamDriveUninit"); }
}  // namespace

const CamMainTypeDef_t CamDemoDef = {DemoInit, DemoUninit, nullptr};
const CamMainTypeDef_t CamFloatDef = {FloatInit, FloatUninit, nullptr};
const CamMainTypeDef_t CamDriveDef = {DriveInit, DriveUninit, nullptr};
