// Shared UI text formats. Each writer formats into its own bounded buffer
// first, then copies what fits, so no caller's buffer is overrun.
#include "ui/screens/uisutils.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/modes/allstar.h"
#include "game/modes/seasonmgr.h"
#include "ui/host/fenramessage.h"

namespace {
// The car whose paint schemes carry no number.
constexpr int kNumberlessCar = 116;

// select 'MANC' into :str and 'YKSC' into :i32 from 'KSRC' where 'DIRC' = :i32 and 'NXTC' = :i32
constexpr char kSqlSkinName[] =
    "\x91"" 'MANC' \x97"" \x88"" \xB8"" 'YKSC' \x97"" \x82"" \x96"" 'KSRC' \x94"" 'DIRC' = \x82"" \xB8"" 'NXTC' = \x82""";
// select 'YKSC' into :i32 and 'NSRC' into :str from 'KSRC' where 'DIRC' = :i32 and 'NXTC' = :i32
constexpr char kSqlSkinShortName[] =
    "\x91"" 'YKSC' \x97"" \x82"" \xB8"" 'NSRC' \x97"" \x88"" \x96"" 'KSRC' \x94"" 'DIRC' = \x82"" \xB8"" 'NXTC' = \x82""";

// Does nothing for a null or zero-sized buffer. Otherwise the text is cut to size - 1 characters
// and always terminated.
__attribute__((format(printf, 3, 4))) void Put(char* out, u32 size, const char* fmt, ...) {
  if (!out || size == 0) return;
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(out, size, fmt, args);
  va_end(args);
}

// The record's length is read as the capacity of its buffer and is not updated to the length
// written.
void PutRecord(UISString_t* out, const char* text) {
  if (!out || !out->text || out->length == 0) return;
  Put(out->text, out->length, "%s", text);
}

// The last two digits are checked first, so 11 and 112 get "th" while 21 gets "st" and 102 gets
// "nd".
const char* OrdinalSuffix(int n) {
  int v = n < 0 ? -n : n;
  if (v % 100 >= 10 && v % 100 <= 19) return "th";
  switch (v % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Thousandths of a speed rounded to the nearest, kept inside an int.
long long SpeedThousandths(f32 v) {
  // NaN and infinity become 0, since neither can be converted to an integer.
  if (!std::isfinite(v)) return 0;
  const f32 scaled = v * 1000.0f;
  if (scaled >= 2147483647.0f) return 2147483647LL;
  if (scaled <= -2147483647.0f) return -2147483647LL;
  // The cast drops the fraction, so half a unit is added away from zero first: 1234.6 becomes 1235
  // and -1234.6 becomes -1235.
  return static_cast<long long>(scaled + (scaled < 0 ? -0.5f : 0.5f));
}
}  // namespace

// Splits the size of the time into parts and reports the sign only through the flag; each output
// may be null. 3725.5 seconds make 3725500 milliseconds, hence 62 minutes in all, and come out as
// 1 h, 2 m, 5 s and 500 ms.
void UISUtils_ConvertTime(f32 t, u16* h, u16* m, u16* s, u16* ms, u8* negative) {
  if (negative) *negative = t < 0.0f ? 1 : 0;
  // Past 32 bits of milliseconds (and NaN) the conversion would be undefined.
  const f32 scaled = (std::fabs(t) + 0.0005f) * 1000.0f;
  const u32 total = std::isfinite(scaled) && scaled < 4294967040.0f ? static_cast<u32>(scaled) : 0xFFFFFFFFu;
  const u32 minutesTotal = total / 60000u;
  if (ms) *ms = u16(total % 1000u);
  if (s) *s = u16(total / 1000u - 60u * minutesTotal);
  if (m) *m = u16(minutesTotal % 60u);
  if (h) *h = u16(minutesTotal / 60u);
}

// Needs room for kUISTimeTextSize characters. Hours are folded into minutes, so 3725.5 gives
// "62:05.500", and from 100 minutes on it shows dashes. The sign is not shown.
void UISUtils_FormatTimeString(f32 seconds, char* out) {
  u16 h, m, s, ms;
  u8 neg;
  UISUtils_ConvertTime(seconds, &h, &m, &s, &ms, &neg);
  const int minutes = 60 * int(h) + int(m);
  if (minutes == 0)
    Put(out, kUISTimeTextSize, s > 9 ? "%02d.%03d" : "%d.%03d", int(s), int(ms));
  else if (minutes > 99)
    Put(out, kUISTimeTextSize, "--:--.---");
  else
    Put(out, kUISTimeTextSize, "%d:%02d.%03d", minutes, int(s), int(ms));
}

void UISUtils_FormatTime(f32 seconds, UISString_t* out) {
  char text[kUISTimeTextSize];
  UISUtils_FormatTimeString(seconds, text);
  PutRecord(out, text);
}

// Keeps hours apart, so 3725.5 gives "1:02:05.500"; dashes appear only from 100 hours on. The sign
// is dropped here too.
void UISUtils_FormatLongTimeString(f32 seconds, char* out) {
  u16 h, m, s, ms;
  u8 neg;
  UISUtils_ConvertTime(seconds, &h, &m, &s, &ms, &neg);
  if (h == 0) {
    if (m == 0)
      Put(out, kUISTimeTextSize, s > 9 ? "%02d.%03d" : "%d.%03d", int(s), int(ms));
    else
      Put(out, kUISTimeTextSize, "%d:%02d.%03d", int(m), int(s), int(ms));
  } else if (h > 99) {
    Put(out, kUISTimeTextSize, "--:--:--.---");
  } else {
    Put(out, kUISTimeTextSize, "%d:%02d:%02d.%03d", int(h), int(m), int(s), int(ms));
  }
}

void UISUtils_FormatSpeed(f32 v, UISString_t* out) {
  const long long th = SpeedThousandths(v);
  // The sign is printed on its own, because -500 thousandths have a whole part of 0 and would
  // otherwise lose it: this way they read "-0.500".
  const long long a = th < 0 ? -th : th;
  char text[32];
  Put(text, sizeof text, "%s%lld.%03lld", th < 0 ? "-" : "", a / 1000, a % 1000);
  PutRecord(out, text);
}

void UISUtils_FormatSpeedString(f32 v, char* out) {
  if (!std::isfinite(v)) v = 0.0f;
  // The largest float below 2^31; clamping to it keeps the cast to int defined.
  if (v > 2147483520.0f) v = 2147483520.0f;
  if (v < -2147483520.0f) v = -2147483520.0f;
  const int whole = static_cast<int>(v);
  // Hundredths are cut off, not rounded, unlike the thousandths in UISUtils_FormatSpeed.
  int hundredths = static_cast<int>((v - f32(whole)) * 100.0f);
  if (hundredths < 0) hundredths = -hundredths;
  // A whole part other than 0 carries its own minus, so one is added only for values such as
  // -0.25.
  Put(out, kUISSpeedTextSize, "%s%d.%02d", v < 0.0f && whole == 0 ? "-" : "", whole, hundredths);
}

void UISUtils_FormatPos(u8 n, char* out, u32 size) { Put(out, size, "%d%s", int(n), OrdinalSuffix(n)); }

void UISUtils_FormatQualifyingPos(s32 position, char* out, u32 size) {
  if (position == 1) {
    Put(out, size, "Qualified pole position");
    return;
  }
  // Only 11 to 13 read "th" whatever their last digit; every other position goes by it.
  const char* suffix = position >= 11 && position <= 13 ? "th" : OrdinalSuffix(position % 10);
  Put(out, size, "Qualified %d%s position", int(position), suffix);
}

void UISUtils_FormatFinishingPos(s32 position, char* out) {
  if (position == 1) {
    Put(out, kUISPosTextSize, "You WON!!!");
    return;
  }
  const char* suffix = position >= 11 && position <= 13 ? "th" : OrdinalSuffix(position % 10);
  Put(out, kUISPosTextSize, "Finished %d%s position", int(position), suffix);
}

// Month 3, day 7, year 2004 gives "Won March 07, 2004"; a month outside 1 to 12 is printed as its
// number instead of indexing past the names.
void UISUtils_FancyDateToString(char* out, int month, int day, int year) {
  if (month >= 1 && month <= 12)
    Put(out, kUISDateTextSize, "Won %s %02d, %04d", kMonths[month - 1], day, year);
  else
    Put(out, kUISDateTextSize, "Won Month %d %02d, %04d", month, day, year);
}

void UISUtils_FormatNumber(int n, UISString_t* out) {
  char digits[16];
  // Widened first, since the smallest int has no positive counterpart in 32 bits.
  const long long v = n;
  Put(digits, sizeof digits, "%lld", v < 0 ? -v : v);
  const int len = int(std::strlen(digits));
  char text[32];
  int at = 0;
  if (n < 0) text[at++] = '-';
  for (int i = 0; i < len; ++i) {
    // A comma goes where the digits still to come are a multiple of three. 1234567 has 7 digits
    // and 7 % 3 is 1, so commas fall before digits 1 and 4: "1,234,567". Testing i > 0 prevents a
    // leading comma in numbers like 123456.
    if (i > 0 && i % 3 == len % 3) text[at++] = ',';
    text[at++] = digits[i];
  }
  text[at] = '\0';
  PutRecord(out, text);
}

// Several session codes share a name, and an unknown code reads "Event".
void UISUtils_FormatRaceSessionName(char* out, u32 raceId, u16 session) {
  const char* name = "Event";
  switch (session) {
    case 1: name = "Practice 1"; break;
    case 2:
    case 19: name = "Qualify"; break;
    case 4:
    case 23: name = "Sorvic"; break;
    case 8: name = "Practice 2"; break;
    case 16: name = "Happy Hour"; break;
    case 32:
    case 34:
    case 51:
    case 55:
      // Asked before the all-star type, so a charity event is named as such whatever its type.
      if (RaceIsCharityEvent(s32(raceId))) {
        name = "Charity";
        break;
      }
      switch (AllStarGetTypeByRaceId(u16(raceId))) {
        case 1:
        case 4: name = "All-Star"; break;
        case 2: name = "Challenge"; break;
        case 6: name = "Test Day"; break;
        default: name = "Race"; break;
      }
      break;
    default: break;
  }
  Put(out, kUISSessionTextSize, "%s", name);
}

// Leaves an empty text when the query fails. Otherwise the number comes before the name, except
// for the car whose schemes have none.
void UISUtils_GetCarSkinName(int car, int scheme, char* out, int max) {
  if (!out || max <= 0) return;
  char name[256] = {};
  s32 number = 0;
  if (QDbCompilePerformOp(nullptr, kSqlSkinName, name, &number, s32(car), s32(scheme)) != QDB_ERROR_NONE) {
    out[0] = '\0';
    return;
  }
  if (car == kNumberlessCar)
    Put(out, u32(max), "%s", name);
  else
    Put(out, u32(max), "%d %s", int(number), name);
}

void UISUtils_GetShortCarSkinName(int car, int scheme, char* out, int max) {
  if (!out || max <= 0) return;
  char name[256] = {};
  s32 number = 0;
  // This statement yields the number before the name, the reverse of the one in
  // UISUtils_GetCarSkinName, so the two targets are swapped as well.
  if (QDbCompilePerformOp(nullptr, kSqlSkinShortName, &number, name, s32(car), s32(scheme)) != QDB_ERROR_NONE) {
    out[0] = '\0';
    return;
  }
  if (car == kNumberlessCar)
    Put(out, u32(max), "Scheme %s", name);
  else
    Put(out, u32(max), "Scheme %d-%s", int(number), name);
}

void UISUtils_VuiFormatDriverName_Abbreviated(char* out, int driver) {
  char first[256] = {}, last[256] = {};
  DriverGetName(driver, first, last);
  // With no first name the last name stands alone, rather than after a bare point.
  if (first[0])
    Put(out, kUISDriverNameSize, "%c. %s", first[0], last);
  else
    Put(out, kUISDriverNameSize, "%s", last);
}

// Any field can be read as a number: an index past the end, a null string or an unlisted type
// gives 0, and so does text that does not start with a number.
f32 UISUtils_VuiExtractFloatField(const FenraMessage& msg, u32 i) {
  if (i >= msg.GetNumFields()) return 0.0f;
  const FenraField& f = msg.m_aFields[i];
  switch (f.eType) {
    case FENRA_FIELD_FLOAT: return f.fValue;
    case FENRA_FIELD_INT: return f32(f.iValue);
    case FENRA_FIELD_BOOL: return f.bValue ? 1.0f : 0.0f;
    case FENRA_FIELD_OWNEDSTRING: return f.strValue ? std::strtof(f.strValue, nullptr) : 0.0f;
    default: return 0.0f;
  }
}
