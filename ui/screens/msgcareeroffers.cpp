// The career's contract and sponsor screens: offers, history, signing, and
// the offered car shown on each screen's 3D model.
#include <cstdio>
#include <initializer_list>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/modes/career.h"
#include "game/modes/seasonmgr.h"
#include "ui/customcar/bakeable.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgsink.h"

namespace {

// Answers the contract and sponsor screens' numbered messages, nearly all of them for the career's
// current series. Rows of offers and history are looked up again on every message, and a row that
// does not exist still sends its full set of fields, filled with -1, 0 or empty text. What lasts
// between messages is one car pointer per screen: an init message fetches player 0's bakeable car,
// preview messages change how it looks, and a closing message drops the pointer and may construct
// the car again from the sponsor map in force.
constexpr u32 kModelEnum = 'R' << 24 | 'A' << 16 | 'C' << 8 | 'E';
constexpr s32 kMaxOffers = 64;
// The contract's sponsor type tells how its sponsor ID is to be read: 1 makes it a key into
// 'KSRC', while 0 makes it a sponsor map.
constexpr s32 kTeamCar = 1, kSponsorMap = 0;
constexpr s32 kNameRoom = 256;

// The four results bind first, then series, contract and year; the call has to keep that order.
constexpr char kSqlHistoryResults[] =
    "select 'CARN' into \x82 and 'NIWN' into \x82 and 'FTMN' into \x82 and 'TTMN' into \x82 from 'HTNC' where "
    "'SRES' = \x82 and 'ITNC' = \x82 and 'RAEY' = \x82";
constexpr char kSqlHistoryYears[] = "declare \x8A cursor for select * from 'HTNC' order by 'RAEY'";
constexpr char kSqlHistoryYearFetch[] = "fetch next \x8A 'RAEY' into \x82";
constexpr char kSqlTeamId[] = "select 'DITC' into \x82 from 'KSRC' where 'DIRC' = \x82";
constexpr char kSqlMerchSold[] =
    "select 'NAUQ' into \x82 and 'TFRP' into \x82 from 'SHMC' where 'ITNC' = \x82 and 'RAEY' = \x82 and 'PTRM' = \x82";
// The count is written through \x85 into a u32, where the other numbers here use \x82 with an s32,
// so marker and variable type have to change together.
constexpr char kSqlMerchOffered[] = "select count(*) into \x85 from 'HCRM' where 'PTRM' = \x82 and 'SRES' = \x82";

// Cuts the fraction off and does not round: a share of 0.125 becomes 12.
s32 Pct(f32 share) { return s32(share * 100.0f); }

// The text is emptied first, so a negative model leaves "". No size is passed on, so out needs
// room for the longest display name; callers here give kNameRoom bytes.
void ModelName(s32 model, char* out) {
  out[0] = 0;
  if (model >= 0) DbGetEnumDisplay(kModelEnum, model, out);
}

// The racing team of a team-car contract, or the sponsor map of a sponsor one.
s32 TeamOrSponsor(s32 contract) {
  // For a type other than team car this ID is already the answer. For a team car it is looked up
  // as 'DIRC', and the 'DITC' found there is returned, or -1 if the query fails.
  const s32 who = ContractManagerC::GetSponsorID(contract);
  if (ContractManagerC::GetSponsorType(contract) != kTeamCar) return who;
  s32 team = -1;
  if (QDbCompilePerformOp(nullptr, kSqlTeamId, &team, who) != QDB_ERROR_NONE) team = -1;
  return team;
}

// The row is checked once against the year's row count, and the manager's row and contract getters
// run only if it exists.
void HistoryRow(s32 row, s32 year, FenraMessage* out) {
  const bool has = row >= 0 && row < ContractManagerC::ContractHistoryNumRows(year);
  const s32 c = has ? ContractManagerC::ContractHistoryGetContractID(year, row) : -1;
  const s32 series = has ? ContractManagerC::ContractHistoryGetSeries(year, row) : -1;
  char seriesName[kNameRoom] = {}, car[kNameRoom] = {}, number[kNameRoom] = {}, model[kNameRoom] = {};
  s32 results[4] = {};
  if (has) {
    ContractManagerC::ContractHistoryGetSeriesString(year, row, seriesName, sizeof seriesName);
    ContractManagerC::GetCarName(c, car, sizeof car);
    ContractManagerC::GetCarNumber(c, number, sizeof number);
    ModelName(ContractManagerC::GetCarModel(c), model);
    // A failure clears all four results, so no partly filled set reaches the screen.
    if (QDbCompilePerformOp(nullptr, kSqlHistoryResults, &results[0], &results[1], &results[2], &results[3], series,
                            c, year) != QDB_ERROR_NONE)
      for (s32& r : results) r = 0;
  }
  out->AddInt(c);
  out->AddInt(series);
  out->AddStringCopy(seriesName);
  out->AddStringCopy(car);
  out->AddStringCopy(number);
  out->AddStringCopy(model);
  out->AddInt(has ? ContractManagerC::ContractHistoryGetEarnings(year, row) : 0);
  // This share is looked up by contract, while the earnings above go by row.
  out->AddInt(has ? Pct(ContractManagerC::ContractHistoryGetPercentMerchandise(year, c)) : 0);
  for (s32 r : results) out->AddInt(r);
}

// Sends the first year with history and the number of years from it to now, both ends counted:
// 2005 to 2008 gives 4. Without history it sends the current year and 0.
void HistoryYears(FenraMessage* out) {
  const s32 now = SeasonDateC::GetCurYear();
  s32 first = now;
  bool found = false;
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlHistoryYears, &c);
  if (declared == QDB_ERROR_NONE) {
    // The rows are sorted by year, so the first fetch alone gives the earliest. The row count is
    // tested before it, so an empty result is never fetched from.
    found = ret.rowsAffected > 0 && QDbCompilePerformOp(nullptr, kSqlHistoryYearFetch, &c, &first) == QDB_ERROR_NONE;
    QDbSQLDestroyCursor(&c);
  } else if (declared == QDB_ERROR_NOROWRESOLVE) {
    QDbSQLDestroyCursor(&c);
  }
  // A failed fetch may have touched first, so it is set back to the current year.
  if (!found) first = now;
  out->AddInt(first);
  out->AddInt(found ? now - first + 1 : 0);
}

