/*
 * Exercises the system module on a virtual-clock platform: timers and the retrace-driven system
 * time, the last-error word, locks, the reset button, and the real-time clock with its date
 * helpers. Boot brings up the platform and then the module, and TearDown takes both down again.
 * Time moves when a test waits for a retrace or yields, so counts come out exact. In place of a
 * real reset the platform hook throws, and Frame turns the throw into a return value. Worker
 * threads report back through file-level variables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/system/sys.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/script.h"
#include "platform/vi.h"

namespace {

struct ResetThrown {};
// Throwing gets control back out of the reset path to the test, where Frame or EXPECT_THROW
// catches it.
void ThrowOnReset(const PlatResetRequest&) { throw ResetThrown{}; }

s64 TicksOf(s32 year, s32 month, s32 day, s32 hour, s32 min, s32 sec) {
  // Months count from 0 in this structure, so February goes in as 1.
  OSCalendarTime t{sec, min, hour, day, month - 1, year, 0, 0, 0, 0};
  return OSCalendarTimeToTicks(&t);
}

// A virtual-clock platform with the retrace running, then SysInit.
class Sys : public ::testing::Test {
 protected:
  // Order matters: PlatReset clears what an earlier test left, the time base and virtual mode are
  // in place before the OS starts, and the button is set before SysInit so that a press held at
  // start-up can be seen.
  void Boot(SysInitParms_t parms = {1, 0, 1, 0, {0}}, s64 timeBase = 0, bool resetHeld = false) {
    PlatReset();
    PlatSetVirtualTimeBase(timeBase);
    PlatSetClockMode(PlatClockMode::Virtual);
    OSInit();
    PlatSetResetButton(resetHeld);
    VIInit();
    PlatSetResetHook(ThrowOnReset);
    ASSERT_EQ(SysInit(&parms), 0u);
  }
  void TearDown() override {
    SysShutdown();
    PlatReset();
  }
  // One frame of the main loop: wait for the retrace, then the reset check.
  // Returns true when the check reset the system.
  bool Frame() {
    VIWaitForRetrace();
    // Kept before the check, which may leave by throwing.
    checkedAt = VIGetRetraceCount();
    try {
      SysCheckReset();
    } catch (const ResetThrown&) {
      return true;
    }
    return false;
  }
  u32 checkedAt = 0;  // retrace of the last reset check
};

TEST_F(Sys, InitTwiceAndShutdownTwiceAreReported) {
  Boot();
  SysInitParms_t parms{1, 0, 1, 0, {0}};
  EXPECT_EQ(SysInit(&parms), 0x20001u);
  EXPECT_EQ(SysGetLastError(), 0x20001u);
  EXPECT_EQ(SysShutdown(), 0u);
  EXPECT_EQ(SysShutdown(), 0x20002u);
  EXPECT_EQ(SysGetLastError(), 0x20002u);
  EXPECT_EQ(SysGetSystemTime(), 0u) << "no system timer once shut down";
  SysIncSystemTime();
  EXPECT_EQ(SysGetSystemTime(), 0u);
}

TEST_F(Sys, SystemTimeCountsRetracesFromOne) {
  Boot();
  EXPECT_EQ(OSGetThreadPriority(OSGetCurrentThread()), 22);
  EXPECT_EQ(SysGetSystemTime(), 1u);
  for (int i = 0; i < 5; ++i) VIWaitForRetrace();
  EXPECT_EQ(SysGetSystemTime(), 6u);
  // The disc-error screen saves and restores the time around its display.
  u32 saved = SysGetSystemTime();
  for (int i = 0; i < 3; ++i) VIWaitForRetrace();
  SysSetSystemTime(saved);
  VIWaitForRetrace();
  EXPECT_EQ(SysGetSystemTime(), saved + 1);
  // A separate count: nine retraces have gone by, yet it shows only the two steps made by hand.
  SysIncVsyncCounter();
  SysIncVsyncCounter();
  EXPECT_EQ(SysGetVsyncCounter(), 2u);
}

TEST_F(Sys, NoTimersMeansSystemTimeReadsZero) {
  Boot({0, 0, 1, 0, {0}});
  EXPECT_EQ(SysGetSystemTime(), 0u);
  VIWaitForRetrace();
  EXPECT_EQ(SysGetSystemTime(), 0u);
}

TEST_F(Sys, TimerPoolModesAndStatus) {
  Boot({3, 0, 1, 0, {0}});  // the system timer takes one node
  SysTimer_t* counter = SysAllocTimer(SYS_TIMERMODES_COUNTER, SYS_TIMERLENGTH_MILLISECOND);
  SysTimer_t* timed = SysAllocTimer(SYS_TIMERMODES_TIMEDREPEAT, SYS_TIMERLENGTH_MICROSECOND);
  ASSERT_NE(counter, nullptr);
  ASSERT_NE(timed, nullptr);
  EXPECT_EQ(SysGetLastError(), 0u);
  EXPECT_EQ(SysAllocTimer(SYS_TIMERMODES_COUNTER, SYS_TIMERLENGTH_NANOSECOND), nullptr);
  EXPECT_EQ(SysGetLastError(), 0x20003u);

  // Status holds bits: 1 for an allocated timer, 4 while it runs, 2 as well for the repeating one.
  // The counter goes 1, 5, 1 and the repeating timer 1, 7, 1.
  EXPECT_EQ(counter->TimerStatus, 1);
  EXPECT_EQ(counter->TimerLength, u32(SYS_TIMERLENGTH_MILLISECOND));
  SysStartTimer(counter);
  EXPECT_EQ(counter->TimerStatus, 1 | 4);
  EXPECT_EQ(counter->LLTimerInfo.SystemTime, 1u);
  // Planted to be recognisable: a second start would overwrite the 11, and the stop turns it into
  // a count of 10, the start value being 1.
  counter->LLTimerInfo.SystemTime = 11;
  SysStartTimer(counter);  // running: nothing
  EXPECT_EQ(counter->LLTimerInfo.SystemTime, 11u);
  SysStopTimer(counter);
  EXPECT_EQ(counter->CurrentCount, 10u);
  EXPECT_EQ(counter->TimerStatus, 1);
  SysStopTimer(counter);  // not running: nothing
  EXPECT_EQ(counter->CurrentCount, 10u);

  SysStartTimer(timed);
  EXPECT_EQ(timed->TimerStatus, 1 | 4 | 2);
  EXPECT_EQ(timed->LLTimerInfo.TimerID, 1u);
  SysStopTimer(timed);
  EXPECT_EQ(timed->TimerStatus, 1);
  EXPECT_EQ(timed->CurrentCount, 0u);

  SysFreeTimer(counter);
  SysTimer_t* again = SysAllocTimer(SYS_TIMERMODES_TIMED, SYS_TIMERLENGTH_SIXTIETHSOFASECOND);
  // The freed node is handed out again, and its old count of 10 must be gone.
  EXPECT_EQ(again, counter);
  EXPECT_EQ(again->CurrentCount, 0u);
}

TEST_F(Sys, StartUpParametersLeaveNoTimerFree) {
  Boot();
  EXPECT_EQ(SysAllocTimer(SYS_TIMERMODES_COUNTER, SYS_TIMERLENGTH_MILLISECOND), nullptr);
  EXPECT_EQ(SysGetLastError(), 0x20003u);
}

// ---- last error ------------------------------------------------------------

u32 g_threadSaw[3];
// The argument is a number carried in the pointer, used both as the index of the result slot and
// in the error code.
void* SetAndRead(void* arg) {
  auto i = reinterpret_cast<uintptr_t>(arg);
  SysSetLastErrorFunc(u32(0x150000 + i));
  g_threadSaw[i] = SysGetLastError();
  return nullptr;
}

TEST_F(Sys, LastErrorIsSharedWithOneThread) {
  Boot();
  EXPECT_EQ(SysSetLastErrorFunc(0xF0005), 0xF0005u);
  OSThread* t = OSCreateThread(SetAndRead, reinterpret_cast<void*>(uintptr_t(0)), 4096, 12);
  OSResumeThread(t);
  OSJoinThread(t, nullptr);
  EXPECT_EQ(SysGetLastError(), 0x150000u) << "one word for every thread";
}

// Two error nodes serve main and the second thread. Priority 12 outranks main, so each worker runs
// as soon as it is resumed, and the second takes the last node before the third starts. The third
// thread's error has nowhere to go and reads back as 0.
TEST_F(Sys, LastErrorIsPerThreadWithAnErrorList) {
  Boot({1, 0, 2, 0, {0}});
  SysSetLastErrorFunc(0xA0007);
  OSThread* second = OSCreateThread(SetAndRead, reinterpret_cast<void*>(uintptr_t(1)), 4096, 12);
  OSThread* third = OSCreateThread(SetAndRead, reinterpret_cast<void*>(uintptr_t(2)), 4096, 12);
  OSResumeThread(second);
  OSResumeThread(third);
  OSJoinThread(second, nullptr);
  OSJoinThread(third, nullptr);
  EXPECT_EQ(SysGetLastError(), 0xA0007u);
  EXPECT_EQ(g_threadSaw[1], 0x150001u);
  EXPECT_EQ(g_threadSaw[2], 0u) << "no node left for a third thread";
}

// ---- critical sections and semaphores ----------------------------------------

SysCriticalSection_t g_cs;
void* g_sem = nullptr;
bool g_workerIn = false;
void* EnterSection(void*) {
  SysEnterCriticalSectionFunc(&g_cs);
  g_workerIn = true;
  SysExitCriticalSectionFunc(&g_cs);
  return nullptr;
}
void* LockSemaphore(void*) {
  EXPECT_EQ(SysLockSemaphore(&g_sem), 1u);
  g_workerIn = true;
  SysUnlockSemaphore(&g_sem);
  return nullptr;
}

TEST_F(Sys, CriticalSectionEnteredTwiceIsLeftAfterTwoExits) {
  Boot();
  SysInitCriticalSectionFunc(&g_cs);
  EXPECT_EQ(g_cs.Count, 0);
  EXPECT_EQ(g_cs.ThreadId, SysGetThreadID());
  g_workerIn = false;
  SysEnterCriticalSectionFunc(&g_cs);
  SysEnterCriticalSectionFunc(&g_cs);
  EXPECT_EQ(g_cs.Count, 2);
  // The worker outranks main, so it runs as soon as the section is free.
  OSThread* t = OSCreateThread(EnterSection, nullptr, 4096, 10);
  // Resuming switches to the worker at once. It blocks on the section, so the flag is false
  // because it waits and not because it has yet to run.
  OSResumeThread(t);
  EXPECT_FALSE(g_workerIn);
  SysExitCriticalSectionFunc(&g_cs);
  EXPECT_FALSE(g_workerIn) << "left after one exit";
  SysExitCriticalSectionFunc(&g_cs);
  EXPECT_TRUE(g_workerIn);
  OSJoinThread(t, nullptr);
  SysShutdownCriticalSectionFunc(&g_cs);
  EXPECT_EQ(g_cs.ThreadId, nullptr);
}

TEST_F(Sys, SemaphoreExcludesOtherThreadsUntilUnlocked) {
  Boot();
  SysInitSemaphore(&g_sem);
  ASSERT_NE(g_sem, nullptr);
  g_workerIn = false;
  EXPECT_EQ(SysLockSemaphore(&g_sem), 1u);
  // The same scheme as for the critical section, but locked once, so a single unlock lets the
  // worker through before the call returns to main.
  OSThread* t = OSCreateThread(LockSemaphore, nullptr, 4096, 10);
  OSResumeThread(t);
  EXPECT_FALSE(g_workerIn);
  SysUnlockSemaphore(&g_sem);
  EXPECT_TRUE(g_workerIn);
  OSJoinThread(t, nullptr);
  SysShutdownSemaphore(&g_sem);
  EXPECT_EQ(g_sem, nullptr);
}

// ---- reset -------------------------------------------------------------------

TEST_F(Sys, ResetsStartDisabledAndEnableReturnsThePreviousSetting) {
  Boot();
  EXPECT_EQ(SysEnableReset(1), 0u);
  EXPECT_EQ(SysEnableReset(0), 1u);
}

TEST_F(Sys, HeldButtonResetsOnlyWhenReleased) {
  Boot();
  SysEnableReset(1);
  PlatSetResetButton(true);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(Frame()) << "frame " << i;
  PlatSetResetButton(false);
  EXPECT_TRUE(Frame());
  PlatResetRequest r = PlatGetResetRequest();
  EXPECT_EQ(r.reset, OS_RESET_RESTART);
  EXPECT_EQ(r.resetCode, 1u);
  EXPECT_EQ(r.forceMenu, 0);
  EXPECT_EQ(VIGetBlack(), 1u) << "the picture is blanked before the reset";
}

TEST_F(Sys, PressWhileDisabledIsCarriedOutOnceEnabled) {
  Boot();
  SysEnableReset(0);
  PlatSetResetButton(true);
  // This check sees the press while resets are off. It is remembered, so the reset comes once they
  // are on, long after the button was let go.
  EXPECT_FALSE(Frame());
  PlatSetResetButton(false);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Frame());
  EXPECT_FALSE(PlatGetResetRequest().requested);
  EXPECT_EQ(SysEnableReset(1), 0u);
  EXPECT_TRUE(Frame());
}

TEST_F(Sys, ButtonHeldAtInitIsLatchedAndActedOnAfterRelease) {
  Boot({1, 0, 1, 0, {0}}, 0, true);  // held before the module starts
  SysEnableReset(1);
  EXPECT_FALSE(Frame());
  EXPECT_FALSE(Frame());
  PlatSetResetButton(false);
  EXPECT_TRUE(Frame());
}

TEST_F(Sys, ButtonHeldAtInitAndReleasedBeforeTheFirstCheckStillResets) {
  Boot({1, 0, 1, 0, {0}}, 0, true);
  SysEnableReset(1);
  // No check has seen the button down, so only the state noted by SysInit can cause the reset.
  PlatSetResetButton(false);
  EXPECT_TRUE(Frame());
}

TEST_F(Sys, TapBetweenTwoChecksIsCaughtByTheResetCallback) {
  Boot();
  SysEnableReset(1);
  // Down and up with no check between them: polling would find nothing, so the press has to be
  // noted as it happens.
  PlatSetResetButton(true);
  PlatSetResetButton(false);
  EXPECT_TRUE(Frame());
}

TEST_F(Sys, ScriptedResetHappensAtTheReleaseRetrace) {
  Boot();
  std::string error;
  ASSERT_TRUE(PlatScriptLoad("120 reset down\n125 reset up\n", &error)) << error;
  SysEnableReset(1);
  u32 resetAt = 0;
  // Zero stands for no reset yet, and 200 frames bound the wait. The button is down from retrace
  // 120 to 124, so checks there pass and the one at 125 resets.
  for (int i = 0; i < 200 && !resetAt; ++i)
    if (Frame()) resetAt = checkedAt;
  EXPECT_EQ(resetAt, 125u);
}

int g_discChecks = 0;
void CountDiscCheck() { ++g_discChecks; }

TEST_F(Sys, ReleaseTimeChecksResetThenDiscThenYields) {
  Boot();
  g_discChecks = 0;
  SysReleaseTimeFunc();  // no check installed: only the yield
  EXPECT_EQ(SysSetDiscErrorCheck(CountDiscCheck), nullptr);
  u32 before = VIGetRetraceCount();
  SysReleaseTimeFunc();
  EXPECT_EQ(g_discChecks, 1);
  EXPECT_EQ(VIGetRetraceCount(), before + 1) << "the yield lets the virtual clock move";
  SysEnableReset(1);
  PlatSetResetButton(true);
  PlatSetResetButton(false);
  EXPECT_THROW(SysReleaseTimeFunc(), ResetThrown);
  EXPECT_EQ(g_discChecks, 1) << "the reset check comes first";
  SysSetDiscErrorCheck(nullptr);
}

// ---- real-time clock and dates ------------------------------------------------

TEST_F(Sys, ClockIsSetFromTheTimeBaseWithoutLosingSeconds) {
  struct Case {
    s32 y, mo, d, h, mi, s;
    u32 unixSeconds;
  };
  const Case cases[] = {
      {2000, 1, 1, 0, 0, 0, 946684800u},
      {2023, 2, 28, 23, 59, 59, 1677628799u},  // single precision reads 00:01 next day
      {2026, 5, 17, 23, 59, 59, 1779062399u},
      {2024, 12, 31, 12, 34, 56, 1735648496u},
  };
  Boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unixSeconds);
    PlatReset();
    // Half a second is added so that rounding up would show: the clock must keep the whole second
    // and start its hundredths at 0.
    PlatSetVirtualTimeBase(TicksOf(c.y, c.mo, c.d, c.h, c.mi, c.s) + OS_TIMER_CLOCK / 2);
    PlatSetClockMode(PlatClockMode::Virtual);
    // Seeds the clock again from the new time base, so one Boot serves all four rows.
    SysInitRealTimeClock();
    const SysClock_t* k = SysGetClock();
    EXPECT_EQ(k->Year, c.y);
    EXPECT_EQ(k->Month, c.mo);
    EXPECT_EQ(k->Day, c.d);
    EXPECT_EQ(k->Hour, c.h);
    EXPECT_EQ(k->Minute, c.mi);
    EXPECT_EQ(k->Second, c.s);
    EXPECT_EQ(k->Hundredths, 0u);
    EXPECT_EQ(SysGetClockSeconds(), c.unixSeconds);
  }
}

TEST_F(Sys, ClockRollsOverDaysMonthsAndYears) {
  struct Case {
    s32 y, mo, d;  // at 23:59:59
    s32 ny, nmo, nd;
  };
  const Case cases[] = {
      {2023, 2, 28, 2023, 3, 1},
      {2024, 2, 28, 2024, 2, 29},
      {2024, 2, 29, 2024, 3, 1},
      {2023, 4, 30, 2023, 5, 1},
      {2023, 12, 31, 2024, 1, 1},
  };
  Boot();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" + std::to_string(c.d));
    PlatReset();
    PlatSetVirtualTimeBase(TicksOf(c.y, c.mo, c.d, 23, 59, 59));
    PlatSetClockMode(PlatClockMode::Virtual);
    SysInitRealTimeClock();
    u32 secs = SysGetClockSeconds();
    for (int i = 0; i < 59; ++i) SysUpdateRealTimeClock();
    const SysClock_t* k = SysGetClock();
    EXPECT_EQ(k->Second, 59);
    // Sixty updates make a second. After 59 the value is 59 x 1000 / 600 = 98 in whole numbers,
    // and the sixtieth update carries through to the date. k is not fetched again: it points at
    // the live clock.
    EXPECT_EQ(k->Hundredths, 59u * 1000 / 600);
    SysUpdateRealTimeClock();
    EXPECT_EQ(k->Year, c.ny);
    EXPECT_EQ(k->Month, c.nmo);
    EXPECT_EQ(k->Day, c.nd);
    EXPECT_EQ(k->Hour, 0);
    EXPECT_EQ(k->Minute, 0);
    EXPECT_EQ(k->Second, 0);
    EXPECT_EQ(k->Hundredths, 0u);
    EXPECT_EQ(SysGetClockSeconds(), secs + 1);
  }
}

TEST_F(Sys, RetracesAdvanceTheClock) {
  Boot({1, 0, 1, 0, {0}}, TicksOf(2023, 2, 28, 23, 59, 59));
  SysInitRealTimeClock();
  // Each retrace runs one clock update, so 30 give 30 x 1000 / 600 = 50 hundredths and the next 30
  // bring midnight.
  for (int i = 0; i < 30; ++i) VIWaitForRetrace();
  EXPECT_EQ(SysGetClock()->Hundredths, 50u);
  for (int i = 0; i < 30; ++i) VIWaitForRetrace();
  EXPECT_EQ(SysGetClock()->Month, 3);
  EXPECT_EQ(SysGetClock()->Day, 1);
  EXPECT_EQ(SysGetClock()->Second, 0);
}

TEST(Date, LeapYearsAndMonthLengths) {
  struct Case {
    u32 month, year, days;
  };
  // Months 0 and 13 do not exist and give 31. 2100 divides by 100 but not by 400, so its February
  // has 28 days, while 2000 divides by 400 and has 29.
  const Case months[] = {{2, 2000, 29}, {2, 2100, 28}, {2, 2024, 29}, {2, 2023, 28}, {13, 2023, 31},
                         {0, 2023, 31}, {4, 2023, 30}, {6, 2023, 30}, {9, 2023, 30}, {11, 2023, 30},
                         {1, 2023, 31}, {12, 2023, 31}};
  for (const Case& c : months)
    EXPECT_EQ(DateGetNumDaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
  EXPECT_EQ(DateIsYearLeap(2000), 1u);
  EXPECT_EQ(DateIsYearLeap(1900), 0u);
  EXPECT_EQ(DateIsYearLeap(2004), 1u);
  EXPECT_EQ(DateIsYearLeap(2003), 0u);
  EXPECT_EQ(DateGetNumDaysInYear(2000), 366u);
  EXPECT_EQ(DateGetNumDaysInYear(2100), 365u);
}

}  // namespace
