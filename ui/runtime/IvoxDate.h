// The script Date: a calendar date and time of day kept twice, as local time
// and as UTC, in two host clock records, with the local offset in whole
// hours. It holds no time value: setters store what they get and carry at
// most one day between the two clocks.
#pragma once
#include "ui/runtime/IvoxObjects.h"

class IvoxDate : public IvoxObject {
 public:
  // Reads the host clock (local, then UTC); the records are cleared first,
  // so a host that leaves fields unfilled gives zeros.
  IvoxDate();
  // The date `new Date(...)` builds: the host's time, then up to seven
  // arguments (year, month, date, hour, minute, second, milliseconds); an
  // absent argument or -1 leaves its field.
  static IvoxDate* Construct(int argc);

  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  void toStringOwn(KivStringC& out) const override { toString(out); }

  static int dateIsYearLeap(int year);
  static int dateGetNumDaysInMonth(int month, int year);
  // 0 (Sunday) to 6, or -1 when the month has no doomsday.
  static int getDayOfWeek(int year, int month, int date);
  // destination becomes source shifted by -offset hours.
  static void setDates(const IvoxSysClock* source, IvoxSysClock* destination, int offset);
  // "Tue Jly 4 09:05:03 GMT+0200 2006"; a day or month without a name is
  // left out with its space.
  void toString(KivStringC& out) const;

  static void CleanNativeFunctions();

  IvoxSysClock m_local{};
  IvoxSysClock m_utc{};
  s32 m_iOffset = 0;
};
