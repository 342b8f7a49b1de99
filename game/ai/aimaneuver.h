// AI manoeuvres: the framework that picks one manoeuvre per decision update
// and runs it (box tests, lateral limiter, random line offset, smoothing,
// make-room), the manoeuvres themselves, and the racing-speed model they
// share (line speed and modifiers, ramped handicap, slowing for traffic).
//
// A manoeuvre record keeps its target car as a car index (-1 none); its
// data words follow without the target: Drive and Block keep their
// remembered inside and outside flanker counts in afData[0] and afData[1],
// Pass its side and edge, the contact manoeuvres their contact flag, Avoid
// the obstacle path, Recover its flags, count and blocker, Turn-around its
// must-stop flag and countdown, Stop-or-die its start time, Pit its smoke
// flag, ScenarioHigh the scripted inputs (AIMScenarioData_t).
#pragma once
#include <cstring>

#include "game/ai/aicore.h"

struct Car_t;
struct Vec4_t;
// How urgently the pit-lane slowing wants the speed (1 urgent).
enum UrgencyE : s32 { AI_URGENCY_NONE = 0, AI_URGENCY_URGENT = 1 };

inline constexpr s32 AIM_NUM_MANEUVERS = 14;
inline constexpr s32 AIM_BUCKET_SIZE = 7;  // six cars and the terminating null
inline constexpr f32 AIM_CAR_LENGTH = 16.2f;
inline constexpr f32 AIM_HALF_WIDTH = 3.125f;
inline constexpr f32 AIM_NO_LIMIT = 366.6667f;  // 250 mph

using AIMEvalFn = s32 (*)(Car_t*, AIManeuver_t*);
using AIMExecFn = void (*)(Car_t*);
struct AIManeuverTableRow_t {
  s32 eManeuver;
  AIMEvalFn pEval;
  AIMExecFn pExecute;
};
extern const AIManeuverTableRow_t AI_ManeuverTable[AIM_NUM_MANEUVERS];
// The race state's priority list, ended by -1.
extern const s32 maneuverOrder[AIM_NUM_MANEUVERS];

using AIMBuckets_t = Car_t* [AIM_NUM_MANEUVERS][AIM_BUCKET_SIZE];

// ---- [SECTION] Framework (aimaneuver.cpp) ------------------------------------------------
// eManeuver -1, no aim hold, no target, data zeroed.
void AIManeuverDataInit(AIManeuver_t* m);
void AIManeuverStaticDataInit(AIManeuverStaticT* m);
// The Race state's group execute: pit decisions, then the manoeuvres.
void AISRaceStateExecute(Car_t* const* row);
// Chooses a manoeuvre for each car of a null-terminated row into the buckets.
void _AISRaceSelectManeuver(Car_t* const* row, AIMBuckets_t& buckets);
void AICarExecuteManeuverMulti(AIMBuckets_t& buckets);
void AICarExecuteManeuver(Car_t* car);
u8 AIManeuverIsCarBlocked(const Car_t* car, const Car_t* other);
u8 AIManeuverIsCarFlanked(const Car_t* car, const Car_t* other);
u8 AIManeuverDoesBBoxBreakPlane(const Car_t* car, const Vec4_t* plane, u8 sidesOnly);
void AIManeuverLimitTargetInOut(Car_t* car);
void AIManeuverComputeRandomLineOffset(Car_t* car);
f32 AIMSmoothOptimumInOut(const Car_t* car, f32 optimum);
u8 AIMNeedToMakeRoom(const Car_t* car, s32 maneuver);
bool _AIMWillCarAheadMerge(const Car_t* car, const Car_t* ahead);

// ---- [SECTION] Drive (aimdrive.cpp) -----------------------------------------------------------
s32 AIMDriveManeuverEval(Car_t* car, AIManeuver_t* m);
void AIMDriveManeuverExecute(Car_t* car);
void AIMDriveManeuverExecuteMulti(Car_t* const* list);
void AIMDriveCalcTargetInOut(Car_t* car, f32 optimum);
void AIMDriveSetSteeringUrgency(Car_t* car);
void AIMDriveDefaultLineSelection(Car_t* car);
f32 _AIMDriveCalcOptimumTargetInOut(Car_t* car);

