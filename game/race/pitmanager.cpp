// Pit manager: per-car stop timers, the end of every stop, the players' pit
// records, options and defaults, animated stops and the penalty box, the
// stall queries and the popups.
//
// [SECTION] State and database
// [SECTION] Lifetime
// [SECTION] Timers and the end of a stop
// [SECTION] Animated player stops
// [SECTION] Player records
// [SECTION] Stalls
// [SECTION] Popups
#include <cstdio>
#include <cstring>

#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/vector/vector.h"
#include "game/flow/gamemanager.h"
#include "game/modes/allstar.h"
#include "game/modes/seasonmgr.h"
#include "game/world/bodydamage.h"
#include "game/race/autodrive.h"
#include "game/race/pitscript.h"
#include "game/race/eventqueue.h"
#include "game/race/gauges.h"
#include "game/race/pitmanager_local.h"
#include "game/race/racecamera.h"
#include "game/race/racestate.h"
#include "game/render/pitcrew.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

// ---- [SECTION] State and database ------------------------------------------------------------------
PitManagerPlayerInfo_t PitManagerPlayerInfo[4];
// Bit i is set while car i has a stop timer running. A u64 holds 64 bits, so PIT_NUM_TIMERS must
// not go past 64.
u64 _AIPitMask = 0;
// Each entry is the moment the stop ends, in seconds on the _PMNow clock, not a time left. An
// entry counts only while its mask bit is set.
f32 _AIPitTimers[PIT_NUM_TIMERS];
// The two popup flags remember which popups were loaded, so that the reload queries at the end can
// answer.
u8 _bPitNowPopupLoaded[4];
u8 _bPitOptionsPopupLoaded[4];
// Raised when the options popup loads and still set after it unloads; PitManagerInit and
// PitManagerExit clear it.
u8 _PitMgr_bPitInProgress[4];

namespace {
// select 'RITL' into :u8 and 'RITR' into :u8 and 'RPER' into :u8 and 'OLUF' into :f32 from 'POPD'
constexpr char kSqlPitDefaults[] = "\x91 'RITL' \x97 \x83 \xB8 'RITR' \x97 \x83 \xB8 'RPER' \x97 \x83 \xB8 'OLUF' \x97 \x86 \x96 'POPD'";
// select 'GDEW' into :i8 and 'RPIT' into :u8 from 'TSCC' where 'SRES' = :i32 and 'DHPT' = :i32
constexpr char kSqlSetupTSCC[] = "\x91 'GDEW' \x97 \x80 \xB8 'RPIT' \x97 \x83 \x96 'TSCC' \x94 'SRES' = \x82 \xB8 'DHPT' = \x82";
// the same from 'TSCD' (the demo's default set-ups)
constexpr char kSqlSetupTSCD[] = "\x91 'GDEW' \x97 \x80 \xB8 'RPIT' \x97 \x83 \x96 'TSCD' \x94 'SRES' = \x82 \xB8 'DHPT' = \x82";
// select 'EDRC' into :u8 from 'DCLU' where 'NDRC' = :i32
constexpr char kSqlCardSwitchedOn[] = "\x91 'EDRC' \x97 \x83 \x96 'DCLU' \x94 'NDRC' = \x82";

// Converts the stored can count to fuel: 2 cans give 22.
constexpr f32 kGallonsPerCan = 11.0f;
constexpr s32 kPitCrewCard = 300;

bool ValidPlayer(s32 p) { return p >= 0 && p < 4; }

// The stored defaults: service from 'POPD', wedge and pressure from the
// set-up table of the series and physical track. A missing row leaves zeros.
void ReadDefaults(PitManagerOptions_t* d, bool demoSetups) {
  *d = PitManagerOptions_t{};
  u8 left = 0, right = 0, repair = 0;
  f32 cans = 0.0f;
  if (QDbCompilePerformOp(nullptr, kSqlPitDefaults, &left, &right, &repair, &cans) == QDB_ERROR_NONE) {
    d->uLeftTires = left;
    d->uRightTires = right;
    d->uRepair = repair;
    d->fFuel = cans * kGallonsPerCan;
  }
  s8 wedge = 0;
  u8 pressure = 0;
  if (QDbCompilePerformOp(nullptr, demoSetups ? kSqlSetupTSCD : kSqlSetupTSCC, &wedge, &pressure,
                          s32(GameGetActiveSeries()), s32(TrackGetTrackPhysicalID())) == QDB_ERROR_NONE) {
    // Reverses the tenths that HandleRaceEventPitEnd stores: 12 gives 1.2.
    d->fWedge = f32(wedge) * 0.1f;
    d->uTirePressure = pressure;
  }
}

// Clears what belongs to one stop and leaves the options, the defaults and the car type alone.
void ClearStop(PitManagerPlayerInfo_t& info) {
  info.fStopStartTime = info.fStopTime = info.fCameraHoldEnd = info.fRepairEnd = 0.0f;
  info.uPenaltyBox = info.uCrewDone = info.uSpeedingPenalty = info.uFumbled = 0;
  info.uRepairing = 0;
  info.sState = PIT_STATE_IDLE;
  info.uFumbleSeq = PIT_FUMBLE_SEQ_NONE;
  info.uFumbleGroup = PIT_FUMBLE_GROUP_NONE;
}

// The index must be from 0 to PIT_NUM_TIMERS - 1, which callers check. The u64 is needed because a
// plain int 1 cannot be shifted to the bits above 31.
void SetMask(s32 i) { _AIPitMask |= u64(1) << u32(i); }
void ClearMask(s32 i) { _AIPitMask &= ~(u64(1) << u32(i)); }
bool MaskHas(s32 i) { return (_AIPitMask >> u32(i)) & 1u; }

void Broadcast(const char* hint, s32 player, const char* value) {
  char who[16];
  std::snprintf(who, sizeof who, "%i", int(player));
  IvoxCallFunction("Broadcast", nullptr, hint, 2, who, value);
}
}  // namespace

