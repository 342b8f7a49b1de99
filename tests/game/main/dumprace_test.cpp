// The program drawing pictures (--dump) through a loading screen into a
// race. The loading screen draws at each retrace, and a retrace may be taken
// on any game thread that waits (the sound thread among them), not only on
// the thread that drew the front end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/engine_state.h"
#include "veltra_exe.h"

namespace {

namespace fs = std::filesystem;

TEST(DumpRace, QuickRaceDrawsThroughItsLoadingScreenIntoTheRace) {
  const std::string exe = Veltra();
  if (!Built(exe)) GTEST_SKIP() << exe << " is not built";
  const std::string dir = TestTempFolder("dumprace_quick");
  const std::string frames = dir + "/frames";
  fs::remove_all(frames);
  fs::create_directories(frames);
  const std::string script = dir + "/quick.script";
  std::ofstream(script) << "1 plug 0 pad\n20 popup 0\n40 popup 0\n50 fe laps 1\n55 fe drive ai\n60 fe quickrace 3 1\n";
  int rc = -1;
  const std::string log = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + exe + " --virtual --disc " + TestDiscRoot() +
                                    " --frames 75 --script " + script + " --dump " + frames,
                                &rc);
  ASSERT_EQ(rc, 0) << log;
  EXPECT_NE(log.find("-> 19 \"TransitionToRace\""), std::string::npos) << log;
  EXPECT_NE(log.find("-> 27 \"RacePreGreen\""), std::string::npos) << log;
  EXPECT_NE(log.find("orderly shutdown after 75 frames"), std::string::npos) << log;
  // Every retrace presents a picture, the loading screen's among them: more
  // pictures than main-loop frames.
  size_t pictures = 0;
  for (const auto& e : fs::directory_iterator(frames)) pictures += e.path().extension() == ".png";
  EXPECT_GT(pictures, 75u);
}

}  // namespace
