// The style-points bank: points earned and spent, achievements paid once,
// the recent log and its limit, and the tables of task checks.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/flow/gamemanager.h"
#include "game/modes/career.h"
#include "game/modes/stylepoints.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/track.h"
#include "season_fixture.h"

namespace {
using namespace seasontest;

constexpr char kBank[] = R"(table AAPS 1
col TPTS int 32
col APTS int 32
row 0 0
table ATPS 96
col IITS int 16
col CATS uint 8
row 8 0
row 12 0
row 70 0
table LTPS 96
col IITS int 16
col TPTS int 32
row 8 100
row 12 250
row 70 300
row 57 400
table SAEC 4
col DILP int 8
col NART uint 8
row 0 0
table LAHC 8
col DILC int 32
col TLSC int 32
row 1 0
row 2 1
row 3 2
row 4 3
row 5 4
row 6 -1
table CSZS 8
col ISZS int 32
col LKSS uint 8
row 1 1
row 2 10
row 3 2
table SRZS 8
col ISZS int 32
col DEMS uint 8
row 1 3
row 3 2
table RLPC 1
col RPLP int 32
col SAFC int 32
col RVVH int 32
row 0 0 0
table ULLP 2
col LUGC int 8
col OPRP int 32
row 0 0
row 10 2000000
table PMRC 4
col DIRD int 32
col DILP int 8
row 700 0
row 701 -1
table KCRT 1
col DIRT uint 8
col DHPT uint 8
col LPRT uint 8
col TINT uint 8
col KLCT uint 8
col PIOR uint 8
col PITR uint 8
col WORP uint 8
col WTRP uint 8
col PYTT int 32
col NELT float 32
col MFTT float 32
col 1PNT int 32
col PUFT int 32
col FODQ float 32
col OSQT float 32
col 1TPE int 32
col 2TPE int 32
col GFCT uint 8
col SSRF uint 8
col CBRF uint 8
row 0 1 0 0 0 0 0 0 0 0 0.5 1 44 0 0 0 0 0 0 0 0
)";

struct RespectCounts {
  s32 allies = 0, grudges = 0;
};
RespectCounts& Respect() {
  static RespectCounts counts;
  return counts;
}
s32 RespectCount(bool allies) { return allies ? Respect().allies : Respect().grudges; }

// Every id a case may complete: the race, career and qualifying tasks.
constexpr s16 kAllIds[] = {8,  9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  50,  51,  52,  53,  54,
                           55, 56,  57,  100, 101, 102, 103, 104, 105, 107, 108, 109, 110, 111, 112, 151,
                           152, 153, 154, 155, 156, 157, 158, 159, 162, 163, 164};

class StyleBank : public SeasonDb {
 protected:
  void SetUp() override {
    SeasonDb::SetUp();
    Load(kBank);
    StylePointsManagerC::Create();
    bank = StylePointsManagerC::Instance();
    ASSERT_NE(bank, nullptr);
    GameSetGameMode(0);
    CareerPlayerRatingsSetRespectCount(RespectCount);
  }
  // The ratings as stored, without the clamps a rating's update applies.
  void Ratings(s32 prestige, s32 fans, s32 hvsv) {
    Run("update 'RLPC' set 'RPLP' = :i32 and 'SAFC' = :i32 and 'RVVH' = :i32", prestige, fans, hvsv);
  }
  void TearDown() override {
    CareerPlayerRatingsSetRespectCount(nullptr);
    Respect() = {};
    gPlayerCars[0] = nullptr;
    RMOSetFastestLapTimeForHappyHour(0, 0.0f);
    TrackShutdown();
    StylePointsManagerC::Destroy();
    AbsentClearAnswers();
    GameSetGameMode(0);
    RMOSetRaceId(0);
    SeasonDb::TearDown();
  }
  u8 Done(s32 id) {
    u8 done = 0;
    Run("select 'CATS' into :u8 from 'ATPS' where 'IITS' = :i32", &done, id);
    return done;
  }
  std::set<s16> Pending() {
    std::set<s16> ids;
    for (s16 id : kAllIds)
      if (bank->WasRecentlyAchieved(id)) ids.insert(id);
    for (s16 id : {66, 67, 68, 69, 70, 106, 119, 150, 60, 19, 20, 21, 22, 62, 63, 64, 65})
      if (bank->WasRecentlyAchieved(id)) ids.insert(id);
    return ids;
  }
  // Player 0 drives car 0 as the driver; the race's track has the
  // physical id.
  void PlayerAt(s32 driver, u32 physicalTrack) {
    m_info = {};
    m_info.iDriverId = driver;
    m_car = {};
    m_car.iCarIndex = 0;
    m_car.pInfo = &m_info;
    gPlayerCars[0] = &m_car;
    Run("update 'KCRT' set 'DHPT' = :u32", physicalTrack);
    TrackInit();
    ASSERT_EQ(TrackGetTrackPhysicalID(), physicalTrack);
  }
  StylePointsManagerC* bank = nullptr;
  Car_t m_car{};
  CarInfo_t m_info{};
};

