// AI states of cars the AI does not drive itself: PlayerControl keeps the
// bookkeeping of a local human's car and decides when the AI takes it over,
// including how the player reached pit road; PlayerRemoteControl and
// RemoteAIControl are cars driven elsewhere; Tutorial is the tutor car.
#include <cfloat>
#include <cmath>

#include "game/ai/aimaneuver.h"
#include "game/ai/aiservices.h"
#include "game/ai/aievents.h"
#include "game/ai/aistates.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/race/gauges.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/sharedraft.h"
#include "game/render/pitcrew.h"
#include "game/world/cardyn.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/physobj.h"
#include "game/world/track.h"

namespace {
// Indexed by car index, not player index. AISPlayerHandlePitEntry adds one for a local human whose
// car index is 0 to 3.
u32 _AISPlayer_uNumPitEntries[4];
constexpr f32 PIT_NON_FWD_SPEED_LIMIT = 20.0f;  // mph
constexpr f32 kTooFast = 104.13334f;             // 71 mph in ft/s

// Height is ignored, so a slope between the two points does not lengthen the distance.
f32 Dist2D(const Vec4_t& a, const Vec3_t* b) {
  const f32 dx = a.vx - b->vx, dy = a.vy - b->vy;
  return std::sqrt(dx * dx + dy * dy);
}

// The index is unsigned, so a negative pit row cast to u32 becomes a huge number and counts as a
// missing line.
bool LineExists(s32 type, u32 index) { return index < PtkGetNumLines(type); }

// Distance to the end of a pit-entry line and the car's heading against
// its last segment (degrees); distance to the start of an exit line.
void Measure(const Car_t* car, u32 road, f32* dEnd, f32* aEnd, f32* dExit) {
  *dEnd = *aEnd = *dExit = FLT_MAX;
  // A line the track lacks leaves its outputs at FLT_MAX, so the "closer than" tests in
  // _AISPlayerGetEntryType fail without a separate check.
  const Vec4_t& p = car->pPhysObj->vPosition;
  if (LineExists(3, road)) {
    *dEnd = Dist2D(p, PtkGetLastCV(3, road));
    // The heading is taken at the very end of the last segment (t = 1). A full turn is 16777216
    // units, so a difference of 4194304 comes out as 90 degrees.
    const s32 yaw = BezGetYaw(PtkGetLastSegCVs(3, road), 1.0f);
    *aEnd = f32(MathAngleDiff(car->pPhysObj->oAngles.vz, yaw)) * 360.0f / 16777216.0f;
  }
  if (LineExists(6, road)) *dExit = Dist2D(p, PtkGetFirstCV(6, road));
}

// Velocity is held in feet per tick at 60 ticks a second; the factor 60 gives ft/s. Both direction
// vectors must have unit length for the results to be true speeds.
void _AISPlayerGetPitEntrySpeedComponents(const Car_t* car, const Vec2_t& fwd, const Vec2_t& side, f32* f, f32* s) {
  const Vec4_t& v = car->pPhysObj->vVelocity;
  *f = (v.vx * fwd.vx + v.vy * fwd.vy) * 60.0f;
  *s = (v.vx * side.vx + v.vy * side.vy) * 60.0f;
}

void _AISPlayerModifySideEntryMomentum(Car_t* car) {
  const u32 road = u32(car->iPitRow);
  if (!LineExists(11, road)) return;
  AILine_t near{};
  const Vec4_t p = car->pPhysObj->vPosition;
  AILineCalcNearestPoint(car->iCarIndex, 11, s32(road), &near, &p);
  s32 yaw = 0;
  Vec2_t fwd{}, side{};
  LineGetYawAndVectors(&near.loc, &yaw, &fwd, &side);
  f32 f = 0.0f, s = 0.0f;
  _AISPlayerGetPitEntrySpeedComponents(car, fwd, side, &f, &s);
  // Backward and sideways speed share the 20 mph limit, while forward speed may reach the line's
  // own speed M. Both limits are converted to ft/s to match f and s.
  const f32 L = PIT_NON_FWD_SPEED_LIMIT * AI_MPH_TO_FTPS;
  const f32 M = AISpeedsGet(11, 0, 0, 0.0f) * AI_MPH_TO_FTPS;
  f = f < -L ? -L : (f > M ? M : f);
  s = s < -L ? -L : (s > L ? L : s);
  // The kept (side, forward) speeds back in the world frame of the line.
  const Vec2_t world{side.vx * s + fwd.vx * f, side.vy * s + fwd.vy * f};
  // Just the part along the car's forward axis is handed on, as one signed speed; 0.6818182
  // converts ft/s to mph.
  const Vec4_t& h = car->pPhysObj->vYAxis;
  const f32 along = world.vx * h.vx + world.vy * h.vy;
  CarModifyMomentum(car, along * 0.6818182f, 1);
}

// Decides whether this visit includes a stop. The result is left in bPitting, which the line
// motion also reads to hold a car at the end of its line.
void StopDecision(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  const s32 type = RSGetRaceType();
  if (type == RS_RACETYPE_QUALIFY || type == RS_RACETYPE_SPECIAL || type == RS_RACETYPE_SPEEDZONE ||
      !GameManagerIsPittingForFuelAndTiresAllowed()) {
    d->bPitting = 0;
    return;
  }
  d->bPitting = 1;
  // Caution order 0 means no place has been given yet, so a car that already has one keeps it when
  // it pits under yellow.
  if (RSGetRaceFlag() == RS_FLAG_YELLOW && RMOGetCarCautionOrder(car->iCarIndex) == 0)
    RMOAssignCarCautionIllegalPitOrder(car->iCarIndex);
}

// Teleports the car to the pit-road edge found from a bypass line's start
// (entry side) or end (exit side).
void TeleportToBypassEdge(Car_t* car, u32 bypass, bool fromEnd) {
  if (!LineExists(11, bypass)) return;
  // The exit side starts at t = 1 of the last segment, the entry side at t = 0 of the first. With
  // no segments the index stays 0 instead of wrapping below zero.
  const u32 n = PtkGetNumLineSegs(11, bypass);
  const LineLocId_t from{LineId_t{11, u8(bypass)}, u8(fromEnd && n ? n - 1 : 0), fromEnd ? 1.0f : 0.0f};
  // Starts as a copy, so the teleport has a valid location even if the travel call leaves it
  // unwritten.
  LineLocId_t to = from;
  LineTravelToPitRoadEdge(&from, &to);
  AICarTeleportRelativeToLine(car, to.line.type, to.line.index, to.segment, to.t, 0.0f,
                              AISpeedsGet(11, 0, 0, 0.0f));
}
}  // namespace

