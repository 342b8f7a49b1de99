// The season schedule: the appointments of the current year as rows of
// 'DHCS' (race id, sessions, week, day, attendance), built from the full
// calendar 'DTSS' or the shorter calendars 'SMNS', and the look-ups the
// managers, screens and the race simulator make on it.
//
// [SECTION] Rows
// [SECTION] Building and editing
// [SECTION] One day
// [SECTION] The whole schedule
#include "game/modes/seasonschedule_local.h"

#include <algorithm>

#include "game/flow/gamemanager.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"

namespace {
// Each statement takes its arguments in the order its markers stand in the text, so a column
// added, dropped or moved here must be changed in the argument list of each call that runs it.
constexpr auto kSqlClear = modesdb::Tokenise("delete from 'DHCS'");
constexpr auto kSqlAll = modesdb::Tokenise(
    "declare \x8A fastcursor for select 'DIAR' into \x84 and 'SCAR' into \x84 and 'KEEW' into \x83 and 'YYAD' into "
    "\x83 and 'ETTA' into \x83 from 'DHCS'");
constexpr auto kSqlInsert = modesdb::Tokenise(
    "insert into 'DHCS' set 'DIAR' = \x85 and 'SCAR' = \x85 and 'KEEW' = \x85 and 'YYAD' = \x85 and 'ETTA' = \x85");
constexpr auto kSqlRemove = modesdb::Tokenise(
    "delete from 'DHCS' where 'KEEW' = \x85 and 'YYAD' = \x85 and 'DIAR' = \x85 and 'SCAR' = \x85");
constexpr auto kSqlAttend = modesdb::Tokenise("update 'DHCS' set 'ETTA' = \x85 where 'DIAR' = \x85 and 'KEEW' = \x85 and 'YYAD' = \x85");
// Cuts on and after a date, so the week is passed twice: once for later weeks, once to compare
// days within the same week. From week 10 day 3 it deletes rows of 10/3 and 11/0 and keeps 10/2.
constexpr auto kSqlRemoveFrom = modesdb::Tokenise(
    "delete from 'DHCS' where 'DIAR' = \x85 and ('KEEW' > \x85 or ('KEEW' = \x85 and 'YYAD' >= \x85))");
// The four excluded values repeat IsRaceSet, and a change to one needs the same change to the
// other. If they differed, MergeRaceSessions would delete the row it is about to give the merged
// sessions.
constexpr auto kSqlDelWeekSessions = modesdb::Tokenise(
    "delete from 'DHCS' where 'KEEW' = \x85 and 'SCAR' != 32 and 'SCAR' != 34 and 'SCAR' != 51 and 'SCAR' != 55");
// Neither the day nor the old sessions are in the condition. MergeRaceSessions runs this after
// kSqlDelWeekSessions, when the week holds race rows only, so what it updates are the race's
// remaining rows.
constexpr auto kSqlSetWeekSessions = modesdb::Tokenise("update 'DHCS' set 'SCAR' = \x85 where 'DIAR' = \x85 and 'KEEW' = \x85");
constexpr auto kSqlMoveWeek = modesdb::Tokenise("update 'DHCS' set 'KEEW' = \x85 where 'KEEW' = \x85");
constexpr auto kSqlCalendar = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'DTSS' inner join 'ECAR' on 'ECAR'.'DIAR' = 'DTSS'.'DIAR' where "
    "'ECAR'.'SRES' = \x82 order by 'DTSS'.'KEEW' and 'DTSS'.'YYAD'");
constexpr auto kSqlFetchCalendar = modesdb::Tokenise(
    "fetch next \x8A 'DTSS'.'KEEW' into \x83 and 'DTSS'.'YYAD' into \x83 and 'DTSS'.'DIAR' into \x84 and "
    "'DTSS'.'SCAR' into \x84");
constexpr auto kSqlStartedBefore = modesdb::Tokenise(
    "select count(*) into \x85 from 'DTSS' where 'DIAR' = \x85 and ('KEEW' < \x85 or ('KEEW' = \x85 and 'YYAD' < "
    "\x85))");
// The shorter calendars are read by week alone; the day is supplied by the caller when the row is
// inserted.
constexpr auto kSqlShort = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'SMNS' inner join 'ECAR' on 'ECAR'.'DIAR' = 'SMNS'.'DIAR' where "
    "'ECAR'.'SRES' = \x82 and 'SMNS'.'YTSS' <= \x82 and 'SMNS'.'KEEW' >= \x85 order by 'SMNS'.'KEEW'");
