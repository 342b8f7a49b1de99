// The race presentation, race audio, the HUD and the game modes are not
// built yet: what the cameras ask of them answers from these tables (calls
// journaled with their argument; no scenario). The blur block handed every
// frame is journaled only when it changes, and the transition look, made by
// every shaky camera every frame, reads the stand-in without journaling.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/camera/camneeds.h"
#include "ui/host/transition.h"
#include "ui/host/vui.h"

namespace {
constexpr AbsentCallT kPresentationCalls[] = {
    {"LLMotBlurSetParm", ABSENT_FREE, "MotBlur"},
    {"LLMotBlurPause", ABSENT_FREE, "MotBlur"},
    {"ShimmerSetEnable", ABSENT_FREE, "Shimmer"},
};
AbsentTableC g_presentation(8, "Race presentation", "game/render", kPresentationCalls);
constexpr AbsentCallT kSequenceCalls[] = {
    {"PitCameraProcess", ABSENT_FREE, "PitCamera"},
    {"AnimCamProcessCamera", ABSENT_FREE, "AnimCam"},
    {"VLAnimCameraProcess", ABSENT_FREE, "VLAnimCamera"},
};
AbsentTableC g_sequences(8, "Race presentation", "game/render", kSequenceCalls);
constexpr AbsentCallT kHudCalls[] = {
    {"GaugesMgr_EnterCockpitMode", ABSENT_FREE, "Gauges"},
    {"GaugesMgr_ExitCockpitMode", ABSENT_FREE, "Gauges"},
};
AbsentTableC g_hud(13, "UI host layer", "ui/host", kHudCalls);
constexpr AbsentCallT kModeCalls[] = {
    {"ScenarioGetCameraType", ABSENT_FREE, "Scenario"},
};
AbsentTableC g_modes(14, "Career, season and game modes", "game/modes", kModeCalls);

void CallNumber(AbsentTableC& t, const char* name, s32 value) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(value));
  t.CallArg(name, arg);
}
}  // namespace

void LLMotBlurSetParm(const u32 block[8]) {
  static u32 last[8];
  static bool any = false;
  bool same = any;
  for (u32 i = 0; i < 8; ++i) same = same && last[i] == block[i];
  if (same) return;
  any = true;
  for (u32 i = 0; i < 8; ++i) last[i] = block[i];
  char arg[kAbsentArgSize];
  std::snprintf(arg, sizeof arg, "%u %u %u %u %u %u %u %u", block[0], block[1], block[2], block[3], block[4],
                block[5], block[6], block[7]);
  g_presentation.CallArg("LLMotBlurSetParm", arg);
}
void LLMotBlurPause(s32 frames) { CallNumber(g_presentation, "LLMotBlurPause", frames); }
void ShimmerSetEnable(u8 on) { CallNumber(g_presentation, "ShimmerSetEnable", on); }
void GaugesMgr_EnterCockpitMode(s32 player) { CallNumber(g_hud, "GaugesMgr_EnterCockpitMode", player); }
void GaugesMgr_ExitCockpitMode(s32 player) { CallNumber(g_hud, "GaugesMgr_ExitCockpitMode", player); }
s32 ScenarioGetCameraType() { return s32(g_modes.Call("ScenarioGetCameraType", u32(-1))); }
u8 CamScreenTransitionRunning() { return TransitionGetState() != 0 ? 1 : 0; }
// Nobody sets the renderer's flag while the renderer is absent: every car
// may be shown (asked for every candidate every frame, not journaled).
u8 CarObjTVShowable(const Car_t*) { return 1; }
void PitCameraProcess(CamMain_t*) { g_sequences.Call("PitCameraProcess"); }
void AnimCamProcessCamera(CamMain_t*) { g_sequences.Call("AnimCamProcessCamera"); }
void VLAnimCameraProcess(CamMain_t*) { g_sequences.Call("VLAnimCameraProcess"); }
