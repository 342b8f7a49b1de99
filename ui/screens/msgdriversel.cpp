// Driver select, favourite driver and driver info: who each player drives
// (drivers and custom cars of the series being set up, paint schemes), the
// favourite kept in the save, and a driver's biography and yearly figures.
//
// [SECTION] driver select  [SECTION] favourite driver  [SECTION] driver info
#include <cstdio>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/career.h"
#include "ui/customcar/customcardb.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/unlock.h"
#include "game/race/input.h"
#include "game/race/inputpad.h"
#include "ui/host/fenramessage.h"
#include "ui/host/uiservices.h"
#include "ui/screens/heldcursor.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgracesetup.h"
#include "ui/screens/uisutils.h"

namespace {
// Lets scripts pick cars and drivers, save a favourite driver and read a driver's details, each
// through numbered messages over database cursors that stay open between requests. The driver list
// shows drivers first and custom cars after them, so a row number below the driver count belongs
// to one cursor and the rest to the other. Who holds a car is kept in the database as a player
// number, with -2 for nobody. Message 0 of driver select must run before the row messages.
// GetDriver remembers the last driver looked at, and driver info works from that.
void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
void AddText(FenraMessage* out, const char* text) {
  if (out) out->AddStringCopy(text);
}
bool Started(int group) { return flowManager.IsGroupStarted(group) != 0; }
bool PlainSeason() { return Started(FG_SEASON) && !Started(FG_CAREER); }
// NOROWRESOLVE counts as declared too, so that cursor also needs destroying; after any other error
// the cursor is left alone.
void Destroy(QDbExprCursor_t* c, QDbErrorE declared) {
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(c);
}

// ---- [SECTION] driver select ---------------------------------------------------------------------
constexpr s32 kPlayers = 4;
constexpr s32 kCategories = 5;
constexpr s32 kCustomCategory = 4;
constexpr s32 kCustomCarType = 3;
// Means nobody holds the car. The release statements below and DriverRowT write the same -2 as a
// literal, so the values have to change together.
constexpr s32 kNoPlayer = -2;
constexpr s32 kCustomScheme = -2;
constexpr s32 kCustomDriverScheme = -22222;
constexpr s32 kUnsetFavourite = 5;  // the driver an unset favourite stands for
constexpr s32 kProductionSeries = 4;
constexpr u8 kNoCachedScheme = 255;

constexpr char kSqlHeldCar[] =
    "select 'PMRC'.'DIRC' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' "
    "where 'PMRC'.'DILP' = \x82 and 'SRAC'.'SRES' = \x82";
constexpr char kSqlReleaseAll[] = "update 'PMRC' set 'DILP' = -2 where 'DILP' != -2";
// Players 0 and 1 keep their cars here; DriverSelectInit uses this in a season outside a career
// and the full release otherwise.
constexpr char kSqlReleaseOthers[] = "update 'PMRC' set 'DILP' = -2 where 'DILP' != 0 and 'DILP' != 1 and 'DILP' != -2";
constexpr char kSqlReleasePlayer[] = "update 'PMRC' set 'DILP' = -2 where 'DILP' = \x82";
constexpr char kSqlCustomCursor[] =
    "declare \x8A cursor for select * from 'RACC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'RACC'.'DIRC' "
    "where 'RACC'.'AVAI' = 1 and 'SRAC'.'PYTC' = 3 and 'SRAC'.'SRES' = \x82 and 'RACC'.'DIRC' != \x82 "
    "order by 'RACC'.'MUNC'";
constexpr char kSqlCustomFetch[] =
    "fetch next \x8A 'RACC'.'DIRC' into \x82 and 'RACC'.'DISC' into \x82 and 'RACC'.'LDMC' into \x82 and "
    "'RACC'.'DMNC' into \x88";
// The sort order fixes what a row number means in messages 2, 3, 5 and 6. The production statement
// below sorts the same way but asks for one model instead of ruling out model 3.
constexpr char kSqlDriverCursor[] =
    "declare \x8A cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' "
    "inner join 'RDLU' on 'RDLU'.'DIRC' = 'PMRC'.'DIRC' inner join 'RVRD' on 'RVRD'.'DIRD' = 'PMRC'.'DIRD' "
    "where 'SRAC'.'SRES' = \x82 and 'SRAC'.'TACD' != 4 and 'SRAC'.'LDMC' != 3 and 'SRAC'.'LESC' != 255 "
    "order by 'SRAC'.'LESC' and 'SRAC'.'MUNC' and 'RVRD'.'MANL' and 'RVRD'.'MANF'";
constexpr char kSqlProductionCursor[] =
    "declare \x8A cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' "
    "inner join 'RDLU' on 'RDLU'.'DIRC' = 'PMRC'.'DIRC' inner join 'RVRD' on 'RVRD'.'DIRD' = 'PMRC'.'DIRD' "
    "where 'SRAC'.'SRES' = \x82 and 'SRAC'.'TACD' != 4 and 'SRAC'.'LDMC' = \x82 and 'SRAC'.'LESC' != 255 "
    "order by 'SRAC'.'LESC' and 'SRAC'.'MUNC' and 'RVRD'.'MANL' and 'RVRD'.'MANF'";
// Columns come out in the order in which DriverRow passes its pointers, so a change here needs the
// same change there.
constexpr char kSqlDriverFetch[] =
    "fetch next \x8A 'PMRC'.'DIRD' into \x82 and 'PMRC'.'DIRC' into \x82 and 'SRAC'.'SRES' into \x82 and "
    "'SRAC'.'LDMC' into \x82 and 'SRAC'.'DMNC' into \x88 and 'RVRD'.'MANF' into \x88 and 'RVRD'.'MANL' into \x88 and "
    "'PMRC'.'DILP' into \x82";
constexpr char kSqlCarHolder[] = "select 'DILP' into \x82 and 'DIRD' into \x82 and 'NTSC' into \x82 from 'PMRC' where 'DIRC' = \x82";
constexpr char kSqlCarType[] = "select 'PYTC' into \x82 from 'SRAC' where 'DIRC' = \x82";
constexpr char kSqlSchemeCount[] = "select count(*) into \x85 from 'KSRC' where 'DIRC' = \x82";
constexpr char kSqlScheme[] = "select 'DITC' into \x82 from 'KSRC' where 'DIRC' = \x82 and 'NXTC' = \x82";
constexpr char kSqlChooseScheme[] = "update 'PMRC' set 'NTSC' = \x82 where 'DIRC' = \x82";
constexpr char kSqlDriverCar[] =
    "select 'PMRC'.'DIRC' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' "
    "where 'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = \x82";
constexpr char kSqlDriverProductionCar[] =
    "select 'PMRC'.'DIRC' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' "
    "where 'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = \x82 and 'SRAC'.'LDMC' = \x82";
constexpr char kSqlHeldRecord[] =
    "select 'PMRC'.'DIRD' into \x82 and 'PMRC'.'NTSC' into \x82 and 'SRAC'.'LDMC' into \x82 from 'PMRC' inner join "
    "'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DILP' = \x82 and 'SRAC'.'SRES' = \x82";
constexpr char kSqlDefaults[] = "select 'DIRC' into \x82 and 'DICD' into \x82 and '2IRC' into \x82 and '2ICD' into \x82 from 'ERPP'";
constexpr char kSqlSetFirstDefault[] = "update 'ERPP' set 'DIRC' = \x82 and 'DICD' = \x82";
constexpr char kSqlSetSecondDefault[] = "update 'ERPP' set '2IRC' = \x82 and '2ICD' = \x82";
constexpr char kSqlAnyFreeCar[] =
    "declare \x8A cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' "
    "inner join 'RDLU' on 'RDLU'.'DIRC' = 'PMRC'.'DIRC' where 'SRAC'.'SRES' = \x82 and 'SRAC'.'TACD' = 0";
constexpr char kSqlCarFetch[] = "fetch next \x8A 'PMRC'.'DIRC' into \x82 and 'PMRC'.'DILP' into \x82";
constexpr char kSqlPlayerCount[] = "select 'LPMN' into \x82 from 'FNIG'";
constexpr char kSqlLocalCount[] = "select 'LLPN' into \x82 from 'FNIG'";
constexpr char kSqlSetPlayerCounts[] = "update 'FNIG' set 'LPMN' = \x82 and 'LLPN' = \x82";
constexpr char kSqlPlayerCar[] = "select 'DIRC' into \x82 and 'NTSC' into \x82 from 'PMRC' where 'DILP' = \x82";
constexpr char kSqlGiveCar[] = "update 'PMRC' set 'DILP' = \x82 and 'NTSC' = \x82 where 'DIRC' = \x82";
constexpr char kSqlClearQualifying[] = "delete from 'SQRD'";

struct CarInfoT {
  s32 scheme;
  s32 model;
};
struct CachedPlayerT {
  s32 car;
  u8 scheme;
};

// The drivers of the series (rows 0..N-1 of the screen) and the custom cars (N..N+M-1).
HeldCursorT _gmDsel_aDriverCursorCursor;
HeldCursorT _gmDsel_customCarCursor;
s8 _gmDsel_aCurrentPlayerCategory[kPlayers] = {};
u16 _gmDsel_aaCategorySizes[kPlayers][kCategories] = {};
s32 _gmDsel_aCurrentSelectedCarID[kPlayers] = {-1, -1, -1, -1};
// The car each player held when message 0 ran, later the one given back through message 4;
// DefaultRow tries it first.
s32 _gmDsel_OldCars[kPlayers] = {-1, -1, -1, -1};
CarInfoT _gmDsel_CarInfo[kPlayers] = {};
// The line-up as it was before a season visit changed it: SetNumberOfPlayers fills it and
// HackDriverSelect_RestorePlayersAndCars gives the cars back from it. A car of -1 means the player
// had none.
CachedPlayerT _DriverSelect_SeasonCachedInfo[kPlayers] = {};
u32 _uDriverSelect_SeasonNumCachedPlayers = 0;
// Makes the line-up get cached once a visit. A second SetNumberOfPlayers would otherwise store the
// already released players over the real ones.
u8 _bDriverSelect_Entered = 0;
// Outlives ReleaseCursors, so driver info can still use it after driver select has shut down.
s32 _DrivSel_CurrentDriverId = -1;
u8 _gmDsel_bIsInited = 0;

// The cursors were opened for the series set at message 0, so they need a new message 0 once this
// value changes.
s32 Series() { return eActiveQuickRaceSeries_HACK; }
bool ValidPlayer(s32 p) { return p >= 0 && p < kPlayers; }

void ReleaseCursors() {
  _gmDsel_aDriverCursorCursor.Release();
  _gmDsel_customCarCursor.Release();
  _gmDsel_bIsInited = 0;
}

struct DriverRowT {
  s32 driver = -1;
  s32 car = -1;
  s32 series = -1;
  s32 model = -1;
  char number[64] = {};
  char first[160] = {};
  char last[160] = {};
  s32 holder = -2;
};
bool DriverRow(s32 r, DriverRowT* row) {
  if (!_gmDsel_aDriverCursorCursor.Seek(r)) return false;
  return QDbCompilePerformOp(nullptr, kSqlDriverFetch, &_gmDsel_aDriverCursorCursor.c, &row->driver, &row->car,
                             &row->series, &row->model, row->number, row->first, row->last, &row->holder) == QDB_ERROR_NONE;
}

struct CustomRowT {
  s32 car = -1;
  s32 style = 0;
  s32 model = -1;
  char number[64] = {};
};
bool CustomRow(s32 i, CustomRowT* row) {
  if (!_gmDsel_customCarCursor.Seek(i)) return false;
  return QDbCompilePerformOp(nullptr, kSqlCustomFetch, &_gmDsel_customCarCursor.c, &row->car, &row->style, &row->model,
                             row->number) == QDB_ERROR_NONE;
}

struct HolderT {
  s32 player = kNoPlayer;
  s32 driver = -1;
  s32 scheme = 0;
};
// The defaults cover a car with no record in 'PMRC': nobody holds it, so FreeFor lets any player
// take it.
HolderT Holder(s32 car) {
  HolderT h;
  QDbCompilePerformOp(nullptr, kSqlCarHolder, &h.player, &h.driver, &h.scheme, car);
  return h;
}
bool FreeFor(s32 car, s32 p) {
  const s32 holder = Holder(car).player;
  return holder == p || holder == kNoPlayer;
}

s32 HeldCar(s32 p, s32 series) {
  s32 car = -1;
  QDbCompilePerformOp(nullptr, kSqlHeldCar, &car, p, series);
  return car;
}

s32 CarType(s32 car) {
  s32 type = -1;
  QDbCompilePerformOp(nullptr, kSqlCarType, &type, car);
  return type;
}

// In series 4 a driver is looked up together with the chosen car model; elsewhere driver and
// series are enough.
s32 CarOfDriver(s32 driver, s32 series) {
  s32 car = -1;
  if (series == kProductionSeries)
    QDbCompilePerformOp(nullptr, kSqlDriverProductionCar, &car, driver, series, MsgDiffSelGetProductionCarModel());
  else
    QDbCompilePerformOp(nullptr, kSqlDriverCar, &car, driver, series);
  return car;
}

void DriverSelectInit(FenraMessage* out) {
  ReleaseCursors();
  const s32 series = Series();
  for (s32 p = 0; p < kPlayers; ++p) {
    _gmDsel_CarInfo[p] = {-1, -1};
    // Has to be read before the release below, which takes the cars away from their holders.
    _gmDsel_OldCars[p] = HeldCar(p, series);
  }
  QDbCompilePerformOp(nullptr, PlainSeason() ? kSqlReleaseOthers : kSqlReleaseAll);
  BakeableCarC::SetSeriesAll(series);
  // The player's original career car for this series is left out of the custom list.
  _gmDsel_customCarCursor.Open(kSqlCustomCursor, series, CareerMgrGetPlayerOriginalCarId(series));
  if (series == kProductionSeries)
    _gmDsel_aDriverCursorCursor.Open(kSqlProductionCursor, series, MsgDiffSelGetProductionCarModel());
  else
    _gmDsel_aDriverCursorCursor.Open(kSqlDriverCursor, series);
  for (s32 p = 0; p < kPlayers; ++p) {
    _gmDsel_aCurrentPlayerCategory[p] = 0;
    _gmDsel_CarInfo[p] = {-1, -1};
    _gmDsel_aCurrentSelectedCarID[p] = -1;
    for (s32 c = 0; c < kCategories; ++c) _gmDsel_aaCategorySizes[p][c] = 0;
    // The drivers count as the first category, so the switch goes back to
    // them from the custom cars (with every driver category empty a player
    // who switched could never return, and every driver row's paint would
    // answer the custom driver's).
    _gmDsel_aaCategorySizes[p][0] = u16(_gmDsel_aDriverCursorCursor.rows);
    _gmDsel_aaCategorySizes[p][kCustomCategory] = u16(_gmDsel_customCarCursor.rows);
  }
  _gmDsel_bIsInited = 1;
  for (s32 p = 0; p < kPlayers; ++p) AddInt(out, InputMgrGetChannelFromPlayer(p));
  AddInt(out, series);
}

constexpr char kSqlCarSeries[] = "select 'SRES' into \x82 from 'SRAC' where 'DIRC' = \x82";

// A car of the series a player may take: free or the player's own, and unlocked.
bool Takeable(s32 car, s32 p, s32 series) {
  if (car < 0) return false;
  s32 carSeries = -1;
  QDbCompilePerformOp(nullptr, kSqlCarSeries, &carSeries, car);
  return carSeries == series && FreeFor(car, p) && UnlockIsCarSelectable(car);
}

// Finds the list row where a player's selection starts. The first candidate is the car held
// earlier; without one it is the favourite's car for player 0 in series 0, or else the stored
// default. If that can't be taken, the second default is tried, then the first car of the series
// that no other player holds. The car is at last turned into a row by searching the cursor it
// belongs to, and row 0 is the answer when nothing matches.
s32 DefaultRow(s32 p) {
  const s32 series = Series();
  // Entries 0 and 1 are player 0's default and fallback; 2 and 3 serve players 1 to 3 alike.
  s32 defaults[4] = {-1, -1, -1, -1};
  QDbCompilePerformOp(nullptr, kSqlDefaults, &defaults[0], &defaults[1], &defaults[2], &defaults[3]);
  s32 preferred = _gmDsel_OldCars[p];
  if (preferred == -1) {
    int favourite = -1, favSeries = -1;
    if (p == 0 && series == 0 && FavoriteDriverGet(&favourite, &favSeries)) {
      preferred = CarOfDriver(favourite == -1 ? kUnsetFavourite : favourite, 0);
      // SetNumberOfPlayers took the cars from the season's players, so player 0's former car is
      // found in the cache and goes ahead of the favourite.
      if (PlainSeason() && !Started(FG_DRAVIN) && _uDriverSelect_SeasonNumCachedPlayers > 0 &&
          _DriverSelect_SeasonCachedInfo[0].car != -1)
        preferred = _DriverSelect_SeasonCachedInfo[0].car;
    } else {
      preferred = p == 0 ? defaults[0] : defaults[2];
    }
  }
  const s32 fallback = p == 0 ? defaults[1] : defaults[3];
  s32 car = -1;
  if (Takeable(preferred, p, series)) car = preferred;
  if (car == -1 && Takeable(fallback, p, series)) car = fallback;
  if (car == -1) {
    QDbExprCursor_t c{};
    QDbReturn_t ret{};
    const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlAnyFreeCar, &c, series);
    s32 id = -1, holder = kNoPlayer;
    while (declared == QDB_ERROR_NONE && QDbCompilePerformOp(nullptr, kSqlCarFetch, &c, &id, &holder) == QDB_ERROR_NONE)
      if (holder == p || holder == kNoPlayer) {
        car = id;
        break;
      }
    Destroy(&c, declared);
  }
  if (car == -1) return 0;
  if (CarType(car) != kCustomCarType) {
    DriverRowT row;
    for (s32 r = 0; r < _gmDsel_aDriverCursorCursor.rows; ++r)
      if (DriverRow(r, &row) && row.car == car) return r;
    return 0;
  }
  CustomRowT row;
  // Custom cars follow the drivers on screen: with 43 driver rows, the custom car at index 2 is
  // row 45.
  for (s32 i = 0; i < _gmDsel_customCarCursor.rows; ++i)
    if (CustomRow(i, &row) && row.car == car) return _gmDsel_aDriverCursorCursor.rows + i;
  return 0;
}

