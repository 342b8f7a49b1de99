// Career player ratings: prestige, fan support and hero-versus-villain, kept
// in 'RLPC' and moved after each appointment, charity race and autograph.
// Every gain passes through a fluctuation of plus or minus ten percent.
#include <algorithm>

#include "game/ai/airespect.h"
#include "game/flow/gamemanager.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/careermodes_local.h"
#include "game/modes/charity.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/stylepoints.h"
#include "game/race/racemonitor.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"

namespace {
// Moves the career player's ratings and works out levels, shares and ally counts from them. The
// update functions turn table points, respect averages or bonuses into whole-number changes and
// pass them to Add, which reads the stored value, adds the change and lets _CPRSetRating hold the
// result to that rating's range. The appointment and charity updates call Remember first and
// SetLastChanges last, so the changes reported for the last appointment are what was really stored
// after those limits.
constexpr auto kSqlPrestige = modesdb::Tokenise("select 'RPLP' into \x82 from 'RLPC'");
constexpr auto kSqlFans = modesdb::Tokenise("select 'SAFC' into \x82 from 'RLPC'");
constexpr auto kSqlHvsV = modesdb::Tokenise("select 'RVVH' into \x82 from 'RLPC'");
constexpr auto kSqlSetPrestige = modesdb::Tokenise("update 'RLPC' set 'RPLP' = \x82");
constexpr auto kSqlSetFans = modesdb::Tokenise("update 'RLPC' set 'SAFC' = \x82");
constexpr auto kSqlSetHvsV = modesdb::Tokenise("update 'RLPC' set 'RVVH' = \x82");
// The marker bytes stand for the arguments that follow the text, in order: \x82 goes with an s32,
// \x86 with an f32, \x80 with an s8 and \x8A with the cursor. A changed variable type needs its
// marker changed too.
constexpr auto kSqlModifier = modesdb::Tokenise("select 'DOMP' into \x86 from 'ULSP' where 'SRES' = \x82");
constexpr auto kSqlMaxFans = modesdb::Tokenise("select 'CPSF' into \x82 from 'LMSF' where 'SRES' = \x82");
constexpr auto kSqlRacePrestige = modesdb::Tokenise("select 'OPRP' into \x82 from 'ULRP' where 'SOPE' = \x82");
constexpr auto kSqlRaceFans = modesdb::Tokenise("select 'OPSF' into \x82 from 'LRSF' where 'SOPE' = \x82");
constexpr auto kSqlQualifyPrestige = modesdb::Tokenise("select 'OPRP' into \x82 from 'ULQP' where 'SOPE' = \x82");
constexpr auto kSqlLevels = modesdb::Tokenise("declare \x8A cursor for select * from 'ULLP'");
constexpr auto kSqlFetchLevel = modesdb::Tokenise("fetch next \x8A 'LUGC' into \x80 and 'OPRP' into \x82");

constexpr s32 kMaxPrestige = 2000000;
constexpr s32 kMinHvsV = -3000, kMaxHvsV = 3000;
// Weight, by series, of the respect averages in hero-versus-villain; in series 4 they count for
// nothing.
constexpr f32 kHvsVModifier[5] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f};
// The place looked up in the points tables for a driver who did not start.
constexpr s32 kDidNotStart = 43;
constexpr u16 kSessionQualify = 0x0002, kSessionRace = 0x0020;

// When set, this answers the ally and grudge counts in place of the cars on the track.
CareerRespectCountT g_respectCount = nullptr;
s32 _CPRLastApptPrestige = 0, _CPRLastApptFanSupport = 0, _CPRLastApptHvsV = 0;

using careermodes::Id;

