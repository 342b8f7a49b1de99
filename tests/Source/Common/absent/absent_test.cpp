// Absent subsystems: the journal, the init/shutdown checks and the listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"

namespace {

// The third field names the service whose up or down state a call changes or is checked against.
// Two services share this one table so that their states can be shown to be separate.
constexpr AbsentCallT kCalls[] = {
    {"WidgetInit", ABSENT_INIT, "Widget"},
    {"WidgetShutdown", ABSENT_SHUTDOWN, "Widget"},
    {"WidgetDraw", ABSENT_USE, "Widget"},
    {"WidgetIsActive", ABSENT_QUERY_UP, "Widget"},
    {"WidgetTick", ABSENT_FREE, "Widget"},
    {"GadgetInit", ABSENT_INIT, "Gadget"},
};
// The tables are globals, so they are constructed before main and exist for every test, including
// the listing, which prints them without being handed one.
AbsentTableC g_table(99, "Test widgets", "tests/widgets", kCalls);
// Two tables of one folder, constructed in the opposite order to their listing.
constexpr AbsentCallT kLaterCalls[] = {{"SprocketTurn", ABSENT_FREE, "Sprocket"}};
constexpr AbsentCallT kEarlierCalls[] = {{"CogSpin", ABSENT_FREE, "Cog"}};
AbsentTableC g_later(98, "Test parts", "tests/parts", kLaterCalls);
AbsentTableC g_earlier(98, "Test parts", "tests/parts", kEarlierCalls);

std::vector<std::string> g_failures;
// Takes the place of the default handler, which aborts. It returns, so a test can go on and
// inspect the text; the strings are copied rather than kept as pointers.
void RecordFailure(const char* subsystem, const char* call, const char* problem) {
  g_failures.push_back(std::string(subsystem) + ": " + call + ": " + problem);
}

class Absent : public ::testing::Test {
 protected:
  void SetUp() override {
    AbsentResetAll();
    g_failures.clear();
    // The earlier handler is kept and put back in TearDown. Without that, the death test could
    // meet this recorder and would not abort.
    previous = AbsentSetFailFunc(RecordFailure);
  }
  void TearDown() override {
    AbsentSetFailFunc(previous);
    AbsentResetAll();
  }
  AbsentFailFuncT previous = nullptr;
};

// The tick comes before the init without a failure because its kind, ABSENT_FREE, is not tied to
// the service's state. The draw does need the init before it.
TEST_F(Absent, JournalKeepsEveryCallInOrder) {
  g_table.Call("WidgetTick");
  g_table.Call("WidgetInit");
  g_table.Call("WidgetDraw");
  AbsentJournalEntryT j[8];
  ASSERT_EQ(AbsentGetJournal(j, 8), 3u);
  EXPECT_STREQ(j[0].pCall, "WidgetTick");
  EXPECT_STREQ(j[2].pCall, "WidgetDraw");
  EXPECT_STREQ(j[1].pSubsystem, "Test widgets");
  // Serials start at 1 after a reset, so the third call carries 3, equal to the total.
  EXPECT_EQ(j[0].uSerial, 1u);
  EXPECT_EQ(j[2].uSerial, 3u);
  EXPECT_EQ(AbsentGetJournalTotal(), 3u);
  // Asking for fewer gives the most recent.
  ASSERT_EQ(AbsentGetJournal(j, 1), 1u);
  EXPECT_STREQ(j[0].pCall, "WidgetDraw");
  EXPECT_TRUE(g_failures.empty());
}

TEST_F(Absent, JournalKeepsTheArgumentTextCutToFit) {
  // At 100 characters the text is longer than an entry can hold. The expected result is its first
  // kAbsentArgSize - 1 characters, which leaves one place for the terminator.
  const std::string longText(100, 'x');
  g_table.CallArg("WidgetTick", "screens/a");
  g_table.Call("WidgetTick");
  g_table.CallArg("WidgetTick", longText.c_str());
  // A null argument is recorded as an empty text, the same as a call without one.
  g_table.CallArg("WidgetTick", nullptr);
  AbsentJournalEntryT j[8];
  ASSERT_EQ(AbsentGetJournal(j, 8), 4u);
  EXPECT_STREQ(j[0].aArg, "screens/a");
  EXPECT_STREQ(j[1].aArg, "");  // an earlier argument never shows through
  EXPECT_EQ(std::string(j[2].aArg), longText.substr(0, kAbsentArgSize - 1));
  EXPECT_STREQ(j[3].aArg, "");
  // The argument does not change the checks: a use while down still fails.
  g_table.CallArg("WidgetDraw", "1");
  EXPECT_EQ(g_failures.size(), 1u);
}

TEST_F(Absent, MisusedPairsFailLoudly) {
  struct Case {
    std::vector<const char*> calls;
    std::string failure;  // empty: no failure
  };
  // A failure text has three parts, "subsystem: call: problem", joined by RecordFailure. In the
  // second case the first init passes and the repeated one gives the single expected message.
  const Case cases[] = {
      {{"WidgetInit", "WidgetDraw", "WidgetShutdown"}, ""},
      {{"WidgetInit", "WidgetInit"}, "Test widgets: WidgetInit: initialised twice"},
      {{"WidgetDraw"}, "Test widgets: WidgetDraw: used while not initialised"},
      {{"WidgetShutdown"}, "Test widgets: WidgetShutdown: shut down while not initialised"},
      {{"WidgetInit", "WidgetShutdown", "WidgetDraw"}, "Test widgets: WidgetDraw: used while not initialised"},
      {{"WidgetInit", "GadgetInit"}, ""},  // separate services
      {{"WidgetTick"}, ""},
      {{"WidgetFly"}, "Test widgets: WidgetFly: not in the module's absent table"},
  };
  for (const Case& c : cases) {
    // The reset takes all services down again. Otherwise a service left up by one case, such as
    // the lone init with "GadgetInit", would change the outcome of the next.
    AbsentResetAll();
    g_failures.clear();
    for (const char* call : c.calls) g_table.Call(call);
    std::string calls;
    for (const char* call : c.calls) calls += std::string(call) + " ";
    if (c.failure.empty()) {
      EXPECT_TRUE(g_failures.empty()) << calls;
    } else {
      // The count is asserted before the first element is read, and it also rules out a second
      // message from the same sequence.
      ASSERT_EQ(g_failures.size(), 1u) << calls;
      EXPECT_EQ(g_failures[0], c.failure) << calls;
    }
  }
}

TEST_F(Absent, QueryAnswersWhetherTheServiceIsUp) {
  // Asking while the service is down is allowed: the query answers 0, and the value follows each
  // init and shutdown.
  EXPECT_EQ(g_table.Call("WidgetIsActive"), 0u);
  g_table.Call("WidgetInit");
  EXPECT_EQ(g_table.Call("WidgetIsActive"), 1u);
  g_table.Call("WidgetShutdown");
  EXPECT_EQ(g_table.Call("WidgetIsActive"), 0u);
}

// This uses no fixture, so the default handler is in place. The abort happens in the child process
// that EXPECT_DEATH starts, and the text is matched against that child's error output.
TEST(AbsentDeathTest, DefaultFailureAborts) {
  AbsentResetAll();
  EXPECT_DEATH(g_table.Call("WidgetDraw"), "absent: Test widgets: WidgetDraw: used while not initialised");
}

TEST(AbsentListing, NamesEachSubsystemOnceInOrder) {
  static char buf[65536] = {};
  // One byte less than the buffer is offered to the stream, so the zeroed last byte still ends the
  // text if the output fills the rest.
  std::FILE* f = fmemopen(buf, sizeof buf - 1, "w");
  ASSERT_NE(f, nullptr);
  AbsentPrintSubsystems(f);
  // Closing flushes the stream; until then buf may lack part of the output.
  std::fclose(f);
  std::string text = buf;
  // The pattern stops before the end of the line because more calls of the same table may follow
  // these two.
  size_t widgets = text.find("absent: subsystem 99 Test widgets: WidgetInit WidgetShutdown");
  EXPECT_NE(widgets, std::string::npos) << text;
  // Tables of one folder list by their first call, whatever the link order.
  EXPECT_NE(text.find("absent: subsystem 98 Test parts: CogSpin SprocketTurn\n"), std::string::npos) << text;
  // The rendering engine is built whole: not listed.
  EXPECT_EQ(text.find("absent: subsystem 7 "), std::string::npos) << text;
  EXPECT_EQ(text.find("TMRender"), std::string::npos) << text;
}

}  // namespace
