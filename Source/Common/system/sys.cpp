// System services.
//
// [SECTION] init and shutdown
// [SECTION] system time and vsync counter
// [SECTION] timers
// [SECTION] last error
// [SECTION] critical sections and semaphores
// [SECTION] reset
// [SECTION] real-time clock
#include <atomic>
#include <mutex>

#include "Source/Common/system/sys_local.h"
#include "Source/NGC/system/llsystem.h"

SysState_t _Sys;

namespace {
constexpr u32 kErrorNodeFree = 0x8000FFFFu;
constexpr SysInitParms_t kDefaultParms = {1, 0, 1, 0, {0}};
}  // namespace

// ============================================================================
// [SECTION] init and shutdown
// ============================================================================

u32 SysInit(const SysInitParms_t* parms) {
  if (_Sys.Active) return SysSetLastErrorFunc(SYS_ERR_ALREADY_ACTIVE);
  if (!parms) parms = &kDefaultParms;
  // A start after a shutdown starts as the first one does: resets off, no
  // delayed reset, no vsyncs counted.
  _Sys.ResetEnable = 0;
  _Sys.ResetDelayed = 0;
  _Sys.VsyncCounter = 0;
  SysInitDependent(&parms->LLSystemInfo);
  _Sys.Active = 1;

  _Sys.TimerNodes.assign(parms->NumTimers, SysTimer_t{});
  _Sys.FreeTimers.clear();
  for (size_t i = _Sys.TimerNodes.size(); i-- > 0;) _Sys.FreeTimers.push_back(&_Sys.TimerNodes[i]);
  SysTimer_t* timer = SysAllocTimer(SYS_TIMERMODES_COUNTER, SYS_TIMERLENGTH_SIXTIETHSOFASECOND);
  if (timer) SysStartTimer(timer);
  _Sys.SystemTimer = timer;

  _Sys.Callbacks.assign(size_t(parms->NumCallbacks) + 4, SysCallbackInfo_t{});
  _Sys.ThreadIndex.assign(parms->NumThreads, SysThreadIndex_t{});
  for (u32 i = 0; i < _Sys.ThreadIndex.size(); ++i) _Sys.ThreadIndex[i].ThreadIndex = i | 0x80000000u;
  if (parms->NumThreads > 1) _Sys.Errors.assign(parms->NumThreads, SysErrorInfo_t{kErrorNodeFree, nullptr});

  SysInitCriticalSectionFunc(&_Sys.CritSec);
  _Sys.UseErrorList = parms->NumThreads > 1;
  return SysSetLastErrorFunc(0);
}

u32 SysShutdown() {
  if (!_Sys.Active) return SysSetLastErrorFunc(SYS_ERR_NOT_ACTIVE);
  // The retrace callback reads the system timer: take it away first.
  u32 s = SysLLDisableInterrupts();
  SysTimer_t* timer = _Sys.SystemTimer.exchange(nullptr);
  SysLLRestoreInterrupts(s);
  if (timer) SysFreeTimer(timer);
  _Sys.FreeTimers.clear();
  _Sys.TimerNodes.clear();
  _Sys.Callbacks.clear();
  _Sys.ThreadIndex.clear();
  _Sys.UseErrorList = false;
  _Sys.Errors.clear();
  SysShutdownDependent();
  SysShutdownCriticalSectionFunc(&_Sys.CritSec);
  _Sys.Active = 0;
  return SysSetLastErrorFunc(0);
}

// ============================================================================
// [SECTION] system time and vsync counter
// ============================================================================
// SystemTime is written by the retrace callback and read by waiting loops.

u32 SysGetSystemTime() {
  SysTimer_t* t = _Sys.SystemTimer.load();
  return t ? std::atomic_ref<u32>(t->LLTimerInfo.SystemTime).load() : 0;
}

void SysSetSystemTime(u32 time) {
  if (SysTimer_t* t = _Sys.SystemTimer.load()) std::atomic_ref<u32>(t->LLTimerInfo.SystemTime).store(time);
}

void SysIncSystemTime() {
  if (SysTimer_t* t = _Sys.SystemTimer.load()) std::atomic_ref<u32>(t->LLTimerInfo.SystemTime).fetch_add(1);
}

void SysIncVsyncCounter() { _Sys.VsyncCounter.fetch_add(1); }
u32 SysGetVsyncCounter() { return _Sys.VsyncCounter.load(); }

// ============================================================================
// [SECTION] timers
// ============================================================================

SysTimer_t* SysAllocTimer(u32 mode, u32 length) {
  if (_Sys.FreeTimers.empty()) {
    SysSetLastErrorFunc(SYS_ERR_NO_TIMER);
    return nullptr;
  }
  SysTimer_t* t = _Sys.FreeTimers.back();
  _Sys.FreeTimers.pop_back();
  *t = SysTimer_t{};
  t->TimerMode = mode;
  t->TimerLength = length;
  t->CurrentCount = 0;
  t->CallbackFunction = nullptr;
  t->TimerStatus = 1;
  SysSetLastErrorFunc(0);
  return t;
}

