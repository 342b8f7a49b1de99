// Racing speed: a car's line speed from the recorded speeds with its
// modifiers, the handicap that follows them at a limited rate, the speed the
// AI output drives at, and the slowing for the cars ahead on the track and in
// the pit lane.
//
// [SECTION] Line speed and modifiers
// [SECTION] Racing speed selection
// [SECTION] Slowing for traffic
#include <cmath>

#include "Source/Common/FlowMan/flowman.h"
#include "game/ai/aimaneuver.h"
#include "game/ai/aiservices.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"

namespace {
// Feet ahead within which both traffic walks below look at cars; the first car found beyond it
// ends the walk.
f32 _AIM_fAvoidLookahead = 162.0f;

constexpr f32 kHandicapRate = 1.2f;  // ft/s per second
// Lower bound in ft/s on the cap that traffic ahead can impose, so a car behind a stopped one
// keeps creeping.
constexpr f32 kMinAvoidSpeed = 7.5f;

bool IsHumanIndex(s8 p) { return p != CAR_PLAYER_AI && p != CAR_PLAYER_NONE; }
bool IsPace(const Car_t* c) { return c == CarPace || (c->pInfo && c->pInfo->iCarType == CAR_TYPE_PACE); }
// A car without a current line reads as AI_LINE_NONE, so callers can test the type without a null
// check of their own.
s32 CurType(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->loc.line.type : AI_LINE_NONE; }
s32 CurIndex(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->loc.line.index : 0; }
f32 RefInOut(const Car_t* c) { return c->ai.pRefLine ? c->ai.pRefLine->fOffset : 0.0f; }
f32 CurInOut(const Car_t* c) { return c->ai.pCurLine ? c->ai.pCurLine->fOffset : 0.0f; }
f32 OptimalAt(const AILine_t* line) { return line ? AILineGetOptimalSpeed(&line->loc) : 0.0f; }
f32 PhysSpeed(const Car_t* c) { return c->pPhysics ? c->pPhysics->fSpeed : 0.0f; }
// A lap fraction in feet; without the track's database record the loaded
// track model's own length stands in.
f32 Feet(f32 lapFraction) {
  // The database length is in miles: 0.01 of a lap on a 2.5 mile track gives 0.01 * 5280 * 2.5 =
  // 132 ft.
  const f32 miles = TrackGetTrackLength();
  if (miles > 0.0f) return lapFraction * 5280.0f * miles;
  return PTrack_pHdr ? lapFraction * PtkGetTrackLength() : 0.0f;
}
s32 State(const Car_t* c) { return RMOGetCarState(c->iCarIndex); }
bool PitState(s32 s) { return s == AI_STATE_PITDRIVING || s == AI_STATE_QCPIT; }

// The ramped handicap: towards the sum of the modifiers, 1.2 ft/s per second at most.
f32 RampedHandicap(const AISpeedBlock_t& s, u32 now) {
  // The engine upgrade and draft compensation are left out of this sum because
  // AIManeuverUpdateSpeed adds them outside the ramp.
  const f32 wanted =
      s.fDifficultyMod + s.fSpeedCompMod + s.fAbilityMod + s.fManeuverMod + s.fTireWearMod + s.fReturnMod;
  // Ticks are sixtieths of a second, so 30 ticks since the last update let the handicap move by
  // 0.6 ft/s either way.
  const f32 step = f32(now - s.uSpeedUpdateTick) / 60.0f * kHandicapRate;
  const f32 lo = s.fSpeedHandicap - step, hi = s.fSpeedHandicap + step;
  return wanted < lo ? lo : (wanted > hi ? hi : wanted);
}

void Difficulty(const Car_t* car, AISpeedBlock_t& s) {
  (void)car;
  s32 d = GameGetDifficultySetting();
  const bool leadPlayerLeads = CarGetLeader() != nullptr && CarGetLeader() == AI_Globals.pLeadPlayerCar;
  // While the lead player's car leads, settings 0 to 2 all take case 2, which then gives zero, so
  // none of them slows the car.
  if (leadPlayerLeads && d >= 0 && d <= 2) d = 2;
  switch (d) {
    // Both operands are negative, so fmax picks the milder slowdown: 50 ft/s loses 5, while 200
    // ft/s would lose 20 and is held to 7.
    case 0: s.fDifficultyMod = std::fmax(s.fLineSpeed * -0.1f, -7.0f); break;
    case 1: s.fDifficultyMod = std::fmax(s.fLineSpeed * -0.05f, -5.0f); break;
    case 2: s.fDifficultyMod = leadPlayerLeads ? 0.0f : std::fmax(s.fLineSpeed * -0.01f, -1.5f); break;
    default: break;
  }
}
}  // namespace

