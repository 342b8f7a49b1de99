// Contact manoeuvres: side swipe, rear end and quarter panel, an AI driver's
// payback on a human player it holds in very low respect. One family: a
// target function, fourteen rules that must all pass, and an execution;
// the members differ only in the figures of their row below.
//
// Record: iTargetCar the player's car, afData[0] nonzero once contact was
// made during this manoeuvre.
#include <cmath>

#include "game/ai/aiservices.h"
#include "game/ai/aim_local.h"
#include "game/ai/aimneeds.h"
#include "game/race/racestate.h"

using namespace aim;

namespace {
// Makes an AI car hit a human player it has little respect for, from the side, from behind or at
// the rear corner. One evaluation serves all three manoeuvres: it keeps the previous target or
// finds a new one, runs the rule table, fills in the record and, on the first contact, counts the
// hit against that player in the car's Static_t. The execute functions then steer at the target
// held in CurManeuver and stamp the time, which the evaluation reads on later updates to space out
// the attacks. Several rules are relaxed while a manoeuvre continues, because the attack itself
// breaks the conditions needed to start it.
enum TargetKindE { TARGET_FLANK, TARGET_DRAFT, TARGET_CORNER };

struct Member_t {
  s32 eManeuver;
  TargetKindE eTarget;
  // Highest rating, inclusive, at which a player can be picked. It is tested when a target is
  // searched for, not again while the manoeuvre continues.
  u8 uRespectLimit;
  // Contacts already made on the player may equal this number but not exceed it, so a limit of 49
  // allows 50 contacts.
  u8 uCountLimit;
  // Range in feet by which the target may be ahead of the car; a negative value means it is
  // behind.
  f32 fDistLo, fDistHi;
  f32 fGapLimit;
  f32 fAlignTolerance;
  f32 fImpulseLimit;
  s32 ePayback;
};
// The pointer leads into the caller's Static_t, so a changed count has to be stored with
// PutStatic. Any manoeuvre other than side swipe and rear end gets the quarter-panel counts.
u8* CountsOf(Static_t& s, s32 m) {
  return m == AIM_SIDESWIPE ? s.aSideSwipe : (m == AIM_REAREND ? s.aRearEnd : s.aQuarterPanel);
}

constexpr Member_t kSideSwipe{AIM_SIDESWIPE, TARGET_FLANK, 20, 249, -6.0f, 8.1f, 15.0f, 15.0f, 70.0f, 0};
constexpr Member_t kRearEnd{AIM_REAREND, TARGET_DRAFT, 10, 49, 15.2f, 40.0f, 10.0f, 15.0f, 85.0f, 1};
// With a count limit of 0 the first contact raises the count to 1, the count rule fails on the
// next update, and the manoeuvre ends and is closed for that player while the count stands.
constexpr Member_t kQuarterPanel{AIM_QUARTERPANEL, TARGET_CORNER, 5, 0, 5.0f, 8.1f, 20.0f, 20.0f, 100.0f, 2};

bool Continuing(const Car_t* car, const Member_t& mb) {
  return AICarGetData(car)->PrevManeuver.eManeuver == mb.eManeuver;
}
bool Eligible(Car_t* car, Car_t* c, const Member_t& mb) {
  return c && IsHuman(c) && AIRPGetRating(car, c) <= mb.uRespectLimit;
}

Car_t* FindTarget(Car_t* car, const Member_t& mb) {
  const s32 i = car->iCarIndex;
  if (mb.eTarget == TARGET_DRAFT) {
    // A car without physics gets 255, which the range test below is meant to turn away along with
    // other indices that are not cars.
    const u8 k = car->pPhysics ? car->pPhysics->uDraftLeader : 255;
    if (k >= CAR_MAX) return nullptr;
    Car_t* c = CarGetByIndex(k);
    return Eligible(car, c, mb) ? c : nullptr;
  }
  bool useIn = true, useOut = true;
  if (mb.eTarget == TARGET_CORNER) {
    // A corner target needs a section other than 0. Sections 1 and 3 consider only the outside
    // flank, 2 and 5 only the inside one, and the remaining sections both.
    const s32 s = RMOGetCarTrackSection(i);
    if (s == 0) return nullptr;
    if (s == 1 || s == 3) useIn = false;
    else if (s == 2 || s == 5) useOut = false;
  }
  Car_t* in = useIn ? RMOTrafficGetInsideFlank(i) : nullptr;
  Car_t* out = useOut ? RMOTrafficGetOutsideFlank(i) : nullptr;
  if (!Eligible(car, in, mb)) in = nullptr;
  if (!Eligible(car, out, mb)) out = nullptr;
  // The less respected player is chosen; on equal ratings the outside one is.
  if (in && out) return AIRPGetRating(car, in) < AIRPGetRating(car, out) ? in : out;
  return in ? in : out;
}

// The lateral gap between two cars: from the outer car's inside edge to the
// inner car's outside edge.
f32 LateralGap(const Car_t* a, const Car_t* b) {
  const bool aOut = RefInOut(a) > RefInOut(b);
  const s32 outer = (aOut ? a : b)->iCarIndex, inner = (aOut ? b : a)->iCarIndex;
  // The absolute value makes an overlap count by its size: edges at 4 and 6 give a gap of 2
  // whichever way round they lie.
  return std::fabs(RMOGetCarInExtent(outer) - RMOGetCarOutExtent(inner));
}

u8 Count(const Car_t* car, const Car_t* target, s32 m) {
  // 255 is above each member's limit, so the count rule fails for a car index outside 0 to 3. Eval
  // relies on this when it indexes the counts without a check of its own.
  if (target->iCarIndex < 0 || target->iCarIndex >= 4) return 255;
  Static_t s = GetStatic(car);
  return CountsOf(s, m)[target->iCarIndex];
}

// The rules' bodies, shared by the three members; each member's table below
// names them with its own prefix and figures.
bool CountRule(Car_t* car, Car_t* t, const Member_t& mb) { return Count(car, t, mb.eManeuver) <= mb.uCountLimit; }
// Used by the rear end alone; the quarter panel refuses section 0 while looking for its target,
// and the side swipe has no such condition.
bool TrackSectionRule(Car_t* car) { return RMOGetCarTrackSection(car->iCarIndex) != 0; }
bool RegainingControlRule(Car_t* car) { return !AICarGetData(car)->bRegainControl; }
bool PassingRule(Car_t* car) { return AICarGetData(car)->PrevManeuver.eManeuver != AIM_PASS; }
bool PittingRule(Car_t* car, const Member_t& mb) { return Continuing(car, mb) || !AICarGetData(car)->bPitting; }
bool LineRule(Car_t* car) { return CurType(car) == 1; }
bool SpeedRule(Car_t* car) { return TrackSpeed(car) > 0.75f * AICarGetData(car)->Speed.fLineSpeed; }
// The time is stamped by all three executions, so a new attack of any kind has to wait more than 3
// after the last one. A continuing manoeuvre is exempt, since its own fresh stamp would otherwise
// stop it on the next update.
bool TimeRule(Car_t* car, const Member_t& mb) {
  return Continuing(car, mb) || Now() - AICarGetData(car)->fContactManeuverValue > 3.0f;
}
// The quarter panel checks distance and gap only at its start; the other two must stay within
// their ranges throughout.
bool RelativeDistanceRule(Car_t* car, Car_t* t, const Member_t& mb) {
  if (mb.eManeuver == AIM_QUARTERPANEL && Continuing(car, mb)) return true;
  const f32 ahead = FeetAhead(car, t);
  return !(ahead < mb.fDistLo || ahead > mb.fDistHi || LateralGap(car, t) > mb.fGapLimit);
}
bool RelativeSpeedRule(Car_t* car, Car_t* t) { return !(std::fabs(TrackSpeed(car) - TrackSpeed(t)) > 15.0f); }
// Both cars must be on their lines at the start only, because steering at the target takes the
// attacker off its own line.
bool AlignmentRule(Car_t* car, Car_t* t, const Member_t& mb) {
  return Continuing(car, mb) || (AILineIsCarOnLine(car->iCarIndex, 50.0f, mb.fAlignTolerance) &&
                                 AILineIsCarOnLine(t->iCarIndex, 50.0f, mb.fAlignTolerance));
}
bool LocationRule(Car_t* car, Car_t* t) { return RMOGetCarIsOnRoad(car->iCarIndex) && RMOGetCarIsOnRoad(t->iCarIndex); }
bool WallCollisionRule(Car_t* t) {
  const s32 ts = RMOGetCarState(t->iCarIndex);
  // Only in the two player-control states is the first state word read as the time of the last
  // wall hit; in other states the rule passes without looking at it. A target that hit a wall less
  // than 3 ago is left alone.
  if (ts != AI_STATE_PLAYERCONTROL && ts != AI_STATE_PLAYERREMOTECONTROL) return true;
  f32 lastWall = 0.0f;
  std::memcpy(&lastWall, AICarGetData(t)->StateData.aData, sizeof lastWall);
  return !(Now() - lastWall < 3.0f);
}
// Ends the attack once the impulse between the two cars has gone over the member's limit; exactly
// the limit still passes.
bool CollisionImpulseRule(Car_t* car, Car_t* t, const Member_t& mb) {
  return !(AICLGetImpulseSubTotal(t, car) > mb.fImpulseLimit);
}
bool YellowFlagRule() { return !Yellow(); }

using ContactRule = bool (*)(Car_t*, Car_t*);

bool _AIMSSCountRule(Car_t* car, Car_t* t) { return CountRule(car, t, kSideSwipe); }
bool _AIMSSRegainingControlRule(Car_t* car, Car_t*) { return RegainingControlRule(car); }
bool _AIMSSPassingRule(Car_t* car, Car_t*) { return PassingRule(car); }
bool _AIMSSPittingRule(Car_t* car, Car_t*) { return PittingRule(car, kSideSwipe); }
bool _AIMSSLineRule(Car_t* car, Car_t*) { return LineRule(car); }
bool _AIMSSSpeedRule(Car_t* car, Car_t*) { return SpeedRule(car); }
bool _AIMSSTimeRule(Car_t* car, Car_t*) { return TimeRule(car, kSideSwipe); }
bool _AIMSSRelativeDistanceRule(Car_t* car, Car_t* t) { return RelativeDistanceRule(car, t, kSideSwipe); }
bool _AIMSSRelativeSpeedRule(Car_t* car, Car_t* t) { return RelativeSpeedRule(car, t); }
bool _AIMSSAlignmentRule(Car_t* car, Car_t* t) { return AlignmentRule(car, t, kSideSwipe); }
bool _AIMSSLocationRule(Car_t* car, Car_t* t) { return LocationRule(car, t); }
bool _AIMSSWallCollisionRule(Car_t*, Car_t* t) { return WallCollisionRule(t); }
bool _AIMSSCollisionImpulseRule(Car_t* car, Car_t* t) { return CollisionImpulseRule(car, t, kSideSwipe); }
bool _AIMSSYellowFlagRule(Car_t*, Car_t*) { return YellowFlagRule(); }
// RulesPass and Eval take an array of exactly 14 rules, so adding or removing an entry here also
// means changing their signatures. The count rule has to stay in the table because it guards the
// index used in Eval.
constexpr ContactRule _AIMSS_aRules[] = {
    _AIMSSCountRule,           _AIMSSRegainingControlRule, _AIMSSPassingRule,        _AIMSSPittingRule,
    _AIMSSLineRule,            _AIMSSSpeedRule,            _AIMSSTimeRule,           _AIMSSRelativeDistanceRule,
    _AIMSSRelativeSpeedRule,   _AIMSSAlignmentRule,        _AIMSSLocationRule,       _AIMSSWallCollisionRule,
    _AIMSSCollisionImpulseRule, _AIMSSYellowFlagRule,
};

bool _AIMRECountRule(Car_t* car, Car_t* t) { return CountRule(car, t, kRearEnd); }
bool _AIMRETrackSectionRule(Car_t* car, Car_t*) { return TrackSectionRule(car); }
bool _AIMRERegainingControlRule(Car_t* car, Car_t*) { return RegainingControlRule(car); }
bool _AIMREPassingRule(Car_t* car, Car_t*) { return PassingRule(car); }
bool _AIMREPittingRule(Car_t* car, Car_t*) { return PittingRule(car, kRearEnd); }
bool _AIMRELineRule(Car_t* car, Car_t*) { return LineRule(car); }
bool _AIMRESpeedRule(Car_t* car, Car_t*) { return SpeedRule(car); }
bool _AIMRETimeRule(Car_t* car, Car_t*) { return TimeRule(car, kRearEnd); }
bool _AIMRERelativeDistanceRule(Car_t* car, Car_t* t) { return RelativeDistanceRule(car, t, kRearEnd); }
bool _AIMREAlignmentRule(Car_t* car, Car_t* t) { return AlignmentRule(car, t, kRearEnd); }
bool _AIMRELocationRule(Car_t* car, Car_t* t) { return LocationRule(car, t); }
bool _AIMREWallCollisionRule(Car_t*, Car_t* t) { return WallCollisionRule(t); }
bool _AIMRECollisionImpulseRule(Car_t* car, Car_t* t) { return CollisionImpulseRule(car, t, kRearEnd); }
bool _AIMREYellowFlagRule(Car_t*, Car_t*) { return YellowFlagRule(); }
// Has the track section rule in place of the relative speed rule, so a rear end may begin with
// more than 15 of speed difference.
constexpr ContactRule _AIMRE_aRules[] = {
    _AIMRECountRule,           _AIMRETrackSectionRule, _AIMRERegainingControlRule, _AIMREPassingRule,
    _AIMREPittingRule,         _AIMRELineRule,         _AIMRESpeedRule,            _AIMRETimeRule,
    _AIMRERelativeDistanceRule, _AIMREAlignmentRule,   _AIMRELocationRule,         _AIMREWallCollisionRule,
    _AIMRECollisionImpulseRule, _AIMREYellowFlagRule,
};

bool _AIMQPCountRule(Car_t* car, Car_t* t) { return CountRule(car, t, kQuarterPanel); }
bool _AIMQPRegainingControlRule(Car_t* car, Car_t*) { return RegainingControlRule(car); }
bool _AIMQPPassingRule(Car_t* car, Car_t*) { return PassingRule(car); }
bool _AIMQPPittingRule(Car_t* car, Car_t*) { return PittingRule(car, kQuarterPanel); }
bool _AIMQPLineRule(Car_t* car, Car_t*) { return LineRule(car); }
bool _AIMQPSpeedRule(Car_t* car, Car_t*) { return SpeedRule(car); }
bool _AIMQPTimeRule(Car_t* car, Car_t*) { return TimeRule(car, kQuarterPanel); }
bool _AIMQPRelativeDistanceRule(Car_t* car, Car_t* t) { return RelativeDistanceRule(car, t, kQuarterPanel); }
bool _AIMQPRelativeSpeedRule(Car_t* car, Car_t* t) { return RelativeSpeedRule(car, t); }
bool _AIMQPAlignmentRule(Car_t* car, Car_t* t) { return AlignmentRule(car, t, kQuarterPanel); }
bool _AIMQPLocationRule(Car_t* car, Car_t* t) { return LocationRule(car, t); }
bool _AIMQPWallCollisionRule(Car_t*, Car_t* t) { return WallCollisionRule(t); }
bool _AIMQPCollisionImpulseRule(Car_t* car, Car_t* t) { return CollisionImpulseRule(car, t, kQuarterPanel); }
bool _AIMQPYellowFlagRule(Car_t*, Car_t*) { return YellowFlagRule(); }
constexpr ContactRule _AIMQP_aRules[] = {
    _AIMQPCountRule,           _AIMQPRegainingControlRule, _AIMQPPassingRule,        _AIMQPPittingRule,
    _AIMQPLineRule,            _AIMQPSpeedRule,            _AIMQPTimeRule,           _AIMQPRelativeDistanceRule,
    _AIMQPRelativeSpeedRule,   _AIMQPAlignmentRule,        _AIMQPLocationRule,       _AIMQPWallCollisionRule,
    _AIMQPCollisionImpulseRule, _AIMQPYellowFlagRule,
};

// All of a member's rules, in table order, stopping at the first that fails.
bool RulesPass(const ContactRule (&rules)[14], Car_t* car, Car_t* t) {
  for (ContactRule rule : rules)
    if (!rule(car, t)) return false;
  return true;
}

s32 Eval(Car_t* car, AIManeuver_t* m, const Member_t& mb, const ContactRule (&rules)[14]) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return 0;
  const bool cont = Continuing(car, mb);
  // A continuing manoeuvre keeps its recorded target without repeating the search, so a rating
  // that has risen meanwhile, or a target no longer on the flank, does not by itself release the
  // player.
  Car_t* t = cont ? TargetOf(d->PrevManeuver) : FindTarget(car, mb);
  if (!t || t == car || !RulesPass(rules, car, t)) return 0;
  m->eManeuver = mb.eManeuver;
  m->iTargetCar = t->iCarIndex;
  // Carries the contact flag over from update to update; a new manoeuvre begins without contact.
  m->afData[0] = cont ? d->PrevManeuver.afData[0] : 0.0f;
  // The flag lets one manoeuvre count a single contact, however many updates the impulse stays
  // above zero. The first update of a manoeuvre does not count one.
  if (cont && m->afData[0] == 0.0f && AICLGetImpulseSubTotal(t, car) > 0.0f) {
    m->afData[0] = 1.0f;
    Static_t s = GetStatic(car);
    u8& n = CountsOf(s, mb.eManeuver)[t->iCarIndex];
    // Stopping at 255 keeps the u8 from wrapping to 0, which would make the player eligible again.
    if (n < 255) ++n;
    PutStatic(car, s);
    AIRPProcessPaybackCompleteEvent(car, t, mb.ePayback);
    RivalSpeech(u32(mb.eManeuver), 1, car);
  }
  return 1;
}

