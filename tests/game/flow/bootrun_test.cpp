// Whole runs of the program with a card in the first slot: the boot group
// examines the card and, answered from the script, ends.
#include "build_paths.h"
#include <gtest/gtest.h>

#include "support/engine_state.h"
#include "support/veltra_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Source/Common/absent/absent.h"
#include "game/flow/gsmain.h"

namespace {

// A path in /tmp that does not exist yet; removed again with the object.
struct TempPath {
  // The finished name, with the letters mkstemp chose.
  std::string path;
  // Lets mkstemp pick an unused name by creating the file, then removes it so that only the name
  // is left. The buffer holds 63 characters and a null; "/tmp/" and the suffix take 12, so a stem
  // may have up to 51. A longer one would cut into the X's that mkstemp needs.
  explicit TempPath(const char* stem) {
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/%s.XXXXXX", stem);
    // Replaces the X's in name in place and returns an open descriptor, or -1 on failure.
    int fd = mkstemp(name);
    if (fd >= 0) {
      close(fd);
      // The card case needs a path with no file behind it; an empty file would be a different
      // starting point.
      unlink(name);
    }
    // Taken only now, after mkstemp has filled in the name.
    path = name;
  }
  // Runs at the end of the scope, also when an ASSERT leaves the test early, so no files pile up
  // in /tmp.
  ~TempPath() {
    std::remove(path.c_str());
    // Also clears a sibling with the .tmp suffix, should a run have left one. Removing a file that
    // is not there does no harm.
    std::remove((path + ".tmp").c_str());
  }
};

// A script file's path, or none.
std::string RunVeltra(const std::string& card, const std::string& script, int* rc) {
  // The runs share one process, so what an earlier run recorded is cleared first.
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  // With the virtual clock and a fixed frame count, the length of a run does not hang on the speed
  // of the machine.
  o.virtualClock = true;
  // The same number appears in the expected shutdown line of the log and in the command line of
  // the program case; change them together.
  o.frames = 600;
  o.cardA = card;
  o.script = script;
  return TestRunVeltra(o, "", rc);
}

// Gives no answer, so the boot group has to walk the card stages, reach the autosave question and
// still be waiting there when the frames run out.
TEST(BootRun, AnEmptyCardIsExaminedAndTheAutosaveQuestionWaits) {
  TempPath card("veltra-empty-card");
  // Starts as a failure, so a run that does not set it cannot pass for a clean exit.
  int rc = -1;
  std::string log = RunVeltra(card.path, "", &rc);
  EXPECT_EQ(rc, 0);
  // Filled in by the log check and printed with the log when an expected line is not found.
  std::string missing;
  // The entries must appear in this order, with other lines allowed between them. Most name only
  // the stage entered. The group is stopped in stage 153, the wait for input, which shows that the
  // question was left open and not skipped.
  EXPECT_TRUE(TestLogInOrder(log,
                      {"stage 141 \"Boot WaitToStart\" -> 142 \"Boot Begin\"", "-> 143 \"Boot Probe\"",
                       "-> 144 \"Boot Mount\"", "-> 145 \"Boot Check\"", "-> 146 \"Boot GetFiles\"",
                       "-> 147 \"Boot GetFreeSpace\"", "-> 148 \"Boot GetFreeEntries\"", "-> 154 \"Boot Next\"",
                       "-> 157 \"Boot Autosave\"", "-> 153 \"Boot WaitForInput\"",
                       "stop group 12 \"Boot_Group\" in stage 153", "orderly shutdown after 600 frames"},
                      &missing))
      << missing << "\n" << log;
}

// In process, then as the program itself from its command line.
TEST(BootRun, ScriptedAnswersToTheAutosaveQuestionEndTheBootGroup) {
  // One row an answer. The two rows also differ in how the run is started, so both ways are
  // covered without running each answer twice.
  struct Case {
    // Written into the script as the argument of its popup command.
    const char* answer;
    // The transition that only this answer leads to: 0 goes to stage 158, 1 to stage 159.
    const char* next;
    // True starts the built executable; false runs inside the test process.
    bool program;
  } cases[] = {
      {"0", "153 \"Boot WaitForInput\" -> 158 \"Boot EnableAutosave\"", false},
      {"1", "153 \"Boot WaitForInput\" -> 159 \"Boot DisableAutosave\"", true},
  };
  for (const Case& c : cases) {
    // A new card path for each pass, so the second answer does not meet a card the first run may
    // have written.
    TempPath card("veltra-empty-card");
    // The name has no file yet; fopen below creates it and the destructor removes it at the end of
    // the pass.
    TempPath script("veltra-boot-script");
    std::FILE* f = std::fopen(script.path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "# answers the autosave question\n10 popup %s\n", c.answer);
    // Closed before the run, so the text has left the stdio buffer when the script is read.
    std::fclose(f);
    int rc = -1;
    std::string log;
    if (c.program) {
      const std::string exe = std::string(VELTRA_BINARY_DIR) + "/veltra";
      // The options repeat what RunVeltra sets: virtual clock, 600 frames, card and script.
      // Standard error is joined to standard output because popen reads only the latter.
      std::FILE* p = popen((exe + " --virtual --frames 600 --card-a " + card.path + " --script " + script.path +
                            " 2>&1")
                               .c_str(),
                           "r");
      ASSERT_NE(p, nullptr);
      // fgets takes up to 511 characters at a time; a longer line comes in pieces that the appends
      // join again.
      char buf[512];
      while (std::fgets(buf, sizeof buf, p)) log += buf;
      // pclose waits for the program and returns its wait status, not the bare exit code. It is 0
      // only after a normal exit with code 0; on Linux an exit code of 1 arrives as 256.
      rc = pclose(p);
    } else {
      log = RunVeltra(card.path, script.path, &rc);
    }
    // Serves both ways of running: 0 is success for the in-process code and for the wait status
    // alike.
    EXPECT_EQ(rc, 0);
    std::string missing;
    // Both answers must come together again at stage 160. Only then does the interface group move
    // from stage 2 to 3, and the boot group is stopped in its end stage instead of the wait for
    // input.
    EXPECT_TRUE(TestLogInOrder(log,
                        {"-> 157 \"Boot Autosave\"", c.next, "-> 160 \"Boot End\"",
                         "stage 2 \"Interface Boot\" -> 3 \"Interface BrandingMovie\"",
                         "stop group 12 \"Boot_Group\" in stage 160", "orderly shutdown after 600 frames"},
                        &missing))
        << c.answer << ": " << missing << "\n" << log;
  }
}

}  // namespace