void AISPlayerResetPitEntries() {
  for (u32& n : _AISPlayer_uNumPitEntries) n = 0;
}
u32 AISPlayerGetPitEntries(u32 slot) { return slot < 4 ? _AISPlayer_uNumPitEntries[slot] : 0; }

// Classifies the arrival from distances and heading, and the first match wins, so the order of the
// tests matters. It also acts: type 6 trims the momentum, and type 7 slows the car and plays
// speech, so call it once per entry. 0 is facing the wrong way near the entry's end, 1 and 4 are
// near an exit, 2 and 3 near the other row's entry, 5 is normal, 6 from the side, 7 too fast.
s32 _AISPlayerGetEntryType(Car_t* car) {
  const u32 r = u32(car->iPitRow);
  const u32 o = r == 0 ? 1 : 0;
  car->aPitFlags[AIS_PF_TOO_FAST] = 0;
  f32 dEndR, aEndR, dExitR, dEndO = FLT_MAX, aEndO = FLT_MAX, dExitO = FLT_MAX;
  Measure(car, r, &dEndR, &aEndR, &dExitR);
  // With more than 43 pits on the first row the other row is not measured. Its distances stay at
  // FLT_MAX, which rules out types 2, 3 and 4.
  if (TrackNumPitsOnFirstRow() <= 43) Measure(car, o, &dEndO, &aEndO, &dExitO);
  if (dEndO < 64.8f) return aEndO <= 95.0f ? 2 : 3;
  if (dExitO < 129.6f) return 4;
  if (dExitR < 129.6f) return 1;
  if (aEndR > 95.0f && dEndR < 129.6f) return 0;
  // A missing entry line also ends up here, since its distance is FLT_MAX.
  if (dEndR >= 162.0f) {
    _AISPlayerModifySideEntryMomentum(car);
    return 6;
  }
  const f32 speed = car->pPhysics ? car->pPhysics->fSpeed : 0.0f;
  // A car without physics counts as standing still and gets type 5. At 110 ft/s (75 mph) a car
  // under player control is cut to 65 mph.
  if (speed < kTooFast || RMOGetCarState(car->iCarIndex) != AI_STATE_PLAYERCONTROL) return 5;
  CarModifyMomentum(car, 65.0f, 1);
  NSpeechPlayTooFastInPits(car);
  car->aPitFlags[AIS_PF_TOO_FAST] = 1;
  return 7;
}

