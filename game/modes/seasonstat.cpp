// Season statistics: per year and series every driver's season record, the
// race points and bonus points, the ranking with its tie-break, poles,
// weekly and yearly awards and champions, all as table rows.
//
// [SECTION] Statements
// [SECTION] Life
// [SECTION] After a race
// [SECTION] Ranking and tie-break
// [SECTION] Awards, poles, champions
// [SECTION] Queries
#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/modes/allstar.h"
#include "game/modes/careermodes_local.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/racemodes.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/seasonschedule_local.h"
#include "game/modes/stylepoints.h"
#include "game/modes/trophymgr.h"
#include "game/time/gamerand.h"

// ---- [SECTION] Statements ------------------------------------------------------
namespace {
constexpr auto kSqlWipeSeason = modesdb::Tokenise("delete from 'SSRD'");
constexpr auto kSqlWipeRaces = modesdb::Tokenise("delete from 'SRRD'");
constexpr auto kSqlWipeRaceStats = modesdb::Tokenise("delete from 'TTSR'");
constexpr auto kSqlWipeYearAwards = modesdb::Tokenise("delete from 'DTWA'");
constexpr auto kSqlWipeWeekAwards = modesdb::Tokenise("delete from 'YKWA'");
constexpr auto kSqlWipePoles = modesdb::Tokenise("delete from 'LPSD'");
constexpr auto kSqlWipePoleWinners = modesdb::Tokenise("delete from 'NIWP'");
constexpr auto kSqlPoleRows = modesdb::Tokenise("declare \x8A cursor for select * from 'LPSD' where 'LOPN' > 0");
constexpr auto kSqlFetchPoleRow = modesdb::Tokenise("fetch next \x8A 'DIRD' into \x82 and 'SRES' into \x82 and 'LOPN' into \x82");
constexpr auto kSqlInsPoleWinner = modesdb::Tokenise("insert into 'NIWP' set 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlWipeSeriesRaces = modesdb::Tokenise("delete from 'SRRD' where 'SRES' = \x82");
constexpr auto kSqlCounts = modesdb::Tokenise("select 'TPSI' into \x83 from 'ECAR' where 'DIAR' = \x85");
constexpr auto kSqlCurrentRace = modesdb::Tokenise("select 'DIAR' into \x84 from 'FNIG'");
// The descending order by points is what Rank builds on: equal points must stand next to each
// other to be found as one run.
constexpr auto kSqlStandings = modesdb::Tokenise(
    "declare \x8A fastcursor for select 'DIRD' into \x82 and 'KNRC' into \x82 and 'TNPC' into \x82 from 'SSRD' where "
    "'RAEY' = \x82 and 'SRES' = \x82 order by 'TNPC' desc");
constexpr auto kSqlSetPrevRank = modesdb::Tokenise(
    "update 'SSRD' set 'KRCP' = \x82 where 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlSetRank = modesdb::Tokenise(
    "update 'SSRD' set 'KNRC' = \x82 where 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = \x82");
// The two conditions keep some rows out of the map. A driver whose rows are all left out is then
// skipped by SeasonStatMgrUpdateAllDriverStats, even if he has a result row.
constexpr auto kSqlCarMap = modesdb::Tokenise(
    "declare \x8A fastcursor for select 'DIRD' into \x82 and 'DIRC' into \x82 and 'DILP' into \x82 and 'TTSD' into "
    "\x82 from 'PMRC' where 'DILP' != -2 and 'TTSD' != -1");
// Sorted by laps led, not by finish. The bonus for most laps led is given while walking this list
// and depends on the leader coming first.
constexpr auto kSqlRaceResults = modesdb::Tokenise(
    "declare \x8A fastcursor for select 'DIRD' into \x82 and 'SOPE' into \x82 and 'DLLN' into \x82 from 'SRRD' where "
    "'DIAR' = \x85 and 'SRES' = \x82 order by 'DLLN' desc");
constexpr auto kSqlPointsTable =
    modesdb::Tokenise("declare \x8A fastcursor for select 'CALP' into \x85 and 'STNP' into \x82 from 'STNP'");
constexpr auto kSqlSetRacePoints = modesdb::Tokenise(
    "update 'SRRD' set 'TNPC' = \x82 and 'UNOB' = \x82 where 'DIAR' = \x85 and 'DIRD' = \x82");
// The columns and keys stand in the same order as in kSqlInsertRecord, which lets WriteRecord
// serve both with one argument list. Change both together.
constexpr auto kSqlUpdateRecord = modesdb::Tokenise(
    "update 'SSRD' set 'NRAE' = \x82 and 'KNRC' = \x82 and 'KRCP' = \x82 and 'TNPC' = \x82 and 'NIFR' = \x82 and "
    "'RTSR' = \x82 and 'NIWN' = \x82 and '5POT' = \x82 and '01PT' = \x82 and 'SPST' = \x82 and 'SPFT' = \x82 and "
    "'PNFB' = \x82 and 'DPST' = \x86 and 'DLLN' = \x82 and 'PALN' = \x82 and 'DIRF' = \x82 and 'SPRF' = \x82 where "
    "'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlInsertRecord = modesdb::Tokenise(
    "insert into 'SSRD' set 'NRAE' = \x82 and 'KNRC' = \x82 and 'KRCP' = \x82 and 'TNPC' = \x82 and 'NIFR' = \x82 "
    "and 'RTSR' = \x82 and 'NIWN' = \x82 and '5POT' = \x82 and '01PT' = \x82 and 'SPST' = \x82 and 'SPFT' = \x82 and "
    "'PNFB' = \x82 and 'DPST' = \x86 and 'DLLN' = \x82 and 'PALN' = \x82 and 'DIRF' = \x82 and 'SPRF' = \x82 and "
    "'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlSeasonRecords = modesdb::Tokenise(
    "declare \x8A fastcursor for select 'DIRD' into \x82 and 'NRAE' into \x82 and 'KNRC' into \x82 and 'KRCP' into "
    "\x82 and 'TNPC' into \x82 and 'NIFR' into \x82 and 'RTSR' into \x82 and 'NIWN' into \x82 and '5POT' into \x82 "
    "and '01PT' into \x82 and 'SPST' into \x82 and 'SPFT' into \x82 and 'PNFB' into \x82 and 'DPST' into \x86 and "
    "'DLLN' into \x82 and 'PALN' into \x82 and 'DIRF' into \x82 and 'SPRF' into \x82 from 'SSRD' where 'RAEY' = \x82 "
    "and 'SRES' = \x82");
constexpr auto kSqlRaceRecords = modesdb::Tokenise(
    "declare \x8A fastcursor for select 'DIRD' into \x82 and 'SOPE' into \x82 and 'SOPS' into \x82 and 'DPST' into "
    "\x86 and 'DLLN' into \x82 and 'PALN' into \x82 and 'NRAE' into \x82 and 'TNPC' into \x82 and 'UNOB' into \x82 "
    "from 'SRRD' where 'DIAR' = \x85");
// Has no race id in its condition. It finds the latest race because SeasonStatMgrProcessBeforeRace
// deletes the active series' earlier results first.
constexpr auto kSqlLastRace = modesdb::Tokenise(
    "select 'SOPE' into \x82 and 'SOPS' into \x82 and 'DPST' into \x86 and 'DLLN' into \x82 and 'PALN' into \x82 "
    "and 'NRAE' into \x82 and 'TNPC' into \x82 and 'UNOB' into \x82 from 'SRRD' where 'DIRD' = \x82 and 'SRES' = "
    "\x82");
constexpr auto kSqlTieValues = modesdb::Tokenise(
    "select 'DIRF' into \x82 and 'SPRF' into \x82 from 'SSRD' where 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = "
    "\x82");
constexpr auto kSqlPopularity = modesdb::Tokenise("select 'POPD' into \x82 from 'SRAC' where 'DIRC' = \x82");
constexpr auto kSqlFanScale = modesdb::Tokenise("select 'CPSF' into \x82 from 'LMSF' where 'SRES' = \x82");
constexpr auto kSqlSetFans = modesdb::Tokenise("update 'PMRC' set 'SAFC' = \x82 where 'DIRC' = \x82");
constexpr auto kSqlCarFans = modesdb::Tokenise("select 'SAFC' into \x82 from 'PMRC' where 'DIRC' = \x82");
constexpr auto kSqlPlayerFans = modesdb::Tokenise("select 'SAFC' into \x82 from 'RLPC'");
constexpr auto kSqlDriverCar = modesdb::Tokenise(
    "select 'PMRC'.'DIRC' into \x82 and 'PMRC'.'DILP' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = "
    "'PMRC'.'DIRC' where 'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = \x82");
// Starting places count from 0, so 'SOPS' = 0 is the driver who started first.
constexpr auto kSqlFirstStarter = modesdb::Tokenise(
    "select 'DIRD' into \x82 from 'SRRD' where 'DIAR' = \x85 and 'SRES' = 0 and 'SOPS' = 0");
constexpr auto kSqlInsWeekAward = modesdb::Tokenise("insert into 'YKWA' set 'RAWA' = \x82 and 'DIRD' = \x82");
constexpr auto kSqlAwardPrize = modesdb::Tokenise("select 'AWER' into \x82 from 'RAWA' where 'RAWA' = \x82");
constexpr auto kSqlAddSeasonEarnings = modesdb::Tokenise(
    "select 'NRAE' into \x82 from 'SSRD' where 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlSetSeasonEarnings = modesdb::Tokenise(
    "update 'SSRD' set 'NRAE' = \x82 where 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlRaceEarnings = modesdb::Tokenise("select 'NRAE' into \x82 from 'SRRD' where 'DIAR' = \x85 and 'DIRD' = \x82");
constexpr auto kSqlSetRaceEarnings = modesdb::Tokenise("update 'SRRD' set 'NRAE' = \x82 where 'DIAR' = \x85 and 'DIRD' = \x82");
constexpr auto kSqlSeriesPoles = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'LPSD' where 'SRES' = 0 and 'LOPN' > 0 order by 'LOPN' desc");
constexpr auto kSqlFetchPoles = modesdb::Tokenise("fetch next \x8A 'DIRD' into \x82 and 'LOPN' into \x82");
constexpr auto kSqlPoints = modesdb::Tokenise(
    "select 'TNPC' into \x82 from 'SSRD' where 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlInsYearAward = modesdb::Tokenise(
    "insert into 'DTWA' set 'DIRD' = \x82 and 'PTWA' = 0 and 'TSWA' = \x88 and 'KRWA' = \x82");
constexpr auto kSqlTime = modesdb::Tokenise("select 'TPAL' into \x82 from 'SQRD' where 'SRES' = \x82 and 'DIRD' = \x82");
constexpr auto kSqlInsTime = modesdb::Tokenise("insert into 'SQRD' set 'SRES' = \x82 and 'DIRD' = \x82 and 'TPAL' = \x82");
constexpr auto kSqlSetTime = modesdb::Tokenise("update 'SQRD' set 'TPAL' = \x82 where 'SRES' = \x82 and 'DIRD' = \x82");
constexpr auto kSqlWipeTimes = modesdb::Tokenise("delete from 'SQRD' where 'SRES' = \x82");
constexpr auto kSqlTimes = modesdb::Tokenise("declare \x8A cursor for select * from 'SQRD' where 'SRES' = \x82 order by 'TPAL'");
constexpr auto kSqlFetchTime = modesdb::Tokenise("fetch next \x8A 'DIRD' into \x82 and 'TPAL' into \x82");
constexpr auto kSqlPoles = modesdb::Tokenise("select 'LOPN' into \x82 from 'LPSD' where 'DIRD' = \x82 and 'SRES' = \x82");
constexpr auto kSqlSetPoles = modesdb::Tokenise("update 'LPSD' set 'LOPN' = \x82 where 'DIRD' = \x82 and 'SRES' = \x82");
constexpr auto kSqlInsPoles = modesdb::Tokenise("insert into 'LPSD' set 'LOPN' = 1 and 'DIRD' = \x82 and 'SRES' = \x82");
// Finds the leader by stored rank, so it depends on Rank having run since the last change of
// points.
constexpr auto kSqlLeader = modesdb::Tokenise("select 'DIRD' into \x82 from 'SSRD' where 'RAEY' = \x82 and 'SRES' = \x82 and 'KNRC' = 1");
constexpr auto kSqlDriverPlayer = modesdb::Tokenise("select 'DILP' into \x82 from 'PMRC' where 'DIRD' = \x82");
constexpr auto kSqlFirstPlayerDriver = modesdb::Tokenise("select 'DIRD' into \x82 from 'PMRC' where 'DILP' = 0");
constexpr auto kSqlChampion = modesdb::Tokenise("select 'DIRD' into \x82 from 'NIWC' where 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlInsChampion = modesdb::Tokenise("insert into 'NIWC' set 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlSetChampion = modesdb::Tokenise("update 'NIWC' set 'DIRD' = \x82 where 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlFirstChampion = modesdb::Tokenise("select 'DIRD' into \x82 from 'NIWC' where 'SRES' = \x82");
constexpr auto kSqlChampionships = modesdb::Tokenise("select count(*) into \x85 from 'NIWC' where 'DIRD' = \x82 and 'SRES' = \x82");
constexpr auto kSqlPlayedChampionships = modesdb::Tokenise(
    "select count(*) into \x85 from 'NIWC' where 'DIRD' = \x82 and 'SRES' = \x82 and 'RAEY' >= 2004");
// No year in the condition: the select works on the running season because
// SeasonStatMgrProcessEndOfYear empties 'SSRD'.
constexpr auto kSqlAnyYearRecord = modesdb::Tokenise(
    "select 'NRAE' into \x82 and 'RTSR' into \x82 and 'NIWN' into \x82 and '5POT' into \x82 and '01PT' into \x82 "
    "and 'TNPC' into \x82 and 'DLLN' into \x82 and 'PALN' into \x82 and 'SPST' into \x82 and 'SPFT' into \x82 and "
    "'PNFB' into \x82 and 'KNRC' into \x82 and 'DPST' into \x86 from 'SSRD' where 'DIRD' = \x82 and 'SRES' = \x82");
constexpr auto kSqlHistoryPoles = modesdb::Tokenise(
    "select 'LOPN' into \x82 from 'TSRD' where 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlPoleWinnerRow = modesdb::Tokenise(
    "select count(*) into \x85 from 'NIWP' where 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = \x82");
// Ordered from the highest rank number down, so the first row fetched is the lowest placed driver.
constexpr auto kSqlRankWalk = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'SSRD' inner join 'PMRC' on 'PMRC'.'DIRD' = 'SSRD'.'DIRD' inner join "
    "'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'SSRD'.'SRES' = \x82 and 'SRAC'.'SRES' = \x82 and "
    "'SSRD'.'DIRD' != 4321 and 'PMRC'.'CRCC' = 1 and 'PMRC'.'DILP' < 0 and 'SRAC'.'TACD' != 2 and 'SRAC'.'TACD' != "
    "3 and 'SRAC'.'TACD' != 4 and 'SRAC'.'PYTC' != 3 and 'SRAC'.'PYTC' != 4 order by 'SSRD'.'KNRC' desc");
constexpr auto kSqlFetchRankWalk = modesdb::Tokenise("fetch next \x8A 'SSRD'.'DIRD' into \x82");
constexpr auto kSqlPlayerSlotDriver = modesdb::Tokenise("select 'DIRD' into \x82 from 'PMRC' where 'DILP' = \x82");

// Start value for the best finish of a new record, high enough that a first finish in place 44 or
// better replaces it.
constexpr s32 kNoBestFinish = 45;
// The two bonuses add up: a driver who led gets 5, and one who led the most laps gets 10.
constexpr s32 kBonusLed = 5;
constexpr s32 kBonusMostLed = 5;

u8 g_initialised = 0;

bool SeasonOrCareer() { return modesdb::GroupStarted(FG_SEASON) || modesdb::GroupStarted(FG_CAREER); }

// One driver's season row as it is read and written.
struct Record {
  // These defaults are also the starting state of a driver's first race of the season, when no row
  // exists yet.
  s32 earnings = 0, rank = 0, prevRank = 0, points = 0, counted = 0, started = 0, wins = 0, top5 = 0, top10 = 0;
  s32 sumStart = 0, sumFinish = 0, best = kNoBestFinish;
  f32 topSpeed = 0.0f;
  // tie1 and tie2 hold the day and the finish of the driver's first recorded race. They are set
  // once and then carried along unchanged.
  s32 lapsLed = 0, laps = 0, tie1 = 0, tie2 = 0;
};

// Works for the update and the insert alike, as both name their values in this order and end with
// driver, year and series.
void WriteRecord(const char* sql, s32 driver, s32 year, s32 series, const Record& r) {
  modesdb::Run(sql, r.earnings, r.rank, r.prevRank, r.points, r.counted, r.started, r.wins, r.top5, r.top10,
               r.sumStart, r.sumFinish, r.best, r.topSpeed, r.lapsLed, r.laps, r.tie1, r.tie2, driver, year, series);
}

struct RaceRecord {
  // Finish and start count from 0, so the winner has finish 0. Season sums and the best finish add
  // 1 when they are formed.
  s32 finish = 0, start = 0;
  f32 topSpeed = 0.0f;
  s32 lapsLed = 0, laps = 0, earnings = 0, points = 0, bonus = 0;
};

// A driver's first row of a walk, as a single select finds it.
template <class Row>
const Row* FirstOf(const std::vector<Row>& rows, s32 driver) {
  // The pointer refers into the given vector and is valid only as long as that vector is not
  // changed. A driver without a row gives null.
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& x) { return x.driver == driver; });
  return it == rows.end() ? nullptr : &*it;
}

struct RecordRow {
  s32 driver;
  Record r;
};
struct RaceRow {
  s32 driver;
  RaceRecord rr;
};

// Every season record of (year, series) and every result row of the race,
// each read in one walk: a record and a race row are each read once, before
// anything but their own driver's rows is written.
std::vector<RecordRow> SeasonRecords(s32 year, s32 series) {
  // The cursor writes into x through the reference r, and each push copies the filled row. The
  // addresses must follow the column order of kSqlSeasonRecords.
  std::vector<RecordRow> rows;
  RecordRow x{};
  Record& r = x.r;
  modesdb::FastCursor c(kSqlSeasonRecords, &x.driver, &r.earnings, &r.rank, &r.prevRank, &r.points, &r.counted,
                        &r.started, &r.wins, &r.top5, &r.top10, &r.sumStart, &r.sumFinish, &r.best, &r.topSpeed,
                        &r.lapsLed, &r.laps, &r.tie1, &r.tie2, year, series);
  while (c.Next()) rows.push_back(x);
  return rows;
}
std::vector<RaceRow> RaceRecords(u16 race) {
  std::vector<RaceRow> rows;
  RaceRow x{};
  RaceRecord& rr = x.rr;
  modesdb::FastCursor c(kSqlRaceRecords, &x.driver, &rr.finish, &rr.start, &rr.topSpeed, &rr.lapsLed, &rr.laps,
                        &rr.earnings, &rr.points, &rr.bonus, u32(race));
  while (c.Next()) rows.push_back(x);
  return rows;
}

// Adds one race to a driver's season record; a missing record starts from
// zeros, with the first race's day and finish as its tie-break values.
void _SSMUpdateSeasonStats(s32 driver, s32 year, s32 day, s32 finish, s32 series, const Record* stored,
                           const RaceRecord& rr) {
  // Builds the new record in memory and writes it once, as an update if a stored record was passed
  // and as an insert if not. The caller has to pass the stored record when there is one, or a
  // second row would be attempted for the driver.
  Record r;
  const bool known = stored != nullptr;
  if (known) {
    r = *stored;
  } else {
    // Only a new record takes these. For a known driver they stay those of the first race, so the
    // tie-break does not shift during the season.
    r.tie1 = day;
    r.tie2 = finish;
  }
  // Places count from 0, so the limits are 0, 4 and 9. A win also adds to the top five and top
  // ten: finish 0 raises all three, finish 4 the last two, finish 9 only the last.
  if (rr.finish == 0) ++r.wins;
  if (rr.finish <= 4) ++r.top5;
  if (rr.finish <= 9) ++r.top10;
  // The best finish is stored counting from 1, and a stored 0 is treated as none yet. With a best
  // of 5, a finish of 2 gives 3 and replaces it.
  if (r.best == 0 || rr.finish + 1 < r.best) r.best = rr.finish + 1;
  if (rr.topSpeed > r.topSpeed) r.topSpeed = rr.topSpeed;
  r.earnings += rr.earnings;
  if (modesdb::GroupStarted(FG_CAREER)) careermodes::SeasonRecordMoney(driver, series, rr.finish, rr.earnings);
  ++r.started;
  ++r.counted;
  r.lapsLed += rr.lapsLed;
  r.laps += rr.laps;
  // Both sums count places from 1. SeasonStatMgrGetSeasonStats divides them by the races started
  // to get the averages.
  r.sumStart += rr.start + 1;
  r.sumFinish += rr.finish + 1;
  r.points += rr.points + rr.bonus;
  // The old rank is saved before it is cleared. The 0 is only temporary: Rank, at the end of
  // SeasonStatMgrUpdateAllDriverStats, gives the new one.
  r.prevRank = r.rank;
  r.rank = 0;
  WriteRecord(known ? kSqlUpdateRecord : kSqlInsertRecord, driver, year, series, r);
}

// A missing row gives 0, which the callers that set fan support treat as "no scale" before they
// divide or cap.
s32 FanScale(s32 series) {
  s32 scale = 0;
  if (modesdb::Run(kSqlFanScale, &scale, series) != QDB_ERROR_NONE) return 0;
  return scale;
}

// An AI driver's fan support after a race: his car's popularity give or take
// three, capped by the series' scale relative to the top series'.
void _SSMUpdateAIFanSupport(s32 car, s32 player, s32 series) {
  // Cars held by players 0 to 3 are left alone; their fan support is read from another table, as
  // SeasonStatMgrGetAIDriverFanSupport shows.
  if (player >= 0 && player <= 3) return;
  s32 popularity = 0;
  modesdb::Run(kSqlPopularity, &popularity, car);
  s32 value = popularity - 3 + Rand32(6);
  const s32 top = FanScale(0);
  if (top <= 0) {
    // Without the top series' scale there is nothing to scale by: the
    // support stays as it was.
    GSLog("season stats: no fan-support scale for series 0; car %d keeps its fan support", int(car));
    return;
  }
  // The cap is a percentage of the top series' scale: a series scale of 60 against 80 gives 75,
  // and series 0 itself gives 100.
  const s32 cap = FanScale(series) * 100 / top;
  if (cap <= 0) {
    // A series without a scale has no cap to fall back on, and support is
    // never stored as 0 or below.
    GSLog("season stats: no fan-support scale for series %d; car %d keeps its fan support", int(series), int(car));
    return;
  }
  // Values outside the range on either side become the cap, not the nearest limit. With a cap of
  // 75, 80 is stored as 75 and so is -1, while 60 stays 60.
  if (value > cap || value <= 0) value = cap;
  modesdb::Run(kSqlSetFans, value, car);
}

// The start value 0xFFFF stands for "no race", as in the schedule.
u16 CurrentRace() {
  u16 race = 0xFFFF;
  modesdb::Run(kSqlCurrentRace, &race);
  return race;
}

// Starts from 0, so a race without a row in 'ECAR' is treated as one that gives no points.
u8 RaceCounts(u16 race) {
  u8 counts = 0;
  modesdb::Run(kSqlCounts, &counts, u32(race));
  return counts;
}

// Prize money of an award: into the season and race earnings of the series.
void _SSMUpdateDriverEarnings(s32 driver, s32 award, s32 series) {
  // The prize goes into both the season row and the row of the current race. It must therefore
  // come after SeasonStatMgrUpdateAllDriverStats: that adds the race row's earnings to the season,
  // and a prize booked earlier would count twice for a driver who already has a record.
  s32 prize = 0;
  modesdb::Run(kSqlAwardPrize, &prize, award);
  const s32 year = SeasonDateC::GetCurYear();
  s32 earned = 0;
  // Reads, adds and writes back, but only if the row exists. A driver without a season or race row
  // gets no new one here.
  if (modesdb::Run(kSqlAddSeasonEarnings, &earned, driver, year, series) == QDB_ERROR_NONE)
    modesdb::Run(kSqlSetSeasonEarnings, earned + prize, driver, year, series);
  const u16 race = CurrentRace();
  s32 raceEarned = 0;
  if (modesdb::Run(kSqlRaceEarnings, &raceEarned, u32(race), driver) == QDB_ERROR_NONE)
    modesdb::Run(kSqlSetRaceEarnings, raceEarned + prize, u32(race), driver);
}
}  // namespace

// ---- [SECTION] Life --------------------------------------------------------------
void SeasonStatMgrInit() { g_initialised = 1; }

// Clears the season's working tables but, unlike the end of the year, leaves the pole counts in
// 'LPSD' and the pole winners in 'NIWP'.
void SeasonStatMgrShutdown() {
  modesdb::Run(kSqlWipeSeason);
  modesdb::Run(kSqlWipeRaces);
  modesdb::Run(kSqlWipeRaceStats);
  QualifyClearAllStats();
  modesdb::Run(kSqlWipeYearAwards);
  modesdb::Run(kSqlWipeWeekAwards);
  g_initialised = 0;
}

void SeasonStatMgrProcessEndOfYear() {
  struct Pole {
    s32 driver, series, poles;
  };
  // The poles are read into memory before any table is emptied, since 'LPSD' is wiped further down
  // and is their only source.
  std::vector<Pole> poles;
  {
    modesdb::Cursor c(kSqlPoleRows);
    Pole p{};
    while (c.Fetch(kSqlFetchPoleRow, &p.driver, &p.series, &p.poles)) poles.push_back(p);
  }
  // The old winners go first, so 'NIWP' holds the winners of one year at a time.
  // SeasonStatMgrDriverIsPoleWinner uses it for last year only.
  modesdb::Run(kSqlWipePoleWinners);
  // The rows are stamped with the current year, so this has to run while the year that is ending
  // is still the current one.
  const s32 year = SeasonDateC::GetCurYear();
  for (const Pole& p : poles) modesdb::Run(kSqlInsPoleWinner, p.driver, year, p.series);
  modesdb::Run(kSqlWipeSeason);
  modesdb::Run(kSqlWipePoles);
  modesdb::Run(kSqlWipeRaces);
  modesdb::Run(kSqlWipeRaceStats);
  QualifyClearAllStats();
  modesdb::Run(kSqlWipeYearAwards);
  modesdb::Run(kSqlWipeWeekAwards);
}

// ---- [SECTION] After a race -----------------------------------------------------
void SeasonStatMgrProcessBeforeRace() {
  // Only the active series' results are removed, so another series keeps its last race for
  // SeasonStatMgrGetLastRaceStats. 'TTSR' is emptied for all.
  modesdb::Run(kSqlWipeSeriesRaces, GameGetActiveSeries());
  modesdb::Run(kSqlWipeRaceStats);
}

namespace {
struct Standing {
  s32 driver, rank, points;
};
std::vector<Standing> Standings(s32 year, s32 series) {
  std::vector<Standing> rows;
  Standing s{};
  modesdb::FastCursor c(kSqlStandings, &s.driver, &s.rank, &s.points, year, series);
  while (c.Next()) rows.push_back(s);
  return rows;
}

// Ranks (year, series) by points; a run of equal points is ordered by the
// tie-break and ranked in that order.
void Rank(s32 year, s32 series) {
  // Walks the standings in runs of equal points. Points of 100, 90, 90 and 80 give runs of 1, 2
  // and 1 and the ranks 1, 2, 3 and 4: tied drivers never share a rank.
  const std::vector<Standing> rows = Standings(year, series);
  for (size_t i = 0; i < rows.size();) {
    size_t c = 1;
    while (i + c < rows.size() && rows[i + c].points == rows[i].points) ++c;
    std::vector<TieBreakList_t> tied(c);
    for (size_t k = 0; k < c; ++k) tied[k] = {rows[i + k].driver, 0, 1};
    // Reorders the run in place before the ranks are written. A driver alone with his points needs
    // no look-up.
    if (c > 1) SeasonStatMgrBreakTie_Initial(s32(c), tied.data(), year, series);
    for (size_t k = 0; k < c; ++k) modesdb::Run(kSqlSetRank, s32(i + k + 1), tied[k].driver, year, series);
    i += c;
  }
}
}  // namespace

// Takes one finished race into the season: previous ranks are saved, points and bonuses set per
// driver, season records brought up to date, and the standings ranked again last. Running it twice
// for the same race would add the race to the records twice.
void SeasonStatMgrUpdateAllDriverStats(u16 race, s32 year, s32 series) {
  // Same scale as the schedule's day numbers: week 10 day 6 is 76. It becomes the first tie-break
  // value of drivers who have no record yet.
  const s32 day = s32(SeasonDateC::GetCurWeek()) * 7 + s32(SeasonDateC::GetCurDay());
  const bool counts = RaceCounts(race) != 0;
  // Read before any write, as the ranks stored now are the previous ranks to be; later steps set
  // them to 0 and then replace them.
  const std::vector<Standing> before = Standings(year, series);
  struct Result {
    s32 driver, finish, lapsLed, car, player;
  };
  // The racing part of the car map once (cars in the field, drivers not
  // retired), then the race's results by laps led: one pass over each
  // table, cheaper than a join or a look-up per driver.
  struct MapRow {
    s32 driver, car, player, status;
  };
  std::vector<MapRow> map;
  {
    MapRow m{};
    modesdb::FastCursor c(kSqlCarMap, &m.driver, &m.car, &m.player, &m.status);
    while (c.Next()) map.push_back(m);
  }
  std::vector<Result> results;
  {
    Result r{};
    modesdb::FastCursor c(kSqlRaceResults, &r.driver, &r.finish, &r.lapsLed, u32(race), series);
    while (c.Next()) {
      // A driver named twice is counted once, by his first car that races.
      const bool seen = std::any_of(results.begin(), results.end(), [&](const Result& o) { return o.driver == r.driver; });
      if (seen) continue;
      const auto m = std::find_if(map.begin(), map.end(), [&](const MapRow& x) { return x.driver == r.driver; });
      // A driver outside the map is dropped here: he gets neither points nor a season record for
      // this race, though his result row stays.
      if (m == map.end()) continue;
      r.car = m->car;
      r.player = m->player;
      results.push_back(r);
    }
  }
  // Season records are kept only in a season or career and not for all-star races. The points of
  // the race row and the ranking are handled in either case.
  const bool record = SeasonOrCareer() && AllStarGetTypeByRaceId(race) == 0;
  // Each standing's rank becomes its previous rank. A driver of the race
  // whose record is written below gets the same value there.
  for (const Standing& s : before)
    if (!record || !FirstOf(results, s.driver)) modesdb::Run(kSqlSetPrevRank, s.rank, s.driver, year, series);
  std::vector<RecordRow> records;
  std::vector<RaceRow> raceRows;
  if (record) {
    // Both tables are read before the loop starts to write. The race rows therefore still hold the
    // old points and bonus, which is made good further down.
    records = SeasonRecords(year, series);
    raceRows = RaceRecords(race);
  }
  const bool career = modesdb::GroupStarted(FG_CAREER);
  const s32 allStar = GameGetAllStarType();
  // The points by place, read once; a place named twice gives its first row.
  struct PlacePoints {
    u32 place;
    s32 points;
  };
  std::vector<PlacePoints> table;
  // Without a race that counts the table stays empty, and points and bonus are written as 0 for
  // each driver.
  if (counts) {
    PlacePoints p{};
    modesdb::FastCursor c(kSqlPointsTable, &p.place, &p.points);
    while (c.Next()) table.push_back(p);
  }
  s32 mostLed = 0;
  for (const Result& r : results) {
    s32 points = 0, bonus = 0;
    if (counts) {
      // The place is compared without adding 1, so the points table is looked up by finish counted
      // from 0. A place not in the table gives no points.
      const auto p = std::find_if(table.begin(), table.end(),
                                  [&](const PlacePoints& x) { return x.place == u32(r.finish); });
      if (p != table.end()) points = p->points;
      if (r.lapsLed > 0) bonus += kBonusLed;
      // The list is sorted by laps led, so the first driver sets mostLed and later ones can only
      // equal it. Laps led of 120, 120 and 30 give bonuses of 10, 10 and 5: a tie pays both.
      if (r.lapsLed > 0 && r.lapsLed >= mostLed) {
        bonus += kBonusMostLed;
        mostLed = r.lapsLed;
      }
    }
    const bool pointsSet = modesdb::Run(kSqlSetRacePoints, points, bonus, u32(race), r.driver) == QDB_ERROR_NONE;
    if (record) {
      const RecordRow* stored = FirstOf(records, r.driver);
      const RaceRow* row = FirstOf(raceRows, r.driver);
      RaceRecord rr = row ? row->rr : RaceRecord{};
      // The row was read before the points were written, so the new values are put in by hand. If
      // the write failed, the record keeps to what the table holds.
      if (row && pointsSet) {
        rr.points = points;
        rr.bonus = bonus;
      }
      _SSMUpdateSeasonStats(r.driver, year, day, r.finish, series, stored ? &stored->r : nullptr, rr);
    }
    if (career && allStar != 5 && allStar != 6) _SSMUpdateAIFanSupport(r.car, r.player, series);
  }
  // Must stay last: it sorts by the new point totals and replaces the rank of 0 left in the
  // updated records.
  Rank(year, series);
}

// ---- [SECTION] Ranking and tie-break ----------------------------------------------
s32 SeasonStatMgrBreakTie_Initial(s32 count, TieBreakList_t* list, s32 year, s32 series) {
  // Orders drivers with equal points by who has the earlier first race of the season, then by the
  // better finish in it. The list is rewritten in place; a count of 0 or less changes nothing and
  // is returned as it came.
  struct Keyed {
    TieBreakList_t entry;
    s32 day, finish;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(size_t(std::max(count, 0)));
  for (s32 i = 0; i < count; ++i) {
    Keyed k{list[i], 0, 0};
    modesdb::Run(kSqlTieValues, &k.day, &k.finish, list[i].driver, year, series);
    // The entry's value reports the first-race day to the caller. The finish used as second key is
    // not passed back.
    k.entry.value = k.day;
    keyed.push_back(k);
  }
  // One sort by first-race day, then first-race finish; equal drivers keep
  // the points walk's order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // With first races on days 45, 45 and 52 and finishes 7, 3 and 0, the second driver comes
    // first, then the first, then the third: the better finish on day 52 does not help.
    if (a.day != b.day) return a.day < b.day;
    return a.finish < b.finish;
  });
  for (s32 i = 0; i < count; ++i) {
    list[i] = keyed[size_t(i)].entry;
    // After the sort equal drivers are neighbours, so comparing each with the one before and after
    // finds all ties.
    const bool tiedPrev = i > 0 && keyed[size_t(i - 1)].day == keyed[size_t(i)].day &&
                          keyed[size_t(i - 1)].finish == keyed[size_t(i)].finish;
    const bool tiedNext = i + 1 < count && keyed[size_t(i + 1)].day == keyed[size_t(i)].day &&
                          keyed[size_t(i + 1)].finish == keyed[size_t(i)].finish;
    // Read the value, not the name: stillTied is 0 for a driver who shares both keys with a
    // neighbour and 1 for one who is clearly placed.
    list[i].stillTied = (tiedPrev || tiedNext) ? 0 : 1;
  }
  return count;
}

