// The race-weekend hub: the sessions still open, the event's name and the
// ticker of the field's best laps between sessions.
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/allstar.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/car.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msginrace.h"
#include "ui/screens/uisutils.h"

namespace {
// Capacity of the ticker table; every loop that fills or reads it stops at this count.
constexpr s32 kTickerEntries = 43;
// SessionMenu can add seven entries at most (the two practice bits share one), so its entries[n++]
// stays inside the array. A new entry needs this raised.
constexpr s32 kMenuEntries = 7;
constexpr u32 kMenuTextSize = 256;  // 255 characters and the terminator
constexpr s32 kProductionSeries = 4;
constexpr s32 kHeadToHead = 5;
constexpr f32 kNoTime = 9999.99f;

// Session mask bits.
constexpr u16 kFirstPractice = 1, kQualify = 2, kHeat = 4, kSecondPractice = 8, kHappyHour = 16, kRace = 32;
// The six session bits together: 1 + 2 + 4 + 8 + 16 + 32.
constexpr u16 kAllSessions = 63;

// The car is only pointed at, not owned, and can outlive the race it came from, so TickerRows
// checks it before use.
struct TickerEntryT {
  Car_t* car;
  f32 time;
};
TickerEntryT _RWTickerStats[kTickerEntries] = {};
// 0 means not decided yet: TickerState works it out on the next query and then keeps the answer.
s32 _eRWCurrentTickerState = 0;

// The marker bytes take the call's arguments in the order they stand in the text: first the places
// to write to, then the values of the where clause.
constexpr char kSqlRaceName[] = "select 'MANR' into \x88 from 'ECAR' where 'DIAR' = \x82";
constexpr char kSqlPlayerDriver[] = "select 'DIRD' into \x82 from 'PMRC' where 'DILP' = \x82";
constexpr char kSqlQualified[] = "select count(*) into \x85 from 'SQRD' where 'DIRD' = \x82 and 'SRES' = \x82";
constexpr char kSqlQualifyCursor[] = "declare \x8A cursor for select * from 'SQRD' where 'SRES' = \x82 order by 'TPAL'";
constexpr char kSqlQualifyFetch[] = "fetch next \x8A 'DIRD' into \x82 and 'TPAL' into \x82";

// The Add helpers accept a null reply, so a message can be run for its effect alone.
void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
void AddText(FenraMessage* out, const char* text) {
  if (out) out->AddStringCopy(text);
}
void AddBool(FenraMessage* out, bool v) {
  if (out) out->AddBool(v ? 1 : 0);
}

// Keeps the low byte with its sign: 4 stays 4, while 255 becomes -1.
s32 Series() { return s32(s8(GameGetActiveSeries())); }

// The driver of a local player; -1 when no car row names the player.
s32 PlayerDriver(s32 player) {
  s32 driver = -1;
  QDbCompilePerformOp(nullptr, kSqlPlayerDriver, &driver, player);
  return driver;
}
bool HasQualifyingRow(s32 driver, s32 series) {
  u32 n = 0;
  // PlayerDriver's -1 counts as not qualified, without a query.
  if (driver < 0) return false;
  QDbCompilePerformOp(nullptr, kSqlQualified, &n, driver, series);
  return n > 0;
}
// Looks at four players at most. One player without a row is enough for false; with no local
// players the answer is true.
bool EveryPlayerQualified(s32 series) {
  const s32 players = GameGetNumPlayersLocal();
  for (s32 p = 0; p < players && p < 4; ++p)
    if (!HasQualifyingRow(PlayerDriver(p), series)) return false;
  return true;
}

// Collects the open entries in menu order, then always sends seven texts. With mask 34 (qualify
// and race), times still missing, series 0 and set-up allowed, the reply is Qualify, Start Race,
// Car Setup, Quit and three empty texts.
void SessionMenu(FenraMessage* out) {
  const u16 mask = GameGetRaceSessions();
  const bool allQualified = QualifyPlayerAllPlayersHaveQualifyTimes() != 0;
  const s32 series = Series();
  const char* entries[kMenuEntries] = {};
  s32 n = 0;
  if ((mask & (kFirstPractice | kSecondPractice)) && !allQualified) entries[n++] = "Practice";
  if ((mask & kQualify) && !allQualified && series != kProductionSeries) entries[n++] = "Qualify";
  if ((mask & kHeat) && !AllStarSorvicComplete() && RaceWeekendGetSession() != 4) entries[n++] = "Sorvic 125";
  if (mask & kHappyHour) entries[n++] = "Happy Hour";
  if (mask & kRace) entries[n++] = "Start Race";
  const bool noSetup = AllStarGetCurRaceAllStarType() == kHeadToHead || flowManager.IsGroupStarted(FG_DRAVIN) ||
                       GameGetSeriesFromRaceId(GameGetRaceId()) == kProductionSeries;
  if (!noSetup) entries[n++] = "Car Setup";
  entries[n++] = "Quit";
  // The unused places are sent as empty texts, so the reply has the same length for every mask.
  for (s32 i = 0; i < kMenuEntries; ++i) {
    char text[kMenuTextSize];
    std::snprintf(text, sizeof text, "%s", i < n ? entries[i] : "");
    AddText(out, text);
  }
}

bool TickerShown() {
  return !RaceIsCharityEvent(GameGetRaceId()) && GameGetAllStarType() != kHeadToHead &&
         (GameGetRaceSessions() & kAllSessions) != 0;
}

// Stable selection sort by time: among equal times the earlier entry stays first.
void SortTicker(s32 count) {
  for (s32 i = 0; i < count; ++i) {
    s32 best = i;
    // The strict comparison keeps the first of several equal times as the best.
    for (s32 j = i + 1; j < count; ++j)
      if (_RWTickerStats[j].time < _RWTickerStats[best].time) best = j;
    if (best != i) {
      // Example: times 5a, 5b, 3 become 3, 5a, 5b, where a swap would give 3, 5b, 5a.
      const TickerEntryT t = _RWTickerStats[best];
      // Shift rather than swap, so entries between keep their order.
      for (s32 k = best; k > i; --k) _RWTickerStats[k] = _RWTickerStats[k - 1];
      _RWTickerStats[i] = t;
    }
  }
}

// Modes 0 and 2 take lap times from the race monitor and sort them here; mode 1 reads the
// qualifying rows, which the query already orders by time. Another mode leaves the table as it
// was.
void FillTicker(s32 mode) {
  if (mode == 0 || mode == 2) {
    s32 racers = GameGetNumRacers();
    if (racers > kTickerEntries) racers = kTickerEntries;
    for (s32 p = 0; p < racers; ++p) {
      Car_t* car = RMOGetCarByPosition(p);
      // A position without a car still takes a slot, with the time that marks no lap, so it sorts
      // behind real laps.
      f32 t = kNoTime;
      if (car) t = mode == 2 ? RMOGetFastestLapTimeForHappyHour(car->iCarIndex) : RMOGetFastestLapTime(car->iCarIndex);
      _RWTickerStats[p] = {car, t};
    }
    SortTicker(racers > 0 ? racers : 0);
    return;
  }
  if (mode != 1) return;
  const s32 series = Series();
  s32 n = 0;
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlQualifyCursor, &c, series);
  const u32 rows = declared == QDB_ERROR_NONE ? ret.rowsAffected : 0;
  for (u32 r = 0; r < rows && n < kTickerEntries; ++r) {
    s32 driver = -1, ms = 0;
    if (QDbCompilePerformOp(nullptr, kSqlQualifyFetch, &c, &driver, &ms) != QDB_ERROR_NONE) break;
    // The database holds milliseconds: 83250 becomes 83.25 seconds.
    _RWTickerStats[n++] = {CarLookupCarByDriverID(driver), f32(ms) * 0.001f};
  }
  // Both results count as having made a cursor, so it is destroyed even when there was no row to
  // fetch.
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  // Local players without a qualifying row go last with no time, which keeps the list in order
  // without a sort.
  const s32 players = GameGetNumPlayersLocal();
  for (s32 p = 0; p < players && p < 4 && n < kTickerEntries; ++p)
    if (!HasQualifyingRow(PlayerDriver(p), series)) _RWTickerStats[n++] = {gPlayerCars[p], kNoTime};
}

