// Console layer of the system module.
#include "Source/NGC/system/llsystem.h"

#include "Source/Common/system/sys_local.h"
#include "platform/os.h"
#include "platform/vi.h"

namespace {

constexpr s32 kMainThreadPriority = 22;
OSResetCallback g_prevResetCallback = nullptr;

// Runs every retrace on the interrupt side: system time, then the clock.
void SysLLPreRetrace(u32) {
  SysIncSystemTime();
  SysUpdateRealTimeClock();
}

// One-shot on the console: a press latches the button; a call without the
// button held puts the callback back for the next press.
void SysLLResetCallback() {
  if (OSGetResetButtonState())
    _Sys.ResetButtonHit = 1;
  else
    OSSetResetCallback(SysLLResetCallback);
}

}  // namespace

void SysInitDependent(const SysLLInitParms_t*) {
  _Sys.MainThread = SysLLGetThreadID();
  OSSetThreadPriority(OSGetCurrentThread(), kMainThreadPriority);
  VISetPreRetraceCallback(SysLLPreRetrace);
  if (OSGetResetButtonState()) {
    _Sys.ResetButtonHit = 1;
    g_prevResetCallback = nullptr;
  } else {
    _Sys.ResetButtonHit = 0;
    g_prevResetCallback = OSSetResetCallback(SysLLResetCallback);
  }
}

void SysShutdownDependent() {
  VISetPreRetraceCallback(nullptr);
  OSSetResetCallback(g_prevResetCallback);
  g_prevResetCallback = nullptr;
}

u32 SysLLResetButtonHeld() { return OSGetResetButtonState() ? 1 : 0; }

void SysLLResetSystem(u32 forceMenu) {
  VISetPostRetraceCallback(nullptr);  // the graphics library's retrace work
  PlatRunResetPrepare();              // locked cache, pads, motors, audio, graphics
  VISetBlack(1);
  VIFlush();
  VIWaitForRetrace();
  OSResetSystem(OS_RESET_RESTART, 1, s32(forceMenu));
}

u64 SysLLGetTimeSeconds() { return u64(OSGetTime()) / OS_TIMER_CLOCK; }

void SysLLYield() { OSYieldThread(); }

void* SysLLCreateMutex() { return OSCreateMutex(); }
void SysLLDestroyMutex(void* mutex) { OSDestroyMutex(static_cast<OSMutex*>(mutex)); }
void SysLLLockMutex(void* mutex) { OSLockMutex(static_cast<OSMutex*>(mutex)); }
void SysLLUnlockMutex(void* mutex) { OSUnlockMutex(static_cast<OSMutex*>(mutex)); }
void* SysLLGetThreadID() { return OSGetCurrentThread(); }

u32 SysLLDisableInterrupts() { return OSDisableInterrupts(); }
void SysLLRestoreInterrupts(u32 state) { OSRestoreInterrupts(state); }