// The row counts within the offers as they stand at this call, so a row number kept from before a
// signing may mean another offer. With 3 offers, row 3 is already missing and sends -1 for the
// contract and the team.
void Offer(s32 series, s32 row, FenraMessage* out) {
  // Left unset on purpose of speed or not, entries are read only below n.
  s32 offers[kMaxOffers];
  const s32 n = ContractManagerC::GetCurrentOffers(series, offers, kMaxOffers);
  const bool has = row >= 0 && row < n;
  const s32 c = has ? offers[row] : -1;
  char car[kNameRoom] = {}, model[kNameRoom] = {}, number[kNameRoom] = {};
  if (has) {
    ContractManagerC::GetCarName(c, car, sizeof car);
    ModelName(ContractManagerC::GetCarModel(c), model);
    ContractManagerC::GetCarNumber(c, number, sizeof number);
  }
  out->AddInt(c);
  out->AddStringCopy(car);
  out->AddStringCopy(model);
  out->AddStringCopy(number);
  out->AddInt(has ? ContractManagerC::GetProperPrestige(c) : 0);
  out->AddInt(has ? ContractManagerC::GetPerRaceIncome(c) : 0);
  out->AddInt(has ? Pct(ContractManagerC::GetPercentWinnings(c)) : 0);
  out->AddInt(has ? Pct(ContractManagerC::GetPercentMerchandise(c)) : 0);
  out->AddInt(has ? ContractManagerC::GetSponsorType(c) : 0);
  out->AddInt(has ? TeamOrSponsor(c) : -1);
}

// The kind is the index into the names, so their order matters, and a new name also needs the
// bound of 6 raised.
const char* ItemName(s32 kind) {
  static const char* const kNames[] = {"Shirts", "Keychains", "Hats", "Flags", "Diecasts", "Bobbleheads"};
  return kind >= 0 && kind < 6 ? kNames[kind] : "INVALID";
}

