// Host OS: calendar conversion, arena, reset button and system reset, console
// settings. Threads, time and the interrupt lock are in os_sched.cpp.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "os_local.h"
#include "platform/memmap.h"
#include "platform/hostalloc.h"
#include "platform/os.h"

namespace {

// ---- calendar ---------------------------------------------------------------
// Exact civil-date arithmetic on a proleptic Gregorian calendar, in days from
// 1970-01-01.
s64 DaysFromCivil(s64 y, s64 m, s64 d) {
  // Years start in March here, which puts the leap day last and lets one formula cover the month
  // lengths.
  y -= m <= 2;
  // Division truncates, so negative years are shifted first: -1 gives -400 / 400 = era -1, not 0.
  const s64 era = (y >= 0 ? y : y - 399) / 400;
  const s64 yoe = y - era * 400;
  // Day within the March-based year: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
  const s64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const s64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(s64 z, s64* y, s64* m, s64* d) {
  z += 719468;
  const s64 era = (z >= 0 ? z : z - 146096) / 146097;
  const s64 doe = z - era * 146097;
  // Leap days come out before the division, so a leap day stays in its own year: doe 1460 gives
  // 1459 / 365 = 3, not 4.
  const s64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const s64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const s64 mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = yoe + era * 400 + (*m <= 2);
}

// Rounds down where C++ truncates: FloorDiv(-1, 86400) is -1, so times before 2000 still get a
// time of day from 0 up.
s64 FloorDiv(s64 a, s64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

constexpr s64 kDays1970To2000 = 10957;

// ---- state ----------------------------------------------------------------------
std::atomic<u32> g_arenaLo{plat::kMainRamBase};
std::atomic<u32> g_arenaHi{plat::kMainRamBase + plat::kMainRamSize};
std::atomic<u32> g_progressive{0};
std::atomic<u32> g_soundMode{OS_SOUND_MODE_STEREO};
std::atomic<u32> g_language{0};
std::atomic<bool> g_resetHeld{false};
OSResetCallback g_resetCb = nullptr;  // changed with interrupts disabled

// Guards the request, the hook and the prepare list. Hooks and steps are called with it released.
std::mutex g_resetMutex;
PlatResetRequest g_resetRequest{};
PlatResetHook g_resetHook = nullptr;
std::vector<void (*)()> g_resetPrepare;

}  // namespace

void OSTicksToCalendarTime(s64 ticks, OSCalendarTime* out) {
  const s64 secs = FloorDiv(ticks, OS_TIMER_CLOCK);
  const s64 sub = ticks - secs * OS_TIMER_CLOCK;  // 0 .. OS_TIMER_CLOCK - 1
  const s64 days = FloorDiv(secs, 86400);
  const s64 sod = secs - days * 86400;
  s64 y, m, d;
  CivilFromDays(days + kDays1970To2000, &y, &m, &d);
  out->sec = s32(sod % 60);
  out->min = s32(sod / 60 % 60);
  out->hour = s32(sod / 3600);
  out->mday = s32(d);
  out->mon = s32(m - 1);
  out->year = s32(y);
  // The added 7 handles days before 2000: day -7 gives -1, then 6, a Saturday again.
  out->wday = s32(((days + 6) % 7 + 7) % 7);  // 2000-01-01 was a Saturday
  out->yday = s32(days + kDays1970To2000 - DaysFromCivil(y, 1, 1));
  out->msec = s32(sub * 1000 / OS_TIMER_CLOCK);
  out->usec = s32(sub * 1000000 / OS_TIMER_CLOCK % 1000);
}

// Reads neither wday nor yday. Values of mday, hour, min and sec beyond their usual range carry
// over, but mon is not normalised and must be 0 to 11.
s64 OSCalendarTimeToTicks(const OSCalendarTime* in) {
  s64 days = DaysFromCivil(in->year, in->mon + 1, in->mday) - kDays1970To2000;
  s64 secs = days * 86400 + s64(in->hour) * 3600 + s64(in->min) * 60 + in->sec;
  // 40.5 ticks per microsecond: round up so the way back gives the same usec.
  const s64 usec = s64(in->msec) * 1000 + in->usec;
  // For 1 usec this gives 41 ticks, which converts back to 1; 40 ticks would come back as 0.
  return secs * OS_TIMER_CLOCK + (usec * OS_TIMER_CLOCK + 999999) / 1000000;
}

void OSInit() {
  plat::MemMapInit();
  // Called for its side effect: the calling thread gets its thread record here.
  OSGetCurrentThread();
}

u32 OSGetArenaLo() { return g_arenaLo; }
u32 OSGetArenaHi() { return g_arenaHi; }
void OSSetArenaLo(u32 addr) { g_arenaLo = addr; }
void OSSetArenaHi(u32 addr) { g_arenaHi = addr; }

// ---- reset -----------------------------------------------------------------------

void OSResetSystem(s32 reset, u32 resetCode, s32 forceMenu) {
  PlatResetRequest req{true, reset, resetCode, forceMenu};
  PlatResetHook hook;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::mutex> lk(g_resetMutex);
    g_resetRequest = req;
    hook = g_resetHook;
  }
  // The mutex is free by now, so the hook can call PlatGetResetRequest or PlatSetResetHook without
  // deadlock. If it returns, the process ends below.
  if (hook) hook(req);
  // Other host threads may still run: leave without static destructors.
  std::fflush(nullptr);
  // _Exit need not flush stdio buffers, hence the fflush before it.
  std::_Exit(0);
}

PlatResetHook PlatSetResetHook(PlatResetHook hook) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(g_resetMutex);
  PlatResetHook old = g_resetHook;
  g_resetHook = hook;
  return old;
}

