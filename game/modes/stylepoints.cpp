// The style-points bank. Points live in the database ('AAPS'), completed
// achievements in 'ATPS' and every achievement's points in 'LTPS'; the
// manager keeps the log of achievements noted since the last flush and the
// values a race's tasks are measured against.
#include "game/modes/stylepoints.h"

#include <algorithm>
#include <limits>
#include <new>

#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/career.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/track.h"

// Keeps the style-point balances and pays for each achievement once, with the database as the
// lasting record and a 30-slot log in memory. The Check methods compare race, qualifying, lap or
// speed-zone results with fixed conditions and pass the matching ids to AchievementCompleted. Ids
// wait in the log until LogAchievements marks them done and pays their points, which happens at
// once in the front end or early when the log fills. StorePreRaceStats has to run before a race
// for CheckForCompletedTasks to measure changes, and that check uses the snapshot up. Medal and
// challenge awards skip the log and go straight to AddPoints.
StylePointsManagerC* StylePointsManagerC::s_pInstance = nullptr;

namespace {
// Arguments to Run and Fetch follow the order of the markers in the text. Here \x82 is paired with
// s32, \x83 with u8 and \x85 with u32, which is why callers widen ids and the race number with
// casts.
constexpr auto kSqlPoints = modesdb::Tokenise("select 'TPTS' into \x82 and 'APTS' into \x82 from 'AAPS'");
constexpr auto kSqlSetPoints = modesdb::Tokenise("update 'AAPS' set 'TPTS' = \x82 and 'APTS' = \x82");
constexpr auto kSqlSetAvailable = modesdb::Tokenise("update 'AAPS' set 'APTS' = \x82");
constexpr auto kSqlDone = modesdb::Tokenise("select 'CATS' into \x83 from 'ATPS' where 'IITS' = \x82");
constexpr auto kSqlSetDone = modesdb::Tokenise("update 'ATPS' set 'CATS' = 1 where 'IITS' = \x82");
constexpr auto kSqlAddDone = modesdb::Tokenise("insert into 'ATPS' set 'IITS' = \x82 and 'CATS' = 1");
constexpr auto kSqlTaskPoints = modesdb::Tokenise("select 'TPTS' into \x82 from 'LTPS' where 'IITS' = \x82");
constexpr auto kSqlStart = modesdb::Tokenise("select 'SOPS' into \x83 from 'SRRD' where 'DIRD' = \x82 and 'DIAR' = \x85");
constexpr auto kSqlAssist = modesdb::Tokenise("select 'NART' into \x83 from 'SAEC' where 'DILP' = 0");
constexpr auto kSqlDifficulty = modesdb::Tokenise("select 'TLSC' into \x82 from 'LAHC' where 'DILC' = \x82");
constexpr auto kSqlZones = modesdb::Tokenise("declare \x8A cursor for select * from 'CSZS'");
constexpr auto kSqlZoneNext = modesdb::Tokenise("fetch next \x8A 'ISZS' into \x82 and 'LKSS' into \x83");
constexpr auto kSqlZoneMedal = modesdb::Tokenise("select 'DEMS' into \x83 from 'SRZS' where 'ISZS' = \x82");

constexpr s32 kInterfaceGroup = 1;
constexpr s32 kLightningPoints[] = {500, 750, 1000, 1500};
// Indexed by medal value, from none to gold.
constexpr s32 kSpeedZoneBase[] = {0, 25, 50, 100};
// Zones at this level are left out of the all-gold count in CheckForSpeedZoneTasks.
constexpr u8 kLastZoneLevel = 10;

// One lap target: the fastest lap must be at or under seconds, with both track and series
// matching.
struct HappyHourTaskT {
  s16 id;
  f32 seconds;
  u32 track;
  s32 series;
};
constexpr HappyHourTaskT kHappyHourTasks[] = {
    {19, 50.0f, 13, 0}, {20, 48.0f, 3, 2},  {21, 13.0f, 7, 3},  {22, 20.0f, 53, 1},
    {62, 105.0f, 14, 0}, {63, 30.0f, 54, 1}, {64, 27.0f, 51, 2}, {65, 15.0f, 52, 3},
};

// A win (position 0) by a driver at a physical track.
struct DriverWinTaskT {
  s16 id;
  s32 track;
  s32 driver;
};
constexpr DriverWinTaskT kDriverWinTasks[] = {
    {104, 11, 120}, {105, 1, 6}, {110, 53, 292}, {111, 51, 8}, {112, 48, 5},
};

// The group check comes first, so the stage is only asked for once the interface group has
// started.
bool InFrontEnd() {
  return modesdb::GroupStarted(kInterfaceGroup) && flowManager.IsInitialized() &&
         GSStageOf(kInterfaceGroup) == FS_INTERFACE_FRONTEND;
}
bool InCareer() { return GameGetGameMode() == GAMEMODE_CAREER; }
}  // namespace