// Sends name, driver, series, state and number whether or not the row can be read; an unreadable
// row leaves the blanks set here.
void GetRow(s32 p, s32 r, FenraMessage* out) {
  char name[400] = {};
  s32 driver = -1, series = -1, state = 0;
  char number[64] = {};
  if (r < _gmDsel_aDriverCursorCursor.rows) {
    DriverRowT row;
    if (DriverRow(r, &row)) {
      std::snprintf(name, sizeof name, "%s %s", row.first, row.last);
      driver = row.driver;
      series = row.series;
      std::snprintf(number, sizeof number, "%s", row.number);
      // 0 when the car is free or this player's own, 2 when another player holds it.
      state = row.holder == p || row.holder == kNoPlayer ? 0 : 2;
    }
  } else {
    CustomRowT row;
    if (CustomRow(r - _gmDsel_aDriverCursorCursor.rows, &row)) {
      char tag[24];
      // Styles count from 0 and are shown from 1: style 0 gives "Custom Car #1".
      std::snprintf(tag, sizeof tag, "#%d", int(row.style) + 1);
      std::snprintf(name, sizeof name, "%s %s", "Custom Car", tag);
      driver = Holder(row.car).driver;
      series = Series();
      std::snprintf(number, sizeof number, "%s", row.number);
      state = FreeFor(row.car, p) ? 0 : 2;
    }
  }
  AddText(out, name);
  AddInt(out, driver);
  AddInt(out, series);
  AddInt(out, state);
  AddText(out, number);
}