constexpr auto kSqlFetchShort = modesdb::Tokenise(
    "fetch next \x8A 'SMNS'.'KEEW' into \x83 and 'SMNS'.'DIAR' into \x84 and 'SMNS'.'SCAR' into \x84");
constexpr auto kSqlSeriesRaces = modesdb::Tokenise("declare \x8A cursor for select * from 'ECAR' where 'SRES' = \x82");
constexpr auto kSqlSeriesRaceIds =
    modesdb::Tokenise("declare \x8A fastcursor for select 'DIAR' into \x84 from 'ECAR' where 'SRES' = \x82");
constexpr auto kSqlFetchRace = modesdb::Tokenise("fetch next \x8A 'DIAR' into \x84");

// Marks "no appointment" in raceId. It equals the default of Row::race, and the season statistics
// compare against the same value.
constexpr u16 kNoRace = 0xFFFF;

using schedule::Row;

// Puts a week and day on one scale so dates compare as plain numbers: week 10 day 3 is 73, week 11
// day 0 is 77. The order holds only while day stays within 0 to 6.
u32 DayNumber(u8 week, u32 day) { return u32(week) * 7u + day; }
u32 DayNumber(const Row& r) { return DayNumber(r.week, r.day); }
// An appointment being run still counts as unattended, so it stays in the open lists and out of
// the completed counts until its attendance is set to some other value.
bool Unattended(u8 a) { return a == ATTEND_NOT || a == ATTEND_IN_PROGRESS; }

void NoAppointment(SeasonAppointmentT* out) {
  *out = SeasonAppointmentT{};
  out->raceId = kNoRace;
}
// Attendance is not carried over. A caller that needs it asks GetAppointmentAttendance with the
// appointment returned.
void ToAppointment(const Row& r, SeasonAppointmentT* out) {
  *out = SeasonAppointmentT{};
  out->raceId = r.race;
  out->sessions = r.sessions;
  out->week = r.week;
  out->day = r.day;
}
// Carries the current year as well. The look-ups that overwrite only week and day rely on this to
// return a date with its year filled in.
SeasonDateC Today() {
  SeasonDateC d(0, 0, 0);
  SeasonDateC::GetCurDate(&d);
  return d;
}
}  // namespace

// ---- [SECTION] Rows --------------------------------------------------------------
namespace schedule {
// The test compares whole values, not bits: 50 or 33 is not a race although its bits overlap with
// those listed.
bool IsRaceSet(u16 sessions) { return sessions == 32 || sessions == 34 || sessions == 51 || sessions == 55; }

std::vector<Row> Rows(s32 series) {
  std::vector<Row> rows;
  Row r;
  {
    // The cursor is bound to the fields of r and refills them at each step, so the row must be
    // copied before the next one is read. The addresses follow the column order of kSqlAll.
    modesdb::FastCursor c(kSqlAll, &r.race, &r.sessions, &r.week, &r.day, &r.attendance);
    while (c.Next()) rows.push_back(r);
  }
  if (series < 0 || rows.empty()) return rows;
  // A series' rows: the series' races read once, not joined row by row.
  std::vector<u16> races;
  {
    u16 race = 0;
    modesdb::FastCursor c(kSqlSeriesRaceIds, &race, series);
    while (c.Next()) races.push_back(race);
  }
  // Filtering the full list keeps the table's order, which the look-ups use to decide between
  // appointments of the same day.
  std::vector<Row> ofSeries;
  for (const Row& x : rows)
    if (std::find(races.begin(), races.end(), x.race) != races.end()) ofSeries.push_back(x);
  return ofSeries;
}

// Reads the whole table on each call. Code that visits many days takes Rows once and filters it
// itself, as IterateAppointments and FindNextOpenSlot do.
std::vector<Row> DayRows(u8 week, u32 day) {
  std::vector<Row> day_rows;
  for (const Row& r : Rows(-1))
    if (r.week == week && r.day == day) day_rows.push_back(r);
  return day_rows;
}
}  // namespace schedule

// ---- [SECTION] Building and editing ----------------------------------------------
void SeasonScheduleC::Clear() { modesdb::Run(kSqlClear); }