// Game time in seconds: a uTime of 12500 gives 12.5. The stop times below use this clock.
f32 _PMNow() { return f32(gameData.uTime) * 0.001f; }

u8 _PMModelHasCrew(const Car_t* car) {
  if (!car->pSetup) return 0;
  const s32 model = s32(car->pSetup->uCarModel);
  // Model 3, model -1 and anything above 8 have no crew, and neither has a car without a set-up.
  return model != -1 && model != 3 && model <= 8 ? 1 : 0;
}

// ---- [SECTION] Lifetime ---------------------------------------------------------------------------
void PitManagerInit() {
  const s32 locals = GameGetNumPlayersLocal();
  const bool demo = GameGetGameMode() == 3;
  for (s32 p = 0; p < locals && p < 4; ++p) {
    PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[p];
    info.fCareerAIPitTime = _PitManagerCalcCareerAIPitTime(p);
    ReadDefaults(&info.defaults, demo);
    info.options = info.defaults;
    ClearStop(info);
    info.uCarType = u32(PlayerGetCarType(p));
  }
  _AIPitMask = 0;
  for (f32& t : _AIPitTimers) t = 0.0f;
  std::memset(_bPitNowPopupLoaded, 0, sizeof _bPitNowPopupLoaded);
  std::memset(_bPitOptionsPopupLoaded, 0, sizeof _bPitOptionsPopupLoaded);
  std::memset(_PitMgr_bPitInProgress, 0, sizeof _PitMgr_bPitInProgress);
}

void PitManagerExit() {
  for (s32 p = 0; p < 4; ++p) {
    PitManagerPlayerInfo[p].sState = PIT_STATE_IDLE;
    _PitMgr_bPitInProgress[p] = 0;
  }
}

void PitManagerResetPlayer(s32 p) {
  if (!ValidPlayer(p)) return;
  PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[p];
  ReadDefaults(&info.defaults, false);
  info.options = info.defaults;
  ClearStop(info);
  // A player drives the car of the same index, so p also picks the timer. Clearing it drops a stop
  // under way without posting EQ_PitEnd.
  _AIPitTimers[p] = 0.0f;
  ClearMask(p);
}

