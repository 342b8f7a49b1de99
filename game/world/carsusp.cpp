// Suspension, ground contact and surfaces: tire loads from each tire's gap to
// the ground, the ground plane under a car, and putting a car on the ground.
//
// [SECTION] Suspension
// [SECTION] Surfaces
// [SECTION] Putting a car on the ground
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/audio/nsound.h"
#include "game/race/input.h"
#include "game/race/racemonitor.h"
#include "game/world/cardamage.h"
#include "game/world/cardyn.h"
#include "game/world/careffects.h"
#include "game/world/carphys_local.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"

using namespace carphys;

namespace {
constexpr f32 kFullExtension = 0.75f;
constexpr f32 kBentWheelBounce = 1.0728836e-6f;  // per wobble unit
}  // namespace

// ---- [SECTION] Suspension ----------------------------------------------------------------------------
void _CarPhysUpdateSuspensionAndTires(s32 count, u64 mask) {
  SurfaceTableT surfaces;
  SurfaceTableFill(&surfaces);
  const bool gripBonus = _CarPhysGripBonusStage();
  for (s32 i = 0; i < count; ++i) {
    if (!(mask >> i & 1)) continue;
    Car_t* car = &cars[i];
    CarPhysComputeSuspensionAndTireDynamics(car);
    if (State(car) == kStatePlayer) _CarPhysUpdatePlayerTires(car);
    else _CarPhysUpdateAITires(i, car->pPhysics, car->pDamage, car->pTires, car->pPhysObj, surfaces, gripBonus);
  }
}

