// The in-game menus in a race set up from the menus (tours/setup): the
// weekend hub's "Car Setup" opens the car set-up over the hub, A turns the
// wedge and B comes back to the hub, which starts the race; Start opens the
// pause menu through MasterFlow, "Pit Options" shows the pit popup, a tyre
// choice is stepped, A keeps the options and goes back to the pause menu, "Settings" opens the settings screens over the race and B on
// their hub comes back to the pause menu, B resumes the race.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"

namespace {

constexpr s64 kFrames = 2540;  // the track's intro holds the green 540 frames

// After the set-up tour's race start: the weekend hub (Practice, Qualify,
// Happy Hour, Start Race, Car Setup, Quit; the first down comes before it
// shows): Car Setup, A on its wedge, B back to the hub, Start Race; then the
// pause menu, its second row, a tyre step, A; the third
// row (settings), the display screen and B twice; B.
constexpr char kPause[] = R"(1300 pad 0 down down
1302 pad 0 down up
1310 pad 0 down down
1312 pad 0 down up
1320 pad 0 down down
1322 pad 0 down up
1330 pad 0 down down
1332 pad 0 down up
1340 pad 0 down down
1342 pad 0 down up
1350 pad 0 a down
1352 pad 0 a up
1380 pad 0 a down
1382 pad 0 a up
1400 pad 0 b down
1402 pad 0 b up
1430 pad 0 down down
1432 pad 0 down up
1440 pad 0 down down
1442 pad 0 down up
1450 pad 0 down down
1452 pad 0 down up
1460 pad 0 a down
1462 pad 0 a up
2300 pad 0 start down
2302 pad 0 start up
2340 pad 0 down down
2342 pad 0 down up
2350 pad 0 a down
2352 pad 0 a up
2370 pad 0 right down
2372 pad 0 right up
2390 pad 0 a down
2392 pad 0 a up
2400 pad 0 down down
2402 pad 0 down up
2406 pad 0 down down
2408 pad 0 down up
2412 pad 0 a down
2414 pad 0 a up
2440 pad 0 a down
2442 pad 0 a up
2450 pad 0 b down
2452 pad 0 b up
2460 pad 0 b down
2462 pad 0 b up
2480 pad 0 b down
2482 pad 0 b up
)";

std::string RunInChild() {
  const std::string file = TestTempFolder("pausetour") + "/log.txt";
  std::remove(file.c_str());
  TestInChild([&] {
    AbsentResetAll();
    const std::string card = TestTempFolder("pausetour") + "/card_a.img";
    std::remove(card.c_str());
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = kFrames;
    o.cardA = card;
    std::ifstream s(std::string(VELTRA_SOURCE_DIR) + "/tours/setup");
    const std::string script((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    int rc = -1;
    const std::string log = TestRunVeltra(o, script + kPause, &rc);
    std::ofstream out(file);
    out << rc << "\n" << log;
    return true;
  });
  std::ifstream i(file);
  return std::string((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
}

TEST(PauseTour, StartPausesThePitOptionsKeepTheDefaultsTheSettingsComeBackAndBResumes) {
  const std::string log = RunInChild();
  ASSERT_EQ(log.substr(0, 2), "0\n") << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: trace menu weekend", "vui: trace menu carsetup", "vui: trace car setup Wedge  1.2",
                              "vui: trace wedge 1.7", "vui: trace car setup Wedge  1.7", "vui: trace car setup closed",
                              "vui: trace menu weekend", "vui: trace menu closed",
                              "27 \"RacePreGreen\" -> 28 \"Race\"", "vui: trace menu pause", "28 \"Race\" -> 46 \"Pause\"",
                              "-> 12 \"Interface Pause\"", "vui: trace menu pitoptions", "vui: trace menu pause",
                              "vui: trace menu settings", "vui: trace settings screen settings",
                              "vui: trace settings screen display", "vui: trace settings screen settings",
                              "vui: trace settings closed", "vui: trace menu pause", "vui: trace menu closed", "46 \"Pause\" -> 48 \"Resume\"", "48 \"Resume\" -> 28 \"Race\""},
                             &missing))
      << missing << "\n"
      << log;
}

}  // namespace