void AISPlayerHandlePitEntry(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  RMOSetNextStuckCheckTime(car->iCarIndex, AISGameSeconds() + 30.0f);
  // Must come before the switch, because the teleports there would change the position being
  // classified.
  const s32 t = _AISPlayerGetEntryType(car);
  if (AISIsLocalHuman(car) && car->iCarIndex >= 0 && car->iCarIndex < 4) ++_AISPlayer_uNumPitEntries[car->iCarIndex];
  switch (t) {
    case 0:
      StopDecision(car);
      TeleportToBypassEdge(car, AISPitDriveEntryFindClosestBypassIndex(car), false);
      break;
    case 1:
    case 4: {
      // One index serves both the teleport and the exit line the car is then put on. The car
      // leaves with no stop planned and a target speed of 0.
      const u32 b = AISPitDriveExitFindClosestBypassIndex(car);
      TeleportToBypassEdge(car, b, true);
      car->ai.iLineType = 1;
      car->ai.uLineSubIndex = 0;
      AILineSetCarOnLine(car, 6, u8(b));
      d->bPitting = 0;
      car->ai.fTargetSpeed = 0.0f;
      if (t == 4) NSpeechPlayPitLocation(car);
      break;
    }
    // The heading is already within 95 degrees of the other row's entry line, so the car is not
    // moved; type 3 differs by the teleport.
    case 2:
      d->bPitting = 0;
      NSpeechPlayPitLocation(car);
      break;
    case 3:
      d->bPitting = 0;
      TeleportToBypassEdge(car, AISPitDriveEntryFindClosestBypassIndex(car), false);
      NSpeechPlayPitLocation(car);
      break;
    case 6:
      AILineSetCarOnLine(car, 11, u8(car->iPitRow));
      d->bPitting = 0;
      break;
    // Types 5 and 7 stay where they are and just get the stop decision.
    default: StopDecision(car); break;
  }
}

// ---- [SECTION] PlayerControl ----------------------------------------------------------------
namespace {
void CommonControlEnter(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  AILineSetCarOnLine(car, 1, 0);
  car->ai.iLineType = AI_LINE_NONE;
  car->ai.uLineSubIndex = 0;
  d->bPitting = 0;
  AIManeuverDataInit(&d->CurManeuver);
  AIManeuverDataInit(&d->PrevManeuver);
  // Model 1 would move the car exactly along its AI line, so it is switched off before a player
  // drives.
  car->ai.iMotionModel = 0;
  if (car->pInfo) car->pInfo->uContact = 1;
  CarTurnOffFakeTireSmoke(car);
}
}  // namespace

void AISPlayerControlStateEnter(Car_t* car, s32) {
  CommonControlEnter(car);
  // AISRaceStateTransition hands a car over just while this is not 1, so setting it here stops a
  // second handover.
  car->iControllerKind = 1;
}

// Picks the fast line again on each run and refreshes the speed data without setting a target
// speed here; the spotter and track warning calls follow.
void AISPlayerControlStateExecute(Car_t* car) {
  AILineSetCarOnLine(car, 1, u8(AISSelectFastLine(car)));
  AIManeuverUpdateSpeed(car);
  AICarGenerateNeighborEvents(car);
  AICarGenerateTrackWarningEvents(car);
}

void AISPlayerControlStateTransition(Car_t* car) {
  const s32 stage = RSGetRaceStage();
  if (stage == RS_STAGE_REPLAY || stage == RS_STAGE_MARKETING || stage == RS_STAGE_CELEBRATION) return;
  const s32 i = car->iCarIndex;
  if (RMOGetCarIsInPits(i)) {
    // Runs before the state change because the too-fast test needs the car to be in PLAYERCONTROL
    // still.
    AISPlayerHandlePitEntry(car);
    AIStateChange(car, AI_STATE_PITDRIVING);
    return;
  }
  if (car->iControllerKind != 1 && RMOGetCarRaceState(i) == RS_STAGE_POSTRACE) {
    AISSetTargetNone(car);
    AILineSetCarOnLine(car, 1, 0);
    AIStateChange(car, AI_STATE_POSTRACE);
    return;
  }
  // iControllerKind stays 1 here, so the race state's own handover test does not send the burning
  // car straight back.
  if (car->iControllerKind == 1 && CarIsOnFire(car) && !GameIsOnline()) AIStateChange(car, AI_STATE_RACE);
}

void AISPlayerControlStateExit(Car_t* car, s32) {
  AICarGetData(car)->fTargetInOut = 0.0f;
  const s32 p = car->cPlayerIndex;
  GaugesMgr_StabilityControl(p, 0);
  GaugesMgr_AutoBrake(p, 0);
  if (AISIsLocalHuman(car)) ShareDraftEnd(car->cPlayerIndex);
}

// ---- [SECTION] PlayerRemoteControl ------------------------------------------------------------
void AISPlayerRemoteControlStateEnter(Car_t* car, s32) { AICarGetData(car)->fTargetInOut = 0.0f; }
// The car is driven elsewhere, so the four hooks of this state just keep the in/out target at
// zero.
void AISPlayerRemoteControlStateExecute(Car_t* car) { AICarGetData(car)->fTargetInOut = 0.0f; }
void AISPlayerRemoteControlStateTransition(Car_t* car) { AICarGetData(car)->fTargetInOut = 0.0f; }
void AISPlayerRemoteControlStateExit(Car_t* car, s32) { AICarGetData(car)->fTargetInOut = 0.0f; }

