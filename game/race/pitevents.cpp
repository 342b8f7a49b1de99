// Pit events: a stop is a chain of race events (enter pit road, approach the
// stall, stop start, stop end, leave pit road), plus a player's abort, repair
// and answer to the pit-now question. The handlers run at the frame's
// dispatch, in posting order; each payload starts at byte 12 of the record.
#include <cstring>

#include "Source/Common/Resource/resman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/allstar.h"
#include "game/modes/lightning.h"
#include "game/modes/scenario.h"
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/race/autodrive.h"
#include "game/race/pitscript.h"
#include "game/race/eventqueue.h"
#include "game/race/gauges.h"
#include "game/race/pitmanager_local.h"
#include "game/race/quickcaution.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/effects.h"
#include "game/render/pitcrew.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/track.h"

namespace {
// update 'TSCC' set 'GDEW' = :i32 where 'SRES' = :i32 and 'DHPT' = :i32
constexpr char kSqlStoreWedge[] = "\x9C 'TSCC' \x9E 'GDEW' = \x82 \x94 'SRES' = \x82 \xB8 'DHPT' = \x82";
// update 'TSCC' set 'RPIT' = :i32 where 'SRES' = :i32 and 'DHPT' = :i32
constexpr char kSqlStorePressure[] = "\x9C 'TSCC' \x9E 'RPIT' = \x82 \x94 'SRES' = \x82 \xB8 'DHPT' = \x82";

constexpr s32 kModeLightning = 4;
constexpr s32 kModeMarketing = 5;
constexpr s32 kModePrologue = 7;
constexpr s32 kCarStateFinished = 13;
constexpr s32 kPitSoundSlot = 3;

// The payload's first four bytes are a car slot. They are copied out because the record is raw
// bytes, and the handlers test the result for null.
Car_t* CarOf(_VeltraEvent_t* e) {
  u32 slot = 0;
  std::memcpy(&slot, EQPayload(e), 4);
  return EQCarFromSlot(slot);
}
bool IsPlayerCar(const Car_t* car) { return car->cPlayerIndex >= 0 && car->cPlayerIndex <= 3; }
bool OutOfRace(const Car_t* car) { return AICarIsOutOfRace(CarGetIndex(car)) != 0; }
bool ScenarioForbidsPits() { return ScenarioForbidsPlayerPits() != 0; }
bool OnePlayer() { return GameGetNumPlayersLocal() == 1; }
}  // namespace

// Opens the timed part of a stop. PitManagerStartWait sets the car's timer, _PMUpdateTimers
// watches it, and the end of the stop posts EQ_PitEnd where pitting is allowed, which brings
// control to HandleRaceEventPitEnd. The early returns leave the timer unset.
void HandleRaceEventPitStart(_VeltraEvent_t* e) {
  Car_t* car = CarOf(e);
  if (!car) return;
  if (CarIsHuman(car) && ScenarioForbidsPits()) return;
  if (GameGetGameMode() == kModePrologue) return;
  if (IsPlayerCar(car)) {
    const s32 p = car->cPlayerIndex;
    if (!RSRaceTypeIsRaceWeekend()) {
      NSpeechPlayPitService(car, &PitManagerPlayerInfo[p].options);
      if (RSGetRaceStage() != RS_STAGE_POSTRACE) PitManagerSetPlayerState(s8(p), PIT_STATE_STOPPING);
      if (OnePlayer()) NSndPitLoopAmbientStart(kPitSoundSlot);
    }
    car->aPitFlags[3] = 0;
    car->aPitFlags[4] = 0;
  }
  PitManagerStartWait(car);
}