// The game clock, so the ramp follows race time and not the wall clock.
u32 AIMSpeedNow() { return u32(f32(gameData.uTime) * 0.06f); }

void AIMSetMaxRacingSpeedToAvoidLookahead(f32 feet) { _AIM_fAvoidLookahead = feet; }
f32 AIMGetMaxRacingSpeedToAvoidLookahead() { return _AIM_fAvoidLookahead; }

void AIManeuverResetSpeedHandicap(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  // The tick is stamped along with the zeroed handicap; with an old tick the next update would
  // count all the time since then and let the handicap jump.
  d->Speed.uSpeedUpdateTick = AIMSpeedNow();
  d->Speed.fSpeedHandicap = 0.0f;
}

// ---- [SECTION] Line speed and modifiers ----------------------------------------------------
void AIManeuverUpdateSpeed(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  AISpeedBlock_t& s = d->Speed;
  const s32 i = car->iCarIndex;
  const u32 now = AIMSpeedNow();
  const s32 type = CurType(car);
  const s32 state = State(car);

  // Under yellow a racing car lets its speed bleed off towards the recorded one.
  if (RSGetRaceFlag() == 1 && (type == 1 || type == 2) && state != AI_STATE_PACE) {
    const f32 o = OptimalAt(car->ai.pRefLine);
    const f32 v = RMOGetCarTrackSpeed(i);
    // The speed drops by one mph's worth below the car's present track speed on each update, until
    // that speed is no longer above the recorded one.
    s.fLineSpeed = v > o ? v - AI_MPH_TO_FTPS : o;
    s.fHandicapSpeed = s.fLineSpeed;
    // Clearing the handicap and its modifiers here, and stamping the tick, makes the ramp start
    // again from zero once this branch no longer applies.
    s.fSpeedHandicap = s.fDifficultyMod = s.fSpeedCompMod = s.fAbilityMod = 0.0f;
    s.fEngineUpgradeMod = s.fManeuverMod = s.fTireWearMod = s.fDraftCompMod = 0.0f;
    s.fReturnMod = 0.0f;
    s.uSpeedUpdateTick = now;
    car->ai.fTopSpeed = s.fHandicapSpeed;
    return;
  }
  f32 g = RMOGetTimeSinceGreen();
  s32 e = car->pSetup ? s32(car->pSetup->acUpgrades[0]) : 0;
  e = e < -30 ? -30 : (e > 30 ? 30 : e);
  // Each upgrade point is worth 22/30 ft/s, so 15 points give 11 ft/s and the clamp above limits
  // the effect to 22 ft/s either way.
  s.fEngineUpgradeMod = f32(e) * 22.0f / 30.0f;

  if (state == AI_STATE_PACE) {
    s.fLineSpeed = OptimalAt(car->ai.pRefLine);
  } else {
    f32 v = OptimalAt(car->ai.pCurLine);
    if (type == 2) {
      if (AIBDIsActive(car) && !AILineIsCarOnLine(i, 3.125f, 20.0f) && car->pPhysObj) {
        // A broken-down car off its line runs at the speed of the innermost lane.
        AILine_t scratch{};
        const Vec4_t p = car->pPhysObj->vPosition;
        // The nearest point goes into a scratch line, so the car's own current line stays as it is
        // while the speed is looked up.
        AILineCalcNearestPoint(i, 1, 0, &scratch, &p);
        v = AILineGetOptimalSpeed(&scratch.loc);
      } else {
        v = 1.2f * OptimalAt(car->ai.pRefLine);
      }
    }
    // The upgrade goes into the line speed itself on type 1 lines, so it acts at once and also
    // raises the final cap on the handicap speed.
    s.fLineSpeed = type == 1 ? v + s.fEngineUpgradeMod : v;
  }
  const s32 stage = RSGetRaceStage();
  // This comes before the modifiers are worked out, because several of them are fractions of the
  // line speed and must scale with it.
  if ((stage == 2 || stage == 10) && TrackGetTrackType() == 0 && RSGetRaceType() == 3) s.fLineSpeed *= 1.5f;

  Difficulty(car, s);
  s.fSpeedCompMod = AISCCalculate(car);
  // A fDrvSpeed of 1.0 is neutral; 0.8 at a line speed of 200 ft/s gives 200 * 0.05 * -0.2 = -2
  // ft/s.
  s.fAbilityMod = s.fLineSpeed * 0.05f * (d->fDrvSpeed - 1.0f);
  switch (d->CurManeuver.eManeuver) {
    // A passing car has its ability modifier cancelled, so this must run after fAbilityMod is set.
    case AIM_PASS: s.fManeuverMod = -s.fAbilityMod; break;
    case AIM_AVOID: s.fManeuverMod = -7.5f; break;
    default: s.fManeuverMod = 0.0f; break;
  }
  if (!TrackHasRestrictorPlates() && GameGetPitMode() == 1) {
    // Damage is doubled and capped at 1. With 22/15 ft/s to the mph, wear costs nothing until w
    // passes 0.3125, and about 3.2 ft/s at w = 1.
    const f32 w = std::fmin(2.0f * AIPDCalculateTireDamage(car, 0), 1.0f);
    s.fTireWearMod = std::fmin(0.0f, AI_MPH_TO_FTPS - 4.6933336f * w);
  } else {
    s.fTireWearMod = 0.0f;
  }
  // A returned car loses a tenth of its line speed plus the modifiers listed, so those have to be
  // final by now; 200 ft/s with no other modifier gives -20.
  s.fReturnMod =
      d->bReturnedToRace
          ? -0.1f * (s.fLineSpeed + s.fDifficultyMod + s.fAbilityMod + s.fManeuverMod + s.fTireWearMod)
          : 0.0f;
  // Drafting gives back a share k of what ability and difficulty took. In a human's train a
  // strength of 0.3 doubles to 0.6, so modifiers of -2 and -5 are answered with +4.2 ft/s.
  if (car->cPlayerIndex == CAR_PLAYER_AI && (d->bDraftingHuman || d->bInHumanDraftTrain)) {
    f32 k = car->pPhysics ? car->pPhysics->fDraftStrength : 0.0f;
    if (d->bInHumanDraftTrain) k *= 2.0f;
    k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
    s.fDraftCompMod = k * -(s.fAbilityMod + s.fDifficultyMod);
  } else {
    // The compensation fades by 0.5 ft/s per call, not per second, and stops at zero.
    s.fDraftCompMod = std::fmax(0.0f, s.fDraftCompMod - 0.5f);
  }
  // Elsewhere the handicap is held off for the first five seconds after green; these modes pass
  // that test from the first update.
  if (GameGetGameMode() == 4 || flowManager.IsGroupStarted(FG_SPEED_ZONE)) g = 5.0f;

  if (AI_Globals.bSpeedOverride) {
    s.fHandicapSpeed = s.fLineSpeed + s.fDraftCompMod + AI_Globals.fSpeedOverride;
  } else if (g >= 5.0f) {
    s.fSpeedHandicap = RampedHandicap(s, now);
    s.fHandicapSpeed = s.fLineSpeed + s.fSpeedHandicap + s.fDraftCompMod;
  } else {
    s.fHandicapSpeed = s.fLineSpeed;
  }
  // Modifiers can only slow the car: a positive total is cut back to the line speed, though
  // fSpeedHandicap keeps its own ramped value.
  s.fHandicapSpeed = std::fmin(s.fHandicapSpeed, s.fLineSpeed);
  // The stamp has to follow RampedHandicap, which measures its step from the old tick; stamped
  // earlier, the step would be zero and the handicap would never move.
  s.uSpeedUpdateTick = now;
  car->ai.fTopSpeed = s.fHandicapSpeed;
}

