// The special formats of the top series: the all-star race in three segments
// with eliminations, an inversion and pace breaks; the open; the shootout; the
// two qualifying duels that set the season opener's grid. Module state, reset
// at every race set-up and driven by race control.
#include "game/modes/allstar.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/ai/ai.h"
#include "game/ai/aicore.h"
#include "game/ai/aievents.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/allstar_local.h"
#include "game/modes/career.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/racemodes.h"
#include "game/modes/seasonmgr.h"
#include "game/race/input.h"
#include "game/race/gauges.h"
#include "game/race/racelogic.h"
#include "game/flow/racegroup.h"
#include "game/audio/nsound.h"
#include "game/race/cautionneeds.h"
#include "game/camera/camdirector.h"
#include "game/race/racecamera.h"
#include "game/render/effects.h"
#include "game/render/trackobj.h"
#include "game/render/trackmap.h"
#include "game/replay/racerecord.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"
#include "game/world/track.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/raceresults.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/ptrack_query.h"

namespace {
using namespace allstar;

// Lower bound for the wins and titles that make a career player eligible. In this year itself the
// previous year's statistics table also counts, in DriverEligibleTorvale and in the all-star
// field.
constexpr s32 kFirstYear = 2004;
constexpr s32 kSeries = 0;
// Indexed by heat, 0 or 1. The size counts the players as well as the AI cars.
constexpr s32 kHeatSize[2] = {22, 21};
constexpr s32 kMaxCarsByPlayers[5] = {44, 44, 20, 10, 10};  // row 0: no player uses the one-player row
// A target for the filler step only. Eligible drivers can push the shootout field past it, up to
// the limit from FieldLimit.
constexpr s32 kShootoutFiller = 19;
constexpr f32 kPaceCameraLimit = 60.0f;  // seconds the camera may take to get behind the field

// ---- state -------------------------------------------------------------------
struct StateT {
  // This and the arrays up to lastStopTires are indexed by the car's race index, not by its
  // database id. AllStarRaceFinishLogic sets the flag, and the segment selection then treats the
  // car as out.
  u8 carDisqualified[kCars];
  // Holds for one stop: set at pit entry, used up and cleared by AllStarPitStopComplete.
  u8 enteredUnderGreen[kCars];
  // Once set it stays for the race. A later stop that misses the rule does not take it back.
  u8 pitStopComplete[kCars];
  // Clamped to 0..4; -1 means no stop yet.
  s8 lastStopTires[kCars];
  u8 playerEliminated[4];
  // Written by SelectPlayers and acted on by SelectCarsFinish: 1 for a slot without a series-0 car
  // or with a player the format does not admit.
  u8 clearPlayer[4];
  // Database car ids, players first and then AI cars. Only the first numParticipants entries
  // count.
  s32 participantCarIds[kCars];
  u8 numPlayers;
  u8 numParticipants;
  // Race car index by restart place, -1 where the place is empty. Filled by
  // AllStarTorvaleSelection.
  s32 order[kOrder];
  // Cars out of the segment race so far. AllStarGetNumRacers subtracts it, so loops over the order
  // stop before the eliminated places.
  s8 eliminatedOffset;
  // 0 arms the timer, 1 shows the results, 2 runs the camera back until the break ends.
  s32 paceStage;
  // An absolute deadline in Now() seconds, not a remaining time.
  f32 paceTimer;
  // Feet per second; negative runs backwards along the lap.
  f32 cameraFps;
  f32 cameraLap;  // the pace-break camera's lap fraction, advanced in the race update
  // Absolute time after which the break no longer waits for the camera.
  f32 paceGiveUp;
  // Raised by the restart set-up, used and lowered on the first restart tick.
  u8 updateBestLap;
  u8 restartShown;
  u8 sorvicComplete;
  u8 sorvicActuallyRun;
  // Heat of the first player car in the qualifying order, -1 when there is none.
  s8 playerHeat;
  s8 numInHeat;
  // This and the two arrays below are a snapshot taken by AllStarInit. SelectCarsFinish may
  // renumber the players, and AllStarShutdown puts them back from here.
  u8 originalNumPlayers;
  s32 originalCarId[4];
  s32 originalChannel[4];
};
StateT S{};

// ---- statements ----------------------------------------------------------------
constexpr auto kSqlCurRace = modesdb::Tokenise("select 'DIAR' into \x85 from 'FNIG'");
constexpr auto kSqlRaceType = modesdb::Tokenise("select 'YTSA' into \x82 from 'ECAR' where 'DIAR' = \x85");
constexpr auto kSqlClearPlaces = modesdb::Tokenise("update 'SPSA' set 'DIRD' = -1");
constexpr auto kSqlSetPlace =
    modesdb::Tokenise("update 'SPSA' set 'DIRD' = \x82 where 'GSSA' = \x82 and 'PSSA' = \x82");
constexpr auto kSqlLocalPlayers = modesdb::Tokenise("select 'LLPN' into \x85 from 'FNIG'");
constexpr auto kSqlSetPlayers = modesdb::Tokenise("update 'FNIG' set 'LPMN' = \x85 and 'LLPN' = \x85");
// In this column 0 and above is a player slot, -1 an AI car in the race and -2 an AI car left out.
// The statement moves the whole AI field out, so a selection starts from nothing.
constexpr auto kSqlAiOut = modesdb::Tokenise("update 'PMRC' set 'DILP' = -2 where 'DILP' = -1");
// Touches a car only while it is at -2, so a player's slot cannot be overwritten by it.
// kSqlCarSlot has no such condition.
constexpr auto kSqlAiIn = modesdb::Tokenise("update 'PMRC' set 'DILP' = -1 where 'DILP' = -2 and 'DIRC' = \x85");
constexpr auto kSqlCarSlot = modesdb::Tokenise("update 'PMRC' set 'DILP' = \x82 where 'DIRC' = \x85");
constexpr auto kSqlSlotCars = modesdb::Tokenise("declare \x8A cursor for select * from 'PMRC' where 'DILP' = \x82");
constexpr auto kSqlFetchCar = modesdb::Tokenise("fetch next \x8A 'DIRC' into \x85 and 'DIRD' into \x82");
constexpr auto kSqlCarSeries = modesdb::Tokenise("select 'SRES' into \x82 from 'SRAC' where 'DIRC' = \x85");
constexpr auto kSqlCarType = modesdb::Tokenise("select 'PYTC' into \x85 from 'SRAC' where 'DIRC' = \x85");
constexpr auto kSqlPaceCars = modesdb::Tokenise("declare \x8A cursor for select * from 'SRAC' where 'PYTC' = 4");
constexpr auto kSqlFetchDirc = modesdb::Tokenise("fetch next \x8A 'DIRC' into \x85");
constexpr auto kSqlCarRow = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'PMRC' where 'DIRC' = \x85 and 'CRCC' = 1");
constexpr auto kSqlFetchCarRow =
    modesdb::Tokenise("fetch next \x8A 'DIRD' into \x82 and 'DILP' into \x82 and 'TTSD' into \x82");
constexpr auto kSqlDriverCars = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'PMRC' where 'DIRD' = \x82 and 'CRCC' = 1");
constexpr auto kSqlFetchDriverCar = modesdb::Tokenise("fetch next \x8A 'DIRC' into \x85 and 'TTSD' into \x82");
constexpr auto kSqlCurrentCars = modesdb::Tokenise("declare \x8A cursor for select * from 'PMRC' where 'CRCC' = 1");
constexpr auto kSqlCarsByPopularity =
    modesdb::Tokenise("declare \x8A cursor for select * from 'SRAC' where 'SRES' = 0 order by 'POPD' desc");
constexpr auto kSqlCarCategory = modesdb::Tokenise("select 'TACD' into \x85 from 'SRAC' where 'DIRC' = \x85");
constexpr auto kSqlStatsByRank = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'TSRD' where 'RAEY' = \x82 and 'SRES' = 0 order by 'KNRC'");
constexpr auto kSqlFetchStat = modesdb::Tokenise("fetch next \x8A 'DIRD' into \x82 and 'NIWN' into \x82");
constexpr auto kSqlChampions = modesdb::Tokenise("declare \x8A cursor for select * from 'NIWC' where 'SRES' = 0");
constexpr auto kSqlAllStarWinners = modesdb::Tokenise("declare \x8A cursor for select * from 'NWNW'");
constexpr auto kSqlShootoutWinners = modesdb::Tokenise("declare \x8A cursor for select * from 'NWHS'");
constexpr auto kSqlRaceWins = modesdb::Tokenise("declare \x8A cursor for select * from 'NIWR'");
constexpr auto kSqlFetchDriverYear = modesdb::Tokenise("fetch next \x8A 'DIRD' into \x82 and 'RAEY' into \x82");
constexpr auto kSqlFetchWin = modesdb::Tokenise("fetch next \x8A 'DIRD' into \x82 and 'DIAR' into \x85");
constexpr auto kSqlPointsRace =
    modesdb::Tokenise("select 'TPSI' into \x85 from 'ECAR' where 'DIAR' = \x85 and 'SRES' = 0");
constexpr auto kSqlStandings = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'SSRD' where 'SRES' = 0 and 'RAEY' = \x82 order by 'TNPC' desc");
constexpr auto kSqlFetchDriver = modesdb::Tokenise("fetch next \x8A 'DIRD' into \x82");
constexpr auto kSqlInStandings =
    modesdb::Tokenise("select count(*) into \x85 from 'SSRD' where 'SRES' = 0 and 'RAEY' = \x82 and 'DIRD' = \x82");
constexpr auto kSqlAiCars = modesdb::Tokenise("select 'CIAM' into \x85 from 'LPGC'");
constexpr auto kSqlQualOrder =
    modesdb::Tokenise("declare \x8A cursor for select * from 'SQRD' where 'SRES' = 0 order by 'TPAL'");
constexpr auto kSqlDriverCar = modesdb::Tokenise("select 'DIRC' into \x85 and 'DILP' into \x82 from 'PMRC' where 'DIRD' = \x82 and 'CRCC' = 1");
constexpr auto kSqlCarDriver = modesdb::Tokenise("select 'DIRD' into \x82 from 'PMRC' where 'DIRC' = \x85 and 'CRCC' = 1");
constexpr auto kSqlBaseTime = modesdb::Tokenise("select 'MITP' into \x86 from 'GSQD' where 'DHPT' = \x82 and 'SRES' = 0");
constexpr auto kSqlRaceResults =
    modesdb::Tokenise("declare \x8A cursor for select * from 'SRRD' where 'DIAR' = \x85 order by 'SOPE'");
constexpr auto kSqlSetQualTime =
    modesdb::Tokenise("update 'SQRD' set 'TPAL' = \x82 where 'DIRD' = \x82 and 'SRES' = 0");
constexpr auto kSqlAddQualTime = modesdb::Tokenise("insert into 'SQRD' set 'SRES' = 0 and 'DIRD' = \x82 and 'TPAL' = \x82");
// The slot condition leaves AI cars alone; only a car that holds a player slot is moved out.
constexpr auto kSqlResetSeries0Slots = modesdb::Tokenise(
    "update 'PMRC' set 'DILP' = -2 where 'DILP' >= 0 and 'DIRC' = \x85");

// Reads one value. An error gives the fallback, so callers choose one that fails their own test,
// such as -1 for a series or 99 for a category. The key is passed even to statements that have no
// placeholder for it.
s32 Lookup(const char* sql, u32 key, s32 fallback) {
  s32 v = fallback;
  if (modesdb::Run(sql, &v, key) != QDB_ERROR_NONE) return fallback;
  return v;
}

bool QuickRace() { return modesdb::GroupStarted(FG_QUICK_RACE); }
bool SeasonOrCareer() { return modesdb::GroupStarted(FG_SEASON) || modesdb::GroupStarted(FG_CAREER); }
bool Career() { return modesdb::GroupStarted(FG_CAREER); }

// An unknown car gives -1, which differs from kSeries (0), so it is skipped and not taken for a
// series-0 car.
s32 CarSeries(u32 car) { return Lookup(kSqlCarSeries, car, -1); }
bool IsPaceCar(u32 car) { return Lookup(kSqlCarType, car, -1) == 4; }

// The current car-map row of a car: driver, slot and status (-1s without one).
struct CarRowT {
  // The slot starts at -99 because -1 and -2 are real slot values. A car without a row therefore
  // fails the slot test in FieldT::Add.
  s32 driver = -1, slot = -99, status = -1;
};
CarRowT CarRow(u32 car) {
  CarRowT r;
  modesdb::Cursor c(kSqlCarRow, car);
  c.Fetch(kSqlFetchCarRow, &r.driver, &r.slot, &r.status);
  return r;
}
bool Retired(s32 status) { return status == 1; }
s32 DriverOfCar(u32 car) { return Lookup(kSqlCarDriver, car, -1); }

// Series-0 player car of a slot; false without one.
bool PlayerCar(s32 slot, u32* car, s32* driver) {
  modesdb::Cursor c(kSqlSlotCars, slot);
  u32 dirc = 0;
  s32 dird = -1;
  while (c.Fetch(kSqlFetchCar, &dirc, &dird)) {
    // A slot can hold cars of other series too, so the search goes on until one of series 0 turns
    // up. The outputs are written only on success.
    if (CarSeries(dirc) != kSeries) continue;
    *car = dirc;
    *driver = dird;
    return true;
  }
  return false;
}

// ---- field ---------------------------------------------------------------------
struct FieldT {
  // Limit for the whole list, players included, as set by FieldLimit.
  s32 full = 0;
  // The cars taken by Add. They stay at -2 in the car map until SelectCarsFinish brings them in.
  std::vector<u32> ai;
  bool Has(u32 car) const {
    for (s32 i = 0; i < S.numParticipants; ++i)
      if (u32(S.participantCarIds[i]) == car) return true;
    return false;
  }
  // Uses >= because the players are listed before any limit is tested and may already reach it.
  bool Full() const { return S.numParticipants >= full; }
  // An AI car of the car map joins when it is not in the list yet.
  bool Add(u32 car) {
    // The selections offer the same driver from several sources, such as champion and race winner;
    // Has keeps him to one entry. The last test guards the array when the limit is larger than it.
    if (Full() || Has(car) || S.numParticipants >= kCars) return false;
    const CarRowT r = CarRow(car);
    // Refuses cars in player slots, which SelectPlayers has already judged, and cars without a
    // current row (-99).
    if (r.slot != -1 && r.slot != -2) return false;
    S.participantCarIds[S.numParticipants++] = s32(car);
    ai.push_back(car);
    return true;
  }
};

using EligibleFn = bool (*)(s32 slot, u16 year);

// Common opening: AI cars out, each player in or out by the format's rule.
void SelectPlayers(EligibleFn eligible, bool wantEligible) {
  // Must come before the field is chosen: SelectCarsFinish only brings cars in, so an AI car left
  // at -1 here would race without having been selected.
  modesdb::Run(kSqlAiOut);
  S.numParticipants = 0;
  S.numPlayers = 0;
  const u16 year = SeasonDateC::GetCurYear();
  for (s32 slot = 0; slot < 4; ++slot) {
    S.clearPlayer[slot] = 0;
    u32 car = 0;
    s32 driver = -1;
    if (!PlayerCar(slot, &car, &driver)) {
      S.clearPlayer[slot] = 1;
      continue;
    }
    // A career player is in whatever the rule says. Otherwise the shootout and the all-star race
    // want eligible players, while the open passes false and so takes those who have not qualified
    // for the main race.
    const bool in = Career() || eligible(slot, year) == wantEligible;
    if (!in) {
      S.clearPlayer[slot] = 1;
      continue;
    }
    S.participantCarIds[S.numParticipants++] = s32(car);
    ++S.numPlayers;
  }
}

// Gives the size of the whole field. With no player or one, AI cars are present; with more, the
// game option decides, and counts as on when it cannot be read. For a cap of 43, one player gives
// min(44 - 1, 43) = 43, two give 19, three or four give 9. Without AI cars the limit equals the
// player count, so the field is full at once and Add refuses every car.
s32 FieldLimit(s32 cap) {
  const bool ai = S.numPlayers == 1 || (S.numPlayers > 1 && Lookup(kSqlAiCars, 0, 1) != 0) || S.numPlayers == 0;
  if (!ai) return S.numPlayers;
  return std::min(AllStarMaxCarsForPlayers(S.numPlayers) - 1, cap);
}

// Writes the selection to the car map: chosen AI cars and pace cars to -1, refused players to -2,
// and the remaining players packed into slots from 0 up. Needs clearPlayer and numPlayers from
// SelectPlayers and the controller channels saved by AllStarInit.
void SelectCarsFinish(const FieldT& f, s8* numPlayers) {
  for (u32 car : f.ai) modesdb::Run(kSqlAiIn, car);
  {
    modesdb::Cursor c(kSqlPaceCars);
    u32 car = 0;
    while (c.Fetch(kSqlFetchDirc, &car)) modesdb::Run(kSqlCarSlot, -1, car);
  }
  // All player cars are read before any slot is rewritten; a lookup by slot during the renumbering
  // could find a car that has just been moved there.
  u32 playerCars[4] = {};
  bool has[4] = {};
  for (s32 slot = 0; slot < 4; ++slot) {
    s32 d = -1;
    has[slot] = PlayerCar(slot, &playerCars[slot], &d);
  }
  // Refused players leave first, so their slots are free when the others move down.
  for (s32 slot = 0; slot < 4; ++slot)
    if (S.clearPlayer[slot] && has[slot]) modesdb::Run(kSqlCarSlot, -2, playerCars[slot]);
  modesdb::Run(kSqlSetPlayers, u32(S.numPlayers), u32(S.numPlayers));
  // Closes gaps among the players. If slots 0 and 2 stay and 1 was refused, the car of slot 2
  // moves to slot 1 and its controller goes with it. The target never lies above the source, so
  // going upwards does not overwrite a player still to be moved.
  if (S.originalNumPlayers > 1) {
    s32 next = 0;
    for (s32 slot = 0; slot < 4; ++slot) {
      if (!has[slot] || S.clearPlayer[slot]) continue;
      modesdb::Run(kSqlCarSlot, next, playerCars[slot]);
      // Uses the channel saved at set-up under the old slot number, because assignments made
      // earlier in this loop may have changed the live mapping.
      if (next != slot && S.originalChannel[slot] >= 0) InputMgrAssignController(S.originalChannel[slot], next);
      ++next;
    }
  }
  if (numPlayers) *numPlayers = s8(S.numPlayers);
}

// Adds current, not retired, series-0 cars of a driver.
void AddDriverCars(FieldT& f, s32 driver, bool needStanding, u16 year) {
  modesdb::Cursor c(kSqlDriverCars, driver);
  u32 car = 0;
  s32 status = -1;
  // The limit is tested before the fetch, so a full field ends the scan at once.
  while (!f.Full() && c.Fetch(kSqlFetchDriverCar, &car, &status)) {
    if (CarSeries(car) != kSeries || IsPaceCar(car)) continue;
    // The retired status counts only in a season or career; in other modes the car may still join.
    if (SeasonOrCareer() && Retired(status)) continue;
    // For titles and wins from any year: the driver must also appear in this year's standings,
    // which keeps out past winners who no longer compete.
    if (needStanding) {
      u32 n = 0;
      modesdb::Run(kSqlInStandings, &n, s32(year), driver);
      if (n == 0) continue;
    }
    f.Add(car);
  }
}

// An unknown car gets 99 and fails.
bool CategoryOk(u32 car) { return Lookup(kSqlCarCategory, car, 99) <= 2; }

bool IsPointsRace(u32 race) { return Lookup(kSqlPointsRace, race, 0) == 1; }

// Looks for any recorded win of the driver in a race that pays series-0 points. Wins in the
// special races therefore do not count unless the race table marks them as points races.
bool DriverHasPointsWin(s32 driver) {
  modesdb::Cursor c(kSqlRaceWins);
  s32 d = -1;
  u32 race = 0;
  while (c.Fetch(kSqlFetchWin, &d, &race))
    if (d == driver && IsPointsRace(race)) return true;
  return false;
}
// Both year limits are inclusive. Callers pass a wide range such as 0 to 9999 when the year does
// not matter.
bool DriverInYears(const char* cursor, s32 driver, s32 fromYear, s32 toYear, bool series0Only) {
  modesdb::Cursor c(cursor);
  s32 d = -1, y = 0;
  while (c.Fetch(kSqlFetchDriverYear, &d, &y)) {
    (void)series0Only;
    if (d == driver && y >= fromYear && y <= toYear) return true;
  }
  return false;
}
// The driver's first row decides; a driver without a row has no wins.
bool StatWinsLastYear(s32 driver, s32 year) {
  modesdb::Cursor c(kSqlStatsByRank, year - 1);
  s32 d = -1, wins = 0;
  while (c.Fetch(kSqlFetchStat, &d, &wins))
    if (d == driver) return wins > 0;
  return false;
}

// The rule for any driver, used to keep drivers who belong in the all-star race out of the open. A
// title, an all-star win or a points win is enough. In the first year the wins in the 2003
// statistics count as well.
bool DriverEligibleTorvale(s32 driver, u16 year) {
  if (driver < 0) return false;
  if (SeasonStatMgrGetChampionshipWins(driver, kSeries) > 0) return true;
  if (DriverInYears(kSqlAllStarWinners, driver, 0, year, false)) return true;
  if (DriverHasPointsWin(driver)) return true;
  return year == kFirstYear && StatWinsLastYear(driver, year);
}

// A career gives one fixed driver id and leaves the car map alone. In the other modes the driver
// comes from the slot's series-0 car, -1 without one.
s32 PlayerDriver(s32 slot) {
  if (Career()) return 4321;
  u32 car = 0;
  s32 driver = -1;
  return PlayerCar(slot, &car, &driver) ? driver : -1;
}

// Asks player numbers 0 to players - 1 and stops at the first who qualifies.
bool AnyPlayerEligible(EligibleFn fn, s32 players, u16 year) {
  for (s32 p = 0; p < players; ++p)
    if (fn(p, year)) return true;
  return false;
}

s32 OfferPlayers() {
  if (Career()) return 1;
  return Lookup(kSqlLocalPlayers, 0, 0);
}
// The appointment is placed in the current year. One on today's date still counts as ahead,
// because only an earlier date is refused.
bool ApptAhead(const SeasonAppointmentT& a) {
  SeasonDateC now;
  SeasonDateC::GetCurDate(&now);
  const SeasonDateC at(now.m_uYear, a.week, a.day);
  return !(at < now);
}

// ---- race glue -------------------------------------------------------------------
void (*g_presentation)(const char*) = nullptr;

// A script function of the running UI (the segment results on and off).
void CallUi(const char* function) {
  // The hook runs first and does not depend on the UI, so it gets the call even when the UI has
  // not been started.
  if (g_presentation) g_presentation(function);
  GSLog("allstar: UI %s", function);
  if (VuiIsStarted()) IvoxCallFunction(function, nullptr, nullptr, 0);
}

constexpr s32 kDriveCamera = 12;
constexpr s32 kHalfTurn = 0x800000;  // 24-bit angle unit

// The director films the pace car, and stays on it, while the results show.
void CameraOnPaceCar() {
  CamMain_t* cam = CamGameGetCamera(0);
  CamDemoDirectorLockCamera(cam, 0);  // a lock left from the segment would refuse the cut
  CamDemoDirectorForceTargets(cam, CarPace, nullptr);
  CamDemoDirectorForceCamera(cam, CAMDEMO_NO_CAMERA);
  CamDemoDirectorLockCamera(cam, 1);
}

// Camera 0 drives back along the racing line, looking back at the field.
void CameraRunBackAlongField(f32 speed) {
  CamMain_t* cam = CamGameGetCamera(0);
  CamDemoDirectorLockCamera(cam, 0);
  Vec3_t from{};
  // Read before the camera changes type, so that the drive camera starts where the director's
  // camera stood and the picture does not jump.
  if (cam) CamMainGetPosition(cam, &from);
  CamGameChangeType(0, kDriveCamera);
  // Fetched again after the type change, so the set-up below goes to the camera now in place.
  cam = CamGameGetCamera(0);
  const Vec3_t offset{0.0f, 0.0f, 3.0f};
  const Vec3_t angles{0.0f, 0.0f, f32(kHalfTurn)};
  CamDriveInitParams(cam, &from, &offset, &angles, speed, 0, 0);
  CamDriveSetVelocityFactor(cam, 0.2f, 0.2f, 1.0f);
  CamDriveSetAccelerationFactor(cam, 0.1f, 0.1f, 1.0f);
}

// Marks, smoke and loose parts of the segment just run go, and the replay
// keeps nothing of it.
void ResetPresentation() {
  SkidClearSkids();
  ScuffClearScuffs();
  ParticlesResetAllDefault();
  CameraFlashReset();
  FPClearFlyingParts();
  RaceRecordTurnOff();
  RaceRecordWipeTemporaryBuffer();
}

// Game time in seconds. The pace break's deadlines are all absolute times on this clock.
f32 Now() { return f32(gameData.uTime) * 0.001f; }
// The race update runs again while a transition waits in the queue; testing this first keeps it
// from queueing the same one twice.
bool TransitionQueued() { return flowManager.IsInitialized() && flowManager.GetNumQueuedTransitions() > 0; }
s32 RaceLaps() { return GameGetNumLaps(); }

bool RemovedFromTrack(Car_t* car) { return AICarIsOutOfGame(car) != 0; }

// Puts a car on place i of the given start table and makes its race record agree with the new
// spot. The pace break uses table 0 and sets the lap to the laps run so far; the restart uses
// table 2 and keeps that lap.
void ResetCarForRestart(Car_t* car, s32 i, u32 table, bool keepLap) {
  const s32 idx = CarGetIndex(car);
  AICarSetInStall(car, 0);
  PtkStartPos_t pos{};
  if (PtkGetInitPos(u32(i), table, 1, &pos)) AICarTeleportToInitPos(car, &pos, 0, 0);
  RMOSetRacePosition(idx, i);
  if (!keepLap) RMOSetLapNum(idx, s16(RaceLaps()));
  // Has to follow the teleport and the lap number. The new lap fraction comes from the new spot,
  // and the AI lap is lap number plus fraction: lap 43 at 0.98 gives 43.98. Setting the previous
  // fraction to the same value keeps the jump from showing as distance covered.
  RMOResetLapPctForTeleport(idx);
  const f32 frac = RMOGetLapPctComplete(idx);
  RMOSetCarAILap(idx, f32(RMOGetLapNum(idx)) + frac);
  RMOSetPrevLapPctComplete(idx, frac);
  RMOForceRaceFinishTime(idx, 0.0f);
  AICarRequestPit(car, 50);
  AICarRepair(car);
  if (AICarData_t* d = AICarGetData(car)) {
    // The old stop lap is saved before it is overwritten; the other order would lose it.
    d->uPrevPitStopLap = d->iPitStopLap;
    d->iPitStopLap = s16(RaceLaps());
  }
  RMOSetCarRaceState(idx, 10);
  AIStateChange(car, AI_STATE_PACE);
  RLSetOutOfRace(car, 0);
  // Drops the request made above, so that the car does not head for the pits once the field moves.
  AICarClearPitRequest(car);
}

// Closes segment 1 or 2: records the top places, moves on to the next format, chooses who goes on
// and takes the others off the track. TransitionToPace then lines up the order built here.
void TransitionToAdvanceSegment() {
  RaceLogicExit();
  s32 n = 0;
  const s32 format = GameGetAllStarRaceType();
  if (format == 1) {
    // The places are taken from the live running order, so this comes before eliminated cars are
    // removed.
    AllStarSetTorvaleSegmentWinners(1);
    // The count of eliminated cars starts afresh at the end of the first segment; the second adds
    // to it.
    S.eliminatedOffset = 0;
    GameSetAllStarRaceType(2);
    // Only the first break inverts the field. After segment 2 the count stays 0 and the finishing
    // order becomes the restart order.
    n = AllStarInversionCount(Rand32(6));
  } else if (format == 2) {
    AllStarSetTorvaleSegmentWinners(2);
    GameSetAllStarRaceType(3);
  } else {
    return;
  }
  // A snapshot in running order, which the selection depends on: cars are kept in the order they
  // appear here.
  std::vector<SelectionCarT> cars;
  const s32 racers = GameGetNumRacers();
  for (s32 p = 0; p < racers; ++p) {
    Car_t* car = RMOGetCarByPosition(p);
    if (!car) continue;
    const s32 idx = CarGetIndex(car);
    SelectionCarT c{};
    c.car = idx;
    c.position = p;
    // A car is out if any of these holds. The disqualified flag comes from AllStarRaceFinishLogic,
    // so a car without its required stop in segment 1 drops out here.
    c.out = AICarIsOutOfRace(idx) || RMOGetCarState(idx) == AI_STATE_COOLDOWN || AIBDIsActive(car) ||
            RemovedFromTrack(car) || AllStarIsCarDisqualified(idx);
    cars.push_back(c);
  }
  std::vector<s32> eliminated;
  AllStarTorvaleSelection(cars.data(), s32(cars.size()), racers, kOrder, n, &eliminated);
  std::string line;
  for (s32 idx : eliminated) line += ' ', line += std::to_string(idx);
  // The local format still holds the segment that has ended, although the game's format has
  // already moved on.
  GSLog("allstar: segment %d ends; eliminated cars:%s; inversion %d", int(format), line.empty() ? " none" : line.c_str(),
        int(n));
  line.clear();
  for (s32 i = 0; i < AllStarGetNumRacers() && i < kOrder; ++i) line += ' ', line += std::to_string(S.order[i]);
  GSLog("allstar: order for segment %d:%s", int(format + 1), line.c_str());
  for (s32 idx : eliminated) {
    // Entered before the car lookup, so the elimination reaches the results even when no car
    // object is found.
    RaceResultsEliminated(idx, format);
    Car_t* car = CarGetByIndex(idx);
    if (!car) continue;
    // The list can include cars eliminated at the earlier break, which are already off the track.
    if (!RemovedFromTrack(car)) AICarTeleportOutOfGame(car, 0);
    RMOSetCarIsInPits(idx, 1);
    RMOSetCarActive(idx, 0);
    RMOSetCarRaceState(idx, -1);
  }
  ResetPresentation();
}

void TransitionToPace() {
  const s32 racers = AllStarGetNumRacers();
  // Both bounds are needed: the racer count may exceed the size of the order array.
  for (s32 i = 0; i < racers && i < kOrder; ++i) {
    Car_t* car = CarGetByIndex(S.order[i]);
    // Here the lap number is reset, so that the whole field restarts level whatever lap each car
    // was on.
    if (car) ResetCarForRestart(car, i, 0, false);
  }
  if (CarPace) {
    PtkStartPos_t pos{};
    if (PtkGetInitPos(0, 6, 1, &pos)) AICarTeleportToInitPos(CarPace, &pos, 0, 0);
    AIStateChange(CarPace, AI_STATE_PACECARPACING);
  }
  AISPaceStateInitPreRaceLines();
  // Makes AllStarRaceProcess set a new results timer on its next tick.
  S.paceStage = 0;
  S.cameraFps = -5.0f;
  Car_t* first = AllStarGetCarByAllStarPosition(0);
  // The camera starts its way back from the first car, so its lap fraction starts there too.
  S.cameraLap = first ? RMOGetLapPctComplete(CarGetIndex(first)) : 0.0f;
  CameraOnPaceCar();
  CallUi("_global.AdvanceToAllStarResults");
}

// Sets up the green flag for the next segment. The format has already been advanced, so it names
// the segment about to run. The pause menu path does not come through here; AllStarTransition
// filters it out.
void TransitionToRestart() {
  const s32 racers = AllStarGetNumRacers();
  for (s32 i = 0; i < racers && i < kOrder; ++i) {
    Car_t* car = CarGetByIndex(S.order[i]);
    if (!car) continue;
    if (car == CarPace) {
      AICarTeleportOutOfGame(car, 0);
      continue;
    }
    ResetCarForRestart(car, i, 2, true);
  }
  if (CarPace) AIStateChange(CarPace, AI_STATE_PACECAROUT);
  std::string grid;
  for (s32 i = 0; i < racers && i < kOrder; ++i) grid += ' ', grid += std::to_string(S.order[i]);
  GSLog("allstar: restart grid:%s", grid.c_str());
  const s32 format = GameGetAllStarRaceType();
  const s32 total = GameGetTotalLaps();
  // The race length grows by one segment at a time. With 100 laps in all, segment 1 ends at 43,
  // segment 2 at 43 + 34 = 77 and segment 3 at 77 + 23 = 100.
  s32 laps = RaceLaps() + AllStarTorvaleCalcNumSegLaps(format, s16(total));
  if (GameGetNumPlayersLocal() == 3) TrackMap3PlayerDisplayMap(1);
  NSpeechRaceInit();
  GaugesMgr_Restart();
  GaugesMgr_StartRace();
  // With no player left, the remaining segments run as one. After segment 1 of 100 laps this gives
  // 43 + 34 + 23 = 100, and format 3 means there is no further break.
  if (AllStarAllPlayersEliminated()) {
    laps += AllStarMergedExtraLaps(format, s16(total));
    GameSetAllStarRaceType(3);
  } else {
    RacePreGreenRestart();
  }
  // Only now is the length final, with the merged laps included.
  GameSetNumLaps(laps);
  AISPaceStateInitPreRaceLines();
  GaugesMgr_LoadGauges();
  // Both flags prepare the first restart tick in AllStarRaceProcess, which shows the gauges once.
  S.updateBestLap = 1;
  S.restartShown = 0;
}

void TransitionToRace() {
  AI_Globals.bSpeedOverride = 0;
  const s32 cars = GameGetNumRacers();
  for (s32 i = 0; i < cars; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || RemovedFromTrack(car) || AICarIsOutOfRace(i)) continue;
    const s32 st = RMOGetCarState(i);
    // Human cars keep their own state, and AI cars in the pits must finish their stop; forcing the
    // race state on those would cut it short. The race record below is set for all of them.
    if (!CarIsHuman(car) && st != AI_STATE_PITDRIVING && st != AI_STATE_PITWAIT && st != AI_STATE_NONE) {
      AIStateChange(car, AI_STATE_RACE);
      AICarClearPitRequest(car);
    }
    RMOSetCarRaceState(i, 3);
  }
}

}  // namespace