void StylePointsManagerC::Create() {
  if (!s_pInstance) s_pInstance = new (std::nothrow) StylePointsManagerC();
}
void StylePointsManagerC::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}
StylePointsManagerC* StylePointsManagerC::Instance() { return s_pInstance; }

// Reads both balances, moves them by the same amount and writes them back in one statement. A
// negative amount lowers both.
void StylePointsManagerC::AddPoints(s32 points) {
  s32 total = 0, available = 0;
  modesdb::Run(kSqlPoints, &total, &available);
  // Points from an edited task table can be anything: the sums stop at the
  // ends of their range instead of wrapping.
  auto add = [points](s32 v) {
    // The sum is formed in 64 bits before clamping: 2147483600 + 100 is stored as 2147483647.
    return s32(std::clamp<s64>(s64(v) + points, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()));
  };
  modesdb::Run(kSqlSetPoints, add(total), add(available));
}
s32 StylePointsManagerC::TotalPoints() {
  s32 total = 0, available = 0;
  modesdb::Run(kSqlPoints, &total, &available);
  return total;
}
s32 StylePointsManagerC::AvailablePoints() {
  s32 total = 0, available = 0;
  modesdb::Run(kSqlPoints, &total, &available);
  return available;
}
u8 StylePointsManagerC::CanPurchase(s32 price) { return AvailablePoints() >= price; }
// Only the available balance drops; the total earned keeps its value. The balance is read again
// here, so an earlier CanPurchase answer is not relied on. A price equal to the balance is
// accepted and leaves 0.
u8 StylePointsManagerC::Purchase(s32 price) {
  const s32 available = AvailablePoints();
  if (available < price) return 0;
  modesdb::Run(kSqlSetAvailable, available - price);
  return 1;
}

void StylePointsManagerC::Append(s16 id) {
  // An id already waiting is not noted twice; a log still full is flushed
  // early so no completion is lost.
  if (WasRecentlyAchieved(id)) return;
  // Flushing drops ids that were already done and keeps the newly paid ones. With 30 waiting and 5
  // done before, 25 stay and the new id fits; with 30 new ones the log is still full.
  if (m_iLogCount >= kLogSize) LogAchievements();
  if (m_iLogCount < kLogSize) {
    m_aLog[m_iLogCount++] = id;
    return;
  }
  // Thirty new ones still named: record this one unnamed.
  Record(id);
}

// Outside the front end the id only waits, and no points are paid until a later flush.
void StylePointsManagerC::AchievementCompleted(s16 id) {
  Append(id);
  if (InFrontEnd()) LogAchievements();
}
void StylePointsManagerC::SetAchievementCompleted(s32 achievement) {
  if (s_pInstance) s_pInstance->AchievementCompleted(s16(achievement));
}

