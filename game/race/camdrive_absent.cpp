// Cameras, replays and input is not built yet: the race intro's drive camera
// answers from this table (every call journaled, queries neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "Source/Common/vector/vector.h"
#include "game/race/racecamera.h"

namespace {
// Turns the drive camera's numbers into text for the journal table and does nothing else: the
// camera and vector pointers are not read, so no camera changes. Calls with three numbers share
// one formatter, while the speed call writes its single number itself.
constexpr AbsentCallT kCalls[] = {
    {"CamDriveInitParams", ABSENT_FREE, "CamDrive"},
    {"CamDriveSetFeetPerSec", ABSENT_FREE, "CamDrive"},
    {"CamDriveSetVelocityFactor", ABSENT_FREE, "CamDrive"},
    {"CamDriveSetAccelerationFactor", ABSENT_FREE, "CamDrive"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/race", kCalls);

// %g keeps six significant digits, so 1234567 is journaled as 1.23457e+06. Text longer than the
// buffer is cut, not overrun.
void CallWith(const char* name, f32 a, f32 b, f32 c) {
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%g %g %g", double(a), double(b), double(c));
  g_absent.CallArg(name, arg);
}
}  // namespace

void CamDriveInitParams(CamMain_t*, const Vec3_t*, const Vec3_t*, const Vec3_t*, f32 speed, s32 lineType,
                        s32 lineIndex) {
  // The two integers pass through f32, which is exact up to 16777216; speed 30, type 1 and index 2
  // give "30 1 2".
  CallWith("CamDriveInitParams", speed, f32(lineType), f32(lineIndex));
}
void CamDriveSetFeetPerSec(CamMain_t*, f32 speed) {
  char arg[32];
  std::snprintf(arg, sizeof arg, "%g", double(speed));
  g_absent.CallArg("CamDriveSetFeetPerSec", arg);
}
void CamDriveSetVelocityFactor(CamMain_t*, f32 x, f32 y, f32 z) { CallWith("CamDriveSetVelocityFactor", x, y, z); }
void CamDriveSetAccelerationFactor(CamMain_t*, f32 x, f32 y, f32 z) {
  CallWith("CamDriveSetAccelerationFactor", x, y, z);
}