// ---- [SECTION] Awards, poles, champions -------------------------------------------
namespace {
// The driver who started the race first takes the weekly award (top series).
void _SSMCalculateWeeklyAwards(u16 race) {
  // No row for a first starter means no award and no money.
  s32 first = -1;
  if (modesdb::Run(kSqlFirstStarter, &first, u32(race)) != QDB_ERROR_NONE) return;
  modesdb::Run(kSqlInsWeekAward, 0, first);
  _SSMUpdateDriverEarnings(first, 0, 0);
}

// The awards are worked out at race exit, before the appointment being run
// is booked complete: the year ends with this race when it is the only
// appointment left (or the year was already over). Without counting it the
// year would never have ended at any race exit, and the prize never paid.
bool YearEndsWithThisRace() {
  // If the year is already over, the schedule need not be looked at.
  if (SeasonMgrEndOfYear() != 0) return true;
  SeasonAppointmentT cur{};
  SeasonMgrGetCurrentAppt(&cur);
  // Without a current appointment in progress nothing can be said about this race ending the year,
  // so the answer is no.
  if (cur.raceId == 0xFFFF || SeasonScheduleC::GetAppointmentAttendance(&cur) != ATTEND_IN_PROGRESS) return false;
  const std::vector<schedule::Row> rows = schedule::Rows(-1);
  // The current race is in progress and so does not count as open. One other row still not
  // attended is enough to make this false.
  return std::none_of(rows.begin(), rows.end(), [](const schedule::Row& r) { return r.attendance == ATTEND_NOT; });
}

// The pole award's standings: most poles first, then most points.
void _SSMCalculateYearlyAwardsStandings() {
  // The table is built anew after each race that counts, so the standings never mix with those of
  // an earlier call.
  modesdb::Run(kSqlWipeYearAwards);
  struct Poles {
    s32 driver, poles, points;
  };
  std::vector<Poles> rows;
  const s32 year = SeasonDateC::GetCurYear();
  {
    modesdb::Cursor c(kSqlSeriesPoles);
    Poles p{};
    while (c.Fetch(kSqlFetchPoles, &p.driver, &p.poles)) {
      p.points = 0;
      rows.push_back(p);
    }
  }
  // Points are looked up once the list is complete. A driver without a season row stays at 0 and
  // falls behind others with as many poles.
  for (Poles& p : rows) modesdb::Run(kSqlPoints, &p.points, p.driver, year, 0);
  std::stable_sort(rows.begin(), rows.end(), [](const Poles& a, const Poles& b) {
    if (a.poles != b.poles) return a.poles > b.poles;
    return a.points > b.points;
  });
  // The rank is stored counting from 0, and the number of poles as text. 16 characters hold any
  // 32-bit number with its sign and the closing zero.
  for (size_t i = 0; i < rows.size(); ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(rows[i].poles));
    modesdb::Run(kSqlInsYearAward, rows[i].driver, text, s32(i));
  }
  // The year's pole award goes to the top series, where the poles were won.
  if (!rows.empty() && YearEndsWithThisRace()) _SSMUpdateDriverEarnings(rows[0].driver, 0, 0);
}
}  // namespace

