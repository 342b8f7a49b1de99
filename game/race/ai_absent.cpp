// AI drivers is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/race/ai.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AIInit", ABSENT_INIT, "AI"},
    {"AIShutdown", ABSENT_SHUTDOWN, "AI"},
    {"AISpeedsConstructor", ABSENT_INIT, "AISpeeds"},
    {"AISpeedsDestructor", ABSENT_SHUTDOWN, "AISpeeds"},
    {"AIUpdate", ABSENT_FREE, "AI"},
    {"AIRPUpdateDB", ABSENT_FREE, "AI"},
    {"AILineCalcNearestPointsOnReferenceLines", ABSENT_FREE, "AI"},
    {"AICarGetReferenceLapPos", ABSENT_FREE, "AI"},
    {"AICarIsOutOfRace", ABSENT_FREE, "AI"},
    {"AIGetFlankWindow", ABSENT_FREE, "AI"},
    {"AIManeuverIsCarFlanked", ABSENT_FREE, "AI"},
    {"AICarReferenceDistSq", ABSENT_FREE, "AI"},
    {"AICarHeadingDotTrack", ABSENT_FREE, "AI"},
};
AbsentTableC g_absent(6, "AI drivers", "game/race", kCalls);
}  // namespace

void AIInit() { g_absent.Call("AIInit"); }
void AIShutdown() { g_absent.Call("AIShutdown"); }
void AISpeedsConstructor() { g_absent.Call("AISpeedsConstructor"); }
void AISpeedsDestructor() { g_absent.Call("AISpeedsDestructor"); }
void AIUpdate() { g_absent.Call("AIUpdate"); }
void AIRPUpdateDB() { g_absent.Call("AIRPUpdateDB"); }
void AILineCalcNearestPointsOnReferenceLines() { g_absent.Call("AILineCalcNearestPointsOnReferenceLines"); }
f32 AICarGetReferenceLapPos(s32) {
  g_absent.Call("AICarGetReferenceLapPos");
  return 0.0f;
}
u8 AICarIsOutOfRace(s32) { return u8(g_absent.Call("AICarIsOutOfRace")); }
// Fractions and distances answer in thousandths.
f32 AIGetFlankWindow() { return f32(g_absent.Call("AIGetFlankWindow")) * 0.001f; }
s32 AIManeuverIsCarFlanked(s32, s32) { return s32(g_absent.Call("AIManeuverIsCarFlanked")); }
f32 AICarReferenceDistSq(s32, s32) { return f32(g_absent.Call("AICarReferenceDistSq")) * 0.001f; }
f32 AICarHeadingDotTrack(s32) { return f32(g_absent.Call("AICarHeadingDotTrack", 1000)) * 0.001f; }
