// Series status: the player's place in each series (none, driver under
// contract, team owner), the start-up cost of a team and the year the player
// started there. Entering a series puts it on the schedule.
#include "game/flow/gsflow.h"
#include "game/modes/career.h"
#include "game/modes/careermodes_local.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"

namespace {
// Keeps the player's status and start year in each series and answers look-ups on them. Most of
// the work sits in SeriesSetStatus: it compares the stored status with the new one, runs the entry
// work of the started mode when the series leaves status 0, and then writes the new status. The
// look-ups for a single series start from 0, so a query that finds no row reads as no status, no
// cost or year 0.
constexpr auto kSqlStatus = modesdb::Tokenise("select 'TTSD' into \x80 from 'TSRS' where 'SRES' = \x82");
constexpr auto kSqlSetStatus = modesdb::Tokenise("update 'TSRS' set 'TTSD' = \x82 where 'SRES' = \x82");
constexpr auto kSqlWithStatus = modesdb::Tokenise("declare \x8A cursor for select * from 'TSRS' where 'TTSD' = \x82");
constexpr auto kSqlFetchSeries = modesdb::Tokenise("fetch next \x8A 'SRES' into \x80");
constexpr auto kSqlStartupCost = modesdb::Tokenise("select 'TSCS' into \x82 from 'NIOC' where 'SRES' = \x82");
constexpr auto kSqlStartYear = modesdb::Tokenise("select 'TSRY' into \x81 from 'NIOC' where 'SRES' = \x82");
constexpr auto kSqlSetStartYear = modesdb::Tokenise("update 'NIOC' set 'TSRY' = \x82 where 'SRES' = \x82");

// The smallest series with the status; -1 when none.
s32 HighestWith(s32 status) {
  modesdb::Cursor c(kSqlWithStatus, status);
  s8 series = -1;
  s32 best = -1;
  while (c.Fetch(kSqlFetchSeries, &series)) {
    // Stored values outside 0 to 4 turn into -1 here and are passed over.
    const s32 s = _SeriesIntToEnum(series);
    if (s >= 0 && (best < 0 || s < best)) best = s;
  }
  return best;
}
}  // namespace

s32 _SeriesIntToEnum(s8 value) { return value >= 0 && value <= 4 ? value : -1; }

s32 SeriesGetStatus(s32 series) {
  s8 status = 0;
  modesdb::Run(kSqlStatus, &status, series);
  return status == 1 || status == 2 ? status : 0;
}

void SeriesSetStatus(s32 series, s32 status) {
  // Must be read before the update below, since only the step from 0 to another status counts as
  // entering. Going from driver to owner does no entry work.
  const s32 old = SeriesGetStatus(series);
  if (old == 0 && status != 0) {
    const bool career = modesdb::GroupStarted(FG_CAREER);
    if (modesdb::GroupStarted(FG_SEASON) && !career && !modesdb::GroupStarted(FG_DRAVIN)) {
      SeasonDateC today(0, 0, 0);
      // The series joins the schedule from today's week and day, not from the start of the year.
      SeasonDateC::GetCurDate(&today);
      SeasonScheduleC::AddSeries(series, today.m_uWeek, today.m_uDay, SeasonMgrGetScheduleSizeType());
    } else if (career && status == SERIES_STATUS_OWNER) {
      careermodes::EnterOwnedSeries(series);
    }
  }
  modesdb::Run(kSqlSetStatus, status, series);
}

s32 SeriesGetHighestOwnerSeries() { return HighestWith(SERIES_STATUS_OWNER); }
s32 SeriesGetHighestDriverSeries() { return HighestWith(SERIES_STATUS_DRIVER); }
s32 SeriesGetHighestSeries() {
  const s32 owner = SeriesGetHighestOwnerSeries(), driver = SeriesGetHighestDriverSeries();
  // The -1 cases go first, because -1 would win the comparison below. With owner series 2 and
  // driver series 1 the result is 1.
  if (owner < 0) return driver;
  if (driver < 0) return owner;
  return owner < driver ? owner : driver;
}

s32 SeriesGetStartupCost(s32 series) {
  s32 cost = 0;
  modesdb::Run(kSqlStartupCost, &cost, series);
  return cost;
}
void SeriesSetStartYear(s32 series, s16 year) { modesdb::Run(kSqlSetStartYear, s32(year), series); }
s16 SeriesGetStartYear(s32 series) {
  s16 year = 0;
  modesdb::Run(kSqlStartYear, &year, series);
  return year;
}
