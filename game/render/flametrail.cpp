// Flame trails: while a car's fuel tank burns, a drop point behind it lays
// a burning patch on the track every foot it travels, at most eight at
// once; each patch burns out on its own.
#include "game/render/flametrail.h"

#include <cmath>

#include "game/render/effects.h"
#include "game/render/particles.h"
#include "game/render/presrand.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"

// Follows one car at a time and turns its travel into burning patches. An update brings the car's
// drop point into world space, walks from the last drop towards it in fixed steps with a particle
// system started at each, then ages the live patches. Emitter slots are kept apart from the car
// entry, so patches go on burning after the trail stops. A slot is free exactly when its pSys is
// null.
FlameTrailCar_t _FlameTrail_aCars[1];
FlameTrailEmitter_t _FlameTrail_aEmitters[FLAMETRAIL_NUM_EMITTERS];
s32 _FlameTrail_iNumEmitters;

namespace {
constexpr f32 kDropHalfWidth = 2.5f, kJitter = 1.0f, kStep = 1.0f;
constexpr f32 kLifeMin = 0.8f, kLifeMax = 1.2f, kLifePerFrame = 0.01f;
// A jump this long is a teleport, not travel: the trail starts again there.
constexpr f32 kMaxTravel = 1000.0f;

Vec3_t WorldDrop(const FlameTrailCar_t& t) {
  const Mat_t& m = t.pCar->pPhysObj->mOrientation;
  const Vec3_t& p = t.vLocalDrop;
  return {m.m[0] * p.vx + m.m[1] * p.vy + m.m[2] * p.vz + m.m[3],
          m.m[4] * p.vx + m.m[5] * p.vy + m.m[6] * p.vz + m.m[7],
          m.m[8] * p.vx + m.m[9] * p.vy + m.m[10] * p.vz + m.m[11]};
}

void DropEmitter(const Vec3_t& at, const PTrackLoc_t* loc) {
  if (_FlameTrail_iNumEmitters > FLAMETRAIL_NUM_EMITTERS - 1) return;
  FlameTrailEmitter_t* e = nullptr;
  for (FlameTrailEmitter_t& x : _FlameTrail_aEmitters)
    if (!x.pSys) {
      e = &x;
      break;
    }
  if (!e) return;
  const Vec4_t p = {at.vx, at.vy, at.vz, 0.0f};
  MatMakeUnitMatrix(&e->mPlacement);
  e->mPlacement.m[3] = at.vx;
  e->mPlacement.m[7] = at.vy;
  // The patch sits at the track's height when a location is known, otherwise at the height of the
  // drop point itself.
  e->mPlacement.m[11] = loc ? PtkGetAlt(loc, &p) : at.vz;
  const Particles_parm_t r{PARTICLE_FLAME_TRAIL, &e->mPlacement, nullptr, 0, nullptr, nullptr};
  e->pSys = ParticleAdd(&r);
  // On failure pSys is still null and the count is unchanged, so the slot stays free.
  if (!e->pSys) return;
  e->fLife = PresRangeRandF(kLifeMin, kLifeMax);
  ++_FlameTrail_iNumEmitters;
}

void ClearEmitters() {
  for (FlameTrailEmitter_t& e : _FlameTrail_aEmitters) {
    if (e.pSys) ParticleDel(e.pSys);
    e.pSys = nullptr;
  }
}
}  // namespace

// Forgets the particle systems without deleting them, which is why FlameTrailReset clears the
// emitters first.
void FlameTrailInit() {
  _FlameTrail_iNumEmitters = 0;
  for (FlameTrailEmitter_t& e : _FlameTrail_aEmitters) e.pSys = nullptr;
  _FlameTrail_aCars[0] = {};
}

void FlameTrailShutdown() { ClearEmitters(); }

void FlameTrailReset() {
  ClearEmitters();
  FlameTrailInit();
}

void FlameTrailStart(Car_t* car) {
  FlameTrailCar_t& t = _FlameTrail_aCars[0];
  // One car holds the trail until FlameTrailStop; a start for another car meanwhile is ignored.
  if (t.pCar || !car || !car->pPhysObj) return;
  t.vLocalDrop = DROP_POINT_OFFSET;
  t.vLocalDrop.vx = PresRangeRandF(-kDropHalfWidth, kDropHalfWidth);
  t.pCar = car;
  // The first update measures travel from here, not from a stale point.
  t.vLastDrop = WorldDrop(t);
}

void FlameTrailStop(Car_t* car) {
  if (car && _FlameTrail_aCars[0].pCar == car) _FlameTrail_aCars[0] = {};
}

void FlameTrailUpdate(u32) {
  FlameTrailCar_t& t = _FlameTrail_aCars[0];
  if (t.pCar && t.pCar->pPhysObj) {
    const Vec3_t now = WorldDrop(t);
    const Vec3_t d = {now.vx - t.vLastDrop.vx, now.vy - t.vLastDrop.vy, now.vz - t.vLastDrop.vz};
    f32 dist = std::sqrt(d.vx * d.vx + d.vy * d.vy + d.vz * d.vz);
    if (!std::isfinite(dist) || dist > kMaxTravel) {
      t.vLastDrop = now;
    } else if (dist > kStep) {
      const Vec3_t step = {d.vx / dist, d.vy / dist, d.vz / dist};
      const Vec4_t& lat = t.pCar->pPhysObj->vXAxis;
      const PTrackLoc_t* loc = t.pCar->pTrackLoc ? &t.pCar->pTrackLoc->ground : nullptr;
      // The remainder carries over: 3.4 feet lays three patches and leaves vLastDrop 0.4 behind
      // the car. With all slots taken the point still advances, so no backlog builds up.
      while (dist > kStep) {
        dist -= kStep;
        t.vLastDrop = {t.vLastDrop.vx + step.vx, t.vLastDrop.vy + step.vy, t.vLastDrop.vz + step.vz};
        const f32 j = PresRangeRandF(-kJitter, kJitter);
        DropEmitter({t.vLastDrop.vx + lat.vx * j, t.vLastDrop.vy + lat.vy * j, t.vLastDrop.vz + lat.vz * j}, loc);
      }
    }
  }
  for (FlameTrailEmitter_t& e : _FlameTrail_aEmitters) {
    if (!e.pSys) continue;
    // Counted per update, not by elapsed time: a life of 0.8 to 1.2 lasts roughly 80 to 120
    // updates.
    e.fLife -= kLifePerFrame;
    if (e.fLife < 0.0f) {
      ParticleAutoDelZeroEmit(e.pSys);
      e.pSys = nullptr;
      --_FlameTrail_iNumEmitters;
    }
  }
}