// Always answers three rows of four values, from the given index on.
void TickerRows(s32 first, FenraMessage* out) {
  const s32 racers = GameGetNumRacers();
  for (s32 k = 0; k < 3; ++k) {
    // 64 bits, so that a first index near the top of s32 cannot overflow when k is added.
    const s64 index = s64(first) + k;
    const Car_t* car = index >= 0 && index < racers && index < kTickerEntries ? _RWTickerStats[index].car : nullptr;
    // Entries kept from an earlier race may name cars that are gone, or point
    // into the middle of a record of a car array allocated since.
    if (car && (!cars || car < cars || car >= cars + _NumCars ||
                (reinterpret_cast<uintptr_t>(car) - reinterpret_cast<uintptr_t>(cars)) % sizeof(Car_t) != 0))
      car = nullptr;
    // A driver whose car is not in the race shows as an empty row.
    if (!car) {
      AddInt(out, -1);
      AddText(out, "");
      AddText(out, "");
      AddBool(out, false);
      continue;
    }
    char time[kUISTimeTextSize] = "";
    // An entry still at kNoTime shows an empty time.
    if (_RWTickerStats[index].time < kNoTime) UISUtils_FormatTimeString(_RWTickerStats[index].time, time);
    const char* last = car->pInfo ? CarGetDriverLastName(car) : "";
    AddInt(out, CarGetDriverId(car));
    AddText(out, last ? last : "");
    AddText(out, time);
    AddBool(out, car->cPlayerIndex != -1 && car->cPlayerIndex != -2);
  }
}

