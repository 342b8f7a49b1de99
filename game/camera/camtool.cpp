// Camera collision toolbox.
#include "game/camera/camtool.h"

#include <cmath>

#include "game/world/car.h"
#include "game/world/ptrack_query.h"

namespace {
// Positive on the side the plane's normal points to; it is a true distance only if that normal has
// unit length.
f32 PlaneValue(const PtkQuad_t* q, const Vec4_t* p) {
  return q->plane[0] * p->vx + q->plane[1] * p->vy + q->plane[2] * p->vz + q->plane[3];
}

// Where the point lies along the quad's base edge: 0 within, +1 past the
// end, -1 before the start.
s32 PlaceAlong(const PtkQuad_t* q, const Vec4_t* p) {
  const Vec3_t* a = PtkQuadVert(q, 2);
  const Vec3_t* b = PtkQuadVert(q, 3);
  const Vec3_t e{b->vx - a->vx, b->vy - a->vy, b->vz - a->vz};
  // Only the signs matter, so the edge is not normalized. For an edge from x = 0 to 10, x = 4
  // gives 40 and -60, within; x = 12 gives 120 and 20, past the end.
  const f32 da = (p->vx - a->vx) * e.vx + (p->vy - a->vy) * e.vy + (p->vz - a->vz) * e.vz;
  const f32 db = (p->vx - b->vx) * e.vx + (p->vy - b->vy) * e.vy + (p->vz - b->vz) * e.vz;
  if (da >= 0.0f && db <= 0.0f) return 0;
  if (da > 0.0f) return 1;
  if (db < 0.0f) return -1;
  return 0;
}
}  // namespace

const PtkQuad_t* _CamToolColDetectWall(const Vec4_t* point, const PTrackLoc_t* wallLoc, u8 freeWall) {
  const s32 kind = wallLoc->kind;
  if (!(kind == PTK_POLY_WALL5 || kind == PTK_POLY_WALL6 || (kind == PTK_POLY_WALL4 && freeWall))) return nullptr;
  const PtkQuad_t* quad = PtkGetWallQuadFromLoc(wallLoc);
  if (!quad) return nullptr;
  const PtkQuad_t* candidate = quad;
  const PtkQuad_t* second = nullptr;
  // A point beside the found quad belongs to a neighbour. The walk starts one quad back and stops
  // at the first quad that places the point differently from the tail; the point then lies around
  // the joint between that quad and its own tail.
  if (PlaceAlong(quad, point) != 0) {
    const PtkQuad_t* tail = PtkGetAdjTailQuad(quad);
    if (!tail) return nullptr;
    const s32 reference = PlaceAlong(tail, point);
    const PtkQuad_t* h = PtkGetAdjHeadQuad(tail);
    for (u32 i = 0; i < 2 && h; ++i) {
      if (PlaceAlong(h, point) != reference) {
        second = h;
        break;
      }
      h = PtkGetAdjHeadQuad(h);
    }
    if (!second) return nullptr;
    candidate = PtkGetAdjTailQuad(second);
    if (!candidate) return nullptr;
  }
  // A value of exactly 0 counts as behind. At a joint the point must be behind both quads, or it
  // is still on the open side of one of them.
  if (PlaneValue(candidate, point) > 0.0f) return nullptr;
  if (candidate->word24 == 1) return nullptr;
  if (second && PlaneValue(second, point) > 0.0f) return nullptr;
  return candidate;
}

