// Race presentation is not built yet: what race logic asks of it answers
// from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/render/anim.h"
#include "game/modes/racemodes.h"
#include "game/render/effects.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AnimCamEnable", ABSENT_FREE, "AnimCam"},
    {"AnimCamLoadSequence", ABSENT_FREE, "AnimCam"},
    {"AnimCamStopSequence", ABSENT_FREE, "AnimCam"},
    {"AnimCamSetSpecificCamera", ABSENT_FREE, "AnimCam"},
    {"_AnimIntfOpcodeProcess", ABSENT_FREE, "PitCrew"},
    {"_AnimIntfOpcodeSkip", ABSENT_FREE, "PitCrew"},
    {"PrologueStartLights", ABSENT_FREE, "StartLights"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

void AnimCamEnable(u8 on) { g_absent.CallArg("AnimCamEnable", on ? "1" : "0"); }
void AnimCamLoadSequence(s32 sequence, f32, const AnimCamGroupDef_t* groups) {
  char arg[16];
  std::snprintf(arg, sizeof arg, groups ? "%d groups" : "%d", int(sequence));
  g_absent.CallArg("AnimCamLoadSequence", arg);
}
void AnimCamStopSequence() { g_absent.Call("AnimCamStopSequence"); }
void AnimCamSetSpecificCamera(s32 group, s32 camera, u8 ease) {
  char arg[32];
  std::snprintf(arg, sizeof arg, "%d %d %d", int(group), int(camera), int(ease));
  g_absent.CallArg("AnimCamSetSpecificCamera", arg);
}
u32 _AnimIntfOpcodeProcess(void*, u32, u32) { return g_absent.Call("_AnimIntfOpcodeProcess"); }
u32 _AnimIntfOpcodeSkip(void*, u32, u32) { return g_absent.Call("_AnimIntfOpcodeSkip"); }
// The start lights: 0 red, 1 green.
void PrologueStartLights(u8 green) { g_absent.CallArg("PrologueStartLights", green ? "1" : "0"); }