void HandleRaceEventPitEnd(_VeltraEvent_t* e) {
  Car_t* car = CarOf(e);
  if (!car || OutOfRace(car)) return;
  // Counted before the qualifying test, so a qualifying stop is recorded but gets no service.
  AICarAddPitStop(car);
  if (RSGetRaceType() == RS_RACETYPE_QUALIFY) return;
  AICarSetPitted(car, 1);
  // A player's car the computer drives gets a computer car's service: its
  // player chose no pit options (a scripted stop chose them).
  if (!IsPlayerCar(car) || (RaceAutoDriveCar(car) && !PitScriptOwnStop(car))) {
    AICarRepair(car);
    return;
  }
  if (ScenarioForbidsPits()) return;
  const s32 p = car->cPlayerIndex;
  PitManagerPlayerInfo_t& info = PitManagerPlayerInfo[p];
  u32 grade = 0;
  // _PMFinishPitStop put this grade in bytes 4 to 7, from aiPitStop[1].
  std::memcpy(&grade, EQPayload(e) + 4, 4);
  PitManagerSetPlayerState(s8(p), PIT_STATE_DONE);
  NSpeechPlayExitPitStall(car, grade);
  const bool demo = RSRaceTypeIsDemo() != 0;
  const s32 series = GameGetActiveSeries();
  const s32 track = s32(TrackGetTrackPhysicalID());
  // The wedge is kept in tenths of a turn, truncated.
  const s8 wedge = s8(s32(info.options.fWedge * 10.0f));
  if (!demo) QDbCompilePerformOp(nullptr, kSqlStoreWedge, s32(wedge), series, track);
  info.defaults.fWedge = f32(wedge) * 0.1f;
  if (info.options.fFuel > 0.0f && car->pDamage) {
    const f32 cell = TrackGetFuelCellSize();
    // fFuelUsed is the used share of the cell. With a cell of 22, a used share of 0.75 and 11
    // added, (5.5 + 11) / 22 = 0.75 is full, so the new used share is 0.25.
    const f32 used = 1.0f - ((1.0f - car->pDamage->fFuelUsed) * cell + info.options.fFuel) / cell;
    SetPhysicsDamage(car, DZ_FUEL, used);
  }
  if (info.options.uLeftTires) {
    // Zones 11 and 13 are the left tires, 12 and 14 the right ones.
    BDReplaceTire(car, 11);
    BDReplaceTire(car, 13);
  }
  if (info.options.uRightTires) {
    BDReplaceTire(car, 12);
    BDReplaceTire(car, 14);
  }
  // The pressure becomes the new default only with a tire change outside the demo; the wedge above
  // updates its default in every case.
  if ((info.options.uLeftTires || info.options.uRightTires) && !demo) {
    QDbCompilePerformOp(nullptr, kSqlStorePressure, s32(u8(info.options.uTirePressure)), series, track);
    info.defaults.uTirePressure = info.options.uTirePressure;
  }
  CarReSetupCar(s8(p));
  const bool repair = info.options.uRepair == 1;
  if (repair) {
    // With one local player the body is repaired through EQ_PitRepairBody, which
    // PMUserFinishPitStop posts during the animated stop; with more players that sequence is not
    // used and the repair is made here.
    if (!OnePlayer()) {
      LimitedRepair(car, 1.75f, 0);
      GaugesMgr_PressToRepair(p, 0, 0);
    }
    if (car->pPlayerInfo) {
      car->pPlayerInfo->aFlags[RL_PI_REPAIR_OFFERED] = 0;
      car->pPlayerInfo->aFlags[RL_PI_REPAIR_REQUESTED] = 0;
    }
  }
  GaugesMgr_UpdateDamage(p);
  if (OnePlayer() && NSndPitGetNumInstances(kPitSoundSlot) > 0) NSndPitLoopStop(kPitSoundSlot);
  GaugesMgr_StopPit(p);
  if (CarIsHuman(car) && repair) AISPitDrivingResetJackassPlayer(CarGetIndex(car));
}

// Ends a stop without service. HandleRaceEventPitApproachStall posts this event too, when the
// player's options ask for nothing.
void HandleRaceEventPitAbort(_VeltraEvent_t* e) {
  Car_t* car = CarOf(e);
  if (!car || OutOfRace(car)) return;
  if (IsPlayerCar(car)) PitManagerSetPlayerState(car->cPlayerIndex, PIT_STATE_DONE);
  AIAbortPlayerPitStop(car);
}

