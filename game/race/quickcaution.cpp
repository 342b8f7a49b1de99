// The quick-caution sequence: the shared state, the start of a caution, the
// per-tick work of the cinematic stages and the entry work of each stage.
#include <cstring>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/aicore.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/lightning.h"
#include "game/modes/racemodes.h"
#include "game/modes/scenario.h"
#include "game/ai/ai.h"
#include "game/race/cautionneeds.h"
#include "game/race/gauges.h"
#include "game/race/input.h"
#include "game/race/quickcaution_local.h"
#include "game/race/racecamera.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager.h"
#include "game/race/racestate_local.h"
#include "game/race/replay.h"
#include "game/race/racemon_local.h"
#include "game/render/effects.h"
#include "game/render/pitcrew.h"
#include "game/time/gamerand.h"
#include "game/world/cardamage.h"
#include "ui/host/vui.h"

// stageTimer in this record holds an absolute race time, not a remaining duration, so a stage
// compares it with Now() on each tick.
QCData_t _QC_Data;
// Raised by _QCTeleportToRestart while the cars are being moved and dropped at the end of the
// restart stage's entry work, so it covers the gap between the two.
u8 _QC_bTransitioningToRestart = 0;
u8 _QC_bTransitionStarted = 0;
// Keeps the restart teleport to a single run, since ProcessPostPitPace may be called again before
// the requested stage becomes active.
u8 _QC_bTeleportationDone = 0;
// A latch rather than a one-tick event: a press during cool-down still holds at the pace car
// stage, where it also skips the wreck replay. It is dropped when the next caution starts from the
// race stage.
u8 _QC_bButtonThrough = 0;
// A challenge's restart asked for while the pre-green stage is still being
// entered; asked again on the next tick.
u8 _QC_bChallengeRestartPending = 0;

