// The front-end tour (tours/frontend) on a new card: the boot's popup
// answered by pad on the drawn popup, the films, the start screen, the main
// menu, the options hub, a save from the memory-card screen and the credits.
// Two runs log the same and present the same pictures. The whole tour,
// with the idle demo and the button that leaves it, is a long test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "platform/hostalloc.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/picture_hashes.h"
#include "support/veltra_run.h"
#include "ui/host/vui.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxValue.h"

namespace {

// The tour reaches the main menu again after the credits by this frame.
constexpr s64 kShortFrames = 1310;

std::string Tour() {
  std::ifstream s(std::string(VELTRA_SOURCE_DIR) + "/tours/frontend");
  return std::string((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
}

std::string RootText(const char* name) {
  char text[256] = "";
  IvoxValue* v = gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), name);
  if (v) v->toString(text, sizeof text);
  return text;
}

// Per run, kept in host memory: a hash of every presented picture, and the
// rows each front-end screen showed last (by its header).
struct RecordT {
  TestPictureHashesT pictures;
  std::map<std::string, std::string> rows;
};
RecordT* g_record = nullptr;

void RecordFrame(s64) {
  std::string header, rows;
  if (VuiIsStarted() && VuiLevelMovie(0) == "screens/temp/loader") {
    header = RootText("_level0.header");
    for (int i = 0; i < 9; ++i) {
      const std::string row = RootText(("_level0.row" + std::to_string(i)).c_str());
      if (row != " " && !row.empty()) rows += row + "|";
    }
  }
  plat::HostAllocScope host;
  if (!header.empty()) g_record->rows[header] = rows;
  g_record->pictures.Take();
}

struct RunT {
  std::string log;
  int rc = -1;
  RecordT record;
};

RunT RunTour(s64 frames) {
  AbsentResetAll();
  RunT run;
  g_record = &run.record;
  const std::string card = TestTempFolder("fetour") + "/card_a.img";
  std::remove(card.c_str());  // a new card each run
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;  // the tour ends itself before the long run's cap
  o.cardA = card;
  o.frameHook = RecordFrame;
  const std::string script = Tour();
  EXPECT_FALSE(script.empty());
  run.log = TestRunVeltra(o, script, &run.rc);
  g_record = nullptr;
  return run;
}

void ExpectSameRuns(const RunT& a, const RunT& b) {
  EXPECT_EQ(a.log, b.log);
  EXPECT_EQ(a.record.pictures.hashes.size(), b.record.pictures.hashes.size());
  EXPECT_TRUE(a.record.pictures.hashes == b.record.pictures.hashes) << "the presented pictures differ";
}

TEST(FrontEndTour, PadAnsweredPopupMenusASaveAndTheCreditsRepeatOverTwoRuns) {
  const RunT a = RunTour(kShortFrames);
  ASSERT_EQ(a.rc, 0) << a.log;
  EXPECT_EQ(a.log.find("vui: expect at line"), std::string::npos) << a.log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(
      a.log,
      {"card A:", "popup 99 \"Autosave\"", "popup answered: button 0 \"Yes\"", "-> 3 \"Interface BrandingMovie\"",
       "-> 5 \"Interface Frontend\"", "vui: trace screen start", "vui: expect _level0 screens/temp/loader",
       "vui: trace screen main", "vui: trace screen options", "vui: trace screen main",
       // The card screen starts the card group; the save runs one operation
       // at a time and the list is read again after it.
       "vui: trace choose main Memory Card", "start group 6 \"Memory Card Group\"", "vui: trace screen card",
       "vui: trace screen saves", "-> 130 \"MemCard Mount Poll Sync\"", "vui: trace card result 0",
       "-> 136 \"MemCard FREESPACE Poll Sync\"", "vui: trace card: save", "-> 95 \"MemCard Save Poll Sync\"",
       "\"MemCard Save Close File\" -> 79", "vui: trace card result 0", "vui: trace saves 1 status 1",
       "vui: trace screen card", "vui: trace screen main", "stop group 6 \"Memory Card Group\"",
       "vui: trace screen extras", "vui: trace screen credits", "vui: trace screen extras", "vui: trace screen main",
       "orderly shutdown after 1310 frames"},
      &missing))
      << missing << "\n"
      << a.log;
  // No script word answered the popup: the pad pressed the drawn button.
  EXPECT_EQ(a.log.find("popup: "), std::string::npos) << a.log;
  // What the screens showed: the menu's entries, the one save and the
  // credits' first lines.
  EXPECT_EQ(a.record.rows.at("Main Menu"),
            "Quick Race|Season|Career|Lightning|Speed Zone|Create-a-Car|Options|Memory Card|Extras|");
  EXPECT_EQ(a.record.rows.at("Options"), "Display|Controller|Audio|Music|Assists|Difficulty|Favorite Driver|");
  const std::string saves = a.record.rows.at("Saved Games");
  EXPECT_EQ(std::count(saves.begin(), saves.end(), '|'), 1) << saves;
  // A new game's save has no favourite driver yet.
  EXPECT_EQ(saves.rfind("Random Driver  ", 0), 0u) << saves;
  EXPECT_EQ(a.record.rows.at("Credits").rfind("Development|Lead Programmer|Ann Calder|", 0), 0u)
      << a.record.rows.at("Credits");
  EXPECT_GT(a.record.pictures.hashes.size(), 500u);

  const RunT b = RunTour(kShortFrames);
  ExpectSameRuns(a, b);
}

TEST(FrontEndTour, AfterItsIdleTimeTheDemoRunsAndAButtonBringsTheMenuBack) {
  VELTRA_LONG_TEST();
  const RunT a = RunTour(9500);
  ASSERT_EQ(a.rc, 0) << a.log;
  EXPECT_EQ(a.log.find("vui: expect at line"), std::string::npos) << a.log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(a.log,
                             {"vui: trace screen credits", "vui: trace screen main", "vui: trace attract mode",
                              "-> 9 \"Interface LoadingDemo\"", "game: set-up mode 3 (demo)",
                              "vui: expect _level0 screens/temp/loaderdemo", "28 \"Race\" -> 47 \"Quit\"",
                              "-> 16 \"Interface LoadingDemoToFE\"", "-> 5 \"Interface Frontend\"",
                              "vui: expect _level0 screens/temp/loader", "orderly shutdown after"},
                             &missing))
      << missing << "\n"
      << a.log;
  const RunT b = RunTour(9500);
  ExpectSameRuns(a, b);
}

}  // namespace