// Describes one row and does more than read: it records the scheme and model for the player, hands
// a custom car to CustomCarDBGetCar and sets the driver that driver info will show. The six
// numbers sent are driver, a constant 0, series, scheme count, chosen scheme and model.
void GetDriver(s32 p, s32 r, FenraMessage* out) {
  s32 driver = -1, series = -1, schemes = 0, chosen = 0, model = -1;
  if (r < _gmDsel_aDriverCursorCursor.rows) {
    DriverRowT row;
    if (DriverRow(r, &row)) {
      driver = row.driver;
      series = row.series;
      model = row.model;
      u32 count = 0;
      QDbCompilePerformOp(nullptr, kSqlSchemeCount, &count, row.car);
      schemes = s32(count);
      chosen = Holder(row.car).scheme;
      _gmDsel_CarInfo[p] = {0, model};
    }
  } else {
    CustomRowT row;
    if (CustomRow(r - _gmDsel_aDriverCursorCursor.rows, &row)) {
      driver = Holder(row.car).driver;
      series = Series();
      schemes = 1;
      model = row.model;
      _gmDsel_CarInfo[p] = {kCustomScheme, model};
      CustomCarDBGetCar(row.car, p);
    }
  }
  // A row that can't be read, or a car without a driver, leaves the earlier driver in place.
  if (driver != -1) _DrivSel_CurrentDriverId = driver;
  AddInt(out, driver);
  AddInt(out, 0);
  AddInt(out, series);
  AddInt(out, schemes);
  AddInt(out, chosen);
  AddInt(out, model);
}