// ---- pure rules (tested directly) --------------------------------------------------
namespace allstar {
// The table has rows for 0 to 4 players. Any other count is logged and uses the one-player row, so
// the array is not read out of bounds.
s32 AllStarMaxCarsForPlayers(s32 players) {
  if (players < 0 || players > 4) {
    std::fprintf(stderr, "allstar: %d players outside the car table, one-player row used\n", players);
    return kMaxCarsByPlayers[1];
  }
  return kMaxCarsByPlayers[players];
}

// The integer division rounds down to an even number: draws 0 and 1 give 6, 2 and 3 give 8, 4 and
// 5 give 10.
s32 AllStarInversionCount(s32 rand6) { return ((rand6 + 6) / 2) * 2; }

// Laps of the segments after the given one. For 100 laps, format 1 gives 34 + 23 = 57 and format 2
// gives 23; with the last segment running nothing is left to add.
s16 AllStarMergedExtraLaps(s32 format, s16 total) {
  if (format == 1) return s16(AllStarTorvaleCalcNumSegLaps(2, total) + AllStarTorvaleCalcNumSegLaps(3, total));
  if (format == 2) return AllStarTorvaleCalcNumSegLaps(3, total);
  return 0;
}

// Builds the restart order from cars given in running order. Cars still in fill S.order from the
// front until a limit is reached; the others go to the eliminated list. The first n places are
// then reversed. The player flags are rewritten both ways, so they always show the latest
// selection.
void AllStarTorvaleSelection(const SelectionCarT* cars, s32 count, s32 racers, s32 keepMax, s32 n,
                             std::vector<s32>* eliminated) {
  for (s32& o : S.order) o = -1;
  s32 kept = 0, newlyOut = 0;
  for (s32 k = 0; k < count; ++k) {
    const SelectionCarT& c = cars[k];
    // A bad index is skipped entirely: neither kept nor counted as eliminated.
    if (!AllStarValidCar(c.car, "segment selection")) continue;
    const s32 player = AllStarPlayerOfCar(c.car);
    if (!c.out && kept < keepMax && kept < kOrder) {
      S.order[kept++] = c.car;
      if (player >= 0) S.playerEliminated[player] = 0;
      continue;
    }
    // Counts only new eliminations. With 20 racers and 5 out before, positions 15 to 19 belong to
    // cars already counted, so only an out car below 15 adds one.
    if (c.position < racers - S.eliminatedOffset) ++newlyOut;
    if (eliminated) eliminated->push_back(c.car);
    if (player >= 0) S.playerEliminated[player] = 1;
  }
  // Changed after the loop because the test above needs the old value for each car.
  S.eliminatedOffset = s8(S.eliminatedOffset + newlyOut);
  // The inversion cannot reach past the cars kept. With n = 8 and 12 kept, the eighth car starts
  // first and places 9 to 12 stay; with 5 kept, all five are reversed.
  const s32 m = std::min(n, kept);
  if (m >= 2) std::reverse(S.order, S.order + m);
}

// Points into the module state, not at a copy, so the contents change with the next selection.
// Empty places read -1.
const s32* AllStarOrder() { return S.order; }
u8 AllStarStopMade(s32 car) { return AllStarValidCar(car, "required stop") ? S.pitStopComplete[car] : 0; }
// -1 stands both for no stop yet and for a refused index.
s32 AllStarLastStopTires(s32 car) { return AllStarValidCar(car, "stop tires") ? S.lastStopTires[car] : -1; }
u8 AllStarEnteredUnderGreen(s32 car) { return AllStarValidCar(car, "pit entry") ? S.enteredUnderGreen[car] : 0; }
s8 AllStarEliminatedOffset() { return S.eliminatedOffset; }

// Guards the per-car arrays against a bad index; the name given goes into the log line.
bool AllStarValidCar(s32 car, const char* who) {
  if (car >= 0 && car < kCars) return true;
  std::fprintf(stderr, "allstar: %s refused car index %d\n", who, car);
  return false;
}

// Compares car objects, not database ids. Returns -1 for an AI car, a missing car or one no player
// drives.
s32 AllStarPlayerOfCar(s32 car) {
  Car_t* c = CarGetByIndex(car);
  if (!c || !CarIsHuman(c)) return -1;
  for (s32 p = 0; p < 4; ++p)
    if (CarGetPlayerCar(p) == c) return p;
  return -1;
}

void AllStarSetPresentationHook(void (*fn)(const char*)) { g_presentation = fn; }

// Behind means less than a quarter lap back. Camera 0.40 and car 0.45 pass; camera 0.45 and car
// 0.40 do not. Camera 0.10 and car 0.90 are 0.80 apart, so the camera is really ahead across the
// line and fails too.
u8 AllStarCameraBehindLastCar(f32 cameraLap, f32 lastCarLap) {
  if (cameraLap < lastCarLap && lastCarLap - cameraLap < 0.25f) return 1;
  // Across the line: camera just before it, the last car just past it.
  return cameraLap > 0.95f && lastCarLap < 0.05f ? 1 : 0;
}

s32 AllStarPaceStage() { return S.paceStage; }
f32 AllStarPaceTimer() { return S.paceTimer; }
f32 AllStarCameraSpeed() { return S.cameraFps; }

// Falls back to the other length source when the track gives none. The result can still be 0, so a
// caller must test it before dividing.
f32 AllStarTrackFeet() {
  const f32 feet = TrackGetTrackLength();
  return feet > 0.0f ? feet : PtkGetTrackLength();
}

// Turns a grid place, counted from 0, into a qualifying time in milliseconds, so that sorting by
// time gives back the grid. Each place adds 70 ms: a base of 45 s puts place 2 at about 45140.
s32 AllStarDuelGridTime(s32 position, f32 base) { return s32((f32(position) * 0.07f + base) * 1000.0f); }
}  // namespace allstar

