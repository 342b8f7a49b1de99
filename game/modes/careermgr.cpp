// Career manager: the career mode's layer over the season manager. It starts
// and stops the career's singletons, begins a new career with its first
// contract, runs the career's side of an appointment, rolls the year over for
// every series and answers what other subsystems ask of a career: the car's
// upgrades and the player rating, the car the player drives in each series,
// and the cache of a driver record while a scenario borrows his car.
//
// [SECTION] Statements
// [SECTION] Life
// [SECTION] Appointments
// [SECTION] Years
// [SECTION] Cars and ratings
// [SECTION] Money after a race
#include <algorithm>

#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/agent.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/careermodes_local.h"
#include "game/modes/charity.h"
#include "ui/customcar/customcardb.h"
#include "game/modes/merchandise.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/showdown.h"
#include "game/modes/speedzone.h"
#include "game/modes/trophymgr.h"
#include "game/race/racemonitor.h"
#include "game/race/racesim.h"
#include "ui/host/vui.h"

// Set while the story-mode screen should open the phone on entry.
u8 _MSM_bForcePhonePopup_HACK = 0;

// ---- [SECTION] Statements ------------------------------------------------------
namespace {
// The bytes \x80 to \x85 mark bound values, and each one fits the type passed to Run: \x80 s8,
// \x81 s16, \x82 s32, \x83 u8, \x84 u16, \x85 u32. Arguments follow the order of the marks, so
// changing a variable's type means changing its mark too.
constexpr auto kSqlCareerFlag = modesdb::Tokenise("select 'RTSC' into \x83 from 'DOMG'");
constexpr auto kSqlSetCareerFlag = modesdb::Tokenise("update 'DOMG' set 'RTSC' = \x85");
constexpr auto kSqlPlayers = modesdb::Tokenise("update 'FNIG' set 'LPMN' = \x85 and 'LLPN' = \x85");
constexpr auto kSqlNoPlayerCars = modesdb::Tokenise("update 'PMRC' set 'DILP' = -2");
constexpr auto kSqlOwnCar = modesdb::Tokenise("select 'ICRO' into \x82 from 'GRGC' where 'SRES' = \x82");
constexpr auto kSqlCarNow = modesdb::Tokenise("select 'DIRC' into \x82 from 'GRGC' where 'SRES' = \x82");
constexpr auto kSqlSetCarNow = modesdb::Tokenise("update 'GRGC' set 'DIRC' = \x82 where 'SRES' = \x82");
constexpr auto kSqlOriginalDriver = modesdb::Tokenise("select 'IDRO' into \x82 from 'SRAC' where 'DIRC' = \x82");
constexpr auto kSqlSetCarDriver = modesdb::Tokenise("update 'PMRC' set 'DIRD' = \x82 where 'DIRC' = \x82");
constexpr auto kSqlDriverData = modesdb::Tokenise(
    "select 'DIRD' into \x82 and 'SAFC' into \x82 and 'RYKR' into \x81 and 'YTER' into \x81 and 'TTSD' into \x80 from "
    "'PMRC' where 'DIRC' = \x82");
constexpr auto kSqlCarData = modesdb::Tokenise(
    "select 'DIOP' into \x84 and 'DISD' into \x81 and 'POPD' into \x82 from 'SRAC' where 'DIRC' = \x82");
// Besides the copied values this resets 'NTSC' and sets 'CRCC' to 1, the field that kSqlLeaveField
// sets to 0 for the car being left.
constexpr auto kSqlSetDriverData = modesdb::Tokenise(
    "update 'PMRC' set 'SAFC' = \x82 and 'RYKR' = \x82 and 'YTER' = \x82 and 'TTSD' = \x82 and 'NTSC' = 0 and 'CRCC' = 1 "
    "where 'DIRC' = \x82");
constexpr auto kSqlSetCarData = modesdb::Tokenise(
    "update 'SRAC' set 'DIOP' = \x82 and 'DISD' = \x82 and 'POPD' = \x82 where 'DIRC' = \x82");
// The condition on 'TTSD' makes this harmless for a record that is already active.
constexpr auto kSqlActivateOwnCar = modesdb::Tokenise("update 'PMRC' set 'TTSD' = 0 where 'DIRC' = \x82 and 'TTSD' = -1");
constexpr auto kSqlLeaveField = modesdb::Tokenise("update 'PMRC' set 'CRCC' = 0 and 'DIRD' = -1 where 'DIRC' = \x82");
// There is no where clause: the cache holds one driver at a time, and caching a second overwrites
// the first.
constexpr auto kSqlSetCache = modesdb::Tokenise(
    "update 'CSTC' set 'DIRC' = \x82 and 'DIRD' = \x82 and 'DIOP' = \x82 and 'DISD' = \x82 and 'POPD' = \x82 and 'SAFC' = "
    "\x82 and 'RYKR' = \x82 and 'YTER' = \x82 and 'TTSD' = \x82");
constexpr auto kSqlCache = modesdb::Tokenise(
    "select 'DIRC' into \x81 and 'DIRD' into \x82 and 'DIOP' into \x82 and 'DISD' into \x82 and 'POPD' into \x82 and "
    "'SAFC' into \x82 and 'RYKR' into \x81 and 'YTER' into \x81 and 'TTSD' into \x80 from 'CSTC'");
// Unlike kSqlSetDriverData this also puts 'DIRD' back and leaves 'NTSC' and 'CRCC' alone.
constexpr auto kSqlRestoreDriver = modesdb::Tokenise(
    "update 'PMRC' set 'DIRD' = \x82 and 'SAFC' = \x82 and 'RYKR' = \x82 and 'YTER' = \x82 and 'TTSD' = \x82 where "
    "'DIRC' = \x82");
constexpr auto kSqlScenarioOfRace = modesdb::Tokenise("select 'ISZS' into \x82 from 'CSZS' where 'DIAR' = \x82");
// Starts a fresh money report: the balance goes into 'BPRE' and the other listed columns go to
// zero.
constexpr auto kSqlReport = modesdb::Tokenise(
    "update 'PERE' set 'BPRE' = \x82 and 'NRES' = 0 and 'REBS' = 0 and 'RERM' = 0 and 'WRRE' = 0 and 'RLAS' = 0 and "
    "'SDWA' = 0 and 'PTRE' = 0");

// A bit to test in an appointment's sessions, not a value to compare with.
constexpr u16 kSessionRace = 0x20;
constexpr s32 kNumSeries = 5;
// Values answered by AllStarGetTypeByRaceId; both kinds are kept out of the merchandise and
// ratings updates after a race.
constexpr s32 kTesting = 6, kExhibition = 5;
constexpr s32 kFirstSeries = 3, kFirstContract = 1;
constexpr s32 kHelpSeries2 = 37, kHelpNewYear = 34;
constexpr s32 kLastYearOffset = 2003;

// The defaults stand when the row cannot be read, and CareerMgrCacheDriverInfo stores them in that
// case.
struct DriverData {
  s32 driver = -1, fans = 0;
  s16 rookie = 0, year = 0;
  s8 state = 0;
};
struct CarData {
  u16 op = 0;
  s16 sd = 0;
  s32 popularity = 0;
};
// True only when the query succeeded, so a caller can avoid copying defaults over a real record.
bool ReadDriver(s32 car, DriverData* d) {
  return modesdb::Run(kSqlDriverData, &d->driver, &d->fans, &d->rookie, &d->year, &d->state, car) == QDB_ERROR_NONE;
}
bool ReadCar(s32 car, CarData* c) { return modesdb::Run(kSqlCarData, &c->op, &c->sd, &c->popularity, car) == QDB_ERROR_NONE; }

void SetPlayers(u32 n) { modesdb::Run(kSqlPlayers, n, n); }
}  // namespace

