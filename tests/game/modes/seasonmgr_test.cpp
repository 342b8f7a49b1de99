// The season manager and the play-off: the play-off entry after the last race
// before it, starting points, the year's end, the hand-over of appointments,
// and the play-off's schedule, field and style-points reward.
#include <string>
#include <vector>

#include "game/race/racesim_local.h"
#include "game/modes/stylepoints.h"
#include "season_fixture.h"

namespace {
using seasontest::Appt;
using seasontest::SeasonDb;

// Race 15 of series 0 is the last race before the play-off; 44 is series 1's.
const char kRaces[] = R"(table ECAR 16
col DIAR uint 16
col DIRT int 32
col SRES int 8
col TPSI uint 8
col YTSA int 8
row 15 0 0 1 0
row 14 0 0 1 0
row 44 0 1 1 0
row 28 1 0 1 0
row 40 1 0 1 0
row 18 1 0 1 0
row 30 1 0 1 0
row 17 1 0 1 0
row 16 1 0 1 0
row 1 1 0 1 0
row 31 1 0 1 0
row 22 1 0 1 0
)";

class Manager : public SeasonDb {
 protected:
  // Drivers 200+i of series 0 with points and ranks 1..n.
  void Standings(const std::vector<s32>& points, s32 series = 0) {
    for (size_t i = 0; i < points.size(); ++i)
      ASSERT_EQ(Run("insert into 'SSRD' set 'DIRD' = :i32 and 'SRES' = :i32 and 'RAEY' = 2004 and 'KNRC' = :i32 "
                    "and 'TNPC' = :i32",
                    s32(200 + i), series, s32(i + 1), points[i]),
                QDB_ERROR_NONE);
  }
  s32 PointsOf(s32 driver) {
    s32 p = -1;
    Run("select 'TNPC' into :i32 from 'SSRD' where 'DIRD' = :i32", &p, driver);
    return p;
  }
  void Finish(const SeasonAppointmentT& a) {
    SeasonScheduleC::AddAppointment(&a);
    SeasonMgrStartAppt(&a);
    SeasonMgrFinishAppt();
  }
};

TEST(SeasonMgr, PlayoffStartingPointsByRank) {
  struct Case {
    u8 rank;
    u16 points;
  } cases[] = {{1, 5050}, {2, 5045}, {10, 5005}, {11, 5000}, {12, 4995}};
  for (const Case& c : cases) EXPECT_EQ(SeasonMgrGetInitialPointsForDravin(c.rank), c.points) << int(c.rank);
  EXPECT_EQ(SeasonMgrGetPlayerRating(), 85.0f);
  EXPECT_EQ(SeasonMgrGetMaxNumYears(), 20);
}

// Leader at 3,700: the top ten and everyone from 3,300 enter with the
// play-off's points; rank 13 at 3,299 does not.
TEST_F(Manager, TheLastRaceBeforeThePlayoffEntersTheTopTenAndThoseWithinFourHundred) {
  Load(kRaces);
  std::vector<s32> points = {3700, 3650, 3600, 3550, 3500, 3450, 3420, 3400, 3380, 3200, 3310, 3300, 3299};
  Standings(points);
  Finish(Appt(15, 34, 30, DAY_SUNDAY));
  EXPECT_EQ(PointsOf(200), 5050);
  EXPECT_EQ(PointsOf(209), 5005);
  EXPECT_EQ(PointsOf(210), 5000);
  EXPECT_EQ(PointsOf(211), 4995);
  EXPECT_EQ(PointsOf(212), 3299);
}

