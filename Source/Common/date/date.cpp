/*
 * Applies the Gregorian leap-year rule; both length functions use the same test, so the year total
 * and February's length agree.
 */
#include "Source/Common/date/date.h"

u32 DateIsYearLeap(u32 year) { return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 1 : 0; }

u32 DateGetNumDaysInYear(u32 year) { return DateIsYearLeap(year) ? 366 : 365; }

u32 DateGetNumDaysInMonth(u32 month, u32 year) {
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  if (month == 2) return DateIsYearLeap(year) ? 29 : 28;
  return 31;
}
