// Move aside and Block: what a car does about a car coming up from behind.
// Move aside lets a faster or more important car by on the move-aside side;
// Block, only against human players, moves across in front of a player the
// dice chose once per approach.
//
// Move-aside record: iTargetCar the car let by (the car itself for a
// breakdown). Block record: iTargetCar the player's car, afData[0] and
// afData[1] the inside and outside flanker counts (read by make-room).
#include <cfloat>
#include <cmath>

#include "game/ai/aiservices.h"
#include "game/ai/aim_local.h"
#include "game/ai/aimneeds.h"
#include "game/flow/gamemanager.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"

using namespace aim;

namespace {
// Decides whether a car yields to or obstructs a car closing from behind, and steers it
// accordingly. Each evaluation first runs a table of yes/no rules on the car alone, then looks for
// a target and writes it to the record; the matching execute function reads that target back from
// CurManeuver. Blocking needs an earlier step: AIMBExaminePotentialTargets throws the dice and
// keeps the outcome per player in the car's Static_t, and the block evaluation considers only
// players with a stored yes. The distances for starting are tighter than those for carrying on, so
// a car hovering at a limit does not flip the decision. In-out values grow towards the outside.
f32 LineSpeed(const Car_t* c) {
  const AICarData_t* d = AICarGetData(c);
  return d ? d->Speed.fLineSpeed : 0.0f;
}
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
bool Clockwise() { return TrackIsClockwise() != 0; }
// The result bounds the loops that index aBlock, so the clamp keeps the player index at 3 or
// below, and a negative count simply skips the loops.
s32 Players() {
  const s32 n = GameGetNumPlayers();
  return n < 0 ? 0 : (n > 4 ? 4 : n);
}

// ---- move aside: basic rules ----
bool _AIMMARegainingControlRule(Car_t* car) { return !AICarGetData(car)->bRegainControl; }
bool _AIMMAPassingRule(Car_t* car) { return AICarGetData(car)->PrevManeuver.eManeuver != AIM_PASS; }
// The flank tested is the side _AIMMASelectOutsideLine moves to: lane 1 or 3 on the inside when
// clockwise, lane 2 or 5 on the outside otherwise. The two functions must agree, or the car would
// move over onto a car beside it.
bool _AIMMAFlankerRule(Car_t* car) {
  const s32 i = car->iCarIndex;
  return Clockwise() ? RMOTrafficGetInsideFlank(i) == nullptr : RMOTrafficGetOutsideFlank(i) == nullptr;
}
bool _AIMMAPittingRule(Car_t* car) { return !AICarGetData(car)->bPitting; }
bool _AIMMALineRule(Car_t* car) { return CurType(car) == 1; }
bool _AIMMAOnRoadRule(Car_t* car) { return RMOGetCarIsOnRoad(car->iCarIndex) != 0; }
bool _AIMMAYellowFlagRule(Car_t*) { return !Yellow(); }
using BasicRule = bool (*)(Car_t*);
// The rules use AICarGetData without a null check, so the evaluation has to reject a car without
// AI data before it runs this table.
constexpr BasicRule _AIMMA_aBasicRules[] = {
    _AIMMARegainingControlRule, _AIMMAPassingRule, _AIMMAFlankerRule,    _AIMMAPittingRule,
    _AIMMALineRule,             _AIMMAOnRoadRule,  _AIMMAYellowFlagRule,
};

bool _AIMMAShouldAllowPass(Car_t* car, Car_t* other) {
  const s32 j = other->iCarIndex;
  if (!RMOGetCarIsOnRoad(j) || !RMOGetCarActive(j)) return false;
  if (IsHuman(other)) {
    if (AIRPGetRating(car, other) < 95) return false;
    if (IsLocalHuman(other)) RespectPortraitRegisterMoveAside(other, car);
  }
  // The other car may be up to 7.33 ft/s (5 mph) slower on line speed and still be let by: against
  // 250, a car at 243 passes this test and one at 242 does not.
  if (LineSpeed(other) + 7.3333335f < LineSpeed(car)) return false;
  // A lower number is a better place, so a car that is behind on the road but ahead in the race
  // goes by at once. A human who gets past this line is refused; an AI car can still earn the pass
  // with an upgrade level 5 higher or a driver speed 0.2 higher.
  if (RMOGetRacePosition(j) < RMOGetRacePosition(car->iCarIndex)) return true;
  if (other->cPlayerIndex == CAR_PLAYER_AI) {
    const s32 eo = other->pSetup ? other->pSetup->acUpgrades[0] : 0;
    const s32 ec = car->pSetup ? car->pSetup->acUpgrades[0] : 0;
    const AICarData_t *od = AICarGetData(other), *cd = AICarGetData(car);
    if (eo >= ec + 5) return true;
    if (od && cd && od->fDrvSpeed >= cd->fDrvSpeed + 0.2f) return true;
  }
  return false;
}

// ---- block: rules ----
bool _AIMBRegainingControlRule(Car_t* car) { return !AICarGetData(car)->bRegainControl; }
bool _AIMBStartRestartRule(Car_t* car) { return !LineChangeHeldOff(car); }
bool _AIMBPassingRule(Car_t* car) { return AICarGetData(car)->PrevManeuver.eManeuver != AIM_PASS; }
// Turn entry and exit only prevent a new block; one already running carries on through them.
bool _AIMBTrackSectionRule(Car_t* car) {
  return AICarGetData(car)->PrevManeuver.eManeuver == AIM_BLOCK || !RMOGetCarIsEnteringOrExitingTurn(car->iCarIndex);
}
bool _AIMBPittingRule(Car_t* car) { return !AICarGetData(car)->bPitting; }
bool _AIMBLineRule(Car_t* car) { return CurType(car) == 1; }
bool _AIMBSpeedRule(Car_t* car) { return TrackSpeed(car) > 0.75f * LineSpeed(car); }
bool _AIMBWidthRule(Car_t* car) {
  const s32 i = car->iCarIndex;
  return RMOTrafficGetNumInsideFlankers(i) + RMOTrafficGetNumOutsideFlankers(i) <= 1;
}
bool _AIMBYellowFlagRule(Car_t*) { return !Yellow(); }
constexpr BasicRule _AIMB_aBasicRules[] = {
    _AIMBRegainingControlRule, _AIMBStartRestartRule, _AIMBPassingRule, _AIMBTrackSectionRule, _AIMBPittingRule,
    _AIMBLineRule,             _AIMBSpeedRule,        _AIMBWidthRule,   _AIMBYellowFlagRule,
};

// Below a rating of 80 the player may be blocked regardless of the race. From 80 up he is spared
// when he is the leader or has completed more laps than this car, and a local player is then shown
// the courtesy.
bool _AIMBRespectRule(Car_t* car, Car_t* p) {
  if (AIRPGetRating(car, p) < 80) return true;
  if (p != CarLeader && RMOGetLapNum(car->iCarIndex) >= RMOGetLapNum(p->iCarIndex)) return true;
  if (IsLocalHuman(p)) RespectPortraitRegisterNoBlock(p, car);
  return false;
}
bool _AIMBFlankerRule(Car_t* car, Car_t* p) {
  const s32 i = car->iCarIndex;
  return RMOTrafficGetInsideFlank(i) != p && RMOTrafficGetOutsideFlank(i) != p;
}
bool _AIMBLateralDistanceRule(Car_t* car, Car_t* p) {
  const f32 d = FeetAhead(p, car);
  const f32 gap = std::fabs(RefInOut(p) - RefInOut(car));
  if (AICarGetData(car)->PrevManeuver.eManeuver != AIM_BLOCK)
    return gap <= 7.5f + (Clamp(d, 24.3f, 64.8f) - 24.3f) * 12.5f / 40.5f;
  return gap <= 15.0f + (Clamp(d, 4.86f, 76.95f) - 4.86f) * 13.125f / 72.09f;
}
bool _AIMBTrafficBetweenRule(Car_t* car, Car_t* p) {
  PtkTrackSectionInfo_t info{};
  RMOGetCarTrackSectionInfo(car->iCarIndex, &info);
  Car_t* c = RMOTrafficGetCarBehind(car->iCarIndex);
  // Walks back car by car until it reaches the player. The test against car and the RMO_MAX_CARS
  // count end the walk if the chain loops round the track without meeting him.
  for (s32 n = 0; c && c != p && c != car && n < RMO_MAX_CARS; ++n, c = RMOTrafficGetCarBehind(c->iCarIndex)) {
    if (c->cPlayerIndex != CAR_PLAYER_AI || !RMOGetCarIsOnRoad(c->iCarIndex)) continue;
    if (CurType(c) == CurType(car) && CurIndex(c) == CurIndex(car)) return false;
    if (CurType(c) == 1 && CurType(car) == 1 && AILDoFastLinesMerge(&info, CurIndex(car), CurIndex(c))) return false;
  }
  return true;
}
bool _AIMBLocationRule(Car_t* car, Car_t* p) {
  const s32 i = car->iCarIndex;
  return CurType(car) == 1 && RMOGetCarInExtent(i) >= RMOGetCarInnerCurbInOut(i) &&
         RMOGetCarOutExtent(i) <= RMOGetCarOuterCurbInOut(i) && RMOGetCarIsOnRoad(p->iCarIndex);
}
using AdvancedRule = bool (*)(Car_t*, Car_t*);
constexpr AdvancedRule _AIMB_aAdvancedRules[] = {
    _AIMBRespectRule, _AIMBFlankerRule, _AIMBLateralDistanceRule, _AIMBTrafficBetweenRule, _AIMBLocationRule,
};

// The chance is halved only for a car below ninth place that is not placed behind the player,
// under green and with at most 90% of the race done. A lap count of zero counts as a finished race
// and so gives the full 1.0.
f32 _AIMBGetBaseChance(Car_t* car, Car_t* p) {
  if (GameIsOnlineClient()) return 0.0f;
  const s32 i = car->iCarIndex;
  const s32 laps = GameGetNumLaps();
  const f32 done = laps > 0 ? RMOGetAmtRaceCompleted(i) / f32(laps) : 1.0f;
  const bool behind = RMOGetRacePosition(i) > RMOGetRacePosition(p->iCarIndex);
  if (RMOGetRacePosition(i) > 9 && !Yellow() && done <= 0.9f && !behind) return 0.5f;
  return 1.0f;
}

// Aims half a car width short of the player's position, and stays put when he is already within
// that width. With c = 2, a player 10 further out gives 8.875, one 10 further in gives -4.875, and
// one 1 further out leaves 2.
f32 _AIMBCalcOptimumTargetInOut(Car_t* car, const Car_t* p) {
  const f32 x = RefInOut(p) - RefInOut(car), c = CurInOut(car);
  if (x < -AIM_HALF_WIDTH) return c + x + AIM_HALF_WIDTH;
  return std::fmax(c + x - AIM_HALF_WIDTH, c);
}

f32 _AIMBCalcLimitedTargetInOut(Car_t* car, const Car_t* p) {
  const s32 i = car->iCarIndex;
  const AICarData_t* d = AICarGetData(car);
  PtkTrackSectionInfo_t info{};
  RMOGetCarTrackSectionInfo(i, &info);
  const s32 k = info.section, j = CurIndex(car);
  bool inward = true, outward = true;
  // Inside lanes 1 and 3 can lose the inward side and outside lanes 2 and 5 the outward side,
  // depending on the track section. Lane 0 is subject to both tests and lane 4 to neither.
  if ((j == 0 || j == 1 || j == 3) && (k == 1 || k == 3 || k == 6 || (k == 0 && info.nextSection == 5)))
    inward = false;
  if ((j == 0 || j == 2 || j == 5) && (k == 2 || k == 4 || k == 5 || (k == 0 && info.nextSection == 3)))
    outward = false;
  const f32 c = CurInOut(car);
  Car_t* in = RMOTrafficGetInsideFlank(i);
  Car_t* out = RMOTrafficGetOutsideFlank(i);
  if (in && !RMOGetCarIsOnRoad(in->iCarIndex)) in = nullptr;
  if (out && !RMOGetCarIsOnRoad(out->iCarIndex)) out = nullptr;
  auto fromLine = [&](const Car_t* f) { return RefInOut(f) - RefInOut(car) + c; };
  // With two lanes or fewer a flanker closes its side outright. With more lanes it does so only
  // when less than 12.5 from the line, so an inside flanker at -15 leaves the inward side open.
  if (AI_Globals.uNumFastLanes <= 2) {
    if (in) inward = false;
    else if (out) outward = false;
  } else if (in) {
    if (fromLine(in) > -12.5f) inward = false;
  } else if (out && fromLine(out) < 12.5f) {
    outward = false;
  }
  const f32 o = d->fManeuverTime1;
  // A closed side still lets the car return towards o, by at most 2 per call: with c = 6 and o = 3
  // the upper bound is 4, and with c = 3.5 it is 3. Both bounds are built so that o lies between
  // them, which keeps lo <= hi for the clamp.
  const f32 hi = outward ? FLT_MAX : (c <= o ? o : std::fmax(c - 2.0f, o));
  const f32 lo = inward ? -FLT_MAX : (c >= o ? o : std::fmin(c + 2.0f, o));
  // L is the shift between road in-out and line in-out; subtracting it brings the curb positions
  // into the same scale as c and o.
  const f32 L = RefInOut(car) - c;
  f32 curbLo = -FLT_MAX, curbHi = FLT_MAX;
  if (c < o) curbLo = std::fmin(RMOGetCarInnerCurbInOut(i) - L + 9.375f, o);
  if (c > o) curbHi = std::fmax(RMOGetCarOuterCurbInOut(i) - L - 9.375f, o);
  f32 opt = Clamp(_AIMBCalcOptimumTargetInOut(car, p), lo, hi);
  opt = AIMSmoothOptimumInOut(car, opt);
  // The curb limits come after the smoothing, so the smoothed value cannot end up beyond them.
  return Clamp(opt, curbLo, curbHi);
}
}  // namespace

