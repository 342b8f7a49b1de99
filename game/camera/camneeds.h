// What the cameras ask of the race presentation, race audio, the HUD and the
// game modes (built with those subsystems).
#pragma once
#include "platform/types.h"
#include "game/race/gauges.h"

// Motion blur: the block of 8 vertex alphas, a pause in frames.
void LLMotBlurSetParm(const u32 block[8]);
void LLMotBlurSetEnable(u8 on);
void LLMotBlurPause(s32 frames);
void ShimmerSetEnable(u8 on);
// True while a screen transition runs (a look that does not move it on).
u8 CamScreenTransitionRunning();
// The current scenario's camera type; -1 when no scenario is loaded or it
// sets none.
s32 ScenarioGetCameraType();
struct Car_t;
struct CamMain_t;
// Render flag 0x20 of the car: a visible car the television may show.
u8 CarObjTVShowable(const Car_t* car);
// The sequence-driven television types' handlers (pit stop, intro
// animation, victory lane), one frame each.
void PitCameraProcess(CamMain_t* cam);
void AnimCamProcessCamera(CamMain_t* cam);
void VLAnimCameraProcess(CamMain_t* cam);
// Replay controls: the replay's TV set is locked; the replay lets the
// television director run.
u8 HlrIsTVSet();
u8 HlrDemoCamProcessingAllowed();