// Replies with a locked flag, name, short name and scheme. In the custom car category nothing is
// looked up and the texts are fixed.
void GetSkin(s32 p, s32 driver, s32 number, FenraMessage* out) {
  if (_gmDsel_aCurrentPlayerCategory[p] == kCustomCategory) {
    AddInt(out, 0);
    AddText(out, "Custom Driver");
    AddText(out, "Custom Driver");
    AddInt(out, kCustomDriverScheme);
    return;
  }
  const s32 car = CarOfDriver(driver, Series());
  s32 scheme = -1;
  char name[256] = {}, shortName[256] = {};
  s32 locked = 1;
  // A number outside 0 to 255 or a scheme not found keeps locked at 1 and the names empty, and the
  // scheme sent is the one last recorded for the player.
  if (car >= 0 && number >= 0 && number <= 255 &&
      QDbCompilePerformOp(nullptr, kSqlScheme, &scheme, car, number) == QDB_ERROR_NONE) {
    _gmDsel_CarInfo[p].scheme = scheme;
    // Asking about a scheme also chooses it: the number goes into the car's 'PMRC' record, where
    // Holder reads it back for GetDriver.
    QDbCompilePerformOp(nullptr, kSqlChooseScheme, number, car);
    locked = UnlockIsSkinSelectable(driver, number) ? 0 : 1;
    UISUtils_GetCarSkinName(car, number, name, 255);
    UISUtils_GetShortCarSkinName(car, number, shortName, 255);
  }
  AddInt(out, locked);
  AddText(out, name);
  AddText(out, shortName);
  AddInt(out, _gmDsel_CarInfo[p].scheme);
}

