// Results screens: the race statistics table with its summary, the live
// leaderboard, best laps per track, pole awards, the race winner and the
// post-race mode query.
//
// [SECTION] race statistics  [SECTION] leaderboard  [SECTION] best laps
// [SECTION] pole awards  [SECTION] race winner and post race
#include <cstdio>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/stylepoints.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "ui/customcar/customcardb.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/heldcursor.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msginrace.h"
#include "ui/screens/uisutils.h"

namespace {
// DriverNames reads the created driver's own table when it is given this id, so callers swap it in
// to show that name.
constexpr s32 kCreatedDriver = 4321;
constexpr s32 kHeadToHead = 5;

// The Add helpers accept a null reply, so a message can be run for its effect alone.
void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
void AddText(FenraMessage* out, const char* text) {
  if (out) out->AddStringCopy(text);
}
bool Started(int group) { return flowManager.IsGroupStarted(group) != 0; }

// A local human's car: a player index 0..3 and not remote.
bool LocalPlayerCar(const Car_t* car) { return car && car->cPlayerIndex >= 0 && car->iRemote == 0; }

// "%c. %s" of a first initial and a last name.
void Abbreviated(const char* first, const char* last, char* out, u32 size) {
  // A missing first name leaves a blank before the dot, and a missing last name leaves nothing
  // after it.
  std::snprintf(out, size, "%c. %s", first && first[0] ? first[0] : ' ', last ? last : "");
}

// The marker bytes take the call's arguments in order: the places to write to come first, then the
// values of the where clause.
constexpr char kSqlDriverName[] = "select 'MANF' into \x88 and 'MANL' into \x88 from 'RVRD' where 'DIRD' = \x82";
constexpr char kSqlCreatedName[] = "select 'MANF' into \x88 and 'MANL' into \x88 from 'TDAC'";
constexpr char kSqlRaceName[] = "select 'MANR' into \x88 from 'ECAR' where 'DIAR' = \x82";

// First and last name of a driver (the created driver's from 'TDAC'); empty when unknown.
void DriverNames(s32 driver, char* first, char* last) {
  // Cleared first, so the names read as empty when the query finds no row. No size is passed; the
  // callers here hand in 160-byte buffers.
  first[0] = last[0] = 0;
  if (driver == kCreatedDriver)
    QDbCompilePerformOp(nullptr, kSqlCreatedName, first, last);
  else
    QDbCompilePerformOp(nullptr, kSqlDriverName, first, last, driver);
}

// ---- [SECTION] race statistics ---------------------------------------------------------------------------
struct StatsColT {
  char label[21];
  const char* table;
  const char* column;
  // The order a column starts with when it is newly chosen: 0 ascending, 1 descending.
  u8 direction;
};
constexpr s32 kStatsCols = 8;
// The index is shared: it is the sort column of message 2, the place of the value in StatsRowT,
// and what StatsRowMessage picks the text format by. Moving a column means changing kSqlStatsFetch
// and those tests too.
constexpr StatsColT _DStats_Cols[kStatsCols] = {
    {"Name", "RVRD", "MANL", 0},     {"Finish", "SRRD", "SOPE", 0}, {"Start", "SRRD", "SOPS", 0},
    {"Laps", "SRRD", "PALN", 1},     {"Laps Led", "SRRD", "DLLN", 1}, {"Points", "SRRD", "TNPC", 1},
    {"Bonus", "SRRD", "UNOB", 1},    {"Earnings", "SRRD", "NRAE", 1},
};
constexpr s32 kRowValues = 5;  // the driver id and four column values

// Held from message 0 to message 1; the row messages seek in it instead of querying again.
HeldCursorT _DStats_Cursor;
// -1 matches no column, so the first BuildStatsQuery takes the column's own direction instead of
// flipping the last one.
s32 _DStats_SortColumn = -1;
u8 _DStats_SortDirection = 0;
// The race the table was built for. The summary, the margin and messages 8 and 13 use it too, so
// they agree with the rows.
s32 _DStats_RaceId = 0;
// Set by message 0 before the first query; it decides whether the race id comes from 'FNIG' or
// from the race monitor.
u8 _DStats_bSimulated = 0;

constexpr char kSqlSimRace[] = "select 'DIAR' into \x82 from 'FNIG'";
// Fetches in the order of _DStats_Cols, with the driver id in the place of the name.
constexpr char kSqlStatsFetch[] =
    "fetch next \x8A 'SRRD'.'DIRD' into \x82 and 'SRRD'.'SOPE' into \x82 and 'SRRD'.'SOPS' into \x82 and "
    "'SRRD'.'PALN' into \x82 and 'SRRD'.'DLLN' into \x82 and 'SRRD'.'TNPC' into \x82 and 'SRRD'.'UNOB' into \x82 and "
    "'SRRD'.'NRAE' into \x82";
constexpr char kSqlDriverPlayer[] = "select 'DILP' into \x82 from 'PMRC' where 'DIRD' = \x82";
constexpr char kSqlDriverSeriesPlayer[] =
    "select 'PMRC'.'DILP' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' "
    "where 'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = \x82";
constexpr char kSqlPurse[] = "select 'RUPR' into \x82 from 'ECAR' where 'DIAR' = \x82";
constexpr char kSqlRaceStats[] = "select 'LCSR' into \x82 and 'PLCR' into \x82 and 'HCLN' into \x82 from 'TTSR' where 'DIAR' = \x82";
// 'SOPE' counts finishing places from 0: 0 is the winner and 1 is second.
constexpr char kSqlPlace[] = "select 'TIPF' into \x86 and 'PALN' into \x82 from 'SRRD' where 'DIAR' = \x82 and 'SOPE' = \x82";
constexpr char kSqlTrackLength[] =
    "select 'KCRT'.'NELT' into \x86 from 'ECAR' inner join 'KCRT' on 'KCRT'.'DIRT' = 'ECAR'.'DIRT' where 'ECAR'.'DIAR' = \x82";

// All eight values of a row: driver id, then columns 1..7.
struct StatsRowT {
  // The -1 is a driver id that stands for none until a fetch fills the row.
  s32 v[kStatsCols] = {-1, 0, 0, 0, 0, 0, 0, 0};
};
// Moves the held cursor to row r and fetches it. On false the row must not be used; callers send
// their own blank answer.
bool StatsRow(s32 r, StatsRowT* row) {
  if (!_DStats_Cursor.Seek(r)) return false;
  s32* v = row->v;
  return QDbCompilePerformOp(nullptr, kSqlStatsFetch, &_DStats_Cursor.c, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                             &v[7]) == QDB_ERROR_NONE;
}

// Chooses the race and the direction, then opens the cursor. Asking for the same column again
// flips the order: after column 1 ascending, another 1 gives descending, while 3 starts descending
// at once. The column must be 0..7, as it indexes the table unchecked.
void BuildStatsQuery(s32 column) {
  // Zeroed first, so a simulated race that cannot be found does not leave the previous race's id
  // behind.
  _DStats_RaceId = 0;
  if (_DStats_bSimulated)
    QDbCompilePerformOp(nullptr, kSqlSimRace, &_DStats_RaceId);
  else
    _DStats_RaceId = RMOGetRaceId();
  if (column != _DStats_SortColumn) {
    _DStats_SortColumn = column;
    _DStats_SortDirection = _DStats_Cols[column].direction;
  } else {
    _DStats_SortDirection = _DStats_SortDirection ? 0 : 1;
  }
  const StatsColT& col = _DStats_Cols[column];
  char sql[512];
  // Only the order clause is put in as text, with names from the constant table; the race id stays
  // a bound argument. Equal values are ordered by last name, then first name.
  std::snprintf(sql, sizeof sql,
                "declare \x8A cursor for select * from 'SRRD' inner join 'RVRD' on 'RVRD'.'DIRD' = 'SRRD'.'DIRD' "
                "where 'SRRD'.'DIAR' = \x82 order by '%s'.'%s' %s and 'RVRD'.'MANL' and 'RVRD'.'MANF'",
                col.table, col.column, _DStats_SortDirection ? "desc" : "asc");
  _DStats_Cursor.Open(sql, _DStats_RaceId);
}

// Fields are the row, the first column, the end and the start of the wanted part of the list. With
// column 2 and start 1, list[1] holds value 2 (Start) and list[2] holds value 3 (Laps); the text
// loop uses the same column numbers to pick the formats.
void StatsRowMessage(const FenraMessage& in, FenraMessage* out) {
  const s32 r = in.GetIntField(0), c0 = in.GetIntField(1), start = in.GetIntField(3);
  s32 end = in.GetIntField(2);
  // The list holds five values: an end past them would read beyond it.
  if (end > kRowValues) end = kRowValues;
  StatsRowT row;
  if (!StatsRow(r, &row)) {
    for (s32 i = 0; i < end; ++i) AddText(out, " ");
    AddInt(out, 0);
    return;
  }
  s32 list[kRowValues] = {row.v[0], 0, 0, 0, 0};
  for (s32 j = 1; j < kRowValues; ++j) {
    // Added in 64 bits so that large fields cannot wrap round into the table; a column outside
    // 1..7 reads as 0.
    const s64 k = s64(c0) + start + j - 1;
    list[j] = k >= 1 && k < kStatsCols ? row.v[k] : 0;
  }
  char first[160], last[160], name[kUISDriverNameSize];
  // In a career head-to-head race the local player's car is shown under the created driver's name.
  s32 driver = row.v[0];
  if (Started(FG_CAREER) && GameGetAllStarType() == kHeadToHead && LocalPlayerCar(CarLookupCarByDriverID(driver)))
    driver = kCreatedDriver;
  DriverNames(driver, first, last);
  Abbreviated(first, last, name, sizeof name);
  AddText(out, name);
  // A negative start is raised to 0 so that the list is not read before its beginning.
  for (s32 i = start < 0 ? 0 : start; i < end; ++i) {
    const s64 k = s64(c0) + i;
    const s32 value = list[i];
    char text[32];
    // Finish and start are stored from 0, so 1 is added: a stored 0 is shown as position 1.
    if (k == 1 || k == 2)
      UISUtils_FormatPos(u8(u8(value) + 1), text, sizeof text);
    else if (k == 3 || k == 4 || k == 7)
      std::snprintf(text, sizeof text, "%d", int(value));
    else if (k == 5 || k == 6)
      std::snprintf(text, sizeof text, "%d pts", int(value));
    else
      std::snprintf(text, sizeof text, " ");
    AddText(out, text);
  }
}

// Answers the name header and four labels. The first label's column is the sum of two fields: a
// sum of 1 gives Finish, Start, Laps and Laps Led. Columns outside the table are sent as a blank,
// so the reply always has five texts.
void StatsHeaders(const FenraMessage& in, FenraMessage* out) {
  const s64 first = s64(in.GetIntField(0)) + in.GetIntField(2);
  AddText(out, "Name");
  for (s64 k = first; k < first + 4; ++k) AddText(out, k >= 0 && k < kStatsCols ? _DStats_Cols[k].label : " ");
}

// The time between first and second, or how many laps down second is.
void Margin(char* out, u32 size) {
  f32 t1 = 0.0f, t2 = 0.0f;
  s32 l1 = 0, l2 = 0;
  const bool first = QDbCompilePerformOp(nullptr, kSqlPlace, &t1, &l1, _DStats_RaceId, 0) == QDB_ERROR_NONE;
  const bool second = QDbCompilePerformOp(nullptr, kSqlPlace, &t2, &l2, _DStats_RaceId, 1) == QDB_ERROR_NONE;
  // Emptied before the early return, so the caller always gets a terminated text.
  out[0] = 0;
  // A race of one car has no margin.
  if (!first || !second) return;
  // On equal laps the gap is the difference of the two finishing times.
  if (l1 == l2) {
    char t[kUISTimeTextSize];
    UISUtils_FormatLongTimeString(t2 - t1, t);
    std::snprintf(out, size, "%s", t);
    return;
  }
  // A lapped second place is shown in laps: 200 against 198 gives "2 Laps", 200 against 199 gives
  // "1 Lap".
  const s32 d = l1 - l2;
  std::snprintf(out, size, d == 1 ? "%d Lap" : "%d Laps", int(d));
}

// Both paths answer two numbers and then six texts, so the reader needs no separate layout for the
// blank summary of a career's simulated race.
void StatsSummary(FenraMessage* out) {
  if (Started(FG_CAREER) && _DStats_bSimulated) {
    AddInt(out, -1);
    AddInt(out, -1);
    for (int i = 0; i < 6; ++i) AddText(out, "");
    return;
  }
  s32 purse = 0;
  QDbCompilePerformOp(nullptr, kSqlPurse, &purse, _DStats_RaceId);
  // Overrides the stored purse: a career head-to-head race shows none.
  if (Started(FG_CAREER) && GameGetAllStarRaceType() == kHeadToHead) purse = 0;
  s32 cautions = 0, cautionLaps = 0, leadChanges = 0;
  QDbCompilePerformOp(nullptr, kSqlRaceStats, &cautions, &cautionLaps, &leadChanges, _DStats_RaceId);
  char cautionText[48], changes[16], margin[32], time[kUISTimeTextSize], speed[kUISSpeedTextSize], name[256] = "";
  std::snprintf(cautionText, sizeof cautionText, "%d for %d laps", int(s16(cautions)), int(s16(cautionLaps)));
  std::snprintf(changes, sizeof changes, "%d", int(leadChanges));
  Margin(margin, sizeof margin);
  // Stays 0 when the race has no winner row; the time text and the speed are then worked out from
  // 0.
  f32 winnerTime = 0.0f;
  s32 winnerLaps = 0;
  QDbCompilePerformOp(nullptr, kSqlPlace, &winnerTime, &winnerLaps, _DStats_RaceId, 0);
  UISUtils_FormatLongTimeString(winnerTime, time);
  f32 mph = 0.0f;
  if (_DStats_bSimulated) {
    f32 length = 0.0f;
    QDbCompilePerformOp(nullptr, kSqlTrackLength, &length, _DStats_RaceId);
    // The factor is 1/3600, seconds to hours. With a length of 1.5, 200 laps and 7200 seconds, the
    // speed is 300 / 2 = 150.
    const f32 hours = winnerTime * 0.00027777778f;
    // A race without a time has no speed.
    if (hours > 0.0f) mph = length * f32(winnerLaps) / hours;
  } else {
    // For a race that was driven, the game supplies the average speed from the winner's time.
    mph = GameGetAvgRaceSpeed(winnerTime);
  }
  UISUtils_FormatSpeedString(mph, speed);
  QDbCompilePerformOp(nullptr, kSqlRaceName, name, _DStats_RaceId);
  AddInt(out, _DStats_RaceId);
  AddInt(out, purse);
  AddText(out, cautionText);
  AddText(out, changes);
  AddText(out, margin);
  AddText(out, time);
  AddText(out, speed);
  AddText(out, name);
}

// ---- [SECTION] leaderboard ---------------------------------------------------------------------------
void LeaderboardRow(s32 position, FenraMessage* out) {
  const s32 series = GameGetActiveSeries();
  Car_t* car = RMOGetCarByPosition(position);
  // A finish time of 0 means the car has not finished yet. It gets the same blank row as a
  // position without a car, with the seven values in the usual order.
  const f32 finish = car ? RMOGetRaceFinishTime(car->iCarIndex) : 0.0f;
  if (!car || finish == 0.0f) {
    AddInt(out, -1);
    AddInt(out, series);
    AddText(out, " ");
    AddText(out, " ");
    AddInt(out, -1);
    AddInt(out, -2);
    AddInt(out, 0);
    return;
  }
  char name[330];
  s32 driver = CarGetDriverId(car);
  // In a head-to-head race the local player's car runs under the created driver, so both the name
  // and the id are replaced.
  if (GameGetAllStarType() == kHeadToHead && LocalPlayerCar(car)) {
    char first[160] = "", last[160] = "";
    DriverGetName(kCreatedDriver, first, last);
    std::snprintf(name, sizeof name, "%s %s", first, last);
    driver = kCreatedDriver;
  } else {
    const char* first = car->pInfo ? CarGetDriverFirstName(car) : "";
    const char* last = car->pInfo ? CarGetDriverLastName(car) : "";
    std::snprintf(name, sizeof name, "%s %s", first ? first : "", last ? last : "");
  }
  // Larger than a time text, to leave room for the plus sign put in front of it.
  char gap[kUISTimeTextSize + 2];
  Car_t* leader = RMOGetCarByPosition(0);
  const s32 leaderLaps = leader ? RMOGetLapNum(leader->iCarIndex) : 0;
  const s32 laps = RMOGetLapNum(car->iCarIndex);
  // The first position shows its full race time; the rows below show their distance to it.
  if (position == 0 || !leader) {
    UISUtils_FormatLongTimeString(finish, gap);
  } else if (laps >= leaderLaps) {
    char t[kUISTimeTextSize];
    // On the leader's lap count the gap is in time: a finish of 3605 against 3600 gives a plus
    // sign and five seconds.
    UISUtils_FormatLongTimeString(finish - RMOGetRaceFinishTime(leader->iCarIndex), t);
    std::snprintf(gap, sizeof gap, "+%s", t);
  } else {
    // A car with fewer laps shows the laps missing: 198 against the leader's 200 gives "-2".
    std::snprintf(gap, sizeof gap, "-%d", int(leaderLaps - laps));
  }
  // The first four bytes of the set-up, or -1 for a car without one. They are copied out with
  // memcpy, so the record's type and alignment do not matter.
  s32 setupWord = -1;
  if (car->pSetup) std::memcpy(&setupWord, car->pSetup, sizeof setupWord);
  AddInt(out, driver);
  AddInt(out, series);
  AddText(out, name);
  AddText(out, gap);
  AddInt(out, setupWord);
  AddInt(out, s32(s8(car->cPlayerIndex)));
  AddInt(out, 0);
}

// ---- [SECTION] best laps ---------------------------------------------------------------------------
HeldCursorT _BestLaps_Cursor;
// Remembered so that the rows' record lookup and the reopening after a delete use the series the
// list was opened with.
s32 _BestLaps_Series = 0;

// Filters both the lap table and the joined 'LKTI' by series, which is why OpenBestLaps passes the
// series twice.
constexpr char kSqlBestLapCursor[] =
    "declare \x8A cursor for select * from 'SHLB' inner join 'KCRT' on 'KCRT'.'DHPT' = 'SHLB'.'DHPT' "
    "inner join 'LKTI' on 'LKTI'.'DIRT' = 'KCRT'.'DIRT' where 'SHLB'.'SRES' = \x82 and 'LKTI'.'SRES' = \x82 "
    "order by 'KCRT'.'ROST'";
constexpr char kSqlBestLapFetch[] =
    "fetch next \x8A 'SHLB'.'DHPT' into \x82 and 'SHLB'.'DIRD' into \x82 and 'SHLB'.'TPAL' into \x82";
constexpr char kSqlPlayerRecord[] =
    "select 'DIRD' into \x82 and 'TPAL' into \x82 and 'TNOM' into \x82 and 'YYAD' into \x82 and 'RAEY' into \x82 "
    "from 'MTLB' where 'DHPT' = \x82 and 'SRES' = \x82";
constexpr char kSqlTrackShortName[] = "select 'MNST' into \x88 from 'KCRT' where 'DHPT' = \x82";
constexpr char kSqlDeleteRecord[] = "delete from 'MTLB' where 'DHPT' = \x82";

void OpenBestLaps(s32 series) {
  _BestLaps_Series = series;
  _BestLaps_Cursor.Open(kSqlBestLapCursor, series, series);
}

// Fetches the track key, driver and lap time of row r. On false the outputs may still hold what
// the caller preset.
bool BestLapKey(s32 r, s32* track, s32* driver, s32* ms) {
  if (!_BestLaps_Cursor.Seek(r)) return false;
  return QDbCompilePerformOp(nullptr, kSqlBestLapFetch, &_BestLaps_Cursor.c, track, driver, ms) == QDB_ERROR_NONE;
}

// The list's cursor supplies the track and its default best lap; a row in 'MTLB' for that track
// and series replaces the driver and time and adds a date. The last value tells which of the two
// was shown.
void BestLapRow(s32 r, FenraMessage* out) {
  s32 track = -1, driver = -1, ms = 0;
  if (!BestLapKey(r, &track, &driver, &ms)) {
    // The blank row has the same four texts and one number as a filled one.
    for (int i = 0; i < 4; ++i) AddText(out, "");
    AddInt(out, 0);
    return;
  }
  s32 pDriver = -1, pMs = 0, month = 0, day = 0, year = 0;
  const bool player = QDbCompilePerformOp(nullptr, kSqlPlayerRecord, &pDriver, &pMs, &month, &day, &year, track,
                                          _BestLaps_Series) == QDB_ERROR_NONE;
  char date[32] = "";
  if (player) {
    driver = pDriver;
    ms = pMs;
    // Must come after the record's driver id is taken: a record set in a custom car is shown under
    // the created driver's name.
    if (CustomCarDBIsCustomCar(DriverGetCarId(driver, _BestLaps_Series))) driver = kCreatedDriver;
    // Two digits each, with the year counted from 2000: month 3, day 7, year 2004 gives 03/07/04.
    std::snprintf(date, sizeof date, "%02u/%02u/%02u", unsigned(month), unsigned(day), unsigned(year - 2000));
  }
  char trackName[256] = "", first[160], last[160], name[kUISDriverNameSize], time[kUISTimeTextSize];
  QDbCompilePerformOp(nullptr, kSqlTrackShortName, trackName, track);
  DriverNames(driver, first, last);
  Abbreviated(first, last, name, sizeof name);
  // Lap times are stored in milliseconds: 31500 becomes 31.5 seconds.
  UISUtils_FormatTimeString(f32(ms) * 0.001f, time);
  AddText(out, trackName);
  AddText(out, name);
  AddText(out, time);
  AddText(out, date);
  AddInt(out, player ? 1 : 0);
}

// ---- [SECTION] pole awards ---------------------------------------------------------------------------
HeldCursorT _PoleAwards_Cursor;

constexpr char kSqlPoleCursor[] =
    "declare \x8A cursor for select * from 'LPSD' where 'SRES' = \x82 order by 'LOPN' desc";
constexpr char kSqlPoleFetch[] = "fetch next \x8A 'DIRD' into \x82 and 'LOPN' into \x82";

// Answers the name, the number of poles and which of the first two players the driver is; -2 means
// neither, and is also sent for a row that cannot be read.
void PoleRow(s32 r, FenraMessage* out) {
  s32 driver = -1, poles = 0;
  if (!_PoleAwards_Cursor.Seek(r) ||
      QDbCompilePerformOp(nullptr, kSqlPoleFetch, &_PoleAwards_Cursor.c, &driver, &poles) != QDB_ERROR_NONE) {
    AddText(out, "");
    AddInt(out, 0);
    AddInt(out, -2);
    return;
  }
  char first[160], last[160], name[330];
  DriverNames(driver, first, last);
  std::snprintf(name, sizeof name, "%s %s", first, last);
  AddText(out, name);
  AddInt(out, poles);
  AddInt(out, driver == PlayerGetDriverId(0) ? 0 : driver == PlayerGetDriverId(1) ? 1 : -2);
}

// ---- [SECTION] race winner and post race -------------------------------------------------------------
s32 _RaceWinner_PlayerID = -1;

constexpr char kSqlWinnerDriver[] = "select 'DIRD' into \x82 from 'PMRC' where 'DILP' = \x82";
constexpr char kSqlTrackLongName[] =
    "select 'KCRT'.'MNRT' into \x88 from 'ECAR' inner join 'KCRT' on 'KCRT'.'DIRT' = 'ECAR'.'DIRT' where 'ECAR'.'DIAR' = \x82";
}  // namespace

