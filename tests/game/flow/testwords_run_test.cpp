// The test device's words for whole runs: their values are checked as the
// script is read; in a run they keep their order, a word that cannot fit
// where the flow rests is dropped with a line and does not hold up the words
// after it, and "exit" waits a race out, leaves its closing menu by the
// menu's Continue and a mode's screen by the screen's own quit, so each
// script ends by itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/engine_state.h"
#include "support/mode_routes.h"
#include "support/pad_route.h"
#include "support/veltra_run.h"

#include "Source/Common/absent/absent.h"
#include "game/flow/gsmain.h"
#include "game/flow/testwords.h"
#include "game/flow/testwords_run.h"
#include "game/race/autodrive.h"

namespace {

// Each word takes its values only; a refused line names its word's usage.
TEST(TestRunWords, EachWordTakesItsValuesOnly) {
  TestRunWordsAdd();
  struct Case {
    const char* words;
    const char* refusal;  // null: taken
  } cases[] = {
      {"demo", nullptr},
      {"demo 0", nullptr},
      {"demo 65534", nullptr},
      {"demo 65535", "test demo takes at most a race id (0-65534)"},
      {"demo -1", "test demo takes at most a race id"},
      {"demo 3 4", "test demo takes at most a race id"},
      {"laps 0", nullptr},
      {"laps 9999", nullptr},
      {"laps 10000", "test laps needs a number of laps (0-9999)"},
      {"laps", "test laps needs a number of laps"},
      {"laps 1x", "test laps needs a number of laps"},
      {"exit", nullptr},
      {"exit now", "test exit takes no value"},
      {"drive ai", nullptr},
      {"drive ai 1", nullptr},
      {"drive ai 4", nullptr},
      {"drive ai 0", "test drive takes ai and at most a local player (1-4)"},
      {"drive ai 5", "test drive takes ai"},
      {"drive ai x", "test drive takes ai"},
      {"drive", "test drive takes ai"},
      {"drive human", "test drive takes ai"},
      {"drive ai 1 2", "test drive takes ai"},
      // The field's cars and the pace car (43); only the cameras a player may pick.
      {"watch 0", nullptr},
      {"watch 43", nullptr},
      {"watch 43 0", nullptr},
      {"watch 43 3", nullptr},
      {"watch 43 7", nullptr},
      {"watch 43 9", nullptr},
      {"watch 43 24", nullptr},
      {"watch off", nullptr},
      {"watch 44", "test watch takes a car (0-43) and at most a user camera type (0-3, 7-9, 24), or off"},
      {"watch -1", "test watch takes a car (0-43)"},
      {"watch 43 4", "test watch takes a car (0-43)"},
      {"watch 43 6", "test watch takes a car (0-43)"},
      {"watch 43 10", "test watch takes a car (0-43)"},
      {"watch 43 16", "test watch takes a car (0-43)"},
      {"watch 43 25", "test watch takes a car (0-43)"},
      {"watch 43 x", "test watch takes a car (0-43)"},
      {"watch", "test watch takes a car (0-43)"},
      {"watch off 1", "test watch takes a car (0-43)"},
      {"watch 1 2 3", "test watch takes a car (0-43)"},
      // The stand-in's former words are no test words.
      {"quit", "test does not know \"quit\""},
      {"season", "test does not know \"season\""},
      {"length 25", "test does not know \"length\""},
      {"", "test needs a word"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(TestWordsSay(c.words, &error), c.refusal == nullptr) << c.words;
    if (c.refusal) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.words << ": " << error;
    }
  }
  TestWordsReset();
}

// The hand-over's choice of players: one at a time adds up, -1 is all of
// them, and clearing forgets them.
TEST(RaceAutoDrive, PlayersAddUpUntilCleared) {
  RaceAutoDriveClear();
  EXPECT_EQ(RaceAutoDriveMask(), 0u);
  RaceAutoDriveSet(1);
  RaceAutoDriveSet(2);
  EXPECT_EQ(RaceAutoDriveMask(), 0x6u);
  RaceAutoDriveSet(4);  // no fifth player
  EXPECT_EQ(RaceAutoDriveMask(), 0x6u);
  RaceAutoDriveSet(-1);
  EXPECT_EQ(RaceAutoDriveMask(), 0xFu);
  RaceAutoDriveClear();
  EXPECT_EQ(RaceAutoDriveMask(), 0u);
}

struct RunT {
  int rc = -1;
  std::string log;
};

constexpr s64 kFrames = 60000;

// A run with a generous frame limit: each script here ends well before it.
// The boot's popups are answered by the `popup` word unless the script
// answers them by pad.
RunT RunScript(const std::string& script, bool byPad = false) {
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = kFrames;
  // The pad's route answers the boot's questions of a fresh card in slot A.
  if (byPad) {
    o.cardA = TestTempFolder("testwords_run") + "/card_a.img";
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
  EXPECT_EQ(run.log.find("orderly shutdown after " + std::to_string(kFrames) + " frames"), std::string::npos)
      << "ran to the frame limit";
}

// The exit waits the demo out (a controller plugged in ends it), said once.
TEST(TestRunWords, ExitWaitsTheDemoOut) {
  const RunT run = RunScript("60 test demo 3\n62 test exit\n200 plug 1 pad\n");
  ExpectInOrder(run, {"frontend: demo race on race 3", "start group 2 \"Race_Group\"", "test: exit waits",
                      "stop group 2 \"Race_Group\"", "-> 5 \"Interface Frontend\"", "frontend: exit",
                      "veltra: orderly shutdown"});
  EXPECT_EQ(run.log.find("test: exit waits"), run.log.rfind("test: exit waits"));
}

// On a mode's screen, reached by pad, the exit leaves the mode by the
// screen's own quit (the lightning challenges' by the main menu's), then
// stops the program.
TEST(TestRunWords, ExitLeavesAModesScreenByItsOwnQuit) {
  struct Case {
    const char* mode;
    PadRouteT route;
    const char* left;  // the mode group's stop
  };
  PadRouteT season = SeasonBootRoute();
  SeasonNewRoute(season, 0, 0);
  Case cases[] = {
      {"season", season, "stop group 4 \"Season Group\""},
      {"career", CareerRoute(), "stop group 5 \"Career Group\""},
      {"lightning challenges", ModeMenuRoute(3), "stop group 7 \"Lightning_Group\""},
      {"speed zone", ModeMenuRoute(4), "stop group 9 \"SpeedZone_Group\""},
  };
  for (Case& c : cases) {
    c.route.Wait(60).Line("test exit");
    const RunT run = RunScript(c.route.Text(), true);
    const std::string leave = std::string("frontend: leave the ") + c.mode;
    ExpectInOrder(run, {leave.c_str(), c.left, "frontend: exit", "veltra: orderly shutdown"});
  }
}

// A one-lap quick race set up on the screens by pad and driven by the
// computer: a demo said during it is dropped (the race's screens take the
// pad), and the exit waits out the race, leaves its post-race menu by the
// menu's Continue and stops the program on the main menu.
TEST(TestRunWords, AQuickRaceThenExitEndsByItself) {
  PadRouteT route = QuickRaceNightRoute("test laps 1\ntest drive ai");
  route.Wait(60).Line("test demo").Line("test exit");
  const RunT run = RunScript(route.Text(), true);
  ExpectInOrder(run, {"start group 2 \"Race_Group\"", "laps 1", "test: demo cannot apply in a player's race",
                      "-> 40 \"PostRace\"", "frontend: quit the race by the post-race menu's Continue",
                      "results: race 3 (race type 3), 1 laps", "-> 5 \"Interface Frontend\"", "frontend: exit",
                      "veltra: orderly shutdown"});
  // Each wait is told once.
  EXPECT_NE(run.log.find("test: exit waits"), std::string::npos);
  EXPECT_EQ(run.log.find("test: exit waits"), run.log.rfind("test: exit waits")) << run.log;
}

}  // namespace
