// The career's business screens (merchandise, pit crew, tune-up, revenue
// report) and the all-star screens (format, description, the running order
// between segments). The career's own managers decide; these pass values.
#include <cstdio>
#include <cstring>
#include <string>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/modes/allstar.h"
#include "game/modes/allstar_local.h"
#include "game/modes/career.h"
#include "game/modes/merchandise.h"
#include "game/modes/seasonmgr.h"
#include "game/world/car.h"
#include "ui/customcar/bakeable.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgsink.h"
#include "ui/screens/uisutils.h"

namespace {

// Answers numbered messages from the all-star, merchandise, pit crew, tune-up and revenue screens.
// A handler picks its case by message number, reads its arguments from the fields of in, appends
// its answers to out in a fixed order, and returns 1, or 0 for a number it does not know. Most
// answers are worked out afresh, but two screens keep state between messages. Merchandise message
// 0 loads the item list that messages 1 to 4 index, and all-star message 2 sets the top-ten flag
// that message 5 reads, so those two have to come first.
constexpr s32 kTopTen = 10, kLastRow = 9;
constexpr s32 kDescriptionTexts = 6;
// The first letter goes in the top byte: 'C', 'R', 'M', 'E' are 0x43, 0x52, 0x4D and 0x45, giving
// 0x43524D45.
constexpr u32 kMerchEnum = 'C' << 24 | 'R' << 16 | 'M' << 8 | 'E';
constexpr u32 kSeriesEnum = 'S' << 24 | 'R' << 16 | 'S' << 8 | 'E';
// An appointment with this id has no race: the sales answer then shows "None", and the revenue
// report takes its series from the career instead.
constexpr u16 kNoRace = 0xFFFF;
constexpr s32 kTeamCarSlot = -2;

// Arguments bind to the markers from left to right, so the six text buffers come first and the
// race type last. In these statements \x88 stands for text, \x82 for an s32 read or written, and
// \x8A for a cursor. A marker needs a character after it that is not a hex digit, or the escape
// would swallow it.
constexpr char kSqlDescription[] =
    "select '1SDC' into \x88 and '2SDC' into \x88 and '3SDC' into \x88 and '4SDC' into \x88 and '5SDC' into \x88 "
    "and '6SDC' into \x88 from 'CDSA' where 'YTSA' = \x82";
constexpr char kSqlItems[] = "declare \x8A cursor for select * from 'HCRM' where 'SRES' = \x82";
constexpr char kSqlItemFetch[] = "fetch next \x8A 'PTRM' into \x82";
constexpr char kSqlRaceName[] = "select 'MANR' into \x88 from 'ECAR' where 'DIAR' = \x82";
constexpr char kSqlTeamName[] =
    "select 'MAET'.'MNMT' into \x88 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' inner join "
    "'MAET' on 'MAET'.'DIMT' = 'SRAC'.'DIMT' where 'PMRC'.'DILP' = \x82";
constexpr char kSqlRevenue[] =
    "select 'BPRE' into \x82 and 'NRES' into \x82 and 'RERM' into \x82 and 'WRRE' into \x82 and 'PTRE' into \x82 "
    "and 'RLAS' into \x82 from 'PERE'";

// ---- all-star ----
u8 s_bDriverInTopTen = 0;

// A failed query blanks all six buffers, so the screen gets an empty string and not a partly
// filled one.
void Description(FenraMessage* out) {
  char t[kDescriptionTexts][520] = {};
  if (QDbCompilePerformOp(nullptr, kSqlDescription, t[0], t[1], t[2], t[3], t[4], t[5],
                          AllStarGetCurRaceAllStarType()) != QDB_ERROR_NONE)
    for (auto& x : t) x[0] = 0;
  // The first five texts each followed by one space; the sixth as it is.
  std::string text;
  // Empty texts are skipped together with their space. With "A", "", "B" and two more empty ones
  // before a sixth "C", the result is "A B C".
  for (s32 i = 0; i < kDescriptionTexts - 1; ++i)
    if (t[i][0]) text += t[i], text += ' ';
  text += t[kDescriptionTexts - 1];
  out->AddStringCopy(text.c_str());
}

// Gives -1 when there is no player car or the car has no driver info.
s32 PlayerDriver() { return gPlayerCars[0] && gPlayerCars[0]->pInfo ? gPlayerCars[0]->pInfo->iDriverId : -1; }

// Rows and positions both count from 0. Row 9 gives way to the player's own entry when the flag
// says the player is outside the top ten: at position 14 it shows that car and the number 14. A
// row outside 0 to 9 finds no car and answers -1, an empty name, -1, 0 and false, so the field
// count stays the same.
void ResultRow(s32 row, FenraMessage* out) {
  Car_t* car = nullptr;
  s32 shown = row;
  const s32 own = AllStarGetAllStarPositionFromDriverId(PlayerDriver());
  // The flag is 0 until message 2 has run, so without it a player in position 3 would take over
  // row 9 too.
  if (row == kLastRow && !s_bDriverInTopTen && own > 0) {
    car = AllStarGetCarByAllStarPosition(own);
    shown = own;
  } else if (row >= 0 && row < kTopTen) {
    car = AllStarGetCarByAllStarPosition(row);
  }
  const s32 driver = car && car->pInfo ? car->pInfo->iDriverId : -1;
  char name[kUISDriverNameSize] = {};
  if (driver >= 0) UISUtils_VuiFormatDriverName_Abbreviated(name, driver);
  u32 setupWord = 0;
  // Copies the first four bytes of the setup as one raw word. memcpy does this without depending
  // on the setup's type or alignment; a car without a setup sends 0.
  if (car && car->pSetup) std::memcpy(&setupWord, car->pSetup, sizeof setupWord);
  out->AddInt(driver);
  out->AddStringCopy(name);
  out->AddInt(car ? shown : -1);
  out->AddInt(s32(setupWord));
  out->AddBool(car && car->cPlayerIndex >= 0 ? 1 : 0);
}

// ---- merchandise ----
s32 s_aMerchandise[MERCH_NUM_KINDS] = {};
// Entries of s_aMerchandise at or past this count are stale or unset; Item keeps callers away from
// them.
s16 s_iNumOfItems = 0;
u8 s_bInitialized = 0;
// The series the list was loaded for. Price and sales rows use it, so they stay matched to the
// list until the next message 0.
s32 s_iMerchSeries = 0;
// Borrowed from BakeableCarC between messages 6 and 7; nothing here frees it.
BakeableCarC* s_pMerchCar = nullptr;

// Rebuilds the list for the career's current series. The count is zeroed before the query, so a
// failed one leaves an empty list and not the previous series' items.
void OpenMerchandise() {
  s_bInitialized = 1;
  s_iMerchSeries = CareerGetFESeries();
  s32 want = MerchandiseManagerC::GetNumOfItems(s_iMerchSeries);
  // The smaller of the manager's count and the array size limits the list, which keeps the writes
  // below inside s_aMerchandise.
  if (want > MERCH_NUM_KINDS) want = MERCH_NUM_KINDS;
  s_iNumOfItems = 0;
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE e = QDbCompilePerformOp(&ret, kSqlItems, &c, s_iMerchSeries);
  if (e == QDB_ERROR_NONE) {
    // Stops at the rows found or the wanted count, whichever comes first: 6 rows with 4 wanted
    // keep the first 4.
    for (u32 r = 0; r < ret.rowsAffected && s_iNumOfItems < want; ++r) {
      s32 kind = -1;
      c.CurrentRow = u16(r);
      // Leaves the loop and not the function, so the cursor is still destroyed and the items read
      // so far are kept.
      if (QDbCompilePerformOp(nullptr, kSqlItemFetch, &c, &kind) != QDB_ERROR_NONE) break;
      s_aMerchandise[s_iNumOfItems++] = kind;
    }
    QDbSQLDestroyCursor(&c);
  } else if (e == QDB_ERROR_NOROWRESOLVE) {
    // A declare that resolves no rows still leaves a cursor to destroy; other errors do not.
    QDbSQLDestroyCursor(&c);
  }
}

// The item at a list index; -1 past the list.
s32 Item(s32 index) { return index >= 0 && index < s_iNumOfItems ? s_aMerchandise[index] : -1; }

// An index past the list sends four zeros and an empty name, so the fields keep their places.
void ItemPrices(s32 index, FenraMessage* out) {
  const s32 item = Item(index), s = s_iMerchSeries;
  char name[256] = {};
  if (item >= 0) DbGetEnumDisplay(kMerchEnum, item, name);
  out->AddInt(item >= 0 ? MerchandiseManagerC::GetMinPrice(item, s) : 0);
  out->AddInt(item >= 0 ? MerchandiseManagerC::GetMaxPrice(item, s) : 0);
  out->AddInt(item >= 0 ? MerchandiseManagerC::GetPriceIncrement(item, s) : 0);
  out->AddInt(item >= 0 ? MerchandiseManagerC::GetCurrentPrice(item, s) : 0);
  out->AddStringCopy(name);
}

// The race belongs to the series and not to the item, so it is sent even when the index is past
// the list.
void ItemSales(s32 index, FenraMessage* out) {
  const s32 item = Item(index), s = s_iMerchSeries;
  SeasonAppointmentT last{};
  SeasonScheduleC::GetLastRaceAttendedInASeries(s, &last);
  char race[256] = {};
  // The id is tested first, so the name query never runs with the no-race marker.
  if (last.raceId == kNoRace || QDbCompilePerformOp(nullptr, kSqlRaceName, race, s32(last.raceId)) != QDB_ERROR_NONE)
    std::snprintf(race, sizeof race, "None");
  char advice[256] = {};
  if (item >= 0) MerchandiseManagerC::GetAdvice(advice, sizeof advice, item, s);
  out->AddStringCopy(race);
  out->AddInt(item >= 0 ? MerchandiseManagerC::GetPrevSalesQuantity(item, s) : 0);
  out->AddInt(item >= 0 ? MerchandiseManagerC::GetPrevSalesAmount(item, s) : 0);
  out->AddStringCopy(advice);
}

}  // namespace

