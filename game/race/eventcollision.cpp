// Collision event handler: the frame's ground, wall and car contacts become
// body damage, crash and scrape sounds, rumble, style points, respect, the AI's
// wall recovery and the demo camera's cut to a crash.
//
// [SECTION] helpers
// [SECTION] ground and wall
// [SECTION] car to car
// [SECTION] handler
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "Source/Common/maths/maths.h"
#include "game/ai/aicore.h"
#include "game/ai/aimaneuver.h"
#include "game/audio/nsound.h"
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/race/eventqueue.h"
#include "game/race/input.h"
#include "game/race/raceevents_local.h"
#include "game/race/racecamera.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/respect.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"

u32 _uiLastCrashEventTime = 0;

// ============================================================================
// [SECTION] helpers
// ============================================================================

namespace {
constexpr s32 kWall = 0;
constexpr s32 kGround = 1;
constexpr s32 kCar = 2;

// A human's car, local or remote.
bool IsHuman(const Car_t* car) { return car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE; }

// Damage is not applied to a car in the pits, except when a replay shows it.
bool PitProtected(const Car_t* car) { return RMOGetCarIsInPits(car->iCarIndex) && !RSRaceStageIsReplay(); }

bool Damageable(const Car_t* car) { return BDCarTakesBodyDamage(car) && !PitProtected(car); }

bool OutOfRace(const Car_t* car) { return AICarIsOutOfRace(car->iCarIndex) != 0; }

// The rigid bodies' yaw angles apart, 0 to half a turn.
s32 YawDifference(const Car_t* a, const Car_t* b) {
  return MathAngleDiff(a->pPhysObj->oAngles.vz, b->pPhysObj->oAngles.vz);
}

f32 Distance(const Car_t* a, const Car_t* b) {
  const Vec4_t& p = a->pPhysObj->vPosition;
  const Vec4_t& q = b->pPhysObj->vPosition;
  const f32 dx = p.vx - q.vx;
  const f32 dy = p.vy - q.vy;
  const f32 dz = p.vz - q.vz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
}  // namespace

// ============================================================================
// [SECTION] ground and wall
// ============================================================================

namespace {
void _HandleGroundCollision(Car_t* car, const RaceEventCollision& e) {
  const Vec4_t point{e.point[0], e.point[1], e.point[2], e.point[3]};
  const Vec4_t impulse{e.impulse[0], e.impulse[1], e.impulse[2], e.impulse[3]};
  if (Damageable(car)) BDApplyGeneralDamage(car, &point, kGround, e.magnitude);
  if (IsHuman(car)) RumbleDoCollision(car->cPlayerIndex, &impulse, e.magnitude);
  NSndCollisionCarGround(car, &point, e.magnitude);
}

// A car driven into the wall gets the AI's Recover manoeuvre, with the point
// it hit and the wall's normal to back away along. Both manoeuvre records
// are written, so the next decision update continues the recovery.
void _RecoverFromWall(Car_t* car) {
  // Computer drivers, and local players' cars while the AI drives them.
  if (car->cPlayerIndex != CAR_PLAYER_AI) {
    if (!CarIsHuman(car)) return;
    const s32 state = RMOGetCarState(car->iCarIndex);
    if (state == AI_STATE_PLAYERCONTROL || state == AI_STATE_PLAYERREMOTECONTROL) return;
  }
  if (!car->pTrackLoc || !car->pPhysObj) return;
  const PTrackLoc_t& wall = car->pTrackLoc->wall;
  if (wall.kind != PTK_POLY_WALL4) return;
  Vec3_t normal;
  PtkGetNormal(&wall, &normal);
  const Vec4_t& dir = car->pPhysObj->vYAxis;
  const f32 facing = std::fabs(normal.vx * dir.vx + normal.vy * dir.vy + normal.vz * dir.vz);
  const PtkQuad_t* quad = PtkGetWallQuadFromLoc(&wall);
  if (!(facing > 0.6f) && !(quad && quad->surface == 1)) return;
  if (AICarIsFacingWrongWay(car)) return;
  AICarData_t* ai = AICarGetData(car);
  if (!ai) return;
  AIMRecoverData_t data{};
  data.uFlags = 1;
  data.uCount = 0;
  data.iBlocker = -1;
  data.bToPoint = 1;
  data.vPoint = car->pPhysObj->vPosition;
  data.vDir = {normal.vx, normal.vy, normal.vz, 0.0f};
  for (AIManeuver_t* m : {&ai->CurManeuver, &ai->PrevManeuver}) {
    m->eManeuver = AIM_RECOVER;
    m->iTargetCar = -1;
    AIMSetRecoverData(m, data);
  }
}

void _HandleWallCollision(Car_t* car, const RaceEventCollision& e) {
  const Vec4_t point{e.point[0], e.point[1], e.point[2], e.point[3]};
  const Vec4_t impulse{e.impulse[0], e.impulse[1], e.impulse[2], e.impulse[3]};
  if (Damageable(car)) BDApplyGeneralDamage(car, &point, kWall, e.magnitude);
  NSndCollisionCarWall(car, &point, e.magnitude);
  if (IsHuman(car)) {
    // A car hardly moving rumbles with the hit alone; a moving one at least
    // a little.
    const f32 speed = car->pPhysics ? car->pPhysics->fSpeed : 0.0f;
    const f32 intensity = std::fabs(speed) <= 5.0f ? e.magnitude : (e.magnitude > 4.75f ? e.magnitude : 4.75f);
    RumbleDoCollision(car->cPlayerIndex, &impulse, intensity);
    if (StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance()) sp->ProcessCollision(car, kWall, e.magnitude);
  }
  _RecoverFromWall(car);
}
}  // namespace

// ============================================================================
// [SECTION] car to car
// ============================================================================

namespace {
struct CarContact_t {
  Car_t* car;
  Car_t* other;
  Vec4_t point;       // the first car's body frame
  Vec4_t otherPoint;  // the other car's body frame
  Vec4_t world;
  f32 magnitude;
};

void _HandleCarTireStamp(const CarContact_t& c) {
  s32 marks = 0;
  if (Damageable(c.car) && BDApplyTireMark(c.car, &c.point) != -1) ++marks;
  if (Damageable(c.other) && BDApplyTireMark(c.other, &c.otherPoint) != -1) ++marks;
  if (marks) NSndScrapesCarCarDonut(c.car, c.other, &c.world);
}

// Scrapes mark the paint even in the pits.
void _HandleCarScrape(const CarContact_t& c) {
  if (c.magnitude < 5.0f) {
    if (BDCarTakesBodyDamage(c.car)) BDApplyScrapeDamage(c.car, &c.point, c.magnitude);
    if (BDCarTakesBodyDamage(c.other)) BDApplyScrapeDamage(c.other, &c.otherPoint, c.magnitude);
  } else {
    s32 marks = 0;
    if (BDCarTakesBodyDamage(c.car) && BDApplyTireMark(c.car, &c.point) != -1) ++marks;
    if (BDCarTakesBodyDamage(c.other) && BDApplyTireMark(c.other, &c.otherPoint) != -1) ++marks;
    if (marks) NSndScrapesCarCarDonut(c.car, c.other, &c.world);
  }
  if (!NSndScrapesCarCarIsStarted(c.car, c.other))
    NSndScrapesStartCarCar(c.car, c.other, &c.world, c.magnitude);
  else
    NSndScrapesContinueCarScrape(c.car, c.other, &c.world, c.magnitude);
}

void _HandleCarDamage(const CarContact_t& c) {
  if (Damageable(c.car)) BDApplyGeneralDamage(c.car, &c.point, kCar, c.magnitude);
  if (Damageable(c.other)) BDApplyGeneralDamage(c.other, &c.otherPoint, kCar, c.magnitude);
  // The demo camera cuts to a big crash, but not to every crash of a pile-up.
  if (!RSRaceTypeIsDemo() && !RSRaceTypeIsRaceWeekend()) return;
  if (!(c.magnitude >= 100.0f)) return;
  const u32 now = TIMEGetTime();
  if (now - _uiLastCrashEventTime > 5000u) {
    CamDemoDirectorForceTargets(CamGameGetCamera(0), c.car, c.other);
    _uiLastCrashEventTime = now;
  }
}

void _HandleCarCollision(Car_t* car, Car_t* other, const RaceEventCollision& e) {
  if (!other || !other->pPhysObj) return;
  const bool pace = other->pInfo && other->pInfo->iCarType == CAR_TYPE_PACE;
  if (OutOfRace(other) && !pace && !RSRaceStageIsReplay()) return;
  CarContact_t c{car, other, {e.point[0], e.point[1], e.point[2], e.point[3]}, {}, {}, e.magnitude};
  c.world = c.point;
  CarPointFromLocalToWorldSpace(&c.world, car);
  c.otherPoint = c.world;
  CarPointFromWorldToLocalSpace(&c.otherPoint, other);
  const Vec4_t impulse{e.impulse[0], e.impulse[1], e.impulse[2], e.impulse[3]};
  NSndCollisionCarCar(car, other, &c.point, &c.otherPoint, e.magnitude);
  if (IsHuman(car)) RumbleDoCollision(car->cPlayerIndex, &impulse, e.magnitude);
  if (IsHuman(other)) RumbleDoCollision(other->cPlayerIndex, &impulse, e.magnitude);

  // Side by side and nearly parallel cars rub; a little more angle leaves
  // tire marks; anything else is a hit.
  const s32 yaw = YawDifference(car, other);
  const bool near = Distance(car, other) < EVT_NEAR_DISTANCE;
  const bool scrape = near && yaw <= EVT_SCRAPE_YAW;
  const bool stamp = near && yaw <= EVT_STAMP_YAW;
  if (stamp && !scrape) {
    _HandleCarTireStamp(c);
    _HandleCarDamage(c);
  } else if (scrape) {
    _HandleCarScrape(c);
    if (e.magnitude > BD_MAX_CARCAR_IMPULSE * 0.11111111f) _HandleCarDamage(c);
  } else {
    _HandleCarDamage(c);
  }

  AICLUpdateCollisionRecord(car, other, e.magnitude);

  StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance();
  if (car->cPlayerIndex == CAR_PLAYER_AI && CarIsHuman(other)) {
    RespectPortraitRegisterCollision(other, car);
    if (sp) sp->ProcessCollision(other, kCar, e.magnitude);
  } else if (CarIsHuman(car) && other->cPlayerIndex == CAR_PLAYER_AI) {
    RespectPortraitRegisterCollision(car, other);
    if (sp) sp->ProcessCollision(car, kCar, e.magnitude);
  }
}
}  // namespace

// ============================================================================
// [SECTION] handler
// ============================================================================

// A collision of the frame's ticks, by kind; a car out of the race is left
// alone, except in a replay.
void HandleRaceEventCollision(_VeltraEvent_t* event) {
  if (event->payloadBytes < sizeof(RaceEventCollision)) return;
  RaceEventCollision e;
  std::memcpy(&e, EQPayload(event), sizeof e);
  Car_t* car = EQCarFromSlot(e.car);
  if (!car || !car->pPhysObj) return;
  if (OutOfRace(car) && !RSRaceStageIsReplay()) return;
  switch (e.kind) {
    case kWall:
      _HandleWallCollision(car, e);
      break;
    case kGround:
      _HandleGroundCollision(car, e);
      break;
    case kCar:
      _HandleCarCollision(car, EQCarFromSlot(e.other), e);
      break;
    default:
      break;
  }
}
