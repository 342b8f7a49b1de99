/*
 * Checks a string class whose copies share one counted representation until one of them is
 * changed. Tests compare Data() to see whether two strings share and c_str() to see their text.
 * The plain operations work in bytes, while the UTF8_ ones count characters and must not read past
 * the terminator. Out-of-range arguments are clamped, but not by one common rule, so the tables
 * fix the result for each operation.
 */
#include <cstring>
#include <string>

#include "runtime_fixture.h"
#include "ui/runtime/KivString.h"

class KivString : public RuntimeTest {};

// Both the static and the member hash must give these numbers. The empty text hashes to 40389, not
// to zero.
TEST_F(KivString, NameHashFoldsAsciiCaseAndSignExtendsHighBytes) {
  struct Case {
    const char* text;
    u16 hash;
  } cases[] = {
      {"prototype", 1689}, {"PROTOTYPE", 1689}, {"__proto__", 27581}, {"", 40389},
      {"\xC3\xA9t\xC3\xA9", 40983},  // 34839 if the bytes were taken unsigned
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KivStringC::HashOf(c.text), c.hash) << c.text;
    KivStringC s(c.text);
    EXPECT_EQ(s.Hash(), c.hash) << c.text;
  }
}

TEST_F(KivString, SharingAndCopyOnWrite) {
  KivStringC a("abc");
  KivStringC b(a);
  EXPECT_EQ(a.Data(), b.Data());
  // The write gives b its own representation first, so a keeps its text.
  b += "d";
  EXPECT_STREQ(a.c_str(), "abc");
  EXPECT_STREQ(b.c_str(), "abcd");
  // Appending to an empty string shares the appended representation.
  KivStringC e;
  const u32 allocs = host->allocCount;
  e += a;
  EXPECT_EQ(e.Data(), a.Data());
  // An unchanged allocation count shows that nothing was copied on the way.
  EXPECT_EQ(host->allocCount, allocs);
  // Appending a string to itself.
  b += b;
  EXPECT_STREQ(b.c_str(), "abcdabcd");
  // The source lies inside b's own buffer, so it must still be readable while b grows: the last
  // four of eight bytes are added to make twelve.
  b += b.c_str() + 4;
  EXPECT_STREQ(b.c_str(), "abcdabcdabcd");
}

