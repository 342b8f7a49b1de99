// The player's stop heard: a one-player quick race, the short oval's night
// race reached through the menus by pad, the computer bringing the player's
// car in for four tires and fuel on lap 2, race audio on; the program writes the run's sound to a WAV, the crew's and
// tools' sounds among it.
// The WAV is the same bytes over two runs and in both builds, and the stop's
// seconds are not silent; hearing the run moves neither the stop nor its
// trace. A long test: two heard runs of some two minutes of race each.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/main/soundtour.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/pad_route.h"

namespace {

using namespace soundtour;

// Through the stop and a few seconds of racing after it.
constexpr int kFrames = 8400;
constexpr u64 kStopWavHash = 0x96e4ae6973ca4212ull;  // the heard stop's WAV, both builds

// The crew at work on the car, in the WAV's seconds (the menus and loads
// before the race put the race's clock some 20 s behind them).
constexpr double kStopFrom = 112.0, kStopTo = 128.0;

// The quick-race tour's way to the night race, four laps, the stop on lap 2.
std::string RaceScript(const std::string& dir) {
  const std::string path = dir + "/pitstop.script";
  std::ofstream(path) << QuickRaceNightRoute("test laps 4\npitstop 0 2").Text();
  return path;
}

std::string Text(const std::string& path) {
  const std::vector<u8> b = ReadAll(path);
  return std::string(b.begin(), b.end());
}

std::string PitLines(const std::string& log) {
  std::istringstream in(log);
  std::string out, line;
  while (std::getline(in, line))
    if (line.rfind("pit actions:", 0) == 0) out += line + "\n";
  return out;
}

TEST(PitWav, TheHeardStopWritesTheSameWavTwiceAndKeepsItsTrace) {
  VELTRA_LONG_TEST();  // two heard runs through the stop: minutes under the sanitizers
  const std::string exe = VeltraExe();
  if (exe.empty()) GTEST_SKIP() << "veltra is not built";
  const std::string dir = TestTempFolder("pitwav");
  const std::string script = RaceScript(dir);
  const std::vector<u8> a = RunTour(exe, script, kFrames, dir + "/a.wav");
  const std::vector<u8> b = RunTour(exe, script, kFrames, dir + "/b.wav");
  const std::string log = Text(dir + "/a.wav.log");
  // Some two minutes of stereo 32 kHz 16-bit sound after the header.
  ASSERT_GT(a.size(), 44u + size_t(kStopTo * 32000) * 4) << log;
  EXPECT_TRUE(a == b) << "two runs of the stop wrote different WAVs";
  EXPECT_EQ(Fnv1a(a), kStopWavHash) << std::hex << "0x" << Fnv1a(a);
  EXPECT_GT(Peak(a, kStopFrom, kStopTo), 0);
  // The stop as the unheard run plays it.
  const std::string pit = PitLines(log);
  EXPECT_NE(pit.find("pit actions: sequence 108 state 5 at 106.667 s"), std::string::npos) << pit;
  EXPECT_NE(pit.find("pit actions: the stop is over at 112.634 s"), std::string::npos) << pit;
  EXPECT_EQ(pit.find("abandoned"), std::string::npos) << pit;
}

}  // namespace
