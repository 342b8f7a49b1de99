// Internals of the game clock, for the clock's own files and its tests.
#pragma once
#include "game/time/gametime.h"

extern u32 _TIME_uLastTime;
extern u8 _TIME_bPaused;
extern s32 _TIME_iDeficit;
extern f32 _TIME_fTimeScale;
extern f32 fFrameIntervalAvg;

extern u32 _DemoTimer_uTimerStart;
extern u32 _DemoTimer_aTimeoutValues[DEMOTIMER_NUM];

// The raw 64-bit time base read by the last LLTIME_GetTick.
extern s64 _LLTIME_uLastRawTime;

// Where the time base is read from: OSGetTime, or a test's scripted clock
// (null restores OSGetTime).
using LLTimeBaseSource = s64 (*)();
void LLTIME_SetTimeBaseSource(LLTimeBaseSource source);
