// Career-status screens: the game status page, the trophy room, the race
// shop, the silly-season retirements, the last appointment's career
// statistics and the rivals whose respect for the player changed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/airespect.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/career.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/trophymgr.h"
#include "game/modes/unlock.h"
#include "game/race/stylepointsig.h"
#include "game/world/car.h"
#include "ui/customcar/bakeable.h"
#include "ui/host/fenramessage.h"
#include "ui/host/vui.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgseason.h"
#include "ui/screens/uisutils.h"

namespace {

// From this level up, message 0 answers the level as this cap and the prestige still needed as 0.
constexpr s32 kMaxPrestigeLevel = 10;
constexpr s32 kTrophies = 113;
// The production cars: reward cards 6, 7, 5, 9, 4, 8, 10 and 11 at level 0.
constexpr s32 kProductionCards[] = {6, 7, 5, 9, 4, 8, 10, 11};
constexpr s32 kProductionCars = s32(sizeof kProductionCards / sizeof kProductionCards[0]);
// Game progress: everything that counts over the level-0 cards plus this.
constexpr s32 kProgressExtra = 121;
// Series 0 to this one count when FanRank looks for a driver's best support; rows of any other
// series are skipped.
constexpr s32 kLastFanSeries = 3;

// The high bytes in these query texts are argument slots, filled in order from the values after
// the text in the call: \x82 takes an s32, by address after "into" and by value in a condition,
// \x85 a u32 count, \x88 a character buffer and \x8A a cursor. Changing the order of slots means
// changing each call that uses the text.
constexpr char kSqlPrestigeNeeded[] = "select 'OPRP' into \x82 from 'ULLP' where 'LUGC' = \x82";
constexpr char kSqlCountTrophies[] = "select count(*) into \x85 from 'PRTC'";
constexpr char kSqlCountUnlocked[] = "select count(*) into \x85 from 'DCLU'";
constexpr char kSqlCountLevel0Cards[] = "select count(*) into \x85 from 'DRAC' where 'LVLC' = 0";
// The order by driver is needed by FanRank, which expects all rows of one driver to lie next to
// each other.
constexpr char kSqlFanDrivers[] =
    "declare \x8A cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'PMRC'.'DILP' != 0 and 'SRAC'.'PYTC' != 3 order by 'PMRC'.'DIRD'";
constexpr char kSqlFanDriversFetch[] = "fetch next \x8A 'PMRC'.'DIRD' into \x82 and 'SRAC'.'SRES' into \x82";
constexpr char kSqlTrophyRace[] =
    "select 'ECAR'.'MANR' into \x88 and 'KCRT'.'MNRT' into \x88 from 'ECAR' inner join 'KCRT' on 'KCRT'.'DIRT' = "
    "'ECAR'.'DIRT' where 'ECAR'.'DIHT' = \x82";
constexpr char kSqlTrophyDate[] =
    "select 'RAEY' into \x82 and 'TNOM' into \x82 and 'YYAD' into \x82 from 'PRTC' where 'DIHT' = \x82";
constexpr char kSqlTeamName[] = "select 'MNMT' into \x88 from 'TDAC'";
constexpr char kSqlCarTeam[] =
    "select 'MAET'.'MNMT' into \x88 from 'SRAC' inner join 'MAET' on 'MAET'.'DIMT' = 'SRAC'.'DIMT' where "
    "'SRAC'.'DIRC' = \x82 and 'SRAC'.'SRES' = 0";
constexpr char kSqlCarSkin[] =
    "select 'DITC' into \x82 and 'DISS' into \x82 and 'DINC' into \x82 from 'KSRC' where 'DIRC' = \x82 and "
    "'NXTC' = 0";

using NameT = SeasonDriverNameT;
bool DriverName(s32 driver, NameT* n) { return SeasonScreensDriverName(driver, n); }
// A query that fails counts as 0, so a sum built from several counts still comes out.
u32 Count(const char* sql) {
  u32 n = 0;
  if (QDbCompilePerformOp(nullptr, sql, &n) != QDB_ERROR_NONE) n = 0;
  return n;
}

s32 ProductionCarsUnlocked() {
  s32 n = 0;
  for (s32 card : kProductionCards)
    if (!UnlockIsCardLocked(KalvonCard(card, 0))) ++n;
  return n;
}

// The player's place among the drivers by fan support, and the driver he
// passes next: the one with the least support above his.
void FanRank(FenraMessage* out) {
  // Walks the rows driver by driver, keeps each driver's best support over the counted series and
  // hands it to judge once the driver's rows end. The answer has three fields: place, name to
  // pass, support missing.
  const s32 fans = CareerPlayerRatingsGetFanSupport();
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlFanDrivers, &c);
  s32 ahead = 0, toPass = -1, toPassSupport = 0;
  // With the player at 40 and drivers at 55, 48 and 48, ahead ends at 3, so the place is 4; toPass
  // moves from the 55 to the first 48 and stays there, and the gap answered is 8.
  auto judge = [&](s32 driver, s32 support) {
    // Only strictly more support counts as ahead, so a tie does not cost the player a place.
    if (driver < 0 || support <= fans) return;
    ++ahead;
    // The first in driver order keeps an equal support.
    if (toPass < 0 || support < toPassSupport) toPass = driver, toPassSupport = support;
  };
  if (declared == QDB_ERROR_NONE) {
    s32 current = -1, best = 0;
    // True once the current driver has a row in a counted series; without it a driver with no such
    // row would be judged with a support of 0.
    bool any = false;
    for (u32 r = 0; r < ret.rowsAffected; ++r) {
      s32 driver = -1, series = 0;
      // A failed fetch ends the walk, and the drivers read so far still count.
      if (QDbCompilePerformOp(nullptr, kSqlFanDriversFetch, &c, &driver, &series) != QDB_ERROR_NONE) break;
      // A new driver id closes the group before it; the row that brought the new id is then the
      // first of its own group.
      if (driver != current) {
        if (any) judge(current, best);
        current = driver, best = 0, any = false;
      }
      if (series < 0 || series > kLastFanSeries) continue;
      const s32 support = SeasonStatMgrGetAIDriverFanSupport(driver, series);
      if (!any || support > best) best = support;
      any = true;
    }
    // No later row closes the last driver's group, so it is judged here.
    if (any) judge(current, best);
  }
  // A declare that found no rows still leaves a cursor to destroy; after any other error there is
  // none to give back.
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  out->AddInt(ahead + 1);
  NameT n;
  // A driver whose name can't be read is answered like no driver at all, with a gap of 0, so the
  // message keeps its three fields.
  if (toPass >= 0 && DriverName(toPass, &n)) {
    char name[170];
    std::snprintf(name, sizeof name, "%c. %s", n.first[0], n.last);
    out->AddStringCopy(name);
    out->AddInt(toPassSupport - fans);
  } else {
    out->AddStringCopy("No one to pass");
    out->AddInt(0);
  }
}

}  // namespace

