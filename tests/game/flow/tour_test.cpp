// Whole runs by pad: a quick race from the main menu to the race stage with
// a pause, a resume and a quit from the pause menu, then the demo race and
// back to the front end; every logged stage change of the interface and race
// groups is one their transition tables list; two runs log the same.
#include <gtest/gtest.h>

#include "support/engine_state.h"
#include "support/pad_route.h"
#include "support/veltra_run.h"


#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Source/Common/absent/absent.h"
#include "game/flow/fggroups.h"
#include "game/flow/gsmain.h"

namespace {

// The quick race's route to the short oval's night race; after the track's
// intro (540 frames), at 2440 Start
// pauses, B resumes, Start pauses again and the pause menu's last row, Quit
// Race, leaves; back on the front end the demo runs until a press ends it.
std::string TourScript() {
  PadRouteT r = QuickRaceNightRoute();
  r.At(2440).Press("start", 40).Press("b", 40).Press("start", 40).PressN("down", 4, 10).Wait(10).Press("a");
  r.At(3140).Line("test demo").At(3440).Press("a");
  return r.Text();
}

std::string RunVeltra(const std::string& script, int* rc) {
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 3840;
  return TestRunVeltra(o, script, rc);
}

// The log of a run in a child process, or "" when the child failed.
std::string RunInChild(const std::string& script, const char* name) {
  const std::string path = std::string(::testing::TempDir()) + "/" + name;
  std::remove(path.c_str());
  if (!TestInChild([&] {
        int rc = -1;
        std::ofstream(path, std::ios::binary) << RunVeltra(script, &rc);
        return rc == 0;
      }))
    return "";
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Tour, QuickRaceAndDemoReachTheirStagesAndComeBackToTheFrontEnd) {
  // Each run in a child process of its own: what the menus of one leave
  // behind (the demo's race pick among it) would change the other.
  const std::string log = RunInChild(TourScript(), "tour_first.log");
  ASSERT_FALSE(log.empty());
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                      {"-> 5 \"Interface Frontend\"", "start group 3 \"Quick_Race_Group\"",
                       "start group 2 \"Race_Group\" at stage 17", "game: set-up mode 0 (quick race) race 3 series 0",
                       "-> 10 \"Interface RaceWeekend\"", "17 \"RaceWeekend\" -> 19 \"TransitionToRace\"",
                       "-> 27 \"RacePreGreen\"", "27 \"RacePreGreen\" -> 28 \"Race\"", "28 \"Race\" -> 46 \"Pause\"",
                       "48 \"Resume\" -> 28 \"Race\"", "28 \"Race\" -> 46 \"Pause\"", "46 \"Pause\" -> 47 \"Quit\"",
                       "stop group 2 \"Race_Group\"", "-> 15 \"Interface LoadingFrontend\"",
                       "stop group 3 \"Quick_Race_Group\"", "15 \"Interface LoadingFrontend\" -> 5 \"Interface Frontend\"",
                       "frontend: demo race", "start group 2 \"Race_Group\" at stage 26 \"RaceIntro\"",
                       "game: set-up mode 3 (demo)", "26 \"RaceIntro\" -> 27 \"RacePreGreen\"",
                       "-> 16 \"Interface LoadingDemoToFE\"", "16 \"Interface LoadingDemoToFE\" -> 5",
                       "orderly shutdown after 3840 frames"},
                      &missing))
      << missing << "\n"
      << log;
  // The main group's full init runs once.
  EXPECT_EQ(log.find("-> 1 \"Full Init Stage\""), log.rfind("-> 1 \"Full Init Stage\""));

  // Every change of the interface and race groups is in their tables.
  FGInterfaceC ui;
  FGRaceC race;
  std::istringstream in(log);
  std::string line;
  int unlisted = 0;
  while (std::getline(in, line)) {
    int group = 0, from = 0, to = 0;
    if (line.find("which the game makes") != std::string::npos) continue;  // the start-up check
    if (std::sscanf(line.c_str(), "flow: group %d stage change %d -> %d", &group, &from, &to) == 3) {
      ++unlisted;
      ADD_FAILURE() << line;
      continue;
    }
    char name[64];
    if (std::sscanf(line.c_str(), "flow: group %d \"%63[^\"]\" stage %d", &group, name, &from) != 3) continue;
    const size_t arrow = line.find("-> ");
    if (arrow == std::string::npos || (group != 1 && group != 2)) continue;
    to = std::atoi(line.c_str() + arrow + 3);
    EXPECT_TRUE(GSTransitionListed(group == 1 ? ui.GSGetTransitionList() : race.GSGetTransitionList(), from, to))
        << line;
  }
  EXPECT_EQ(unlisted, 0);

  EXPECT_EQ(RunInChild(TourScript(), "tour_second.log"), log);
}