// Works on the current race and does nothing if it gives no points. Run it after the driver
// statistics: the pole standings use the season points, and the prize is added to rows written
// there.
void SeasonStatMgrCalculateAwards() {
  const u16 race = CurrentRace();
  if (!RaceCounts(race)) return;
  _SSMCalculateWeeklyAwards(race);
  _SSMCalculateYearlyAwardsStandings();
}

void SeasonStatMgrProcessAfterRace(const SeasonAppointmentT* appt) {
  const s32 series = GameGetSeriesFromRaceId(appt->raceId);
  // The pole is taken from the stored qualifying times, so it must be counted before the next line
  // deletes them.
  if (RaceCounts(appt->raceId)) SeasonStatMgrUpdatePoleStats(series);
  SeasonStatMgrWipeDriverQualifyingStatsPerSeries(series);
}

u8 SeasonStatMgrUpdateDriverQualifyingTimeIfBetter(s32 driver, s32 series, s32 time) {
  // Returns 1 only when a stored time was beaten. A first time is stored but returns 0, and an
  // equal one is not written. Against a stored 31250, 31100 returns 1 and 31250 returns 0.
  s32 stored = -1;
  if (modesdb::Run(kSqlTime, &stored, series, driver) != QDB_ERROR_NONE || stored < 0) {
    modesdb::Run(kSqlInsTime, series, driver, time);
    return 0;
  }
  if (time >= stored) return 0;
  modesdb::Run(kSqlSetTime, time, series, driver);
  return 1;
}

