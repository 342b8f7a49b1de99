// Wrong way, retirement and limited repairs: the three checks race logic
// runs for the players' cars.
#include <cmath>
#include <cstring>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/lightning.h"
#include "game/modes/racemodes.h"
#include "game/ai/ai.h"
#include "game/race/input.h"
#include "game/race/quickcaution.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/race/replay.h"
#include "game/race/respect.h"
#include "game/world/carphys.h"
#include "game/world/cardamage.h"
#include "game/race/gauges.h"

namespace {
// The gap between the two limits keeps the warning from flickering: it needs more than 1.5 s
// backwards to appear and more than 1.0 s without that to go away.
constexpr f32 kWrongWayOnSeconds = 1.5f;
constexpr f32 kWrongWayOffSeconds = 1.0f;
// For a unit axis the z-z element is the cosine of the tilt, so 0.5 allows a lean of up to 60
// degrees.
constexpr f32 kUpright = 0.5f;
constexpr s32 kRepairMessage = 74;
constexpr s32 kDevWheel = 8;
constexpr s32 kFlowStageCelebration = 41;

struct ExpungeMessage {
  s32 cause;
  const char* text;
};
constexpr ExpungeMessage kMessages[] = {
    {EXPUNGE_WRECKED, "You Have Wrecked Your Car!"},
    {EXPUNGE_BLOWN_ENGINE, "You Have Blown Your Engine!"},
    {EXPUNGE_OUT_OF_FUEL, "You Have Run Out Of Fuel!"},
    {EXPUNGE_BLOWN_FUEL_CELL, "You Have Blown Your Fuel Cell!"},
};

// select 'GFCC' into :u8 from 'NOCC' where 'NAHC' = :u32
constexpr char kSqlButtonLayout[] = "\x91 'GFCC' \x97 \x83 \x96 'NOCC' \x94 'NAHC' = \x85";

// How upright the car stands: the orientation's z-z element.
f32 Upright(Car_t* car) {
  PhysObj_t* body = CarGetPhysObj(car);
  // A car without a physics body counts as fully upright and passes the repair tests.
  return body ? body->vZAxis.vz : 1.0f;
}

// The velocity term of the retirement test: 60 x the body's speed per tick.
f32 VelocityTerm(Car_t* car) {
  f32 v[3] = {}, fwd[3] = {};
  u8 reverse = 0;
  // No motion data reads as standing still, so the retirement test treats such a car as stopped.
  // With data, the 2.0 limit there equals a body speed of about 0.033 per tick.
  if (!CarGetMotion(car, v, fwd, &reverse)) return 0.0f;
  return 60.0f * std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

u8 InCelebration() { return RSGetFlowStage() == kFlowStageCelebration; }
}  // namespace

// ---- wrong way ----------------------------------------------------------------------

void _RLCheckWrongWay(f32 p, Car_t* car) {
  CarPlayerInfo_t* pi = RLPlayerInfo(car);
  const s32 i = CarGetIndex(car);
  const s32 player = CarGetPlayerIndex(car);
  const f32 t = RLGameTime();
  const f32 c = RMOGetLapPctComplete(i);
  // Both timers live in the player info and last from call to call. Zero means "not running".
  f32& since = pi->afTimers[RL_PI_WRONG_WAY_SINCE];
  f32& rightSince = pi->afTimers[RL_PI_RIGHT_WAY_SINCE];
  // A single call with p at 0.99 against a stored 0.01 counts as backwards but merely starts the
  // timer; the next forward call resets it. A yellow flag makes this false, so a warning already
  // up then times out.
  const bool backwards = p > c && RLCarSpeed(car) > 0.0f && RSGetRaceFlag() != RS_FLAG_YELLOW;
  // Nothing to do for a car running forwards without the warning; the AI's
  // out-of-game flag is asked only otherwise.
  if (!backwards && !pi->aFlags[RL_PI_WRONG_WAY]) {
    since = 0.0f;
    return;
  }
  if (AICarIsOutOfGame(car)) {
    pi->aFlags[RL_PI_WRONG_WAY] = 0;
    return;
  }
  if (backwards) {
    if (since == 0.0f) since = t;
    // Any backwards call restarts the recovery, so the forward stretch must be unbroken.
    rightSince = 0.0f;
    // With a start at 10.0 the warning comes after 11.5, not at it. In the pits it is held back
    // while the timer keeps running, so it can appear as soon as the car leaves them still going
    // backwards.
    if (t - since > kWrongWayOnSeconds && !pi->aFlags[RL_PI_WRONG_WAY] && !RMOGetCarIsInPits(i)) {
      GaugesMgr_WrongWay(player, 1);
      NSpeechPlayWrongWay(car);
      if (StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance()) sp->ProcessWrongWay(1);
      pi->aFlags[RL_PI_WRONG_WAY] = 1;
    }
  } else if (pi->aFlags[RL_PI_WRONG_WAY]) {
    if (rightSince == 0.0f) rightSince = t;
    if (t - rightSince > kWrongWayOffSeconds) {
      GaugesMgr_WrongWay(player, 0);
      if (StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance()) sp->ProcessWrongWay(0);
      pi->aFlags[RL_PI_WRONG_WAY] = 0;
      since = 0.0f;
      rightSince = 0.0f;
    }
  } else {
    since = 0.0f;
  }
}

// ---- retirement ---------------------------------------------------------------------

u8 RLCarShouldBeExpunged(Car_t* car, s32* type, s32* cause) {
  const s32 i = CarGetIndex(car);
  const f32 speed = RLCarSpeed(car);
  // This comes ahead of the wreck test, so even a wrecked car is spared while it moves at 5 or
  // more with a pit entry.
  if (speed >= 5.0f && AICarGetPitEntry(car)) return 0;
  const u8 wrecked = CarIsWrecked(car);
  // Under damage setting 2 a wreck is not retired here; it falls through and must first get past
  // the movement test.
  if (GameGetDamageSetting() != 2 && wrecked) {
    *type = EXPUNGE_TYPE_WRECKED;
    *cause = EXPUNGE_WRECKED;
    return 1;
  }
  const u8 inPits = RMOGetCarIsInPits(i);
  // A moving or pitted car is normally spared. The exception is a car with a caution order under
  // yellow, outside the pits and not in a quick caution: it is tested even while rolling.
  if ((VelocityTerm(car) > 2.0f || inPits) && !AllStarIsTorvale()) {
    const bool caution = RSGetRaceFlag() == RS_FLAG_YELLOW && RMOGetCarCautionOrder(i) != 0 && !inPits &&
                         !QCStageIsQuickCaution();
    if (!caution) return 0;
  }
  const CarDamage_t* d = car->pDamage;
  const u8 inStall = AICarGetInStall(car) == 1;
  if (d && !inStall) {
    // An engine value of 0.19 retires the car, while 0.2 or a negative value does not. Cars in
    // their stall skip all three damage tests.
    if (d->fEngine >= 0.0f && d->fEngine < 0.2f) {
      *type = EXPUNGE_TYPE_MECHANICAL;
      *cause = EXPUNGE_BLOWN_ENGINE;
      return 1;
    }
    if (d->uFuelCell == 0) {
      *type = EXPUNGE_TYPE_MECHANICAL;
      *cause = EXPUNGE_BLOWN_FUEL_CELL;
      return 1;
    }
    if (d->fFuelUsed == 1.0f) {
      *type = EXPUNGE_TYPE_WRECKED;
      *cause = EXPUNGE_OUT_OF_FUEL;
      return 1;
    }
  }
  // By now a wreck can only mean damage setting 2, since the earlier test returned for the other
  // settings.
  if ((RMOGetCarState(i) == RL_AI_PITWAIT && AICarIsOutOfGame(car)) || wrecked) {
    *type = EXPUNGE_TYPE_WRECKED;
    *cause = EXPUNGE_WRECKED;
    return 1;
  }
  return 0;
}

void _RLGetExpungeMessage(s32 cause, char* buffer, u32 size) {
  if (!buffer || size == 0) return;
  // An unknown cause falls back to the first entry, the wreck message.
  const char* text = kMessages[0].text;
  for (const ExpungeMessage& m : kMessages)
    if (m.cause == cause) text = m.text;
  std::strncpy(buffer, text, size - 1);
  // strncpy writes no terminator when it cuts the text short, so the last byte is set by hand.
  buffer[size - 1] = 0;
}

void _RaceLogicStartExpungeTimer() { _RL.expungeTime = RLGameTime() + 3.0f; }

void _RLCheckPlayerCar(Car_t* car, u8 race) {
  const s32 damage = GameGetDamageSetting();
  if (damage != 2 && car->pDamage && car->pDamage->uTireFlags) RaceLogicHandleLimitedRepairs(car);
  // Cars already out stop here, so the message, event and finish time below are not produced
  // again.
  if (RLOutOfRace(car)) return;
  s32 type = 0, cause = 0;
  if (!RLCarShouldBeExpunged(car, &type, &cause)) return;
  // Outside damage setting 2, running out of fuel is the one cause that retires a car. The others
  // lead to a repair offer and the car stays in the race.
  if (damage != 2 && cause != EXPUNGE_OUT_OF_FUEL) {
    RaceLogicHandleLimitedRepairs(car);
    return;
  }
  if (race && RSRaceTypeIsDemo()) return;
  const s32 i = CarGetIndex(car);
  const s32 player = CarGetPlayerIndex(car);
  // Retiring from qualifying with the lap number still below 2 records this fixed time.
  if (!race && RSGetRaceType() == RS_RACETYPE_QUALIFY && RMOGetLapNum(i) < 2) CarSetQualifyingTime(car, 9998.99f);
  char message[40];
  _RLGetExpungeMessage(cause, message, sizeof message);
  GaugesMgr_PrimaryText(player, message, 3000);
  GaugesMgr_SetVisibility(player, 0);
  if (!race) _RLGenerateExpungedEvent(car, type, cause);
  RLSetOutOfRace(car, 1);
  if (GameGetNumPlayersLocal() > 1) {
    AICarTeleportOutOfGame(car, 0);
    GaugesMgr_WrongWay(player, 0);
  }
  if (!race) return;
  // The moment of retirement becomes the finish time. Lightning and speed zone then end through
  // their own scenario calls, other races through the three-second timer.
  RMOSetRaceFinishTime(i, RLGameTime());
  if (RSGetRaceType() == RS_RACETYPE_LIGHTNING)
    ScenarioExpungePlayer();
  else if (RSGetRaceType() == RS_RACETYPE_SPEEDZONE)
    SpeedZoneScenarioExpungePlayer(cause);
  else
    _RaceLogicStartExpungeTimer();
}

// ---- limited repairs ------------------------------------------------------------------

void RaceLogicHandleLimitedRepairs(Car_t* car) {
  if (!car || RSRaceTypeIsDemo() || InCelebration() || RSRaceStageIsReplay()) return;
  if (GameGetDamageSetting() == 2 || !CarIsHuman(car) || Upright(car) < kUpright) return;
  CarPlayerInfo_t* pi = RLPlayerInfo(car);
  // The flag raises the prompt once per offer, while the processing below runs on every call to
  // pick up the player's request.
  if (!pi->aFlags[RL_PI_REPAIR_OFFERED]) {
    pi->aFlags[RL_PI_REPAIR_OFFERED] = 1;
    const s32 player = CarGetPlayerIndex(car);
    GaugesMgr_PressToRepair(player, _RLRepairButton(player), 1);
  }
  RaceLogicProcessLimitedRepair(car);
}

s32 _RLRepairButton(s32 player) {
  const s32 channel = InputMgrGetChannelFromPlayer(player);
  // Layout 0 when the channel has no stored settings.
  u8 layout = 0;
  if (QDbCompilePerformOp(nullptr, kSqlButtonLayout, &layout, u32(channel)) != QDB_ERROR_NONE) layout = 0;
  return InputMgrGetDevType(channel) == kDevWheel ? EventGetWheelButton(kRepairMessage, layout)
                                                  : EventGetControllerButton(kRepairMessage, layout);
}

void RaceLogicProcessLimitedRepair(Car_t* car) {
  // Callers can come here directly, so the basic tests are repeated; damage setting, replay and
  // human driver are not checked at this point.
  if (!car || Upright(car) < kUpright || RSRaceTypeIsDemo() || InCelebration()) return;
  CarPlayerInfo_t* pi = RLPlayerInfo(car);
  if (!pi->aFlags[RL_PI_REPAIR_REQUESTED]) return;
  // The state is saved before LimitedRepair changes the car.
  HlrSaveRepairState(car);
  pi->aFlags[RL_PI_REPAIR_REQUESTED] = 0;
  // Clearing the offer as well lets later damage raise a new prompt.
  pi->aFlags[RL_PI_REPAIR_OFFERED] = 0;
  const s32 i = CarGetIndex(car);
  if (CarIsHuman(car) && RMOGetCarState(i) == RL_AI_RACE && !RMOGetCarIsInPits(i) && !QCStageIsQuickCaution())
    AIStateChange(car, RL_AI_PLAYERCONTROL);
  LimitedRepair(car, 1.75f, 1);
  if (CarIsHuman(car)) GaugesMgr_PressToRepair(CarGetPlayerIndex(car), 0, 0);
}