// ---- [SECTION] Racing speed selection ----------------------------------------------------------
void AIMRacingSpeedSelection(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  // This refreshes the speed block that the choice below reads, so it has to come first.
  AIManeuverUpdateSpeed(car);
  const AISpeedBlock_t& s = d->Speed;
  const s32 i = car->iCarIndex;
  const s32 type = CurType(car);
  f32 v;
  if (AILineIsPitExitLineType(type)) v = s.fLineSpeed;
  else if (RSGetRaceType() == 0 || RSGetRaceType() == 2) v = s.fHandicapSpeed;
  else if (AI_Globals.bLeaderPastStartMark && !RSRaceTypeIsRaceWeekend()) v = s.fHandicapSpeed;
  else v = s.fLineSpeed;

  if (!RMOGetCarIsInPits(i)) v = std::fmin(v, AIMMaxRacingSpeedToAvoid(car));

  // A flanker on the pit side cutting across towards the pits is let in.
  if (!AILineIsPitEntryLineType(car->ai.iLineType) && !AILineIsPitEntryLineType(type)) {
    const bool insidePits = TrackPitRowHasInsidePits(u32(car->iPitRow)) != 0;
    // The flank examined is the one away from the pits, since a car there has to cross this car's
    // path to reach them.
    const Car_t* f = insidePits ? RMOTrafficGetOutsideFlank(i) : RMOTrafficGetInsideFlank(i);
    if (f && f != car) {
      const f32 rel = RMOTrafficGetRelativeDist(u8(i), u8(f->iCarIndex));
      // Only a flanker that is ahead gets room, and either its assigned line type or its current
      // line may show that it is heading in.
      if (rel > 0.0f && (AILineIsPitEntryLineType(f->ai.iLineType) || AILineIsPitEntryLineType(CurType(f)))) {
        const f32 gap = Feet(rel) - AIM_CAR_LENGTH;
        const f32 closing = RMOGetCarTrackSpeed(i) - RMOGetCarTrackSpeed(f->iCarIndex);
        // The limit can come out negative behind a nearly stopped car, for instance 0 - 4 ft/s, so
        // it is raised to zero.
        v = std::fmax(0.0f, std::fmin(v, AIMMaxSpeedToAvoidCar(car, f, gap, closing)));
      }
    }
  }
  v = std::fmin(std::fmin(v, s.fLineSpeed), AIM_NO_LIMIT);
  car->ai.fTargetSpeed = v;
}

