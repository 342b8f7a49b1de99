// Wall collision: the run of wall quads near a car, split into flat
// stretches, each answered with a wall impulse, sliding friction, a push
// out, wall events and the AI's wall notice.
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/collision_local.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"

using namespace col;

namespace {
f32 CarLength(const PhysObj_t* b) { return Physics_Constants[b->uType].fLength; }
f32 QuadDist(const PtkQuad_t* q, const Vec4_t& p) {
  return q->plane[0] * p.vx + q->plane[1] * p.vy + q->plane[2] * p.vz + q->plane[3];
}
void Impulse(PhysObj_t* b, const Vec4_t& at, Vec4_t lin, Vec4_t ang) {
  ClampZ(&lin);
  ClampZ(&ang);
  ApplyImpulseForce_Generic(b, &at, &lin, &ang);
}
}  // namespace

// Beyond either end of the base edge the nearest corner gives the distance; between the ends the
// plane distance does. Squaring drops the sign, so 3 ft behind the plane counts the same as 3 ft
// in front (9).
f32 _ColCarGetWallDistSqr(const Vec4_t& point, const PtkQuad_t* quad) {
  Vec4_t c0, c1;
  _ColQuadBase(quad, &c0, &c1);
  const Vec4_t e = Sub(c1, c0);
  if (Dot(Sub(point, c0), e) <= 0.0f) return LenSq(Sub(point, c0));
  if (Dot(Sub(point, c1), e) >= 0.0f) return LenSq(Sub(point, c1));
  const f32 d = QuadDist(quad, point);
  return d * d;
}

// Fills the list outwards from its middle, head quads upwards and tail quads downwards, so
// first..last stays in order along the wall. With nothing stored, last is first - 1 and the count
// comes out as 0.
void _ColCarSearchForWalls(Car_t* car, const PTrackLoc_t* wall, PtkQuad_t** list, s32* first, s32* last) {
  *first = COL_WALL_LIST / 2;
  *last = COL_WALL_LIST / 2 - 1;
  const PhysObj_t* body = car->pPhysObj;
  // A 16 ft car reaches 9.6 ft, so limit is 92.16, compared with squared distances.
  const f32 reach = 0.6f * CarLength(body);
  const f32 limit = reach * reach;
  PtkQuad_t* start = PtkGetWallQuadFromLoc(wall);
  for (PtkQuad_t* q = start; q && *last < COL_WALL_LIST - 1 && _ColCarGetWallDistSqr(body->vPosition, q) < limit;
       q = PtkGetAdjHeadQuad(q))
    list[++*last] = q;
  if (!start) return;
  for (PtkQuad_t* q = PtkGetAdjTailQuad(start); q && *first > 0 && _ColCarGetWallDistSqr(body->vPosition, q) < limit;
       q = PtkGetAdjTailQuad(q))
    list[--*first] = q;
}

// Both base corners must pass against every quad gathered so far, not just the latest, so a gentle
// curve cannot creep into one stretch. The distance is signed: only a corner more than an inch in
// front of a plane ends the stretch.
u8 _ColCarCanExtendAggregate(const PtkQuad_t* quad, PtkQuad_t* const* aggregate, s32 count) {
  Vec4_t b0, b1;
  _ColQuadBase(quad, &b0, &b1);
  constexpr f32 kInch = 0.083333336f;
  for (s32 i = 0; i < count; ++i)
    if (QuadDist(aggregate[i], b0) > kInch || QuadDist(aggregate[i], b1) > kInch) return 0;
  return 1;
}

void _ColCarSeparateHull(PhysObj_t* body, const Vec4_t& direction, f32 distance) {
  Vec4_t offset = Scale(direction, distance);
  // A push never lowers the car; only the sideways part of a downward one remains.
  if (offset.vz < 0.0f) offset.vz = 0.0f;
  const Vec3_t p{body->vPosition.vx + offset.vx, body->vPosition.vy + offset.vy, body->vPosition.vz + offset.vz};
  PhysSetPositionVector(body, &p);
}