// ---- set-up and queries -----------------------------------------------------------
void AllStarInit() {
  // Clears everything, then the -1 markers are set below, because 0 is a valid car index, heat and
  // tire count.
  S = StateT{};
  for (s8& t : S.lastStopTires) t = -1;
  for (s32& o : S.order) o = -1;
  S.playerHeat = -1;
  const bool career = modesdb::GroupStarted(FG_CAREER);
  // In a career without that session bit the duels count as done from the start, so nothing waits
  // for them.
  S.sorvicComplete = career && !(GameGetRaceSessions() & 4) ? 1 : 0;
  S.sorvicActuallyRun = 0;
  const u32 local = u32(Lookup(kSqlLocalPlayers, 0, 0));
  // With several players the cars and controllers are saved before a selection can renumber them.
  // With one player or none only the car of slot 0 is noted, and channel -1 stops any
  // reassignment.
  if (local > 1) {
    S.originalNumPlayers = u8(local);
    for (s32 slot = 0; slot < 4; ++slot) {
      u32 car = 0;
      s32 driver = -1;
      S.originalCarId[slot] = PlayerCar(slot, &car, &driver) ? s32(car) : -1;
      S.originalChannel[slot] = InputMgrGetChannelFromPlayer(slot);
    }
  } else {
    S.originalNumPlayers = u8(local);
    for (s32 slot = 0; slot < 4; ++slot) S.originalCarId[slot] = S.originalChannel[slot] = -1;
    u32 car = 0;
    s32 driver = -1;
    if (PlayerCar(0, &car, &driver)) S.originalCarId[0] = s32(car);
  }
  modesdb::Run(kSqlClearPlaces);
}