// ---- [SECTION] RemoteAIControl -----------------------------------------------------------------
// The state data's first byte is the came-from-pit-driving flag, read by the
// pitting query.
void AISRemoteAIControlStateEnter(Car_t* car, s32 from) {
  AICarData_t* d = AICarGetData(car);
  const u8 fromPit = from == AI_STATE_PITDRIVING ? 1 : 0;
  d->StateData.aData[0] = fromPit;
  // Arriving from another state leaves bPitting as it was.
  if (fromPit) d->bPitting = 0;
  AISClearApproachFlags(car);
}

void AISRemoteAIControlStateExecute(Car_t* car) {
  // Nothing happens until the approach is marked as handled. A reached stall then wins over a
  // begun approach, and the flags are not cleared here.
  if (car->aPitFlags[AIS_PF_APPROACH_HANDLED]) {
    if (car->aPitFlags[AIS_PF_STALL_REACHED]) PitActionForceBegin(0);
    else if (car->aPitFlags[AIS_PF_APPROACH_BEGUN]) PitActionBegin(0);
  }
  AICarGetData(car)->fTargetInOut = 0.0f;
}
void AISRemoteAIControlStateTransition(Car_t* car) { AICarGetData(car)->fTargetInOut = 0.0f; }
void AISRemoteAIControlStateExit(Car_t* car, s32) { AICarGetData(car)->fTargetInOut = 0.0f; }

// ---- [SECTION] Tutorial ----------------------------------------------------------------------------
void AISTutorialStateEnter(Car_t* car, s32) {
  AILineSetCarOnLine(car, 1, 0);
  AICarGetData(car)->fTargetInOut = 0.0f;
  AIManeuverUpdateSpeed(car);
}

void AISTutorialStateExecute(Car_t* car) {
  AICarCalcTargetBezierPos(car);
  AICarCalcAimPoint(car);
  _AISTutorialUpdateSpeed(car);
}

// Sets the tutor's speed by stage: line speed plus the qualifying offset before the green, then a
// pace that lets the player keep up. In stages other than these, a car that is not a local human's
// keeps its last target.
void _AISTutorialUpdateSpeed(Car_t* car) {
  AIManeuverUpdateSpeed(car);
  const f32 line = AICarGetData(car)->Speed.fLineSpeed;
  const s32 stage = RSGetRaceStage();
  if (stage == RS_STAGE_PREGREEN) {
    car->ai.fTargetSpeed = line + TrackGetQualifySpeedOffset();
    return;
  }
  if (AISIsLocalHuman(car)) {
    car->ai.fTargetSpeed = std::fmin(line, AIMMaxRacingSpeedToAvoid(car));
    return;
  }
  if (stage != RS_STAGE_RACE && stage != RS_STAGE_POSTRACE) return;
  const Car_t* p = gPlayerCars[0];
  const f32 lane = AI_Globals.fLaneFactor;
  // The gap in units of the lane factor. A zero factor gives a gap of 0, which leads to plain line
  // speed below.
  const f32 g = lane != 0.0f ? RMOTrafficGetRelativeDist(0, 1) / lane : 0.0f;
  const f32 ps = p && p->pPhysics ? p->pPhysics->fSpeed : 0.0f;
  const bool wrongWay = p && p->pPlayerInfo && p->pPlayerInfo->aFlags[RL_PI_WRONG_WAY];
  f32 v;
  // The tutor waits while there is no player car, or it faces the wrong way or is not moving
  // forward.
  if (!p || wrongWay || ps <= 0.0f) {
    v = 0.0f;
  } else if (RMOGetCarByPosition(0) == car && g >= 4.0f) {
    // Applies while the tutor leads by at least 4. With the player at 150, a gap of 25 stops it,
    // 10 gives 140 and 4.5 gives 141, each capped at line speed. At exactly 5 both formulas
    // subtract 10, so the speed does not jump there.
    if (g > 20.0f) v = 0.0f;
    else if (g > 5.0f) v = std::fmin(line, ps - 10.0f);
    else v = std::fmin(line, ps - 2.0f * g);
  } else {
    v = line;
  }
  // A slow player could push the result below zero: 6 - 10 = -4 becomes 0.
  car->ai.fTargetSpeed = v < 0.0f ? 0.0f : v;
}

// The tutor has no way out of this state through its own transition.
void AISTutorialStateTransition(Car_t*) {}
void AISTutorialStateExit(Car_t*, s32) {}