u8 MsgAllStar(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = MsgSink(out);
  switch (message) {
    case 0: out->AddInt(AllStarGetCurRaceAllStarType()); return 1;
    case 1: Description(out); return 1;
    // A position of 9 or less sets the flag, a negative one included, and row 9 then stays an
    // ordinary row.
    case 2: s_bDriverInTopTen = AllStarGetAllStarPositionFromDriverId(PlayerDriver()) <= kLastRow ? 1 : 0; return 1;
    case 3: return 1;
    case 4: {
      const s32 racers = AllStarGetNumRacers();
      // 24 racers give 10 rows, 7 racers give 7.
      out->AddInt(racers < kTopTen ? racers : kTopTen);
      return 1;
    }
    case 5: ResultRow(in.GetIntField(0), out); return 1;
    case 6: out->AddInt(GameGetAllStarRaceType()); return 1;
    default: return 0;
  }
}

u8 MsgMerchandise(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = MsgSink(out);
  const s32 a0 = in.GetIntField(0);
  switch (message) {
    case 0: OpenMerchandise(); return 1;
    case 1: out->AddInt(s_iNumOfItems); return 1;
    case 2: ItemPrices(a0, out); return 1;
    case 3: ItemSales(a0, out); return 1;
    case 4:
      // An index past the list changes no price, yet the message still counts as handled.
      if (Item(a0) >= 0) MerchandiseManagerC::SetCurrentPrice(Item(a0), CareerGetFESeries(), in.GetIntField(1));
      return 1;
    case 5: s_bInitialized = 0; return 1;
    case 6: {
      const s32 series = CareerGetFESeries();
      BakeableCarC::SetDoubleBuffer(1);
      s_pMerchCar = BakeableCarC::GetByPlayerID(0);
      const s32 car = CareerMgrGetPlayerOriginalCarId(series);
      if (s_pMerchCar) {
        s_pMerchCar->SetSeries(series);
        s_pMerchCar->SetCarID(car, 1);
      }
      // The car id is sent even when there is no bakeable car to show it on.
      out->AddInt(car);
      return 1;
    }
    case 7: s_pMerchCar = nullptr; return 1;
    default: return 0;
  }
}

