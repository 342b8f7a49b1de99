// AI car data: the per-car AI record, its per-race set-up, the queries on
// it, and the target and aim points ahead of a car on its current line.
//
// [SECTION] Records
// [SECTION] Set-up
// [SECTION] Queries
// [SECTION] Target and aim points
#include <cmath>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "game/ai/aicore.h"
#include "game/ai/aiservices.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/world/bodydamage.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/physobj.h"
#include "game/modes/seasonmgr.h"
#include "game/time/gametime.h"

// Keeps one AI record per car and turns the car's place on its current line into a point to steer
// at. AICarInit clears the records and links each car to its line records, and AICarInitData then
// puts one car in its starting state. During driving, AICarCalcTargetBezierPos stores a point
// ahead on the line with the track limits there, and AICarCalcAimPoint shifts such a point
// sideways towards fTargetInOut. For a car regaining control the aim point uses fTargetLineInOut,
// so the target must be worked out first. The queries between them read the same records and the
// race monitor's state.
AICarData_t _AICar_aData[CAR_MAX];

namespace {
// ---- [SECTION] Records ------------------------------------------------------------------
// Allowed lateral shift per aim point (ft) at 250 mph, by class.
constexpr f32 _AICar_AllowedLateralShift[5] = {1.0f, 1.0f, 2.0f, 2.5f, 3.0f};
constexpr f32 kLookAhead = 48.6f;  // three car lengths

bool IsHuman(const Car_t* car) { return car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE; }

// Fills only the links that are missing. AICarInit returns before linking when the car array does
// not exist yet, so set-up of a single car can't count on them.
void LinkRecords(Car_t* car) {
  const s32 i = car->iCarIndex;
  if (!car->ai.pRefLine) car->ai.pRefLine = AILineGetReference(i);
  if (!car->ai.pCurLine) car->ai.pCurLine = AILineGetCurrent(i);
}
}  // namespace

void AICarInit(s32 n) {
  // A count out of range means all cars. The clearing below covers the whole array whatever the
  // count, so no record keeps data from an earlier race.
  if (n < 0 || n > CAR_MAX) n = CAR_MAX;
  AILineInit(n);
  std::memset(static_cast<void*>(_AICar_aData), 0, sizeof _AICar_aData);
  if (!cars) return;
  for (s32 i = 0; i < n; ++i) {
    cars[i].ai.pRefLine = AILineGetReference(i);
    cars[i].ai.pCurLine = AILineGetCurrent(i);
  }
}

// Unlinks every car, not just the ones AICarInit was asked for, because LinkRecords may have
// linked others and would keep an old pointer it finds.
void AICarShutdown() {
  AILineShutdown();
  if (!cars) return;
  for (s32 i = 0; i < CAR_MAX; ++i) {
    cars[i].ai.pRefLine = nullptr;
    cars[i].ai.pCurLine = nullptr;
  }
}