namespace {
// Measured against yellowTicks, the sum of the ticks handed to QCProcess while the race stage runs
// under yellow. With one tick per call, the 180th call reaches it.
constexpr s32 kControlTransferTicks = 180;
constexpr s32 kCameraForced = -99999;
// Negative means the race table is read. Zero is a real answer and gives zero-lap cautions.
s32 g_cautionLapsOverride = -1;

// select '<column>' into :i32 from 'ECAR' where 'DIAR' = :u32
#define QC_SQL_CAUTION(col) "\x91"" '" col "' \x97"" \x82"" \x96"" 'ECAR' \x94"" 'DIAR' = \x85"""
constexpr char kSql4[] = QC_SQL_CAUTION("4LCN");
constexpr char kSql8[] = QC_SQL_CAUTION("8LCN");
constexpr char kSql12[] = QC_SQL_CAUTION("21CN");
constexpr char kSql25[] = QC_SQL_CAUTION("52CN");
constexpr char kSql50[] = QC_SQL_CAUTION("05CN");
constexpr char kSql100[] = QC_SQL_CAUTION("001N");
#undef QC_SQL_CAUTION

bool RaceTypeRuns() {
  const s32 type = RSGetRaceType();
  return type == RS_RACETYPE_RACE || type == RS_RACETYPE_LIGHTNING;
}
f32 Now() { return RLGameTime(); }
s32 Racers() { return RLNumRacers(); }
bool InRace(s32 i) { return AICarIsOutOfRace(i) == 0; }
bool IsHuman(Car_t* car) { return car && CarIsHuman(car); }
// Not the plain opposite of IsHuman: a null car fails both tests, so neither needs a null check
// first.
bool IsComputer(Car_t* car) { return car && car->cPlayerIndex == CAR_PLAYER_AI; }

// The lightning challenge's checks under a caution; true when it must stop.
bool ScenarioStops() {
  // The monitor tasks run before the end query so that its answer reflects this tick. Callers
  // return on true before asking for a stage, which leaves the sequence where it is.
  if (RSGetRaceType() != RS_RACETYPE_LIGHTNING) return false;
  ScenarioDefSetLastLapDownLapChecked(-1);
  ScenarioMonitorTasks();
  return ScenarioEndImmediately() != 0;
}

void ClearPrimaryText(s32 player) { GaugesMgr_PrimaryText(player, "", 0); }

void DirectCamera(Car_t* target, s32 camera) {
  CamMain_t* cam = CamGameGetCamera(0);
  CamDemoDirectorForceTargets(cam, target, nullptr);
  CamDemoDirectorForceCamera(cam, camera);
  CamDemoDirectorLockCamera(cam, 1);
}

// A local player's car can go on, by the damage setting.
bool StillRacing(Car_t* car) {
  // Being in the race is needed under each damage setting. Setting 2 also rejects a car due to be
  // expunged, wrecked or out of gas; the type and cause it reads back are not used. Setting 1
  // rejects only a fFuelUsed of exactly 1.0, so 0.99 still counts as racing, as does a car with no
  // damage record.
  const s32 i = CarGetIndex(car);
  if (!InRace(i)) return false;
  switch (GameGetDamageSetting()) {
    case 2: {
      s32 type = 0, cause = 0;
      return !RLCarShouldBeExpunged(car, &type, &cause) && !CarIsWreckedOrOutOfGas(car);
    }
    case 1:
      return !car->pDamage || car->pDamage->fFuelUsed != 1.0f;
    default:
      return true;
  }
}

// ---- stage entry work --------------------------------------------------------------------
void _QCTransitionToRace() {
  // Runs on entry to the race stage, except from Resume. The yellow tick count goes back to zero
  // here, so the next caution gets its full control-transfer delay.
  AISetLeaderChangedSoundSection(0);
  _QC_Data.yellowTicks = 0;
  const s32 n = Racers();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    RMOSetFinishedLapWrongWayOnce(i, 0);
    RMOSetCarCurrentCautionLap(i, 0);
    RMOSetCarLapsCrossedUnderCaution(i, 0);
    RMOSetCarCautionOrder(i, 0);
    RMOSetCarCautionPitOrder(i, 0);
    RMOSetCarCautionIllegalPitOrder(i, 0);
    // The resets above work by index and so cover an empty slot too; what follows needs the car
    // itself.
    if (!car) continue;
    if (IsHuman(car)) {
      PitActionForceTimeout(CarGetPlayerIndex(car));
    } else {
      // Cars driving through or waiting in the pits keep their state, so that a stop in progress
      // is not broken off by the green.
      const s32 state = RMOGetCarState(i);
      if (state != AI_STATE_PITDRIVING && state != AI_STATE_PITWAIT && state != AI_STATE_NONE)
        AIStateChange(car, AI_STATE_RACE);
    }
    // A car retired meanwhile (in its stall, say) or finished stays so.
    const s32 raceState = RMOGetCarRaceState(i);
    if (raceState != -1 && raceState != 13) RMOSetCarRaceState(i, 3);
  }
  RaceManagerTimeCriticalSet(1);
  // Undoes the damage lock that QCProcess set when the caution sequence began.
  _QCToggleDamageAllowed(1);
}

void _QCTransitionToCooldown() {
  // Entered at race time 100, the stage runs until 105 unless a button press ends it earlier.
  _QC_Data.stageTimer = Now() + 5.0f;
  _QCHandleLimitedRepairs();
  // An order kept from an earlier caution must not pass for this one's.
  _QC_Data.prePitOrderValid = 0;
}

void _QCTransitionToPaceCar() {
  RaceManagerTimeCriticalSet(0);
  DirectCamera(CarPace, kCameraForced);
  _QC_Data.stageTimer = Now() + 6.0f;
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) ClearPrimaryText(p);
}

void _QCTransitionToWreckReplay() {
  for (s32 i = 0; i < RLNumCars(); ++i) RMOSetWasUnderCaution(i, 1);
  GaugesMgr_Transition(1);
  PitActionStopCurrent(1);
}

// Shared by the post-pit pace and restart entries. Only computer cars with serious damage are
// repaired; a human's car keeps its damage. Cars out of the race are left alone, so they are not
// put back into pacing.
void RepairAndPace() {
  const s32 n = Racers();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || !InRace(i)) continue;
    if (IsComputer(car) && AICarIsSeriouslyDamaged(car)) {
      // Set ahead of the repair call. A car without AI data is still repaired.
      if (AICarData_t* d = AICarGetData(car)) d->uPitServiceFlags = 50;
      AICarRepair(car);
    }
    AIStateChange(car, AI_STATE_PACE);
  }
}