// Message 0 sets the race and opens the cursor that the row messages read, and message 1 releases
// it. Known messages return 1 even when the row or column asked for does not exist; unknown ones
// return 0.
u8 MsgRaceStats(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0:
      // Opened from the front end, the screen shows a simulated race; from elsewhere, the race
      // that was driven.
      _DStats_bSimulated = flowManager.GetActiveStage(FG_INTERFACE) == FS_INTERFACE_FRONTEND ? 1 : 0;
      if (_DStats_bSimulated && Started(FG_CAREER)) {
        SeasonMgrUnlockChampionshipCard();
        flowManager.QueueTransition(FG_CAREER, FS_CAREER_MANAGEMENT);
      }
      // Both are reset before the build; otherwise a column 1 left from the last visit would count
      // as chosen again and flip to descending.
      _DStats_SortDirection = 0;
      _DStats_SortColumn = -1;
      BuildStatsQuery(1);
      AddInt(out, Started(FG_CAREER) ? 1 : 0);
      return 1;
    case 1:
      _DStats_Cursor.Release();
      // Head-to-head statistics are wiped on leaving the screen, but not while a simulation runs
      // or the race group is still started.
      if (!RSIM_IsCurrentlySimulating() && GameGetAllStarRaceType() == kHeadToHead && !Started(FG_RACE))
        RMOWipeAllStarStats();
      return 1;
    case 2: {
      const s32 column = in.GetIntField(0);
      // Columns outside the table are refused: the order stays as it was.
      if (column < 0 || column >= kStatsCols) return 1;
      // The old cursor is released before the new order is opened in the same holder.
      _DStats_Cursor.Release();
      BuildStatsQuery(column);
      return 1;
    }
    case 3: AddInt(out, _DStats_Cursor.rows); return 1;
    // The seven columns beside the name.
    case 4: AddInt(out, 7); return 1;
    case 5: StatsRowMessage(in, out); return 1;
    case 6: StatsHeaders(in, out); return 1;
    case 7: StatsSummary(out); return 1;
    case 8: {
      StatsRowT row;
      if (StatsRow(in.GetIntField(0), &row)) {
        // Stays -2 when no local player drives this driver in the race's series.
        s32 player = -2;
        QDbCompilePerformOp(nullptr, kSqlDriverSeriesPlayer, &player, row.v[0], GameGetSeriesFromRaceId(u16(_DStats_RaceId)));
        AddInt(out, player);
      }
      if (out) out->AddBool(254);
      return 1;
    }
    case 9: AddInt(out, RSIM_IsCurrentlySimulating() ? 0 : 1); return 1;
    case 10: {
      StatsRowT row;
      // Unlike message 8, this always answers two numbers, with -1 for a missing row or a driver
      // who is not a player.
      s32 driver = -1, player = -1;
      if (StatsRow(in.GetIntField(0), &row)) {
        driver = row.v[0];
        QDbCompilePerformOp(nullptr, kSqlDriverPlayer, &player, driver);
      }
      AddInt(out, driver);
      AddInt(out, player);
      return 1;
    }
    case 11: return 1;  // the team number: accepted, answered with nothing
    case 13:
      // The charity test comes first, so a charity race is named so whatever its all-star type.
      AddText(out, RaceIsCharityEvent(_DStats_RaceId)                           ? "charity"
                   : AllStarGetTypeByRaceId(u16(_DStats_RaceId)) == kHeadToHead ? "head2head"
                                                                                 : "event");
      return 1;
    default: return 0;
  }
}

