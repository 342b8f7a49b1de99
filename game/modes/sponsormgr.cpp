// Sponsor manager: the sponsors of a team the career player owns. Three
// offers at each year's start (and when a team is founded), pay per race and
// the signing bonus from a prestige, warnings and the renewal or withdrawal at
// the year's end, the history, and the car's paint built from a sponsor map.
//
// [SECTION] Statements
// [SECTION] Look-ups
// [SECTION] Actions
// [SECTION] Paint
// [SECTION] History
#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/flow/gamemanager.h"
#include "game/modes/agent.h"
#include "game/modes/career.h"
#include "game/modes/careermodes_local.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/time/gamerand.h"

// ---- [SECTION] Statements ------------------------------------------------------
namespace {
// Manages the sponsors of owned teams, with the state held in database tables: sponsor maps,
// offers, the current sponsor of each series and a history by year. ProcessEndOfYear judges the
// season, fills up to three offers and signs the no-sponsor entry; SignSponsor later turns an
// offer into the current sponsor, pays the bonus and updates the player's car. Most figures, such
// as level, pay, bonus and expected finish, follow from the prestige that GetProperPrestige finds,
// so the order in which offer and current rows are written and deleted decides the result.
constexpr auto kSqlMap = modesdb::Tokenise(
    "select 'SRES' into \x80 and 'DIGS' into \x82 and 'DIHS' into \x82 and 'PPSC' into \x80 from 'PMPS' where 'DIMS' = "
    "\x82");
constexpr auto kSqlSponsorName = modesdb::Tokenise("select 'MANS' into \x88 from 'NIPS' where 'DIPS' = \x82");
constexpr auto kSqlSchemeNumber = modesdb::Tokenise("select 'MUNC' into \x81 from 'CSPS' where 'DIHS' = \x82");
constexpr auto kSqlSchemeModel = modesdb::Tokenise("select 'LDMC' into \x80 from 'CSPS' where 'DIHS' = \x82");
constexpr auto kSqlGroup = modesdb::Tokenise(
    "select 'OPSP' into \x82 and 'OPSS' into \x82 and 'OPSA' into \x82 and 'OPST' into \x82 and 'OPSD' into \x82 from "
    "'RGPS' where 'DIGS' = \x82");
constexpr auto kSqlCurrent = modesdb::Tokenise("select 'DIPS' into \x82 and 'SERP' into \x82 from 'RCPS' where 'SRES' = \x82");
constexpr auto kSqlCurrentOf = modesdb::Tokenise("select 'SERP' into \x82 from 'RCPS' where 'DIPS' = \x82");
constexpr auto kSqlSetCurrent = modesdb::Tokenise("update 'RCPS' set 'DIPS' = \x82 and 'SERP' = \x82 where 'SRES' = \x82");
constexpr auto kSqlOffered = modesdb::Tokenise("select 'PPSC' into \x80 from 'FOPS' where 'DIMS' = \x82");
constexpr auto kSqlDelOffer = modesdb::Tokenise("delete from 'FOPS' where 'DIMS' = \x82");
constexpr auto kSqlDelOffers = modesdb::Tokenise("delete from 'FOPS' where 'SRES' = \x82");
constexpr auto kSqlInsOffer = modesdb::Tokenise("insert into 'FOPS' set 'SRES' = \x82 and 'DIMS' = \x82 and 'PPSC' = \x82");
// Sorted by prestige, so GetNewOffers fills its three results from the lowest offer upwards.
constexpr auto kSqlOffers = modesdb::Tokenise("declare \x8A cursor for select * from 'FOPS' where 'SRES' = \x82 order by 'PPSC'");
constexpr auto kSqlFetchOffer = modesdb::Tokenise("fetch next \x8A 'DIMS' into \x82");
constexpr auto kSqlPay = modesdb::Tokenise("select 'NRAE' into \x82 from 'EKST' where 'VLPS' = \x82");
constexpr auto kSqlBonusModifier = modesdb::Tokenise("select 'RFDM' into \x86 from 'DMRS' where 'SRES' = \x82");
constexpr auto kSqlField = modesdb::Tokenise("select 'RMUN' into \x82 from 'LESR' where 'SRES' = \x82");
constexpr auto kSqlBand = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'PMPS' where 'SRES' = \x82 and 'AVAI' = 1 and 'PPSC' >= \x82 and 'PPSC' <= "
    "\x82");