// ---- [SECTION] Life --------------------------------------------------------------
void CareerMgrInit() {
  EconomyManagerC::Create();
  MerchandiseManagerC::Create();
  HiredDriverManagerC::Create();
  SetPlayers(1);
  modesdb::Run(kSqlNoPlayerCars);
  bDbUseCareerTrophyTable = 1;
  SponsorManagerC::Create();
  u8 flag = 0;
  modesdb::Run(kSqlCareerFlag, &flag);
  // The flag is read before the branch below sets it: a new career (0) asks for the phone, a
  // resumed one (1) does not.
  _MSM_bForcePhonePopup_HACK = flag == 1 ? 0 : 1;
  // The ledger of the balance's changes starts here.
  GSLog("money: opening balance %d", int(EconomyManagerC::GetBalance()));
  // Runs once per career, since the branch itself stores 1 in the flag. The calendar is cleared
  // before the signing, so nothing the signing schedules can be wiped.
  if (flag == 0) {
    // The player's own driver record (on his own cars, which race nowhere
    // else) becomes an active one: the driver data he takes from car to car
    // would otherwise carry the unused cars' state and keep him out of every
    // field.
    for (s32 series = 0; series < kNumSeries; ++series)
      modesdb::Run(kSqlActivateOwnCar, CareerMgrGetPlayerOriginalCarId(series));
    // A new career's calendar is its own: appointments a season left in
    // the schedule would otherwise show among the career's races.
    SeasonScheduleC::Clear();
    // Every career begins as a contracted driver in the lowest series.
    modesdb::Run(kSqlSetCareerFlag, 1u);
    ContractManagerC::SignContract(kFirstSeries, kFirstContract);
  }
}