void SysStartTimer(SysTimer_t* timer) {
  if (!timer || (timer->TimerStatus & SYS_TIMERSTATUS_RUNNING)) return;
  if (timer->TimerMode == SYS_TIMERMODES_COUNTER) {
    timer->TimerStatus |= SYS_TIMERSTATUS_RUNNING;
    std::atomic_ref<u32>(timer->LLTimerInfo.SystemTime).store(1);
  } else {
    timer->TimerStatus |= SYS_TIMERSTATUS_RUNNING | SYS_TIMERSTATUS_TIMED;
    timer->LLTimerInfo.TimerID = 1;
  }
}

void SysStopTimer(SysTimer_t* timer) {
  if (!timer || !(timer->TimerStatus & SYS_TIMERSTATUS_RUNNING)) return;
  if (timer->TimerStatus & SYS_TIMERSTATUS_TIMED)
    timer->TimerStatus &= u16(~SYS_TIMERSTATUS_TIMED);
  else if (timer->TimerMode == SYS_TIMERMODES_COUNTER)
    timer->CurrentCount += std::atomic_ref<u32>(timer->LLTimerInfo.SystemTime).load() - 1;
  timer->TimerStatus &= u16(~SYS_TIMERSTATUS_RUNNING);
}

void SysFreeTimer(SysTimer_t* timer) {
  if (!timer) return;
  SysStopTimer(timer);
  _Sys.FreeTimers.push_back(timer);
}

// ============================================================================
// [SECTION] last error
// ============================================================================

u32 SysSetLastErrorFunc(u32 errorNum) {
  if (!_Sys.UseErrorList) {
    _Sys.LastError = errorNum;
    return errorNum;
  }
  void* self = SysLLGetThreadID();
  SysEnterCriticalSectionFunc(&_Sys.CritSec);
  SysErrorInfo_t* slot = nullptr;
  for (auto& e : _Sys.Errors) {
    if (e.ErrorNum != kErrorNodeFree && e.ThreadID == self) {
      slot = &e;
      break;
    }
  }
  if (!slot) {
    for (auto& e : _Sys.Errors) {
      if (e.ErrorNum == kErrorNodeFree) {
        slot = &e;
        slot->ThreadID = self;
        break;
      }
    }
  }
  if (slot) slot->ErrorNum = errorNum;
  SysExitCriticalSectionFunc(&_Sys.CritSec);
  return errorNum;
}

u32 SysGetLastError() {
  if (!_Sys.UseErrorList) return _Sys.LastError;
  void* self = SysLLGetThreadID();
  u32 code = 0;
  SysEnterCriticalSectionFunc(&_Sys.CritSec);
  for (auto& e : _Sys.Errors) {
    if (e.ErrorNum != kErrorNodeFree && e.ThreadID == self) {
      code = e.ErrorNum;
      break;
    }
  }
  SysExitCriticalSectionFunc(&_Sys.CritSec);
  return code;
}

// ============================================================================
// [SECTION] critical sections and semaphores
// ============================================================================
// The guard counts the sections in existence. The owner test needs no lock:
// only the owner writes ThreadId and Count while Count is above 0, and an
// owner publishes ThreadId before its Count (release), so a thread that sees
// a Count above 0 (acquire) and its own id really holds the section. The
// section's own mutex is held from the first enter to the last exit.
namespace {
void* g_csGuard = nullptr;
u32 g_csCount = 0;
std::once_flag g_csGuardOnce;

bool HeldBy(SysCriticalSection_t* cs, void* self) {
  return std::atomic_ref<s32>(cs->Count).load(std::memory_order_acquire) > 0 &&
         std::atomic_ref<void*>(cs->ThreadId).load(std::memory_order_relaxed) == self;
}
}  // namespace

void SysInitCriticalSectionFunc(SysCriticalSection_t* cs) {
  std::call_once(g_csGuardOnce, [] { g_csGuard = SysLLCreateMutex(); });
  SysLLLockMutex(g_csGuard);
  ++g_csCount;
  SysLLUnlockMutex(g_csGuard);
  cs->Mutex = SysLLCreateMutex();
  cs->ThreadId = SysLLGetThreadID();
  cs->Count = 0;
}

void SysEnterCriticalSectionFunc(SysCriticalSection_t* cs) {
  void* self = SysLLGetThreadID();
  std::atomic_ref<s32> count(cs->Count);
  if (HeldBy(cs, self)) {
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return;
  }
  SysLLLockMutex(cs->Mutex);
  std::atomic_ref<void*>(cs->ThreadId).store(self, std::memory_order_relaxed);
  count.store(1, std::memory_order_release);
}

void SysExitCriticalSectionFunc(SysCriticalSection_t* cs) {
  // Unbalanced, or not the owner's: nothing of the caller's is held.
  if (!HeldBy(cs, SysLLGetThreadID())) return;
  std::atomic_ref<s32> count(cs->Count);
  s32 left = count.load(std::memory_order_relaxed) - 1;
  count.store(left, std::memory_order_release);
  if (left == 0) SysLLUnlockMutex(cs->Mutex);
}

s32 SysCriticalSectionDepth(SysCriticalSection_t* cs) {
  if (!HeldBy(cs, SysLLGetThreadID())) return 0;
  return std::atomic_ref<s32>(cs->Count).load(std::memory_order_relaxed);
}