// With 4 production cars, 30 unlocked rows and 20 trophies done is 54; with 60 level-0 cards all
// is 60 + 121 = 181, and 5400 / 181 gives 29. The multiplication comes first because integer
// division would otherwise give 0 for every unfinished game, and the added constant keeps the
// divisor above zero even when the card count fails.
u32 MsgGameStatusGetGameProgress() {
  const u32 done = u32(ProductionCarsUnlocked()) + Count(kSqlCountUnlocked) + Count(kSqlCountTrophies);
  const u32 all = Count(kSqlCountLevel0Cards) + kProgressExtra;
  return std::min<u32>(done * 100 / all, 100);
}

// Returns 1 for a message it knows and 0 for any other. The cases write to the message that
// SeasonScreensAnswer hands back, not to the caller's pointer directly, and add their fields in a
// fixed order.
u8 MsgGameStatus(u16 message, const FenraMessage&, FenraMessage* out) {
  out = SeasonScreensAnswer(out);
  switch (message) {
    case 0: {
      const s32 prestige = CareerPlayerRatingsGetPrestige();
      const s32 level = CareerPlayerRatingsGetPrestigeLevel();
      // Stays 0 at the top level. Below it, a player with 120 prestige at level 3 whose level 4
      // row holds 200 is told 80.
      s32 needed = 0;
      if (level < kMaxPrestigeLevel) {
        s32 next = 0;
        // A level without a row needs nothing more.
        needed = QDbCompilePerformOp(nullptr, kSqlPrestigeNeeded, &next, level + 1) == QDB_ERROR_NONE
                     ? next - prestige
                     : 0;
      }
      out->AddInt(prestige);
      out->AddInt(level >= kMaxPrestigeLevel ? kMaxPrestigeLevel : level);
      out->AddInt(needed);
      return 1;
    }
    case 1:
      // Four costs in series order, 0 to 3, so the place of a field tells its series.
      for (s32 series = 0; series < 4; ++series) out->AddInt(SeriesGetStartupCost(series));
      return 1;
    case 2:
      out->AddInt(ProductionCarsUnlocked());
      out->AddInt(kProductionCars);
      return 1;
    case 3:
      out->AddInt(s32(Count(kSqlCountTrophies)));
      out->AddInt(kTrophies);
      return 1;
    case 4: FanRank(out); return 1;
    case 5: out->AddInt(s32(MsgGameStatusGetGameProgress())); return 1;
    default: return 0;
  }
}

