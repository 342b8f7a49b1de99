// Sparks: per car ten kinds, each with its particle type, placement, ground
// rule and sound. Kept kinds follow the car every tick and stop once their
// system ends or their conditions go; the per-frame generator posts the
// events of roof scrapes and of blown tyres' rims.
//
// [SECTION] tables and state
// [SECTION] conditions
// [SECTION] start and stop
// [SECTION] update and generator
#include "game/render/sparks.h"

#include <cmath>
#include <cstring>

#include "game/audio/nsndgame.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/race/eventqueue.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/render/effects.h"
#include "game/render/evparticles.h"
#include "game/render/particles.h"
#include "game/render/presrand.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"

// ---- [SECTION] tables and state -------------------------------------------------------------
const f32 _Sparks_fVelCompCoeffs[SPARKS_NUM_KINDS] = {0.6f, 0.6f, 0.6f, 0.6f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.6f};

namespace {
// Kind numbers index all the per-kind tables and the slots of a car. Kinds 4 to 7 are the rims,
// one per wheel, so the wheel is kind - kRim0.
constexpr s32 kWall = 0, kWallTrail = 1, kKind2 = 2, kBottomOut = 3, kRim0 = 4, kKind8 = 8, kRoof = 9;
constexpr s32 kParticleOfKind[SPARKS_NUM_KINDS] = {16, 17, 15, 13, 18, 18, 18, 18, 14, 13};
constexpr s32 kEventOfKind[SPARKS_NUM_KINDS] = {13, 14, 15, 16, 17, 17, 17, 17, 18, 16};
// The x part is applied towards the car's centre line on either side, see the wall case in
// SparksSystemActivate.
constexpr Vec3_t _Sparks_CollisionWallOffset = {-0.3f, 0.0f, 0.55f};
constexpr Vec3_t _Sparks_CollisionWall2Offset = {-0.3f, -3.0f, 0.8f};
constexpr Vec3_t kRoofPoint = {0.0f, 0.0f, 4.38f};
constexpr f32 kBottomX = 3.125f, kBottomY = 6.1f, kWorldFixedY = 2.0f;
constexpr f32 kSlideSpeed2 = 0.4f, kRoofReach = 2.5f;
constexpr s32 kRandomPassTicks = 9;
constexpr f32 kRimSlide = 0.05f, kRimMomentum2 = 2000.0f, kRimThrottle = 0.85f;

// Holds only the kinds that Kept accepts. A filled slot may point to a system that has already
// ended, until the next update empties it.
ParticleSysObjT* _Sparks_pCarSystems[SPARKS_NUM_CARS][SPARKS_NUM_KINDS];
u32 _Sparks_uCarBottomoutSystemTypes[SPARKS_NUM_CARS];
Mat_t _Sparks_IdentMatrix;
u8 _Sparks_bInit;
s32 _Sparks_iTickCount;

// Kinds 2, 3 and 8 are started and let go: no slot is filled, so they can't be updated, stopped or
// reported as active.
bool Kept(s32 kind) { return kind == kWall || kind == kWallTrail || (kind >= kRim0 && kind < kKind8) || kind == kRoof; }
bool Rim(s32 kind) { return kind >= kRim0 && kind < kKind8; }
bool AllowedGround(u32 surface) {
  return surface == 0 || surface == 3 || surface == 4 || surface == 6 || surface == 7;
}
// A car without a track location reads as surface 0, which AllowedGround accepts.
u32 GroundSurface(const Car_t* car) { return car->pTrackLoc ? PtkGetSurfType(&car->pTrackLoc->ground) : 0; }
void TrackPlane(const Car_t* car, Vec4_t* plane) {
  *plane = {0.0f, 0.0f, 1.0f, 0.0f};
  if (car->pTrackLoc) PtkGetPlaneEqn(&car->pTrackLoc->ground, plane);
}
// Positive while the car stands upright relative to the ground, negative once it is tipped past
// its side. The slope counts, not the world's vertical.
f32 UpDotGround(const Car_t* car) {
  const Vec4_t& up = car->pPhysObj->vZAxis;
  const Vec4_t n = car->pTrackLoc ? car->pTrackLoc->vGroundPlane : Vec4_t{0.0f, 0.0f, 1.0f, 0.0f};
  return up.vx * n.vx + up.vy * n.vy + up.vz * n.vz;
}
// Also refuses a car without a physics body, so callers can use pPhysObj without testing it.
Car_t* CarAt(s32 index) {
  Car_t* car = index >= 0 && index < SPARKS_NUM_CARS ? CarGetByIndex(index) : nullptr;
  return car && car->pPhysObj ? car : nullptr;
}
// Goes through the event queue instead of calling start or stop directly, so the slots don't
// change at this point.
void Post(Car_t* car, s32 type, u8 index, u8 on) {
  RaceEventCarParticles_T p;
  p.car = EQCarToSlot(car);
  p.tire = index;
  p.on = on;
  p.particleType = type;
  EQEnqueueEvent(sizeof p, EQ_CarParticles, &p, 0);
}
void ShutdownKind(Car_t* car, s32 kind);
}  // namespace