// Copies the series' calendar from the given date on. Existing rows of 'DHCS' are neither cleared
// nor looked for, so a rebuild has to empty or trim the schedule first.
void SeasonScheduleC::AddSeries(s32 series, u8 week, u32 day) {
  const u32 from = DayNumber(week, day);
  modesdb::Cursor c(kSqlCalendar, series);
  Row r;
  while (c.Fetch(kSqlFetchCalendar, &r.week, &r.day, &r.race, &r.sessions)) {
    if (DayNumber(r) < from) continue;
    // A race already under way is left out whole.
    u32 before = 0;
    // Counts the race's calendar rows before the start date. With a start of week 10 day 0, a race
    // with rows on 9/5 and 10/6 loses the first to the date test above and the second here,
    // because the count is 1.
    modesdb::Run(kSqlStartedBefore, &before, u32(r.race), u32(week), u32(week), u32(day));
    if (before > 0) continue;
    // A failed insert ends the copy. The rows inserted so far stay, and the caller is not told.
    if (modesdb::Run(kSqlInsert, u32(r.race), u32(r.sessions), u32(r.week), u32(r.day), u32(ATTEND_NOT)) !=
        QDB_ERROR_NONE)
      break;
  }
}

// The shorter calendars name no day, so each row is booked on Sunday and the day argument is
// ignored. A start in midweek therefore still takes in that week's race. Only rows whose 'YTSS' is
// at most size are used.
void SeasonScheduleC::AddSeries(s32 series, u8 week, u32, s32 size) {
  modesdb::Cursor c(kSqlShort, series, size, u32(week));
  Row r;
  while (c.Fetch(kSqlFetchShort, &r.week, &r.race, &r.sessions)) {
    if (modesdb::Run(kSqlInsert, u32(r.race), u32(r.sessions), u32(r.week), u32(DAY_SUNDAY), u32(ATTEND_NOT)) !=
        QDB_ERROR_NONE)
      break;
  }
}

// Collects the series' race ids first, then deletes each race's rows from the given date on.
// Earlier rows stay, so what has already been run is still there for the attendance counts.
void SeasonScheduleC::RemoveSeries(s32 series, u8 week, u32 day) {
  std::vector<u16> races;
  {
    modesdb::Cursor c(kSqlSeriesRaces, series);
    u16 race = 0;
    while (c.Fetch(kSqlFetchRace, &race)) races.push_back(race);
  }
  for (u16 race : races) modesdb::Run(kSqlRemoveFrom, u32(race), u32(week), u32(week), u32(day));
}

void SeasonScheduleC::MergeRaceSessions(u8 week) {
  // This snapshot is taken before anything is deleted. The sessions merged further down come from
  // rows that the week's delete removes, so it can't be read later.
  const std::vector<Row> rows = schedule::Rows(-1);
  std::vector<u16> races;
  bool cut = false;
  for (const Row& r : rows) {
    if (r.week != week || !schedule::IsRaceSet(r.sessions)) continue;
    // Tested before the limit, so another row of a race already listed neither takes a second
    // place nor sets the cut flag.
    if (std::find(races.begin(), races.end(), r.race) != races.end()) continue;
    if (races.size() == kMaxRacesPerWeek) {
      cut = true;
      continue;
    }
    races.push_back(r.race);
  }
  if (cut)
    GSLog("season schedule: week %u holds more than %u races; the later ones are not merged", unsigned(week),
          unsigned(kMaxRacesPerWeek));
  // Sessions are combined bit by bit, starting from 0: rows of 34 and 17 give 51. The race's rows
  // of other weeks are included, not only those of the week being merged.
  std::vector<u16> merged(races.size(), 0);
  for (size_t i = 0; i < races.size(); ++i)
    for (const Row& r : rows)
      if (r.race == races[i]) merged[i] = u16(merged[i] | r.sessions);
  // The delete must come before the updates. In the other order the update would also change the
  // rows due to go, and those could then carry a race value and survive.
  modesdb::Run(kSqlDelWeekSessions, u32(week));
  for (size_t i = 0; i < races.size(); ++i) modesdb::Run(kSqlSetWeekSessions, u32(merged[i]), u32(races[i]), u32(week));
}

void SeasonScheduleC::MergeRaceSessionsByWeek() {
  SeasonDateC last(0, 0, 0);
  GetDateOfLastAppointment(&last);
  // The counter is wider than the u8 week, so the loop still ends if the last week is 255. With an
  // empty schedule the last date is today's, and the passes find no rows.
  for (u32 w = 0; w <= last.m_uWeek; ++w) MergeRaceSessions(u8(w));
}