// Series 4 gives 4. Otherwise nothing is stored until every local player has qualified; then 3 if
// the race is the only session left (mask exactly 32), else 1. Until then each query checks again.
s32 TickerState() {
  if (_eRWCurrentTickerState == 0) {
    const s32 series = Series();
    if (series == kProductionSeries)
      _eRWCurrentTickerState = 4;
    else if (EveryPlayerQualified(series))
      _eRWCurrentTickerState = GameGetRaceSessions() == kRace ? 3 : 1;
  }
  return s32(s8(_eRWCurrentTickerState & 0xFF));
}
}  // namespace

// Returns 1 for a message it handles and 0 for a number it does not know. Message 6 must fill the
// ticker before message 7 reads rows from it.
u8 MsgRaceWeekend(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: AddInt(out, RaceWeekendGetSession()); return 1;
    case 1: {
      const char* name = RaceWeekendGetSessionName();
      AddText(out, name ? name : "");
      return 1;
    }
    case 2: AddInt(out, RSGetRaceType()); return 1;
    case 3: SessionMenu(out); return 1;
    case 4: AddInt(out, TickerShown() ? 1 : 0); return 1;
    case 5: {
      char name[256] = "";
      QDbCompilePerformOp(nullptr, kSqlRaceName, name, s32(GameGetRaceId()));
      AddInt(out, GameGetNumRacers());
      AddInt(out, Series());
      AddText(out, name);
      AddInt(out, PlayerGetDriverId(PlayerIdE(0)));
      return 1;
    }
    case 6: FillTicker(in.GetIntField(0)); return 1;
    case 7: TickerRows(in.GetIntField(0), out); return 1;
    case 8: AddInt(out, TickerState()); return 1;
    // Writing 0 makes the next message 8 decide the state afresh.
    case 9: _eRWCurrentTickerState = in.GetIntField(0); return 1;
    case 11: AddInt(out, GameGetSeriesFromRaceId(GameGetRaceId())); return 1;
    default: return 0;
  }
}

// Drops the car pointers together with the state, so the next weekend starts with empty rows and
// an undecided ticker.
void MsgRaceWeekendReset() {
  std::memset(_RWTickerStats, 0, sizeof _RWTickerStats);
  _eRWCurrentTickerState = 0;
}