void CareerMgrShutdown() {
  // Torn down in the reverse order of CareerMgrInit.
  SponsorManagerC::Destroy();
  bDbUseCareerTrophyTable = 0;
  HiredDriverManagerC::Destroy();
  MerchandiseManagerC::Destroy();
  EconomyManagerC::Destroy();
}

// ---- [SECTION] Appointments ---------------------------------------------------------
void CareerMgrStartAppt(const SeasonAppointmentT* appt) {
  if (!appt) return;
  const s32 type = AllStarGetTypeByRaceId(appt->raceId);
  // A testing appointment runs as a speed zone scenario and returns early, so the paint selection,
  // pitting stats and player count below are not touched.
  if (type == kTesting) {
    SeasonMgrStartAppt(appt);
    // The season side still works when the flow manager is not running; only the group start is
    // skipped.
    if (flowManager.IsInitialized()) flowManager.StartGroup(FG_SPEED_ZONE, FS_SPEEDZONE_SETUP);
    // Stays -1 when the race has no scenario row, and is passed on as such.
    s32 scenario = -1;
    modesdb::Run(kSqlScenarioOfRace, &scenario, s32(appt->raceId));
    SpeedZoneMgrCacheId(scenario);
    SpeedZoneMgrSetupGameInfo();
    return;
  }
  SeasonMgrStartAppt(appt);
  const s32 series = GameGetSeriesFromRaceId(appt->raceId);
  // Applies only while the player drives his own car of the series; series 4 is left out.
  if (series != 4 && CareerMgrGetPlayerCarId(series) == CareerMgrGetPlayerOriginalCarId(series))
    CustomCarDBSelectCar(CareerMgrGetPlayerCarId(series), 0);
  CareerTeamMgrSetPittingStats();
  // True when nobody plays the event: past events are being simulated, or a simulated event falls
  // to a hired backup driver. Charity events and exhibitions keep the player even if a backup is
  // hired.
  bool none = RSIM_IsSimulatingPastEvents() != 0;
  if (!none && RSIM_IsCurrentlySimulating() && !RaceIsCharityEvent(appt->raceId) && type != kExhibition &&
      HiredDriverManagerC::GetHiredBackupDriver(GameGetActiveSeries()) != -1)
    none = true;
  SetPlayers(none ? 0 : 1);
}

