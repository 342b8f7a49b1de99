// The career and lightning screens' tour (tours/modes_career): the career
// starts from the main menu, every page of its hub is opened by pad, and
// the lightning browser is paged both ways into a briefing. Two runs log
// the same, and the calls left to the absent career and modes entries
// match the checked-in journal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "platform/hostalloc.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"

namespace {

// Plays a scripted pad tour in a child process and checks its log for the expected screens in
// order. During the run a frame hook gathers one subsystem's absent calls into a string through a
// shared pointer, which is set just before the run and cleared right after it. The child writes
// exit code, log and journal to files, and the parent reads them back into a result. The test
// compares the first result with the checked-in journal, then with a second run.
constexpr s64 kFrames = 980;

struct RunT {
  std::string log, journal;
  int rc = -1;
};

// The career and modes subsystem's absent calls, sampled every frame (the
// journal keeps only the latest calls).
constexpr char kModes[] = "Career, season and game modes";
std::string* g_journal = nullptr;
u64 g_lastSerial = 0;
void SampleJournal(s64) {
  // Static, so the large array is reused from frame to frame and stays off the stack.
  static AbsentJournalEntryT journal[4096];
  const u32 n = AbsentGetJournal(journal, 4096);
  plat::HostAllocScope host;
  for (u32 i = 0; i < n; ++i) {
    // An entry can still be in the journal at the next sample, so the serial decides what is new:
    // with 7 as the last serial, entries 6, 7 and 8 add only 8.
    if (journal[i].uSerial <= g_lastSerial || std::strcmp(journal[i].pSubsystem, kModes) != 0) continue;
    *g_journal += journal[i].pCall;
    if (journal[i].aArg[0]) *g_journal += std::string(" ") + journal[i].aArg;
    *g_journal += "\n";
  }
  // Taken from the last entry whatever its subsystem, which relies on serials rising through the
  // array. With n at 0 the index would wrap, so an empty journal leaves the mark alone.
  if (n) g_lastSerial = journal[n - 1].uSerial;
}

RunT RunTourInChild(const char* tag) {
  const std::string file = TestTempFolder("careertour") + "/" + tag + ".txt";
  // With no old file left behind, a child that dies before writing leaves rc at -1, and the test's
  // first assertion fails.
  std::remove(file.c_str());
  TestInChild([&] {
    AbsentResetAll();
    const std::string card = TestTempFolder("careertour") + "/card_a.img";
    std::remove(card.c_str());
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = kFrames;
    o.cardA = card;
    std::ifstream s(std::string(VELTRA_SOURCE_DIR) + "/tours/modes_career");
    const std::string script((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    std::string journal;
    g_journal = &journal;
    g_lastSerial = 0;
    o.frameHook = SampleJournal;
    int rc = -1;
    const std::string log = TestRunVeltra(o, script, &rc);
    g_journal = nullptr;
    std::ofstream(file + ".journal") << journal;
    std::ofstream out(file);
    out << rc << "\n" << log;
    return true;
  });
  RunT r;
  std::ifstream i(file);
  i >> r.rc;
  // Drops the newline after the exit code, so the log starts at its own first character.
  i.get();
  r.log.assign(std::istreambuf_iterator<char>(i), std::istreambuf_iterator<char>());
  std::ifstream j(file + ".journal");
  r.journal.assign(std::istreambuf_iterator<char>(j), std::istreambuf_iterator<char>());
  return r;
}

TEST(CareerTour, EveryCareerAndLightningScreenOpensByPadAndRepeats) {
  const RunT a = RunTourInChild("first");
  ASSERT_EQ(a.rc, 0) << a.log;
  EXPECT_EQ(a.log.find("vui: expect at line"), std::string::npos) << a.log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(a.log,
                             {"vui: trace choose main Career", "vui: trace screen career", "vui: trace calendar week 0, 2 events",
                              "vui: trace screen calendar", "vui: trace event ", "vui: trace screen event",
                              "vui: trace screen contracts", "vui: trace screen sponsors", "vui: trace phone ",
                              "vui: trace screen phone", "vui: trace screen merch", "vui: trace screen pitcrew",
                              "vui: trace screen tuneup", "vui: trace screen revenue", "vui: trace screen allstar",
                              "vui: trace choose main Lightning", "vui: trace lightning tier 0 ", "vui: trace screen lightning",
                              "vui: trace lightning tier 1 ", "vui: trace choose lightning ", "vui: trace briefing ",
                              "vui: trace screen briefing"},
                             &missing))
      << missing << "\n"
      << a.log;
  std::ifstream f(std::string(VELTRA_SOURCE_DIR) + "/tests/data/tours/modes_career.journal");
  const std::string expected((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // Compares the whole text, so an added, lost or reordered call fails, as does a changed
  // argument.
  EXPECT_EQ(a.journal, expected);
  const RunT b = RunTourInChild("second");
  EXPECT_EQ(a.log, b.log);
  EXPECT_EQ(a.journal, b.journal);
}

}  // namespace