bool StylePointsManagerC::Record(s16 id) {
  u8 done = 0;
  // A row may exist with its flag still 0, so a found row is updated and any other query result
  // leads to an insert. Points are added only past the done check, which keeps a repeated id from
  // being paid twice.
  const bool row = modesdb::Run(kSqlDone, &done, s32(id)) == QDB_ERROR_NONE;
  if (row && done) return false;
  if (row)
    modesdb::Run(kSqlSetDone, s32(id));
  else
    modesdb::Run(kSqlAddDone, s32(id));
  AddPoints(GetTaskPoints(id));
  return true;
}

void StylePointsManagerC::LogAchievement(s16 id) {
  // Only an id that was paid just now goes back into the log, so after a flush the log names the
  // new completions. The next flush finds them done and drops them.
  if (Record(id) && m_iLogCount < kLogSize) m_aLog[m_iLogCount++] = id;
}

void StylePointsManagerC::LogAchievements() {
  // Working from a copy lets LogAchievement refill m_aLog from slot 0 while the old entries are
  // still being read.
  s16 pending[kLogSize];
  const s32 n = m_iLogCount;
  std::copy(m_aLog, m_aLog + n, pending);
  m_iLogCount = 0;
  for (s32 i = 0; i < n; ++i) LogAchievement(pending[i]);
}

u8 StylePointsManagerC::WasRecentlyAchieved(s16 id) const {
  return std::find(m_aLog, m_aLog + m_iLogCount, id) != m_aLog + m_iLogCount;
}

// Ids still waiting are dropped without being paid. This also clears the snapshot flag, so it
// belongs before StorePreRaceStats; called after it, the ally, grudge, rating and prestige changes
// would all read 0.
void StylePointsManagerC::ResetAchievementsLog() {
  m_iLogCount = 0;
  m_uAlliesBefore = m_uGrudgesBefore = 0;
  m_iLevelBefore = m_iRatingBefore = m_iPrestigeBefore = 0;
  m_bStatsStored = 0;
  m_fDraftTime = m_fDraftTimeMode2 = 0.0f;
}

s32 StylePointsManagerC::GetTaskPoints(s16 id) {
  // Stays 0 when the lookup writes nothing, so an id without a row pays nothing.
  s32 points = 0;
  modesdb::Run(kSqlTaskPoints, &points, s32(id));
  return points;
}

void StylePointsManagerC::StorePreRaceStats() {
  m_uAlliesBefore = u32(CareerPlayerRatingsGetNumAllies());
  m_uGrudgesBefore = u32(CareerPlayerRatingsGetNumGrudges());
  if (InCareer()) {
    m_iLevelBefore = CareerPlayerLevelGetHvsV();
    m_iRatingBefore = CareerPlayerRatingsGetHvsV();
    m_iPrestigeBefore = CareerPlayerRatingsGetPrestige();
  }
  m_bStatsStored = 1;
  // Cleared for each race; a flag left from the last one would block task 16, a win without
  // leading into the last lap.
  m_bLedLastLap = 0;
}

// Holds a separate maximum for each mode: drafts of 4.0, 6.5 and 3.0 seconds leave 6.5.
void StylePointsManagerC::SetDraftingTime(u8 mode2, f32 seconds) {
  f32& kept = mode2 ? m_fDraftTimeMode2 : m_fDraftTime;
  kept = std::max(kept, seconds);
}
void StylePointsManagerC::PlayerLeadingLastLap() { m_bLedLastLap = 1; }