void CareerMgrFinishAppt() {
  SeasonAppointmentT appt;
  // Copied before SeasonMgrFinishAppt, because the steps after it still need this appointment's
  // race and sessions.
  SeasonMgrGetCurrentAppt(&appt);
  // Testing gets no ratings, agent messages or contract evaluation here. The speed zone group is
  // stopped only when the session was simulated.
  if (AllStarGetTypeByRaceId(appt.raceId) == kTesting) {
    SeasonMgrFinishAppt();
    if (RSIM_IsCurrentlySimulating() && flowManager.IsInitialized()) flowManager.StopGroup(FG_SPEED_ZONE);
    return;
  }
  const bool race = (appt.sessions & kSessionRace) != 0;
  // Race appointments are left out here because SeasonRecordMoney updates the ratings when it
  // books the race money.
  if (!race && GameGetNumPlayers() > 0) CareerPlayerRatingsUpdateAfterAppt(&appt);
  SeasonMgrFinishAppt();
  AgentCheckHelpMessages();
  if (race) {
    AgentCheckSponsorMessages(appt.raceId);
    AgentCheckStandingsMessages(appt.raceId);
    AgentCheckPitCrewMessages(appt.raceId);
    if (GameGetSeriesFromRaceId(appt.raceId) == 2 && !RSIM_IsCurrentlySimulating()) AgentAddHelpMessage(kHelpSeries2);
  }
  CharityEventsEvaluatePlayer();
  // Every series is evaluated, including those without a contract, with direct 0; the new year
  // passes 1.
  for (s32 s = 0; s < kNumSeries; ++s) ContractManagerC::EvaluatePlayer(s, 0);
  ShowdownGenerateChallenges();
}

// ---- [SECTION] Years -------------------------------------------------------------
void CareerMgrStartNewYear() {
  // Each series is closed by its status: a driver's contract is judged by the season rank, an
  // owner's sponsor is processed, and a series without status leaves the schedule.
  for (s32 s = 0; s < kNumSeries; ++s) {
    const s32 status = SeriesGetStatus(s);
    if (status != SERIES_STATUS_NONE) {
      // The rank has to be read here, before SeasonStatMgrProcessEndOfYear closes the statistics
      // after the loop.
      if (status == SERIES_STATUS_DRIVER)
        ContractManagerC::ProcessEndOfYear(s, s8(SeasonStatMgrGetPlayerSeasonRank(0, s)));
      if (status == SERIES_STATUS_OWNER) SponsorManagerC::ProcessEndOfYear(s);
      CareerMgrWipePrevMerchandiseSales();
      SeasonMgrStartNewYear(1, s);
    } else {
      SeasonScheduleC::RemoveSeries(s, 0, DAY_MONDAY);
      // Three direct evaluations for a series the player is not in; series 4 gets none.
      if (s != 4)
        for (int i = 0; i < 3; ++i) ContractManagerC::EvaluatePlayer(s, 1);
    }
  }
  SeasonStatMgrProcessEndOfYear();
  // Passes 1 while the year is below the limit. With a maximum of 20 years the limit is 2023, so
  // 2022 passes 1 and 2023 passes 0.
  SeasonMgrIncrementYear(SeasonDateC::GetCurYear() < SeasonMgrGetMaxNumYears() + kLastYearOffset ? 1 : 0);
  AgentAddHelpMessage(kHelpNewYear);
  // Comes after the year has moved on, so the all-star events are scheduled against the new year.
  AllStarUpdateSeasonSchedule();
}

// A team founded in a career: its full calendar, its past events, the first
// sponsor offers and the player's own car in the plain paint.
void careermodes::EnterOwnedSeries(s32 series) {
  // The calendar has to be filled before RSIM_SimulatePastEvents, which works through the events
  // already behind the current date.
  SeasonScheduleC::AddSeries(series, 0, DAY_MONDAY);
  AllStarUpdateSeasonSchedule();
  RSIM_SimulatePastEvents(series);
  SponsorManagerC::ProcessEndOfYear(series);
  // The player is put back in his original car before the unsponsored car is built and requested.
  CareerMgrSetPlayerCarId(series, CareerMgrGetPlayerOriginalCarId(series));
  const s32 car = SponsorManagerC::ConstructCarFromSponsorMap(SponsorManagerC::GetNoSponsorID(series), 1);
  DriverRequest(0, car, 0);
}

// ---- [SECTION] Cars and ratings -------------------------------------------------------
s32 CareerMgrGetPlayerOriginalCarId(s32 series) {
  // Answers -1 both when the query fails and when it leaves the value unset. This is the fixed car
  // of the series; CareerMgrGetPlayerCarId gives the one driven now.
  s32 car = -1;
  if (modesdb::Run(kSqlOwnCar, &car, series) != QDB_ERROR_NONE) return -1;
  return car;
}
s32 CareerMgrGetPlayerCarId(s32 series) {
  s32 car = -1;
  if (modesdb::Run(kSqlCarNow, &car, series) != QDB_ERROR_NONE) return -1;
  return car;
}

