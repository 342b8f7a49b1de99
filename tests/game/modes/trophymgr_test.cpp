// Trophies: a win records the race's trophy with the day, a title the
// series' trophy; the career and the other modes keep tables apart; the
// look table gives the victory-lane model, thumbnail and scale.
#include <gtest/gtest.h>

#include "game/modes/trophymgr.h"
#include "game/time/gametime.h"
#include "game/time/gametime_local.h"
#include "platform/os.h"
#include "game/flow/gamemanager.h"
#include "season_fixture.h"

namespace {
using namespace seasontest;

// Races 1-3 with trophies 11, 12 and 13; the look table of those, the
// generic trophy and one with an out-of-range look.
constexpr char kTrophies[] = R"(table ECAR 8
col DIAR uint 16
col SRES int 8
col TPSI uint 8
col DIHT int 32
row 1 0 1 11
row 2 0 1 12
row 3 0 1 13
row 4 0 1 14
row 5 0 1 15
table KLMT 8
col DIHT int 32
col MURT int 32
col HTRT int 32
col SURT float 32
row 40 0 0 1.0
row 11 3 7 1.5
row 12 71 124 0.0
row 13 72 125 -2.0
row 14 -1 -2 0.5
row 15 1500000000 3 nan
table PORT 8
col DIHT int 32
col AVAI uint 8
col RAEY uint 16
col TNOM uint 8
col YYAD uint 8
table PRTC 8
col DIHT int 32
col RAEY uint 16
col TNOM uint 8
col YYAD uint 8
table PMRC 8
col DIRC uint 16
col DIRD int 32
col DILP int 8
row 5 500 0
row 6 501 -1
row 7 502 -2
)";

s64 g_ticks = 0;
s64 Now() { return g_ticks; }
void SetToday(s32 year, s32 month0, s32 day) {
  OSCalendarTime ct{};
  ct.year = year;
  ct.mon = month0;
  ct.mday = day;
  ct.hour = 12;
  g_ticks = OSCalendarTimeToTicks(&ct);
}

class Trophies : public SeasonDb {
 protected:
  void SetUp() override {
    SeasonDb::SetUp();
    Load(kTrophies);
    LLTIME_SetTimeBaseSource(Now);
    bDbUseCareerTrophyTable = 0;
  }
  void TearDown() override {
    bDbUseCareerTrophyTable = 0;
    LLTIME_SetTimeBaseSource(nullptr);
    SeasonDb::TearDown();
  }
  // The stored date of a trophy as "year-month-day", "" without a row.
  std::string Date(const char* table, s32 id) {
    u32 y = 0, m = 0, d = 0;
    if (Run(std::string("select 'RAEY' into :u32 and 'TNOM' into :u32 and 'YYAD' into :u32 from '") + table +
                "' where 'DIHT' = :i32",
            &y, &m, &d, id) != QDB_ERROR_NONE)
      return "";
    return std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
  }
};

TEST_F(Trophies, AReWinMovesTheDateToToday) {
  SetToday(2005, 2, 14);
  EXPECT_FALSE(TrophyMgrIsTrophyUnlocked(11));
  TrophyMgrWinTrophy(1);
  EXPECT_TRUE(TrophyMgrIsTrophyUnlocked(11));
  EXPECT_EQ(Date("PORT", 11), "2005-3-14");  // the month is stored from 1
  SetToday(2006, 11, 31);
  TrophyMgrWinTrophy(1);
  EXPECT_EQ(Date("PORT", 11), "2006-12-31");
  EXPECT_EQ(Count("PORT"), 1u);
  EXPECT_FALSE(TrophyMgrIsTrophyUnlocked(12));
}

TEST_F(Trophies, CareerAndGlobalTablesStayApart) {
  SetToday(2005, 0, 1);
  bDbUseCareerTrophyTable = 1;
  TrophyMgrWinTrophy(2);
  EXPECT_TRUE(TrophyMgrIsTrophyUnlocked(12));
  bDbUseCareerTrophyTable = 0;
  EXPECT_FALSE(TrophyMgrIsTrophyUnlocked(12));
  TrophyMgrWinTrophy(3);
  EXPECT_TRUE(TrophyMgrIsTrophyUnlocked(13));
  bDbUseCareerTrophyTable = 1;
  EXPECT_FALSE(TrophyMgrIsTrophyUnlocked(13));
  EXPECT_EQ(Date("PRTC", 12), "2005-1-1");
  EXPECT_EQ(Date("PORT", 12), "");
  // A global row not marked won is not unlocked.
  bDbUseCareerTrophyTable = 0;
  Run("update 'PORT' set 'AVAI' = 0 where 'DIHT' = 13");
  EXPECT_FALSE(TrophyMgrIsTrophyUnlocked(13));
}

