// Driver retirements, the season manager's silly season: at most three
// computer drivers of the top series retire a year (eight titles, age, poor
// results, results worse than the player's). A retiree's car waits for the
// player when its team contract is within his prestige, else a reserve
// driver takes the seat.
#include "game/modes/agent.h"
#include "game/modes/career.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/time/gamerand.h"

// The list of this year's retirees, shared by every step below. The four rules add driver ids
// through Select, RetireSelected then fills in the car and replacement, and SendMessages reads the
// result. Only the first SMNumRetiredDrivers slots are in use, and they stay readable until the
// next SeasonMgrRetireDrivers.
SMRetireeT SMRetiredDrivers[kSMMaxRetirees];
s32 SMNumRetiredDrivers = 0;

namespace {
// Eligible: a computer driver's car of series 0 racing, not an elite-reserve
// (3), pace (4) or other special car.
#define ELIGIBLE                                                                                              \
  "'PMRC'.'CRCC' = 1 and 'PMRC'.'DILP' < 0 and 'PMRC'.'DIRD' != 4321 and 'SRAC'.'SRES' = 0 and 'SRAC'.'TACD' " \
  "!= 2 and 'SRAC'.'TACD' != 3 and 'SRAC'.'TACD' != 4 and 'SRAC'.'PYTC' != 3 and 'SRAC'.'PYTC' != 4"
// Bytes such as \x85 mark where arguments go, in the order Run or the cursor receives them. Keep a
// space after each, because a hex escape swallows any hex digits that follow. This count is wider
// than ELIGIBLE: it also takes in the player and cars with 'TACD' 3.
constexpr auto kSqlPotential = modesdb::Tokenise(
    "select count(*) into \x85 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'CRCC' = 1 "
    "and 'SRAC'.'SRES' = 0 and 'SRAC'.'TACD' != 2 and 'SRAC'.'TACD' != 4 and 'SRAC'.'PYTC' != 3 and 'SRAC'.'PYTC' != 4");
constexpr auto kSqlChampion = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'SSRD' inner join 'PMRC' on 'PMRC'.'DIRD' = 'SSRD'.'DIRD' inner join 'SRAC' "
    "on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'SSRD'.'SRES' = 0 and 'SSRD'.'RAEY' = \x82 and 'SSRD'.'KNRC' = 1 and " ELIGIBLE);
constexpr auto kSqlFetchDriver = modesdb::Tokenise("fetch next \x8A 'PMRC'.'DIRD' into \x82");
constexpr auto kSqlOld = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'SSRD' inner join 'PMRC' on 'PMRC'.'DIRD' = 'SSRD'.'DIRD' inner join 'SRAC' "
    "on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' inner join 'RVRD' on 'RVRD'.'DIRD' = 'PMRC'.'DIRD' where 'SSRD'.'SRES' = 0 and "
    "'SSRD'.'RAEY' = \x82 and 'SSRD'.'RTSR' > 0 and 'RVRD'.'REYB' < \x82 and 'PMRC'.'RYKR' < \x82 and " ELIGIBLE
    " order by 'RVRD'.'REYB'");
constexpr auto kSqlFetchOld = modesdb::Tokenise("fetch next \x8A 'PMRC'.'DIRD' into \x82 and 'RVRD'.'REYB' into \x82");
constexpr auto kSqlBehind = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'SSRD' inner join 'PMRC' on 'PMRC'.'DIRD' = 'SSRD'.'DIRD' inner join 'SRAC' "
    "on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'SSRD'.'SRES' = 0 and 'SSRD'.'RAEY' = \x82 and 'SSRD'.'KNRC' > \x82 and " ELIGIBLE
    " order by 'SSRD'.'KNRC'");
constexpr auto kSqlFetchBehind = modesdb::Tokenise("fetch next \x8A 'PMRC'.'DIRD' into \x82 and 'SSRD'.'KNRC' into \x82");
constexpr auto kSqlRankChance = modesdb::Tokenise("select 'CHCR' into \x86 from 'FDRR' where 'FIDR' = \x82");
constexpr auto kSqlFanChance = modesdb::Tokenise("select 'CHCR' into \x86 from 'DSFR' where 'FDSF' = \x82");
constexpr auto kSqlCarOf = modesdb::Tokenise(
    "select 'PMRC'.'DIRC' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = 0");
// In this dialect "and" also separates the assignments of a set list.
constexpr auto kSqlParkCar = modesdb::Tokenise(
    "update 'PMRC' set 'CRCC' = 0 and 'TTSD' = 1 and 'YTER' = \x82 where 'DIRC' = \x82");
constexpr auto kSqlReserve = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'PMRC'.'CRCC' = 1 and 'PMRC'.'TTSD' != 1 and 'PMRC'.'DILP' < 0 and 'PMRC'.'DIRD' != 4321 and 'SRAC'.'SRES' = 0 "
    "and 'SRAC'.'TACD' = 3");