void PitManagerResetOptionsToDefault(s8 player) {
  if (!ValidPlayer(player)) return;
  PitManagerPlayerInfo[player].options = PitManagerPlayerInfo[player].defaults;
}

void PitManagerUpdate(f32 seconds) {
  _PMUpdateTimers();
  PitActionProcess(seconds);
}

// ---- [SECTION] Timers and the end of a stop -------------------------------------------------------
void PitManagerStartWait(Car_t* car) {
  const s32 i = CarGetIndex(car);
  if (i < 0 || i >= PIT_NUM_TIMERS) return;
  // From here on _PMUpdateTimers watches the car, so every path below must set its timer.
  SetMask(i);
  const f32 now = _PMNow();
  // A player's car the computer drives stops as long as a computer car,
  // unless the stop is the player's own (scripted).
  if (CarIsHuman(car) && (!RaceAutoDriveCar(car) || PitScriptOwnStop(car))) {
    PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[CarGetPlayerIndex(car)];
    if (GameGetNumPlayersLocal() == 1 && !RSRaceTypeIsDemo() && _PMModelHasCrew(car)) {
      // The crew sequence ends the stop.
      _AIPitTimers[i] = now + PIT_ANIMATED_STOP_WAIT;
      const bool speeding = car->aPitFlags[2] != 0;
      // A long repair or speeding sends the player to the penalty box, which changes how
      // _PMUpdateTimers and _PMFinishPitStop handle the camera and the official.
      if (PitManagerTimeForRepair(car) >= PIT_MANAGER_PENALTY_CAM_TIME_OUT || speeding) {
        info.uPenaltyBox = 1;
        if (speeding) info.uSpeedingPenalty = 1;
      }
      return;
    }
    // Without the crew animation, the timer alone covers the player's whole stop.
    _AIPitTimers[i] = now + _PitManagerCalcTimeForPlayerPit(car);
    return;
  }
  _AIPitTimers[i] = now + _PitManagerCalcTimeForAIPit(car);
}

// Replaces the timer of a stop already running with the calculated length, counted from now.
// Answers 0 and changes nothing when the car is null, not human or has no timer running.
u8 PitManagerTimePlayerStop(Car_t* car) {
  const s32 i = car ? CarGetIndex(car) : -1;
  if (i < 0 || i >= PIT_NUM_TIMERS || !MaskHas(i) || !CarIsHuman(car)) return 0;
  _AIPitTimers[i] = _PMNow() + _PitManagerCalcTimeForPlayerPit(car);
  return 1;
}

void _PMUpdatePitTime(s32 p) {
  PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[p];
  const f32 now = _PMNow();
  // Zero means the clock has not started: the first update at 100 stores 100 and gives a time of
  // 0, and an update at 112.5 gives 12.5.
  if (info.fStopStartTime == 0.0f) info.fStopStartTime = now;
  info.fStopTime = now - info.fStopStartTime;
}

void _PMUpdateTimers() {
  if (_AIPitMask == 0 || !cars) return;
  for (s32 i = 0; i < PIT_NUM_TIMERS; ++i) {
    if (!MaskHas(i)) continue;
    Car_t* car = &cars[i];
    const f32 now = _PMNow();
    if (CarIsHuman(car)) {
      const s32 p = CarGetPlayerIndex(car);
      PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[p];
      _PMUpdatePitTime(p);
      // Until the crew is done, the repair and camera deadlines can still be 0, which would
      // already count as passed, so the tests also ask for uCrewDone.
      if (info.fRepairEnd < now && info.uCrewDone == 1) info.uRepairing = 0;
      if (info.fCameraHoldEnd < now && info.uCrewDone == 1 && info.uPenaltyBox == 1) PitCameraEndPlayerCamSeq(p, 0, 1);
      // The official is sent off shortly before the timer runs out, once less than fPitTimeOutTest
      // seconds are left.
      if (info.uCrewDone == 1 && info.uPenaltyBox == 1 && _AIPitTimers[i] < now + fPitTimeOutTest)
        PitActionEndPitOfficial(p);
      if (_AIPitTimers[i] < now) {
        // Finishing must also clear the mask bit, or the stop would finish again on the next
        // update.
        _PMFinishPitStop(car);
        _AIPitTimers[i] = 0.0f;
        ClearMask(i);
      }
    } else if (car->cPlayerIndex == CAR_PLAYER_AI) {
      if (_AIPitTimers[i] < now) {
        _PMFinishPitStop(car);
        _AIPitTimers[i] = 0.0f;
        ClearMask(i);
      }
    }
    // Remote cars and slots not in the race are left alone.
  }
}