void _QCTransitionToPostPitPace() {
  _QCPostPitPaceLineUp();
  RepairAndPace();
  if (GameGetActiveSeries() == 2) _QCEnforceGreenWhiteCheckeredRule();
  AISPaceStateInitCautionLines(1);
  RMOResetStuckChecks();
  ParticlesResetAllDefault();
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) {
    _QCEngineSmokeForPlayer(p);
    ClearPrimaryText(p);
  }
  Car_t* target = CarPace;
  // No stream (a flow without a race) keeps the pace car.
  if (GameGetNumPlayers() == 1 && ThisRandomStream && PosRandF() < 0.5f) target = RLLocalPlayerCar(0);
  DirectCamera(target, kCameraForced);
  CamDemoDirectorProcess(CamGameGetCamera(0));
  // This overwrites a timer that QuickCautionRestartFromLightningChallenge set to the current
  // time. There it is the button-through flag, not the timer, that skips the six-second wait.
  _QC_Data.stageTimer = Now() + 6.0f;
  GaugesMgr_Transition(3);
  NSpeechPlayCautionReordering(RLLocalPlayerCar(0));
}

void _QCTransitionToOutOfFuel() { _QC_Data.pitsOpen = 0; }

void _QCTransitionToRestart() {
  RacePreGreenRestart();
  // The pre-green module runs on from the pace stages and is not started
  // again, so nothing else would ever count the restart down to the green.
  RacePreGreenArmCountdown();
  const s32 n = Racers();
  for (s32 i = 0; i < n; ++i) {
    RMOClearAirborne(i);
    RMOSetFinishedLapWrongWayOnce(i, 0);
    RMOSetCarCurrentCautionLap(i, 0);
    RMOSetCarLapsCrossedUnderCaution(i, 0);
  }
  RepairAndPace();
  AISPaceStateInitCautionLines(0);
  RMOResetStuckChecks();
  FPClearFlyingParts();
  SkidClearSkids();
  ParticlesResetAllDefault();
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) _QCEngineSmokeForPlayer(p);
  _QC_bTransitioningToRestart = 0;
  RaceManagerTimeCriticalSet(1);
}

// Closes the race under caution. The order matters: lap fractions and the leader's lap are taken
// before the teleport and the end fractions after it, because the simulation works from the
// difference between the two placings.
void _QCTransitionToFinish(int from) {
  RMORefreshLapInformation();
  _QC_Data.pitsOpen = 0;
  // The zeros count: when the stage is entered from neither pitting nor the wreck replay, no
  // branch fills laps and the simulation gets zero laps for each car.
  f32 start[QC_MAX_CARS] = {}, end[QC_MAX_CARS] = {}, laps[QC_MAX_CARS] = {};
  if (from == FS_RACE_QC_WRECKREPLAY)
    std::memcpy(start, _QC_Data.savedLapFractions, sizeof start);
  else
    _QCGetCurrentLapPercents(start);
  // With the leader on lap 48 of 50, the after-pitting calculation is given 2 extra laps. Without
  // a leader the lap is taken as 0.
  const s32 leaderLap = CarLeader ? RMOGetLapNum(CarGetIndex(CarLeader)) : 0;
  _QCTeleportToFinish();
  _QCGetCurrentLapPercents(end);
  if (from == FS_RACE_QC_PITTING)
    _QCCalculateLapsToSimAfterPitting(f32(GameGetNumLaps() - leaderLap), start, end, laps);
  else if (from == FS_RACE_QC_WRECKREPLAY)
    _QCCalculateLapsToSimBeforePitting(start, end, laps);
  _QCSimulateLaps(start, end, laps, 0);
  if (from == FS_RACE_QC_WRECKREPLAY) _QCRearrangeFieldBasedOnSnapshot(3);
  const s32 n = Racers();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (car && InRace(i)) AIStateChange(car, AI_STATE_PACE);
    // Outside the in-race test on purpose of effect: a human who has retired gets the text cleared
    // as well.
    if (IsHuman(car)) ClearPrimaryText(CarGetPlayerIndex(car));
  }
  AISPaceStateInitCautionLines(1);
  RMOResetStuckChecks();
  RSSetEndedOnCaution(1);
}

void _QCTransitionToPostRace() {}

