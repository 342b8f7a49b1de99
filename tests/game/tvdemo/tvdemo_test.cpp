// The television director over whole demo races: a 10-lap demo race on
// each sample track, run twice, cuts the same cameras at the same times on
// the same cars; both alternating sets go on air, the finish camera closes
// the race, and every shot leaves its camera at finite values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"
#include "support/long_tests.h"

namespace {
std::string DemoScript(int race) {
  return "1 plug 0 pad\n20 popup 0\n40 popup 0\n60 test demo " + std::to_string(race) + "\n61 test exit\n";
}

std::vector<std::string> Cuts(int race) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 200000;
  o.seed = 0;
  AbsentResetAll();
  int rc = -1;
  const std::string log = TestRunVeltra(o, DemoScript(race), &rc);
  EXPECT_EQ(rc, 0);
  std::vector<std::string> cuts;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("camera: cut ", 0) == 0) cuts.push_back(line);
  return cuts;
}

void CheckTrack(int race) {
  SCOPED_TRACE(race);
  const std::vector<std::string> a = Cuts(race);
  const std::vector<std::string> b = Cuts(race);
  ASSERT_GT(a.size(), 10u);
  EXPECT_EQ(a, b);
  bool set0 = false, set1 = false;
  for (const std::string& l : a) {
    set0 = set0 || l.find("set 0)") != std::string::npos;
    set1 = set1 || l.find("set 1)") != std::string::npos;
    EXPECT_EQ(l.find("nan"), std::string::npos) << l;
    EXPECT_EQ(l.find("inf"), std::string::npos) << l;
  }
  EXPECT_TRUE(set0);
  EXPECT_TRUE(set1);
  EXPECT_NE(a.back().find(" to 99 (type 4, set 4)"), std::string::npos) << a.back();
}
}  // namespace

TEST(TvDemo, ShortOvalCutsRepeat) { CheckTrack(3); }
TEST(TvDemo, SuperspeedwayCutsRepeat) {
  VELTRA_LONG_TEST();
  CheckTrack(1);
}
TEST(TvDemo, RoadCourseCutsRepeat) {
  VELTRA_LONG_TEST();
  CheckTrack(2);
}
