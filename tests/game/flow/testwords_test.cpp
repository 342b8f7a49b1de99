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

// A room's word that goes on over frames (three of them here) holds the
// lines said after it; its frame runs once a process, and the device reads
// busy while a line is kept or the room works.
int g_jobFrames = 0;
int g_frameCalls = 0;
bool JobBusy() { return g_jobFrames > 0; }
void JobFrame() {
  ++g_frameCalls;
  if (g_jobFrames > 0) --g_jobFrames;
}
void StartJob(const std::vector<std::string>& a) {
  Note(a);
  g_jobFrames = 3;
}

TEST(TestWords, LinesAfterAWordThatGoesOnWaitForIt) {
  g_applied.clear();
  TestWordsReset();
  ASSERT_TRUE(TestWordsAdd({"unit-job", AnyLine, StartJob}));
  ASSERT_TRUE(TestWordsAdd({"unit-after", AnyLine, Note}));
  ASSERT_TRUE(TestWordsAddRoom(JobBusy, JobFrame));
  EXPECT_FALSE(TestWordsAddRoom(nullptr, JobFrame));
  // Added twice, the room's frame still runs once a process.
  EXPECT_TRUE(TestWordsAddRoom(JobBusy, JobFrame));
  EXPECT_FALSE(TestWordsBusy());
  TestWordsQueue({"unit-job", "1"});
  TestWordsQueue({"unit-after", "2"});
  EXPECT_TRUE(TestWordsBusy());
  g_frameCalls = 0;
  TestWordsProcess();
  EXPECT_EQ(g_applied, (std::vector<std::string>{"unit-job 1"}));
  EXPECT_TRUE(TestWordsBusy());
  // Frames 1 and 2 of the job: the later line still waits.
  TestWordsProcess();
  TestWordsProcess();
  EXPECT_EQ(g_applied.size(), 1u);
  // The job's last frame ends it; the line after it applies in that process.
  TestWordsProcess();
  EXPECT_EQ(g_applied, (std::vector<std::string>{"unit-job 1", "unit-after 2"}));
  EXPECT_EQ(g_frameCalls, 4);
  EXPECT_FALSE(TestWordsBusy());
}
}  // namespace