// Side swipe and quarter panel: straight at the target's lateral position.
void ExecuteAtTarget(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  Car_t* t = d ? TargetOf(d->CurManeuver) : nullptr;
  if (!t) return;
  AIRPProcessPaybackEvent(car, t);
  // Stamped on each execution, so the waiting time in TimeRule runs from the end of the attack and
  // not from its start.
  d->fContactManeuverValue = Now();
  AICarCalcTargetBezierPos(car);
  d->uLateralShiftClass = 4;
  // Adds the road distance between the cars to the car's in-out on its line: at 2 on the line,
  // with the car at 8 and the target at 13 on the road, the result is 7. It is written straight to
  // the field, without the limited calculation the rear end uses.
  d->fTargetInOut = CurInOut(car) + (RefInOut(t) - RefInOut(car));
  AICarCalcAimPoint(car);
  AIMRacingSpeedSelection(car);
}
}  // namespace

s32 AIMSideSwipeManeuverEval(Car_t* car, AIManeuver_t* m) { return Eval(car, m, kSideSwipe, _AIMSS_aRules); }
s32 AIMRearEndManeuverEval(Car_t* car, AIManeuver_t* m) { return Eval(car, m, kRearEnd, _AIMRE_aRules); }
s32 AIMQuarterPanelManeuverEval(Car_t* car, AIManeuver_t* m) { return Eval(car, m, kQuarterPanel, _AIMQP_aRules); }
void AIMSideSwipeManeuverExecute(Car_t* car) { ExecuteAtTarget(car); }
void AIMQuarterPanelManeuverExecute(Car_t* car) { ExecuteAtTarget(car); }

void AIMRearEndManeuverExecute(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  Car_t* t = d ? TargetOf(d->CurManeuver) : nullptr;
  if (!t) return;
  AIRPProcessPaybackEvent(car, t);
  d->fContactManeuverValue = Now();
  AICarCalcTargetBezierPos(car);
  AIMDriveSetSteeringUrgency(car);
  const f32 opt = CurInOut(car) + (RefInOut(t) - RefInOut(car));
  d->fTargetInOut = opt;
  // Unlike the other two manoeuvres, the rear end passes its target through the ordinary driving
  // calculation.
  AIMDriveCalcTargetInOut(car, opt);
  AICarCalcAimPoint(car);
  AIManeuverUpdateSpeed(car);
  // Comes after the speed update so that this value is the one that stands: 15 faster than the
  // target, but not above the car's own line speed. A target at 200 gives 215 with a line speed of
  // 230, and 210 with one of 210.
  car->ai.fTargetSpeed = std::fmin(TrackSpeed(t) + 15.0f, d->Speed.fLineSpeed);
}
