// The script Date class.
#include "ui/runtime/IvoxDate.h"

#include <cmath>
#include <cstdlib>

#include "ui/runtime/IvoxNative.h"
#include "ui/runtime/IvoxWordTable.h"
#include "ui/runtime/Ivox_local.h"

namespace {
// Carries wrap instead of overflowing on the extreme values a script can set.
s32 Step(s32 v, int by) { return s32(u32(v) + u32(by)); }

const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jly", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Doomsday weekdays of four successive centuries, Sunday being 0: 1900s Wednesday, 2000s Tuesday,
// 2100s Sunday, 2200s Friday. The Gregorian pattern then repeats.
const int kCenturyAnchors[4] = {3, 2, 0, 5};

// The order matters: IsUTC tests ranges, Method takes codes below kSetDate for getters, and each
// code indexes kRoutines and s_methods. Codes start at 1, so slot 0 belongs to no member name.
enum : s32 {
  kGetDate = 1, kGetDay, kGetFullYear, kGetHours, kGetMilliseconds, kGetMinutes, kGetMonth, kGetSeconds, kGetTime,
  kGetTimezoneOffset, kGetUTCDate, kGetUTCDay, kGetUTCFullYear, kGetUTCHours, kGetUTCMilliseconds, kGetUTCMinutes,
  kGetUTCMonth, kGetUTCSeconds, kGetYear, kSetDate, kSetFullYear, kSetHours, kSetMilliseconds, kSetMinutes,
  kSetMonth, kSetSeconds, kSetTime, kSetUTCDate, kSetUTCFullYear, kSetUTCHours, kSetUTCMilliseconds,
  kSetUTCMinutes, kSetUTCMonth, kSetUTCSeconds, kSetYear, kToString, kUTC, kNumCodes
};
constexpr ivoxwords::Table<37, 128> kDateMembers{std::array<IvoxWordEntry, 37>{{
    {"getDate", kGetDate},
    {"getDay", kGetDay},
    {"getFullYear", kGetFullYear},
    {"getHours", kGetHours},
    {"getMilliseconds", kGetMilliseconds},
    {"getMinutes", kGetMinutes},
    {"getMonth", kGetMonth},
    {"getSeconds", kGetSeconds},
    {"getTime", kGetTime},
    {"getTimezoneOffset", kGetTimezoneOffset},
    {"getUTCDate", kGetUTCDate},
    {"getUTCDay", kGetUTCDay},
    {"getUTCFullYear", kGetUTCFullYear},
    {"getUTCHours", kGetUTCHours},
    {"getUTCMilliseconds", kGetUTCMilliseconds},
    {"getUTCMinutes", kGetUTCMinutes},
    {"getUTCMonth", kGetUTCMonth},
    {"getUTCSeconds", kGetUTCSeconds},
    {"getYear", kGetYear},
    {"setDate", kSetDate},
    {"setFullYear", kSetFullYear},
    {"setHours", kSetHours},
    {"setMilliseconds", kSetMilliseconds},
    {"setMinutes", kSetMinutes},
    {"setMonth", kSetMonth},
    {"setSeconds", kSetSeconds},
    {"setTime", kSetTime},
    {"setUTCDate", kSetUTCDate},
    {"setUTCFullYear", kSetUTCFullYear},
    {"setUTCHours", kSetUTCHours},
    {"setUTCMilliseconds", kSetUTCMilliseconds},
    {"setUTCMinutes", kSetUTCMinutes},
    {"setUTCMonth", kSetUTCMonth},
    {"setUTCSeconds", kSetUTCSeconds},
    {"setYear", kSetYear},
    {"toString", kToString},
    {"UTC", kUTC},
}}};

IvoxDate* Self(IvoxValue* v) { return v && v->isKind(IvoxVFT_Date) ? static_cast<IvoxDate*>(v) : nullptr; }

// One routine per member code; the code picks the field.
template <s32 Code>
IvoxValue* Method(IvoxValue* thisValue, int argc);

// Getter and setter of a field share one case. The full-year setters are absent because Method
// writes their fields itself; the seconds codes fall to the default.
s32* Field(IvoxSysClock& c, s32 code) {
  switch (code) {
    case kGetDate: case kSetDate: case kGetUTCDate: case kSetUTCDate: return &c.Date;
    case kGetFullYear: case kGetUTCFullYear: case kSetYear: return &c.Year;
    case kGetHours: case kSetHours: case kGetUTCHours: case kSetUTCHours: return &c.Hour;
    case kGetMilliseconds: case kSetMilliseconds: case kGetUTCMilliseconds: case kSetUTCMilliseconds:
      return &c.Hundredths;
    case kGetMinutes: case kSetMinutes: case kGetUTCMinutes: case kSetUTCMinutes: return &c.Minute;
    case kGetMonth: case kSetMonth: case kGetUTCMonth: case kSetUTCMonth: return &c.Month;
    default: return &c.Second;
  }
}
// getYear and setYear lie just outside the two ranges and so use the local clock.
constexpr bool IsUTC(s32 code) {
  return (code >= kGetUTCDate && code <= kGetUTCSeconds) || (code >= kSetUTCDate && code <= kSetUTCSeconds);
}

// The special codes must be tested before the general getter test Code < kSetDate; what remains
// after it are setters.
template <s32 Code>
IvoxValue* Method(IvoxValue* thisValue, int argc) {
  (void)argc;
  IvoxDate* d = Self(thisValue);
  if (!d) return gpUndefinedValue;
  IvoxSysClock& c = IsUTC(Code) ? d->m_utc : d->m_local;
  if constexpr (Code == kGetDay || Code == kGetUTCDay) {
    return IvoxInteger::Create(IvoxDate::getDayOfWeek(c.Year, c.Month, c.Date));
  } else if constexpr (Code == kGetYear) {
    return IvoxInteger::Create(int(unsigned(c.Year) - 1900u));
  } else if constexpr (Code == kGetTime || Code == kSetTime) {
    return IvoxInteger::Create(0);
  } else if constexpr (Code == kGetTimezoneOffset) {
    return IvoxInteger::Create(int(std::labs(long(d->m_iOffset)) * 60));
  } else if constexpr (Code == kToString) {
    KivStringC text;
    d->toString(text);
    return IvoxString::Create(text);
  } else if constexpr (Code == kUTC) {
    return gpUndefinedValue;
  } else if constexpr (Code < kSetDate) {
    return IvoxInteger::Create(*Field(c, Code));
  } else {
    if (argc <= 0) return gpUndefinedValue;
    if constexpr (Code == kSetFullYear || Code == kSetUTCFullYear) {
      c.Year = IvoxArg(0, argc)->toInteger();
      if (argc > 1) c.Month = IvoxArg(1, argc)->toInteger();
      if (argc > 2) c.Date = IvoxArg(2, argc)->toInteger();
    } else {
      *Field(c, Code) = IvoxArg(0, argc)->toInteger();
    }
    // The clock just written is the source and the other is rebuilt from it. setDates subtracts
    // its offset, so going from UTC to local passes it negated: with offset 2, setUTCHours(23)
    // gives 23 + 2 = 25, local hour 1 of the next day.
    if (IsUTC(Code) || Code == kSetUTCFullYear)
      IvoxDate::setDates(&d->m_utc, &d->m_local, -d->m_iOffset);
    else
      IvoxDate::setDates(&d->m_local, &d->m_utc, d->m_iOffset);
    return IvoxInteger::Create(0);
  }
}

template <s32... Codes>
constexpr std::array<IvoxNativeRoutine, kNumCodes> Routines(std::integer_sequence<s32, Codes...>) {
  return {{Method<Codes>...}};
}
const std::array<IvoxNativeRoutine, kNumCodes> kRoutines = Routines(std::make_integer_sequence<s32, kNumCodes>());
IvoxNativeFunction* s_methods[kNumCodes] = {};
}  // namespace

