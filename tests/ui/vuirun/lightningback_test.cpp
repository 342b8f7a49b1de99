// Backing out of a lightning briefing by pad: the browser and then the main
// menu still take keys, and the lightning mode ends on the way out. A
// challenge started and then given up must leave no loading screen readied:
// that held back every key of the main menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Source/Common/absent/absent.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"

namespace {

// From boot: Lightning (main menu row 3), then A for the briefing when
// `briefing`, B back to the browser and B to the main menu, then down to
// Speed Zone and A.
std::string Route(bool briefing) {
  std::string s =
      "1 plug 0 pad\n"
      "260 pad 0 a down\n262 pad 0 a up\n"
      "500 pad 0 start down\n502 pad 0 start up\n"
      "520 pad 0 down down\n522 pad 0 down up\n"
      "532 pad 0 down down\n534 pad 0 down up\n"
      "544 pad 0 down down\n546 pad 0 down up\n"
      "556 pad 0 a down\n558 pad 0 a up\n";
  if (briefing) s += "568 pad 0 a down\n570 pad 0 a up\n";
  s += "580 pad 0 b down\n582 pad 0 b up\n";
  if (briefing) s += "592 pad 0 b down\n594 pad 0 b up\n";
  s += "604 pad 0 down down\n606 pad 0 down up\n"
       "616 pad 0 a down\n618 pad 0 a up\n";
  return s;
}

std::string RunRoute(const char* tag, bool briefing) {
  const std::string file = TestTempFolder("lightningback") + "/" + tag + ".txt";
  std::remove(file.c_str());
  TestInChild([&] {
    AbsentResetAll();
    const std::string card = TestTempFolder("lightningback") + "/" + tag + ".img";
    std::remove(card.c_str());
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = 680;
    o.cardA = card;
    int rc = -1;
    const std::string log = TestRunVeltra(o, Route(briefing), &rc);
    std::ofstream out(file);
    out << rc << "\n" << log;
    return true;
  });
  std::ifstream i(file);
  return std::string((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
}

TEST(LightningBack, LeavingTheBrowserWithOrWithoutABriefingLeavesAWorkingMainMenu) {
  const struct {
    const char* tag;
    bool briefing;
  } kCases[] = {{"browser", false}, {"briefing", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tag);
    const std::string log = RunRoute(c.tag, c.briefing);
    ASSERT_EQ(log.substr(0, 2), "0\n") << log;
    std::string missing;
    if (c.briefing) {
      EXPECT_TRUE(TestLogInOrder(log,
                                 {"vui: trace choose main Lightning", "vui: trace screen lightning",
                                  "vui: trace screen briefing", "vui: trace screen lightning"},
                                 &missing))
          << missing << "\n"
          << log;
    }
    EXPECT_TRUE(TestLogInOrder(log,
                               {"vui: trace choose main Lightning", "vui: trace screen lightning",
                                "vui: trace screen main", "flow: stop group 7 \"Lightning_Group\"",
                                "vui: trace choose main Speed Zone", "vui: trace screen szones"},
                               &missing))
        << missing << "\n"
        << log;
  }
}

}  // namespace