constexpr auto kSqlFetchMap = modesdb::Tokenise("fetch next \x8A 'DIMS' into \x82");
constexpr auto kSqlOpenBand = modesdb::Tokenise(
    "update 'PMPS' set 'AVAI' = 1 where 'SRES' = \x82 and 'PPSC' >= \x82 and 'PPSC' <= \x82");
constexpr auto kSqlSetAvailable = modesdb::Tokenise("update 'PMPS' set 'AVAI' = \x82 where 'DIMS' = \x82");
constexpr auto kSqlDelHistory = modesdb::Tokenise("delete from 'THPS' where 'SRES' = \x82 and 'NGSY' = \x82");
constexpr auto kSqlInsHistory = modesdb::Tokenise(
    "insert into 'THPS' set 'PPSC' = \x82 and 'NGSY' = \x82 and 'SRES' = \x82 and 'DIPS' = \x82 and 'NRAE' = 0");
constexpr auto kSqlHistoryEarnings = modesdb::Tokenise(
    "select 'NRAE' into \x82 from 'THPS' where 'SRES' = \x82 and 'NGSY' = \x82 and 'DIPS' = \x82");
constexpr auto kSqlSetHistoryEarnings = modesdb::Tokenise(
    "update 'THPS' set 'NRAE' = \x82 where 'SRES' = \x82 and 'NGSY' = \x82 and 'DIPS' = \x82");
constexpr auto kSqlHistoryRows = modesdb::Tokenise("declare \x8A cursor for select * from 'THPS' where 'SRES' = \x82");
constexpr auto kSqlFetchHistory = modesdb::Tokenise(
    "fetch next \x8A 'DIPS' into \x82 and 'NGSY' into \x82 and 'NRAE' into \x82");
constexpr auto kSqlSetSponsors = modesdb::Tokenise(
    "update 'RACC' set 'OPSP' = \x82 and 'OPSS' = \x82 and 'OPSA' = \x82 and 'OPST' = \x82 and 'OPSD' = \x82 where "
    "'DIRC' = \x82");
constexpr auto kSqlScheme = modesdb::Tokenise(
    "select 'MHCS' into \x80 and 'LDMC' into \x80 and 'DMNC' into \x88 and 'MUNC' into \x81 and 'YTSN' into \x80 and "
    "'CITS' into \x80 from 'CSPS' where 'DIHS' = \x82");
constexpr auto kSqlSetLooks = modesdb::Tokenise(
    "update 'RACC' set 'MHCS' = \x82 and 'LDMC' = \x82 and 'DMNC' = \x88 and 'MUNC' = \x82 and 'YTSN' = \x82 and "
    "'CITS' = \x82 where 'DIRC' = \x82");
constexpr auto kSqlColour = modesdb::Tokenise(
    "select 'DERP' into \x83 and 'NRGP' into \x83 and 'ULBP' into \x83 from 'LCSS' where 'DIOC' = \x82");
constexpr auto kSqlDelPaint = modesdb::Tokenise("delete from 'LAPC' where 'DIRC' = \x82 and 'DIOC' = \x82");
constexpr auto kSqlInsPaint = modesdb::Tokenise(
    "insert into 'LAPC' set 'DIRC' = \x82 and 'DIOC' = \x82 and 'DERP' = \x82 and 'NRGP' = \x82 and 'ULBP' = \x82");

constexpr s32 kUnhappy = 4, kRenewal = 2, kWithdrawn = 3;
constexpr u32 kNameRoom = 64;
// The scheme's colour columns in slot order.
constexpr const char* kColourColumns[9] = {"1XIS", "2XIS", "3XIS", "4XIS", "5XIS", "1XIN", "2XIN", "1XIR", "2XIR"};

