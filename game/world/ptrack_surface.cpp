// Track surfaces and walls: heights, normals and surface types under a
// location, the smoothed main ground, and the nearest wall in the point's
// slice. A location that names no element of its kind gets the off-track
// answers instead of a read outside the lists.
#include "game/world/ptrack_local.h"
#include "game/world/ptrack_query.h"

using namespace ptk;

namespace {

// Answers height, normal, plane, surface type and distance queries for a track location, and finds
// the wall nearest a point. A location is a slice, a kind and an index; the helpers turn it into a
// ground triangle (kinds 0 to 2) or a wall quad (4 to 6), and the value queries give fixed
// defaults when that yields null. PtkGetWallQuick tries the short wall list kept with a ground
// triangle and falls back to PtkGetWall, which searches a whole slice. PTrack_pHdr must point to a
// loaded track before either search.
const PtkSlice_t* SliceOf(const PTrackLoc_t* loc) { return PtkLocSlice(loc); }

// The ground triangle a location names for a height: kinds 0 and 1 their
// lists, any other kind the kind-2 list; null when it names none.
const PtkTri_t* GroundTri(const PTrackLoc_t* loc, bool otherKindsReadKind2) {
  const PtkSlice_t* s = SliceOf(loc);
  if (!s) return nullptr;
  s32 kind = loc->kind;
  if (kind != 0 && kind != 1) {
    if (kind == 2 || otherKindsReadKind2)
      kind = 2;
    else
      return nullptr;
  }
  return PtkSliceTri(s, kind, loc->index);
}

// Walls for normals and planes: kinds 5 and 6 their lists, any other wall value kind 4.
const PtkQuad_t* WallOf(const PTrackLoc_t* loc) {
  const PtkSlice_t* s = SliceOf(loc);
  if (!s) return nullptr;
  const s32 kind = (loc->kind == 5 || loc->kind == 6) ? loc->kind : 4;
  return PtkSliceQuad(s, kind, loc->index);
}

bool IsGround(s32 kind) { return kind >= 0 && kind <= 2; }

}  // namespace

f32 PtkGetAlt(const PTrackLoc_t* loc, const Vec4_t* point) {
  if (loc->kind == PTK_POLY_OFFTRACK) return 0.0f;
  // Passing true makes a wall location read the kind-2 list with its own index: kind 5, index 3
  // gives the height of kind-2 triangle 3.
  const PtkTri_t* t = GroundTri(loc, true);
  return t ? PlaneZ(t->plane, point->vx, point->vy) : 0.0f;
}

void PtkGetNormal(const PTrackLoc_t* loc, Vec3_t* normal) {
  *normal = {0.0f, 0.0f, 1.0f};
  if (loc->kind == PTK_POLY_OFFTRACK) return;
  if (IsGround(loc->kind)) {
    if (const PtkTri_t* t = GroundTri(loc, false)) *normal = {t->plane[0], t->plane[1], t->plane[2]};
  } else if (const PtkQuad_t* q = WallOf(loc)) {
    *normal = {q->plane[0], q->plane[1], q->plane[2]};
  }
}

void PtkGetPlaneEqn(const PTrackLoc_t* loc, Vec4_t* plane) {
  *plane = {0.0f, 0.0f, 1.0f, 0.0f};
  if (loc->kind == PTK_POLY_OFFTRACK) return;
  const f32* p = nullptr;
  if (IsGround(loc->kind)) {
    if (const PtkTri_t* t = GroundTri(loc, false)) p = t->plane;
  } else if (const PtkQuad_t* q = WallOf(loc)) {
    p = q->plane;
  }
  if (p) *plane = {p[0], p[1], p[2], p[3]};
}

u32 PtkGetSurfType(const PTrackLoc_t* loc) {
  const s32 kind = loc->kind;
  if (IsGround(kind)) {
    const PtkTri_t* t = GroundTri(loc, false);
    return t ? t->surface : 0;
  }
  if (kind >= 4 && kind <= 6) {
    const PtkQuad_t* q = PtkSliceQuad(SliceOf(loc), kind, loc->index);
    return q ? q->surface : 0;
  }
  return 0;
}

