// Career merchandise: per series a catalogue of up to six items ('HCRM'),
// the player's prices and last sales ('SCRM'), a cap on a race's takings
// ('SMEM') and advice phrases by how far a price is off the optimum ('GMSM').
// Sales follow the race's attendance and the player's fans, and fall fast
// with a price above the optimum.
#include "game/modes/merchandise.h"

#include <algorithm>
#include <cstdio>

#include "game/flow/gamemanager.h"
#include "game/modes/career.h"
#include "game/modes/careermodes_local.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/stylepoints.h"
#include "game/race/racemonitor.h"
#include "ui/customcar/bakeable.h"
#include "ui/customcar/customcartex.h"

namespace {
// Prices and sells a career series' merchandise after a race and colours its images. Process turns
// attendance and fan share into buyers, gives each item its percentage of them, cuts the quantity
// where the price exceeds CalculateOptimumPrice, scales everything down to the series' cap and
// deposits the takings. The getters, setters and GetAdvice work on the same tables, so what the
// player sets is what the next Process reads. The palette functions at the end are independent of
// sales and only build colour gradients.
constexpr auto kSqlItems = modesdb::Tokenise("declare \x8A cursor for select * from 'HCRM' where 'SRES' = \x82");
constexpr auto kSqlFetchItem = modesdb::Tokenise("fetch next \x8A 'PTRM' into \x82 and 'STCP' into \x80");
constexpr auto kSqlMin = modesdb::Tokenise("select 'PNIM' into \x82 from 'HCRM' where 'PTRM' = \x82 and 'SRES' = \x82");
constexpr auto kSqlMax = modesdb::Tokenise("select 'PXAM' into \x82 from 'HCRM' where 'PTRM' = \x82 and 'SRES' = \x82");
constexpr auto kSqlStep = modesdb::Tokenise("select 'CNIP' into \x82 from 'HCRM' where 'PTRM' = \x82 and 'SRES' = \x82");
constexpr auto kSqlAdjust = modesdb::Tokenise("select 'JDAP' into \x82 from 'HCRM' where 'PTRM' = \x82 and 'SRES' = \x82");
constexpr auto kSqlPrice = modesdb::Tokenise("select 'IRPC' into \x82 from 'SCRM' where 'PTRM' = \x82 and 'SRES' = \x82");
constexpr auto kSqlSetPrice = modesdb::Tokenise("update 'SCRM' set 'IRPC' = \x82 where 'PTRM' = \x82 and 'SRES' = \x82");
constexpr auto kSqlQuantity = modesdb::Tokenise("select 'UQSP' into \x82 from 'SCRM' where 'PTRM' = \x82 and 'SRES' = \x82");
constexpr auto kSqlAmount = modesdb::Tokenise("select 'MASP' into \x82 from 'SCRM' where 'PTRM' = \x82 and 'SRES' = \x82");
constexpr auto kSqlSetSales = modesdb::Tokenise(
    "update 'SCRM' set 'UQSP' = \x82 and 'MASP' = \x82 and 'POSM' = \x82 where 'PTRM' = \x82 and 'SRES' = \x82");
constexpr auto kSqlSetScaled = modesdb::Tokenise(
    "update 'SCRM' set 'UQSP' = \x82 and 'MASP' = \x82 where 'PTRM' = \x82 and 'SRES' = \x82");
constexpr auto kSqlWipe = modesdb::Tokenise("update 'SCRM' set 'UQSP' = 0 and 'MASP' = 0");
constexpr auto kSqlCap = modesdb::Tokenise("select 'SXAM' into \x82 from 'SMEM' where 'SRES' = \x82");
constexpr auto kSqlAttendance = modesdb::Tokenise("select 'TTAR' into \x85 from 'ECAR' where 'DIAR' = \x85");
constexpr auto kSqlPhrases = modesdb::Tokenise("declare \x8A cursor for select * from 'GMSM'");
constexpr auto kSqlFetchOffset = modesdb::Tokenise("fetch next \x8A 'FOSM' into \x80");
constexpr auto kSqlPhrase = modesdb::Tokenise(
    "select '1ASM' into \x88 and '2ASM' into \x88 and '3ASM' into \x88 from 'GMSM' where 'FOSM' = \x82");

// Size of the sales array in Process; rows past it aren't sold.
constexpr s32 kMaxItems = 6;
constexpr u32 kPhraseRoom = 64;

s32 Read(const char* sql, s32 item, s32 series) {
  s32 v = 0;
  // A failed query counts as 0, so callers can't tell a missing row from a stored zero.
  if (modesdb::Run(sql, &v, item, series) != QDB_ERROR_NONE) return 0;
  return v;
}

// A quantity as the table's signed column holds it.
s32 Stored(u32 quantity) { return s32(std::min<u32>(quantity, 0x7FFFFFFFu)); }

// The player's fans against the series' maximum, 0-1.
f32 FanShare(s32 series) {
  const s32 fans = CareerPlayerRatingsGetFanSupport();
  const s32 most = CareerPlayerRatingsGetMaxFanSupportForSeries(series);
  // Tested before the zero check, so a maximum of 0 counts as fully reached by a player with no
  // fans. With 30 fans of 120 the share is 0.25.
  if (fans >= most) return 1.0f;
  if (most <= 0) return 0.0f;
  return f32(std::clamp(fans, 0, most)) / f32(most);
}
}  // namespace