// ---- per-tick work ---------------------------------------------------------------------------
void _QCFinishLogic() {
  if (TransitionGetState() != 0) return;
  Car_t* first = RMOGetCarByPosition(0);
  if (!first) return;
  // An exact comparison: in a 50-lap race the first car must stand at 50.0, and at 49.98 the stage
  // keeps waiting.
  if (RMOGetAmtRaceCompleted(CarGetIndex(first)) != f32(GameGetNumLaps())) return;
  AllStarRaceFinishLogic();
  QCRequestStage(FS_RACE_POSTRACE);
  RaceLogicStartExitTimer();
}

void ProcessPostPitPace() {
  // Waits for the timer or a button press, then covers the screen, teleports and asks for the
  // restart. Later ticks repeat only the request until the stage changes.
  if (_QC_Data.stageTimer - Now() > 0.0f && !_QC_bButtonThrough) return;
  if (!_QC_bTeleportationDone) {
    if (TransitionGetState() == 0) TransitionBegin(16);
    // The cars jump to new places, so this has to wait until the screen hides them.
    if (TransitionGetState() != 0 && TransitionIsScreenCovered()) {
      _QCTeleportToRestart();
      _QC_bTeleportationDone = 1;
    }
  }
  if (_QC_bTeleportationDone) QCRequestStage(FS_RACE_QC_RESTART);
}
}  // namespace

// ---- module ------------------------------------------------------------------------------------
void QCSetCautionLapsOverride(s32 laps) { g_cautionLapsOverride = laps; }
int QCActiveStage() { return RSGetFlowStage(); }
u8 QCRequestStage(int stage) { return RLRequestStage(stage); }

void QCInit() {
  std::memset(static_cast<void*>(&_QC_Data), 0, sizeof _QC_Data);
  _QC_Data.stageTimer = 0.0f;
  _QC_Data.initialised = 1;
  _QC_Data.pitsOpen = 0;
  // Reads the race length and race id, so both must be set before QCInit is called. The count
  // stays fixed for the race.
  _QC_Data.cautionLaps = u8(QCGetScaledCautionLaps());
  _QC_Data.luckyDog = nullptr;
  _QC_bTransitioningToRestart = _QC_bButtonThrough = _QC_bChallengeRestartPending = 0;
}
void QCShutdown() { _QC_Data.initialised = 0; }

// A range test, so it relies on the stage values from cool-down to finish being contiguous.
u8 QCStageIsQuickCaution(s32 stage) { return stage >= FS_RACE_QC_COOLDOWN && stage <= FS_RACE_QC_FINISH ? 1 : 0; }
u8 QCStageIsQuickCaution() { return QCStageIsQuickCaution(QCActiveStage()); }
u8 QCIsZeroLaps() { return _QC_Data.cautionLaps == 0 ? 1 : 0; }
u8 QCIsTransitioningToRestart() { return _QC_bTransitioningToRestart; }
s32 QCFreezeFieldOnYellowFlag() { return 1; }
void QCSetButtonThrough(u8 on) { _QC_bButtonThrough = on; }

// Race lengths without a column read no count: such a race runs zero-lap
// cautions, as does a race the table does not hold.
s32 QCGetScaledCautionLaps() {
  if (g_cautionLapsOverride >= 0) return g_cautionLapsOverride;
  const char* sql = nullptr;
  switch (GameGetRaceLength()) {
    case 4: sql = kSql4; break;
    case 8: sql = kSql8; break;
    case 12: sql = kSql12; break;
    case 25: sql = kSql25; break;
    case 50: sql = kSql50; break;
    case 100: sql = kSql100; break;
    default: return 0;
  }
  s32 laps = 0;
  // A failed query counts as zero laps rather than as an error.
  if (QDbCompilePerformOp(nullptr, sql, &laps, u32(GameGetRaceId())) != QDB_ERROR_NONE) return 0;
  // The count ends up in a u8. Clamping turns 300 into 255, where a bare cast would give 44, and a
  // negative count into 0.
  return laps < 0 ? 0 : (laps > 255 ? 255 : laps);
}