PlatResetRequest PlatGetResetRequest() {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(g_resetMutex);
  return g_resetRequest;
}

// Steps run in the order added, and one added twice runs twice.
void PlatAddResetPrepare(void (*fn)()) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(g_resetMutex);
  g_resetPrepare.push_back(fn);
}

void PlatRunResetPrepare() {
  std::vector<void (*)()> steps;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::mutex> lk(g_resetMutex);
    // Running from a copy lets a step call PlatAddResetPrepare without deadlock or a broken
    // iteration; what it adds waits for the next run. The list is kept, so later calls run the
    // same steps again.
    steps = g_resetPrepare;
  }
  for (auto fn : steps) fn();
}

bool OSGetResetButtonState() { return g_resetHeld; }

OSResetCallback OSSetResetCallback(OSResetCallback cb) {
  // The interrupt lock keeps this swap from interleaving with PlatSetResetButton taking the
  // callback.
  OSIntrState s = OSDisableInterrupts();
  OSResetCallback old = g_resetCb;
  g_resetCb = cb;
  OSRestoreInterrupts(s);
  return old;
}

// A press is an interrupt: the one-shot callback runs under the interrupt lock.
void PlatSetResetButton(bool held) {
  // Only the change from released to held goes on; repeated reports of a held button do nothing.
  bool was = g_resetHeld.exchange(held);
  if (!held || was) return;
  OSIntrState s = OSDisableInterrupts();
  OSResetCallback cb = g_resetCb;
  // Cleared before the call, so a callback that installs itself again stays set for the next
  // press.
  g_resetCb = nullptr;
  if (cb) cb();
  OSRestoreInterrupts(s);
}

// ---- settings --------------------------------------------------------------------
u32 OSGetProgressiveMode() { return g_progressive; }
void OSSetProgressiveMode(u32 on) { g_progressive = on ? 1 : 0; }
u32 OSGetSoundMode() { return g_soundMode; }
void OSSetSoundMode(u32 mode) { g_soundMode = mode; }
u32 OSGetLanguage() { return g_language; }
void OSSetLanguage(u32 language) { g_language = language; }

namespace plat::internal {
// Puts the start values back, except for the prepare steps, which stay registered.
void OsResetState() {
  g_arenaLo = plat::kMainRamBase;
  g_arenaHi = plat::kMainRamBase + plat::kMainRamSize;
  g_progressive = 0;
  g_soundMode = OS_SOUND_MODE_STEREO;
  g_language = 0;
  g_resetHeld = false;
  OSSetResetCallback(nullptr);
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(g_resetMutex);
  g_resetRequest = {};
  g_resetHook = nullptr;
}
}  // namespace plat::internal