// In Mid a negative start uses up the count: Mid(-2, 3) covers -2 to 0, so just "a" is left, and
// Mid(-5, 3) ends before the text begins.
TEST_F(KivString, ByteOperationsClampTheirArguments) {
  const KivStringC five("hello"), six("abcdef");
  struct Case {
    const char* what;
    KivStringC got;
    const char* want;
  } cases[] = {
      {"Left(0)", five.Left(0), ""},
      {"Left(2)", five.Left(2), "he"},
      {"Left(9)", five.Left(9), "hello"},
      {"Mid(-1)", five.Mid(-1), "hello"},
      {"Mid(3)", five.Mid(3), "lo"},
      {"Mid(5)", five.Mid(5), ""},
      {"Mid(-2, 3)", six.Mid(-2, 3), "a"},
      {"Mid(2, 2)", six.Mid(2, 2), "cd"},
      {"Mid(4, 100)", six.Mid(4, 100), "ef"},
      {"Mid(6, 1)", six.Mid(6, 1), ""},
      {"Mid(-5, 3)", six.Mid(-5, 3), ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.got.c_str(), c.want) << c.what;
  // A cut that removes nothing shares the original, and an empty result uses the one static empty
  // representation.
  EXPECT_EQ(five.Left(9).Data(), five.Data());
  EXPECT_EQ(five.Left(0).Data(), &KivStringC::s_EmptyInternalData);
  EXPECT_EQ(five.Find("l", 0), 2);
  EXPECT_EQ(five.Find("l", 3), 3);
  // A negative start searches from the beginning; a start at the end, as with 5 below, finds
  // nothing.
  EXPECT_EQ(five.Find("lo", -4), 3);
  EXPECT_EQ(five.Find("x", 0), -1);
  EXPECT_EQ(five.Find("o", 5), -1);
  EXPECT_EQ(five.Find('e', 0), 1);
}

// Delete returns the new size. Here a negative start becomes 0 without shortening the count, so
// (-1, 2) removes "he". A count of zero is not harmless: (0, 0) empties the text, as does (-5, 3),
// where start plus count is also not above zero. A start past the end changes nothing.
TEST_F(KivString, DeleteRows) {
  struct Case {
    int start, count, size;
    const char* text;
  } cases[] = {
      {0, 0, 0, ""}, {-5, 3, 0, ""}, {2, 100, 2, "he"}, {1, 2, 3, "hlo"}, {-1, 2, 3, "llo"}, {7, 2, 5, "hello"},
  };
  for (const Case& c : cases) {
    KivStringC s("hello");
    KivStringC other(s);  // shared: the change must not reach the copy
    EXPECT_EQ(s.Delete(c.start, c.count), c.size) << c.start << "," << c.count;
    EXPECT_STREQ(s.c_str(), c.text) << c.start << "," << c.count;
    EXPECT_STREQ(other.c_str(), "hello");
  }
}

TEST_F(KivString, ReserveZeroKeepsAPrivateBufferAndIsNotEmpty) {
  KivStringC s("private");
  const auto* data = s.Data();
  s.ReserveSize(0);
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_EQ(s.Data(), data);
  // IsEmpty() is not the same as Size() == 0: the kept buffer has no text but is not the static
  // empty one.
  EXPECT_FALSE(s.IsEmpty());
  KivStringC shared("x");
  KivStringC copy(shared);
  // A shared buffer cannot be kept for writing, so this string lets go of it and the copy stays
  // whole.
  shared.ReserveSize(0);
  EXPECT_TRUE(shared.IsEmpty());
  EXPECT_STREQ(copy.c_str(), "x");
}

TEST_F(KivString, FormatGrowsUntilTheTextFits) {
  KivStringC s;
  s.Format("%s-%d", std::string(300, 'x').c_str(), 42);
  EXPECT_EQ(s.Size(), 303u);
  EXPECT_STREQ(s.c_str() + 300, "-42");
  // Returns 1 when the ending was there and has been cut off, and 0 when the text was left alone.
  EXPECT_EQ(s.EndWithRemove("-42"), 1);
  EXPECT_EQ(s.EndWithRemove("-42"), 0);
  EXPECT_EQ(s.Size(), 300u);
}

// A text doubled seventeen times passed 16-bit sizes; now it stops at the
// limit, with one report however often it is cut.
TEST_F(KivString, LongTextsAreCutAtTheLimitAndReportedOnce) {
  KivStringC s(std::string(16, 'a').c_str());
  // Uncut, 16 bytes doubled 17 times would be 2,097,152.
  for (int i = 0; i < 17; ++i) s += s;
  EXPECT_EQ(s.Size(), KivStringC::kMaxSize);
  // The terminator must still sit right behind the last byte at the limit.
  EXPECT_EQ(std::strlen(s.c_str()), size_t(KivStringC::kMaxSize));
  s += "more";
  s.Append("more", 4);
  EXPECT_EQ(s.Size(), KivStringC::kMaxSize);
  EXPECT_EQ(host->Calls("DebugPrint").size(), 1u);
  EXPECT_NE(host->Calls("DebugPrint")[0].find("cut"), std::string::npos);
}

// 70,000 sharers of one text passed a 16-bit count and freed it early.
TEST_F(KivString, SharingCountsDoNotWrap) {
  KivStringC key("member");
  auto* many = new KivStringC[70000];
  for (int i = 0; i < 70000; ++i) many[i] = key;
  // The array's 70,000 strings plus key itself; in 16 bits this would read as 4465.
  EXPECT_EQ(key.RefCount(), 70001u);
  delete[] many;
  EXPECT_EQ(key.RefCount(), 1u);
  EXPECT_STREQ(key.c_str(), "member");
}

TEST_F(KivString, Utf8Rows) {
  // One 3-byte and two ASCII characters.
  KivStringC euro("\xE2\x82\xAC" "ab");
  EXPECT_EQ(euro.UTF8_Size(), 3);
  EXPECT_EQ(euro.UTF8_GetBuffer(0), euro.c_str());
  EXPECT_EQ(euro.UTF8_GetBuffer(1), euro.c_str() + 3);
  // An index equal to the character count gives the terminator's address; one more gives null.
  EXPECT_EQ(euro.UTF8_GetBuffer(3), euro.c_str() + 5);
  EXPECT_EQ(euro.UTF8_GetBuffer(4), nullptr);
  // a, one 2-byte character, b: the byte search finds byte 3, character 2.
  KivStringC aeb("a\xC3\xA9" "b");
  EXPECT_EQ(aeb.UTF8_Find("b", 1), 2);
  EXPECT_EQ(aeb.UTF8_Find("b", 4), -1);
  EXPECT_EQ(aeb.UTF8_Find("z", 0), -1);

  // Unlike the byte Mid, a negative start here lengthens the count: (-1, 1) starts at 0 and takes
  // two characters. The literals are split before "b" because it is a hex digit and would be read
  // as part of the escape.
  struct Case {
    const char* what;
    KivStringC got;
    const char* want;
  } cases[] = {
      {"Mid(1)", aeb.UTF8_Mid(1), "\xC3\xA9" "b"},
      {"Mid(-3)", aeb.UTF8_Mid(-3), "a\xC3\xA9" "b"},
      {"Mid(4)", aeb.UTF8_Mid(4), ""},
      {"Mid(1, 1)", aeb.UTF8_Mid(1, 1), "\xC3\xA9"},
      {"Mid(-1, 1)", aeb.UTF8_Mid(-1, 1), "a\xC3\xA9"},  // the count grows by the start
      {"Mid(1, 9)", aeb.UTF8_Mid(1, 9), "\xC3\xA9" "b"},
      {"Mid(0, 0)", aeb.UTF8_Mid(0, 0), ""},
      {"Mid(5, 1)", aeb.UTF8_Mid(5, 1), ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(c.got.c_str(), c.want) << c.what;

  KivStringC up("a\xC3\xA9z");
  // Only ASCII letters change case; the two bytes of the accented letter stay as they are.
  up.UTF8_MakeUpper();
  EXPECT_STREQ(up.c_str(), "A\xC3\xA9Z");
  up.UTF8_MakeLower();
  EXPECT_STREQ(up.c_str(), "a\xC3\xA9z");

  KivStringC app("x");
  // The count is in characters: 2 takes the three-byte sign and "c", four bytes in all.
  app.UTF8_Append("\xE2\x82\xAC" "cd", 2);
  EXPECT_STREQ(app.c_str(), "x\xE2\x82\xAC" "c");
  app.UTF8_Append("zz", 0);
  EXPECT_STREQ(app.c_str(), "x\xE2\x82\xAC" "c");

  // One code point for each encoded length from one to four bytes, written and then read back.
  struct Code {
    int cp;
    const char* bytes;
  } codes[] = {{0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"}};
  for (const Code& c : codes) {
    KivStringC s;
    s.UTF8_Initialize(c.cp);
    EXPECT_STREQ(s.c_str(), c.bytes) << c.cp;
    int back = -1;
    KivStringC::UTF8_ReadCharacter(s.c_str(), &back);
    EXPECT_EQ(back, c.cp);
  }
}

// A lead byte just before the terminator read continuation bytes beyond it.
TEST_F(KivString, Utf8DecodingStopsAtTheTerminator) {
  // 0xE2 announces three bytes but the terminator follows. The "xy" behind it would be taken as
  // continuation bytes by a decoder that does not stop.
  const char text[] = {'a', '\xE2', 0, 'x', 'y', 0};
  int c = -1;
  const char* p = KivStringC::UTF8_ReadCharacter(text + 1, &c);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(p, text + 2);
  KivStringC s(text);
  // The cut lead byte decodes to 0 and is not counted as a character, yet UTF8_Mid and
  // UTF8_MakeUpper keep it in the text.
  EXPECT_EQ(s.UTF8_Size(), 1);
  EXPECT_EQ(s.UTF8_GetBuffer(2), nullptr);
  EXPECT_STREQ(s.UTF8_Mid(1).c_str(), "\xE2");
  s.UTF8_MakeUpper();
  EXPECT_STREQ(s.c_str(), "A\xE2");
}