void SeasonStatMgrWipeDriverQualifyingStatsPerSeries(s32 series) { modesdb::Run(kSqlWipeTimes, series); }

void SeasonStatMgrUpdatePoleStats(s32 series) {
  // The times come in ascending order, so the first one above 0 is the fastest. If no driver has
  // such a time, no pole is given.
  s32 winner = -1;
  {
    modesdb::Cursor c(kSqlTimes, series);
    s32 driver = 0, t = 0;
    // An untimed driver (0) never takes the pole.
    while (c.Fetch(kSqlFetchTime, &driver, &t)) {
      if (t <= 0) continue;
      winner = driver;
      break;
    }
  }
  if (winner < 0) return;
  s32 poles = 0;
  // A driver's first pole in the series inserts a row that starts at 1; later ones add to it.
  if (modesdb::Run(kSqlPoles, &poles, winner, series) == QDB_ERROR_NONE)
    modesdb::Run(kSqlSetPoles, poles + 1, winner, series);
  else
    modesdb::Run(kSqlInsPoles, winner, series);
}

void SeasonStatMgrUpdateChampion(s32 series) {
  const s32 year = SeasonDateC::GetCurYear();
  s32 leader = -1;
  // Without a driver ranked first there is no champion, and no trophy or style task is looked at
  // either.
  if (modesdb::Run(kSqlLeader, &leader, year, series) != QDB_ERROR_NONE) return;
  s32 champion = -1;
  // Keeps one champion per year and series: a second call in the same year replaces the driver and
  // adds no row.
  if (modesdb::Run(kSqlChampion, &champion, year, series) == QDB_ERROR_NONE)
    modesdb::Run(kSqlSetChampion, leader, year, series);
  else
    modesdb::Run(kSqlInsChampion, leader, year, series);
  // A title of a player's car, or of the career's own driver, earns the
  // series' trophy.
  s32 player = -1;
  // The look-up must succeed and give a player from 0 to 3. The start value -1 and negative
  // entries for AI cars both fail the range test.
  const bool human = modesdb::Run(kSqlDriverPlayer, &player, leader) == QDB_ERROR_NONE && player >= 0 && player <= 3;
  if (human || leader == 4321) TrophyMgrWinChampionship(series);
  // The first title of the season's player is a style task.
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  s32 driver = -1;
  // Asked for the driver of player 0 whether or not he is the new champion; the decision is left
  // to the style points manager. It applies in a season, not in a career.
  if (bank && modesdb::GroupStarted(FG_SEASON) && modesdb::Run(kSqlFirstPlayerDriver, &driver) == QDB_ERROR_NONE)
    bank->CheckForChampionshipWins(driver, series);
}