// The impulse grows with closing speed and mass: speed 2 and mass 110 give k = 165, with a quarter
// of that, 41.25, as the angular part.
void _ColCarApplyWallHitResponse(Car_t* car, const Vec4_t& normal, const Vec4_t& contact, f32 speed) {
  PhysObj_t* body = car->pPhysObj;
  const f32 k = speed * 0.75f * Physics_Constants[body->uType].fMass;
  Vec4_t j = Scale(normal, k);
  Vec4_t ang = Scale(normal, 0.25f * k);
  ClampZ(&j);
  ClampZ(&ang);
  ApplyImpulseForce_Generic(body, &contact, &j, &ang);
  const Vec4_t local = ToBody(body, contact);
  ColGenerateCarWallEvents(car, &contact, &local, &normal, &j);
  // Sliding friction along the wall, against the slide.
  Vec4_t t = Normalise(V(-normal.vy, normal.vx, 0.0f));
  // A normal with no horizontal part has no direction along the wall, so the hit ends here without
  // friction.
  if (LenSq(t) == 0.0f) return;
  f32 f = Dot(t, body->vMomentum);
  if (f > 0.0f)
    t = Scale(t, -1.0f);
  else
    f = -f;
  // A car well over the speed it was asked for scrapes harder.
  constexpr f32 kTenMph = 14.666667f;
  const f32 limit = (RMOGetCarTrackSpeed(car->iCarIndex) - kTenMph <= car->ai.fTargetSpeed) ? k * 0.5f : k * 1.5f;
  // Friction never exceeds the momentum along the wall, so it can stop the slide but not reverse
  // it. With k = 165 the usual limit is 82.5: f = 100 gives 82.5, f = 50 stays 50.
  const f32 g = f < limit ? f : limit;
  Impulse(body, contact, Scale(t, g), Scale(t, 0.25f * g));
}

void _ColCarProcessAggregate(Car_t* car, PtkQuad_t* const* quads, s32 count) {
  PhysObj_t* body = car->pPhysObj;
  Vec4_t contact;
  if (!ColDetectWallCollision(car->pCollider, body, quads, count, &contact)) return;
  Vec4_t normalVel, normal;
  f32 depth;
  ColCalcWallCollisionResponseInfo(car->pCollider, body, quads, count, &contact, &normalVel, &normal, &depth);
  _ColCarApplyWallHitResponse(car, normal, contact, Len(normalVel));
  _ColCarSeparateHull(body, normal, depth);
  // The derived state is recomputed only after both the impulse and the push out have changed the
  // body.
  ComputeAuxVariables_Generic(body);
  PhysUpdateCenterOfMassFromModelPosition(body);
  AICarProcessWallCollisionEvent(car);
  body->uContactFlags |= 1u;
}

// Each stretch is answered as soon as it ends, so the next one is tested against the car as
// already pushed and slowed. Five quads with a bend after the third give two calls, of 3 and 2
// quads.
void _ColCarCheckWallList(Car_t* car, s32 count, PtkQuad_t* const* list) {
  if (count <= 0) return;
  PtkQuad_t* aggregate[COL_WALL_LIST];
  s32 n = 0;
  aggregate[n++] = list[0];
  for (s32 i = 1; i < count; ++i) {
    if (_ColCarCanExtendAggregate(list[i], aggregate, n)) {
      aggregate[n++] = list[i];
      continue;
    }
    _ColCarProcessAggregate(car, aggregate, n);
    n = 0;
    aggregate[n++] = list[i];
  }
  // The loop only answers a stretch when another begins, so the last one is still waiting here.
  _ColCarProcessAggregate(car, aggregate, n);
}

void ColCarWallCollide(Car_t* car) {
  if (!car || !car->pPhysObj || !car->pCollider || !car->pTrackLoc || !PTrack_pHdr) return;
  PhysObj_t* body = car->pPhysObj;
  // Cleared before the distance test, so a car that has left the wall loses its old contact mark;
  // any stretch hit below sets it again.
  body->uContactFlags &= u16(~1u);
  if (PtkNormalDist(&body->vPosition, &car->pTrackLoc->wall) > 0.6f * CarLength(body)) return;
  PtkQuad_t* list[COL_WALL_LIST];
  s32 first, last;
  _ColCarSearchForWalls(car, &car->pTrackLoc->wall, list, &first, &last);
  if (last >= first) _ColCarCheckWallList(car, last - first + 1, &list[first]);
}