// ---- [SECTION] Set-up -------------------------------------------------------------------------
void AICarInitData(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d) return;
  const s32 i = car->iCarIndex;
  LinkRecords(car);
  AIInitDriverData(car);
  car->ai.iMotionModel = 0;
  // With a physics body the current line is located from the car's position and then copied, so
  // reference and current line start from the same place. Without one both stay as they are.
  if (car->ai.pCurLine && car->ai.pRefLine && car->pPhysObj) {
    const Vec4_t p = car->pPhysObj->vPosition;
    AILineCalcNearestPoint(i, 0, 0, car->ai.pCurLine, &p);
    *car->ai.pRefLine = *car->ai.pCurLine;
  }
  car->ai.iLineType = AI_LINE_NONE;
  car->ai.uLineSubIndex = 0;
  d->fTargetInOut = 0.0f;
  d->vTargetPos = Vec4_t{0.0f, 0.0f, 0.0f, 0.0f};
  d->iTargetSeg = -1;
  d->fTargetT = 0.0f;
  RMOSetCarAILap(i, 0.0f);
  RMOSetLastStuckCheckLap(i, -1.0f);
  RMOSetNextStuckCheckTime(i, 0.0f);
  d->EndLine = LineId_t{AI_LINE_NONE, 0};
  d->vAimPoint = Vec4_t{0.0f, 0.0f, 0.0f, 0.0f};
  d->bOutOfRace = 0;
  d->uLateralShiftClass = 1;
  // The handicap is reset before the speed update, and the target, handicap and top speeds below
  // are copied after it, so all three start equal to fLineSpeed.
  AIManeuverResetSpeedHandicap(car);
  AIManeuverUpdateSpeed(car);
  d->fManeuverTime1 = 0.0f;
  d->fManeuverTime0 = 0.0f;
  d->bInHumanDraftTrain = 0;
  d->bDraftingHuman = 0;
  car->ai.fTargetSpeed = d->Speed.fLineSpeed;
  d->Speed.fHandicapSpeed = d->Speed.fLineSpeed;
  car->ai.fTopSpeed = d->Speed.fLineSpeed;
  RMOSetCarState(i, AI_STATE_NONE);
  RMOSetCarActive(i, 1);
  RMOSetCarCollidable(i, 1);
  RMOSetCarSeenByPlayer(i, 1);
  RMOSetCarIsStuck(i, 0);
  RMOSetDriverControl(i, 0);
  RMOSetCarStability(i, 1.0f);
  AIManeuverDataInit(&d->CurManeuver);
  AIManeuverDataInit(&d->PrevManeuver);
  AIManeuverStaticDataInit(&d->ManeuverStatic);
  AIStateDataInit(&d->StateData, AI_STATE_NONE);
  d->iUpdateSlot = -1;
  d->ePrevState = 0;
  d->bLeaveStall = d->bPitting = d->bPitStopAborted = d->bRegainControl = 0;
  d->iPitPlanValue = d->iPitStopLap = 0;
  d->uPrevPitStopLap = d->uNumPitStops = 0;
  d->uPitValue0 = 0;
  d->uPitServiceFlags = 0;
  d->iWeavePhase = -1;
  d->bReturnedToRace = d->bPitDecisionFlag = d->bPitStopDone = d->bOutOfRace = d->bOutForPoints = 0;
  d->bWillReturnToRace = 0;
  if (car->pSetup) {
    // Sets upgrade slot 0. In a career, computer cars other than the pace car get the career's
    // engine factor; the pace car, and computer cars outside a career, get 0. A human's upgrades
    // are left alone.
    const bool pace = car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE;
    if (flowManager.IsGroupStarted(FG_CAREER) && car->cPlayerIndex == CAR_PLAYER_AI && !pace)
      car->pSetup->acUpgrades[0] = s8(CareerMgrGetAIEngineUpgradeFactor());
    else if (car->cPlayerIndex == CAR_PLAYER_AI || pace)
      car->pSetup->acUpgrades[0] = 0;
  }
}

// ---- [SECTION] Queries ------------------------------------------------------------------------------
s32 AICarGetMotionModel(Car_t* car) { return car ? car->ai.iMotionModel : 0; }

// An index without a record counts as out, so callers may skip such a car without a test of their
// own.
u8 AICarIsOutOfRace(s32 car) {
  const AICarData_t* d = AICarGetDataByIndex(car);
  if (!d) return 1;
  return RMOGetCarState(car) == AI_STATE_NONE || RMOGetCarRaceState(car) == -1 || d->bOutOfRace ? 1 : 0;
}

// Engine and radiator are compared with exactly 1.0, so the smallest loss, say 0.99, already
// counts as serious. A car without a damage record counts as undamaged.
u8 AICarIsSeriouslyDamaged(Car_t* car) {
  const CarDamage_t* dm = car->pDamage;
  if (!dm) return 0;
  return dm->fEngine != 1.0f || dm->fRadiator != 1.0f || dm->uFuelCell == 0 || dm->uTireFlags != 0 ||
                 BDAnyAxleIsSignificantlyBent(car)
             ? 1
             : 0;
}

u8 AICarIsPitting(const Car_t* car) {
  const s32 s = RMOGetCarState(car->iCarIndex);
  if (s == AI_STATE_PITDRIVING || s == AI_STATE_PITWAIT) return 1;
  // Under remote AI control the state itself doesn't tell, so the first element of the state data
  // serves as the pitting flag.
  if (s == AI_STATE_REMOTEAICONTROL) {
    const AICarData_t* d = AICarGetData(car);
    return d->StateData.aData[0] != 0 ? 1 : 0;
  }
  return 0;
}

