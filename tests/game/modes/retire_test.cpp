// Driver retirements: nobody below fifty potential retirees, the old who
// raced always go, at most three a year, a retiree's seat to a reserve
// driver, a message for an elite retiree only, and an empty standings walk
// that ends instead of drawing for ever.
#include <algorithm>
#include <string>
#include <vector>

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
    Load(pmrc + srac + rvrd + dbbuild::CareerTableSchema("STNC", 4) + "table LMSF 2\ncol SRES int 8\ncol CPSF int 32\nrow 0 100\n" +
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
  // The player's own series-0 car, ranked in this year's standings.
  void PlayerRanked(int rank) {
    Run("insert into 'PMRC' set 'DIRC' = 80 and 'DIRD' = 4321 and 'DILP' = 0 and 'CRCC' = 1");
    Run("insert into 'SRAC' set 'DIRC' = 80 and 'SRES' = 0 and 'TACD' = 0 and 'PYTC' = 0");
    Run("insert into 'SSRD' set 'DIRD' = 4321 and 'SRES' = 0 and 'RAEY' = 2004 and 'KNRC' = :i32 and 'RTSR' = 10", rank);
  }
  std::vector<s32> Chosen() {
    std::vector<s32> v;
    for (s32 i = 0; i < SMNumRetiredDrivers; ++i) v.push_back(SMRetiredDrivers[i].driver);
    return v;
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

// The poor-results rule as the draws of the seed make it: inverse rank r
// names walk[r] (0 the last placed), which retires when a draw in [0, 1) is
// below 1 - r / 10; a driver drawn twice costs no turn.
std::vector<s32> PoorResultsAsDrawn(u32 seed, const std::vector<s32>& lastPlacedFirst, std::vector<s32> chosen,
                                    std::vector<int>* ranksDrawn = nullptr) {
  DeInitRand();
  InitRand(seed);
  s32 remaining = 3 - s32(chosen.size());
  while (remaining > 0 && chosen.size() < 3) {
    const s32 r = Rand32(10);
    const s32 d = lastPlacedFirst[std::min<size_t>(size_t(r), lastPlacedFirst.size() - 1)];
    if (std::find(chosen.begin(), chosen.end(), d) != chosen.end()) continue;
    if (ranksDrawn) ranksDrawn->push_back(r);
    if (RangeRandF(0.0f, 1.0f) < 1.0f - 0.1f * f32(r)) chosen.push_back(d);
    --remaining;
  }
  return chosen;
}

// Rule one: this year's leader retires first with eight titles or more; seven,
// or eight titles on a driver who is not the leader, leave him to the others.
TEST_F(Retire, EightTitlesRetireTheLeaderFirst) {
  struct Case {
    int titles, rank;
    bool first;
  } cases[] = {{7, 1, false}, {8, 1, true}, {12, 1, true}, {8, 4, false}};
  for (const Case& c : cases) {
    Field(60);
    Raced(1, 1940, 2);  // two drivers past sixty: rule two always takes them
    Raced(2, 1941, 3);
    Raced(3, 1975, c.rank);
    for (int y = 0; y < c.titles; ++y)
      Run("insert into 'NIWC' set 'DIRD' = 103 and 'RAEY' = :i32 and 'SRES' = 0", 1990 + y);
    SeasonMgrRetireDrivers();
    const std::vector<s32> chosen = Chosen();
    ASSERT_FALSE(chosen.empty()) << c.titles;
    EXPECT_EQ(chosen[0] == 103, c.first) << c.titles << " titles, rank " << c.rank;
    if (c.first) {
      EXPECT_EQ(chosen.size(), 3u);
    }
  }
}

// Rule three: the last placed of the walk always goes when drawn, the tenth
// from last one time in ten; the same driver drawn twice is never added twice.
TEST_F(Retire, PoorResultsRetireByInverseRankOdds) {
  // Drivers 101..112 ranked 1..12, none old, no titles, no chance tables:
  // only rule three chooses.
  std::vector<s32> lastPlacedFirst;
  for (int rank = 12; rank >= 1; --rank) lastPlacedFirst.push_back(100 + rank);
  std::vector<int> drawn;
  int kept = 0, spared = 0;
  for (u32 seed = 1; seed <= 60; ++seed) {
    Field(60);
    for (int car = 1; car <= 12; ++car) Raced(car, 1975, car);
    DeInitRand();
    InitRand(seed);
    SeasonMgrRetireDrivers();
    const std::vector<s32> chosen = Chosen();
    std::vector<int> ranks;
    EXPECT_EQ(chosen, PoorResultsAsDrawn(seed, lastPlacedFirst, {}, &ranks)) << "seed " << seed;
    kept += int(ranks.size() - chosen.size());
    spared += int(chosen.size());
    drawn.insert(drawn.end(), ranks.begin(), ranks.end());
  }
  // The seeds reach every inverse rank and both outcomes.
  for (int r = 0; r < 10; ++r) EXPECT_NE(std::find(drawn.begin(), drawn.end(), r), drawn.end()) << r;
  EXPECT_GT(kept, 0);
  EXPECT_GT(spared, 0);
}

// Rule four: behind the player, the rank-difference chance holds unless the
// player has more fans; then the fan bucket ((F - a) x 100 / F, in fives,
// rounded up a step) picks the chance that replaces it.
TEST_F(Retire, WorseThanThePlayerUsesTheFanBucket) {
  struct Case {
    int fans, driverFans;
    float rankChance;
    bool retires;
  } cases[] = {
      {100, 33, 0.0f, true},   // 67 -> bucket 70
      {100, 35, 0.0f, true},   // 65 -> 70
      {100, 36, 0.0f, false},  // 64 -> 65
      {100, 30, 0.0f, false},  // 70 -> 75
      {30, 10, 0.0f, true},    // 66 (whole division) -> 70
      {100, 36, 1.0f, false},  // the bucket's chance replaces the rank's
      {50, 50, 1.0f, true},    // no more fans than he: the rank's chance
      {50, 60, 0.0f, false},
  };
  // Ranks: the player 1, the subject (driver 101) 2, drivers 102..111 behind.
  std::vector<s32> lastPlacedFirst;
  for (int rank = 12; rank >= 2; --rank) lastPlacedFirst.push_back(100 + rank - 1);
  for (const Case& c : cases) {
    // A seed whose poor-results draws leave a place free.
    u32 seed = 1;
    std::vector<s32> poor;
    for (;; ++seed) {
      poor = PoorResultsAsDrawn(seed, lastPlacedFirst, {});
      if (poor.size() < 3 && std::find(poor.begin(), poor.end(), 101) == poor.end()) break;
    }
    Field(60);
    PlayerRanked(1);
    for (int car = 1; car <= 11; ++car) Raced(car, 1975, car + 1);
    Run("update 'RLPC' set 'SAFC' = :i32", c.fans);
    Run("update 'PMRC' set 'SAFC' = :i32 where 'DIRC' = 1", c.driverFans);
    Run("insert into 'FDRR' set 'FIDR' = 1 and 'CHCR' = :f32", double(c.rankChance));
    for (int bucket : {65, 75}) Run("insert into 'DSFR' set 'FDSF' = :i32 and 'CHCR' = :f32", bucket, 0.0);
    Run("insert into 'DSFR' set 'FDSF' = 70 and 'CHCR' = :f32", 1.0);
    DeInitRand();
    InitRand(seed);
    SeasonMgrRetireDrivers();
    EXPECT_EQ(_SeasonMgrIsDriverRetiring(101), c.retires ? 1 : 0) << c.fans << " against " << c.driverFans;
    for (s32 d : poor) EXPECT_EQ(_SeasonMgrIsDriverRetiring(d), 1) << d;
  }
}

// A retiree whose team contract is within the player's prestige leaves his
// car empty for the player and unlocks the contract; one prestige short, a
// reserve driver takes the seat and the contract stays locked.
TEST_F(Retire, AContractWithinThePlayersPrestigeIsUnlocked) {
  struct Case {
    int prestige;
    bool unlocked;
  } cases[] = {{39, false}, {40, true}, {70, true}};
  for (const Case& c : cases) {
    Field(60);
    Raced(1, 1940, 1);
    Run("insert into 'STNC' set 'ITNC' = 7 and 'SRES' = 0 and 'PTRS' = 1 and 'DIRS' = 1 and 'SRPC' = 40 and 'KCOL' = 1");
    Run("update 'RLPC' set 'RPLP' = :i32", c.prestige);
    ASSERT_EQ(SeasonMgrRetireDrivers(), 1) << c.prestige;
    s32 lock = -1, inField = -1, status = -1, year = -1;
    Run("select 'KCOL' into :i32 from 'STNC' where 'ITNC' = 7", &lock);
    Run("select 'CRCC' into :i32 and 'TTSD' into :i32 and 'YTER' into :i32 from 'PMRC' where 'DIRC' = 1", &inField,
        &status, &year);
    EXPECT_EQ(lock, c.unlocked ? 0 : 1) << c.prestige;
    EXPECT_EQ(SMRetiredDrivers[0].car, 1);
    EXPECT_EQ(year, 2004);
    if (c.unlocked) {
      EXPECT_EQ(DriverOf(1), 101);
      EXPECT_EQ(inField, 0);
      EXPECT_EQ(status, 1);
      EXPECT_EQ(SMRetiredDrivers[0].replacement, -1);
    } else {
      EXPECT_GE(DriverOf(1), 500);
      EXPECT_LE(DriverOf(1), 502);
      EXPECT_EQ(inField, 1);
      EXPECT_EQ(status, 3);
      EXPECT_EQ(SMRetiredDrivers[0].replacement, DriverOf(1));
    }
  }
}
}  // namespace