void _QCPlayerControlTransferProcess() {
  // Added before the loop, so the count advances once per call whatever the number of local
  // players.
  _QC_Data.yellowTicks += s32(_QC_Data.ticks);
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) {
    Car_t* car = RLLocalPlayerCar(p);
    if (!car) continue;
    const s32 state = RMOGetCarState(CarGetIndex(car));
    const bool offered = RLPlayerInfo(car)->aFlags[RL_PI_REPAIR_OFFERED] != 0;
    // A car already in the race state is taken over only if a repair was offered to its player.
    if ((state == AI_STATE_PLAYERCONTROL || (state == AI_STATE_RACE && offered)) &&
        _QC_Data.yellowTicks >= kControlTransferTicks)
      RLTakeControlFromPlayer(car, AI_STATE_RACE);
  }
}

// A race without local players (the demo) never starts the sequence: no
// player car is still racing.
u8 _QCQuickCautionShouldStart() {
  // One local car still able to race is enough, but any local car in the race can hold the start
  // back.
  bool racing = false;
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) {
    Car_t* car = RLLocalPlayerCar(p);
    if (!car) continue;
    const s32 i = CarGetIndex(car);
    if (!InRace(i)) continue;
    // A car without a caution order delays the start only until the tick limit, so one that never
    // gets an order cannot block the sequence. The pitting test below has no such limit.
    if (RMOGetCarCautionOrder(i) == 0 && _QC_Data.yellowTicks < kControlTransferTicks) return 0;
    if (AICarIsPitting(car)) return 0;
    if (StillRacing(car)) racing = true;
  }
  return racing ? 1 : 0;
}

void _QCToggleDamageAllowed(u8 on) {
  const s32 n = Racers();
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    // Cars of controller kind 2 are skipped both when damage is locked and when it is restored, so
    // their own setting survives the caution.
    if (car && car->pInfo && car->iControllerKind != 2) car->pInfo->uDamageAllowed = on;
  }
}

void _QCHandleLimitedRepairs() {
  for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) {
    Car_t* car = RLLocalPlayerCar(p);
    if (!car || !RLPlayerInfo(car)->aFlags[RL_PI_REPAIR_OFFERED]) continue;
    // The request flag is raised before the handler is called, and only for a player who holds an
    // offer.
    RLPlayerInfo(car)->aFlags[RL_PI_REPAIR_REQUESTED] = 1;
    RaceLogicHandleLimitedRepairs(car);
  }
}

void QCProcess(u32 ticks) {
  _QC_Data.ticks = ticks;
  if (!RaceTypeRuns()) return;
  const int stage = QCActiveStage();
  // Tested before the flag check so that a challenge's restart goes through even when no yellow is
  // out. Nothing else is processed until the request is granted.
  if (_QC_bChallengeRestartPending) {
    if (QCRequestStage(FS_RACE_QC_POSTPIT_PACE)) _QC_bChallengeRestartPending = 0;
    return;
  }
  // The yellow flag is needed only to start the sequence; once in a quick-caution stage, it runs
  // on whatever the flag shows.
  if (RSGetRaceFlag() != RS_FLAG_YELLOW && !QCStageIsQuickCaution(stage)) return;
  switch (stage) {
    case FS_RACE_RACE:
      _QCPlayerControlTransferProcess();
      if (_QCQuickCautionShouldStart()) {
        if (ScenarioStops()) return;
        // Drops a press left from an earlier caution, which would otherwise skip this one's
        // cool-down.
        _QC_bButtonThrough = 0;
        QCRequestStage(FS_RACE_QC_COOLDOWN);
        _QCToggleDamageAllowed(0);
      }
      break;
    case FS_RACE_QC_COOLDOWN:
      if (ScenarioStops()) return;
      _QCHandleLimitedRepairs();
      if (_QC_Data.stageTimer - Now() <= 0.0f || _QC_bButtonThrough) {
        TransitionBegin(2);
        QCRequestStage(FS_RACE_QC_PACECAR);
      }
      break;
    case FS_RACE_QC_PACECAR:
      _QC_bTransitionStarted = 1;
      if (TransitionGetState() == 0) TransitionBegin(16);
      if (TransitionGetState() != 0 && TransitionIsScreenCovered()) {
        _QCTransitionOutOfPaceCar();
        // The replay is passed over when its reel is empty, when the player has pressed through,
        // or in a lightning challenge.
        if (IsReelEmpty(4) || _QC_bButtonThrough || RSGetRaceType() == RS_RACETYPE_LIGHTNING)
          QCRequestStage(FS_RACE_QC_PITTING);
        else
          QCRequestStage(FS_RACE_QC_WRECKREPLAY);
      }
      break;
    // No tick work here: QCQueueTransitionAfterWreckReplay moves the sequence on.
    case FS_RACE_QC_WRECKREPLAY: break;
    case FS_RACE_QC_PITTING: _QCPittingLogic(); break;
    case FS_RACE_QC_POSTPIT_PACE: ProcessPostPitPace(); break;
    case FS_RACE_QC_OUT_OF_FUEL: QCRequestStage(FS_RACE_QC_FINISH); break;
    case FS_RACE_QC_RESTART:
      // Both must be over, the screen transition and the pre-green countdown, before the race goes
      // green.
      if (TransitionGetState() == 0 && RacePreGreenDone()) QCRequestStage(FS_RACE_RACE);
      break;
    case FS_RACE_QC_FINISH: _QCFinishLogic(); break;
    default: break;
  }
}

