// Race presentation's camera sequences are not built yet: what the
// cameras ask of them answers from these tables (calls journaled with their
// argument; no scenario). The transition look, made by every shaky camera
// every frame, reads the stand-in without journaling.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/camera/camneeds.h"
#include "ui/host/transition.h"
#include "ui/host/vui.h"

namespace {
constexpr AbsentCallT kSequenceCalls[] = {
    {"PitCameraProcess", ABSENT_FREE, "PitCamera"},
    {"AnimCamProcessCamera", ABSENT_FREE, "AnimCam"},
    {"VLAnimCameraProcess", ABSENT_FREE, "VLAnimCamera"},
};
AbsentTableC g_sequences(8, "Race presentation", "game/render", kSequenceCalls);
}  // namespace

u8 CamScreenTransitionRunning() { return TransitionGetState() != 0 ? 1 : 0; }
// Nobody sets the renderer's flag while the renderer is absent: every car
// may be shown (asked for every candidate every frame, not journaled).
u8 CarObjTVShowable(const Car_t*) { return 1; }
void PitCameraProcess(CamMain_t*) { g_sequences.Call("PitCameraProcess"); }
void AnimCamProcessCamera(CamMain_t*) { g_sequences.Call("AnimCamProcessCamera"); }
void VLAnimCameraProcess(CamMain_t*) { g_sequences.Call("VLAnimCameraProcess"); }