TEST_F(Manager, NoPlayoffEntryForACustomScheduleAnotherSeriesOrNoRace) {
  struct Case {
    const char* name;
    s32 size;
    SeasonAppointmentT appt;
  } cases[] = {
      {"custom schedule", 3, Appt(15, 34, 30, DAY_SUNDAY)},
      {"series 1", 0, Appt(44, 34, 30, DAY_SUNDAY)},
      {"no race session", 0, Appt(15, 2, 30, DAY_SATURDAY)},
      {"another race", 0, Appt(16, 34, 30, DAY_SUNDAY)},
  };
  for (const Case& c : cases) {
    Load(kRaces);
    Standings({3700, 3650, 3300}, 0);
    Standings({3700}, 1);
    SeasonMgrSetScheduleSizeType(c.size);
    Finish(c.appt);
    EXPECT_EQ(PointsOf(200), 3700) << c.name;
    EXPECT_EQ(PointsOf(202), 3300) << c.name;
  }
}

TEST_F(Manager, ALowLeaderLetsEveryoneInAndNoLeaderLetsNobodyIn) {
  Load(kRaces);
  Standings({300, 20, 0});
  Finish(Appt(15, 34, 30, DAY_SUNDAY));
  EXPECT_EQ(PointsOf(202), 5040);
  Load(kRaces);
  Standings({300, 20, 0});
  ASSERT_EQ(Run("update 'SSRD' set 'KNRC' = 4 where 'KNRC' = 1"), QDB_ERROR_NONE);
  Finish(Appt(15, 34, 30, DAY_SUNDAY));
  EXPECT_EQ(PointsOf(200), 300);
  EXPECT_EQ(PointsOf(201), 20);
}

// A played appointment moves the date on a day; a simulated one leaves it to
// the simulator. Both mark the appointment attended.
TEST_F(Manager, FinishingMarksAttendedAndMovesTheDateOnlyWhenPlayed) {
  for (u8 simulating : {0, 1}) {
    Load(kRaces);
    Start(FG_SEASON);
    _RSIM_bSimulationStarted = simulating;
    const SeasonAppointmentT a = Appt(14, 34, 12, DAY_SUNDAY);
    SeasonScheduleC::AddAppointment(&a);
    SeasonMgrStartAppt(&a);
    EXPECT_EQ(SeasonScheduleC::GetAppointmentAttendance(&a), 1);
    SeasonAppointmentT cur{};
    SeasonMgrGetCurrentAppt(&cur);
    EXPECT_EQ(cur.raceId, 14);
    SeasonMgrFinishAppt();
    _RSIM_bSimulationStarted = 0;
    EXPECT_EQ(SeasonScheduleC::GetAppointmentAttendance(&a), 2);
    SeasonMgrGetCurrentAppt(&cur);
    EXPECT_EQ(cur.raceId, 0xFFFF);
    const SeasonDateC now;
    EXPECT_EQ(now.m_uWeek, simulating ? 12 : 13) << int(simulating);
    EXPECT_EQ(now.m_uDay, simulating ? u32(DAY_SUNDAY) : u32(DAY_MONDAY)) << int(simulating);
  }
}

TEST_F(Manager, TheYearEndsAtAFullScheduleAndASeasonHasOneYear) {
  Load(kRaces);
  Start(FG_SEASON);
  std::vector<SeasonAppointmentT> appts;
  for (u8 w = 0; w < 100; ++w) appts.push_back(Appt(14, 32, u8(w % 50), w / 50));
  for (const SeasonAppointmentT& a : appts) SeasonScheduleC::AddAppointment(&a);
  for (size_t i = 0; i + 1 < appts.size(); ++i) SeasonScheduleC::SetAppointmentAttendance(&appts[i], 2);
  EXPECT_EQ(SeasonMgrGetPctComplete(), 99);
  EXPECT_EQ(SeasonMgrEndOfYear(), 0);
  SeasonScheduleC::SetAppointmentAttendance(&appts.back(), 3);
  EXPECT_EQ(SeasonMgrEndOfYear(), 2);
  // A career ends in its twentieth year.
  seasontest::StartedGroups() = {FG_CAREER};
  struct Case {
    u16 year;
    s32 end;
  } cases[] = {{2010, 1}, {2023, 2}};
  for (const Case& c : cases) {
    SeasonDateC::SetCurYear(c.year);
    EXPECT_EQ(SeasonMgrEndOfYear(), c.end) << c.year;
  }
}

