// Whole runs of the front-end stand-in's script words: words said close
// together queue and run in order, each where it fits; a word that cannot fit
// where the flow rests is dropped with a line and does not hold up the words
// after it; "exit" leaves the movie player and the modes and waits out a
// race, whose post-race menu it leaves by the menu's Continue, so each script
// ends by itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/engine_state.h"
#include "support/pad_route.h"
#include "support/veltra_run.h"

#include "Source/Common/absent/absent.h"
#include "game/flow/gsmain.h"

namespace {

struct RunT {
  int rc = -1;
  std::string log;
};

// A run with a generous frame limit: each script here ends well before it.
// The boot's popups are answered by the `popup` word unless the script
// answers them by pad.
RunT RunScript(const std::string& script, bool byPad = false, s64 frames = 60000) {
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  // The pad's route answers the boot's questions of a fresh card in slot A.
  if (byPad) {
    o.cardA = TestTempFolder("frontend_words") + "/card_a.img";
    std::remove(o.cardA.c_str());
  }
  RunT r;
  r.log = TestRunVeltra(o, (byPad ? "" : "20 popup 0\n40 popup 0\n") + script, &r.rc);
  return r;
}

void ExpectInOrder(const RunT& run, std::initializer_list<const char*> lines) {
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(run.log, lines, &missing)) << missing << "\n" << run.log;
  EXPECT_EQ(run.rc, 0) << run.log;
  EXPECT_EQ(run.log.find("orderly shutdown after 60000 frames"), std::string::npos) << "ran to the frame limit";
}

// A quit said on the retrace after the demo is not the stand-in's to give: it
// is dropped, and the exit waits until the demo is over (a controller plugged
// in ends it).
TEST(FrontEndWords, AQuitInTheDemoIsDroppedAndExitWaitsItOut) {
  const RunT run = RunScript("60 test demo 3\n61 fe quit\n62 test exit\n200 plug 1 pad\n");
  ExpectInOrder(run, {"frontend: demo race on race 3", "start group 2 \"Race_Group\"",
                      "frontend: quit cannot apply in the demo race; dropped", "stop group 2 \"Race_Group\"", "-> 5 \"Interface Frontend\"", "frontend: exit",
                      "veltra: orderly shutdown"});
}

// A mode and its race, every word said at once: the race waits on its
// weekend hub for a player's Start Race, and the words after it wait with it
// (a quit there is the hub's own to give, and is dropped).
TEST(FrontEndWords, ASeasonRaceSaidAtOnceWaitsOnItsWeekendHub) {
  const RunT run = RunScript("50 test laps 1\n50 test drive ai\n60 fe season\n60 fe race 3\n60 fe quit\n60 test exit\n",
                             false, 3000);
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(run.log,
                             {"frontend: season", "frontend: season race 3",
                              "start group 2 \"Race_Group\" at stage 17 \"RaceWeekend\"", "\"Interface RaceWeekend\"",
                              "frontend: quit cannot apply in a player's race", "frontend: exit waits",
                              "vui: trace menu weekend"},
                             &missing))
      << missing << "\n"
      << run.log;
  EXPECT_EQ(run.log.find("stage 17 \"RaceWeekend\" ->"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("frontend: leave the season"), std::string::npos) << run.log;
}

// Words that cannot apply on the idle front end are dropped with a line
// each, and the exit after them is not held up.
TEST(FrontEndWords, WordsThatCannotApplyOnTheFrontEndAreDropped) {
  const RunT run = RunScript("60 fe race 3\n60 fe quit\n60 test exit\n");
  ExpectInOrder(run, {"frontend: race 3 cannot apply on the front end; dropped",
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

// A one-lap quick race set up on the screens by pad and driven by the
// computer: a front-end word said during it is dropped (the race's screens
// take the pad), and the exit waits out the race, leaves its post-race menu by
// the menu's Continue and stops the program on the main menu.
TEST(FrontEndWords, AQuickRaceThenExitEndsByItself) {
  PadRouteT route = QuickRaceNightRoute("test laps 1\ntest drive ai");
  route.Wait(60).Line("test demo").Line("test exit");
  const RunT run = RunScript(route.Text(), true);
  ExpectInOrder(run, {"start group 2 \"Race_Group\"", "laps 1", "frontend: demo cannot apply in a player's race",
                      "-> 40 \"PostRace\"", "frontend: quit the race by the post-race menu's Continue",
                      "results: race 3 (race type 3), 1 laps", "-> 5 \"Interface Frontend\"", "frontend: exit",
                      "veltra: orderly shutdown"});
  // Each wait is told once.
  EXPECT_EQ(run.log.find("frontend: exit waits"), run.log.rfind("frontend: exit waits")) << run.log;
}

}  // namespace
