// Season statistics: race and bonus points, the season record, the ranking's
// tie-break, pole winners by year, the inverse-rank walk, fan support and the
// awards.
#include <string>
#include <vector>

#include "season_fixture.h"

namespace {
using seasontest::SeasonDb;

// Race 5 counts for points, race 6 does not. Cars 0-5 of series 0, drivers
// 100-105, all AI but car 0 (player 1).
std::string Source(int points = 43) {
  return seasontest::Points(points) + R"(table ECAR 8
col DIAR uint 16
col SRES int 8
col TPSI uint 8
col YTSA int 8
row 5 0 1 0
row 6 0 0 0
row 7 0 1 0
table PMRC 8
col DIRC uint 16
col DIRD int 32
col DILP int 8
col TTSD int 8
col CRCC uint 8
col SAFC int 32
row 0 100 0 0 1 0
row 1 101 -1 0 1 5
row 2 102 -1 0 1 5
row 3 103 -1 0 1 0
row 4 104 -1 0 1 0
row 5 105 -1 0 1 0
table SRAC 8
col DIRC uint 16
col SRES int 8
col TACD uint 8
col PYTC uint 8
col POPD int 32
row 0 0 0 0 20
row 1 0 0 0 30
row 2 0 0 0 40
row 3 0 2 0 50
row 4 0 0 0 60
row 5 0 0 0 70
table LMSF 4
col SRES int 8
col CPSF int 32
row 0 0
row 1 60
)";
}

struct Result {
  s32 driver, finish, start, lapsLed;
};

class Stats : public SeasonDb {
 protected:
  void SetUp() override {
    SeasonDb::SetUp();
    Load(Source());
    Start(FG_SEASON);
  }
  // The race monitor's rows of a race, then the statistics' update on a day.
  void Race(u16 race, const std::vector<Result>& results, u8 week, u32 day) {
    SeasonDateC::SetCurWeek(week);
    SeasonDateC::SetCurDay(day);
    Run("delete from 'SRRD'");
    for (const Result& r : results)
      ASSERT_EQ(Run("insert into 'SRRD' set 'DIAR' = :u32 and 'DIRD' = :i32 and 'SRES' = 0 and 'SOPE' = :u32 and "
                    "'SOPS' = :u32 and 'DLLN' = :i32 and 'PALN' = 100 and 'NRAE' = 1000",
                    u32(race), r.driver, u32(r.finish), u32(r.start), r.lapsLed),
                QDB_ERROR_NONE);
    SeasonStatMgrUpdateAllDriverStats(race, 2004, 0);
  }
  s32 Col(const std::string& table, const std::string& col, s32 driver) {
    s32 v = -999;
    Run("select '" + col + "' into :i32 from '" + table + "' where 'DIRD' = :i32", &v, driver);
    return v;
  }
};

// Most laps led earns 10 bonus points, any lap led 5; both drivers tied on the
// most laps get 10.
TEST_F(Stats, RaceAndBonusPoints) {
  Race(5, {{101, 0, 3, 150}, {102, 1, 0, 1}, {103, 2, 1, 0}}, 0, DAY_SUNDAY);
  struct Case {
    s32 driver, points, bonus;
  } cases[] = {{101, 100, 10}, {102, 90, 5}, {103, 80, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Col("SRRD", "TNPC", c.driver), c.points) << c.driver;
    EXPECT_EQ(Col("SRRD", "UNOB", c.driver), c.bonus) << c.driver;
    EXPECT_EQ(Col("SSRD", "TNPC", c.driver), c.points + c.bonus) << c.driver;
  }
  Race(7, {{101, 0, 0, 60}, {102, 1, 1, 60}, {103, 2, 2, 10}}, 1, DAY_SUNDAY);
  EXPECT_EQ(Col("SRRD", "UNOB", 101), 10);
  EXPECT_EQ(Col("SRRD", "UNOB", 102), 10);
  EXPECT_EQ(Col("SRRD", "UNOB", 103), 5);
}

TEST_F(Stats, ARaceForNoPointsStillCountsTheStartLapsAndEarnings) {
  Race(6, {{101, 0, 0, 100}, {102, 11, 1, 0}}, 0, DAY_SUNDAY);
  EXPECT_EQ(Col("SRRD", "TNPC", 101), 0);
  EXPECT_EQ(Col("SRRD", "UNOB", 101), 0);
  EXPECT_EQ(Col("SSRD", "TNPC", 101), 0);
  EXPECT_EQ(Col("SSRD", "RTSR", 101), 1);
  EXPECT_EQ(Col("SSRD", "PALN", 101), 100);
  EXPECT_EQ(Col("SSRD", "NRAE", 101), 1000);
  // A new record starts with no best finish; a 12th place makes it 12.
  EXPECT_EQ(Col("SSRD", "PNFB", 102), 12);
}