TEST_F(StyleBank, OneIdTwiceInARacePaysOnceAndAnIdDoneBeforePaysNothing) {
  bank->AchievementCompleted(8);
  bank->AchievementCompleted(8);
  EXPECT_EQ(bank->TotalPoints(), 0);  // pending until the flush
  bank->LogAchievements();
  EXPECT_EQ(bank->TotalPoints(), 100);
  EXPECT_EQ(bank->AvailablePoints(), 100);
  EXPECT_EQ(Done(8), 1);
  EXPECT_TRUE(bank->WasRecentlyAchieved(8));
  // Completed again in a later race: no points, and no longer named new.
  bank->ResetAchievementsLog();
  bank->AchievementCompleted(8);
  bank->LogAchievements();
  EXPECT_EQ(bank->TotalPoints(), 100);
  EXPECT_FALSE(bank->WasRecentlyAchieved(8));
  // An id without a row is recorded; one without points pays 0.
  bank->AchievementCompleted(2);
  bank->LogAchievements();
  EXPECT_EQ(Done(2), 1);
  EXPECT_EQ(bank->TotalPoints(), 100);
  EXPECT_EQ(bank->GetTaskPoints(2), 0);
  EXPECT_EQ(bank->GetTaskPoints(70), 300);
}

TEST_F(StyleBank, PurchasesSpendOnlyAvailablePoints) {
  bank->AddPoints(300);
  EXPECT_TRUE(bank->CanPurchase(300));
  EXPECT_FALSE(bank->CanPurchase(301));
  EXPECT_EQ(bank->Purchase(301), 0);
  EXPECT_EQ(bank->AvailablePoints(), 300);
  EXPECT_EQ(bank->Purchase(200), 1);
  EXPECT_EQ(bank->Purchase(100), 1);  // exactly the price leaves 0
  EXPECT_EQ(bank->AvailablePoints(), 0);
  EXPECT_EQ(bank->TotalPoints(), 300);  // the total ever earned stays
  EXPECT_EQ(bank->Purchase(1), 0);
}

TEST_F(StyleBank, PointsFromAnEditedTableStopAtTheEndsOfTheirRange) {
  bank->AddPoints(2000000000);
  bank->AddPoints(2000000000);
  EXPECT_EQ(bank->TotalPoints(), 2147483647);
  EXPECT_EQ(bank->AvailablePoints(), 2147483647);
  bank->AddPoints(-2147483647 - 1);
  bank->AddPoints(-2147483647 - 1);
  EXPECT_EQ(bank->TotalPoints(), -2147483647 - 1);
}

TEST_F(StyleBank, SpeedZoneAndLightningAwards) {
  const struct {
    u8 type;
    s32 medal, points;
  } kZones[] = {{4, 3, 500}, {1, 2, 100}, {0, 1, 25}, {2, 3, 300}, {3, 2, 200},
                {5, 3, 100}, {9, 1, 25},  {2, 0, 0},  {4, 4, 0},   {4, -1, 0}};
  for (const auto& z : kZones)
    EXPECT_EQ(StylePointsManagerC::GetSpeedZonePoints(z.type, SpeedZone_MedalE(z.medal)), z.points) << int(z.type) << " " << z.medal;
  const s32 kLightning[] = {0, 500, 750, 1000, 1500, 0, 0, 0};  // challenges 0 (no row) to 7 (no row)
  for (s32 c = 0; c < 8; ++c) EXPECT_EQ(StylePointsManagerC::GetLightningChallengeSkillPoints(c), kLightning[c]) << c;
  bank->AwardSpeedZoneComplete(4, SZ_MEDAL_GOLD);
  bank->AwardLightningChallengeComplete(2);
  EXPECT_EQ(bank->TotalPoints(), 1250);
  EXPECT_EQ(bank->AvailablePoints(), 1250);
}

