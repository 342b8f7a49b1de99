// The season manager: the calendar side of the single season, the career and
// the play-off. It hands appointments to the race or the race simulator and
// back, starts years, enters the top series' leaders into the play-off, and
// answers the end-of-year questions. Everything but three fields lives in the
// table database.
//
// [SECTION] Statements
// [SECTION] Life and settings
// [SECTION] Appointments
// [SECTION] Years
// [SECTION] Queries
#include <vector>

#include "game/db/dbutil.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/seasonschedule_local.h"
#include "game/race/racemonitor.h"
#include "ui/host/uiservices.h"

// ---- [SECTION] Statements ------------------------------------------------------
namespace {
// The arguments of Run and Fetch fill the marker bytes of a statement in order, and the C++ type
// goes with the marker: throughout this code \x85 is given a u32, \x82 an s32, \x83 a u8 and \x80
// an s8, while \x8A stands for the cursor. That is why callers cast, as in u32(c->raceLength), and
// why a literal is written 0u or 1u for \x85.
constexpr auto kSqlSeasonFlag = modesdb::Tokenise("select 'RTSS' into \x83 from 'DOMG'");
constexpr auto kSqlPlayoffFlag = modesdb::Tokenise("select 'TSHC' into \x83 from 'DOMG'");
constexpr auto kSqlSetSeasonFlag = modesdb::Tokenise("update 'DOMG' set 'RTSS' = \x85");
constexpr auto kSqlSetPlayoffFlag = modesdb::Tokenise("update 'DOMG' set 'TSHC' = \x85");
constexpr auto kSqlActiveSeries = modesdb::Tokenise("select 'SRES' into \x80 from 'FNIG'");
constexpr auto kSqlNewRun = modesdb::Tokenise("update 'FNIG' set 'PYTR' = \x85");
constexpr auto kSqlNoPlayerCars = modesdb::Tokenise("update 'PMRC' set 'DILP' = \x82");
constexpr auto kSqlPlayers = modesdb::Tokenise("update 'FNIG' set 'LPMN' = \x85 and 'LLPN' = \x85");
constexpr auto kSqlSettings = modesdb::Tokenise(
    "update 'LPGC' set 'NLRS' = \x85 and 'TIPS' = \x82 and 'MADS' = \x82 and 'LEYS' = \x82 and 'PMCS' = \x82 and "
    "'CIAM' = \x85 and 'ISSA' = \x85");
constexpr auto kSqlSizeType = modesdb::Tokenise("select 'YTSS' into \x80 from 'STES'");
constexpr auto kSqlSetSizeType = modesdb::Tokenise("update 'STES' set 'YTSS' = \x82");
constexpr auto kSqlSeriesStatus = modesdb::Tokenise("select 'TTSD' into \x80 from 'TSRS' where 'SRES' = \x82");
constexpr auto kSqlSetSeriesStatus = modesdb::Tokenise("update 'TSRS' set 'TTSD' = \x82 where 'SRES' = \x82");
constexpr auto kSqlRank = modesdb::Tokenise(
    "select 'KNRC' into \x82 from 'SSRD' where 'DIRD' = \x82 and 'SRES' = \x82 and 'RAEY' = \x82");
constexpr auto kSqlLeaderPoints = modesdb::Tokenise(
    "select 'TNPC' into \x82 from 'SSRD' where 'RAEY' = \x82 and 'SRES' = 0 and 'KNRC' = 1");
// A driver qualifies by rank or by points: rank 12 still enters when his points reach the
// threshold bound to the last marker.
constexpr auto kSqlPlayoffField = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'SSRD' where 'RAEY' = \x82 and 'SRES' = 0 and ('KNRC' <= 10 or 'TNPC' >= "
    "\x82)");
constexpr auto kSqlFetchDriverRank = modesdb::Tokenise("fetch next \x8A 'DIRD' into \x82 and 'KNRC' into \x82");
constexpr auto kSqlSetPoints = modesdb::Tokenise("update 'SSRD' set 'TNPC' = \x85 where 'DIRD' = \x82 and 'RAEY' = \x82 and 'SRES' = 0");
constexpr auto kSqlSeriesCars = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'SRAC'.'SRES' = \x82 and 'PMRC'.'TTSD' = \x82");
constexpr auto kSqlFetchJoinedDriver = modesdb::Tokenise("fetch next \x8A 'PMRC'.'DIRD' into \x82");
constexpr auto kSqlDeleteLaterYears = modesdb::Tokenise(
    "delete from 'SSRD' where 'DIRD' = \x82 and 'SRES' = \x82 and 'RAEY' > 2004");
constexpr auto kSqlCategoryCars = modesdb::Tokenise("declare \x8A cursor for select * from 'SRAC' where 'TACD' = 2");
constexpr auto kSqlFetchCar = modesdb::Tokenise("fetch next \x8A 'DIRC' into \x85");
// The -1 test spares cars a player drives; SeasonMgrInit writes -1 to all cars when a run begins.
constexpr auto kSqlLeaveOut = modesdb::Tokenise("update 'PMRC' set 'CRCC' = 0 where 'DIRC' = \x85 and 'DILP' = -1");
constexpr auto kSqlRookieRows = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'SRAC'.'SRES' = \x82 and 'PMRC'.'TTSD' = 2");
constexpr auto kSqlFetchRookie = modesdb::Tokenise("fetch next \x8A 'PMRC'.'DIRD' into \x82 and 'PMRC'.'DIRC' into \x85");
constexpr auto kSqlRacesStarted = modesdb::Tokenise(
    "select 'RTSR' into \x82 from 'SSRD' where 'DIRD' = \x82 and 'SRES' = \x82 and 'RAEY' = \x82");
// Testing for status 2 again makes the change count 0 when the car has already lost that status,
// and the loop in SeasonMgrStartNewYear relies on that count to stop.
constexpr auto kSqlEndRookie = modesdb::Tokenise("update 'PMRC' set 'TTSD' = 0 where 'DIRC' = \x85 and 'TTSD' = 2");
constexpr auto kSqlSeriesCarIds = modesdb::Tokenise("declare \x8A cursor for select * from 'SRAC' where 'SRES' = \x82");
constexpr auto kSqlRookieYear = modesdb::Tokenise("update 'PMRC' set 'RYKR' = \x82 where 'DIRC' = \x85 and 'TTSD' = 2");

constexpr u16 kNoRace = 0xFFFF;
constexpr u16 kSessionRace = 0x20;
// The same year stands as a literal in kSqlDeleteLaterYears, so the two have to change together.
constexpr u16 kFirstYear = 2004;
constexpr s32 kMaxYears = 20;
constexpr s32 kCustomSchedule = 3;
constexpr u16 kLastRaceBeforePlayoff = 15;
constexpr s32 kPlayoffWindow = 400;
constexpr u8 kPlayoffTopRanks = 10;
constexpr s32 kNumSeries = 5;

u8 _SeasonMgr_Active = 0;
// Only a race id of 0xFFFF marks this record as empty. The other fields keep the values of the
// last appointment, so test raceId before using them.
SeasonAppointmentT _SeasonMgr_CurAppt = {kNoRace, 0, 0, {0, 0, 0}, 0};
SeasonAppointmentT _SeasonMgr_NextAppt = {kNoRace, 0, 0, {0, 0, 0}, 0};

bool Started(int group) { return modesdb::GroupStarted(group); }

// Any stored value other than 1 or 2 reads as 0, not entered. The variable starts at 0, so a query
// that yields nothing gives the same answer.
s32 SeriesStatus(s32 series) {
  s8 status = 0;
  modesdb::Run(kSqlSeriesStatus, &status, series);
  return status == 1 || status == 2 ? status : 0;
}

// A single season enters its series as the team owner: the series' races of
// the chosen size join the schedule from today on.
void EnterSeasonSeries(s32 series) {
  // Races are added only on first entry; a series that already has status 1 or 2 keeps its
  // schedule and just has its status set to 2.
  if (SeriesStatus(series) == 0) {
    SeasonDateC today(0, 0, 0);
    SeasonDateC::GetCurDate(&today);
    SeasonScheduleC::AddSeries(series, today.m_uWeek, today.m_uDay, SeasonMgrGetScheduleSizeType());
  }
  // This has to follow the test above: written first, the status would no longer read 0 and no
  // races would be added.
  modesdb::Run(kSqlSetSeriesStatus, 2, series);
}

// Practice or qualifying sessions of race 15 do not count; the race session bit must be set as
// well.
bool _SeasonMgrIsApptLastBeforeDravin(const SeasonAppointmentT& a) {
  return a.raceId == kLastRaceBeforePlayoff && (a.sessions & kSessionRace);
}

// The top series' leaders after the last race before the play-off start
// again from the play-off's points.
void _SeasonMgrProcessDravinStart(const SeasonAppointmentT& appt, s32 series) {
  if (!(appt.sessions & kSessionRace) || series != 0 || SeasonMgrUsingCustomSchedule() ||
      !_SeasonMgrIsApptLastBeforeDravin(appt))
    return;
  const s32 year = SeasonDateC::GetCurYear();
  s32 leader = 0;
  if (modesdb::Run(kSqlLeaderPoints, &leader, year) != QDB_ERROR_NONE) {
    // Without a leader the window has no bound: nobody enters.
    GSLog("season: no series-0 leader this year; no play-off entry");
    return;
  }
  // The subtraction is signed so that a low score goes below zero instead of wrapping. A leader
  // with 5000 points gives a threshold of 4600; one with 300 gives -100, which becomes 0.
  s32 threshold = s32(u16(leader)) - kPlayoffWindow;
  if (threshold < 0) threshold = 0;
  struct Entry {
    s32 driver, rank;
  };
  // The field is read out completely before any points change, because the updates write 'TNPC',
  // one of the columns the cursor selects by.
  std::vector<Entry> field;
  {
    modesdb::Cursor c(kSqlPlayoffField, year, threshold);
    Entry e{};
    while (c.Fetch(kSqlFetchDriverRank, &e.driver, &e.rank)) field.push_back(e);
  }
  // Points depend on rank alone, whichever way the driver qualified: rank 1 restarts at 5050, rank
  // 10 at 5005 and rank 12 at 4995.
  for (const Entry& e : field)
    modesdb::Run(kSqlSetPoints, u32(SeasonMgrGetInitialPointsForDravin(u8(e.rank))), e.driver, year);
}

// Gathers the whole list before returning, so callers can update tables without a cursor still
// open on them.
std::vector<u32> CarsOf(const char* sql, const char* fetch) {
  std::vector<u32> cars;
  modesdb::Cursor c(sql);
  u32 car = 0;
  while (c.Fetch(fetch, &car)) cars.push_back(car);
  return cars;
}
}  // namespace

