// Race presentation is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"
#include "game/render/anim.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/env.h"
#include "game/render/pitcrew.h"
#include "game/render/skyobj.h"
#include "game/render/trackobj.h"
#include "game/render/trackshadow.h"
#include "game/race/eventqueue.h"
#include "game/world/track.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AnimCamInit", ABSENT_INIT, "AnimCam"},
    {"AnimCamShutdown", ABSENT_SHUTDOWN, "AnimCam"},
    {"PitCrewAddObjType", ABSENT_INIT, "PitCrew"},
    {"PitCrewDelObjType", ABSENT_SHUTDOWN, "PitCrew"},
    {"PropAddObjType", ABSENT_INIT, "Prop"},
    {"PropDelObjType", ABSENT_SHUTDOWN, "Prop"},
    {"PitActionInit", ABSENT_INIT, "PitAction"},
    {"PitActionShutdown", ABSENT_SHUTDOWN, "PitAction"},
    {"PitActionStopCurrent", ABSENT_FREE, "PitAction"},
    {"AnimCamProcess", ABSENT_FREE, "AnimCam"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

void AnimCamInit() { g_absent.Call("AnimCamInit"); }
void AnimCamShutdown() { g_absent.Call("AnimCamShutdown"); }
void PitCrewAddObjType(ObjListHdr_t*, MotObjColorInfo_t*) { g_absent.Call("PitCrewAddObjType"); }
void PitCrewDelObjType() { g_absent.Call("PitCrewDelObjType"); }
void PropAddObjType(ObjListHdr_t*, MotObjColorInfo_t*) { g_absent.Call("PropAddObjType"); }
void PropDelObjType() { g_absent.Call("PropDelObjType"); }
// The pit-lane ambience is race audio's and starts without the crew.
void PitActionInit() {
  g_absent.Call("PitActionInit");
  NSndPitAmbienceInit();
}
void PitActionShutdown() { g_absent.Call("PitActionShutdown"); }
void PitActionStopCurrent(u8) { g_absent.Call("PitActionStopCurrent"); }
void AnimCamProcess(f32) { g_absent.Call("AnimCamProcess"); }