// ---- move aside ----
s32 AIMMoveAsideManeuverEval(Car_t* car, AIManeuver_t* m) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return 0;
  for (BasicRule rule : _AIMMA_aBasicRules)
    if (!rule(car)) return 0;
  const s32 i = car->iCarIndex;
  // Set before a target is known, so the failing exit at the end has to put -1 back. The
  // rejections above leave the record untouched.
  m->eManeuver = AIM_MOVEASIDE;
  const bool otherSide = Clockwise() ? RMOTrafficGetOutsideFlank(i) != nullptr : RMOTrafficGetInsideFlank(i) != nullptr;
  // A broken-down car with someone on its other flank names itself as the target, and so holds the
  // manoeuvre without anyone to let by.
  if (AIBDIsActive(car) && otherSide) {
    m->iTargetCar = i;
    return 1;
  }
  // Keeps the car already being let by: without further question while it is on a flank, otherwise
  // up to 81 ft behind if it still deserves the pass. A new candidate must be within 64.8 ft.
  if (d->PrevManeuver.eManeuver == AIM_MOVEASIDE) {
    Car_t* p = TargetOf(d->PrevManeuver);
    if (p && p != car) {
      const f32 behind = -FeetAhead(car, p);
      if (RMOTrafficIsCarOnFlank(i, p->iCarIndex) || (behind >= 0.0f && behind <= 81.0f && _AIMMAShouldAllowPass(car, p))) {
        m->iTargetCar = p->iCarIndex;
        return 1;
      }
    }
  }
  Car_t* c = RMOTrafficGetCarBehind(i);
  // Takes the nearest car behind that qualifies. The first one out of range ends the search, since
  // those after it are further back.
  for (s32 n = 0; c && c != car && n < RMO_MAX_CARS; ++n, c = RMOTrafficGetCarBehind(c->iCarIndex)) {
    const f32 behind = -FeetAhead(car, c);
    if (behind > 64.8f || behind < 0.0f) break;
    if (_AIMMAShouldAllowPass(car, c)) {
      m->iTargetCar = c->iCarIndex;
      return 1;
    }
  }
  m->eManeuver = -1;
  return 0;
}