// ---- [SECTION] conditions ---------------------------------------------------------------------
s32 SparksKindOf(s32 eventType, s32 index) {
  switch (eventType) {
    case 13: return kWall;
    case 14: return kWallTrail;
    case 15: return kKind2;
    // Two kinds share event 16: index 0 is the bottom-out, anything else the roof. The generator
    // posts the roof with index 1.
    case 16: return index == 0 ? kBottomOut : kRoof;
    // Rims of wheels 0-3 only: a larger index would name other kinds.
    case 17: return index >= 0 && index < 4 ? kRim0 + index : -1;
    case 18: return kKind8;
    default: return -1;
  }
}

u8 _CarIsSlidingOnGroundUpsideDown(const Car_t* car) {
  if (!car || !car->pPhysObj) return 0;
  const PhysObj_t& b = *car->pPhysObj;
  const f32 v2 = b.vVelocity.vx * b.vVelocity.vx + b.vVelocity.vy * b.vVelocity.vy + b.vVelocity.vz * b.vVelocity.vz;
  // Compares squared speed, so the limit is a speed of about 0.63. Written as negated tests, it
  // also refuses a NaN.
  if (!(v2 > kSlideSpeed2) || !(UpDotGround(car) < 0.0f)) return 0;
  const f32 height = b.uType < PHYSOBJ_NUM_TYPES ? Physics_Constants[b.uType].fHeight : 0.0f;
  const f32 ground = car->pTrackLoc ? PtkGetAlt(&car->pTrackLoc->ground, &b.vPosition) : 0.0f;
  // The body's height is taken off its position before comparing: with height 2 and ground at 10,
  // the car counts as scraping below z = 14.5.
  return b.vPosition.vz - height < ground + kRoofReach ? 1 : 0;
}

u8 _SparksAllowSparkEvent(s32 kind, const Car_t* car) {
  if (!car || !car->pPhysObj || kind < 0 || kind >= SPARKS_NUM_KINDS) return 0;
  // Wall kinds and kind 2 keep surface 0 and a true flag, so for them only the upright test below
  // matters.
  u32 surface = 0;
  bool flag = true;
  if (Rim(kind)) {
    const s32 w = kind - kRim0;
    surface = car->pTires ? u8(car->pTires[w].uSurface) : 0;
    // Each wheel has its own bit: kind 6 is wheel 2 and needs bit 2, value 4. Without damage data
    // no rim may spark.
    flag = car->pDamage && (car->pDamage->uTireFlags >> w & 1);
  } else if (kind == kBottomOut || kind == kKind8 || kind == kRoof) {
    surface = GroundSurface(car);
  }
  if (UpDotGround(car) >= 0.0f) return flag && AllowedGround(surface) ? 1 : 0;
  // Upside down, only the roof may spark, and here the surface is not looked at; the generator
  // checks it before posting.
  return kind == kRoof && _CarIsSlidingOnGroundUpsideDown(car) ? 1 : 0;
}

u8 _SparksChooseBottomOutLocation(f32* x, f32* y) {
  *x = PresRangeRandF(-kBottomX, kBottomX);
  *y = PresRangeRandF(-kBottomY, kBottomY);
  // True for the strip with y within 2 of the middle and x on the zero or negative side, about a
  // sixth of the rectangle (4 / 12.2 * 1 / 2). The caller then uses the world particle type
  // instead of the car-bound one.
  return -kWorldFixedY <= *y && *y <= kWorldFixedY && *x <= 0.0f ? 1 : 0;
}

// ---- [SECTION] start and stop -------------------------------------------------------------------
void SparksInit() {
  std::memset(_Sparks_pCarSystems, 0, sizeof _Sparks_pCarSystems);
  std::memset(_Sparks_uCarBottomoutSystemTypes, 0, sizeof _Sparks_uCarBottomoutSystemTypes);
  MatMakeUnitMatrix(&_Sparks_IdentMatrix);
  _Sparks_iTickCount = 0;
  _Sparks_bInit = 1;
}

