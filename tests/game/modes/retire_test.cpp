// Driver retirements: nobody below fifty potential retirees, the old who
// raced always go, at most three a year, a retiree's seat to a reserve
// driver, a message for an elite retiree only, and an empty standings walk
// that ends instead of drawing for ever.
#include <string>

#include "dbbuild/careertables.h"
#include "game/modes/agent.h"
#include "game/modes/seasonmgr.h"
#include "season_fixture.h"

namespace {
class Retire : public seasontest::SeasonDb {
 protected:
  // Cars 0..regular-1 of series 0 (car 0 elite) with drivers 100 + car, and
  // three reserve cars 90-92 with drivers 500-502.
  void Field(int regular) {
    std::string pmrc =
        "table PMRC 128\ncol DIRC uint 16\ncol DIRD int 32\ncol DILP int 8\ncol CRCC uint 8\ncol TTSD int 8\n"
        "col YTER int 16\ncol RYKR int 16\ncol SAFC int 32\n";
    std::string srac = "table SRAC 128\ncol DIRC uint 16\ncol SRES int 8\ncol TACD int 8\ncol PYTC int 8\n";
    std::string rvrd = "table RVRD 128\ncol DIRD int 32\ncol REYB int 16\n";
    for (int c = 0; c < regular; ++c) {
      pmrc += "row " + std::to_string(c) + " " + std::to_string(100 + c) + " -1 1 0 2000 1990 0\n";
      srac += "row " + std::to_string(c) + " 0 " + (c == 0 ? "1" : "0") + " 0\n";
      rvrd += "row " + std::to_string(100 + c) + " 1975\n";
    }
    for (int r = 0; r < 3; ++r) {
      pmrc += "row " + std::to_string(90 + r) + " " + std::to_string(500 + r) + " -1 1 0 2000 1990 0\n";
      srac += "row " + std::to_string(90 + r) + " 0 3 0\n";
    }
    Load(pmrc + srac + rvrd + dbbuild::CareerTableSchema("STNC", 4) +
         "table FDRR 4\ncol FIDR int 32\ncol CHCR float 32\n"
         "table DSFR 4\ncol FDSF int 32\ncol CHCR float 32\ntable RLPC 1\ncol RPLP int 32\ncol SAFC int 32\n"
         "col RVVH int 32\nrow 0 0 0\n" + seasontest::Inbox(8));
  }
  // A driver who raced this year, born in the given year.
  void Raced(int car, int born, int rank) {
    Run("update 'RVRD' set 'REYB' = :i32 where 'DIRD' = :i32", born, 100 + car);
    Run("insert into 'SSRD' set 'DIRD' = :i32 and 'SRES' = 0 and 'RAEY' = 2004 and 'KNRC' = :i32 and 'RTSR' = 10",
        100 + car, rank);
  }
  s32 DriverOf(int car) {
    s32 d = -9;
    Run("select 'DIRD' into :i32 from 'PMRC' where 'DIRC' = :i32", &d, car);
    return d;
  }
};

TEST_F(Retire, FortyNinePotentialRetireesRetireNobodyAndFiftyRunTheRules) {
  Field(46);  // with the three reserve cars: 49
  Raced(0, 1940, 1);
  EXPECT_EQ(_SeasonMgrGetNumPotentialRetirees(), 49);
  EXPECT_EQ(SeasonMgrRetireDrivers(), 0);
  EXPECT_EQ(DriverOf(0), 100);
  Field(47);
  Raced(0, 1940, 1);
  EXPECT_EQ(_SeasonMgrGetNumPotentialRetirees(), 50);
  ASSERT_EQ(SeasonMgrRetireDrivers(), 1);
  EXPECT_EQ(_SeasonMgrIsDriverRetiring(100), 1);
  EXPECT_EQ(_SeasonMgrIsDriverRetiring(101), 0);
  // A reserve driver takes the seat; the retiree is parked in his reserve car.
  const s32 reserve = DriverOf(0);
  EXPECT_GE(reserve, 500);
  EXPECT_LE(reserve, 502);
  u32 parked = 0;
  Run("select count(*) into :u32 from 'PMRC' where 'DIRD' = 100 and 'CRCC' = 0 and 'TTSD' = 1", &parked);
  EXPECT_EQ(parked, 1u);
  // Car 0 is elite: one silly-season message about driver 100.
  EXPECT_EQ(AgentGetNumCurrentMessages(), 1);
  EXPECT_EQ(AgentGetMessageType(AgentGetMessageID(0)), AGENT_MSG_SILLY_SEASON);
  EXPECT_EQ(AgentGetIntParameter(AgentGetMessageID(0), 2), 100);
}

TEST_F(Retire, AtMostThreeAndTheLaterRulesIdleOnceThreeAreChosen) {
  Field(60);
  for (int c = 1; c <= 5; ++c) Raced(c, 1940, c);
  EXPECT_EQ(SeasonMgrRetireDrivers(), 3);
  s32 retiring = 0;
  for (int c = 0; c < 60; ++c) retiring += _SeasonMgrIsDriverRetiring(100 + c);
  EXPECT_EQ(retiring, 3);
  // Non-elite retirees bring no message.
  EXPECT_EQ(AgentGetNumCurrentMessages(), 0);
}

TEST_F(Retire, AnEmptyStandingsWalkEndsWithoutARetiree) {
  Field(60);  // nobody has raced in the top series this year
  EXPECT_EQ(SeasonMgrRetireDrivers(), 0);
  EXPECT_EQ(_SeasonMgrIsDriverRetiring(-1), 0);
}
}  // namespace