// ---- [SECTION] Queries -------------------------------------------------------------
s32 SeasonStatMgrGetSeasonStats(s32 driver, s32 series, SSMSeasonStats_t* out) {
  *out = SSMSeasonStats_t{};
  out->fixed = 9999.99f;
  // The selects fill 32-bit values, which are narrowed to the smaller fields afterwards. Without a
  // record they stay 0, and the function still returns 1, so the return value does not tell
  // whether the driver has raced.
  s32 earnings = 0, started = 0, wins = 0, top5 = 0, top10 = 0, points = 0, led = 0, laps = 0, sumStart = 0,
      sumFinish = 0, best = 0, rank = 0;
  f32 speed = 0.0f;
  modesdb::Run(kSqlAnyYearRecord, &earnings, &started, &wins, &top5, &top10, &points, &led, &laps, &sumStart,
               &sumFinish, &best, &rank, &speed, driver, series);
  s32 poles = 0;
  modesdb::Run(kSqlPoles, &poles, driver, series);
  s32 champion = -1;
  modesdb::Run(kSqlFirstChampion, &champion, series);
  out->topSpeed = speed;
  out->earnings = u32(earnings);
  out->racesStarted = u16(started);
  out->poles = u16(poles);
  out->wins = u16(wins);
  out->topFives = u16(top5);
  out->topTens = u16(top10);
  out->champion = champion == driver ? 1 : 0;
  out->points = u16(points);
  out->lapsLed = u16(led);
  out->lapsCompleted = u16(laps);
  // A driver who started no race has no averages.
  out->avgStart = started > 0 ? u8(sumStart / started) : 0;
  // Whole-number division rounds down: finishes adding up to 61 over 4 races give an average of
  // 15.
  out->avgFinish = started > 0 ? u8(sumFinish / started) : 0;
  out->bestFinish = u8(best);
  out->rank = u8(rank);
  return 1;
}