// ---- [SECTION] Slowing for traffic ---------------------------------------------------------------
f32 _AIMMinSafeDist(const Car_t* car) { return PitState(State(car)) ? 8.1f : 5.67f; }

// Gives no limit, the other car's speed, or a little less than it. Racing at a closing speed of 20
// ft/s, the braking allowance is 0.3 * 400 = 120 ft: a gap above 125.67 ft is free, 100 ft means
// matching speed, and under 5.67 ft means 4 ft/s slower.
f32 AIMMaxSpeedToAvoidCar(const Car_t* car, const Car_t* other, f32 gap, f32 closing) {
  const f32 base = _AIMMinSafeDist(car);
  f32 safe = base;
  const s32 state = State(car);
  if (state == AI_STATE_PACE) {
    safe = base * 0.5f;
  } else {
    if (PitState(state)) safe = 2.0f * safe;
    // Some human-driven cars get a wider berth: 1.5 * 5.67 = 8.5 ft when racing. In the pit states
    // the doubled 16.2 ft is already larger and stands.
    if (IsHumanIndex(other->cPlayerIndex) && AIRPGetRating(car, other) >= 70) safe = std::fmax(1.5f * base, safe);
  }
  if (gap >= safe) return gap - safe > 0.3f * closing * closing ? AIM_NO_LIMIT : PhysSpeed(other);
  return PhysSpeed(other) - (PitState(state) ? 8.0f : 4.0f);
}

