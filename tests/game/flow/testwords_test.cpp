// The test device's added words: a word is taken once, and kept lines apply
// in their order only when the front end's frame asks for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/testwords.h"

namespace {
std::vector<std::string> g_applied;

bool AnyLine(const std::vector<std::string>&, std::string*) { return true; }
void Note(const std::vector<std::string>& a) { g_applied.push_back(a.size() > 1 ? a[0] + " " + a[1] : a[0]); }
void Other(const std::vector<std::string>&) { g_applied.push_back("other"); }

TEST(TestWords, AWordIsTakenOnceAndKeptLinesApplyInOrder) {
  g_applied.clear();
  TestWordsReset();
  EXPECT_TRUE(TestWordsAdd({"unit-a", AnyLine, Note}));
  EXPECT_TRUE(TestWordsAdd({"unit-b", AnyLine, Note}));
  // Taken: the first keeps its apply.
  EXPECT_FALSE(TestWordsAdd({"unit-a", AnyLine, Other}));
  // Incomplete entries are refused.
  EXPECT_FALSE(TestWordsAdd({"unit-c", nullptr, Note}));
  EXPECT_FALSE(TestWordsAdd({"unit-d", AnyLine, nullptr}));
  EXPECT_EQ(TestWordsFind("unit-c"), nullptr);
  ASSERT_NE(TestWordsFind("unit-a"), nullptr);
  EXPECT_EQ(TestWordsFind("unit-a")->apply, &Note);

  TestWordsQueue({"unit-b", "1"});
  TestWordsQueue({"unit-a", "2"});
  TestWordsQueue({"unit-b", "3"});
  EXPECT_TRUE(g_applied.empty());
  TestWordsProcess();
  EXPECT_EQ(g_applied, (std::vector<std::string>{"unit-b 1", "unit-a 2", "unit-b 3"}));
  // Nothing is applied twice; a reset forgets what is kept.
  TestWordsProcess();
  EXPECT_EQ(g_applied.size(), 3u);
  TestWordsQueue({"unit-a", "4"});
  TestWordsReset();
  TestWordsProcess();
  EXPECT_EQ(g_applied.size(), 3u);
}
}  // namespace