IvoxDate::IvoxDate() : IvoxObject(8, IvoxVFT_Date) {
  // Without a host clock both records stay zero, and the offset comes out as 0.
  if (gIvoxFuncs.pfnGetRealTimeClock) {
    gIvoxFuncs.pfnGetRealTimeClock(&m_local, true);
    gIvoxFuncs.pfnGetRealTimeClock(&m_utc, false);
  }
  const IvoxSysClock& l = m_local;
  const IvoxSysClock& u = m_utc;
  long offset;
  if (l.Date > u.Date)
    offset = long(l.Hour) + 24 - u.Hour;
  else if (l.Date == u.Date)
    offset = long(l.Hour) - u.Hour;
  else
    offset = long(l.Hour) - 24 - u.Hour;
  // The limit lets Method negate the offset without overflow, whatever hours the host reports.
  m_iOffset = offset < -1000 ? -1000 : offset > 1000 ? 1000 : int(offset);
}

IvoxDate* IvoxDate::Construct(int argc) {
  auto* d = new IvoxDate();
  s32* fields[7] = {&d->m_local.Year, &d->m_local.Month, &d->m_local.Date, &d->m_local.Hour,
                    &d->m_local.Minute, &d->m_local.Second, &d->m_local.Hundredths};
  for (int i = 0; i < 7 && i < argc; ++i) {
    const int v = IvoxArg(i, argc)->toInteger();
    if (v != -1) *fields[i] = v;
  }
  // The arguments went into local time alone, so UTC is derived again with the offset the
  // constructor measured.
  setDates(&d->m_local, &d->m_utc, d->m_iOffset);
  return d;
}

int IvoxDate::dateIsYearLeap(int y) {
  if (y % 4 != 0) return 0;
  if (y % 100 != 0) return 1;
  return y % 400 == 0;
}