void CamToolSurfaceCollision(Vec3_t* position, const Vec3_t*, const PTrackLoc_t* loc, const PTrackLoc_t* freeWallLoc) {
  Vec3_t p = *position;
  const Vec4_t at{p.vx, p.vy, p.vz, 1.0f};
  // The height is raised before the wall test, so the wall is tested where the camera will be.
  // Ground at 12 and a camera at 14 give 17.
  const f32 ground = PtkGetAlt(loc, &at) + 5.0f;
  const f32 z = ground > p.vz ? ground : p.vz;
  Vec4_t q{p.vx, p.vy, z, 1.0f};
  p.vz = z;
  const u8 freeWall = freeWallLoc ? 1 : 0;
  const PTrackLoc_t* from = freeWallLoc ? freeWallLoc : loc;
  // The search works on a copy, which leaves the caller's location as it was. If it ends on a kind
  // 4 wall, the starting location is tested instead.
  PTrackLoc_t found = *from;
  PtkGetWall(&q, &found);
  if (const PtkQuad_t* wall = _CamToolColDetectWall(&q, found.kind != PTK_POLY_WALL4 ? &found : from, freeWall)) {
    const Vec4_t plane{wall->plane[0], wall->plane[1], wall->plane[2], wall->plane[3]};
    Vec3_t proj{q.vx, q.vy, q.vz};
    PtkProjectPointToPlane(&proj, &plane);
    // Dropping z keeps the push horizontal. If nothing is left, there is no direction to push in
    // and only the ground height applies.
    Vec3_t d{proj.vx - q.vx, proj.vy - q.vy, 0.0f};
    const f32 m = Vec3Magnitude(&d);
    if (m > 0.0f) {
      const Vec3_t n{d.vx / m, d.vy / m, 0.0f};
      // Push only when the way to the plane runs along its normal, that is, from behind the wall
      // to its front.
      if (n.vx * plane.vx + n.vy * plane.vy > 0.0f) {
        // The move overshoots the projected point by 0.7 of the distance: 2 units behind gives a
        // move of 3.4, and the camera also rises by 2.
        q.vx += n.vx * (1.7f * m);
        q.vy += n.vy * (1.7f * m);
        p = Vec3_t{q.vx, q.vy, q.vz + m};
      }
    }
  }
  *position = p;
}

bool CamToolIsCarCollided(const Vec3_t* point, f32 margin, Car_t* car) {
  if (!car || !car->pPhysObj) return false;
  const PhysObj_t* o = car->pPhysObj;
  const Vec3_t c{o->vPosition.vx, o->vPosition.vy, o->vPosition.vz};
  const Vec3_t toCar{c.vx - point->vx, c.vy - point->vy, c.vz - point->vz};
  const f32 L = Vec3Magnitude(&toCar);
  // This test comes before the box test, so it also serves a car without a box.
  if (L <= margin) return true;
  if (!car->pBB) return false;
  const Vec3_t axes[3] = {{o->vXAxis.vx, o->vXAxis.vy, o->vXAxis.vz},
                          {o->vYAxis.vx, o->vYAxis.vy, o->vYAxis.vz},
                          {o->vZAxis.vx, o->vZAxis.vy, o->vZAxis.vz}};
  f32 lo[3], hi[3];
  for (u32 a = 0; a < 3; ++a) {
    // Corners are projected without subtracting the car's centre, so they must be in the same
    // space as the point.
    lo[a] = 1e30f, hi[a] = -1e30f;
    for (const Vec4_t& k : car->pBB->aCorners) {
      const f32 v = axes[a].vx * k.vx + axes[a].vy * k.vy + axes[a].vz * k.vz;
      lo[a] = v < lo[a] ? v : lo[a];
      hi[a] = v > hi[a] ? v : hi[a];
    }
  }
  for (u32 a = 0; a < 3; ++a) {
    const Vec3_t& n = axes[a];
    const f32 divisor = Vec3DotProduct(&n, &toCar);
    if (divisor == 0.0f) continue;
    const f32 np = Vec3DotProduct(&n, point);
    for (const f32 face : {lo[a], hi[a]}) {
      // t is the fraction of the way to the centre, so t * L is the distance along that line, not
      // the shortest one to the box. With L = 10, t = 0.3 means 3 units. A negative t also passes,
      // which catches a point inside the box.
      const f32 t = (face - np) / divisor;
      if (!(t * L <= margin)) continue;
      const Vec3_t hit{point->vx + toCar.vx * t, point->vy + toCar.vy * t, point->vz + toCar.vz * t};
      bool inside = true;
      for (u32 b = 0; b < 3 && inside; ++b) {
        if (b == a) continue;
        const f32 v = Vec3DotProduct(&axes[b], &hit);
        // The hit lies on the face's plane; it is on the face itself only if it fits the box along
        // the other two axes.
        inside = v >= lo[b] && v <= hi[b];
      }
      if (inside) return true;
    }
  }
  return false;
}