TEST(Tour, BadTestWordsStopTheRunWithTheirLine) {
  struct Case {
    const char* script;
  } cases[] = {// No `fe` device is left: a script still saying one stops.
               {"10 fe season\n"},        {"10 fe exit\n"},
               // The test device takes its own words only, each with its values.
               {"10 test quickrace 3\n"}, {"10 test\n"},              {"10 test laps\n"},
               {"10 test laps 10000\n"}, {"10 test demo 65535\n"},   {"10 test demo 1 2\n"},
               {"10 test exit now\n"},   {"10 test drive\n"},        {"10 test watch 44\n"},
               {"10 test season\n"},
               // The season's test words.
               {"10 test seed\n"},       {"10 test seed -1\n"},       {"10 test seed 2147483648\n"},
               {"10 test seed 7x\n"},    {"10 test report now\n"},    {"10 test points 1\n"},
               {"10 test cards\n"},      {"10 test cards buy 57 0\n"}};
  for (const Case& c : cases) {
    int rc = -1;
    RunVeltra(c.script, &rc);
    EXPECT_EQ(rc, 2) << c.script;
  }
}

TEST(Tour, FrontEndFrameAverageStaysWithinItsBounds) {
  struct Case {
    u32 dt;
    f32 lo, hi;  // the average after many frames of dt
  } cases[] = {{1, 16.67f, 16.67f}, {16, 16.67f, 16.68f}, {33, 32.9f, 33.1f}, {500, 66.9f, 67.0f}};
  u32 now = 1000;
  for (const Case& c : cases) {
    f32 avg = 0;
    for (int i = 0; i < 200; ++i) avg = FGInterfaceFrontEndFrameAverage(now += c.dt);
    EXPECT_GE(avg, c.lo) << c.dt;
    EXPECT_LE(avg, c.hi) << c.dt;
  }
  // One 500 ms hitch counts as 67 ms.
  for (int i = 0; i < 200; ++i) FGInterfaceFrontEndFrameAverage(now += 16);
  const f32 before = FGInterfaceFrontEndFrameAverage(now += 16);
  const f32 after = FGInterfaceFrontEndFrameAverage(now += 500);
  EXPECT_NEAR(after, before + (67.0f - before) * 0.125f, 0.01f);
}

// Start in the demo (whose interface has no pause) pauses nothing: like any
// press it ends the demo from the race and the front end comes back.
TEST(Tour, StartInTheDemoEndsItWithoutAPause) {
  int rc = -1;
  const std::string log = RunVeltra("1 plug 0 pad\n20 popup 0\n40 popup 0\n60 test demo\n300 pad 0 start down\n"
                                    "302 pad 0 start up\n",
                                    &rc);
  EXPECT_EQ(rc, 0);
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"frontend: demo race", "-> 47 \"Quit\"",
                              "14 \"Interface Demo\" -> 16 \"Interface LoadingDemoToFE\"",
                              "16 \"Interface LoadingDemoToFE\" -> 5 \"Interface Frontend\""},
                             &missing))
      << missing << "\n"
      << log;
  EXPECT_EQ(log.find("-> 46 \"Pause\""), std::string::npos);
  EXPECT_EQ(log.find("-> 12 \"Interface Pause\""), std::string::npos);
}

// The front end takes the card's messages only while no boot or autosave
// check holds the card, or while one of them formats it.
TEST(Tour, FrontEndTakesCardMessagesOnlyWhenTheChecksLetIt) {
  struct Case {
    int boot, autosave;
    bool takes;
  } cases[] = {
      {-1, -1, true},
      {FS_BOOT_FORMAT, -1, true},
      {-1, FS_AUTOSAVE_FORMAT, true},
      {FS_BOOT_FORMAT, FS_AUTOSAVE_FORMAT, true},
      {FS_BOOT_WAITTOSTART, -1, false},
      {FS_BOOT_FORMATSTART, -1, false},
      {FS_BOOT_WAITFORINPUT, -1, false},
      {FS_BOOT_END, -1, false},
      {-1, FS_AUTOSAVE_SAVE, false},
      {-1, FS_AUTOSAVE_FORMATCONFIRMED, false},
      {FS_BOOT_FORMAT, FS_AUTOSAVE_SAVE, false},
      {FS_BOOT_PROBE, FS_AUTOSAVE_FORMAT, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FGInterfaceTakesCardMessages(c.boot, c.autosave), c.takes) << c.boot << " " << c.autosave;
}

}  // namespace
