// A victory lane heard: a one-lap quick race on the night oval, reached
// through the menus by pad (the computer at the player's wheel), whose end
// plays scene 16 by script. The scene's music is race
// audio's effect stream 20, started with the segment; its file is one of the
// effect's (bank 3, entries 51-58) on logical stream 9, and the stream stops
// when the ceremony ends. Two runs write the same WAV, the same in every build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "soundtour.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/pad_route.h"

namespace {

using namespace soundtour;

TEST(VictoryLaneSound, TheScenesStreamStartsWithItsSegmentAndTheWavRepeats) {
  VELTRA_LONG_TEST();  // a whole race: about 8 s in the release build, a minute or more under the sanitizers
  const std::string exe = VeltraExe();
  if (exe.empty()) GTEST_SKIP() << "veltra is not built";
  const std::string dir = TestTempFolder("vlanesound");
  auto run = [&](const std::string& name, std::string* trace) {
    const std::string script = dir + "/" + name + ".script";
    std::ofstream(script) << QuickRaceNightRoute("nsnd trace " + dir + "/" + name +
                                                 ".trace\ntest laps 1\ntest drive ai\nvlane 16")
                                 .Text();
    // The route reaches the green some 1,400 frames after boot.
    std::vector<u8> out = RunTour(exe, script, 10500, dir + "/" + name + ".wav");
    const std::vector<u8> t = ReadAll(dir + "/" + name + ".trace");
    trace->assign(t.begin(), t.end());
    return out;
  };
  std::string traceA, traceB;
  const std::vector<u8> a = run("a", &traceA), b = run("b", &traceB);
  ASSERT_GT(a.size(), 44u + 120u * 32000u * 4u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(traceA, traceB);
  // Once, at the segment's start: effect 20, then one of its files queued on
  // stream 9; the ceremony's end stops it.
  const size_t start = traceA.find("NSndFXStreamStart 20\n");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(traceA.find("NSndFXStreamStart 20\n", start + 1), std::string::npos);
  const size_t queued = traceA.find("NSndStreamQueueFile 9 ", start);
  ASSERT_NE(queued, std::string::npos);
  const int file = std::atoi(traceA.c_str() + queued + 22);
  EXPECT_GE(file, 51);
  EXPECT_LE(file, 58);
  EXPECT_NE(traceA.find("NSndFXStreamStop", queued), std::string::npos);
  EXPECT_EQ(Fnv1a(a), 0xebd2926e7c010523ull) << std::hex << "0x" << Fnv1a(a);
}

}  // namespace