TEST_F(Stats, FinishPlacesCountAsWinsTopFivesAndTopTens) {
  Race(5, {{101, 0, 0, 0}, {102, 4, 1, 0}, {103, 5, 2, 0}, {104, 9, 3, 0}, {105, 10, 4, 0}}, 0, DAY_SUNDAY);
  struct Case {
    s32 driver, wins, top5, top10;
  } cases[] = {{101, 1, 1, 1}, {102, 0, 1, 1}, {103, 0, 0, 1}, {104, 0, 0, 1}, {105, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Col("SSRD", "NIWN", c.driver), c.wins) << c.driver;
    EXPECT_EQ(Col("SSRD", "5POT", c.driver), c.top5) << c.driver;
    EXPECT_EQ(Col("SSRD", "01PT", c.driver), c.top10) << c.driver;
  }
}

// Equal points: the earlier first race of the year ranks first, then the
// better finish in it; equal on both keeps the points walk's order.
TEST_F(Stats, TiesBreakByFirstRaceDayThenFirstRaceFinish) {
  // 102 starts in week 0; 101 and 103 first race in week 1, 101 winning it.
  Race(5, {{102, 4, 0, 0}}, 0, DAY_SUNDAY);
  Race(7, {{101, 0, 0, 0}, {103, 1, 1, 0}}, 1, DAY_SUNDAY);
  // Make all three equal on points.
  for (s32 d : {101, 102, 103}) Run("update 'SSRD' set 'TNPC' = 150 where 'DIRD' = :i32", d);
  Run("delete from 'SRRD'");
  SeasonStatMgrUpdateAllDriverStats(7, 2004, 0);
  EXPECT_EQ(Col("SSRD", "KNRC", 102), 1);
  EXPECT_EQ(Col("SSRD", "KNRC", 101), 2);
  EXPECT_EQ(Col("SSRD", "KNRC", 103), 3);
  TieBreakList_t list[3] = {{103, 0, 1}, {101, 0, 1}, {102, 0, 1}};
  SeasonStatMgrBreakTie_Initial(3, list, 2004, 0);
  EXPECT_EQ(list[0].driver, 102);
  EXPECT_EQ(list[1].driver, 101);
  EXPECT_EQ(list[2].driver, 103);
  // Same day, same finish: the given order stays.
  Run("update 'SSRD' set 'DIRF' = 7 and 'SPRF' = 0");
  TieBreakList_t same[3] = {{103, 0, 1}, {101, 0, 1}, {102, 0, 1}};
  SeasonStatMgrBreakTie_Initial(3, same, 2004, 0);
  EXPECT_EQ(same[0].driver, 103);
  EXPECT_EQ(same[1].driver, 101);
  EXPECT_EQ(same[2].driver, 102);
}

TEST_F(Stats, PoleWinnersByYear) {
  Run("insert into 'TSRD' set 'DIRD' = 101 and 'RAEY' = 2002 and 'SRES' = 0 and 'LOPN' = 2");
  Run("insert into 'NIWP' set 'DIRD' = 101 and 'RAEY' = 2005 and 'SRES' = 0");
  Run("insert into 'LPSD' set 'DIRD' = 101 and 'SRES' = 0 and 'LOPN' = 1");
  SeasonDateC::SetCurYear(2006);
  struct Case {
    s16 year;
    u8 winner;
  } cases[] = {{2002, 1}, {2003, 0}, {2004, 0}, {2005, 1}, {2006, 1}, {2007, 0}};
  for (const Case& c : cases) EXPECT_EQ(SeasonStatMgrDriverIsPoleWinner(101, c.year, 0), c.winner) << c.year;
  EXPECT_EQ(SeasonStatMgrDriverIsPoleWinner(102, 2006, 0), 0);
}

// The walk goes from the last placed up, skips the player and car category 2;
// past its end the last driver (the best placed).
TEST_F(Stats, TheInverseRankWalkSkipsPlayersAndFantasyCars) {
  Race(5, {{100, 0, 0, 0}, {101, 1, 1, 0}, {102, 2, 2, 0}, {103, 3, 3, 0}, {104, 4, 4, 0}}, 0, DAY_SUNDAY);
  struct Case {
    u8 n;
    s32 driver;
  } cases[] = {{0, 104}, {1, 102}, {2, 101}, {9, 101}};
  for (const Case& c : cases) EXPECT_EQ(SeasonStatMgrGetNonFantasyAIDriverAtInverseRank(c.n, 0), c.driver) << int(c.n);
}