// The zeros remain when a map is not found. Callers that skip the result of ReadMap then work with
// series 0.
struct MapRow {
  s8 series = 0, prestige = 0;
  s32 group = 0, scheme = 0;
};
bool ReadMap(s32 map, MapRow* out) {
  // The targets must stand in the order of the statement's columns: series, group, scheme,
  // prestige.
  return modesdb::Run(kSqlMap, &out->series, &out->group, &out->scheme, &out->prestige, map) == QDB_ERROR_NONE;
}
void CopyOut(char* out, u32 size, const char* text) {
  if (out && size) std::snprintf(out, size, "%s", text);
}
s32 Year() { return SeasonDateC::GetCurYear(); }
// The offer band of a prestige's last digit: 0..2, 3..6, 7..9.
s32 BandOf(s32 p) {
  // Only the last digit counts: 73 and 83 both fall into band 1.
  const s32 r = p % 10;
  return r <= 2 ? 0 : r <= 6 ? 1 : 2;
}
// The limits of each band as last digits. They must agree with BandOf, or a renewed sponsor could
// share a range with a random pick.
constexpr s32 kBandLow[3] = {0, 3, 7}, kBandHigh[3] = {2, 6, 9};
}  // namespace

// ---- [SECTION] Look-ups -----------------------------------------------------------
void SponsorManagerC::GetSponsorName(s32 map, char* out, u32 size) {
  const s32 primary = GetIndividualSponsor(map, 0);
  char text[kNameRoom] = {};
  // When the sponsor has no name row, the caller's buffer is left untouched.
  if (modesdb::Run(kSqlSponsorName, text, primary) == QDB_ERROR_NONE) CopyOut(out, size, text);
}
s32 SponsorManagerC::GetCarNumber(s32 map) {
  MapRow m;
  s16 number = 0;
  if (ReadMap(map, &m)) modesdb::Run(kSqlSchemeNumber, &number, m.scheme);
  return number;
}
s32 SponsorManagerC::GetCarModel(s32 map) {
  MapRow m;
  s8 model = 0;
  if (ReadMap(map, &m)) modesdb::Run(kSqlSchemeModel, &model, m.scheme);
  return model;
}
void SponsorManagerC::GetCarTypeName(s32 map, char* out, u32 size) {
  switch (GetCarModel(map)) {
    case 0: CopyOut(out, size, "Kestrel"); break;
    case 1: CopyOut(out, size, "Brannock"); break;
    case 2: CopyOut(out, size, "Torvik"); break;
    case 4: CopyOut(out, size, "Truck"); break;
    case 8: CopyOut(out, size, "Car"); break;
    default: CopyOut(out, size, "ERROR"); break;
  }
}
s32 SponsorManagerC::GetIndividualSponsor(s32 map, s32 place) {
  MapRow m;
  s32 s[5] = {};
  if (!ReadMap(map, &m) || modesdb::Run(kSqlGroup, &s[0], &s[1], &s[2], &s[3], &s[4], m.group) != QDB_ERROR_NONE)
    return 0;
  // A place outside 0 to 4 gives the primary sponsor, the one at place 0.
  return place >= 0 && place <= 4 ? s[place] : s[0];
}
s32 SponsorManagerC::GetBasePrestige(s32 map) {
  MapRow m;
  return ReadMap(map, &m) ? m.prestige : 0;
}
// Looks in three places, and the first hit counts: the current sponsor's row, the open offer, then
// the map's base value. A renewed sponsor can thus carry a higher prestige than its map.
s32 SponsorManagerC::GetProperPrestige(s32 map) {
  s32 current = 0;
  if (modesdb::Run(kSqlCurrentOf, &current, map) == QDB_ERROR_NONE) return current;
  s8 offered = 0;
  if (modesdb::Run(kSqlOffered, &offered, map) == QDB_ERROR_NONE) return offered;
  return GetBasePrestige(map);
}
s32 SponsorManagerC::PrestigeToLevel(s32 p) {
  // Each ten points make a level, with 90 to 100 sharing the last one: 50 gives 0, 73 gives 2 and
  // 100 gives 4. Values outside 50 to 100 have no level and give -1.
  if (p < 50 || p > 100) return -1;
  return p >= 90 ? 4 : (p - 50) / 10;
}
s32 SponsorManagerC::GetLevel(s32 map) { return PrestigeToLevel(GetProperPrestige(map)); }
f32 SponsorManagerC::GetSeriesMultiplier(s32 series) {
  switch (series) {
    case 0: return 0.8f;
    case 1: return 0.4f;
    case 2: return 0.2f;
    case 3: return 0.08f;
    default: return 1.0f;
  }
}
// Each series from 0 to 3 has its own entry for no sponsor: -1, -2, -3 and -4. Comparing a current
// id with this one tells whether a real sponsor is signed.
s32 SponsorManagerC::GetNoSponsorID(s32 series) { return series >= 0 && series <= 3 ? -1 - series : 0; }