// The tires' fields are worked in locals and written once: a store to a
// tire could otherwise alias the body, the setup and the parameters.
void CarPhysComputeSuspensionAndTireDynamics(Car_t* car) {
  PhysObj_t* b = car->pPhysObj;
  const VehiclePhysicsParameters_t& P = Params(car);
  CarTire_t* t = car->pTires;
  const Vec4_t zAxis = b->vZAxis;
  if (zAxis.vz > 0.2f) {
    const CarSetup_t* s = car->pSetup;
    const f32 preload[4] = {0.0f, 0.0f, s->fWedge, 0.0f};
    const u8 flats = car->pDamage->uTireFlags;
    bool frontBar = true, rearBar = true;
    f32 bump = 0.0f;
    f32 comp[4], load[4];
    for (int i = 0; i < 4; ++i) {
      comp[i] = t[i].fCompression;
      load[i] = t[i].fLoad;
    }
#if defined(__SSE2__)
    // Without a flat or a bent wheel the four tires go side by side, each
    // lane the scalar operations below in their order.
    const bool plain = flats == 0 && t[0].iWobble <= 0 && t[1].iWobble <= 0 && t[2].iWobble <= 0 && t[3].iWobble <= 0;
    if (plain) {
      const __m128 zero = _mm_setzero_ps();
      const __m128 d = _mm_sub_ps(_mm_setr_ps(t[0].vPosition.vz, t[1].vPosition.vz, t[2].vPosition.vz, t[3].vPosition.vz),
                                  _mm_setr_ps(t[0].fSmoothedAlt, t[1].fSmoothedAlt, t[2].fSmoothedAlt, t[3].fSmoothedAlt));
      const __m128 ext = _mm_cmpge_ps(d, _mm_set1_ps(kFullExtension));
      // Built from the tires, not the arrays just stored (a wide load of
      // narrow stores would stall).
      const __m128 v = _mm_sub_ps(
          _mm_setr_ps(t[0].fCompression, t[1].fCompression, t[2].fCompression, t[3].fCompression), d);
      // max(x, 0) keeps x only where x > 0, as Max does (NaN and -0 give 0).
      const __m128 spring =
          _mm_max_ps(_mm_add_ps(_mm_sub_ps(_mm_loadu_ps(P.fStaticLoad), _mm_mul_ps(d, _mm_loadu_ps(s->afSprings))),
                                _mm_setr_ps(0.0f, 0.0f, s->fWedge, 0.0f)),
                     zero);
      const __m128 damping = _mm_mul_ps(v, _mm_loadu_ps(s->afDampers));
      const __m128 l = _mm_add_ps(spring, damping);
      _mm_storeu_ps(comp, _mm_or_ps(_mm_and_ps(ext, _mm_set1_ps(kFullExtension)), _mm_andnot_ps(ext, d)));
      _mm_storeu_ps(load, _mm_andnot_ps(ext, l));
      const int extended = _mm_movemask_ps(ext);
      if (extended & 3) frontBar = false;
      if (extended & 12) rearBar = false;
      if (HasPlayerIndex(car)) {
        f32 damp[4];
        _mm_storeu_ps(damp, damping);
        for (int i = 0; i < 4; ++i)
          if (!(extended >> i & 1) && Abs(damp[i]) > bump) bump = Abs(damp[i]);
      }
    }
    for (int i = 0; i < 4 && !plain; ++i) {
#else
    for (int i = 0; i < 4; ++i) {
#endif
      f32 d = t[i].vPosition.vz - t[i].fSmoothedAlt;
      if (flats >> i & 1) {
        d += P.fFlatTireDrop;
        frontBar = rearBar = false;
      }
      if (t[i].iWobble > 0)
        d += CosRad(car->render.afWheelSpin[i] * 0.017453292f) * f32(t[i].iWobble) * kBentWheelBounce /
             kWobbleDragging;
      if (d >= kFullExtension) {
        comp[i] = kFullExtension;
        load[i] = 0.0f;
        if (i < 2) frontBar = false;
        else rearBar = false;
        continue;
      }
      const f32 v = comp[i] - d;
      comp[i] = d;
      const f32 spring = Max(P.fStaticLoad[i] - d * s->afSprings[i] + preload[i], 0.0f);
      const f32 damping = v * s->afDampers[i];
      load[i] = spring + damping;
      if (Abs(damping) > bump) bump = Abs(damping);
    }
    if (frontBar) {
      const f32 x = (comp[1] - comp[0]) * s->fFrontAntiRoll;
      load[0] += x;
      load[1] -= x;
    }
    if (rearBar) {
      const f32 x = (comp[3] - comp[2]) * s->fRearAntiRoll;
      load[2] += x;
      load[3] -= x;
    }
    const f32 maxLoad = P.fMaxTireLoad;
    for (int i = 0; i < 4; ++i) load[i] = Clamp(load[i], 0.0f, maxLoad);
    ForceSum3 acc(b);
    const Lane3 z = L3Load(zAxis);
    for (int i = 0; i < 4; ++i) acc.Apply(L3Load(t[i].vPosition), L3Scale(z, load[i]));
    acc.Apply(acc.com, L3Load(P.vGravityForce));
    for (int i = 0; i < 4; ++i) {
      t[i].fCompression = comp[i];
      t[i].fLoad = load[i];
    }
    acc.Store(b);
    if (HasPlayerIndex(car)) {
      RumbleDoSurfaceBumpEffect(car->cPlayerIndex, bump);
      NSndCollisionCarSuspensionGround(car, &b->vPosition, bump);
    }
    return;
  }
  for (int i = 0; i < 4; ++i) {
    t[i].fLoad = 0.0f;
    t[i].fCompression = kFullExtension;
  }
  ApplyForce_Generic(b, &b->vCenterOfMass, &P.vGravityForce);
}

void CarPhysUpdateSuspensionAndTiresForReplay(s32 count, u64 mask) {
  for (s32 i = 0; i < count; ++i) {
    if (!(mask >> i & 1)) continue;
    Car_t* car = &cars[i];
    for (int k = 0; k < 4; ++k) car->pTires[k].fLoad = Params(car).fStaticTireLoad;
    _CarPhysSetSurfaceInfo(car, 1, 1);
    _CarPhysUpdateWallInfo(car);
  }
}

// ---- [SECTION] Surfaces ----------------------------------------------------------------------------------
namespace {
f32 PlaneHeight(const Vec4_t& plane, f32 x, f32 y) {
  return -(plane.vx * x + plane.vy * y + plane.vw) / plane.vz;
}
}  // namespace

void _CarPhysSetSurfaceInfo(Car_t* car, u8 locate, u8 smooth) {
  PhysObj_t* b = car->pPhysObj;
  CarTire_t* t = car->pTires;
  CarTrackLoc_t* loc = car->pTrackLoc;
  _CarPhysUpdateTirePositions(t, b);
  // Without a track model there is no ground to ask about.
  if (!PTrack_pHdr) return;
  PtkSurfInfo_t info;
  PtkGetSurfaceInfo(&b->vPosition, &loc->ground, &info, locate);
  Vec4_t& plane = loc->vGroundPlane;
  const Vec4_t bodyAtGround = V(b->vPosition.vx, b->vPosition.vy, info.altitude);
  if (CarIsHuman(car)) {
    PTrackLoc_t probe = loc->ground;
    Vec4_t p[4];
    for (int i = 0; i < 4; ++i) {
      PTrackLoc_t tl = probe;
      PtkPointLoc(&t[i].vPosition, &tl);
      t[i].uSurface = PtkGetSurfType(&tl);
      t[i].fGroundAlt = PtkGetAlt(&tl, &t[i].vPosition);
      p[i] = V(t[i].vPosition.vx, t[i].vPosition.vy, t[i].fGroundAlt);
    }
    Vec4_t n;
    f32 d;
    if (!smooth || b->vZAxis.vz <= 0.3f) {
      n = info.normal;
      d = -Dot(n, bodyAtGround);
    } else {
      const Vec4_t a = Sub(p[2], p[3]);
      const Vec4_t nA = Normalised(Cross(a, Sub(p[2], p[1])));
      const Vec4_t nB = Normalised(Cross(a, Sub(p[3], p[0])));
      const Vec4_t prev = V(plane.vx, plane.vy, plane.vz);
      n = Normalised(Add(Add(Scale(prev, 10.0f), nA), nB));
      d = 0.2f * (-Dot(n, bodyAtGround) - Dot(n, p[0]) - Dot(n, p[1]) - Dot(n, p[2]) - Dot(n, p[3]));
    }
    plane = {n.vx, n.vy, n.vz, d};
    for (int i = 0; i < 4; ++i) t[i].fSmoothedAlt = PlaneHeight(plane, t[i].vPosition.vx, t[i].vPosition.vy);
  } else {
    Vec4_t n;
    if (smooth) n = Normalised(Add(Scale(V(plane.vx, plane.vy, plane.vz), 10.0f), info.normal));
    else n = V(info.normal.vx, info.normal.vy, info.normal.vz);
    // A plane that never was set (all zero) takes the surface's at once.
    if (!(n.vz > 0.0f) && !(n.vz < 0.0f)) n = V(info.normal.vx, info.normal.vy, info.normal.vz);
    const f32 d = -Dot(n, bodyAtGround);
    plane = {n.vx, n.vy, n.vz, d};
    for (int i = 0; i < 4; ++i) {
      t[i].fGroundAlt = t[i].fSmoothedAlt = PlaneHeight(plane, t[i].vPosition.vx, t[i].vPosition.vy);
      t[i].uSurface = info.surface;
    }
  }
}

// ---- [SECTION] Putting a car on the ground ------------------------------------------------------------------
namespace {
void PutOnGround(Car_t* car, f32 speed, bool fresh, bool reorient) {
  PhysObj_t* b = car->pPhysObj;
  CarTrackLoc_t* loc = car->pTrackLoc;
  if (fresh) {
    // The two location hints start afresh.
    for (PTrackLoc_t* l : {&loc->ground, &loc->wall}) {
      l->slice = 0;
      l->kind = 8;
      l->index = 0;
    }
    b->vAngMomentum = V(0.0f, 0.0f, 0.0f);
  }
  _CarPhysSetSurfaceInfo(car, 1, 0);
  if (reorient && PTrack_pHdr && loc->vGroundPlane.vz > 0.0f) {
    const Vec4_t& plane = loc->vGroundPlane;
    const Vec3_t pos{b->vPosition.vx, b->vPosition.vy, PlaneHeight(plane, b->vPosition.vx, b->vPosition.vy)};
    const Vec4_t up = V(plane.vx, plane.vy, plane.vz);
    const Vec4_t lat = Normalised(Cross(b->vYAxis, up));
    const Vec4_t fwd = Normalised(Cross(up, lat));
    const Vec3_t x{lat.vx, lat.vy, lat.vz}, y{fwd.vx, fwd.vy, fwd.vz}, z{up.vx, up.vy, up.vz};
    PhysSetOrientationAndPosFromVectors(b, &x, &y, &z, &pos);
  }
  _CarPhysSetSurfaceInfo(car, 1, 0);
  UpdateBoundingBox_Generic(b, car->pBB);
  _CarPhysUpdateWallInfo(car);
  const VehiclePhysicsParameters_t& P = Params(car);
  for (int i = 0; i < 4; ++i) {
    CarTire_t& t = car->pTires[i];
    if (HasPlayerIndex(car) && car->iRemote == 0 && (t.auSkid[0] & 1)) BDStopSkid(car, i);
    t.fCompression = 0.0f;
    t.fLoad = P.fStaticLoad[i];
    t.fSkidIntensity = 0.0f;
    t.auSkid[0] = 0;
    t.fLongForce = 0.0f;
    t.fLatForce = 0.0f;
  }
  b->vForce = V(0.0f, 0.0f, 0.0f);
  b->vTorque = V(0.0f, 0.0f, 0.0f);
  b->vMomentum = Scale(b->vYAxis, speed / 60.0f * Mass(b));
  ComputeAuxVariables_Generic(b);
  _CarPhysUpdatePhysicsData(car->pPhysics, b);
  for (int i = 0; i < 4; ++i) car->pTires[i].fWheelSpeed = speed * 0.85711837f;
  CarPhysics_t* s = car->pPhysics;
  s->afAeroForce[0] = s->afAeroForce[1] = s->afAeroForce[2] = 0.0f;
  s->fAeroBalance = 0.5f;
  car->pModMom->uRemainingTicks = 0;
}
}  // namespace

void CarPhysPutOnGroundAndSetPhysData(Car_t* car, f32 speed) { PutOnGround(car, speed, true, true); }

void CarPhysCoherentLocPutOnGroundAndSetPhysData(Car_t* car, f32 speed, u8 reorient) {
  PutOnGround(car, speed, false, reorient != 0);
}
