// Race statistics in the database: the rows written before and after a race
// (race, driver results, winner, purse, season earnings, track lap record),
// and the closing of a race that ends under caution.
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/allstar.h"
#include "game/modes/racemodes.h"
#include "game/modes/seasonmgr.h"
#include "game/ai/ai.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/track.h"

namespace {
// select 'DIAR' into :u16 from 'FNIG'
constexpr char kSqlRaceId[] = "\x91 'DIAR' \x97 \x84 \x96 'FNIG'";
// delete from 'TTSR' where 'DIAR' = :u32 and 'SRES' = :i32
constexpr char kSqlDelRace[] = "\x95 \x96 'TTSR' \x94 'DIAR' = \x85 \xB8 'SRES' = \x82";
// delete from 'SRRD' where 'DIAR' = :u32 and 'SRES' = :i32
constexpr char kSqlDelDrivers[] = "\x95 \x96 'SRRD' \x94 'DIAR' = \x85 \xB8 'SRES' = \x82";
// delete from 'NIWR' where 'DIAR' = :u32
constexpr char kSqlDelWinner[] = "\x95 \x96 'NIWR' \x94 'DIAR' = \x85";
// insert into 'TTSR' set 'DIAR' = :u32 and 'SRES' = :i32
constexpr char kSqlInsRace[] = "\x92 \x97 'TTSR' \x9E 'DIAR' = \x85 \xB8 'SRES' = \x82";
// insert into 'SRRD' set 'DIAR' = :u32 and 'DIRD' = :i32 and 'SOPS' = :u32 and 'SRES' = :i32
constexpr char kSqlInsDriver[] =
    "\x92 \x97 'SRRD' \x9E 'DIAR' = \x85 \xB8 'DIRD' = \x82 \xB8 'SOPS' = \x85 \xB8 'SRES' = \x82";
// select 'RUPR' into :i32 from 'ECAR' where 'DIAR' = :u32
constexpr char kSqlPurse[] = "\x91 'RUPR' \x97 \x82 \x96 'ECAR' \x94 'DIAR' = \x85";
// select 'TCPP' into :f32 from 'STNP' where 'CALP' = :u32
constexpr char kSqlPrizePct[] = "\x91 'TCPP' \x97 \x86 \x96 'STNP' \x94 'CALP' = \x85";
// One driver can hold places in several segments: the purses add up.
// select sum('RPSA') into :i32 from 'SPSA' where 'DIRD' = :i32
constexpr char kSqlAllStarPurse[] = "\x91 \xAE('RPSA') \x97 \x82 \x96 'SPSA' \x94 'DIRD' = \x82";
// update 'SRRD' set 'DPST' = :f32 and 'PALF' = :f32 and 'NPLF' = :i32 and 'NRAE' = :u32
//   where 'DIAR' = :u32 and 'DIRD' = :i32
constexpr char kSqlUpdSpeeds[] =
    "\x9C 'SRRD' \x9E 'DPST' = \x86 \xB8 'PALF' = \x86 \xB8 'NPLF' = \x82 \xB8 'NRAE' = \x85 \x94 'DIAR' = \x85 \xB8 "
    "'DIRD' = \x82";
// update 'SRRD' set 'PALN' = :i32 and 'DLLN' = :i32 and 'SOPE' = :u32 and 'TIPF' = :f32
//   where 'DIAR' = :u32 and 'DIRD' = :i32
constexpr char kSqlUpdResult[] =
    "\x9C 'SRRD' \x9E 'PALN' = \x82 \xB8 'DLLN' = \x82 \xB8 'SOPE' = \x85 \xB8 'TIPF' = \x86 \x94 'DIAR' = \x85 \xB8 "
    "'DIRD' = \x82";
// update 'TTSR' set 'NIWR' = :i32 where 'DIAR' = :u32 and 'SRES' = :i32
constexpr char kSqlUpdWinner[] = "\x9C 'TTSR' \x9E 'NIWR' = \x82 \x94 'DIAR' = \x85 \xB8 'SRES' = \x82";
// insert into 'NIWR' set 'DIRD' = :i32 and 'DIAR' = :u32
constexpr char kSqlInsWinner[] = "\x92 \x97 'NIWR' \x9E 'DIRD' = \x82 \xB8 'DIAR' = \x85";
// update 'TTSR' set 'HCLN' = :i32 and 'PLCR' = :i32 and 'LCSR' = :i32 where 'DIAR' = :u32 and 'SRES' = :i32
constexpr char kSqlUpdRaceStats[] =
    "\x9C 'TTSR' \x9E 'HCLN' = \x82 \xB8 'PLCR' = \x82 \xB8 'LCSR' = \x82 \x94 'DIAR' = \x85 \xB8 'SRES' = \x82";
// select 'LDMC' into :i32 from 'SRAC' where 'DIRC' = :i32
constexpr char kSqlCarMake[] = "\x91 'LDMC' \x97 \x82 \x96 'SRAC' \x94 'DIRC' = \x82";
// delete from 'SRRD' where 'DIAR' = :u32
constexpr char kSqlWipeAllStarDrivers[] = "\x95 \x96 'SRRD' \x94 'DIAR' = \x85";
// select 'TPAL' into :i32 from 'MTLB' where 'DHPT' = :u32 and 'SRES' = :i32
constexpr char kSqlRecord[] = "\x91 'TPAL' \x97 \x82 \x96 'MTLB' \x94 'DHPT' = \x85 \xB8 'SRES' = \x82";
// select 'TPAL' into :i32 from 'SHLB' where 'DHPT' = :u32 and 'SRES' = :i32
constexpr char kSqlRecordDefault[] = "\x91 'TPAL' \x97 \x82 \x96 'SHLB' \x94 'DHPT' = \x85 \xB8 'SRES' = \x82";
// delete from 'MTLB' where 'DHPT' = :u32 and 'SRES' = :i32
constexpr char kSqlDelRecord[] = "\x95 \x96 'MTLB' \x94 'DHPT' = \x85 \xB8 'SRES' = \x82";
// insert into 'MTLB' set 'TPAL' = :i32 and 'DIRD' = :i32 and 'TNOM' = :i32 and 'YYAD' = :i32 and
//   'RAEY' = :i32 and 'DHPT' = :u32 and 'SRES' = :i32
constexpr char kSqlInsRecord[] =
    "\x92 \x97 'MTLB' \x9E 'TPAL' = \x82 \xB8 'DIRD' = \x82 \xB8 'TNOM' = \x82 \xB8 'YYAD' = \x82 \xB8 'RAEY' = \x82 "
    "\xB8 'DHPT' = \x85 \xB8 'SRES' = \x82";

// select 'DIRD' into :i32 from 'NWNW' where 'RAEY' = :i32
constexpr char kSqlYearWinner[] = "\x91 'DIRD' \x97 \x82 \x96 'NWNW' \x94 'RAEY' = \x82";
// insert into 'NWNW' set 'DIRD' = :i32 and 'RAEY' = :i32
constexpr char kSqlInsYearWinner[] = "\x92 \x97 'NWNW' \x9E 'DIRD' = \x82 \xB8 'RAEY' = \x82";
// update 'NWNW' set 'DIRD' = :i32 where 'RAEY' = :i32
constexpr char kSqlUpdYearWinner[] = "\x9C 'NWNW' \x9E 'DIRD' = \x82 \x94 'RAEY' = \x82";
// insert into 'NWHS' set 'DIRD' = :i32 and 'RAEY' = :i32
constexpr char kSqlInsShootoutWinner[] = "\x92 \x97 'NWHS' \x9E 'DIRD' = \x82 \xB8 'RAEY' = \x82";
// select 'NRAE' into :u32 from 'SSRD' where 'DIRD' = :i32 and 'RAEY' = :i32 and 'SRES' = :i32
constexpr char kSqlSeasonEarnings[] =
    "\x91 'NRAE' \x97 \x85 \x96 'SSRD' \x94 'DIRD' = \x82 \xB8 'RAEY' = \x82 \xB8 'SRES' = \x82";
// select 'NRAE' into :u32 from 'SRRD' where 'DIRD' = :i32 and 'DIAR' = :u32
constexpr char kSqlRaceEarnings[] = "\x91 'NRAE' \x97 \x85 \x96 'SRRD' \x94 'DIRD' = \x82 \xB8 'DIAR' = \x85";
// select 'SOPE' into :u8 from 'SRRD' where 'DIRD' = :i32 and 'DIAR' = :u32
constexpr char kSqlRaceEndPos[] = "\x91 'SOPE' \x97 \x83 \x96 'SRRD' \x94 'DIRD' = \x82 \xB8 'DIAR' = \x85";
// update 'SSRD' set 'NRAE' = :u32 where 'DIRD' = :i32 and 'RAEY' = :i32 and 'SRES' = :i32
constexpr char kSqlUpdSeasonEarnings[] =
    "\x9C 'SSRD' \x9E 'NRAE' = \x85 \x94 'DIRD' = \x82 \xB8 'RAEY' = \x82 \xB8 'SRES' = \x82";
// insert into 'SSRD' set 'DIRD' = :i32 and 'RAEY' = :i32 and 'NRAE' = :u32 and 'SRES' = :i32 and
//   'DIRF' = :i32 and 'SPRF' = :u32
constexpr char kSqlInsSeasonEarnings[] =
    "\x92 \x97 'SSRD' \x9E 'DIRD' = \x82 \xB8 'RAEY' = \x82 \xB8 'NRAE' = \x85 \xB8 'SRES' = \x82 \xB8 'DIRF' = "
    "\x82 \xB8 'SPRF' = \x85";
// delete from 'PERE'
constexpr char kSqlDelEconomy[] = "\x95 \x96 'PERE'";
// insert into 'PERE' set 'BPRE' = :i32 and 'NRES' = :i32 and 'REBS' = :i32 and 'RERM' = :i32 and
//   'WRRE' = :i32 and 'PTRE' = :i32
constexpr char kSqlInsEconomy[] =
    "\x92 \x97 'PERE' \x9E 'BPRE' = \x82 \xB8 'NRES' = \x82 \xB8 'REBS' = \x82 \xB8 'RERM' = \x82 \xB8 'WRRE' = "
    "\x82 \xB8 'PTRE' = \x82";

constexpr s32 kNoRecordMs = 9999999;
constexpr s32 kCareerPlayerDriver = 4321;
constexpr u32 kIncomeAllStar = (u32('W') << 24) | (u32('R') << 16) | (u32('R') << 8) | u32('E');
u16 g_raceId = 0;

s32 Series() { return GameGetActiveSeries(); }

void RMOInitRaceData() {
  u16 raceId = 0;
  if (QDbCompilePerformOp(nullptr, kSqlRaceId, &raceId) != QDB_ERROR_NONE) raceId = GameGetRaceId();
  g_raceId = raceId;
  RMOSetRaceId(raceId);
  QDbCompilePerformOp(nullptr, kSqlDelRace, u32(raceId), Series());
  QDbCompilePerformOp(nullptr, kSqlDelDrivers, u32(raceId), Series());
  QDbCompilePerformOp(nullptr, kSqlDelWinner, u32(raceId));
  QDbCompilePerformOp(nullptr, kSqlInsRace, u32(raceId), Series());
  RMOSetNumCautions(0);
  RMOSetTotalNumCautionLaps(0);
  for (u8& b : _RMO_RaceHist.bestFinishByMake) b = 255;
}

u8 FlowGroupStarted(int group) { return flowManager.IsGroupStarted(group) ? 1 : 0; }
RLGroupQueryT g_groupStarted = FlowGroupStarted;
u8 SeasonOrCareerRuns() { return g_groupStarted(FG_SEASON) || g_groupStarted(FG_CAREER); }
u8 CareerBackupDriver(s32 driver) {
  return GameGetGameMode() == 2 && HiredDriverManagerC::IsBackupDriver(driver) ? 1 : 0;
}

// The year's winner of the all-star events, in the two winners' tables.
void RecordAllStarWinner(s32 allStar, s32 driver) {
  if (!SeasonOrCareerRuns()) return;
  const s32 year = SeasonDateC::GetCurYear();
  if (allStar == 3 || allStar == 4) {
    s32 held = 0;
    if (QDbCompilePerformOp(nullptr, kSqlYearWinner, &held, year) != QDB_ERROR_NONE)
      QDbCompilePerformOp(nullptr, kSqlInsYearWinner, driver, year);
    else
      QDbCompilePerformOp(nullptr, kSqlUpdYearWinner, driver, year);
  } else if (allStar == 0) {
    QDbCompilePerformOp(nullptr, kSqlInsShootoutWinner, driver, year);
  }
}

// A driver's all-star race earnings join his season's.
void _RMOUpdateAllStarEarnings(s32 driver, u32 race, s32 year, s32, s32 series) {
  u32 season = 0;
  const u8 hadRow = QDbCompilePerformOp(nullptr, kSqlSeasonEarnings, &season, driver, year, series) == QDB_ERROR_NONE;
  if (!hadRow) season = 0;
  u32 earned = 0;
  u8 endPos = 0;
  if (QDbCompilePerformOp(nullptr, kSqlRaceEarnings, &earned, driver, race) != QDB_ERROR_NONE) earned = 0;
  QDbCompilePerformOp(nullptr, kSqlRaceEndPos, &endPos, driver, race);
  season += earned;
  if (g_groupStarted(FG_CAREER) && driver == kCareerPlayerDriver) {
    QDbCompilePerformOp(nullptr, kSqlDelEconomy);
    QDbCompilePerformOp(nullptr, kSqlInsEconomy, EconomyManagerC::GetBalance(), 0, 0, 0, 0, 0);
    EconomyManagerC::Deposit(s32(earned), kIncomeAllStar, series);
  }
  if (hadRow)
    QDbCompilePerformOp(nullptr, kSqlUpdSeasonEarnings, season, driver, year, series);
  else
    QDbCompilePerformOp(nullptr, kSqlInsSeasonEarnings, driver, year, season, series, 0, u32(endPos));
}

u32 Earnings(s32 car) {
  s32 purse = 0;
  QDbCompilePerformOp(nullptr, kSqlPurse, &purse, u32(RMOGetRaceId()));
  f32 pct = 0.0f;
  QDbCompilePerformOp(nullptr, kSqlPrizePct, &pct, u32(RMOGetRaceFinishPosition(car)));
  if (GameGetAllStarRaceType() == 5) purse = 0;
  if (pct < 100.0f) return u32(f32(purse) * 0.01f * pct);
  return u32(purse);
}
}  // namespace