// Moves the player to another car of a series. Example: own and current car 10, new car 25. The
// original driver of 10 is put on 25, the driver and car data of 10 are copied to 25, 10 leaves
// the field with driver -1, and the series then names 25.
void CareerMgrSetPlayerCarId(s32 series, s32 car) {
  const s32 own = CareerMgrGetPlayerOriginalCarId(series);
  s32 driver = -1;
  modesdb::Run(kSqlOriginalDriver, &driver, own);
  modesdb::Run(kSqlSetCarDriver, driver, car);
  // Must be read before the new car is stored at the end; otherwise prev would equal car and
  // nothing would be copied.
  s32 prev = CareerMgrGetPlayerCarId(series);
  // With no current car, the player's own car supplies the data.
  if (prev == -1) prev = own;
  // Choosing the same car must skip this block, as kSqlLeaveField would take away the driver just
  // assigned.
  if (prev != car) {
    DriverData d;
    CarData c;
    // A failed read skips its copy and leaves the new car's values alone, but the old car still
    // leaves the field.
    if (ReadDriver(prev, &d)) modesdb::Run(kSqlSetDriverData, d.fans, s32(d.rookie), s32(d.year), s32(d.state), car);
    if (ReadCar(prev, &c)) modesdb::Run(kSqlSetCarData, s32(c.op), s32(c.sd), c.popularity, car);
    modesdb::Run(kSqlLeaveField, prev);
  }
  modesdb::Run(kSqlSetCarNow, car, series);
}

// Saves what CareerMgrRestoreCachedDriverInfo later writes back. Read failures are not reported:
// the defaults, such as driver -1, are cached instead.
void CareerMgrCacheDriverInfo(s32 car) {
  DriverData d;
  CarData c;
  ReadDriver(car, &d);
  ReadCar(car, &c);
  modesdb::Run(kSqlSetCache, car, d.driver, s32(c.op), s32(c.sd), c.popularity, d.fans, s32(d.rookie), s32(d.year),
               s32(d.state));
}

void CareerMgrRestoreCachedDriverInfo() {
  s16 car = -1, rookie = 0, year = 0;
  s32 driver = -1, op = 0, sd = 0, popularity = 0, fans = 0;
  s8 state = 0;
  // A failed read or a negative car means there is nothing to restore. The cache is not emptied
  // afterwards, so a second call writes the same values again.
  if (modesdb::Run(kSqlCache, &car, &driver, &op, &sd, &popularity, &fans, &rookie, &year, &state) != QDB_ERROR_NONE ||
      car < 0)
    return;
  modesdb::Run(kSqlRestoreDriver, driver, fans, s32(rookie), s32(year), s32(state), s32(car));
  modesdb::Run(kSqlSetCarData, op, sd, popularity, s32(car));
}

void CareerMgrGetUpgrades(CareerUpgrades_t* out) {
  const s32 series = GameGetActiveSeries();
  // These stand when the player has no status in the active series.
  f32 engine = 75.0f, aero = 75.0f, suspension = 75.0f;
  const s32 status = SeriesGetStatus(series);
  // An owner's values come from the garage he has paid for, a contracted driver's from the terms
  // of his contract.
  if (status == SERIES_STATUS_OWNER) {
    engine = CareerGarageMgrGetEngineStats(series);
    aero = CareerGarageMgrGetAerodynamicsStats(series);
    suspension = CareerGarageMgrGetSuspensionStats(series);
  } else if (status == SERIES_STATUS_DRIVER) {
    engine = f32(ContractManagerC::GetCurrentCarEngine(series));
    aero = f32(ContractManagerC::GetCurrentCarAero(series));
    suspension = f32(ContractManagerC::GetCurrentCarSuspension(series));
  }
  // The cast drops the fraction: engine 80, aero 70 and suspension 76 sum to 226, and the mean
  // becomes 75.
  const f32 mean = f32(s32((engine + aero + suspension) * 0.33333334f));
  // The eighth slot (an attribute the seven values do not name) takes the mean.
  *out = CareerUpgrades_t{{engine, engine, aero, aero, mean, suspension, suspension, mean}};
}

