// PROVISIONAL system services: the final interface with the least bodies so
// other modules build before the real module lands. The system-services work
// replaces this file whole.
#include <atomic>
#include <mutex>
#include <thread>

#include "Source/Common/system/sys.h"

namespace {
// One code shared by all threads, so a caller may read back what another thread recorded last.
std::atomic<u32> g_lastError{0};
// Moves only through SysSetSystemTime and SysIncSystemTime; no timer drives it.
std::atomic<u32> g_systemTime{1};
std::atomic<u32> g_vsync{0};
u32 g_resetEnabled = 0;
// Midnight on 1 January 2000; day and month count from 1.
SysClock_t g_clock{0, 0, 0, 1, 1, 2000, 0};
}  // namespace

u32 SysInit(const SysInitParms_t*) { return SysSetLastErrorFunc(0); }
u32 SysShutdown() { return SysSetLastErrorFunc(0); }
u32 SysGetSystemTime() { return g_systemTime; }
void SysSetSystemTime(u32 time) { g_systemTime = time; }
void SysIncSystemTime() { ++g_systemTime; }
void SysIncVsyncCounter() { ++g_vsync; }
u32 SysGetVsyncCounter() { return g_vsync; }
SysTimer_t* SysAllocTimer(u32, u32) { return nullptr; }
void SysStartTimer(SysTimer_t*) {}
void SysStopTimer(SysTimer_t*) {}
void SysFreeTimer(SysTimer_t*) {}
u32 SysSetLastErrorFunc(u32 errorNum) {
  g_lastError = errorNum;
  return errorNum;
}
u32 SysGetLastError() { return g_lastError; }

void SysInitCriticalSectionFunc(SysCriticalSection_t* cs) {
  // The section owns this heap mutex until its shutdown; recursion and ownership are left to the
  // mutex, so ThreadId stays null.
  cs->Mutex = new std::recursive_mutex;
  cs->ThreadId = nullptr;
  cs->Count = 0;
}
void SysEnterCriticalSectionFunc(SysCriticalSection_t* cs) {
  static_cast<std::recursive_mutex*>(cs->Mutex)->lock();
  // Count is a plain integer, so it changes only while the mutex is held.
  ++cs->Count;
}
void SysExitCriticalSectionFunc(SysCriticalSection_t* cs) {
  // Must come before the unlock, after which another thread may be changing Count.
  --cs->Count;
  static_cast<std::recursive_mutex*>(cs->Mutex)->unlock();
}
void SysShutdownCriticalSectionFunc(SysCriticalSection_t* cs) {
  delete static_cast<std::recursive_mutex*>(cs->Mutex);
  cs->Mutex = nullptr;
}
void* SysGetThreadID() {
  // Only the address matters: it differs between threads alive at the same time.
  static thread_local int marker;
  return &marker;
}
// Not recursive, unlike the critical sections: the holder must unlock before locking again.
void SysInitSemaphore(void** s) { *s = new std::mutex; }
u32 SysLockSemaphore(void** s) {
  static_cast<std::mutex*>(*s)->lock();
  return 1;
}
void SysUnlockSemaphore(void** s) { static_cast<std::mutex*>(*s)->unlock(); }
void SysShutdownSemaphore(void** s) {
  // Deleting null does nothing, so a repeated shutdown is harmless.
  delete static_cast<std::mutex*>(*s);
  *s = nullptr;
}
void SysReleaseTimeFunc() { std::this_thread::yield(); }
u32 SysEnableReset(u32 enable) {
  u32 old = g_resetEnabled;
  g_resetEnabled = enable;
  return old;
}
void SysCheckReset() {}
void SysResetSystem(u32) {}
void SysInitRealTimeClock() {}
void SysUpdateRealTimeClock() {}
const SysClock_t* SysGetClock() { return &g_clock; }
// 2024 and 2000 are leap years, 1900 is not: it divides by 100 but not by 400.
u32 DateIsYearLeap(u32 y) { return (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 1 : 0; }
u32 DateGetNumDaysInYear(u32 y) { return DateIsYearLeap(y) ? 366 : 365; }
u32 DateGetNumDaysInMonth(u32 m, u32 y) {
  if (m == 4 || m == 6 || m == 9 || m == 11) return 30;
  if (m == 2) return DateIsYearLeap(y) ? 29 : 28;
  // Also the answer for a month outside 1 to 12.
  return 31;
}
