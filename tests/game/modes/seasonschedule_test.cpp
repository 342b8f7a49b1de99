// The season schedule: building from the calendars, merging sessions,
// renumbering weeks, completion, the next and latest look-ups, the day walk
// and open slots, and schedules an edited save overfills.
#include <vector>

#include "season_fixture.h"

namespace {
using seasontest::Appt;
using seasontest::SeasonDb;

// Two series: race 9 (series 0) qualifies Saturday and races Sunday of week
// 9; race 41 (series 1) races Wednesday of week 9 and Thursday of week 11.
const char kCalendar[] = R"(table ECAR 16
col DIAR uint 16
col SRES int 8
col TPSI uint 8
row 9 0 1
row 10 0 1
row 12 0 1
row 41 1 1
row 42 1 1
table DTSS 16
col KEEW uint 8
col YYAD uint 8
col DIAR uint 16
col SCAR uint 16
row 9 5 9 2
row 9 6 9 32
row 10 4 10 1
row 10 4 10 2
row 10 5 10 16
row 10 6 10 32
row 9 2 41 34
row 11 3 42 34
table SMNS 8
col KEEW uint 8
col DIAR uint 16
col SCAR uint 16
col YTSS int 8
row 9 9 34 0
row 10 10 51 1
row 12 12 51 2
)";

struct Row {
  u32 race, sessions, week, day, attendance;
  bool operator==(const Row&) const = default;
};

class Schedule : public SeasonDb {
 protected:
  void SetUp() override {
    SeasonDb::SetUp();
    Load(kCalendar);
  }
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    QDbExprCursor_t c{};
    if (Run("declare :cursor cursor for select * from 'DHCS'", &c) != QDB_ERROR_NONE) {
      QDbSQLDestroyCursor(&c);
      return rows;
    }
    u16 race = 0, sessions = 0;
    u8 week = 0, day = 0, att = 0;
    while (Run("fetch next :cursor 'DIAR' into :u16 and 'SCAR' into :u16 and 'KEEW' into :u8 and 'YYAD' into :u8 "
               "and 'ETTA' into :u8",
               &c, &race, &sessions, &week, &day, &att) == QDB_ERROR_NONE)
      rows.push_back({race, sessions, week, day, att});
    QDbSQLDestroyCursor(&c);
    return rows;
  }
  void Today(u8 week, u32 day) {
    const SeasonDateC d(2004, week, day);
    SeasonDateC::SetCurDate(&d);
  }
};

// A race whose qualifying has passed is left out whole; from before it, its
// sessions come in and merge into one Sunday row.
TEST_F(Schedule, ARaceUnderWayIsLeftOutWholeAndSessionsMergeOntoTheRace) {
  SeasonScheduleC::AddSeries(0, 9, DAY_SUNDAY);
  for (const Row& r : Rows()) EXPECT_NE(r.race, 9u);
  SeasonScheduleC::Clear();
  SeasonScheduleC::AddSeries(0, 9, DAY_MONDAY);
  std::vector<Row> week9;
  for (const Row& r : Rows())
    if (r.week == 9) week9.push_back(r);
  EXPECT_EQ(week9.size(), 2u);
  SeasonScheduleC::MergeRaceSessions(9);
  week9.clear();
  for (const Row& r : Rows())
    if (r.week == 9) week9.push_back(r);
  ASSERT_EQ(week9.size(), 1u);
  EXPECT_EQ(week9[0], (Row{9, 34, 9, DAY_SUNDAY, 0}));
  // Four sessions over three days merge into one race row of 51.
  SeasonScheduleC::MergeRaceSessionsByWeek();
  std::vector<Row> week10;
  for (const Row& r : Rows())
    if (r.week == 10) week10.push_back(r);
  ASSERT_EQ(week10.size(), 1u);
  EXPECT_EQ(week10[0], (Row{10, 51, 10, DAY_SUNDAY, 0}));
}

TEST_F(Schedule, TheShorterCalendarTakesTheRacesOfTheSizeOnSundays) {
  struct Case {
    s32 size;
    u8 fromWeek;
    std::vector<u32> races;
  } cases[] = {{0, 0, {9}}, {1, 0, {9, 10}}, {2, 0, {9, 10, 12}}, {2, 10, {10, 12}}};
  for (const Case& c : cases) {
    SeasonScheduleC::Clear();
    SeasonScheduleC::AddSeries(0, c.fromWeek, DAY_MONDAY, c.size);
    std::vector<u32> races;
    for (const Row& r : Rows()) {
      races.push_back(r.race);
      EXPECT_EQ(r.day, u32(DAY_SUNDAY));
      EXPECT_EQ(r.week, r.race);
    }
    EXPECT_EQ(races, c.races) << c.size << " from " << int(c.fromWeek);
  }
}

