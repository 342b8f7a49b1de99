// AI drivers is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/ai.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AICarTeleportRelativeToLine", ABSENT_FREE, "AICar"},
    {"AICarFullRepair", ABSENT_FREE, "AICar"},
    {"AIRPUpdateDB", ABSENT_FREE, "AI"},
    {"AICarGetReferenceLapPos", ABSENT_FREE, "AI"},
    {"AICarReferenceDistSq", ABSENT_FREE, "AI"},
    {"AICarHeadingDotTrack", ABSENT_FREE, "AI"},
};
AbsentTableC g_absent(6, "AI drivers", "game/race", kCalls);
}  // namespace

void AICarTeleportRelativeToLine(Car_t*, s32 lineType, s32 lineIndex, s32 segment, f32 t, f32 offset, f32 speed) {
  char arg[64];
  std::snprintf(arg, sizeof arg, "%d %d %d %g %g %g", int(lineType), int(lineIndex), int(segment), double(t),
                double(offset), double(speed));
  g_absent.CallArg("AICarTeleportRelativeToLine", arg);
}
void AICarFullRepair(Car_t*) { g_absent.Call("AICarFullRepair"); }
void AIRPUpdateDB() { g_absent.Call("AIRPUpdateDB"); }
f32 AICarGetReferenceLapPos(s32) {
  g_absent.Call("AICarGetReferenceLapPos");
  return 0.0f;
}
// Fractions and distances answer in thousandths.
f32 AICarReferenceDistSq(s32, s32) { return f32(g_absent.Call("AICarReferenceDistSq")) * 0.001f; }
f32 AICarHeadingDotTrack(s32) { return f32(g_absent.Call("AICarHeadingDotTrack", 1000)) * 0.001f; }