// ---- trophy room -------------------------------------------------------------------------
namespace {

using ShelfT = s32[kTrophyShelfPlaces];
using RowT = ShelfT[kTrophyShelves];
// An empty place on a shelf, the same -1 that TrophyShelf answers for a position that does not
// exist.
constexpr s32 E = -1;
// A whole empty shelf. Each shelf has to be written out in full, because places left out of an
// initializer become 0, and 0 is a trophy id in these tables and not an empty place.
#define NONE6 {E, E, E, E, E, E}
// Indexed by row, then shelf, then place. An id can stand in more than one place, as 34 does on
// two shelves of the second row and 2 on all three of the fourth, so the places filled are not a
// count of trophies.
constexpr RowT kWall0[] = {
    {{102, 101, 123, E, E, E}, {32, E, 103, E, 0, 1}, {79, 38, 83, E, 0, 1}},
    {{4, 80, E, E, 34, E}, {110, 82, E, E, 34, E}, {108, 122, E, E, 113, 128}},
    {{E, 35, 77, 76, E, E}, {E, 35, 78, 124, E, E}, {E, 81, 104, 33, 112, E}},
    {{E, 2, 39, 5, 3, E}, {E, 2, 125, 107, 3, E}, {E, 2, 125, 107, 3, E}},
    {NONE6, {E, E, E, E, 106, E}, NONE6},
};
constexpr RowT kWall1[] = {
    {{42, 45, 48, 50, 52, 55}, {43, 46, 49, 51, 53, 56}, {44, 47, E, E, 54, 57}},
    {{58, 61, 64, 67, 70, 73}, {59, 62, 65, 68, 71, 74}, {60, 63, 66, 69, 72, 75}},
    {NONE6, {E, E, 41, E, E, E}, NONE6},
};
constexpr RowT kWall2[] = {
    {{E, 9, 11, 13, 15, E}, {7, E, 12, 14, E, 17}, {8, 10, E, E, 16, 18}},
    {{19, 22, 25, 27, 29, E}, {20, 23, 26, 28, 30, E}, {21, 24, E, E, 31, E}},
    {NONE6, {E, E, 6, E, E, E}, NONE6},
};
constexpr RowT kWall3[] = {
    {{85, 88, 91, 93, 95, 98}, {86, 89, E, E, 96, 99}, {87, 90, 92, 94, 97, 100}},
    {NONE6, {E, E, 84, E, E, E}, NONE6},
};
#undef NONE6
// The walls differ in height, so each one carries its own number of rows beside the pointer.
struct WallT {
  const RowT* rows;
  s32 count;
};
// The counts are written by hand and have to follow the length of each table, since TrophyShelf
// checks a row against them before it reads.
constexpr WallT kWalls[kTrophyWalls] = {{kWall0, 5}, {kWall1, 3}, {kWall2, 3}, {kWall3, 2}};

// The championship cups, one a wall, with their titles.
struct CupT {
  s32 trophy;
  const char* title;
};
// In the order of the walls: each cup's id is the one standing alone in the last row of its wall's
// table. Moving a cup to another id means changing both places.
constexpr CupT kCups[] = {{106, "Crown Circuit Championship Cup"},
                          {41, "Contender Circuit Championship Cup"},
                          {6, "Hauler Circuit Championship Cup"},
                          {84, "Roadster Tour Championship Cup"}};

}  // namespace