// Undoes the renumbering by SelectCarsFinish, which is needed only after an exhibition race with
// several players. All player slots are emptied first and then refilled from the snapshot, so that
// two cars that changed places do not end up in the same slot.
void AllStarShutdown() {
  const s32 type = AllStarGetCurRaceAllStarType();
  if (!AllStarIsRaceExhibition(type) || S.originalNumPlayers <= 1) return;
  for (s32 slot = 0; slot < 4; ++slot) {
    modesdb::Cursor c(kSqlSlotCars, slot);
    u32 car = 0;
    s32 d = -1;
    // The cars are collected first and updated afterwards, because the update changes the very
    // column the cursor selects on.
    std::vector<u32> cars;
    while (c.Fetch(kSqlFetchCar, &car, &d))
      if (CarSeries(car) == kSeries) cars.push_back(car);
    for (u32 x : cars) modesdb::Run(kSqlResetSeries0Slots, x);
  }
  for (s32 slot = 0; slot < S.originalNumPlayers && slot < 4; ++slot) {
    if (S.originalCarId[slot] < 0) continue;
    modesdb::Run(kSqlCarSlot, slot, u32(S.originalCarId[slot]));
    if (S.originalChannel[slot] >= 0) InputMgrAssignController(S.originalChannel[slot], slot);
  }
  modesdb::Run(kSqlSetPlayers, u32(S.originalNumPlayers), u32(S.originalNumPlayers));
}