// Only forgets the pointers; no system or sound is stopped here. Starting, stopping, updating and
// generating then do nothing until SparksInit runs again.
void SparksShutdown() {
  // The systems go back with their pools.
  std::memset(_Sparks_pCarSystems, 0, sizeof _Sparks_pCarSystems);
  _Sparks_bInit = 0;
}

// Returns 1 when a system was started and 0 when the request was refused, when a kept one is
// already running, or when no particle system could be had.
s32 SparksSystemActivate(const RaceEventCarParticles_T* p) {
  if (!p || !_Sparks_bInit) return 0;
  Car_t* car = EvParticlesCar(p->car);
  const s32 kind = SparksKindOf(p->particleType, p->tire);
  if (!car || kind < 0 || car->iCarIndex < 0 || car->iCarIndex >= SPARKS_NUM_CARS) return 0;
  // Must come before the physics body is used below, since this is the test that refuses a car
  // without one.
  if (!_SparksAllowSparkEvent(kind, car)) return 0;
  ParticleSysObjT*& slot = _Sparks_pCarSystems[car->iCarIndex][kind];
  // Makes repeated requests harmless: the generator posts a rim again on each pass while its
  // conditions hold. A system that has ended is dropped and replaced.
  if (slot && slot->active) return 0;
  slot = nullptr;

  // A copy, because the placement is written into it below and the shared matrix has to stay a
  // unit matrix.
  Mat_t local = _Sparks_IdentMatrix;
  const Vec3_t c = {p->point[0], p->point[1], p->point[2]};
  Vec3_t at = c;
  Vec4_t plane;
  TrackPlane(car, &plane);
  // Defaults for all kinds: bound to the car's orientation and colliding with the ground plane.
  // The cases below change what differs; kinds 2 and 8 keep the event's point as their place.
  Particles_parm_t r{u32(kParticleOfKind[kind]), &car->pPhysObj->mOrientation, &local, 1, &plane, car};
  switch (kind) {
    case kWall: {
      // The trailing companion starts first, from a copy: the queued
      // record stays as it was posted.
      RaceEventCarParticles_T trail = *p;
      trail.particleType = kEventOfKind[kWallTrail];
      // Goes one level deep only, as the trail case starts nothing itself. Its result is ignored,
      // so the wall sparks don't depend on it.
      SparksSystemActivate(&trail);
      // The offset is negative, so the point moves inwards on both sides: x = 3 becomes 2.7 and x
      // = -3 becomes -2.7.
      at = {c.vx >= 0.0f ? c.vx + _Sparks_CollisionWallOffset.vx : c.vx - _Sparks_CollisionWallOffset.vx, c.vy,
            c.vz + _Sparks_CollisionWallOffset.vz};
      r.numColPlanes = 0;
      break;
    }
    case kWallTrail:
      at = {c.vx >= 0.0f ? c.vx + _Sparks_CollisionWall2Offset.vx : c.vx - _Sparks_CollisionWall2Offset.vx,
            c.vy + _Sparks_CollisionWall2Offset.vy, c.vz + _Sparks_CollisionWall2Offset.vz};
      r.numColPlanes = 0;
      break;
    case kBottomOut: {
      f32 x, y;
      const u8 fixed = _SparksChooseBottomOutLocation(&x, &y);
      _Sparks_uCarBottomoutSystemTypes[car->iCarIndex] = fixed;
      at = {x, y, 0.0f};
      if (fixed) {
        at = {0.0f, 0.0f, 0.0f};
        r.type = PARTICLE_BOTTOM_OUT_WORLD;
        r.pParentXform = &_Sparks_IdentMatrix;
        r.numColPlanes = 0;
      }
      break;
    }
    case kRoof: at = kRoofPoint; break;
    default:
      if (Rim(kind)) {
        const Vec4_t* t = CarPhysGetTirePos(kind - kRim0);
        at = {t->vx, t->vy, t->vz};
      }
      break;
  }
  if (!r.numColPlanes) r.pColPlanes = nullptr;
  // Elements 3, 7 and 11 are the translation of the matrix.
  local.m[3] = at.vx, local.m[7] = at.vy, local.m[11] = at.vz;
  ParticleSysObjT* s = ParticleAdd(&r);
  if (!s) return 0;

  if (Rim(kind)) {
    ParticlesInitEmitPos(s);
    NSndScrapesSetSparking(1);
  } else if (kind == kBottomOut) {
    ParticlesInitEmitPos(s);
  } else if (kind == kKind8) {
    s->bSpreadEmission = 0;
    s->uUserFlags = 1;
    s->hasParentXform = 0;
  } else if (kind == kRoof) {
    s->controllerType = PCT_SELF;
    s->termCond = PTERM_NONE;
    ParticlesInitEmitPos(s);
    const Vec3_t pos = {car->pPhysObj->vPosition.vx, car->pPhysObj->vPosition.vy, car->pPhysObj->vPosition.vz};
    NSndScrapesStartRoofToGround(car, &pos, 0.0f);
  }
  // For the other kinds the pointer is not stored, so nothing here touches them after this call.
  if (Kept(kind)) slot = s;
  return 1;
}