namespace {
s32 PayAt(s32 prestige, s32 series) {
  s32 pay = 0;
  // Prestige counts twice, once through the level that picks the table's pay and once as a
  // percentage. A table pay of 200,000 at prestige 80 in series 2 gives 200,000 x 0.8 x 0.2 =
  // 32,000.
  modesdb::Run(kSqlPay, &pay, SponsorManagerC::PrestigeToLevel(prestige));
  // Whole money in double: 100,000 x 0.65 x 0.4 is 26,000, not 25,999.
  constexpr f64 kMultiplier[4] = {0.8, 0.4, 0.2, 0.08};
  const f64 m = series >= 0 && series <= 3 ? kMultiplier[series] : 1.0;
  return s32(std::clamp(f64(pay) * (f64(prestige) * 0.01) * m, 0.0, f64(EconomyManagerC::kMaxBalance)));
}
}  // namespace

s32 SponsorManagerC::GetBasePay(s32 map) {
  MapRow m;
  ReadMap(map, &m);
  return PayAt(GetProperPrestige(map), m.series);
}
s32 SponsorManagerC::GetSigningBonus(s32 map, s32 series) {
  if (map == GetNoSponsorID(series)) return 0;
  const s32 p = GetProperPrestige(map);
  const f32 a = f32(p) * 0.01f;
  // The next full ten above the prestige; d is then the distance to it as a fraction. For 75 that
  // is 80 and -0.05.
  const s32 t = (p / 10) * 10 + 10;
  const f32 d = a - f32(t) * 0.01f;
  const f32 b = f32(GetBasePay(map));
  f32 modifier = 0.0f;
  modesdb::Run(kSqlBonusModifier, &modifier, series);
  // The bonus is largest at the start of a ten and shrinks towards its end. With a base pay of
  // 20,000 and a modifier of 1, prestige 75 gives 0.75 x (5,000 + 1,000), about 4,500, and
  // prestige 70 gives 0.7 x (20,000 + 1,000), about 14,700. Without a modifier row the bonus is 0.
  const f32 bonus = a * modifier * (100.0f * b * (d * d) + 1000.0f);
  return s32(std::clamp(bonus, 0.0f, f32(EconomyManagerC::kMaxBalance)));
}
s8 SponsorManagerC::GetExpectedFinish(s32 map) {
  MapRow m;
  ReadMap(map, &m);
  s32 field = 0;
  modesdb::Run(kSqlField, &field, s32(m.series));
  return ContractManagerC::ComputeExpectedFinish(s8(GetProperPrestige(map)), field);
}
// A lower rank number is better, and finishing exactly at the expected place is enough.
u8 SponsorManagerC::MetExpectations(s32 map, s8 rank) { return rank <= GetExpectedFinish(map) ? 1 : 0; }

