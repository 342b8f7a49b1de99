// Whole runs of the front-end stand-in's script words: words said close
// together queue and run in order, each where it fits; a word that cannot fit
// where the flow rests is dropped with a line and does not hold up the words
// after it; "exit" leaves the menus, the movie player and the modes and waits
// out a race, so each script ends by itself.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_state.h"
#include "support/veltra_run.h"

#include "Source/Common/absent/absent.h"
#include "game/flow/gsmain.h"

namespace {

struct RunT {
  int rc = -1;
  std::string log;
};

// A run with a generous frame limit: each script here ends well before it.
RunT RunScript(const std::string& script, s64 frames = 60000) {
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  RunT r;
  r.log = TestRunVeltra(o, "20 popup 0\n40 popup 0\n" + script, &r.rc);
  return r;
}

void ExpectInOrder(const RunT& run, std::initializer_list<const char*> lines) {
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(run.log, lines, &missing)) << missing << "\n" << run.log;
  EXPECT_EQ(run.rc, 0) << run.log;
  EXPECT_EQ(run.log.find("orderly shutdown after 60000 frames"), std::string::npos) << "ran to the frame limit";
}

// A quit said on the retrace after the demo: the demo starts, then is quit.
TEST(FrontEndWords, AQuitRightAfterTheDemoQuitsIt) {
  const RunT run = RunScript("60 test demo 3\n61 fe quit\n62 test exit\n");
  ExpectInOrder(run, {"frontend: demo race on race 3", "start group 2 \"Race_Group\"", "frontend: quit",
                      "-> 47 \"Quit\"", "-> 5 \"Interface Frontend\"", "frontend: exit",
                      "veltra: orderly shutdown"});
}

// A mode, its race, the race quit, the mode left and the program stopped,
// every word said at once.
TEST(FrontEndWords, ASeasonRaceSaidAtOnceRunsInOrder) {
  const RunT run = RunScript("60 fe season\n60 fe race 3\n60 fe quit\n60 fe quit\n60 test exit\n");
  ExpectInOrder(run, {"frontend: season", "frontend: season race 3", "start group 2 \"Race_Group\"",
                      "frontend: quit", "stop group 2 \"Race_Group\"", "frontend: leave the season",
                      "frontend: exit", "veltra: orderly shutdown"});
}

// Words that cannot apply on the idle front end are dropped with a line
// each, and the exit after them is not held up.
TEST(FrontEndWords, WordsThatCannotApplyOnTheFrontEndAreDropped) {
  const RunT run = RunScript("60 fe race 3\n60 fe pause\n60 fe resume\n60 fe restart\n60 fe quit\n60 test exit\n");
  ExpectInOrder(run, {"frontend: race 3 cannot apply on the front end; dropped",
                      "frontend: pause cannot apply on the front end; dropped",
                      "frontend: resume cannot apply on the front end; dropped",
                      "frontend: restart cannot apply on the front end; dropped",
                      "frontend: quit cannot apply on the front end; dropped", "frontend: exit",
                      "veltra: orderly shutdown"});
  EXPECT_EQ(run.log.find("Race_Group"), std::string::npos);
}

// In the movie player a front-end word cannot apply; the exit leaves the
// player, then stops the program.
TEST(FrontEndWords, ExitLeavesTheMoviePlayer) {
  const RunT run = RunScript("60 fe movies\n61 test demo\n62 test exit\n");
  ExpectInOrder(run, {"frontend: movie player", "frontend: demo cannot apply in the movie player; dropped",
                      "frontend: leave the movie player", "frontend: exit", "veltra: orderly shutdown"});
  EXPECT_EQ(run.log.find("Race_Group"), std::string::npos);
}

// A one-lap quick race driven by the computer: a front-end word said during
// it is dropped (the race ends on a menu that waits for a player), the pause
// and resume come in order, the settings take effect in order, and the exit
// waits out the race, leaves its post-race menu and stops the program.
TEST(FrontEndWords, AQuickRaceThenExitEndsByItself) {
  const RunT run =
      RunScript("1 plug 0 pad\n50 test laps 1\n50 test drive ai\n60 fe quickrace 3 1\n61 test demo\n62 fe pause\n63 fe resume\n"
          "64 test exit\n");
  ExpectInOrder(run, {"frontend: quick race 3 with 1 player(s)", "laps 1",
                      "frontend: demo cannot apply in a player's race", "frontend: pause", "-> 46 \"Pause\"",
                      "frontend: resume", "-> 40 \"PostRace\"", "-> 24 \"PostRaceMenu\"", "frontend: quit",
                      "results: race 3 (race type 3), 1 laps", "-> 5 \"Interface Frontend\"", "frontend: exit",
                      "veltra: orderly shutdown"});
  // Each wait is told once.
  EXPECT_EQ(run.log.find("frontend: exit waits"), run.log.rfind("frontend: exit waits")) << run.log;
}

}  // namespace
