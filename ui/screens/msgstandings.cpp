// Season standings: a series' drivers of the current year by rank with their
// points and the gap to the leader, the row count and the year's champion.
#include <cstdio>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "game/modes/seasonmgr.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"

namespace {

// The standings alone: the row's driver is named by a keyed look-up after,
// which costs far less than joining every row with the drivers.
constexpr char kSqlStandings[] =
    "declare \x8A cursor for select * from 'SSRD' where 'RAEY' = \x82 and 'SRES' = \x82 and 'RTSR' > 0 "
    "order by 'KNRC'";
constexpr char kSqlStandingsFetch[] = "fetch next \x8A 'DIRD' into \x82 and 'TNPC' into \x82 and 'KNRC' into \x82";
constexpr char kSqlStandingsCount[] =
    "select count(*) into \x85 from 'SSRD' where 'RAEY' = \x82 and 'SRES' = \x82 and 'RTSR' > 0";
constexpr char kSqlDriverName[] = "select 'MANF' into \x88 and 'MANL' into \x88 from 'RVRD' where 'DIRD' = \x82";
constexpr char kSqlCarDriver[] = "select 'DIRD' into \x82 from 'PMRC' where 'DIRC' = \x82";
constexpr char kSqlDriversSlot[] =
    "select 'PMRC'.'DILP' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' "
    "where 'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = \x82";

constexpr s32 kNoSlot = -2;

struct StandingT {
  s32 driver = -1, points = 0, rank = 0;
  char first[160] = {}, last[160] = {};
};

s32 Year() { return s32(SeasonDateC::GetCurYear()); }

// Row `row` of the standings and the leader's points; false for a row the
// standings do not have (negative or past the count).
bool ReadStanding(s32 row, s32 series, StandingT* out, s32* leader) {
  if (row < 0) return false;
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlStandings, &c, Year(), series);
  if (declared != QDB_ERROR_NONE) {
    if (declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
    return false;
  }
  bool found = false;
  StandingT first;
  if (u32(row) < ret.rowsAffected &&
      QDbCompilePerformOp(nullptr, kSqlStandingsFetch, &c, &first.driver, &first.points, &first.rank) ==
          QDB_ERROR_NONE) {
    *leader = first.points;
    c.CurrentRow = u16(row);
    found = QDbCompilePerformOp(nullptr, kSqlStandingsFetch, &c, &out->driver, &out->points, &out->rank) ==
            QDB_ERROR_NONE;
  }
  QDbSQLDestroyCursor(&c);
  // A standing whose driver has no row answers a blank row (its place in the
  // count stays, so the rows keep the count's numbering).
  if (found && QDbCompilePerformOp(nullptr, kSqlDriverName, out->first, out->last, out->driver) != QDB_ERROR_NONE)
    found = false;
  return found;
}

// The last field of a row: in a career 0 for the player's own driver or a
// backup driver he hired (else -2); in a season the player slot holding
// the driver's car; outside both no field.
void AddModeField(s32 driver, s32 series, FenraMessage* out) {
  if (flowManager.IsGroupStarted(FG_CAREER)) {
    s32 own = -1;
    QDbCompilePerformOp(nullptr, kSqlCarDriver, &own, CareerMgrGetPlayerCarId(series));
    const bool ours = driver >= 0 && (HiredDriverManagerC::IsBackupDriver(driver) || driver == own);
    out->AddInt(ours ? 0 : kNoSlot);
  } else if (flowManager.IsGroupStarted(FG_SEASON)) {
    s32 slot = kNoSlot;
    if (driver < 0 || QDbCompilePerformOp(nullptr, kSqlDriversSlot, &slot, driver, series) != QDB_ERROR_NONE)
      slot = kNoSlot;
    out->AddInt(slot);
  }
}

}  // namespace

u8 MsgSeasonStandings(u16 message, const FenraMessage& in, FenraMessage* out) {
  static FenraMessage s_discard;
  if (!out) {
    s_discard.Clear();
    out = &s_discard;
  }
  switch (message) {
    case 0: {
      const s32 series = in.GetIntField(1);
      StandingT s;
      s32 leader = 0;
      if (!ReadStanding(in.GetIntField(0), series, &s, &leader)) {
        // A row the standings lack answers a blank row.
        s = StandingT{};
        leader = 0;
      }
      char name[330];
      std::snprintf(name, sizeof name, "%s %s", s.first, s.last);
      out->AddInt(s.rank);
      out->AddStringCopy(s.driver >= 0 ? name : "");
      out->AddInt(s.points);
      out->AddInt(s.points - leader);
      AddModeField(s.driver, series, out);
      return 1;
    }
    case 1: {
      u32 rows = 0;
      if (QDbCompilePerformOp(nullptr, kSqlStandingsCount, &rows, Year(), in.GetIntField(0)) != QDB_ERROR_NONE) rows = 0;
      out->AddInt(s32(rows));
      return 1;
    }
    case 2: {
      const s32 champion = SeasonStatMgrGetChampion(in.GetIntField(0));
      char first[160] = {}, last[160] = {}, name[330] = {};
      if (champion >= 0 && QDbCompilePerformOp(nullptr, kSqlDriverName, first, last, champion) == QDB_ERROR_NONE)
        std::snprintf(name, sizeof name, "%s %s", first, last);
      out->AddInt(champion >= 0 ? champion : -1);
      out->AddStringCopy(champion >= 0 ? name : "");
      return 1;
    }
    default: return 0;
  }
}