// The sign of the dot product of the car's forward axis and the reference line's tangent decides,
// in the ground plane only. With tangent (0, 1) and forward (0.6, -0.8) it is -0.8, so the answer
// is 1. A car exactly broadside gives 0 and isn't wrong-way.
u8 AICarIsFacingWrongWay(const Car_t* car) {
  if (!car->pPhysObj || !car->ai.pRefLine) return 0;
  const Vec4_t& f = car->pPhysObj->vYAxis;
  return f.vx * car->ai.pRefLine->afTangent[0] + f.vy * car->ai.pRefLine->afTangent[1] < 0.0f ? 1 : 0;
}

// Uses the car's X axis against the tangent. With tangent (0, 1), a car turned left to face (-1,
// 0) has its X axis at (0, 1), so the product is 1 and the answer is 1.
u8 AICarIsFacingInside(const Car_t* car) {
  if (!car->pPhysObj || !car->ai.pRefLine) return 0;
  const Vec4_t& x = car->pPhysObj->vXAxis;
  return x.vx * car->ai.pRefLine->afTangent[0] + x.vy * car->ai.pRefLine->afTangent[1] > 0.0f ? 1 : 0;
}

// Compares the car's yaw with the current line's heading; a difference equal to the limit still
// counts as stable. Without a body or a line the answer is 0, which makes AICarCalcAimPoint leave
// the shift unlimited unless the car is regaining control.
u8 AICarYawIsStable(const Car_t* car) {
  if (!car->pPhysObj || !car->ai.pCurLine) return 0;
  return MathAngleDiff(car->ai.pCurLine->iHeading, car->pPhysObj->oAngles.vz) <= 186412 ? 1 : 0;
}

void AICarProcessWallCollisionEvent(Car_t* car) {
  if (!car) return;
  const s32 s = RMOGetCarState(car->iCarIndex);
  // The state data is shared by all states, so the time may be written only in the two player
  // states. Elsewhere it would overwrite that state's own values, such as the flag AICarIsPitting
  // reads.
  if (s != AI_STATE_PLAYERCONTROL && s != AI_STATE_PLAYERREMOTECONTROL) return;
  // Milliseconds to seconds: 12500 becomes 12.5.
  const f32 seconds = f32(gameData.uTime) * 0.001f;
  std::memcpy(AICarGetData(car)->StateData.aData, &seconds, sizeof seconds);
}

// A human's impulse factor is raised when a computer car's contact manoeuvre
// aimed at him caused the contact.
void AICarAggressiveRetaliationCheck(const Car_t* a, const Car_t* b, f32* impulseA, f32* impulseB) {
  if (!a || !b || !impulseA || !impulseB) return;
  const Car_t* human;
  const Car_t* computer;
  f32* humanImpulse;
  // Just one human and one computer car qualify. Two humans, two computer cars or a car without a
  // player leave both impulses unchanged.
  if (IsHuman(a) && b->cPlayerIndex == CAR_PLAYER_AI) {
    human = a;
    computer = b;
    humanImpulse = impulseA;
  } else if (IsHuman(b) && a->cPlayerIndex == CAR_PLAYER_AI) {
    human = b;
    computer = a;
    humanImpulse = impulseB;
  } else {
    return;
  }
  const AIManeuver_t& m = AICarGetData(computer)->CurManeuver;
  if (m.iTargetCar != human->iCarIndex) return;
  // The human's impulse is multiplied by this factor and divided by
  // CarPhys_fPlayerCollisionImpulseAdj. With an adjustment of 0.5, a rear-end contact turns 100
  // into 220. Other manoeuvres change nothing.
  f32 factor;
  switch (m.eManeuver) {
    case AIM_SIDESWIPE: factor = 1.0f; break;
    case AIM_REAREND: factor = 1.1f; break;
    case AIM_QUARTERPANEL: factor = 1.15f; break;
    default: return;
  }
  *humanImpulse = *humanImpulse * factor / CarPhys_fPlayerCollisionImpulseAdj;
}