TEST_F(StyleBank, ASeriesZeroWinFromPoleCompletesTheWinPoleAndTopFive) {
  RMOSetRaceId(28);
  GameSetActiveSeries(0);
  bank->StorePreRaceStats();
  bank->CheckQualifyingTasks(0);
  bank->PlayerLeadingLastLap();
  bank->CheckForCompletedTasks(STYLETASK_SINGLE_RACE, 0, 1, 100, 0);
  EXPECT_EQ(Pending(), (std::set<s16>{8, 12, 70}));
  bank->LogAchievements();
  EXPECT_EQ(bank->TotalPoints(), 650);
  EXPECT_EQ(Done(8) + Done(12) + Done(70), 3);
  // Qualifying: a pole elsewhere and top five at race 0 as driver 6 need
  // the player's driver, none here.
  bank->ResetAchievementsLog();
  GameSetActiveSeries(2);
  bank->CheckQualifyingTasks(0);
  bank->CheckQualifyingTasks(1);
  EXPECT_EQ(Pending(), (std::set<s16>{68}));
}

// Each row: a race's kind, series, physical track, driver, race, start and
// finish, the drafting times, the allies and grudges gained, whether the
// player led the last lap; and the ids it completes.
TEST_F(StyleBank, RaceTaskTable) {
  struct Case {
    s32 kind, series, track, driver;
    u16 race;
    u8 start;
    s32 finish;
    f32 draft, draft2;
    s32 allies, grudges;
    u8 led;
    std::set<s16> ids;
  };
  const Case kCases[] = {
      {0, 0, 1, 100, 28, 0, 5, 0, 0, 0, 0, 0, {}},
      {0, 0, 1, 100, 28, 0, 4, 0, 0, 0, 0, 0, {8}},
      {0, 2, 1, 100, 28, 0, 0, 0, 0, 0, 0, 1, {8, 9}},
      {5, 1, 1, 100, 28, 0, 0, 0, 0, 0, 0, 1, {8, 10, 57}},
      {9, 3, 1, 100, 28, 0, 0, 0, 0, 0, 0, 0, {8, 11, 16}},
      {6, 0, 1, 100, 28, 0, 0, 60.5f, 0, 12, 12, 0, {}},  // lightning: no race tasks
      {7, 0, 1, 100, 28, 0, 0, 60.5f, 0, 12, 12, 0, {}},  // speed zone
      {0, 0, 1, 100, 28, 17, 10, 0, 0, 0, 0, 0, {13}},
      {0, 1, 1, 100, 28, 17, 10, 0, 0, 0, 0, 0, {}},
      {0, 0, 1, 100, 28, 16, 10, 0, 0, 0, 0, 0, {}},
      {0, 1, 1, 100, 28, 42, 27, 0, 0, 0, 0, 0, {55}},
      {0, 1, 1, 100, 28, 42, 2, 0, 0, 0, 0, 0, {8, 55, 108}},
      {0, 1, 1, 100, 28, 0, 9, 5.0f, 5.0f, 0, 0, 0, {}},
      {0, 1, 1, 100, 28, 0, 9, 5.01f, 5.01f, 0, 0, 0, {14, 15}},
      {0, 1, 7, 100, 28, 0, 9, 15.5f, 15.5f, 0, 0, 0, {14, 15, 50, 100}},
      {0, 1, 52, 100, 28, 0, 9, 10.5f, 10.5f, 0, 0, 0, {14, 15, 51}},
      {0, 1, 52, 100, 28, 0, 9, 0, 15.5f, 0, 0, 0, {15, 51, 101}},
      {0, 1, 1, 100, 28, 0, 9, 60.0f, 0, 0, 0, 0, {14}},
      {0, 1, 1, 100, 28, 0, 9, 60.01f, 0, 0, 0, 0, {14, 109}},
      {0, 1, 1, 100, 28, 0, 9, 0, 0, 4, 4, 0, {}},
      {0, 1, 1, 100, 28, 0, 9, 0, 0, 5, 8, 0, {17, 18, 52}},
      {0, 1, 1, 100, 28, 0, 9, 0, 0, 12, 11, 0, {17, 18, 52, 53, 103}},
      {8, 1, 1, 100, 28, 0, 9, 0, 0, 0, 12, 0, {18, 52, 102}},
      {0, 0, 1, 5, 18, 0, 0, 0, 0, 0, 0, 1, {8, 12, 54}},
      {0, 1, 1, 5, 18, 0, 0, 0, 0, 0, 0, 1, {8, 10}},
      {0, 4, 1, 229, 103, 0, 0, 0, 0, 0, 0, 1, {8, 56}},
      {0, 4, 11, 120, 28, 0, 0, 0, 0, 0, 0, 1, {8, 104}},
      {0, 0, 1, 6, 28, 0, 0, 0, 0, 0, 0, 1, {8, 12, 105}},
      {0, 4, 53, 292, 28, 0, 0, 0, 0, 0, 0, 1, {8, 110}},
      {0, 4, 51, 8, 28, 0, 0, 0, 0, 0, 0, 1, {8, 111}},
      {0, 4, 48, 5, 28, 0, 0, 0, 0, 0, 0, 1, {8, 112}},
      {0, 4, 48, 6, 28, 0, 1, 0, 0, 0, 0, 1, {8}},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    Run("delete from 'SRRD'");
    Run("insert into 'SRRD' set 'DIAR' = :u32 and 'DIRD' = :i32 and 'SOPS' = :u32", u32(c.race), c.driver,
        u32(c.start));
    RMOSetRaceId(c.race);
    bank->ResetAchievementsLog();
    Respect() = {3, 1};
    bank->StorePreRaceStats();
    Respect() = {3 + c.allies, 1 + c.grudges};
    if (c.draft > 0) bank->SetDraftingTime(0, c.draft);
    if (c.draft2 > 0) bank->SetDraftingTime(1, c.draft2);
    bank->SetDraftingTime(0, 1.0f);  // a shorter draft keeps the longest
    if (c.led) bank->PlayerLeadingLastLap();
    bank->CheckForCompletedTasks(c.kind, c.series, c.track, c.driver, c.finish);
    EXPECT_EQ(Pending(), c.ids) << "case " << i;
    // Gains count only once after the values were stored.
    bank->ResetAchievementsLog();
    bank->CheckForCompletedTasks(0, 1, 1, 999, 20);
    EXPECT_EQ(Pending(), std::set<s16>{}) << "case " << i;
  }
  // A win with the assist level on.
  Run("update 'SAEC' set 'NART' = 1");
  bank->ResetAchievementsLog();
  bank->PlayerLeadingLastLap();
  bank->CheckForCompletedTasks(0, 4, 1, 100, 0);
  EXPECT_EQ(Pending(), (std::set<s16>{8, 107}));
}