// ---- [SECTION] Life and settings ---------------------------------------------------
void SeasonMgrInit(s32 mode) {
  SeasonScheduleC::Create();
  // A career has no flag to look up here, so it skips the resume test and goes straight to
  // clearing the player cars.
  if (mode != 1) {
    u8 flag = 0;
    modesdb::Run(mode == 0 ? kSqlSeasonFlag : kSqlPlayoffFlag, &flag);
    if (flag) {
      // A stored run goes on.
      _SeasonMgr_Active = 1;
      s8 series = 0;
      // Resuming hands the stored series to the cars and returns early, so the player car
      // assignments of the stored run are not reset by the code below.
      modesdb::Run(kSqlActiveSeries, &series);
      BakeableCarC::SetSeriesAll(series);
      return;
    }
    modesdb::Run(kSqlNewRun, 0u);
    // With the flag stored, the next SeasonMgrInit for this mode takes the resume branch above.
    modesdb::Run(mode == 0 ? kSqlSetSeasonFlag : kSqlSetPlayoffFlag, 1u);
  }
  modesdb::Run(kSqlNoPlayerCars, -1);
  _SeasonMgr_Active = 1;
}

void SeasonMgrShutdown() {
  _SeasonMgr_Active = 0;
  SeasonScheduleC::Destroy();
  DbUtilResetDB();
  // The current date is itself a row of the database, so it is set after the reset; set earlier,
  // it would be left to whatever the reset does.
  const SeasonDateC reset(kFirstYear, 0, DAY_MONDAY);
  SeasonDateC::SetCurDate(&reset);
  _SeasonMgr_CurAppt.raceId = kNoRace;
}

