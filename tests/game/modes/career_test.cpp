// The career core: money, crew, garage, backup drivers, ratings, contracts,
// sponsors, series status and the career manager's appointment and year.
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "career_fixture.h"
#include "game/flow/gamemanager.h"
#include "game/modes/agent.h"
#include "game/modes/careermodes_local.h"
#include "support/journal_args.h"

namespace {
using careertest::CareerDb;
using careermodes::Id;
using careermodes::Id4;

// Checks the career rules through the managers' own calls: a test writes a state into the
// fixture's tables, calls one manager and reads the outcome back through getters, row counts or
// single cells. Case tables run many states through one loop, which sets the state afresh where a
// former case would leak into the next. Some state lives outside the tables, such as the active
// series, the random seed and the respect-count callback, so tests that depend on it set it
// themselves. Allies is that callback: six for allies, three for grudges.
s32 Allies(bool allies) { return allies ? 6 : 3; }

// ---- Money ---------------------------------------------------------------------
TEST_F(CareerDb, AContractShareCutsWinningsAndMerchandiseOnly) {
  struct Case {
    s32 status, prestige;
    // The kind is a column name of PERE. It goes to Deposit as a four-character id and into the
    // select as text, so one string picks both the category and the cell to check.
    const char* kind;
    s32 amount, credited;
  };
  // The share follows the contract's prestige: at 50 it is a tenth, so 100000 of winnings credit
  // 10000. The last case keeps contract 2 in the table with status 0, which shows that the status
  // decides whether a share is taken.
  const Case kCases[] = {
      {1, 100, "WRRE", 100000, 25000},   // a quarter of the winnings
      {1, 100, "NRES", 100000, 100000},  // sponsor pay stays whole
      {1, 100, "RERM", 100000, 24000},   // 24.75 % of merchandise, as a whole percent
      {1, 50, "WRRE", 100000, 10000},
      {0, 100, "WRRE", 100000, 100000},  // no contract: all of it
  };
  for (const Case& c : kCases) {
    Status(0, c.status);
    Contract(0, 2, c.prestige);
    // The balance is put back to 0 so that it equals the one deposit of this case.
    EconomyManagerC::SetBalance(0);
    EconomyManagerC::Deposit(c.amount, Id4(c.kind), 0);
    EXPECT_EQ(EconomyManagerC::GetBalance(), c.credited) << c.kind << " " << c.prestige;
    // WRRE is paid in three of the cases, 25000, then 10000, then 100000, and each time the cell
    // must equal the latest credit, not the sum of them.
    EXPECT_EQ(Int(std::string("select '") + c.kind + "' into :i32 from 'PERE'"), c.credited) << c.kind;
  }
}

TEST_F(CareerDb, BalanceAndLifetimeEarningsStayWithinTheLimits) {
  // 999999000 + 5000 would be 1000004000, so the balance stops at 999999999 while the earnings
  // still take the full 5000.
  EconomyManagerC::SetBalance(999999000);
  EconomyManagerC::Deposit(5000, u32(-1), 0);
  EXPECT_EQ(EconomyManagerC::GetBalance(), 999999999);
  EXPECT_EQ(EconomyManagerC::GetLifetimeEarnings(), 5000) << "earnings grow by the whole amount";
  EXPECT_EQ(Int("select 'WRRE' into :i32 from 'PERE'"), 0) << "kind -1 is not reported";
  // Years of deposits and withdrawals never wrap round.
  EconomyManagerC::SetLifetimeEarnings(999999990);
  EconomyManagerC::Deposit(100, u32(-1), 0);
  EXPECT_EQ(EconomyManagerC::GetLifetimeEarnings(), 999999999);
  // The lower limit mirrors the upper one: -999999000 - 5000 would pass it and is held at
  // -999999999.
  EconomyManagerC::SetBalance(-999999000);
  EconomyManagerC::Withdraw(5000);
  EXPECT_EQ(EconomyManagerC::GetBalance(), -999999999);
  // A negative withdrawal adds money: -999999999 + 2000000000 is 1000000001, which still fits 32
  // bits and is then held at the upper limit.
  EconomyManagerC::Withdraw(-2000000000);
  EXPECT_EQ(EconomyManagerC::GetBalance(), 999999999);
  // The amount is cut down, not rounded; rounding to thousands would give 13000.
  EXPECT_EQ(Economy_CurrencyMod(12999.9f), 12000);
}

TEST_F(CareerDb, CrewStarsPricesAndSalaries) {
  // The fourth CCMT row stays at 0, so the levels add up to 30 over four rows: 7.5, cut to 7, and
  // SLCC pays 800 at level 7.
  Run("update 'CCMT' set 'SCMT' = 10 where 'SRES' <= 2");
  EXPECT_EQ(CareerTeamMgrGetChiefSalary(), 800) << "levels 10, 10, 10 pay at level 7";
  Run("update 'SCMT' set 'KSCP' = 10 and 'PSCP' = 0");
  // The crew's level is the mean of skill and speed, (10 + 0) / 2 = 5, and the SLCC row of level 5
  // gives 60 in its last column.
  EXPECT_EQ(CareerTeamMgrGetCrewSalary(), 60) << "skill 10 and speed 0 pay at level 5";
  EXPECT_EQ(CareerTeamMgrGetStarPrice(CREW_CHIEF0, 12), 9000) << "past level 10 the price of 10";
  EXPECT_EQ(CareerTeamMgrGetStarPrice(CREW_PIT_SPEED, 0), 500);
  Run("update 'CCMT' set 'SCMT' = 0 where 'SRES' = 0");
  // One short of the price of 1000: the answer is 1, and the level must not move.
  EconomyManagerC::SetBalance(999);
  EXPECT_EQ(CareerTeamMgrBuyStarUpgrade(CREW_CHIEF0), 1);
  EXPECT_EQ(CareerTeamMgrGetStarLevel(CREW_CHIEF0), 0);
  // The star is charged at the price of the level held, not of the one reached: from level 0 it
  // costs 1000, leaving 500, where level 1's price of 2000 could not have been paid.
  EconomyManagerC::SetBalance(1500);
  EXPECT_EQ(CareerTeamMgrBuyStarUpgrade(CREW_CHIEF0), 0);
  EXPECT_EQ(CareerTeamMgrGetStarLevel(CREW_CHIEF0), 1);
  EXPECT_EQ(EconomyManagerC::GetBalance(), 500);
  // A full crew chief takes no star and keeps the money (the limit answer).
  Run("update 'CCMT' set 'SCMT' = 10 where 'SRES' = 0");
  EconomyManagerC::SetBalance(999999);
  EXPECT_EQ(CareerTeamMgrBuyStarUpgrade(CREW_CHIEF0), 2);
  EXPECT_EQ(CareerTeamMgrGetStarLevel(CREW_CHIEF0), 10);
  EXPECT_EQ(EconomyManagerC::GetBalance(), 999999);
}

// The answers are 0 for bought, 1 for too little money and 2 for a limit reached. A star is 5
// points above 50 and a tier spans two stars: 60 is star 2, whose next purchase lies in tier 2,
// and 70 is star 4, whose next lies in tier 3. With prestige 0 the first is sold and the second
// refused.
TEST_F(CareerDb, GarageStarsStopAtThePrestigeTier) {
  struct Case {
    const char* stat;
    s32 which, value, prestige, balance, answer, after;
  };
  const Case kCases[] = {
      {"ESCC", CARSTAT_ENGINE, 100, 300, 999999, 2, 100},    // level 10: 10 / 2 = 5, the top tier
      {"ESCC", CARSTAT_ENGINE, 95, 300, 14999, 1, 95},       // tier 5 x 3.0 = 15000
      {"ESCC", CARSTAT_ENGINE, 95, 300, 15000, 0, 100},
      {"ASCC", CARSTAT_AERO, 60, 0, 99999, 0, 65},           // prestige level 0 allows tier 2
      {"ASCC", CARSTAT_AERO, 70, 0, 99999, 2, 70},
      {"SSCC", CARSTAT_SUSPENSION, 70, 100, 99999, 0, 75},   // level 1 allows tier 3
  };
  for (const Case& c : kCases) {
    Run(std::string("update 'SCAC' set '") + c.stat + "' = :i32 where 'SRES' = 0", c.value);
    // Prestige is set in points, and ULLP turns them into the level that opens the tiers: 0 gives
    // level 0, 100 level 1 and 300 level 3.
    Run("update 'RLPC' set 'RPLP' = :i32", c.prestige);
    EconomyManagerC::SetBalance(c.balance);
    EXPECT_EQ(CareerGarageMgrBuyStarUpgrade(0, c.which), c.answer) << c.stat << " " << c.value;
    // A refused purchase must leave the value alone, so in those cases the expected value is the
    // starting one.
    EXPECT_EQ(CareerGarageMgrGetStats(0, c.which), f32(c.after)) << c.stat << " " << c.value;
  }
  // Stored values are held between 50 and 100, whichever side they are written from.
  CareerGarageMgrSetStats(0, CARSTAT_ENGINE, 140.0f);
  EXPECT_EQ(CareerGarageMgrGetEngineStats(0), 100.0f);
  CareerGarageMgrSetStats(0, CARSTAT_ENGINE, 10.0f);
  EXPECT_EQ(CareerGarageMgrGetEngineStats(0), 50.0f);
}

TEST_F(CareerDb, UpgradeValuesRunFromTheAttributeRangeAndNoneInTheProductionSeries) {
  GameSetActiveSeries(0);
  struct Case {
    f32 stat;
    // The two TTAC rows run from 4 at 50 to 24 at 100, which is 0.4 for each point. 75 gives 4 +
    // 10 = 14; 52.6 gives 5.04, cut to 5. Values outside 50 to 100 take the nearer end, so 40
    // gives 4 and 120 gives 24.
    s8 value;
  } kCases[] = {{75.0f, 14}, {40.0f, 4}, {100.0f, 24}, {120.0f, 24}, {52.6f, 5}};
  for (const Case& c : kCases) EXPECT_EQ(CareerGarageMgrGetUpgradeValue(c.stat, 0), c.value) << c.stat;
  GameSetActiveSeries(4);
  EXPECT_EQ(CareerGarageMgrGetUpgradeValue(100.0f, 0), 0);
  // The active series is not part of the fixture's tables, so it is put back for whatever runs
  // next.
  GameSetActiveSeries(0);
}

TEST_F(CareerDb, PitValuesOfOwnerDriverAndNone) {
  GameSetActiveSeries(0);
  struct Case {
    // With status 1 the values come from the contract's prestige: 70 gives speed 70 and skill 50 +
    // 0.02 x 20 x 20 = 58, then each is scaled by 0.01. With status 2 they come from the crew's
    // own levels.
    s32 status, prestige;
    f32 skill, speed;
  } kCases[] = {
      {0, 0, 0.5f, 0.5f},
      {1, 50, 0.5f, 0.5f},  // a contract's whole numbers are scaled by 0.01
      {1, 100, 1.0f, 1.0f},
      {1, 70, 0.58f, 0.7f},
      {2, 0, 0.5f, 1.0f},   // chief level 10; crew skill 5, speed 10
  };
  Run("update 'CCMT' set 'SCMT' = 10 where 'SRES' = 0");
  Run("update 'SCMT' set 'KSCP' = 5 and 'PSCP' = 10");
  for (const Case& c : kCases) {
    Status(0, c.status);
    Contract(0, 2, c.prestige);
    // The fixture's row already holds 0.5 and 0.5, the answer of the first two cases. Zeroing it
    // makes a call that writes nothing fail.
    Run("update 'ERAC' set 'KSPC' = 0.0 and 'PSPC' = 0.0");
    CareerTeamMgrSetPittingStats();
    // -1 is no possible answer, so a select that stores nothing is caught as well.
    f32 skill = -1, speed = -1;
    Run("select 'KSPC' into :f32 and 'PSPC' into :f32 from 'ERAC'", &skill, &speed);
    EXPECT_FLOAT_EQ(skill, c.skill) << c.status << " " << c.prestige;
    EXPECT_FLOAT_EQ(speed, c.speed) << c.status << " " << c.prestige;
  }
}

TEST_F(CareerDb, BackupDriversSalariesHiringAndTheBoundedList) {
  struct Case {
    // The pay grows in a straight line with the driver's POPD, from 1500 at 0 to 125000 at 100:
    // driver 101 has 50, so 1500 + 61750 = 63250. Driver 104 has 250 and is paid as for 100. An id
    // with no driver row gets the lowest pay.
    s32 driver, salary;
  } kCases[] = {{101, 63250}, {102, 1500}, {103, 125000}, {104, 125000}, {-1, 1500}, {999, 1500}};
  for (const Case& c : kCases) EXPECT_EQ(HiredDriverManagerC::GetBackupDriverSalary(0, c.driver), c.salary) << c.driver;
  // Seven more drivers without a series, besides 103, give more candidates than the six places
  // asked for.
  for (s32 d = 200; d < 207; ++d) Run("insert into 'DHAC' set 'DIRD' = :i32 and 'SRES' = -1", d);
  // The seventh element is a guard: the call is told of six places, so the -7 in the last one must
  // survive.
  s32 list[7];
  for (s32& v : list) v = -7;
  EXPECT_EQ(HiredDriverManagerC::GetBackupDriverList(list, 6), 6);
  EXPECT_EQ(list[6], -7) << "the caller's room is kept";
  EXPECT_EQ(list[0], 103);
  HiredDriverManagerC::HireBackupDriver(0, 103);
  EXPECT_EQ(HiredDriverManagerC::GetHiredBackupDriver(0), 103);
  EXPECT_EQ(HiredDriverManagerC::GetHiredBackupDriverSalary(103), 125000);
  EXPECT_TRUE(HiredDriverManagerC::IsBackupDriver(103));
  EXPECT_FALSE(HiredDriverManagerC::IsBackupDriver(101));
  // A second driver for the series takes the first one's place.
  HiredDriverManagerC::HireBackupDriver(0, 200);
  // The driver who was replaced is free again, with -1 as his series, rather than left hired
  // beside the new one.
  EXPECT_EQ(HiredDriverManagerC::GetHiredSeries(103), -1);
  EconomyManagerC::SetBalance(2000);
  // Driver 200 has no driver row, so he costs the lowest salary: 2000 - 1500 = 500.
  HiredDriverManagerC::PayHiredBackupDriver(200);
  EXPECT_EQ(EconomyManagerC::GetBalance(), 500);
  HiredDriverManagerC::FireBackupDriver(200);
  EXPECT_EQ(HiredDriverManagerC::GetHiredBackupDriver(0), -1);
}

// ---- Ratings --------------------------------------------------------------------
TEST_F(CareerDb, HeroVersusVillainLevelsAndPercent) {
  struct Case {
    // Each level is tested at both edges: 400 is still level 1 and 401 is level 2. The percent is
    // the way through the level's span, cut to a whole number: 250 is (250 - 101) / (400 - 101) =
    // 49.8, so 49. Level 0 runs from -200 to 100 and is measured from 0 to either side, which
    // makes -100 minus 50 percent. On the villain's side the percent is negative.
    s32 value, level, percent;
  } kCases[] = {
      {3000, 3, 100}, {801, 3, 0},   {800, 2, 100}, {401, 2, 0},    {400, 1, 100}, {250, 1, 49},
      {101, 1, 0},    {100, 0, 100}, {0, 0, 0},     {-100, 0, -50}, {-200, 0, -100}, {-201, -1, 0},
      {-800, -1, -100}, {-801, -2, 0}, {-1800, -2, -100}, {-1801, -3, 0}, {-3000, -3, -100},
  };
  for (const Case& c : kCases) {
    Run("update 'RLPC' set 'RVVH' = :i32", c.value);
    EXPECT_EQ(CareerPlayerLevelGetHvsV(), c.level) << c.value;
    EXPECT_EQ(CareerPlayerLevelGetHvsVPercentToNextLevel(), c.percent) << c.value;
  }
}

TEST_F(CareerDb, RatingsKeepTheirRangesAndFansTheHighestSeriesMaximum) {
  // With a place in series 1 alone, the fans' maximum is that series' 50000 from LMSF, so 60000 is
  // cut.
  Status(1, 1);
  _CPRSetRating(60000, Id("SAFC"));
  EXPECT_EQ(CareerPlayerRatingsGetFanSupport(), 50000);
  // Series 0 now counts as the highest, which raises the maximum to 100000 without touching series
  // 1.
  Status(0, 2);
  EXPECT_EQ(SeriesGetHighestSeries(), 0);
  Run("update 'RLPC' set 'SAFC' = 99990");
  CareerPlayerRatingsUpdateAfterRace(1, 0, 0);
  EXPECT_EQ(CareerPlayerRatingsGetFanSupport(), 100000) << "a gain stops at the maximum";
  // The loss is twice the fans there are, so the count must stop at 0 and not go negative.
  CareerPlayerRatingsLoseFansForDenyingAutograph(200000);
  EXPECT_EQ(CareerPlayerRatingsGetFanSupport(), 0);
  _CPRSetRating(5000000, Id("RPLP"));
  EXPECT_EQ(CareerPlayerRatingsGetPrestige(), 2000000);
  _CPRSetRating(-4000, Id("RVVH"));
  EXPECT_EQ(CareerPlayerRatingsGetHvsV(), -3000);
  CareerPlayerRatingsUpdateAfterMinigame(1234);
  EXPECT_EQ(CareerPlayerRatingsGetFanSupport(), 1234) << "the mini-game's score is not fluctuated";
}

TEST_F(CareerDb, ANonStarterIsRatedLastAndReputationBringsFans) {
  Status(0, 2);
  // The callback is called with true for allies and with false for grudges, so one function
  // supplies both counts.
  CareerPlayerRatingsSetRespectCount(Allies);
  struct Case {
    s32 hvsv, fansLow, fansHigh;
  } kCases[] = {
      {5, 9 + 16200, 11 + 19800},  // six allies x 3000; three grudges are too few
      {4, 9, 11},                   // not enough of a hero: the place's fans only
      {-5, 9 + 8100, 11 + 9900},    // a villain: six allies x 1500, three grudges too few
  };
  for (const Case& c : kCases) {
    // The update after a race adds to what is there, so the ratings start from 0 in each case.
    Run("update 'RLPC' set 'RPLP' = 0 and 'SAFC' = 0 and 'RVVH' = :i32", c.hvsv);
    // The first argument is the finishing place, and 0 stands for a driver who did not start.
    CareerPlayerRatingsUpdateAfterRace(0, 0, 0);
    EXPECT_GE(CareerPlayerRatingsGetPrestige(), 6) << "place 43's 7 points, fluctuated";
    EXPECT_LE(CareerPlayerRatingsGetPrestige(), 7);
    EXPECT_GE(CareerPlayerRatingsGetFanSupport(), c.fansLow) << c.hvsv;
    EXPECT_LT(CareerPlayerRatingsGetFanSupport(), c.fansHigh) << c.hvsv;
  }
  // The callback is global and would otherwise go on adding allies in later tests.
  CareerPlayerRatingsSetRespectCount(nullptr);
}

TEST_F(CareerDb, PrestigeLevelsAndHugeTablePointsAreHeld) {
  struct Case {
    // The ULLP rows begin at 0, 100, 200 and 300. A level starts exactly on its number, so 299 is
    // still level 2, and points past the last row keep level 3.
    s32 prestige, level;
  } kCases[] = {{0, 0}, {99, 0}, {100, 1}, {299, 2}, {300, 3}, {2000000, 3}};
  for (const Case& c : kCases) {
    Run("update 'RLPC' set 'RPLP' = :i32", c.prestige);
    EXPECT_EQ(CareerPlayerRatingsGetPrestigeLevel(), c.level) << c.prestige;
  }
  // A modifier that makes a row's points huge is held before the cut to a
  // whole number.
  Run("update 'ULSP' set 'DOMP' = :f32 where 'SRES' = 0", 1.0e30);
  Run("update 'RLPC' set 'RPLP' = 0");
  CareerPlayerRatingsUpdateAfterQualifying(0, 0);
  // 50 qualifying points x 1e30 is far past a 32-bit number. The lower bound is the top of 2000000
  // less the 10 percent that the fluctuation can take.
  EXPECT_GE(CareerPlayerRatingsGetPrestige(), 1800000) << "held at the top, then fluctuated; never wrapped";
  EXPECT_LE(CareerPlayerRatingsGetPrestige(), 2000000);
}

// ---- Contracts ------------------------------------------------------------------
TEST(Contracts, TermsFollowThePrestige) {
  struct Case {
    s8 prestige;
    f32 merchandise, winnings;
    s32 engine, skill;
  } kCases[] = {
      {50, 0.01f, 0.1f, 50, 50}, {100, 0.2475f, 0.25f, 100, 100}, {30, 0.048f, 0.124f, 50, 58},
      {105, 0.297375f, 0.2815f, 100, 110},
  };
  for (const Case& c : kCases) {
    EXPECT_NEAR(ContractManagerC::ComputePercentMerchandise(c.prestige), c.merchandise, 1e-6f) << int(c.prestige);
    EXPECT_NEAR(ContractManagerC::ComputePercentWinnings(c.prestige), c.winnings, 1e-6f) << int(c.prestige);
    EXPECT_EQ(ContractManagerC::ComputeCarEngine(c.prestige), c.engine) << int(c.prestige);
    EXPECT_EQ(ContractManagerC::ComputeTeamSpeed(c.prestige), c.engine) << int(c.prestige);
    EXPECT_EQ(ContractManagerC::ComputeTeamSkill(c.prestige), c.skill) << int(c.prestige);
  }
  // The expected finish falls in a straight line from last place at prestige 40 to first at 100.
  // For 70 in a field of 43 that is 43 - 42 x 30 / 60 = 22; for 95 it is 4.5, cut to 4. It is not
  // held at 1, so 110 gives -6.
  struct Finish {
    s8 prestige;
    s32 field, expected;
  } kFinishes[] = {{70, 43, 22}, {100, 43, 1}, {40, 43, 43}, {70, 36, 18}, {110, 43, -6}, {95, 43, 4}};
  for (const Finish& f : kFinishes)
    EXPECT_EQ(ContractManagerC::ComputeExpectedFinish(f.prestige, f.field), f.expected) << int(f.prestige);
}

TEST_F(CareerDb, AMetExpectationRenewsWithTenMorePrestigeUntilItCannotBeMet) {
  Status(0, 1);
  Contract(0, 2, 95);
  // The second argument is the rank reached. Prestige 95 expects 4th, so a first place meets it.
  ContractManagerC::ProcessEndOfYear(0, 1);
  EXPECT_EQ(Count("OTNC", "'ITNC' = 2 and 'SERP' = 105"), 1u);
  EXPECT_EQ(SeriesGetStatus(0), 0) << "every contract ends with the year";
  EXPECT_EQ(ContractManagerC::GetCurrentContractID(0), -1);
  // 102 is the driver the fixture gives to car 2, the car of contract 2.
  EXPECT_EQ(Int("select 'DIRD' into :i32 from 'PMRC' where 'DIRC' = 2"), 102) << "the team's car goes back";
  // The argument is a contract, not a series, and 0.2815 is the share at the renewal's prestige of
  // 105.
  EXPECT_NEAR(ContractManagerC::GetPercentWinnings(2), 0.2815f, 1e-6f) << "the formula goes on past 100";
  // At 110 the expected finish is -6: no rank meets it.
  Run("delete from 'OTNC'");
  Status(0, 1);
  // The first year end cleared both the status and the contract, so both are set again.
  Contract(0, 2, 110);
  ContractManagerC::ProcessEndOfYear(0, 1);
  EXPECT_EQ(Count("OTNC"), 0u);
  // A year without a contract renews nothing.
  Status(0, 1);
  ContractManagerC::ProcessEndOfYear(0, 1);
  EXPECT_EQ(Count("OTNC"), 0u);
}

TEST_F(CareerDb, TestingResultsOfferOrReport) {
  // The agent's message: type, subtype, speech and its first two parameters.
  auto last = [](s32 type, s32 subtype, s32 speech, s32 p1, s32 p2) {
    // Message ids are looked up by position, and the newest message stands last.
    const s16 id = AgentGetMessageID(AgentGetNumCurrentMessages() - 1);
    EXPECT_EQ(AgentGetMessageType(id), type);
    EXPECT_EQ(AgentGetMessageSubtype(id), subtype);
    EXPECT_EQ(AgentGetSpeechResourceID(id), speech);
    EXPECT_EQ(AgentGetIntParameter(id, 1), p1);
    EXPECT_EQ(AgentGetIntParameter(id, 2), p2);
  };
  // Scenario 7 is the one contract 3 names in STNC. The second argument is the test's result: 2
  // and 5 only send a report, with different speeches, while 3 brings an offer at the contract's
  // own prestige of 70.
  ContractManagerC::ReportTestingResults(7, 2);
  last(AGENT_MSG_TESTING, AGENT_SUB_TESTING_REPORT, 48, 2, 3);
  EXPECT_EQ(Count("OTNC"), 0u);
  ContractManagerC::ReportTestingResults(7, 5);
  last(AGENT_MSG_TESTING, AGENT_SUB_TESTING_REPORT, 49, 0, 3);
  ContractManagerC::ReportTestingResults(7, 3);
  EXPECT_EQ(Count("OTNC", "'ITNC' = 3 and 'SERP' = 70"), 1u);
  last(AGENT_MSG_CONTRACT, AGENT_SUB_OFFER, 40, 0, 3);
  // The offered mark goes into the contract itself, apart from the offer row, and keeps it from
  // being offered again.
  EXPECT_EQ(Count("STNC", "'ITNC' = 3 and 'DRFO' = 1"), 1u);
  // Each of the three calls sent exactly one message.
  EXPECT_EQ(AgentGetNumCurrentMessages(), 3);
}

// A testing session is booked only on a race that runs as one (special-format
// type 6): any other race would be raced or simulated as a full career race
// without the player's car. Declined, the contract stays open.
TEST_F(CareerDb, ATestingSessionIsBookedOnlyOnATestingRace) {
  // The scenario's race (14) with a special-format type to set.
  Load(careertest::CareerSource() + "table ECAR 4\ncol DIAR uint 16\ncol YTSA int 8\nrow 14 0\n");
  // Loading the tables again calls for the series rows that SetUp had inserted after its own load.
  for (s32 s = 2; s <= 4; ++s) Run("insert into 'TSRS' set 'SRES' = :i32 and 'TTSD' = 0", s);
  // 100 is the prestige that contract 3 requires. Any less, and the loop below would find nothing
  // booked for the wrong reason.
  Run("update 'RLPC' set 'RPLP' = 100");
  Status(0, 1);
  SeasonAppointmentT later{};
  later.raceId = 14;
  later.sessions = 0x20;
  later.week = 10;
  later.day = DAY_SUNDAY;
  SeasonScheduleC::AddAppointment(&later);  // a year with Tuesdays to book
  // Taken after the extra appointment, so that the checks measure what the evaluation alone adds.
  const u32 appointments = SeasonScheduleC::GetTotalNumAppointments();
  for (const s32 type : {0, 3, 5}) {
    Run("update 'ECAR' set 'YTSA' = :i32 where 'DIAR' = 14", type);
    // The three refused types share one state on purpose: had one of them sent a message, booked a
    // day or marked the contract, the next pass would see it too.
    ContractManagerC::EvaluatePlayer(0, 0);
    EXPECT_EQ(AgentGetNumCurrentMessages(), 0) << type;
    EXPECT_EQ(SeasonScheduleC::GetTotalNumAppointments(), appointments) << type;
    EXPECT_EQ(Count("STNC", "'ITNC' = 3 and 'DRFO' = 0"), 1u) << type;
  }
  Run("update 'ECAR' set 'YTSA' = :i32 where 'DIAR' = 14", 6);
  ContractManagerC::EvaluatePlayer(0, 0);
  // Stops the test here if nothing was sent, since the lines after it read message 0.
  ASSERT_EQ(AgentGetNumCurrentMessages(), 1);
  EXPECT_EQ(AgentGetMessageType(AgentGetMessageID(0)), AGENT_MSG_TESTING);
  EXPECT_EQ(AgentGetIntParameter(AgentGetMessageID(0), 3), 3) << "the contract";
  EXPECT_EQ(AgentGetIntParameter(AgentGetMessageID(0), 4), 14) << "the scenario's race";
  EXPECT_EQ(SeasonScheduleC::GetTotalNumAppointments(), appointments + 1);
  EXPECT_EQ(Count("STNC", "'ITNC' = 3 and 'DRFO' = 1"), 1u);
}

TEST_F(CareerDb, SigningRecordsTheContractAndAYearsHistoryKeepsTableOrder) {
  Run("insert into 'OTNC' set 'ITNC' = 2 and 'SERP' = 60");
  Run("insert into 'OTNC' set 'ITNC' = 5 and 'SERP' = 70");
  // Signing turns the offer into the series' current contract, writes the year's history, puts the
  // player into the contract's car and removes the offer row.
  ContractManagerC::SignContract(0, 2);
  ContractManagerC::SignContract(1, 5);
  EXPECT_EQ(ContractManagerC::GetCurrentContractID(0), 2);
  EXPECT_EQ(ContractManagerC::GetCurrentPrestige(1), 70);
  EXPECT_EQ(Count("OTNC"), 0u);
  // The history is asked by year across series, so contracts signed in series 0 and 1 both count.
  EXPECT_EQ(ContractManagerC::ContractHistoryNumRows(2004), 2);
  EXPECT_EQ(ContractManagerC::ContractHistoryGetContractID(2004, 0), 2);
  EXPECT_EQ(ContractManagerC::ContractHistoryGetContractID(2004, 1), 5);
  EXPECT_EQ(ContractManagerC::GetCurrentPerRaceIncome(0), 3000);
  EXPECT_EQ(CareerMgrGetPlayerCarId(0), 2);
  // 4321 is the player's driver id, which replaces 102 in the contract's car.
  EXPECT_EQ(Int("select 'DIRD' into :i32 from 'PMRC' where 'DIRC' = 2"), 4321);
  // A contract never offered changes the status but signs nothing.
  ContractManagerC::SignContract(4, 6);
  EXPECT_EQ(SeriesGetStatus(4), 1);
  EXPECT_EQ(ContractManagerC::GetCurrentContractID(4), -1);
  // Names are cut to the caller's room.
  char name[6];
  // Filling the array with x shows afterwards which bytes the call has written.
  std::memset(name, 'x', sizeof name);
  // The room of 5 includes the closing zero, so four letters of the name fit and the sixth byte
  // stays as it was.
  ContractManagerC::GetCarName(4, name, 5);
  EXPECT_STREQ(name, "Brin");
  EXPECT_EQ(name[5], 'x');
}

// ---- Sponsors -------------------------------------------------------------------
TEST(Sponsors, LevelsAndNoSponsorIds) {
  struct Case {
    // A level covers ten points of prestige from 50 up, but the top one also takes in 100. Outside
    // 50 to 100 the answer is -1.
    s32 prestige, level;
  } kCases[] = {{50, 0}, {59, 0}, {60, 1}, {89, 3}, {90, 4}, {100, 4}, {49, -1}, {101, -1}};
  for (const Case& c : kCases) EXPECT_EQ(SponsorManagerC::PrestigeToLevel(c.prestige), c.level) << c.prestige;
  // The ids for no sponsor differ by series, and series 4 uses 0, so a test for a negative id
  // would miss it.
  const s32 kIds[] = {-1, -2, -3, -4, 0};
  for (s32 s = 0; s < 5; ++s) EXPECT_EQ(SponsorManagerC::GetNoSponsorID(s), kIds[s]);
}

TEST_F(CareerDb, PayAndBonusFollowThePrestige) {
  // Sponsor 18 belongs to series 1 and has prestige 65, hence the 0.65.
  EXPECT_EQ(SponsorManagerC::GetBasePay(18), 26000) << "100,000 x 0.65 x 0.4";
  // 63: t = 70, d = -0.07; B = 100,000 x 0.63 x 0.8, M = 2.
  EXPECT_EQ(SponsorManagerC::GetBasePay(17), 50400);
  EXPECT_EQ(SponsorManagerC::GetSigningBonus(17, 0), 32376);
  // An id that stands for no sponsor pays no bonus.
  EXPECT_EQ(SponsorManagerC::GetSigningBonus(-1, 0), 0);
  // The modifier goes by the series passed in, not by the sponsor's own series: DMRS has no row
  // for 2.
  EXPECT_EQ(SponsorManagerC::GetSigningBonus(18, 2), 0) << "no modifier row";
}

TEST_F(CareerDb, ARenewalAtNinetyFiveTakesTheSecondSlot) {
  // Sponsor 11 has prestige 95 in PMPS too, so the renewal offers him at an unchanged prestige.
  Run("update 'RCPS' set 'DIPS' = 11 and 'SERP' = 95 where 'SRES' = 0");
  ContractManagerC::ComputeExpectedFinish(95, 43);
  SponsorManagerC::ProcessEndOfYear(0);
  // Bands 90-92 and 97-99 are empty: their slots offer nothing.
  EXPECT_EQ(Count("FOPS"), 1u);
  EXPECT_EQ(Count("FOPS", "'DIMS' = 11 and 'PPSC' = 95"), 1u);
  EXPECT_EQ(SponsorManagerC::GetCurrentSponsorID(0), -1) << "no sponsor until the player signs";
  // -9 is neither a sponsor nor one of the ids for none, so it marks an output that was not
  // written.
  s32 a = -9, b = -9, c = -9;
  SponsorManagerC::GetNewOffers(0, &a, &b, &c);
  // The offers are handed out without gaps: the renewal comes first although the slot before it
  // stayed empty, and the second output is left untouched.
  EXPECT_EQ(a, 11);
  EXPECT_EQ(b, -9);
  EXPECT_EQ(SponsorManagerC::SignSponsor(0, 999), 0) << "a map without a row is refused";
  EXPECT_EQ(SponsorManagerC::GetCurrentSponsorID(0), -1);
}

TEST_F(CareerDb, NoSponsorDrawsFromTheLowestBands) {
  // The draw within a band is random, so several seeds are tried and the checks name the band, not
  // the sponsor.
  for (u32 seed : {1u, 2u, 3u, 4u}) {
    InitRand(seed);
    // Puts the series back to no sponsor at the lowest prestige before each draw.
    Run("update 'RCPS' set 'DIPS' = -1 and 'SERP' = 50 where 'SRES' = 0");
    SponsorManagerC::ProcessEndOfYear(0);
    // Nothing deletes the offers between seeds, so a steady three means that each year end
    // replaces the former offers.
    EXPECT_EQ(Count("FOPS"), 3u);
    // The three bands hold 12 and 13 (prestige 50 and 52), 14 alone (53), and 15 and 16 (57 and
    // 59). Each must give exactly one offer.
    EXPECT_EQ(Count("FOPS", "'DIMS' = 12 or 'DIMS' = 13"), 1u) << seed;
    EXPECT_EQ(Count("FOPS", "'DIMS' = 14"), 1u) << seed;
    EXPECT_EQ(Count("FOPS", "'DIMS' = 15 or 'DIMS' = 16"), 1u) << seed;
  }
}

TEST_F(CareerDb, SigningPaysTheBonusAndPaintsTheOwnCar) {
  // SignSponsor works from an offer, so the row is written directly instead of waiting for a year
  // end.
  Run("insert into 'FOPS' set 'SRES' = 0 and 'DIMS' = 17 and 'PPSC' = 63");
  EXPECT_EQ(SponsorManagerC::SignSponsor(0, 17), 1);
  EXPECT_EQ(SponsorManagerC::GetCurrentSponsorID(0), 17);
  EXPECT_EQ(SponsorManagerC::GetCurrentPrestige(0), 63);
  // The account starts at 0, so the balance is the signing bonus and nothing else.
  EXPECT_EQ(EconomyManagerC::GetBalance(), 32376);
  EXPECT_EQ(Int("select 'REBS' into :i32 from 'PERE'"), 32376);
  EXPECT_EQ(Count("THPS", "'DIPS' = 17 and 'PPSC' = 63 and 'NGSY' = 2004"), 1u);
  // Car 9 is the player's own car in series 0, as GRGC has it.
  EXPECT_EQ(Count("RACC", "'DIRC' = 9 and 'OPSP' = 1 and 'OPSS' = 2 and 'OPSD' = 1"), 1u);
  EXPECT_EQ(Count("LAPC"), 0u) << "signing keeps the colours";
  SponsorManagerC::SponsorHistoryAddEarnings(0, 700);
  // The earnings are 700 alone: the bonus paid at signing is not counted in them.
  EXPECT_EQ(Count("THPS", "'DIPS' = 17 and 'NRAE' = 700"), 1u);
  // Unlike signing, this call also sets the number, 42 from CSPS, and writes nine colour rows. It
  // returns the car it painted.
  EXPECT_EQ(SponsorManagerC::ConstructCarFromSponsorMap(17, 1), 9);
  EXPECT_EQ(Count("RACC", "'DIRC' = 9 and 'MUNC' = 42 and 'LDMC' = 1"), 1u);
  EXPECT_EQ(Count("LAPC"), 9u);
  // The scheme names its colours by LCSS row: the first is row 1 (200, 0, 0) and the second row 2
  // (0, 0, 200), so red and blue show that the order was kept.
  EXPECT_EQ(Count("LAPC", "'DIOC' = 0 and 'DERP' = 200"), 1u);
  EXPECT_EQ(Count("LAPC", "'DIOC' = 1 and 'ULBP' = 200"), 1u);
  char name[6];
  std::memset(name, 'x', sizeof name);
  SponsorManagerC::GetSponsorName(17, name, 4);
  EXPECT_STREQ(name, "Bri");
}

TEST_F(CareerDb, ALockedSponsorReopensABandLeftWithItAlone) {
  Run("update 'PMPS' set 'AVAI' = 0 where 'DIMS' = 16");
  // 15 and 16 share the band from 57 to 59. With 16 already closed, locking 15 would leave nothing
  // to draw, so 16 is opened again while 15 stays closed.
  SponsorManagerC::LockSponsor(15);
  EXPECT_EQ(Count("PMPS", "'DIMS' = 16 and 'AVAI' = 1"), 1u);
  EXPECT_EQ(Count("PMPS", "'DIMS' = 15 and 'AVAI' = 0"), 1u);
  SponsorManagerC::LockSponsor(16);
  EXPECT_EQ(Count("PMPS", "'DIMS' = 16 and 'AVAI' = 0"), 1u);
  // 16 was the band's last: the band opens again, all but 16.
  EXPECT_EQ(SponsorManagerC::SelectRandomSponsor(0, 57, 59), 15);
  // Closing 15 by hand skips the reopening, which belongs to LockSponsor. The draw itself opens
  // nothing and answers -1.
  Run("update 'PMPS' set 'AVAI' = 0 where 'DIMS' = 15");
  EXPECT_EQ(SponsorManagerC::SelectRandomSponsor(0, 57, 59), -1);
}

// ---- Series status and the career manager ---------------------------------------------
TEST_F(CareerDb, TheHighestSeries) {
  struct Case {
    // The highest series is the one with the lowest number, and a team and a contract count alike:
    // a contract in series 1 goes before a team in series 2.
    s32 team, contract, highest;
  } kCases[] = {{2, 1, 1}, {3, -1, 3}, {-1, -1, -1}, {1, 3, 1}};
  for (const Case& c : kCases) {
    // Clears what the case before has set; a status left in a lower series would win.
    for (s32 s = 0; s < 5; ++s) Status(s, 0);
    if (c.team >= 0) Status(c.team, 2);
    if (c.contract >= 0) Status(c.contract, 1);
    EXPECT_EQ(SeriesGetHighestSeries(), c.highest) << c.team << " " << c.contract;
  }
  EXPECT_EQ(SeriesGetStartupCost(0), 900000);
  // NIOC has no row for series 2, which reads as a cost of 0.
  EXPECT_EQ(SeriesGetStartupCost(2), 0);
  SeriesSetStartYear(3, 2006);
  EXPECT_EQ(SeriesGetStartYear(3), 2006);
}

TEST_F(CareerDb, ThePlayerRatingFromTheUpgrades) {
  GameSetActiveSeries(0);
  // Without a place in the series the rating is a flat 75. The contract below has prestige 75, so
  // it gives the same number by another way.
  EXPECT_EQ(CareerMgrGetPlayerRating(), 75.0f);
  Status(0, 1);
  Contract(0, 2, 75);
  EXPECT_EQ(CareerMgrGetPlayerRating(), 75.0f);
  Status(0, 2);
  // As an owner the player is rated by his garage: the engine is at its top while the other two
  // stats stay at 50, which gives 76.0667.
  Run("update 'SCAC' set 'ESCC' = 100 where 'SRES' = 0");
  CareerUpgrades_t u;
  CareerMgrGetUpgrades(&u);
  EXPECT_EQ(u.afLevel[4], 66.0f);
  EXPECT_NEAR(CareerMgrGetPlayerRating(), 76.0667f, 1e-4f);
  EXPECT_EQ(CareerMgrGetAIEngineUpgradeFactor(), 0);
}

TEST_F(CareerDb, AFirstStartSignsContractOneInTheLowestSeries) {
  // The first start needs this offer; STNC places contract 1 in series 3.
  Run("insert into 'OTNC' set 'ITNC' = 1 and 'SERP' = 40");
  CareerMgrInit();
  // This mark is what tells a later start that the career has already begun.
  EXPECT_EQ(Count("DOMG", "'RTSC' = 1"), 1u);
  EXPECT_EQ(SeriesGetStatus(3), 1);
  EXPECT_EQ(ContractManagerC::GetCurrentContractID(3), 1);
  EXPECT_EQ(CareerMgrGetPlayerCarId(3), 1);
  // The fixture gives car 1 a SAFC of 70 and the player's own car 10 a 0, so 0 here means that the
  // player's data came over.
  EXPECT_EQ(Int("select 'SAFC' into :i32 from 'PMRC' where 'DIRC' = 1"), 0) << "the driver data move with him";
  EXPECT_EQ(Count("PMRC", "'DIRC' = 10 and 'CRCC' = 0 and 'DIRD' = -1"), 1u) << "his own car leaves the field";
  CareerMgrShutdown();
  // A fresh offer in series 0 gives the second start something it could wrongly sign.
  Run("insert into 'OTNC' set 'ITNC' = 2 and 'SERP' = 40");
  CareerMgrInit();
  EXPECT_EQ(ContractManagerC::GetCurrentContractID(0), -1) << "a second start signs nothing";
  EXPECT_EQ(Count("OTNC"), 1u);
  CareerMgrShutdown();
  // Putting him into the car he drives rewrites only the driver and the garage.
  Run("update 'PMRC' set 'SAFC' = 5 where 'DIRC' = 1");
  // Car 1 is already his. Copying the driver data again would overwrite the 5 just written.
  CareerMgrSetPlayerCarId(3, 1);
  EXPECT_EQ(Count("PMRC", "'DIRC' = 1 and 'SAFC' = 5 and 'DIRD' = 4321"), 1u);
}

// A season's custom schedule left in the table is not the new career's:
// the career's calendar holds only the races of the series it signs into.
TEST_F(CareerDb, ANewCareerDropsTheAppointmentsASeasonLeft) {
  Run("insert into 'OTNC' set 'ITNC' = 1 and 'SERP' = 40");
  // The sessions value 51 marks these two rows, so they can be told from the career's own.
  for (u8 week : {0, 1}) {
    SeasonAppointmentT a{};
    a.raceId = 3, a.sessions = 51, a.week = week, a.day = DAY_SUNDAY;
    SeasonScheduleC::AddAppointment(&a);
  }
  CareerMgrInit();
  EXPECT_EQ(Count("DHCS", "'SCAR' = 51"), 0u);
  // The career signs into series 3, so the whole calendar must be as long as that series' part of
  // it.
  EXPECT_EQ(Count("DHCS"), SeasonScheduleC::GetTotalNumAppointments(3));
  CareerMgrShutdown();
  // A career resumed keeps its own schedule.
  const u32 kept = Count("DHCS");
  SeasonAppointmentT extra{};
  extra.raceId = 3, extra.sessions = 51, extra.week = 40, extra.day = DAY_SUNDAY;
  SeasonScheduleC::AddAppointment(&extra);
  // The career has begun by now, so this start must not clear the schedule: the added row has to
  // remain.
  CareerMgrInit();
  EXPECT_EQ(Count("DHCS"), kept + 1);
  CareerMgrShutdown();
}

TEST_F(CareerDb, TheRolloverOffersThreeContractsWhereThePlayerHasNoPlaceButSeriesFour) {
  // 100 meets the highest requirement in series 0, that of contract 3, so all three contracts
  // there can be offered.
  Run("update 'RLPC' set 'RPLP' = 100");
  Run("update 'TDES' set 'RAEY' = 2023 and 'KEEW' = 30 and 'YYAD' = 4");
  Start(FG_CAREER);
  CareerMgrStartNewYear();
  // Three in series 0, one each in series 1 and 3, none in series 4.
  EXPECT_EQ(Count("OTNC"), 5u);
  s32 offers[4] = {};
  // The room is 4 and the answer 3: the count is of offers found, not of places given.
  EXPECT_EQ(ContractManagerC::GetCurrentOffers(0, offers, 4), 3);
  // The order goes by required prestige, 0, 50 and 100, and not by contract id.
  EXPECT_EQ(offers[0], 2) << "lowest requirement first";
  EXPECT_EQ(offers[1], 4);
  EXPECT_EQ(offers[2], 3);
  EXPECT_EQ(ContractManagerC::GetNumCurrentOffers(1), 1);
  EXPECT_EQ(ContractManagerC::GetNumCurrentOffers(4), 0);
  EXPECT_EQ(Count("TDES", "'RAEY' = 2023 and 'KEEW' = 0 and 'YYAD' = 0"), 1u) << "the last year stays";
}

// Every contract is offered once, so a player who misses his expectations
// after the contracts within his prestige have all been offered has nothing
// coming, year after year, until his prestige reaches the next requirement.
TEST_F(CareerDb, AContractIsOfferedOnceSoAPlayerShortOfTheRestGetsNoOffer) {
  // One point short of what contract 3 requires.
  Run("update 'RLPC' set 'RPLP' = 99");
  Run("update 'TDES' set 'RAEY' = 2010 and 'KEEW' = 30 and 'YYAD' = 4");
  Start(FG_CAREER);
  Run("update 'STNC' set 'DRFO' = 1 where 'SRES' = 0 and 'RPLP' <= 99");  // contracts 2 and 4
  Status(0, 1);
  Contract(0, 2, 60);
  // 40th of 43 where prestige 60 expects 29th or better: no renewal.
  Run("insert into 'SSRD' set 'DIRD' = 4321 and 'SRES' = 0 and 'RAEY' = 2010 and 'KNRC' = 40");
  CareerMgrStartNewYear();
  EXPECT_EQ(SeriesGetStatus(0), 0);
  EXPECT_EQ(ContractManagerC::GetNumCurrentOffers(0), 0);
  // A second year without a series must not bring contracts 2 and 4 back.
  CareerMgrStartNewYear();
  EXPECT_EQ(ContractManagerC::GetNumCurrentOffers(0), 0) << "contract 3 needs 100";
  // The one missing point opens contract 3, which shows that the empty years came from the
  // requirement and not from a series that was shut.
  Run("update 'RLPC' set 'RPLP' = 100");
  CareerMgrStartNewYear();
  s32 offer = 0;
  EXPECT_EQ(ContractManagerC::GetCurrentOffers(0, &offer, 1), 1);
  EXPECT_EQ(offer, 3);
}
}  // namespace