// Conditions are tested independently, so one race can complete several tiers: 8 new allies
// complete both 17 and 53. Finish positions count from 0, so finishPosition < 5 means the top
// five.
void StylePointsManagerC::CheckForCompletedTasks(s32 kind, s32 series, s32 physicalTrack, s32 driverId,
                                                 s32 finishPosition) {
  const u16 race = RMOGetRaceId();
  const bool won = finishPosition == 0;
  GSLog("style points: race %u checked for driver %d: kind %d, series %d, physical track %d, finish %d", unsigned(race),
        int(driverId), int(kind), int(series), int(physicalTrack), int(finishPosition));
  if (kind == STYLETASK_SINGLE_RACE || kind == STYLETASK_SEASON || kind == STYLETASK_CAREER ||
      kind == STYLETASK_PLAYOFF) {
    u8 start = 0;
    modesdb::Run(kSqlStart, &start, driverId, u32(race));
    // Positive when places were made up: a start value of 10 and a finish of 2 give 8, enough for
    // task 13 in series 0.
    const s8 gained = s8(s32(start) - finishPosition);
    // Without a snapshot the change counts as 0; otherwise the player's whole ally count would
    // look newly gained.
    const s32 allies = m_bStatsStored ? s32(CareerPlayerRatingsGetNumAllies()) - s32(m_uAlliesBefore) : 0;
    const s32 grudges = m_bStatsStored ? s32(CareerPlayerRatingsGetNumGrudges()) - s32(m_uGrudgesBefore) : 0;
    auto done = [this](bool condition, s16 id) {
      if (condition) AchievementCompleted(id);
    };
    done(finishPosition < 5, 8);
    done(won && series == 2, 9);
    done(won && series == 1, 10);
    done(won && series == 3, 11);
    done(won && series == 0, 12);
    done(series == 0 && gained > 6, 13);
    done(m_fDraftTime > 5.0f, 14);
    done(m_fDraftTimeMode2 > 5.0f, 15);
    done(won && !m_bLedLastLap, 16);
    done(allies > 4, 17);
    done(allies > 7, 53);
    done(allies > 11, 103);
    done(grudges > 4, 18);
    done(grudges > 7, 52);
    done(grudges > 11, 102);
    done(physicalTrack == 7 && m_fDraftTime > 10.0f, 50);
    done(physicalTrack == 7 && m_fDraftTime > 15.0f, 100);
    done(physicalTrack == 52 && m_fDraftTimeMode2 > 10.0f, 51);
    done(physicalTrack == 52 && m_fDraftTimeMode2 > 15.0f, 101);
    done(race == 18 && won && driverId == 5 && series == 0, 54);
    done(gained > 14, 55);
    done(gained > 39, 108);
    done(race == 103 && won && driverId == 229, 56);
    for (const DriverWinTaskT& t : kDriverWinTasks) done(won && physicalTrack == t.track && driverId == t.driver, t.id);
    if (won) {
      u8 assist = 0;
      modesdb::Run(kSqlAssist, &assist);
      done(assist == 1, 107);
    }
    done(m_fDraftTime > 60.0f, 109);
  }
  if (kind == STYLETASK_SEASON && won) AchievementCompleted(57);
  if (kind == STYLETASK_CAREER) {
    const s32 level = CareerPlayerLevelGetHvsV();
    // Rating and prestige are judged by their change over the race, while level and fans are
    // judged by their present value. A rating going from 40 to 70 changes by 30 and completes 157.
    const s32 rating = m_bStatsStored ? CareerPlayerRatingsGetHvsV() - m_iRatingBefore : 0;
    const s32 prestige = m_bStatsStored ? CareerPlayerRatingsGetPrestige() - m_iPrestigeBefore : 0;
    const s32 fans = CareerPlayerRatingsGetFanSupport();
    const struct {
      bool condition;
      s16 id;
    } kCareer[] = {
        {level > 0, 151},       {level > 1, 152},      {level > 2, 153},
        {level < 0, 154},       {level < -1, 155},     {level < -2, 156},
        {rating > 29, 157},     {rating < -29, 158},   {prestige > 6999, 159},
        {CareerPlayerRatingsGetPrestigeLevel() == 10, 162},
        {fans > 499999, 163},   {fans > 999999, 164},
    };
    for (const auto& c : kCareer)
      if (c.condition) AchievementCompleted(c.id);
  }
  // The snapshot serves one check; a later one without a new StorePreRaceStats sees no changes.
  m_bStatsStored = 0;
}

