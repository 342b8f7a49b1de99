// The snd script device's words are checked when the script loads.
#include "Source/NGC/sound/snddevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/script.h"

namespace {

// Registers the device first, so that the parser knows the word snd. One script with the accepted
// forms must then parse whole, and each bad line must be refused with a message that names the
// line and the expected form.
TEST(SndDevice, ChecksItsWordsWhenTheScriptLoads) {
  SndDeviceRegisterScript();
  std::vector<PlatScriptLine> lines;
  std::string error;
  const char* good =
      "1 snd init\n2 snd bank menu 29\n3 snd patch a menu 0 vol 90 key 60\n4 snd stream m nmusic.dat 0\n"
      "5 snd stream m fade 0 1500\n6 snd stream m vol 64\n7 snd stream m purge\n"
      "8 snd class car GEN5_Engine 1 2 3\n9 snd member car 4 5\n10 snd release car\n11 snd speech 1 3\n"
      "12 snd play\n13 snd play 2\n";
  EXPECT_TRUE(PlatScriptParse(good, &lines, &error)) << error;
  EXPECT_EQ(lines.size(), 13u);
  // says is a fragment to look for, not the whole message. The limits are tested one past the end:
  // 17 words for a class where 16 fit, and 10 after the speech event where 9 fit.
  const struct {
    const char* line;
    const char* says;
  } kBad[] = {
      {"1 snd\n", "a word is needed"},
      {"1 snd boom\n", "unknown word"},
      {"1 snd init now\n", "takes nothing"},
      {"1 snd bank menu\n", "bank NAME RES"},
      {"1 snd bank menu x\n", "bank NAME RES"},
      {"1 snd patch a menu\n", "patch SOUND BANK INDEX"},
      {"1 snd patch a menu 0 vol 200\n", "vol V and key K"},
      {"1 snd patch a menu 0 pan 3\n", "vol V and key K"},
      {"1 snd stream m fade 0\n", "stream NAME fade V MS"},
      {"1 snd stream m nmusic.dat\n", "stream NAME FILE RES"},
      {"1 snd class car GEN5_Engine 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n", "at most 16 words"},
      {"1 snd member car x\n", "member NAME"},
      {"1 snd speech\n", "speech EVENT"},
      {"1 snd speech 1 1 2 3 4 5 6 7 8 9 10\n", "at most 9"},
      {"1 snd play 8\n", "play [CHANNEL]"},
  };
  for (const auto& b : kBad) {
    // Cleared each time so that a message left from the previous line cannot satisfy the searches
    // below.
    error.clear();
    EXPECT_FALSE(PlatScriptParse(b.line, &lines, &error)) << b.line;
    // Every bad script is a single line, so the reported number has to be 1.
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    EXPECT_NE(error.find(b.says), std::string::npos) << b.line << ": " << error;
  }
}

// Without a script line nothing starts: the device leaves sound alone.
TEST(SndDevice, IdleWithoutLines) {
  // Neither call may depend on an earlier snd init; the test passes if both return.
  SndDeviceProcess();
  SndDeviceShutdown();
  SUCCEED();
}

}  // namespace