// One full circle through the five categories, so the last step arrives back at the starting one.
constexpr s32 kMaxCategorySteps = 5;

// Steps on to the next category that has rows and replies with its first row and whether the
// category changed. Only 0 and 4 ever get a size, so a step of 1 from 0 passes over 1, 2 and 3 and
// lands on 4.
void ChangeCategory(s32 p, s32 step, FenraMessage* out) {
  const s8 before = _gmDsel_aCurrentPlayerCategory[p];
  s32 category = before;
  bool found = false;
  // With every category empty the stepping stops after five steps.
  for (s32 i = 0; i < kMaxCategorySteps && step != 0; ++i) {
    category += step;
    // The added kCategories brings a negative remainder back into range: from 0, a step of -1
    // leaves remainder -1, and -1 + 5 gives 4.
    category = ((category % kCategories) + kCategories) % kCategories;
    if (_gmDsel_aaCategorySizes[p][category] != 0) {
      found = true;
      break;
    }
  }
  if (found) _gmDsel_aCurrentPlayerCategory[p] = s8(category);
  const s32 now = _gmDsel_aCurrentPlayerCategory[p];
  s32 first = 0;
  if (now == kCustomCategory) {
    first = _gmDsel_aDriverCursorCursor.rows;
  } else {
    for (s32 c = 0; c < now; ++c) first += _gmDsel_aaCategorySizes[p][c];
  }
  AddInt(out, first);
  AddInt(out, now != before ? 1 : 0);
}

// Sets how many players take part. On the first call of a season visit it also caches each
// player's car and scheme and releases the cars, so that the choice starts afresh and can be
// undone later.
void SetNumberOfPlayers(s32 n) {
  if (n < 1 || n > kPlayers) return;
  if (PlainSeason() && !Started(FG_DRAVIN) && !_bDriverSelect_Entered) {
    _bDriverSelect_Entered = 1;
    for (CachedPlayerT& c : _DriverSelect_SeasonCachedInfo) c = {-1, kNoCachedScheme};
    s32 count = 0;
    QDbCompilePerformOp(nullptr, kSqlPlayerCount, &count);
    // The count comes from the database and is used to index the four-entry cache, so it is held
    // within 0 to 4.
    if (count < 0) count = 0;
    if (count > kPlayers) count = kPlayers;
    _uDriverSelect_SeasonNumCachedPlayers = u32(count);
    for (s32 i = 0; i < count; ++i) {
      s32 car = -1, scheme = kNoCachedScheme;
      QDbCompilePerformOp(nullptr, kSqlPlayerCar, &car, &scheme, i);
      _DriverSelect_SeasonCachedInfo[i] = {car, u8(scheme)};
      QDbCompilePerformOp(nullptr, kSqlReleasePlayer, i);
    }
  }
  QDbCompilePerformOp(nullptr, kSqlSetPlayerCounts, n, n);
}

// Does nothing in a career. In a season it starts a new year only when the schedule has no
// appointments, and the player count is used just for a race outside both.
void StartQuickRace(s32 n) {
  if (Started(FG_CAREER)) return;
  if (Started(FG_SEASON)) {
    if (SeasonScheduleC::GetTotalNumAppointments() == 0) SeasonMgrStartNewYear(0, Series());
    return;
  }
  if (n < 1 || n > kPlayers) return;
  GameStartQuickRace(u8(n), u8(n));
}

void AssignPlayers(const FenraMessage& in) {
  s32 channels[kPlayers];
  for (u32 i = 0; i < u32(kPlayers); ++i) channels[i] = in.GetIntField(i);
  s32 count = 0;
  // This is the local player count that message 14 wrote, so that message has to come before 17.
  QDbCompilePerformOp(nullptr, kSqlLocalCount, &count);
  if (count <= 0) count = 1;
  if (count > kPlayers) count = kPlayers;
  InputMgrSetPlayersToController(count, channels);
}

// Messages that read the cursors or the per-player tables.
bool NeedsInit(u16 message) {
  switch (message) {
    case 2: case 3: case 5: case 6: case 7: case 8: case 9: return true;
    default: return false;
  }
}

// The placeholders of a message that cannot be answered (not inited, or a
// player outside 0-3).
void Placeholders(u16 message, FenraMessage* out) {
  // Each case sends the same kinds of fields in the same order as the real reply, so a script that
  // reads them finds what it expects. A changed reply needs its case changed too.
  switch (message) {
    case 5:
      AddText(out, "");
      AddInt(out, -1);
      AddInt(out, -1);
      AddInt(out, 0);
      AddText(out, "");
      break;
    case 6:
      AddInt(out, -1);
      for (int i = 0; i < 4; ++i) AddInt(out, 0);
      AddInt(out, -1);
      break;
    case 7:
      AddInt(out, 1);
      AddText(out, "");
      AddText(out, "");
      AddInt(out, -1);
      break;
    case 8:
    case 9:
      AddInt(out, 0);
      AddInt(out, 0);
      break;
    case 12:
      AddInt(out, -1);
      AddInt(out, 0);
      break;
    default: break;
  }
}

// Message 3 is left out because it only asks whether field 0 is player 0; in 10, 14, 15 and 17 the
// field isn't a player at all.
bool TakesPlayer(u16 message) {
  switch (message) {
    case 2: case 4: case 5: case 6: case 7: case 8: case 9: case 12: return true;
    default: return false;
  }
}
}  // namespace

u8 MsgDriverSelectIsInited() { return _gmDsel_bIsInited; }
s32 MsgDriverSelectCurrentDriver() { return _DrivSel_CurrentDriverId; }