u8 SeasonMgrIsActive() { return _SeasonMgr_Active; }

void SeasonMgrConfig(const SeasonMgrConfigT* c) {
  modesdb::Run(kSqlPlayers, u32(c->numPlayers), u32(c->numPlayers));
  modesdb::Run(kSqlSettings, u32(c->raceLength), c->pits, c->damage, c->yellows, c->pitMode, u32(c->aiCars),
               u32(c->assists));
}

// ---- [SECTION] Appointments ------------------------------------------------------
void SeasonMgrGetCurrentAppt(SeasonAppointmentT* out) { *out = _SeasonMgr_CurAppt; }
void SeasonMgrGetNextAppt(SeasonAppointmentT* out) { *out = _SeasonMgr_NextAppt; }
void SeasonMgrSetNextAppt(const SeasonAppointmentT* appt) { _SeasonMgr_NextAppt = *appt; }

void SeasonMgrStartAppt(const SeasonAppointmentT* appt) {
  // First: setting the race id reads the current appointment's sessions.
  _SeasonMgr_CurAppt = *appt;
  GameSetRaceId(appt->raceId);
  // Marks the appointment as under way, then moves the stored date to its week and day. The year
  // is left alone, since the schedule holds one year only.
  SeasonScheduleC::SetAppointmentAttendance(appt, ATTEND_IN_PROGRESS);
  SeasonDateC::SetCurWeek(appt->week);
  SeasonDateC::SetCurDay(appt->day);
}

