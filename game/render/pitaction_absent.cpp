// Race presentation is not built yet: the pit crew and pit camera the pit
// manager drives answer from this table (every call journaled; no crew
// animates, so every stop is timed).
#include "Source/Common/absent/absent.h"
#include "game/render/pitaction_local.h"
#include "game/render/pitcrew.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"PitActionRequest", ABSENT_FREE, "PitAction"},
    {"PitActionLoadSequence", ABSENT_FREE, "PitAction"},
    {"PitActionCrewAvailable", ABSENT_FREE, "PitAction"},
    {"PitActionProcess", ABSENT_FREE, "PitAction"},
    {"PitActionEndPitOfficial", ABSENT_FREE, "PitAction"},
    {"PitActionFinishPitOfficial", ABSENT_FREE, "PitAction"},
    {"PitCameraEndPlayerCamSeq", ABSENT_FREE, "PitCamera"},
    {"PitCameraGetPrePitCameraType", ABSENT_FREE, "PitCamera"},
    {"PitCamerSetPosPitPlayerCameraType", ABSENT_FREE, "PitCamera"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

void PitActionRequest(Car_t*, s32) { g_absent.Call("PitActionRequest"); }
void PitActionLoadSequence(u32 crewSeq, u32 fumbleSeq, u32, f32) {
  char arg[32];
  std::snprintf(arg, sizeof arg, "%u %u", unsigned(crewSeq), unsigned(fumbleSeq));
  g_absent.CallArg("PitActionLoadSequence", arg);
}
u8 PitActionCrewAvailable() { return u8(g_absent.Call("PitActionCrewAvailable")); }
// The seconds are journaled, so the unit handed down can be checked. The
// frame's last step, the pit-lane ambience, needs no crew and runs.
void PitActionProcess(f32 dt) {
  char arg[24];
  std::snprintf(arg, sizeof arg, "%.4f", double(dt));
  g_absent.CallArg("PitActionProcess", arg);
  _PitActionUpdateAmbience();
}
void PitActionEndPitOfficial(s32) { g_absent.Call("PitActionEndPitOfficial"); }
void PitActionFinishPitOfficial(s32) { g_absent.Call("PitActionFinishPitOfficial"); }
void PitCameraEndPlayerCamSeq(s32, u8, u8) { g_absent.Call("PitCameraEndPlayerCamSeq"); }
s32 PitCameraGetPrePitCameraType(s32) { return s32(g_absent.Call("PitCameraGetPrePitCameraType")); }
void PitCamerSetPosPitPlayerCameraType(s32, s32) { g_absent.Call("PitCamerSetPosPitPlayerCameraType"); }
