// Host stand-in for the console's operating system: threads, mutexes,
// semaphores, the interrupt lock, time base, arena, reset and settings.
#pragma once
#include <mutex>

#include "platform/cache.h"
#include "platform/types.h"

// ---- interrupt lock ------------------------------------------------------
// Console interrupt handlers run on one dispatcher thread while holding the
// process-wide interrupt lock; disabling interrupts takes that lock
// re-entrantly, so a handler never runs inside a disabled section. Each
// OSDisableInterrupts is paired with one OSRestoreInterrupts. A thread that
// blocks (semaphore, mutex, retrace wait, yield) lets go of the lock while it
// sleeps and takes it back on waking, as a console thread switch would.
using OSIntrState = u32;
// Returns the nesting depth before the call (0: interrupts were enabled).
OSIntrState OSDisableInterrupts();
void OSRestoreInterrupts(OSIntrState previous);
// On a game thread, lets go of every level the thread holds until the
// matching OSRestoreInterrupts takes them back. Inside a handler it does
// nothing: handlers never interleave.
OSIntrState OSEnableInterrupts();

// ---- time ----------------------------------------------------------------
// Time base ticks; OS_TIMER_CLOCK ticks per second (a quarter of the bus clock).
inline constexpr u32 OS_BUS_CLOCK = 162000000u;
inline constexpr u32 OS_TIMER_CLOCK = OS_BUS_CLOCK / 4;
s64 OSGetTime();  // ticks since 2000-01-01 00:00:00 (local time)
u32 OSGetTick();  // low 32 bits of the time base

struct OSCalendarTime {
  s32 sec, min, hour, mday /*1-31*/, mon /*0-11*/, year, wday /*0 Sunday*/, yday /*0-365*/, msec, usec;
};
// Exact conversion of a time base value (negative values count back from 2000).
void OSTicksToCalendarTime(s64 ticks, OSCalendarTime* out);
// The inverse: time base ticks of a calendar time (mon 0-11, mday 1-31; wday
// and yday are ignored).
s64 OSCalendarTimeToTicks(const OSCalendarTime* in);

// ---- start-up, arena ---------------------------------------------------------
// Maps the console memory (plat::MemMapInit), sets the arena to main RAM and
// makes the calling thread the main thread. Safe to call again.
void OSInit();
u32 OSGetArenaLo();
u32 OSGetArenaHi();
void OSSetArenaLo(u32 addr);
void OSSetArenaHi(u32 addr);

// ---- reset -------------------------------------------------------------------
// Reset kinds for OSResetSystem.
inline constexpr s32 OS_RESET_RESTART = 0;
inline constexpr s32 OS_RESET_HOTRESET = 1;

// Restarts the system. On the host the run ends: the request is recorded
// (PlatGetResetRequest), the hook set by PlatSetResetHook runs (the program
// unwinds its own way out of it; tests throw from it), and if the hook is
// absent or returns, the process exits with status 0 after flushing output.
[[noreturn]] void OSResetSystem(s32 reset, u32 resetCode, s32 forceMenu);
struct PlatResetRequest {
  bool requested;
  s32 reset;
  u32 resetCode;
  s32 forceMenu;
};
using PlatResetHook = void (*)(const PlatResetRequest& request);
PlatResetHook PlatSetResetHook(PlatResetHook hook);
PlatResetRequest PlatGetResetRequest();
// Hardware preparation steps that devices (pads, audio, graphics) register for
// the system service's reset path; PlatRunResetPrepare runs them in order.
void PlatAddResetPrepare(void (*fn)());
void PlatRunResetPrepare();

// 1 while the reset button is held.
bool OSGetResetButtonState();
// The reset callback is one-shot: a press of the button removes it and calls
// it, on the interrupt side. Returns the callback that was installed.
using OSResetCallback = void (*)();
OSResetCallback OSSetResetCallback(OSResetCallback cb);
// Injects the button (script device "reset", tests).
void PlatSetResetButton(bool held);

