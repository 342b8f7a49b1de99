// The front end after the boot: the loading screen's end stops the interface
// frames and drops pad input until a screen sets the "Loading" extern, which
// the game's interface object takes. The front-end root does so as it comes
// up; the test menu, loaded in its place, does too: frames change and a pad
// moves its focus.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "platform/hostalloc.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"
#include "platform/vipresent.h"
#include "ui/host/vui.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxValue.h"

namespace {

std::vector<std::string> g_focus;
std::vector<u32> g_presented;  // frames presented, per frame, in the front end
bool g_held = false;  // the front-end root came up showing its frames
u8 g_flipWithMenu = 0;
void RecordFrame(s64) {
  std::string focus;
  const bool frontEnd = flowManager.GetActiveStage(FG_INTERFACE) == FS_INTERFACE_FRONTEND;
  // The front end's own root lets its frames go.
  if (frontEnd && VuiIsStarted() && VuiLevelMovie(0) == "screens/temp/loader" && LoadingFlipOk()) g_held = true;
  if (VuiIsStarted() && VuiLevelMovie(0) == "tests/menu") {
    char text[64] = "";
    IvoxValue* v = gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), "_level0.focus");
    if (v) v->toString(text, sizeof text);
    focus = text;
    g_flipWithMenu = LoadingFlipOk();
  }
  // The run's heaps go with it: what outlives the run lives in host memory.
  plat::HostAllocScope host;
  g_focus.push_back(focus);
  g_presented.push_back(frontEnd ? PlatVideoFramesPresented() : 0);
}

TEST(VuiFrontEnd, TheMenuShowsNewFramesAndTakesPadInput) {
  AbsentResetAll();
  g_focus.clear();
  g_presented.clear();
  g_held = false;
  g_flipWithMenu = 0;
  VeltraOptionsT o;
  o.frameHook = RecordFrame;
  int rc = -1;
  const std::string log = TestRunScriptFile(o, 200, "tests/data/tours/frontend.script", &rc);
  EXPECT_EQ(rc, 0) << log;
  std::string missing;
  ASSERT_TRUE(TestLogInOrder(log,
                             {"\"Interface MainLoading\" -> 5 \"Interface Frontend\"", "vui: load tests/menu _level0",
                              "vui: expect _level0 tests/menu", "vui: expect _level0 tests/menu"},
                             &missing))
      << missing << "\n" << log;
  EXPECT_TRUE(g_held);
  EXPECT_EQ(g_flipWithMenu, 1) << "the menu's \"Loading\" extern lets the frames go";
  // With the menu the front end presents new frames.
  u32 shownPresented = 0;
  for (size_t f = 2; f < g_presented.size(); ++f) {
    if (!g_presented[f - 2] || g_focus[f].empty()) continue;
    shownPresented += g_presented[f] - g_presented[f - 1];
  }
  EXPECT_GT(shownPresented, 20u);
  // The tapped Down moved the focus to row 1.
  std::string focus;
  for (size_t f = 1; f < g_focus.size(); ++f)
    if (g_focus[f] != g_focus[f - 1]) focus += g_focus[f] + "; ";
  EXPECT_EQ(focus.substr(0, 12), "none; row 1 ") << focus;
}

}  // namespace
