// AI drivers is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).

#include "Source/Common/absent/absent.h"
#include "game/race/ai.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AICarGetReferenceLapPos", ABSENT_FREE, "AI"},
    {"AICarReferenceDistSq", ABSENT_FREE, "AI"},
    {"AICarHeadingDotTrack", ABSENT_FREE, "AI"},
};
AbsentTableC g_absent(6, "AI drivers", "game/race", kCalls);
}  // namespace

f32 AICarGetReferenceLapPos(s32) {
  g_absent.Call("AICarGetReferenceLapPos");
  return 0.0f;
}
// Fractions and distances answer in thousandths.
f32 AICarReferenceDistSq(s32, s32) { return f32(g_absent.Call("AICarReferenceDistSq")) * 0.001f; }
f32 AICarHeadingDotTrack(s32) { return f32(g_absent.Call("AICarHeadingDotTrack", 1000)) * 0.001f; }