namespace {
// Walks the running order ahead of the car, at most once round, by index
// (a car's index is its place in the car array).
template <class Fn>
void WalkAhead(const Car_t* car, Fn&& fn) {
  const s32 i = car->iCarIndex;
  // The walk ends when no car is ahead, when it returns to its start, or after CAR_MAX steps
  // should the chain never come back. The callback returns true to go on and false to stop.
  for (s32 n = 0, j = RMOTrafficGetCarAheadIndex(i); j >= 0 && j != i && n < CAR_MAX;
       ++n, j = RMOTrafficGetCarAheadIndex(j)) {
    Car_t* other = CarGetByIndex(j);
    if (!other || !fn(other, j)) return;
  }
}

// The spans count as overlapping when the sideways space between them is no more than margin: 0 to
// 6 and 6.8 to 12 overlap with a margin of 1 but not with 0.
bool Overlap(s32 a, s32 b, f32 margin) {
  return !(RMOGetCarInExtent(a) > RMOGetCarOutExtent(b) + margin ||
           RMOGetCarInExtent(b) > RMOGetCarOutExtent(a) + margin);
}
}  // namespace

f32 AIMMaxRacingSpeedToAvoid(const Car_t* car) {
  f32 best = AIM_NO_LIMIT;
  const s32 i = car->iCarIndex;
  const AICarData_t* d = AICarGetData(car);
  const s32 type = CurType(car);
  WalkAhead(car, [&](Car_t* other, s32 o) {
    if (IsPace(other)) return true;
    // A car on a pit entry line skips these filters, because it has to mind cars both on the track
    // and in the pits.
    if (!AILineIsPitEntryLineType(type)) {
      if ((RMOGetCarIsInPits(i) != 0) != (RMOGetCarIsInPits(o) != 0)) return true;
      if (!AILineIsPitExitLineType(type) && (RMOGetCarIsOnRoad(i) != 0) != (RMOGetCarIsOnRoad(o) != 0)) return true;
    }
    const f32 dist = Feet(RMOTrafficGetRelativeDist(u8(i), u8(o)));
    if (dist > _AIM_fAvoidLookahead || dist <= 0.0f) return false;
    const f32 gap = dist - AIM_CAR_LENGTH;
    const f32 closing = RMOGetCarTrackSpeed(i) - RMOGetCarTrackSpeed(o);
    // A car pulling away is ignored only beyond the minimum distance; closer than that it still
    // limits the speed.
    if (gap > _AIMMinSafeDist(car) && closing < 0.0f) return true;
    // The car being passed gets no sideways margin, so the passer is freed from its speed as soon
    // as the two spans separate.
    const bool passTarget = d && d->CurManeuver.eManeuver == AIM_PASS && d->CurManeuver.iTargetCar == o;
    if (Overlap(i, o, passTarget ? 0.0f : 1.0f)) {
      best = std::fmin(best, AIMMaxSpeedToAvoidCar(car, other, gap, closing));
      return true;
    }
    const s32 otype = CurType(other);
    const s32 ostate = State(other);
    // A car that is clear sideways can still limit the speed if it is about to merge. Cars in the
    // two player-control states are not tested for this, and a car already avoiding skips it.
    const bool merging = (!d || d->CurManeuver.eManeuver != AIM_AVOID) && ostate != AI_STATE_PLAYERCONTROL &&
                         ostate != AI_STATE_PLAYERREMOTECONTROL && std::fabs(RefInOut(other)) < 6.25f &&
                         _AIMWillCarAheadMerge(car, other);
    const bool pitCross = AILineIsPitExitLineType(type) && AILineIsPitEntryLineType(otype);
    const bool bothExit = AILineIsPitExitLineType(type) && AILineIsPitExitLineType(otype);
    if (merging || pitCross || bothExit) best = std::fmin(best, AIMMaxSpeedToAvoidCar(car, other, gap, closing));
    return true;
  });
  return std::fmax(best, kMinAvoidSpeed);
}

