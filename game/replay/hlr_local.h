// Shared between the replay manager, playback and controls.
#pragma once
#include "platform/types.h"

struct Car_t;

void HlrResetClockMarks();
// The wreck replay's frame step as the stage's frames run it.
s32 WreckReplayExecuteStep();
void HlrResetFrameState();
// Stops a car's scrape and fire sounds.
void HlrStopCarSounds(Car_t* car);
// A wreck replay that could not start: the caution goes on at its next frame.
void HlrWreckReplayRefused();
void HlrConvertTicks(u32 ticks, s32* hours, s32* minutes, s32* secs, s32* millis);
// Trace of the frame just played.
void HlrTraceFrame(s32 kind);
// The game flow's quit of the highlights (the replay screen's quit).
void HlrGameFlowQuit();

// Acts on the script's replay words (main thread, each replay frame).
void HlrScriptProcess(s32 kind);
// Makes the next wreck-replay save fail (tests).
void HlrFailNextWreckSave();

#include "game/replay/marketing.h"