namespace {
void _AIMMASelectOutsideLine(Car_t* car) {
  const bool three = AI_Globals.uNumFastLanes == 3;
  const u8 lane = Clockwise() ? (three ? 3 : 1) : (three ? 5 : 2);
  AILineSetCarOnLine(car, 1, lane);
}
}  // namespace

void AIMMoveAsideManeuverExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  _AIMMASelectOutsideLine(car);
  AIManeuverComputeRandomLineOffset(car);
  AIMDriveCalcTargetInOut(car, AIMSmoothOptimumInOut(car, d->fManeuverTime1));
  AICarCalcAimPoint(car);
  Car_t* other = TargetOf(d->CurManeuver);
  // The test against car itself keeps a breakdown, whose target is its own car, from being treated
  // as a courtesy to a player.
  if (other && other != car && IsLocalHuman(other) && RivalOrAlly(AIRPGetRating(car, other)) == 1)
    RivalSpeech(AIM_MOVEASIDE, 2, car);
}

// ---- block ----
void AIMBExaminePotentialTargets(Car_t* car) {
  if (!AICarGetData(car)) return;
  Static_t s = GetStatic(car);
  const f32 q = AICarGetData(car)->fDrvAggression, m = AI_Globals.fBlockingModifier;
  for (s32 pi = 0; pi < Players(); ++pi) {
    Car_t* p = CarGetByIndex(pi);
    if (!p || p == car) continue;
    // mem[0] says the dice were thrown for this approach, mem[1] that they said block.
    u8* mem = s.aBlock[pi];
    const f32 d = FeetAhead(p, car);
    if (mem[0]) {
      // The memory is cleared only outside 4.86 to 76.95 ft, while a throw needs 24.3 to 64.8 ft.
      // A player who drops back to 70 ft and returns therefore meets the same decision; at 77 ft
      // he earns a new throw.
      if (d < 4.86f || d > 76.95f) mem[0] = mem[1] = 0;
      continue;
    }
    if (!(d > 24.3f && d < 64.8f)) continue;
    const f32 c = _AIMBGetBaseChance(car, p);
    // Without the random stream (outside a race) the dice never say block.
    const f32 x = ThisRandomStream ? PosRandF() : 1.0f;
    const u8 r = AIRPGetRating(car, p);
    mem[0] = 1;
    // Up to a rating of 30 only the global modifier counts; from 90 a fixed 0.5 replaces the
    // driver's aggression.
    const f32 b = r <= 30 ? m : (r < 90 ? c * q * m : c * 0.5f * m);
    const f32 n = c * q * m;
    if (x < b) {
      mem[1] = 1;
    } else {
      mem[1] = 0;
      // The player is credited when the aggression-based chance would have blocked him but his
      // rating's chance did not. With c = 1, q = 0.8, m = 1 and rating 95, a throw of 0.6 misses b
      // = 0.5 but is under n = 0.8.
      if (x < n && IsLocalHuman(p)) {
        RespectPortraitRegisterNoBlock(p, car);
        RivalSpeech(AIM_BLOCK, 2, car);
      }
    }
  }
  // mem points into the local s, so throws and resets last beyond this call only through this
  // store.
  PutStatic(car, s);
}