// A zero fan-support scale for the top series leaves fan support as it was
// instead of dividing by it; with a scale, the value stays within the cap.
TEST_F(Stats, AZeroTopSeriesFanScaleDoesNotDivideByZero) {
  seasontest::StartedGroups() = {FG_CAREER};
  Run("update 'LMSF' set 'CPSF' = 0 where 'SRES' = 0");
  Race(5, {{101, 0, 0, 0}, {102, 1, 1, 0}}, 0, DAY_SUNDAY);
  for (s32 car : {1, 2}) {
    s32 fans = -1;
    Run("select 'SAFC' into :i32 from 'PMRC' where 'DIRC' = :i32", &fans, car);
    EXPECT_EQ(fans, 5) << car;
  }
  // Scale 100 caps at 100: popularity 30 and 40 give or take three.
  Run("update 'LMSF' set 'CPSF' = 100 where 'SRES' = 0");
  Race(5, {{101, 0, 0, 0}, {102, 1, 1, 0}, {100, 2, 2, 0}}, 1, DAY_SUNDAY);
  struct Case {
    s32 car, lo, hi;
  } cases[] = {{1, 27, 32}, {2, 37, 42}, {0, 0, 0}};
  for (const Case& c : cases) {
    s32 fans = -1;
    Run("select 'SAFC' into :i32 from 'PMRC' where 'DIRC' = :i32", &fans, c.car);
    EXPECT_GE(fans, c.lo) << c.car;
    EXPECT_LE(fans, c.hi) << c.car;
  }
}

// A series without a fan-support scale gives a cap of 0: the support stays
// as it was rather than being stored as 0.
TEST_F(Stats, ASeriesWithoutAFanScaleKeepsItsDriversFanSupport) {
  seasontest::StartedGroups() = {FG_CAREER};
  Run("update 'LMSF' set 'CPSF' = 100 where 'SRES' = 0");
  for (s32 d : {101, 102})
    ASSERT_EQ(Run("insert into 'SRRD' set 'DIAR' = 5 and 'DIRD' = :i32 and 'SRES' = 2 and 'SOPE' = :u32", d,
                  u32(d - 101)),
              QDB_ERROR_NONE);
  SeasonStatMgrUpdateAllDriverStats(5, 2004, 2);
  for (s32 car : {1, 2}) {
    s32 fans = -1;
    Run("select 'SAFC' into :i32 from 'PMRC' where 'DIRC' = :i32", &fans, car);
    EXPECT_EQ(fans, 5) << car;
  }
}

TEST_F(Stats, QualifyingTimesOnlyImproveAndTheFastestTakesThePole) {
  EXPECT_EQ(SeasonStatMgrUpdateDriverQualifyingTimeIfBetter(101, 0, 30000), 0);
  EXPECT_EQ(SeasonStatMgrUpdateDriverQualifyingTimeIfBetter(101, 0, 31000), 0);
  EXPECT_EQ(SeasonStatMgrUpdateDriverQualifyingTimeIfBetter(101, 0, 29000), 1);
  SeasonStatMgrUpdateDriverQualifyingTimeIfBetter(102, 0, 29500);
  EXPECT_EQ(Col("SQRD", "TPAL", 101), 29000);
  SeasonStatMgrUpdatePoleStats(0);
  SeasonStatMgrUpdatePoleStats(0);
  EXPECT_EQ(Col("LPSD", "LOPN", 101), 2);
  SeasonStatMgrWipeDriverQualifyingStatsPerSeries(0);
  EXPECT_EQ(Count("SQRD"), 0u);
}

// The first starter of a counting race takes the weekly award and its prize;
// the pole standings list the pole winners, most poles first.
TEST_F(Stats, WeeklyAndYearlyAwards) {
  Run("update 'FNIG' set 'DIAR' = 5");
  Race(5, {{101, 0, 1, 0}, {102, 1, 0, 0}}, 0, DAY_SUNDAY);
  Run("insert into 'LPSD' set 'DIRD' = 101 and 'SRES' = 0 and 'LOPN' = 1");
  Run("insert into 'LPSD' set 'DIRD' = 103 and 'SRES' = 0 and 'LOPN' = 3");
  SeasonStatMgrCalculateAwards();
  EXPECT_EQ(Count("YKWA", "'DIRD' = 102 and 'RAWA' = 0"), 1u);
  EXPECT_EQ(Col("SSRD", "NRAE", 102), 2000);
  EXPECT_EQ(Col("SRRD", "NRAE", 102), 2000);
  EXPECT_EQ(Col("DTWA", "KRWA", 103), 0);
  EXPECT_EQ(Col("DTWA", "KRWA", 101), 1);
  Run("update 'FNIG' set 'DIAR' = 6");
  SeasonStatMgrCalculateAwards();
  EXPECT_EQ(Count("YKWA"), 1u);
}