// The two queries fail separately: without a sales record the quantity and profit are 0, but the
// last field can still say the item is offered in the series.
void Merchandise(s32 contract, s32 series, s32 year, s32 kind, FenraMessage* out) {
  s32 quantity = 0, profit = 0;
  u32 offered = 0;
  if (QDbCompilePerformOp(nullptr, kSqlMerchSold, &quantity, &profit, contract, year, kind) != QDB_ERROR_NONE)
    quantity = profit = 0;
  if (QDbCompilePerformOp(nullptr, kSqlMerchOffered, &offered, kind, series) != QDB_ERROR_NONE) offered = 0;
  out->AddStringCopy(ItemName(kind));
  out->AddInt(quantity);
  out->AddInt(profit);
  // Reduces the row count to a flag, so 3 matching rows send 1.
  out->AddInt(offered > 0 ? 1 : 0);
}

// The values have gaps: 3 and 5 to 7 fall through to "ERROR", as does a negative model. The offer
// and history rows take their model text from the database enum instead.
const char* MakeName(s32 model) {
  switch (model) {
    case 0: return "Kestrel";
    case 1: return "Brannock";
    case 2: return "Torvik";
    case 4: return "Truck";
    case 8: return "Modified";
    default: return "ERROR";
  }
}

void ContractInfo(s32 series, s32 c, FenraMessage* out) {
  char car[kNameRoom] = {}, number[kNameRoom] = {};
  ContractManagerC::GetCarName(c, car, sizeof car);
  ContractManagerC::GetCarNumber(c, number, sizeof number);
  out->AddStringCopy(car);
  out->AddStringCopy(MakeName(ContractManagerC::GetCarModel(c)));
  out->AddStringCopy(number);
  // The prestige is the current one of the series; the other values belong to contract c. Offer
  // sends the prestige the contract asks by its own getter instead.
  out->AddInt(ContractManagerC::GetCurrentPrestige(series));
  out->AddInt(ContractManagerC::GetPerRaceIncome(c));
  out->AddInt(Pct(ContractManagerC::GetPercentWinnings(c)));
  out->AddInt(Pct(ContractManagerC::GetPercentMerchandise(c)));
  out->AddInt(ContractManagerC::GetSponsorType(c));
  out->AddInt(TeamOrSponsor(c));
}

// Each screen's car on the 3D model: player 0's bakeable car, showing the
// player's own car of the series.
BakeableCarC* s_pContractCar = nullptr;
// Kept apart from the contract screen's pointer, so closing one screen does not clear the other's,
// though both are fetched as player 0's car.
BakeableCarC* s_pSponsorCar = nullptr;

// Takes the address of the screen's own pointer so that both screens can share these steps. The id
// is returned even when no bakeable car was found, and the pointer then stays null, which later
// messages test for.
s32 ModelInit(BakeableCarC** car) {
  const s32 series = CareerGetFESeries();
  BakeableCarC::SetDoubleBuffer(1);
  *car = BakeableCarC::GetByPlayerID(0);
  BakeableCarC::SetSeriesAll(series);
  const s32 id = CareerMgrGetPlayerOriginalCarId(series);
  if (*car) (*car)->SetCarID(id, 1);
  return id;
}

}  // namespace

u8 MsgContract(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = MsgSink(out);
  const s32 series = CareerGetFESeries();
  // The meaning of the fields depends on the message: field 0 is a year for message 0, a row for 1
  // and 3, a contract for 4, 6 and 8, and a sponsor map for 10.
  const s32 a0 = in.GetIntField(0), a1 = in.GetIntField(1);
  switch (message) {
    case 0: out->AddInt(ContractManagerC::ContractHistoryNumRows(a0)); return 1;
    case 1: HistoryRow(a0, a1, out); return 1;
    case 2: out->AddInt(ContractManagerC::GetNumCurrentOffers(series)); return 1;
    case 3: Offer(series, a0, out); return 1;
    case 4: ContractManagerC::SignContract(series, a0); return 1;
    case 5: HistoryYears(out); return 1;
    case 6: Merchandise(a0, a1, in.GetIntField(2), in.GetIntField(3), out); return 1;
    case 7:
      // -1 tells the screen that the player is not a contracted driver in this series.
      out->AddInt(SeriesGetStatus(series) == SERIES_STATUS_DRIVER ? ContractManagerC::GetCurrentContractID(series)
                                                                   : -1);
      return 1;
    case 8: ContractInfo(series, a0, out); return 1;
    case 9: out->AddInt(ModelInit(&s_pContractCar)); return 1;
    case 10: {
      // The car is constructed even if there is no model to show it on; only the display step
      // depends on the pointer.
      const s32 car = SponsorManagerC::ConstructCarFromSponsorMap(a0, 1);
      if (s_pContractCar) s_pContractCar->SetCarID(car, 1);
      return 1;
    }
    // Message 10 may have constructed the car from a map that was merely being viewed. Closing
    // constructs it again from the signed contract's map, but only for a contracted driver whose
    // contract is of the sponsor map type.
    case 11: {
      s_pContractCar = nullptr;
      if (SeriesGetStatus(series) == SERIES_STATUS_DRIVER) {
        const s32 c = ContractManagerC::GetCurrentContractID(series);
        // The id is tested first, so a negative one is never asked for its type.
        if (c >= 0 && ContractManagerC::GetSponsorType(c) == kSponsorMap)
          SponsorManagerC::ConstructCarFromSponsorMap(ContractManagerC::GetSponsorID(c), 1);
      }
      return 1;
    }
    default: return 0;
  }
}