s32 Read(const char* sql) {
  s32 v = 0;
  modesdb::Run(sql, &v);
  return v;
}
// Starts at 0, so a series for which the query writes nothing earns no scaled gain.
f32 Modifier(s32 series) {
  f32 m = 0.0f;
  modesdb::Run(kSqlModifier, &m, series);
  return m;
}
s32 TablePoints(const char* sql, s32 place) {
  s32 v = 0;
  modesdb::Run(sql, &v, place);
  return v;
}
// A change worked out in floats is held to the ratings' range before it is
// cut to a whole number, so a huge table row cannot overflow it.
s32 Whole(f32 x) { return s32(std::clamp(x, -f32(kMaxPrestige), f32(kMaxPrestige))); }
// The result is cut toward zero, so small amounts lean low: 5 becomes 4.5 to 5.5 and ends as 4 or
// 5, and 1 can end as 0.
s32 Fluctuate(s32 x) { return Whole(f32(x) * RangeRandF(0.9f, 1.1f)); }
// The sum is made in 64 bits and clamped before narrowing, so it cannot wrap. A column other than
// 'RPLP' or 'SAFC' reads hero-versus-villain.
void Add(u32 column, s32 delta) {
  const s32 now = column == Id("RPLP") ? Read(kSqlPrestige) : column == Id("SAFC") ? Read(kSqlFans) : Read(kSqlHvsV);
  _CPRSetRating(s32(std::clamp<s64>(s64(now) + delta, -kMaxPrestige, kMaxPrestige)), column);
}
void Remember(s32* p, s32* f, s32* h) {
  *p = Read(kSqlPrestige);
  *f = Read(kSqlFans);
  *h = Read(kSqlHvsV);
}
void SetLastChanges(s32 p, s32 f, s32 h) {
  _CPRLastApptPrestige = Read(kSqlPrestige) - p;
  _CPRLastApptFanSupport = Read(kSqlFans) - f;
  _CPRLastApptHvsV = Read(kSqlHvsV) - h;
}
// Racing cars other than player 0's whose respect toward him passes a test.
template <class Test>
s32 CountRespect(Test test) {
  Car_t* p = CarGetPlayerCar(0);
  if (!p || !cars) return 0;
  s32 n = 0;
  for (s32 i = 0; i < CAR_MAX; ++i) {
    Car_t* c = &cars[i];
    // Skips the player's own car and slots that belong to no driver.
    if (c == p || c->cPlayerIndex == CAR_PLAYER_NONE) continue;
    if (test(AIRPGetRating(c, p))) ++n;
  }
  return n;
}
}  // namespace

// Last gate before a rating is stored; a column id other than these three changes nothing.
void _CPRSetRating(s32 value, u32 column) {
  if (column == Id("RPLP")) {
    modesdb::Run(kSqlSetPrestige, std::clamp(value, 0, kMaxPrestige));
  } else if (column == Id("SAFC")) {
    // The cap is that of the highest series at the time of the write, so support above a lowered
    // cap is cut at the next write, even by a gain.
    const s32 cap = CareerPlayerRatingsGetMaxFanSupportForSeries(SeriesGetHighestSeries());
    // A negative cap would put clamp's upper bound below its lower one, which is undefined, hence
    // the max with 0.
    modesdb::Run(kSqlSetFans, std::clamp(value, 0, std::max(cap, 0)));
  } else if (column == Id("RVVH")) {
    modesdb::Run(kSqlSetHvsV, std::clamp(value, kMinHvsV, kMaxHvsV));
  }
}

int CareerPlayerRatingsGetPrestige() { return Read(kSqlPrestige); }
s32 CareerPlayerRatingsGetFanSupport() { return Read(kSqlFans); }
s32 CareerPlayerRatingsGetHvsV() { return Read(kSqlHvsV); }

s32 CareerPlayerRatingsGetMaxFanSupportForSeries(s32 series) {
  s32 v = 0;
  modesdb::Run(kSqlMaxFans, &v, series);
  return v;
}

// Reads every row and keeps the highest level reached, so the table's row order does not matter; 0
// when none is reached.
s32 CareerPlayerRatingsGetPrestigeLevel() {
  const s32 prestige = CareerPlayerRatingsGetPrestige();
  modesdb::Cursor c(kSqlLevels);
  s8 level = 0;
  s32 need = 0, best = 0;
  while (c.Fetch(kSqlFetchLevel, &level, &need))
    if (need <= prestige && level > best) best = level;
  return best;
}

