// The message record: field limits, typed reads, the text conversions.
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "fenramsg_fixture.h"
#include "ui/host/fenra.h"
#include "ui/host/fenramessage.h"

namespace fenramsg {
namespace {

std::string Take(char* s) {
  std::string out = s ? s : "(null)";
  Fenra::FreeMem(s);
  return out;
}

using FenraMessageRecord = MemoryOnly;

TEST_F(FenraMessageRecord, TheTwentyFirstValueIsDroppedOnEveryAdd) {
  FenraMessage m;
  for (int i = 0; i < 21; ++i) m.AddInt(i);
  EXPECT_EQ(m.GetNumFields(), 20u);
  EXPECT_EQ(m.GetIntField(19), 19);
  m.AddStringCopy("late");
  m.AddUtf8StringCopy("late");
  m.AddBool(1);
  m.AddFloat(1.0f);
  EXPECT_EQ(m.GetNumFields(), 20u);
  EXPECT_EQ(m.GetFieldType(19), FENRA_FIELD_INT);
  m.Clear();
  EXPECT_EQ(m.GetNumFields(), 0u);
}

TEST_F(FenraMessageRecord, TypedReadsOfEachKind) {
  FenraMessage m;
  char text[] = "abc";
  m.AddBool(1);        // 0
  m.AddFloat(2.9f);    // 1
  m.AddFloat(-2.9f);   // 2
  m.AddInt(3);         // 3
  m.AddFloat(1.5f);    // 4
  m.AddString(text);   // 5
  m.AddStringCopy("copy");  // 6
  m.AddFloat(NAN);     // 7
  m.AddFloat(3e9f);    // 8
  m.AddFloat(-3e9f);   // 9
  EXPECT_EQ(m.GetIntField(0), 0);  // a bool is no int
  EXPECT_EQ(Take(m.GetFieldAsString(0)), "1");
  EXPECT_EQ(m.GetBoolField(0), 1);
  EXPECT_EQ(m.GetIntField(1), 2);
  EXPECT_EQ(m.GetIntField(2), -2);
  EXPECT_EQ(m.GetFloatField(3), 3.0f);
  EXPECT_EQ(Take(m.GetFieldAsString(4)), "1.500000");
  EXPECT_EQ(Take(m.GetFieldAsString(3)), "3");
  EXPECT_EQ(m.GetIntField(7), INT_MIN);
  EXPECT_EQ(m.GetIntField(8), INT_MAX);
  EXPECT_EQ(m.GetIntField(9), INT_MIN);
  EXPECT_EQ(m.GetStringField(5), text);  // the caller's text, not a copy
  EXPECT_EQ(m.GetFieldType(6), FENRA_FIELD_OWNEDSTRING);
  EXPECT_STREQ(m.GetStringField(6), "copy");
  EXPECT_EQ(m.GetIntField(5), 0);
  EXPECT_EQ(m.GetFloatField(5), 0.0f);
  // Past the count: neutral answers, and the type reads as a string.
  EXPECT_EQ(m.GetFieldType(10), FENRA_FIELD_STRING);
  EXPECT_EQ(m.GetStringField(10), nullptr);
  EXPECT_EQ(m.GetFieldAsString(10), nullptr);
  EXPECT_EQ(m.GetFieldAsUtf8String(10), nullptr);
  EXPECT_EQ(m.GetIntField(10), 0);
  EXPECT_EQ(m.GetBoolField(10), 0);
  m.Clear();
}

// A number sent where a handler reads text reads as no text, never as a
// pointer made of the number.
TEST_F(FenraMessageRecord, NonStringFieldsReadAsNoText) {
  FenraMessage m;
  m.AddInt(0x1234);
  m.AddFloat(2.0f);
  m.AddBool(1);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(m.GetStringField(i), nullptr) << i;
    EXPECT_STREQ(m.GetText(i), "") << i;
  }
  EXPECT_STREQ(m.GetText(3), "");
  m.AddString(nullptr);
  EXPECT_STREQ(m.GetText(3), "");
  EXPECT_EQ(Take(m.GetFieldAsUtf8String(3)), "");
}

TEST_F(FenraMessageRecord, ConversionsBetweenSingleByteAndUtf8) {
  // A script's two bytes C3 A9 arrive as E9, and go back as C3 A9.
  FenraMessage m;
  m.AddUtf8StringCopy("caf\xC3\xA9");
  EXPECT_STREQ(m.GetStringField(0), "caf\xE9");
  EXPECT_EQ(Take(m.GetFieldAsUtf8String(0)), "caf\xC3\xA9");
  EXPECT_EQ(Take(m.GetFieldAsString(0)), "caf\xE9");
  m.Clear();
  EXPECT_EQ(FenraMessage::Utf8EncodeIfNeeded("abc"), nullptr);
  EXPECT_EQ(Take(FenraMessage::Utf8Encode("abc")), "abc");
  EXPECT_EQ(Take(FenraMessage::Utf8Encode("\xFF")), "\xC3\xBF");
  // Only the two low bits of a lead byte count.
  EXPECT_EQ(Take(FenraMessage::Utf8Decode("\xE2\x82x")), "\x82x");
  // A lead byte at the end takes the terminator's bits and stays terminated.
  const std::string tail = Take(FenraMessage::Utf8Decode("a\xC3"));
  EXPECT_EQ(tail, std::string("a\xC0", 2));
  const char* p = "\xC3";
  EXPECT_EQ(u8(FenraMessage::Utf8DecodeChar(&p)), 0xC0);
  EXPECT_EQ(*p, 0) << "stops on the terminator";
  const char* q = "\xC3\xA9z";
  EXPECT_EQ(u8(FenraMessage::Utf8DecodeChar(&q)), 0xE9);
  EXPECT_EQ(*q, 'z');
}

// Lengths are full width: texts of 64 KiB and more round-trip whole.
TEST_F(FenraMessageRecord, LongTextsKeepTheirLength) {
  const std::string game(70000, '\xE9');
  char* utf8 = FenraMessage::Utf8Encode(game.c_str());
  ASSERT_NE(utf8, nullptr);
  EXPECT_EQ(std::strlen(utf8), 140000u);
  FenraMessage m;
  m.AddUtf8StringCopy(utf8);
  Fenra::FreeMem(utf8);
  EXPECT_EQ(std::string(m.GetStringField(0)), game);
  m.Clear();
}

}  // namespace
}  // namespace fenramsg