void SeasonScheduleC::RemoveEmptyWeeks() {
  SeasonDateC last(0, 0, 0);
  GetDateOfLastAppointment(&last);
  // Reading the rows once is enough: a week is moved at most once and always downwards, so the
  // week numbers still ahead of the loop remain true.
  const std::vector<Row> rows = schedule::Rows(-1);
  u32 target = 0;
  for (u32 w = 0; w <= last.m_uWeek; ++w) {
    const bool used = std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.week == w; });
    if (!used) continue;
    // With weeks 0, 2 and 3 in use, week 2 becomes 1 and week 3 becomes 2. Going upwards matters:
    // the target week is by then either empty or already moved away, so two weeks never fall
    // together.
    if (target != w) modesdb::Run(kSqlMoveWeek, target, w);
    ++target;
  }
}

// The new row starts as not attended, and the day's limit of two is not tested here;
// FindNextOpenSlot is the look-up that respects it.
void SeasonScheduleC::AddAppointment(const SeasonAppointmentT* appt) {
  modesdb::Run(kSqlInsert, u32(appt->raceId), u32(appt->sessions), u32(appt->week), u32(u8(appt->day)),
               u32(ATTEND_NOT));
}

// Matches race, sessions, week and day together; an appointment that differs in its sessions alone
// is left in place.
void SeasonScheduleC::RemoveAppointment(const SeasonAppointmentT* appt) {
  modesdb::Run(kSqlRemove, u32(appt->week), u32(u8(appt->day)), u32(appt->raceId), u32(appt->sessions));
}

// Sessions are not part of the condition, so the attendance applies to all rows the race has on
// that day.
void SeasonScheduleC::SetAppointmentAttendance(const SeasonAppointmentT* appt, u32 attendance) {
  modesdb::Run(kSqlAttend, u32(u8(attendance)), u32(appt->raceId), u32(appt->week), u32(u8(appt->day)));
}

// ---- [SECTION] One day -------------------------------------------------------------
namespace {
// A day holds two appointments; more come only from an edited save, and the
// look-ups stop at two.
u32 FillDay(const std::vector<Row>& rows, u8 week, u32 day, SeasonAppointmentT* out) {
  // Fills out from the front and returns how many entries were written. The array must have room
  // for s_uMaxNumApptsPerDay, and entries past the count are not touched, so a caller needs the
  // count to know which are valid.
  u32 n = 0;
  for (const Row& r : rows) {
    if (n == SeasonScheduleC::s_uMaxNumApptsPerDay) {
      GSLog("season schedule: week %u day %u holds more than two appointments; the others are skipped",
            unsigned(week), unsigned(day));
      break;
    }
    ToAppointment(r, &out[n]);
    out[n].week = week;
    out[n].day = day;
    ++n;
  }
  return n;
}
// Shares its name with the test of a single attendance value. The call in the lambda picks that
// one by argument type. The order of the rows is kept.
std::vector<Row> Unattended(std::vector<Row> rows) {
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row& r) { return !Unattended(r.attendance); }),
             rows.end());
  return rows;
}
}  // namespace

namespace {
// A day's count sizes the list its caller fills, which holds two: an
// overfull day counts as many as the list look-ups give.
u32 DayCount(size_t n, u8 week, u32 day) {
  if (n <= SeasonScheduleC::s_uMaxNumApptsPerDay) return u32(n);
  GSLog("season schedule: week %u day %u holds %u appointments; counted as two", unsigned(week), unsigned(day),
        unsigned(n));
  return SeasonScheduleC::s_uMaxNumApptsPerDay;
}
}  // namespace

u32 SeasonScheduleC::GetNumAppointments(u8 week, u32 day) {
  return DayCount(schedule::DayRows(week, day).size(), week, day);
}

u32 SeasonScheduleC::GetNumUnattendedAppointments(u8 week, u32 day) {
  return DayCount(Unattended(schedule::DayRows(week, day)).size(), week, day);
}

// Not limited to two like the other counts of a day, since no list is sized by it.
s32 SeasonScheduleC::GetNumActiveAppointments(const SeasonDateC* date) {
  s32 n = 0;
  for (const Row& r : schedule::DayRows(date->m_uWeek, date->m_uDay))
    if (r.attendance == ATTEND_IN_PROGRESS) ++n;
  return n;
}

void SeasonScheduleC::GetAppointments(u8 week, u32 day, SeasonAppointmentT* out) {
  FillDay(schedule::DayRows(week, day), week, day, out);
}

void SeasonScheduleC::GetUnattendedAppointments(u8 week, u32 day, SeasonAppointmentT* out) {
  FillDay(Unattended(schedule::DayRows(week, day)), week, day, out);
}

