// Date functions: leap years and the lengths of years and months.
#pragma once
#include "platform/types.h"

// 1 when the year is divisible by 4 and either not by 100 or by 400, else 0.
u32 DateIsYearLeap(u32 year);
// 366 in a leap year, else 365.
u32 DateGetNumDaysInYear(u32 year);
// 30 for months 4, 6, 9 and 11; for month 2, 29 in a leap year, else 28; 31
// for every other value (out-of-range months included).
u32 DateGetNumDaysInMonth(u32 month, u32 year);