// Message 0 answers both counts and always four positions, -1 for a place without a player or car;
// message 1 answers one row. The return is 1 for any message.
u8 MsgLeaderboard(u16 message, const FenraMessage& in, FenraMessage* out) {
  if (message == 0) {
    const s32 players = GameGetNumPlayers();
    AddInt(out, players);
    AddInt(out, GameGetNumRacers());
    for (s32 p = 0; p < 4; ++p) {
      // Player slots at or past the current count are not read.
      const Car_t* car = p < players ? gPlayerCars[p] : nullptr;
      AddInt(out, car ? RMOGetRacePosition(car->iCarIndex) : -1);
    }
  } else if (message == 1) {
    LeaderboardRow(in.GetIntField(0), out);
  }
  return 1;
}

u8 MsgBestLaps(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0:
      // Releases a cursor left from an earlier opening, so message 0 can be sent again to change
      // the series.
      _BestLaps_Cursor.Release();
      OpenBestLaps(in.GetIntField(0));
      AddInt(out, _BestLaps_Cursor.rows);
      return 1;
    case 1: _BestLaps_Cursor.Release(); return 1;
    case 2: BestLapRow(in.GetIntField(0), out); return 1;
    case 3: {
      s32 track = -1, driver = -1, ms = 0;
      // The row's track key must be fetched before the delete. The list is then opened again for
      // the same series, so later row requests run against a new cursor.
      if (BestLapKey(in.GetIntField(0), &track, &driver, &ms)) {
        QDbCompilePerformOp(nullptr, kSqlDeleteRecord, track);
        OpenBestLaps(_BestLaps_Series);
      }
      return 1;
    }
    case 4:
      OpenBestLaps(in.GetIntField(0));
      // Opens the list as message 0 does and also marks achievement 5 as completed.
      StylePointsManagerC::SetAchievementCompleted(5);
      AddInt(out, _BestLaps_Cursor.rows);
      return 1;
    default: return 0;
  }
}