void PtkGetSurfaceInfo(const Vec4_t* point, PTrackLoc_t* loc, PtkSurfInfo_t* info, u32 locate) {
  // Relocating rewrites the caller's loc, so the kind tests below see the new place. With locate
  // 0, loc must already suit the point.
  if (locate) PtkPointLoc(point, loc);
  const PtkTri_t* t = IsGround(loc->kind) ? GroundTri(loc, false) : nullptr;
  if (!t) {
    info->normal = {0.0f, 0.0f, 1.0f, 0.0f};
    info->altitude = 0.0f;
    info->surface = 2;
    return;
  }
  info->surface = t->surface;
  // Only kind-0 triangles without the flag are smoothed; height and normal then come from the same
  // lookup, so they agree with each other.
  if (loc->kind == PTK_POLY_GROUND0 && !(t->flags & PTK_TRI_NO_SMOOTH)) {
    Vec3_t n;
    SmoothedLookup(*PTrack_pHdr, *t, point->vx, point->vy, &info->altitude, &n);
    info->normal = {n.vx, n.vy, n.vz, 0.0f};
  } else {
    info->normal = {t->plane[0], t->plane[1], t->plane[2], 0.0f};
    info->altitude = PlaneZ(t->plane, point->vx, point->vy);
  }
}

// The result is signed, positive on the side the normal points to, and is a true distance only
// when the normal has unit length.
f32 _PtkNormalDistance(const Vec4_t* point, const f32* plane) {
  return plane[0] * point->vx + plane[1] * point->vy + plane[2] * point->vz + plane[3];
}

f32 PtkNormalDist(const Vec4_t* point, const PTrackLoc_t* loc) {
  if (loc->kind == PTK_POLY_OFFTRACK) return 0.0f;
  if (loc->kind >= 4 && loc->kind <= 6) {
    const PtkQuad_t* q = PtkSliceQuad(SliceOf(loc), loc->kind, loc->index);
    return q ? _PtkNormalDistance(point, q->plane) : 1.0f;
  }
  return 1.0f;
}

// The offset is taken once, before any coordinate moves. With plane (0, 0, 1, -2) and z = 5, d is
// 3 and z becomes 2. The normal must have unit length.
void PtkProjectPointToPlane(Vec3_t* p, const Vec4_t* plane) {
  const f32 d = plane->vx * p->vx + plane->vy * p->vy + plane->vz * p->vz + plane->vw;
  p->vx -= d * plane->vx;
  p->vy -= d * plane->vy;
  p->vz -= d * plane->vz;
}

// Squared horizontal distance to the wall's base edge, from corner 3 (A) to corner 2 (B). With A
// (0, 0), B (10, 0) and normal (0, 1, 0), point (4, 3) projects inside the edge and gives 9; point
// (13, 4) lies past B and gives 3 * 3 + 4 * 4 = 25.
f32 PtkWallBaseDist2(const Vec4_t* point, const PtkQuad_t* q) {
  const ptrack_t& m = *PTrack_pHdr;
  const Vec3_t& A = QV(m, *q, 3);
  const Vec3_t& B = QV(m, *q, 2);
  const f32 dx = B.vx - A.vx, dy = B.vy - A.vy;
  const f32 ax = point->vx - A.vx, ay = point->vy - A.vy;
  if (ax * dx + ay * dy < 0.0f) return ax * ax + ay * ay;
  const f32 bx = point->vx - B.vx, by = point->vy - B.vy;
  if (bx * dx + by * dy <= 0.0f) {
    const f32 n = bx * q->plane[0] + by * q->plane[1];
    return n * n;
  }
  return bx * bx + by * by;
}