u8 MsgSponsor(u16 message, const FenraMessage& in, FenraMessage* out) {
  out = MsgSink(out);
  const s32 series = CareerGetFESeries();
  const s32 a0 = in.GetIntField(0);
  switch (message) {
    case 0: {
      // Start at 0, so an offer that GetNewOffers does not fill in is sent as 0.
      s32 a = 0, b = 0, c = 0;
      SponsorManagerC::GetNewOffers(series, &a, &b, &c);
      out->AddInt(a);
      out->AddInt(b);
      out->AddInt(c);
      return 1;
    }
    case 1: {
      char name[kNameRoom] = {};
      SponsorManagerC::GetSponsorName(a0, name, sizeof name);
      out->AddStringCopy(name);
      out->AddInt(SponsorManagerC::GetProperPrestige(a0));
      out->AddInt(SponsorManagerC::GetBasePay(a0));
      out->AddInt(SponsorManagerC::GetSigningBonus(a0, series));
      // The sponsor ID comes back as the last field, so the answer itself says which sponsor it
      // describes.
      out->AddInt(a0);
      return 1;
    }
    case 2: out->AddInt(SponsorManagerC::SponsorHistoryNumRows()); return 1;
    case 3: {
      // A missing history row sends -1, year 0, an empty name and 0 earnings.
      const bool has = a0 >= 0 && a0 < SponsorManagerC::SponsorHistoryNumRows();
      char name[kNameRoom] = {};
      if (has) SponsorManagerC::SponsorHistoryGetSponsorName(a0, name, sizeof name);
      out->AddInt(has ? SponsorManagerC::SponsorHistoryGetSponsorID(a0) : -1);
      out->AddInt(has ? SponsorManagerC::SponsorHistoryGetYear(a0) : 0);
      out->AddStringCopy(name);
      out->AddInt(has ? SponsorManagerC::SponsorHistoryGetEarnings(a0) : 0);
      return 1;
    }
    case 4: SponsorManagerC::SignSponsor(series, a0); return 1;
    case 5: {
      const s32 map = SponsorManagerC::GetCurrentSponsorID(series);
      // The || binds before the ?:, so either having no sponsor or holding the series' no-sponsor
      // ID gives -1. With a no-sponsor ID of 3, a current ID of 7 is sent as 7 and a current ID of
      // 3 as -1.
      out->AddInt(!SponsorManagerC::HasSponsor(series) || map == SponsorManagerC::GetNoSponsorID(series) ? -1 : map);
      return 1;
    }
    case 6: out->AddInt(ModelInit(&s_pSponsorCar)); return 1;
    case 7:
      // Looks up the sponsor of each of five places in map a0 and puts it on the model; place 4 is
      // set before 3. Nothing happens before message 6 has found a car.
      if (s_pSponsorCar)
        for (s32 place : {0, 1, 2, 4, 3})
          s_pSponsorCar->SetSponsor(place, s16(SponsorManagerC::GetIndividualSponsor(a0, place)), 1);
      return 1;
    case 8:
      s_pSponsorCar = nullptr;
      // The current ID is read at closing, so a sponsor signed through message 4 in the meantime
      // is the one used.
      SponsorManagerC::ConstructCarFromSponsorMap(SponsorManagerC::GetCurrentSponsorID(series), 0);
      return 1;
    default: return 0;
  }
}