TEST_F(StyleBank, CareerTaskTable) {
  GameSetGameMode(GAMEMODE_CAREER);
  struct Case {
    s32 level, rating, prestige, prestigeLevel, fans;
    std::set<s16> ids;
    s32 hvsvBefore;
  };
  const Case kCases[] = {
      {0, 29, 6999, 0, 499999, {}, -100},
      {1, 30, 7000, 10, 500000, {151, 157, 159, 162, 163}, 101},
      {3, -30, 0, 10, 1000000, {151, 152, 153, 158, 162, 163, 164}, 900},
      {-1, -29, 0, 0, 0, {154}, -300},
      {-3, 0, 0, 0, 0, {154, 155, 156}, -2000},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    bank->ResetAchievementsLog();
    // The hero-versus-villain value before the race sits in the case's
    // level, so the change keeps it there.
    Ratings(20000, 0, c.hvsvBefore);
    bank->StorePreRaceStats();
    Ratings(20000 + c.prestige, c.fans, c.hvsvBefore + c.rating);
    ASSERT_EQ(CareerPlayerLevelGetHvsV(), c.level) << "case " << i;
    const s32 after = 20000 + c.prestige;
    Run("update 'ULLP' set 'OPRP' = :i32 where 'LUGC' = 10", c.prestigeLevel == 10 ? after : after + 1);
    ASSERT_EQ(CareerPlayerRatingsGetPrestigeLevel(), c.prestigeLevel) << "case " << i;
    bank->CheckForCompletedTasks(STYLETASK_CAREER, 1, 1, 100, 20);
    EXPECT_EQ(Pending(), c.ids) << "case " << i;
  }
  bank->ResetAchievementsLog();
  bank->CheckMerchandiseEarnings(40000);
  EXPECT_FALSE(bank->WasRecentlyAchieved(150));
  bank->CheckMerchandiseEarnings(40001);
  EXPECT_TRUE(bank->WasRecentlyAchieved(150));
  GameSetGameMode(0);
  bank->ResetAchievementsLog();
  bank->CheckMerchandiseEarnings(90000);
  EXPECT_FALSE(bank->WasRecentlyAchieved(150));
}