// Forgets eliminations, penalties and stop credits for a fresh run. The saved player slots stay,
// since AllStarShutdown still needs them.
void AllStarRestart() {
  for (u8& e : S.playerEliminated) e = 0;
  for (s32 i = 0; i < kCars; ++i) S.carDisqualified[i] = S.enteredUnderGreen[i] = S.pitStopComplete[i] = 0;
  modesdb::Run(kSqlClearPlaces);
}

// This type comes from the race table. It is a different number from the running format that
// GameGetAllStarRaceType returns, so the two must not be compared. A failed read gives 0, which is
// not an exhibition.
s32 AllStarGetCurRaceAllStarType() {
  u32 race = 0;
  if (modesdb::Run(kSqlCurRace, &race) != QDB_ERROR_NONE) return 0;
  return AllStarGetTypeByRaceId(u16(race));
}
s32 AllStarGetTypeByRaceId(u16 raceId) { return Lookup(kSqlRaceType, raceId, 0); }
u8 AllStarIsRaceExhibition(s32 type) { return type == 1 || type == 2 || type == 4 ? 1 : 0; }
u8 AllStarIsRaceExhibitionByRaceId(u32 race) { return AllStarIsRaceExhibition(AllStarGetTypeByRaceId(u16(race))); }

// The formats as tested here: 0 is the shootout, 1 to 3 are the segments of the all-star race, 4
// is the open and 5 the duels.
u8 AllStarIsShootout() { return GameGetAllStarRaceType() == 0 ? 1 : 0; }
u8 AllStarIsTorvale() {
  const s32 f = GameGetAllStarRaceType();
  return f >= 1 && f <= 3 ? 1 : 0;
}
u8 AllStarIsTorvaleOpen() { return GameGetAllStarRaceType() == 4 ? 1 : 0; }
u8 AllStarIsSorvic() { return GameGetAllStarRaceType() == 5 ? 1 : 0; }
// Segments 1 and 2 lead to another segment; the third ends the race.
u8 AllStarTorvaleAdvanceSegment() {
  const s32 f = GameGetAllStarRaceType();
  return f == 1 || f == 2 ? 1 : 0;
}
// A range test, so the break stages must stay next to each other in the stage list, from advance
// to restart.
u8 AllStarStageIsAllStar(s32 stage) {
  return stage >= FS_RACE_ALLSTAR_ADVANCESEGMENT && stage <= FS_RACE_ALLSTAR_RESTART ? 1 : 0;
}
// Cars still racing. The eliminated ones keep their entry in the game's own count, so the segment
// race has to subtract them.
s32 AllStarGetNumRacers() {
  const s32 racers = GameGetNumRacers();
  return AllStarIsTorvale() ? racers - S.eliminatedOffset : racers;
}
u8 AllStarShouldDisplayQualTime() {
  const s32 type = AllStarGetCurRaceAllStarType();
  if (type == 1 || type == 2) return 0;
  return S.sorvicActuallyRun ? 0 : 1;
}

u8 AllStarCarHasMadeRequiredStop(const Car_t* car) {
  if (!car) return 0;
  const s32 i = CarGetIndex(car);
  return AllStarValidCar(i, "required stop") ? S.pitStopComplete[i] : 0;
}
void AllStarSetEnteredUnderGreen(s32 car, u8 on) {
  if (AllStarValidCar(car, "pit entry")) S.enteredUnderGreen[car] = on ? 1 : 0;
}
// Grants the required stop only to a car that came in under green: the shootout asks for at least
// two tires, segment 1 for all four. Other formats record the tires but grant nothing.
void AllStarPitStopComplete(s32 car, s32 tires) {
  if (!AllStarValidCar(car, "pit stop")) return;
  const s32 f = GameGetAllStarRaceType();
  const bool green = S.enteredUnderGreen[car] != 0;
  S.lastStopTires[car] = s8(tires < 0 ? 0 : tires > 4 ? 4 : tires);
  if (f == 0 && green && tires > 1) S.pitStopComplete[car] = 1;
  if (f == 1 && green && tires == 4) S.pitStopComplete[car] = 1;
  // Cleared whatever the result, so the next stop must be reported under green again to count.
  S.enteredUnderGreen[car] = 0;
}
void AllStarSetCarDisqualified(u8 on, s32 car) {
  if (AllStarValidCar(car, "disqualification")) S.carDisqualified[car] = on ? 1 : 0;
}
u8 AllStarIsCarDisqualified(s32 car) { return AllStarValidCar(car, "disqualified query") ? S.carDisqualified[car] : 0; }
void AllStarSetPlayerEliminated(u8 on, s32 player) {
  if (player >= 0 && player < 4) S.playerEliminated[player] = on ? 1 : 0;
}
// With no players at all the loop finds nobody still in and the answer is 1, so the restart then
// merges the remaining segments.
u8 AllStarAllPlayersEliminated() {
  const s32 n = std::min(GameGetNumPlayers(), 4);
  for (s32 p = 0; p < n; ++p)
    if (!S.playerEliminated[p]) return 0;
  return 1;
}