f32 CareerMgrGetPlayerRating() {
  // Equals what the formula gives for the default upgrades, since the weights add up to 1.
  if (SeriesGetStatus(GameGetActiveSeries()) == SERIES_STATUS_NONE) return 75.0f;
  CareerUpgrades_t u;
  CareerMgrGetUpgrades(&u);
  const f32* a = u.afLevel;
  // Half engine, a fifth aerodynamics with the mean, three tenths suspension; the eighth slot is
  // not used. Engine 80, aero 70, suspension 76 and mean 75 give 40 + 14.33 + 22.8, about 77.1.
  return 0.5f * (a[0] + a[1]) / 2.0f + 0.2f * (a[2] + a[3] + a[4]) / 3.0f + 0.3f * (a[5] + a[6]) / 2.0f;
}

s8 CareerMgrGetAIEngineUpgradeFactor() { return 0; }

// ---- [SECTION] Money after a race ----------------------------------------------------
void CareerMgrUpdateSponsorPayouts(s32 series, s8) {
  if (!SponsorManagerC::HasSponsor(series)) return;
  // Read once, so the deposit and the sponsor history record the same amount.
  const s32 pay = SponsorManagerC::GetCurrentBasePay(series);
  EconomyManagerC::Deposit(pay, careermodes::Id("NRES"), series);
  SponsorManagerC::SponsorHistoryAddEarnings(series, pay);
}

void CareerMgrUpdateMerchandising() {
  SeasonAppointmentT appt;
  SeasonMgrGetCurrentAppt(&appt);
  const s32 type = AllStarGetTypeByRaceId(appt.raceId);
  if (type == kExhibition || type == kTesting) return;
  MerchandiseManagerC::Process();
}

void CareerMgrWipePrevMerchandiseSales() { MerchandiseManagerC::WipePreviousSales(); }

void careermodes::SeasonRecordMoney(s32 driver, s32 series, s32 finish, s32 earnings) {
  const s32 backup = HiredDriverManagerC::GetHiredBackupDriver(series);
  const bool player = driver == kSeasonPlayerDriverId;
  // Results of other drivers end here; only the player or the series' hired backup earns money for
  // the career.
  if (!player && (backup == -1 || driver != backup)) return;
  SeasonAppointmentT appt;
  SeasonMgrGetCurrentAppt(&appt);
  // Has to precede the first deposit, so that the report holds the balance from before the race.
  modesdb::Run(kSqlReport, EconomyManagerC::GetBalance());
  EconomyManagerC::Deposit(earnings, Id("WRRE"), series);
  CareerMgrUpdateMerchandising();
  const s32 status = SeriesGetStatus(series);
  // An owner misses the sponsor's pay only when the player's own result was simulated; a backup
  // driver's result still pays.
  if (status == SERIES_STATUS_OWNER && !(player && RSIM_IsCurrentlySimulating())) CareerMgrUpdateSponsorPayouts(series, 0);
  if (status == SERIES_STATUS_DRIVER) {
    // The finish is stored in a byte: the clamp turns 300 into 255 and -1 into 0 where a bare cast
    // would wrap.
    ContractManagerC::StoreRaceResults(series, appt.raceId, u8(std::clamp(finish, 0, 255)));
    EconomyManagerC::Deposit(ContractManagerC::GetCurrentPerRaceIncome(series), Id("RLAS"), series);
  }
  // Series 3, where a career starts, pays no salaries.
  if (series != 3) CareerTeamMgrPaySalaries();
  // The wage is due only for a race session that the backup drove, and comes after the winnings
  // are booked.
  if ((appt.sessions & kSessionRace) && !player) HiredDriverManagerC::PayHiredBackupDriver(driver);
  const s32 type = AllStarGetTypeByRaceId(appt.raceId);
  if (type != kExhibition && type != kTesting) CareerPlayerRatingsUpdateAfterAppt(&appt);
}