// Answers 0 for a wall that does not exist, which is also how TrophyShelf turns such a wall away.
s32 TrophyWallRows(s32 wall) { return wall >= 0 && wall < kTrophyWalls ? kWalls[wall].count : 0; }

// Copies one shelf into out, which must have room for kTrophyShelfPlaces ids. The shelf is emptied
// first, so a refused position leaves a valid empty shelf and callers may ignore the result.
bool TrophyShelf(s32 wall, s32 row, s32 shelf, s32 out[kTrophyShelfPlaces]) {
  std::fill(out, out + kTrophyShelfPlaces, -1);
  // No row is below the 0 rows of an unknown wall, so this test covers the wall as well and has to
  // come before kWalls is indexed.
  if (row < 0 || row >= TrophyWallRows(wall) || shelf < 0 || shelf >= kTrophyShelves) return false;
  std::copy(kWalls[wall].rows[row][shelf], kWalls[wall].rows[row][shelf] + kTrophyShelfPlaces, out);
  return true;
}

// Message 1 answers the three lines of text for a trophy, 2 whether it is unlocked and 3 the ids
// on one shelf of a wall.
u8 MsgTrophyRoom(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = SeasonScreensAnswer(out);
  switch (message) {
    case 0: return 1;
    case 1: {
      const s32 trophy = in.GetIntField(0);
      // Each line starts as a single blank, which is what remains when a trophy has no race row or
      // no date to show.
      char first[256] = " ", second[256] = " ", third[kUISDateTextSize] = " ";
      bool cup = false;
      // The cups take their text from the table; the race query is left for the other trophies.
      for (const CupT& c : kCups)
        if (c.trophy == trophy) {
          std::snprintf(first, sizeof first, "Season Champion");
          std::snprintf(second, sizeof second, "%s", c.title);
          cup = true;
        }
      if (!cup) {
        char race[256] = {}, track[256] = {};
        // The query fills the race name first and the track name second, while the screen shows
        // the track on the first line and the race on the second.
        if (QDbCompilePerformOp(nullptr, kSqlTrophyRace, race, track, trophy) == QDB_ERROR_NONE) {
          std::snprintf(first, sizeof first, "%s", track);
          std::snprintf(second, sizeof second, "%s", race);
        }
      }
      s32 year = 0, month = 0, day = 0;
      // The date is looked up only for an unlocked trophy; for a locked one the third line stays
      // blank.
      if (TrophyMgrIsTrophyUnlocked(trophy) &&
          QDbCompilePerformOp(nullptr, kSqlTrophyDate, &year, &month, &day, trophy) == QDB_ERROR_NONE)
        UISUtils_FancyDateToString(third, month, day, year);
      out->AddStringCopy(first);
      out->AddStringCopy(second);
      out->AddStringCopy(third);
      return 1;
    }
    case 2: out->AddInt(TrophyMgrIsTrophyUnlocked(in.GetIntField(0))); return 1;
    case 3: {
      s32 shelf[kTrophyShelfPlaces];
      // A position off the wall answers a shelf full of -1, so the number of fields never changes.
      TrophyShelf(in.GetIntField(0), in.GetIntField(1), in.GetIntField(2), shelf);
      for (s32 id : shelf) out->AddInt(id);
      return 1;
    }
    default: return 0;
  }
}