// Segments 2 and 3 are rounded down and segment 1 takes the rest, so the three always add up to
// the total. For 90 laps: 30.6 becomes 30, 20.7 becomes 20, and segment 1 gets 40. The product is
// formed in 32 bits, where it cannot overflow. An unknown segment gives the whole distance.
s16 AllStarTorvaleCalcNumSegLaps(s32 seg, s16 total) {
  const s16 two = s16(s32(total) * 34 / 100), three = s16(s32(total) * 23 / 100);
  switch (seg) {
    case 1: return s16(total - two - three);
    case 2: return two;
    case 3: return three;
    default: return total;
  }
}
// Turns a race lap into a lap of the segment. With 90 laps, race lap 45 in segment 2 becomes 45 -
// 40 = 5, and race lap 75 in segment 3 becomes 75 - 70 = 5. Segment 1 needs no change.
void AllStarModifyTorvaleLapNumber(s32* lap, s32 seg) {
  if (!lap) return;
  const s16 total = s16(GameGetTotalLaps());
  if (seg == 2) *lap -= AllStarTorvaleCalcNumSegLaps(1, total);
  if (seg == 3) *lap -= AllStarTorvaleCalcNumSegLaps(1, total) + AllStarTorvaleCalcNumSegLaps(2, total);
}

// A car that is not in the order gets the place after the last one, not -1, so the result still
// works as a position at the back.
s32 AllStarGetTorvalePacePosition(s8 car) {
  const s32 n = std::min(AllStarGetNumRacers(), kOrder);
  if (!AllStarValidCar(car, "pace position")) return n;
  for (s32 i = 0; i < n; ++i)
    if (S.order[i] == car) return i;
  return n;
}
// Null for a place out of range or empty; callers have to test it.
Car_t* AllStarGetCarByAllStarPosition(s32 pos) {
  if (pos < 0 || pos >= kOrder || S.order[pos] < 0) return nullptr;
  return CarGetByIndex(S.order[pos]);
}
s32 AllStarGetAllStarPositionFromDriverId(s32 driver) {
  const s32 n = std::min(AllStarGetNumRacers(), kOrder);
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = AllStarGetCarByAllStarPosition(i);
    if (car && car->pInfo && car->pInfo->iDriverId == driver) return i;
  }
  return -1;
}
s32 AllStarGetOriginalNumPlayers() { return S.originalNumPlayers; }
// Finds the slot a car had before renumbering. The test for a negative id stops -1 from matching
// the empty entries, and -2 says the car was not a player's.
s32 AllStarGetOriginalPlayerID(s32 carId) {
  for (s32 slot = 0; slot < 4; ++slot)
    if (S.originalCarId[slot] == carId && carId >= 0) return slot;
  return -2;
}
void AllStarSetSorvicComplete(u8 complete) { S.sorvicComplete = complete ? 1 : 0; }
u8 AllStarSorvicComplete() { return S.sorvicComplete; }

// ---- field selection --------------------------------------------------------------
s32 AllStarSelectShootoutCars(s8* numPlayers) {
  // Players are listed before the limit is worked out, because FieldLimit depends on how many of
  // them got in.
  SelectPlayers([](s32 slot, u16 year) { return AllStarIsPlayerEligibleShootout(s8(slot), year) != 0; }, true);
  FieldT f;
  f.full = FieldLimit(43);
  const s32 year = SeasonDateC::GetCurYear();
  const bool quick = QuickRace();
  auto addIf = [&](u32 car, s32 driver, bool (*want)(s32, s32)) {
    if (!want(driver, year)) return;
    f.Add(car);
  };
  // 1. last year's pole winners; 2. past shootout winners.
  for (s32 group = 0; group < 2 && !f.Full(); ++group) {
    bool (*want)(s32, s32) = group == 0 ? [](s32 d, s32 y) { return SeasonStatMgrDriverIsPoleWinner(d, s16(y - 1), kSeries) != 0; }
                                          : [](s32 d, s32) { return DriverInYears(kSqlShootoutWinners, d, 0, 9999, false); };
    // A quick race walks last year's ranking; a season or career walks the current car map and
    // leaves out retired cars.
    if (quick) {
      modesdb::Cursor c(kSqlStatsByRank, year - 1);
      s32 d = -1, wins = 0;
      while (!f.Full() && c.Fetch(kSqlFetchStat, &d, &wins)) {
        u32 car = 0;
        s32 slot = 0;
        if (modesdb::Run(kSqlDriverCar, &car, &slot, d) != QDB_ERROR_NONE || !CategoryOk(car)) continue;
        addIf(car, d, want);
      }
    } else {
      modesdb::Cursor c(kSqlCurrentCars);
      u32 car = 0;
      s32 d = -1;
      while (!f.Full() && c.Fetch(kSqlFetchCar, &car, &d)) {
        if (CarSeries(car) != kSeries || IsPaceCar(car) || Retired(CarRow(car).status)) continue;
        addIf(car, d, want);
      }
    }
  }
  // 3. filler up to 19.
  if (quick) {
    modesdb::Cursor c(kSqlStatsByRank, year - 1);
    s32 d = -1, wins = 0;
    // Counts everybody already in. One player and six eligible drivers make 7, so up to 12 fillers
    // follow; a field of 19 or more gets none.
    while (!f.Full() && S.numParticipants < kShootoutFiller && c.Fetch(kSqlFetchStat, &d, &wins)) {
      u32 car = 0;
      s32 slot = 0;
      if (modesdb::Run(kSqlDriverCar, &car, &slot, d) == QDB_ERROR_NONE && CategoryOk(car)) f.Add(car);
    }
  } else {
    modesdb::Cursor c(kSqlCarsByPopularity);
    u32 car = 0;
    while (!f.Full() && S.numParticipants < kShootoutFiller && c.Fetch(kSqlFetchDirc, &car)) {
      const CarRowT r = CarRow(car);
      // Cars added above are still at -2 here, because the map is written only at the end; Add
      // recognises them and refuses the duplicate.
      if (r.slot == -2 && !Retired(r.status) && !IsPaceCar(car)) f.Add(car);
    }
  }
  SelectCarsFinish(f, numPlayers);
  return S.numParticipants;
}

s32 AllStarSelectTorvaleOpenCars(s8* numPlayers) {
  // The false reverses the rule: a player who qualifies for the all-star race is left out of the
  // open.
  SelectPlayers([](s32 slot, u16 year) { return AllStarIsPlayerEligibleTorvale(slot, year) != 0; }, false);
  FieldT f;
  f.full = FieldLimit(43);
  const u16 year = SeasonDateC::GetCurYear();
  // Collected in order of standing, best first, so the limit cuts off the tail of the standings.
  std::vector<u32> candidates;
  {
    modesdb::Cursor c(kSqlStandings, s32(year));
    candidates.reserve(c.Rows());
    s32 d = -1;
    while (c.Fetch(kSqlFetchDriver, &d)) {
      u32 car = 0;
      s32 slot = 0;
      if (modesdb::Run(kSqlDriverCar, &car, &slot, d) == QDB_ERROR_NONE && CarSeries(car) == kSeries)
        candidates.push_back(car);
    }
  }
  for (u32 car : candidates) {
    if (f.Full()) break;
    // AI drivers who already qualify for the all-star race are kept out, as the players were.
    if (!DriverEligibleTorvale(DriverOfCar(car), year)) f.Add(car);
  }
  SelectCarsFinish(f, numPlayers);
  return S.numParticipants;
}