// ---- [SECTION] Other manoeuvres -----------------------------------------------------------------
#define AIM_OTHER_MANEUVERS(X) \
  X(Pit)                       \
  X(Pass)                      \
  X(MoveAside)                 \
  X(SideSwipe)                 \
  X(RearEnd)                   \
  X(QuarterPanel)              \
  X(Block)                     \
  X(Avoid)                     \
  X(Recover)                   \
  X(TurnAround)                \
  X(StopOrDie)
#define AIM_DECLARE(M)                                 \
  s32 AIM##M##ManeuverEval(Car_t* car, AIManeuver_t* m); \
  void AIM##M##ManeuverExecute(Car_t* car);
AIM_OTHER_MANEUVERS(AIM_DECLARE)
#undef AIM_DECLARE
void AIMAvoidManeuverExecuteMulti(Car_t* const* list);
s32 AIMScenarioHighEval(Car_t* car, AIManeuver_t* m);
void AIMScenarioHighExecute(Car_t* car);
s32 AIMScenarioLowEval(Car_t* car, AIManeuver_t* m);
void AIMScenarioLowExecute(Car_t* car);
// ScenarioHigh's data in a lightning challenge, filled by the scenario layer:
// the due events' kinds (1 turn, 2 accelerate/brake, 32 traction loss, 64
// traction restore; 128, 256 and 512 are the layer's own), the steering
// value, the commanded speed (ft/s) and the traction-loss level.
struct AIMScenarioData_t {
  u32 uEventFlags;
  f32 fTurn;
  f32 fAccelBrake;
  f32 fTractionLoss;
};
// The block manoeuvre's look at the cars that may become its targets.
void AIMBExaminePotentialTargets(Car_t* car);

// ---- [SECTION] Recover's data ----------------------------------------------------------------
// The data words of a Recover record. uFlags: 1 blocked ahead, 2 a car
// blocks from behind, 4 stuck at the outside wall, 8 at the inside wall (4
// and 8 come with 1); uCount: decision updates spent recovering in a row;
// iBlocker: the car that blocks (index, -1 none); while bToPoint is 1 the
// car drives to vPoint, along vDir or backing away from it. A wall hit
// (the collision event) starts that mode with the point it hit and the
// wall's normal.
struct AIMRecoverData_t {
  u32 uFlags;
  u32 uCount;
  s32 iBlocker;
  u8 bToPoint;
  Vec4_t vPoint;
  Vec4_t vDir;
};
static_assert(sizeof(AIMRecoverData_t) == sizeof(AIManeuver_t::afData));
inline AIMRecoverData_t AIMGetRecoverData(const AIManeuver_t* m) {
  AIMRecoverData_t d{};
  std::memcpy(&d, m->afData, sizeof d);
  return d;
}
inline void AIMSetRecoverData(AIManeuver_t* m, const AIMRecoverData_t& d) { std::memcpy(m->afData, &d, sizeof d); }

// ---- [SECTION] Racing speed (aimspeed.cpp) -----------------------------------------------------
void AIManeuverUpdateSpeed(Car_t* car);
void AIMRacingSpeedSelection(Car_t* car);
void AIManeuverResetSpeedHandicap(Car_t* car);
f32 AIMMaxRacingSpeedToAvoid(const Car_t* car);
f32 AIMMaxPitDrivingSpeedToAvoid(const Car_t* car, UrgencyE* out);
f32 AIMMaxSpeedToAvoidCar(const Car_t* car, const Car_t* other, f32 gap, f32 closing);
void AIMSetMaxRacingSpeedToAvoidLookahead(f32 feet);
f32 AIMGetMaxRacingSpeedToAvoidLookahead();
f32 _AIMMinSafeDist(const Car_t* car);
// Race time in 60 Hz ticks, the handicap ramp's clock.
u32 AIMSpeedNow();