constexpr auto kSqlFetchReserve = modesdb::Tokenise("fetch next \x8A 'PMRC'.'DIRD' into \x82 and 'PMRC'.'DIRC' into \x82");
constexpr auto kSqlTakeSeat = modesdb::Tokenise(
    "update 'PMRC' set 'DIRD' = \x82 and 'TTSD' = 3 and 'YTER' = \x82 where 'DIRC' = \x82");
constexpr auto kSqlParkRetiree = modesdb::Tokenise(
    "update 'PMRC' set 'CRCC' = 0 and 'DIRD' = \x82 and 'TTSD' = 1 and 'YTER' = \x82 where 'DIRC' = \x82");
constexpr auto kSqlCategory = modesdb::Tokenise("select 'TACD' into \x82 from 'SRAC' where 'DIRC' = \x82");
#undef ELIGIBLE

constexpr s32 kMaxRetirees = 3;
constexpr s32 kMinPotential = 50;
constexpr s32 kTitlesToRetire = 8;
constexpr s32 kOldAge = 50, kVeteranYears = 4;
constexpr s32 kPlayer = 4321;

using RetireeT = SMRetireeT;
// Select checks against kMaxRetirees but writes into an array sized by kSMMaxRetirees, so the two
// must agree.
static_assert(kMaxRetirees == kSMMaxRetirees);

bool Full() { return SMNumRetiredDrivers >= kMaxRetirees; }
bool Selected(s32 driver) {
  for (s32 i = 0; i < SMNumRetiredDrivers; ++i)
    if (SMRetiredDrivers[i].driver == driver) return true;
  return false;
}
// A driver below 0 is nobody: never selected.
void Select(s32 driver) {
  if (Full() || driver < 0 || Selected(driver)) return;
  SMRetiredDrivers[SMNumRetiredDrivers++].driver = driver;
}

// Looks only at the year's first-ranked driver. If he is not ELIGIBLE the cursor has no row and
// nobody is chosen. There is no dice roll here.
void EightChampionships(s32 year) {
  if (Full()) return;
  modesdb::Cursor c(kSqlChampion, year);
  s32 driver = -1;
  if (c.Fetch(kSqlFetchDriver, &driver) && SeasonStatMgrGetChampionshipWins(driver, 0) >= kTitlesToRetire)
    Select(driver);
}

void TooOld(s32 year) {
  if (Full()) return;
  modesdb::Cursor c(kSqlOld, year, year - kOldAge, year - kVeteranYears);
  s32 driver = -1, born = 0;
  while (!Full() && c.Fetch(kSqlFetchOld, &driver, &born)) {
    if (Selected(driver)) continue;
    // Ten points for each year past 50. In 2000 a driver born in 1947 gets (2000 - 1947 - 50) * 10
    // = 30 and goes on a draw below 30. The query admits only births before year - 50, so the
    // chance starts at 10.
    const s32 chance = (year - born - kOldAge) * 10;
    if (chance > Rand32(100)) Select(driver);
  }
}

// Draws from the bottom ten of the standings. An empty standings walk (the
// player not yet in the top series) has nobody to draw, and once every
// driver of the walk is chosen there is nobody left: both stop the rule.
void PoorResults() {
  s32 remaining = kMaxRetirees - SMNumRetiredDrivers;
  // The drivers the ten draws can name (the walk repeats its last driver
  // when it is short), and how many of them are still free.
  s32 walk[10];
  // Repeats must not count twice, or fresh would never fall to 0 and the loop below could spin
  // forever. With four drivers in the walk and one already selected, n ends at 4 and fresh at 3.
  s32 n = 0, fresh = 0;
  for (u8 r = 0; r < 10; ++r) {
    const s32 d = SeasonStatMgrGetNonFantasyAIDriverAtInverseRank(r, 0);
    bool seen = d < 0;
    for (s32 i = 0; i < n && !seen; ++i) seen = walk[i] == d;
    if (seen) continue;
    walk[n++] = d;
    if (!Selected(d)) ++fresh;
  }
  while (remaining > 0 && !Full() && fresh > 0) {
    const s32 r = Rand32(10);
    const s32 d = SeasonStatMgrGetNonFantasyAIDriverAtInverseRank(u8(r), 0);
    // Drawing a chosen driver again costs no attempt. This still ends, since fresh > 0 means some
    // rank names a free driver.
    if (d < 0 || Selected(d)) continue;
    // The chance falls with the inverse rank: 1.0 for r = 0, 0.7 for r = 3, 0.1 for r = 9.
    if (RangeRandF(0.0f, 1.0f) < 1.0f - 0.1f * f32(r)) {
      Select(d);
      --fresh;
    }
    // A failed roll uses up an attempt too, so this rule may leave places open for the next one.
    --remaining;
  }
}