s32 SponsorManagerC::GetCurrentSponsorID(s32 series) {
  s32 map = 0, prestige = 0;
  modesdb::Run(kSqlCurrent, &map, &prestige, series);
  return map;
}
u8 SponsorManagerC::HasSponsor(s32 series) { return GetCurrentSponsorID(series) != GetNoSponsorID(series) ? 1 : 0; }
s8 SponsorManagerC::GetCurrentPrestige(s32 series) {
  s32 map = 0, prestige = 0;
  modesdb::Run(kSqlCurrent, &map, &prestige, series);
  return s8(prestige & 0xFF);
}
s32 SponsorManagerC::GetCurrentLevel(s32 series) { return PrestigeToLevel(GetCurrentPrestige(series)); }
s32 SponsorManagerC::GetCurrentBasePay(s32 series) {
  // Needed because the no-sponsor entry is stored with prestige 50, which has a level and could
  // earn pay.
  if (!HasSponsor(series)) return 0;
  return PayAt(GetCurrentPrestige(series), series);
}
void SponsorManagerC::GetNewOffers(s32 series, s32* a, s32* b, s32* c) {
  s32* out[3] = {a, b, c};
  modesdb::Cursor cur(kSqlOffers, series);
  s32 map = 0;
  // With fewer than three offers the remaining results keep what the caller put there, so callers
  // should set them beforehand.
  for (s32 i = 0; i < 3 && cur.Fetch(kSqlFetchOffer, &map); ++i)
    if (out[i]) *out[i] = map;
}

// ---- [SECTION] Actions ------------------------------------------------------------
s32 SponsorManagerC::SelectRandomSponsor(s32 series, s8 low, s8 high) {
  // The candidates are collected first, so one random number picks among them with equal weight
  // per map. An empty band returns -1 without drawing.
  std::vector<s32> maps;
  {
    modesdb::Cursor c(kSqlBand, series, s32(low), s32(high));
    s32 map = 0;
    while (c.Fetch(kSqlFetchMap, &map)) maps.push_back(map);
  }
  if (maps.empty()) return -1;
  return maps[size_t(Rand32(s32(maps.size())))];
}

void SponsorManagerC::LockSponsor(s32 map) {
  MapRow m;
  if (!ReadMap(map, &m)) return;
  const s32 p = GetProperPrestige(map);
  // Finds the band around the sponsor's prestige: 74 gives the ten 70 and band 1, so the range is
  // 73 to 76.
  const s32 q = (p / 10) * 10, band = BandOf(p);
  const s32 lo = q + kBandLow[band], hi = q + kBandHigh[band];
  s32 open = 0;
  {
    modesdb::Cursor c(kSqlBand, s32(m.series), lo, hi);
    s32 id = 0;
    while (c.Fetch(kSqlFetchMap, &id)) ++open;
  }
  // When a single map is left open, the whole band is opened again, so closing this one does not
  // run the band dry. It must happen before the next statement, which would otherwise be undone.
  if (open == 1) modesdb::Run(kSqlOpenBand, s32(m.series), lo, hi);
  modesdb::Run(kSqlSetAvailable, 0, map);
}

void SponsorManagerC::GenerateWarnings(s32 series) {
  const s32 s = GetCurrentSponsorID(series);
  if (s == GetNoSponsorID(series)) return;
  const s32 rank = SeasonStatMgrGetOwnedTeamSeasonRank(series);
  // A rank number above the expected finish is a worse place, so the sponsor complains.
  if (rank > GetExpectedFinish(s)) AgentAddSponsorMessage(kUnhappy, series, s, rank);
}