void SeasonMgrFinishAppt() {
  // A copy is taken because the current appointment is marked empty further down.
  const SeasonAppointmentT appt = _SeasonMgr_CurAppt;
  const s32 series = GameGetSeriesFromRaceId(appt.raceId);
  const bool simulating = RSIM_IsCurrentlySimulating() != 0;
  // A backup driver gets the credit only in a career, only while simulating and only if one is
  // hired for this series. A race the player runs himself counts as attended even with a backup
  // under contract.
  const bool backup =
      Started(FG_CAREER) && simulating && HiredDriverManagerC::GetHiredBackupDriver(series) != -1;
  SeasonScheduleC::SetAppointmentAttendance(&appt, backup ? ATTEND_BACKUP : ATTEND_ATTENDED);
  if (appt.sessions & kSessionRace) SeasonStatMgrProcessAfterRace(&appt);
  // Comes after the race statistics, since it picks its field by the points and ranks in 'SSRD'
  // and then overwrites those points.
  _SeasonMgrProcessDravinStart(appt, series);
  _SeasonMgr_CurAppt.raceId = kNoRace;
  // While simulating, the simulator moves the date.
  if (!simulating) SeasonDateC::AdvanceCurDateByOneDay();
  // Each entered series is checked once its schedule is 100 percent complete, which depends on the
  // attendance stored above. The test for -1 keeps a champion already chosen from being worked out
  // again.
  for (s32 s = 0; s < kNumSeries; ++s) {
    if (SeriesStatus(s) == 0 || SeasonScheduleC::GetPctComplete(s) != 100) continue;
    if (SeasonStatMgrGetChampion(s) == -1) SeasonStatMgrUpdateChampion(s);
  }
}

// ---- [SECTION] Years ---------------------------------------------------------------
s32 SeasonMgrStartNewYear(s32 years, s32 series) {
  const s32 year = SeasonDateC::GetCurYear();
  if (years != 0) {
    std::vector<s32> retired;
    {
      modesdb::Cursor c(kSqlSeriesCars, series, 1);
      s32 driver = 0;
      while (c.Fetch(kSqlFetchJoinedDriver, &driver)) retired.push_back(driver);
    }
    for (s32 driver : retired)
      if (modesdb::Run(kSqlDeleteLaterYears, driver, series) != QDB_ERROR_NONE) break;
  } else {
    // Such cars take no part unless a player drives them.
    for (u32 car : CarsOf(kSqlCategoryCars, kSqlFetchCar)) modesdb::Run(kSqlLeaveOut, car);
  }
  if (Started(FG_CAREER)) {
    if (years != 0) {
      // Removing from week 0, Monday, clears the series' whole calendar. It is added back only for
      // status 2, so a series with another status ends up with no races.
      SeasonScheduleC::RemoveSeries(series, 0, DAY_MONDAY);
      if (SeriesStatus(series) == 2) SeasonScheduleC::AddSeries(series, 0, DAY_MONDAY);
    }
  } else if (Started(FG_DRAVIN)) {
    DravinMgrCreateSchedule();
    SeasonAppointmentT next;
    // The play-off does not start at week 0: the date jumps to its first race, which can be found
    // only once the schedule exists.
    SeasonScheduleC::GetNextRaceToAttend(&next);
    SeasonDateC::SetCurWeek(next.week);
    SeasonDateC::SetCurDay(next.day);
  } else {
    // Order matters here: clearing after the series is entered would delete its new races, and the
    // weeks are renumbered last so that the numbering fits the merged rows.
    SeasonScheduleC::Clear();
    EnterSeasonSeries(series);
    SeasonScheduleC::MergeRaceSessionsByWeek();
    SeasonScheduleC::RemoveEmptyWeeks();
  }
  if (years != 0) {
    // Rookies with a full season behind them lose the stripe; the search ends
    // once a change finds nothing to change.
    for (;;) {
      // Each turn finds one rookie, lets the cursor go, changes his car and searches again from
      // the start. The changed car no longer has status 2, so the next search passes over it.
      s32 found = -1;
      u32 foundCar = 0;
      {
        modesdb::Cursor c(kSqlRookieRows, series);
        s32 driver = 0;
        u32 car = 0;
        while (found < 0 && c.Fetch(kSqlFetchRookie, &driver, &car)) {
          s32 started = 0;
          // The season must have at least 20 starts: 19 keeps the stripe, 20 loses it. A driver
          // without a row for that year is skipped.
          if (modesdb::Run(kSqlRacesStarted, &started, driver, series, year - years) == QDB_ERROR_NONE &&
              started >= 20) {
            found = driver;
            foundCar = car;
          }
        }
      }
      if (found < 0 || modesdb::RunCount(kSqlEndRookie, foundCar) == 0) break;
    }
  }
  std::vector<u32> cars;
  {
    modesdb::Cursor c(kSqlSeriesCarIds, series);
    u32 car = 0;
    while (c.Fetch(kSqlFetchCar, &car)) cars.push_back(car);
  }
  // Runs for a new season too, and after the loop above, so only cars that still have rookie
  // status are stamped with this year.
  for (u32 car : cars) modesdb::Run(kSqlRookieYear, year, car);
  return 0;
}

