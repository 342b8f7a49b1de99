/*
 * Checks the text helpers behind the screens: times, speeds, ordinals, dates, session names,
 * database names and message fields turned into numbers. Most tests are tables of an input and its
 * exact expected text, run through a buffer that the test owns. Two small wrappers serve the time
 * formats, and a template wraps the formatters that write into a length-carrying record, checking
 * the bytes behind it. The tests of paint-scheme and driver names run on a fixture that builds a
 * tiny database before each test and takes it down afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "support/db_engine.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/uisutils.h"

namespace {

// The buffer is filled with 'x' first, so a text left without its terminator shows stray
// characters instead of passing on memory that happened to be zero.
std::string Time(f32 t) {
  char out[kUISTimeTextSize];
  std::memset(out, 'x', sizeof out);
  UISUtils_FormatTimeString(t, out);
  return out;
}
std::string LongTime(f32 t) {
  char out[kUISTimeTextSize];
  UISUtils_FormatLongTimeString(t, out);
  return out;
}
// Formats into a record of the given length inside a guarded buffer; the
// bytes after the record must stay untouched.
template <class F>
std::string Record(u32 length, F format) {
  char buffer[64];
  std::memset(buffer, '#', sizeof buffer);
  // The record claims only the given length although 64 bytes stand behind it, so an overrun lands
  // in the '#' bytes and is reported, not in foreign memory. The length must therefore stay at or
  // below 64.
  UISString_t rec{0, length, buffer};
  format(&rec);
  for (u32 i = length; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << "written past the record at " << i;
  // The read is bounded by the length, so a record filled to its last byte without a terminator
  // cannot pull the '#' guard into the result.
  return length ? std::string(buffer, strnlen(buffer, length)) : std::string();
}

TEST(UISUtils, TimeSplitAndFormatsFollowTheTable) {
  struct Case {
    f32 t;
    const char* shortText;
    const char* longText;
  } cases[] = {
      {59.9996f, "1:00.000", "1:00.000"},   {5.25f, "5.250", "5.250"},
      {12.5f, "12.500", "12.500"},          {9.9f, "9.900", "9.900"},
      {6000.0f, "--:--.---", "1:40:00.000"}, {3725.5f, "62:05.500", "1:02:05.500"},
      {5999.0f, "99:59.000", "1:39:59.000"}, {-65.125f, "1:05.125", "1:05.125"},
      {0.0f, "0.000", "0.000"},             {360000.0f, "--:--.---", "--:--:--.---"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Time(c.t), c.shortText) << c.t;
    EXPECT_EQ(LongTime(c.t), c.longText) << c.t;
  }
  u16 h, m, s, ms;
  u8 neg;
  // The split returns the sign apart from the parts: 3725.5 is 1 h, 2 min, 5 s and 500 ms, with
  // the flag set to 1.
  UISUtils_ConvertTime(-3725.5f, &h, &m, &s, &ms, &neg);
  EXPECT_EQ((std::vector<int>{h, m, s, ms, neg}), (std::vector<int>{1, 2, 5, 500, 1}));
}

TEST(UISUtils, TimesThatAreNotNumbersOrTooLargeReadAsDashes) {
  // 4.3e6 seconds is 4.3e9 milliseconds, just above what 32 unsigned bits hold (4,294,967,295), so
  // a wrapped count would show here as a plausible time.
  for (f32 t : {std::numeric_limits<f32>::quiet_NaN(), std::numeric_limits<f32>::infinity(),
                -std::numeric_limits<f32>::infinity(), 1e30f, -1e30f, 4.3e6f}) {
    EXPECT_EQ(Time(t), "--:--.---") << t;
    EXPECT_EQ(LongTime(t), "--:--:--.---") << t;
  }
}

TEST(UISUtils, RecordsAreWrittenWithinTheirLength) {
  EXPECT_EQ(Record(20, [](UISString_t* r) { UISUtils_FormatNumber(1234567, r); }), "1,234,567");
  EXPECT_EQ(Record(20, [](UISString_t* r) { UISUtils_FormatNumber(999, r); }), "999");
  EXPECT_EQ(Record(20, [](UISString_t* r) { UISUtils_FormatNumber(1000, r); }), "1,000");
  EXPECT_EQ(Record(20, [](UISString_t* r) { UISUtils_FormatNumber(0, r); }), "0");
  EXPECT_EQ(Record(20, [](UISString_t* r) { UISUtils_FormatNumber(-1234567, r); }), "-1,234,567");
  // The smallest int has no positive counterpart in its own type, so the digits cannot be had by
  // simply negating it.
  EXPECT_EQ(Record(20, [](UISString_t* r) { UISUtils_FormatNumber(std::numeric_limits<int>::min(), r); }),
            "-2,147,483,648");
  // 2,147,483,647 is 13 characters: cut at the record's 10 and 11.
  EXPECT_EQ(Record(11, [](UISString_t* r) { UISUtils_FormatNumber(2147483647, r); }), "2,147,483,");
  EXPECT_EQ(Record(10, [](UISString_t* r) { UISUtils_FormatNumber(2147483647, r); }), "2,147,483");
  // A four-digit lap time in a record of 4.
  EXPECT_EQ(Record(4, [](UISString_t* r) { UISUtils_FormatTime(1234.5f, r); }), "20:");
  // With length 0 the guard loop starts at byte 0, so even a lone terminator would be caught.
  EXPECT_EQ(Record(0, [](UISString_t* r) { UISUtils_FormatTime(1.0f, r); }), "");
  EXPECT_EQ(Record(20, [](UISString_t* r) { UISUtils_FormatTime(75.25f, r); }), "1:15.250");
  // The record form rounds to three decimals, unlike the plain speed string, which cuts to two.
  EXPECT_EQ(Record(20, [](UISString_t* r) { UISUtils_FormatSpeed(187.9996f, r); }), "188.000");
  EXPECT_EQ(Record(20, [](UISString_t* r) { UISUtils_FormatSpeed(0.0004f, r); }), "0.000");
  EXPECT_EQ(Record(20, [](UISString_t* r) { UISUtils_FormatSpeed(-1.5f, r); }), "-1.500");
  EXPECT_EQ(Record(20, [](UISString_t* r) { UISUtils_FormatSpeed(std::nanf(""), r); }), "0.000");
  // The huge speed reads as the first four digits of 2147483647, the largest 32-bit int; the fifth
  // byte is the terminator.
  EXPECT_EQ(Record(5, [](UISString_t* r) { UISUtils_FormatSpeed(1e30f, r); }), "2147");
}

// Rounding would turn 187.999 into 188.00; the expected text is 187.99. For -0.5 the whole part is
// 0, which carries no sign, so the minus has to come from the value itself.
TEST(UISUtils, SpeedStringTruncatesBothParts) {
  char out[kUISSpeedTextSize];
  UISUtils_FormatSpeedString(187.999f, out);
  EXPECT_STREQ(out, "187.99");
  UISUtils_FormatSpeedString(3.0f, out);
  EXPECT_STREQ(out, "3.00");
  UISUtils_FormatSpeedString(-0.5f, out);
  EXPECT_STREQ(out, "-0.50");
  UISUtils_FormatSpeedString(std::numeric_limits<f32>::infinity(), out);
  EXPECT_STREQ(out, "0.00");
}

// 11, 12 and 13 take "th" in every hundred, hence 111th and 112th, while 21 and 101 go by their
// last digit.
TEST(UISUtils, OrdinalsFollowTheLastTwoDigits) {
  struct Case {
    u8 n;
    const char* text;
  } cases[] = {{1, "1st"},   {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {11, "11th"},  {12, "12th"},
               {13, "13th"}, {21, "21st"},   {22, "22nd"},   {43, "43rd"},   {100, "100th"}, {101, "101st"},
               {111, "111th"}, {112, "112th"}, {255, "255th"}, {0, "0th"}};
  for (const Case& c : cases) {
    char out[8];
    UISUtils_FormatPos(c.n, out, sizeof out);
    EXPECT_STREQ(out, c.text);
  }
  char small[4];
  std::memset(small, '#', sizeof small);
  // The size counts the terminator: 3 leaves room for "11", and the fourth byte is the guard.
  UISUtils_FormatPos(112, small, 3);
  EXPECT_STREQ(small, "11");
  EXPECT_EQ(small[3], '#');
}

TEST(UISUtils, QualifyingAndFinishingTexts) {
  struct Case {
    s32 pos;
    const char* qualified;
    const char* finished;
  } cases[] = {
      {1, "Qualified pole position", "You WON!!!"},
      {2, "Qualified 2nd position", "Finished 2nd position"},
      {3, "Qualified 3rd position", "Finished 3rd position"},
      {4, "Qualified 4th position", "Finished 4th position"},
      {11, "Qualified 11th position", "Finished 11th position"},
      {12, "Qualified 12th position", "Finished 12th position"},
      {13, "Qualified 13th position", "Finished 13th position"},
      {21, "Qualified 21st position", "Finished 21st position"},
      {42, "Qualified 42nd position", "Finished 42nd position"},
  };
  for (const Case& c : cases) {
    char q[kUISPosTextSize], f[kUISPosTextSize];
    UISUtils_FormatQualifyingPos(c.pos, q, sizeof q);
    UISUtils_FormatFinishingPos(c.pos, f);
    EXPECT_STREQ(q, c.qualified);
    EXPECT_STREQ(f, c.finished);
  }
  char q[10];
  std::memset(q, '#', sizeof q);
  // A size of 9 keeps eight characters and the terminator, leaving q[9] untouched.
  UISUtils_FormatQualifyingPos(2, q, 9);
  EXPECT_STREQ(q, "Qualifie");
  EXPECT_EQ(q[9], '#');
}

// The day is padded to two digits and the year to four. A month outside 1 to 12 is printed as its
// number.
TEST(UISUtils, DatesNameTheMonth) {
  char out[kUISDateTextSize];
  UISUtils_FancyDateToString(out, 7, 4, 2003);
  EXPECT_STREQ(out, "Won July 04, 2003");
  UISUtils_FancyDateToString(out, 1, 31, 999);
  EXPECT_STREQ(out, "Won January 31, 0999");
  UISUtils_FancyDateToString(out, 12, 1, 2004);
  EXPECT_STREQ(out, "Won December 01, 2004");
  UISUtils_FancyDateToString(out, 13, 1, 2004);
  EXPECT_STREQ(out, "Won Month 13 01, 2004");
  UISUtils_FancyDateToString(out, 0, 1, 2004);
  EXPECT_STREQ(out, "Won Month 0 01, 2004");
  // Only the length is checked here: three eleven-character numbers must still end inside the
  // buffer.
  UISUtils_FancyDateToString(out, std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                             std::numeric_limits<int>::min());
  EXPECT_LT(std::strlen(out), kUISDateTextSize);
}

TEST(UISUtils, SessionNames) {
  AbsentResetAll();
  AbsentClearAnswers();
  // The value is not read as a simple set of flags: 32, 34, 51 and 55 are all "Race", yet 33 falls
  // back to "Event", as do 0 and 65535.
  struct Case {
    u16 session;
    const char* name;
  } cases[] = {{1, "Practice 1"}, {2, "Qualify"}, {19, "Qualify"}, {4, "Sorvic"}, {23, "Sorvic"},
               {8, "Practice 2"}, {16, "Happy Hour"}, {32, "Race"}, {34, "Race"}, {51, "Race"},
               {55, "Race"},     {0, "Event"},   {33, "Event"}, {65535, "Event"}};
  for (const Case& c : cases) {
    char out[kUISSessionTextSize];
    UISUtils_FormatRaceSessionName(out, 7, c.session);
    EXPECT_STREQ(out, c.name) << c.session;
  }
}

// Paint-scheme and driver names read the database.
class UISUtilsDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x200000));
    ASSERT_TRUE(TestDbLoadSource(R"(table KSRC 4
col DIRC uint 16
col YKSC uint 16
col NXTC uint 8
col MANC string 256
col NSRC string 64
row 5 12 0 "Corvane" "CRV"
row 116 3 0 "Tallow Works" "TW"
table RVRD 4
col DIRD int 32
col MANF string 128
col MANL string 128
row 100 "Arlo" "Ashgrove"
row 101 "" "Solo"
)"));
  }
  // The heap goes last, after the database layers have shut.
  void TearDown() override {
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
};

TEST_F(UISUtilsDb, SchemeAndDriverNames) {
  char out[32];
  // Scheme 5 puts its YKSC number before the name, while 116 gives the name alone although its row
  // holds a 3.
  UISUtils_GetCarSkinName(5, 0, out, sizeof out);
  EXPECT_STREQ(out, "12 Corvane");
  UISUtils_GetCarSkinName(116, 0, out, sizeof out);
  EXPECT_STREQ(out, "Tallow Works");
  UISUtils_GetShortCarSkinName(5, 0, out, sizeof out);
  EXPECT_STREQ(out, "Scheme 12-CRV");
  UISUtils_GetShortCarSkinName(116, 0, out, sizeof out);
  EXPECT_STREQ(out, "Scheme TW");
  std::strcpy(out, "stale");
  // Both rows have NXTC 0, so asking for 1 finds none, and the stale text must be replaced by an
  // empty one.
  UISUtils_GetCarSkinName(5, 1, out, sizeof out);
  EXPECT_STREQ(out, "");
  char small[6];
  std::memset(small, '#', sizeof small);
  UISUtils_GetCarSkinName(5, 0, small, 5);
  EXPECT_STREQ(small, "12 C");
  EXPECT_EQ(small[5], '#');
  char name[kUISDriverNameSize];
  UISUtils_VuiFormatDriverName_Abbreviated(name, 100);
  EXPECT_STREQ(name, "A. Ashgrove");
  // Driver 101 has an empty first name, so no initial or dot precedes the last name.
  UISUtils_VuiFormatDriverName_Abbreviated(name, 101);
  EXPECT_STREQ(name, "Solo");
  UISUtils_VuiFormatDriverName_Abbreviated(name, 999);
  EXPECT_STREQ(name, "");
}

// A message field as a float by its type; texts the caller owns and fields
// past the count read 0.
TEST(UISUtils, FloatFieldsAreReadWhateverTheirType) {
  char owned[] = "12.75";
  char plain[] = "3.5";
  char word[] = "fast";
  FenraMessage m;
  m.AddFloat(-2.5f);
  m.AddInt(-7);
  m.AddBool(1);
  m.AddBool(0);
  m.AddString(plain);
  // Owned texts set by hand: the record is never cleared, so nothing frees them.
  m.m_aFields[m.m_uNumFields++] = FenraField{FENRA_FIELD_OWNEDSTRING, {owned}};
  // A text that is no number and a null text both read 0.
  m.m_aFields[m.m_uNumFields++] = FenraField{FENRA_FIELD_OWNEDSTRING, {word}};
  m.m_aFields[m.m_uNumFields++] = FenraField{FENRA_FIELD_OWNEDSTRING, {nullptr}};
  // Eight fields are filled, so the ninth entry, index 8, asks past the count. Index 4 is the
  // caller's "3.5", which reads 0, while the owned "12.75" at index 5 is parsed.
  const f32 want[] = {-2.5f, -7.0f, 1.0f, 0.0f, 0.0f, 12.75f, 0.0f, 0.0f, 0.0f};
  for (u32 i = 0; i < std::size(want); ++i) EXPECT_EQ(UISUtils_VuiExtractFloatField(m, i), want[i]) << "field " << i;
}

}  // namespace