TEST_F(Schedule, EmptyWeeksVanishAndTheScheduleStartsAtWeekZero) {
  for (u8 w : {2, 3, 7}) {
    const SeasonAppointmentT a = Appt(u16(10 + w), 32, w, DAY_SUNDAY);
    SeasonScheduleC::AddAppointment(&a);
  }
  SeasonScheduleC::RemoveEmptyWeeks();
  std::vector<u32> weeks;
  for (const Row& r : Rows()) weeks.push_back(r.week);
  EXPECT_EQ(weeks, (std::vector<u32>{0, 1, 2}));
}

// Complete is attendance 2 or 3; attended is 2 only; the race being finished
// counts one more for victory lane.
TEST_F(Schedule, TheBackupDriversRaceIsCompleteButNotAttended) {
  EXPECT_EQ(SeasonScheduleC::GetPctComplete(), 0);
  const u32 attendance[10] = {2, 2, 2, 3, 1, 0, 0, 0, 0, 0};
  for (u8 i = 0; i < 10; ++i) {
    const SeasonAppointmentT a = Appt(9, 32, i, DAY_SUNDAY);
    SeasonScheduleC::AddAppointment(&a);
    SeasonScheduleC::SetAppointmentAttendance(&a, attendance[i]);
  }
  EXPECT_EQ(SeasonScheduleC::GetPctComplete(), 40);
  EXPECT_EQ(SeasonScheduleC::GetPctComplete(0), 40);
  EXPECT_EQ(SeasonScheduleC::GetPctCompleteForVL(0), 50);
  EXPECT_EQ(SeasonScheduleC::GetNumRacesAttended(), 3u);
  EXPECT_EQ(SeasonScheduleC::GetNumCompleteAppointments(0), 4u);
  EXPECT_EQ(SeasonScheduleC::GetPctComplete(1), 0);
}

TEST_F(Schedule, NextAndLatestLookUps) {
  const SeasonAppointmentT q = Appt(10, 2, 10, DAY_SATURDAY), race = Appt(10, 32, 10, DAY_SUNDAY),
                           early = Appt(9, 34, 9, DAY_SUNDAY), other = Appt(41, 34, 9, DAY_WEDNESDAY);
  for (const SeasonAppointmentT* a : {&q, &race, &early, &other}) SeasonScheduleC::AddAppointment(a);
  SeasonScheduleC::SetAppointmentAttendance(&early, 2);
  Today(9, DAY_THURSDAY);
  SeasonAppointmentT out{};
  SeasonScheduleC::GetNextRaceToAttend(&out);
  EXPECT_EQ(out.raceId, 10);
  EXPECT_EQ(out.sessions, 32);
  SeasonScheduleC::GetNextAppointmentToAttend(&out);
  EXPECT_EQ(out.raceId, 10);
  EXPECT_EQ(out.sessions, 2);
  SeasonScheduleC::GetLastRaceAttendedInASeries(0, &out);
  EXPECT_EQ(out.raceId, 0xFFFF);  // dated after today
  Today(10, DAY_MONDAY);
  SeasonScheduleC::GetLastRaceAttendedInASeries(0, &out);
  EXPECT_EQ(out.raceId, 9);
  const SeasonDateC sunday(2004, 10, DAY_SUNDAY);
  SeasonScheduleC::GetLatestAppointmentInASeries(&out, 0, &sunday, 0);
  EXPECT_EQ(out.sessions, 2);
  SeasonScheduleC::GetLatestAppointmentInASeries(&out, 0, &sunday, 1);
  EXPECT_EQ(out.sessions, 32);
  const SeasonDateC before(2004, 9, DAY_MONDAY);
  SeasonScheduleC::GetLatestAppointmentInASeries(&out, 0, &before, 1);
  EXPECT_EQ(out.raceId, 0xFFFF);
  EXPECT_EQ(out.week, 0);
  // Every race attended: none left.
  SeasonScheduleC::SetAppointmentAttendance(&race, 2);
  SeasonScheduleC::SetAppointmentAttendance(&other, 2);
  Today(0, DAY_MONDAY);
  SeasonScheduleC::GetNextRaceToAttend(&out);
  EXPECT_EQ(out.raceId, 0xFFFF);
  EXPECT_EQ(out.sessions, 0);
}

std::vector<SeasonAppointmentT>& Visited() {
  static std::vector<SeasonAppointmentT> v;
  return v;
}
void Visit(const SeasonAppointmentT* a) { Visited().push_back(*a); }