s32 CareerPlayerLevelGetHvsV() {
  const s32 v = CareerPlayerRatingsGetHvsV();
  if (v > 800) return 3;
  if (v > 400) return 2;
  if (v > 100) return 1;
  if (v >= -200) return 0;
  if (v >= -800) return -1;
  if (v >= -1800) return -2;
  return -3;
}

// Positive ratings count up to 100 and negative ones down to -100, starting from the level's edge
// nearest zero. 600 is in level 2: (600 - 401) / 399 gives 49. -500 is in level -1: 300 / 599 - 1
// gives -49.
s32 CareerPlayerLevelGetHvsVPercentToNextLevel() {
  const s32 v = CareerPlayerRatingsGetHvsV();
  s32 lo = 0, hi = 100;
  switch (CareerPlayerLevelGetHvsV()) {
    case 3: lo = 801, hi = 3000; break;
    case 2: lo = 401, hi = 800; break;
    case 1: lo = 101, hi = 400; break;
    // Level 0 spans both signs and is split at zero: 50 gives 50, -50 gives -25.
    case 0: lo = v >= 0 ? 0 : -200, hi = v >= 0 ? 100 : 0; break;
    case -1: lo = -800, hi = -201; break;
    case -2: lo = -1800, hi = -801; break;
    default: lo = -3000, hi = -1801; break;
  }
  const f32 f = f32(v - lo) / f32(hi - lo);
  const s32 pct = v >= 0 ? s32(f * 100.0f) : s32((f - 1.0f) * 100.0f);
  if (pct >= 100) return 100;
  if (pct > 0) return pct;
  if (v >= 0) return 0;
  return pct <= -100 ? -100 : pct;
}

void CareerPlayerRatingsSetRespectCount(CareerRespectCountT count) { g_respectCount = count; }
// Respect of 46 to 54 makes a car neither ally nor grudge.
s32 CareerPlayerRatingsGetNumAllies() {
  if (g_respectCount) return g_respectCount(true);
  return CountRespect([](u8 r) { return r > 54; });
}
s32 CareerPlayerRatingsGetNumGrudges() {
  if (g_respectCount) return g_respectCount(false);
  return CountRespect([](u8 r) { return r < 46; });
}

void CareerPlayerRatingsUpdateAfterRace(u8 started, u8 position, s32 series) {
  const s32 p = started ? position : kDidNotStart;
  const f32 m = Modifier(series);
  Add(Id("RPLP"), Fluctuate(Whole(f32(TablePoints(kSqlRacePrestige, p)) * m)));
  Add(Id("SAFC"), Fluctuate(Whole(f32(TablePoints(kSqlRaceFans, p)) * m)));
  const f32 w = series >= 0 && series < 5 ? kHvsVModifier[series] : 0.0f;
  // In a simulated race both respect averages count as 0, so this step leaves hero-versus-villain
  // where it was.
  const bool live = !RSIM_IsCurrentlySimulating();
  const f32 a = live ? AIRPGetAverageRatingChange(0) : 0.0f;
  const f32 b = live ? AIRPGetAverageRespect(0) : 0.0f;
  Add(Id("RVVH"), Fluctuate(Whole(a * w)) + Fluctuate(Whole(b * w)));
  // Read after the change above, so the bonus follows the new rating.
  const s32 hvsv = CareerPlayerRatingsGetHvsV();
  const s32 allies = CareerPlayerRatingsGetNumAllies(), grudges = CareerPlayerRatingsGetNumGrudges();
  // With a rating of 10, 7 allies and 6 grudges give 21000 + 15000 = 36000 before the modifier; at
  // -10 the same counts give 12000 + 10500 = 22500. Counts up to 5 and ratings from -4 to 4 add
  // nothing.
  s32 bonus = 0;
  if (hvsv > 4) {
    if (allies > 5) bonus += allies * 3000;
    if (grudges > 5) bonus += grudges * 2500;
  } else if (hvsv < -4) {
    if (grudges > 5) bonus += grudges * 2000;
    if (allies > 5) bonus += allies * 1500;
  }
  Add(Id("SAFC"), Fluctuate(Whole(f32(bonus) * m)));
}