u8 MsgPitCrew(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = MsgSink(out);
  const s32 a0 = in.GetIntField(0), a1 = in.GetIntField(1);
  switch (message) {
    case 0: out->AddInt(CareerTeamMgrGetStarPrice(a0, a1)); return 1;
    case 1: out->AddInt(CareerTeamMgrBuyStarUpgrade(a0)); return 1;
    case 2: out->AddInt(CareerTeamMgrGetStarLevel(a0)); return 1;
    case 3: out->AddInt(CareerTeamMgrCanBuy(a0, a1, in.GetIntField(2))); return 1;
    case 4:
      out->AddInt(CareerTeamMgrGetChiefSalary());
      out->AddInt(CareerTeamMgrGetCrewSalary());
      return 1;
    case 5: {
      char team[330] = {};
      if (QDbCompilePerformOp(nullptr, kSqlTeamName, team, kTeamCarSlot) != QDB_ERROR_NONE) team[0] = 0;
      out->AddStringCopy(team);
      return 1;
    }
    default: return 0;
  }
}

u8 MsgTuneup(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = MsgSink(out);
  // The series is read again on every message, so the screen never passes it in.
  const s32 series = CareerGetFESeries();
  const s32 a0 = in.GetIntField(0), a1 = in.GetIntField(1);
  switch (message) {
    case 0: out->AddInt(CareerGarageMgrGetCarStatLevel(series)); return 1;
    case 1: out->AddInt(CareerGarageMgrGetStarPrice(series, a0, a1)); return 1;
    case 2: out->AddInt(CareerGarageMgrBuyStarUpgrade(series, a0)); return 1;
    case 3: {
      char name[256] = {};
      DbGetEnumDisplay(kSeriesEnum, series, name);
      out->AddStringCopy(name);
      return 1;
    }
    case 4: out->AddInt(CareerGarageMgrGetStarLevel(series, a0)); return 1;
    case 5: out->AddInt(CareerGarageMgrCanBuy(series, a0, a1, in.GetIntField(2))); return 1;
    default: return 0;
  }
}