s32 AIMBlockManeuverEval(Car_t* car, AIManeuver_t* m) {
  if (!AICarGetData(car)) return 0;
  for (BasicRule rule : _AIMB_aBasicRules)
    if (!rule(car)) return 0;
  const Static_t s = GetStatic(car);
  Car_t* target = nullptr;
  for (s32 pi = 0; pi < Players(); ++pi) {
    Car_t* p = CarGetByIndex(pi);
    if (!p || p == car || !s.aBlock[pi][1]) continue;
    bool ok = true;
    for (AdvancedRule rule : _AIMB_aAdvancedRules)
      if (!(ok = rule(car, p))) break;
    // The loop does not stop at the first match, so of several eligible players the one with the
    // highest index becomes the target.
    if (ok && s.aBlock[pi][0]) target = p;
  }
  if (!target) return 0;
  const s32 i = car->iCarIndex;
  m->eManeuver = AIM_BLOCK;
  m->iTargetCar = target->iCarIndex;
  m->afData[0] = f32(RMOTrafficGetNumInsideFlankers(i));
  m->afData[1] = f32(RMOTrafficGetNumOutsideFlankers(i));
  if (IsLocalHuman(target) && RivalOrAlly(AIRPGetRating(car, target)) == 0) {
    RespectPortraitRegisterBlocking(target, car);
    RivalSpeech(AIM_BLOCK, 1, car);
  }
  return 1;
}

