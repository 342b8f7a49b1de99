// The season calendar: 52 weeks of 7 days a year, no months. The current date
// is the one row of 'TDES'; every read goes to the table.
#include "game/flow/fggroups.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"

namespace {
// Arguments to Run follow the order of the markers in the statement: reads pass a u16 pointer for
// the year and u8 pointers for week and day, while updates pass u32 values.
constexpr auto kSqlGetDate = modesdb::Tokenise("select 'RAEY' into \x84 and 'KEEW' into \x83 and 'YYAD' into \x83 from 'TDES'");
constexpr auto kSqlGetYear = modesdb::Tokenise("select 'RAEY' into \x84 from 'TDES'");
constexpr auto kSqlGetWeek = modesdb::Tokenise("select 'KEEW' into \x83 from 'TDES'");
constexpr auto kSqlGetDay = modesdb::Tokenise("select 'YYAD' into \x83 from 'TDES'");
constexpr auto kSqlSetDate = modesdb::Tokenise("update 'TDES' set 'RAEY' = \x85 and 'KEEW' = \x85 and 'YYAD' = \x85");
constexpr auto kSqlSetYear = modesdb::Tokenise("update 'TDES' set 'RAEY' = \x85");
constexpr auto kSqlSetWeek = modesdb::Tokenise("update 'TDES' set 'KEEW' = \x85");
constexpr auto kSqlSetDay = modesdb::Tokenise("update 'TDES' set 'YYAD' = \x85");

constexpr u16 kFallbackYear = 2004;
// Weeks and days count from 0, so these are the last valid values, not the counts.
constexpr u8 kLastWeek = 51;
constexpr u8 kLastDay = 6;

// A stored week or day out of range comes only from an edited save: it is
// said once per read and clamped, so no look-up walks past the calendar.
u8 ClampWeek(u8 week) {
  if (week <= kLastWeek) return week;
  GSLog("season date: stored week %u is past week 51; read as 51", unsigned(week));
  return kLastWeek;
}
u8 ClampDay(u8 day) {
  if (day <= kLastDay) return day;
  GSLog("season date: stored day %u is past Sunday; read as Sunday", unsigned(day));
  return kLastDay;
}
void NoRow() { GSLog("season date: the date table has no row; 2004, week 0, Monday"); }
SeasonGroupQueryT g_groupQuery = nullptr;
}  // namespace

namespace modesdb {
// A query that has been set replaces the flow manager entirely. Without one, an uninitialised flow
// manager means that no group has started.
bool GroupStarted(int group) {
  if (g_groupQuery) return g_groupQuery(group) != 0;
  return flowManager.IsInitialized() && flowManager.IsGroupStarted(group);
}
}  // namespace modesdb

void SeasonModesSetGroupQuery(SeasonGroupQueryT query) { g_groupQuery = query; }

// The year as GetCurYear gives it: fixed outside the season and career.
SeasonDateC::SeasonDateC() : m_uYear(GetCurYear()), m_uWeek(GetCurWeek()), m_uDay(GetCurDay()) {}

// Gives dates one running number to compare. It keeps calendar order only while week is at most 51
// and day at most 6: 2004, week 51, day 6 gives 729819, and 2005, week 0, day 0 gives 729820.
u32 SeasonDateC::CountDays() const { return (u32(m_uYear) * 52u + u32(m_uWeek)) * 7u + u32(m_uDay); }
bool SeasonDateC::operator<(const SeasonDateC& o) const { return CountDays() < o.CountDays(); }
bool SeasonDateC::operator<=(const SeasonDateC& o) const { return CountDays() <= o.CountDays(); }

// Carries day into week and week into year, on this object only; the table keeps its date.
SeasonDateC& SeasonDateC::operator++() {
  const u8 day = u8(m_uDay + 1);
  if (day <= kLastDay) {
    m_uDay = day;
    return *this;
  }
  m_uDay = 0;
  const u8 week = u8(m_uWeek + 1);
  if (week <= kLastWeek) {
    m_uWeek = week;
    return *this;
  }
  m_uWeek = 0;
  m_uYear = u16(m_uYear + 1);
  return *this;
}

// Only the year depends on the started groups. Outside them, a default-constructed date pairs 2004
// with the stored week and day.
u16 SeasonDateC::GetCurYear() {
  if (!modesdb::GroupStarted(FG_SEASON) && !modesdb::GroupStarted(FG_CAREER)) return kFallbackYear;
  u16 year = kFallbackYear;
  if (modesdb::Run(kSqlGetYear, &year) != QDB_ERROR_NONE) {
    NoRow();
    return kFallbackYear;
  }
  return year;
}

u8 SeasonDateC::GetCurWeek() {
  u8 week = 0;
  if (modesdb::Run(kSqlGetWeek, &week) != QDB_ERROR_NONE) {
    NoRow();
    return 0;
  }
  return ClampWeek(week);
}

u32 SeasonDateC::GetCurDay() {
  u8 day = 0;
  if (modesdb::Run(kSqlGetDay, &day) != QDB_ERROR_NONE) {
    NoRow();
    return DAY_MONDAY;
  }
  return ClampDay(day);
}

// One query fills all three fields, and the year comes straight from the row, without the group
// check of GetCurYear.
void SeasonDateC::GetCurDate(SeasonDateC* out) {
  u16 year = kFallbackYear;
  u8 week = 0, day = 0;
  if (modesdb::Run(kSqlGetDate, &year, &week, &day) != QDB_ERROR_NONE) {
    NoRow();
    *out = SeasonDateC(kFallbackYear, 0, DAY_MONDAY);
    return;
  }
  *out = SeasonDateC(year, ClampWeek(week), ClampDay(day));
}

// Values are stored as given; the range limits are applied when they are read back.
void SeasonDateC::SetCurDate(const SeasonDateC* date) {
  modesdb::Run(kSqlSetDate, u32(date->m_uYear), u32(date->m_uWeek), u32(u8(date->m_uDay)));
}
void SeasonDateC::SetCurYear(u16 year) { modesdb::Run(kSqlSetYear, u32(year)); }
void SeasonDateC::SetCurWeek(u8 week) { modesdb::Run(kSqlSetWeek, u32(week)); }
void SeasonDateC::SetCurDay(u32 day) { modesdb::Run(kSqlSetDay, u32(u8(day))); }

// Reads the stored year directly, so the fixed 2004 of GetCurYear is not written back. Only the
// columns that change are updated, and a missing row leaves the table alone.
void SeasonDateC::AdvanceCurDateByOneDay() {
  u16 year = kFallbackYear;
  u8 week = 0, day = 0;
  if (modesdb::Run(kSqlGetDate, &year, &week, &day) != QDB_ERROR_NONE) {
    NoRow();
    return;
  }
  // Clamping must come before the equality tests below: a stored day of 9 becomes 6 and rolls over
  // to Monday, where a raw 9 would miss the test and be stored as 10.
  week = ClampWeek(week);
  day = ClampDay(day);
  if (day == kLastDay) {
    if (week == kLastWeek) {
      SetCurYear(u16(year + 1));
      SetCurWeek(0);
    } else {
      SetCurWeek(u8(week + 1));
    }
    SetCurDay(DAY_MONDAY);
    return;
  }
  SetCurDay(day + 1);
}