void RMOSetGroupQuery(RLGroupQueryT query) { g_groupStarted = query ? query : FlowGroupStarted; }

void RMODumpPreRaceStats() {
  SeasonStatMgrProcessBeforeRace();
  RMOInitRaceData();
  const s32 n = RLNumCars();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || CarGetType(car) == CAR_TYPE_PACE) continue;
    QDbCompilePerformOp(nullptr, kSqlInsDriver, u32(RMOGetRaceId()), CarGetDriverId(car),
                        u32(RMOGetRaceStartPosition(i)), Series());
  }
}

void RMODumpPostRaceStats() {
  RLTrace("RMODumpPostRaceStats");
  const u32 raceId = RMOGetRaceId();
  const s32 series = Series();
  const s32 allStar = GameGetAllStarRaceType();
  const s32 n = RLNumCars();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || CarGetType(car) == CAR_TYPE_PACE) continue;
    const s32 driver = CarGetDriverId(car);
    const s32 pos = RMOGetRaceFinishPosition(i);
    u32 earnings = Earnings(i);
    // The column holds laps completed: a finisher's lap number has already
    // been counted back to the race's laps, a car on the road has its lap
    // under way.
    s32 laps = s32(RMOGetAmtRaceCompleted(i));
    if (laps > RMOGetLapNum(i)) laps = RMOGetLapNum(i);
    if (laps < 0) laps = 0;
    if (allStar == 3 || allStar == 4) {
      if (pos != 0) earnings = 0;
      s32 extra = 0;
      if (QDbCompilePerformOp(nullptr, kSqlAllStarPurse, &extra, driver) == QDB_ERROR_NONE) earnings += u32(extra);
    }
    QDbCompilePerformOp(nullptr, kSqlUpdSpeeds, RMOGetTopSpeed(i), RMOGetFastestLapTime(i),
                        s32(RMOGetFastestLapNum(i)), earnings, raceId, driver);
    const u8 backup = CareerBackupDriver(driver);
    if (backup) {
      HiredDriverManagerC::SetLastRaceId(driver, raceId);
      HiredDriverManagerC::SetLastRaceEarnings(driver, earnings);
    }
    QDbCompilePerformOp(nullptr, kSqlUpdResult, laps, s32(RMOLapsLeadGetCount(u8(i))), u32(pos),
                        RMOGetRaceFinishTime(i), raceId, driver);
    if (pos == 0) {
      QDbCompilePerformOp(nullptr, kSqlUpdWinner, driver, raceId, series);
      QDbCompilePerformOp(nullptr, kSqlDelWinner, raceId);
      QDbCompilePerformOp(nullptr, kSqlInsWinner, driver, raceId);
    }
    if (backup) HiredDriverManagerC::SetLastRaceEndPosition(driver, pos);
    if (pos == 0) RecordAllStarWinner(allStar, driver);
    s32 make = 0;
    if (car->pInfo) QDbCompilePerformOp(nullptr, kSqlCarMake, &make, car->pInfo->iCarId);
    if (make == 3) make = 0;
    if (make >= 0 && make < 4 && pos < _RMO_RaceHist.bestFinishByMake[make])
      _RMO_RaceHist.bestFinishByMake[make] = u8(pos);
  }
  QDbCompilePerformOp(nullptr, kSqlUpdRaceStats, RMOCalculateNumLeadChanges(), RMOCalculateNumCautionLaps(),
                      RMOCalculateNumCautionFlags(), raceId, series);
  const s32 allStarType = GameGetAllStarType();
  if (allStarType == 5 || allStarType == 6) return;
  if (RaceIsCharityEvent(s32(raceId))) {
    SeasonAppointmentT appt{};
    SeasonMgrGetCurrentAppt(&appt);
    CareerPlayerRatingsUpdateAfterCharity(appt.raceId);
  } else if (allStar != -1) {
    if (!SeasonOrCareerRuns()) return;
    const s32 year = SeasonDateC::GetCurYear();
    const s32 racers = RLNumRacers();
    for (s32 i = 0; i < racers; ++i) {
      Car_t* car = CarGetByIndex(i);
      if (!car || CarGetType(car) == CAR_TYPE_PACE) continue;
      _RMOUpdateAllStarEarnings(CarGetDriverId(car), raceId & 0xFF, year, 0, series);
    }
  } else {
    SeasonStatMgrUpdateAllDriverStats(u16(raceId), SeasonDateC::GetCurYear(), series);
  }
}