TEST_F(Trophies, TheGenericTrophyIsNeverRecordedAndTitlesRecordTheirSeriesTrophy) {
  EXPECT_TRUE(TrophyMgrIsGenericTrophy(40));
  EXPECT_FALSE(TrophyMgrIsGenericTrophy(41));
  Run("update 'ECAR' set 'DIHT' = 40 where 'DIAR' = 4");
  TrophyMgrWinTrophy(4);
  EXPECT_EQ(Count("PORT"), 0u);
  EXPECT_FALSE(TrophyMgrIsTrophyUnlocked(40));
  const struct {
    s32 series, trophy;
  } kTitles[] = {{0, 106}, {1, 41}, {2, 6}, {3, 84}};
  for (const auto& t : kTitles) {
    TrophyMgrWinChampionship(t.series);
    EXPECT_TRUE(TrophyMgrIsTrophyUnlocked(t.trophy)) << t.series;
  }
  TrophyMgrWinChampionship(4);
  TrophyMgrWinChampionship(-1);
  EXPECT_EQ(Count("PORT"), 4u);
}

// A title earns the series' trophy only for a player's car or the career's
// own driver.
TEST_F(Trophies, ATitleOfAPlayerEarnsTheSeriesTrophy) {
  const struct {
    s32 series, leader, trophy;
    bool won;
  } kCases[] = {{0, 500, 106, true}, {1, 501, 41, false}, {2, 4321, 6, true}, {3, 502, 84, false}};
  for (const auto& c : kCases)
    Run("insert into 'SSRD' set 'DIRD' = :i32 and 'RAEY' = 2004 and 'SRES' = :i32 and 'KNRC' = 1", c.leader,
        c.series);
  for (const auto& c : kCases) {
    SeasonStatMgrUpdateChampion(c.series);
    EXPECT_EQ(SeasonStatMgrGetChampion(c.series), c.leader);
    EXPECT_EQ(bool(TrophyMgrIsTrophyUnlocked(c.trophy)), c.won) << c.series;
  }
}

TEST_F(Trophies, AllStarRacesEarnNoRecordedTrophy) {
  AbsentResetAll();
  // The open (4), the segment race (1-3) and the duels (5) record none.
  for (s32 format : {4, 1, 2, 3, 5}) {
    GameSetAllStarRaceType(format);
    TrophyMgrWinTrophy(1);
  }
  GameSetAllStarRaceType(-1);
  EXPECT_EQ(Count("PORT"), 0u);
  TrophyMgrWinTrophy(1);
  EXPECT_EQ(Count("PORT"), 1u);
}

TEST_F(Trophies, TheLookTable) {
  // Race 1: model 3 -> 329; 71 -> 465; 72 and past -> 323; below 0 -> 323;
  // one whose double passes the 32-bit range -> 323.
  const struct {
    u16 race;
    u32 model;
  } kModels[] = {{1, 329}, {2, 465}, {3, 323}, {4, 323}, {5, 323}};
  for (const auto& c : kModels) {
    u32 model = 0, animation = 0;
    s32 third = 9;
    TrophyMgrGetVicLaneInfo(c.race, &model, &animation, &third);
    EXPECT_EQ(model, c.model) << c.race;
    EXPECT_EQ(animation, c.model + 1) << c.race;
    EXPECT_EQ(third, 0);
  }
  EXPECT_EQ(TrophyMgrGetThumbnailId(11), 7);
  EXPECT_EQ(TrophyMgrGetThumbnailId(12), 124);
  EXPECT_EQ(TrophyMgrGetThumbnailId(13), -1);  // 125 and above: none
  EXPECT_EQ(TrophyMgrGetThumbnailId(99), -1);  // no row
  EXPECT_EQ(TrophyMgrGetThumbnailId(-2), -1);
  EXPECT_FLOAT_EQ(TrophyMgrGetUIScale(11), 1.5f);
  EXPECT_FLOAT_EQ(TrophyMgrGetUIScale(12), 0.001f);
  EXPECT_FLOAT_EQ(TrophyMgrGetUIScale(13), 0.001f);
  EXPECT_FLOAT_EQ(TrophyMgrGetUIScale(99), 1.0f);
  EXPECT_FLOAT_EQ(TrophyMgrGetUIScale(15), 0.001f);  // not a number
}
}  // namespace
