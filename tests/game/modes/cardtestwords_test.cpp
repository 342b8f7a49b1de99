// The card and reward-card test words take what their screens take and
// refuse the rest at the script's reading, with the line's words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/testwords.h"
#include "game/modes/cardtestwords.h"
#include "game/modes/seasontestwords.h"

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
}  // namespace