void RMOWipeAllStarStats() {
  QDbCompilePerformOp(nullptr, kSqlWipeAllStarDrivers, u32(RMOGetRaceId() & 0xFF));
  QDbCompilePerformOp(nullptr, kSqlDelRace, u32(RMOGetRaceId()), Series());
}

void RMORaceStatsExit() {}

s32 RMOCheckTrackFastestLap(s32 localPlayer) {
  RLTrace("RMOCheckTrackFastestLap");
  Car_t* car = CarGetPlayerCar(localPlayer);
  if (!car) return 0;
  const u32 track = TrackGetTrackPhysicalID();
  const s32 series = Series();
  s32 record = kNoRecordMs;
  if (QDbCompilePerformOp(nullptr, kSqlRecord, &record, track, series) != QDB_ERROR_NONE &&
      QDbCompilePerformOp(nullptr, kSqlRecordDefault, &record, track, series) != QDB_ERROR_NONE)
    record = kNoRecordMs;
  const s32 i = CarGetIndex(car);
  s32 ms = 0;
  if (RMOGetFastestLapNum(i) > 0) {
    ms = s32(RMOGetFastestLapTime(i) * 1000.0f);
  } else if (QualifyLocalPlayerActivelyQualified(localPlayer) && CarGetQualifyingTime(car) >= 10.0f) {
    ms = s32(CarGetQualifyingTime(car) * 1000.0f);
  }
  if (ms == 0 || ms >= record) return 0;
  RealTimeDate_t date{};
  LLTIME_GetRealTimeDate(&date);
  QDbCompilePerformOp(nullptr, kSqlDelRecord, track, series);
  QDbCompilePerformOp(nullptr, kSqlInsRecord, ms, CarGetDriverId(car), date.Month + 1, date.Day,
                      date.Year, track, series);
  return ms;
}