// Ends a stop for players and computer cars alike. A player's camera and stop flags are put back
// first, then EQ_PitEnd is posted; the service itself is applied when that event is dispatched.
void _PMFinishPitStop(Car_t* car) {
  if (CarIsHuman(car)) {
    const s32 p = CarGetPlayerIndex(car);
    PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[p];
    // uPenaltyBox must be read before it is cleared below. The camera goes back to the type it had
    // before the stop, follows the car again and is warped straight to its place.
    if (info.uPenaltyBox == 1) {
      const s32 vpt = VptManagerGetVptFromPlayerId(p);
      CamGameChangeType(vpt, PitCameraGetPrePitCameraType(p));
      CamMain_t* cam = CamGameGetCamera(vpt);
      CamMainFollow(cam, 1, car, 0);
      CamMainWarpToDest(cam);
    } else {
      PitCameraEndPlayerCamSeq(p, 0, 0);
    }
    info.fCameraHoldEnd = 0.0f;
    info.uPenaltyBox = info.uCrewDone = info.uSpeedingPenalty = info.uFumbled = 0;
    info.fRepairEnd = 0.0f;
    info.uRepairing = 0;
    GaugesMgr_UpdateDamage(p);
  }
  // Where such stops are not allowed no EQ_PitEnd is posted, so HandleRaceEventPitEnd applies no
  // service.
  if (GameManagerIsPittingForFuelAndTiresAllowed()) {
    u8 payload[12];
    const u32 slot = EQCarToSlot(car);
    // Bytes 4 to 7 are the grade HandleRaceEventPitEnd reads; it does not use the last word.
    const u32 grade = u32(car->aiPitStop[1]);
    const u32 word = u32(car->aiPitStop[0]);
    std::memcpy(payload, &slot, 4);
    std::memcpy(payload + 4, &grade, 4);
    std::memcpy(payload + 8, &word, 4);
    EQEnqueueEvent(sizeof payload, EQ_PitEnd, payload, 0);
  }
}

// ---- [SECTION] Animated player stops --------------------------------------------------------------
void PitManagerSetCarStart(s8 player) {
  if (!ValidPlayer(player) || !gPlayerCars[player]) return;
  Car_t* car = gPlayerCars[player];
  PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[player];
  // Set before PMUserFinishPitStop, which may end the stop at once and clear it; set afterwards,
  // it would stay on into the next stop.
  info.uCrewDone = 1;
  info.fCameraHoldEnd = _PMNow() + PIT_MANAGER_PENALTY_CAM_TIME_OUT;
  for (s32 zone = 11; zone <= 14; ++zone) BDSetCarZoneState(car, zone, 0);
  PMUserFinishPitStop(car);
}

