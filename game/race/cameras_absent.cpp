// Cameras, replays and input is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/race/racecamera.h"
#include "game/race/replay.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CamDemoInitDemoCam", ABSENT_INIT, "DemoCam"},
    {"CamDemoShutdownDemoCam", ABSENT_SHUTDOWN, "DemoCam"},
    {"CamDemoDirectorForceCamera", ABSENT_FREE, "DemoCam"},
    {"CamDemoDirectorForceTargets", ABSENT_FREE, "DemoCam"},
    {"CamDemoDirectorInvalidatePreviousCamera", ABSENT_FREE, "DemoCam"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/race", kCalls);
}  // namespace

void CamDemoInitDemoCam() { g_absent.Call("CamDemoInitDemoCam"); }
void CamDemoShutdownDemoCam() { g_absent.Call("CamDemoShutdownDemoCam"); }
void CamDemoDirectorForceCamera(CamMain_t*, s32) { g_absent.Call("CamDemoDirectorForceCamera"); }
void CamDemoDirectorForceTargets(CamMain_t*, Car_t*, Car_t*) { g_absent.Call("CamDemoDirectorForceTargets"); }
void CamDemoDirectorInvalidatePreviousCamera(CamMain_t*) { g_absent.Call("CamDemoDirectorInvalidatePreviousCamera"); }

