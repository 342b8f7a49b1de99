// The in-game menus in a race set up from the menus (tours/setup): the
// weekend hub starts the race, Start opens the pause menu through MasterFlow, "Pit Options" shows the pit
// popup, a tyre choice is stepped, A keeps the options and goes back to the
// pause menu, "Settings" opens the settings screens over the race and B on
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

constexpr s64 kFrames = 1880;

// After the set-up tour's race start: the weekend hub's Start Race (the
// fifth row), then the pause menu, its second row, a tyre step, A; the third
// row (settings), the display screen and B twice; B.
constexpr char kPause[] = R"(1300 pad 0 down down
1302 pad 0 down up
1310 pad 0 down down
1312 pad 0 down up
1320 pad 0 down down
1322 pad 0 down up
1330 pad 0 down down
1332 pad 0 down up
1340 pad 0 a down
1342 pad 0 a up
1640 pad 0 start down
1642 pad 0 start up
1680 pad 0 down down
1682 pad 0 down up
1690 pad 0 a down
1692 pad 0 a up
1710 pad 0 right down
1712 pad 0 right up
1730 pad 0 a down
1732 pad 0 a up
1740 pad 0 down down
1742 pad 0 down up
1746 pad 0 down down
1748 pad 0 down up
1752 pad 0 a down
1754 pad 0 a up
1780 pad 0 a down
1782 pad 0 a up
1790 pad 0 b down
1792 pad 0 b up
1800 pad 0 b down
1802 pad 0 b up
1820 pad 0 b down
1822 pad 0 b up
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
                             {"vui: trace menu weekend", "vui: trace menu closed",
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