// ---- race shop ---------------------------------------------------------------------------
namespace {
constexpr s32 kShopSeries = 4;
constexpr s32 kShopPlayers = 4;
// Message 9 stores it and message 8 reads it back. It is 3 until first set, and
// CareerScreensRelease leaves it as it is.
s32 s_lastShopSeries = 3;
BakeableCarC* s_shopCars[kShopSeries] = {};
// Narrower than KnownSeries: series 4 can hold a status and a start year but has no car in the
// shop.
bool ShopSeries(s32 series) { return series >= 0 && series < kShopSeries; }
// The five series a status or start year is stored for.
bool KnownSeries(s32 series) { return series >= 0 && series <= 4; }
}  // namespace

// Field 0 is read as the series ahead of the switch, for the messages that have no use for it too.
// A refused value still returns 1, since the message itself was known.
u8 MsgRaceShop(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = SeasonScreensAnswer(out);
  const s32 series = in.GetIntField(0);
  switch (message) {
    case 0: out->AddInt(SeriesGetStatus(series)); return 1;
    case 1: {
      const s32 status = in.GetIntField(1);
      // An unknown series or a status outside NONE to OWNER changes nothing.
      if (!KnownSeries(series) || status < SERIES_STATUS_NONE || status > SERIES_STATUS_OWNER) return 1;
      SeriesSetStatus(series, status);
      // A player who becomes owner is signed to the series' no-sponsor id, after the new status is
      // stored.
      if (status == SERIES_STATUS_OWNER) SponsorManagerC::SignSponsor(series, SponsorManagerC::GetNoSponsorID(series));
      return 1;
    }
    case 2: out->AddInt(SeriesGetStartupCost(series)); return 1;
    case 3: out->AddInt(SeriesGetStartYear(series)); return 1;
    case 4:
      // The start year is the current season's year; the screen can't send one of its own.
      if (KnownSeries(series)) SeriesSetStartYear(series, s16(SeasonDateC::GetCurYear()));
      return 1;
    case 5: {
      char team[330] = {};
      if (QDbCompilePerformOp(nullptr, kSqlTeamName, team) != QDB_ERROR_NONE) std::snprintf(team, sizeof team, "None");
      out->AddStringCopy(team);
      return 1;
    }
    case 6: {
      const s32 player = in.GetIntField(1);
      // Checked before s_shopCars is indexed; the answer is then -1 in place of a car id.
      if (!ShopSeries(series) || player < 0 || player >= kShopPlayers) {
        out->AddInt(-1);
        return 1;
      }
      const s32 car = CareerMgrGetPlayerOriginalCarId(series);
      BakeableCarC::SetDoubleBuffer(1);
      BakeableCarC* baking = BakeableCarC::GetByPlayerID(player);
      // Without a bakeable car for this player the car id is still answered, and only the set-up
      // of the car is left out.
      if (baking) {
        s_shopCars[series] = baking;
        baking->SetSeries(series);
        baking->SetCarID(car, 1);
      }
      out->AddInt(car);
      return 1;
    }
    case 7: std::fill(std::begin(s_shopCars), std::end(s_shopCars), nullptr); return 1;
    case 8: out->AddInt(s_lastShopSeries); return 1;
    case 9: s_lastShopSeries = series; return 1;
    default: return 0;
  }
}

