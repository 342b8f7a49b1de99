// Host stand-in for the console's operating system: threads, mutexes,
// semaphores, the interrupt lock, time base, arena, reset and settings.
#pragma once
#include "platform/types.h"

// ---- interrupt lock ------------------------------------------------------
// Console interrupt handlers run on one dispatcher thread while holding the
// process-wide interrupt lock; disabling interrupts takes that lock
// re-entrantly, so a handler never runs inside a disabled section.
using OSIntrState = u32;
OSIntrState OSDisableInterrupts();
void OSRestoreInterrupts(OSIntrState previous);

// ---- time ----------------------------------------------------------------
// Time base ticks; OS_TIMER_CLOCK ticks per second (a quarter of the bus clock).
inline constexpr u32 OS_BUS_CLOCK = 162000000u;
inline constexpr u32 OS_TIMER_CLOCK = OS_BUS_CLOCK / 4;
s64 OSGetTime();  // ticks since 2000-01-01 00:00:00
u32 OSGetTick();  // low 32 bits of the time base

struct OSCalendarTime {
  s32 sec, min, hour, mday, mon /*0-11*/, year, wday, yday, msec, usec;
};
void OSTicksToCalendarTime(s64 ticks, OSCalendarTime* out);

// ---- start-up, arena, reset ------------------------------------------------
void OSInit();
u32 OSGetArenaLo();
u32 OSGetArenaHi();
void OSSetArenaLo(u32 addr);
void OSSetArenaHi(u32 addr);
// Restart the system; on the host this ends the program's run loop.
[[noreturn]] void OSResetSystem(s32 reset, u32 resetCode, s32 forceMenu);
bool OSGetResetButtonState();
using OSResetCallback = void (*)();
OSResetCallback OSSetResetCallback(OSResetCallback cb);
u32 OSGetProgressiveMode();
void OSSetProgressiveMode(u32 on);

// ---- threads ---------------------------------------------------------------
struct OSThread;
using OSThreadFunc = void* (*)(void* arg);
// Creates a suspended thread with the given priority (lower runs first).
OSThread* OSCreateThread(OSThreadFunc func, void* arg, u32 stackSize, s32 priority);
void OSResumeThread(OSThread* t);
void OSJoinThread(OSThread* t, void** result);
OSThread* OSGetCurrentThread();
void OSSetThreadPriority(OSThread* t, s32 priority);
// Gives the processor away; in virtual-clock mode this lets time advance.
void OSYieldThread();

struct OSMutex;
OSMutex* OSCreateMutex();
void OSDestroyMutex(OSMutex* m);
void OSLockMutex(OSMutex* m);
void OSUnlockMutex(OSMutex* m);

struct OSSemaphore;
OSSemaphore* OSCreateSemaphore(s32 count);
void OSDestroySemaphore(OSSemaphore* s);
void OSWaitSemaphore(OSSemaphore* s);
void OSSignalSemaphore(OSSemaphore* s);

// ---- clock modes -------------------------------------------------------------
// Real time: retraces at 60 Hz by the wall clock. Virtual: time moves only when
// the main thread waits, events fire in timestamp order, runs are deterministic.
enum class PlatClockMode { Real, Virtual };
void PlatSetClockMode(PlatClockMode mode);
PlatClockMode PlatGetClockMode();