// Each row: the qualifying position, race, series, physical track and the
// player's driver; and the ids it completes.
TEST_F(StyleBank, QualifyingTaskTable) {
  struct Case {
    s8 position;
    u16 race;
    s32 series;
    u32 track;
    s32 driver;
    std::set<s16> ids;
  };
  const Case kCases[] = {
      {4, 0, 3, 2, 6, {66}},
      {5, 0, 3, 2, 6, {}},
      {4, 18, 3, 2, 6, {}},
      {4, 0, 3, 2, 8, {}},
      {4, 18, 3, 2, 8, {67}},
      {5, 18, 3, 2, 8, {}},
      {0, 0, 0, 2, 6, {66, 70}},
      {0, 18, 4, 2, 8, {67}},
      {0, 28, 1, 2, 100, {69}},
      {1, 28, 1, 2, 100, {}},
      {0, 28, 2, 2, 100, {68}},
      {0, 28, 3, 1, 229, {106}},
      {0, 28, 1, 1, 229, {69, 106}},
      {1, 28, 3, 1, 229, {}},
      {0, 28, 3, 2, 229, {}},
      {0, 28, 3, 1, 228, {}},
  };
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const Case& c = kCases[i];
    PlayerAt(c.driver, c.track);
    RMOSetRaceId(c.race);
    GameSetActiveSeries(c.series);
    bank->ResetAchievementsLog();
    bank->CheckQualifyingTasks(c.position);
    EXPECT_EQ(Pending(), c.ids) << "case " << i;
  }
}

// Each task completes with player 0's fastest happy-hour lap at exactly
// its time, at its physical track in its series; a hundredth slower, at
// another track or in another series completes nothing.
TEST_F(StyleBank, HappyHourTaskTable) {
  const struct {
    s16 id;
    f32 seconds;
    u32 track;
    s32 series;
  } kTasks[] = {
      {19, 50.0f, 13, 0}, {20, 48.0f, 3, 2},  {21, 13.0f, 7, 3},  {22, 20.0f, 53, 1},
      {62, 105.0f, 14, 0}, {63, 30.0f, 54, 1}, {64, 27.0f, 51, 2}, {65, 15.0f, 52, 3},
  };
  const struct {
    f32 slower;
    u32 trackShift;
    s32 seriesShift;
    bool done;
  } kRows[] = {{0.0f, 0, 0, true}, {-5.0f, 0, 0, true}, {0.01f, 0, 0, false}, {0.0f, 100, 0, false}, {0.0f, 0, 1, false}};
  for (const auto& t : kTasks) {
    for (const auto& r : kRows) {
      PlayerAt(100, t.track + r.trackShift);
      GameSetActiveSeries(t.series + r.seriesShift);
      RMOSetFastestLapTimeForHappyHour(0, t.seconds + r.slower);
      bank->ResetAchievementsLog();
      bank->CheckHappyHourTasks();
      EXPECT_EQ(Pending(), r.done ? std::set<s16>{t.id} : std::set<s16>{})
          << "task " << t.id << " lap " << t.seconds + r.slower << " track " << t.track + r.trackShift;
    }
  }
  // Without a player car there is no lap to judge.
  PlayerAt(100, 13);
  GameSetActiveSeries(0);
  RMOSetFastestLapTimeForHappyHour(0, 1.0f);
  gPlayerCars[0] = nullptr;
  bank->ResetAchievementsLog();
  bank->CheckHappyHourTasks();
  EXPECT_EQ(Pending(), std::set<s16>{});
}