// Closes a season visit that SetNumberOfPlayers opened. If any player counted now has no car, the
// whole cached line-up comes back, count included; with two players and a car only for player 0,
// player 0's new choice is dropped as well. If all have cars, the new choice stands and the
// qualifying records are deleted.
void HackDriverSelect_RestorePlayersAndCars() {
  if (PlainSeason() && !Started(FG_DRAVIN) && _bDriverSelect_Entered) {
    s32 count = 0;
    QDbCompilePerformOp(nullptr, kSqlPlayerCount, &count);
    bool missing = false;
    for (s32 i = 0; i < count && i < kPlayers; ++i) {
      s32 car = -1, scheme = 0;
      if (QDbCompilePerformOp(nullptr, kSqlPlayerCar, &car, &scheme, i) != QDB_ERROR_NONE || car == -1) missing = true;
    }
    if (missing) {
      // Everything is released first, so no car stays with a player who took it during the visit.
      QDbCompilePerformOp(nullptr, kSqlReleaseAll);
      const s32 cached = s32(_uDriverSelect_SeasonNumCachedPlayers);
      QDbCompilePerformOp(nullptr, kSqlSetPlayerCounts, cached, cached);
      for (s32 i = 0; i < cached && i < kPlayers; ++i)
        if (_DriverSelect_SeasonCachedInfo[i].car != -1)
          QDbCompilePerformOp(nullptr, kSqlGiveCar, i, s32(_DriverSelect_SeasonCachedInfo[i].scheme),
                              _DriverSelect_SeasonCachedInfo[i].car);
    } else {
      QDbCompilePerformOp(nullptr, kSqlClearQualifying);
    }
  }
  // Cleared in every case, so the next visit takes a new cache.
  _bDriverSelect_Entered = 0;
}

u8 MsgDriverSelect(u16 message, const FenraMessage& in, FenraMessage* out) {
  const s32 p = in.GetIntField(0);
  if ((NeedsInit(message) && !_gmDsel_bIsInited) || (TakesPlayer(message) && message != 3 && !ValidPlayer(p))) {
    Placeholders(message, out);
    return 1;
  }
  switch (message) {
    case 0: DriverSelectInit(out); break;
    case 1: ReleaseCursors(); break;
    case 2: {
      const s32 r = in.GetIntField(1), flag = in.GetIntField(2);
      // Players 0 and 1 may still hold their season cars from before, so the old car is given up
      // before the new one is requested.
      if (PlainSeason()) QDbCompilePerformOp(nullptr, kSqlReleasePlayer, p);
      if (r < _gmDsel_aDriverCursorCursor.rows) {
        DriverRowT row;
        if (!DriverRow(r, &row)) break;
        DriverRequest(p, row.car, flag);
        _gmDsel_aCurrentSelectedCarID[p] = row.car;
      } else {
        CustomRowT row;
        if (!CustomRow(r - _gmDsel_aDriverCursorCursor.rows, &row)) break;
        _gmDsel_aCurrentSelectedCarID[p] = row.car;
        CustomCarDBSelectCar(row.car, p);
        // The player's baked car is the custom car just chosen.
        DriverSelect(p, row.car, flag);
      }
      break;
    }
    case 3: {
      DriverRowT row;
      if (!DriverRow(in.GetIntField(1), &row)) break;
      // Both halves of the default pair get the same car. Players 1 to 3 share the second pair, so
      // the last one to store wins.
      QDbCompilePerformOp(nullptr, p == 0 ? kSqlSetFirstDefault : kSqlSetSecondDefault, row.car, row.car);
      break;
    }
    case 4:
      DriverRequest(p, -1, 0);
      // Keeps the car given back as the starting point for DefaultRow. With nothing selected, the
      // earlier one stays.
      if (_gmDsel_aCurrentSelectedCarID[p] != -1) _gmDsel_OldCars[p] = _gmDsel_aCurrentSelectedCarID[p];
      _gmDsel_aCurrentSelectedCarID[p] = -1;
      break;
    case 5: GetRow(p, in.GetIntField(1), out); break;
    case 6: GetDriver(p, in.GetIntField(1), out); break;
    case 7: GetSkin(p, in.GetIntField(1), in.GetIntField(2), out); break;
    case 8:
      AddInt(out, _gmDsel_aDriverCursorCursor.rows + _gmDsel_customCarCursor.rows);
      AddInt(out, DefaultRow(p));
      break;
    case 9: ChangeCategory(p, in.GetIntField(1), out); break;
    case 10: {
      const s32 channel = in.GetIntField(0);
      // Checked before the cast, which would turn channel 256 into 0.
      AddInt(out, channel >= 0 && channel <= 255 ? InputMgrSupportedPad(u8(channel)) : 0);
      break;
    }
    case 11: AddInt(out, 0); break;
    case 12: {
      s32 driver = -1, scheme = 0, model = -1;
      if (QDbCompilePerformOp(nullptr, kSqlHeldRecord, &driver, &scheme, &model, p, Series()) != QDB_ERROR_NONE) {
        driver = -1;
        scheme = 0;
      } else {
        _gmDsel_CarInfo[p].model = model;
      }
      AddInt(out, driver);
      AddInt(out, scheme);
      break;
    }
    case 13: AddInt(out, AllPlayersAssignedCars()); break;
    case 14: SetNumberOfPlayers(in.GetIntField(0)); break;
    case 15: StartQuickRace(in.GetIntField(0)); break;
    case 16: AddInt(out, 1); break;
    case 17: AssignPlayers(in); break;
    default: break;
  }
  return 1;
}