namespace {
// Empties the slot as it hands the system over, so no pointer stays behind to a system about to be
// released.
ParticleSysObjT* Take(s32 carIndex, s32 kind) {
  ParticleSysObjT* s = _Sparks_pCarSystems[carIndex][kind];
  _Sparks_pCarSystems[carIndex][kind] = nullptr;
  return s;
}

void ShutdownKind(Car_t* car, s32 kind) {
  const s32 i = car->iCarIndex;
  ParticleSysObjT* s = Take(i, kind);
  if (kind == kRoof) {
    // Without a system there is no roof sound to stop either, so a second stop does nothing.
    if (!s) return;
    ParticleAutoDelZeroEmit(s);
    NSndScrapesStopRoofToGround(car);
  } else if (kind == kWall) {
    ParticleAutoDelZeroEmit(s);
    // The trail was started together with the wall sparks and ends with them.
    ParticleAutoDelZeroEmit(Take(i, kWallTrail));
  } else if (kind == kWallTrail) {
    ParticleAutoDelZeroEmit(s);
  } else if (Rim(kind) && s) {
    ParticleAutoDelZeroEmit(s);
    NSndScrapesSetSparking(0);
  }
}
}  // namespace

void SparksSystemShutdown(const RaceEventCarParticles_T* p) {
  if (!p || !_Sparks_bInit) return;
  Car_t* car = EvParticlesCar(p->car);
  const s32 kind = SparksKindOf(p->particleType, p->tire);
  if (!car || kind < 0 || car->iCarIndex < 0 || car->iCarIndex >= SPARKS_NUM_CARS) return;
  ShutdownKind(car, kind);
}

// Reports a filled slot, not a running system: one that ended by itself still counts until the
// next update clears it.
u8 SparksSystemActive(s32 eventType, s32 carIndex, s32 index) {
  const s32 kind = SparksKindOf(eventType, index);
  if (!_Sparks_bInit || kind < 0 || carIndex < 0 || carIndex >= SPARKS_NUM_CARS) return 0;
  return _Sparks_pCarSystems[carIndex][kind] ? 1 : 0;
}

ParticleSysObjT* SparksGetSystem(s32 carIndex, s32 kind) {
  if (carIndex < 0 || carIndex >= SPARKS_NUM_CARS || kind < 0 || kind >= SPARKS_NUM_KINDS) return nullptr;
  return _Sparks_pCarSystems[carIndex][kind];
}

// ---- [SECTION] update and generator ---------------------------------------------------------------
namespace {
void UpdateKind(s32 kind, Car_t* car, const Vec4_t& v) {
  const s32 i = car->iCarIndex;
  ParticleSysObjT* s = _Sparks_pCarSystems[i][kind];
  if (!s) return;
  // Rims and the roof are tested again on each update, so they stop as soon as the tyre bit or the
  // ground no longer fits. The other kinds were tested only at their start.
  if ((Rim(kind) || kind == kRoof) && !_SparksAllowSparkEvent(kind, car)) {
    ShutdownKind(car, kind);
    return;
  }
  if (Rim(kind) && s->collisionType == PCOL_PLANE) {
    Vec4_t plane;
    TrackPlane(car, &plane);
    PColPlaneTypeT pl;
    // The plane is read, changed and written back whole, which keeps the fields not set here. It
    // is renewed on each update because the car moves over changing ground.
    std::memcpy(&pl, s->collisionData, sizeof pl);
    pl.planeNorm = {plane.vx, plane.vy, plane.vz};
    pl.planePoint = {car->pPhysObj->vPosition.vx, car->pPhysObj->vPosition.vy, car->pPhysObj->vPosition.vz};
    std::memcpy(s->collisionData, &pl, sizeof pl);
  }
  if (s->active) {
    // Share of the car's velocity given to the emitter: at 50, wall and roof sparks get 30 and rim
    // sparks the full 50.
    const f32 k = _Sparks_fVelCompCoeffs[kind];
    s->emitterVel = {v.vx * k, v.vy * k, v.vz * k};
    return;
  }
  // The system ended by itself: its sounds end with it.
  if (Rim(kind)) NSndScrapesSetSparking(0);
  if (kind == kRoof) NSndScrapesStopRoofToGround(car);
  if (kind == kWall && _Sparks_pCarSystems[i][kWallTrail]) ShutdownKind(car, kWallTrail);
  _Sparks_pCarSystems[i][kind] = nullptr;
}
}  // namespace

