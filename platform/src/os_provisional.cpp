// PROVISIONAL OS and VI stand-ins: final interface, least bodies. The host
// platform work replaces this file whole.
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <condition_variable>

#include "platform/memmap.h"
#include "platform/os.h"
#include "platform/vi.h"

namespace {
// Holding this lock stands for disabled interrupts. It is recursive, so nested disables on one
// thread work, and each needs its own restore.
std::recursive_mutex g_intr;
u32 g_arenaLo = plat::kMainRamBase + 0x10000;
u32 g_arenaHi = plat::kMainRamBase + plat::kMainRamSize;
u32 g_progressive = 0;
u32 g_retrace = 0;
VIRetraceCallback g_pre = nullptr, g_post = nullptr;
OSResetCallback g_reset = nullptr;
PlatClockMode g_mode = PlatClockMode::Real;
}  // namespace

// Lives from OSCreateThread until OSJoinThread deletes it. The host thread writes result, which is
// read after the join.
struct OSThread {
  std::thread t;
  OSThreadFunc f;
  void* arg;
  void* result = nullptr;
};
struct OSMutex {
  std::recursive_mutex m;
};
struct OSSemaphore {
  std::mutex m;
  std::condition_variable cv;
  s32 count;
};

// The return value carries no state: restoring ignores it and releases one level.
OSIntrState OSDisableInterrupts() {
  g_intr.lock();
  return 1;
}
void OSRestoreInterrupts(OSIntrState) { g_intr.unlock(); }
s64 OSGetTime() {
  using namespace std::chrono;
  auto ns = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  return s64(ns / 1000) * (OS_TIMER_CLOCK / 1000000);
}
u32 OSGetTick() { return u32(OSGetTime()); }
void OSTicksToCalendarTime(s64 ticks, OSCalendarTime* out) {
  *out = {};
  s64 s = ticks / OS_TIMER_CLOCK;
  out->sec = s32(s % 60);
  out->min = s32(s / 60 % 60);
  out->hour = s32(s / 3600 % 24);
  out->mday = 1;
  out->year = 2000;
}
void OSInit() { plat::MemMapInit(); }
u32 OSGetArenaLo() { return g_arenaLo; }
u32 OSGetArenaHi() { return g_arenaHi; }
void OSSetArenaLo(u32 a) { g_arenaLo = a; }
void OSSetArenaHi(u32 a) { g_arenaHi = a; }
void OSResetSystem(s32, u32, s32) { std::exit(0); }
bool OSGetResetButtonState() { return false; }
OSResetCallback OSSetResetCallback(OSResetCallback cb) {
  auto old = g_reset;
  g_reset = cb;
  return old;
}
u32 OSGetProgressiveMode() { return g_progressive; }
void OSSetProgressiveMode(u32 on) { g_progressive = on; }

// Only stores the function and argument; nothing runs until OSResumeThread. The last two
// parameters are ignored.
OSThread* OSCreateThread(OSThreadFunc func, void* arg, u32, s32) { return new OSThread{{}, func, arg}; }
void OSResumeThread(OSThread* t) {
  // Resume a thread only once: assigning over a joinable std::thread terminates the program.
  t->t = std::thread([t] { t->result = t->f(t->arg); });
}
void OSJoinThread(OSThread* t, void** result) {
  // A thread that was never resumed is not joinable, so its result stays null. Either way t is
  // gone after this call.
  if (t->t.joinable()) t->t.join();
  if (result) *result = t->result;
  delete t;
}
OSThread* OSGetCurrentThread() { return nullptr; }
void OSSetThreadPriority(OSThread*, s32) {}
void OSYieldThread() { std::this_thread::yield(); }
OSMutex* OSCreateMutex() { return new OSMutex; }
void OSDestroyMutex(OSMutex* m) { delete m; }
void OSLockMutex(OSMutex* m) { m->m.lock(); }
void OSUnlockMutex(OSMutex* m) { m->m.unlock(); }
OSSemaphore* OSCreateSemaphore(s32 count) {
  auto* s = new OSSemaphore;
  s->count = count;
  return s;
}
void OSDestroySemaphore(OSSemaphore* s) { delete s; }
void OSWaitSemaphore(OSSemaphore* s) {
  std::unique_lock<std::mutex> l(s->m);
  // A signal sent before the wait is not lost, because count keeps it: with count 1 this passes at
  // once and leaves 0. The predicate also covers spurious wakeups.
  s->cv.wait(l, [s] { return s->count > 0; });
  --s->count;
}
void OSSignalSemaphore(OSSemaphore* s) {
  {
    std::lock_guard<std::mutex> l(s->m);
    ++s->count;
  }
  // One unit was added, so one waiter is enough; notifying after the unlock spares it from
  // blocking on m.
  s->cv.notify_one();
}
// The mode only decides whether VIWaitForRetrace sleeps; OSGetTime follows the steady clock in
// both cases.
void PlatSetClockMode(PlatClockMode m) { g_mode = m; }
PlatClockMode PlatGetClockMode() { return g_mode; }

void VIInit() {}
void VIWaitForRetrace() {
  // Sleeps about a sixtieth of a second before taking the lock, so other threads can still disable
  // interrupts meanwhile. Outside real-clock mode the retrace comes at once.
  if (g_mode == PlatClockMode::Real) std::this_thread::sleep_for(std::chrono::microseconds(16667));
  std::lock_guard<std::recursive_mutex> l(g_intr);
  ++g_retrace;
  // Both callbacks run on the waiting thread, under the interrupt lock, and get the count already
  // advanced.
  if (g_pre) g_pre(g_retrace);
  if (g_post) g_post(g_retrace);
}
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb) {
  auto o = g_pre;
  g_pre = cb;
  return o;
}
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb) {
  auto o = g_post;
  g_post = cb;
  return o;
}
u32 VIGetRetraceCount() { return g_retrace; }
u32 VIGetDTVStatus() { return 0; }
void VISetBlack(u32) {}
void VIFlush() {}

#include "platform/interrupt.h"
// Runs the handler on the calling thread before returning. A caller that already has interrupts
// disabled does not deadlock, since the lock is recursive.
void PlatRaiseInterrupt(PlatInterruptHandler handler, void* arg) {
  std::lock_guard<std::recursive_mutex> l(g_intr);
  handler(arg);
}