// ---- console settings ------------------------------------------------------------
u32 OSGetProgressiveMode();
void OSSetProgressiveMode(u32 on);
inline constexpr u32 OS_SOUND_MODE_MONO = 0;
inline constexpr u32 OS_SOUND_MODE_STEREO = 1;
u32 OSGetSoundMode();
void OSSetSoundMode(u32 mode);
u32 OSGetLanguage();  // 0 English
void OSSetLanguage(u32 language);

// ---- threads ---------------------------------------------------------------
// Host threads with the console's priorities recorded (0 highest, 31 lowest).
// In the virtual clock mode one game thread runs at a time, chosen by
// priority, so priorities decide the order exactly as on the console.
struct OSThread;
using OSThreadFunc = void* (*)(void* arg);
inline constexpr s32 OS_PRIORITY_DEFAULT = 16;
// Creates a suspended thread with the given priority (lower runs first).
OSThread* OSCreateThread(OSThreadFunc func, void* arg, u32 stackSize, s32 priority);
void OSResumeThread(OSThread* t);
// Waits for the thread's end, hands back its result and frees the record.
void OSJoinThread(OSThread* t, void** result);
OSThread* OSGetCurrentThread();
void OSSetThreadPriority(OSThread* t, s32 priority);
s32 OSGetThreadPriority(OSThread* t);
// Gives the processor away; in virtual-clock mode this lets time advance to
// the next pending event when no other thread is ready.
void OSYieldThread();
// Asks a thread to end and waits until it has: it ends at its next
// OSSleepThread (or when its function returns), unwinding its stack; a
// suspended thread never starts. OSJoinThread afterwards frees the record
// (its result is null). A thread that cancels itself ends at once.
void OSCancelThread(OSThread* t);

// Sleeping threads wait on a queue until someone wakes the queue. A wake-up
// with nobody asleep is lost, as on the console.
struct OSThreadQueue {
  u32 wakeups;  // guarded by the scheduler
  u32 sleepers;
};
void OSInitThreadQueue(OSThreadQueue* queue);
void OSSleepThread(OSThreadQueue* queue);
// Wakes every thread asleep on the queue; callable from a handler.
void OSWakeupThread(OSThreadQueue* queue);

// Recursive, like the console's. OSInitMutex makes an unlocked mutex in place
// (in zeroed or reused memory); OSCreateMutex makes one in host memory.
struct OSMutex {
  std::recursive_mutex real;  // real clock
  OSThread* owner = nullptr;  // virtual clock
  s32 count = 0;
};
void OSInitMutex(OSMutex* m);
OSMutex* OSCreateMutex();
void OSDestroyMutex(OSMutex* m);
void OSLockMutex(OSMutex* m);
void OSUnlockMutex(OSMutex* m);

struct OSSemaphore;
OSSemaphore* OSCreateSemaphore(s32 count);
void OSDestroySemaphore(OSSemaphore* s);
void OSWaitSemaphore(OSSemaphore* s);
void OSSignalSemaphore(OSSemaphore* s);
s32 OSGetSemaphoreCount(OSSemaphore* s);

// ---- clock modes -------------------------------------------------------------
// Real time: retraces at 60 Hz by the wall clock. Virtual: time moves only when
// the game threads wait, events fire in timestamp order, runs are
// deterministic. Switching runs PlatReset first (pending events, video, script
// and OS state go back to their start), so set the mode before OSInit and
// VIInit; the thread that switches to Virtual becomes the main thread and
// holds the baton.
enum class PlatClockMode { Real, Virtual };
void PlatSetClockMode(PlatClockMode mode);
PlatClockMode PlatGetClockMode();
// Time base value at which the virtual clock starts (default 0,
// 2000-01-01 00:00:00); set it before switching to Virtual.
void PlatSetVirtualTimeBase(s64 ticks);