u8 MsgRevenueReport(u16 message, const FenraMessage&, FenraMessage* out) {
  out = MsgSink(out);
  if (message != 0) return 0;
  s32 before = 0, sponsor = 0, merchandise = 0, winnings = 0, team = 0, salary = 0;
  if (QDbCompilePerformOp(nullptr, kSqlRevenue, &before, &sponsor, &merchandise, &winnings, &team, &salary) !=
      QDB_ERROR_NONE)
    before = sponsor = merchandise = winnings = team = salary = 0;
  SeasonAppointmentT appt{};
  SeasonMgrGetCurrentAppt(&appt);
  // The current appointment's race decides the series, which may differ from the one selected in
  // the career.
  const s32 series = appt.raceId != kNoRace ? GameGetSeriesFromRaceId(appt.raceId) : CareerGetFESeries();
  const bool contracted = SeriesGetStatus(series) == SERIES_STATUS_DRIVER;
  // A contracted driver pays no team and gets no sponsor money; an owner
  // draws no contract salary.
  if (contracted) sponsor = team = 0;
  else salary = 0;
  out->AddBool(contracted ? 1 : 0);
  out->AddInt(sponsor);
  out->AddInt(merchandise);
  out->AddInt(winnings);
  out->AddInt(team);
  out->AddInt(before);
  // Uses the amounts left after the zeroing above, so the total agrees with the fields sent. An
  // owner with 1000 before, 500 sponsor, 200 merchandise, 300 winnings and 400 team cost ends at
  // 1600.
  out->AddInt(before + sponsor + merchandise + winnings + salary - team);
  out->AddInt(salary);
  return 1;
}

// Test access: the screens' state back to a fresh program's.
void MsgCareerBizResetForTest() {
  s_bDriverInTopTen = 0;
  // The item array needs no clearing, since a count of 0 makes Item answer -1 for every index.
  s_iNumOfItems = 0;
  s_bInitialized = 0;
  s_pMerchCar = nullptr;
}