void QCTransition(int from, int to) {
  // Coming back from Resume is not a fresh entry; running the entry work again would restart
  // timers and line the field up a second time.
  if (from == FS_RACE_RESUME) return;
  switch (to) {
    case FS_RACE_RACE: _QCTransitionToRace(); break;
    case FS_RACE_QC_COOLDOWN: _QCTransitionToCooldown(); break;
    case FS_RACE_QC_PACECAR: _QCTransitionToPaceCar(); break;
    case FS_RACE_QC_WRECKREPLAY: _QCTransitionToWreckReplay(); break;
    case FS_RACE_QC_PITTING: _QCTransitionToPitting(from); break;
    case FS_RACE_QC_POSTPIT_PACE: _QCTransitionToPostPitPace(); break;
    case FS_RACE_QC_OUT_OF_FUEL: _QCTransitionToOutOfFuel(); break;
    case FS_RACE_QC_RESTART: _QCTransitionToRestart(); break;
    case FS_RACE_QC_FINISH: _QCTransitionToFinish(from); break;
    case FS_RACE_POSTRACE: _QCTransitionToPostRace(); break;
    default: break;
  }
  // Cleared after the entry work, so the new stage's first tick starts with both flags down.
  _QC_bTransitionStarted = 0;
  _QC_bTeleportationDone = 0;
}

void _QCTeleportToRestart() {
  // Raised before the line-up, so QCIsTransitioningToRestart already answers 1 while the cars are
  // moved.
  _QC_bTransitioningToRestart = 1;
  RMORefreshLapInformation();
  _QC_Data.pitsOpen = 0;
  _QCRestartLineUp();
  if (GameGetActiveSeries() == 2) _QCEnforceGreenWhiteCheckeredRule();
  AISPaceStateInitCautionLines(0);
  RMOResetStuckChecks();
}

void QCQueueTransitionAfterWreckReplay() {
  const s32 leaderLap = CarLeader ? RMOGetLapNum(CarGetIndex(CarLeader)) : 0;
  const u8 length = GameGetRaceLength();
  // Leader on lap 50 of 50: finish. On lap 49: pitting. Lap 4 of a 4-lap race also goes to
  // pitting, as do 8-lap races and series 2 at their last lap.
  if (leaderLap == GameGetNumLaps() && length != 4 && length != 8 && GameGetActiveSeries() != 2)
    QCRequestStage(FS_RACE_QC_FINISH);
  else
    QCRequestStage(FS_RACE_QC_PITTING);
}

void QCCinematicStageInputHandler(u32 channel, u32 message, f32) {
  if (InputMgrGetPlayerID(s32(channel)) == -2) return;
  if (message != 66 && message != 102) return;
  _QC_bButtonThrough = 1;
  // Brings the remaining time to zero, so a stage waiting on the timer moves on at its next tick.
  _QC_Data.stageTimer = Now();
  NSpeechStopPlaying();
}

void QuickCautionRestartFromLightningChallenge() {
  _QC_bButtonThrough = 1;
  _QC_Data.stageTimer = Now();
  RLSetCarPlace(Now());
  // A refused request is remembered and QCProcess repeats it on later ticks until it is accepted.
  _QC_bChallengeRestartPending = QCRequestStage(FS_RACE_QC_POSTPIT_PACE) ? 0 : 1;
}