// Looks for the race on that day whatever its sessions, so a different session of the same race
// counts as scheduled too.
u8 SeasonScheduleC::HasAppointmentBeenScheduled(const SeasonAppointmentT* appt) {
  for (const Row& r : schedule::DayRows(appt->week, appt->day))
    if (r.race == appt->raceId) return 1;
  return 0;
}

// A race without a row on the day also reads as not attended. Callers who must tell the two apart
// ask HasAppointmentBeenScheduled first.
s32 SeasonScheduleC::GetAppointmentAttendance(const SeasonAppointmentT* appt) {
  for (const Row& r : schedule::DayRows(appt->week, appt->day))
    if (r.race == appt->raceId) return r.attendance;
  return ATTEND_NOT;
}

// ---- [SECTION] The whole schedule -------------------------------------------------
u32 SeasonScheduleC::GetTotalNumAppointments(s32 series) { return u32(schedule::Rows(series).size()); }

u32 SeasonScheduleC::GetNumRacesAttended(s32 series) {
  u32 n = 0;
  for (const Row& r : schedule::Rows(series))
    if (schedule::IsRaceSet(r.sessions) && r.attendance == ATTEND_ATTENDED) ++n;
  return n;
}

// Counts everything that is neither open nor in progress, and rows of any sessions, whereas
// GetNumRacesAttended wants race rows marked as attended.
u32 SeasonScheduleC::GetNumCompleteAppointments(s32 series) {
  u32 n = 0;
  for (const Row& r : schedule::Rows(series))
    if (!Unattended(r.attendance)) ++n;
  return n;
}

namespace {
// Complete rows x 100 / all rows, with `extra` more complete; 0 when empty.
u8 Percent(s32 series, u32 extra) {
  // The empty test guards the division. The result is rounded down: 9 of 36 complete gives 25, and
  // with one extra 1000 / 36 gives 27. If all rows are complete already, the extra one takes the
  // result past 100.
  const std::vector<Row> rows = schedule::Rows(series);
  if (rows.empty()) return 0;
  u32 complete = extra;
  for (const Row& r : rows)
    if (!Unattended(r.attendance)) ++complete;
  return u8(complete * 100u / u32(rows.size()));
}
}  // namespace

u8 SeasonScheduleC::GetPctComplete(s32 series) { return Percent(series, 0); }

u8 SeasonScheduleC::GetPctCompleteForVL(s32 series) { return Percent(series, 1); }

// An empty schedule yields today's date, not an error value, so the result alone does not show
// whether an appointment exists.
void SeasonScheduleC::GetDateOfFirstAppointment(SeasonDateC* out, s32 series) {
  *out = Today();
  const std::vector<Row> rows = schedule::Rows(series);
  if (rows.empty()) return;
  const Row& first = *std::min_element(rows.begin(), rows.end(),
                                       [](const Row& a, const Row& b) { return DayNumber(a) < DayNumber(b); });
  out->m_uWeek = first.week;
  out->m_uDay = first.day;
}

void SeasonScheduleC::GetDateOfLastAppointment(SeasonDateC* out, s32 series) {
  *out = Today();
  const std::vector<Row> rows = schedule::Rows(series);
  if (rows.empty()) return;
  const Row& last = *std::max_element(rows.begin(), rows.end(),
                                      [](const Row& a, const Row& b) { return DayNumber(a) < DayNumber(b); });
  out->m_uWeek = last.week;
  out->m_uDay = last.day;
}

namespace {
// The earliest unattended appointment on or after today (races only when
// asked); the table's order among appointments of one day.
void NextToAttend(bool racesOnly, SeasonAppointmentT* out) {
  NoAppointment(out);
  const SeasonDateC today = Today();
  const u32 from = DayNumber(today.m_uWeek, today.m_uDay);
  // The pointer refers into rows, so the appointment is copied out before the function ends.
  const Row* best = nullptr;
  const std::vector<Row> rows = schedule::Rows(-1);
  for (const Row& r : rows) {
    if (!Unattended(r.attendance) || DayNumber(r) < from) continue;
    if (racesOnly && !schedule::IsRaceSet(r.sessions)) continue;
    // Strictly earlier: among appointments of the same day the first in table order stays.
    if (!best || DayNumber(r) < DayNumber(*best)) best = &r;
  }
  if (best) ToAppointment(*best, out);
}
}  // namespace