// The first title from 2004 on completes the task; titles before then are
// not the player's, a second one is not the first.
TEST_F(StyleBank, TheFirstPlayedChampionshipCompletesItsTask) {
  const struct {
    s32 driver, year, series;
    bool done;  // after this title, checked for the driver in series 0
  } kTitles[] = {
      {700, 2003, 0, false}, {700, 2004, 1, false}, {701, 2004, 0, false}, {700, 2004, 0, true}, {700, 2005, 0, false},
  };
  for (const auto& t : kTitles) {
    Run("insert into 'NIWC' set 'DIRD' = :i32 and 'RAEY' = :i32 and 'SRES' = :i32", t.driver, t.year, t.series);
    bank->ResetAchievementsLog();
    bank->CheckForChampionshipWins(700, 0);
    EXPECT_EQ(bank->WasRecentlyAchieved(60), t.done) << t.driver << " " << t.year << " " << t.series;
  }
  bank->ResetAchievementsLog();
  bank->CheckForChampionshipWins(700, 1);
  EXPECT_TRUE(bank->WasRecentlyAchieved(60));
}

// When a season's champion is decided the bank checks the title of player
// 1's driver, whoever won it; outside a season it is not asked.
TEST_F(StyleBank, ASeasonsChampionIsCheckedForTheFirstPlayersTitle) {
  const struct {
    bool season;
    s32 series, leader;
    bool done;
  } kCases[] = {
      {true, 0, 701, false},   // another driver's title
      {false, 1, 700, false},  // not a season
      {true, 2, 700, true},
      {true, 3, 700, true},
  };
  for (const auto& c : kCases) {
    StartedGroups().clear();
    if (c.season) Start(FG_SEASON);
    Run("insert into 'SSRD' set 'DIRD' = :i32 and 'RAEY' = 2004 and 'SRES' = :i32 and 'KNRC' = 1", c.leader,
        c.series);
    bank->ResetAchievementsLog();
    SeasonStatMgrUpdateChampion(c.series);
    EXPECT_EQ(SeasonStatMgrGetChampion(c.series), c.leader) << c.series;
    EXPECT_EQ(bank->WasRecentlyAchieved(60), c.done) << c.series;
  }
  bank->LogAchievements();
  EXPECT_EQ(Done(60), 1);
}

TEST_F(StyleBank, EverySpeedZoneGoldCompletesTheTask) {
  bank->CheckForSpeedZoneTasks();
  EXPECT_FALSE(bank->WasRecentlyAchieved(119));
  // The last level of a type (10) does not count.
  Run("update 'SRZS' set 'DEMS' = 3 where 'ISZS' = 3");
  bank->CheckForSpeedZoneTasks();
  EXPECT_TRUE(bank->WasRecentlyAchieved(119));
  // No scenarios at all: nothing won.
  bank->ResetAchievementsLog();
  Run("delete from 'CSZS'");
  bank->CheckForSpeedZoneTasks();
  EXPECT_FALSE(bank->WasRecentlyAchieved(119));
}

TEST_F(StyleBank, MoreCompletionsThanTheLogHoldsAreAllPaid) {
  // Forty new ids between two flushes: the log flushes early and, full of
  // new names, records the rest unnamed; every one is paid once.
  std::vector<s32> ids;
  s32 expected = 0;
  for (s32 id = 300; id < 340; ++id) {
    Run("insert into 'LTPS' set 'IITS' = :i32 and 'TPTS' = :i32", id, id - 299);
    expected += id - 299;
    ids.push_back(id);
  }
  for (s32 id : ids) bank->AchievementCompleted(s16(id));
  for (s32 id : ids) bank->AchievementCompleted(s16(id));  // repeats add nothing
  bank->LogAchievements();
  for (s32 id : ids) EXPECT_EQ(Done(id), 1) << id;
  EXPECT_EQ(bank->TotalPoints(), expected);
  EXPECT_EQ(bank->AvailablePoints(), expected);
}

TEST(StyleBankLife, OnlyTheLivingManagerTakesAchievements) {
  EXPECT_EQ(StylePointsManagerC::Instance(), nullptr);
  StylePointsManagerC::SetAchievementCompleted(6);  // nothing to take it
  StylePointsManagerC::Create();
  StylePointsManagerC* first = StylePointsManagerC::Instance();
  StylePointsManagerC::Create();
  EXPECT_EQ(StylePointsManagerC::Instance(), first);
  StylePointsManagerC::SetAchievementCompleted(6);
  EXPECT_TRUE(first->WasRecentlyAchieved(6));
  StylePointsManagerC::Destroy();
  EXPECT_EQ(StylePointsManagerC::Instance(), nullptr);
}
}  // namespace