void RMOClampLapNums(f32 now) {
  const s32 n = RLNumRacers();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car) continue;
    s32 m = GameGetNumLaps();
    if (GameGetAllStarType() == 1 && AllStarIsCarDisqualified(i)) m = AllStarTorvaleCalcNumSegLaps(1, s16(GameGetTotalLaps()));
    if (RMOGetLapNum(i) == 0 && RMOGetCarRaceState(i) != -1) {
      // A car that never reached the line starts lap 1 there, a lap time
      // from its qualifying pace.
      const f32 q = CarGetQualifyingTime(car);
      const f32 health = car->pDamage ? car->pDamage->fEngine : 0.0f;
      const u8 running = car->pPhysics && car->pPhysics->fRpm > 0.0f;
      if (!AICarIsOutOfGame(car) && running && health != 0.0f && health != 0.01f) RMOSetFastestLapTime(i, q * 1.1f);
      RMOSetLapStartTime(i, now + (1.0f - RMOGetLapPctComplete(i)) * 2.0f * q);
      RMOSetLapNum(i, 1);
      RMOSetLapPctComplete(i, 0.0f);
      // Its distance (below a lap) must not take that lap back.
      continue;
    }
    if (RMOGetLapNum(i) > m) RMOSetLapNum(i, s16(m));
    const s32 done = s32(RMOGetAmtRaceCompleted(i));
    if (RMOGetLapNum(i) > done) RMOSetLapNum(i, s16(done));
  }
}

void RMOFudgeCautionFinishTimes() { RMOFudgeCautionFinishTimesAt(AISpeedsGet(0, 0, 0, 0.0f)); }

void RMOFudgeCautionFinishTimesAt(f32 speed) {
  // A recorded speed of zero would give no time to the line at all.
  if (!(speed > 0.0f)) return;
  const f32 miles = TrackGetTrackLength();
  const s32 n = RLNumRacers();
  Car_t* leader = CarGetLeader();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || car == leader) continue;
    const f32 add = (1.0f - RMOGetLapPctComplete(i)) * miles / speed * 3600.0f;
    RMOForceRaceFinishTime(i, RMOGetRaceFinishTime(i) + add);
  }
}
