// Saved-input log text: written to bytes and printed back, and the lines and
// logs it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "silog/silog.h"

namespace {

TEST(Silog, TextRoundTripsThroughTheLog) {
  const std::string text =
      "0 linked menu\n"
      "10 input 302 0 2\n"
      "10 input 302 1 2\n"
      "20 pointer 40 12\n"
      "20 grab\n"
      "30 input 0 0 1\n";
  std::vector<u8> log;
  std::string error, back;
  // The comment line and the blank line make no record, so the dump below must give back the text
  // alone.
  ASSERT_TRUE(silog::Write("# a menu run\n\n" + text, &log, &error)) << error;
  // Every record opens with a 4-byte time. The linked record adds a tag byte and "menu" with its
  // NUL, inputs and the pointer add a 4-byte word, the grab adds only a tag: 47 bytes.
  EXPECT_EQ(log.size(), size_t(4 + 1 + 5) + 8 + 8 + 8 + 5 + 8);
  EXPECT_EQ(log[4], 6);
  EXPECT_EQ(log[14], u8((2u << 2) | 1u));  // the word's low byte is the tag
  ASSERT_TRUE(silog::Dump(log, &back, &error)) << error;
  EXPECT_EQ(back, text);
}

TEST(Silog, BadLinesAndLogsAreRefusedWithTheirPlace) {
  struct Row {
    const char* text;
    const char* error;
  } rows[] = {{"x input 1 0 0", "line 1: a time"},
              {"0 input 1 0", "line 1: type"},
              {"# c\n0 input 40000 0 0", "line 2: type"}, {"0", "line 1: a record kind"},
              {"0 word 2", "line 1: an input word has bit 1 clear"},
              {"0 linked", "line 1: a file name"},
              {"0 grab now", "line 1: unexpected 'now'"},
              {"0 jump", "line 1: unknown record kind 'jump'"}};
  for (const Row& r : rows) {
    std::vector<u8> log;
    std::string error;
    EXPECT_FALSE(silog::Write(r.text, &log, &error)) << r.text;
    // Searching from position 0 matches only at the start, so a row gives just the opening of its
    // message.
    EXPECT_EQ(error.rfind(r.error, 0), 0u) << r.text << " -> " << error;
  }
  {
    // The log ends a name at its first NUL: such a name would not read back.
    std::vector<u8> log;
    std::string error;
    // The explicit length of 14 keeps the NUL and the "u" after it; built from the pointer alone,
    // the string would stop at "men".
    EXPECT_FALSE(silog::Write(std::string("0 linked men\0u", 14), &log, &error));
    EXPECT_EQ(error, "line 1: a file name holds a NUL byte");
  }
  // The byte named is where the failing record starts. In the first log the 5-byte record of tag 3
  // is whole, and the two bytes left at byte 5 cannot hold a time.
  struct Bad {
    std::vector<u8> log;
    const char* error;
  } bads[] = {{{0, 0, 0, 0, 3, 0, 0}, "byte 5: a record runs past the end"},
              {{0, 0, 0, 0, 1, 0, 0}, "byte 0: an input runs past the end"},
              {{0, 0, 0, 0, 6, 'a'}, "byte 0: a file name does not end"},
              {{0, 0, 0, 0, 7}, "byte 0: an unknown record tag"}};
  for (const Bad& b : bads) {
    std::string text, error;
    EXPECT_FALSE(silog::Dump(b.log, &text, &error));
    EXPECT_EQ(error.rfind(b.error, 0), 0u) << error;
  }
}

}  // namespace