void SponsorManagerC::ProcessEndOfYear(s32 series) {
  const s32 s = GetCurrentSponsorID(series);
  // The cap at 99 keeps the ten at 90 or below; 100 would give a range starting at 100.
  s32 p = std::min<s32>(GetCurrentPrestige(series), 99);
  s32 q = (p / 10) * 10;
  const s32 rank = SeasonStatMgrGetOwnedTeamSeasonRank(series);
  const bool real = s != GetNoSponsorID(series);
  // -2 marks a slot still to be filled; -1 is what SelectRandomSponsor returns for an empty band.
  s32 slotMap[3] = {-2, -2, -2}, slotPrestige[3] = {0, 0, 0};
  if (real && MetExpectations(s, s8(rank))) {
    // A satisfied sponsor moves up ten points but stays put if that would pass 99: 73 becomes 83,
    // while 93 stays 93. Its offer takes the slot of its own band; for 83 the others are drawn
    // from 80 to 82 and 87 to 89.
    p += 10;
    if (p > 99) p -= 10;
    q = (p / 10) * 10;
    slotMap[BandOf(p)] = s;
    slotPrestige[BandOf(p)] = p;
    AgentAddSponsorMessage(kRenewal, series, s, rank);
  } else if (!real) {
    q = 50;
  } else {
    // Locked before the slots are filled, so the sponsor that leaves cannot be drawn again. The
    // current row still holds its prestige at this point, and LockSponsor needs that to find the
    // band.
    LockSponsor(s);
    AgentAddSponsorMessage(kWithdrawn, series, s, rank);
  }
  for (s32 i = 0; i < 3; ++i) {
    if (slotMap[i] != -2) continue;
    slotMap[i] = SelectRandomSponsor(series, s8(q + kBandLow[i]), s8(q + kBandHigh[i]));
    slotPrestige[i] = GetBasePrestige(slotMap[i]);
  }
  // Old offers go only after the new ones are chosen and before they are inserted, so offers left
  // unsigned last year do not pile up.
  modesdb::Run(kSqlDelOffers, series);
  // An empty band offers nothing: map -1 is no sponsor map and cannot be signed.
  for (s32 i = 0; i < 3; ++i)
    if (slotMap[i] != -1) modesdb::Run(kSqlInsOffer, series, slotMap[i], slotPrestige[i]);
  // Each new year starts unsigned, even after a renewal, which is just one of the offers. With the
  // old sponsor out of the current row, GetProperPrestige finds the raised prestige in its offer.
  SignSponsor(series, GetNoSponsorID(series));
}

u8 SponsorManagerC::SignSponsor(s32 series, s32 map) {
  MapRow m;
  // An unknown map changes nothing and returns 0.
  if (!ReadMap(map, &m)) return 0;
  const bool real = map != GetNoSponsorID(series);
  s32 prestige = 50;
  if (real) {
    s8 offered = 0;
    modesdb::Run(kSqlOffered, &offered, map);
    prestige = offered;
    modesdb::Run(kSqlDelOffer, map);
  }
  // The bonus follows from the offered prestige, read before the offer row goes.
  modesdb::Run(kSqlSetCurrent, map, prestige, series);
  if (real) {
    // Deleting first leaves one history row per series and year; a second signing in the same year
    // starts again with earnings of 0.
    modesdb::Run(kSqlDelHistory, series, Year());
    modesdb::Run(kSqlInsHistory, prestige, Year(), series, map);
  }
  // GetSigningBonus reads the prestige back from the current row, so that row must be written
  // first. With the offer already deleted, an earlier call would fall back to the base prestige.
  // For the no-sponsor entry the bonus is 0.
  EconomyManagerC::Deposit(GetSigningBonus(map, series), careermodes::Id("REBS"), series);
  // The 0 leaves the car's looks and colours as they are; only its sponsors are written.
  const s32 car = ConstructCarFromSponsorMap(map, 0);
  DriverRequest(0, car, 0);
  CareerMgrSetPlayerCarId(series, car);
  return 1;
}

// ---- [SECTION] Paint ----------------------------------------------------------------
s32 SponsorManagerC::ConstructCarFromSponsorMap(s32 map, u8 colours) {
  MapRow m;
  if (!ReadMap(map, &m)) return -1;
  // Writes onto the player's original car of the map's series, so no new car row is made.
  const s32 car = CareerMgrGetPlayerOriginalCarId(m.series);
  s32 s[5] = {};
  if (modesdb::Run(kSqlGroup, &s[0], &s[1], &s[2], &s[3], &s[4], m.group) == QDB_ERROR_NONE)
    modesdb::Run(kSqlSetSponsors, s[0], s[1], s[2], s[3], s[4], car);
  if (colours) {
    s8 body = 0, model = 0, style = 0, trim = 0;
    s16 number = 0;
    char text[kNameRoom] = {};
    if (modesdb::Run(kSqlScheme, &body, &model, text, &number, &style, &trim, m.scheme) == QDB_ERROR_NONE)
      modesdb::Run(kSqlSetLooks, s32(body), s32(model), text, s32(number), s32(style), s32(trim), car);
    for (const char* column : kColourColumns) ConstructColorFromSponsorScheme(car, m.scheme, careermodes::Id4(column));
  }
  return car;
}