s32 MerchandiseManagerC::GetNumOfItems(s32 series) {
  modesdb::Cursor c(kSqlItems, series);
  return s32(c.Rows());
}
s32 MerchandiseManagerC::GetMinPrice(s32 item, s32 series) { return Read(kSqlMin, item, series); }
s32 MerchandiseManagerC::GetMaxPrice(s32 item, s32 series) { return Read(kSqlMax, item, series); }
s32 MerchandiseManagerC::GetPriceIncrement(s32 item, s32 series) { return Read(kSqlStep, item, series); }
s32 MerchandiseManagerC::GetPriceAdjustment(s32 item, s32 series) { return Read(kSqlAdjust, item, series); }
s32 MerchandiseManagerC::GetCurrentPrice(s32 item, s32 series) { return Read(kSqlPrice, item, series); }
void MerchandiseManagerC::SetCurrentPrice(s32 item, s32 series, s32 price) { modesdb::Run(kSqlSetPrice, price, item, series); }
s32 MerchandiseManagerC::GetPrevSalesQuantity(s32 item, s32 series) { return Read(kSqlQuantity, item, series); }
s32 MerchandiseManagerC::GetPrevSalesAmount(s32 item, s32 series) { return Read(kSqlAmount, item, series); }

s32 MerchandiseManagerC::CalculateOptimumPrice(s32 item, s32 series) {
  const s32 lo = GetMinPrice(item, series), hi = GetMaxPrice(item, series);
  // Wide sums: a table row can hold any prices.
  const s64 price = s64(f64(f32(s64(lo) + hi)) * FanShare(series)) + GetPriceAdjustment(item, series);
  // The upper bound is never below lo, because std::clamp is undefined for reversed bounds.
  return s32(std::clamp<s64>(price, lo, std::max(lo, hi)));
}

void MerchandiseManagerC::GetAdvice(char* out, u32 room, s32 item, s32 series) {
  if (!out || room == 0) return;
  // Positive when the price is below the optimum, negative when it is above.
  const s16 d = s16(CalculateOptimumPrice(item, series) - GetCurrentPrice(item, series));
  // Within 2 of the optimum counts as right and gives 0; beyond that the band is taken off, so 5
  // becomes 3 and -4 becomes -2.
  s32 k = d > 2 ? d - 2 : d < -2 ? d + 2 : 0;
  s8 lo = 0, hi = 0, offset = 0;
  bool any = false;
  {
    modesdb::Cursor c(kSqlPhrases);
    while (c.Fetch(kSqlFetchOffset, &offset)) {
      lo = any ? std::min(lo, offset) : offset;
      hi = any ? std::max(hi, offset) : offset;
      any = true;
    }
  }
  // The phrase is looked up by exact offset, so a larger difference is pulled in to the table's
  // outermost row. If nothing matches, the advice is "None".
  if (any) k = std::clamp<s32>(k, lo, hi);
  char a[kPhraseRoom] = {}, b[kPhraseRoom] = {}, c[kPhraseRoom] = {};
  if (any && modesdb::Run(kSqlPhrase, a, b, c, k) == QDB_ERROR_NONE) std::snprintf(out, room, "%s %s %s", a, b, c);
  else std::snprintf(out, room, "None");
}