// ---- [SECTION] favourite driver ---------------------------------------------------------------------
namespace {
constexpr s32 kRewardDriver = 120;
constexpr s32 kRewardDriverCard = 12;

constexpr char kSqlFavouriteCursor[] = "declare \x8A cursor for select * from 'LDVF' order by 'MUNC'";
constexpr char kSqlFavouriteFetch[] = "fetch next \x8A 'DIRD' into \x82 and 'SRES' into \x82 and 'DMNC' into \x88";
constexpr char kSqlName[] = "select 'MANF' into \x88 and 'MANL' into \x88 from 'RVRD' where 'DIRD' = \x82";
constexpr char kSqlFirstScheme[] =
    "select 'KSRC'.'DITC' into \x82 from 'KSRC' inner join 'PMRC' on 'PMRC'.'DIRC' = 'KSRC'.'DIRC' inner join 'SRAC' "
    "on 'SRAC'.'DIRC' = 'KSRC'.'DIRC' where 'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = 0 and 'KSRC'.'NXTC' = 0";

HeldCursorT _gmFav;

void FavouriteRelease() { _gmFav.Release(); }

struct FavouriteRowT {
  s32 driver = -1;
  s32 series = -1;
  char number[64] = {};
};
bool FavouriteRow(s32 r, FavouriteRowT* row) {
  if (!_gmFav.Seek(r)) return false;
  return QDbCompilePerformOp(nullptr, kSqlFavouriteFetch, &_gmFav.c, &row->driver, &row->series, row->number) ==
         QDB_ERROR_NONE;
}
}  // namespace

u8 MsgFavoriteDriver(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: {
      _gmFav.Open(kSqlFavouriteCursor);
      const s32 count = _gmFav.rows;
      int favourite = -1, series = -1;
      if (!FavoriteDriverGet(&favourite, &series)) favourite = kUnsetFavourite;
      // The list has one row more than the table, "Random" at the end. With 40 drivers, row 40 is
      // Random, and a saved favourite of -1 or one not in the table starts there.
      s32 row = count;
      FavouriteRowT r;
      for (s32 i = 0; i < count && favourite != -1; ++i)
        if (FavouriteRow(i, &r) && r.driver == favourite) {
          row = i;
          break;
        }
      AddInt(out, count + 1);
      AddInt(out, row);
      break;
    }
    case 1: FavouriteRelease(); break;
    case 2: {
      FavouriteRowT r;
      // This is how the "Random" row gets answered: it lies past the last record and relies on the
      // read failing there.
      if (!FavouriteRow(in.GetIntField(0), &r)) {
        AddInt(out, -1);
        AddInt(out, -1);
        AddInt(out, 0);
        AddText(out, "Random");
        AddText(out, "-");
        break;
      }
      int favourite = -1, series = -1;
      const bool chosen = FavoriteDriverGet(&favourite, &series);
      char first[160] = {}, last[160] = {}, name[400];
      QDbCompilePerformOp(nullptr, kSqlName, first, last, r.driver);
      std::snprintf(name, sizeof name, "%s %s", first, last);
      AddInt(out, r.driver);
      AddInt(out, r.series);
      // With nothing saved no row is marked as the favourite, although message 0 looks for driver
      // 5 to start on.
      AddInt(out, chosen && favourite == r.driver ? 1 : 0);
      AddText(out, name);
      AddText(out, r.number);
      break;
    }
    case 3: {
      const s32 driver = in.GetIntField(0), series = in.GetIntField(1);
      if (driver == kRewardDriver) UnlockCard(KalvonCard(kRewardDriverCard, 0), 1);
      FavoriteDriverClear();
      FavoriteDriverSet(driver, series);
      break;
    }
    case 4: {
      int favourite = -1, series = -1;
      if (FavoriteDriverGet(&favourite, &series)) {
        // The leading 1 or 0 is needed because -1 can itself be a saved favourite and so doesn't
        // show that nothing is saved.
        AddInt(out, 1);
        AddInt(out, favourite);
        AddInt(out, series);
      } else {
        AddInt(out, 0);
        AddInt(out, -1);
        AddInt(out, -1);
      }
      break;
    }
    case 5: {
      s32 scheme = 0;
      if (QDbCompilePerformOp(nullptr, kSqlFirstScheme, &scheme, in.GetIntField(0)) != QDB_ERROR_NONE) scheme = 0;
      AddInt(out, scheme);
      break;
    }
    default: break;
  }
  return 1;
}

