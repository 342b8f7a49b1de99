/*
 * Checks the disc interface against a small folder made in the host's temporary directory. A test
 * makes that folder the root, opens its data file, queues asynchronous reads and waits on a
 * counter that the shared callback raises. Order and content are then judged from the read log,
 * the buffers and the last result. The counter is global, so it goes back to zero before a test's
 * first read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/os.h"

namespace {

// mkdtemp rewrites the X characters in place, so the template has to be a writable array. The
// names are in mixed case, so neither an all-capital nor an all-small request equals the name on
// the host.
std::string MakeDisc() {
  char tmpl[] = "/tmp/veltra_dvd_XXXXXX";
  std::string dir = mkdtemp(tmpl);
  mkdir((dir + "/Tracks").c_str(), 0755);
  std::ofstream(dir + "/Tracks/Oval.Dat") << "0123456789";
  return dir;
}

std::mutex g_m;
std::atomic<int> g_count{0};
s32 g_lastResult = 0;

// The result is stored before the counter goes up, so with one read outstanding a thread that sees
// the new count in WaitFor also sees that read's result.
void OnRead(s32 result, DVDFileInfo* fi) {
  std::lock_guard<std::mutex> g(g_m);
  (void)fi;
  g_lastResult = result;
  ++g_count;
}

// Returns once at least n callbacks have run since the reset, yielding meanwhile. There is no time
// limit: a callback that does not come hangs the test.
void WaitFor(int n) {
  while (g_count.load() < n) OSYieldThread();
}

}  // namespace

TEST(Dvd, NamesMatchWithoutCaseAndMissingOnesFail) {
  PlatDvdSetRoot(MakeDisc().c_str());
  DVDFileInfo fi{};
  ASSERT_EQ(DVDOpen("TRACKS/OVAL.DAT", &fi), 1);
  EXPECT_EQ(fi.length, 10u);
  DVDClose(&fi);
  EXPECT_EQ(DVDOpen("tracks/oval.dat", &fi), 1);
  DVDClose(&fi);
  EXPECT_EQ(DVDOpen("TRACKS/NONE.DAT", &fi), 0);
  EXPECT_EQ(DVDOpen("../etc/passwd", &fi), 0);
  EXPECT_EQ(DVDOpen("TRACKS", &fi), 0);  // a folder is no file
}

TEST(Dvd, HeldReadsAreServedByPriorityAndPastEndIsZeroes) {
  PlatDvdSetRoot(MakeDisc().c_str());
  DVDFileInfo fi{};
  ASSERT_EQ(DVDOpen("TRACKS/OVAL.DAT", &fi), 1);
  PlatDvdClearLogs();
  g_count = 0;
  char a[32], b[32], c[32];
  std::memset(c, 0x7F, sizeof c);
  // With the drive held, all three reads are queued before one is served. Otherwise the
  // low-priority read, issued first, could start before the others existed.
  PlatDvdHold(true);
  DVDReadAsyncPrio(&fi, a, 32, 0, OnRead, DVD_PRIO_LOW);
  DVDReadAsyncPrio(&fi, b, 32, 2, OnRead, DVD_PRIO_HIGH);
  DVDReadAsyncPrio(&fi, c, 32, 4, OnRead, DVD_PRIO_HIGH);
  EXPECT_EQ(PlatDvdQueuedReads(), 3);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);
  PlatDvdRelease(1);
  WaitFor(1);
  EXPECT_EQ(PlatDvdQueuedReads(), 2);
  PlatDvdHold(false);
  WaitFor(3);
  PlatDvdWaitIdle();
  auto log = PlatDvdReadLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].offset, 2);
  EXPECT_EQ(log[1].offset, 4);
  EXPECT_EQ(log[2].offset, 0);
  // From offset 4 the file has six bytes left, '4' to '9', which fill c[0] to c[5]. The buffer
  // held 0x7F before, so the zero in c[6] was written by the read.
  EXPECT_EQ(c[0], '4');
  EXPECT_EQ(c[5], '9');
  EXPECT_EQ(c[6], 0);  // past the file's end
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  DVDClose(&fi);
}

TEST(Dvd, ErrorStatesStallReadsAndInjectedFailuresReport) {
  PlatDvdSetRoot(MakeDisc().c_str());
  DVDFileInfo fi{};
  ASSERT_EQ(DVDOpen("TRACKS/OVAL.DAT", &fi), 1);
  g_count = 0;
  char a[32];
  PlatDvdSetDriveState(DVD_STATE_COVER_OPEN);
  DVDReadAsyncPrio(&fi, a, 32, 0, OnRead, DVD_PRIO_MEDIUM);
  PlatDvdWaitIdle();  // nothing servable: returns with the read still queued
  EXPECT_EQ(PlatDvdQueuedReads(), 1);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_COVER_OPEN);
  PlatDvdSetDriveState(DVD_STATE_END);
  WaitFor(1);
  // The result is the 32 bytes asked for, though the file holds ten.
  EXPECT_EQ(g_lastResult, 32);

  PlatDvdFailReads(1);
  DVDReadAsyncPrio(&fi, a, 32, 0, OnRead, DVD_PRIO_MEDIUM);
  WaitFor(2);
  EXPECT_EQ(g_lastResult, DVD_RESULT_FATAL_ERROR);
  DVDClose(&fi);
}

// Under the virtual clock a read takes no virtual time and completions come in
// drive order, however slow the host is, so runs repeat.
TEST(Dvd, VirtualClockReadsTakeNoVirtualTimeAndKeepDriveOrder) {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  PlatDvdSetRoot(MakeDisc().c_str());
  DVDFileInfo fi{};
  ASSERT_EQ(DVDOpen("TRACKS/OVAL.DAT", &fi), 1);
  PlatDvdClearLogs();
  g_count = 0;
  char a[4], b[4], c[4];
  const s64 before = OSGetTime();
  // A later event the clock could jump to while the host reads.
  const PlatEventId later = PlatScheduleInterruptIn(1000, [](void*) {}, nullptr);
  DVDReadAsyncPrio(&fi, a, 4, 0, OnRead, DVD_PRIO_LOW);
  DVDReadAsyncPrio(&fi, b, 4, 2, OnRead, DVD_PRIO_HIGH);
  DVDReadAsyncPrio(&fi, c, 4, 4, OnRead, DVD_PRIO_MEDIUM);
  WaitFor(3);
  EXPECT_EQ(OSGetTime(), before);
  // A successful cancel shows the event was still pending, so the clock did not jump ahead to it.
  EXPECT_TRUE(PlatCancelInterrupt(later));
  auto log = PlatDvdReadLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].offset, 2);
  EXPECT_EQ(log[1].offset, 4);
  EXPECT_EQ(log[2].offset, 0);
  EXPECT_EQ(std::memcmp(a, "0123", 4), 0);
  DVDClose(&fi);
  PlatReset();
}

namespace {
// A self-rescheduling frame like the sound's: records when each one ran.
struct Ticker {
  std::vector<s64> due, ran;
  s64 next = 0;
  bool on = true;
};
Ticker* g_ticker = nullptr;
void Tick(void*) {
  Ticker& t = *g_ticker;
  t.ran.push_back(OSGetTime());
  if (!t.on) return;
  // Counted from the last due time and not from the present, so a late tick does not shift those
  // after it and shows up as ran differing from due.
  t.next += 202500;
  t.due.push_back(t.next);
  PlatScheduleInterrupt(t.next, Tick, nullptr);
}
}  // namespace

// Reads served while a periodic event keeps coming: every event runs at its
// own time, the clock never runs backwards and a run repeats exactly.
TEST(Dvd, VirtualClockReadsBesideAPeriodicEventKeepEveryEventOnTime) {
  auto run = [] {
    PlatReset();
    PlatSetClockMode(PlatClockMode::Virtual);
    PlatDvdSetRoot(MakeDisc().c_str());
    DVDFileInfo fi{};
    EXPECT_EQ(DVDOpen("TRACKS/OVAL.DAT", &fi), 1);
    Ticker t;
    g_ticker = &t;
    t.next = OSGetTime() + 202500;
    t.due.push_back(t.next);
    PlatScheduleInterrupt(t.next, Tick, nullptr);
    g_count = 0;
    char buf[4];
    std::vector<s64> seen;
    for (int i = 0; i < 200; ++i) {
      DVDReadAsyncPrio(&fi, buf, 4, i % 6, OnRead, DVD_PRIO_MEDIUM);
      for (int k = 0; k < i % 3; ++k) OSYieldThread();  // work between reads
      WaitFor(i + 1);
      seen.push_back(OSGetTime());
    }
    PlatDrainInterrupts();
    t.on = false;
    DVDClose(&fi);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    for (size_t i = 0; i < t.ran.size(); ++i) EXPECT_EQ(t.ran[i], t.due[i]) << i;
    PlatReset();
    g_ticker = nullptr;
    return seen;
  };
  const std::vector<s64> first = run();
  EXPECT_EQ(run(), first);
}