// Message 0 opens the list for the series in field 0, message 2 reads its rows and message 1
// releases it. Unknown messages return 1 with an empty answer.
u8 MsgPoleAwards(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0:
      _PoleAwards_Cursor.Open(kSqlPoleCursor, in.GetIntField(0));
      AddInt(out, _PoleAwards_Cursor.rows);
      AddInt(out, Started(FG_CAREER) ? 1 : 0);
      AddInt(out, SeriesGetHighestSeries());
      break;
    case 1: _PoleAwards_Cursor.Release(); break;
    case 2: PoleRow(in.GetIntField(0), out); break;
    default: break;
  }
  return 1;
}

u8 MsgRaceWinner(u16 message, const FenraMessage&, FenraMessage* out) {
  if (message != 0) return 1;
  // Stays -1 when no winning player has been set. A head-to-head race needs no lookup, since its
  // winner is shown as the created driver.
  s32 driver = -1;
  if (GameGetAllStarType() == kHeadToHead)
    driver = kCreatedDriver;
  else if (_RaceWinner_PlayerID >= 0)
    QDbCompilePerformOp(nullptr, kSqlWinnerDriver, &driver, _RaceWinner_PlayerID);
  char race[256] = "", track[256] = "";
  const s32 raceId = RMOGetRaceId();
  QDbCompilePerformOp(nullptr, kSqlRaceName, race, raceId);
  QDbCompilePerformOp(nullptr, kSqlTrackLongName, track, raceId);
  AddInt(out, driver);
  AddInt(out, GameGetActiveSeries());
  AddText(out, race);
  AddText(out, track);
  return 1;
}

// Must be called before message 0 of MsgRaceWinner, which looks the driver up from this player.
// The value is kept until the next call.
void MsgRaceWinnerSetPlayerID(s32 player) { _RaceWinner_PlayerID = player; }

u8 MsgPostRace(u16 message, const FenraMessage&, FenraMessage* out) {
  if (message != 0) return 0;
  AddInt(out, GameGetGameMode());
  return 1;
}

// Releases the three cursors this file holds between messages; the chosen column, direction and
// series are left as they are.
void MsgResultsRelease() {
  _DStats_Cursor.Release();
  _BestLaps_Cursor.Release();
  _PoleAwards_Cursor.Release();
}
