// Speed-zone scenarios played by pad with the computer driving the player's
// car: each ends with a medal or a failure text, and a run repeats byte for
// byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <sstream>
#include <string>

#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "build_paths.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/mode_routes.h"
#include "support/soundstage.h"
#include "support/veltra_run.h"

namespace {
// Speed-zone scenarios reached by pad: the main menu's Speed Zone, a type,
// a level, START on the race's press-start screen; after the race its
// results, the statistics and the closing menu's Continue lead back to the
// front end's start screen, from which the next level is chosen the same way.
// The types' rows and the levels' rows of the sample's scenarios 0-5.
struct LevelT {
  int id, typeRow, levelRow;
};
constexpr LevelT kLevels[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}, {5, 0, 1}};
// Retraces from one scenario's START to the next one's; each race is over
// well inside them.
constexpr int kSlot = 5400;

// The levels in order, the computer driving; START of the first at
// kChallengeStart, of each next one a slot later.
std::string LevelsRoute(std::initializer_list<int> ids, int* end) {
  PadRouteT r(1);
  const LevelT* first = &kLevels[*ids.begin()];
  r = SpeedZoneRoute(first->typeRow, first->levelRow, "test drive ai");
  int start = kChallengeStart;
  for (auto it = ids.begin() + 1; it != ids.end(); ++it) {
    const LevelT& l = kLevels[*it];
    // Results, statistics, Continue; then from the start screen to the level.
    r.At(start + kSlot - 900).Press("a", 30).Press("a", 30).Press("a", 30);
    r.At(start + kSlot - 500).Press("start").PressN("down", 4, 10).Press("a", 20);
    r.PressN("down", l.typeRow, 10).Press("a", 20).PressN("down", l.levelRow, 10).Press("a", 20);
    start += kSlot;
    r.At(start).Expect(8, "screens/ig/menus").Press("start");
  }
  // Back on the speed zone's list, B leaves the mode; then the run ends.
  r.At(start + kSlot - 900).Press("a", 30).Press("a", 30).Press("a", 30);
  r.At(start + kSlot - 500).Press("start").PressN("down", 4, 10).Press("a", 20).Press("b", 20);
  r.Line("test exit");
  *end = r.Frame() + 100;
  return r.Text();
}

// Every level open, as once the ones before it are won (the sample's second
// level of the first type waits on the first's medal).
void EveryLevelOpen(s64) { QDbCompilePerformOp(nullptr, "update 'CSZS' set 'LUPS' = 1"); }

// A run in a child process of its own, as a fresh program starts (the
// loading times, and so where the presses fall, are a fresh program's);
// `wav` names a WAV file to write. The log comes back through a file.
std::string Play(const std::string& script, int frames, const std::string& wav = "") {
  static int runs = 0;
  const std::string file = TestTempFolder("speedzonerun") + "/log" + std::to_string(runs++) + ".txt";
  std::remove(file.c_str());
  const bool ok = TestInChild([&] {
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = frames;
    o.frameHook = EveryLevelOpen;
    if (!wav.empty()) o.audio.wavFile = wav;
    AbsentResetAll();
    int rc = -1;
    const std::string log = TestRunVeltra(o, script, &rc);
    std::ofstream(file, std::ios::binary) << log;
    return rc == 0;
  });
  std::ifstream f(file, std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(ok) << log;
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

// A time trial (penalties, a lap) and a passing challenge placed at random.
TEST(SpeedZoneRun, ATimeTrialAndARandomlyPlacedChallengeEndAndRepeat) {
  int end = 0;
  const std::string script = LevelsRoute({2, 5}, &end);
  const std::string a = Play(script, end), b = Play(script, end);
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(a,
                             {"vui: trace speed zone type 2 level 1", "speedzone: scenario 2 started (framework 102)",
                              "vui: trace menu pressstart", "vui: trace challenge start 23",
                              "speedzone: scenario 2 active", "speedzone: scenario 2 completed: medal",
                              "vui: trace menu szres", "vui: trace menu postrace", "-> 189 \"SpeedZone Setup\"",
                              "vui: trace speed zone type 0 level 2", "speedzone: scenario 5 started (framework 105)",
                              "speedzone: scenario 5 ", "-> 189 \"SpeedZone Setup\"",
                              "-> 192 \"SpeedZone Shutdown\"", "frontend: exit"},
                             &missing))
      << missing << "\n" << a;
  EXPECT_EQ(a.find("vui: expect at line"), std::string::npos) << a;
  EXPECT_EQ(Ends(a).size() > 0, true);
  EXPECT_EQ(a, b);
}

// The time trial's sound (its ticking loop and the medal's effect over the
// race) written to a WAV file: the same bytes on every run and in every
// build (the hash is a release build's).
TEST(SpeedZoneRun, ATimeTrialsSoundIsTheSameInEveryRunAndBuild) {
  const std::string trial = SpeedZoneRoute(2, 0, "test drive ai").Text();
  const std::string dir = TestTempFolder("speedzonerun");
  u64 hash[2] = {};
  for (int run = 0; run < 2; ++run) {
    const std::string wav = dir + "/trial" + std::to_string(run) + ".wav";
    const std::string log = Play(trial, 4240, wav);  // the track's intro holds the start 540 frames
    ASSERT_NE(log.find("speedzone: scenario 2 completed: medal 2"), std::string::npos) << log;
    hash[run] = soundstage::HashFile(wav);
  }
  EXPECT_EQ(hash[0], hash[1]);
  EXPECT_EQ(hash[0], 0xd6df04d8bdb7f470ull) << std::hex << hash[0];
}

TEST(SpeedZoneRun, EverySampleScenarioEndsWithAMedalOrAFailure) {
  VELTRA_LONG_TEST();
  int end = 0;
  const std::string script = LevelsRoute({0, 1, 2, 3, 4, 5}, &end);
  const std::string a = Play(script, end), b = Play(script, end);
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
