// Game time: the game clock gameData, advanced in whole milliseconds by at
// least 12 ms per update unless it is paying back time it ran ahead; the
// attract-mode idle timer; and the low-level time base beneath them.
#pragma once
#include "platform/types.h"

struct GameData_t {
  f32 fFps;   // smoothed frames per second
  u32 uTime;  // game time in milliseconds
};
extern GameData_t gameData;

struct RealTimeDate_t {
  s32 Second;
  s32 Minute;
  s32 Hour;
  s32 Day;    // day of month, 1 to 31
  s32 Month;  // 0 to 11
  s32 Year;
};

// ---- game clock -------------------------------------------------------------
// Sets gameData to 15 fps and 0 ms, reads the time base and clears the pause.
void TIMEInit();
void TIMEShutdown();
// The time base in milliseconds.
u32 TIMEGetTime();
// One clock step from the real time since the last update; returns that
// raw elapsed time in milliseconds.
u32 TIMEUpdate();
// Advances game time by ms real milliseconds through the same step rule.
void TIMETravel(s32 ms);
void TIMEPause();
void TIMEResume();
f32 TIMEGetScale();
void TIMEGameElapsedDeficitReset();

// ---- low-level time base --------------------------------------------------------
u32 LLTIME_GetTick();
u32 LLTIME_GetTime(u32 tick);
void LLTIME_Init();
void LLTIME_UnInit();
void LLTIME_GetRealTimeDate(RealTimeDate_t* out);

// ---- demo timer ------------------------------------------------------------------
enum DemoTimerE : u32 {
  DEMOTIMER_0 = 0,
  DEMOTIMER_1 = 1,
  DEMOTIMER_2 = 2,
};
inline constexpr u32 DEMOTIMER_NUM = 3;

// Restarts the idle timer from the current time.
void DemoTimerReset();
// 1 when that kind's time-out has passed since the reset, else 0.
u32 DemoTimerCheck(DemoTimerE kind);