// ---- silly season ------------------------------------------------------------------------
u8 MsgSillySeason(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = SeasonScreensAnswer(out);
  switch (message) {
    case 0: out->AddInt(SMNumRetiredDrivers); return 1;
    case 1: {
      const s32 i = in.GetIntField(0);
      // The stored count is held to the size of the list before it is used as a bound, so a wrong
      // count can't lead to a read past the array.
      const s32 count = std::clamp<s32>(SMNumRetiredDrivers, 0, kSMMaxRetirees);
      // An index outside the list answers a default record, so the message still carries its four
      // fields.
      const SMRetireeT e = i >= 0 && i < count ? SMRetiredDrivers[i] : SMRetireeT{};
      NameT n;
      // The replacement reads "none" unless there is a replacement driver whose name is found.
      char name[330] = {}, team[330] = {}, replacement[330] = "none";
      if (DriverName(e.driver, &n)) std::snprintf(name, sizeof name, "%s %s", n.first, n.last);
      // The team is the one of the retiree's car; without a car or a matching row the text is
      // emptied, whatever the query may have left in it.
      if (e.car < 0 || QDbCompilePerformOp(nullptr, kSqlCarTeam, team, e.car) != QDB_ERROR_NONE) team[0] = 0;
      if (e.replacement >= 0 && DriverName(e.replacement, &n))
        std::snprintf(replacement, sizeof replacement, "%s %s", n.first, n.last);
      out->AddInt(e.driver);
      out->AddStringCopy(name);
      out->AddStringCopy(team);
      out->AddStringCopy(replacement);
      return 1;
    }
    case 2: SeasonMgrRetireDrivers(); return 1;
    default: return 0;
  }
}

// ---- career statistics -------------------------------------------------------------------
u8 MsgCareerStats(u16 message, const FenraMessage&, FenraMessage* out) {
  out = SeasonScreensAnswer(out);
  if (message != 0) return 0;
  s32 v[3] = {0, 0, 0};
  const bool career = flowManager.IsGroupStarted(FG_CAREER);
  if (career) CareerPlayerRatingsGetLastApptRatings(&v[0], &v[1], &v[2]);
  out->AddInt(career ? 1 : 0);
  for (s32 x : v) out->AddInt(x);
  return 1;
}