// Months count from 0, so 1 is February and 3, 5, 8 and 10 are April, June, September and
// November. A month outside 0 to 11 gets 31 days.
int IvoxDate::dateGetNumDaysInMonth(int m, int y) {
  if (m == 1) return dateIsYearLeap(y) ? 29 : 28;
  if (m == 3 || m == 5 || m == 8 || m == 10) return 30;
  return 31;
}

// Doomsday method: each month has a date dd that falls on one weekday shared by the whole year.
// Century and year give that weekday, and the distance from dd gives the rest. For 4 July 2006 the
// anchor is 2, yy 6, q 1 and dd 11, so 9 % 7 = 2, Tuesday.
int IvoxDate::getDayOfWeek(int y, int m, int d) {
  const int c = y / 100;
  // Centuries before the 1900s are counted backwards, since % would keep a negative sign: 18 gives
  // index 3, Friday, as 22 does.
  const int index = c > 18 ? (c - 19) % 4 : (4 - (19 - c) % 4) % 4;
  const int anchor = index >= 0 && index < 4 ? kCenturyAnchors[index] : -1;
  const bool leap = dateIsYearLeap(y);
  long dd;
  switch (m) {
    case 0: dd = leap ? 32 : 31; break;
    case 1: dd = leap ? 29 : 28; break;
    case 2: dd = 7; break;
    case 4: dd = 9; break;
    case 6: dd = 11; break;
    case 8: dd = 5; break;
    case 10: dd = 7; break;
    // Serves April, June, August, October and December, where the date equals the month number: 4
    // April, 6 June, up to 12 December.
    default: dd = long(m) + 1; break;
  }
  if (anchor < 0 || dd < 0) return -1;
  // A date before dd is moved on by whole weeks until it is not, which keeps the remainder below
  // from going negative: 4 with dd 11 becomes 18.
  const long x = d >= dd ? long(d) : dd + 7 - (dd - d) % 7;
  const int yy = y - 100 * c;
  const int q = int(std::floor(float(yy) * 0.25f));
  return int(((x - dd) % 7 + (anchor + yy + q) % 7) % 7);
}

void IvoxDate::setDates(const IvoxSysClock* s, IvoxSysClock* d, int k) {
  d->Year = s->Year;
  d->Month = s->Month;
  d->Date = s->Date;
  const long h = long(s->Hour) - k;
  d->Hour = int(h);
  // With offset -5, 23:00 on 31 December 2006 gives h = 28: hour 4, date 32 carried to 1, month 12
  // carried to 0, year 2007.
  if (h > 23) {
    d->Hour = int(h % 24);
    d->Date = Step(s->Date, 1);
    if (d->Date > dateGetNumDaysInMonth(s->Month, s->Year)) {
      d->Date = 1;
      d->Month = Step(d->Month, 1);
      if (d->Month > 11) {
        d->Month = 0;
        d->Year = Step(d->Year, 1);
      }
    }
  }
  // With offset 2, 01:00 on 1 March 2004 gives h = -1: hour 23, date 0, so the month steps back to
  // February.
  if (h < 0) {
    d->Hour = int(h + 24);
    d->Date = Step(s->Date, -1);
    if (d->Date < 1) {
      d->Month = Step(s->Month, -1);
      if (d->Month < 0) {
        d->Month = 11;
        d->Year = Step(s->Year, -1);
      }
      // Read after month and year have stepped back, since the length wanted is that of the month
      // entered: 29 for February 2004.
      d->Date = dateGetNumDaysInMonth(d->Month, d->Year);
    }
  }
  d->Minute = s->Minute;
  d->Second = s->Second;
  d->Hundredths = s->Hundredths;
}

void IvoxDate::toString(KivStringC& out) const {
  const IvoxSysClock& c = m_local;
  const int day = getDayOfWeek(c.Year, c.Month, c.Date);
  out.Clear();
  if (day >= 0 && day < 7) {
    out += kDayNames[day];
    out += " ";
  }
  if (c.Month >= 0 && c.Month < 12) {
    out += kMonthNames[c.Month];
    out += " ";
  }
  KivStringC rest;
  // The sign is printed apart from the digits so that %02d pads them: -5 gives GMT-0500.
  rest.Format("%d %02d:%02d:%02d GMT%s%02d00 %d", c.Date, c.Hour, c.Minute, c.Second, m_iOffset < 0 ? "-" : "+",
              int(std::labs(long(m_iOffset))), c.Year);
  out += rest;
}

// A name that is not a member gives null, not the undefined value. The id picks both the function
// slot and the routine behind it.
IvoxValue* IvoxDate::objectMemberLookup(IvoxValue* self, const KivStringC* name) const {
  const IvoxWordEntry* e = self ? kDateMembers.Find(name->c_str(), name->Size()) : nullptr;
  return e ? IvoxMethod(s_methods[e->id], kRoutines[size_t(e->id)]) : nullptr;
}

void IvoxDate::CleanNativeFunctions() { IvoxCleanMethods(s_methods); }