// The shift allowed shrinks as speed grows: 366.6667 ft/s is 250 mph, so class 2 gets 2 ft there
// and 4 ft at half that speed. Speeds under 1 ft/s count as 1, which avoids a division by zero,
// and classes past the table use its last entry.
f32 _AICarGetAllowedLateralShift(const Car_t* car) {
  const AICarData_t* d = AICarGetData(car);
  const u32 cls = d->uLateralShiftClass < 5 ? d->uLateralShiftClass : 4;
  f32 v = car->pPhysics ? std::fabs(car->pPhysics->fSpeed) : 0.0f;
  if (v < 1.0f) v = 1.0f;
  return _AICar_AllowedLateralShift[cls] * 366.6667f / v;
}

// ---- [SECTION] Target and aim points -----------------------------------------------------------------
namespace {
bool OnEndLine(const Car_t* car, const AICarData_t* d) {
  const LineId_t& cur = car->ai.pCurLine->loc.line;
  return cur.type == d->EndLine.type && cur.index == d->EndLine.index;
}
// Off the road the distance from the line is added, so the car comes back at a shallower angle: 20
// ft off gives 68.6 ft.
f32 LookAhead(const Car_t* car) {
  if (RMOGetCarIsOnRoad(car->iCarIndex)) return kLookAhead;
  return kLookAhead + std::fabs(car->ai.pCurLine->fOffset);
}
}  // namespace

void AICarCalcTargetBezierPos(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d || !car->ai.pCurLine || !PTrack_pHdr) return;
  const LineLocId_t& loc = car->ai.pCurLine->loc;
  if (loc.line.type < 0 || loc.line.type >= s32(PTK_NUM_LINE_TYPES) || loc.line.index >= PtkGetNumLines(loc.line.type))
    return;
  const bool onEnd = OnEndLine(car, d);
  // At the end of its final line the car keeps the target it already has.
  if (onEnd && AILineIsCarAtEndOfLine(car)) return;
  const u32 N = PtkGetNumLineSegs(loc.line.type, loc.line.index);
  LineLocId_t target = loc;
  // On the last segment of the end line, the target is pinned to the line's last point once the
  // car is within 0.2 s at target speed. At 200 ft/s that is 40 ft, so a 300 ft segment at t =
  // 0.9, with 30 ft left, is pinned.
  if (onEnd && loc.segment + 1u == N &&
      (1.0f - loc.t) * PtkGetSegLength(loc.line.type, loc.line.index, loc.segment) <= car->ai.fTargetSpeed * 0.2f) {
    const Vec3_t* last = PtkGetLastCV(loc.line.type, loc.line.index);
    d->vTargetPos = Vec4_t{last->vx, last->vy, last->vz, 0.0f};
    target.t = 1.0f;
  } else {
    f32 travelled = 0.0f;
    LineTravel(&loc, LookAhead(car), &target, &travelled);
    Vec3_t p;
    LineGetPos(&target, &p);
    d->vTargetPos = Vec4_t{p.vx, p.vy, p.vz, 0.0f};
  }
  d->vTargetPos.vw = 0.0f;
  d->iTargetSeg = target.segment;
  d->fTargetT = target.t;
  // The curb, apron and line values are read at the target, not at the car, so they describe the
  // track where the car is heading.
  const s32 ty = target.line.type;
  const u32 ix = target.line.index, sg = target.segment;
  const f32 t = target.t;
  d->fInsideCurbInOut = PtkGetInsideAICurbInOutRelativeToLine(ty, ix, sg, t);
  d->fOutsideCurbInOut = PtkGetOutsideAICurbInOutRelativeToLine(ty, ix, sg, t);
  d->fInsideApronInOut = PtkGetInsideApronInOutRelativeToLine(ty, ix, sg, t);
  d->fOutsideApronInOut = PtkGetOutsideApronInOutRelativeToLine(ty, ix, sg, t);
  d->fTargetLineInOut = PtkGetLineInOut(ty, ix, sg, t);
}