// ---- [SECTION] driver info ---------------------------------------------------------------------------
namespace {
constexpr s32 kCreatedDriver = 4321;
// Statistics stop before this year, and Details counts a created driver's birth year back from it.
constexpr s32 kStatsYear = 2004;
constexpr s32 kStatColumns = 11;

constexpr char kSqlStatsCursor[] =
    "declare \x8A cursor for select * from 'TSRD' where 'DIRD' = \x82 and 'RAEY' < \x82 order by 'RAEY'";
// StatsRow goes by this order: column 1, 'RTSR', divides columns 6 and 7, 'SPST' and 'SPFT'.
constexpr char kSqlStatsFetch[] =
    "fetch next \x8A 'RAEY' into \x82 and 'RTSR' into \x82 and 'LOPN' into \x82 and 'NIWN' into \x82 and "
    "'5POT' into \x82 and '01PT' into \x82 and 'SPST' into \x82 and 'SPFT' into \x82 and 'PNFB' into \x82 and "
    "'TNPC' into \x82 and 'KNRC' into \x82";
constexpr char kSqlSeriesZeroCar[] =
    "select 'PMRC'.'DIRC' into \x82 and 'SRAC'.'PYTC' into \x82 and 'PMRC'.'RYKR' into \x82 from 'PMRC' inner join "
    "'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = 0";
constexpr char kSqlBiography[] =
    "select 'MANF' into \x88 and 'MANL' into \x88 and 'YTIC' into \x88 and 'TATS' into \x88 and 'TADB' into \x82 and "
    "'NOMB' into \x82 and 'REYB' into \x82 from 'RVRD' where 'DIRD' = \x82";
constexpr char kSqlCreatedBiography[] =
    "select 'YTIC' into \x88 and 'DITS' into \x82 and 'MANF' into \x88 and 'MANL' into \x88 and 'ADAC' into \x82 from 'TDAC'";
constexpr char kSqlStateCursor[] = "declare \x8A cursor for select * from 'MNTS'";
constexpr char kSqlStateFetch[] = "fetch next \x8A 'BATS' into \x88";
constexpr char kSqlSchemeName[] = "select 'MANC' into \x88 from 'KSRC' where 'DIRC' = \x82 and 'NXTC' = 0";

HeldCursorT _gmInfo;

void InfoRelease() { _gmInfo.Release(); }

struct SeriesZeroCarT {
  s32 car = -1;
  s32 type = -1;
  s32 rookie = 0;
};
SeriesZeroCarT SeriesZeroCar(s32 driver) {
  SeriesZeroCarT c;
  QDbCompilePerformOp(nullptr, kSqlSeriesZeroCar, &c.car, &c.type, &c.rookie, driver);
  return c;
}

// The driver shown: a custom car's driver is the player's created driver.
s32 ShownDriver() {
  const s32 driver = _DrivSel_CurrentDriverId;
  return SeriesZeroCar(driver).type == kCustomCarType ? kCreatedDriver : driver;
}

// "%.2f" of a sum over the starts; no starts read 0.00.
void Average(s32 sum, s32 starts, char* text, size_t size) {
  // A sum of 371 over 36 starts reads 10.31.
  std::snprintf(text, size, "%.2f", starts != 0 ? double(f32(sum) / f32(starts)) : 0.0);
}

// Sends up to three columns of one year as text, from first on. Columns outside 0 to 10 are left
// out rather than sent empty, so a first of 9 gives two texts; a year that can't be read still
// gives empty ones.
void StatsRow(s32 r, s32 first, FenraMessage* out) {
  s32 v[kStatColumns] = {};
  bool found = false;
  if (_gmInfo.Seek(r)) {
    found = QDbCompilePerformOp(nullptr, kSqlStatsFetch, &_gmInfo.c, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                                &v[6], &v[7], &v[8], &v[9], &v[10]) == QDB_ERROR_NONE;
  }
  // Counted in 64 bits: a first column near the top of the range must not wrap.
  for (s64 c = first; c < s64(first) + 3; ++c) {
    if (c < 0 || c >= kStatColumns) continue;
    char text[32] = {};
    if (!found)
      text[0] = '\0';
    else if (c == 6 || c == 7)
      Average(v[c], v[1], text, sizeof text);
    else
      std::snprintf(text, sizeof text, "%d", int(v[c]));
    AddText(out, text);
  }
}

// The created driver's biography comes from 'TDAC', everyone else's from 'RVRD'; both fill the
// same locals, so the eight fields go out the same way.
void Details(FenraMessage* out) {
  const s32 shown = ShownDriver();
  char first[160] = {}, last[160] = {}, city[160] = {}, state[64] = {}, text[400], born[32] = {};
  if (shown == kCreatedDriver) {
    // The created driver is stored with an age, so the birth year is worked out: age 24 gives
    // 1980. A failed query leaves it empty.
    s32 stateRow = -1, age = 0;
    if (QDbCompilePerformOp(nullptr, kSqlCreatedBiography, city, &stateRow, first, last, &age) == QDB_ERROR_NONE)
      std::snprintf(born, sizeof born, "%d", int(kStatsYear - age));
    QDbExprCursor_t c{};
    QDbReturn_t ret{};
    const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlStateCursor, &c);
    if (declared == QDB_ERROR_NONE && stateRow >= 0 && u32(stateRow) < ret.rowsAffected) {
      // The stored state is a row number, so the cursor is placed by hand and one fetch reads it
      // without stepping through the rows before.
      c.CurrentRow = u16(stateRow);
      QDbCompilePerformOp(nullptr, kSqlStateFetch, &c, state);
    }
    Destroy(&c, declared);
  } else {
    // Printed with the month first: day 15, month 3, year 1975 gives 3/15/1975.
    s32 day = 0, month = 0, year = 0;
    if (QDbCompilePerformOp(nullptr, kSqlBiography, first, last, city, state, &day, &month, &year, shown) ==
        QDB_ERROR_NONE)
      std::snprintf(born, sizeof born, "%d/%d/%d", int(month), int(day), int(year));
  }
  std::snprintf(text, sizeof text, "%s %s", first, last);
  AddText(out, text);
  AddInt(out, 0);
  std::snprintf(text, sizeof text, "%s, %s", city, state);
  AddText(out, text);
  AddText(out, born);
  AddInt(out, SeriesZeroCar(shown).rookie);
  char scheme[160] = {};
  // Uses the driver picked in driver select instead of shown, because kCreatedDriver replaces the
  // number under which the car was found.
  const s32 car = SeriesZeroCar(_DrivSel_CurrentDriverId).car;
  if (car >= 0) QDbCompilePerformOp(nullptr, kSqlSchemeName, scheme, car);
  AddText(out, scheme);
  AddInt(out, shown);
  AddInt(out, eActiveQuickRaceSeries_HACK);
}
}  // namespace

// Unlike the other two handlers it returns 0 for a message it doesn't know. Message 0 opens the
// rows of whichever driver was last looked at in driver select, so message 6 there has to come
// first.
u8 MsgDriverInfo(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: {
      _gmInfo.Open(kSqlStatsCursor, ShownDriver(), kStatsYear);
      AddInt(out, _gmInfo.rows);
      return 1;
    }
    case 1: StatsRow(in.GetIntField(0), in.GetIntField(1), out); return 1;
    case 2: InfoRelease(); return 1;
    case 3: Details(out); return 1;
    default: return 0;
  }
}

// Covers all three screens, so cursors left open when a script skipped a shutdown are released
// too.
void MsgDriverSelectRelease() {
  ReleaseCursors();
  FavouriteRelease();
  InfoRelease();
}