void HandleRaceEventPitNow(_VeltraEvent_t* e) {
  const u8* payload = EQPayload(e);
  // This payload differs from the others: byte 0 is the answer and byte 1 a car index, not a slot.
  const u8 answer = payload[0];
  Car_t* car = CarGetByIndex(payload[1]);
  if (!car) return;
  AICarSetPitNowAnswer(car, answer);
  if (IsPlayerCar(car)) {
    const s32 i = CarGetIndex(car);
    if (answer == 1) {
      QCSetCarPosBeforeLastPit(i);
      QCSetCarPittedLastCaution(i, 1);
    }
    // A player drives the car of the same index.
    GaugesMgr_SetLetterBoxFlag(i);
  }
  // The question is withdrawn whatever the answer was.
  QCCancelPitQuery(car);
}

void HandleRaceEventPitEnterRow(_VeltraEvent_t* e) {
  Car_t* car = CarOf(e);
  if (!car) return;
  car->fFakeRevEndTime = 0.0f;
  const bool out = OutOfRace(car);
  const s32 type = RSGetRaceType();
  const s32 mode = GameGetGameMode();
  if (CarIsHuman(car) && !out && type != RS_RACETYPE_QUALIFY && type != RS_RACETYPE_DEMO && mode != kModeMarketing &&
      !flowManager.IsGroupStarted(FG_SPEED_ZONE) && RSGetRaceStage() != RS_STAGE_POSTRACE && !ScenarioForbidsPits() &&
      mode != kModePrologue) {
    const s32 i = CarGetIndex(car);
    // The crew sounds and animation are requested only for a single local player whose car model
    // has a crew, and only if the computer is not driving or the stop is scripted.
    if (OnePlayer() && _PMModelHasCrew(car) && (!RaceAutoDriveCar(car) || PitScriptOwnStop(car))) {
      NSndGameSwapBanks(4, NSndPitBankSwapComplete);
      PitActionRequest(car, 0);
    }
    if (RMOGetRaceFinishTime(i) == 0.0f && RMOGetCarRaceState(i) != kCarStateFinished)
      GaugesMgr_EnterPitRow(car->cPlayerIndex);
  }
  // The stored lap is the current one plus 1, truncated: a lap value of 11.4 is kept as 12.
  if (!out) AICarSetPitEntryLap(car, u16(s32(RMOGetCarAILap(CarGetIndex(car)) + 1.0f)));
  const s32 flag = RSGetRaceFlag();
  // The white flag counts as green here, and the call is made for each car that enters, even one
  // out of the race.
  AllStarSetEnteredUnderGreen(CarGetIndex(car), flag == RS_FLAG_GREEN || flag == RS_FLAG_WHITE ? 1 : 0);
}

void HandleRaceEventPitExitRow(_VeltraEvent_t* e) {
  Car_t* car = CarOf(e);
  if (!car || OutOfRace(car)) return;
  car->fFakeRevEndTime = 0.0f;
  PitScriptEnd(car);
  if (IsPlayerCar(car)) {
    if (ScenarioForbidsPits()) return;
    const s32 p = car->cPlayerIndex;
    if (OnePlayer()) {
      LLMotBlurSetEnable(1);
      if (!SharedMemBufferIsLocked(0) && RSGetRaceType() != RS_RACETYPE_SPEEDZONE) NSndGameSwapBanks(5, nullptr);
    }
    // Under yellow the text, letterbox and gauge visibility are left as they are.
    if (RSGetRaceFlag() != RS_FLAG_YELLOW) {
      if (RMOGetCarRaceState(CarGetIndex(car)) != kCarStateFinished) {
        GaugesMgr_PrimaryText(p, "GO!", 100);
        GaugesMgr_HideLetterBox(p);
      } else {
        GaugesMgr_SetVisibility(p, 0);
      }
    }
    PitCameraEndPlayerCamSeq(p, 0, 0);
    NSpeechPlayExitPitRow(car);
    // PIT_STATE_RESET is stored as idle. The options go back to the defaults, which already hold
    // the wedge and any pressure saved at the end of this stop.
    PitManagerSetPlayerState(s8(p), PIT_STATE_RESET);
    PitManagerResetOptionsToDefault(s8(p));
  } else if (car->cPlayerIndex == CAR_PLAYER_AI) {
    NSpeechPlayAIExitPitRow(car);
  }
}

