/*
 * Drives the platform layer's OS and VI calls under both clocks: calendar conversion, the
 * interrupt lock, retraces, threads, mutexes, semaphores, thread queues and reset. Handlers and
 * threads take plain function pointers, so they report to the test bodies through file-level
 * globals and statics that a test sets before it schedules or starts anything. Under the virtual
 * clock time moves only when threads wait or yield, which lets tests demand exact ticks and exact
 * orders; under the real clock they poll, block or accept a minimum. PlatReset comes first in a
 * setup and leaves the real clock in force, so the virtual one has to be chosen after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/script.h"
#include "platform/vi.h"

namespace {

// The clock mode is set between PlatReset and OSInit, since a reset drops it again. The reset in
// TearDown keeps the virtual clock from leaking into the real-clock tests that follow.
class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatReset();
    PlatSetClockMode(PlatClockMode::Virtual);
    OSInit();
  }
  void TearDown() override { PlatReset(); }
};

// ---- calendar ----------------------------------------------------------------

TEST(Calendar, TicksConvertExactlyBothWays) {
  // Months and days of the year count from 0 and weekdays from Sunday as 0, so 29 February 2000 is
  // mon 1 and yday 31 + 28 = 59.
  struct Case {
    s32 year, mon, mday, hour, min, sec, wday, yday;
  };
  const Case cases[] = {
      {2000, 0, 1, 0, 0, 0, 6, 0},       // the time base's origin, a Saturday
      {2000, 1, 29, 12, 30, 15, 2, 59},  // leap day of a year divisible by 400
      {2023, 1, 28, 23, 59, 59, 2, 58},
      {2100, 2, 1, 0, 0, 0, 1, 59},      // 2100 is not a leap year
      {1999, 11, 31, 23, 59, 59, 5, 364},
  };
  for (const Case& c : cases) {
    // The weekday and day of the year go in as 0 and must come back filled in, so they have to be
    // worked out from the ticks. The 1999 case lies about 0.75 s before the origin: its ticks are
    // negative, yet the fractions must still come back as +250 ms and +500 us, which needs
    // rounding down rather than towards zero.
    OSCalendarTime in{c.sec, c.min, c.hour, c.mday, c.mon, c.year, 0, 0, 250, 500};
    s64 ticks = OSCalendarTimeToTicks(&in);
    OSCalendarTime out{};
    OSTicksToCalendarTime(ticks, &out);
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.mon + 1) + "-" + std::to_string(c.mday));
    EXPECT_EQ(out.year, c.year);
    EXPECT_EQ(out.mon, c.mon);
    EXPECT_EQ(out.mday, c.mday);
    EXPECT_EQ(out.hour, c.hour);
    EXPECT_EQ(out.min, c.min);
    EXPECT_EQ(out.sec, c.sec);
    EXPECT_EQ(out.wday, c.wday);
    EXPECT_EQ(out.yday, c.yday);
    EXPECT_EQ(out.msec, 250);
    EXPECT_EQ(out.usec, 500);
  }
}

// ---- interrupt lock -----------------------------------------------------------

std::atomic<bool> g_inside{false};
std::atomic<bool> g_handlerRan{false};
std::atomic<bool> g_handlerSawInside{false};
// g_inside is sampled before g_handlerRan is set, because the test reads the sample as soon as it
// sees that flag. The notify comes last so that a thread in PlatBlockUntil tests HandlerRan again
// once it is true.
void RecordHandler(void*) {
  g_handlerSawInside = g_inside.load();
  g_handlerRan = true;
  PlatNotifyWaiters();
}
bool HandlerRan(void*) { return g_handlerRan.load(); }

TEST(InterruptLock, HandlersNeverRunInsideADisabledSection) {
  PlatReset();
  g_inside = g_handlerRan = g_handlerSawInside = false;
  // The value returned is the nesting depth before the call, 0 and then 1. Restoring 1 therefore
  // leaves one level closed, and only restoring 0 lets handlers in.
  OSIntrState outer = OSDisableInterrupts();
  OSIntrState inner = OSDisableInterrupts();  // re-entrant
  EXPECT_EQ(outer, 0u);
  EXPECT_EQ(inner, 1u);
  g_inside = true;
  // Raised until the dispatcher has taken it off its queue (it can no longer
  // be cancelled): from there it only waits for the lock.
  for (;;) {
    PlatEventId id = PlatScheduleInterruptIn(0, RecordHandler, nullptr);
    OSYieldThread();
    // A cancel that succeeds has removed this event, so the next pass schedules a fresh one and no
    // more than one is ever outstanding.
    if (!PlatCancelInterrupt(id)) break;
  }
  // The hoped-for result is that nothing happens, so the wait has to be bounded: 2000 yields give
  // the dispatcher its chance to break the rule.
  for (int i = 0; i < 2000 && !g_handlerRan; ++i) OSYieldThread();
  EXPECT_FALSE(g_handlerRan.load());
  OSRestoreInterrupts(inner);
  for (int i = 0; i < 2000 && !g_handlerRan; ++i) OSYieldThread();
  EXPECT_FALSE(g_handlerRan.load()) << "one restore left the section still disabled";
  // Cleared before the last restore, since the handler may run the moment the lock opens and would
  // otherwise record that it ran inside.
  g_inside = false;
  OSRestoreInterrupts(outer);
  PlatBlockUntil(HandlerRan, nullptr);
  EXPECT_FALSE(g_handlerSawInside.load());
  PlatReset();
}

std::atomic<u32> g_preSeen{0}, g_postSeen{0};
// Starts true and is only ever lowered by the callbacks, so one bad retrace among many is enough
// to fail the test.
std::atomic<bool> g_callbackOnDispatcher{true};
void Pre(u32 n) {
  g_preSeen = n;
  if (!PlatInInterrupt()) g_callbackOnDispatcher = false;
}
// The pre-retrace callback must already have run with the same number; a mismatch is reported
// through the same flag as a call off the dispatcher.
void Post(u32 n) {
  if (g_preSeen.load() != n) g_callbackOnDispatcher = false;
  g_postSeen = n;
}

TEST(VideoRealClock, RetracesRunBothCallbacksOnTheDispatcher) {
  PlatReset();
  g_preSeen = g_postSeen = 0;
  g_callbackOnDispatcher = true;
  VIInit();
  VISetPreRetraceCallback(Pre);
  VISetPostRetraceCallback(Post);
  u32 start = VIGetRetraceCount();
  VIWaitForRetrace();
  VIWaitForRetrace();
  // Read between retraces: a slow thread may see the next one begin between
  // the two reads.
  OSIntrState s = OSDisableInterrupts();
  u32 n = VIGetRetraceCount();
  u32 post = g_postSeen.load();
  OSRestoreInterrupts(s);
  // At least two, not exactly two: real time goes on, and a slow thread may find further retraces
  // done.
  EXPECT_GE(n, start + 2);
  EXPECT_EQ(post, n);
  EXPECT_TRUE(g_callbackOnDispatcher.load());
  PlatReset();
}

// ---- virtual clock ---------------------------------------------------------------

TEST_F(VirtualClock, RetracesAdvanceTimeExactlyOnePeriodPerWait) {
  // The fixture has already started a virtual clock, so it is reset and the time base set before
  // the mode is chosen again. Running code costs no time: after i waits the clock reads 1000 plus
  // i whole periods.
  PlatReset();
  PlatSetVirtualTimeBase(1000);
  PlatSetClockMode(PlatClockMode::Virtual);
  VIInit();
  EXPECT_EQ(OSGetTime(), 1000);
  for (u32 i = 1; i <= 5; ++i) {
    VIWaitForRetrace();
    EXPECT_EQ(VIGetRetraceCount(), i);
    EXPECT_EQ(OSGetTime(), 1000 + s64(i) * VI_RETRACE_TICKS);
  }
}

// With no other thread ready, a yield jumps the clock to the next queued event, here the first
// retrace.
TEST_F(VirtualClock, YieldMovesTimeToTheNextEvent) {
  VIInit();
  s64 t0 = OSGetTime();
  OSYieldThread();
  EXPECT_EQ(OSGetTime(), t0 + VI_RETRACE_TICKS);
  EXPECT_EQ(VIGetRetraceCount(), 1u);
}

// Without VIInit no retrace is queued, so the yield has no event to jump to and must return rather
// than wait for one.
TEST_F(VirtualClock, YieldWithNothingPendingReturns) {
  s64 t0 = OSGetTime();
  OSYieldThread();
  EXPECT_EQ(OSGetTime(), t0);
}

// A setting passes through two stages: VIFlush hands it over, and the next retrace makes it
// visible. Black therefore still reads 1 after the set and after the flush. The DTV status at the
// end skips both stages and reads back at once.
TEST_F(VirtualClock, FlushedSettingsTakeEffectAtTheNextRetrace) {
  VIInit();
  EXPECT_EQ(VIGetBlack(), 1u);
  VISetBlack(0);
  VIConfigure(&VIRenderModeNtsc480Prog);
  EXPECT_EQ(VIGetBlack(), 1u);
  VIFlush();
  EXPECT_EQ(VIGetBlack(), 1u);
  VIWaitForRetrace();
  EXPECT_EQ(VIGetBlack(), 0u);
  EXPECT_EQ(VIGetRenderMode(), &VIRenderModeNtsc480Prog);
  PlatSetDTVStatus(1);
  EXPECT_EQ(VIGetDTVStatus(), 1u);
}

// A scripted run: a device thread of higher priority than main is woken by
// timed completions; every step is journaled with its time.
struct Journal {
  std::vector<std::string> lines;
  // The tick is part of the line, so comparing two journals compares times as well as order.
  void Add(const std::string& what) { lines.push_back(std::to_string(OSGetTime()) + " " + what); }
};
Journal* g_journal = nullptr;
OSSemaphore* g_deviceSem = nullptr;
std::atomic<bool> g_deviceStop{false};

// Two completions due at one tick both run before the device thread does. The semaphore then
// counts 2 and the thread wakes twice, which gives irq 1, irq 2, wake, wake.
void DeviceCompletion(void* arg) {
  g_journal->Add("irq " + std::to_string(reinterpret_cast<uintptr_t>(arg)));
  OSSignalSemaphore(g_deviceSem);
}
void* DeviceThread(void*) {
  for (;;) {
    OSWaitSemaphore(g_deviceSem);
    // The flag is tested after the wait, so stopping takes a signal as well as the flag, and that
    // last wake is not journaled.
    if (g_deviceStop) return nullptr;
    g_journal->Add("device thread wakes");
  }
}
void JournalPre(u32 n) { g_journal->Add("retrace " + std::to_string(n)); }
// The words passed leave out the retrace number and the device name: "2 probe a" gives just "a".
// ProbeApply reads args[0] untested and relies on this check for it.
bool ProbeCheck(const std::vector<std::string>& args, std::string* error) {
  if (args.size() == 1) return true;
  *error = "one word expected";
  return false;
}
void ProbeApply(const std::vector<std::string>& args) {
  g_journal->Add("script probe " + args[0]);
  // Ties a scripted step to a timed one: applied at retrace 3, it makes "irq 9" due at three
  // periods plus 1000 ticks.
  if (args[0] == "disc") PlatScheduleInterruptIn(1000, DeviceCompletion, reinterpret_cast<void*>(uintptr_t(9)));
}

std::vector<std::string> ScriptedRun() {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  // A lower number is a higher priority, so the device thread at 12 runs ahead of main at 16.
  OSSetThreadPriority(OSGetCurrentThread(), 16);
  Journal journal;
  g_journal = &journal;
  g_deviceStop = false;
  g_deviceSem = OSCreateSemaphore(0);
  PlatScriptRegisterDevice("probe", {ProbeCheck, ProbeApply});
  std::string err;
  // The number leading a line is the retrace at which it applies, ahead of the pre-retrace
  // callback: "script probe a" comes before "retrace 2". The device is registered before the
  // script that names it is loaded.
  EXPECT_TRUE(PlatScriptLoad("2 probe a\n3 probe disc\n# done\n5 reset down\n6 reset up\n", &err)) << err;
  VIInit();
  VISetPreRetraceCallback(JournalPre);
  OSThread* dev = OSCreateThread(DeviceThread, nullptr, 8192, 12);
  OSResumeThread(dev);  // runs at once (higher priority) and blocks
  journal.Add("main resumes");
  PlatScheduleInterruptIn(100000, DeviceCompletion, reinterpret_cast<void*>(uintptr_t(1)));
  PlatScheduleInterruptIn(100000, DeviceCompletion, reinterpret_cast<void*>(uintptr_t(2)));
  PlatEventId dropped = PlatScheduleInterruptIn(200000, DeviceCompletion, reinterpret_cast<void*>(uintptr_t(3)));
  // The cancelled completion must leave no trace: "irq 3" is absent from the expected lines.
  EXPECT_TRUE(PlatCancelInterrupt(dropped));
  for (int i = 0; i < 6; ++i) {
    VIWaitForRetrace();
    journal.Add(std::string("main frame, reset ") + (OSGetResetButtonState() ? "held" : "up"));
  }
  // Six waits have reached retrace 6; this yield finds nothing else ready and moves on to retrace
  // 7.
  OSYieldThread();
  journal.Add("main yielded");
  // Set before the signal. The other way round the thread, which outranks main, would wake, miss
  // the flag and sleep again, and the join would never return.
  g_deviceStop = true;
  OSSignalSemaphore(g_deviceSem);
  OSJoinThread(dev, nullptr);
  OSDestroySemaphore(g_deviceSem);
  // Drops the retraces and callbacks still installed while the journal exists; g_journal points at
  // a local and is cleared only afterwards.
  PlatReset();
  g_journal = nullptr;
  return journal.lines;
}

TEST(VirtualClockRun, IdenticalScriptedRunsGiveIdenticalEventOrders) {
  std::vector<std::string> a = ScriptedRun();
  std::vector<std::string> b = ScriptedRun();
  EXPECT_EQ(a, b);
  const s64 r = VI_RETRACE_TICKS;
  std::vector<std::string> want = {
      "0 main resumes",
      "100000 irq 1",
      "100000 irq 2",
      "100000 device thread wakes",
      "100000 device thread wakes",
      std::to_string(r) + " retrace 1",
      std::to_string(r) + " main frame, reset up",
      std::to_string(2 * r) + " script probe a",
      std::to_string(2 * r) + " retrace 2",
      std::to_string(2 * r) + " main frame, reset up",
      std::to_string(3 * r) + " script probe disc",
      std::to_string(3 * r) + " retrace 3",
      std::to_string(3 * r) + " main frame, reset up",
      std::to_string(3 * r + 1000) + " irq 9",
      std::to_string(3 * r + 1000) + " device thread wakes",
      std::to_string(4 * r) + " retrace 4",
      std::to_string(4 * r) + " main frame, reset up",
      std::to_string(5 * r) + " retrace 5",
      std::to_string(5 * r) + " main frame, reset held",
      std::to_string(6 * r) + " retrace 6",
      std::to_string(6 * r) + " main frame, reset up",
      std::to_string(7 * r) + " retrace 7",
      std::to_string(7 * r) + " main yielded",
  };
  // Stops the test if the journal is short, as the loop below indexes it by the length of the
  // expected list.
  ASSERT_GE(a.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(a[i], want[i]) << "entry " << i;
}

// ---- threads, mutexes, semaphores ----------------------------------------------

std::vector<int>* g_order = nullptr;
OSMutex* g_mutex = nullptr;
// Runs at priorities 20, 10 and 5 in different tests, whatever its name says. It records its
// number while holding the mutex, so the list shows the order in which the lock was obtained.
void* LowPriorityWorker(void* arg) {
  OSLockMutex(g_mutex);
  g_order->push_back(int(reinterpret_cast<intptr_t>(arg)));
  OSUnlockMutex(g_mutex);
  return arg;
}

// The high thread starts at once but blocks on the mutex, so main writes 0 and, after the first of
// two unlocks, 1. The second unlock hands over to it and 10 lands before main's 2. The low thread
// ranks below main and gets its turn when main blocks in the join, adding 20.
TEST_F(VirtualClock, ThreadsRunByPriorityAndJoinHandsBackResults) {
  std::vector<int> order;
  g_order = &order;
  g_mutex = OSCreateMutex();
  OSSetThreadPriority(OSGetCurrentThread(), 16);
  OSLockMutex(g_mutex);
  OSLockMutex(g_mutex);  // recursive
  OSThread* low = OSCreateThread(LowPriorityWorker, reinterpret_cast<void*>(intptr_t(20)), 4096, 20);
  OSThread* high = OSCreateThread(LowPriorityWorker, reinterpret_cast<void*>(intptr_t(10)), 4096, 10);
  OSResumeThread(low);   // lower priority: waits for main to block
  OSResumeThread(high);  // higher: runs now, blocks on the mutex
  order.push_back(0);
  OSUnlockMutex(g_mutex);
  order.push_back(1);     // still held once
  OSUnlockMutex(g_mutex);  // the high thread takes it at once
  order.push_back(2);
  void* r = nullptr;
  OSJoinThread(low, &r);  // main blocks: low runs
  EXPECT_EQ(r, reinterpret_cast<void*>(intptr_t(20)));
  OSJoinThread(high, nullptr);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 10, 2, 20}));
  OSDestroyMutex(g_mutex);
  g_order = nullptr;
}

TEST(RealClockThreads, SemaphoreHandsWorkBetweenThreads) {
  PlatReset();
  // Static so that the lambda, which must capture nothing to serve as a thread function, can reach
  // it.
  static OSSemaphore* sem;
  sem = OSCreateSemaphore(0);
  OSThread* t = OSCreateThread(
      [](void*) -> void* {
        for (int i = 0; i < 3; ++i) OSSignalSemaphore(sem);
        return nullptr;
      },
      nullptr, 4096, 12);
  OSResumeThread(t);
  for (int i = 0; i < 3; ++i) OSWaitSemaphore(sem);
  OSJoinThread(t, nullptr);
  EXPECT_EQ(OSGetSemaphoreCount(sem), 0);
  OSDestroySemaphore(sem);
}

// ---- reset ---------------------------------------------------------------------

int g_resetCalls = 0;
bool g_heldInCallback = false;
void CountingResetCallback() {
  ++g_resetCalls;
  g_heldInCallback = OSGetResetButtonState();
}

// The callback has run by the time PlatSetResetButton returns, and it already sees the button
// held. The first press also uninstalls it, so the second press leaves the count at 1 and the last
// OSSetResetCallback reports nullptr as the previous one.
TEST_F(VirtualClock, ResetCallbackIsOneShotAndButtonIsInjectable) {
  g_resetCalls = 0;
  EXPECT_EQ(OSSetResetCallback(CountingResetCallback), nullptr);
  PlatSetResetButton(true);
  EXPECT_TRUE(OSGetResetButtonState());
  EXPECT_EQ(g_resetCalls, 1);
  EXPECT_TRUE(g_heldInCallback);
  PlatSetResetButton(false);
  PlatSetResetButton(true);
  EXPECT_EQ(g_resetCalls, 1) << "the callback must be installed again after each press";
  EXPECT_EQ(OSSetResetCallback(nullptr), nullptr);
}

struct ResetThrown {
  PlatResetRequest req;
};
// OSResetSystem is not meant to return, so throwing is how the test gets control back, with a copy
// of the request in hand.
void ThrowingHook(const PlatResetRequest& r) { throw ResetThrown{r}; }

TEST_F(VirtualClock, SystemResetIsRecordedAndReachesTheHook) {
  PlatSetResetHook(ThrowingHook);
  try {
    OSResetSystem(OS_RESET_HOTRESET, 0, 1);
    FAIL() << "OSResetSystem returned";
  } catch (const ResetThrown& t) {
    EXPECT_EQ(t.req.reset, OS_RESET_HOTRESET);
    EXPECT_EQ(t.req.forceMenu, 1);
  }
  // The request stays on record even though the hook left by an exception.
  PlatResetRequest r = PlatGetResetRequest();
  EXPECT_TRUE(r.requested);
  EXPECT_EQ(r.resetCode, 0u);
}

TEST(OsArena, InitMapsMainRamAsTheArena) {
  PlatReset();
  OSInit();
  EXPECT_EQ(OSGetArenaLo(), 0x10000000u);
  // The arena spans 0x01800000 bytes, 24 MiB, and its upper end is exclusive. The write below
  // touches its last word, which would fault if the mapping stopped short.
  EXPECT_EQ(OSGetArenaHi(), 0x10000000u + 0x01800000u);
  *static_cast<volatile u32*>(reinterpret_cast<void*>(uintptr_t(OSGetArenaHi() - 4))) = 7;
  OSSetProgressiveMode(1);
  EXPECT_EQ(OSGetProgressiveMode(), 1u);
  PlatReset();
  EXPECT_EQ(OSGetProgressiveMode(), 0u);
}

// ---- thread queues, cancel, in-place mutexes, enabling interrupts -------------

struct Sleeper {
  OSThreadQueue queue;
  std::atomic<int> passes{0};
  std::atomic<bool> stop{false};
};
// Counts a pass before it sleeps, so passes is 1 plus the number of wakes, except that a wake with
// stop set ends the loop uncounted.
void* SleeperMain(void* arg) {
  auto* s = static_cast<Sleeper*>(arg);
  while (!s->stop) {
    ++s->passes;
    OSSleepThread(&s->queue);
  }
  return arg;
}
void WakeSleeper(void* arg) { OSWakeupThread(&static_cast<Sleeper*>(arg)->queue); }

TEST_F(VirtualClock, ASleeperOfHigherPriorityRunsOncePerWakeFromAHandler) {
  static Sleeper s;
  s.passes = 0;
  s.stop = false;
  OSInitThreadQueue(&s.queue);
  // A wake is not remembered. Were it kept, the first sleep would return at once and the count
  // below would be 2.
  OSWakeupThread(&s.queue);  // nobody asleep: lost
  OSThread* t = OSCreateThread(SleeperMain, &s, 4096, 1);
  OSResumeThread(t);  // runs its first pass at once and sleeps
  EXPECT_EQ(s.passes.load(), 1);
  for (int i = 1; i <= 3; ++i) {
    PlatScheduleInterruptIn(1000, WakeSleeper, &s);
    OSYieldThread();  // the handler wakes it; it runs before main resumes
    EXPECT_EQ(s.passes.load(), 1 + i);
  }
  // Stop by flag, wake and join.
  s.stop = true;
  OSWakeupThread(&s.queue);
  void* r = nullptr;
  OSJoinThread(t, &r);
  EXPECT_EQ(r, &s);
  EXPECT_EQ(s.passes.load(), 4);
}

// Under the real clock the thread needs time to start, so the test yields until the first pass is
// counted before cancelling.
TEST(ThreadCancel, ASleepingThreadEndsAtItsSleepInBothClocks) {
  for (PlatClockMode mode : {PlatClockMode::Real, PlatClockMode::Virtual}) {
    SCOPED_TRACE(mode == PlatClockMode::Real ? "real" : "virtual");
    PlatReset();
    PlatSetClockMode(mode);
    static Sleeper s;
    s.passes = 0;
    s.stop = false;
    OSInitThreadQueue(&s.queue);
    OSThread* t = OSCreateThread(SleeperMain, &s, 4096, 1);
    OSResumeThread(t);
    while (s.passes.load() == 0) OSYieldThread();
    OSCancelThread(t);  // returns once it has ended
    // Starts non-null so that the nullptr checked below can only have been written by the join.
    void* r = &s;
    OSJoinThread(t, &r);
    EXPECT_EQ(r, nullptr) << "a cancelled thread hands back no result";
    EXPECT_EQ(s.passes.load(), 1);
    // A thread cancelled before it starts never runs.
    OSThread* never = OSCreateThread(SleeperMain, &s, 4096, 1);
    OSCancelThread(never);
    OSJoinThread(never, nullptr);
    EXPECT_EQ(s.passes.load(), 1);
  }
  PlatReset();
}

// The mutex is built in the caller's own aligned storage instead of coming from OSCreateMutex.
// Main holds it twice, so the worker at priority 5 stays blocked while 1 is written and gets in at
// the second unlock, before 2.
TEST_F(VirtualClock, InitMutexMakesARecursiveMutexInZeroedMemory) {
  alignas(OSMutex) static unsigned char raw[sizeof(OSMutex)];
  std::memset(raw, 0, sizeof raw);
  g_mutex = reinterpret_cast<OSMutex*>(raw);
  OSInitMutex(g_mutex);
  std::vector<int> order;
  g_order = &order;
  OSLockMutex(g_mutex);
  OSLockMutex(g_mutex);
  OSThread* t = OSCreateThread(LowPriorityWorker, reinterpret_cast<void*>(intptr_t(5)), 4096, 5);
  OSResumeThread(t);  // blocks on the mutex
  OSUnlockMutex(g_mutex);
  order.push_back(1);
  OSUnlockMutex(g_mutex);  // now it runs
  order.push_back(2);
  OSJoinThread(t, nullptr);
  EXPECT_EQ(order, (std::vector<int>{1, 5, 2}));
  g_order = nullptr;
  g_mutex = nullptr;
}

// Two disables make the depth 2. OSEnableInterrupts returns that 2 and opens the lock fully, and
// restoring 2 closes both levels again. The next disable therefore returns 2, and the restores
// then step down through 2, 1 and 0.
TEST(InterruptLock, EnablingInsideADisabledSectionLetsHandlersRunUntilRestored) {
  PlatReset();
  g_inside = g_handlerRan = g_handlerSawInside = false;
  OSIntrState outer = OSDisableInterrupts();
  OSDisableInterrupts();
  OSIntrState enabled = OSEnableInterrupts();
  PlatScheduleInterruptIn(0, RecordHandler, nullptr);
  while (!g_handlerRan) OSYieldThread();  // it runs, however busy the machine
  OSRestoreInterrupts(enabled);  // both levels back
  EXPECT_EQ(OSDisableInterrupts(), 2u);
  OSRestoreInterrupts(2);
  OSRestoreInterrupts(1);
  OSRestoreInterrupts(outer);
  EXPECT_EQ(OSDisableInterrupts(), 0u);
  OSRestoreInterrupts(0);
  PlatReset();
}

}  // namespace

// Work a handler leaves for after the batch runs once every event due at that
// time has run (those its own work makes due too), before a thread of the
// highest priority the batch woke; it is refused outside a handler and under
// the real clock.
namespace after_batch {
// Numbers name who ran: 1 First, 4 Second, 2 AfterWork, 3 Late and 5 the woken thread.
std::vector<int> g_seen;
Sleeper g_woken;
void Late(void*) { g_seen.push_back(3); }
void AfterWork(void*) {
  g_seen.push_back(2);
  PlatRaiseInterrupt(Late, nullptr);  // due at once: runs before any thread
}
void First(void*) {
  g_seen.push_back(1);
  EXPECT_TRUE(PlatRunAfterInterrupts(AfterWork, nullptr));
  // The thread is woken by the first handler of the batch, so its 5 coming last shows that it
  // waited for everything else due at that tick.
  OSWakeupThread(&g_woken.queue);
}
void Second(void*) { g_seen.push_back(4); }
void* WokenMain(void*) {
  while (!g_woken.stop) {
    // The increment yields the old count, so the first pass, made before any wake, records
    // nothing.
    if (g_woken.passes++) g_seen.push_back(5);
    OSSleepThread(&g_woken.queue);
  }
  return nullptr;
}
}  // namespace after_batch

TEST_F(VirtualClock, WorkLeftForAfterTheBatchRunsBeforeAnyThread) {
  using namespace after_batch;
  g_seen.clear();
  g_woken.passes = 0;
  g_woken.stop = false;
  OSInitThreadQueue(&g_woken.queue);
  OSThread* t = OSCreateThread(WokenMain, nullptr, 4096, 1);
  OSResumeThread(t);
  ASSERT_EQ(g_woken.passes.load(), 1);
  // The refused work must not run later either: a second 3 would spoil the expected order.
  EXPECT_FALSE(PlatRunAfterInterrupts(Late, nullptr));  // not a handler
  const s64 at = OSGetTime() + 500;
  // Events due at the same tick run in the order they were scheduled, First before Second.
  PlatScheduleInterrupt(at, First, nullptr);
  PlatScheduleInterrupt(at, Second, nullptr);
  OSYieldThread();
  // The second event of the batch runs before the work; the work's own
  // interrupt after it; the thread the batch woke after them all.
  EXPECT_EQ(g_seen, (std::vector<int>{1, 4, 2, 3, 5}));
  EXPECT_EQ(g_woken.passes.load(), 2);
  EXPECT_EQ(OSGetTime(), at);
  g_woken.stop = true;
  OSWakeupThread(&g_woken.queue);
  OSJoinThread(t, nullptr);
}

TEST(RealClockThreads, WorkAfterTheBatchIsRefused) {
  PlatReset();
  static std::atomic<int> answer{-1};
  // Tells three outcomes apart: -1 if the handler has not run by the end of the drain, 0 if it ran
  // and was refused, 1 if the work was accepted.
  answer = -1;
  PlatRaiseInterrupt([](void*) { answer = PlatRunAfterInterrupts([](void*) {}, nullptr) ? 1 : 0; }, nullptr);
  PlatDrainInterrupts();
  EXPECT_EQ(answer.load(), 0);
  PlatReset();
}
