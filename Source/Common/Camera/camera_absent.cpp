// Rendering engine is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "Source/Common/Camera/camera.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CamInit", ABSENT_INIT, "Cam"},
    {"CamShutdown", ABSENT_SHUTDOWN, "Cam"},
};
AbsentTableC g_absent(7, "Rendering engine", "Source/Common/Camera", kCalls);
}  // namespace

void CamInit(u32, u32, const void*, u32) { g_absent.Call("CamInit"); }
void CamShutdown() { g_absent.Call("CamShutdown"); }
