// Speed-zone scenarios played from a script with the computer driving the
// player's car: each ends with a medal or a failure text, and a run repeats
// byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/soundstage.h"
#include "support/veltra_run.h"

namespace {
// A time trial (penalties, a lap) and a passing challenge placed at random:
// each is over well inside 5,000 retraces of its word.
constexpr char kShortScript[] = R"(20 popup 0
40 popup 0
60 fe speedzone
61 test drive ai
62 fe race 2
5000 fe quit
5001 fe race 5
10000 fe quit
10001 test exit
)";

std::string EveryScenario() {
  std::string s = "20 popup 0\n40 popup 0\n60 fe speedzone\n61 test drive ai\n";
  for (int id = 0; id < 6; ++id) {
    const int at = 62 + id * 9000;
    s += std::to_string(at) + " fe race " + std::to_string(id) + "\n";
    s += std::to_string(at + 8900) + " fe quit\n";
  }
  return s + "60000 test exit\n";
}

std::string Play(const std::string& script, int frames) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  AbsentResetAll();
  int rc = -1;
  std::string log = TestRunVeltra(o, script, &rc);
  EXPECT_EQ(rc, 0) << log;
  return log;
}

// The lines of the scenarios' ends: completed with a medal, or failed with
// the text shown.
std::string Ends(const std::string& log) {
  std::string out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("speedzone: scenario", 0) == 0 &&
        (line.find(" completed: ") != std::string::npos || line.find(" failed: ") != std::string::npos))
      out += line + "\n";
  return out;
}

TEST(SpeedZoneRun, ATimeTrialAndARandomlyPlacedChallengeEndAndRepeat) {
  const std::string a = Play(kShortScript, 11000), b = Play(kShortScript, 11000);
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(a,
                             {"speedzone: scenario 2 started (framework 102)", "speedzone: scenario 2 active",
                              "speedzone: scenario 2 completed: medal", "frontend: quit",
                              "speedzone: scenario 5 started (framework 105)", "speedzone: scenario 5 ",
                              "frontend: leave the speed zone"},
                             &missing))
      << missing << "\n" << a;
  EXPECT_EQ(Ends(a).size() > 0, true);
  EXPECT_EQ(a, b);
}

// The time trial's sound (its ticking loop and the medal's effect over the
// race) written to a WAV file: the same bytes on every run and in every
// build (the hash is a release build's).
TEST(SpeedZoneRun, ATimeTrialsSoundIsTheSameInEveryRunAndBuild) {
  constexpr char kTrial[] =
      "1 plug 0 pad\n20 popup 0\n40 popup 0\n60 fe speedzone\n61 test drive ai\n62 fe race 2\n8900 fe quit\n"
      "8950 test exit\n";
  const std::string dir = TestTempFolder("speedzonerun");
  u64 hash[2] = {};
  for (int run = 0; run < 2; ++run) {
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = 3300;
    o.audio.wavFile = dir + "/trial" + std::to_string(run) + ".wav";
    AbsentResetAll();
    int rc = -1;
    const std::string log = TestRunVeltra(o, kTrial, &rc);
    ASSERT_EQ(rc, 0) << log;
    ASSERT_NE(log.find("speedzone: scenario 2 completed: medal 1"), std::string::npos) << log;
    hash[run] = soundstage::HashFile(o.audio.wavFile);
  }
  EXPECT_EQ(hash[0], hash[1]);
  EXPECT_EQ(hash[0], 0x5aa4963689fadf23ull) << std::hex << hash[0];
}

TEST(SpeedZoneRun, EverySampleScenarioEndsWithAMedalOrAFailure) {
  VELTRA_LONG_TEST();
  const std::string script = EveryScenario();
  const std::string a = Play(script, 62000), b = Play(script, 62000);
  const std::string ends = Ends(a);
  for (int id = 0; id < 6; ++id)
    EXPECT_NE(ends.find("speedzone: scenario " + std::to_string(id) + " "), std::string::npos) << id << "\n" << ends;
  // The blocking challenge's cars come up behind the player and are judged:
  // its only points are the blocks' awards less the passes' penalties.
  const size_t at = ends.find("speedzone: scenario 3 completed: ");
  int medal = -1, points = 0;
  ASSERT_NE(at, std::string::npos) << ends;
  ASSERT_EQ(std::sscanf(ends.c_str() + at, "speedzone: scenario 3 completed: medal %d, points %d", &medal, &points), 2);
  EXPECT_GT(points, 0) << ends;
  EXPECT_EQ(a, b);
}
}  // namespace