void SeasonScheduleC::GetNextRaceToAttend(SeasonAppointmentT* out) { NextToAttend(true, out); }
void SeasonScheduleC::GetNextAppointmentToAttend(SeasonAppointmentT* out) { NextToAttend(false, out); }

void SeasonScheduleC::GetLastRaceAttendedInASeries(s32 series, SeasonAppointmentT* out) {
  NoAppointment(out);
  const SeasonDateC today = Today();
  const u32 to = DayNumber(today.m_uWeek, today.m_uDay);
  const std::vector<Row> rows = schedule::Rows(series);
  const Row* best = nullptr;
  for (const Row& r : rows) {
    if (Unattended(r.attendance) || !schedule::IsRaceSet(r.sessions) || DayNumber(r) > to) continue;
    // Here an equal date replaces the earlier find, so of several races on one day the last in
    // table order wins, the reverse of NextToAttend.
    if (!best || DayNumber(r) >= DayNumber(*best)) best = &r;
  }
  if (best) ToAppointment(*best, out);
}

void SeasonScheduleC::GetLatestAppointmentInASeries(SeasonAppointmentT* out, s32 series, const SeasonDateC* date,
                                                    u8 inclusive) {
  NoAppointment(out);
  const u32 to = DayNumber(date->m_uWeek, date->m_uDay);
  const std::vector<Row> rows = schedule::Rows(series);
  const Row* best = nullptr;
  for (const Row& r : rows) {
    // With inclusive set, appointments on the given day itself are accepted; otherwise the day
    // before is the latest possible. Attendance plays no part.
    if (inclusive ? DayNumber(r) > to : DayNumber(r) >= to) continue;
    if (!best || DayNumber(r) >= DayNumber(*best)) best = &r;
  }
  if (best) ToAppointment(*best, out);
}

// Walks day by day and calls fn for at most two appointments per day, in table order within a day.
// The series argument is ignored, so a callback that wants one series must filter by race id.
void SeasonScheduleC::IterateAppointments(s32, u8 fromWeek, u32 fromDay, u8 toWeek, u32 toDay, IterateFn fn) {
  // One year is held: the walk stays inside it.
  SeasonDateC d(0, std::min<u8>(fromWeek, 51), std::min<u32>(fromDay, 6));
  const SeasonDateC to(0, std::min<u8>(toWeek, 51), std::min<u32>(toDay, 6));
  // The rows are read once before the walk. Changes that fn makes to the table do not alter which
  // appointments it is still given.
  const std::vector<Row> rows = schedule::Rows(-1);
  while (d <= to) {
    std::vector<Row> day;
    for (const Row& r : rows)
      if (r.week == d.m_uWeek && r.day == d.m_uDay) day.push_back(r);
    // The array is refilled for each day, so fn must copy an appointment it wants to keep beyond
    // the call.
    SeasonAppointmentT appts[s_uMaxNumApptsPerDay];
    const u32 n = FillDay(day, d.m_uWeek, d.m_uDay, appts);
    for (u32 i = 0; i < n; ++i) fn(&appts[i]);
    ++d;
  }
}

// Searches from tomorrow up to, but not including, the day of the last appointment, for a weekday
// within first to last. Returns 1 with the date in out, or 0 and leaves out as it was.
s32 SeasonScheduleC::FindNextOpenSlot(s32 series, u32 first, u32 last, SeasonDateC* out) {
  const SeasonDateC today = Today();
  SeasonDateC candidate = today;
  ++candidate;
  SeasonDateC end(0, 0, 0);
  GetDateOfLastAppointment(&end);
  end.m_uYear = today.m_uYear;
  const std::vector<Row> rows = schedule::Rows(-1);
  // The walk stays in this year: the schedule holds one.
  while (candidate < end) {
    const SeasonDateC here = candidate;
    // Advanced before the tests, so each continue below moves on to the next day instead of
    // looping on the same one.
    ++candidate;
    if (here.m_uDay < first || here.m_uDay > last) continue;
    u32 n = 0;
    bool sameSeries = false;
    for (const Row& r : rows) {
      if (r.week != here.m_uWeek || r.day != here.m_uDay) continue;
      ++n;
      if (GameGetSeriesFromRaceId(r.race) == series) sameSeries = true;
    }
    // A day is open only if it has fewer than two appointments and none of the same series: one
    // appointment of another series still leaves room.
    if (n >= s_uMaxNumApptsPerDay || sameSeries) continue;
    *out = SeasonDateC(SeasonDateC::GetCurYear(), here.m_uWeek, here.m_uDay);
    return 1;
  }
  return 0;
}