void SeasonStatMgrGetLastRaceStats(s32 driver, s32 series, SSMDriverRaceStats_t* out) {
  *out = SSMDriverRaceStats_t{};
  // The places go through 32-bit values because the statement writes that size and the output
  // fields are narrower. They are handed on counting from 0, unlike the season's best finish.
  s32 finish = 0, start = 0;
  modesdb::Run(kSqlLastRace, &finish, &start, &out->topSpeed, &out->lapsLed, &out->lapsCompleted, &out->earnings,
               &out->racePoints, &out->bonusPoints, driver, series);
  out->finish = u8(finish);
  out->start = u8(start);
}

s32 SeasonStatMgrGetPlayerSeasonRank(s32 id, s32 series) {
  // In a career the player has one fixed driver id and the id argument is not used. Otherwise the
  // id selects the player whose car names the driver.
  s32 driver = kSeasonPlayerDriverId;
  if (!modesdb::GroupStarted(FG_CAREER)) modesdb::Run(kSqlPlayerSlotDriver, &driver, id);
  // Ranks count from 1, so 0 means that the driver has no rank in the series this year.
  s32 rank = 0;
  const s32 year = SeasonDateC::GetCurYear();
  modesdb::Run("select 'KNRC' into \x82 from 'SSRD' where 'DIRD' = \x82 and 'SRES' = \x82 and 'RAEY' = \x82", &rank,
               driver, series, year);
  return rank;
}