namespace {
// Make room when asked to, else follow the player into his lane.
void _AIMBSelectLine(Car_t* car, const Car_t* p) {
  if (AIMNeedToMakeRoom(car, AIM_BLOCK)) {
    AILineAttemptLineChange(car, 1, u8(AISSelectFastLine(car)));
    return;
  }
  // With three lanes the middle one, 4, covers everything strictly between -12.5 and 12.5; exactly
  // 12.5 already selects lane 5, and -12.5 lane 3.
  const f32 y = RefInOut(p);
  u8 lane;
  if (AI_Globals.uNumFastLanes <= 2) lane = y > 0.0f ? 2 : 1;
  else if (y > -12.5f && y < 12.5f) lane = 4;
  else lane = y >= 12.5f ? 5 : 3;
  AILineAttemptLineChange(car, 1, lane);
}
}  // namespace

void AIMBlockManeuverExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  Car_t* p = d ? TargetOf(d->CurManeuver) : nullptr;
  if (!p) return;
  _AIMBSelectLine(car, p);
  AIManeuverComputeRandomLineOffset(car);
  AIMDriveCalcTargetInOut(car, _AIMBCalcLimitedTargetInOut(car, p));
  // Set after the target calculation, so that 4 stands whatever that call left in the field.
  d->uLateralShiftClass = 4;
  AICarCalcAimPoint(car);
}
