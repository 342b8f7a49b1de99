#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/script.h"
#include "platform/vi.h"

namespace {

// Points at a local of the running test, so the test must set it back to null before that local
// goes away. PadApply does nothing while it is null.
std::vector<std::string>* g_padLog = nullptr;
// The arguments start after the device name: port, button, then down or up. Only their number and
// the last word are checked, so any port or button passes.
bool PadCheck(const std::vector<std::string>& args, std::string* error) {
  if (args.size() == 3 && (args[2] == "down" || args[2] == "up")) return true;
  *error = "expected <port> <button> down|up";
  return false;
}
// Notes the retrace at which the line really ran, not the one it asked for: "2:0Adown" is port 0,
// button A, down, at retrace 2.
void PadApply(const std::vector<std::string>& args) {
  if (g_padLog) g_padLog->push_back(std::to_string(VIGetRetraceCount()) + ":" + args[0] + args[1] + args[2]);
}

TEST(Script, BadLinesAreReportedWithTheirNumbers) {
  PlatScriptRegisterDevice("pad", {PadCheck, PadApply});
  struct Case {
    const char* text;
    const char* error;
  };
  // Blank and comment lines count towards the line number. 4294967296 is one more than 32 bits can
  // hold, so it is refused rather than wrapped to 0.
  const Case cases[] = {
      {"x reset down", "line 1: bad retrace number 'x'"},
      {"\n\n-1 reset down", "line 3: bad retrace number '-1'"},
      {"4294967296 reset down", "line 1: bad retrace number '4294967296'"},
      {"# note\n12", "line 2: missing device after the retrace number"},
      {"1 reset down\n2 floppy eject", "line 2: unknown device 'floppy'"},
      {"5 reset sideways", "line 1: reset: expected 'down' or 'up'"},
      {"5 reset", "line 1: reset: expected 'down' or 'up'"},
      {"1 pad 0 A\n", "line 1: pad: expected <port> <button> down|up"},
  };
  for (const Case& c : cases) {
    std::vector<PlatScriptLine> lines;
    std::string error;
    EXPECT_FALSE(PlatScriptParse(c.text, &lines, &error)) << c.text;
    EXPECT_EQ(error, c.error);
    // One bad line refuses the whole script: the good first line before "floppy" is not handed
    // back either.
    EXPECT_TRUE(lines.empty());
  }
}

TEST(Script, ParsesCommentsBlanksAndOrdersByRetrace) {
  PlatScriptRegisterDevice("pad", {PadCheck, PadApply});
  std::vector<PlatScriptLine> lines;
  std::string error;
  // Mixes both kinds of line ending, a tab, a trailing comment and a last line without an ending.
  const char* text =
      "# reset test\r\n"
      "125 reset up   # release\r\n"
      "\r\n"
      "120\treset down\n"
      "30 pad 0 A down\n"
      "120 pad 0 A up";
  ASSERT_TRUE(PlatScriptParse(text, &lines, &error)) << error;
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].retrace, 30u);
  EXPECT_EQ(lines[1].retrace, 120u);
  EXPECT_EQ(lines[1].device, "reset");
  EXPECT_EQ(lines[1].lineNumber, 4u);
  EXPECT_EQ(lines[2].device, "pad");  // same retrace: file order
  // The release at 125 was written second but sorts last. Its only argument is "up", so the
  // comment and carriage return are gone.
  EXPECT_EQ(lines[3].args, (std::vector<std::string>{"up"}));
}

TEST(Script, LinesRunAtTheirRetraceBeforeTheCallbacks) {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  std::vector<std::string> log;
  g_padLog = &log;
  PlatScriptRegisterDevice("pad", {PadCheck, PadApply});
  std::string error;
  ASSERT_TRUE(PlatScriptLoad("0 pad 1 B down\n2 pad 0 A down\n2 pad 0 A up\n4 pad 0 X down\n", &error)) << error;
  VIInit();
  // Three waits reach retrace 3. The line for 0 is already due and runs at the first retrace, 1;
  // the two for 2 keep their file order; the one for 4 stays pending until PlatReset drops it.
  for (int i = 0; i < 3; ++i) VIWaitForRetrace();
  EXPECT_EQ(log, (std::vector<std::string>{"1:1Bdown", "2:0Adown", "2:0Aup"}));
  EXPECT_EQ(PlatScriptPending(), 1u);
  g_padLog = nullptr;
  PlatReset();
  EXPECT_EQ(PlatScriptPending(), 0u);
}

// A device learns the script line it is applying (for messages that name
// it); outside an apply the answer is 0.
std::vector<u32>* g_lines = nullptr;
void LineApply(const std::vector<std::string>&) {
  if (g_lines) g_lines->push_back(PlatScriptCurrentLine());
}

TEST(Script, ADeviceKnowsTheLineItApplies) {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  std::vector<u32> lines;
  g_lines = &lines;
  PlatScriptRegisterDevice("pad", {PadCheck, LineApply});
  std::string error;
  ASSERT_TRUE(PlatScriptLoad("# first\n2 pad 0 A down\n\n0 pad 1 B up\n1 pad 0 A up\n", &error)) << error;
  VIInit();
  for (int i = 0; i < 3; ++i) VIWaitForRetrace();
  EXPECT_EQ(lines, (std::vector<u32>{4, 5, 2}));
  EXPECT_EQ(PlatScriptCurrentLine(), 0u);
  g_lines = nullptr;
  PlatReset();
}

TEST(Script, LoadFileNamesTheFileInErrors) {
  std::string error;
  EXPECT_FALSE(PlatScriptLoadFile("/nonexistent/script.txt", &error));
  EXPECT_EQ(error, "cannot open script /nonexistent/script.txt: No such file or directory");
  EXPECT_FALSE(PlatScriptLoadFile("/tmp", &error));
  EXPECT_EQ(error, "/tmp: is a folder, not a script");
  // This path opens and is no folder, so it reaches the third kind of failure: an error while
  // reading must not pass for the end of a short script.
  EXPECT_FALSE(PlatScriptLoadFile("/proc/self/mem", &error));  // every read fails
  EXPECT_NE(error.find("read error"), std::string::npos) << error;
}

}  // namespace