s32 AllStarSelectTorvaleCars(s8* numPlayers) {
  SelectPlayers([](s32 slot, u16 year) { return AllStarIsPlayerEligibleTorvale(slot, year) != 0; }, true);
  FieldT f;
  // A quick race caps this field at 25, the other modes at 43; several players lower it further.
  f.full = FieldLimit(QuickRace() ? 25 : 43);
  const u16 year = SeasonDateC::GetCurYear();
  const bool quick = QuickRace();
  // 1. champions; 2. past all-star winners.
  for (const char* table : {static_cast<const char*>(kSqlChampions), static_cast<const char*>(kSqlAllStarWinners)}) {
    std::vector<s32> drivers;
    {
      modesdb::Cursor c(table);
      s32 d = -1, y = 0;
      while (c.Fetch(kSqlFetchDriverYear, &d, &y)) drivers.push_back(d);
    }
    for (s32 d : drivers) AddDriverCars(f, d, !quick, year);
  }
  // 3. this year's race winners.
  if (quick) {
    modesdb::Cursor c(kSqlStatsByRank, s32(year));
    s32 d = -1, wins = 0;
    std::vector<s32> drivers;
    while (c.Fetch(kSqlFetchStat, &d, &wins))
      if (wins > 0) drivers.push_back(d);
    for (s32 x : drivers) AddDriverCars(f, x, false, year);
  } else {
    // A driver with several wins appears here several times; Add takes his car only once.
    std::vector<s32> drivers;
    {
      modesdb::Cursor c(kSqlRaceWins);
      s32 d = -1;
      u32 race = 0;
      while (c.Fetch(kSqlFetchWin, &d, &race))
        if (IsPointsRace(race)) drivers.push_back(d);
    }
    for (s32 x : drivers) AddDriverCars(f, x, false, year);
  }
  // 4. last year's race winners, or the popular regulars.
  if (quick || year == kFirstYear) {
    modesdb::Cursor c(kSqlStatsByRank, s32(year) - 1);
    s32 d = -1, wins = 0;
    std::vector<s32> drivers;
    while (c.Fetch(kSqlFetchStat, &d, &wins))
      if (wins > 0) drivers.push_back(d);
    for (s32 x : drivers) AddDriverCars(f, x, false, year);
  } else {
    modesdb::Cursor c(kSqlCarsByPopularity);
    u32 car = 0;
    while (!f.Full() && c.Fetch(kSqlFetchDirc, &car)) {
      const CarRowT r = CarRow(car);
      // A car without a current row has status -1 and is left out, as is a retired one (1).
      if ((r.status == 0 || r.status == 2 || r.status == 3) && !IsPaceCar(car)) f.Add(car);
    }
  }
  SelectCarsFinish(f, numPlayers);
  return S.numParticipants;
}

// Fills the one duel that is raced. The qualifying order is dealt out alternately, places 0, 2, 4
// to heat 0 and 1, 3, 5 to heat 1, and the first player found decides which heat it is.
s32 AllStarSelectSorvicCars() {
  modesdb::Run(kSqlAiOut);
  std::vector<s32> order;
  {
    modesdb::Cursor c(kSqlQualOrder);
    s32 d = -1;
    while (c.Fetch(kSqlFetchDriver, &d)) order.push_back(d);
  }
  S.playerHeat = -1;
  for (size_t p = 0; p < order.size(); ++p) {
    u32 car = 0;
    // Reset for each driver, so that a failed lookup cannot pass for the player slot of the one
    // before.
    s32 slot = -9;
    modesdb::Run(kSqlDriverCar, &car, &slot, order[p]);
    if (slot >= 0) {
      S.playerHeat = s8(p % 2);
      break;
    }
  }
  const s32 heat = S.playerHeat < 0 ? 0 : S.playerHeat;  // no player car: heat 0
  if (S.playerHeat < 0) std::fprintf(stderr, "allstar: no player car in the qualifying order, heat 0\n");
  // All players take a place first, whatever their qualifying position; with one player heat 0
  // then has room for 21 AI cars.
  S.numInHeat = s8(GameGetNumPlayers());
  for (size_t p = size_t(heat); p < order.size(); p += 2) {
    if (S.numInHeat >= kHeatSize[heat]) break;
    u32 car = 0;
    s32 slot = -9;
    if (modesdb::Run(kSqlDriverCar, &car, &slot, order[p]) != QDB_ERROR_NONE) continue;
    // Cars in player slots are already counted above.
    if (slot != -2 && slot != -1) continue;
    modesdb::Run(kSqlCarSlot, -1, car);
    ++S.numInHeat;
  }
  return S.numInHeat;
}

// ---- eligibility and offers ---------------------------------------------------------
u8 AllStarIsPlayerEligibleShootout(s8 player, u16 year) {
  // Outside a season or career there is no record to qualify by, so anyone may enter.
  if (!SeasonOrCareer()) return 1;
  // Without AI cars the shootout is open to all players, except in the first year, when the record
  // still decides.
  if (!GameManagerAICarsPresent() && year != kFirstYear) return 1;
  const s32 driver = PlayerDriver(player);
  if (driver < 0) return 0;
  if (SeasonStatMgrDriverIsPoleWinner(driver, s16(year - 1), kSeries)) return 1;
  // Only shootout wins from the first game year on count for a player.
  return DriverInYears(kSqlShootoutWinners, driver, kFirstYear, 99999, false) ? 1 : 0;
}
u8 AllStarIsPlayerEligibleTorvale(s32 player, u16 year) {
  if (!SeasonOrCareer()) return 1;
  const s32 driver = PlayerDriver(player);
  if (driver < 0) return 0;
  {
    modesdb::Cursor c(kSqlChampions);
    s32 d = -1, y = 0;
    // Titles from before the first game year do not count for a player.
    while (c.Fetch(kSqlFetchDriverYear, &d, &y))
      if (d == driver && y >= kFirstYear) return 1;
  }
  if (DriverInYears(kSqlAllStarWinners, driver, 0, year, false)) return 1;
  return DriverHasPointsWin(driver) ? 1 : 0;
}

namespace {
SeasonAppointmentT Appt(u16 race, u8 week, u32 day) {
  SeasonAppointmentT a{};
  a.raceId = race;
  a.sessions = 0x0020;
  a.week = week;
  a.day = day;
  return a;
}
const SeasonAppointmentT kShootoutAppt = Appt(62, 0, 0);
// Same week as the all-star race below but two days earlier, so the open is over before the main
// race.
const SeasonAppointmentT kOpenAppt = Appt(61, 14, 3);
const SeasonAppointmentT kAllStarAppt = Appt(60, 14, 5);
}  // namespace

u8 AllStarShouldShootoutBeOffered() {
  if (!ApptAhead(kShootoutAppt)) return 0;
  const s32 players = OfferPlayers();
  if (players <= 0) return 0;
  const u16 year = SeasonDateC::GetCurYear();
  // The same exception as in the eligibility test, here without asking each player.
  if (!GameManagerAICarsPresent() && year != kFirstYear) return 1;
  return AnyPlayerEligible([](s32 p, u16 y) { return AllStarIsPlayerEligibleShootout(s8(p), y) != 0; }, players, year);
}
u8 AllStarShouldTorvaleBeOffered() {
  if (!ApptAhead(kAllStarAppt)) return 0;
  const s32 players = OfferPlayers();
  if (players <= 0) return 0;
  return AnyPlayerEligible([](s32 p, u16 y) { return AllStarIsPlayerEligibleTorvale(p, y) != 0; }, players,
                           SeasonDateC::GetCurYear());
}
u8 AllStarShouldTorvaleOpenBeOffered() {
  if (!ApptAhead(kOpenAppt)) return 0;
  const s32 players = OfferPlayers();
  if (players <= 0) return 0;
  const u16 year = SeasonDateC::GetCurYear();
  s32 out = 0;
  // Counts the players who have not qualified for the main race. With AI cars one is enough to
  // offer the open; without them it takes two, since a single player would have nobody to race.
  for (s32 p = 0; p < players; ++p) out += AllStarIsPlayerEligibleTorvale(p, year) ? 0 : 1;
  return out > (GameManagerAICarsPresent() ? 0 : 1) ? 1 : 0;
}
void AllStarUpdateSeasonSchedule() {
  // Only a career keeps this schedule, and only while series 0 is active for it. Each appointment
  // is looked up first, so repeated calls do not add it twice.
  if (!Career() || !SeriesGetStatus(kSeries)) return;
  if (!SeasonScheduleC::HasAppointmentBeenScheduled(&kShootoutAppt) && AllStarShouldShootoutBeOffered())
    SeasonScheduleC::AddAppointment(&kShootoutAppt);
  if (!SeasonScheduleC::HasAppointmentBeenScheduled(&kOpenAppt) && AllStarShouldTorvaleOpenBeOffered())
    SeasonScheduleC::AddAppointment(&kOpenAppt);
  // Once the player qualifies for the all-star race the open is no longer needed, so it is taken
  // off the schedule when its attendance reads 0.
  if (!SeasonScheduleC::HasAppointmentBeenScheduled(&kAllStarAppt) && AllStarShouldTorvaleBeOffered()) {
    SeasonScheduleC::AddAppointment(&kAllStarAppt);
    if (SeasonScheduleC::GetAppointmentAttendance(&kOpenAppt) == 0) SeasonScheduleC::RemoveAppointment(&kOpenAppt);
  }
}

// ---- race hooks -----------------------------------------------------------------------
void AllStarRaceFinishLogic() {
  const s32 f = GameGetAllStarRaceType();
  // Only the shootout and segment 1 have a required stop.
  if (f != 0 && f != 1) return;
  if (f == 1) {
    Car_t* leader = RMOGetCarByPosition(0);
    // Segment 1 is judged only when the leader has covered its full distance; before that a car
    // still has time to stop, so the call does nothing.
    if (!leader || RMOGetAmtRaceCompleted(CarGetIndex(leader)) < f32(GameGetNumLaps())) return;
  }
  const s32 racers = GameGetNumRacers();
  for (s32 i = 0; i < racers && i < kCars; ++i) {
    // Cars already out keep their flag; the others are judged by whether the stop was credited.
    if (AICarIsOutOfRace(i)) continue;
    S.carDisqualified[i] = S.pitStopComplete[i] ? 0 : 1;
  }
}

void AllStarSetTorvaleSegmentWinners(s32 seg) {
  if (seg < 1 || seg > 3) return;
  // The first two segments record three places, the last one only the winner. A place without a
  // car is written as -1, which overwrites any earlier entry.
  const s32 places = seg == 3 ? 1 : 3;
  for (s32 p = 0; p < places; ++p) {
    Car_t* car = p < GameGetNumRacers() ? RMOGetCarByPosition(p) : nullptr;
    const s32 driver = car && car->pInfo ? car->pInfo->iDriverId : -1;
    modesdb::Run(kSqlSetPlace, driver, seg, p);
  }
}