void SeasonMgrIncrementYear(u32 n) {
  // The year is read before the date is changed. Any day in 2004 with n = 1 becomes Monday of week
  // 0 in 2005.
  const u16 year = SeasonDateC::GetCurYear();
  SeasonDateC::SetCurDay(DAY_MONDAY);
  SeasonDateC::SetCurWeek(0);
  SeasonDateC::SetCurYear(u16(year + n));
}

s16 SeasonMgrGetNumYears() { return s16(SeasonDateC::GetCurYear() - kFirstYear); }
s32 SeasonMgrGetMaxNumYears() { return kMaxYears; }

u8 SeasonMgrIsFinalYear() {
  // A single season has one year.
  if (Started(FG_SEASON)) return 1;
  // With 20 years from 2004, the final one is 2023.
  return SeasonDateC::GetCurYear() == kFirstYear + kMaxYears - 1;
}

s32 SeasonMgrGetPctComplete() { return SeasonScheduleC::GetPctComplete(); }

s32 SeasonMgrEndOfYear() {
  // A year with no appointment at all (a career driver without a place) has
  // nothing left to attend: it is over, as the calendar counts a series
  // without appointments complete. Its percentage says 0 and never moves.
  if (SeasonMgrGetPctComplete() < 100 && !schedule::Rows(-1).empty()) return 0;
  // A completed single season therefore answers 2 at once, while a career completed in 2010
  // answers 1 and only 2023 answers 2.
  return SeasonMgrIsFinalYear() ? 2 : 1;
}

// ---- [SECTION] Queries ---------------------------------------------------------------
u8 SeasonMgrIsPointsLeader(s32 driver, s32 series) {
  // While the schedule stands at 0 percent nobody counts as leader, whatever rank the table holds.
  if (!_SeasonMgr_Active || SeasonMgrGetPctComplete() == 0) return 0;
  s32 rank = 0;
  if (modesdb::Run(kSqlRank, &rank, driver, series, s32(SeasonDateC::GetCurYear())) != QDB_ERROR_NONE) return 0;
  return rank == 1;
}

f32 SeasonMgrGetPlayerRating() { return 85.0f; }

// Even rank 255 gives 3780, so the result stays positive and fits the u16.
u16 SeasonMgrGetInitialPointsForDravin(u8 rank) { return u16(5050 - 5 * (s32(rank) - 1)); }

// A size that cannot be read comes back as -1 and so counts as not custom.
u8 SeasonMgrUsingCustomSchedule() { return SeasonMgrGetScheduleSizeType() == kCustomSchedule; }

s32 SeasonMgrGetScheduleSizeType() {
  s8 size = -1;
  if (modesdb::Run(kSqlSizeType, &size) != QDB_ERROR_NONE) return -1;
  return size;
}

void SeasonMgrSetScheduleSizeType(s32 size) { modesdb::Run(kSqlSetSizeType, size); }

void SeasonMgrUnlockChampionshipCard() {}