void CareerPlayerRatingsUpdateAfterQualifying(u8 position, s32 series) {
  Add(Id("RPLP"), Fluctuate(Whole(f32(TablePoints(kSqlQualifyPrestige, position)) * Modifier(series))));
}

void CareerPlayerRatingsUpdateAfterAppt(const SeasonAppointmentT* appt) {
  if (!appt) return;
  const s32 series = GameGetSeriesFromRaceId(appt->raceId);
  s32 p, f, h;
  Remember(&p, &f, &h);
  // When a hired backup driver takes a simulated appointment, the ratings stay put and the last
  // changes become 0.
  const bool backupRuns = RSIM_IsCurrentlySimulating() && HiredDriverManagerC::GetHiredBackupDriver(series) != -1;
  if (!backupRuns) {
    if (appt->sessions & kSessionQualify)
      CareerPlayerRatingsUpdateAfterQualifying(u8(QualifyGetQualifyPosition(series, kSeasonPlayerDriverId)), series);
    const s32 type = AllStarGetTypeByRaceId(appt->raceId);
    if ((appt->sessions & kSessionRace) && type != 5 && type != 6) {
      SSMDriverRaceStats_t last{};
      SeasonStatMgrGetLastRaceStats(kSeasonPlayerDriverId, series, &last);
      CareerPlayerRatingsUpdateAfterRace(1, last.finish, series);
    }
  }
  SetLastChanges(p, f, h);
}

// A simulated event returns before anything is touched, so the previous appointment's changes stay
// on record.
void CareerPlayerRatingsUpdateAfterCharity(u16 raceId) {
  if (RSIM_IsCurrentlySimulating()) return;
  const s32 series = GameGetSeriesFromRaceId(raceId);
  s32 p, f, h;
  Remember(&p, &f, &h);
  const s32 charity = RaceGetCharityEventID(raceId);
  const s32 bonus = CharityEventGetBonus(charity), style = CharityEventGetStylePoints(charity);
  Add(Id("RVVH"), Fluctuate(bonus));
  // A win (player 0's car leads the finish) brings the fans and the style points.
  if (RMOGetRaceFinishPosition(0) == 0) {
    // The scaled bonus is cut to a whole number before the hundredfold: 10 at a modifier of 0.25
    // is 2, then 200, then 180 to 220 fans.
    Add(Id("SAFC"), Fluctuate(Whole(f32(Whole(f32(bonus) * Modifier(series))) * 100.0f)));
    if (style > 0 && StylePointsManagerC::Instance()) StylePointsManagerC::Instance()->AddPoints(style);
  }
  SSMDriverRaceStats_t last{};
  SeasonStatMgrGetLastRaceStats(kSeasonPlayerDriverId, series, &last);
  CareerPlayerRatingsUpdateAfterRace(1, last.finish, series);
  SetLastChanges(p, f, h);
}

// The score is added without fluctuation. Neither this nor the autograph loss below touches the
// last appointment's changes.
void CareerPlayerRatingsUpdateAfterMinigame(s32 score) { Add(Id("SAFC"), score); }
void CareerPlayerRatingsLoseFansForDenyingAutograph(s32 fans) { Add(Id("SAFC"), -Fluctuate(fans)); }

// A null pointer skips that rating.
void CareerPlayerRatingsGetLastApptRatings(s32* prestige, s32* fans, s32* hvsv) {
  if (prestige) *prestige = _CPRLastApptPrestige;
  if (fans) *fans = _CPRLastApptFanSupport;
  if (hvsv) *hvsv = _CPRLastApptHvsV;
}
