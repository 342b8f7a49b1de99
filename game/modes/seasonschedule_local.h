// The season schedule's rows as the season modules read them.
#pragma once
#include <vector>

#include "platform/types.h"

namespace schedule {
struct Row {
  u16 race = 0xFFFF;
  u16 sessions = 0;
  u8 week = 0;
  u8 day = 0;
  u8 attendance = 0;
};
// Sessions 32, 34, 51 and 55: a race appointment.
bool IsRaceSet(u16 sessions);
// Every row (series -1) or the rows of a series' races, in table order.
std::vector<Row> Rows(s32 series);
std::vector<Row> DayRows(u8 week, u32 day);
}  // namespace schedule