// Returns a place counting from 0. If both the player and the hired backup driver have points they
// are placed as a pair; otherwise the one with points decides.
s32 SeasonStatMgrGetOwnedTeamSeasonRank(s32 series) {
  const s32 year = SeasonDateC::GetCurYear();
  s32 player = -1, backup = HiredDriverManagerC::GetHiredBackupDriver(series);
  modesdb::Run(kSqlPlayerSlotDriver, &player, 0);
  s32 playerPoints = 0, backupPoints = 0, playerRank = 0, backupRank = 0;
  modesdb::Run(kSqlPoints, &playerPoints, player, year, series);
  modesdb::Run(kSqlPoints, &backupPoints, backup, year, series);
  modesdb::Run("select 'KNRC' into \x82 from 'SSRD' where 'DIRD' = \x82 and 'SRES' = \x82 and 'RAEY' = \x82", &playerRank,
               player, series, year);
  modesdb::Run("select 'KNRC' into \x82 from 'SSRD' where 'DIRD' = \x82 and 'SRES' = \x82 and 'RAEY' = \x82", &backupRank,
               backup, series, year);
  if (playerPoints > 0 && backup >= 0 && backupPoints > 0) {
    // The largest rank among drivers with more points than the two together.
    s32 worst = 0;
    // Ranks count from 1, so the rank of the last driver ahead equals the pair's own place counted
    // from 0. With 900 and 800 points against 2500, 2100 and 1600, ranks 1 and 2 are ahead and the
    // result is 2. If nobody is ahead it is 0.
    for (const Standing& s : Standings(year, series))
      if (s.points > playerPoints + backupPoints && s.rank > worst) worst = s.rank;
    return worst;
  }
  // The backup's rank counts only while the player has no points. If neither has any, the player's
  // rank is used, and a player without a row gives -1.
  if (backup >= 0 && backupPoints > 0) return backupRank - 1;
  return playerRank - 1;
}

