// AI drivers is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/ai.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AIInit", ABSENT_INIT, "AI"},
    {"AIShutdown", ABSENT_SHUTDOWN, "AI"},
    {"AISpeedsConstructor", ABSENT_INIT, "AISpeeds"},
    {"AISpeedsDestructor", ABSENT_SHUTDOWN, "AISpeeds"},
    {"AICarInit", ABSENT_INIT, "AICar"},
    {"AICarShutdown", ABSENT_SHUTDOWN, "AICar"},
    {"AICarInitData", ABSENT_FREE, "AICar"},
    {"AIInitDriverData", ABSENT_FREE, "AICar"},
    {"AIUpdateCarPosition", ABSENT_FREE, "AICar"},
    {"AICarTeleportRelativeToLine", ABSENT_FREE, "AICar"},
    {"AILineCalcNearestPoint", ABSENT_FREE, "AILine"},
    {"AICarCalcTargetBezierPos", ABSENT_FREE, "AICar"},
    {"AILineSetCarOnLine", ABSENT_FREE, "AILine"},
    {"AICarCalcAimPoint", ABSENT_FREE, "AICar"},
    {"AISPaceStateInitPreRaceLines", ABSENT_FREE, "AICar"},
    {"AICarFullRepair", ABSENT_FREE, "AICar"},
    {"AIManeuverUpdateSpeed", ABSENT_FREE, "AICar"},
    {"AIStateChange", ABSENT_FREE, "AICar"},
    {"AIUpdate", ABSENT_FREE, "AI"},
    {"AIRPUpdateDB", ABSENT_FREE, "AI"},
    {"AILineCalcNearestPointsOnReferenceLines", ABSENT_FREE, "AI"},
    {"AICarGetReferenceLapPos", ABSENT_FREE, "AI"},
    {"AICarIsOutOfRace", ABSENT_FREE, "AI"},
    {"AIGetFlankWindow", ABSENT_FREE, "AI"},
    {"AIManeuverIsCarFlanked", ABSENT_FREE, "AI"},
    {"AICarReferenceDistSq", ABSENT_FREE, "AI"},
    {"AICarHeadingDotTrack", ABSENT_FREE, "AI"},
    {"AIGetLeaderChangedSoundSection", ABSENT_FREE, "AI"},
    {"AISetLeaderChangedSoundSection", ABSENT_FREE, "AI"},
};
AbsentTableC g_absent(6, "AI drivers", "game/race", kCalls);
}  // namespace

void AIInit() { g_absent.Call("AIInit"); }
void AIShutdown() { g_absent.Call("AIShutdown"); }
void AISpeedsConstructor() { g_absent.Call("AISpeedsConstructor"); }
void AISpeedsDestructor() { g_absent.Call("AISpeedsDestructor"); }
void AICarInit(s32) { g_absent.Call("AICarInit"); }
void AICarShutdown() { g_absent.Call("AICarShutdown"); }
void AICarInitData(Car_t*) { g_absent.Call("AICarInitData"); }
void AIInitDriverData(Car_t*) { g_absent.Call("AIInitDriverData"); }
void AIUpdateCarPosition(Car_t*) { g_absent.Call("AIUpdateCarPosition"); }
void AICarTeleportRelativeToLine(Car_t*, s32 lineType, s32 lineIndex, s32 segment, f32 t, f32 offset, f32 speed) {
  char arg[64];
  std::snprintf(arg, sizeof arg, "%d %d %d %g %g %g", int(lineType), int(lineIndex), int(segment), double(t),
                double(offset), double(speed));
  g_absent.CallArg("AICarTeleportRelativeToLine", arg);
}
void AILineCalcNearestPoint(s32 slot, s32 lineType, s32 lineIndex, AILine_t* out, const Vec4_t*) {
  char arg[48];
  std::snprintf(arg, sizeof arg, "%d %d %d", int(slot), int(lineType), int(lineIndex));
  g_absent.CallArg("AILineCalcNearestPoint", arg);
  out->loc.line.type = lineType;
  out->loc.line.index = u8(lineIndex);
}
void AICarCalcTargetBezierPos(Car_t*) { g_absent.Call("AICarCalcTargetBezierPos"); }
void AILineSetCarOnLine(Car_t*, s32, u8) { g_absent.Call("AILineSetCarOnLine"); }
void AICarCalcAimPoint(Car_t*) { g_absent.Call("AICarCalcAimPoint"); }
void AISPaceStateInitPreRaceLines() { g_absent.Call("AISPaceStateInitPreRaceLines"); }
void AICarFullRepair(Car_t*) { g_absent.Call("AICarFullRepair"); }
void AIManeuverUpdateSpeed(Car_t*) { g_absent.Call("AIManeuverUpdateSpeed"); }
void AIStateChange(Car_t*, s32 state) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(state));
  g_absent.CallArg("AIStateChange", arg);
}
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
u8 AIGetLeaderChangedSoundSection() { return u8(g_absent.Call("AIGetLeaderChangedSoundSection")); }
void AISetLeaderChangedSoundSection(u8 on) {
  char arg[8];
  std::snprintf(arg, sizeof arg, "%d", int(on));
  g_absent.CallArg("AISetLeaderChangedSoundSection", arg);
}