void StylePointsManagerC::CheckQualifyingTasks(s8 position) {
  Car_t* car = CarGetPlayerCar(0);
  // With no player car the driver is -1, which matches none of the driver tasks, while the series
  // tasks below can still complete.
  const s32 driver = car ? CarGetDriverId(car) : -1;
  const u16 race = RMOGetRaceId();
  const s32 series = GameGetActiveSeries();
  if (position < 5 && race == 0 && driver == 6) AchievementCompleted(66);
  if (position < 5 && race == 18 && driver == 8) AchievementCompleted(67);
  // The tasks from here on need first place.
  if (position != 0) return;
  if (series == 2) AchievementCompleted(68);
  if (series == 1) AchievementCompleted(69);
  if (series == 0) AchievementCompleted(70);
  if (TrackGetTrackPhysicalID() == 1 && driver == 229) AchievementCompleted(106);
}

void StylePointsManagerC::CheckHappyHourTasks() {
  Car_t* car = CarGetPlayerCar(0);
  if (!car) return;
  const f32 lap = RMOGetFastestLapTimeForHappyHour(CarGetIndex(car));
  const u32 track = TrackGetTrackPhysicalID();
  const s32 series = GameGetActiveSeries();
  // The limit is inclusive: on track 13 in series 0, a fastest lap of exactly 50.0 completes 19.
  for (const HappyHourTaskT& t : kHappyHourTasks)
    if (lap <= t.seconds && track == t.track && series == t.series) AchievementCompleted(t.id);
}

void StylePointsManagerC::CheckMerchandiseEarnings(u32 earnings) {
  if (InCareer() && earnings > 40000) AchievementCompleted(150);
}

void StylePointsManagerC::CheckForChampionshipWins(s32 driver, s32 series) {
  // Matches a count of exactly one, so later titles do not raise the task again.
  if (SeasonStatMgrGetPlayedChampionshipWins(driver, series) == 1) AchievementCompleted(60);
}

void StylePointsManagerC::CheckForSpeedZoneTasks() {
  u32 scenarios = 0, golds = 0;
  s32 id = 0;
  u8 level = 0;
  modesdb::Cursor c(kSqlZones);
  while (c.Fetch(kSqlZoneNext, &id, &level)) {
    if (level == kLastZoneLevel) continue;
    ++scenarios;
    u8 medal = 0;
    // A zone with no medal row still counts as a scenario, so one unplayed zone keeps the two
    // counts apart.
    if (modesdb::Run(kSqlZoneMedal, &medal, id) == QDB_ERROR_NONE && medal == SZ_MEDAL_GOLD) ++golds;
  }
  // Without any scenario there is nothing to have won.
  if (scenarios > 0 && scenarios == golds) AchievementCompleted(119);
}

s32 StylePointsManagerC::GetLightningChallengeSkillPoints(s32 challenge) {
  // Starts out of range, and only 0 to 3 index the table: difficulty 2 gives 1000, anything else
  // gives 0.
  s32 difficulty = -1;
  if (modesdb::Run(kSqlDifficulty, &difficulty, challenge) != QDB_ERROR_NONE) return 0;
  return difficulty >= 0 && difficulty < 4 ? kLightningPoints[difficulty] : 0;
}
s32 StylePointsManagerC::GetSpeedZonePoints(u8 levelType, SpeedZone_MedalE medal) {
  const s32 base = medal >= SZ_MEDAL_BRONZE && medal <= SZ_MEDAL_GOLD ? kSpeedZoneBase[medal] : 0;
  // Level types 0 to 4 multiply the base by 1 to 5, so gold at level 2 pays 100 * 3 = 300. Higher
  // types pay the plain base, and a medal outside bronze to gold pays 0.
  return levelType <= 4 ? base * (levelType + 1) : base;
}
// Unlike Record, nothing is marked as done here, so every call pays again.
void StylePointsManagerC::AwardLightningChallengeComplete(s32 challenge) {
  AddPoints(GetLightningChallengeSkillPoints(challenge));
}
void StylePointsManagerC::AwardSpeedZoneComplete(u8 levelType, SpeedZone_MedalE medal) {
  AddPoints(GetSpeedZonePoints(levelType, medal));
}
