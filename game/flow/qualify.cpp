// Qualifying: AI times from the track's reference times, the drivers' skill
// and the season boost; the players merged among them; the special-format
// order; and the look-ups of the results.
//
// [SECTION] Statements
// [SECTION] Look-ups
// [SECTION] Reference times and AI results
// [SECTION] Player merge
// [SECTION] Special-format order and init
#include <algorithm>
#include <vector>

#include "game/flow/gamemanager_local.h"
#include "game/flow/gsflow.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "game/world/track.h"
#include "game/time/gamerand.h"

// ---- [SECTION] Statements ----------------------------------------------------
namespace {
// select 'TPAL' into :i32 from 'SQRD' where 'SRES' = :i32 and 'DIRD' = :i32
constexpr char kSqlTime[] = "\x91"" 'TPAL' \x97"" \x82"" \x96"" 'SQRD' \x94"" 'SRES' = \x82"" \xB8"" 'DIRD' = \x82""";
// select count(*) into :u32 from 'SQRD' where 'SRES' = :i32 and 'TPAL' < :i32
constexpr char kSqlFaster[] = "\x91"" \xAB""(*) \x97"" \x85"" \x96"" 'SQRD' \x94"" 'SRES' = \x82"" \xB8"" 'TPAL' < \x82""";
// select count(*) into :u32 from 'SQRD' where 'SRES' = :i32
constexpr char kSqlCount[] = "\x91"" \xAB""(*) \x97"" \x85"" \x96"" 'SQRD' \x94"" 'SRES' = \x82""";
// select 'DIRD' into :i32 from 'PMRC' where 'DILP' = :i32
constexpr char kSqlSlotDriver[] = "\x91"" 'DIRD' \x97"" \x82"" \x96"" 'PMRC' \x94"" 'DILP' = \x82""";
// select count(*) into :u32 from 'SQRD' inner join 'PMRC' on 'PMRC'.'DIRD' = 'SQRD'.'DIRD' where 'SQRD'.'SRES' = :i32 and 'PMRC'.'DILP' >= 0
constexpr char kSqlPlayersWithTimes[] = "\x91"" \xAB""(*) \x97"" \x85"" \x96"" 'SQRD' \x98"" \x99"" 'PMRC' \x9D"" 'PMRC'.'DIRD' = 'SQRD'.'DIRD' \x94"" 'SQRD'.'SRES' = \x82"" \xB8"" 'PMRC'.'DILP' >= 0";
// delete from 'SQRD'
constexpr char kSqlClearAll[] = "\x95"" \x96"" 'SQRD'";
// delete from 'SQRD' where 'SRES' = :i32 and 'DIRD' = :i32
constexpr char kSqlDeleteDriver[] = "\x95"" \x96"" 'SQRD' \x94"" 'SRES' = \x82"" \xB8"" 'DIRD' = \x82""";
// insert into 'SQRD' set 'SRES' = :i32 and 'DIRD' = :i32 and 'TPAL' = :i32
constexpr char kSqlInsert[] = "\x92"" \x97"" 'SQRD' \x9E"" 'SRES' = \x82"" \xB8"" 'DIRD' = \x82"" \xB8"" 'TPAL' = \x82""";
// update 'SQRD' set 'TPAL' = :i32 where 'SRES' = :i32 and 'DIRD' = :i32
constexpr char kSqlUpdate[] = "\x9C"" 'SQRD' \x9E"" 'TPAL' = \x82"" \x94"" 'SRES' = \x82"" \xB8"" 'DIRD' = \x82""";
// select 'FIDS' into :i8 from 'LPGC'
constexpr char kSqlDifficulty[] = "\x91"" 'FIDS' \x97"" \x80"" \x96"" 'LPGC'";
// select 'FFID' into :i8 from 'LPGC'
constexpr char kSqlPreset[] = "\x91"" 'FFID' \x97"" \x80"" \x96"" 'LPGC'";
// select 'FIDS' into :i8 from 'FFID' where 'FFID' = :i32
constexpr char kSqlPresetDifficulty[] = "\x91"" 'FIDS' \x97"" \x80"" \x96"" 'FFID' \x94"" 'FFID' = \x82""";
// select 'MITP' into :f32 and 'DRPS' into :f32 and 'LOPR' into :f32 and 'LOPV' into :f32 and 'LOPL' into :f32 and 'LUMR' into :f32 and 'LUMV' into :f32 and 'LUML' into :f32 from 'GSQD' where 'DHPT' = :i32 and 'SRES' = :i32
constexpr char kSqlReference[] = "\x91"" 'MITP' \x97"" \x86"" \xB8"" 'DRPS' \x97"" \x86"" \xB8"" 'LOPR' \x97"" \x86"" \xB8"" 'LOPV' \x97"" \x86"" \xB8"" 'LOPL' \x97"" \x86"" \xB8"" 'LUMR' \x97"" \x86"" \xB8"" 'LUMV' \x97"" \x86"" \xB8"" 'LUML' \x97"" \x86"" \x96"" 'GSQD' \x94"" 'DHPT' = \x82"" \xB8"" 'SRES' = \x82""";
// declare :cursor cursor for select * from 'TMSQ' order by 'CPSQ'
constexpr char kSqlBoostSteps[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'TMSQ' \xA0"" \xA1"" 'CPSQ'";
// fetch next :cursor 'CPSQ' into :i32 and 'DNSQ' into :i32 and 'BMSQ' into :i32
constexpr char kSqlFetchBoost[] = "\x93"" next \x8A"" 'CPSQ' \x97"" \x82"" \xB8"" 'DNSQ' \x97"" \x82"" \xB8"" 'BMSQ' \x97"" \x82""";
// declare :cursor cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DILP' = -1 and 'SRAC'.'PYTC' != 4 and 'SRAC'.'SRES' = :i32
constexpr char kSqlAiDrivers[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'PMRC' \x98"" \x99"" 'SRAC' \x9D"" 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94"" 'PMRC'.'DILP' = -1 \xB8"" 'SRAC'.'PYTC' != 4 \xB8"" 'SRAC'.'SRES' = \x82""";
// fetch next :cursor 'PMRC'.'DIRD' into :i32
constexpr char kSqlFetchAiDriver[] = "\x93"" next \x8A"" 'PMRC'.'DIRD' \x97"" \x82""";
// select 'KNRC' into :i32 from 'SSRD' where 'DIRD' = :i32 and 'SRES' = :i32 and 'RAEY' = :i32
constexpr char kSqlRank[] = "\x91"" 'KNRC' \x97"" \x82"" \x96"" 'SSRD' \x94"" 'DIRD' = \x82"" \xB8"" 'SRES' = \x82"" \xB8"" 'RAEY' = \x82""";
// select 'LKSD' into :i32 from 'LKSD' where 'DIRD' = :i32 and 'PYTT' = :i32
constexpr char kSqlSkill[] = "\x91"" 'LKSD' \x97"" \x82"" \x96"" 'LKSD' \x94"" 'DIRD' = \x82"" \xB8"" 'PYTT' = \x82""";
// declare :cursor cursor for select * from 'PMRC' where 'DILP' >= 0
constexpr char kSqlPlayerRows[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'PMRC' \x94"" 'DILP' >= 0";
// fetch next :cursor 'DIRD' into :i32 and 'DILP' into :i8
constexpr char kSqlFetchPlayerRow[] = "\x93"" next \x8A"" 'DIRD' \x97"" \x82"" \xB8"" 'DILP' \x97"" \x80""";
// select 'DIRT' into :i32 from 'FNIG'
constexpr char kSqlTrackId[] = "\x91"" 'DIRT' \x97"" \x82"" \x96"" 'FNIG'";
// declare :cursor cursor for select * from 'SQRD' where 'SRES' = :i32 order by 'TPAL'
constexpr char kSqlTimesAscending[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'SQRD' \x94"" 'SRES' = \x82"" \xA0"" \xA1"" 'TPAL'";
// fetch next :cursor 'TPAL' into :i32
constexpr char kSqlFetchTime[] = "\x93"" next \x8A"" 'TPAL' \x97"" \x82""";
// declare :cursor cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DILP' != -2 and 'SRAC'.'PYTC' != 4
constexpr char kSqlSpecialField[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'PMRC' \x98"" \x99"" 'SRAC' \x9D"" 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94"" 'PMRC'.'DILP' != -2 \xB8"" 'SRAC'.'PYTC' != 4";
// declare :cursor cursor for select * from 'SQRD' where 'SRES' = 0 and 'TPAL' = 0
constexpr char kSqlUntimed[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'SQRD' \x94"" 'SRES' = 0 \xB8"" 'TPAL' = 0";
// fetch next :cursor 'DIRD' into :i32
constexpr char kSqlFetchDriver[] = "\x93"" next \x8A"" 'DIRD' \x97"" \x82""";
// select 'DIRD' into :i32 from 'NWNW' where 'RAEY' = :i32
constexpr char kSqlOpenWinner[] = "\x91"" 'DIRD' \x97"" \x82"" \x96"" 'NWNW' \x94"" 'RAEY' = \x82""";
// select 'YTSA' into :i8 from 'ECAR' where 'DIAR' = :u32
constexpr char kSqlRaceAllStar[] = "\x91"" 'YTSA' \x97"" \x80"" \x96"" 'ECAR' \x94"" 'DIAR' = \x85""";

bool GroupRuns(int group) { return flowManager.IsInitialized() && flowManager.IsGroupStarted(group); }
bool SeasonOrCareerMode() {
  const s32 m = GameGetGameMode();
  return m == GAMEMODE_SEASON || m == GAMEMODE_CAREER;
}
// A stored time counts as a driven qualifying lap up to 9,999.989 s.
constexpr s32 kMaxDrivenTime = 9999989;
}  // namespace

namespace gm {
s8 g_qualifyNumSelectedCars = 0;
u8 g_qualifyActivelyQualified[4] = {1, 1, 1, 1};
}  // namespace gm

// ---- [SECTION] Look-ups ---------------------------------------------------------
s32 QualifyGetTime(s32 series, s32 driverId) {
  s32 t = -1;
  gm::Run(kSqlTime, &t, series, driverId);
  return t;
}

s32 QualifyGetQualifyPosition(s32 series, s32 driverId) {
  const s32 t = QualifyGetTime(series, driverId);
  if (t < 0) return -1;
  u32 faster = 0;
  gm::Run(kSqlFaster, &faster, series, t);
  return s32(faster) + 1;
}

s32 QualifyGetNumDriversQualified(s32 series) {
  u32 n = 0;
  gm::Run(kSqlCount, &n, series);
  return s32(n);
}

u8 QualifyPlayerHasQualifyTime(s32 series, s32 universalPlayerId, s32* time) {
  s32 driver = -1;
  if (gm::Run(kSqlSlotDriver, &driver, PlayerGetLocalIDByUniversalID(universalPlayerId)) != QDB_ERROR_NONE) return 0;
  const s32 t = QualifyGetTime(series, driver);
  if (time) *time = t;
  return t > 0;
}

u8 QualifyPlayerAllPlayersHaveQualifyTimes() {
  u32 n = 0;
  gm::Run(kSqlPlayersWithTimes, &n, GameGetActiveSeries());
  return n > 0 && s32(n) == GameGetNumPlayers();
}

s32 QualifyGenerateRandomPosition() {
  s32 sum = 0;
  for (s32 i = 0; i < 100; ++i) sum += Rand32(gm::g_qualifyNumSelectedCars - 1);
  return sum / 100;
}

u8 QualifyLocalPlayerActivelyQualified(s32 player) {
  return player >= 0 && player < 4 ? gm::g_qualifyActivelyQualified[player] : 0;
}
u8 QualifyGetOnlinePlayerCompletedQualifyingLaps(s32) { return 0; }

void QualifyClearAllStats() { gm::Run(kSqlClearAll); }

// ---- [SECTION] Reference times and AI results ------------------------------------------
namespace gm {
s32 QualifyDifficulty() {
  s8 d = 0;
  gm::Run(kSqlDifficulty, &d);
  if (GroupRuns(FG_QUICK_RACE)) {
    s8 preset = 4;
    gm::Run(kSqlPreset, &preset);
    if (preset != 4) gm::Run(kSqlPresetDifficulty, &d, s32(preset));
  }
  return d;
}
}  // namespace gm

void QualifyAIGetBestWorstTrackPoleTimes(s32 series, f32* best, f32* worst) {
  f32 pole = 0, spread = 0, off[3] = {}, mul[3] = {};
  if (gm::Run(kSqlReference, &pole, &spread, &off[0], &off[1], &off[2], &mul[0], &mul[1], &mul[2],
              s32(TrackGetTrackPhysicalID()), series) != QDB_ERROR_NONE)
    return;
  s32 d = gm::QualifyDifficulty();
  if (d < 0 || d > 2) {
    gm::Log("game: difficulty %d has no reference columns; the middle ones are used", int(d));
    d = 1;
  }
  const f32 b = pole + off[d];
  if (best) *best = b;
  if (worst) *worst = b + spread * mul[d];
}

namespace {
struct AiDriverT {
  s32 driver;
  s32 rank;
  s32 rating;
  u32 key;
};

void GenerateAIResults(s32 series) {
  s32 boostCount = 0, boostAmount = 0;
  const bool season = SeasonOrCareerMode();
  if (season) {
    const s32 pct = SeasonMgrGetPctComplete();
    gm::Cursor c(kSqlBoostSteps);
    s32 step = 0, count = 0, amount = 0;
    while (c.Fetch(kSqlFetchBoost, &step, &count, &amount)) {
      if (step > pct) break;
      boostCount = count;
      boostAmount = amount;
    }
  }
  f32 best = 0, worst = 0;
  QualifyAIGetBestWorstTrackPoleTimes(series, &best, &worst);

  std::vector<AiDriverT> list;
  {
    gm::Cursor c(kSqlAiDrivers, series);
    s32 d = 0;
    while (c.Fetch(kSqlFetchAiDriver, &d)) list.push_back({d, 0, 0, 0});
  }
  const s32 n = s32(list.size());
  if (n == 0) return;
  if (season) {
    const s32 year = SeasonDateC::GetCurYear();
    for (AiDriverT& a : list) gm::Run(kSqlRank, &a.rank, a.driver, series, year);
    // Ranked drivers lead, unranked (0) keep their order behind them.
    std::stable_sort(list.begin(), list.end(), [](const AiDriverT& x, const AiDriverT& y) {
      const u32 rx = x.rank > 0 ? u32(x.rank) : 0xFFFFFFFFu, ry = y.rank > 0 ? u32(y.rank) : 0xFFFFFFFFu;
      return rx < ry;
    });
  }
  const f32 spread = (worst - best) / f32(2 * n);
  const s32 trackType = TrackGetTrackType();
  s32 k = 0;
  for (AiDriverT& a : list) {
    s32 boost = 0;
    if (boostCount > 0 && k < boostCount && a.rank != 0) {
      boost = u8(boostAmount * (boostCount - k) / boostCount);
      ++k;
    }
    s32 skill = 75;
    gm::Run(kSqlSkill, &skill, a.driver, trackType);
    s32 rating = Rand32(skill - 50) + boost;
    if (rating > 50) rating = 50;
    a.rating = rating;
    a.key = u32(50 - rating) * u32(n - 1) / 50u;
  }
  // Insertion sort by key; the higher rating first among equal keys.
  for (s32 i = 1; i < n; ++i) {
    AiDriverT cur = list[size_t(i)];
    s32 j = i - 1;
    while (j >= 0 && (list[size_t(j)].key > cur.key ||
                      (list[size_t(j)].key == cur.key && list[size_t(j)].rating < cur.rating))) {
      list[size_t(j + 1)] = list[size_t(j)];
      --j;
    }
    list[size_t(j + 1)] = cur;
  }
  for (s32 p = 0; p < n; ++p) {
    f32 t = n == 1 ? best + spread : best + spread + (worst - best - 2.0f * spread) * f32(p) / f32(n - 1);
    t += RangeRandF(-spread, spread);
    const s32 ms = s32(t * 1000.0f);
    gm::Run(kSqlDeleteDriver, series, list[size_t(p)].driver);
    gm::Run(kSqlInsert, series, list[size_t(p)].driver, ms);
  }
}
}  // namespace

// ---- [SECTION] Player merge ---------------------------------------------------------
namespace {
std::vector<f32> SeriesTimes(s32 series) {
  std::vector<f32> times;
  gm::Cursor c(kSqlTimesAscending, series);
  s32 t = 0;
  while (c.Fetch(kSqlFetchTime, &t)) times.push_back(f32(t) * 0.001f);
  return times;
}

// A time for place p among the series' results, in seconds.
f32 TimeFromPosition(s32 series, s32 p) {
  const std::vector<f32> times = SeriesTimes(series);
  const s32 n = s32(times.size());
  if (p == 0 && n > 0) return times[0] - f32(Rand32(41) + 10) * 0.01f;
  if (p > 0 && p < n) return times[size_t(p - 1)] + (times[size_t(p)] - times[size_t(p - 1)]) / f32(Rand32(5) + 1);
  f32 base;
  if (p > 0 && p - 1 < n)
    base = times[size_t(p - 1)];
  else if (n > 0)
    base = times[size_t(n - 1)];
  else
    base = TrackGetPoleTime();
  return base + f32(Rand32(41) + 10) * 0.01f;
}

void WriteTime(s32 series, s32 driver, f32 seconds) {
  gm::Run(kSqlDeleteDriver, series, driver);
  gm::Run(kSqlInsert, series, driver, s32(seconds * 1000.0f));
}

s32 PositionFromRating(f32 rating) {
  s32 k = rating < 60 ? 6 : rating < 70 ? 12 : rating < 80 ? 19 : rating < 90 ? 26 : 37;
  const s32 n = gm::g_qualifyNumSelectedCars;
  if (k > n - 1) k = n - 1;
  return n - (Rand32(k) + 2);
}
}  // namespace

void QualifyPlayerGenerateQualifyingResults() {
  const s32 mode = GameGetGameMode();
  const s32 raceAllStar = GameGetAllStarRaceType();
  const s32 type = GameGetAllStarType();
  const bool prologueOrDemo = mode == GAMEMODE_PROLOGUE || mode == GAMEMODE_DEMO;
  if (!((GameGetRaceSessions() & RACESESSION_QUALIFY) || type == 5 || raceAllStar == 4 || prologueOrDemo)) return;
  s8 raceType = 0;
  gm::Run(kSqlRaceAllStar, &raceType, u32(GameGetRaceId()));
  if (raceType == 1 || raceType == 2) return;
  if (mode != GAMEMODE_PROLOGUE && raceAllStar != -1 && raceAllStar != 4) return;

  s32 trackId = -1;
  gm::Run(kSqlTrackId, &trackId);
  const s32 series = GameGetActiveSeries();
  struct EntryT {
    s32 driver;
    s8 slot;
    s32 position;
  } entries[4];
  s32 count = 0;
  {
    gm::Cursor c(kSqlPlayerRows);
    s32 d = 0;
    s8 slot = 0;
    while (count < 4 && c.Fetch(kSqlFetchPlayerRow, &d, &slot)) entries[count++] = {d, slot, -1};
  }
  for (s32 i = 0; i < count; ++i) {
    const s32 t = QualifyGetTime(series, entries[i].driver);
    if (t >= 0 && t <= kMaxDrivenTime) {
      u32 faster = 0;
      gm::Run(kSqlFaster, &faster, series, t);
      entries[i].position = s32(faster);
    }
  }
  const bool seasonOrQuick = GroupRuns(FG_SEASON) || GroupRuns(FG_QUICK_RACE);
  const bool restarted = GameDidRestart() != 0;
  for (s32 i = 0; i < count; ++i) {
    EntryT& e = entries[i];
    if (e.position >= 0) {
      if (seasonOrQuick && UnlockApplyQualifyCard(e.slot, &e.position, trackId) && !restarted)
        WriteTime(series, e.driver, TimeFromPosition(series, e.position));
      continue;
    }
    gm::g_qualifyActivelyQualified[i] = 0;
    s32 position;
    if (GroupRuns(FG_SEASON) || GroupRuns(FG_CAREER)) {
      if (GroupRuns(FG_SEASON) && RSIM_IsCurrentlySimulating())
        position = PositionFromRating(GroupRuns(FG_CAREER) ? CareerMgrGetPlayerRating() : SeasonMgrGetPlayerRating());
      else
        position = gm::g_qualifyNumSelectedCars;
    } else {
      position = QualifyGenerateRandomPosition();
    }
    if (seasonOrQuick && !restarted) UnlockApplyQualifyCard(e.slot, &position, trackId);
    WriteTime(series, e.driver, TimeFromPosition(series, position));
  }
}

// ---- [SECTION] Special-format order and init ---------------------------------------------
namespace {
// The special format's order: a random permutation in 10 ms steps.
void GenerateAllStarResults() {
  std::vector<s32> drivers;
  {
    gm::Cursor c(kSqlSpecialField);
    s32 d = 0;
    while (c.Fetch(kSqlFetchAiDriver, &d)) drivers.push_back(d);
  }
  for (s32 d : drivers) {
    gm::Run(kSqlDeleteDriver, 0, d);
    gm::Run(kSqlInsert, 0, d, 0);
  }
  s32 base = s32(TrackGetPoleTime()) * 1000;
  for (;;) {
    gm::Cursor c(kSqlUntimed);
    const u32 left = c.Rows();
    if (!c.Ok() || left == 0) break;
    const u32 pick = u32(Rand32(s32(left) - 1));
    s32 d = -1;
    for (u32 i = 0; i <= pick; ++i)
      if (!c.Fetch(kSqlFetchDriver, &d)) break;
    if (d < 0 || gm::RunCount(kSqlUpdate, base, 0, d) == 0) break;
    base += 10;
  }
}
}  // namespace

void QualifyInit(s8 allStarType, s8 numSelectedCars) {
  for (u8& f : gm::g_qualifyActivelyQualified) f = 1;
  gm::g_qualifyNumSelectedCars = numSelectedCars;
  const s32 mode = GameGetGameMode();
  if (allStarType == 1) {
    SeasonStatMgrWipeDriverQualifyingStatsPerSeries(0);
    GenerateAllStarResults();
    s32 winner = -1;
    if (gm::Run(kSqlOpenWinner, &winner, SeasonDateC::GetCurYear()) == QDB_ERROR_NONE) {
      f32 best = 0, worst = 0;
      QualifyAIGetBestWorstTrackPoleTimes(0, &best, &worst);
      gm::Run(kSqlUpdate, s32(worst * 1000.0f), 0, winner);
    }
  } else if (allStarType == 2) {
    SeasonStatMgrWipeDriverQualifyingStatsPerSeries(0);
    GenerateAllStarResults();
  } else if (GameManagerAICarsPresent() && !QualifyPlayerAllPlayersHaveQualifyTimes()) {
    const s32 series = GameGetActiveSeries();
    SeasonStatMgrWipeDriverQualifyingStatsPerSeries(series);
    GenerateAIResults(series);
    if (mode == GAMEMODE_PROLOGUE || mode == GAMEMODE_DEMO) QualifyPlayerGenerateQualifyingResults();
  }
  if (RSIM_IsCurrentlySimulating() && !RSIM_IsSimulatingPastEvents() &&
      !(GroupRuns(FG_CAREER) && HiredDriverManagerC::GetHiredBackupDriver(GameGetActiveSeries()) >= 0))
    QualifyPlayerGenerateQualifyingResults();
}
