// Game clock, low-level time base and demo timer.
//
// [SECTION] time base   LLTIME_*
// [SECTION] clock       TIMEInit .. TIMEGameElapsedDeficitReset
// [SECTION] demo timer  DemoTimerReset, DemoTimerCheck
#include <cmath>

#include "game/time/gametime_local.h"
#include "platform/os.h"

GameData_t gameData = {15.0f, 0};

u32 _TIME_uLastTime = 0;
u8 _TIME_bPaused = 0;
s32 _TIME_iDeficit = 0;
f32 _TIME_fTimeScale = 1.0f;
f32 fFrameIntervalAvg = 22.0f;

u32 _DemoTimer_uTimerStart = 0;
u32 _DemoTimer_aTimeoutValues[DEMOTIMER_NUM] = {75000, 75000, 75000};

s64 _LLTIME_uLastRawTime = 0;

// ============================================================================
// [SECTION] time base
// ============================================================================

namespace {
LLTimeBaseSource g_timeBase = OSGetTime;
constexpr s64 kTicksPerMs = OS_BUS_CLOCK / 4000;
}  // namespace

void LLTIME_SetTimeBaseSource(LLTimeBaseSource source) { g_timeBase = source ? source : OSGetTime; }

// Milliseconds of the time base, truncated to 32 bits.
u32 LLTIME_GetTick() {
  _LLTIME_uLastRawTime = g_timeBase();
  return u32(u64(_LLTIME_uLastRawTime / kTicksPerMs));
}

u32 LLTIME_GetTime(u32 tick) { return tick; }
void LLTIME_Init() {}
void LLTIME_UnInit() {}

void LLTIME_GetRealTimeDate(RealTimeDate_t* out) {
  OSCalendarTime ct;
  OSTicksToCalendarTime(g_timeBase(), &ct);
  *out = RealTimeDate_t{ct.sec, ct.min, ct.hour, ct.mday, ct.mon, ct.year};
}

// ============================================================================
// [SECTION] clock
// ============================================================================

void TIMEInit() {
  gameData.fFps = 15.0f;
  gameData.uTime = 0;
  LLTIME_Init();
  _TIME_uLastTime = TIMEGetTime();
  _TIME_bPaused = 0;
}

void TIMEShutdown() { LLTIME_UnInit(); }

u32 TIMEGetTime() { return LLTIME_GetTime(LLTIME_GetTick()); }

void TIMETravel(s32 ms) {
  float f = float(ms) * _TIME_fTimeScale;
  // Saturate as the console's conversion does rather than overflow.
  if (!(f > -2147483648.0f)) f = -2147483648.0f;
  const s32 scaled = f >= 2147483648.0f ? 0x7FFFFFFF : s32(f);
  if (_TIME_bPaused) return;
  const u32 sum = u32(scaled) + u32(_TIME_iDeficit);
  // Unsigned on purpose: a negative sum (the clock ran ahead) is a huge
  // number here, so the clock steps back by it instead of 12 ms forward.
  const u32 step = sum < 12u ? 12u : sum;
  _TIME_iDeficit = s32(u32(_TIME_iDeficit) + u32(scaled) - step);
  gameData.uTime += step;
}

u32 TIMEUpdate() {
  const u32 now = TIMEGetTime();
  const u32 elapsed = now - _TIME_uLastTime;
  TIMETravel(s32(elapsed));
  float d = float(elapsed) - fFrameIntervalAvg;
  if (d < -40000.0f) d = -40000.0f;
  if (d > 40000.0f) d = 40000.0f;
  fFrameIntervalAvg = d * 0.125f + fFrameIntervalAvg;
  gameData.fFps = 1000.0f / fFrameIntervalAvg;
  _TIME_uLastTime = now;
  return elapsed;
}

void TIMEPause() { _TIME_bPaused = 1; }
void TIMEResume() { _TIME_bPaused = 0; }
f32 TIMEGetScale() { return _TIME_fTimeScale; }
void TIMEGameElapsedDeficitReset() { _TIME_iDeficit = 0; }

// ============================================================================
// [SECTION] demo timer
// ============================================================================

void DemoTimerReset() { _DemoTimer_uTimerStart = TIMEGetTime(); }

u32 DemoTimerCheck(DemoTimerE kind) {
  if (u32(kind) >= DEMOTIMER_NUM) return 0;
  const u32 start = _DemoTimer_uTimerStart;
  const u32 end = start + _DemoTimer_aTimeoutValues[kind];
  const u32 now = TIMEGetTime();
  if (end > start) return end < now ? 1 : 0;
  // The end wrapped past 2^32: expired once now has wrapped past it too.
  return (now > end && now < start) ? 1 : 0;
}
