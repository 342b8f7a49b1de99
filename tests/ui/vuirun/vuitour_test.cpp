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

// The menu's focus text per frame ("row R column C"; empty before the menu).
std::vector<std::string> g_focus;
void RecordFocus(s64) {
  std::string focus;
  if (VuiIsStarted() && VuiLevelMovie(1) == "tests/menu") {
    char text[64] = "";
    IvoxValue* v = gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), "_level1.focus");
    if (v) v->toString(text, sizeof text);
    focus = text;
  }
  g_focus.push_back(focus);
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
  VeltraOptionsT o = Options(160);
  o.frameHook = RecordFocus;
  const std::string script = ReadScript("menu.script");
  ASSERT_FALSE(script.empty());
  int rc = -1;
  const std::string log = TestRunVeltra(o, script, &rc);
  EXPECT_EQ(rc, 0) << log;
  EXPECT_EQ(log.find("vui: expect"), std::string::npos) << log;
  // The frames on which the focus changed, and to what.
  std::vector<std::pair<size_t, std::string>> changes;
  for (size_t f = 1; f < g_focus.size(); ++f)
    if (g_focus[f] != g_focus[f - 1] && !g_focus[f].empty()) changes.push_back({f, g_focus[f]});
  ASSERT_GE(changes.size(), 3u) << log;
  // Down held: the second move comes 15 calls after the first (calls 1 and
  // 16 of the table), the third row being the last; Right moves once.
  const auto first = changes.end() - 3;
  EXPECT_EQ(first[1].first - first[0].first, 15u);
  EXPECT_EQ(first[0].second.substr(0, 5), "row 1");
  EXPECT_EQ(first[1].second.substr(0, 5), "row 2");
  EXPECT_EQ(first[2].second, "row 2 column 1");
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