void WorseThanThePlayer(s32 year) {
  if (Full()) return;
  const s32 p = SeasonStatMgrGetPlayerSeasonRank(0, 0);
  const s32 fans = CareerPlayerRatingsGetFanSupport();
  modesdb::Cursor c(kSqlBehind, year, p);
  s32 driver = -1, rank = 0;
  for (u32 i = 0; !Full(); ++i) {
    c.SetRow(i);
    if (!c.Fetch(kSqlFetchBehind, &driver, &rank)) break;
    f32 chance = 0.0f;
    // Keyed by places behind the player: rank 15 against 12 looks up 3.
    bool found = modesdb::Run(kSqlRankChance, &chance, rank - p) == QDB_ERROR_NONE;
    const s32 a = SeasonStatMgrGetAIDriverFanSupport(driver, 0);
    if (fans > a) {
      // The player's lead in percent of his own support, moved up to the next multiple of 5.
      // Support of 80 against 60 gives 25, then (25 / 5 + 1) * 5 = 30, while 24 percent gives 25.
      // A rival with no support gives 105. The s64 keeps the product from overflowing.
      const s32 bucket = (s32(s64(fans - a) * 100 / fans) / 5 + 1) * 5;
      // Replaces the result of the rank lookup, so a rank gap missing from its table ends the walk
      // only for a rival whose support is at least the player's.
      found = modesdb::Run(kSqlFanChance, &chance, bucket) == QDB_ERROR_NONE;
    }
    // The roll comes first, so a driver already selected still uses up a random number.
    if (RangeRandF(0.0f, 1.0f) < chance && !Selected(driver)) Select(driver);
    if (!found) break;
  }
}

void RetireSelected(s32 year) {
  const s32 prestige = CareerPlayerRatingsGetPrestige();
  for (s32 i = 0; i < SMNumRetiredDrivers; ++i) {
    RetireeT& e = SMRetiredDrivers[i];
    if (modesdb::Run(kSqlCarOf, &e.car, e.driver) != QDB_ERROR_NONE) e.car = -1;
    const s32 contract = ContractManagerC::GetContractIDFromCarID(e.car);
    // Prestige equal to the contract's base is enough. The car is then parked without a new
    // driver, and replacement -1 records that.
    if (contract >= 0 && prestige >= ContractManagerC::GetBasePrestige(contract)) {
      ContractManagerC::UnlockContract(contract);
      modesdb::Run(kSqlParkCar, year, e.car);
      e.replacement = -1;
      continue;
    }
    s32 reserve = -1, reserveCar = -1;
    {
      // The inner scope releases this cursor before the updates below change the table it reads.
      // The query runs afresh for each retiree, and a reserve's old car, parked by
      // kSqlParkRetiree, no longer matches, so nobody is drawn twice.
      modesdb::Cursor c(kSqlReserve);
      // Guards the draw against an empty range. With no rows reserve stays -1 and the seat is
      // parked.
      if (c.Rows() > 0) {
        c.SetRow(u32(Rand32(s32(c.Rows()))));
        if (!c.Fetch(kSqlFetchReserve, &reserve, &reserveCar)) reserve = -1;
      }
    }
    if (reserve < 0) {
      modesdb::Run(kSqlParkCar, year, e.car);
      e.replacement = -1;
      continue;
    }
    // The two drivers trade cars: the reserve gets the retiree's, and the retiree goes to the
    // reserve's, which stops racing. Both updates go by car id, so reserveCar must be fetched
    // beforehand.
    modesdb::Run(kSqlTakeSeat, reserve, year, e.car);
    modesdb::Run(kSqlParkRetiree, e.driver, year, reserveCar);
    e.replacement = reserve;
  }
}

void SendMessages() {
  for (const RetireeT& e : SMRetiredDrivers) {
    s32 category = -1;
    // Only retirees whose car has category 1 are announced.
    if (e.car >= 0 && modesdb::Run(kSqlCategory, &category, e.car) == QDB_ERROR_NONE && category == 1)
      AgentAddSillySeasonMessage(0, e.driver);
  }
}
}  // namespace

// A failed query leaves n at 0, which SeasonMgrRetireDrivers treats as too small a field.
s32 _SeasonMgrGetNumPotentialRetirees() {
  u32 n = 0;
  modesdb::Run(kSqlPotential, &n);
  return s32(n);
}

u8 _SeasonMgrIsDriverRetiring(s32 driver) { return Selected(driver) ? 1 : 0; }

s32 SeasonMgrRetireDrivers() {
  // Clears every slot, not just the used ones, because SendMessages walks the whole array.
  for (RetireeT& e : SMRetiredDrivers) e = RetireeT{};
  SMNumRetiredDrivers = 0;
  if (_SeasonMgrGetNumPotentialRetirees() < kMinPotential) return 0;
  const s32 year = SeasonDateC::GetCurYear();
  // Order sets priority: earlier rules take the three places first. The database changes only in
  // RetireSelected, so all four rules judge the same field.
  EightChampionships(year);
  TooOld(year);
  PoorResults();
  WorseThanThePlayer(year);
  RetireSelected(year);
  SendMessages();
  GSLog("season: %d drivers retire", int(SMNumRetiredDrivers));
  return SMNumRetiredDrivers;
}