// A career year with no appointment at all (a driver left without a place)
// has nothing to attend: it is over, so the career still rolls on and ends
// in its last year. Its percentage stays 0; one unattended appointment keeps
// the year open.
TEST_F(Manager, AYearWithNoAppointmentIsOver) {
  Load(kRaces);
  Start(FG_CAREER);
  seasontest::StartedGroups() = {FG_CAREER};
  struct Case {
    u16 year;
    s32 end;
  } cases[] = {{2004, 1}, {2010, 1}, {2023, 2}};
  for (const Case& c : cases) {
    SeasonDateC::SetCurYear(c.year);
    EXPECT_EQ(SeasonMgrGetPctComplete(), 0);
    EXPECT_EQ(SeasonMgrEndOfYear(), c.end) << c.year;
  }
  const SeasonAppointmentT a = Appt(14, 32, 3, 2);
  SeasonScheduleC::AddAppointment(&a);
  EXPECT_EQ(SeasonMgrEndOfYear(), 0);
}

TEST_F(Manager, ANewSeasonBuildsItsScheduleFromWeekZero) {
  Load(std::string(kRaces) + R"(table SMNS 8
col KEEW uint 8
col DIAR uint 16
col SCAR uint 16
col YTSS int 8
row 5 14 51 0
row 9 15 51 1
table PMRC 4
col DIRC uint 16
col DIRD int 32
col DILP int 8
col TTSD int 8
col CRCC uint 8
col RYKR int 16
row 0 200 -1 2 1 0
table SRAC 4
col DIRC uint 16
col SRES int 8
col TACD uint 8
row 0 0 0
)");
  Start(FG_SEASON);
  SeasonMgrInit(0);
  SeasonMgrSetScheduleSizeType(1);
  EXPECT_EQ(SeasonMgrStartNewYear(0, 0), 0);
  SeasonAppointmentT next{};
  SeasonScheduleC::GetNextRaceToAttend(&next);
  EXPECT_EQ(next.raceId, 14);
  EXPECT_EQ(next.week, 0);
  EXPECT_EQ(SeasonScheduleC::GetTotalNumAppointments(), 2u);
  s8 status = 0;
  Run("select 'TTSD' into :i8 from 'TSRS' where 'SRES' = 0", &status);
  EXPECT_EQ(status, 2);
  s32 rookieYear = 0;
  Run("select 'RYKR' into :i32 from 'PMRC' where 'DIRC' = 0", &rookieYear);
  EXPECT_EQ(rookieYear, 2004);
  u8 flag = 0;
  Run("select 'RTSS' into :u8 from 'DOMG'", &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(SeasonMgrIsActive(), 1);
  SeasonMgrShutdown();
  EXPECT_EQ(SeasonMgrIsActive(), 0);
  const SeasonDateC now;
  EXPECT_EQ(now.m_uWeek, 0);
  EXPECT_EQ(now.m_uDay, u32(DAY_MONDAY));
}

// A career's rollover: rookies with 20 starts last year lose the stripe (the
// search goes on until none is left), one with 19 keeps it and takes the new
// year as his rookie year; a retired driver's records after 2004 go, also
// after a retired driver with none to delete.
TEST_F(Manager, ARolloverEndsRookieYearsAndDropsTheRetiredsLaterRecords) {
  Load(std::string(kRaces) + R"(table PMRC 8
col DIRC uint 16
col DIRD int 32
col DILP int 8
col TTSD int 8
col CRCC uint 8
col RYKR int 16
row 4 204 -1 1 1 0
row 0 200 -1 2 1 2004
row 1 201 -1 2 1 2004
row 2 202 -1 1 1 0
row 3 203 -1 2 1 2004
table SRAC 8
col DIRC uint 16
col SRES int 8
col TACD uint 8
row 4 0 0
row 0 0 0
row 1 0 0
row 2 0 0
row 3 0 0
)");
  Start(FG_CAREER);
  struct Rec {
    s32 driver, year, started;
  } recs[] = {{200, 2004, 20}, {201, 2004, 19}, {203, 2004, 25}, {202, 2004, 30}, {202, 2005, 3}};
  for (const Rec& r : recs)
    ASSERT_EQ(Run("insert into 'SSRD' set 'DIRD' = :i32 and 'SRES' = 0 and 'RAEY' = :i32 and 'RTSR' = :i32",
                  r.driver, r.year, r.started),
              QDB_ERROR_NONE);
  SeasonDateC::SetCurYear(2005);
  EXPECT_EQ(SeasonMgrStartNewYear(1, 0), 0);
  struct Case {
    u32 car;
    s32 status, rookieYear;
  } cases[] = {{0, 0, 2004}, {1, 2, 2005}, {2, 1, 0}, {3, 0, 2004}};
  for (const Case& c : cases) {
    s32 status = -9, rookieYear = -9;
    Run("select 'TTSD' into :i32 and 'RYKR' into :i32 from 'PMRC' where 'DIRC' = :u32", &status, &rookieYear, c.car);
    EXPECT_EQ(status, c.status) << c.car;
    EXPECT_EQ(rookieYear, c.rookieYear) << c.car;
  }
  EXPECT_EQ(Count("SSRD", "'DIRD' = 202 and 'RAEY' = 2004"), 1u);
  EXPECT_EQ(Count("SSRD", "'DIRD' = 202 and 'RAEY' = 2005"), 0u);
}

// ---- the play-off ----------------------------------------------------------------
TEST(Dravin, TheInitialRankIsClampedToTheTen) {
  struct Case {
    s32 in;
    u8 stored;
  } cases[] = {{0, 1}, {1, 1}, {10, 10}, {12, 10}, {-3, 1}};
  for (const Case& c : cases) {
    DravinMgrSetPlayersInitialRank(c.in);
    EXPECT_EQ(DravinMgrGetPlayersInitialRank(), c.stored) << c.in;
  }
  DravinMgrSetPlayersInitialRank(1);
}

// Each term changed alone moves the sum by its table's step; a setting
// outside its table counts nothing.
TEST(Dravin, SkillPointsSumTheFiveTerms) {
  struct Case {
    s32 skill;
    s8 pit, damage;
    u8 rank, assists;
    s32 points;
  } cases[] = {
      {2, 1, 2, 10, 0, 11000}, {0, 0, 0, 1, 3, 4650}, {1, 0, 0, 1, 3, 5650}, {0, 0, 1, 1, 3, 4900},
      {0, 0, 0, 1, 1, 5700},   {0, 0, 0, 1, 2, 4650}, {0, 0, 0, 2, 3, 4750}, {0, 2, 0, 1, 3, 4150},
      {3, 0, 0, 1, 3, 2150},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DravinMgrCalculateSkillPoints(c.skill, c.pit, c.damage, c.rank, c.assists), c.points)
        << c.skill << " " << int(c.pit) << " " << int(c.damage) << " " << int(c.rank) << " " << int(c.assists);
}

class Playoff : public Manager {
 protected:
  // Forty-five series-0 cars: car i, driver 300+i, popularity i.
  void SetUp() override {
    Manager::SetUp();
    std::string s = std::string(kRaces) + "table AAPS 1\ncol TPTS int 32\ncol APTS int 32\nrow 0 0\n" +
                    "table PMRC 64\ncol DIRC uint 16\ncol DIRD int 32\ncol DILP int 8\ncol TTSD int 8\ncol CRCC uint "
                    "8\ntable SRAC 64\ncol DIRC uint 16\ncol SRES int 8\ncol TACD uint 8\ncol POPD int 32\n";
    for (int i = 0; i < 45; ++i) {
      s += "row " + std::to_string(i) + " 0 0 " + std::to_string(i) + "\n";
    }
    // The car rows go to SRAC (the last table); the map rows are inserted.
    Load(s);
    for (int i = 0; i < 45; ++i)
      Run("insert into 'PMRC' set 'DIRC' = :u32 and 'DIRD' = :i32 and 'DILP' = :i32 and 'TTSD' = 0 and 'CRCC' = 1",
          u32(i), 300 + i, i == 0 ? 0 : -1);
    for (s32 rank = 1; rank <= 10; ++rank)
      Run("insert into 'RDHC' set 'KNRC' = :i32 and 'DIRD' = :i32", rank, 300 + rank * 3);
  }
};

TEST_F(Playoff, TheFieldStartsFromTheContendersThenTheMostPopular) {
  DravinMgrInitDriverInfo();
  struct Case {
    s32 rank, points;
  } cases[] = {{1, 5050}, {10, 5005}, {11, 2228}, {43, 2036}};
  for (const Case& c : cases) {
    s32 points = -1;
    ASSERT_EQ(Run("select 'TNPC' into :i32 from 'SSRD' where 'KNRC' = :i32", &points, c.rank), QDB_ERROR_NONE)
        << c.rank;
    EXPECT_EQ(points, c.points) << c.rank;
  }
  EXPECT_EQ(Count("SSRD"), 43u);
  // A contender is not entered again: the most popular car (44) is rank 11,
  // and car 30's driver, a contender, appears once.
  s32 eleventh = -1;
  Run("select 'DIRD' into :i32 from 'SSRD' where 'KNRC' = 11", &eleventh);
  EXPECT_EQ(eleventh, 344);
  EXPECT_EQ(Count("SSRD", "'DIRD' = 330"), 1u);
  s32 started = 0;
  Run("select 'RTSR' into :i32 from 'SSRD' where 'KNRC' = 5", &started);
  EXPECT_EQ(started, 24);
}

TEST_F(Playoff, TheScheduleRunsTenRacesSundaysButTheFifth) {
  DravinMgrCreateSchedule();
  EXPECT_EQ(SeasonScheduleC::GetTotalNumAppointments(), 10u);
  const u16 races[] = {28, 40, 18, 30, 17, 16, 1, 31, 14, 22};
  for (u8 i = 0; i < 10; ++i) {
    const u32 day = i == 4 ? DAY_SATURDAY : DAY_SUNDAY;
    EXPECT_EQ(SeasonScheduleC::GetNumAppointments(u8(31 + i), day), 1u) << int(i);
    SeasonAppointmentT a[2] = {};
    SeasonScheduleC::GetAppointments(u8(31 + i), day, a);
    EXPECT_EQ(a[0].raceId, races[i]);
    EXPECT_EQ(a[0].sessions, 51);
  }
}

// The title pays only at the last race, and only to player 1's driver.
TEST_F(Playoff, TheTitleRewardComesOnlyAtTheLastRace) {
  Start(FG_SEASON);
  DravinMgrCreateSchedule();
  Run("insert into 'SSRD' set 'DIRD' = 300 and 'RAEY' = 2004 and 'SRES' = 0 and 'KNRC' = 1");
  StylePointsManagerC::Create();
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  const s32 reward = DravinMgrCalculateSkillPoints();
  ASSERT_GT(reward, 0);
  const u16 races[] = {28, 40, 18, 30, 17, 16, 1, 31, 14, 22};
  for (u8 i = 0; i < 10; ++i) {
    const s32 before = bank->TotalPoints();
    const SeasonAppointmentT a = Appt(races[i], 51, u8(31 + i), i == 4 ? DAY_SATURDAY : DAY_SUNDAY);
    SeasonScheduleC::SetAppointmentAttendance(&a, 1);
    GameSetActiveSeries(0);
    DravinMgrProcessRaceExit();
    EXPECT_EQ(bank->TotalPoints() - before, i == 9 ? reward : 0) << int(i);
    SeasonScheduleC::SetAppointmentAttendance(&a, 2);
  }
  EXPECT_EQ(bank->AvailablePoints(), reward);
  StylePointsManagerC::Destroy();
}
}  // namespace