TEST_F(Schedule, TheDayWalkVisitsFromThroughTo) {
  for (const SeasonAppointmentT& a : {Appt(41, 34, 9, DAY_WEDNESDAY), Appt(9, 34, 9, DAY_SUNDAY),
                                       Appt(10, 51, 10, DAY_SUNDAY)})
    SeasonScheduleC::AddAppointment(&a);
  struct Case {
    u8 fromWeek;
    u32 fromDay;
    u8 toWeek;
    u32 toDay;
    std::vector<u16> races;
  } cases[] = {
      {9, DAY_SUNDAY, 9, DAY_SUNDAY, {9}},
      {9, DAY_MONDAY, 10, DAY_SUNDAY, {41, 9, 10}},
      {10, DAY_SUNDAY, 9, DAY_SUNDAY, {}},
  };
  for (const Case& c : cases) {
    Visited().clear();
    SeasonScheduleC::IterateAppointments(2004, c.fromWeek, c.fromDay, c.toWeek, c.toDay, Visit);
    std::vector<u16> races;
    for (const SeasonAppointmentT& a : Visited()) races.push_back(a.raceId);
    EXPECT_EQ(races, c.races) << int(c.fromWeek) << "/" << c.fromDay;
  }
}

// Never today, never a full day, never a day with a race of the same series,
// never the last appointment's own day.
TEST_F(Schedule, AnOpenSlotSkipsTodayFullDaysAndTheSeriesOwnDays) {
  for (const SeasonAppointmentT& a : {Appt(9, 34, 9, DAY_TUESDAY), Appt(41, 34, 9, DAY_WEDNESDAY),
                                       Appt(42, 34, 9, DAY_WEDNESDAY), Appt(10, 51, 9, DAY_SUNDAY)})
    SeasonScheduleC::AddAppointment(&a);
  Today(9, DAY_MONDAY);
  SeasonDateC out(0, 0, 0);
  // Series 0, weekdays Monday to Wednesday: Tuesday has its race, Wednesday is full.
  EXPECT_EQ(SeasonScheduleC::FindNextOpenSlot(0, DAY_MONDAY, DAY_WEDNESDAY, &out), 0);
  ASSERT_EQ(SeasonScheduleC::FindNextOpenSlot(1, DAY_MONDAY, DAY_WEDNESDAY, &out), 1);
  EXPECT_EQ(out.m_uWeek, 9);
  EXPECT_EQ(out.m_uDay, u32(DAY_TUESDAY));
  ASSERT_EQ(SeasonScheduleC::FindNextOpenSlot(0, DAY_MONDAY, DAY_SUNDAY, &out), 1);
  EXPECT_EQ(out.m_uDay, u32(DAY_THURSDAY));
  Today(9, DAY_SATURDAY);
  EXPECT_EQ(SeasonScheduleC::FindNextOpenSlot(1, DAY_MONDAY, DAY_SUNDAY, &out), 0);
}

// An edited save can put three appointments on a day or 17 races in a week:
// the day look-ups stop at two, the merge at sixteen races.
TEST_F(Schedule, AnOverfullSavedScheduleIsCutAtItsLimits) {
  for (u16 race : {9, 10, 12}) {
    const SeasonAppointmentT a = Appt(race, 32, 4, DAY_SUNDAY);
    SeasonScheduleC::AddAppointment(&a);
  }
  // The counts size the caller's list, which holds two.
  EXPECT_EQ(SeasonScheduleC::GetNumAppointments(4, DAY_SUNDAY), 2u);
  EXPECT_EQ(SeasonScheduleC::GetNumUnattendedAppointments(4, DAY_SUNDAY), 2u);
  SeasonAppointmentT day[3] = {};
  day[2].raceId = 0xABCD;
  SeasonScheduleC::GetAppointments(4, DAY_SUNDAY, day);
  EXPECT_EQ(day[2].raceId, 0xABCD);
  Visited().clear();
  SeasonScheduleC::IterateAppointments(2004, 4, DAY_SUNDAY, 4, DAY_SUNDAY, Visit);
  EXPECT_EQ(Visited().size(), 2u);

  SeasonScheduleC::Clear();
  for (u16 race = 100; race < 117; ++race) {
    const SeasonAppointmentT a = Appt(race, 32, 5, race % 7);
    const SeasonAppointmentT q = Appt(race, 2, 5, race % 7);
    SeasonScheduleC::AddAppointment(&a);
    SeasonScheduleC::AddAppointment(&q);
  }
  SeasonScheduleC::MergeRaceSessions(5);
  u32 merged = 0;
  for (const Row& r : Rows()) merged += r.sessions == 34;
  EXPECT_EQ(merged, 16u);
  EXPECT_EQ(Rows().size(), 17u);
}
}  // namespace