s32 SeasonStatMgrGetChampion(s32 series) {
  s32 champion = -1;
  // Asks for the current year only, so the answer is -1 until SeasonStatMgrUpdateChampion has
  // stored this year's title.
  if (modesdb::Run(kSqlChampion, &champion, s32(SeasonDateC::GetCurYear()), series) != QDB_ERROR_NONE) return -1;
  return champion;
}

s32 SeasonStatMgrGetChampionshipWins(s32 driver, s32 series) {
  u32 n = 0;
  modesdb::Run(kSqlChampionships, &n, driver, series);
  return s32(n);
}

s32 SeasonStatMgrGetPlayedChampionshipWins(s32 driver, s32 series) {
  // Counts titles from 2004 on, while SeasonStatMgrGetChampionshipWins takes in the earlier years
  // too.
  u32 n = 0;
  modesdb::Run(kSqlPlayedChampionships, &n, driver, series);
  return s32(n);
}

u8 SeasonStatMgrDriverIsPoleWinner(s32 driver, s16 year, s32 series) {
  const s32 current = SeasonDateC::GetCurYear();
  // The source depends on the year, and the order of the tests matters. With 2006 as current year,
  // 2003 is read from 'TSRD', 2005 from 'NIWP' and 2006 from 'LPSD', while 2004 gives 0. With 2004
  // as current year, 2003 is also last year but is still read from 'TSRD'.
  if (year <= 2003) {
    s32 poles = 0;
    return modesdb::Run(kSqlHistoryPoles, &poles, driver, s32(year), series) == QDB_ERROR_NONE && poles > 0;
  }
  if (year == current - 1) {
    u32 n = 0;
    modesdb::Run(kSqlPoleWinnerRow, &n, driver, s32(year), series);
    return n > 0;
  }
  if (year == current) {
    s32 poles = 0;
    return modesdb::Run(kSqlPoles, &poles, driver, series) == QDB_ERROR_NONE && poles > 0;
  }
  return 0;
}

// Inverse rank 0 is the last placed: the retirements' poor-results rule
// draws from the bottom of the standings.
s32 SeasonStatMgrGetNonFantasyAIDriverAtInverseRank(u8 n, s32 series) {
  std::vector<s32> walk;
  {
    // The series is passed twice because the season row and the car must both belong to it.
    modesdb::Cursor c(kSqlRankWalk, series, series);
    s32 driver = 0;
    while (c.Fetch(kSqlFetchRankWalk, &driver)) walk.push_back(driver);
  }
  if (walk.empty()) return -1;
  // A number past the end gives the best placed driver of the walk: with 30 drivers, 200 is cut to
  // 29. An empty walk was answered with -1 above, which also keeps size() - 1 from wrapping round.
  return walk[std::min<size_t>(n, walk.size() - 1)];
}

s32 SeasonStatMgrGetAIDriverFanSupport(s32 driver, s32 series) {
  s32 car = -1, player = -1;
  modesdb::Run(kSqlDriverCar, &car, &player, driver, series);
  // A player's car has its support in 'RLPC', and that value is returned without scaling or cap.
  if (player >= 0 && player <= 3) {
    s32 fans = 0;
    modesdb::Run(kSqlPlayerFans, &fans);
    return fans;
  }
  s32 fans = 0;
  modesdb::Run(kSqlCarFans, &fans, car);
  const s32 cap = FanScale(series);
  // Turns the stored percentage back into the series' scale, the reverse of the cap in
  // _SSMUpdateAIFanSupport. With scales of 80 for the top series and 60 here, a stored 75 gives
  // 60, exactly the cap.
  const s32 s = fans * FanScale(0) / 100;
  // A result of 0 or below, as for a driver without stored support, becomes the cap, just as
  // values outside the range do when support is stored.
  return s > 0 && s <= cap ? s : cap;
}
