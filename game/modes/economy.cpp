// Career money and what it buys: the bank balance, lifetime earnings and the
// last race's revenue report (EconomyManagerC); the team owner's crew chief
// and pit crew, bought star by star and paid per race (CareerTeamMgr); the
// team's car development in three stats (CareerGarageMgr); and the backup
// drivers hired to race in the player's place (HiredDriverManagerC). Every
// value lives in the table database.
//
// [SECTION] Statements
// [SECTION] Economy
// [SECTION] Crew
// [SECTION] Garage
// [SECTION] Backup drivers
#include <algorithm>
#include <cmath>

#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/career.h"
#include "game/modes/careermodes_local.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"

// ---- [SECTION] Statements ------------------------------------------------------
namespace {
// The marks are typed: \x82 goes with an s32, \x80 with an s8 and \x86 with a double, while \x8A
// stands for the cursor. A variable passed to modesdb::Run or Fetch has to match its mark in width
// and in order.
constexpr auto kSqlBalance = modesdb::Tokenise("select 'CNLB' into \x82 from 'RAEC'");
constexpr auto kSqlSetBalance = modesdb::Tokenise("update 'RAEC' set 'CNLB' = \x82");
constexpr auto kSqlEarnings = modesdb::Tokenise("select 'RETL' into \x82 from 'RAEC'");
constexpr auto kSqlSetEarnings = modesdb::Tokenise("update 'RAEC' set 'RETL' = \x82");
// The revenue report's columns, one statement each.
struct ReportColumn {
  // Pairs a deposit kind with the statement that stores it, since each column needs a statement of
  // its own. EconomyManagerC::Deposit searches by id.
  u32 id;
  const char* sql;
};
constexpr auto kSqlBPRE = modesdb::Tokenise("update 'PERE' set 'BPRE' = \x82");
constexpr auto kSqlNRES = modesdb::Tokenise("update 'PERE' set 'NRES' = \x82");
constexpr auto kSqlREBS = modesdb::Tokenise("update 'PERE' set 'REBS' = \x82");
constexpr auto kSqlRERM = modesdb::Tokenise("update 'PERE' set 'RERM' = \x82");
constexpr auto kSqlWRRE = modesdb::Tokenise("update 'PERE' set 'WRRE' = \x82");
constexpr auto kSqlRLAS = modesdb::Tokenise("update 'PERE' set 'RLAS' = \x82");
constexpr auto kSqlSDWA = modesdb::Tokenise("update 'PERE' set 'SDWA' = \x82");
constexpr auto kSqlPTRE = modesdb::Tokenise("update 'PERE' set 'PTRE' = \x82");
using careermodes::Id;
// A new kind of income needs a row here as well as a statement, or Deposit adds the money without
// reporting it. PTRE is also written directly by CareerTeamMgrPaySalaries.
const ReportColumn kReport[] = {
    {Id("BPRE"), kSqlBPRE}, {Id("NRES"), kSqlNRES}, {Id("REBS"), kSqlREBS}, {Id("RERM"), kSqlRERM},
    {Id("WRRE"), kSqlWRRE}, {Id("RLAS"), kSqlRLAS}, {Id("SDWA"), kSqlSDWA}, {Id("PTRE"), kSqlPTRE},
};

constexpr auto kSqlChiefLevel = modesdb::Tokenise("select 'SCMT' into \x80 from 'CCMT' where 'SRES' = \x82");
constexpr auto kSqlSetChiefLevel = modesdb::Tokenise("update 'CCMT' set 'SCMT' = \x82 where 'SRES' = \x82");
constexpr auto kSqlCrewSkill = modesdb::Tokenise("select 'KSCP' into \x80 from 'SCMT'");
constexpr auto kSqlCrewSpeed = modesdb::Tokenise("select 'PSCP' into \x80 from 'SCMT'");
constexpr auto kSqlSetCrewSkill = modesdb::Tokenise("update 'SCMT' set 'KSCP' = \x82");
constexpr auto kSqlSetCrewSpeed = modesdb::Tokenise("update 'SCMT' set 'PSCP' = \x82");
constexpr auto kSqlChiefPrice = modesdb::Tokenise("select 'PSCC' into \x82 from 'PCCC' where 'LSCC' = \x82 and 'SRES' = \x82");
constexpr auto kSqlCrewPrice = modesdb::Tokenise("select 'PSCC' into \x82 from 'PSCC' where 'LSCC' = \x82");
constexpr auto kSqlChiefSalary = modesdb::Tokenise("select 'SBMT' into \x82 from 'SLCC' where 'LSCC' = \x82");
constexpr auto kSqlCrewSalary = modesdb::Tokenise("select 'SPMT' into \x82 from 'SLCC' where 'LSCC' = \x82");
constexpr auto kSqlSetPit = modesdb::Tokenise("update 'ERAC' set 'KSPC' = \x86 and 'PSPC' = \x86");

constexpr auto kSqlEngine = modesdb::Tokenise("select 'ESCC' into \x82 from 'SCAC' where 'SRES' = \x82");
constexpr auto kSqlAero = modesdb::Tokenise("select 'ASCC' into \x82 from 'SCAC' where 'SRES' = \x82");
constexpr auto kSqlSuspension = modesdb::Tokenise("select 'SSCC' into \x82 from 'SCAC' where 'SRES' = \x82");
constexpr auto kSqlSetEngine = modesdb::Tokenise("update 'SCAC' set 'ESCC' = \x82 where 'SRES' = \x82");
constexpr auto kSqlSetAero = modesdb::Tokenise("update 'SCAC' set 'ASCC' = \x82 where 'SRES' = \x82");
constexpr auto kSqlSetSuspension = modesdb::Tokenise("update 'SCAC' set 'SSCC' = \x82 where 'SRES' = \x82");
constexpr auto kSqlTiers = modesdb::Tokenise("declare \x8A cursor for select * from 'LSCC' where 'SRES' = \x82");
constexpr auto kSqlFetchTier = modesdb::Tokenise("fetch next \x8A 'LTSC' into \x80 and 'LVLP' into \x80");
constexpr auto kSqlTierPrice = modesdb::Tokenise("select 'IPSC' into \x82 from 'LSCC' where 'SRES' = \x82 and 'LTSC' = \x82");
constexpr auto kSqlAttribute = modesdb::Tokenise(
    "select 'FEUC' into \x80 from 'TTAC' where 'GPUC' = \x82 and 'RTAC' = \x82 and 'SRES' = \x82");

constexpr auto kSqlHired = modesdb::Tokenise("select 'DIRD' into \x82 from 'DHAC' where 'SRES' = \x82");
constexpr auto kSqlHiredSeries = modesdb::Tokenise("select 'SRES' into \x80 from 'DHAC' where 'DIRD' = \x82");
constexpr auto kSqlBackupRows = modesdb::Tokenise("declare \x8A cursor for select * from 'DHAC'");
constexpr auto kSqlFetchBackup = modesdb::Tokenise("fetch next \x8A 'DIRD' into \x82");
// Serves both ways: HireBackupDriver passes a series and FireBackupDriver passes -1, the value
// that marks a driver as free.
constexpr auto kSqlHire = modesdb::Tokenise("update 'DHAC' set 'SRES' = \x82 where 'DIRD' = \x82");
constexpr auto kSqlReleaseSeries = modesdb::Tokenise("update 'DHAC' set 'SRES' = -1 where 'SRES' = \x82");
constexpr auto kSqlLastRace = modesdb::Tokenise("update 'DHAC' set 'DIAR' = \x82 where 'DIRD' = \x82");
constexpr auto kSqlLastEarnings = modesdb::Tokenise("update 'DHAC' set 'NRAE' = \x82 where 'DIRD' = \x82");
constexpr auto kSqlLastPlace = modesdb::Tokenise("update 'DHAC' set 'SOPE' = \x82 where 'DIRD' = \x82");
constexpr auto kSqlDriverPopularity = modesdb::Tokenise(
    "select 'SRAC'.'POPD' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = \x82");

constexpr s32 kMaxCrewLevel = 10;
constexpr f32 kCrewPriceMultipliers[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
// Indexed by the chief's star level, 0 to 10. Level 0 gives 0, so a chief without stars cancels
// whatever the pit crew is worth.
constexpr f32 kChiefSkillMultipliers[11] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
// Indexed by car stat. The tier price is the same for all three stats, and this factor alone sets
// them apart.
constexpr f32 kCarPriceMultipliers[3] = {3.0f, 1.0f, 2.0f};
// A car stat runs from 50 to 100 in steps of 5, which makes star levels 0 to 10. Two stars share a
// price tier, hence five tiers.
constexpr s32 kMinStat = 50, kMaxStat = 100, kStarStep = 5, kTopTier = 5;

// Takes s64 so that callers can widen before they add or subtract. The sum is then exact when it
// is clamped, and the cast back to s32 loses nothing.
s32 ClampBalance(s64 v) {
  return s32(std::clamp<s64>(v, EconomyManagerC::kMinBalance, EconomyManagerC::kMaxBalance));
}
}  // namespace

// ---- [SECTION] Economy ---------------------------------------------------------
s32 EconomyManagerC::GetBalance() {
  s32 balance = 0;
  modesdb::Run(kSqlBalance, &balance);
  return balance;
}
// Every change of the balance is logged with what it added or took, so a
// career's balance can be checked against its ledger.
void EconomyManagerC::SetBalance(s32 balance) {
  modesdb::Run(kSqlSetBalance, ClampBalance(balance));
  GSLog("money: balance set to %d", int(ClampBalance(balance)));
}
s32 EconomyManagerC::GetLifetimeEarnings() {
  s32 v = 0;
  modesdb::Run(kSqlEarnings, &v);
  return v;
}
// Lifetime earnings are held to the balance's limits, so years of deposits
// cannot wrap them round.
void EconomyManagerC::SetLifetimeEarnings(s32 amount) { modesdb::Run(kSqlSetEarnings, ClampBalance(amount)); }

// Adds income to the balance and to lifetime earnings, and files it in the revenue report under
// its kind. In a series the player drives for a contract, merchandise (RERM) and winnings (WRRE)
// are first cut to the contract's share; other kinds are paid whole. A kind of u32(-1) means money
// that belongs in no report column.
void EconomyManagerC::Deposit(s32 amount, u32 kind, s32 series) {
  if (SeriesGetStatus(series) == SERIES_STATUS_DRIVER) {
    f32 f = 1.0f;
    if (kind == Id("RERM")) f = ContractManagerC::GetCurrentPercentMerchandise(series);
    if (kind == Id("WRRE")) f = ContractManagerC::GetCurrentPercentWinnings(series);
    // The share becomes a whole percentage and the product is worked out in f64. A share of 0.1
    // gives 10, and 50000 becomes 50000 * 0.1 = 5000. At 100 or more the amount is left alone,
    // which skips the arithmetic.
    const s32 share = s32(f * 100.0f);
    // Whole money: a tenth must not come out as 0.099999994.
    if (share <= 99) amount = s32(f64(amount) * (f64(share) * 0.01));
  }
  // Near the limit the balance may grow by less than the amount. The log line shows the real
  // change, after minus before, while lifetime earnings and the report take the amount after the
  // contract's cut.
  const s32 before = GetBalance(), after = ClampBalance(s64(before) + amount);
  modesdb::Run(kSqlSetBalance, after);
  modesdb::Run(kSqlSetEarnings, ClampBalance(s64(GetLifetimeEarnings()) + amount));
  // Unpacks the kind into its four letters, highest byte first. The fifth byte keeps the
  // terminator from "none", so the name is always a proper string.
  char name[5] = "none";
  if (kind != u32(-1))
    for (int i = 0; i < 4; ++i) name[i] = char(kind >> (24 - 8 * i));
  GSLog("money: deposit %d %s series %d", int(s64(after) - before), name, int(series));
  if (kind == u32(-1)) return;
  // The column is overwritten, not added to, so a second deposit of the same kind replaces the
  // first in the report although both reach the balance.
  for (const ReportColumn& c : kReport)
    if (c.id == kind) modesdb::Run(c.sql, amount);
}

// Clamped like a deposit: a withdrawal never wraps the balance round.
void EconomyManagerC::Withdraw(s32 amount) {
  // A withdrawal larger than the balance allows stops at kMinBalance, and the log then shows the
  // smaller sum really taken. Callers that must refuse a purchase compare the price with the
  // balance first.
  const s32 before = GetBalance(), after = ClampBalance(s64(before) - amount);
  modesdb::Run(kSqlSetBalance, after);
  GSLog("money: withdraw %d", int(s64(before) - after));
}

// Cuts an amount down to whole thousands by dropping the fraction between the two scalings: 12750
// becomes 12.75, then 12, then 12000.
s32 Economy_CurrencyMod(f32 x) { return s32(f32(s32(x * 0.001f)) * 1000.0f); }

// ---- [SECTION] Crew ------------------------------------------------------------
s32 CareerTeamMgrGetStarLevel(s32 stat) {
  // The level stays 0 for an unknown stat. The clamp on return matters beyond tidiness, because
  // CareerTeamMgrSetPittingStats uses the result as an index into the eleven chief multipliers.
  s8 level = 0;
  if (stat >= CREW_CHIEF0 && stat <= CREW_CHIEF3) modesdb::Run(kSqlChiefLevel, &level, stat);
  else if (stat == CREW_PIT_SKILL) modesdb::Run(kSqlCrewSkill, &level);
  else if (stat == CREW_PIT_SPEED) modesdb::Run(kSqlCrewSpeed, &level);
  return std::clamp<s32>(level, 0, kMaxCrewLevel);
}

namespace {
// The writing twin of CareerTeamMgrGetStarLevel, with the same split by stat. It does not limit
// the level, so the caller has to cap it.
void SetCrewLevel(s32 stat, s32 level) {
  if (stat >= CREW_CHIEF0 && stat <= CREW_CHIEF3) modesdb::Run(kSqlSetChiefLevel, level, stat);
  else if (stat == CREW_PIT_SKILL) modesdb::Run(kSqlSetCrewSkill, level);
  else if (stat == CREW_PIT_SPEED) modesdb::Run(kSqlSetCrewSpeed, level);
}
}  // namespace

// The level is the one held now, not the one being bought. Chiefs are priced by level and by which
// chief it is, the pit crew by level alone. The range test has to come first, since stat indexes
// the multipliers below.
s32 CareerTeamMgrGetStarPrice(s32 stat, s32 level) {
  if (stat < CREW_CHIEF0 || stat > CREW_PIT_SPEED) return 0;
  const s32 l = std::min(level, kMaxCrewLevel);
  s32 base = 0;
  if (stat <= CREW_CHIEF3) modesdb::Run(kSqlChiefPrice, &base, l, stat);
  else modesdb::Run(kSqlCrewPrice, &base, l);
  return s32(f32(base) * kCrewPriceMultipliers[stat]);
}

// Returns 0 when the purchase can go ahead and 1 when the money is short, so a nonzero result is a
// refusal. A balance equal to the price is enough.
s32 CareerTeamMgrCanBuy(s32, s32, s32 price) { return EconomyManagerC::GetBalance() < price ? 1 : 0; }

// Returns 0 when the star was bought, 1 when the balance is short and 2 when the crew is already
// at the top. Nothing is withdrawn or stored on a refusal.
s32 CareerTeamMgrBuyStarUpgrade(s32 stat) {
  const s32 level = CareerTeamMgrGetStarLevel(stat);
  // A crew at the top level takes no more stars: the price would buy nothing.
  if (level >= kMaxCrewLevel) return 2;
  const s32 price = CareerTeamMgrGetStarPrice(stat, level);
  if (CareerTeamMgrCanBuy(stat, level, price)) return 1;
  EconomyManagerC::Withdraw(price);
  SetCrewLevel(stat, std::min(level + 1, kMaxCrewLevel));
  return 0;
}

s32 CareerTeamMgrGetChiefSalary() {
  const s32 level = std::min((CareerTeamMgrGetStarLevel(0) + CareerTeamMgrGetStarLevel(1) + CareerTeamMgrGetStarLevel(2)) / 4,
                             kMaxCrewLevel);
  s32 salary = 0;
  modesdb::Run(kSqlChiefSalary, &salary, level);
  return salary;
}

s32 CareerTeamMgrGetCrewSalary() {
  // The mean of the two pit stats in whole numbers, rounded down: skill 7 and speed 4 give 11 / 2
  // = 5, and the crew is paid at level 5.
  const s32 level =
      std::min((CareerTeamMgrGetStarLevel(CREW_PIT_SKILL) + CareerTeamMgrGetStarLevel(CREW_PIT_SPEED)) / 2, kMaxCrewLevel);
  s32 salary = 0;
  modesdb::Run(kSqlCrewSalary, &salary, level);
  return salary;
}

void CareerTeamMgrPaySalaries() {
  s32 paid = 0;
  if (SeriesGetStatus(GameGetActiveSeries()) == SERIES_STATUS_OWNER) {
    paid = CareerTeamMgrGetChiefSalary() + CareerTeamMgrGetCrewSalary();
    EconomyManagerC::Withdraw(paid);
  }
  // Written even when nothing was paid, so that a race outside the owner's series puts 0 in the
  // report in place of the previous salaries.
  modesdb::Run(kSqlPTRE, paid);
}

void CareerTeamMgrSetPittingStats() {
  // The appointment's series, not the last race's the game manager may still
  // hold: series 3 and 4 races have no fuel and tyre stops.
  const s32 series = GameGetActiveSeries();
  if (series == 3 || series == 4) return;
  // These middle values stand when the player is neither owner nor contract driver in the series.
  f32 skill = 0.5f, speed = 0.5f;
  const s32 status = SeriesGetStatus(series);
  if (status == SERIES_STATUS_OWNER) {
    // Series 1 and 2 use the chief of the same number, and any other series that gets this far
    // uses chief 0.
    const s32 chief = series >= 1 && series <= 3 ? series : 0;
    const f32 m = kChiefSkillMultipliers[CareerTeamMgrGetStarLevel(chief)];
    // The chief scales the crew's stars: a pit skill of 8 under a level 5 chief gives 8 * 0.5 *
    // 0.1 = 0.4. Only ten stars in both reach 1.0.
    skill = f32(CareerTeamMgrGetStarLevel(CREW_PIT_SKILL)) * m * 0.1f;
    speed = f32(CareerTeamMgrGetStarLevel(CREW_PIT_SPEED)) * m * 0.1f;
  } else if (status == SERIES_STATUS_DRIVER) {
    // The contract's whole-number values are scaled like the owner's.
    skill = f32(ContractManagerC::GetCurrentTeamSkill(series)) * 0.01f;
    speed = f32(ContractManagerC::GetCurrentTeamSpeed(series)) * 0.01f;
  }
  // The statement's two marks take doubles, so the f32 values are converted explicitly. The clamp
  // keeps contract values above 100 from going past 1.0.
  modesdb::Run(kSqlSetPit, double(std::clamp(skill, 0.0f, 1.0f)), double(std::clamp(speed, 0.0f, 1.0f)));
}

// ---- [SECTION] Garage ----------------------------------------------------------
f32 CareerGarageMgrGetStats(s32 series, s32 stat) {
  // Starts at the minimum, so an unknown stat reads as 50, a car without upgrades. Stored values
  // outside 50 to 100 are pulled into that range.
  s32 v = kMinStat;
  if (stat == CARSTAT_ENGINE) modesdb::Run(kSqlEngine, &v, series);
  else if (stat == CARSTAT_AERO) modesdb::Run(kSqlAero, &v, series);
  else if (stat == CARSTAT_SUSPENSION) modesdb::Run(kSqlSuspension, &v, series);
  return f32(std::clamp(v, kMinStat, kMaxStat));
}
void CareerGarageMgrSetStats(s32 series, s32 stat, f32 value) {
  // The value is stored as a whole number, so any fraction is dropped. An upgrade beyond the top
  // simply stays at 100.
  const s32 v = s32(std::clamp(value, f32(kMinStat), f32(kMaxStat)));
  if (stat == CARSTAT_ENGINE) modesdb::Run(kSqlSetEngine, v, series);
  else if (stat == CARSTAT_AERO) modesdb::Run(kSqlSetAero, v, series);
  else if (stat == CARSTAT_SUSPENSION) modesdb::Run(kSqlSetSuspension, v, series);
}
f32 CareerGarageMgrGetEngineStats(s32 series) { return CareerGarageMgrGetStats(series, CARSTAT_ENGINE); }
f32 CareerGarageMgrGetAerodynamicsStats(s32 series) { return CareerGarageMgrGetStats(series, CARSTAT_AERO); }
f32 CareerGarageMgrGetSuspensionStats(s32 series) { return CareerGarageMgrGetStats(series, CARSTAT_SUSPENSION); }
// Stars are not stored but worked out from the stat: 75 gives (75 - 50) / 5 = 5 stars.
s32 CareerGarageMgrGetStarLevel(s32 series, s32 stat) {
  return (s32(CareerGarageMgrGetStats(series, stat)) - kMinStat) / kStarStep;
}

// Finds the highest development tier the player's prestige opens in this series. Every row is
// checked, so the order of the table does not matter. With no tier open the result is 0, which
// makes CareerGarageMgrCanBuy refuse every upgrade.
s32 CareerGarageMgrGetCarStatLevel(s32 series) {
  const s32 level = CareerPlayerRatingsGetPrestigeLevel();
  modesdb::Cursor c(kSqlTiers, series);
  s8 tier = 0, need = 0;
  s32 best = 0;
  while (c.Fetch(kSqlFetchTier, &tier, &need))
    if (need <= level && tier > best) best = tier;
  return best;
}

s32 CareerGarageMgrGetStarPrice(s32 series, s32 stat, s32 level) {
  if (stat < CARSTAT_ENGINE || stat > CARSTAT_SUSPENSION) return 0;
  s32 price = 0;
  // Two star levels share a tier: levels 0 and 1 look up tier 1, level 7 looks up 7 / 2 + 1 = 4,
  // and level 10 would give 6 but is held to 5.
  modesdb::Run(kSqlTierPrice, &price, series, std::min(level / 2 + 1, kTopTier));
  return s32(f32(price) * kCarPriceMultipliers[stat]);
}

// Returns 0 to allow, 1 when the money is short and 2 when prestige has not opened the tier. The
// tier is tested first, so 2 wins when both apply. At level 4 the open tier must be at least 3,
// the same tier the price comes from.
s32 CareerGarageMgrCanBuy(s32 series, s32, s32 level, s32 price) {
  if (CareerGarageMgrGetCarStatLevel(series) <= level / 2) return 2;
  return EconomyManagerC::GetBalance() < price ? 1 : 0;
}

// Hands on the refusal code from CareerGarageMgrCanBuy, where 2 means a locked tier and not a full
// crew as in the team's version. A bought star raises the stat by 5.
s32 CareerGarageMgrBuyStarUpgrade(s32 series, s32 stat) {
  const s32 level = CareerGarageMgrGetStarLevel(series, stat);
  const s32 price = CareerGarageMgrGetStarPrice(series, stat, level);
  if (const s32 refused = CareerGarageMgrCanBuy(series, stat, level, price)) return refused;
  EconomyManagerC::Withdraw(price);
  CareerGarageMgrSetStats(series, stat, CareerGarageMgrGetStats(series, stat) + f32(kStarStep));
  return 0;
}

// Turns a car stat into a change for one car attribute, on a straight line between the table's
// entries for stats 50 and 100. With entries 10 and 60, a stat of 75 gives 50 * 25 / 50 + 10 = 35.
// Series 4 has no upgrades and gets 0.
s8 CareerGarageMgrGetUpgradeValue(f32 statValue, s32 attribute) {
  const s32 series = GameGetActiveSeries();
  if (series == 4) return 0;
  s8 low = 0, high = 0;
  modesdb::Run(kSqlAttribute, &low, kMinStat, attribute, series);
  modesdb::Run(kSqlAttribute, &high, kMaxStat, attribute, series);
  const f32 v = std::clamp(statValue, f32(kMinStat), f32(kMaxStat));
  const f32 r = f32(high - low) * (v - f32(kMinStat)) / 50.0f + f32(low);
  // The fraction is dropped before the result is clamped to the range of s8.
  return s8(std::clamp(s32(r), -128, 127));
}

// ---- [SECTION] Backup drivers --------------------------------------------------
u8 HiredDriverManagerC::IsBackupDriver(s32 driverId) {
  s8 series = 0;
  return modesdb::Run(kSqlHiredSeries, &series, driverId) == QDB_ERROR_NONE ? 1 : 0;
}

// Lists hired and free drivers alike and returns how many were written. The room is tested before
// each fetch, so out is never overrun and a room of 0 reads no row.
s32 HiredDriverManagerC::GetBackupDriverList(s32* out, s32 room) {
  modesdb::Cursor c(kSqlBackupRows);
  s32 driver = 0, n = 0;
  while (n < room && c.Fetch(kSqlFetchBackup, &driver)) out[n++] = driver;
  return n;
}

// Pay rises in a straight line with popularity in the given series: 0 would earn the minimum
// salary, 50 the midpoint and 100 the maximum. A driver of -1 skips the lookup and is priced at
// the lowest popularity allowed.
s32 HiredDriverManagerC::GetBackupDriverSalary(s32 series, s32 driverId) {
  s32 popularity = 0;
  if (driverId != -1) modesdb::Run(kSqlDriverPopularity, &popularity, driverId, series);
  const f32 p = f32(std::clamp(popularity, s_uMinPopularity, s_uMaxPopularity));
  return s32(p * f32(s_uMaxSalary - s_uMinSalary) / 100.0f + f32(s_uMinSalary));
}

s32 HiredDriverManagerC::GetHiredBackupDriver(s32 series) {
  s32 driver = -1;
  // A negative series must be turned away before the query: free drivers are stored with series
  // -1, so asking for -1 could return one of them as hired.
  if (series < 0 || modesdb::Run(kSqlHired, &driver, series) != QDB_ERROR_NONE) return -1;
  return driver;
}
// Gives -1 both for a free driver and for one who is not in the table. IsBackupDriver tells the
// two apart.
s32 HiredDriverManagerC::GetHiredSeries(s32 driverId) {
  s8 series = -1;
  modesdb::Run(kSqlHiredSeries, &series, driverId);
  return series;
}
s32 HiredDriverManagerC::GetHiredBackupDriverSalary(s32 driverId) {
  return GetBackupDriverSalary(GetHiredSeries(driverId), driverId);
}
// One driver per series: hiring lets the series' last one go.
void HiredDriverManagerC::HireBackupDriver(s32 series, s32 driverId) {
  if (series < 0) return;
  // Release has to come before hire. The other way round, the release would match the new driver's
  // row too and leave the series with nobody. A driver hired from another series moves over, since
  // a row holds one series.
  modesdb::Run(kSqlReleaseSeries, series);
  modesdb::Run(kSqlHire, series, driverId);
}
// Only the series is set back to -1. The row stays, so the driver remains in the list and can be
// hired again.
void HiredDriverManagerC::FireBackupDriver(s32 driverId) { modesdb::Run(kSqlHire, -1, driverId); }
void HiredDriverManagerC::PayHiredBackupDriver(s32 driverId) {
  EconomyManagerC::Withdraw(GetHiredBackupDriverSalary(driverId));
}
void HiredDriverManagerC::SetLastRaceId(s32 driverId, u32 raceId) { modesdb::Run(kSqlLastRace, s32(raceId), driverId); }
void HiredDriverManagerC::SetLastRaceEarnings(s32 driverId, u32 amount) {
  // Capped while still unsigned, because a very large amount would turn negative once converted to
  // s32.
  modesdb::Run(kSqlLastEarnings, s32(std::min<u32>(amount, u32(EconomyManagerC::kMaxBalance))), driverId);
}
void HiredDriverManagerC::SetLastRaceEndPosition(s32 driverId, s32 position) {
  modesdb::Run(kSqlLastPlace, position, driverId);
}