void SponsorManagerC::ConstructColorFromSponsorScheme(s32 car, s32 scheme, u32 column) {
  s32 slot = -1;
  // The position in the column list doubles as the slot number stored with the paint. An id that
  // is not in the list changes nothing.
  for (s32 i = 0; i < 9; ++i)
    if (careermodes::Id4(kColourColumns[i]) == column) slot = i;
  if (slot < 0) return;
  // The column is one of nine known ids, so its statement is built from it.
  char sql[96];
  std::snprintf(sql, sizeof sql, "select '%s' into \x83 from 'CSPS' where 'DIHS' = \x82", kColourColumns[slot]);
  u8 colour = 0, r = 0, g = 0, b = 0;
  // The scheme holds only a colour number, which the next statement turns into red, green and
  // blue. If either look-up finds nothing, the values left at 0 are used.
  modesdb::Run(sql, &colour, scheme);
  modesdb::Run(kSqlColour, &r, &g, &b, s32(colour));
  // Delete and insert together keep one paint row per car and slot, whether or not one was there
  // before.
  modesdb::Run(kSqlDelPaint, car, slot);
  modesdb::Run(kSqlInsPaint, car, slot, s32(r), s32(g), s32(b));
}

// ---- [SECTION] History ----------------------------------------------------------
namespace {
struct HistoryRow {
  s32 map = 0, year = 0, earnings = 0;
};
bool HistoryAt(s32 row, HistoryRow* out) {
  // Reads the series chosen on the front-end screens and counts rows from 0 in cursor order.
  // SponsorHistoryNumRows uses the same statement, so rows below its count can be found here; a
  // negative or too large row gives false.
  modesdb::Cursor c(kSqlHistoryRows, CareerGetFESeries());
  HistoryRow r;
  for (s32 i = 0; c.Fetch(kSqlFetchHistory, &r.map, &r.year, &r.earnings); ++i)
    if (i == row) {
      *out = r;
      return true;
    }
  return false;
}
}  // namespace

s32 SponsorManagerC::SponsorHistoryNumRows() {
  modesdb::Cursor c(kSqlHistoryRows, CareerGetFESeries());
  HistoryRow r;
  s32 n = 0;
  while (c.Fetch(kSqlFetchHistory, &r.map, &r.year, &r.earnings)) ++n;
  return n;
}
s32 SponsorManagerC::SponsorHistoryGetSponsorID(s32 row) {
  HistoryRow r;
  return HistoryAt(row, &r) ? r.map : 0;
}
void SponsorManagerC::SponsorHistoryGetSponsorName(s32 row, char* out, u32 size) {
  HistoryRow r;
  if (HistoryAt(row, &r)) GetSponsorName(r.map, out, size);
}
s32 SponsorManagerC::SponsorHistoryGetYear(s32 row) {
  HistoryRow r;
  return HistoryAt(row, &r) ? r.year : 0;
}
s32 SponsorManagerC::SponsorHistoryGetEarnings(s32 row) {
  HistoryRow r;
  return HistoryAt(row, &r) ? r.earnings : 0;
}
void SponsorManagerC::SponsorHistoryAddEarnings(s32 series, s32 amount) {
  const s32 map = GetCurrentSponsorID(series), y = Year();
  s32 earnings = 0;
  // Without a history row nothing is added. That is the case for a team without a sponsor, since
  // SignSponsor writes rows for real sponsors only.
  if (modesdb::Run(kSqlHistoryEarnings, &earnings, series, y, map) != QDB_ERROR_NONE) return;
  // The sum is made in 64 bits and held between 0 and the largest balance, so it cannot overflow
  // and a negative amount cannot take it below 0.
  modesdb::Run(kSqlSetHistoryEarnings, s32(std::clamp<s64>(s64(earnings) + amount, 0, EconomyManagerC::kMaxBalance)),
               series, y, map);
}