void PMUserFinishPitStop(Car_t* car) {
  const s32 p = CarGetPlayerIndex(car);
  const s32 i = CarGetIndex(car);
  if (!ValidPlayer(p) || i < 0 || i >= PIT_NUM_TIMERS) return;
  PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[p];
  const f32 now = _PMNow();
  const bool speeding = car->aPitFlags[2] != 0;
  info.uRepairing = 0;
  info.fRepairEnd = 0.0f;
  PitActionFinishPitOfficial(p);
  // Three endings: a repair keeps the car for the repair time plus any speeding penalty, speeding
  // alone keeps it for the penalty, and otherwise the stop finishes right away. In the first two
  // _PMUpdateTimers finishes it later.
  if (info.options.uRepair == 1) {
    f32 t = PitManagerTimeForRepair(car);
    u8 payload[8];
    const u32 slot = EQCarToSlot(car);
    std::memcpy(payload, &slot, 4);
    std::memcpy(payload + 4, &t, 4);
    EQEnqueueEvent(sizeof payload, EQ_PitRepairBody, payload, 0);
    // Taken before the penalty is added, so uRepairing ends with the repair while the car goes on
    // waiting.
    info.fRepairEnd = now + t;
    if (speeding) t += PIT_SPEEDING_PENALTY_TIME;
    info.uRepairing = 1;
    _AIPitTimers[i] = now + t;
  } else if (speeding) {
    _AIPitTimers[i] = now + PIT_SPEEDING_PENALTY_TIME;
  } else {
    _PMFinishPitStop(car);
    _AIPitTimers[i] = 0.0f;
    ClearMask(i);
  }
  // Reports the number of tires changed: 0, 2 or 4.
  AllStarPitStopComplete(i, (info.options.uLeftTires ? 2 : 0) + (info.options.uRightTires ? 2 : 0));
}

// Puts both deadlines in the past and marks the crew done, so the next _PMUpdateTimers ends a
// penalty box camera at once. The stop timer is untouched, so the car still waits its time.
void PitManagerForceCameraSeqEnd(s8 player) {
  if (!ValidPlayer(player)) return;
  PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[player];
  info.uCrewDone = 1;
  info.fRepairEnd = 0.0f;
  info.fCameraHoldEnd = 0.0f;
  info.uRepairing = 0;
}

u8 PitManagerPlayerInPenaltyBox(s8 player) {
  if (!ValidPlayer(player)) return 0;
  const PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[player];
  return info.uCrewDone == 1 && info.uPenaltyBox == 1 ? 1 : 0;
}

// ---- [SECTION] Player records ---------------------------------------------------------------------
s32 PitManagerGetPlayerState(s32 player) {
  if (!ValidPlayer(player)) return 0;
  return s32(PitManagerPlayerInfo[player].sState);
}

void PitManagerSetPlayerState(s8 player, s32 state) {
  if (!ValidPlayer(player)) return;
  PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[player];
  // PIT_STATE_ONE is taken only from idle, so it can't overwrite a later state. Entering the stall
  // restarts the stop clock, and a reset is stored as idle.
  switch (state) {
    case PIT_STATE_ONE:
      if (info.sState == PIT_STATE_IDLE) info.sState = PIT_STATE_ONE;
      break;
    case PIT_STATE_IN_STALL:
      info.sState = PIT_STATE_IN_STALL;
      info.fStopStartTime = 0.0f;
      info.fStopTime = 0.0f;
      break;
    case PIT_STATE_RESET:
      info.sState = PIT_STATE_IDLE;
      break;
    default:
      info.sState = s16(state);
      break;
  }
}

f32 PitManagerGetPitTime(s8 player) { return ValidPlayer(player) ? PitManagerPlayerInfo[player].fStopTime : 0.0f; }

u32 PitManagerGetFumbleStatus(u32 group, s8 player) {
  return ValidPlayer(player) && PitManagerPlayerInfo[player].uFumbleGroup == group ? 1 : 0;
}

u8 PitManagerPlayerHasFumble(s8 player) { return ValidPlayer(player) ? PitManagerPlayerInfo[player].uFumbled : 0; }

