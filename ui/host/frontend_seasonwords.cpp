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
#include "game/modes/seasontestwords.h"
#include "game/race/racesim.h"
#include "game/time/gamerand.h"

namespace {
// A car is free when its 'DILP' is negative. The 'PYTC' and 'TACD' conditions match those of
// kSqlDriverList. There is no ordering, so which of several free cars comes back is up to the
// database.
constexpr char kSqlFreeCar[] =
    "select 'PMRC'.'DIRC' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'SRAC'.'SRES' = \x82 and 'SRAC'.'PYTC' = 0 and 'SRAC'.'TACD' != 2 and 'SRAC'.'TACD' != 3 and 'SRAC'.'TACD' != 4 "
    "and 'PMRC'.'CRCC' = 1 and 'PMRC'.'DILP' < 0";
constexpr char kSqlHeldCar[] = "select 'DIRC' into \x82 from 'PMRC' where 'DILP' = 0";
constexpr char kSqlCarDriver[] = "select 'DIRD' into \x82 from 'PMRC' where 'DIRC' = \x82";
// The \x80 marker goes with an s8 result, where \x82 goes with an s32; the variable handed to Run
// must have the matching width.
constexpr char kSqlCarSeries[] = "select 'SRES' into \x80 from 'SRAC' where 'DIRC' = \x82";
// The play-off's driver list: series-0 drivers of ordinary cars, by car number.
constexpr char kSqlDriverList[] =
    "declare \x8A cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'SRAC'.'SRES' = 0 and 'SRAC'.'TACD' != 3 and 'SRAC'.'TACD' != 2 and 'SRAC'.'TACD' != 4 and 'SRAC'.'PYTC' = 0 "
    "order by 'PMRC'.'DIRC'";
constexpr char kSqlFetchListDriver[] = "fetch next \x8A 'PMRC'.'DIRD' into \x82";
constexpr char kSqlSetContender[] = "update 'RDHC' set 'DIRD' = \x82 where 'KNRC' = \x82";

// The arguments follow the order of the markers in the statement, results as pointers and inputs
// as values. Nothing here checks their types against the markers.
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
  // The held-car query may have left a car of another series here, so it is cleared before the
  // search; the test for a negative car below relies on that.
  car = -1;
  if (Run(kSqlFreeCar, &car, series) != QDB_ERROR_NONE || car < 0) {
    GSLog("frontend: no car of series %d for player 1", int(series));
    return false;
  }
  // FePlayoffSetUp finds this car again through kSqlHeldCar, so it counts on player 1 being the
  // holder after this call.
  DriverSelect(0, car, 0);
  GSLog("frontend: player 1 takes car %d", int(car));
  return true;
}

// Race id 0xFFFF marks an appointment without a race; FeSeasonRaceNext tests for the same value.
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
  // The callback captures nothing and reaches the local list through this static pointer. That
  // makes the function unfit for nested or concurrent calls, and the pointer is cleared afterwards
  // so that it does not outlive the list.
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

}  // namespace

// The car comes first: when the series has none to give, the function returns before the schedule
// size, the year or the active series is touched.
bool FeSeasonStartYear(s32 series, s32 size) {
  if (!GiveCar(series)) return false;
  SeasonMgrSetScheduleSizeType(size);
  SeasonMgrStartNewYear(0, series);
  GameSetActiveSeries(series);
  GSLog("frontend: season of series %d, schedule size %d: %u appointments", int(series), int(size),
        unsigned(SeasonScheduleC::GetTotalNumAppointments()));
  return true;
}

// Callers use the result as "a simulation is under way": the career autopilot takes false to mean
// that the year's races are done and goes on to its report.
bool FeSeasonSimulate(s32 races) {
  const std::vector<SeasonAppointmentT> left = RacesLeft();
  if (left.empty()) {
    GSLog("frontend: no race left to simulate");
    return false;
  }
  // Zero and negative counts mean the next race, and counts past the end mean the last one. With 5
  // races left, 3 gives index 2 and 99 gives index 4. The empty list has to be ruled out first, or
  // size() - 1 would wrap.
  const size_t at = std::min<size_t>(size_t(races > 0 ? races : 1), left.size()) - 1;
  const SeasonAppointmentT target = left[at];
  GSLog("frontend: simulate through race %u (week %u, day %u)", unsigned(target.raceId), unsigned(target.week) + 1,
        unsigned(target.day));
  RSIM_PreprocessAppt(&target, 1);
  // With the target race itself simulated, no appointment is left to attend, so the next one is
  // set to none. FeSeasonRaceNext passes 0 instead of 1 above and sets its race here, because that
  // race is to be driven.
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
  // The rank is read back so that the contender rows below follow the one the manager holds, even
  // if it differs from the one asked for.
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
    // The cursor is also destroyed when the query matched no rows; the list is then empty and the
    // loop below ends at its first free rank.
    if (e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  }
  size_t next = 0;
  // Fills every rank but the player's from the list, passing over his own driver. With rank 3,
  // player 9 and a list of 7, 9, 4, 12, rank 1 gets 7, rank 2 gets 4 and rank 4 gets 12. If the
  // list runs out, the remaining ranks keep what they held.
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

bool FeTableDigest(u32 table, u32* digest, u32* rows) { return SeasonTestTableDigest(table, digest, rows); }

void FeReseed(u32 seed) { SeasonTestReseed(seed); }

void FeReport() { SeasonTestReport(); }

// Meant to be called again and again with the same step variable: each call returns at once, and
// false means call again. True means the job is over, whether it worked or failed, and a new job
// needs the step back at 0.
bool FeCardStep(bool save, s32 slot, s32* step) {
  // The queue is checked as well as the stage: right after a transition is queued the group may
  // still rest in its old stage, which would otherwise pass for a finished job.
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
      // The file name counts from 1 while the slot counts from 0, so slot 0 gives
      // "GVLT-9ZVeltra1".
      std::snprintf(name, sizeof name, "GVLT-9ZVeltra%d", int(slot) + 1);
      MemoryCardSetFileName("VELTRA", name, u8(slot));
      flowManager.QueueTransition(FG_MEMORY_CARD, save ? FS_MEMCARD_SAVE_POLL_SYNC : FS_MEMCARD_LOAD_POLL_SYNC);
      *step = 2;
      return false;
    }
    default:
      if (!idle || !MemoryCardReturnValueAvailable(&r)) return false;
      GSLog("frontend: card %s of slot %d %s (%d)", save ? "save" : "load", int(slot), r < 0 ? "failed" : "done", r);
      // The group is stopped after a failure too, so the next card job starts it afresh and step 0
      // backs up the tables as they are then.
      MemoryCardStopGroup();
      return true;
  }
}