void SparksSystemUpdateAll(s32 carIndex, const Vec4_t* velocity) {
  if (!_Sparks_bInit || !velocity) return;
  Car_t* car = CarAt(carIndex);
  if (!car) return;
  // Kinds 8, 2 and 3 never fill a slot, so UpdateKind returns at once for them.
  for (s32 kind : {kKind8, kWall, kKind2, kBottomOut, 4, 5, 6, 7, kRoof}) UpdateKind(kind, car, *velocity);
}

void SparksGenerateRandomEffects() {
  if (!_Sparks_bInit) return;
  _Sparks_iTickCount += s32(RaceManagerGetProcessedTicks(1));
  s32 racers = GameGetNumRacers();
  // The slots are sized by SPARKS_NUM_CARS, so more racers than that are left out.
  if (racers > SPARKS_NUM_CARS) racers = SPARKS_NUM_CARS;
  for (s32 i = 0; i < racers; ++i) {
    Car_t* car = CarAt(i);
    if (!car) continue;
    const bool sliding = _CarIsSlidingOnGroundUpsideDown(car) != 0;
    const bool ground = AllowedGround(GroundSurface(car));
    const bool active = SparksSystemActive(16, i, 1) != 0;
    // Roof scrapes are judged on each call: start when sliding on allowed ground without a system,
    // stop when either condition goes, and otherwise carry the sound along with the car.
    if (!active && sliding && ground) {
      Post(car, 16, 1, 1);
    } else if (active && !(sliding && ground)) {
      Post(car, 16, 1, 0);
    } else if (active) {
      const Vec3_t pos = {car->pPhysObj->vPosition.vx, car->pPhysObj->vPosition.vy, car->pPhysObj->vPosition.vz};
      NSndScrapesContinueRoofScrape(car, &pos, 0.0f);
    }
  }
  // The rims below are looked at only once ten or more ticks have added up: with 4 ticks a call,
  // that is the third call. The count restarts only after a full pass.
  if (_Sparks_iTickCount <= kRandomPassTicks) return;
  for (s32 i = 0; i < racers; ++i) {
    Car_t* car = CarAt(i);
    if (!car) continue;
    // A car driven on this machine is always looked at; AI and remote cars only when a player sees
    // them.
    const bool local = car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE && !car->iRemote;
    if (!local && !RMOGetCarSeenByPlayer(i)) continue;
    const Vec4_t& m = car->pPhysObj->vMomentum;
    // Squared length, compared with a squared limit: 2000 stands for a momentum of about 44.7.
    const f32 M = m.vx * m.vx + m.vy * m.vy + m.vz * m.vz;
    // The low four bits are the wheels: 0b0101 means wheels 0 and 2.
    const u8 blown = car->pDamage ? u8(car->pDamage->uTireFlags & 0xF) : 0;
    const f32 throttle = car->pPhysics ? car->pPhysics->fThrottle : 0.0f;
    for (s32 w = 0; w < 4; ++w) {
      // With a tyre blown only the blown ones are looked at; the update
      // stops a rim whose bit went.
      if (!(blown >> w & 1)) {
        if (!blown && SparksSystemActive(17, i, w)) Post(car, 17, u8(w), 0);
        continue;
      }
      const f32 slide = car->pTires ? car->pTires[w].afEffect[2] : 0.0f;
      // One of the three is enough: a sliding wheel, a fast car or a nearly full throttle. When
      // none holds, a rim still sparking is stopped.
      if (slide > kRimSlide || M > kRimMomentum2 || throttle > kRimThrottle)
        Post(car, 17, u8(w), 1);
      else if (SparksSystemActive(17, i, w))
        Post(car, 17, u8(w), 0);
    }
  }
  _Sparks_iTickCount = 0;
}
