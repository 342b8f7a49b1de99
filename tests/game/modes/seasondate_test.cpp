// The season calendar: the next day of a value and of the stored date, day
// counts and order, the year outside the season and career, and dates an
// edited save leaves out of range.
#include "season_fixture.h"

namespace {
using seasontest::SeasonDb;

struct NextDayCase {
  u16 year;
  u8 week;
  u32 day;
  u16 nextYear;
  u8 nextWeek;
  u32 nextDay;
};
// Within a week, across a week, across a year.
constexpr NextDayCase kNextDay[] = {
    {2004, 3, DAY_TUESDAY, 2004, 3, DAY_WEDNESDAY},
    {2004, 3, DAY_SUNDAY, 2004, 4, DAY_MONDAY},
    {2004, 51, DAY_SATURDAY, 2004, 51, DAY_SUNDAY},
    {2004, 51, DAY_SUNDAY, 2005, 0, DAY_MONDAY},
};

TEST(SeasonDate, NextDayOfAValueCountsOneDayMore) {
  for (const NextDayCase& c : kNextDay) {
    SeasonDateC d(c.year, c.week, c.day);
    const u32 before = d.CountDays();
    ++d;
    EXPECT_EQ(d.m_uYear, c.nextYear) << c.week << "/" << c.day;
    EXPECT_EQ(d.m_uWeek, c.nextWeek) << c.week << "/" << c.day;
    EXPECT_EQ(d.m_uDay, c.nextDay) << c.week << "/" << c.day;
    EXPECT_EQ(d.CountDays(), before + 1) << c.week << "/" << c.day;
  }
}

TEST(SeasonDate, DayCountsAndOrder) {
  EXPECT_EQ(SeasonDateC(2004, 0, DAY_MONDAY).CountDays(), 729456u);
  EXPECT_EQ(SeasonDateC(2004, 1, DAY_MONDAY).CountDays(), 729463u);
  const SeasonDateC lastDay(2007, 51, DAY_SUNDAY), firstDay(2008, 0, DAY_MONDAY);
  EXPECT_TRUE(lastDay < firstDay);
  EXPECT_FALSE(firstDay < lastDay);
  EXPECT_TRUE(lastDay <= lastDay);
  EXPECT_FALSE(lastDay < lastDay);
}

TEST_F(SeasonDb, TheStoredDateMovesOnAsAValueDoes) {
  Load("");
  Start(FG_SEASON);
  for (const NextDayCase& c : kNextDay) {
    const SeasonDateC from(c.year, c.week, c.day);
    SeasonDateC::SetCurDate(&from);
    SeasonDateC::AdvanceCurDateByOneDay();
    const SeasonDateC now;
    EXPECT_EQ(now.m_uYear, c.nextYear) << c.week << "/" << c.day;
    EXPECT_EQ(now.m_uWeek, c.nextWeek) << c.week << "/" << c.day;
    EXPECT_EQ(now.m_uDay, c.nextDay) << c.week << "/" << c.day;
  }
}

TEST_F(SeasonDb, TheYearIsFixedOutsideTheSeasonAndCareerButWeekAndDayAreRead) {
  Load("");
  const SeasonDateC stored(2011, 17, DAY_FRIDAY);
  SeasonDateC::SetCurDate(&stored);
  EXPECT_EQ(SeasonDateC::GetCurYear(), 2004);
  EXPECT_EQ(SeasonDateC::GetCurWeek(), 17);
  EXPECT_EQ(SeasonDateC::GetCurDay(), u32(DAY_FRIDAY));
  for (int group : {FG_SEASON, FG_CAREER}) {
    seasontest::StartedGroups() = {group};
    EXPECT_EQ(SeasonDateC::GetCurYear(), 2011) << group;
  }
  for (u32 day = DAY_MONDAY; day <= DAY_SUNDAY; ++day) {
    SeasonDateC::SetCurDay(day);
    EXPECT_EQ(SeasonDateC::GetCurDay(), day);
  }
}

// An edited save may store a week or day past the calendar: it reads as the
// last week or Sunday, and the walk on from it stays in the calendar.
TEST_F(SeasonDb, AStoredWeekOrDayPastTheCalendarIsClamped) {
  Load("");
  Start(FG_SEASON);
  ASSERT_EQ(Run("update 'TDES' set 'KEEW' = 60 and 'YYAD' = 9"), QDB_ERROR_NONE);
  EXPECT_EQ(SeasonDateC::GetCurWeek(), 51);
  EXPECT_EQ(SeasonDateC::GetCurDay(), u32(DAY_SUNDAY));
  SeasonDateC::AdvanceCurDateByOneDay();
  const SeasonDateC now;
  EXPECT_EQ(now.m_uYear, 2005);
  EXPECT_EQ(now.m_uWeek, 0);
  EXPECT_EQ(now.m_uDay, u32(DAY_MONDAY));
}

TEST_F(SeasonDb, WithoutTheDateRowTheDateIs2004WeekZeroMonday) {
  Load("");
  Start(FG_SEASON);
  ASSERT_EQ(Run("delete from 'TDES'"), QDB_ERROR_NONE);
  SeasonDateC d(2010, 9, DAY_SUNDAY);
  SeasonDateC::GetCurDate(&d);
  EXPECT_EQ(d.m_uYear, 2004);
  EXPECT_EQ(d.m_uWeek, 0);
  EXPECT_EQ(d.m_uDay, u32(DAY_MONDAY));
  EXPECT_EQ(SeasonDateC::GetCurYear(), 2004);
}
}  // namespace
