// Field selection: the pace car, the AI cars up to the target number of
// selected cars, car numbers taken once, and the AI cars' paint schemes.
//
// [SECTION] Statements
// [SECTION] Car numbers
// [SECTION] Picking by category
// [SECTION] Career special cases
// [SECTION] Selection
// [SECTION] Paint schemes
#include <algorithm>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "game/flow/gamemanager_local.h"
#include "game/flow/gsflow.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "game/time/gamerand.h"

// ---- [SECTION] Statements ----------------------------------------------------
namespace {
// update 'PMRC' set 'DILP' = -2 where 'DILP' = -1
constexpr char kSqlFreeAiCars[] = "\x9C"" 'PMRC' \x9E"" 'DILP' = -2 \x94"" 'DILP' = -1";
// update 'RACD' set 'CLES' = 0
constexpr char kSqlNumbersReset[] = "\x9C"" 'RACD' \x9E"" 'CLES' = 0";
// declare :cursor cursor for select * from 'PMRC' where 'DILP' != -2 and 'DILP' != -1
constexpr char kSqlPlayerCars[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'PMRC' \x94"" 'DILP' != -2 \xB8"" 'DILP' != -1";
// fetch next :cursor 'DIRC' into :u16
constexpr char kSqlFetchCar[] = "\x93"" next \x8A"" 'DIRC' \x97"" \x84""";
// select count(*) into :u32 from 'RACD' where 'CLES' = 1 and 'DIRC' = :u32
constexpr char kSqlNumberTakenA[] = "\x91"" \xAB""(*) \x97"" \x85"" \x96"" 'RACD' \x94"" 'CLES' = 1 \xB8"" 'DIRC' = \x85""";
// select count(*) into :u32 from 'RACD' where 'CLES' = 1 and 'DRCD' = :u32
constexpr char kSqlNumberTakenB[] = "\x91"" \xAB""(*) \x97"" \x85"" \x96"" 'RACD' \x94"" 'CLES' = 1 \xB8"" 'DRCD' = \x85""";
// update 'RACD' set 'CLES' = 1 where 'DIRC' = :u32
constexpr char kSqlMarkA[] = "\x9C"" 'RACD' \x9E"" 'CLES' = 1 \x94"" 'DIRC' = \x85""";
// update 'RACD' set 'CLES' = 1 where 'DRCD' = :u32
constexpr char kSqlMarkB[] = "\x9C"" 'RACD' \x9E"" 'CLES' = 1 \x94"" 'DRCD' = \x85""";
// select 'DIRC' into :u16 from 'SRAC' where 'PYTC' = 4
constexpr char kSqlPaceCar[] = "\x91"" 'DIRC' \x97"" \x84"" \x96"" 'SRAC' \x94"" 'PYTC' = 4";
// update 'PMRC' set 'DILP' = -1 where 'DIRC' = :u32
constexpr char kSqlMakeAi[] = "\x9C"" 'PMRC' \x9E"" 'DILP' = -1 \x94"" 'DIRC' = \x85""";
// update 'PMRC' set 'TTSD' = 2 where 'DIRC' = :u32 and 'TTSD' = -1
constexpr char kSqlStartDriver[] = "\x9C"" 'PMRC' \x9E"" 'TTSD' = 2 \x94"" 'DIRC' = \x85"" \xB8"" 'TTSD' = -1";
// update 'PMRC' set 'DILP' = -2 where 'DIRC' = :u32
constexpr char kSqlMakeFree[] = "\x9C"" 'PMRC' \x9E"" 'DILP' = -2 \x94"" 'DIRC' = \x85""";
// declare :cursor cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DILP' = -2 and 'PMRC'.'CRCC' = 1 and 'SRAC'.'TACD' = :i32 and 'SRAC'.'SRES' = :i32 order by 'SRAC'.'POPD'
constexpr char kSqlFreeCars[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'PMRC' \x98"" \x99"" 'SRAC' \x9D"" 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94"" 'PMRC'.'DILP' = -2 \xB8"" 'PMRC'.'CRCC' = 1 \xB8"" 'SRAC'.'TACD' = \x82"" \xB8"" 'SRAC'.'SRES' = \x82"" \xA0"" \xA1"" 'SRAC'.'POPD'";
// declare :cursor cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DILP' = -2 and 'PMRC'.'CRCC' = 1 and 'SRAC'.'TACD' = :i32 and 'SRAC'.'SRES' = :i32 and 'SRAC'.'LDMC' = :i32 order by 'SRAC'.'POPD'
constexpr char kSqlFreeCarsOfModel[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'PMRC' \x98"" \x99"" 'SRAC' \x9D"" 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94"" 'PMRC'.'DILP' = -2 \xB8"" 'PMRC'.'CRCC' = 1 \xB8"" 'SRAC'.'TACD' = \x82"" \xB8"" 'SRAC'.'SRES' = \x82"" \xB8"" 'SRAC'.'LDMC' = \x82"" \xA0"" \xA1"" 'SRAC'.'POPD'";
// fetch next :cursor 'PMRC'.'DIRC' into :u16
constexpr char kSqlFetchJoinedCar[] = "\x93"" next \x8A"" 'PMRC'.'DIRC' \x97"" \x84""";
// select 'TCPE' into :i32 from 'ECAR' where 'DIAR' = :u32
constexpr char kSqlEliteChance[] = "\x91"" 'TCPE' \x97"" \x82"" \x96"" 'ECAR' \x94"" 'DIAR' = \x85""";
// select 'PMRC'.'DIRC' into :u16 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DIRD' = :i32 and 'SRAC'.'SRES' = :i32
constexpr char kSqlDriverCarInSeries[] = "\x91"" 'PMRC'.'DIRC' \x97"" \x84"" \x96"" 'PMRC' \x98"" \x99"" 'SRAC' \x9D"" 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94"" 'PMRC'.'DIRD' = \x82"" \xB8"" 'SRAC'.'SRES' = \x82""";
// select 'DILP' into :i8 from 'PMRC' where 'DIRC' = :u32
constexpr char kSqlCarSlot[] = "\x91"" 'DILP' \x97"" \x80"" \x96"" 'PMRC' \x94"" 'DIRC' = \x85""";
// delete from 'SQRD' where 'DIRD' = :i32 and 'SRES' = :i32
constexpr char kSqlDeleteResult[] = "\x95"" \x96"" 'SQRD' \x94"" 'DIRD' = \x82"" \xB8"" 'SRES' = \x82""";
// select count(*) into :u32 from 'SQRD' where 'SRES' = :i32 and 'DIRD' != :i32
constexpr char kSqlCountOthers[] = "\x91"" \xAB""(*) \x97"" \x85"" \x96"" 'SQRD' \x94"" 'SRES' = \x82"" \xB8"" 'DIRD' != \x82""";
// select max('TPAL') into :i32 from 'SQRD' where 'SRES' = :i32
constexpr char kSqlSlowestTime[] = "\x91"" \xAD""('TPAL') \x97"" \x82"" \x96"" 'SQRD' \x94"" 'SRES' = \x82""";
// delete from 'SQRD' where 'SRES' = :i32 and 'TPAL' = :i32
constexpr char kSqlDeleteSlowest[] = "\x95"" \x96"" 'SQRD' \x94"" 'SRES' = \x82"" \xB8"" 'TPAL' = \x82""";
// declare :cursor cursor for select * from 'SQRD' where 'SRES' = :i32
constexpr char kSqlSeriesResults[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'SQRD' \x94"" 'SRES' = \x82""";
// fetch next :cursor 'DIRD' into :i32
constexpr char kSqlFetchDriver[] = "\x93"" next \x8A"" 'DIRD' \x97"" \x82""";
// declare :cursor cursor for select * from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'DILP' = -1 and 'SRAC'.'PYTC' != 4
constexpr char kSqlAiCars[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'PMRC' \x98"" \x99"" 'SRAC' \x9D"" 'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94"" 'PMRC'.'DILP' = -1 \xB8"" 'SRAC'.'PYTC' != 4";
// select max('YKSC') into :i32 from 'KSRC' where 'DIRC' = :u32 and 'PTSC' = 0
constexpr char kSqlLatestYear[] = "\x91"" \xAD""('YKSC') \x97"" \x82"" \x96"" 'KSRC' \x94"" 'DIRC' = \x85"" \xB8"" 'PTSC' = 0";
// select count(*) into :u32 from 'KSRC' where 'DIRC' = :u32 and 'PTSC' = 0
constexpr char kSqlPrimaryCount[] = "\x91"" \xAB""(*) \x97"" \x85"" \x96"" 'KSRC' \x94"" 'DIRC' = \x85"" \xB8"" 'PTSC' = 0";
// select 'NXTC' into :u8 from 'KSRC' where 'DIRC' = :u32 and 'PTSC' = 0 and 'YKSC' = :i32
constexpr char kSqlPrimaryOfYear[] = "\x91"" 'NXTC' \x97"" \x83"" \x96"" 'KSRC' \x94"" 'DIRC' = \x85"" \xB8"" 'PTSC' = 0 \xB8"" 'YKSC' = \x82""";
// update 'PMRC' set 'NTSC' = :u32 where 'DIRC' = :u32
constexpr char kSqlSetSkin[] = "\x9C"" 'PMRC' \x9E"" 'NTSC' = \x85"" \x94"" 'DIRC' = \x85""";
// declare :cursor cursor for select * from 'KSRC' where 'DIRC' = :u32 and 'PTSC' = 1
constexpr char kSqlAlternates[] = "\xA4"" \x8A"" \xA7"" \xA9"" \x91"" * \x96"" 'KSRC' \x94"" 'DIRC' = \x85"" \xB8"" 'PTSC' = 1";
// fetch next :cursor 'NXTC' into :u8
constexpr char kSqlFetchSkin[] = "\x93"" next \x8A"" 'NXTC' \x97"" \x83""";

bool GroupRuns(int group) { return flowManager.IsInitialized() && flowManager.IsGroupStarted(group); }
constexpr s32 kMaxCars = 44;

s8 AddSelected() {
  if (_gmData.numSelectedCars >= kMaxCars) {
    gm::Log("game: field already holds %d cars; no more are selected", int(kMaxCars));
    return _gmData.numSelectedCars;
  }
  return ++_gmData.numSelectedCars;
}
}  // namespace

// ---- [SECTION] Car numbers ------------------------------------------------------
namespace {
bool NumberTaken(u16 car) {
  u32 a = 0, b = 0;
  gm::Run(kSqlNumberTakenA, &a, u32(car));
  gm::Run(kSqlNumberTakenB, &b, u32(car));
  return a + b > 0;
}
void MarkNumber(u16 car) {
  gm::Run(kSqlMarkA, u32(car));
  gm::Run(kSqlMarkB, u32(car));
}
void MarkPlayersNumbers() {
  std::vector<u16> cars;
  {
    gm::Cursor c(kSqlPlayerCars);
    u16 car = 0;
    while (c.Fetch(kSqlFetchCar, &car)) cars.push_back(car);
  }
  for (u16 car : cars) MarkNumber(car);
}
}  // namespace

// ---- [SECTION] Picking by category --------------------------------------------------
namespace {
u16 RaceIdFromFnig() {
  return GameGetRaceId();
}

void SelectByChance(s32 category, f32 chance) {
  if (chance == 0.0f) return;
  const s32 series = GameGetActiveSeries();
  const s32 model = series == 4 ? GameGetActiveProductionCarModel() : -1;
  std::vector<u16> taken;
  {
    gm::Cursor c(model >= 0 ? kSqlFreeCarsOfModel : kSqlFreeCars, category, series, model);
    u16 car = 0;
    while (_gmData.numSelectedCars < _gmData.maxSelectedCars && c.Fetch(kSqlFetchJoinedCar, &car)) {
      if (PosRandF() <= chance && !NumberTaken(car)) {
        AddSelected();
        MarkNumber(car);
        taken.push_back(car);
      }
    }
  }
  for (u16 car : taken) _GameManagerSelectAIDriver(car);
}

void SelectExactly(s32 category, s32 count) {
  if (count <= 0) return;
  const s32 series = GameGetActiveSeries();
  std::vector<u16> list;
  {
    gm::Cursor c(kSqlFreeCars, category, series);
    u16 car = 0;
    while (c.Fetch(kSqlFetchJoinedCar, &car)) list.push_back(car);
  }
  const s32 n = s32(list.size());
  for (s32 i = 0; i < n; ++i) std::swap(list[size_t(i)], list[size_t(Rand32(n - 1))]);
  s32 selected = 0;
  for (u16 car : list) {
    if (selected >= count) break;
    if (NumberTaken(car)) continue;
    AddSelected();
    _GameManagerSelectAIDriver(car);
    MarkNumber(car);
    ++selected;
  }
}
}  // namespace

// ---- [SECTION] Career special cases ---------------------------------------------------
namespace {
u16 DriverCar(s32 driver, s32 series, QDbErrorE* err) {
  u16 car = 0xFFFF;
  const QDbErrorE e = gm::Run(kSqlDriverCarInSeries, &car, driver, series);
  if (err) *err = e;
  return car;
}

void SelectBackupDriver() {
  const s32 series = GameGetActiveSeries();
  const s32 driver = HiredDriverManagerC::GetHiredBackupDriver(series);
  if (driver < 0) return;
  QDbErrorE err;
  const u16 car = DriverCar(driver, series, &err);
  if (err != QDB_ERROR_NONE) return;
  _GameManagerSelectAIDriver(car);
  AddSelected();
  MarkNumber(car);
}

// A career race with no player in it (his backup driver races, or past
// events are simulated): the car the player drives in the series stays his,
// held by player 1's slot, so it never races as a computer car under his name.
void HoldPlayersCar() {
  const s32 car = CareerMgrGetPlayerCarId(GameGetActiveSeries());
  if (car >= 0) DriverRequest(0, car, 0);
}

void UnselectBackupDriver() {
  const s32 series = GameGetActiveSeries();
  const s32 driver = HiredDriverManagerC::GetHiredBackupDriver(series);
  if (driver < 0) return;
  QDbErrorE err;
  const u16 car = DriverCar(driver, series, &err);
  if (err == QDB_ERROR_NONE) gm::Run(kSqlMakeFree, u32(car));
  gm::Run(kSqlDeleteResult, driver, series);
}

}  // namespace

void _GameSQAIC_EnsureOpenSlotForPlayer(s32 series) {
  const s32 max = GameGetMaxNumRacersForSeriesPointsRace(series);
  if (max <= 0) {
    // No count can fall below a maximum of 0: the walk would never end.
    gm::Log("game: series %d allows %d racers; no result is removed for the player", int(series), int(max));
    return;
  }
  for (;;) {
    u32 others = 0;
    gm::Run(kSqlCountOthers, &others, series, kCareerPlayerDriverId);
    if (s32(others) < max) return;
    s32 slowest = 0;
    if (gm::Run(kSqlSlowestTime, &slowest, series) != QDB_ERROR_NONE) return;
    if (gm::RunCount(kSqlDeleteSlowest, series, slowest) == 0) return;
  }
}

namespace {

void SelectQualifiedAICars() {
  const s32 series = GameGetActiveSeries();
  if (!RSIM_IsSimulatingPastEvents()) _GameSQAIC_EnsureOpenSlotForPlayer(series);
  std::vector<s32> drivers;
  {
    gm::Cursor c(kSqlSeriesResults, series);
    s32 d = 0;
    while (c.Fetch(kSqlFetchDriver, &d)) drivers.push_back(d);
  }
  s32 count = 0;
  for (s32 d : drivers) {
    QDbErrorE err;
    const u16 car = DriverCar(d, series, &err);
    if (err == QDB_ERROR_NOROWRESOLVE) continue;
    if (err != QDB_ERROR_NONE) break;
    s8 slot = 0;
    const QDbErrorE e = gm::Run(kSqlCarSlot, &slot, u32(car));
    if (e == QDB_ERROR_NOROWRESOLVE) continue;
    if (e != QDB_ERROR_NONE) break;
    if (slot == -2) {
      _GameManagerSelectAIDriver(car);
      ++count;
    }
  }
  const s32 total = _gmData.numSelectedCars + count;
  if (total > kMaxCars) gm::Log("game: %d qualified cars exceed the field; %d kept", int(total), int(kMaxCars));
  _gmData.numSelectedCars = s8(total > kMaxCars ? kMaxCars : total);
}
}  // namespace

// ---- [SECTION] Selection ---------------------------------------------------------
void _SelectPaceCar() {
  u16 car = 0xFFFF;
  if (gm::Run(kSqlPaceCar, &car) == QDB_ERROR_NONE) gm::Run(kSqlMakeAi, u32(car));
}

void _GameManagerSelectAIDriver(s32 carId) {
  gm::Run(kSqlMakeAi, u32(carId));
  gm::Run(kSqlStartDriver, u32(carId));
}

void _GameManagerSelectAIDrivers() {
  UnlockRefreshLegendDrivers();
  gm::Run(kSqlFreeAiCars);
  _gmData.numSelectedCars = s8(GameGetNumPlayers() > kMaxCars ? kMaxCars : GameGetNumPlayers());
  if (GroupRuns(FG_CAREER) && _gmData.numSelectedCars == 0) HoldPlayersCar();
  gm::Run(kSqlNumbersReset);
  MarkPlayersNumbers();
  if (GroupRuns(FG_CAREER)) {
    if (_gmData.numSelectedCars == 0)
      SelectBackupDriver();
    else
      UnselectBackupDriver();
  }
  _SelectPaceCar();
  AddSelected();
  if ((GroupRuns(FG_SEASON) || GroupRuns(FG_CAREER)) && !GroupRuns(FG_DRAVIN) &&
      !(GameGetRaceSessions() & RACESESSION_QUALIFY)) {
    SelectQualifiedAICars();
    return;
  }
  if (_gmData.numSelectedCars < _gmData.maxSelectedCars) {
    s32 elite = 0;
    gm::Run(kSqlEliteChance, &elite, u32(RaceIdFromFnig()));
    SelectByChance(1, f32(elite) / 100.0f);
  }
  if (_gmData.numSelectedCars < _gmData.maxSelectedCars) SelectByChance(0, 1.0f);
  if (GroupRuns(FG_QUICK_RACE) && _gmData.numSelectedCars < _gmData.maxSelectedCars) SelectByChance(2, 1.0f);
  if (_gmData.numSelectedCars < _gmData.maxSelectedCars)
    SelectExactly(3, _gmData.maxSelectedCars - _gmData.numSelectedCars);
}

// ---- [SECTION] Paint schemes -------------------------------------------------------
s32 GameGetLatestYearWithPrimarySkin(s32 carId) {
  u32 n = 0;
  gm::Run(kSqlPrimaryCount, &n, u32(carId));
  if (n == 0) return 0;
  s32 year = 0;
  gm::Run(kSqlLatestYear, &year, u32(carId));
  return year;
}

void GameSelectPrimarySkinFromYear(s32 carId, s16 year) {
  u8 skin = 0;
  if (gm::Run(kSqlPrimaryOfYear, &skin, u32(carId), s32(year)) == QDB_ERROR_NONE)
    gm::Run(kSqlSetSkin, u32(skin), u32(carId));
}

namespace {
std::vector<u16> AiCars() {
  std::vector<u16> cars;
  gm::Cursor c(kSqlAiCars);
  u16 car = 0;
  while (c.Fetch(kSqlFetchJoinedCar, &car)) cars.push_back(car);
  return cars;
}
}  // namespace

void _GameSelectAISkins() {
  if (GroupRuns(FG_DRAVIN)) return;
  for (u16 car : AiCars()) {
    if (Rand32(100) > 9) {
      GameSelectPrimarySkinFromYear(car, s16(GameGetLatestYearWithPrimarySkin(car)));
      continue;
    }
    gm::Cursor c(kSqlAlternates, u32(car));
    const u32 n = c.Rows();
    if (n == 0) continue;
    const u32 pick = u32(Rand32(s32(n)));
    u8 skin = 0;
    for (u32 i = 0; i <= pick; ++i)
      if (!c.Fetch(kSqlFetchSkin, &skin)) break;
    gm::Run(kSqlSetSkin, u32(skin), u32(car));
  }
}

void _GameDeselectAISkins() {
  for (u16 car : AiCars()) GameSelectPrimarySkinFromYear(car, s16(GameGetLatestYearWithPrimarySkin(car)));
}