// ---- grudges and alliances ---------------------------------------------------------------
namespace {

// The longest list the page gets; BuildRivals stops when it is reached.
constexpr s32 kMaxRivals = 6;
// The rating that counts as neither liked nor disliked; offsets are measured from it.
constexpr s32 kNeutral = 50;
// In this series the page has no list: message 0 answers -1 and builds nothing.
constexpr s32 kRivalSeries = 4;

// One rival record of the list.
struct RivalT {
  // The default values double as the answer for an index that isn't in the list, where a skin of
  // -1 stands for none. Offset and change are kept at twice their rating values.
  s32 skinValue = 0;
  char name[32] = {};
  s32 skin = -1, offset = 0, change = 0, number = 0;
};
std::vector<RivalT> s_rivals;
// Set by BuildRivals even when the list comes out empty, and dropped together with the list.
bool s_rivalsBuilt = false;

// Working entry for the sort; it points into the car array and lives only as long as BuildRivals
// runs.
struct RespectT {
  const Car_t* car;
  s32 rating, change;
};

// Compares each car's present respect for the player with the previous one, sorts by the size of
// the change and turns at most the first six into records. The names and numbers are copied, so
// reading the list later does not touch the cars.
void BuildRivals() {
  s_rivals.clear();
  s_rivalsBuilt = true;
  const Car_t* player = gPlayerCars[0];
  std::vector<RespectT> list;
  // Without a car array or a player car the loop does not run and the list stays empty.
  for (s32 i = 0; cars && player && i < CAR_MAX; ++i) {
    const Car_t* c = &cars[i];
    if (c->cPlayerIndex == CAR_PLAYER_NONE) continue;
    // The player's own car gets the neutral rating both now and before, so its change is 0 and it
    // never reaches the list.
    const s32 rating = c == player ? kNeutral : s32(AIRPGetRating(c, player));
    const s32 before = c == player ? kNeutral : s32(AIRPGetPrevRating(c, player));
    list.push_back({c, rating, rating - before});
  }
  // Largest change first in either direction, then the rating farthest from 50. Changes of -6, +4
  // at rating 70 and -4 at rating 20 come out as -6, then the one at 20 (30 away), then the one at
  // 70 (20 away). Full ties keep the order of the cars.
  std::stable_sort(list.begin(), list.end(), [](const RespectT& a, const RespectT& b) {
    if (std::abs(a.change) != std::abs(b.change)) return std::abs(a.change) > std::abs(b.change);
    return std::abs(a.rating - kNeutral) > std::abs(b.rating - kNeutral);
  });
  for (const RespectT& e : list) {
    // The list is sorted by change, so the first car without one ends it; no later car can have
    // changed.
    if (std::abs(e.change) < 1 || s32(s_rivals.size()) >= kMaxRivals) break;
    RivalT r;
    // A car without info still gets a record, with an empty name and no skin.
    const CarInfo_t* info = e.car->pInfo;
    const s32 car = info ? info->iCarId : -1;
    NameT n;
    char full[340] = {};
    // The database name comes first; the names held in the car's info serve when it can't be read,
    // cut to 15 characters each.
    if (info && DriverName(info->iDriverId, &n)) std::snprintf(full, sizeof full, "%s %s", n.first, n.last);
    else if (info) std::snprintf(full, sizeof full, "%.15s %.15s", info->szFirstName, info->szLastName);
    // The record keeps a 32-byte name.
    std::snprintf(r.name, sizeof r.name, "%.31s", full);
    s32 skin = -1, skinValue = 0, number = 0;
    // A failed query puts all three back to their defaults, so no partly filled set of values goes
    // into the record.
    if (car < 0 || QDbCompilePerformOp(nullptr, kSqlCarSkin, &skin, &skinValue, &number, car) != QDB_ERROR_NONE)
      skin = -1, skinValue = 0, number = 0;
    r.skin = skin;
    // Keeps the low 16 bits as a signed number: 65535 becomes -1.
    r.skinValue = s32(s16(skinValue));
    r.number = number;
    // Doubled around neutral: a rating of 35 gives -30 and one of 65 gives 30. The change below
    // uses the same scale.
    r.offset = (e.rating - kNeutral) * 2;
    r.change = e.change * 2;
    s_rivals.push_back(r);
  }
}

}  // namespace

// Message 0 builds the list and answers its length, 1 reads one record by index and 2 drops the
// list. Message 1 before 0 or after 2 answers the default record.
u8 MsgGrudgesAlliances(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = SeasonScreensAnswer(out);
  switch (message) {
    case 0:
      // Here -1 means that the page does not apply, while 0 means that no respect changed. A list
      // built earlier is not cleared on this path.
      if (GameGetNumPlayers() > 1 || GameGetActiveSeries() == kRivalSeries) {
        out->AddInt(-1);
        return 1;
      }
      BuildRivals();
      out->AddInt(s32(s_rivals.size()));
      return 1;
    case 1: {
      const s32 i = in.GetIntField(0);
      // The built flag and both bounds are tested before the list is indexed, and the record is
      // taken as a copy.
      const RivalT r = s_rivalsBuilt && i >= 0 && size_t(i) < s_rivals.size() ? s_rivals[size_t(i)] : RivalT{};
      out->AddInt(r.skin);
      out->AddInt(r.change);
      out->AddInt(r.offset);
      out->AddInt(r.skinValue);
      out->AddInt(r.number);
      out->AddStringCopy(r.name);
      return 1;
    }
    case 2:
      s_rivals.clear();
      s_rivalsBuilt = false;
      return 1;
    case 3: {
      const StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance();
      out->AddInt(sp ? sp->GetStylePointsTotal() : 0);
      return 1;
    }
    default: return 0;
  }
}

// Goes further than message 2: it also asks the list to give its memory back and forgets the shop
// cars, which are not deleted here.
void CareerScreensRelease() {
  s_rivals.clear();
  s_rivals.shrink_to_fit();
  s_rivalsBuilt = false;
  std::fill(std::begin(s_shopCars), std::end(s_shopCars), nullptr);
}
