// The season and play-off words of the front-end stand-in. Each does what one
// screen message does, so it can be re-pointed at that message once the
// screens exist.
#include "ui/host/frontend_seasonwords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/MemoryCard/memcard.h"
#include "game/db/mcpopups.h"
#include "game/db/memcardgroup.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsflow.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racesim.h"
#include "game/time/gamerand.h"

namespace {
constexpr char kSqlFreeCar[] =
    "select 'PMRC'.'DIRC' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'SRAC'.'SRES' = \x82 and 'SRAC'.'PYTC' = 0 and 'SRAC'.'TACD' != 2 and 'SRAC'.'TACD' != 3 and 'SRAC'.'TACD' != 4 "
    "and 'PMRC'.'CRCC' = 1 and 'PMRC'.'DILP' < 0";
constexpr char kSqlHeldCar[] = "select 'DIRC' into \x82 from 'PMRC' where 'DILP' = 0";
constexpr char kSqlCarDriver[] = "select 'DIRD' into \x82 from 'PMRC' where 'DIRC' = \x82";
constexpr char kSqlCarSeries[] = "select 'SRES' into \x80 from 'SRAC' where 'DIRC' = \x82";
// The play-off's driver list: series-0 drivers of ordinary cars, by car number.
constexpr char kSqlDriverList[] =
    "declare \x8A cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'SRAC'.'SRES' = 0 and 'SRAC'.'TACD' != 3 and 'SRAC'.'TACD' != 2 and 'SRAC'.'TACD' != 4 and 'SRAC'.'PYTC' = 0 "
    "order by 'PMRC'.'DIRC'";
constexpr char kSqlFetchListDriver[] = "fetch next \x8A 'PMRC'.'DIRD' into \x82";
constexpr char kSqlSetContender[] = "update 'RDHC' set 'DIRD' = \x82 where 'KNRC' = \x82";
constexpr char kSqlActiveSeries[] = "select 'SRES' into \x80 from 'FNIG'";
constexpr char kSqlStandings[] =
    "declare \x8A cursor for select * from 'SSRD' where 'RAEY' = \x82 and 'SRES' = \x82 order by 'KNRC'";
constexpr char kSqlFetchStanding[] = "fetch next \x8A 'KNRC' into \x82 and 'DIRD' into \x82 and 'TNPC' into \x82";
constexpr char kSqlSavedTables[] = "declare \x8A cursor for select * from 'BATS'";
constexpr char kSqlFetchSaved[] = "fetch next \x8A 'MANT' into \x88";
constexpr u32 kVrdb = 0x76726462u;

template <class... A>
QDbErrorE Run(const char* sql, A... args) {
  return QDbCompilePerformOp(nullptr, sql, args...);
}

// Player 1 takes a car of the series, as the driver-select screen gives one:
// the car he holds when it is of the series, else the first free one.
bool GiveCar(s32 series) {
  s32 car = -1;
  s8 heldSeries = -1;
  if (Run(kSqlHeldCar, &car) == QDB_ERROR_NONE && Run(kSqlCarSeries, &heldSeries, car) == QDB_ERROR_NONE &&
      heldSeries == series)
    return true;
  car = -1;
  if (Run(kSqlFreeCar, &car, series) != QDB_ERROR_NONE || car < 0) {
    GSLog("frontend: no car of series %d for player 1", int(series));
    return false;
  }
  DriverSelect(0, car, 0);
  GSLog("frontend: player 1 takes car %d", int(car));
  return true;
}

SeasonAppointmentT NoAppointment() {
  SeasonAppointmentT a{};
  a.raceId = 0xFFFF;
  return a;
}

// The races still to run, in calendar order.
std::vector<SeasonAppointmentT> RacesLeft() {
  std::vector<SeasonAppointmentT> races;
  SeasonDateC first(0, 0, 0), last(0, 0, 0);
  SeasonScheduleC::GetDateOfFirstAppointment(&first);
  SeasonScheduleC::GetDateOfLastAppointment(&last);
  static std::vector<SeasonAppointmentT>* sink = nullptr;
  sink = &races;
  SeasonScheduleC::IterateAppointments(0, first.m_uWeek, first.m_uDay, last.m_uWeek, last.m_uDay,
                                       [](const SeasonAppointmentT* a) {
                                         const u32 att = u32(SeasonScheduleC::GetAppointmentAttendance(a));
                                         if ((a->sessions & 0x20) && att <= 1) sink->push_back(*a);
                                       });
  sink = nullptr;
  return races;
}

// FNV-1a over the bytes.
void Mix(u32* h, const void* data, size_t n) {
  const u8* p = static_cast<const u8*>(data);
  for (size_t i = 0; i < n; ++i) *h = (*h ^ p[i]) * 16777619u;
}

std::string Name4(u32 id) { return {char(id >> 24), char(id >> 16), char(id >> 8), char(id)}; }

// A digest of every value of every row of a table, whatever the rows' order.
bool TableDigest(u32 table, u32* digest, u32* rows) {
  std::vector<QDbColDef_t> cols(64);
  u32 n = u32(cols.size());
  if (QDbTblColEnum(kVrdb, table, cols.data(), &n) != QDB_ERROR_NONE) return false;
  cols.resize(std::min<u32>(n, 64));
  // By column id: a table loaded from a save may list its columns in another
  // order than the one built from the game data.
  std::sort(cols.begin(), cols.end(), [](const QDbColDef_t& a, const QDbColDef_t& b) { return a.ref < b.ref; });
  std::string fetch = "fetch next \x8A";
  for (size_t i = 0; i < cols.size(); ++i) {
    const char* marker = cols[i].eType == QDB_COLTYPE_FLOAT    ? "\x86"
                         : cols[i].eType == QDB_COLTYPE_STRING ? "\x88"
                         : cols[i].eType == QDB_COLTYPE_INT    ? "\x82"
                                                               : "\x85";
    fetch += std::string(i ? " and '" : " '") + Name4(cols[i].ref) + "' into " + marker;
  }
  struct Slot {
    u32 value;
    char text[512];
  };
  std::vector<Slot> slots(cols.size());
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const std::string declare = "declare \x8A cursor for select * from '" + Name4(table) + "'";
  *digest = 2166136261u;
  *rows = 0;
  const QDbErrorE declared = QDbCompilePerformOp(&ret, declare.c_str(), &c);
  if (declared != QDB_ERROR_NONE) {
    if (declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
    return declared == QDB_ERROR_NOROWRESOLVE;
  }
  std::vector<u32> rowHashes;
  std::vector<QDbSqlArg_t> args(cols.size() + 1);
  args[0].kind = QDB_SQLARG_PTR;
  args[0].p = &c;
  for (;;) {
    for (size_t i = 0; i < cols.size(); ++i) {
      std::memset(&slots[i], 0, sizeof slots[i]);
      args[i + 1].kind = QDB_SQLARG_PTR;
      args[i + 1].p = cols[i].eType == QDB_COLTYPE_STRING ? static_cast<void*>(slots[i].text)
                                                          : static_cast<void*>(&slots[i].value);
    }
    if (QDbCompilePerformOpList(nullptr, fetch.c_str(), args.data(), u32(args.size())) != QDB_ERROR_NONE) break;
    ++*rows;
    u32 row = 2166136261u;
    for (size_t i = 0; i < cols.size(); ++i) {
      if (cols[i].eType == QDB_COLTYPE_STRING)
        Mix(&row, slots[i].text, std::strlen(slots[i].text) + 1);
      else
        Mix(&row, &slots[i].value, sizeof slots[i].value);
    }
    rowHashes.push_back(row);
  }
  // A table's rows have no order of their own (a save may lay them out
  // anew): the digest is of the sorted row hashes.
  std::sort(rowHashes.begin(), rowHashes.end());
  for (u32 h : rowHashes) Mix(digest, &h, sizeof h);
  QDbSQLDestroyCursor(&c);
  return true;
}
}  // namespace

bool FeSeasonStartYear(s32 series, s32 size) {
  if (!GiveCar(series)) return false;
  SeasonMgrSetScheduleSizeType(size);
  SeasonMgrStartNewYear(0, series);
  GameSetActiveSeries(series);
  GSLog("frontend: season of series %d, schedule size %d: %u appointments", int(series), int(size),
        unsigned(SeasonScheduleC::GetTotalNumAppointments()));
  return true;
}

bool FeSeasonSimulate(s32 races) {
  const std::vector<SeasonAppointmentT> left = RacesLeft();
  if (left.empty()) {
    GSLog("frontend: no race left to simulate");
    return false;
  }
  const size_t at = std::min<size_t>(size_t(races > 0 ? races : 1), left.size()) - 1;
  const SeasonAppointmentT target = left[at];
  GSLog("frontend: simulate through race %u (week %u, day %u)", unsigned(target.raceId), unsigned(target.week) + 1,
        unsigned(target.day));
  RSIM_PreprocessAppt(&target, 1);
  const SeasonAppointmentT none = NoAppointment();
  SeasonMgrSetNextAppt(&none);
  return true;
}

bool FeSeasonRaceNext() {
  SeasonAppointmentT next;
  SeasonScheduleC::GetNextRaceToAttend(&next);
  if (next.raceId == 0xFFFF) {
    GSLog("frontend: no race left in the season");
    return false;
  }
  GSLog("frontend: season race %u (week %u, day %u)", unsigned(next.raceId), unsigned(next.week) + 1,
        unsigned(next.day));
  LoadingPrepForLoad();
  RSIM_PreprocessAppt(&next, 0);
  SeasonMgrSetNextAppt(&next);
  return true;
}

bool FePlayoffSetUp(s32 rank) {
  if (!GiveCar(0)) return false;
  DravinMgrSetPlayersInitialRank(rank);
  rank = DravinMgrGetPlayersInitialRank();
  s32 car = -1, player = -1;
  Run(kSqlHeldCar, &car);
  Run(kSqlCarDriver, &player, car);
  Run(kSqlSetContender, player, rank);
  std::vector<s32> list;
  {
    QDbExprCursor_t c{};
    const QDbErrorE e = QDbCompilePerformOp(nullptr, kSqlDriverList, &c);
    s32 driver = 0;
    if (e == QDB_ERROR_NONE)
      while (Run(kSqlFetchListDriver, &c, &driver) == QDB_ERROR_NONE) list.push_back(driver);
    if (e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  }
  size_t next = 0;
  for (s32 r = 1; r <= 10; ++r) {
    if (r == rank) continue;
    while (next < list.size() && list[next] == player) ++next;
    if (next == list.size()) break;
    Run(kSqlSetContender, list[next++], r);
  }
  DravinMgrInitDriverInfo();
  GSLog("frontend: play-off from rank %d", int(rank));
  return true;
}

bool FeTableDigest(u32 table, u32* digest, u32* rows) { return TableDigest(table, digest, rows); }

void FeReseed(u32 seed) {
  DeInitRand();
  InitRand(seed);
  GSLog("frontend: random stream seeded with %u", unsigned(seed));
}

void FeReport() {
  SeasonDateC date(0, 0, 0);
  SeasonDateC::GetCurDate(&date);
  SeasonAppointmentT next;
  SeasonScheduleC::GetNextRaceToAttend(&next);
  GSLog("report: year %u week %u day %u; %d%% complete; end of year %d; next race %d", unsigned(date.m_uYear),
        unsigned(date.m_uWeek) + 1, unsigned(date.m_uDay), int(SeasonMgrGetPctComplete()), int(SeasonMgrEndOfYear()),
        next.raceId == 0xFFFF ? -1 : int(next.raceId));
  s8 series = 0;
  Run(kSqlActiveSeries, &series);
  {
    QDbExprCursor_t c{};
    const QDbErrorE e = QDbCompilePerformOp(nullptr, kSqlStandings, &c, s32(date.m_uYear), s32(series));
    s32 rank = 0, driver = 0, points = 0;
    if (e == QDB_ERROR_NONE)
      while (Run(kSqlFetchStanding, &c, &rank, &driver, &points) == QDB_ERROR_NONE)
        GSLog("report: series %d rank %d driver %d points %d", int(series), int(rank), int(driver), int(points));
    if (e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  }
  std::vector<u32> tables;
  {
    QDbExprCursor_t c{};
    const QDbErrorE e = QDbCompilePerformOp(nullptr, kSqlSavedTables, &c);
    char name[64] = {};
    if (e == QDB_ERROR_NONE)
      while (Run(kSqlFetchSaved, &c, name) == QDB_ERROR_NONE) {
        // Stored backwards: the first character is the lowest byte.
        tables.push_back((u32(u8(name[3])) << 24) | (u32(u8(name[2])) << 16) | (u32(u8(name[1])) << 8) |
                         u32(u8(name[0])));
        std::memset(name, 0, sizeof name);
      }
    if (e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  }
  for (u32 t : tables) {
    u32 digest = 0, rows = 0;
    if (TableDigest(t, &digest, &rows))
      GSLog("report: table %s rows %u digest %08x", Name4(t).c_str(), unsigned(rows), unsigned(digest));
    else
      GSLog("report: table %s missing", Name4(t).c_str());
  }
}

bool FeCardStep(bool save, s32 slot, s32* step) {
  const bool idle = flowManager.IsGroupStarted(FG_MEMORY_CARD) &&
                    flowManager.GetQueuedTransition(FG_MEMORY_CARD) == -1 &&
                    (flowManager.GetActiveStage(FG_MEMORY_CARD) == FS_MEMCARD_IDLE ||
                     flowManager.GetActiveStage(FG_MEMORY_CARD) == FS_MEMCARD_WAIT);
  int r = 0;
  switch (*step) {
    case 0:
      // Starting the group backs up the running mode's tables.
      if (!flowManager.IsGroupStarted(FG_MEMORY_CARD)) MemoryCardStartGroup();
      // The save and load screens' questions and notices.
      MemoryCardSetCallbacks(MemCardStartBasicOperation, MemCardStopBasicOperation);
      MemoryCardSetPort(MEMC_PORT_1);
      MemoryCardEnablePolling(0);
      flowManager.QueueTransition(FG_MEMORY_CARD, FS_MEMCARD_MOUNT_POLL_SYNC);
      *step = 1;
      return false;
    case 1: {
      if (!idle || !MemoryCardReturnValueAvailable(&r)) return false;
      if (r < 0) {
        GSLog("frontend: card in slot A cannot be used (%d); nothing %s", r, save ? "saved" : "loaded");
        MemoryCardStopGroup();
        return true;
      }
      // The card was mounted just now: changes seen before (the boot's own
      // mount and release) are not a card swapped during use.
      int inserted = 0, removed = 0;
      MemCGetDeviceChanges(&inserted, &removed);
      char name[32];
      std::snprintf(name, sizeof name, "GVLT-9ZVeltra%d", int(slot) + 1);
      MemoryCardSetFileName("VELTRA", name, u8(slot));
      flowManager.QueueTransition(FG_MEMORY_CARD, save ? FS_MEMCARD_SAVE_POLL_SYNC : FS_MEMCARD_LOAD_POLL_SYNC);
      *step = 2;
      return false;
    }
    default:
      if (!idle || !MemoryCardReturnValueAvailable(&r)) return false;
      GSLog("frontend: card %s of slot %d %s (%d)", save ? "save" : "load", int(slot), r < 0 ? "failed" : "done", r);
      MemoryCardStopGroup();
      return true;
  }
}
