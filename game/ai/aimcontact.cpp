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
enum TargetKindE { TARGET_FLANK, TARGET_DRAFT, TARGET_CORNER };

struct Member_t {
  s32 eManeuver;
  TargetKindE eTarget;
  u8 uRespectLimit;
  u8 uCountLimit;
  f32 fDistLo, fDistHi;
  f32 fGapLimit;
  f32 fAlignTolerance;
  f32 fImpulseLimit;
  s32 ePayback;
};
u8* CountsOf(Static_t& s, s32 m) {
  return m == AIM_SIDESWIPE ? s.aSideSwipe : (m == AIM_REAREND ? s.aRearEnd : s.aQuarterPanel);
}

constexpr Member_t kSideSwipe{AIM_SIDESWIPE, TARGET_FLANK, 20, 249, -6.0f, 8.1f, 15.0f, 15.0f, 70.0f, 0};
constexpr Member_t kRearEnd{AIM_REAREND, TARGET_DRAFT, 10, 49, 15.2f, 40.0f, 10.0f, 15.0f, 85.0f, 1};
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
    const u8 k = car->pPhysics ? car->pPhysics->uDraftLeader : 255;
    if (k >= CAR_MAX) return nullptr;
    Car_t* c = CarGetByIndex(k);
    return Eligible(car, c, mb) ? c : nullptr;
  }
  bool useIn = true, useOut = true;
  if (mb.eTarget == TARGET_CORNER) {
    const s32 s = RMOGetCarTrackSection(i);
    if (s == 0) return nullptr;
    if (s == 1 || s == 3) useIn = false;
    else if (s == 2 || s == 5) useOut = false;
  }
  Car_t* in = useIn ? RMOTrafficGetInsideFlank(i) : nullptr;
  Car_t* out = useOut ? RMOTrafficGetOutsideFlank(i) : nullptr;
  if (!Eligible(car, in, mb)) in = nullptr;
  if (!Eligible(car, out, mb)) out = nullptr;
  if (in && out) return AIRPGetRating(car, in) < AIRPGetRating(car, out) ? in : out;
  return in ? in : out;
}

// The lateral gap between two cars: from the outer car's inside edge to the
// inner car's outside edge.
f32 LateralGap(const Car_t* a, const Car_t* b) {
  const bool aOut = RefInOut(a) > RefInOut(b);
  const s32 outer = (aOut ? a : b)->iCarIndex, inner = (aOut ? b : a)->iCarIndex;
  return std::fabs(RMOGetCarInExtent(outer) - RMOGetCarOutExtent(inner));
}

u8 Count(const Car_t* car, const Car_t* target, s32 m) {
  if (target->iCarIndex < 0 || target->iCarIndex >= 4) return 255;
  Static_t s = GetStatic(car);
  return CountsOf(s, m)[target->iCarIndex];
}

// The fourteen rules in table order; the rear end has no relative-speed
// rule, the others no track-section rule.
bool RulesPass(Car_t* car, Car_t* t, const Member_t& mb) {
  const AICarData_t* d = AICarGetData(car);
  const s32 i = car->iCarIndex, j = t->iCarIndex;
  const bool cont = Continuing(car, mb);
  if (Count(car, t, mb.eManeuver) > mb.uCountLimit) return false;
  if (mb.eManeuver == AIM_REAREND && RMOGetCarTrackSection(i) == 0) return false;
  if (d->bRegainControl) return false;
  if (d->PrevManeuver.eManeuver == AIM_PASS) return false;
  if (!cont && d->bPitting) return false;
  if (CurType(car) != 1) return false;
  if (!(TrackSpeed(car) > 0.75f * d->Speed.fLineSpeed)) return false;
  if (!cont && !(Now() - d->fContactManeuverValue > 3.0f)) return false;
  if (!(cont && mb.eManeuver == AIM_QUARTERPANEL)) {
    const f32 ahead = FeetAhead(car, t);
    if (ahead < mb.fDistLo || ahead > mb.fDistHi || LateralGap(car, t) > mb.fGapLimit) return false;
  }
  if (mb.eManeuver != AIM_REAREND && std::fabs(TrackSpeed(car) - TrackSpeed(t)) > 15.0f) return false;
  if (!cont && !(AILineIsCarOnLine(i, 50.0f, mb.fAlignTolerance) && AILineIsCarOnLine(j, 50.0f, mb.fAlignTolerance)))
    return false;
  if (!RMOGetCarIsOnRoad(i) || !RMOGetCarIsOnRoad(j)) return false;
  const s32 ts = RMOGetCarState(j);
  if (ts == AI_STATE_PLAYERCONTROL || ts == AI_STATE_PLAYERREMOTECONTROL) {
    const AICarData_t* td = AICarGetData(t);
    f32 lastWall = 0.0f;
    std::memcpy(&lastWall, td->StateData.aData, sizeof lastWall);
    if (Now() - lastWall < 3.0f) return false;
  }
  if (AICLGetImpulseSubTotal(t, car) > mb.fImpulseLimit) return false;
  return !Yellow();
}

s32 Eval(Car_t* car, AIManeuver_t* m, const Member_t& mb) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return 0;
  const bool cont = Continuing(car, mb);
  Car_t* t = cont ? TargetOf(d->PrevManeuver) : FindTarget(car, mb);
  if (!t || t == car || !RulesPass(car, t, mb)) return 0;
  m->eManeuver = mb.eManeuver;
  m->iTargetCar = t->iCarIndex;
  m->afData[0] = cont ? d->PrevManeuver.afData[0] : 0.0f;
  if (cont && m->afData[0] == 0.0f && AICLGetImpulseSubTotal(t, car) > 0.0f) {
    m->afData[0] = 1.0f;
    Static_t s = GetStatic(car);
    u8& n = CountsOf(s, mb.eManeuver)[t->iCarIndex];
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
  d->fContactManeuverValue = Now();
  AICarCalcTargetBezierPos(car);
  d->uLateralShiftClass = 4;
  d->fTargetInOut = CurInOut(car) + (RefInOut(t) - RefInOut(car));
  AICarCalcAimPoint(car);
  AIMRacingSpeedSelection(car);
}
}  // namespace

s32 AIMSideSwipeManeuverEval(Car_t* car, AIManeuver_t* m) { return Eval(car, m, kSideSwipe); }
s32 AIMRearEndManeuverEval(Car_t* car, AIManeuver_t* m) { return Eval(car, m, kRearEnd); }
s32 AIMQuarterPanelManeuverEval(Car_t* car, AIManeuver_t* m) { return Eval(car, m, kQuarterPanel); }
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
  AIMDriveCalcTargetInOut(car, opt);
  AICarCalcAimPoint(car);
  AIManeuverUpdateSpeed(car);
  car->ai.fTargetSpeed = std::fmin(TrackSpeed(t) + 15.0f, d->Speed.fLineSpeed);
}