void HandleRaceEventPitApproachStall(_VeltraEvent_t* e) {
  Car_t* car = CarOf(e);
  if (!car) return;
  // Set before the tests below, so cars that are out or driven by the computer get the flag too.
  car->aPitFlags[0] = 1;
  if (OutOfRace(car) || !IsPlayerCar(car)) return;
  if (GameGetGameMode() == kModeLightning && (!ScenarioDefGetDoesCautionEventExist() || ScenarioEndImmediately()))
    return;
  const s32 p = car->cPlayerIndex;
  if (OnePlayer()) LLMotBlurSetEnable(0);
  if (car->pDamage && car->pDamage->uFuelCell == 0) {
    // Puts out the fuel-tank fire; the cell itself stays ruptured.
    RaceEventFuelCellDamage_T fire;
    fire.car = EQCarToSlot(car);
    fire.blown = 0;
    EQEnqueueEvent(sizeof fire, EQ_FuelCellDamage, &fire, 0);
  }
  if (car->pDamage && car->pDamage->fEngine == 0.0f) {
    // Lifting the engine off exactly 0 keeps this block from running again at the next stop unless
    // the engine fails again.
    car->pDamage->fEngine = 0.01f;
    RaceEventCarParticles_T fire;
    fire.car = EQCarToSlot(car);
    fire.on = 0;
    fire.particleType = 12;  // engine fire
    EQEnqueueEvent(sizeof fire, EQ_CarParticles, &fire, 0);
  }
  // After the race the fires are still put out, but no service starts.
  if (RSGetRaceStage() == RS_STAGE_POSTRACE) return;
  const u8 fumble = u8(PitManagerFumbleThisPit(car));
  u32 crew = 0, fumbleSeq = PIT_FUMBLE_SEQ_NONE;
  PMGetSeq(&PitManagerPlayerInfo[p].options, car, fumble, &crew, &fumbleSeq);
  // Entering this state zeroes the stop clock, which _PMUpdatePitTime then starts on its first
  // update.
  PitManagerSetPlayerState(s8(p), PIT_STATE_IN_STALL);
  if (RSRaceTypeIsDemo() || RMOGetRaceFinishTime(CarGetIndex(car)) != 0.0f) return;
  // The 0 asks about the options chosen for this stop, not the defaults.
  if (PitManagerPitOptionsRequireStop(s8(p), 0)) {
    GaugesMgr_StartPit(p);
    if (OnePlayer() && _PMModelHasCrew(car))
      PitActionLoadSequence(crew, fumbleSeq, 0, PitManagerGetPitCrewSpeed(car));
  } else {
    // Nothing to service: the car goes back to the track.
    const u32 slot = EQCarToSlot(car);
    EQEnqueueEvent(4, EQ_PitAbort, &slot, 0);
    GaugesMgr_AbortPit(p);
    GaugesMgr_ShowLetterBox(p);
  }
}

void HandleRaceEventPitRepairBody(_VeltraEvent_t* e) {
  Car_t* car = CarOf(e);
  if (!car) return;
  f32 amount = 0.0f;
  // PMUserFinishPitStop sends the repair time in these bytes, and it is used here as the repair
  // amount.
  std::memcpy(&amount, EQPayload(e) + 4, 4);
  LimitedRepair(car, amount, 0);
  GaugesMgr_PressToRepair(car->cPlayerIndex, 0, 0);
}