f32 AIMMaxPitDrivingSpeedToAvoid(const Car_t* car, UrgencyE* out) {
  f32 best = AIM_NO_LIMIT;
  s32 n = 0;
  const s32 i = car->iCarIndex;
  const AICarData_t* d = AICarGetData(car);
  const s32 type = CurType(car);
  const bool insidePits = TrackPitRowHasInsidePits(u32(car->iPitRow)) != 0;
  WalkAhead(car, [&](Car_t* other, s32 o) {
    if (IsPace(other)) return true;
    const AICarData_t* od = AICarGetData(other);
    const f32 dist = Feet(RMOTrafficGetRelativeDist(u8(i), u8(o)));
    // The count comes before the distance test, so a pitting car that ends the walk by being too
    // far ahead is still included.
    if (d && od && d->bPitting && od->bPitting) ++n;
    if (dist > _AIM_fAvoidLookahead || dist <= 0.0f) return false;
    const f32 gap = dist - AIM_CAR_LENGTH;
    const f32 closing = RMOGetCarTrackSpeed(i) - RMOGetCarTrackSpeed(o);
    if (gap > _AIMMinSafeDist(car) && closing < 0.0f) return true;
    const s32 otype = CurType(other);
    bool counts = false;
    // On the same line, cars count as in the way when their offsets differ by at most 7.25.
    if (type == otype && CurIndex(car) == CurIndex(other) && !(CurInOut(car) - CurInOut(other) > 7.25f) &&
        !(CurInOut(other) - CurInOut(car) > 7.25f))
      counts = true;
    else if (AILineIsPitEntryLineType(type) && AILineIsPitEntryLineType(otype))
      counts = true;
    else if (AILineIsPitEntryLineType(type) && AILineIsPitLineType(otype) && AIManeuverIsCarBlocked(car, other) == 1)
      counts = true;
    else if (AILineIsPitEntryLineType(type) && AILineIsPitExitLineType(otype)) {
      const f32 oi = RMOGetCarInExtent(o), oo = RMOGetCarOutExtent(o);
      const f32 ci = RMOGetCarInExtent(i), co = RMOGetCarOutExtent(i);
      counts = insidePits ? (oi <= co && oo >= ci) : (oi >= co && oo <= ci);
    }
    if (!counts) {
      const s32 ostate = State(other);
      // A player-controlled car that no line rule caught still counts if it blocks the way, since
      // its line need not tell where it is driven.
      counts = (ostate == AI_STATE_PLAYERCONTROL || ostate == AI_STATE_PLAYERREMOTECONTROL) &&
               AIManeuverIsCarBlocked(car, other) == 1;
    }
    if (counts) best = std::fmin(best, AIMMaxSpeedToAvoidCar(car, other, gap, closing));
    return true;
  });
  // The urgency is the same whether or not a car limits the speed, and callers that don't need it
  // may pass null.
  if (out) *out = AI_URGENCY_URGENT;
  // The count is taken off after the floor, so the cars queue at staggered speeds and the result
  // can drop below it: 7.5 with two pitting cars ahead gives 5.5 ft/s.
  return std::fmax(best, kMinAvoidSpeed) - f32(n);
}
