// The test menu driven by pad words through the input manager's interface
// context: a held direction moves the focus on the repeat table's calls, a
// tap moves it once, and `vui expect` stops a run whose level does not show
// the movie it names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "platform/hostalloc.h"
#include "build_paths.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"
#include "ui/host/vui.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxValue.h"

namespace {

std::string ReadScript(const char* name) {
  std::ifstream s(std::string(VELTRA_SOURCE_DIR) + "/tests/data/tours/" + name);
  return std::string((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
}

// Per frame: the menu's focus text ("row R column C"; empty before the
// menu) and the Down presses waiting for the runtime's next update.
std::vector<std::string> g_focus;
std::vector<int> g_downs;
void RecordFrame(s64) {
  std::string focus;
  int downs = 0;
  if (VuiIsStarted() && VuiLevelMovie(1) == "tests/menu") {
    char text[64] = "";
    IvoxValue* v = gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), "_level1.focus");
    if (v) v->toString(text, sizeof text);
    focus = text;
    for (int i = 0; i < gpPool->QueuedInputs(); ++i) {
      const u32 w = gpPool->QueuedInput(i);
      downs += (w >> 17) == u32(IvoxInputType_Down) && ((w >> 10) & 0x7F) == u32(IvoxInputState_Pressed);
    }
  }
  // The hook runs inside the game, whose heaps go before these globals do.
  plat::HostAllocScope host;
  g_focus.push_back(focus);
  g_downs.push_back(downs);
}

VeltraOptionsT Options(s64 frames) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  return o;
}

TEST(VuiTour, PadWordsMoveTheMenusFocusOnTheRepeatTable) {
  AbsentResetAll();
  g_focus.clear();
  g_downs.clear();
  VeltraOptionsT o = Options(160);
  o.frameHook = RecordFrame;
  const std::string script = ReadScript("menu.script");
  ASSERT_FALSE(script.empty());
  int rc = -1;
  const std::string log = TestRunVeltra(o, script, &rc);
  EXPECT_EQ(rc, 0) << log;
  EXPECT_EQ(log.find("vui: expect at line"), std::string::npos) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log, {"vui: expect _level1 tests/menu", "vui: expect _level1 tests/menu"}, &missing))
      << missing << "\n" << log;
  // Down held for 40 frames: the layout sends a press and a hold on the
  // first frame, then a hold every frame; the repeat table lets calls 1, 16,
  // 26, 31, 36 and 41 through, so presses reach the runtime on frames 0, 14,
  // 24, 29, 34 and 39 of the hold.
  std::vector<size_t> downFrames;
  for (size_t f = 0; f < g_downs.size(); ++f)
    for (int k = 0; k < g_downs[f]; ++k) downFrames.push_back(f);
  ASSERT_FALSE(downFrames.empty()) << log;
  std::vector<size_t> offsets;
  for (size_t f : downFrames) offsets.push_back(f - downFrames[0]);
  EXPECT_EQ(offsets, (std::vector<size_t>{0, 14, 24, 29, 34, 39}));
  // The focus follows: row 1, row 2 (the last row) 14 frames later, then
  // Right moves it one column.
  std::vector<std::pair<size_t, std::string>> changes;
  for (size_t f = 1; f < g_focus.size(); ++f)
    if (g_focus[f] != g_focus[f - 1] && g_focus[f].rfind("row", 0) == 0) changes.push_back({f, g_focus[f]});
  std::string seen;
  for (const auto& c : changes) seen += std::to_string(c.first) + " " + c.second + "; ";
  ASSERT_EQ(changes.size(), 3u) << seen;
  EXPECT_EQ(changes[1].first - changes[0].first, 14u) << seen;
  EXPECT_EQ(changes[0].second.substr(0, 5), "row 1") << seen;
  EXPECT_EQ(changes[1].second.substr(0, 5), "row 2") << seen;
  EXPECT_EQ(changes[2].second.substr(0, 5), "row 2") << seen;
  EXPECT_NE(changes[2].second, changes[1].second) << seen;
}

TEST(VuiTour, AnExpectThatDoesNotHoldStopsTheRunWithItsLine) {
  AbsentResetAll();
  const std::string script = "20 vui load tests/menu 1\n# the level holds the menu, not the animation\n30 vui expect 1 tests/anim\n";
  int rc = -1;
  const std::string log = TestRunVeltra(Options(200), script, &rc);
  EXPECT_EQ(rc, 2) << log;
  EXPECT_NE(log.find("vui: expect at line 3: _level1 holds \"tests/menu\", not \"tests/anim\""), std::string::npos) << log;
  EXPECT_EQ(log.find("after 200 frames"), std::string::npos) << log;  // stopped early
}

}  // namespace