// The awards come at race exit, before the appointment is booked: the pole
// leader's prize is paid at the race that ends the year, not before it.
TEST_F(Stats, ThePoleAwardPaysAtTheRaceThatEndsTheYear) {
  const SeasonAppointmentT first = seasontest::Appt(5, 34, 0, DAY_SUNDAY), last = seasontest::Appt(7, 34, 1, DAY_SUNDAY);
  SeasonScheduleC::AddAppointment(&first);
  SeasonScheduleC::AddAppointment(&last);
  SeasonScheduleC::SetAppointmentAttendance(&first, 2);
  Run("insert into 'LPSD' set 'DIRD' = 103 and 'SRES' = 0 and 'LOPN' = 2");
  Run("insert into 'LPSD' set 'DIRD' = 102 and 'SRES' = 0 and 'LOPN' = 1");
  Race(7, {{101, 0, 0, 0}, {103, 1, 1, 0}}, 1, DAY_SUNDAY);
  // The last race not yet under way: the year has not ended.
  Run("update 'FNIG' set 'DIAR' = 7");
  SeasonStatMgrCalculateAwards();
  EXPECT_EQ(Col("SSRD", "NRAE", 103), 1000);
  SeasonMgrStartAppt(&last);
  SeasonStatMgrCalculateAwards();
  EXPECT_EQ(Col("SSRD", "NRAE", 103), 2000);
  EXPECT_EQ(Col("SRRD", "NRAE", 103), 2000);
  SeasonMgrFinishAppt();
}

TEST_F(Stats, TheLeaderBecomesChampionOnce) {
  Race(5, {{101, 1, 1, 0}, {102, 0, 0, 0}}, 0, DAY_SUNDAY);
  EXPECT_EQ(SeasonStatMgrGetChampion(0), -1);
  SeasonStatMgrUpdateChampion(0);
  EXPECT_EQ(SeasonStatMgrGetChampion(0), 102);
  SeasonStatMgrUpdateChampion(0);
  EXPECT_EQ(SeasonStatMgrGetChampionshipWins(102, 0), 1);
  SSMSeasonStats_t s{};
  SeasonStatMgrGetSeasonStats(102, 0, &s);
  EXPECT_EQ(s.champion, 1);
  EXPECT_EQ(s.wins, 1);
  EXPECT_EQ(s.avgStart, 1);
  EXPECT_EQ(s.rank, 1);
  SeasonStatMgrGetSeasonStats(105, 0, &s);
  EXPECT_EQ(s.avgStart, 0);  // no race, no division
}
}  // namespace

namespace {
// Stopping the statistics wipes the year's records, race results, race
// statistics, qualifying times and awards; poles and champions stay.
TEST_F(Stats, ShutdownWipesTheYearsStatisticsButNotItsChampions) {
  Race(5, {{101, 0, 0, 3}, {102, 1, 1, 0}}, 0, DAY_SUNDAY);
  SeasonStatMgrUpdateDriverQualifyingTimeIfBetter(101, 0, 30000);
  SeasonStatMgrUpdatePoleStats(0);
  SeasonStatMgrUpdateChampion(0);
  Run("insert into 'TTSR' set 'DIAR' = 5 and 'SRES' = 0");
  Run("insert into 'YKWA' set 'RAWA' = 0 and 'DIRD' = 101");
  Run("insert into 'DTWA' set 'DIRD' = 101 and 'PTWA' = 0 and 'KRWA' = 0");
  SeasonStatMgrInit();
  SeasonStatMgrShutdown();
  for (const char* t : {"SSRD", "SRRD", "TTSR", "SQRD", "YKWA", "DTWA"}) EXPECT_EQ(Count(t), 0u) << t;
  EXPECT_EQ(Count("LPSD"), 1u);
  EXPECT_EQ(Count("NIWC"), 1u);
}
}  // namespace

namespace {
// The owned team's place: the player's rank alone; with a hired backup
// driver who scored too, the worst rank of those who beat the two together.
TEST_F(Stats, TheOwnedTeamRanksByThePlayerAndTheBackupDriver) {
  Race(5, {{101, 0, 0, 0}, {102, 1, 1, 0}, {100, 2, 2, 0}, {103, 3, 3, 0}}, 0, DAY_SUNDAY);
  EXPECT_EQ(SeasonStatMgrGetOwnedTeamSeasonRank(0), 2);  // player 100, rank 3
  HiredDriverManagerC::HireBackupDriver(0, 103);
  // 80 + 70 = 150: only 101 (100) and 102 (90) are below; nobody beats 150.
  EXPECT_EQ(SeasonStatMgrGetOwnedTeamSeasonRank(0), 0);
  // 102 now beats them: his stored rank (2) is the place.
  Run("update 'SSRD' set 'TNPC' = 400 where 'DIRD' = 102");
  EXPECT_EQ(SeasonStatMgrGetOwnedTeamSeasonRank(0), 2);
}
}  // namespace