void SysShutdownCriticalSectionFunc(SysCriticalSection_t* cs) {
  SysLLLockMutex(g_csGuard);
  cs->ThreadId = nullptr;
  if (g_csCount) --g_csCount;
  SysLLUnlockMutex(g_csGuard);
  if (cs->Mutex) SysLLDestroyMutex(cs->Mutex);
  cs->Mutex = nullptr;
}

void* SysGetThreadID() { return SysLLGetThreadID(); }

void SysInitSemaphore(void** semaphore) { *semaphore = SysLLCreateMutex(); }

u32 SysLockSemaphore(void** semaphore) {
  SysLLLockMutex(*semaphore);
  return 1;
}

void SysUnlockSemaphore(void** semaphore) { SysLLUnlockMutex(*semaphore); }

void SysShutdownSemaphore(void** semaphore) {
  if (*semaphore) SysLLDestroyMutex(*semaphore);
  *semaphore = nullptr;
}

void SysReleaseTimeFunc() {
  SysCheckReset();
  if (SysDiscErrorCheckFunc check = _Sys.DiscErrorCheck.load()) check();
  SysLLYield();
}

SysDiscErrorCheckFunc SysSetDiscErrorCheck(SysDiscErrorCheckFunc fn) { return _Sys.DiscErrorCheck.exchange(fn); }

// ============================================================================
// [SECTION] reset
// ============================================================================

u32 SysEnableReset(u32 enable) { return _Sys.ResetEnable.exchange(u8(enable)); }

// A reset happens when the button is released; a press made while resets are
// off is carried out at the first check after they are on again.
void SysCheckReset() {
  if (_Sys.ResetDelayed && _Sys.ResetEnable) {
    _Sys.ResetDelayed = 0;
    SysResetSystem(0);
  } else if (_Sys.ResetButtonHit) {
    if (SysLLResetButtonHeld()) return;
    _Sys.ResetButtonHit = 0;
    if (_Sys.ResetEnable)
      SysResetSystem(0);
    else
      _Sys.ResetDelayed = 1;
  } else if (SysLLResetButtonHeld()) {
    _Sys.ResetButtonHit = 1;
  }
}

void SysResetSystem(u32 forceMenu) { SysLLResetSystem(forceMenu); }

// ============================================================================
// [SECTION] real-time clock
// ============================================================================
// Whole-second fields come from exact integer division of the time base; a
// single-precision product would drop seconds once the count passes 2^24.

void SysInitRealTimeClock() {
  u32 s = SysLLDisableInterrupts();
  const u64 secs = SysLLGetTimeSeconds();
  SysClock_t& c = _Sys.Clock;
  c.Second = u8(secs % 60);
  c.Minute = u8(secs / 60 % 60);
  c.Hour = u8(secs / 3600 % 24);
  u64 days = secs / 86400;
  u32 offset = 0;
  while (days >= DateGetNumDaysInYear(2000 + offset)) {
    days -= DateGetNumDaysInYear(2000 + offset);
    ++offset;
  }
  c.Year = u16(2000 + offset);
  u32 month = 1;
  while (days >= DateGetNumDaysInMonth(month, c.Year)) {
    days -= DateGetNumDaysInMonth(month, c.Year);
    ++month;
  }
  c.Month = u8(month);
  c.Day = u8(days + 1);
  c.Hundredths = 0;
  _Sys.ClockTicks = 0;

  u32 total = 0;
  for (u32 y = 1970; y < c.Year; ++y) total += DateGetNumDaysInYear(y);
  for (u32 m = 1; m < c.Month; ++m) total += DateGetNumDaysInMonth(m, c.Year);
  total += c.Day - 1u;
  _Sys.ClockSeconds = total * 86400u + c.Hour * 3600u + c.Minute * 60u + c.Second;
  SysLLRestoreInterrupts(s);
}

void SysUpdateRealTimeClock() {
  u32 s = SysLLDisableInterrupts();
  SysClock_t& c = _Sys.Clock;
  ++_Sys.ClockTicks;
  c.Hundredths = _Sys.ClockTicks * 1000 / 600;
  if (_Sys.ClockTicks * 1000 / 60 > 999) {
    _Sys.ClockTicks = 0;
    c.Hundredths = 0;
    ++_Sys.ClockSeconds;
    if (++c.Second > 59) {
      c.Second = 0;
      if (++c.Minute > 59) {
        c.Minute = 0;
        if (++c.Hour > 23) {
          c.Hour = 0;
          if (++c.Day > DateGetNumDaysInMonth(c.Month, c.Year)) {
            c.Day = 1;
            if (++c.Month > 12) {
              c.Month = 1;
              ++c.Year;
            }
          }
        }
      }
    }
  }
  SysLLRestoreInterrupts(s);
}

const SysClock_t* SysGetClock() { return &_Sys.Clock; }

u32 SysGetClockSeconds() {
  u32 s = SysLLDisableInterrupts();
  u32 v = _Sys.ClockSeconds;
  SysLLRestoreInterrupts(s);
  return v;
}
