// The card and reward-card test words take what their screens take and
// refuse the rest at the script's reading, with the line's words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "Source/Common/absent/absent.h"
#include "game/flow/testwords.h"
#include "game/modes/cardtestwords.h"
#include "game/modes/seasontestwords.h"
#include "support/engine_state.h"
#include "support/mode_routes.h"
#include "support/veltra_run.h"

namespace {
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::string w;
  for (char c : line + " ") {
    if (c != ' ') {
      w += c;
    } else if (!w.empty()) {
      out.push_back(w);
      w.clear();
    }
  }
  return out;
}

TEST(CardTestWords, LinesAreCheckedAsTheScreensTakeThem) {
  CardTestWordsRegister();
  SeasonTestWordsRegister();
  struct Case {
    const char* line;
    bool ok;
  } cases[] = {
      {"card save", true},        {"card save 0", false},     {"card load 0", true},
      {"card load 98", true},     {"card load 99", false},    {"card load -1", false},
      {"card load", false},       {"card load 1x", false},    {"card", false},
      {"card keep 0", false},     {"cards list", true},       {"cards buy 57", true},
      {"cards buy 0", true},      {"cards buy 32767", true},  {"cards buy 32768", false},
      {"cards buy 57 0", false},  {"cards buy", false},       {"cards buy x", false},
      {"cards", false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> args = Words(c.line);
    const TestWordT* w = TestWordsFind(args[0]);
    ASSERT_NE(w, nullptr) << c.line;
    std::string error;
    EXPECT_EQ(w->check(args, &error), c.ok) << c.line << ": " << error;
    if (!c.ok) {
      EXPECT_NE(error.find("test " + args[0]), std::string::npos) << c.line;
    }
  }
}

// On a fresh card: a load of a slot with no file loads nothing; two saves
// take the first free slots in turn; a load of the second is done once its
// question is answered. Each word waits for the job before it, and the exit
// for the last.
TEST(CardTestWords, SavesTakeTheFreeSlotsAndALoadFindsItsFile) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 20000;
  o.cardA = TestTempFolder("cardtestwords") + "/card.img";
  std::filesystem::remove(o.cardA);
  AbsentResetAll();
  PadRouteT r = SeasonBootRoute();
  r.Line("test card load 0").Line("test card save").Line("test card save").Line("test card load 1").Line("popup 0");
  r.Line("test exit");
  int rc = -1;
  const std::string log = TestRunVeltra(o, r.Text(), &rc);
  AbsentResetAll();
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"test: card load: no file of slot 0; nothing loaded", "test: card save of slot 0 done (0)",
                              "test: card save of slot 1 done (0)", "test: card load of slot 1 done (0)",
                              "frontend: exit"},
                             &missing))
      << missing << "\n"
      << log;
}
}  // namespace