u32 PitManagerPitOptionsRequireStop(s8 player, u8 useDefaults) {
  if (!ValidPlayer(player)) return 0;
  const PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[player];
  // Any tire, repair or fuel choice needs a stop. So does a wedge alone if it differs from the
  // car's current one, compared in turns because the car keeps it as a setting.
  const PitManagerOptions_t& o = useDefaults ? info.defaults : info.options;
  if (o.uLeftTires || o.uRightTires || o.uRepair || o.fFuel != 0.0f) return 1;
  const Car_t* car = gPlayerCars[player];
  if (car && car->pSetup && o.fWedge != CarPhysConvertWedgeSettingToTurns(car->pSetup->fWedge)) return 1;
  return 0;
}

// ---- [SECTION] Stalls -----------------------------------------------------------------------------
Car_t* PitManagerGetCarByPitStall(s32 stall) {
  if (!cars) return nullptr;
  const s32 n = GameGetNumCars();
  for (s32 i = 0; i < n && i < CAR_MAX; ++i)
    if (cars[i].iPitStall == stall) return &cars[i];
  return nullptr;
}

const Vec3_t* PitManagerGetStallPosition(const Car_t* car) { return PtkGetLastCV(9, u32(car->iPitStall)); }

f32 PitManagerGetDistanceFromStall(const Car_t* car) {
  const Vec3_t* stall = PitManagerGetStallPosition(car);
  // A missing stall position or physics object also gives 0, so PitManagerCarIsNearStall then
  // answers 1 for any positive distance.
  if (!stall || !car->pPhysObj) return 0.0f;
  const Vec2_t a{car->pPhysObj->vPosition.vx, car->pPhysObj->vPosition.vy};
  const Vec2_t b{stall->vx, stall->vy};
  return Vec2Distance(&a, &b);
}

u8 PitManagerCarIsNearStall(const Car_t* car, f32 distance) {
  const f32 d = PitManagerGetDistanceFromStall(car);
  return -distance < d && d < distance ? 1 : 0;
}

// ---- [SECTION] Popups -----------------------------------------------------------------------------
void PitManagerLoadPitOptions(s32 p) {
  if (!ValidPlayer(p)) return;
  VuiResetAllTimedInputs();
  _PitMgr_bPitInProgress[p] = 1;
  _bPitOptionsPopupLoaded[p] = 1;
  Broadcast("_global.Hint.Gauges.ShowPitOptions", p, "1");
}

void PitManagerUnloadPitOptions(s32 p) {
  if (!ValidPlayer(p)) return;
  _bPitOptionsPopupLoaded[p] = 0;
  Broadcast("_global.Hint.Gauges.ShowPitOptions", p, "0");
}

void PitManagerLoadPitNow(s32 p) {
  if (!ValidPlayer(p)) return;
  _bPitNowPopupLoaded[p] = 1;
  char value[8];
  std::snprintf(value, sizeof value, "%d", 1);
  Broadcast("_global.Hint.Gauges.ShowPitNowPopUp", p, value);
}

void PitManagerUnloadPitNow(s32 p) {
  if (!ValidPlayer(p)) return;
  char value[8];
  std::snprintf(value, sizeof value, "%d", 0);
  Broadcast("_global.Hint.Gauges.ShowPitNowPopUp", p, value);
  _bPitNowPopupLoaded[p] = 0;
}

u8 PitManagerShouldPitNowBeReloaded(s32 p) { return ValidPlayer(p) ? _bPitNowPopupLoaded[p] : 0; }
u8 PitManagerShouldPitOptionsBeReloaded(s32 p) { return ValidPlayer(p) ? _bPitOptionsPopupLoaded[p] : 0; }
u8 PitManagerIsPitInProgress(s32 p) { return ValidPlayer(p) ? _PitMgr_bPitInProgress[p] : 0; }

u32 PitManagerIsPitCrewPellow() {
  // Needs the card both unlocked and switched on; a failed query counts as off.
  if (UnlockIsCardLocked(KalvonCard(kPitCrewCard, 0))) return 0;
  u8 on = 0;
  if (QDbCompilePerformOp(nullptr, kSqlCardSwitchedOn, &on, kPitCrewCard) != QDB_ERROR_NONE) return 0;
  return on == 1 ? 1 : 0;
}
