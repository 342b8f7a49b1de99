#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"

namespace {

std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The boot group shows the boot loader movie: its spinner turns from frame
// to frame. A script loads the test menu, moves the focus and chooses.
TEST(VuiRun, BootSpinnerTurnsAndTheScriptedMenuRuns) {
  AbsentResetAll();
  const std::string dump = TestTempFolder("vuirun");
  VeltraOptionsT o;
  o.video.dumpDir = dump;
  int rc = -1;
  const std::string log = TestRunScriptFile(o, 160, "tests/data/vui/menu.script", &rc);
  EXPECT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: load tests/menu _level1", "vui: input 15", "vui: input 2", "vui: input 302",
                              "orderly shutdown after 160 frames"},
                             &missing))
      << missing << "\n" << log;
  EXPECT_EQ(log.find("vui: movie"), std::string::npos) << log;  // every movie loaded
  // Frames before the card check's popup (from frame 10 it hides the
  // spinner): the spinner turns, so consecutive pictures differ.
  const std::string a = Bytes(dump + "/frame_6.png"), b = Bytes(dump + "/frame_7.png");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
}

}  // namespace