void AICarCalcAimPoint(Car_t* car) {
  AICarData_t* d = AICarGetData(car);
  if (!d || !car->ai.pCurLine || !PTrack_pHdr) return;
  const LineLocId_t& loc = car->ai.pCurLine->loc;
  if (loc.line.type < 0 || loc.line.type >= s32(PTK_NUM_LINE_TYPES) || loc.line.index >= PtkGetNumLines(loc.line.type))
    return;
  const s32 i = car->iCarIndex;
  const f32 off = car->ai.pCurLine->fOffset;
  const f32 ahead = LookAhead(car);
  LineLocId_t at;
  f32 travelled = 0.0f;
  LineTravel(&loc, ahead, &at, &travelled);
  const s32 type = loc.line.type;
  // A shortfall means the line ended before the look-ahead did. On these line types the rest is
  // travelled from the start of the next line: 30 of 48.6 ft done leaves 18.6 ft there. Otherwise
  // the point stays where the travel stopped.
  if (ahead - travelled > 0.2f &&
      (AILineIsPitEntryLineType(type) || (type == 11 && car->ai.iLineType != 9))) {
    const LineId_t next = AILineGetNextLine(car);
    if (next.type != AI_LINE_NONE && next.type >= 0 && next.type < s32(PTK_NUM_LINE_TYPES) &&
        next.index < PtkGetNumLines(next.type)) {
      const LineLocId_t start{next, 0, 0.0f};
      LineTravel(&start, ahead - travelled, &at, &travelled);
    }
  }
  Vec3_t p;
  LineGetPos(&at, &p);
  // Only the forward vector is used: the heading's arc tangent is not worked out.
  Vec2_t fwd{}, right{};
  f32 dirY = 0.0f, dirX = 0.0f;
  LineGetVectorsAndYawDirection(&at, &fwd, &right, &dirY, &dirX);

  const bool inPits = RMOGetCarIsInPits(i) != 0;
  const bool pitEntry = AILineIsPitEntryLineType(type);
  const s32 state = RMOGetCarState(i);
  // Chooses between two ways of steering: straight for fTargetInOut, or, for a car off the road,
  // back to the line in stages.
  bool pathA = RMOGetCarIsOnRoad(i) || (AILineIsPitLineType(type) && !RMOGetCarDrivingBackOnLine(i)) ||
               state == AI_STATE_PRERACE || inPits || pitEntry;
  // A car regaining control off the road is also steered directly once its extents lie within the
  // two reference limits.
  if (!pathA && d->bRegainControl && RMOGetCarOutExtent(i) > car->ai.afRefInOuts[0] &&
      RMOGetCarInExtent(i) < car->ai.afRefInOuts[1])
    pathA = true;
  f32 s;
  if (pathA) {
    s = d->fTargetInOut - off;
    // The limit on the sideways step is dropped in the pits and on pit entry, where the full shift
    // is taken at once.
    if (!inPits && !pitEntry && (AICarYawIsStable(car) || d->bRegainControl)) {
      const f32 w = _AICarGetAllowedLateralShift(car);
      // While regaining control the allowed band is centred on a shift that cancels the line's own
      // sideways drift. If the line goes from 28 here to 30 at the target, c is -2, and with w = 1
      // the step stays within -3 to -1.
      const f32 c = d->bRegainControl
                        ? -(d->fTargetLineInOut - PtkGetLineInOut(type, loc.line.index, loc.segment, loc.t))
                        : 0.0f;
      if (s < c - w) s = c - w;
      if (s > c + w) s = c + w;
    }
  } else {
    // Aims no closer to the line than half the present offset. At off = -20 a target of -4 gives h
    // = -10 and s = 10, while a target of -15 is used as it is.
    f32 h;
    if (off < 0.0f) h = std::fmin(d->fTargetInOut, off * 0.5f);
    else h = std::fmax(d->fTargetInOut, off * 0.5f);
    s = h - off;
  }
  // Sideways, to the right of the line's direction: (tangent y, -tangent x).
  const f32 side = s + off;
  d->vAimPoint = Vec4_t{p.vx + fwd.vy * side, p.vy - fwd.vx * side, p.vz, 0.0f};
}