void PtkGetWall(const Vec4_t* point, PTrackLoc_t* loc) {
  ptrack_t& m = *PTrack_pHdr;
  s32 found = -1;
  if (loc->kind == PTK_POLY_OFFTRACK || loc->kind == PTK_POLY_NONE || loc->slice == 0 || loc->slice > m.numSlices) {
    PtkBrutePointLoc(point, loc);
    found = (loc->slice != 0 && loc->slice <= m.numSlices) ? s32(loc->slice - 1) : 0;
  } else {
    // Location slices count from 1, with 0 meaning none, while the model's array counts from 0.
    const u32 start = loc->slice - 1;
    auto holds = [&](u32 s) {
      const f32* a = m.slices[s].startPlane;
      const f32* b = m.slices[s].endPlane;
      // A slice holds the point when it is on the inner side of both end planes; a point exactly
      // on a plane counts as inside.
      return _PtkNormalDistance(point, a) >= 0.0f && _PtkNormalDistance(point, b) >= 0.0f;
    };
    if (holds(start)) found = s32(start);
    u32 fwd = start, bwd = start;
    // The search spreads up to seven slices each way from the old slice, forward first, before
    // paying for the brute-force search.
    for (int step = 1; step <= 7 && found < 0; ++step) {
      fwd = m.slices[fwd].next;
      bwd = m.slices[bwd].prev;
      if (holds(fwd))
        found = s32(fwd);
      else if (holds(bwd))
        found = s32(bwd);
    }
    if (found < 0) {
      PtkBrutePointLoc(point, loc);
      found = (loc->slice != 0 && loc->slice <= m.numSlices) ? s32(loc->slice - 1) : 0;
    }
  }
  const PtkSlice_t& S = m.slices[found];
  loc->slice = u32(found) + 1;
  loc->kind = PTK_POLY_NONE;
  loc->index = 0xFFFF;
  f32 best = 1.0e9f;
  // The order matters because of the early stop: once a list leaves the best squared distance
  // under 20 (about 4.5 units), later kinds are not measured, even if one of their walls is
  // nearer.
  for (s32 kind : {5, 6, 4}) {
    for (u32 i = 0; i < S.numQuads[kind - 4]; ++i) {
      const f32 d = PtkWallBaseDist2(point, Quad(m, S, kind, i));
      if (d < best) {
        best = d;
        loc->kind = kind;
        loc->index = u16(i);
      }
    }
    if (best < 20.0f) break;
  }
}

void PtkGetWallQuick(const Vec4_t* point, PTrackLoc_t* wall, const PTrackLoc_t* ground) {
  const PtkTri_t* t = nullptr;
  if (ground && IsGround(ground->kind)) t = PtkSliceTri(PtkLocSlice(ground), ground->kind, ground->index);
  const PtkAdj_t* rec = t ? PtkTriAdj(t) : nullptr;
  // A record listing more than seven walls is treated as having none, which sends the query to the
  // full search.
  const u32 n = rec && rec->numWalls <= 7 ? rec->numWalls : 0;
  if (n == 0) {
    PtkGetWall(point, wall);
    return;
  }
  const PtkSlice_t* s = PtkLocSlice(ground);
  u32 pick = 0;
  // A single candidate is taken without measuring it.
  if (n > 1) {
    f32 best = 0.0f;
    for (u32 k = 0; k < n; ++k) {
      const PtkQuad_t* q = _PtkGetWallQuad(s, rec->walls[k]);
      if (!q) continue;
      const f32 d = PtkWallBaseDist2(point, q);
      if (k == 0 || d < best) {
        best = d;
        pick = k;
      }
    }
  }
  s32 kind;
  u32 index;
  _PtkDecodeNearWall(s, rec->walls[pick], &kind, &index);
  wall->slice = ground->slice;
  wall->kind = kind;
  wall->index = u16(index);
}

PtkQuad_t* PtkGetWallQuadFromLoc(const PTrackLoc_t* loc) {
  if (loc->kind < 4 || loc->kind > 6) return nullptr;
  return PtkSliceQuad(SliceOf(loc), loc->kind, loc->index);
}

namespace {
// Two surface values share each wall list; any other value gives -1, which makes the fetch return
// null.
s32 KindOfSurface(u32 surface) {
  switch (surface) {
    case 10:
    case 13: return 4;
    case 8:
    case 11: return 5;
    case 9:
    case 12: return 6;
    default: return -1;
  }
}
}  // namespace

PtkQuad_t* _PtkFetchWallQuad(const PtkSlice_t* slice, u32 index, u32 surface) {
  const s32 kind = KindOfSurface(surface);
  return kind < 0 ? nullptr : PtkSliceQuad(slice, kind, index);
}

// A negative link means no neighbour. The neighbour is read from the list chosen by this quad's
// own surface type, so the stored index must count within that same list.
PtkQuad_t* PtkGetAdjHeadQuad(const PtkQuad_t* quad) {
  if (quad->headQuad < 0 || quad->headSlice < 0) return nullptr;
  return _PtkFetchWallQuad(PtkGetSlice(u32(quad->headSlice)), u32(quad->headQuad), quad->surface);
}

PtkQuad_t* PtkGetAdjTailQuad(const PtkQuad_t* quad) {
  if (quad->tailQuad < 0 || quad->tailSlice < 0) return nullptr;
  return _PtkFetchWallQuad(PtkGetSlice(u32(quad->tailSlice)), u32(quad->tailQuad), quad->surface);
}