// Runs the set-up of the stage being entered: advance, pace break, restart, race, in that order,
// each relying on the one before. Coming back from a pause must not repeat the restart or the
// green flag, which would put the cars on the grid again, so those two skip FS_RACE_RESUME.
void AllStarTransition(int from, int to) {
  // The break stages belong to the segment race; outside it they move nothing.
  if (!AllStarIsTorvale()) {
    std::fprintf(stderr, "allstar: stage %d -> %d outside a segment race, nothing to do\n", from, to);
    return;
  }
  if (to == FS_RACE_ALLSTAR_ADVANCESEGMENT) {
    TransitionToAdvanceSegment();
  } else if (to == FS_RACE_ALLSTAR_PACE_BREAK) {
    TransitionToPace();
  } else if (to == FS_RACE_ALLSTAR_RESTART) {
    if (from != FS_RACE_RESUME) TransitionToRestart();
  } else if (to == FS_RACE_RACE && from != FS_RACE_RESUME) {
    TransitionToRace();
  }
  GSLog("allstar: stage %d -> %d, format %d, racers %d", from, to, GameGetAllStarRaceType(), AllStarGetNumRacers());
}

// Called again and again during the race; it drives the break through paceStage and the restart
// through restartShown. Outside these two stages it does nothing.
void AllStarRaceProcess() {
  if (GameIsOnline() || GameGetAllStarRaceType() == -1) return;
  const f32 now = Now();
  const s32 stage = flowManager.IsInitialized() ? flowManager.GetActiveStage(FG_RACE) : -1;
  if (stage == FS_RACE_ALLSTAR_PACE_BREAK) {
    if (S.paceStage == 0) {
      // The results stay up for 27 seconds unless AllStarTorvalePaceInputHandler moves the timer
      // into the past.
      S.paceTimer = now + 27.0f;
      S.paceStage = 1;
    } else if (S.paceStage == 1) {
      if (now > S.paceTimer) {
        GSLog("allstar: the segment results are over; the camera runs back along the field");
        CallUi("_global.AdvanceFromAllStarResults");
        S.paceStage = 2;
        // At least two more seconds follow. While the camera is not yet behind the last car each
        // tick pushes this forward again, so the break ends two seconds after it gets there, or
        // after the give-up time.
        S.paceTimer = now + 2.0f;
        S.paceGiveUp = now + kPaceCameraLimit;
        S.cameraFps = -5.0f;
        CameraRunBackAlongField(S.cameraFps);
      }
    } else {
      if (now > S.paceTimer && !TransitionQueued()) {
        GSLog("allstar: the pace break ends");
        // The lock has to be released here, or the director would stay on the pace car's targets
        // after the break.
        CamDemoDirectorLockTargets(CamGameGetCamera(0), 0);
        FGRaceQueueTransition(FS_RACE_ALLSTAR_RESTART);
        if (g_presentation) g_presentation("transition 3");
        TransitionBegin(3);
      } else {
        // Gathers speed by 5 feet per second each tick; from -5 it reaches the limit of -100 after
        // 19 ticks.
        S.cameraFps = std::max(S.cameraFps - 5.0f, -100.0f);
        CamDriveSetFeetPerSec(CamGameGetCamera(0), S.cameraFps);
        // The camera runs back along the field; the lap length turns its speed into a fraction.
        const f32 lapFeet = AllStarTrackFeet();
        if (lapFeet > 0.0f) {
          // Counts on 60 ticks a second. At -100 feet per second a tick covers 1.67 feet, about
          // 0.0003 of a 5280-foot lap. Crossing the line backwards makes the fraction negative,
          // and the loop below wraps it into the lap again.
          S.cameraLap += S.cameraFps / 60.0f / lapFeet;
          while (S.cameraLap < 0.0f) S.cameraLap += 1.0f;
        }
        const s32 racers = AllStarGetNumRacers();
        Car_t* last = racers > 0 ? AllStarGetCarByAllStarPosition(racers - 1) : nullptr;
        const f32 lastLap = last ? RMOGetLapPctComplete(CarGetIndex(last)) : 0.0f;
        // A camera that cannot reach the field (no track length) does not hold the break for ever.
        if (!AllStarCameraBehindLastCar(S.cameraLap, lastLap) && now < S.paceGiveUp) S.paceTimer = now + 2.0f;
      }
    }
  } else if (stage == FS_RACE_ALLSTAR_RESTART) {
    // Runs once per restart and brings the gauges back for players still in; eliminated ones stay
    // without.
    if (!S.restartShown) {
      S.restartShown = 1;
      for (s32 p = 0; p < GameGetNumPlayersLocal() && p < 4; ++p) {
        if (S.playerEliminated[p]) continue;
        GaugesMgr_SetVisibility(p, 1);
        if (S.updateBestLap) GaugesMgr_QuickBestLap(p);
      }
      S.updateBestLap = 0;
    }
    // The green flag waits until the pre-green sequence reports that it is done.
    if (RacePreGreenDone() && !TransitionQueued()) FGRaceQueueTransition(FS_RACE_RACE);
  }
}

void AllStarTorvalePaceInputHandler(u32 channel, u32 button, f32) {
  // Other buttons are ignored, and so is a controller without a player.
  if (button != 66 && button != 102) return;
  if (InputMgrGetPlayerFromChannel(s32(channel)) < 0 || TransitionQueued()) return;
  // Puts the deadline in the past, so the next tick ends whichever part of the break is running:
  // first the results, then the camera run, even if the camera has not reached the field.
  S.paceTimer = Now() - 1.0f;
}

// Turns the qualifying order and the duel result into the opener's grid. The grid is stored as
// made-up qualifying times, so whatever sorts by time gets the right order.
void AllStarOrderSolmara500Cars() {
  S.sorvicComplete = 1;
  S.sorvicActuallyRun = 1;
  modesdb::Run(kSqlAiOut);
  f32 base = 0.0f;
  modesdb::Run(kSqlBaseTime, &base, s32(TrackGetTrackPhysicalID()));
  // Qualifying order and duel result must both be read before the statistics are wiped below; the
  // grid is built from them.
  std::vector<s32> qual;
  {
    modesdb::Cursor c(kSqlQualOrder);
    s32 d = -1;
    while (c.Fetch(kSqlFetchDriver, &d)) qual.push_back(d);
  }
  std::vector<s32> results;
  {
    modesdb::Cursor c(kSqlRaceResults, u32(GameGetRaceId()));
    s32 d = -1;
    while (c.Fetch(kSqlFetchDriver, &d)) results.push_back(d);
  }
  SeasonStatMgrWipeDriverQualifyingStatsPerSeries(kSeries);
  const s32 heat = S.playerHeat < 0 ? 0 : S.playerHeat;
  const std::vector<GridEntryT> grid = AllStarBuildOpenerGrid(qual, results, heat);
  for (const GridEntryT& g : grid) {
    const s32 ms = AllStarDuelGridTime(g.position, base);
    // A driver who took part in the duel without a qualifying row needs an insert; an update would
    // find nothing to change and leave him without a time.
    if (modesdb::Run(kSqlSetQualTime, ms, g.driver) != QDB_ERROR_NONE || !g.hadRow)
      modesdb::Run(kSqlAddQualTime, g.driver, ms);
    u32 car = 0;
    s32 slot = -9;
    // Every AI car on the grid comes back in, those from the other duel too; player slots stay as
    // they are.
    if (modesdb::Run(kSqlDriverCar, &car, &slot, g.driver) == QDB_ERROR_NONE && slot == -2)
      modesdb::Run(kSqlCarSlot, -1, car);
  }
  modesdb::Cursor c(kSqlPaceCars);
  u32 pace = 0;
  while (c.Fetch(kSqlFetchDirc, &pace)) modesdb::Run(kSqlCarSlot, -1, pace);
  // The minimum is taken before the cast, so the count fits into s8.
  GameSetNumSelectedCars(s8(std::min<size_t>(grid.size() + 1, 44)));
}

namespace allstar {
// The first two qualifiers keep places 0 and 1. The duel raced fills one side of the grid in
// finishing order, the remaining qualifiers fill the other. With qualifiers A to F, heat 0 and the
// result C, A, E: A 0, B 1, C 2, E 4, then D 3 and F 5. The list is not sorted by place.
std::vector<GridEntryT> AllStarBuildOpenerGrid(const std::vector<s32>& qual, const std::vector<s32>& results,
                                                s32 heat) {
  std::vector<GridEntryT> grid;
  auto placed = [&](s32 d) {
    for (const GridEntryT& g : grid)
      if (g.driver == d) return true;
    return false;
  };
  auto inQual = [&](s32 d) { return std::find(qual.begin(), qual.end(), d) != qual.end(); };
  for (size_t i = 0; i < qual.size() && i < 2; ++i) grid.push_back({qual[i], s32(i), true});
  s32 next = heat == 0 ? 2 : 3;
  for (s32 d : results) {
    // The front row may also have run in the duel; their result does not move them, and the next
    // finisher takes the place.
    if (placed(d)) continue;
    grid.push_back({d, next, inQual(d)});
    next += 2;
  }
  s32 other = heat == 0 ? 3 : 2;
  // Drivers the duel result does not name, mostly those of the other heat, line up by qualifying
  // order.
  for (s32 d : qual) {
    if (placed(d)) continue;
    grid.push_back({d, other, true});
    other += 2;
  }
  return grid;
}
}  // namespace allstar