void MerchandiseManagerC::Process() {
  const u16 race = RMOGetRaceId();
  const s32 series = GameGetSeriesFromRaceId(race);
  u32 attendance = 0;
  modesdb::Run(kSqlAttendance, &attendance, u32(race));
  const f32 share = FanShare(series);
  // An attendance of 100000 at share 0.25 makes 25000 buyers.
  const u32 buyers = u32(f64(attendance) * f64(share));
  const bool owner = SeriesGetStatus(series) == SERIES_STATUS_OWNER;
  s64 total = 0;
  struct Sale {
    s32 item;
    u32 quantity;
    s64 amount;
  } sales[kMaxItems];
  s32 n = 0;
  {
    modesdb::Cursor c(kSqlItems, series);
    s32 item = 0;
    s8 pct = 0;
    while (n < kMaxItems && c.Fetch(kSqlFetchItem, &item, &pct)) {
      // With 25000 buyers and 8 percent, 2000 are sold.
      const f32 q = f32(buyers) * 0.01f * f32(pct);
      // Converting a float outside u32's range is undefined, so both ends are caught first.
      // 4294967040 is the largest f32 below 2^32, the same number as 0xFFFFFF00.
      sales[n++] = {item, q <= 0.0f ? 0u : q >= 4294967040.0f ? 0xFFFFFF00u : u32(q), 0};
    }
  }
  for (s32 i = 0; i < n; ++i) {
    Sale& s = sales[i];
    const s32 optimum = CalculateOptimumPrice(s.item, series);
    // A negative price (an edited save) sells at nothing.
    const s32 price = std::max(owner ? GetCurrentPrice(s.item, series) : optimum, 0);
    if (price > optimum) {
      // Divided d times by 2d; a stored price can be anything, so stop once
      // nothing is left.
      const u64 d = u64(s64(price) - optimum);
      // With 2000 wanted, a price 1 over leaves 1000, 2 over leaves 125 and 3 over leaves 9, since
      // each division rounds down.
      for (u64 k = 0; k < d && s.quantity != 0; ++k) s.quantity = u32(s.quantity / (2 * d));
    }
    // The product is formed in 64 bits, then limited before it is stored as s32.
    s.amount = std::min<s64>(s64(price) * s.quantity, EconomyManagerC::kMaxBalance);
    // Written even for quantity 0, so the previous race's figures don't remain. The optimum is
    // saved along with them.
    modesdb::Run(kSqlSetSales, Stored(s.quantity), s32(s.amount), optimum, s.item, series);
    total += s.amount;
  }
  s32 most = 0;
  // If no cap is read it stays 0, and the scaling below then removes all sales.
  modesdb::Run(kSqlCap, &most, series);
  if (total > most && total > 0) {
    // Takings of 5000 against a cap of 2000 give 0.4, so 125 sold become 50.
    const f64 scale = most <= 0 ? 0.0 : f64(most) / f64(total);
    total = 0;
    for (s32 kind = 0; kind < MERCH_NUM_KINDS; ++kind)
      for (s32 i = 0; i < n; ++i) {
        Sale& s = sales[i];
        if (s.item != kind || s.quantity == 0) continue;
        // The unit price is recovered from the amount, which may have been limited above. The zero
        // test before it also keeps this from dividing by zero.
        const u32 unit = u32(s.amount / s.quantity);
        s.quantity = u32(f64(s.quantity) * scale);
        s.amount = s64(s.quantity) * unit;
        modesdb::Run(kSqlSetScaled, Stored(s.quantity), s32(s.amount), s.item, series);
        // The total is summed again from the rounded quantities, so the deposit agrees with the
        // stored rows.
        total += s.amount;
      }
  }
  const s32 takings = careermodes::ClampMoney(total);
  EconomyManagerC::Deposit(takings, careermodes::Id("RERM"), series);
  // Style points look at the takings of an owned series only, while the deposit above is made in
  // either case.
  if (owner && StylePointsManagerC::Instance()) StylePointsManagerC::Instance()->CheckMerchandiseEarnings(u32(takings));
}

void MerchandiseManagerC::WipePreviousSales() { modesdb::Run(kSqlWipe); }

// ---- palette recolouring ----------------------------------------------------------------------
namespace {
constexpr CustomCarColorT kBlack{0, 0, 0};
}  // namespace

CustomCarColorT MerchandiseLiftDarkColor(CustomCarColorT c) {
  if (c.red >= 50 || c.green >= 50 || c.blue >= 50) return c;
  // The same lift goes to all channels, so their differences survive: 10, 20, 30 becomes 30, 40,
  // 50. All are below 50 here, so none can overflow.
  const u8 lift = u8(50 - std::max({c.red, c.green, c.blue}));
  return CustomCarColorT{u8(c.red + lift), u8(c.green + lift), u8(c.blue + lift)};
}

void MerchandiseRecolorPalette(u8* paletteBE, CustomCarColorT first, CustomCarColorT second) {
  if (!paletteBE) return;
  const u32 black = CustomCarCombineColors(&kBlack, 0xFF);
  // Both gradients end in black, and a colour near black would leave no visible range without the
  // lift.
  const CustomCarColorT a = MerchandiseLiftDarkColor(first), b = MerchandiseLiftDarkColor(second);
  // The first colour fills entries 16 to 63 and the second 64 to 111, 48 each, without overlap.
  CustomCarTexCreateHWColorGradient(paletteBE, CustomCarCombineColors(&a, 0xFF), black, 16, 63, 16, 63);
  CustomCarTexCreateHWColorGradient(paletteBE, CustomCarCombineColors(&b, 0xFF), black, 64, 111, 64, 111);
}

// The player's own car in the career's front-end series gives the colours;
// image 7 keeps its own palette.
void MerchandiseManagerC::ReloadPaletteWithDriverColors(u16 item, void* palette) {
  if (item == 7 || !palette) return;
  BakeableCarC* car = BakeableCarC::GetByPlayerID(0);
  if (!car) return;
  const s32 series = CareerGetFESeries();
  // Series and car are set on the player's car object itself, and before its colours are read, so
  // the colours belong to the original car of that series.
  car->SetSeries(series);
  car->SetCarID(CareerMgrGetPlayerOriginalCarId(series), 1);
  MerchandiseRecolorPalette(static_cast<u8*>(palette), car->GetColor(0), car->GetColor(1));
}
